// Shared-memory hash table operations: the rotating free-entry search,
// chains under forced collisions, deletes during iteration, key lengths,
// change reports, failure texts, and walks over damaged chains.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "GenShmHashTestRec.h"

using namespace hashfix;

namespace {

// Two buckets of five entries, light key: a one-byte key lands in bucket
// (byte % 2), so "a", "c", "e" collide, as do "b", "d", "f".
class GenShmHashOpTest : public ::testing::Test {
 protected:
  GenShmHashOpTest() : t(16, 2, 5, {1, 3}) {}
  void SetUp() override {
    ASSERT_EQ(t.mFormat(4, genKeyMethodChoiceLightKey), uTrue) << err();
    ASSERT_EQ(genKeyFnLight("a", 1, 2), genKeyFnLight("e", 1, 2));
  }
  SipDlgShmHash& f() { return t.mFront; }
  GenShmHash2Head* h() { return t.mHead(0); }
  std::vector<GenShmChgInfo>& recs() { return t.mRec.mRecs; }
  int ins(const std::string& k, SipDlgId v = 0, xui32 vc = 1) {
    xui32 rIdx = 999;
    SipDlgId* p = f().mInsert(vc, k.data(), static_cast<xui32>(k.size()), &v, nullptr, &rIdx);
    EXPECT_NE(p, nullptr) << k << ": " << err();
    return p != nullptr ? static_cast<int>(rIdx) : -1;
  }
  bool del(const std::string& k, xui32 vc = 1) {
    return f().mDelete(vc, k.data(), static_cast<xui32>(k.size()), nullptr) == uTrue;
  }
  SipDlgId* get(const std::string& k, xui32 vc = 1) {
    SipDlgId* p = nullptr;
    if (!f().mLookup(vc, k.data(), static_cast<xui32>(k.size()), &p, nullptr, nullptr, uTrue)) return nullptr;
    return p;
  }
  std::vector<int> chain(xui32 b) {
    std::vector<int> out;
    xui32 idx = t.mPart(0)->mGetBucket(b)->mNextID;
    while (idx != 0xFFFFFFFF && out.size() < 20) {
      out.push_back(static_cast<int>(idx));
      idx = static_cast<xui32>(t.mPart(0)->mGetEntry(idx)->mNextID);
    }
    return out;
  }
  Table<SipDlgShmHash> t;
};

TEST_F(GenShmHashOpTest, FreeEntriesAreHandedOutInRotation) {
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ins("k" + std::to_string(i)), i);
  EXPECT_EQ(h()->mLastUsedKey, 9u);
  EXPECT_EQ(h()->mHoldNum, 10u);
  // Full: the capacity test comes before the duplicate test.
  SipDlgId v = 1;
  EXPECT_EQ(f().mInsert(1, "k4", 2, &v, nullptr, nullptr), nullptr);
  EXPECT_EQ(err(), "No emptry room (10)/(10)");
  EXPECT_EQ(f().mInsert(1, "zz", 2, &v, nullptr, nullptr), nullptr);
  EXPECT_EQ(err(), "No emptry room (10)/(10)");

  // Entry 3 freed: the search wraps to 0 and finds it.
  ASSERT_TRUE(del("k3"));
  EXPECT_EQ(ins("n1"), 3);
  EXPECT_EQ(h()->mLastUsedKey, 3u);
  // The search goes on after the entry handed out last, even when that one
  // is free again: entries 4 to 8 are used, 9 is free.
  ASSERT_TRUE(del("n1"));
  ASSERT_TRUE(del("k9"));
  EXPECT_EQ(ins("n2"), 9);
  EXPECT_EQ(ins("n3"), 3);
}

TEST_F(GenShmHashOpTest, RotationExamples) {
  // The last entry handed out, freed in a full part, is taken again.
  for (int i = 0; i < 10; ++i) ins("k" + std::to_string(i));
  ASSERT_TRUE(del("k9"));
  EXPECT_EQ(ins("n"), 9);
  // A freed lower entry waits until the search has passed the later ones.
  ASSERT_TRUE(del("k2"));
  ASSERT_TRUE(del("k5"));
  EXPECT_EQ(ins("p"), 2);
  EXPECT_EQ(ins("q"), 5);
  // After every key is gone the next insert takes entry 0 again.
  for (const char* k : {"k0", "k1", "p", "k3", "k4", "q", "k6", "k7", "k8", "n"}) ASSERT_TRUE(del(k)) << k;
  EXPECT_EQ(h()->mHoldNum, 0u);
  EXPECT_EQ(h()->mLastUsedKey, 0xFFFFFFFFu);
  EXPECT_EQ(ins("again"), 0);
  EXPECT_EQ(ins("next"), 1);
}

TEST_F(GenShmHashOpTest, IdleSearchWithAnInconsistentCount) {
  for (int i = 0; i < 10; ++i) ins("k" + std::to_string(i));
  h()->mHoldNum = 9;  // every entry used, but the count says one is free
  SipDlgId v = 0;
  EXPECT_EQ(f().mInsert(1, "x", 1, &v, nullptr, nullptr), nullptr);
  EXPECT_EQ(err(), "<GenShmHash::mGetIdleEntry> no idle entry");
  EXPECT_EQ(h()->mLastUsedKey, 9u);
  SipDlgShmHash_2_Entry* e = nullptr;
  EXPECT_EQ(t.mPart(0)->mGetIdleEntry(&e), uFalse);
  EXPECT_EQ(err(), "<GenShmHash::mGetIdleEntry> no idle entry");
}

// Deleting the first, a middle or the last entry of a chain of three leaves
// the other two findable, in their order.
TEST_F(GenShmHashOpTest, CollisionChains) {
  const xui32 b = genKeyFnLight("a", 1, 2);
  struct Case {
    const char* victim;
    std::vector<int> rest;
  } cases[] = {{"e", {1, 0}}, {"c", {2, 0}}, {"a", {2, 1}}};
  for (const Case& c : cases) {
    Table<SipDlgShmHash> tt(16, 2, 5, {1});
    ASSERT_EQ(tt.mFormat(4, genKeyMethodChoiceLightKey), uTrue);
    SipDlgId v = 0;
    for (const char* k : {"a", "c", "e"}) {
      v += 10;
      ASSERT_NE(tt.mFront.mInsert(1, k, 1, &v, nullptr, nullptr), nullptr);
    }
    std::vector<int> before;
    for (xui32 i = tt.mPart(0)->mGetBucket(b)->mNextID; i != 0xFFFFFFFF;
         i = static_cast<xui32>(tt.mPart(0)->mGetEntry(i)->mNextID))
      before.push_back(static_cast<int>(i));
    ASSERT_EQ(before, (std::vector<int>{2, 1, 0}));  // newest first

    xui32 rIdx = 99;
    ASSERT_EQ(tt.mFront.mDelete(1, c.victim, 1, &rIdx), uTrue) << c.victim;
    std::vector<int> after;
    for (xui32 i = tt.mPart(0)->mGetBucket(b)->mNextID; i != 0xFFFFFFFF;
         i = static_cast<xui32>(tt.mPart(0)->mGetEntry(i)->mNextID))
      after.push_back(static_cast<int>(i));
    EXPECT_EQ(after, c.rest) << c.victim;
    SipDlgShmHash_2_Entry* gone = tt.mPart(0)->mGetEntry(rIdx);
    EXPECT_EQ(gone->mIsUsed, uFalse);
    EXPECT_EQ(gone->mKeySize, 0u);
    EXPECT_EQ(gone->mNextID, -1);
    EXPECT_EQ(gone->mObj, 10u * (rIdx + 1));  // the value stays until reuse
    for (const char* k : {"a", "c", "e"}) {
      SipDlgId* p = nullptr;
      Boolean found = tt.mFront.mLookup(1, k, 1, &p, nullptr, nullptr, uFalse);
      EXPECT_EQ(found, strcmp(k, c.victim) == 0 ? uFalse : uTrue) << c.victim << "/" << k;
    }
    EXPECT_EQ(tt.mFront.mGetHoldEleNum(1), 2u);
  }
}

// The owners' clean-up loop: every entry returned by the iteration is deleted
// before the next step, and the iteration still reaches every entry.
TEST_F(GenShmHashOpTest, DeleteEverythingWhileIterating) {
  std::set<std::string> keys = {"a", "b", "c", "d", "e", "f", "g", "hh", "ii", "jjj"};
  for (const std::string& k : keys) ins(k);
  recs().clear();
  ASSERT_EQ(f().mRewind(1, nullptr, 0), uTrue);
  char* key = nullptr;
  xui32 ks = 0;
  SipDlgId* v = nullptr;
  std::set<std::string> seen;
  while (f().mNext(1, &key, &ks, &v, nullptr, nullptr)) {
    std::string k(key, ks);
    seen.insert(k);
    ASSERT_TRUE(del(k)) << k << ": " << err();
  }
  EXPECT_EQ(seen, keys);
  EXPECT_EQ(h()->mHoldNum, 0u);
  EXPECT_EQ(h()->mLastUsedKey, 0xFFFFFFFFu);
  ASSERT_EQ(recs().size(), 10u);
  std::set<xui32> idx;
  for (const GenShmChgInfo& r : recs()) {
    EXPECT_EQ(r.mOp, genShmOp_Reset);
    idx.insert(r.mIndex);
  }
  EXPECT_EQ(idx.size(), 10u);  // each entry reported once
}

TEST_F(GenShmHashOpTest, IterationOrderAndBounds) {
  // Empty part: the end at once, with a null value pointer.
  ASSERT_EQ(f().mRewind(1, nullptr, 0), uTrue);
  SipDlgId* v = reinterpret_cast<SipDlgId*>(1);
  char* key = nullptr;
  xui32 ks = 0;
  EXPECT_EQ(f().mNext(1, &key, &ks, &v, nullptr, nullptr), uFalse);
  EXPECT_EQ(v, nullptr);

  // Bucket 0 holds b, d; bucket 1 holds a, c, e.
  for (const char* k : {"a", "b", "c", "d", "e"}) ins(k);
  auto walk = [&](const char* rewindKey) {
    std::string out;
    f().mRewind(1, rewindKey, rewindKey ? 1 : 0);
    xui32 rIdx = 0;
    while (f().mNext(1, &key, &ks, &v, nullptr, &rIdx)) out += std::string(key, ks);
    return out;
  };
  EXPECT_EQ(walk(nullptr), "dbeca");  // bucket by bucket, newest first
  EXPECT_EQ(walk("g"), "eca");        // every key of g's bucket
  EXPECT_EQ(walk("b"), "db");

  // An insert into a bucket ahead of the cursor is returned; one into the
  // bucket being walked (at its head, behind the cursor) is not.
  f().mRewind(1, nullptr, 0);
  std::string out;
  bool added = false;
  while (f().mNext(1, &key, &ks, &v, nullptr, nullptr)) {
    out += std::string(key, ks);
    if (!added) {
      ins("f");  // bucket 0, behind
      ins("g");  // bucket 1, ahead
      added = true;
    }
  }
  EXPECT_EQ(out, "dbgeca");

  // Deleting the entry after the returned one ends the iteration.
  f().mRewind(1, "a", 1);
  ASSERT_EQ(f().mNext(1, &key, &ks, &v, nullptr, nullptr), uTrue);
  EXPECT_EQ(std::string(key, ks), "g");
  const int next = t.mPart(0)->mIterEntry;
  ASSERT_TRUE(del("e"));
  EXPECT_EQ(f().mNext(1, &key, &ks, &v, nullptr, nullptr), uFalse);
  char want[64];
  snprintf(want, sizeof(want), "mNext : entID(%d) is not used", next);
  EXPECT_EQ(err(), want);
  EXPECT_EQ(f().mNext(1, &key, &ks, &v, nullptr, nullptr), uFalse);  // stays until a rewind
  EXPECT_EQ(err(), want);

  // By position: every entry, used or free, then the end.
  t.mPart(0)->mRewind(nullptr, 0);
  SipDlgShmHash_2_Entry* ent = nullptr;
  int n = 0, used = 0;
  while (t.mPart(0)->mNext(&ent)) {
    EXPECT_EQ(ent->mID, n);
    ++n;
    used += ent->mIsUsed == uTrue;
  }
  EXPECT_EQ(n, 10);
  EXPECT_EQ(used, 6);
  EXPECT_EQ(ent, nullptr);
}

TEST_F(GenShmHashOpTest, KeysAreLengthAndBytes) {
  // 0 bytes, "abc", "abcd", and "abc" with its terminator are four keys.
  EXPECT_EQ(ins("", 1), 0);
  EXPECT_EQ(ins("abc", 2), 1);
  EXPECT_EQ(ins("abcd", 3), 2);
  EXPECT_EQ(ins(std::string("abc", 4), 4), 3);
  EXPECT_EQ(*get(""), 1u);
  EXPECT_EQ(*get("abc"), 2u);
  EXPECT_EQ(*get("abcd"), 3u);
  EXPECT_EQ(*get(std::string("abc", 4)), 4u);
  SipDlgId* p = nullptr;
  EXPECT_EQ(f().mLookup(1, nullptr, 0, &p, nullptr, nullptr, uTrue), uTrue);
  EXPECT_EQ(*p, 1u);
  ASSERT_TRUE(del(""));
  EXPECT_EQ(get(""), nullptr);
  EXPECT_NE(get("abc"), nullptr);
}

// A registration table: 128-byte keys are the longest.
TEST(GenShmHashKeyLenTest, LongestKeyAndOneMore) {
  Table<AorShmHash> t(128, 10, 4, {1});
  ASSERT_EQ(t.mFormat(), uTrue);
  const std::string k128 = mkKey("sip:", 128), k129 = mkKey("sip:", 129);
  SipRegAor2Bind v = {};
  v.mBindNum = 7;
  ASSERT_NE(t.mFront.mInsert(1, k128.data(), 128, &v, nullptr, nullptr), nullptr) << err();
  SipRegAor2Bind* p = nullptr;
  ASSERT_EQ(t.mFront.mLookup(1, k128.data(), 128, &p, nullptr, nullptr, uTrue), uTrue);
  EXPECT_EQ(p->mBindNum, 7u);

  const std::string tooLong = "too long key len(129)/(128)";
  SipRegAor2Bind* out = nullptr;
  clearErr();
  EXPECT_EQ(t.mFront.mInsert(1, k129.data(), 129, &v, nullptr, nullptr), nullptr);
  EXPECT_EQ(err(), tooLong);
  clearErr();
  EXPECT_EQ(t.mFront.mPreInsert(1, k129.data(), 129, &out, nullptr, nullptr), nullptr);
  EXPECT_EQ(err(), tooLong);
  clearErr();
  EXPECT_EQ(t.mFront.mUpdate(1, k129.data(), 129, &v, nullptr, nullptr), uFalse);
  EXPECT_EQ(err(), tooLong);
  clearErr();
  EXPECT_EQ(t.mFront.mDelete(1, k129.data(), 129, nullptr), uFalse);
  EXPECT_EQ(err(), tooLong);
  clearErr();
  EXPECT_EQ(t.mFront.mLookup(1, k129.data(), 129, &out, nullptr, nullptr, uFalse), uFalse);
  EXPECT_EQ(err(), tooLong);
  // A rewind takes any key: it only picks a bucket.
  EXPECT_EQ(t.mFront.mRewind(1, k129.data(), 129), uTrue);
  EXPECT_TRUE(t.mRec.mRecs.size() == 1);
  // The key bytes sit in the entry's key area, the last one at its end.
  AorShmHash_2_Entry* e = t.mPart(0)->mGetEntry(0);
  EXPECT_EQ(memcmp(e->mGetKeyPtr(), k128.data(), 128), 0);
}

TEST_F(GenShmHashOpTest, ChangeReports) {
  SipDlgId v = 5;
  xui32 rIdx = 0;
  ASSERT_NE(f().mInsert(3, "x", 1, &v, nullptr, &rIdx), nullptr);
  SipDlgId* slot = nullptr;
  ASSERT_NE(f().mPreInsert(3, "y", 1, &slot, nullptr, nullptr), nullptr);
  v = 6;
  ASSERT_EQ(f().mUpdate(3, "x", 1, &v, nullptr, nullptr), uTrue);
  ASSERT_EQ(f().mDelete(3, "y", 1, nullptr), uTrue);
  // Failures report nothing.
  EXPECT_EQ(f().mInsert(3, "x", 1, &v, nullptr, nullptr), nullptr);
  EXPECT_EQ(f().mDelete(3, "q", 1, nullptr), uFalse);
  EXPECT_EQ(f().mUpdate(3, "q", 1, &v, nullptr, nullptr), uFalse);
  ASSERT_EQ(recs().size(), 4u);
  EXPECT_TRUE(sameChg(recs()[0], 4, 3, genShmOp_Set, 0));
  EXPECT_TRUE(sameChg(recs()[1], 4, 3, genShmOp_Set, 1));
  EXPECT_TRUE(sameChg(recs()[2], 4, 3, genShmOp_Update, 0));
  EXPECT_TRUE(sameChg(recs()[3], 4, 3, genShmOp_Reset, 1));
  // Without a function changes are made and not reported.
  ASSERT_EQ(f().mChgNtfyUser(3u, nullptr, nullptr, nullptr), uTrue);
  ASSERT_NE(f().mInsert(3, "z", 1, &v, nullptr, nullptr), nullptr);
  EXPECT_EQ(recs().size(), 4u);
  EXPECT_EQ(t.mPart(1)->mShmChgInfo.mOp, genShmOp_Set);
}

TEST_F(GenShmHashOpTest, InsertUpdateLookupAndTheirTexts) {
  SipDlgId v = 11;
  ASSERT_NE(ins("abc", 11), -1);
  t.mPart(0)->mGetEntry(0)->mUserIdx = 77;  // written by no operation; reported by all
  // A duplicate is refused and the stored value stays.
  v = 12;
  EXPECT_EQ(f().mInsert(1, "abc", 3, &v, nullptr, nullptr), nullptr);
  EXPECT_EQ(err(), "Already data exist key len(3)(Hex Len (3)\n616263)");
  EXPECT_EQ(*get("abc"), 11u);

  xui32 userIdx = 0, rIdx = 0;
  SipDlgId* p = nullptr;
  ASSERT_EQ(f().mLookup(1, "abc", 3, &p, &userIdx, &rIdx, uFalse), uTrue);
  EXPECT_EQ(userIdx, 77u);
  EXPECT_EQ(rIdx, 0u);
  EXPECT_EQ(p, &t.mPart(0)->mGetEntry(0)->mObj);

  userIdx = 0;
  v = 13;
  ASSERT_EQ(f().mUpdate(1, "abc", 3, &v, &userIdx, &rIdx), uTrue);
  EXPECT_EQ(*p, 13u);
  EXPECT_EQ(userIdx, 77u);
  EXPECT_EQ(f().mUpdate(1, "abd", 3, &v, nullptr, nullptr), uFalse);
  EXPECT_EQ(err(), "No Data for key(616264)");

  // Absent keys: silent unless asked.
  setErr("earlier");
  p = reinterpret_cast<SipDlgId*>(8);
  EXPECT_EQ(f().mLookup(1, "abd", 3, &p, nullptr, nullptr, uFalse), uFalse);
  EXPECT_EQ(err(), "earlier");
  EXPECT_EQ(p, reinterpret_cast<SipDlgId*>(8));
  EXPECT_EQ(f().mLookup(1, "abd", 3, &p, nullptr, nullptr, uTrue), uFalse);
  EXPECT_EQ(err(), "No Data for key(616264)");
  EXPECT_EQ(f().mDelete(1, "abd", 3, nullptr), uFalse);
  EXPECT_EQ(err(), "<GenShmHash::mDelete>key(Hex Len (3)\n616264) keysz(3) is NOT found.");
}

TEST_F(GenShmHashOpTest, PreInsertHandsOutTheSlotAsTheEntryHolds) {
  SipDlgId* slot = nullptr;
  xui32 rIdx = 9, userIdx = 9;
  SipDlgId* r = f().mPreInsert(1, "a", 1, &slot, &userIdx, &rIdx);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r, slot);
  EXPECT_EQ(*slot, 0u);  // never used: zero
  EXPECT_EQ(rIdx, 0u);
  EXPECT_EQ(userIdx, 0u);
  *slot = 0xABCD;
  EXPECT_EQ(*get("a"), 0xABCDu);
  ASSERT_TRUE(del("a"));
  // Emptied part: entry 0 again, with the old value bytes.
  ASSERT_NE(f().mPreInsert(1, "b", 1, &slot, nullptr, nullptr), nullptr);
  EXPECT_EQ(*slot, 0xABCDu);
  EXPECT_EQ(f().mPreInsert(1, "b", 1, &slot, nullptr, nullptr), nullptr);
  EXPECT_EQ(err(), "Already data exist key len(1)(Hex Len (1)\n62)");
}

TEST_F(GenShmHashOpTest, UnknownClusterFailsFirst) {
  SipDlgId v = 0;
  SipDlgId* p = nullptr;
  char* k = nullptr;
  xui32 ks = 0;
  const char* names[] = {"mInsert", "mPreInsert", "mUpdate", "mDelete", "mLookup",
                         "mRewind", "mNext",      "mMutexLock", "mMutexUnlock"};
  for (const char* name : names) {
    clearErr();
    bool ok = true;
    const std::string n(name);
    if (n == "mInsert") ok = f().mInsert(7, "a", 1, &v, nullptr, nullptr) != nullptr;
    if (n == "mPreInsert") ok = f().mPreInsert(7, "a", 1, &p, nullptr, nullptr) != nullptr;
    if (n == "mUpdate") ok = f().mUpdate(7, "a", 1, &v, nullptr, nullptr) == uTrue;
    if (n == "mDelete") ok = f().mDelete(7, "a", 1, nullptr) == uTrue;
    if (n == "mLookup") ok = f().mLookup(7, "a", 1, &p, nullptr, nullptr, uFalse) == uTrue;
    if (n == "mRewind") ok = f().mRewind(7, nullptr, 0) == uTrue;
    if (n == "mNext") ok = f().mNext(7, &k, &ks, &p, nullptr, nullptr) == uTrue;
    if (n == "mMutexLock") ok = f().mMutexLock(7) == uTrue;
    if (n == "mMutexUnlock") ok = f().mMutexUnlock(7) == uTrue;
    EXPECT_FALSE(ok) << name;
    EXPECT_EQ(err(), n + "> mGetVClusterIdx(7) fail.") << name;
  }
  EXPECT_EQ(h()->mHoldNum, 0u);
  EXPECT_TRUE(recs().empty());
}

// Chains in shared memory can be damaged by a writer elsewhere: a cycle or an
// index beyond the part ends every walk with a text instead of hanging or
// reading outside the part.
TEST_F(GenShmHashOpTest, DamagedChainsEndEveryWalk) {
  ins("a", 1);
  ins("c", 2);  // bucket 1: c -> a
  const xui32 b = genKeyFnLight("a", 1, 2);
  SipDlgShmHash_2_Entry* ea = t.mPart(0)->mGetEntry(0);
  ea->mNextID = 1;  // a -> c: a cycle
  recs().clear();
  const std::string cyc = "invalid resource index(";
  SipDlgId v = 3;
  SipDlgId* p = nullptr;

  EXPECT_EQ(f().mLookup(1, "e", 1, &p, nullptr, nullptr, uTrue), uFalse);
  EXPECT_EQ(err().rfind(cyc, 0), 0u) << err();
  EXPECT_NE(err().find(") > max(10)"), std::string::npos);
  EXPECT_EQ(f().mInsert(1, "e", 1, &v, nullptr, nullptr), nullptr);
  EXPECT_EQ(err().rfind(cyc, 0), 0u) << err();
  EXPECT_EQ(h()->mHoldNum, 2u);
  EXPECT_EQ(h()->mLastUsedKey, 1u);  // no entry was taken
  EXPECT_EQ(f().mDelete(1, "e", 1, nullptr), uFalse);
  EXPECT_EQ(err().rfind(cyc, 0), 0u) << err();
  EXPECT_EQ(f().mUpdate(1, "e", 1, &v, nullptr, nullptr), uFalse);
  EXPECT_EQ(err(), "No Data for key(65)");
  EXPECT_EQ(f().mSync(1, "e", 1), uFalse);
  // A key in the cycle is still found.
  EXPECT_NE(get("a"), nullptr);
  // The iteration stops after at most as many entries as the part has.
  ASSERT_EQ(f().mRewind(1, "a", 1), uTrue);
  char* k = nullptr;
  xui32 ks = 0;
  int steps = 0;
  while (f().mNext(1, &k, &ks, &p, nullptr, nullptr) && steps < 100) ++steps;
  EXPECT_EQ(steps, 10);
  EXPECT_EQ(err().rfind(cyc, 0), 0u) << err();
  EXPECT_TRUE(recs().empty());

  // An index beyond the part.
  t.mPart(0)->mGetBucket(b)->mNextID = 500;
  EXPECT_EQ(f().mLookup(1, "a", 1, &p, nullptr, nullptr, uTrue), uFalse);
  EXPECT_EQ(err(), "invalid resource index(500) > max(10)");
  ASSERT_EQ(f().mRewind(1, "a", 1), uTrue);
  EXPECT_EQ(f().mNext(1, &k, &ks, &p, nullptr, nullptr), uFalse);
  EXPECT_EQ(err(), "invalid resource index(500) > max(10)");

  // A rebuild repairs the chains from the entries.
  h()->mNeedRebuild = uTrue;
  ASSERT_EQ(f().mRebuild(1), uTrue);
  EXPECT_EQ(*get("a"), 1u);
  EXPECT_EQ(*get("c"), 2u);
  EXPECT_EQ(get("e"), nullptr);
  EXPECT_NE(f().mInsert(1, "e", 1, &v, nullptr, nullptr), nullptr) << err();
}

}  // namespace
