// Queries of the S-CSCF store over rows that real SIP managers hold: a
// forked child creates the store and the registration, subscription and
// dialog segments and writes rows; the test process attaches readers of all
// four and asks.
#include <gtest/gtest.h>
#include <sys/shm.h>

#include <cstring>
#include <memory>
#include <string>

#include "ApTestLog.h"
#include "BcmCscfShm.h"
#include "BcmEvt.h"
#include "BcmScscfCTX.h"
#include "BcmUtilChrg.h"
#include "ShmTestUtil.h"
#include "SipDlgCtx.h"
#include "SipDlgShm.h"
#include "SipRegCtxMgr.h"
#include "SipRegEntity.h"
#include "SipSubsCtxMgr.h"

namespace {

// Used as the AOR key of the binding and subscription stores and as the subscription record's
// PUID.
const char kAlice[] = "sip:alice@home.net";
// Private user id that writeRows gives to one binding per cluster: reg-1-2 in cluster 1, reg-2-1
// in cluster 2.
const char kPrid[] = "alice@priv";

// One IPC key for each of the four segments: S-CSCF store, registrations, subscriptions and
// dialogs.
struct Keys {
  key_t mStore, mReg, mSubs, mDlg;
};

// The child calls this with uTrue and the test process with uFalse, with the same key, so both
// build identical parameters apart from mIsMaster. Both use clusters 1 and 2.
BcmScscfParam storeParam(key_t key, Boolean isMaster) {
  BcmScscfParam p;
  memset(&p, 0, sizeof(p));
  p.mMaxRegNum = 8;
  p.mMaxCallNum = 1;
  p.mMaxSubsNum = 40;
  p.mShmKey = static_cast<xui32>(key);
  p.mRegTblId = p.mCallTblId = p.mSubsTblId = -1;
  p.mClustNum = 2;
  p.mClustIDs[0] = 1;
  p.mClustIDs[1] = 2;
  p.mIsMaster = isMaster;
  return p;
}

// Registrations and subscriptions share this one capacity record, each with its own key from Keys,
// over the same two clusters.
SipCapaInfo sipCapa(const Keys& k) {
  SipCapaInfo c;
  memset(&c, 0, sizeof(c));
  c.mMaxBindNum = 8;
  c.mRegShmKey = k.mReg;
  c.mRegTableId[0] = -1;
  c.mMaxSubsNum = 4;
  c.mSubsShmKey = k.mSubs;
  c.mSubsTableId[0] = -1;
  c.mClustNum = 2;
  c.mClustIDs[0] = 1;
  c.mClustIDs[1] = 2;
  return c;
}

// Dialog segment parameters, again over clusters 1 and 2, read by both the writer and the reader
// side.
SipDlgShmParam dlgParam(const Keys& k) {
  SipDlgShmParam p;
  memset(&p, 0, sizeof(p));
  p.mShmKey = k.mDlg;
  p.mMaxEleNum = 4;
  p.mUIdTableId = -1;
  p.mHashTableId = -1;
  p.mClustNum = 2;
  p.mClustIDs[0] = 1;
  p.mClustIDs[1] = 2;
  return p;
}

// The cluster goes in the top byte and the uid in the low 32 bits, so bindIdOf(2, 1) is
// 0x0200000000000001. The xui32 cast keeps a negative uid from sign-extending into the cluster
// bits.
SipRegBindId bindIdOf(xui32 clust, xi32 uid) { return (static_cast<xui64>(clust) << 56) | static_cast<xui32>(uid); }

// The child's rows. Cluster 1: registrations 1-4 (domains 7, 7, 8, 8; all
// but the last registered), bindings 1-4 of alice (the first without a
// private user id, the second with kPrid). Cluster 2: registrations 1-3
// (domain 7, registered), bindings 1-3 of alice (the first with kPrid) in
// the AOR slots 0, 2 and 3. Subscriptions of alice: in cluster 1 a count of
// 9 over slots 0 (next hop unspec) and 2 (next hop TCP); in cluster 2 one
// more.
int writeRows(BcmScscfCtxMgr* store, SipRegCtxMgr* reg, SipSubsCtxMgr* subs, SipDlgShm* dlg) {
  // One record of each kind is reused for every row and zeroed before each use, so no field
  // carries over from the previous row.
  auto rc = std::unique_ptr<BcmSRegCTX>(new BcmSRegCTX());
  auto b = std::unique_ptr<SipRegBindCtx>(new SipRegBindCtx());
  for (xui32 clust = 1; clust <= 2; ++clust) {
    SipRegAor2Bind aor;
    memset(&aor, 0, sizeof(aor));
    strcpy(aor.mAor, kAlice);
    // Four rows in cluster 1 and three in cluster 2.
    const xui32 n = clust == 1 ? 4 : 3;
    for (xui32 i = 0; i < n; ++i) {
      memset(static_cast<void*>(rc.get()), 0, sizeof(BcmSRegCTX));
      // Cluster 1's third and fourth registrations are in domain 8, the rest in domain 7. This
      // gives 5 rows in domain 7 and 2 in domain 8 for the count cases.
      rc->mDomainID = (clust == 1 && i >= 2) ? 8 : 7;
      // Only reg-1-4 is not registered, so 6 of the 7 registrations count as registered.
      rc->mState = (clust == 1 && i == 3) ? sipRegBindState_Registering : sipRegBindState_Registered;
      // The "reg-<cluster>-<n>" PUID is the label every query result below is matched by.
      snprintf(rc->mPUID, sizeof(rc->mPUID), "reg-%u-%u", clust, i + 1);
      xi32 regUid = 0;
      // Each failing step returns its own code from 10 to 15. The child sends that code as its
      // byte, so the parent's 'r' check fails showing which step broke.
      if (store->mRegMgr->mSet(clust, &regUid, rc.get(), nullptr) == nullptr) return 10;
      memset(static_cast<void*>(b.get()), 0, sizeof(SipRegBindCtx));
      b->clustId = static_cast<uint8_t>(clust);
      xi32 uid = 0;
      // The id is known only after insertion, so the returned stored row is filled in place.
      SipRegBindCtx* row = reg->mBindShmUId->mSet(clust, &uid, b.get(), nullptr);
      if (row == nullptr) return 11;
      row->bindId = bindIdOf(clust, uid);
      strcpy(row->aor, kAlice);
      // The binding carries the registration uid, as a number, in this field. The queries reach
      // the reg-<cluster>-<n> record through it.
      row->userPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(regUid));
      // TimesAndCounts expects both of these times to print with the prefix "2001-09-0".
      row->timeInfo.initRegiTime.tv_sec = 1000000000;
      row->timeInfo.expireTime.tv_sec = 1000003600;
      // Cluster 1's second binding and cluster 2's first get kPrid. Cluster 1's first binding gets
      // none, and its last two get "other@priv".
      if ((clust == 1 && i == 1) || (clust == 2 && i == 0)) strcpy(row->prid, kPrid);
      if (clust == 1 && i >= 2) strcpy(row->prid, "other@priv");
      // Cluster 1 fills slots 0 to 3. Cluster 2 uses slots 0, 2 and 3, leaving slot 1 empty with a
      // zero id.
      const xui32 slot = clust == 1 ? i : (i == 0 ? 0 : i + 1);
      aor.mBindList[slot] = row->bindId;
      ++aor.mBindCnt;
    }
    // The AOR row goes in only after all its bindings exist. The key length excludes the
    // terminating NUL.
    if (reg->mAorShmHash->mInsert(clust, kAlice, sizeof(kAlice) - 1, &aor, nullptr, nullptr) == nullptr) return 12;
    SipRegPrid2Bind prid;
    memset(&prid, 0, sizeof(prid));
    strcpy(prid.mPrid, kPrid);
    prid.mBindCnt = 1;
    // The private-id row lists a single binding per cluster, so lookups by kPrid find one per
    // cluster.
    prid.mBindList[0] = clust == 1 ? bindIdOf(1, 2) : bindIdOf(2, 1);
    if (reg->mPridShmHash->mInsert(clust, kPrid, sizeof(kPrid) - 1, &prid, nullptr, nullptr) == nullptr) return 13;
  }

  auto d = std::unique_ptr<SipDlgCTX>(new SipDlgCTX());
  auto s = std::unique_ptr<SipSubsCtx>(new SipSubsCtx());
  // Creates a dialog, then a subscription pointing at it. Returns 0 on failure; a real id always
  // has the cluster in its top byte, so it is never 0.
  auto makeSubs = [&](xui32 clust, SipProtocol hop, const char* callId) -> SipSubsId {
    d->mClean();
    strcpy(d->mCallID, callId);
    strcpy(d->mLocalURI, kAlice);
    // This protocol becomes the subscription's next hop. The unspec one is later read back without
    // the next-hop bit.
    d->mTpInfo.mProtocol = hop;
    d->mRouteNum = 1;
    strcpy(d->mRouteSet[0], "sip:pcscf.home.net;lr");
    xi32 dlgUid = 0;
    if (dlg->mShmUId->mSet(clust, &dlgUid, d.get(), nullptr) == nullptr) return 0;
    memset(static_cast<void*>(s.get()), 0, sizeof(SipSubsCtx));
    s->dlgId = (static_cast<xui64>(clust) << 56) | static_cast<xui32>(dlgUid);
    strcpy(s->event, "reg");
    xi32 uid = 0;
    SipSubsCtx* row = subs->mSubsShmUId->mSet(clust, &uid, s.get(), nullptr);
    if (row == nullptr) return 0;
    row->subsId = (static_cast<xui64>(clust) << 56) | static_cast<xui32>(uid);
    return row->subsId;
  };
  BcmSSubsCTX sc;
  for (xui32 clust = 1; clust <= 2; ++clust) {
    memset(&sc, 0, sizeof(sc));
    strcpy(sc.mPUID, kAlice);
    if (clust == 1) {
      sc.mSubsCnt = 9;  // more than the array: readers stop at its end
      sc.mSubs[0].mSubsId = makeSubs(1, sipProtocol_unspec, "call-a");
      // Slot 1 stays free between the two used slots, and the query must skip it.
      sc.mSubs[2].mSubsId = makeSubs(1, sipProtocol_tcp, "call-b");
      if (sc.mSubs[0].mSubsId == 0 || sc.mSubs[2].mSubsId == 0) return 14;
    } else {
      sc.mSubsCnt = 1;
      sc.mSubs[0].mSubsId = makeSubs(2, sipProtocol_udp, "call-c");
    }
    // One subscription record per cluster, keyed by kAlice.
    if (store->mSubsMgr->mInsert(clust, kAlice, sizeof(kAlice) - 1, &sc, nullptr, nullptr) == nullptr) return 15;
  }
  return 0;
}

// Each test gets fresh keys and a fresh child owning the segments. The test process attaches
// readers to them.
class BcmScscfQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four new keys per test, so no segment is shared with an earlier test.
    mK = {mKeys.mNew(), mKeys.mNew(), mKeys.mNew(), mKeys.mNew()};
    const Keys k = mK;
    // k is captured by value, so the child uses the keys as they were when it was forked.
    mKid = mKids.mFork([this, k] {
      BcmScscfParam sp = storeParam(k.mStore, uTrue);
      BcmScscfCtxMgr store(&sp);
      SipCapaInfo capa = sipCapa(k);
      SipRegCtxMgr reg;
      SipSubsCtxMgr subs;
      SipDlgShm dlg;
      SipDlgShmParam dp = dlgParam(k);
      // Store, registration init and open, subscription init and open, then dialogs, each as the
      // creating side. The first failure makes the child exit with 1.
      if (store.mIsValid != uTrue || reg.mInit(&capa) != uTrue || reg.mOpen(uTrue) != uTrue ||
          subs.mInit(&capa) != uTrue || subs.mOpen(uTrue, uFalse) != uTrue || dlg.mInit(&dp, uTrue) != sipRtn_OK)
        return 1;
      const int rc = writeRows(&store, &reg, &subs, &dlg);
      // Sends 'r' after a clean write, otherwise the step's code as a char.
      mUp.mSendByte(rc == 0 ? 'r' : static_cast<char>(rc));
      // The child keeps its managers, and so the segments, alive until TearDown sends 'q'. Only
      // then does it exit with 0.
      return mDown.mRecvByte() == 'q' ? 0 : 2;
    });
    // Readers attach only once the child reports all rows written.
    ASSERT_EQ(mUp.mRecvByte(), 'r');
    BcmScscfParam vp = storeParam(k.mStore, uFalse);
    // The queries read through this reader store; deleting it makes them report BCM_SCSCF_CTX_MGR
    // as NULL (see the last test).
    mStore = new BcmScscfCtxMgr(&vp);
    ASSERT_EQ(mStore->mIsValid, uTrue);
    SipCapaInfo capa = sipCapa(k);
    // The query functions read the registration, subscription and dialog readers through these
    // globals.
    g_RegShmMgr = new SipRegCtxMgr();
    ASSERT_EQ(g_RegShmMgr->mInit(&capa), uTrue);
    ASSERT_EQ(g_RegShmMgr->mOpen(uFalse), uTrue);
    g_SubsShmMgr = new SipSubsCtxMgr();
    ASSERT_EQ(g_SubsShmMgr->mInit(&capa), uTrue);
    ASSERT_EQ(g_SubsShmMgr->mOpen(uFalse, uFalse), uTrue);
    g_DlgShmMgr = new SipDlgShm();
    SipDlgShmParam dp = dlgParam(k);
    ASSERT_EQ(g_DlgShmMgr->mInit(&dp, uFalse), sipRtn_OK);
  }
  // Readers are deleted and the globals cleared before the child is told to quit. The child's exit
  // status must be 0.
  void TearDown() override {
    delete mStore;
    delete g_RegShmMgr;
    delete g_SubsShmMgr;
    delete g_DlgShmMgr;
    g_RegShmMgr = nullptr;
    g_SubsShmMgr = nullptr;
    g_DlgShmMgr = nullptr;
    mDown.mSendByte('q');
    EXPECT_EQ(mKids.mWait(mKid), 0);
  }

  shmtest::KeyGuard mKeys;
  shmtest::Children mKids;
  shmtest::Pipe mUp, mDown;
  Keys mK{};
  pid_t mKid = -1;
  BcmScscfCtxMgr* mStore = nullptr;
};

TEST_F(BcmScscfQueryTest, BindingListsHoldAtMostFive) {
  ApTestLog log;
  auto list = std::unique_ptr<BcmSRegBindInfoList>(new BcmSRegBindInfoList());
  ASSERT_EQ(bcmScscfGetBindInfo(kAlice, list.get(), 0), uTrue);
  // Seven bindings exist over the two clusters, but the list stops at five and logs the two that
  // did not fit.
  ASSERT_EQ(list->mBindCnt, 5u);
  EXPECT_EQ(log.mCount("<insertBindInfo> : too many bindInfo..max(5)"), 2);
  // The binding without a private user id is listed, without its bit.
  EXPECT_EQ(list->mBindInfo[0].mInfo.bit_mask & SipRegBindInfo_prid_present, 0u);
  // List order follows the binding slots: cluster 1's four first, then cluster 2's first.
  EXPECT_STREQ(list->mBindInfo[0].mRegCTX.mPUID, "reg-1-1");
  EXPECT_STREQ(list->mBindInfo[1].mInfo.mPrid, kPrid);
  EXPECT_STREQ(list->mBindInfo[4].mRegCTX.mPUID, "reg-2-1");
  EXPECT_EQ(list->mBindInfo[4].mInfo.mClustId, 2);

  ASSERT_EQ(bcmScscfGetBindInfo(kAlice, list.get(), 2), uTrue);
  // Naming cluster 2 lists only its three bindings.
  EXPECT_EQ(list->mBindCnt, 3u);
  ASSERT_EQ(bcmScscfGetBindInfoByPrid(kPrid, list.get(), 0), uTrue);
  // By private id over both clusters: one binding in each.
  EXPECT_EQ(list->mBindCnt, 2u);

  // An AOR no cluster has: refused for a named cluster, empty for all.
  EXPECT_EQ(bcmScscfGetBindInfo("sip:carol@home.net", list.get(), 1), uFalse);
  EXPECT_TRUE(log.mHas("<bcmScscfGetBindInfo> : pAorShmHash->mLookup(1,sip:carol@home.net) fail."));
  ASSERT_EQ(bcmScscfGetBindInfo("sip:carol@home.net", list.get(), 0), uTrue);
  EXPECT_EQ(list->mBindCnt, 0u);
}

TEST_F(BcmScscfQueryTest, OneBindingByBothIds) {
  ApTestLog log;
  auto info = std::unique_ptr<BcmSRegBindInfo>(new BcmSRegBindInfo());
  // Every cluster: the match of the last cluster that has one stays.
  ASSERT_EQ(bcmScscfGetBindInfo(kAlice, kPrid, info.get(), 0), uTrue);
  EXPECT_EQ(info->mInfo.mClustId, 2);
  EXPECT_STREQ(info->mRegCTX.mPUID, "reg-2-1");
  // Naming cluster 1 yields its kPrid binding, reg-1-2.
  ASSERT_EQ(bcmScscfGetBindInfo(kAlice, kPrid, info.get(), 1), uTrue);
  EXPECT_STREQ(info->mRegCTX.mPUID, "reg-1-2");
  EXPECT_EQ(info->mInfo.bit_mask & SipRegBindInfo_prid_present, SipRegBindInfo_prid_present);

  EXPECT_EQ(bcmScscfGetBindInfo(kAlice, "nobody@priv", info.get(), 0), uFalse);
  EXPECT_TRUE(log.mHas("<bcmScscfGetBindInfo> : PRID(nobody@priv) PUID(sip:alice@home.net) have no bindingInfo"));
}

// The store's own lookups read only the first cluster that holds the key
// (unless one is named); among the AOR's bindings with the private user id
// the later one wins.
TEST_F(BcmScscfQueryTest, StoreLookupsReadTheFirstClusterHoldingTheKey) {
  // These lookups go through the registration core's API, which reads the
  // binding store of the running core: one over the test's reader, lent.
  struct LentCore {
    SipRegEntity mEntity;
    // The core gets a new data manager whose registration reader is the fixture's g_RegShmMgr,
    // with clusters 1 and 2 as in the stores.
    explicit LentCore(SipRegCtxMgr* reg) {
      mEntity.mRegDataMgr = new SipRegDataMgr();
      mEntity.mRegDataMgr->mRegCtxMgr = reg;
      mEntity.mClustCnt = 2;
      mEntity.mClustInfo[0].mId = 1;
      mEntity.mClustInfo[1].mId = 2;
    }
    ~LentCore() {
      // The reader is unhooked before mEntity is destroyed; it stays owned by the fixture, which
      // deletes it in TearDown.
      mEntity.mRegDataMgr->mRegCtxMgr = nullptr;
      mEntity.mClustCnt = 0;
    }
  } core(g_RegShmMgr);
  ApTestLog log;
  struct Case {
    const char* prid;
    xui8 clust;
    const char* want;
  } cases[] = {
      {"other@priv", 0, "reg-1-4"},  // bindings 3 and 4 of cluster 1 have it
      {kPrid, 0, "reg-1-2"},         // cluster 2's match is not read
      {kPrid, 2, "reg-2-1"},
  };
  for (const Case& c : cases) {
    BcmSRegCTX* ctx = nullptr;
    // The log text is attached so a failed lookup shows what the store wrote.
    ASSERT_EQ(mStore->mFindReg(kAlice, c.prid, &ctx, c.clust), uTrue) << c.prid << "/" << int(c.clust) << log.mText();
    ASSERT_NE(ctx, nullptr);
    EXPECT_STREQ(ctx->mPUID, c.want) << c.prid << "/" << int(c.clust);
  }
  BcmSRegCTX* ctx = nullptr;
  EXPECT_EQ(mStore->mFindReg(kAlice, "nobody@priv", &ctx, 0), uFalse);
  EXPECT_TRUE(log.mHas("<mFindReg> : PUID(sip:alice@home.net) PRID(nobody@priv) have no binding information. clustID(0)"));

  // The lists carry the registration ids the bindings point at, in the
  // order of the binding slots.
  auto puidsOf = [&](const BcmRegIDList& l, xui32 clust) {
    std::string out;
    for (xui32 i = 0; i < l.mRegIDCnt; ++i) {
      BcmSRegCTX* r = nullptr;
      if (mStore->mRegMgr->mFind(clust, bcmUtilGetUId(l.mRegIDList[i]), &r, nullptr) != uTrue) return out + "?";
      out += std::string(r->mPUID) + " ";
    }
    return out;
  };
  BcmRegIDList list;
  memset(&list, 0, sizeof(list));
  ASSERT_EQ(mStore->mFindRegByPUID(kAlice, &list, 0), uTrue);
  // With cluster 0, only cluster 1 is read, and it holds the AOR, so all four of its registrations
  // appear in slot order.
  EXPECT_EQ(puidsOf(list, 1), "reg-1-1 reg-1-2 reg-1-3 reg-1-4 ");
  ASSERT_EQ(mStore->mFindRegByPUID(kAlice, &list, 2), uTrue);
  // Cluster 2's empty slot 1 adds nothing, so three names follow one another.
  EXPECT_EQ(puidsOf(list, 2), "reg-2-1 reg-2-2 reg-2-3 ");
  ASSERT_EQ(mStore->mFindRegByPRID(kPrid, &list, 0), uTrue);
  EXPECT_EQ(puidsOf(list, 1), "reg-1-2 ");
  ASSERT_EQ(mStore->mFindRegByPRID(kPrid, &list, 2), uTrue);
  EXPECT_EQ(puidsOf(list, 2), "reg-2-1 ");
  EXPECT_EQ(mStore->mFindRegByPRID("nobody@priv", &list, 0), uFalse);
  // The list held one id from the previous lookup, so the failed lookup also resets the count.
  EXPECT_EQ(list.mRegIDCnt, 0u);
}

TEST_F(BcmScscfQueryTest, TimesAndCounts) {
  auto list = std::unique_ptr<BcmSRegBindInfoList>(new BcmSRegBindInfoList());
  char init[BCM_TIME_STR_LEN] = "x";
  char expire[BCM_TIME_STR_LEN] = "x";
  // Over all clusters the call succeeds but leaves both time strings as they were.
  ASSERT_EQ(bcmScscfGetBindInfo_Time(kAlice, list.get(), 0, init, expire), uTrue);
  EXPECT_STREQ(init, "x");
  EXPECT_STREQ(expire, "x");
  // Naming cluster 1 fills the two time strings and leaves the list empty.
  ASSERT_EQ(bcmScscfGetBindInfo_Time(kAlice, list.get(), 1, init, expire), uTrue);
  EXPECT_EQ(list->mBindCnt, 0u);
  EXPECT_EQ(strncmp(init, "2001-09-0", 9), 0) << init;
  EXPECT_EQ(strncmp(expire, "2001-09-0", 9), 0) << expire;

  // Worked rows: over all clusters 6 of 7 registrations are registered, since reg-1-4 is not.
  // Cluster 1 alone gives 3 of 4. Domain 7 gives 2 + 3 = 5, all registered. Domain 8 in cluster 1
  // has reg-1-3 registered and reg-1-4 not, so 1 of 2. An unknown cluster or domain gives 0 and 0,
  // still with uTrue.
  struct Case {
    bool byDomain;
    xui32 domain, clust, reg, total;
  } cases[] = {
      {false, 0, 0, 6, 7}, {false, 0, 1, 3, 4}, {false, 0, 9, 0, 0},
      {true, 7, 0, 5, 5},  {true, 8, 1, 1, 2},  {true, 9, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The 99s show that each call overwrites both outputs, even with zeros.
    xui32 reg = 99, total = 99;
    const Boolean ok = c.byDomain ? bcmScscfGetBindNum(c.domain, &reg, &total, c.clust)
                                  : bcmScscfGetBindNum(&reg, &total, c.clust);
    ASSERT_EQ(ok, uTrue);
    EXPECT_EQ(reg, c.reg) << c.domain << "/" << c.clust;
    EXPECT_EQ(total, c.total) << c.domain << "/" << c.clust;
  }
}

TEST_F(BcmScscfQueryTest, SubscriptionsOfTheFirstClusterThatHasThem) {
  ApTestLog log;
  auto list = std::unique_ptr<BcmSSubsInfoList>(new BcmSSubsInfoList());
  ASSERT_EQ(bcmScscfGetSubsInfo(kAlice, list.get(), 0), uTrue);
  // A stored count of 9 is walked only over the 5 entries there are; the
  // free entry in between is skipped; cluster 2 is not asked.
  ASSERT_EQ(list->mSubsCnt, 2u);
  const SipSubsInfo& unspec = list->mSubsInfo[0];
  EXPECT_STREQ(unspec.mSipCallId, "call-a");
  EXPECT_EQ(unspec.bit_mask & SipSubsInfo_nextHop_present, 0u);
  EXPECT_EQ(unspec.mNextHop.mProtocol, 0);
  EXPECT_EQ(unspec.mRouteSetNum, 1);
  EXPECT_STREQ(unspec.mEvtPkg, "reg");
  const SipSubsInfo& tcp = list->mSubsInfo[1];
  EXPECT_STREQ(tcp.mSipCallId, "call-b");
  EXPECT_EQ(tcp.bit_mask & SipSubsInfo_nextHop_present, SipSubsInfo_nextHop_present);
  EXPECT_EQ(tcp.mNextHop.mProtocol, sipProtocol_tcp);

  // Naming cluster 2 reads its single subscription.
  ASSERT_EQ(bcmScscfGetSubsInfo(kAlice, list.get(), 2), uTrue);
  EXPECT_STREQ(list->mSubsInfo[0].mSipCallId, "call-c");
  EXPECT_EQ(bcmScscfGetSubsInfo("sip:carol@home.net", list.get(), 0), uFalse);
  EXPECT_TRUE(log.mHas("<bcmScscfGetSubsInfo> : puid(sip:carol@home.net) clustId(0) find fail"));
}

// Without the store or a reader a query names what is missing.
TEST_F(BcmScscfQueryTest, MissingStoreOrReaderIsNamed) {
  ApTestLog log(L_MIN | L_DEB2);
  auto list = std::unique_ptr<BcmSRegBindInfoList>(new BcmSRegBindInfoList());
  // The global is taken away for one call, then restored so TearDown still deletes the reader.
  SipRegCtxMgr* reg = g_RegShmMgr;
  g_RegShmMgr = nullptr;
  EXPECT_EQ(bcmScscfGetBindInfo(kAlice, list.get(), 0), uFalse);
  EXPECT_TRUE(log.mHas("g_RegShmMgr is NULL"));
  g_RegShmMgr = reg;

  delete mStore;
  // Cleared, so TearDown's delete does nothing.
  mStore = nullptr;
  xui32 a = 0, b = 0;
  EXPECT_EQ(bcmScscfGetBindNum(&a, &b, 0), uFalse);
  EXPECT_EQ(bcmScscfGetBindInfo(kAlice, list.get(), 0), uFalse);
  auto subs = std::unique_ptr<BcmSSubsInfoList>(new BcmSSubsInfoList());
  EXPECT_EQ(bcmScscfGetSubsInfo(kAlice, subs.get(), 0), uFalse);
  // Each of the three calls logs the missing store once.
  EXPECT_EQ(log.mCount("BCM_SCSCF_CTX_MGR is NULL"), 3);
}

}  // namespace
