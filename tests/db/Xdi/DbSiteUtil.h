// The one-host site of the database layer's tests, on 127.0.0.1: plsm, icsm
// (network role), one icrd relay and, as a test asks, dbha as the database
// HA monitor "DBHA" (block 20) and dbrm as the replication manager "DBRM"
// (block 21, its record file in a private directory). This process is TORQ
// instance 0 (block 7). Everything is stopped and removed again, also after a
// failure.
#ifndef DBSITEUTIL_H
#define DBSITEUTIL_H

#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "BkTestWorld.h"
#include "Ipc.h"
#include "IpcTestUtil.h"
#include "XdiApp.h"

namespace dbsite {

constexpr xBlockID kTorq = 7, kDbha = 20, kDbrm = 21;

class Site {
 public:
  ~Site() { stop(); }

  // Up to the point where this process's entity is complete. `params`:
  // further "param NAME VALUE" lines of the store.
  bool start(bool withDbha, bool withDbrm, const std::string& params = "") {
    mWorld = bkTestMainWorld();
    auto port = [] { return std::to_string(bkt::freePort()); };
    std::string topo = "host 1 @local subsys=1\n"
                       "subsys 1 CSCF blocks=7,20,21\n"
                       "block 1 ICSM maxinst=1 ports=" + port() + "\n"
                       "block 2 ICRD maxinst=1 ports=" + port() + "\n"
                       "block 7 TORQ maxinst=1 ports=" + port() + "\n"
                       "block 20 DBHA maxinst=1 ports=" + port() + "\n"
                       "block 21 DBRM maxinst=1 ports=" + port() + "\n"
                       "inst 1 1 0\ninst 1 2 0\ninst 1 7 0\ninst 1 20 0\ninst 1 21 0\n"
                       "linkset 1 ipc-h1 1 0x4 127.0.0.2\n" + params;
    if (!mSite.start(topo) || !mSite.startIcsmNet()) return false;
    const std::string key = std::to_string(mSite.mHa.mKeys.plsm());
    if (!mRelay.start(ICRD_PATH, {"-i", "0", "-k", key}, "icrd ready")) return false;
    if (withDbha && !mDbha.start(DBHA_PATH, {"-k", key}, "dbha ready")) return false;
    mRecord = mDir.file("dbrm.rec");
    std::vector<std::string> dbrmArgs = {"-k", key, "-r", mRecord};
    dbrmArgs.insert(dbrmArgs.end(), mDbrmMore.begin(), mDbrmMore.end());
    if (withDbrm && !mDbrm.start(DBRM_PATH, dbrmArgs, "dbrm ready")) return false;
    char blk[] = "TORQ";
    static IpcMsgHandler noRows[] = {{nullptr, 0, nullptr, nullptr}};
    if (ipcInit(mWorld, blk, 0, noRows, nullptr, IpcEntityChoice_App, &mIpc) != ipcRtn_SUCCESS) return false;
    return run([&] { return mIpc->mIsComplete == uTrue; }, 8000);
  }

  void stop() {
    if (mIpc != nullptr) ipcTerm(mIpc);
    mIpc = nullptr;
    g_IpcConnDbrm = nullptr;
    if (mWorld != nullptr) bkt::runFor(mWorld, 20);
    mDbrm.stop();
    mDbha.stop();
    mRelay.stop();
    mSite.stop();
  }

  bool run(const std::function<bool()>& pred, int ms = 5000) { return bkt::runUntil(mWorld, pred, ms); }

  // The direct connection to dbrm up, and dbrm's n-th connection seen there.
  bool shadowUp(size_t n) {
    return run([] { return g_IpcConnDbrm != nullptr && g_IpcConnDbrm->mIsConnected() == uTrue; }, 8000) &&
           mDbrm.waitLine("event state=1", n - 1);
  }

  ipctest::Site mSite;
  scfgtest::ToolProc mRelay, mDbha, mDbrm;
  scfgtest::TempDir mDir;
  std::string mRecord;
  std::vector<std::string> mDbrmMore;  // further dbrm options, set before start
  BkWorld* mWorld = nullptr;
  IpcEntity* mIpc = nullptr;
};

// Hex of bytes, upper case, as dbrm and dbha print them.
inline std::string hex(const void* p, size_t n) {
  static const char d[] = "0123456789ABCDEF";
  const unsigned char* b = static_cast<const unsigned char*>(p);
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[b[i] >> 4];
    s += d[b[i] & 15];
  }
  return s;
}
inline std::string hex32(xui32 v) {
  char b[9];
  snprintf(b, sizeof(b), "%08X", v);
  return b;
}
// A field "key=value" of one of the stand-ins' lines.
inline std::string field(const std::string& line, const std::string& key) {
  size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "<none>";
  at += key.size() + 2;
  return line.substr(at, line.find(' ', at) - at);
}

}  // namespace dbsite

#endif  // DBSITEUTIL_H
