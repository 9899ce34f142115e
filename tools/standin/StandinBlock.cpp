// A stand-in block on the IPC library (see Standin.h). Its own file: only the
// stand-ins that are blocks pull the IPC library in.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "BkTTm.h"
#include "Ipc.h"
#include "IpcShm.h"
#include "Standin.h"

namespace {

// Filled by standinBlockMain just before the timer starts. The timer callback reads it to print
// the ready line.
struct ReadyLine {
  const char* mName;
  std::string mBlk;
  long mInst;
};
ReadyLine g_ready;

// Every 100 ms until the block can be reached; then the ready line, once.
Boolean sayReadyWhenReachable(BkTTm* tm) {
  // uTrue keeps the 100 ms timer running. mUserPtr is the entity that was given to bkTTmSet.
  if (!standinReachable(static_cast<IpcEntity*>(tm->mUserPtr))) return uTrue;
  // Written with printf directly because standinSay is still holding lines at this point, so this
  // line comes out first.
  printf("%s ready ipc=%s/%ld pid=%d\n", g_ready.mName, g_ready.mBlk.c_str(), g_ready.mInst, static_cast<int>(getpid()));
  standinHoldLines(false);  // flushes
  return uFalse;
}

}  // namespace

bool standinReachable(IpcEntity* e) {
  if (e == nullptr || e->mIsComplete != uTrue || e->mRdmConnArray == nullptr) return false;
  // The manager's record of this block in the shared segment. It is null when there is no segment
  // or the segment has no record for the block, and then only the relay links are checked.
  IpcLBlkInfo* own = e->mShm != nullptr ? e->mShm->mLookupLBlk(static_cast<xBlockID>(e->mMyPhID.mBlkID),
                                                               static_cast<xInstID>(e->mMyPhID.mInstID))
                                        : nullptr;
  // Every relay channel up to the entity's count, capped at the segment's channel limit, must have
  // a connected link. If the segment has a record, that record must also show the channel
  // connected.
  for (xui32 c = 0; c < e->mRdmConnMaxNum && c < IPC_SHM_MAX_RDM; ++c) {
    IpcConn** relay = nullptr;
    if (e->mRdmConnArray->mFind(c, &relay, nullptr) != uTrue || relay == nullptr || *relay == nullptr ||
        (*relay)->mIsConnected() != uTrue)
      return false;
    if (own != nullptr && ipcShmLoad(&own->mRdmChState[c]) != IpcConnState_CONNECTED) return false;
  }
  return true;
}

int standinBlockMain(int argc, char** argv, const StandinBlock& b, IpcEntity** entity) {
  std::string blk = b.mDefaultBlk;
  long inst = 0, storeKey = -1;
  // Each letter of the block's own options takes an argument. For mMoreOpts "dx" the option string
  // becomes "b:i:k:d:x:".
  const std::string opts = std::string("b:i:k:") + [&] {
    std::string more;
    for (const char* p = b.mMoreOpts; p != nullptr && *p != '\0'; ++p) (more += *p) += ':';
    return more;
  }();
  auto usage = [&] {
    fprintf(stderr, "usage: %s -k <store key>%s [-b <block>] [-i <instance>]\n", argv[0], b.mMoreUsage);
    return 2;
  };
  int c;
  while ((c = getopt(argc, argv, opts.c_str())) != -1) {
    switch (c) {
      case 'b': blk = optarg; break;
      // Base 10, so text that is not a number reads as 0.
      case 'i': inst = strtol(optarg, nullptr, 10); break;
      // Base 0, so a key can be given in decimal or with a 0x prefix.
      case 'k': storeKey = strtol(optarg, nullptr, 0); break;
      default:
        // getopt returns '?' for an unknown option or a missing argument. Any other letter belongs
        // to the block and goes to mOnOpt; without mOnOpt, or when it refuses, the usage text is
        // printed.
        if (c == '?' || !b.mOnOpt || !b.mOnOpt(c, optarg)) return usage();
    }
  }
  if (inst < 0 || inst > 253 || (b.mOptsDone && !b.mOptsDone())) return usage();
  BkWorld* world = standinWorld(argc, argv, storeKey);
  if (world == nullptr) {
    standinSay("%s error no event world", b.mName);
    return 1;
  }
  // Builds a NUL-terminated char buffer holding the block name, for ipcInit.
  std::vector<char> name(blk.begin(), blk.end());
  name.push_back('\0');
  // The handler table has only its terminating row, so every application message reaches the
  // unknown-message monitor set just below.
  static IpcMsgHandler noRows[] = {{nullptr, 0, nullptr, nullptr}};
  if (ipcInit(world, name.data(), static_cast<xInstID>(inst), noRows, nullptr, IpcEntityChoice_App, entity) !=
      ipcRtn_SUCCESS) {
    standinSay("%s error ipc %s %ld", b.mName, blk.c_str(), inst);
    return 1;
  }
  ipcSetUnknownMsgMon(b.mOnMsg, *entity);
  // A refusal here ends with status 1 and no error line from this function.
  if (b.mOnStart && !b.mOnStart(*entity)) return 1;
  bool quit = false;
  // The line is split at whitespace, so "  ping  " becomes ["ping"]. The lambda captures quit by
  // reference, and both lambdas refer to locals that live until bkWorldRun returns.
  auto command = [&](const std::string& line) -> std::string {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return "err empty";
    if (words[0] == "ping") return "ok";
    if (words[0] == "quit") {
      quit = true;
      return "ok";
    }
    return b.mCommand(words);
  };
  if (standinReadCommands(world, command, [&] { return quit; }) != uTrue) {
    standinSay("%s error commands", b.mName);
    return 1;
  }
  g_ready = {b.mName, blk, inst};
  xui32 tm = 0;
  if (bkTTmSet(100, 0, sayReadyWhenReachable, *entity, &tm, nullptr, 0, TTM_100Msec, 0) != bkRtn_SUCCESS) {
    standinSay("%s error timer", b.mName);
    return 1;
  }
  // Lines are held only from here on, so the error lines above go out at once. Everything said
  // after this point follows the ready line.
  standinHoldLines(true);  // what the block says before its ready line comes after it
  bkWorldRun(world);
  // Reached once the world's loop ends, either after "quit" or after SIGTERM or SIGINT.
  ipcTerm(*entity);
  *entity = nullptr;
  return 0;
}
