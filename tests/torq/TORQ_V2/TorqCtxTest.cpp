// Session contexts and the two user indexes over a real store segment (a
// private key, two clusters, no replication client): allocation limits and
// ids, the stale-id refusal, restore at a slot, syncs queued for the mate
// (seen through a recording change hook), the public-user-id and
// IP-association keys and their in-place changes seen by a forked viewer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TorqTestStore.h"
#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmPcscfCTX.h"
#include "GenShmFront.h"
#include "ShmTestUtil.h"
#include "BcmTestFrame.h"
#include "TBL_PREG_BINDING.h"
#include "TorqCtx.h"
#include "TorqMain.h"

namespace {

constexpr xui8 kC1 = 1;
constexpr xui8 kC2 = 2;
constexpr xui32 kLevels = L_MIN | L_MAJ | L_CRIT | L_DEB2;

// Change records the store's tables reported, with the table's index in
// the store (handed over as the sync user pointer).
struct Chg {
  xi32 mTbl;
  GenShmChgInfo mInfo;
  int mWatchedSynced;  // the watched binding's flag when the change was reported; -1 none watched
};
std::vector<Chg> gChg;
// A binding whose flag each report notes: a replication client that sends at
// once copies the element as it is at the report.
const BcmPBindCTX_* gWatch = nullptr;
Boolean recordChg(void* user, void* info) {
  gChg.push_back({static_cast<xi32>(reinterpret_cast<intptr_t>(user)), *static_cast<GenShmChgInfo*>(info),
                  gWatch != nullptr ? static_cast<int>(gWatch->mFlags.mIsSynced) : -1});
  return uTrue;
}
bool hasChg(xi32 tbl, GenShmOp op) {
  for (const Chg& c : gChg)
    if (c.mTbl == tbl && c.mInfo.mOp == op) return true;
  return false;
}
void* tblArg(BcmPShmTbl t) { return reinterpret_cast<void*>(static_cast<intptr_t>(t)); }

class TorqCtxStore : public ::testing::Test {
 protected:
  void SetUp() override {
    torqTestStoreParam(&mParam, static_cast<xui32>(mKeys.mNew()), 3, 2, 2, kC1, kC2);
    mStore.reset(new BcmPcscfCtxMgr(&mParam));
    ASSERT_EQ(mStore->mIsValid, uTrue);
    ASSERT_EQ(BcmPcscfCtxMgr::sInstance, mStore.get());
    gChg.clear();
  }
  void TearDown() override {
    mStore.reset();
    BcmPcscfCtxMgr::sInstance = nullptr;
  }
  // Reports every change of the store's shared tables under the table's index.
  void recordChanges() {
    for (xui32 vc : {kC1, kC2}) {
      ASSERT_EQ(mStore->mCallCtxMgr->mChgNtfyUser(vc, recordChg, tblArg(bcmPShmTbl_call), nullptr), uTrue);
      ASSERT_EQ(mStore->mBindCtxMgr->mChgNtfyUser(vc, recordChg, tblArg(bcmPShmTbl_bind), nullptr), uTrue);
      ASSERT_EQ(mStore->mPuidHashMgr->mChgNtfyUser(vc, recordChg, tblArg(bcmPShmTbl_puid), nullptr), uTrue);
      ASSERT_EQ(mStore->mIPAssocHashMgr->mChgNtfyUser(vc, recordChg, tblArg(bcmPShmTbl_ipAssoc), nullptr), uTrue);
    }
    gChg.clear();
  }
  BcmPBindCTX_* newBind(xui8 clust, const char* aor) {
    BcmPBindCTX_* b = nullptr;
    EXPECT_EQ(torqAllocBindCtx(clust, 0, &b), uTrue);
    if (b != nullptr) snprintf(b->mAor, sizeof(b->mAor), "%s", aor);
    return b;
  }

  shmtest::KeyGuard mKeys;
  BcmPcscfParam mParam;
  std::unique_ptr<BcmPcscfCtxMgr> mStore;
};

// Allocation, find by id, stale id, free by id, for one kind.
template <class Ctx>
struct KindOps {
  const char* mName;
  B_bcsmType mType;
  Boolean (*mAlloc)(xui8, xui8, Ctx**);
  Boolean (*mFind)(BcmBcsmId, Ctx**);
  void (*mFreeId)(BcmBcsmId);
  void (*mFreePtr)(Ctx*);
  BcmBcsmId (*mId)(const Ctx*);
  xui32 mMax;  // per cluster
};

template <class Ctx>
void runKind(const KindOps<Ctx>& k) {
  SCOPED_TRACE(k.mName);
  ApTestLog log(kLevels);
  // Fill cluster 1; the next allocation is refused and changes nothing.
  std::vector<Ctx*> got;
  for (xui32 i = 0; i < k.mMax; ++i) {
    Ctx* c = nullptr;
    ASSERT_EQ(k.mAlloc(kC1, 0, &c), uTrue);
    EXPECT_EQ(c->mUsed, uTrue);
    const BcmBcsmId id = k.mId(c);
    EXPECT_EQ(bcmUtilGetBcsmType(id), k.mType);
    EXPECT_EQ(bcmUtilGetClustId(id), kC1);
    EXPECT_EQ(bcmUtilGetInstId(id), 0);
    EXPECT_EQ(bcmUtilGetUId(id), static_cast<xi32>(i + 1));
    got.push_back(c);
  }
  Ctx* none = reinterpret_cast<Ctx*>(0x1);
  EXPECT_EQ(k.mAlloc(kC1, 0, &none), uFalse);
  EXPECT_EQ(none, reinterpret_cast<Ctx*>(0x1));
  EXPECT_TRUE(log.mHas("Max Hold Num Over")) << log.mText();
  // The other cluster has its own part.
  Ctx* other = nullptr;
  ASSERT_EQ(k.mAlloc(kC2, 1, &other), uTrue);
  EXPECT_EQ(bcmUtilGetClustId(k.mId(other)), kC2);
  EXPECT_EQ(bcmUtilGetInstId(k.mId(other)), 1);

  // An id whose context was freed does not find the slot's next holder.
  const BcmBcsmId oldId = k.mId(got[0]);
  k.mFreeId(oldId);
  EXPECT_EQ(got[0]->mUsed, uFalse);
  EXPECT_EQ(k.mId(got[0]), 0u);
  Ctx* again = nullptr;
  ASSERT_EQ(k.mAlloc(kC1, 1, &again), uTrue);  // instance 1 takes the freed slot
  ASSERT_EQ(bcmUtilGetUId(k.mId(again)), bcmUtilGetUId(oldId));
  const BcmBcsmId newId = k.mId(again);
  ASSERT_NE(newId, oldId);
  Ctx* found = nullptr;
  log.mClear();
  EXPECT_EQ(k.mFind(oldId, &found), uFalse);
  EXPECT_EQ(found, nullptr);
  char line[64];
  snprintf(line, sizeof(line), ") FAIL stale id(0x%lx)", newId);
  EXPECT_TRUE(log.mHas(line)) << log.mText();
  k.mFreeId(oldId);  // frees nothing
  EXPECT_EQ(k.mFind(newId, &found), uTrue);
  EXPECT_EQ(found, again);
  // Id 0 and a null out pointer: refused, the out pointer untouched.
  found = reinterpret_cast<Ctx*>(0x1);
  EXPECT_EQ(k.mFind(0, &found), uFalse);
  EXPECT_EQ(found, reinterpret_cast<Ctx*>(0x1));
  EXPECT_EQ(k.mFind(newId, nullptr), uFalse);
  // Free by pointer; a second free of the same (now unused) record is a no-op.
  k.mFreePtr(again);
  EXPECT_EQ(k.mFind(newId, &found), uFalse);
  k.mFreePtr(again);
  k.mFreePtr(nullptr);
}

TEST_F(TorqCtxStore, SharedKindsFillFindStaleAndFree) {
  runKind<BcmPBindCTX_>({"binding", BCSM_TYPE_reg, torqAllocBindCtx, torqFindBindCtx,
                         static_cast<void (*)(BcmBcsmId)>(torqFreeBindCtx),
                         static_cast<void (*)(BcmPBindCTX_*)>(torqFreeBindCtx),
                         [](const BcmPBindCTX_* c) { return c->mBindId; }, mParam.mMaxBindNum});
  runKind<BcmPCallCTX_>({"call", BCSM_TYPE_call, torqAllocCallCtx, torqFindCallCtx,
                         static_cast<void (*)(BcmBcsmId)>(torqFreeCallCtx),
                         static_cast<void (*)(BcmPCallCTX_*)>(torqFreeCallCtx),
                         [](const BcmPCallCTX_* c) { return c->mBcsm.mCtxId; }, mParam.mMaxCallNum});
  runKind<BcmPSubsCTX_>({"subscription", BCSM_TYPE_subs, torqAllocSubsCtx, torqFindSubsCtx,
                         static_cast<void (*)(BcmBcsmId)>(torqFreeSubsCtx),
                         static_cast<void (*)(BcmPSubsCTX_*)>(torqFreeSubsCtx),
                         [](const BcmPSubsCTX_* c) { return c->mBcsm.mCtxId; }, mParam.mMaxSubsNum});
}

TEST_F(TorqCtxStore, TransactionsGrowCarryTheirTypeAndRefuseStaleIds) {
  ApTestLog log(kLevels);
  BcmPTrCTX_* reg = nullptr;
  BcmPTrCTX_* opt = nullptr;
  ASSERT_EQ(torqAllocTrCtx(kC2, 3, &reg, uTrue), uTrue);
  ASSERT_EQ(torqAllocTrCtx(kC2, 3, &opt, uFalse), uTrue);
  EXPECT_EQ(bcmUtilGetBcsmType(reg->mBcsm.mCtxId), BCSM_TYPE_reg);
  EXPECT_EQ(bcmUtilGetBcsmType(opt->mBcsm.mCtxId), BCSM_TYPE_tr);
  EXPECT_EQ(bcmUtilGetClustId(reg->mBcsm.mCtxId), kC2);
  EXPECT_EQ(bcmUtilGetInstId(reg->mBcsm.mCtxId), 3);
  // The table of two grows for a third.
  BcmPTrCTX_* third = nullptr;
  ASSERT_EQ(torqAllocTrCtx(kC1, 0, &third, uFalse), uTrue);
  EXPECT_EQ(mStore->mTrCtxMgr->mGetHoldEntryNum(), 3u);

  // A REGISTER transaction's id kept after its end does not find an
  // OPTIONS transaction that took the slot: the ids differ in type.
  const BcmBcsmId regId = reg->mBcsm.mCtxId;
  torqFreeTrCtx(reg);
  EXPECT_EQ(mStore->mTrCtxMgr->mGetHoldEntryNum(), 2u);
  BcmPTrCTX_* found = nullptr;
  EXPECT_EQ(torqFindTrCtx(regId, &found), uFalse);
  EXPECT_TRUE(log.mHas("FAIL TORQ_TR_CTX_MGR->mFind err(entry(")) << log.mText();
  BcmPTrCTX_* reuse = nullptr;
  for (int i = 0; i < 8 && (reuse == nullptr || bcmUtilGetUId(reuse->mBcsm.mCtxId) != bcmUtilGetUId(regId)); ++i) {
    if (reuse != nullptr) torqFreeTrCtx(reuse);
    ASSERT_EQ(torqAllocTrCtx(kC2, 3, &reuse, uFalse), uTrue);
  }
  ASSERT_EQ(bcmUtilGetUId(reuse->mBcsm.mCtxId), bcmUtilGetUId(regId));
  log.mClear();
  EXPECT_EQ(torqFindTrCtx(regId, &found), uFalse);
  EXPECT_TRUE(log.mHas("FAIL stale id(")) << log.mText();
  torqFreeTrCtx(regId);
  EXPECT_EQ(torqFindTrCtx(reuse->mBcsm.mCtxId, &found), uTrue);
  EXPECT_EQ(found, reuse);
  torqFreeTrCtx(reuse->mBcsm.mCtxId);
  EXPECT_EQ(reuse->mUsed, uFalse);
}

TEST_F(TorqCtxStore, RestoreAtSlotRefusesAUsedSlot) {
  ApTestLog log(kLevels);
  BcmPBindCTX_ row;
  memset(static_cast<void*>(&row), 0, sizeof(row));
  row.mBindId = bcmUtilMakeBcmBcsmIdAt(BCSM_TYPE_reg, kC1, 1, 2, 77);
  row.mUsed = uTrue;
  snprintf(row.mAor, sizeof(row.mAor), "sip:first@ims.test");
  ASSERT_EQ(torqSetBindCtx(&row), uTrue);
  EXPECT_EQ(mStore->mBindCtxMgr->mGetHoldEleNum(kC1), 1u);
  BcmPBindCTX_* b = nullptr;
  ASSERT_EQ(torqFindBindCtx(row.mBindId, &b), uTrue);
  EXPECT_STREQ(b->mAor, "sip:first@ims.test");

  snprintf(row.mAor, sizeof(row.mAor), "sip:second@ims.test");
  EXPECT_EQ(torqSetBindCtx(&row), uFalse);
  EXPECT_TRUE(log.mHas("FAIL TORQ_BIND_CTX_MGR->mISet err(Already Used uid(2))")) << log.mText();
  EXPECT_STREQ(b->mAor, "sip:first@ims.test");
  EXPECT_EQ(mStore->mBindCtxMgr->mGetHoldEleNum(kC1), 1u);
  // Allocation goes round the restored slot.
  BcmPBindCTX_* n1 = newBind(kC1, "a");
  BcmPBindCTX_* n2 = newBind(kC1, "b");
  ASSERT_NE(n1, nullptr);
  ASSERT_NE(n2, nullptr);
  EXPECT_NE(bcmUtilGetUId(n1->mBindId), 2);
  EXPECT_NE(bcmUtilGetUId(n2->mBindId), 2);
  row.mBindId = 0;
  EXPECT_EQ(torqSetBindCtx(&row), uFalse);
  EXPECT_EQ(torqSetBindCtx(nullptr), uFalse);
}

TEST_F(TorqCtxStore, SyncQueuesUsedContextsOnlyAndFreeOfUnusedChangesNothing) {
  recordChanges();
  ApTestLog log(kLevels);
  BcmPCallCTX_* call = nullptr;
  ASSERT_EQ(torqAllocCallCtx(kC1, 0, &call), uTrue);
  EXPECT_TRUE(hasChg(bcmPShmTbl_call, genShmOp_Set));
  gChg.clear();
  torqSyncCallCtx(call);
  ASSERT_EQ(gChg.size(), 1u);
  EXPECT_EQ(gChg[0].mTbl, bcmPShmTbl_call);
  EXPECT_EQ(gChg[0].mInfo.mOp, genShmOp_Update);
  EXPECT_EQ(gChg[0].mInfo.mClustId, kC1);

  // Id 0: nothing queued, nothing logged.
  gChg.clear();
  BcmPCallCTX_ copy = *call;
  copy.mBcsm.mCtxId = 0;
  torqSyncCallCtx(&copy);
  EXPECT_TRUE(gChg.empty());
  EXPECT_EQ(log.mText(), "");

  // A context no longer in use: refused with the table's reason.
  copy.mBcsm.mCtxId = call->mBcsm.mCtxId;
  torqFreeCallCtx(call);
  gChg.clear();
  torqSyncCallCtx(&copy);
  EXPECT_TRUE(gChg.empty());
  EXPECT_TRUE(log.mHas("FAIL TORQ_CALL_CTX_MGR->mSync err(ele(")) << log.mText();

  // Freeing a record whose mUsed is clear changes neither table nor record.
  BcmPSubsCTX_* subs = nullptr;
  ASSERT_EQ(torqAllocSubsCtx(kC2, 0, &subs), uTrue);
  const BcmBcsmId subsId = subs->mBcsm.mCtxId;
  subs->mUsed = uFalse;
  torqFreeSubsCtx(subs);
  EXPECT_EQ(subs->mBcsm.mCtxId, subsId);
  EXPECT_EQ(mStore->mSubsCtxMgr->mGetHoldEleNum(kC2), 1u);
  torqSyncSubsCtx(nullptr);
}

// Binding persistence without a link to "DBRM": every send fails, and the
// flag still follows the mode; the element is queued for the mate by
// modes 1 and 2 only.
TEST_F(TorqCtxStore, SyncFlagFollowsTheModeNotTheOutcome) {
  recordChanges();
  ApTestLog log(kLevels | L_DEB3);
  TBL_PREG_BINDING tbl;
  g_TorqMain.mBindTbl = &tbl;
  BcmTestFrame* frame = bcmTestFrame();
  frame->mWithDBRM = uTrue;
  BcmPBindCTX_* b = newBind(kC1, "sip:flag@ims.test");
  ASSERT_NE(b, nullptr);
  gChg.clear();
  gWatch = b;
  torqSyncBindCtx(b, TORQ_SYNC_INSERT);
  EXPECT_EQ(b->mFlags.mIsSynced, 1u);
  EXPECT_TRUE(log.mHas("FAIL TORQ_BIND_TBL->mInsert. rtn(xdiRtn_CONN_ERROR)")) << log.mText();
  EXPECT_TRUE(hasChg(bcmPShmTbl_bind, genShmOp_Update));
  // The element is queued with the flag already set: a mate that copied it
  // at once and took over would otherwise insert the row a second time.
  ASSERT_FALSE(gChg.empty());
  EXPECT_EQ(gChg.back().mWatchedSynced, 1);
  gChg.clear();
  torqSyncBindCtx(b, TORQ_SYNC_UPDATE);  // synced: the update is tried, nothing queued
  EXPECT_TRUE(log.mHas("FAIL TORQ_BIND_TBL->mUpdate(whereDef[mBindId = ")) << log.mText();
  EXPECT_TRUE(gChg.empty());
  torqSyncBindCtx(b, TORQ_SYNC_DELETE);
  EXPECT_EQ(b->mFlags.mIsSynced, 0u);
  EXPECT_TRUE(log.mHas("FAIL TORQ_BIND_TBL->mDelete(whereDef[mBindId = ")) << log.mText();
  EXPECT_TRUE(hasChg(bcmPShmTbl_bind, genShmOp_Update));
  ASSERT_FALSE(gChg.empty());
  EXPECT_EQ(gChg.back().mWatchedSynced, 0);
  gWatch = nullptr;
  // The row buffer took the binding's key and the flag set.
  EXPECT_EQ(tbl.mBindId, b->mBindId);
  EXPECT_EQ(tbl.mFlags.mIsSynced, 1u);
  // Unknown mode, NULL and id 0: nothing.
  log.mClear();
  gChg.clear();
  torqSyncBindCtx(b, 7);
  char line[64];
  snprintf(line, sizeof(line), "bindCtxId:0x%lx) unknown sync mode", b->mBindId);
  EXPECT_TRUE(log.mHas(line)) << log.mText();
  torqSyncBindCtx(nullptr, TORQ_SYNC_INSERT);
  BcmPBindCTX_ zero = *b;
  zero.mBindId = 0;
  torqSyncBindCtx(&zero, TORQ_SYNC_INSERT);
  EXPECT_EQ(zero.mFlags.mIsSynced, 0u);
  EXPECT_TRUE(gChg.empty());
  g_TorqMain.mBindTbl = nullptr;
  bcmTestFrame();
}

TEST(TorqCtxNoStore, EveryOperationRefusesWithoutAStore) {
  BcmPcscfCtxMgr::sInstance = nullptr;
  ApTestLog log(kLevels);
  BcmPTrCTX_* tr = nullptr;
  BcmPBindCTX_* b = nullptr;
  BcmPCallCTX_* c = nullptr;
  BcmPPuid2Bind_* p = nullptr;
  EXPECT_EQ(torqAllocTrCtx(1, 0, &tr, uFalse), uFalse);
  EXPECT_EQ(torqAllocBindCtx(1, 0, &b), uFalse);
  EXPECT_EQ(torqFindCallCtx(0x1234, &c), uFalse);
  EXPECT_EQ(torqInsertPuidHash("sip:a@b", 1, 5), uFalse);
  EXPECT_EQ(torqGetPuid2Bind("sip:a@b", 1, &p), uFalse);
  EXPECT_TRUE(log.mHas("BCM_PCSCF_CTX_MGR is NULL")) << log.mText();
}

// ---------------------------------------------------------------------------
// Public-user-id index.

TEST_F(TorqCtxStore, PuidListHoldsFiveReusesFreedSlotAndDropsEmptyEntry) {
  recordChanges();
  ApTestLog log(kLevels);
  const char* puid = "sip:alice@ims.test";
  for (BcmBcsmId id = 1; id <= 5; ++id) ASSERT_EQ(torqInsertPuidHash(puid, kC1, id), uTrue) << id;
  EXPECT_EQ(torqInsertPuidHash(puid, kC1, 3), uTrue);  // already listed, even when full
  EXPECT_EQ(torqInsertPuidHash(puid, kC1, 6), uFalse);
  EXPECT_TRUE(log.mHas("PUID(sip:alice@ims.test) have too many bindings")) << log.mText();
  BcmPPuid2Bind_* e = nullptr;
  ASSERT_EQ(torqGetPuid2Bind(puid, kC1, &e), uTrue);
  EXPECT_EQ(e->mBindCnt, 5);
  const xui64 full[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(memcmp(e->mBindIdList, full, sizeof(full)), 0);

  // In-place changes are queued for the mate.
  gChg.clear();
  ASSERT_EQ(torqDeletePuidHash(puid, kC1, 2), uTrue);
  EXPECT_TRUE(hasChg(bcmPShmTbl_puid, genShmOp_Update));
  EXPECT_EQ(e->mBindCnt, 4);
  EXPECT_EQ(e->mBindIdList[1], 0u);
  ASSERT_EQ(torqDeletePuidHash(puid, kC1, 99), uTrue);  // not listed: nothing
  EXPECT_EQ(e->mBindCnt, 4);
  gChg.clear();
  ASSERT_EQ(torqInsertPuidHash(puid, kC1, 6), uTrue);
  EXPECT_TRUE(hasChg(bcmPShmTbl_puid, genShmOp_Update));
  EXPECT_EQ(e->mBindIdList[1], 6u);
  EXPECT_EQ(e->mBindCnt, 5);

  // The other cluster does not see it; removing every id removes the entry.
  EXPECT_EQ(torqGetPuid2Bind(puid, kC2, &e), uFalse);
  for (BcmBcsmId id : {1, 3, 4, 5, 6}) ASSERT_EQ(torqDeletePuidHash(puid, kC1, id), uTrue);
  EXPECT_TRUE(hasChg(bcmPShmTbl_puid, genShmOp_Reset));
  EXPECT_EQ(torqGetPuid2Bind(puid, kC1, &e), uFalse);
  EXPECT_EQ(torqDeletePuidHash(puid, kC1, 1), uTrue);  // a miss is fine

  // Argument faults.
  EXPECT_EQ(torqInsertPuidHash("", kC1, 1), uFalse);
  EXPECT_EQ(torqInsertPuidHash(puid, kC1, 0), uFalse);
  EXPECT_EQ(torqGetPuid2Bind(puid, kC1, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("puid is NULL or null value")) << log.mText();
}

TEST_F(TorqCtxStore, LongIdentitiesShareTheEntryOfTheirFirst127Characters) {
  const std::string a = "sip:" + std::string(123, 'x') + std::string(73, 'a');
  const std::string b = "sip:" + std::string(123, 'x') + std::string(73, 'b');
  ASSERT_EQ(a.size(), 200u);
  ASSERT_EQ(torqInsertPuidHash(a.c_str(), kC1, 11), uTrue);
  ASSERT_EQ(torqInsertPuidHash(b.c_str(), kC1, 12), uTrue);
  BcmPPuid2Bind_* e = nullptr;
  ASSERT_EQ(torqGetPuid2Bind(a.substr(0, 127).c_str(), kC1, &e), uTrue);
  EXPECT_EQ(e->mBindCnt, 2);
  // One character shorter is another key.
  EXPECT_EQ(torqGetPuid2Bind(a.substr(0, 126).c_str(), kC1, &e), uFalse);
}

TEST_F(TorqCtxStore, AForkedViewerSeesAnInPlaceChange) {
  const char* puid = "tel:+15550001";
  ASSERT_EQ(torqInsertPuidHash(puid, kC2, 21), uTrue);
  int go[2], done[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A store of its own that attaches the segment, as another instance does.
    BcmPcscfParam p = mParam;
    p.mIsMaster = uFalse;
    BcmPcscfCtxMgr::sInstance = nullptr;
    BcmPcscfCtxMgr* viewer = new BcmPcscfCtxMgr(&p);
    int rc = viewer->mIsValid == uTrue ? 0 : 10;
    char c = 0;
    if (write(done[1], &c, 1) != 1) rc = 11;
    if (read(go[0], &c, 1) != 1) rc = 12;
    BcmPPuid2Bind_* e = nullptr;
    if (rc == 0 && torqGetPuid2Bind(puid, kC2, &e) != uTrue) rc = 13;
    if (rc == 0 && (e->mBindCnt != 2 || e->mBindIdList[1] != 22)) rc = 14;
    _exit(rc);
  }
  char c = 0;
  ASSERT_EQ(read(done[0], &c, 1), 1);
  ASSERT_EQ(torqInsertPuidHash(puid, kC2, 22), uTrue);
  ASSERT_EQ(write(go[1], &c, 1), 1);
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  EXPECT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  for (int fd : {go[0], go[1], done[0], done[1]}) close(fd);
}

// ---------------------------------------------------------------------------
// IP-association index.

TEST_F(TorqCtxStore, IPAssociationKeysOverwriteAndDelete) {
  recordChanges();
  ApTestLog log(kLevels);
  BcmPBindCTX_* first = newBind(kC1, "sip:first@ims.test");
  BcmPBindCTX_* second = newBind(kC1, "sip:second@ims.test");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->mPAssocURICnt = 2;
  snprintf(first->mPAssocURI[0], sizeof(first->mPAssocURI[0]), "sip:first@ims.test");
  snprintf(first->mPAssocURI[1], sizeof(first->mPAssocURI[1]), "tel:+15550002");
  first->mUEAddr.mPort = 5060;

  // Texts of 63 and 64 characters that agree in the first 63 share a key.
  const std::string ue63(63, '1');
  const std::string ue64 = ue63 + "9";
  const std::string rmt = "10.0.0.7";
  ASSERT_EQ(torqInsertIPAssocHash(ue64.c_str(), rmt.c_str(), kC1, first->mBindId), uTrue);
  BcmPIPAssocInfo_* e = nullptr;
  ASSERT_EQ(torqGetIPAssocInfo(ue63.c_str(), rmt.c_str(), kC1, &e), uTrue);
  EXPECT_EQ(e->mBindId, first->mBindId);
  EXPECT_EQ(e->mPAssocURICnt, 2);
  EXPECT_STREQ(e->mPAssocURI[1], "tel:+15550002");
  EXPECT_EQ(e->mUEAddr.mPort, 5060);
  EXPECT_TRUE(hasChg(bcmPShmTbl_ipAssoc, genShmOp_Set));

  // A second binding on the pair overwrites the entry in place and queues it.
  gChg.clear();
  ASSERT_EQ(torqInsertIPAssocHash(ue63.c_str(), rmt.c_str(), kC1, second->mBindId), uTrue);
  EXPECT_TRUE(hasChg(bcmPShmTbl_ipAssoc, genShmOp_Update));
  ASSERT_EQ(torqGetIPAssocInfo(ue63.c_str(), rmt.c_str(), kC1, &e), uTrue);
  EXPECT_EQ(e->mBindId, second->mBindId);
  EXPECT_EQ(e->mPAssocURICnt, 0);
  EXPECT_EQ(e->mPAssocURI[1][0], '\0');

  // A binding that is gone is not recorded.
  const BcmBcsmId goneId = first->mBindId;
  torqFreeBindCtx(first);
  EXPECT_EQ(torqInsertIPAssocHash("10.0.0.8", rmt.c_str(), kC1, goneId), uFalse);
  EXPECT_EQ(torqGetIPAssocInfo("10.0.0.8", rmt.c_str(), kC1, &e), uFalse);

  // Deleting a pair that is not indexed is fine; deleting the indexed one
  // removes it, whatever binding id is named.
  EXPECT_EQ(torqDeleteIPAssocHash("10.9.9.9", rmt.c_str(), kC1, 1), uTrue);
  EXPECT_EQ(torqDeleteIPAssocHash(ue64.c_str(), rmt.c_str(), kC1, goneId), uTrue);
  EXPECT_EQ(torqGetIPAssocInfo(ue63.c_str(), rmt.c_str(), kC1, &e), uFalse);
  EXPECT_TRUE(log.mHas("FAIL TORQ_IPASSOC_HASH_MGR->mLookup(ueAddr:" + ue63)) << log.mText();
  EXPECT_EQ(torqDeleteIPAssocHash(ue64.c_str(), rmt.c_str(), kC1, 0), uFalse);
  EXPECT_EQ(torqGetIPAssocInfo(nullptr, rmt.c_str(), kC1, &e), uFalse);
}

}  // namespace
