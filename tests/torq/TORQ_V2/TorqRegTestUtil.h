// Fixtures of the binding tests: a private store (one cluster, a few
// bindings, no replication client), the cleared framework frame, and the
// frame's world whose 100 ms wheel moves only when the test ticks it.
#ifndef TORQREGTESTUTIL_H
#define TORQREGTESTUTIL_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "BcmEvt.h"
#include "BcmTestFrame.h"
#include "TorqCtx.h"
#include "TorqMain.h"
#include "TorqRegBindCtrl.h"
#include "TorqRegTimer.h"
#include "TorqTestStore.h"

namespace torqregtest {

inline SipAddress addr(const char* host, xui16 port) {
  SipAddress a;
  memset(&a, 0, sizeof(a));
  a.mHost.mType = sipHostType_IPv4;
  snprintf(a.mHost.mValue, sizeof(a.mHost.mValue), "%s", host);
  a.mPort = port;
  return a;
}

// The timer of id, or a record with a null user pointer when the wheel
// does not know the id.
inline BkTTm timerOf(xui32 id) {
  BkTTm t;
  memset(&t, 0, sizeof(t));
  if (id == 0 || bkTTmGetUserTTm(id, &t) != bkRtn_SUCCESS) memset(&t, 0, sizeof(t));
  return t;
}
inline bool timerRuns(xui32 id, BcmBcsmId owner) {
  return timerOf(id).mUserPtr == reinterpret_cast<void*>(static_cast<uintptr_t>(owner));
}

class BindFixture : public ::testing::Test {
 protected:
  static constexpr xui8 kClust = 3;
  static constexpr xui8 kInst = 2;

  void SetUp() override {
    // The frame's world first: it becomes the process world the wheel and
    // the distributor client share.
    bcmTestWorld();
    mFrame = bcmTestFrame();
    mFrame->mInstID = kInst;
    g_TorqMain.mBindTbl = nullptr;
    g_TorqMain.mIpscEntity = nullptr;
    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 8, 2, 4, kClust);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
  }
  void TearDown() override {
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
  }

  // A binding as the lookup leaves it: AOR, canonical contact, the UE's Via
  // host and the source address, in state st.
  BcmPBindCTX_* newBind(const char* aor = "sip:alice@ims.example.net", const char* ue = "10.1.1.1",
                        const char* rmt = "10.1.1.1", xui16 port = 5060,
                        BcmPRegState st = bcmPRegState_Null) {
    BcmPBindCTX_* b = nullptr;
    EXPECT_EQ(torqAllocBindCtx(kClust, kInst, &b), uTrue);
    if (b == nullptr) return nullptr;
    snprintf(b->mAor, sizeof(b->mAor), "%s", aor);
    snprintf(b->mCanContact, sizeof(b->mCanContact), "sip:ue@%s:%u", ue, port);
    snprintf(b->mSipCallId, sizeof(b->mSipCallId), "%s", "call-1@ue");
    b->mUEAddr = addr(ue, port);
    b->mRmtAddr = addr(rmt, port);
    b->mExpires = -1;
    b->mBindState = st;
    return b;
  }
  static bool exists(BcmBcsmId id) {
    BcmPBindCTX_* b = nullptr;
    return id != 0 && torqFindBindCtx(id, &b) == uTrue;
  }
  static bool puidNames(const char* puid, BcmBcsmId id) {
    BcmPPuid2Bind_* e = nullptr;
    if (torqGetPuid2Bind(puid, kClust, &e) != uTrue) return false;
    for (xui64 x : e->mBindIdList)
      if (x == id) return true;
    return false;
  }

  BcmTestFrame* mFrame = nullptr;
  shmtest::KeyGuard mKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
};

}  // namespace torqregtest

#endif  // TORQREGTESTUTIL_H
