// Byte-wise trie: planes, value ids, removal, growth and failure paths.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "GenTrie.h"

namespace {

// mFind yields a pointer to the stored value and its length; the bytes are copied out only on
// success, and out is optional for presence checks.
bool findStr(GenTrie& t, const std::string& k, std::string* out = nullptr) {
  void* v = nullptr;
  xui32 len = 0;
  if (t.mFind(k.data(), k.size(), &v, &len) != uTrue) return false;
  if (out) out->assign(static_cast<char*>(v), len);
  return true;
}

// Passing explicit sizes lets keys and values contain NUL bytes.
Boolean setStr(GenTrie& t, const std::string& k, const std::string& v, xui32* id = nullptr) {
  return t.mSet(k.data(), k.size(), v.data(), v.size(), id);
}

TEST(GenTrie, ConstructionAndRoot) {
  // The arguments are the maximum key length, maximum value length, plane count and value count,
  // as the error text and the limits test show.
  GenTrie t(64, 24, 128, 128);
  ASSERT_EQ(uTrue, t.mIsValid);
  GenTriePlane* root = t.mGetRoot();
  ASSERT_NE(nullptr, root);
  // The root has id 0, and its own mThis cell is a used value cell with key -1, which is the one
  // cell counted in mUsedNum.
  EXPECT_EQ(0, root->mID);
  EXPECT_EQ(1u, root->mUsedNum);
  EXPECT_EQ(uTrue, root->mThis.mIsUsed);
  EXPECT_EQ(genTrieCellTypeValue, root->mThis.mType);
  EXPECT_EQ(-1, root->mThis.mKey);
  EXPECT_EQ(128u, t.mValues->mMaxBucketNum);
  EXPECT_EQ(128u, t.mPlanes->mGrowNum);
  // Value entries come with key buffers already allocated, up to the last slot.
  EXPECT_NE(nullptr, t.mValues->mEntry[127]->mBase.mKey);
  // Setting the root again is refused while one exists.
  EXPECT_EQ(uFalse, t.mSetRoot());
  EXPECT_STREQ("set root plane fail (0).", errorData.string);

  // A zero maxKeyLen, planeNum or valueNum makes construction invalid, and the text names those
  // three.
  for (auto dims : {std::vector<xui32>{0, 4, 4, 4}, {8, 4, 0, 4}, {8, 4, 4, 0}}) {
    GenTrie bad(dims[0], dims[1], dims[2], dims[3]);
    EXPECT_EQ(uFalse, bad.mIsValid);
    char want[128];
    snprintf(want, sizeof(want), "invalid input. maxKeyLen(%u) planeNum(%u) valueNum(%u)", dims[0], dims[2],
             dims[3]);
    EXPECT_STREQ(want, errorData.string);
  }
  // A maxValueLen of 0 is allowed, but only empty values then fit.
  GenTrie noValues(8, 0, 4, 4);  // only empty values
  ASSERT_EQ(uTrue, noValues.mIsValid);
  EXPECT_EQ(uTrue, setStr(noValues, "k", ""));
  EXPECT_EQ(uFalse, setStr(noValues, "j", "x"));
  genTrieValueNewFn(nullptr, nullptr);  // ignored
}

TEST(GenTrie, IdsPrefixesAndPlaneLayout) {
  GenTrie t(64, 24, 128, 128);
  xui32 id = 99;
  // Ids are handed out from 0 in insert order and overwrite the caller's variable.
  ASSERT_EQ(uTrue, setStr(t, "abc", "v-abc", &id));
  EXPECT_EQ(0u, id);
  // Prefixes and extensions of a stored key are not found.
  EXPECT_FALSE(findStr(t, "a"));
  EXPECT_STREQ("not used key", errorData.string);
  EXPECT_FALSE(findStr(t, "ab"));
  EXPECT_FALSE(findStr(t, "abcd"));
  EXPECT_FALSE(findStr(t, "abd"));
  ASSERT_EQ(uTrue, setStr(t, "ab", "v-ab", &id));
  EXPECT_EQ(1u, id);

  GenTriePlane* root = t.mGetRoot();
  // Adding "ab" turned 'a' into plane 1 and 'b' into plane 2. In plane 2, cell 'c' holds value id
  // 0, and mThis holds id 1 for "ab", the key ending at this plane, so mUsedNum counts both.
  const GenTrieCell& ca = root->mCells['a'];
  ASSERT_EQ(genTrieCellTypePlane, ca.mType);
  GenTriePlane* p1 = t.mPlaneById(ca.mKey);
  EXPECT_EQ(1, p1->mID);  // the first plane allocated
  // Plane 1 uses only 'b'; its mThis is unused because "a" has no value.
  EXPECT_EQ(1u, p1->mUsedNum);
  ASSERT_EQ(genTrieCellTypePlane, p1->mCells['b'].mType);
  GenTriePlane* p2 = t.mPlaneById(p1->mCells['b'].mKey);
  EXPECT_EQ(2u, p2->mUsedNum);
  EXPECT_EQ(genTrieCellTypeValue, p2->mCells['c'].mType);
  EXPECT_EQ(0, p2->mCells['c'].mKey);
  EXPECT_EQ(uTrue, p2->mThis.mIsUsed);
  EXPECT_EQ(1, p2->mThis.mKey);

  std::string v;
  ASSERT_TRUE(findStr(t, "abc", &v));
  EXPECT_EQ("v-abc", v);
  ASSERT_TRUE(findStr(t, "ab", &v));
  EXPECT_EQ("v-ab", v);
  // A duplicate insert is refused, and the old value is kept.
  EXPECT_EQ(uFalse, setStr(t, "ab", "other"));
  EXPECT_STREQ("already used value", errorData.string);
  EXPECT_EQ(uFalse, setStr(t, "abc", "other"));
  ASSERT_TRUE(findStr(t, "abc", &v));
  EXPECT_EQ("v-abc", v);
  // The planes in use are the root plus two.
  EXPECT_EQ(3u, t.mPlanes->mGetHoldEntryNum());

  // Removal releases both planes again.
  ASSERT_EQ(uTrue, t.mReset("abc", 3));
  EXPECT_TRUE(findStr(t, "ab"));
  // Once both keys are gone, the empty planes are released down to the root, and no values remain.
  ASSERT_EQ(uTrue, t.mReset("ab", 2));
  EXPECT_EQ(1u, root->mUsedNum);
  EXPECT_EQ(1u, t.mPlanes->mGetHoldEntryNum());
  EXPECT_EQ(0u, t.mValues->mGetHoldEntryNum());
  EXPECT_EQ(uFalse, t.mReset("ab", 2));
  EXPECT_STREQ("not used key", errorData.string);
  // The trie accepts new keys after being emptied.
  ASSERT_EQ(uTrue, setStr(t, "xyz", "1"));
  EXPECT_TRUE(findStr(t, "xyz"));
}

TEST(GenTrie, RemovalNeverMerges) {
  GenTrie t(16, 4, 4, 4);
  setStr(t, "abcd", "1");
  setStr(t, "abce", "2");
  xui32 planes = t.mPlanes->mGetHoldEntryNum();
  ASSERT_EQ(uTrue, t.mReset("abcd", 4));
  // Removing "abcd" does not fold the planes back into a single cell.
  EXPECT_EQ(planes, t.mPlanes->mGetHoldEntryNum());  // the chain stays for the one left
  std::string v;
  ASSERT_TRUE(findStr(t, "abce", &v));
  EXPECT_EQ("2", v);
  EXPECT_FALSE(findStr(t, "abc"));
  ASSERT_EQ(uTrue, t.mReset("abce", 4));
  // The last removal releases every non-root plane.
  EXPECT_EQ(1u, t.mPlanes->mGetHoldEntryNum());
}

TEST(GenTrie, LimitsAndNullInputs) {
  GenTrie t(8, 4, 4, 4);
  std::string max(8, 'k');
  // A key of exactly the maximum length is accepted.
  ASSERT_EQ(uTrue, setStr(t, max, "vvvv"));
  EXPECT_TRUE(findStr(t, max));
  // The set text names both limits, whichever one was exceeded.
  EXPECT_EQ(uFalse, setStr(t, max + "k", "v"));
  EXPECT_STREQ("keyLen(9) over maxKeyLen(8) or valLen(1) over maxValueLen(4)", errorData.string);
  EXPECT_EQ(uFalse, setStr(t, "k", "vvvvv"));
  EXPECT_STREQ("keyLen(1) over maxKeyLen(8) or valLen(5) over maxValueLen(4)", errorData.string);
  // Find and reset check only the key length.
  EXPECT_FALSE(findStr(t, max + "k"));
  EXPECT_STREQ("keyLen(9) over maxKeyLen(8)", errorData.string);
  EXPECT_EQ(uFalse, t.mReset((max + "k").data(), 9));
  EXPECT_STREQ("keyLen(9) over maxKeyLen(8)", errorData.string);

  void* v = nullptr;
  xui32 len = 0;
  // An empty key is rejected by set and find.
  EXPECT_EQ(uFalse, t.mSet("", 0, "v", 1));
  EXPECT_EQ(0, strncmp("invalid null input . key(", errorData.string, 25));
  EXPECT_EQ(uFalse, t.mFind("", 0, &v, &len));
  EXPECT_EQ(0, strncmp("invalid null input . key(", errorData.string, 25));
  // A null value-out pointer is refused.
  EXPECT_EQ(uFalse, t.mFind("a", 1, nullptr, &len));
  EXPECT_EQ(uFalse, t.mReset(nullptr, 3));
  EXPECT_EQ(0, strncmp("invalid null input . key(", errorData.string, 25));
  EXPECT_EQ(uFalse, t.mSet("a", 1, nullptr, 2));
  EXPECT_STREQ("invalid input. valLen(2) != 0 && val((nil)) == 0", errorData.string);
  EXPECT_EQ(uFalse, t.mFind(0u, nullptr, &len));
  EXPECT_EQ(0, strncmp("invalid null input, val(", errorData.string, 24));

  // A null value with length 0 stores an empty value, found again with length 0.
  ASSERT_EQ(uTrue, t.mSet("e", 1, nullptr, 0));  // empty value
  ASSERT_EQ(uTrue, t.mFind("e", 1, &v, &len));
  EXPECT_EQ(0u, len);
}

TEST(GenTrie, LookupByIdAndIdInsideTheValue) {
  // The header registry stores 24-byte records whose id field is filled by
  // the insert itself.
  struct HdrKey {
    // 16 + 4 + 4 = 24 bytes, exactly the trie's maximum value length below.
    char name[16];
    xui32 id;
    xui32 flags;
  };
  static_assert(sizeof(HdrKey) == 24, "");
  GenTrie t(64, 24, 128, 128);
  HdrKey rec{};
  strcpy(rec.name, "Via");
  rec.flags = 7;
  // The id pointer points into rec itself; the stored copy's id reads 0, the first id handed out.
  ASSERT_EQ(uTrue, t.mSet("Via", 3, &rec, sizeof(rec), &rec.id));
  HdrKey rec2{};
  strcpy(rec2.name, "via");
  // "via" differs in case, so it is a separate key and gets id 1.
  ASSERT_EQ(uTrue, t.mSet("via", 3, &rec2, sizeof(rec2), &rec2.id));
  EXPECT_EQ(1u, rec2.id);
  void* v = nullptr;
  xui32 len = 0;
  ASSERT_EQ(uTrue, t.mFind("Via", 3, &v, &len));
  const HdrKey* stored = static_cast<const HdrKey*>(v);
  EXPECT_EQ(0u, stored->id);
  EXPECT_EQ(7u, stored->flags);
  void* byId = nullptr;
  // Id lookup returns the same address as key lookup, with the full 24-byte length.
  ASSERT_EQ(uTrue, t.mFind(stored->id, &byId, &len));
  EXPECT_EQ(v, byId);  // the same stored record, not a copy
  EXPECT_EQ(24u, len);
  ASSERT_EQ(uTrue, t.mFind(1u, &byId, &len));
  EXPECT_STREQ("via", static_cast<HdrKey*>(byId)->name);

  ASSERT_EQ(uTrue, t.mReset("Via", 3));
  // After removal, id 0 is unused, and an id past the table reports the range 0..127.
  EXPECT_EQ(uFalse, t.mFind(0u, &byId, &len));
  EXPECT_STREQ("entry(0) is Not Used", errorData.string);
  EXPECT_EQ(uFalse, t.mFind(500u, &byId, &len));
  EXPECT_STREQ("Out of Range uid(500)/(0,127)", errorData.string);
}

TEST(GenTrie, ValueTableGrowthKeepsAddresses) {
  // The 129th insert fills past 128 value slots and grows the table by 128 to 256.
  GenTrie t(8, 8, 128, 128);
  std::vector<void*> addrs;
  for (xui32 i = 0; i <= 128; ++i) {
    // The multiplier is odd, so the 129 keys stay distinct modulo 2^32.
    xui32 key = i * 2654435761u;
    ASSERT_EQ(uTrue, t.mSet(&key, 4, &i, 4));
    void* v;
    xui32 len;
    ASSERT_EQ(uTrue, t.mFind(&key, 4, &v, &len));
    addrs.push_back(v);
  }
  EXPECT_EQ(256u, t.mValues->mMaxBucketNum);
  EXPECT_NE(nullptr, t.mValues->mEntry[255]->mBase.mKey);  // the hook gave new entries buffers
  for (xui32 i = 0; i <= 128; ++i) {
    xui32 key = i * 2654435761u;
    void* v;
    xui32 len;
    ASSERT_EQ(uTrue, t.mFind(&key, 4, &v, &len));
    // Growing the table must not move entries: addresses taken before growth still hold the
    // values.
    EXPECT_EQ(addrs[i], v);
    EXPECT_EQ(0, memcmp(v, &i, 4));
  }
}

TEST(GenTrie, FailedInsertsLeaveTheTrieAsItWas) {
  // Plane table that cannot grow: a deep split runs out of planes midway.
  GenTrie t(16, 4, 3, 8);
  // A grow number of 0 fixes the table at 3 planes: the root and 2 free.
  t.mPlanes->mChangeGrowNum(0);
  // A lone key sits in a single root cell.
  ASSERT_EQ(uTrue, setStr(t, "abcdef", "1"));
  // "abcdeg" shares "abcde", and splitting needs more planes than are free, so it fails midway.
  // The checks below show a full rollback: one plane, one value, and root 'a' a value cell again.
  EXPECT_EQ(uFalse, setStr(t, "abcdeg", "2"));
  EXPECT_STREQ("new assign plane fail", errorData.string);
  EXPECT_EQ(1u, t.mPlanes->mGetHoldEntryNum());
  EXPECT_EQ(1u, t.mValues->mGetHoldEntryNum());
  EXPECT_EQ(genTrieCellTypeValue, t.mGetRoot()->mCells['a'].mType);
  EXPECT_TRUE(findStr(t, "abcdef"));
  // "ab" needs only two planes, which still fit.
  ASSERT_EQ(uTrue, setStr(t, "ab", "3"));  // needs two planes: still possible
  EXPECT_TRUE(findStr(t, "abcdef"));
  EXPECT_TRUE(findStr(t, "ab"));

  // Value table that cannot grow: the planes made for the split go again.
  GenTrie u(16, 4, 8, 2);
  u.mValues->mChangeGrowNum(0);
  setStr(u, "k1", "a");
  setStr(u, "x", "b");
  // "k2" would need a plane under 'k' plus a third value. The value fails, and the new plane is
  // released.
  EXPECT_EQ(uFalse, setStr(u, "k2", "c"));
  EXPECT_STREQ("new assign value fail", errorData.string);
  EXPECT_EQ(1u, u.mPlanes->mGetHoldEntryNum());
  EXPECT_TRUE(findStr(u, "k1"));
  EXPECT_FALSE(findStr(u, "k2"));
}

TEST(GenTrie, EntryWithoutBuffersGetsThemBeforeUse) {
  GenTrie t(8, 8, 4, 4);
  GenTrieValue& first = t.mValues->mEntry[0]->mBase;
  // Entry 0 loses its buffers, so the insert must allocate them before copying into it.
  free(first.mKey);
  free(first.mValue);
  first.mKey = nullptr;  // as left by a hook that found no memory
  first.mValue = nullptr;
  ASSERT_EQ(uTrue, setStr(t, "key", "val"));
  std::string v;
  ASSERT_TRUE(findStr(t, "key", &v));
  EXPECT_EQ("val", v);
}

TEST(GenTrie, DamagedStructureIsReportedNotRepaired) {
  GenTrie t(8, 8, 4, 4);
  setStr(t, "abc", "1");
  // A corrupt cell type is reported by both find and set, not repaired.
  t.mGetRoot()->mCells['a'].mType = static_cast<GenTrieCellType>(7);
  EXPECT_FALSE(findStr(t, "abc"));
  EXPECT_STREQ("unknown cell type [7]", errorData.string);
  EXPECT_EQ(uFalse, setStr(t, "abd", "2"));
  EXPECT_STREQ("unknown cell type [7]", errorData.string);
  t.mGetRoot()->mCells['a'].mType = genTrieCellTypeValue;
  // Resetting the value id behind a cell makes find and reset report that id as invalid.
  t.mValues->mReset(0);  // the value id behind the cell vanished
  EXPECT_FALSE(findStr(t, "abc"));
  EXPECT_STREQ("invalid value ID(0)", errorData.string);
  EXPECT_EQ(uFalse, t.mReset("abc", 3));
  EXPECT_STREQ("invalid value ID(0)", errorData.string);
  // Resetting plane 0 removes the root, and find reports the whole trie invalid by its address.
  t.mPlanes->mReset(0);
  EXPECT_EQ(nullptr, t.mGetRoot());
  EXPECT_STREQ("get root plane fail", errorData.string);
  EXPECT_FALSE(findStr(t, "abc"));
  char want[96];
  snprintf(want, sizeof(want), "this MemoryMap(%p) is invalid. No have root plane", static_cast<void*>(&t));
  EXPECT_STREQ(want, errorData.string);
  t.mClean();  // makes the root again
  ASSERT_NE(nullptr, t.mGetRoot());
  EXPECT_EQ(uTrue, setStr(t, "abc", "again"));
}

TEST(GenTrie, RandomKeysAgainstAMapModel) {
  // Tables of 16 force repeated growth; keys are 1 to 12 bytes and values 0 to 8 bytes.
  GenTrie t(12, 8, 16, 16);
  std::map<std::string, std::string> model;
  std::mt19937 rng(2024);
  while (model.size() < 1000) {
    std::string key(1 + rng() % 12, '\0');
    // One byte in four is NUL and the rest come from a few values, so keys share prefixes and
    // carry binary bytes.
    for (char& c : key) c = static_cast<char>(rng() % 4 == 0 ? 0 : "abcAB\xff"[rng() % 6]);
    std::string val(rng() % 9, static_cast<char>('0' + rng() % 10));
    Boolean ok = setStr(t, key, val);
    // Set must fail exactly when the key is already in the model; emplace keeps the first value,
    // matching the trie.
    ASSERT_EQ(model.count(key) ? uFalse : uTrue, ok) << key.size();
    model.emplace(key, val);
  }
  auto check = [&]() {
    for (auto& kv : model) {
      std::string v;
      ASSERT_TRUE(findStr(t, kv.first, &v));
      ASSERT_EQ(kv.second, v);
    }
  };
  check();
  std::vector<std::string> removed;
  int i = 0;
  // Every other key in map order is removed.
  for (auto it = model.begin(); it != model.end(); ++i) {
    if (i % 2 == 0) {
      ASSERT_EQ(uTrue, t.mReset(it->first.data(), it->first.size()));
      removed.push_back(it->first);
      it = model.erase(it);
    } else {
      ++it;
    }
  }
  check();
  for (auto& k : removed) ASSERT_FALSE(findStr(t, k));
  // The values held equal the keys left, so no removed value lingers.
  EXPECT_EQ(model.size(), t.mValues->mGetHoldEntryNum());
  for (auto& kv : model) ASSERT_EQ(uTrue, t.mReset(kv.first.data(), kv.first.size()));
  // After all removals only the root remains, using only mThis.
  EXPECT_EQ(1u, t.mPlanes->mGetHoldEntryNum());
  EXPECT_EQ(1u, t.mGetRoot()->mUsedNum);

  // Clean: the next id continues after the last one handed out.
  setStr(t, "p", "1");
  xui32 before, after;
  setStr(t, "q", "2", &before);
  // mClean empties the values, but the id counter is not reset, so the next id is before + 1.
  t.mClean();
  EXPECT_EQ(0u, t.mValues->mGetHoldEntryNum());
  EXPECT_FALSE(findStr(t, "p"));
  ASSERT_EQ(uTrue, setStr(t, "p", "3", &after));
  EXPECT_EQ(before + 1, after);
}

}  // namespace
