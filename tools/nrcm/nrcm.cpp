// nrcm: the routing controller stand-in, one instance of block "NRCM" on
// the IPC library (README.md). It records every application message it
// receives: the instance that got it and the first word of its body, which
// is how the CSCF side spreads routing requests over the instances.
#include <getopt.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BkWorld.h"
#include "Ipc.h"
#include "Standin.h"

namespace {

IpcEntity* g_ipc = nullptr;
long g_inst = 0;
unsigned g_count = 0;

void onMsg(IpcEntity*, IpcConn*, IpcMsg* m, void*) {
  const IpcMsgHead& h = m->mHead;
  uint32_t word = 0;
  memcpy(&word, m->mBody, h.mBodyLen < 4 ? h.mBodyLen : 4);
  ++g_count;
  standinSay("msg inst=%ld id=%08X word=%08X src=%08X dst=%08X seq=%u len=%u", g_inst, h.mMsgID, word,
             h.mSrcID.value, h.mDestID.value, h.mSeqNum, h.mBodyLen);
}

std::string command(const std::string& line, bool* quit) {
  if (line == "count") return "ok " + std::to_string(g_count);
  if (line == "quit") {  // drops out: the IPC entity goes with the process
    *quit = true;
    return "ok";
  }
  return "err unknown command";
}

IpcMsgHandler kNoRows[] = {{nullptr, 0, nullptr, nullptr}};

void usage(const char* prog) { fprintf(stderr, "usage: %s -k <store key> -i <instance> [-b <block>]\n", prog); }

}  // namespace

int main(int argc, char** argv) {
  std::string blk = "NRCM";
  long storeKey = -1;
  int c;
  while ((c = getopt(argc, argv, "b:i:k:")) != -1) {
    switch (c) {
      case 'b': blk = optarg; break;
      case 'i': g_inst = strtol(optarg, nullptr, 10); break;
      case 'k': storeKey = strtol(optarg, nullptr, 0); break;
      default: usage(argv[0]); return 2;
    }
  }
  if (g_inst < 0 || g_inst > 253) {
    usage(argv[0]);
    return 2;
  }
  BkWorld* world = standinWorld(argc, argv, storeKey);
  if (world == nullptr) {
    standinSay("nrcm error no event world");
    return 1;
  }
  std::vector<char> name(blk.begin(), blk.end());
  name.push_back('\0');
  if (ipcInit(world, name.data(), static_cast<xInstID>(g_inst), kNoRows, nullptr, IpcEntityChoice_App, &g_ipc) !=
      ipcRtn_SUCCESS) {
    standinSay("nrcm error ipc %s %ld", blk.c_str(), g_inst);
    return 1;
  }
  ipcSetUnknownMsgMon(onMsg, g_ipc);
  bool quit = false;
  if (standinReadCommands(world, [&](const std::string& l) { return command(l, &quit); }, [&] { return quit; }) !=
      uTrue) {
    standinSay("nrcm error commands");
    return 1;
  }
  standinSay("nrcm ready ipc=%s/%ld pid=%d", blk.c_str(), g_inst, static_cast<int>(getpid()));
  bkWorldRun(world);
  ipcTerm(g_ipc);
  return 0;
}
