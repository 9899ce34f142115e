// icrd: the IPC relay stand-in as a process (README.md).
#include <fcntl.h>
#include <getopt.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BkWorld.h"
#include "CfgSHMMng.h"
#include "Ipc.h"
#include "Standin.h"

namespace {

Boolean* g_running = nullptr;
unsigned long g_forwarded = 0;
unsigned long g_dropped = 0;

void onSignal(int) {
  if (g_running != nullptr) *g_running = uFalse;
}

void usage(const char* prog) { fprintf(stderr, "usage: %s -i <instance> [-k <store key>]\n", prog); }

// Every message without a row: a copy to each receiver the relay rules
// choose for its destination (none back to the link it came on).
void forward(IpcEntity* e, IpcConn* from, IpcMsg* msg, void*) {
  static IpcConn* conns[4096];
  xui16 num = 0;
  if (e->mCtrlGetConn4Msg(&msg->mHead, conns, &num, 4096, static_cast<IpcConnWith>(from->mPrimitive.mWith)) != uTrue ||
      num == 0) {
    ++g_dropped;
    return;
  }
  for (xui16 i = 0; i < num; ++i) {
    if (conns[i] == from) continue;
    int rdm = 0;
    if (ipcSend(msg, &rdm, conns[i], e) == ipcRtn_SUCCESS) ++g_forwarded;
    else ++g_dropped;
  }
}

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
  if (inst < 0 || inst > 14) {
    usage(argv[0]);
    return 2;
  }
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  signal(SIGPIPE, SIG_IGN);
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = onSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  if (getppid() == 1) return 1;
  if (storeKey > 0) CfgSHMMng::sSetShmKeys(static_cast<key_t>(storeKey), static_cast<key_t>(storeKey + 1));

  BkWorldOpt wopt;
  bkWorldOptSetDefault(bkWorld_Select, &wopt);
  wopt.mIsUseSignalHandler = uFalse;
  BkWorld* world = nullptr;
  if (bkWorldInit(bkWorld_Select, argc, argv, wopt, &world) != bkRtn_SUCCESS) {
    fprintf(stderr, "icrd: no event world\n");
    return 1;
  }
  IpcEntity* e = nullptr;
  char blk[] = "ICRD";
  if (ipcInit(world, blk, static_cast<xInstID>(inst), kNoRows, nullptr, IpcEntityChoice_IPCRDM, &e) != ipcRtn_SUCCESS) {
    fprintf(stderr, "icrd: cannot start the relay entity (topology, segment or port)\n");
    return 1;
  }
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
  bkWorldGetRunningFlag(world, &g_running);
  printf("icrd ready inst=%ld pid=%d\n", inst, static_cast<int>(getpid()));
  fflush(stdout);
  bkWorldRun(world);
  ipcTerm(e);
  return 0;
}
