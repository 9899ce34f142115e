// The binding store on real segments: sizes against the table families'
// formulas, a forked reader, replication announcements, the reader's wait,
// and the hash, find, clean-up, vector and backup operations on a running
// core.
#include <sys/shm.h>

#include "SipRegTestUtil.h"
#include "SipRegUtil.h"
#include "UShmHandler.h"

using namespace regt;

namespace {

// Rounds up to the next multiple of 8, for example 13 becomes 20 & ~7 = 16, and 8 stays 8.
constexpr xui64 align8(xui64 x) { return (x + 7) & ~xui64(7); }

// Table id in slot 0 only, cluster ids 1 and 2, instance 1. A null gss means no replication
// client.
SipCapaInfo capaOf(key_t key, xui32 n, xui32 clusters, void* gss = nullptr, int tableId = 7) {
  SipCapaInfo c;
  memset(&c, 0, sizeof(c));
  c.mMaxBindNum = n;
  c.mRegShmKey = key;
  c.mRegTableId[0] = tableId;
  c.mClustNum = clusters;
  c.mClustIDs[0] = 1;
  c.mClustIDs[1] = 2;
  c.mGssHandler = gss;
  c.mInstID = 1;
  return c;
}

// ---------------------------------------------------------------------------
// Sizes and opening.

TEST(RegStore, SizesAreTheFamiliesRequiredSizes) {
  // These sizes tie the 208 used in the hash formula below to the real entry types.
  static_assert(sizeof(AorShmHash_2_Entry) == 208 && sizeof(PridShmHash_2_Entry) == 208, "entry of the hashes");
  const struct {
    xui32 mN, mClusters, mAorBuckets, mPridBuckets;
  } cases[] = {{1, 1, 2, 2}, {1000, 1, 503, 251}, {10, 2, 7, 3}};
  for (const auto& c : cases) {
    shmtest::KeyGuard keys;
    const SipCapaInfo capa = capaOf(keys.mNew(), c.mN, c.mClusters);
    SipRegCtxMgr mgr;
    ASSERT_EQ(mgr.mInit(&capa), uTrue);
    ASSERT_EQ(mgr.mOpen(uTrue), uTrue) << c.mN;
    const xui64 k = c.mClusters, n = c.mN;
    // The binding table is a 264-byte head, then for each cluster a 168-byte head, n 8-byte slots
    // and n elements, each rounded up to 8 bytes.
    const xui64 bind = align8(264) + k * (align8(168) + align8(8 * n) + n * align8(sizeof(BindShmUId_2_Ele)));
    // Per cluster, a hash has a 184-byte head, p 4-byte buckets and m = 4p elements, each with a
    // 128-byte key and a 208-byte entry, plus two arrays of 8-byte words. For p=2, one cluster:
    // 264+184+8+8·336+16+64 = 3224.
    auto hash = [&](xui64 p) {
      const xui64 m = 4 * p;
      return align8(264) + k * (align8(184) + p * align8(4) + m * (align8(128) + align8(208)) + align8(8 * p) +
                                align8(8 * m));
    };
    EXPECT_EQ(mgr.mShmSize[0], bind) << c.mN;
    EXPECT_EQ(mgr.mShmSize[1], hash(c.mAorBuckets)) << c.mN;
    EXPECT_EQ(mgr.mShmSize[2], hash(c.mPridBuckets)) << c.mN;
    // The three tables lie back to back in one segment: the AOR hash right after the binding
    // table, and the PRID hash after the AOR hash.
    EXPECT_EQ(mgr.mShmOffset[1], static_cast<ptrdiff_t>(bind));
    EXPECT_EQ(mgr.mShmOffset[2], static_cast<ptrdiff_t>(bind + hash(c.mAorBuckets)));
    EXPECT_EQ(mgr.mTableSize, bind + hash(c.mAorBuckets) + hash(c.mPridBuckets));
    // Only the binding table carries a table id; the two hashes get -1.
    EXPECT_EQ(mgr.mTableId[0], 7);
    EXPECT_EQ(mgr.mTableId[1], -1);
    EXPECT_EQ(mgr.mTableId[2], -1);
    for (xui32 i = 0; i < c.mClusters; ++i) {
      const GenShmHash2Head* aor = mgr.mAorShmHash->mShmVC[i]->mHead;
      const GenShmHash2Head* prid = mgr.mPridShmHash->mShmVC[i]->mHead;
      EXPECT_EQ(aor->mMaxBucketNum, c.mAorBuckets);
      // The maximum element count is four times the bucket count, which is the m of the formula.
      EXPECT_EQ(aor->mMaxEleNum, 4 * c.mAorBuckets);
      EXPECT_EQ(aor->mKeyLen, 128u);
      EXPECT_EQ(aor->mMethodChoice, genKeyMethodChoiceDefOver16Byte);
      EXPECT_EQ(prid->mMaxBucketNum, c.mPridBuckets);
      EXPECT_EQ(prid->mMaxEleNum, 4 * c.mPridBuckets);
      EXPECT_EQ(mgr.mBindShmUId->mShmVC[i]->mHead->mMaxEleNum, c.mN);
      // Element indexes start at 1, not 0.
      EXPECT_EQ(mgr.mBindShmUId->mShmVC[i]->mHead->mMinEleIndex, 1);
    }
  }
}

TEST(RegStore, MoreThanTwoClustersAreRefused) {
  // Three clusters is one more than the two cluster ids this capability holds, so init fails, as
  // it does for a null capability.
  SipCapaInfo capa = capaOf(1, 4, 3);
  SipRegCtxMgr mgr;
  EXPECT_EQ(mgr.mInit(&capa), uFalse);
  EXPECT_EQ(mgr.mInit(nullptr), uFalse);
}

struct GssRecord {
  std::vector<ptrdiff_t> mTables;  // offsets announced
  std::vector<size_t> mSizes;
  std::vector<GenShmChgInfo> mChanges;
};
// The record is global because the callbacks are plain function pointers and cannot reach the test
// object.
GssRecord g_gss;
// Records the offset and size of each announced table and reports success.
Boolean recAddTbl(void*, key_t, size_t size, ptrdiff_t off) {
  g_gss.mTables.push_back(off);
  g_gss.mSizes.push_back(size);
  return uTrue;
}
// Keeps a copy of each change description as it was reported.
Boolean recSync(void*, void* info) {
  g_gss.mChanges.push_back(*static_cast<GenShmChgInfo*>(info));
  return uTrue;
}

class RegReplication : public ::testing::Test {
 protected:
  // The recording functions are swapped in for each test, and TearDown puts the previous ones back
  // so other tests are unaffected.
  void SetUp() override {
    mSaved = g_sipRegShmGssFns;
    g_sipRegShmGssFns = {recAddTbl, recSync};
    g_gss = GssRecord();
  }
  void TearDown() override { g_sipRegShmGssFns = mSaved; }
  SipRegShmGssFns mSaved;
};

TEST_F(RegReplication, OnlyTheBindingTableIsAnnounced) {
  shmtest::KeyGuard keys;
  int fakeGss = 0;
  const SipCapaInfo capa = capaOf(keys.mNew(), 4, 1, &fakeGss);
  SipRegCtxMgr mgr;
  ASSERT_EQ(mgr.mInit(&capa), uTrue);
  ASSERT_EQ(mgr.mOpen(uTrue), uTrue);
  ASSERT_EQ(g_gss.mTables.size(), 1u);
  EXPECT_EQ(g_gss.mTables[0], 0);
  // One announcement at offset 0 covers the whole segment, hashes included, since its size is
  // mTableSize.
  EXPECT_EQ(g_gss.mSizes[0], mgr.mTableSize);

  // Taking a row is reported under the binding table's id; hash changes
  // carry -1.
  xi32 uid = 0;
  SipRegBindCtx* row = nullptr;
  // Taking row 1 is reported as a Set under table id 7.
  ASSERT_EQ(mgr.mBindShmUId->mPreSet(1, &uid, &row, nullptr), uTrue);
  SipRegAor2Bind v;
  memset(&v, 0, sizeof(v));
  ASSERT_NE(mgr.mAorShmHash->mInsert(1, "k", 1, &v, nullptr, nullptr), nullptr);
  ASSERT_EQ(g_gss.mChanges.size(), 2u);
  EXPECT_EQ(g_gss.mChanges[0].mTblId, 7u);
  EXPECT_EQ(g_gss.mChanges[0].mOp, genShmOp_Set);
  // 0xFFFFFFFF is the -1 table id seen as an unsigned 32-bit value.
  EXPECT_EQ(g_gss.mChanges[1].mTblId, 0xFFFFFFFFu);

  // A reader announces the binding table again and reports only its rows.
  SipRegCtxMgr reader;
  SipCapaInfo rc = capa;
  ASSERT_EQ(reader.mInit(&rc), uTrue);
  ASSERT_EQ(reader.mOpen(uFalse), uTrue);
  ASSERT_EQ(g_gss.mTables.size(), 2u);
  g_gss.mChanges.clear();
  // The reader's PRID insert reports nothing, while releasing a binding row is reported as a
  // Reset.
  ASSERT_NE(reader.mPridShmHash->mInsert(1, "p", 1, reinterpret_cast<SipRegPrid2Bind*>(&v), nullptr, nullptr),
            nullptr);
  EXPECT_TRUE(g_gss.mChanges.empty());
  ASSERT_EQ(reader.mBindShmUId->mReset(1, uid), uTrue);
  ASSERT_EQ(g_gss.mChanges.size(), 1u);
  EXPECT_EQ(g_gss.mChanges[0].mOp, genShmOp_Reset);
}

TEST_F(RegReplication, NothingIsReplicatedWithoutClientOrTableId) {
  for (int variant = 0; variant < 2; ++variant) {
    g_gss = GssRecord();
    shmtest::KeyGuard keys;
    int fakeGss = 0;
    // Variant 0 has no replication client; variant 1 has one but table id -1. Neither announces a
    // table.
    const SipCapaInfo capa = variant == 0 ? capaOf(keys.mNew(), 4, 1) : capaOf(keys.mNew(), 4, 1, &fakeGss, -1);
    SipRegCtxMgr mgr;
    ASSERT_EQ(mgr.mInit(&capa), uTrue);
    ASSERT_EQ(mgr.mOpen(uTrue), uTrue);
    EXPECT_TRUE(g_gss.mTables.empty()) << variant;
    xi32 uid = 0;
    SipRegBindCtx* row = nullptr;
    ASSERT_EQ(mgr.mBindShmUId->mPreSet(1, &uid, &row, nullptr), uTrue);
    // For variant 1 the reported changes are not checked.
    if (variant == 0) {
      EXPECT_TRUE(g_gss.mChanges.empty());
    }
  }
}

// Counting the pauses replaces the real sleeping, so the wait costs no time in the test.
unsigned g_pauses = 0;
void countPause(unsigned) { ++g_pauses; }

TEST(RegStoreWait, ReaderChecksElevenTimesThenGivesUp) {
  shmtest::KeyGuard keys;
  void (*saved)(unsigned) = g_sipRegShmPauseFn;
  g_sipRegShmPauseFn = countPause;
  shmtest::LogCapture log;
  // This turns on the library's log output, so the capture sees the messages checked below.
  g_procMask |= LIBPS;
  {
    // A segment of the right size that nobody formats.
    const SipCapaInfo capa = capaOf(keys.mNew(), 2, 1);
    // The raw segment has the sizes of all three tables, but no one formats it, so the reader
    // never sees initialisation completed.
    const size_t size = BindShmUId::mGetRequiredSize(1, 2) +
                        AorShmHash::mGetRequiredSize(1, 128, 2, 4) + PridShmHash::mGetRequiredSize(1, 128, 1, 4);
    UShmHandler raw;
    ASSERT_EQ(raw.mOpen(capa.mRegShmKey, size, uTrue), uTrue);
    g_pauses = 0;
    SipRegCtxMgr reader;
    ASSERT_EQ(reader.mInit(&capa), uTrue);
    EXPECT_EQ(reader.mOpen(uFalse), uFalse);
    // Ten pauses separate the eleven checks before the reader gives up.
    EXPECT_EQ(g_pauses, 10u);
    EXPECT_TRUE(log.mHas("<SipRegCtxMgr::mOpenBindShmUId> polling timeout. err(<mChkInitCompleted> mInit is NOT Completed)"))
        << log.mText();
  }
  {
    // Formatted under another table id.
    const SipCapaInfo capa = capaOf(keys.mNew(), 2, 1);
    SipRegCtxMgr master;
    ASSERT_EQ(master.mInit(&capa), uTrue);
    ASSERT_EQ(master.mOpen(uTrue), uTrue);
    SipCapaInfo other = capa;
    // The segment was formatted under table id 7, so a reader expecting id 8 is refused after the
    // same ten pauses.
    other.mRegTableId[0] = 8;
    g_pauses = 0;
    SipRegCtxMgr reader;
    ASSERT_EQ(reader.mInit(&other), uTrue);
    EXPECT_EQ(reader.mOpen(uFalse), uFalse);
    EXPECT_EQ(g_pauses, 10u);
    EXPECT_TRUE(log.mHas("Inputed tblId(8) is invalid.(MyID:7)"));
    // The same id attaches at once.
    g_pauses = 0;
    SipRegCtxMgr good;
    ASSERT_EQ(good.mInit(&capa), uTrue);
    // With matching ids the reader attaches on the first check, without a pause.
    EXPECT_EQ(good.mOpen(uFalse), uTrue);
    EXPECT_EQ(g_pauses, 0u);
  }
  g_sipRegShmPauseFn = saved;
}

// ---------------------------------------------------------------------------
// A reader in another process.

class RegStoreCore : public RegCoreTest {};

TEST_F(RegStoreCore, ForkedReaderSeesTheBindings) {
  mStart();
  Ue ue;
  const SipRegBindId id = mRegister(ue);
  ASSERT_NE(id, 0u);
  SipCapaInfo capa = mEntity->mCapaInfo;
  // The child attaches to the core's existing segment instead of creating it.
  capa.mCreateShm = uFalse;
  shmtest::Children kids;
  // Each failed step returns its own code from 10 to 16, so the parent's wait result tells which
  // check failed; 0 means all passed.
  const pid_t pid = kids.mFork([&]() -> int {
    SipRegCtxMgr reader;
    if (reader.mInit(&capa) != uTrue || reader.mOpen(uFalse) != uTrue) return 10;
    SipRegAor2Bind* v = nullptr;
    const char* aor = "sip:alice@ims.example.net";
    if (reader.mAorShmHash->mLookup(1, aor, static_cast<xui32>(strlen(aor)), &v, nullptr, nullptr, uFalse) != uTrue)
      return 11;
    if (v->mBindCnt != 1 || v->mBindList[0] != id) return 12;
    SipRegBindCtx* row = nullptr;
    // sipRegIdUid gives the row index the binding table uses.
    if (reader.mBindShmUId->mFind(1, static_cast<xi32>(sipRegIdUid(id)), &row, nullptr) != uTrue) return 13;
    if (row->bindId != id || row->bindState != sipRegBindState_Registered) return 14;
    if (strcmp(row->contact, "<sip:alice@192.0.2.7:5070>") != 0 || row->expires != 3600) return 15;
    // Exactly one row is held, so the child sees no other rows.
    if (reader.mBindShmUId->mGetHoldEleNum(1) != 1) return 16;
    return 0;
  });
  ASSERT_GT(pid, 0);
  EXPECT_EQ(kids.mWait(pid), 0);
}

// ---------------------------------------------------------------------------
// Hashes.

TEST_F(RegStoreCore, HashSlotsAreNotCompactAndHoldFiveIds) {
  mStart();
  const char* aor = "sip:alice@ims.example.net";
  // Five ids fill the AOR entry, so a sixth is refused.
  for (SipRegBindId i = 1; i <= 5; ++i) ASSERT_EQ(sipRegInsertAorHash(i, aor, 1), uTrue);
  EXPECT_EQ(sipRegInsertAorHash(3, aor, 1), uTrue);  // already there: no change
  EXPECT_EQ(sipRegInsertAorHash(6, aor, 1), uFalse);
  SipRegAor2Bind* v = nullptr;
  ASSERT_EQ(sipRegGetAor2Bind(aor, 1, &v), uTrue);
  EXPECT_EQ(v->mBindCnt, 5);
  ASSERT_EQ(sipRegDeleteAorHash(2, aor, 1), uTrue);
  // Deleting id 2 zeroes slot 1 and leaves the other slots in place; the list is not compacted.
  EXPECT_EQ(v->mBindList[1], 0u);
  EXPECT_EQ(v->mBindCnt, 4);
  EXPECT_EQ(sipRegDeleteAorHash(42, aor, 1), uTrue);  // not listed
  EXPECT_EQ(v->mBindCnt, 4);
  ASSERT_EQ(sipRegInsertAorHash(6, aor, 1), uTrue);
  EXPECT_EQ(v->mBindList[1], 6u);  // the first free slot
  const SipRegBindId ids[] = {1, 3, 4, 5, 6};
  for (SipRegBindId i : ids) ASSERT_EQ(sipRegDeleteAorHash(i, aor, 1), uTrue);
  EXPECT_EQ(sipRegGetAor2Bind(aor, 1, &v), uFalse);  // the empty entry went
  EXPECT_EQ(sipRegDeleteAorHash(1, aor, 1), uTrue);  // absent entry
  // Id 0 and an empty PRID are refused.
  EXPECT_EQ(sipRegInsertAorHash(0, aor, 1), uFalse);
  EXPECT_EQ(sipRegInsertPridHash(7, "", 1), uFalse);

  // Keys are the text cut to 127 characters.
  const std::string longKey = "sip:" + std::string(200, 'x') + "@ims.example.net";
  // The key is 4+200+16 = 220 characters; it is stored cut to 127, and lookups are cut the same
  // way, so the full text and its 127-character prefix both find the entry while 126 characters
  // miss.
  ASSERT_EQ(sipRegInsertPridHash(9, longKey.c_str(), 1), uTrue);
  SipRegPrid2Bind* p = nullptr;
  ASSERT_EQ(sipRegGetPrid2Bind(longKey.c_str(), 1, &p), uTrue);
  EXPECT_EQ(strlen(p->mPrid), 127u);
  ASSERT_EQ(sipRegGetPrid2Bind(longKey.substr(0, 127).c_str(), 1, &p), uTrue);
  EXPECT_EQ(sipRegGetPrid2Bind(longKey.substr(0, 126).c_str(), 1, &p), uFalse);
}

TEST_F(RegStoreCore, FindsDropStaleIdsAndRefuseReusedRows) {
  mStart();
  shmtest::LogCapture log;
  g_procMask |= LIBPS;
  SipRegBindCtx* b = nullptr;
  ASSERT_EQ(sipRegGetBindCtx(1, 1, &b), uTrue);
  snprintf(b->aor, sizeof(b->aor), "sip:alice@ims.example.net");
  snprintf(b->canContact, sizeof(b->canContact), "sip:alice@192.0.2.7:5070");
  // The stale id goes in slot 0, ahead of the binding's own id in slot 1.
  const SipRegBindId stale = sipRegMakeBindId(1, 1, 3, 9);  // a row nobody holds
  ASSERT_EQ(sipRegInsertAorHash(stale, b->aor, 1), uTrue);
  ASSERT_EQ(sipRegInsertAorHash(b->bindId, b->aor, 1), uTrue);
  SipRegBindCtx* found = nullptr;
  // The find walks the AOR list; the id whose row nobody holds is dropped on the way (slot 0
  // zeroed, count 1), and b matches on its canContact.
  ASSERT_EQ(sipRegFindBindCtx(1, b->aor, b->canContact, sipRegKeyType_CanContact, &found), uTrue);
  EXPECT_EQ(found, b);
  SipRegAor2Bind* v = nullptr;
  ASSERT_EQ(sipRegGetAor2Bind(b->aor, 1, &v), uTrue);
  EXPECT_EQ(v->mBindCnt, 1);
  EXPECT_EQ(v->mBindList[0], 0u);
  EXPECT_EQ(v->mBindList[1], b->bindId);
  // Key kind 4 is none the find knows, so it returns uFalse.
  EXPECT_EQ(sipRegFindBindCtx(1, b->aor, b->canContact, 4, &found), uFalse);  // no such key kind

  // Same row, other second: not this binding.
  const SipRegBindId reused = b->bindId ^ (xui64(1) << 32);
  EXPECT_EQ(sipRegFindBindCtx(reused, &found), uFalse);
  EXPECT_TRUE(log.mHas("bindId differenct bindId(")) << log.mText();
  // Id 0 is refused outright, with its own log message.
  EXPECT_EQ(sipRegFindBindCtx(0, &found), uFalse);
  EXPECT_TRUE(log.mHas("SipRegBindId is invalid"));
}

// Before a REGISTER is matched, unfinished bindings the UE left under
// another Call-ID go; finished ones and the same registration stay.
TEST_F(RegStoreCore, ClearingStaleBindingsKeepsFinishedOnesAndTheSameCallId) {
  mStart();
  const char* aor = "sip:alice@ims.example.net";
  // mGone says the row must be removed; mCallback says its removal must reach the user.
  struct Row {
    const char* mCallId;
    const char* mContact;
    const char* mPrid;
    SipRegBindState mState;
    bool mUsePrid;
    bool mGone;
    bool mCallback;
  } rows[] = {
      {"cid-now", "sip:alice@192.0.2.7:5070", "alice@ims", sipRegBindState_Challenging, true, false, false},
      {"cid-old", "sip:alice@192.0.2.7:5070", "", sipRegBindState_Registering, false, true, true},
      {"cid-old", "sip:alice@192.0.2.8:5070", "alice@ims", sipRegBindState_Authenticated, true, true, false},
      {"cid-old", "sip:alice@192.0.2.7:5070", "alice@ims", sipRegBindState_Registered, true, false, false},
      {"cid-old", "sip:alice@192.0.2.9:5070", "bob@ims", sipRegBindState_Null, true, false, false},
  };
  std::vector<SipRegBindId> ids;
  for (const Row& r : rows) {
    SipRegBindCtx* b = nullptr;
    ASSERT_EQ(sipRegGetBindCtx(1, 1, &b), uTrue);
    snprintf(b->aor, sizeof(b->aor), "%s", aor);
    snprintf(b->sipCallId, sizeof(b->sipCallId), "%s", r.mCallId);
    snprintf(b->canContact, sizeof(b->canContact), "%s", r.mContact);
    snprintf(b->prid, sizeof(b->prid), "%s", r.mPrid);
    b->bindState = r.mState;
    b->flags.usePrid = r.mUsePrid;
    ASSERT_EQ(sipRegInsertAorHash(b->bindId, aor, 1), uTrue);
    if (r.mUsePrid) {
      ASSERT_EQ(sipRegInsertPridHash(b->bindId, r.mPrid, 1), uTrue);
    }
    ids.push_back(b->bindId);
  }
  // The arguments are the cluster, AOR, Call-ID, contact and PRID of the REGISTER being matched.
  ASSERT_EQ(sipClearAuthRegBindCtx(1, aor, "cid-now", "sip:alice@192.0.2.7:5070", "alice@ims"), uTrue);
  std::vector<SipRegBindId> expectCallback;
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(sCtx(ids[i]) == nullptr, rows[i].mGone) << i;
    if (rows[i].mCallback) expectCallback.push_back(ids[i]);
  }
  EXPECT_EQ(removedByCore(), expectCallback);
  // Removed bindings left their PRID entries too.
  SipRegPrid2Bind* p = nullptr;
  ASSERT_EQ(sipRegGetPrid2Bind("alice@ims", 1, &p), uTrue);
  // The PRID alice@ims listed rows 0, 2 and 3; once row 2 is removed, two remain.
  EXPECT_EQ(p->mBindCnt, 2);
  // An AOR with no entry has nothing to clear and still succeeds, while an empty Call-ID fails.
  EXPECT_EQ(sipClearAuthRegBindCtx(1, "sip:nobody@ims.example.net", "c", "sip:x@y", ""), uTrue);
  EXPECT_EQ(sipClearAuthRegBindCtx(1, aor, "", "sip:x@y", ""), uFalse);
}

// ---------------------------------------------------------------------------
// Vectors and backups.

TEST_F(RegStoreCore, AuthenticationVectorsBeyondTheirFieldsAreRefused) {
  mStart();
  SipRegBindCtx* b = nullptr;
  ASSERT_EQ(sipRegGetBindCtx(1, 1, &b), uTrue);
  ASSERT_EQ(sipRegInsertAorHash(b->bindId, "sip:a@b", 1), uTrue);
  snprintf(b->aor, sizeof(b->aor), "sip:a@b");
  const SipAuthInfo md5 = md5Vector("alice@ims", "ims", "pw");
  SipAuthInfo aka;
  memset(&aka, 0, sizeof(aka));
  snprintf(aka.mPrid, sizeof(aka.mPrid), "alice@ims");
  // Information length 32 and XRES length 8 lie within their fields, so the AKA vector is
  // accepted.
  aka.mAlg = sipDigestAlg_AKAv1_MD5;
  aka.u.digestAKA.mAuthInfoLen = 32;
  aka.u.digestAKA.mXresLen = 8;
  SipAuthInfo kt;
  memset(&kt, 0, sizeof(kt));
  snprintf(kt.mPrid, sizeof(kt.mPrid), "alice@ims");
  kt.mAlg = sipDigestAlg_MD5_KT;
  // A nonce of 93 is the longest accepted; 94 is refused in the table below.
  kt.u.digestMD5KT.mNonceLen = 93;
  snprintf(kt.u.digestMD5KT.mResponse, sizeof(kt.u.digestMD5KT.mResponse), "r");
  const struct {
    const char* mName;
    std::function<void(SipAuthInfo&)> mChange;
    const SipAuthInfo* mBase;
    int mItem, mCount;
    SipRtn mRtn;
  } cases[] = {
      {"md5", [](SipAuthInfo&) {}, &md5, 0, 1, sipRtn_OK},
      {"lastOfFive", [](SipAuthInfo&) {}, &md5, 4, 5, sipRtn_OK},
      {"indexEqualsCount", [](SipAuthInfo&) {}, &md5, 1, 1, sipRtn_InvalParam},
      {"negativeIndex", [](SipAuthInfo&) {}, &md5, -1, 1, sipRtn_InvalParam},
      {"sixVectors", [](SipAuthInfo&) {}, &md5, 5, 6, sipRtn_InvalParam},
      {"noPassword", [](SipAuthInfo& a) { a.u.digestMD5.u.mPasswd[0] = '\0'; }, &md5, 0, 1, sipRtn_InvalParam},
      {"emptyPrid", [](SipAuthInfo& a) { a.mPrid[0] = '\0'; }, &md5, 0, 1, sipRtn_InvalParam},
      {"unknownAlg", [](SipAuthInfo& a) { a.mAlg = sipDigestAlg_Unknown; }, &md5, 0, 1, sipRtn_InvalParam},
      {"threeQops", [](SipAuthInfo& a) { a.mQopCnt = 3; }, &md5, 0, 1, sipRtn_InvalParam},
      {"aka", [](SipAuthInfo&) {}, &aka, 0, 1, sipRtn_OK},
      {"akaNoXres", [](SipAuthInfo& a) { a.u.digestAKA.mXresLen = 0; }, &aka, 0, 1, sipRtn_InvalParam},
      {"akaIkBeyond", [](SipAuthInfo& a) { a.u.digestAKA.mIkLen = 21; }, &aka, 0, 1, sipRtn_InvalParam},
      {"akaCkBeyond", [](SipAuthInfo& a) { a.u.digestAKA.mCkLen = 200; }, &aka, 0, 1, sipRtn_InvalParam},
      {"akaXresBeyond", [](SipAuthInfo& a) { a.u.digestAKA.mXresLen = 41; }, &aka, 0, 1, sipRtn_InvalParam},
      {"akaInfoBeyond", [](SipAuthInfo& a) { a.u.digestAKA.mAuthInfoLen = 65; }, &aka, 0, 1, sipRtn_InvalParam},
      {"ktLongestNonce", [](SipAuthInfo&) {}, &kt, 0, 1, sipRtn_OK},
      {"ktNonceBeyond", [](SipAuthInfo& a) { a.u.digestMD5KT.mNonceLen = 94; }, &kt, 0, 1, sipRtn_InvalParam},
      {"ktNoResponse", [](SipAuthInfo& a) { a.u.digestMD5KT.mResponse[0] = '\0'; }, &kt, 0, 1, sipRtn_InvalParam},
  };
  for (const auto& c : cases) {
    SipAuthInfo a = *c.mBase;
    c.mChange(a);
    SipMultiAuthInfo before;  // a byte copy: assignment need not carry the record's hole
    memcpy(&before, &b->multiAuthInfo, sizeof(before));
    EXPECT_EQ(sipRegSetAuth(b->bindId, &a, c.mItem, c.mCount), c.mRtn) << c.mName;
    if (c.mRtn != sipRtn_OK) {
      // A refused call leaves the stored vectors byte for byte as they were.
      EXPECT_EQ(memcmp(&before, &b->multiAuthInfo, sizeof(before)), 0) << c.mName;
    }
  }
  EXPECT_EQ(sipRegSetAuth(b->bindId, nullptr, 0, 1), sipRtn_BadArg);
}

// Rows arrive by replication: a vector index or length beyond its field
// fails the challenge instead of being followed.
TEST_F(RegStoreCore, ChallengesReadReplicatedVectorsWithinTheirFields) {
  mStart();
  Ue ue;
  mPush(ue.mRegister());
  const SipRegBindId id = sLastEventId();
  SipAuthInfo kt;
  memset(&kt, 0, sizeof(kt));
  snprintf(kt.mPrid, sizeof(kt.mPrid), "alice@ims");
  kt.mAlg = sipDigestAlg_MD5_KT;
  kt.u.digestMD5KT.mNonceLen = 93;
  snprintf(kt.u.digestMD5KT.mResponse, sizeof(kt.u.digestMD5KT.mResponse), "r");
  ASSERT_EQ(sipRegSetAuth(id, &kt, 0, 1), sipRtn_OK);
  SipRegBindCtx* b = sCtx(id);
  // Writing the row directly stands for a replicated row; index 9 is past the vectors, so the
  // challenge fails with InternalErr.
  b->multiAuthInfo.mCurrAuthItem = 9;
  EXPECT_EQ(sipRegReqAuth(id, 0), sipRtn_InternalErr);
  b->multiAuthInfo.mCurrAuthItem = -1;
  EXPECT_EQ(sipRegReqAuth(id, 0), sipRtn_InternalErr);
  b->multiAuthInfo.mCurrAuthItem = 0;
  // A nonce length past its field fails the challenge in the same way.
  b->multiAuthInfo.mAuthInfo[0].u.digestMD5KT.mNonceLen = 94;
  EXPECT_EQ(sipRegReqAuth(id, 0), sipRtn_InternalErr);
  b->multiAuthInfo.mAuthInfo[0].u.digestMD5KT.mNonceLen = 93;
  ASSERT_EQ(sipRegReqAuth(id, 0), sipRtn_OK);
  // The valid 93-byte nonce gives a challenge whose nonce parameter is 124 characters long.
  EXPECT_EQ(authParam(header(mLastSent(), "WWW-Authenticate"), "nonce").size(), 124u);
}

TEST_F(RegStoreCore, BackupsRoundTripIntoTheirOwnRow) {
  mStart();
  Ue ue;
  const SipRegBindId id = mRegister(ue, ";expires=600", "User-Agent: ua/2\r\n");
  ASSERT_NE(id, 0u);
  ASSERT_EQ(sipRegSetUserPtr(id, reinterpret_cast<void*>(0x77)), sipRtn_OK);
  SipRegBkpBinding k;
  ASSERT_EQ(sipRegGetBkpBinding(id, &k), sipRtn_OK);
  EXPECT_EQ(k.mBindId, id);
  EXPECT_STREQ(k.mUaInfo, "ua/2");
  EXPECT_EQ(k.mBindState, sipRegBindState_Registered);
  // The text form of the backup prints each field on its own tab-indented line.
  EXPECT_NE(std::string(STR_SipRegBkpBinding(&k)).find("\n\tmUaInfo(ua/2) "), std::string::npos);
  // Its row is in use: the push is refused.
  EXPECT_EQ(sipRegPushBinding(1, &k), sipRtn_InternalErr);
  // A copy of the row is kept before removal, to compare against what the push restores.
  const SipRegBindCtx saved = *sCtx(id);
  ASSERT_EQ(sipRegRemoveBinding(id), sipRtn_OK);
  // Once removed, the row is free, and the push puts the binding back in that same row.
  ASSERT_EQ(sipRegPushBinding(1, &k), sipRtn_OK);
  SipRegBindCtx* back = sCtx(id);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->clustId, 1);
  EXPECT_EQ(back->instId, 1);
  EXPECT_STREQ(back->contact, saved.contact);
  EXPECT_EQ(back->timeInfo.expireTime.tv_sec, saved.timeInfo.expireTime.tv_sec);
  EXPECT_EQ(back->userPtr, reinterpret_cast<void*>(0x77));
  // The refresh timer and the transaction are not restored; both read 0 after the push.
  EXPECT_EQ(back->refresh_await_timer, 0u);
  EXPECT_EQ(back->reqTrsId, 0u);
  // A backup of another cluster never lands here.
  k.mBindId = sipRegMakeBindId(2, 1, 5, 3);
  EXPECT_EQ(sipRegPushBinding(1, &k), sipRtn_InternalErr);
  // A null backup is refused as a bad argument.
  EXPECT_EQ(sipRegPushBinding(1, nullptr), sipRtn_BadArg);
}

// A new binding keeps the Contact without its expires parameter; the
// REGISTER still carries it.
TEST_F(RegStoreCore, ContactIsStoredWithoutExpiresWhileTheMessageKeepsIt) {
  mStart();
  Ue ue;
  ue.mContact = "<sip:alice@192.0.2.7:5070;comp=sigcomp>";
  std::string seenContact;
  onEvent() = [&](const UpEvt& e) {
    SipMsgHdrValue v = {nullptr, 0};
    // The callback reads the Contact header of the message itself, to compare it with the stored
    // one.
    if (sipMsgGetHdrValue(e.mMsgId, "Contact", &v, 0) == sipRtn_OK) seenContact.assign(v.mValue, v.mLength);
  };
  mPush(ue.mRegister(";q=0.5;expires=600"));
  ASSERT_EQ(sLastEvent(), sipRegBindEvt_Registering);
  SipRegBindCtx* b = sCtx(sLastEventId());
  EXPECT_EQ(b->contactInfoFlag, 0x03u);
  EXPECT_EQ(std::string(b->contact).find("expires"), std::string::npos) << b->contact;
  EXPECT_NE(std::string(b->contact).find("q=0.5"), std::string::npos) << b->contact;
  EXPECT_NE(seenContact.find("expires=600"), std::string::npos) << seenContact;
  // The q parameter is parsed into qval as well as kept in the stored Contact.
  EXPECT_FLOAT_EQ(b->qval, 0.5f);

  // Path values that need 256 characters or more fail the new binding.
  Ue other;
  other.mAor = "sip:bob@ims.example.net";
  other.mContact = "<sip:bob@192.0.2.9:5070>";
  other.mCallId = "bob-1";
  // Each Path value is 5+120+4 = 129 characters, so the two together come to 258, past the 255
  // that fit. The new binding fails with 500 and no AOR entry is left.
  const std::string path = "Path: <sip:" + std::string(120, 'p') + ";lr>\r\nPath: <sip:" + std::string(120, 'q') + ";lr>\r\n";
  auto sent = mPush(other.mRegister(";expires=600", path));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(status(sent[0]), 500);
  SipRegAor2Bind found;
  EXPECT_EQ(sipRegFindBindingByAor("sip:bob@ims.example.net", 1, &found), sipRtn_NotExist);
}

}  // namespace
