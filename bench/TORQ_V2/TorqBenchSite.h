// What the handler benchmarks of this binary share: the small IPC site of
// the handlers' peers (plsm, hamgr, icsm, icrd, nrcm told to stay silent so
// that the benchmark gives the routing answer in-process, and a cdrm that
// takes the charging records), made once for the process, and the
// framework's test frame set up as TORQ/0 of the site's cluster. The
// process's IPC entity has the process's queues (32 MB): with the library's
// default queue a busy machine's relay fell behind, the queue filled and a
// routing request failed.
#ifndef TORQBENCHSITE_H
#define TORQBENCHSITE_H

#include <cstdio>
#include <string>

#include "BcmMain.h"
#include "BcmTestFrame.h"
#include "Ipc.h"
#include "ScfgTestUtil.h"
#include "SipHarness.h"
#include "StandinSiteUtil.h"
#include "TorqMain.h"
#include "TorqNrcIf.h"

namespace torqbench {

constexpr xBlockID kNrcm = 13;
constexpr xBlockID kCdrm = 44;
constexpr xui32 kProcessQueue = 0x2000000;  // the process's IPC queues

struct PeerSite {
  PeerSite() {
    g_logLev = 0;
    sipHarnessWorld();
    IpcInitOpt opt;
    ipcInitOptSetDefault(&opt);
    opt.mConnQLen = kProcessQueue;
    opt.mOutBuffSize = kProcessQueue;
    // Registration QoS is off, as the refresh benchmark states: without the
    // parameter the switch reads as on, and every refresh would build a
    // policy request that no peer of this site can take.
    if (!mSite.start({{"NRCM", kNrcm, 1}, {"CDRM", kCdrm, 1}}, "param USE_REG_QOS NO\n", &opt)) return;
    const std::string rules = mDir.write("nrcm.rules", "tran ?mNrcReq=1 route 203.0.113.5 5060 scscf.home\n");
    if (!mNrcm.start(NRCM_PATH, {"-k", mSite.key(), "-f", rules}, "nrcm ready") || !mSite.reach(kNrcm, 0)) return;
    if (mNrcm.cmd("silence on") != "ok") return;
    if (!mCdrm.start(CDRM_PATH, {"-k", mSite.key(), "-b", "CDRM", "-i", "0"}, "cdrm ready") ||
        !mSite.reach(kCdrm, 0))
      return;
    mOk = true;
  }
  standintest::Site mSite;
  scfgtest::TempDir mDir;
  scfgtest::ToolProc mNrcm;
  scfgtest::ToolProc mCdrm;
  bool mOk = false;
};
inline PeerSite& peerSite() {
  static PeerSite s;
  return s;
}

// The test frame cleared and set up as this node (198.51.100.1, ports 5060
// and 5062, cluster active), routing answers to the proxy's handler,
// charging records to the site's cdrm.
inline BcmTestFrame* frame() {
  BcmTestFrame* f = bcmTestFrame();
  f->mInstID = 0;
  f->mBlkID = standintest::kTorq;
  f->mMyIpcID.ipcid_s.mHostID = 1;
  f->mMyIpcID.ipcid_s.mBlkID = standintest::kTorq;
  f->mMyIpcID.ipcid_s.mInstID = 0;
  f->mMyPhyID.value = ipcPhIDOf(f->mMyIpcID).value;
  g_TorqMain.mCDRM = kCdrm;
  snprintf(f->mMyIP, sizeof(f->mMyIP), "%s", "198.51.100.1");
  snprintf(f->mMyIP4URI, sizeof(f->mMyIP4URI), "%s", "198.51.100.1");
  f->mMyIPVer = ipVer_v4;
  f->mMyOrigPort = 5060;
  f->mMyTermPort = 5062;
  f->mSysType = SysType_pcscf;
  f->mRetryAfter = 120;
  f->mSetClust(0, standintest::kCluster, haStatus_ACTIVE);
  f->mCBList.mNrcRecvFn = torqNrcRecvHdlr;
  return f;
}

}  // namespace torqbench

#endif  // TORQBENCHSITE_H
