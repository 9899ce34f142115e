// icrd: the IPC relay stand-in as a process (README.md).
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BkWorld.h"
#include "Ipc.h"
#include "Standin.h"

namespace {

// Totals for the "stat" command: each copy sent counts once in g_forwarded, and each failed send
// or unroutable message counts once in g_dropped.
unsigned long g_forwarded = 0;
unsigned long g_dropped = 0;

void usage(const char* prog) { fprintf(stderr, "usage: %s -i <instance> [-k <store key>]\n", prog); }

// Every message without a row: a copy to each receiver the relay rules
// choose for its destination (none back to the link it came on).
void forward(IpcEntity* e, IpcConn* from, IpcMsg* msg, void*) {
  // Static, so the 4096 receiver pointers are not put on the stack for each message; its size
  // matches the limit passed to mCtrlGetConn4Msg.
  static IpcConn* conns[4096];
  xui16 num = 0;
  // The relay rules fill conns with the receivers for this head, given the kind of link the
  // message came on; a failure or an empty choice counts one drop.
  if (e->mCtrlGetConn4Msg(&msg->mHead, conns, &num, 4096, static_cast<IpcConnWith>(from->mPrimitive.mWith)) != uTrue ||
      num == 0) {
    ++g_dropped;
    return;
  }
  for (xui16 i = 0; i < num; ++i) {
    // Skipping the sender means a message is never echoed back, so with three receivers, one of
    // them the sender, two copies go out.
    if (conns[i] == from) continue;
    int rdm = 0;
    if (ipcSend(msg, &rdm, conns[i], e) == ipcRtn_SUCCESS) ++g_forwarded;
    else ++g_dropped;
  }
}

// Only the terminating row, so no message has a handler of its own and each one reaches forward
// through the unknown-message monitor.
IpcMsgHandler kNoRows[] = {{nullptr, 0, nullptr, nullptr}};

}  // namespace

int main(int argc, char** argv) {
  long inst = -1;
  long storeKey = -1;
  int c;
  while ((c = getopt(argc, argv, "i:k:")) != -1) {
    switch (c) {
      case 'i': inst = strtol(optarg, nullptr, 10); break;
      case 'k': storeKey = strtol(optarg, nullptr, 0); break;
      default: usage(argv[0]); return 2;
    }
  }
  // Instances 0 to 14 only; the default -1 also makes a missing -i fail here.
  if (inst < 0 || inst > 14) {
    usage(argv[0]);
    return 2;
  }
  // storeKey stays -1 when -k is not given.
  BkWorld* world = standinWorld(argc, argv, storeKey);
  if (world == nullptr) {
    fprintf(stderr, "icrd: no event world\n");
    return 1;
  }
  IpcEntity* e = nullptr;
  char blk[] = "ICRD";
  if (ipcInit(world, blk, static_cast<xInstID>(inst), kNoRows, nullptr, IpcEntityChoice_IPCRDM, &e) != ipcRtn_SUCCESS) {
    fprintf(stderr, "icrd: cannot start the relay entity (topology, segment or port)\n");
    return 1;
  }
  // Set after ipcInit succeeds, since it needs the entity that forward is given.
  ipcSetUnknownMsgMon(forward, e);
  bool quit = false;
  if (standinReadCommands(world,
                          [&](const std::string& cmd) -> std::string {
                            if (cmd == "quit") {
                              quit = true;
                              return "ok";
                            }
                            if (cmd == "ping") return "ok";
                            if (cmd == "stat")
                              return "ok forwarded=" + std::to_string(g_forwarded) + " dropped=" +
                                     std::to_string(g_dropped) + " complete=" + std::to_string(e->mIsComplete);
                            return "err unknown command";
                          },
                          [&] { return quit; }) != uTrue) {
    fprintf(stderr, "icrd: cannot read commands\n");
    return 1;
  }
  // The ready line is printed only after the command reader is in place.
  printf("icrd ready inst=%ld pid=%d\n", inst, static_cast<int>(getpid()));
  fflush(stdout);
  bkWorldRun(world);
  // Reached once the loop ends, after "quit" sets the flag.
  ipcTerm(e);
  return 0;
}
