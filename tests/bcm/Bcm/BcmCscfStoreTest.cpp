// The S-CSCF and I-CSCF context stores over real segments: sizes against
// the family layouts, the local tables' sizing and growth, a creator in a
// forked child with an attaching store in the test process (format, attach,
// polling time-out, table-id and size mismatches, more clusters than the
// tables hold), and deletion of either side while the other goes on.
#include <gtest/gtest.h>
#include <sys/shm.h>

#include <cstring>
#include <memory>
#include <string>

#include "ApTestLog.h"
#include "BcmCscfShm.h"
#include "BcmCtx.h"
#include "BcmEvt.h"
#include "BcmIcscfCTX.h"
#include "BcmScscfCTX.h"
#include "BcmUtil.h"
#include "BcmTestFrame.h"
#include "ShmTestUtil.h"
#include "SipDlgShm.h"
#include "SipRegCtxMgr.h"
#include "SipSubsCtxMgr.h"

namespace {

xui64 a8(xui64 x) { return (x + 7) & ~xui64(7); }

// Pauses of a store waiting for its creator, counted instead of slept.
unsigned g_pauses = 0;
void countPause(unsigned) { ++g_pauses; }

class BcmCscfStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_pauses = 0;
    mSavedPause = g_bcmCscfShmPauseFn;
    g_bcmCscfShmPauseFn = countPause;
  }
  void TearDown() override {
    g_bcmCscfShmPauseFn = mSavedPause;
    ASSERT_EQ(BcmScscfCtxMgr::sInstance, nullptr) << "a test left its store";
    ASSERT_EQ(BcmIcscfCtxMgr::sInstance, nullptr) << "a test left its store";
  }

  BcmScscfParam mSParam(key_t key, xui32 clustNum, Boolean isMaster) {
    BcmScscfParam p;
    memset(&p, 0, sizeof(p));
    p.mMaxRegNum = 3;
    p.mMaxCallNum = 2;
    p.mMaxSubsNum = 40;
    p.mInitTrsNum = 0;
    p.mShmKey = static_cast<xui32>(key);
    p.mRegTblId = p.mCallTblId = p.mSubsTblId = -1;
    p.mClustNum = clustNum;
    p.mClustIDs[0] = 1;
    p.mClustIDs[1] = 2;
    p.mIsMaster = isMaster;
    return p;
  }

  bool segmentExists(key_t key) { return shmget(key, 0, 0) >= 0; }

  shmtest::KeyGuard mKeys;
  shmtest::Children mKids;
  void (*mSavedPause)(unsigned) = nullptr;
};

TEST_F(BcmCscfStoreTest, SegmentSizesFollowTheFamilyLayouts) {
  struct Case {
    xui32 clust, reg, call, subs;
  } cases[] = {{0, 3, 2, 40}, {1, 3, 2, 40}, {2, 5, 4, 10000}, {2, 1, 1, 0}};
  for (const Case& c : cases) {
    BcmScscfParam p = mSParam(mKeys.mNew(), c.clust, uTrue);
    p.mMaxRegNum = c.reg;
    p.mMaxCallNum = c.call;
    p.mMaxSubsNum = c.subs;
    BcmScscfCtxMgr store(&p);
    ASSERT_EQ(store.mIsValid, uTrue) << c.clust << "/" << c.subs;
    const xui64 v = c.clust;
    const xui64 r = c.reg, k = c.call, pr = genUtilGetPrimNum(c.subs / 4);
    const xui64 reg = a8(264) + v * (a8(168) + a8(8 * r) + r * a8(8296));
    const xui64 call = a8(264) + v * (a8(168) + a8(8 * k) + k * a8(13664));
    const xui64 subs = a8(264) + v * (a8(184) + pr * a8(4) + 4 * pr * (a8(128) + a8(3568)) + a8(8 * pr) + a8(32 * pr));
    EXPECT_EQ(store.mRegMgrSize, reg);
    EXPECT_EQ(store.mCallMgrSize, call);
    EXPECT_EQ(store.mSubsMgrSize, subs);
    EXPECT_EQ(store.mCallMgrOffset, reg);
    EXPECT_EQ(store.mSubsMgrOffset, reg + call);
    EXPECT_EQ(store.mShmHandler->mSize, reg + call + subs);
    if (c.clust == 0) {
      EXPECT_EQ(store.mShmHandler->mSize, 792u);
    }
    EXPECT_EQ(BcmScscfCtxMgr::sInstance, &store);
  }
  EXPECT_EQ(BcmScscfCtxMgr::sInstance, nullptr);

  for (xui32 clust : {0u, 2u}) {
    BcmIcscfParam p;
    memset(&p, 0, sizeof(p));
    p.mMaxCallNum = 3;
    p.mShmKey = static_cast<xui32>(mKeys.mNew());
    p.mCallTblId = -1;
    p.mClustNum = clust;
    p.mClustIDs[0] = 4;
    p.mClustIDs[1] = 9;
    p.mIsMaster = uTrue;
    BcmIcscfCtxMgr store(&p);
    ASSERT_EQ(store.mIsValid, uTrue);
    EXPECT_EQ(store.mShmHandler->mSize, a8(264) + clust * (a8(168) + a8(8 * 3) + 3 * a8(8448)));
    if (clust == 0) {
      EXPECT_EQ(store.mShmHandler->mSize, 264u);
    }
  }
}

// A creator that serves more clusters than the tables' list holds is
// refused before anything is opened.
TEST_F(BcmCscfStoreTest, MoreThanTwoClustersAreRefused) {
  ApTestLog log;
  BcmScscfParam p = mSParam(mKeys.mNew(), 3, uTrue);
  BcmScscfCtxMgr s(&p);
  EXPECT_EQ(s.mIsValid, uFalse);
  EXPECT_TRUE(log.mHas("<mInit> : clustNum(3) > max(2)"));
  EXPECT_FALSE(segmentExists(static_cast<key_t>(p.mShmKey)));

  BcmIcscfParam ip;
  memset(&ip, 0, sizeof(ip));
  ip.mShmKey = static_cast<xui32>(mKeys.mNew());
  ip.mClustNum = 7;
  ip.mIsMaster = uTrue;
  BcmIcscfCtxMgr i(&ip);
  EXPECT_EQ(i.mIsValid, uFalse);
  EXPECT_EQ(BcmIcscfCtxMgr::sInstance, nullptr);
}

TEST_F(BcmCscfStoreTest, LocalTablesAreSizedFromTheMaxima) {
  struct Case {
    BcmGrowSize got;
    xui32 num, grow;
  } cases[] = {
      {bcmScscfTrSize(5000), 5000, 500},         {bcmScscfTrSize(300), 300, 100},
      {bcmScscf3rdRegSize(3600000), 2000, 200},  {bcmScscf3rdRegSize(1801799), 1000, 100},
      {bcmScscf3rdRegSize(0), 1000, 100},        {bcmScscfRestSize(100000, 20000), 1200, 120},
      {bcmScscfRestSize(5000, 0), 100, 10},      {bcmScscfRestSize(50000, 0), 500, 50},
      {bcmScscfRestSize(0xffffffffu, 0xffffffffu), 85899345, 8589934},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.mNum, c.num);
    EXPECT_EQ(c.got.mGrow, c.grow);
  }

  ApTestLog log;
  BcmScscfParam p = mSParam(mKeys.mNew(), 1, uTrue);
  {
    BcmScscfCtxMgr s(&p);
    ASSERT_EQ(s.mIsValid, uTrue);
    EXPECT_EQ(s.mTrMgr, nullptr);
    EXPECT_TRUE(log.mHas("<mInitLocalMgr> : no new BcmSTrCtxMgr()"));
    ASSERT_NE(s.m3rdRegMgr, nullptr);
    EXPECT_EQ(s.m3rdRegMgr->mMaxBucketNum, 1000u);
    EXPECT_EQ(s.mRestMgr->mMaxBucketNum, 100u);
    EXPECT_EQ(s.mRestMgr->mGrowNum, 10u);
    // The table grows by its step when full, with one notification.
    auto rec = std::unique_ptr<BcmSRestCTX>(new BcmSRestCTX());
    int id = 0;
    for (int i = 0; i < 101; ++i) ASSERT_NE(s.mRestMgr->mSet(&id, rec.get(), nullptr), nullptr);
    EXPECT_EQ(id, 101);
    EXPECT_EQ(s.mRestMgr->mMaxBucketNum, 110u);
    EXPECT_EQ(log.mCount("<bcmSRestCtxGrowNotifyFn> 100 --> 110"), 1);
  }
  p.mInitTrsNum = 5000;
  {
    BcmScscfCtxMgr s(&p);
    ASSERT_NE(s.mTrMgr, nullptr);
    EXPECT_EQ(s.mTrMgr->mMaxBucketNum, 5000u);
    EXPECT_EQ(s.mTrMgr->mGrowNum, 500u);
    EXPECT_EQ(s.mRestMgr->mMaxBucketNum, 100u);
  }

  BcmIcscfParam ip;
  memset(&ip, 0, sizeof(ip));
  ip.mMaxCallNum = 1;
  ip.mShmKey = static_cast<xui32>(mKeys.mNew());
  ip.mCallTblId = -1;
  ip.mIsMaster = uTrue;
  BcmIcscfCtxMgr i(&ip);
  ASSERT_EQ(i.mIsValid, uTrue);
  EXPECT_EQ(i.mTrMgr->mMaxBucketNum, 128u);
  EXPECT_EQ(i.mTrMgr->mGrowNum, 100u);
  EXPECT_TRUE(log.mHas("<mInitTrMgr> : TrNum(0) Init OK"));
}

// Without a registration core in this process the lookups find nothing and
// say so; a missing argument is named.
TEST_F(BcmCscfStoreTest, RegistrationLookupsReportWhatTheyMiss) {
  ApTestLog log;
  BcmScscfParam p = mSParam(mKeys.mNew(), 1, uTrue);
  BcmScscfCtxMgr s(&p);
  ASSERT_EQ(s.mIsValid, uTrue);
  BcmSRegCTX* ctx = nullptr;
  EXPECT_EQ(s.mFindReg(nullptr, "p", &ctx, 0), uFalse);
  EXPECT_TRUE(log.mHas("<mFindReg> null input puid("));
  EXPECT_EQ(s.mFindReg("sip:x@home.net", "p", &ctx, 1), uFalse);
  EXPECT_TRUE(log.mHas("<mFindReg> : PUID(sip:x@home.net) PRID(p) have no binding information. clustID(1)"));
  BcmRegIDList list;
  list.mRegIDCnt = 3;
  EXPECT_EQ(s.mFindRegByPUID("sip:x@home.net", &list, 0), uFalse);
  EXPECT_EQ(list.mRegIDCnt, 0);
  EXPECT_TRUE(log.mHas("<mFindRegByPUID> : PUID(sip:x@home.net) have no binding information. clustID(0)"));
  EXPECT_EQ(s.mFindRegByPRID("x@priv", nullptr, 0), uFalse);
  EXPECT_TRUE(log.mHas("<mFindRegByPRID> null input prid("));
}


// The creator formats in a forked child and writes rows; the store of the
// test process attaches, finds them, and waits for a table of another id
// until its retry count runs out.
TEST_F(BcmCscfStoreTest, ForkedCreatorAndAttachingStoreShareTheTables) {
  const key_t key = mKeys.mNew();
  shmtest::Pipe up, down;
  BcmScscfParam cp = mSParam(key, 2, uTrue);
  cp.mRegTblId = 5;
  cp.mCallTblId = 6;
  cp.mSubsTblId = 7;
  pid_t kid = mKids.mFork([&] {
    BcmScscfCtxMgr s(&cp);
    if (s.mIsValid != uTrue) return 1;
    BcmSCallCTX* call = nullptr;
    xi32 uid = 0;
    auto rec = std::unique_ptr<BcmSCallCTX>(new BcmSCallCTX());
    memset(static_cast<void*>(rec.get()), 0, sizeof(BcmSCallCTX));
    strcpy(rec->mCallingURI, "sip:alice@home.net");
    strcpy(rec->mLocalSDP, "v=0\r\n");
    call = s.mCallMgr->mSet(2, &uid, rec.get(), nullptr);
    if (call == nullptr || uid != 1) return 2;
    BcmSSubsCTX subs;
    memset(&subs, 0, sizeof(subs));
    strcpy(subs.mPUID, "sip:alice@home.net");
    if (s.mSubsMgr->mInsert(1, subs.mPUID, static_cast<xui32>(strlen(subs.mPUID)), &subs, nullptr, nullptr) == nullptr)
      return 3;
    up.mSendByte('r');
    return down.mRecvByte() == 'q' ? 0 : 4;
  });
  ASSERT_EQ(up.mRecvByte(), 'r');

  {
    ApTestLog log;
    BcmScscfParam vp = mSParam(key, 2, uFalse);  // ids -1: any
    BcmScscfCtxMgr v(&vp);
    ASSERT_EQ(v.mIsValid, uTrue);
    EXPECT_EQ(g_pauses, 0u);
    BcmSCallCTX* call = nullptr;
    ASSERT_EQ(v.mCallMgr->mFind(2, 1, &call, nullptr), uTrue) << errorData.string;
    EXPECT_STREQ(call->mCallingURI, "sip:alice@home.net");
    BcmSSubsCTX* subs = nullptr;
    EXPECT_EQ(v.mSubsMgr->mLookup(1, "sip:alice@home.net", 18, &subs, nullptr, nullptr, uTrue), uTrue);
    EXPECT_TRUE(log.mHas("<mInitSubsMgr> : 1th ClustID[2]"));

    // The framework's context lookup in the S-CSCF role reads the call.
    bcmTestFrame()->mSysType = SysType_scscf;
    BcmCtxInfo info;
    ASSERT_EQ(bcmCtxGetInfo(bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, 2, 0, 1, 0), &info), uTrue);
    EXPECT_EQ(info.mCallingURI, call->mCallingURI);
    EXPECT_STREQ(info.mLocalSDP, "v=0\r\n");
    EXPECT_EQ(bcmCtxGetInfo(bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, 2, 0, 2, 0), &info), uFalse);
    EXPECT_TRUE(log.mHas("<bcmCtxGetInfo> : BCM_SCSCF_CALL_CTX->mFind(2,2) fail. err("));
    bcmTestFrame();
  }
  {
    // A table id the creator did not use: never ready.
    ApTestLog log;
    BcmScscfParam vp = mSParam(key, 2, uFalse);
    vp.mCallTblId = 9;
    BcmScscfCtxMgr v(&vp);
    EXPECT_EQ(v.mIsValid, uFalse);
    EXPECT_EQ(g_pauses, 60u);
    EXPECT_TRUE(log.mHas("<mInitCallMgr> : Wait for Initialize. count(60/60) "));
    EXPECT_TRUE(log.mHas("<mInitCallMgr> mCallMgr Initialize fail. (polling timeout)"));
    EXPECT_TRUE(log.mHas("<mInitShm> : mInitCallMgr(0) fail"));
  }
  {
    // Other maxima: the segment's recorded size differs.
    ApTestLog log;
    BcmScscfParam vp = mSParam(key, 2, uFalse);
    vp.mMaxRegNum = 2;
    BcmScscfCtxMgr v(&vp);
    EXPECT_EQ(v.mIsValid, uFalse);
    EXPECT_TRUE(log.mHas("<mOpenShm> : Open shared memory fail. key("));
  }
  down.mSendByte('q');
  EXPECT_EQ(mKids.mWait(kid), 0);
  EXPECT_FALSE(segmentExists(key));
}

// Either side may leave first: the one that stays keeps the segment and its
// locks, and the last one out removes the segment.
TEST_F(BcmCscfStoreTest, LastOneOutRemovesTheSegment) {
  const key_t key = mKeys.mNew();
  BcmIcscfParam cp;
  memset(&cp, 0, sizeof(cp));
  cp.mMaxCallNum = 4;
  cp.mShmKey = static_cast<xui32>(key);
  cp.mCallTblId = -1;
  cp.mClustNum = 1;
  cp.mClustIDs[0] = 3;
  cp.mIsMaster = uTrue;

  // The creator leaves while the test's store reads.
  {
    shmtest::Pipe up, down;
    pid_t kid = mKids.mFork([&] {
      BcmIcscfCtxMgr s(&cp);
      auto rec = std::unique_ptr<BcmICallCTX>(new BcmICallCTX());
      memset(static_cast<void*>(rec.get()), 0, sizeof(BcmICallCTX));
      strcpy(rec->mCalledURI, "sip:bob@home.net");
      xi32 uid = 0;
      if (s.mIsValid != uTrue || s.mCallMgr->mSet(3, &uid, rec.get(), nullptr) == nullptr) return 1;
      up.mSendByte('r');
      if (down.mRecvByte() != 'd') return 2;
      return 0;  // the store is deleted on the way out
    });
    ASSERT_EQ(up.mRecvByte(), 'r');
    BcmIcscfParam vp = cp;
    vp.mIsMaster = uFalse;
    BcmIcscfCtxMgr v(&vp);
    ASSERT_EQ(v.mIsValid, uTrue);
    down.mSendByte('d');
    ASSERT_EQ(mKids.mWait(kid), 0);
    EXPECT_TRUE(segmentExists(key));
    BcmICallCTX* call = nullptr;
    ASSERT_EQ(v.mCallMgr->mFind(3, 1, &call, nullptr), uTrue);
    EXPECT_STREQ(call->mCalledURI, "sip:bob@home.net");
    bcmTestFrame()->mSysType = SysType_icscf;
    BcmCtxInfo info;
    ASSERT_EQ(bcmCtxGetInfo(bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_call, 3, 0, 1, 0), &info), uTrue);
    EXPECT_STREQ(info.mCalledURI, "sip:bob@home.net");
    EXPECT_EQ(info.mLocalSDP, call->mLocalSDP);
    bcmTestFrame();
    // Its lock still works for the one who stayed.
    xi32 uid = 0;
    auto rec = std::unique_ptr<BcmICallCTX>(new BcmICallCTX());
    EXPECT_NE(v.mCallMgr->mSet(3, &uid, rec.get(), nullptr), nullptr) << errorData.string;
    EXPECT_EQ(uid, 2);
  }
  EXPECT_FALSE(segmentExists(key));

  // The attached store leaves while the creator changes rows.
  {
    shmtest::Pipe up, down;
    BcmIcscfCtxMgr c(&cp);
    ASSERT_EQ(c.mIsValid, uTrue);
    pid_t kid = mKids.mFork([&] {
      BcmIcscfParam vp = cp;
      vp.mIsMaster = uFalse;
      BcmIcscfCtxMgr v(&vp);
      if (v.mIsValid != uTrue) return 1;
      up.mSendByte('a');
      return 0;
    });
    ASSERT_EQ(up.mRecvByte(), 'a');
    ASSERT_EQ(mKids.mWait(kid), 0);
    EXPECT_TRUE(segmentExists(key));
    xi32 uid = 0;
    auto rec = std::unique_ptr<BcmICallCTX>(new BcmICallCTX());
    EXPECT_NE(c.mCallMgr->mSet(3, &uid, rec.get(), nullptr), nullptr) << errorData.string;
  }
  EXPECT_FALSE(segmentExists(key));
}

// The viewer of the I-CSCF store at its default key: refused by a segment
// of another size and deleted, so the next open tries again and attaches
// the creator's segment; a third open finds it built.
TEST_F(BcmCscfStoreTest, IcscfViewerOpenRetriesAfterAFailure) {
  BcmIcscfParam vp;
  BcmIcscfCtxMgr::sViewerParam(&vp);
  const key_t key = static_cast<key_t>(vp.mShmKey);
  ASSERT_EQ(vp.mShmKey, 0x68541518u);
  struct Remove {
    key_t mKey;
    ~Remove() {
      int id = shmget(mKey, 0, 0);
      if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
  } remove{key};
  const size_t size = BcmICallCtxMgr::mGetRequiredSize(vp.mClustNum, vp.mMaxCallNum);
  ApTestLog log;
  {
    shmtest::Pipe up, down;
    pid_t kid = mKids.mFork([&] {
      UShmHandler other;
      if (other.mOpen(key, size + 8, uTrue) != uTrue) return 1;
      up.mSendByte('r');
      return down.mRecvByte() == 'q' ? 0 : 2;
    });
    ASSERT_EQ(up.mRecvByte(), 'r');
    EXPECT_EQ(bcmIcscfCTXOpen(), uFalse);
    EXPECT_EQ(BcmIcscfCtxMgr::sInstance, nullptr);
    EXPECT_TRUE(log.mHas("<bcmIcscfCTXOpen> : new BcmIcscfCtxMgr() fail"));
    down.mSendByte('q');
    ASSERT_EQ(mKids.mWait(kid), 0);
  }
  shmtest::Pipe up, down;
  pid_t kid = mKids.mFork([&] {
    BcmIcscfParam cp = vp;
    cp.mIsMaster = uTrue;
    BcmIcscfCtxMgr c(&cp);
    if (c.mIsValid != uTrue) return 1;
    up.mSendByte('r');
    return down.mRecvByte() == 'q' ? 0 : 2;
  });
  ASSERT_EQ(up.mRecvByte(), 'r');
  EXPECT_EQ(bcmIcscfCTXOpen(), uTrue);
  BcmIcscfCtxMgr* viewer = BcmIcscfCtxMgr::sInstance;
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->mTrMgr, nullptr);
  EXPECT_TRUE(log.mHas("<mInit> : not initialize local mememory"));
  EXPECT_EQ(bcmIcscfCTXOpen(), uTrue);
  EXPECT_EQ(BcmIcscfCtxMgr::sInstance, viewer);
  EXPECT_TRUE(log.mHas("<bcmIcscfCTXOpen> :Already BCM_ICSCF_CTX_MGR is Opened"));
  delete viewer;
  down.mSendByte('q');
  EXPECT_EQ(mKids.mWait(kid), 0);
  EXPECT_FALSE(segmentExists(key));
}

// The S-CSCF viewer at its default key with the SIP readers of the role: a
// reader that fails leaves the store in place, and the next open answers at
// once.
TEST_F(BcmCscfStoreTest, ScscfOpenAfterAPartialOpenAnswersAtOnce) {
  BcmScscfParam vp;
  BcmScscfCtxMgr::sViewerParam(&vp);
  ASSERT_EQ(vp.mShmKey, 0x48030176u);
  SipCapaInfo capa;
  memset(&capa, 0, sizeof(capa));
  bcmUtilGetSipCapa(SysType_scscf, &capa);
  capa.mGssHandler = nullptr;
  const key_t keys[] = {static_cast<key_t>(vp.mShmKey), capa.mRegShmKey, capa.mSubsShmKey, capa.mDlgShmKey};
  struct Remove {
    const key_t* mKeys;
    ~Remove() {
      for (int i = 0; i < 4; ++i) {
        int id = shmget(mKeys[i], 0, 0);
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
      }
    }
  } remove{keys};
  ApTestLog log;
  shmtest::Pipe up, down;
  pid_t kid = mKids.mFork([&] {
    BcmScscfParam cp = vp;
    cp.mIsMaster = uTrue;
    BcmScscfCtxMgr store(&cp);
    SipRegCtxMgr reg;
    SipSubsCtxMgr subs;
    // The dialog segment has another size: its reader is refused.
    UShmHandler dlg;
    if (store.mIsValid != uTrue || reg.mInit(&capa) != uTrue || reg.mOpen(uTrue) != uTrue ||
        subs.mInit(&capa) != uTrue || subs.mOpen(uTrue, uFalse) != uTrue ||
        dlg.mOpen(static_cast<key_t>(capa.mDlgShmKey), 1 << 20, uTrue) != uTrue)
      return 1;
    up.mSendByte('r');
    return down.mRecvByte() == 'q' ? 0 : 2;
  });
  ASSERT_EQ(up.mRecvByte(), 'r');
  EXPECT_EQ(bcmScscfCTXOpen(), uFalse);
  EXPECT_TRUE(log.mHas("<bcmScscfCTXOpen> : Initialized RegShmMgr OK"));
  EXPECT_TRUE(log.mHas("<bcmScscfCTXOpen> : Initialized SubsShmMgr OK"));
  EXPECT_TRUE(log.mHas("<bcmScscfCTXOpen> : mDlgShmMgr->mInit() fail"));
  BcmScscfCtxMgr* viewer = BcmScscfCtxMgr::sInstance;
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->m3rdRegMgr, nullptr);
  EXPECT_EQ(bcmScscfCTXOpen(), uTrue);
  EXPECT_TRUE(log.mHas("<bcmScscfCTXOpen> :Already BCM_SCSCF_CTX_MGR is Opened"));
  delete viewer;
  delete g_RegShmMgr;
  delete g_SubsShmMgr;
  delete g_DlgShmMgr;
  g_RegShmMgr = nullptr;
  g_SubsShmMgr = nullptr;
  g_DlgShmMgr = nullptr;
  down.mSendByte('q');
  EXPECT_EQ(mKids.mWait(kid), 0);
}

}  // namespace
