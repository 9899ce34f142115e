// Fixture of the tests of the subscription store and timers without a SIP
// stack: a manager entity made by hand (instance 1, clusters 3 and 5) whose
// store lives in a real segment of its own key, with the dialog tests'
// recorder in place of the replication client; the harness's world with
// its 100 ms and 10 ms wheels for the timers.
#ifndef SIPSUBSSTOREUTIL_H
#define SIPSUBSSTOREUTIL_H

#include <gtest/gtest.h>

#include "SipDlgTestUtil.h"
#include "SipSubsTestUtil.h"

namespace substest {

inline SipCapaInfo subsCapa(key_t key, xui32 rows, Boolean create, uint8_t instId = 1) {
  SipCapaInfo c = dlgtest::capa(0, 0, rows, {3, 5}, instId, create, dlgtest::fakeGss());
  c.mSubsShmKey = key;
  c.mSubsTableId[0] = 31;
  return c;
}

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EXPECT_EQ(bkTTmInit(sipHarnessWorld(), TTM_100Msec), bkRtn_SUCCESS);
    (void)wheel10();
    dlgtest::Recorder::sGet().mClear();
    mSavedFns = g_sipSubsShmGssFns;
    g_sipSubsShmGssFns = SipSubsShmGssFns{dlgtest::Recorder::sAddTbl, dlgtest::Recorder::sSync};
    Rec::sGet().mClear();
    mKey = mKeys.mNew();
    mEntity = new SipSubsEntity();
    mEntity->mInstId = 1;
    mEntity->mClustCnt = 2;
    mEntity->mClustInfo[0] = 3;
    mEntity->mClustInfo[1] = 5;
    mEntity->mScParm = defaultParm();
    mEntity->mSubsEvtHandler = upFn;
    strcpy(mEntity->mEvtPkgList, "reg");
    mEntity->mSubsDataMgr = new SipSubsDataMgr();
    mCapa = subsCapa(mKey, mRows, uTrue);
    ASSERT_EQ(mEntity->mSubsDataMgr->mInitialize(&mCapa), uTrue);
  }
  void TearDown() override {
    // Timers of the rows go before the rows.
    for (xui32 c : {3u, 5u}) mEntity->mSubsDataMgr->mUnloadSubsCtx(c, 1);
    delete mEntity;
    g_sipSubsShmGssFns = mSavedFns;
    SipSubsCtxMgr::sPollCnt = 10;
    SipSubsCtxMgr::sPollMsec = 1000;
  }

  // A row of the cluster, initialised (type, state, a dialog id that names
  // no dialog, event "reg").
  SipSubsCtx* make(SipSubsType type = sipSubsType_Notifier, SipSubsState state = sipSubsState_Subscribed,
                   xui32 clust = 3, const char* evtId = nullptr) {
    SipSubsCtx* r = nullptr;
    EXPECT_EQ(sipSubsGetCtx(clust, 1, &r), uTrue);
    if (r == nullptr) return nullptr;
    EXPECT_EQ(sipSubsInitCtx(r, type, 0x0300000100000001ull, state, evtId), uTrue);
    strcpy(r->event, "reg");
    return r;
  }
  SubsShmUId* table() { return mEntity->mSubsDataMgr->mSubsCtxMgr->mSubsShmUId; }

  shmtest::KeyGuard mKeys;
  key_t mKey = 0;
  xui32 mRows = 30;
  SipCapaInfo mCapa;
  SipSubsEntity* mEntity = nullptr;
  SipSubsShmGssFns mSavedFns;
};

}  // namespace substest

#endif  // SIPSUBSSTOREUTIL_H
