// The one-host site on which the peer stand-ins' tests run them as real
// processes: plsm with a topology of the test's own, hamgr with server 1
// (and so cluster 1) active, icsm in its network role and one icrd relay.
// This process is TORQ instance 0 (block 7) in cluster 1, the peer blocks
// the test names are in the same subsystem; the test's entity keeps every
// application message it receives. Bodies are checked by byte offset
// written in the tests, independently of the stand-ins' tables. Everything
// is stopped and removed again, also after a failure.
#ifndef STANDINSITEUTIL_H
#define STANDINSITEUTIL_H

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "BkTestWorld.h"
#include "Ipc.h"
#include "IpcTestUtil.h"
#include "Standin.h"

namespace standintest {

constexpr xBlockID kTorq = 7;
constexpr xui32 kCluster = 1;

// A peer block of the site: its name, id and number of instances.
struct Block {
  const char* mName;
  xBlockID mId;
  unsigned mInstances;
};

// What reached this process.
struct Got {
  IpcMsgHead mHead;
  std::string mBody;
};
inline std::vector<Got>& inbox() {
  static std::vector<Got> sInbox;
  return sInbox;
}
inline void keep(IpcEntity*, IpcConn*, IpcMsg* m, void*) {
  inbox().push_back({m->mHead, std::string(reinterpret_cast<char*>(m->mBody), m->mHead.mBodyLen)});
}

// Little-endian fields of a body, read and written by offset.
inline uint64_t get(const std::string& b, size_t off, size_t size) {
  uint64_t v = 0;
  if (off + size <= b.size()) memcpy(&v, b.data() + off, size);
  return v;
}
inline void put(std::string* b, size_t off, size_t size, uint64_t v) { memcpy(&(*b)[off], &v, size); }
inline std::string text(const std::string& b, size_t off, size_t width) {
  if (off + width > b.size()) return "<cut>";
  const char* p = b.data() + off;
  return std::string(p, strnlen(p, width));
}
inline void putText(std::string* b, size_t off, const std::string& t) { memcpy(&(*b)[off], t.data(), t.size()); }

// Bytes in upper-case hex, as the stand-ins record them.
inline std::string hex(const std::string& b) {
  return standinHex(reinterpret_cast<const uint8_t*>(b.data()), b.size());
}
// The whole lines of a stand-in's record file: the stand-in may be writing
// the last one, so a line without its newline is left out.
inline std::vector<std::string> wholeLines(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  std::vector<std::string> out;
  for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    out.push_back(text.substr(at, nl - at));
  return out;
}
// A field "key=value" of one of the stand-ins' lines; "<none>" if absent.
inline std::string field(const std::string& line, const std::string& key) {
  size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "<none>";
  at += key.size() + 2;
  return line.substr(at, line.find(' ', at) - at);
}

// A peer stand-in's rules (qmim, isdh and the others on StandinPeer) as a
// suite gave them again, and its answers on: a case may have added rules,
// cleared them or silenced it. False when a command was not taken.
inline bool resetRules(scfgtest::ToolProc* peer, const std::vector<std::string>& rules) {
  if (peer->cmd("silence off") != "ok" || peer->cmd("rules clear") != "ok 0") return false;
  for (const std::string& r : rules)
    if (peer->cmd("rule " + r).rfind("ok", 0) != 0) return false;
  return true;
}
// Forgets every line a stand-in printed so far: it answers `ping` after
// them, and cmd() keeps them in mLines on its way to the answer.
inline bool forgetLines(scfgtest::ToolProc* standin) {
  if (standin->cmd("ping") != "ok") return false;
  standin->mLines.clear();
  return true;
}

// The virtual-cluster address {cluster 1, block, instance}, relay 15.
inline IpcAddrID vc(xui32 blk, xui32 inst) { return ipctest::addr(IpcAddrChoice_VirClustAct, kCluster, blk, inst); }

class Site {
 public:
  ~Site() { stop(); }

  // Up to the point where peers can reach this process's entity (the same
  // test as a stand-in block's ready line). `extra`: more topology lines
  // (shared-memory keys, say), each ended by a newline. `opt`: the IPC
  // options of this process's entity (the library's defaults when null).
  bool start(const std::vector<Block>& blocks, const std::string& extra = "", IpcInitOpt* opt = nullptr) {
    mWorld = bkTestMainWorld();
    mBlocks = blocks;
    auto port = [] { return std::to_string(bkt::freePort()); };
    std::string ids = "7", insts = "inst 1 1 0\ninst 1 2 0\ninst 1 7 0\n", defs;
    for (const Block& b : blocks) {
      ids += "," + std::to_string(b.mId);
      defs += "block " + std::to_string(b.mId) + " " + b.mName + " maxinst=" + std::to_string(b.mInstances) +
              " portbase=" + port() + "\n";
      for (unsigned i = 0; i < b.mInstances; ++i)
        insts += "inst 1 " + std::to_string(b.mId) + " " + std::to_string(i) + "\n";
    }
    const std::string topo = "host 1 @local subsys=1\n"
                             "subsys 1 CSCF blocks=" + ids + "\n"
                             "block 1 ICSM maxinst=1 ports=" + port() + "\n"
                             "block 2 ICRD maxinst=1 ports=" + port() + "\n"
                             "block 7 TORQ maxinst=1 ports=" + port() + "\n" + defs + insts +
                             "linkset 1 ipc-h1 1 0x4 127.0.0.2\n"
                             "vserver 1 vs-a 1 subsys=1\n"
                             "vcluster 1 vc-cscf type=ACT_STBY vservers=1\n" + extra;
    if (!mSite.start(topo) || !mSite.startHamgr()) return false;
    if (mSite.mHa.mHamgr.cmd("status 1 ACTIVE").rfind("ok", 0) != 0 || !mSite.startIcsmNet()) return false;
    if (!mRelay.start(ICRD_PATH, {"-i", "0", "-k", key()}, "icrd ready")) return false;
    char blk[] = "TORQ";
    static IpcMsgHandler noRows[] = {{nullptr, 0, nullptr, nullptr}};
    const IpcRtn rtn = opt != nullptr ? ipcInit(mWorld, blk, 0, noRows, nullptr, opt, IpcEntityChoice_App, &mIpc)
                                      : ipcInit(mWorld, blk, 0, noRows, nullptr, IpcEntityChoice_App, &mIpc);
    if (rtn != ipcRtn_SUCCESS) return false;
    ipcSetUnknownMsgMon(keep, mIpc);
    inbox().clear();
    return run([&] { return standinReachable(mIpc); }, 8000);
  }

  // Waits until a started stand-in instance can be reached at its physical
  // address and through the cluster (its probes, one-byte messages of id
  // 0x01950001, are what the stand-in gets first).
  bool reach(xBlockID blk, xui32 inst) {
    return ipctest::routable(mWorld, mIpc, ipcPhAddr(1, blk, inst)) &&
           run([&] { return sendOnce(0x01950001, vc(kTorq, 0), vc(blk, inst), 0, "x") >= 0; }, 8000);
  }

  // The plsm key the stand-ins take with -k.
  std::string key() const { return std::to_string(mSite.mHa.mKeys.plsm()); }

  // Sends a message with the whole head given; the relay channel used, -1
  // when no route came up within two seconds. A block started through
  // standinBlockMain says ready only once it can be reached; a stand-in
  // with a main of its own may still see its relay channel go back from
  // connected to authenticating right after its first probe got through. A
  // send refused for want of a route wrote nothing, so trying again is safe.
  int send(xui32 id, IpcAddrID src, IpcAddrID dst, xui32 seq, const std::string& body, xui32 user = 0) {
    int rdm = -1;
    run([&] { return (rdm = sendOnce(id, src, dst, seq, body, user)) >= 0; }, 2000);
    return rdm;
  }
  // One attempt: the relay channel used, -1 when the send failed.
  int sendOnce(xui32 id, IpcAddrID src, IpcAddrID dst, xui32 seq, const std::string& body, xui32 user = 0) {
    static IpcMsg m;
    m.mHead.mMsgID = id;
    m.mHead.mSrcID = src;
    m.mHead.mDestID = dst;
    m.mHead.mSeqNum = seq;
    m.mHead.mUserParm = user;
    m.mHead.mBodyLen = static_cast<xui32>(body.size());
    memcpy(m.mBody, body.data(), body.size());
    int rdm = -1;
    return ipcSend(&m, &rdm, nullptr, mIpc) == ipcRtn_SUCCESS ? rdm : -1;
  }

  // The next message of that id in the inbox after index *from (which then
  // points past it); null when none arrived within ms.
  const Got* next(xui32 id, size_t* from, int ms = 5000) {
    const Got* found = nullptr;
    run([&] {
      for (size_t i = *from; i < inbox().size(); ++i)
        if (inbox()[i].mHead.mMsgID == id) {
          *from = i + 1;
          found = &inbox()[i];
          return true;
        }
      return false;
    }, ms);
    return found;
  }
  // The message of that id numbered seq (an answer carries its request's
  // number), passing the ones of that id before it; null when it did not
  // come. A case that waits so for an answer of its own knows every earlier
  // answer of a stand-in that answers in order has arrived.
  const Got* answerTo(xui32 id, xui32 seq, size_t* from) {
    const Got* g = nullptr;
    while ((g = next(id, from)) != nullptr && g->mHead.mSeqNum != seq) {
    }
    return g;
  }

  void stop() {
    if (mIpc != nullptr) ipcTerm(mIpc);
    mIpc = nullptr;
    if (mWorld != nullptr) bkt::runFor(mWorld, 20);
    mRelay.stop();
    mSite.stop();
  }

  bool run(const std::function<bool()>& pred, int ms = 5000) { return bkt::runUntil(mWorld, pred, ms); }
  void runFor(int ms) { bkt::runFor(mWorld, ms); }

  // The last line of a stand-in's record file that starts with prefix,
  // waited for up to ms (a stand-in records what it sent after the send);
  // "" when none came. Lines before index `from` are not looked at: a
  // record file holds every case's messages, and a case that takes the
  // file's line count as its mark when it begins (once what earlier cases
  // sent has been recorded, and with no record cap, so that lines are not
  // moved away) reads only its own.
  std::string recorded(const std::string& path, const std::string& prefix, int ms = 5000, size_t from = 0) {
    std::string found;
    run([&] {
      const std::vector<std::string> lines = wholeLines(path);
      for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].compare(0, prefix.size(), prefix) == 0) found = lines[i];
      return !found.empty();
    }, ms);
    return found;
  }

  ipctest::Site mSite;
  scfgtest::ToolProc mRelay;
  std::vector<Block> mBlocks;
  BkWorld* mWorld = nullptr;
  IpcEntity* mIpc = nullptr;
};

}  // namespace standintest

#endif  // STANDINSITEUTIL_H
