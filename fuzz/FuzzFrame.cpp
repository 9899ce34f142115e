#include "FuzzFrame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BcmUtil.h"
#include "FuzzWorld.h"
#include "IpcUtil.h"
#include "SipUtil.h"
#include "TorqApp.h"
#include "TorqMain.h"

namespace {

// The frame without the site's construction steps: the steps that need no
// site are run on it as the constructor runs them.
class FuzzFrame : public BcmMain {
 public:
  FuzzFrame() : BcmMain() {}
};

void sMust(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "fuzz frame: %s failed\n", what);
  abort();
}

}  // namespace

BcmMain* fuzzFrame() {
  static FuzzFrame* sFrame = nullptr;
  if (sFrame != nullptr) return sFrame;
  fuzzNoStore();
  FuzzFrame* f = new FuzzFrame();
  f->mCBList = g_BcmCBList;
  snprintf(f->mBlkName, sizeof(f->mBlkName), "%s", TORQ_BLOCK_NAME);
  f->mInstID = 0;
  f->mSysType = bcmUtilGetSysType(f->mBlkName);
  f->mWithDBRM = f->mCBList.mInitShadowFn != nullptr ? uTrue : uFalse;
  f->mWorld = fuzzWorld();
  // What the configuration store and the load-distribution row would give.
  f->mBlkID = kFuzzTorqBlk;
  f->mMyIpcID.ipcid_i = 0;
  f->mMyIpcID.ipcid_s.mHostID = kFuzzHost;
  f->mMyIpcID.ipcid_s.mBlkID = kFuzzTorqBlk;
  f->mMyIpcID.ipcid_s.mInstID = 0;
  f->mMyPhyID.value = ipcPhAddr(kFuzzHost, kFuzzTorqBlk, 0).value;
  snprintf(f->mMyDomain, sizeof(f->mMyDomain), "pcscf.ims.example.com");
  snprintf(f->mMyIP, sizeof(f->mMyIP), "192.0.2.10");
  snprintf(f->mMyIP4URI, sizeof(f->mMyIP4URI), "192.0.2.10");
  f->mMyIPVer = ipVer_v4;
  f->mMyOrigPort = 5060;
  f->mMyTermPort = 5070;
  f->mClustNum = 1;
  BcmClustInfo& c = f->mClustInfo[0];
  c.mVClustID = kFuzzClust;
  c.mHaStatus = haStatus_ACTIVE;
  const xui16 ports[2] = {f->mMyOrigPort, f->mMyTermPort};
  for (int t = 0; t < 2; ++t) {
    SipTpInfo& tp = c.mTpInfo[t];
    memset(&tp, 0, sizeof(tp));
    tp.mProtocol = sipProtocol_udp;
    bcmUtilSetSipAddress(&tp.mLocalAddr, f->mMyIP, ports[t], ipVer_v4);
    tp.mClusterId = kFuzzClust;
  }
  // The SIP managers keep their tables in the site's segments: none here.
  f->mCapaInfo.mInitTpNum = 10;
  f->mCapaInfo.mInitTrsNum = 64;
  f->mCapaInfo.mClustNum = 1;
  f->mCapaInfo.mClustIDs[0] = kFuzzClust;
  f->mRetryAfter = 120;
  sMust(f->mInitSip() == uTrue, "mInitSip");
  sMust(f->mInitMime() == uTrue, "mInitMime");
  g_TorqMain.mBCM = f;
  torqSipInit(f);
  sFrame = f;
  return f;
}
