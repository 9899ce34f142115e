// Open hash families: set-up and growth, equal keys, deletion-safe walks,
// element ownership, key copies, statistics, and a model check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "GenOHash.h"

namespace {

// Element whose destruction is counted, to see who owns the objects.
struct Tracked {
  // sAlive counts live objects, so tests can tell whether the table destroys, copies or leaves an
  // element alone.
  static int sAlive;
  xui32 mVal;
  explicit Tracked(xui32 v = 0) : mVal(v) { ++sAlive; }
  Tracked(const Tracked& o) : mVal(o.mVal) { ++sAlive; }
  ~Tracked() { --sAlive; }
};
int Tracked::sAlive = 0;

// The tests show that the P element kind stores caller pointers and destroys their objects, while
// the O kind stores its own copy; U keys are xui32 values and S keys are texts.
typedef GenOHash<GenOHashKeyU, GenOHashElemP, Tracked> TrackedUPHash;
typedef GenOHash<GenOHashKeyS, GenOHashElemO, Tracked> TrackedSOHash;

// Every key lands in bucket 0: one long chain with a known order.
xui32 oneBucket(const void*, xui32, xui32) { return 0; }
// Bucket = key value modulo the count.
xui32 byValue(const void* key, xui32, xui32 n) { return *static_cast<const xui32*>(key) % n; }

// Inserts through a temporary, which works for the O table used here because it stores a copy.
void insertU(GenUIntUOHash& h, xui32 k, xui32 v, Boolean comp = uFalse) {
  GenUInt e(v);
  ASSERT_EQ(uTrue, h.insert(k, &e, comp));
}

// Full walk of a U table: (key, value) pairs in visiting order.
std::vector<std::pair<xui32, xui32>> walkU(GenUIntUOHash& h) {
  // Walks from a fresh rewind, so it always covers the whole table whatever walk was under way
  // before.
  std::vector<std::pair<xui32, xui32>> out;
  h.rewind();
  xui32 k = 0;
  GenUInt* v = nullptr;
  while (h.next(&k, &v) == uTrue) out.emplace_back(k, v->mVal);
  return out;
}

TEST(GenOHash, SetUpDefaultsAndDerivedMasks) {
  // All zeros give 128 buckets, 4 entries per bucket before growth, a step of 127 and the light
  // key function.
  GenUIntUOHash d(0, 0, 0, nullptr);
  EXPECT_EQ(128u, d.numBuckets);
  EXPECT_EQ(4u, d.maxEntriesPerBucket);
  EXPECT_EQ(127u, d.mGrowNum);
  EXPECT_EQ(7u, d.nBits);
  EXPECT_EQ(127u, d.mask);
  EXPECT_EQ(0u, d.numEntries);
  EXPECT_EQ(reinterpret_cast<GenKeyMethodFn>(genKeyFnLight), d.mMethodFn);
  EXPECT_EQ(d.first + 128, d.last);
  EXPECT_EQ(IterBefore, d.iterState.state);
  EXPECT_EQ(&d, d.iterState.parent);

  // nBits is the smallest count with 2^nBits >= n, at least 1, and mask is 2^nBits - 1: 3 gives 2
  // and 3, 257 gives 9 and 511; from 256 buckets on, construction picks the other default
  // function.
  struct Case {
    xui32 n, nBits, mask;
    GenKeyMethodFn fn;
  } cases[] = {{1, 1, 1, genKeyFnLight},   {2, 1, 1, genKeyFnLight},   {3, 2, 3, genKeyFnLight},
               {255, 8, 255, genKeyFnLight}, {256, 8, 255, genKeyFnDefBelow16Byte},
               {257, 9, 511, genKeyFnDefBelow16Byte}};
  for (const Case& c : cases) {
    GenUIntUPHash h(c.n, 2, 5, nullptr);
    EXPECT_EQ(c.n, h.numBuckets) << c.n;
    EXPECT_EQ(c.nBits, h.nBits) << c.n;
    EXPECT_EQ(c.mask, h.mask) << c.n;
    EXPECT_EQ(c.fn, h.mMethodFn) << c.n;
    EXPECT_EQ(2u, h.maxEntriesPerBucket);
    EXPECT_EQ(5u, h.mGrowNum);
  }
  // A key function given by the caller is kept as it is.
  GenStrSOHash own(10, 0, 0, byValue);
  EXPECT_EQ(reinterpret_cast<GenKeyMethodFn>(byValue), own.mMethodFn);
}

TEST(GenOHash, LinearGrowthAtTheLoadLimitKeepsTheLightFunction) {
  GenUIntUOHash h(0, 0, 0, nullptr);
  std::vector<GenUInt*> addrs;
  for (xui32 i = 1; i <= 512; ++i) insertU(h, i, i * 10);
  EXPECT_EQ(128u, h.numBuckets);
  GenUInt* before = nullptr;
  ASSERT_EQ(uTrue, h.lookup(77, &before));
  // The limit is 128 * 4 = 512 entries; entry 513 grows the table by 127 to 255 buckets, giving 8
  // bits.
  insertU(h, 513, 5130);
  EXPECT_EQ(255u, h.numBuckets);
  EXPECT_EQ(8u, h.nBits);
  EXPECT_EQ(h.first + 255, h.last);
  GenUInt* after = nullptr;
  ASSERT_EQ(uTrue, h.lookup(77, &after));
  EXPECT_EQ(before, after) << "growth re-links entries without moving them";
  // The new limit is 255 * 4 = 1020, so entry 1021 grows the table again, to 255 + 127 = 382.
  for (xui32 i = 514; i <= 1020; ++i) insertU(h, i, i * 10);
  EXPECT_EQ(255u, h.numBuckets);
  insertU(h, 1021, 10210);
  EXPECT_EQ(382u, h.numBuckets);
  // Growth keeps the function chosen at set-up, even past 256 buckets.
  EXPECT_EQ(reinterpret_cast<GenKeyMethodFn>(genKeyFnLight), h.mMethodFn);
  for (xui32 i = 1; i <= 1021; ++i) {
    GenUInt* v = nullptr;
    ASSERT_EQ(uTrue, h.lookup(i, &v)) << i;
    EXPECT_EQ(i * 10, v->mVal);
    // Each key hashes with the light function over the current bucket count of 382.
    EXPECT_EQ(h.keyHash(i), genKeyFnLight(&i, 4, 382));
  }
  EXPECT_EQ(1021u, h.numEntries);
  EXPECT_EQ(1021u, walkU(h).size());
}

TEST(GenOHash, RefusedInsertAtThresholdStillGrowsAndRestartsTheWalk) {
  // 2 buckets with 1 entry each is a limit of 2 entries, with a step of 3.
  GenUIntUOHash h(2, 1, 3, byValue);
  insertU(h, 0, 100);
  insertU(h, 1, 101);
  h.rewindKey(1);
  xui32 k = 0;
  GenUInt* v = nullptr;
  ASSERT_EQ(uTrue, h.next(&k, &v));
  EXPECT_EQ(IterDuring, h.iterState.state);
  GenUInt dup(999);
  // The key is already held, so the compVal insert is refused, yet it has already grown the table
  // (2 + 3 = 5) and reset the walk.
  EXPECT_EQ(uFalse, h.insert(1, &dup, uTrue));
  EXPECT_EQ(5u, h.numBuckets);
  EXPECT_EQ(2u, h.numEntries);
  EXPECT_EQ(IterBefore, h.iterState.state);
  EXPECT_EQ(uFalse, h.iterState.onKey);
  // The walk is now a full walk from the start: both entries come.
  std::set<xui32> seen;
  while (h.next(&k, &v) == uTrue) seen.insert(k);
  EXPECT_EQ((std::set<xui32>{0, 1}), seen);
}

TEST(GenOHash, EqualKeysReverseAtEachGrowth) {
  // A single bucket holds 2 entries; the key function maps 7 to that bucket, and each growth adds
  // one bucket.
  GenUIntUOHash h(1, 2, 1, byValue);
  insertU(h, 7, 1);
  // Equal keys are all kept, and lookup finds the newest one first.
  insertU(h, 7, 2);
  EXPECT_EQ(2u, h.numEntries);
  GenUInt* v = nullptr;
  ASSERT_EQ(uTrue, h.lookup(7, &v));
  EXPECT_EQ(2u, v->mVal);
  // Each growth re-links the chain in reverse order, so lookup alternates between the two values.
  h.grow();
  ASSERT_EQ(uTrue, h.lookup(7, &v));
  EXPECT_EQ(1u, v->mVal);
  h.grow();
  ASSERT_EQ(uTrue, h.lookup(7, &v));
  EXPECT_EQ(2u, v->mVal);
  GenUInt keep(55);
  GenUInt* p = &keep;
  // A missed lookup leaves the caller's pointer untouched.
  EXPECT_EQ(uFalse, h.lookup(8, &p));
  EXPECT_EQ(&keep, p);
}

TEST(GenOHash, FullWalkDeletingTheCurrentEntryVisitsEveryOtherOnce) {
  // One long chain and a spread table, deleting every entry or every second.
  for (GenKeyMethodFn fn : {oneBucket, byValue}) {
    // The cases are every entry, every second and every third, tried both on a single 40-entry
    // chain and on 7 buckets; the load limit of 700 keeps the table from growing.
    for (int every : {1, 2, 3}) {
      GenUIntUOHash h(7, 100, 0, fn);
      for (xui32 i = 0; i < 40; ++i) insertU(h, i, i + 1000);
      std::multiset<xui32> seen;
      std::set<xui32> deleted;
      h.rewind();
      xui32 k = 0;
      GenUInt* v = nullptr;
      int n = 0;
      while (h.next(&k, &v) == uTrue) {
        seen.insert(k);
        EXPECT_EQ(k + 1000, v->mVal);
        if (n++ % every == 0) {
          GenUInt copy(*v);
          // Deleting the entry the walk stands on moves the walk to the next entry and marks it as
          // already reached, or ends the walk if none is left.
          ASSERT_EQ(uTrue, h.deleteObj(k, &copy, uTrue, nullptr));
          EXPECT_EQ(uTrue, h.iterState.thereAlready == uTrue || h.iterState.state == IterAfter);
          deleted.insert(k);
        }
      }
      EXPECT_EQ(40u, seen.size()) << "every=" << every;
      for (xui32 i = 0; i < 40; ++i) EXPECT_EQ(1u, seen.count(i)) << i;
      EXPECT_EQ(40u - deleted.size(), h.numEntries);
      for (xui32 i = 0; i < 40; ++i) {
        GenUInt* f = nullptr;
        EXPECT_EQ(deleted.count(i) ? uFalse : uTrue, h.lookup(i, &f)) << i;
      }
    }
  }
}

TEST(GenOHash, KeyWalkOnlyEqualKeysAndDeletionMovesToTheNextEqual) {
  // Inserts go to the head of the chain, so with a single bucket the chain order is newest first.
  GenUIntUOHash h(1, 100, 0, oneBucket);
  // Chain from the head: 5/4, 9/3, 5/2, 5/1, 9/0.
  insertU(h, 9, 0);
  insertU(h, 5, 1);
  insertU(h, 5, 2);
  insertU(h, 9, 3);
  insertU(h, 5, 4);
  // A key walk returns only the entries whose key equals 5.
  h.rewindKey(5);
  xui32 k = 0;
  GenUInt* v = nullptr;
  ASSERT_EQ(uTrue, h.next(&k, &v));
  EXPECT_EQ(4u, v->mVal);
  GenUInt four(4);
  // The deleted entry is current, so the walk moves to the next 5 and skips the 9 in between.
  ASSERT_EQ(uTrue, h.deleteObj(5, &four, uTrue, nullptr));
  ASSERT_EQ(uTrue, h.next(&k, &v));
  EXPECT_EQ(5u, k);
  EXPECT_EQ(2u, v->mVal);
  ASSERT_EQ(uTrue, h.next(&k, &v));
  EXPECT_EQ(1u, v->mVal);
  GenUInt one(1);
  // No 5 follows the deleted entry, so the walk ends at once.
  ASSERT_EQ(uTrue, h.deleteObj(5, &one, uTrue, nullptr));
  EXPECT_EQ(IterAfter, h.iterState.state);
  EXPECT_EQ(uFalse, h.next(&k, &v));

  // A key walk whose bucket holds only other keys ends at once.
  h.rewindKey(77);
  EXPECT_EQ(uFalse, h.next(&k, &v));
  EXPECT_EQ(IterAfter, h.iterState.state);
  // An empty bucket ends the walk with no current entry.
  GenUIntUOHash spread(4, 4, 0, byValue);
  insertU(spread, 1, 1);
  spread.rewindKey(2);
  EXPECT_EQ(uFalse, spread.next(&k, &v));
  EXPECT_EQ(nullptr, spread.iterState.entry);
}

TEST(GenOHash, GrowthDuringAKeyWalkRestartsAsAFullWalk) {
  // 2 buckets with 2 entries each is a limit of 4 entries, with a step of 2.
  GenUIntUOHash h(2, 2, 2, byValue);
  insertU(h, 1, 10);
  insertU(h, 3, 30);
  insertU(h, 2, 20);
  h.rewindKey(1);
  xui32 k = 0;
  GenUInt* v = nullptr;
  ASSERT_EQ(uTrue, h.next(&k, &v));
  EXPECT_EQ(1u, k);
  insertU(h, 4, 40);
  // A fifth entry passes the limit of 4, so the table grows to 4 buckets.
  insertU(h, 5, 50);  // 5 > 2 * 2: grows
  EXPECT_EQ(4u, h.numBuckets);
  std::set<xui32> seen;
  while (h.next(&k, &v) == uTrue) seen.insert(k);
  EXPECT_EQ((std::set<xui32>{1, 2, 3, 4, 5}), seen);
}

TEST(GenOHash, EmptyTableStepsAndWalkWithoutRewind) {
  // A new table's walk state starts before the first entry, so next works without a rewind.
  GenUIntUOHash h;
  xui32 k = 0;
  GenUInt* v = nullptr;
  EXPECT_EQ(uFalse, h.next(&k, &v));
  EXPECT_EQ(IterAfter, h.iterState.state);
  insertU(h, 1, 1);
  // The walk ended on the empty table, and inserting does not restart it.
  EXPECT_EQ(uFalse, h.next(&k, &v)) << "an ended walk stays ended until it is armed again";
  h.rewind();
  EXPECT_EQ(uTrue, h.next(&k, &v));

  GenUIntUOHash fresh;
  insertU(fresh, 3, 33);
  // A null key pointer is accepted, and only the value is returned.
  ASSERT_EQ(uTrue, fresh.next(nullptr, &v));
  EXPECT_EQ(33u, v->mVal);
  EXPECT_EQ(uFalse, fresh.next(nullptr, &v));
}

TEST(GenOHash, AdvanceWithForceMovesOnAndKeepsTheMark) {
  // Four inserts into one bucket give the chain 3, 2, 1, 0 from the head.
  GenUIntUOHash h(1, 10, 0, oneBucket);
  for (xui32 i = 0; i < 4; ++i) insertU(h, i, i);  // chain 3, 2, 1, 0
  h.rewind();
  // advance(uFalse) moves from the before state to the first entry.
  ASSERT_EQ(uTrue, h.iterState.advance(uFalse));
  EXPECT_EQ(3u, h.iterState.entry->key);
  GenUInt three(3);
  // Deleting the current entry moves the walk to 2 and sets thereAlready, so the next plain step
  // returns 2 again instead of skipping it.
  ASSERT_EQ(uTrue, h.deleteObj(3, &three, uFalse, nullptr));
  EXPECT_EQ(2u, h.iterState.entry->key);
  EXPECT_EQ(uTrue, h.iterState.thereAlready);
  // advance(uTrue) moves on even though the mark is set, and the mark stays set.
  ASSERT_EQ(uTrue, h.iterState.advance(uTrue));
  EXPECT_EQ(1u, h.iterState.entry->key);
  EXPECT_EQ(uTrue, h.iterState.thereAlready);
  // With the mark set, a plain advance clears it and stays on the same entry.
  ASSERT_EQ(uTrue, h.iterState.advance(uFalse));
  EXPECT_EQ(1u, h.iterState.entry->key) << "the kept mark reports the same entry again";
  EXPECT_EQ(uFalse, h.iterState.thereAlready);

  // avoid on an entry that is not the current one does nothing.
  GenUIntUOHashEntry* cur = h.iterState.entry;
  // avoid moves the walk only when it is given the current entry.
  h.iterState.avoid(h.first[0]);
  EXPECT_EQ(cur, h.iterState.entry);
  EXPECT_EQ(uFalse, h.iterState.thereAlready);
}

TEST(GenOHash, DeleteMatchingAndErrorTexts) {
  // A load limit of 0 is replaced by the default, so the table holds both values of key 1 in one
  // bucket.
  GenUIntUOHash h(8, 0, 0, byValue);
  insertU(h, 1, 10);
  insertU(h, 1, 11);
  genErrSet("before");
  GenUInt x(12);
  // compVal uTrue needs a stored value equal to 12, which is not there, so the delete fails with
  // the key text.
  EXPECT_EQ(uFalse, h.deleteObj(1, &x, uTrue, nullptr));
  EXPECT_STREQ("No Data exist for the key", errorData.string);
  EXPECT_EQ(uFalse, h.deleteObj(2, &x, uFalse, nullptr));
  EXPECT_STREQ("No Data exist for the key", errorData.string);
  // Called with the stored value first and the given value second; it matches on parity, so odd 1
  // removes 11, the newer entry, which the chain reaches first.
  auto anyOdd = [](GenUInt* a, GenUInt* b) -> Boolean { return (b->mVal % 2) == (a->mVal % 2) ? uTrue : uFalse; };
  GenUInt odd(1);
  ASSERT_EQ(uTrue, h.deleteObj(1, &odd, uTrue, anyOdd));
  GenUInt* v = nullptr;
  ASSERT_EQ(uTrue, h.lookup(1, &v));
  EXPECT_EQ(10u, v->mVal);
  // With compVal uFalse the key alone decides, so the remaining entry of key 1 goes.
  ASSERT_EQ(uTrue, h.deleteObj(1, &x, uFalse, nullptr)) << "without compVal the key alone matches";
  EXPECT_EQ(0u, h.numEntries);

  // P tables: no text on a miss; with compVal only the same pointer matches.
  GenUIntUPHash p(8, 0, 0, byValue);
  GenUInt* a = new GenUInt(1);
  GenUInt* b = new GenUInt(1);
  ASSERT_EQ(uTrue, p.insert(4, &a, uFalse));
  ASSERT_EQ(uTrue, p.insert(4, &b, uFalse));
  genErrSet("untouched");
  GenUInt other(1);
  GenUInt* otherPtr = &other;
  // In a P table compVal compares pointers, so a different object with the same value does not
  // match.
  EXPECT_EQ(uFalse, p.deletePtr(4, &otherPtr, uTrue, nullptr));
  EXPECT_EQ(uFalse, p.deletePtr(5, &a, uFalse, nullptr));
  // Misses in a P table leave the error text as it was.
  EXPECT_STREQ("untouched", errorData.string);
  // deletePtrOnly removes the entry but leaves the object to the caller.
  ASSERT_EQ(uTrue, p.deletePtrOnly(4, &a, uTrue, nullptr));
  EXPECT_EQ(1u, a->mVal) << "deletePtrOnly leaves the object to the caller";
  delete a;
  GenUInt* found = nullptr;
  ASSERT_EQ(uTrue, p.lookup(4, &found));
  EXPECT_EQ(b, found);
  ASSERT_EQ(uTrue, p.deletePtr(4, &b, uTrue, nullptr));  // destroys b
  EXPECT_EQ(0u, p.numEntries);
}

TEST(GenOHash, GenStrCopiesAndComparesAllBytes) {
  // GenStr values are copied and compared over their whole buffer, not up to the terminator.
  GenStrUOHash h(4, 0, 0, byValue);
  GenStr s;
  strcpy(s.mVal, "abc");
  s.mVal[200] = 'z';  // beyond the terminator
  ASSERT_EQ(uTrue, h.insert(3, &s, uFalse));
  GenStr* in = nullptr;
  ASSERT_EQ(uTrue, h.lookup(3, &in));
  EXPECT_EQ('z', in->mVal[200]);
  GenStr same;
  strcpy(same.mVal, "abc");
  // The two texts agree up to the terminator but differ at byte 200, so they do not match.
  EXPECT_EQ(uFalse, h.deleteObj(3, &same, uTrue, nullptr));
  same.mVal[200] = 'z';
  EXPECT_EQ(uTrue, h.deleteObj(3, &same, uTrue, nullptr));
  EXPECT_EQ(0u, h.numEntries);
}

TEST(GenOHash, PointerTablesOwnTheirObjects) {
  // sAlive is a static shared with the other tests, so it is reset here.
  Tracked::sAlive = 0;
  {
    TrackedUPHash h(4, 0, 0, byValue);
    for (xui32 i = 0; i < 10; ++i) {
      Tracked* t = new Tracked(i);
      ASSERT_EQ(uTrue, h.insert(i, &t, uFalse));
    }
    Tracked* none = nullptr;
    // A null pointer is stored like any other, and it is skipped when objects are destroyed.
    ASSERT_EQ(uTrue, h.insert(99, &none, uFalse));  // null objects are passed over
    EXPECT_EQ(10, Tracked::sAlive);
    Tracked* t3 = nullptr;
    ASSERT_EQ(uTrue, h.lookup(3, &t3));
    // deletePtr destroys the object as it removes the entry.
    ASSERT_EQ(uTrue, h.deletePtr(3, &t3, uFalse, nullptr));
    EXPECT_EQ(9, Tracked::sAlive);
    ASSERT_EQ(uTrue, h.deletePtr(99, &none, uFalse, nullptr));
  }
  EXPECT_EQ(0, Tracked::sAlive) << "the destructor destroys the objects";

  std::vector<Tracked*> kept;
  {
    TrackedUPHash h;
    for (xui32 i = 0; i < 5; ++i) {
      kept.push_back(new Tracked(i));
      ASSERT_EQ(uTrue, h.insert(i, &kept.back(), uFalse));
    }
    // freePtrOnly empties the table without destroying the objects and keeps its 128 buckets.
    h.freePtrOnly();
    EXPECT_EQ(0u, h.numEntries);
    EXPECT_EQ(128u, h.numBuckets);
  }
  EXPECT_EQ(5, Tracked::sAlive);
  for (Tracked* t : kept) delete t;
  EXPECT_EQ(0, Tracked::sAlive);

  {
    // An O table stores its own copy of the element, so the caller's object and the copy are both
    // alive.
    TrackedSOHash o(4, 0, 0, nullptr);
    char k[8] = "key";
    Tracked t(1);
    ASSERT_EQ(uTrue, o.insert(k, &t, uFalse));
    EXPECT_EQ(2, Tracked::sAlive) << "an O table holds its own copy";
    // freeMember destroys the stored copies, and the table can be used again afterwards.
    o.freeMember();
    EXPECT_EQ(1, Tracked::sAlive);
    ASSERT_EQ(uTrue, o.insert(k, &t, uFalse));
  }
  EXPECT_EQ(0, Tracked::sAlive);

  GenStringUPHash s;
  GenString* str = new GenString("owned text");
  ASSERT_EQ(uTrue, s.insert(1, &str, uFalse));
  // freePtr destroys each stored object.
  s.freePtr();  // releases the object and its text (ASan checks the leak)
  EXPECT_EQ(0u, s.numEntries);
}

TEST(GenOHash, TextKeysAreCopiedByTheTableAndTheIterator) {
  // The table stores its own copy of every text key, so buf can be reused on each pass.
  GenUIntSOHash h;
  char buf[32];
  for (xui32 i = 0; i < 20; ++i) {
    snprintf(buf, sizeof(buf), "key-%u", i % 5);
    GenUInt v(i);
    ASSERT_EQ(uTrue, h.insert(buf, &v, uFalse));
  }
  // Overwriting buf after insertion must not change any stored key.
  memset(buf, 'x', sizeof(buf) - 1);  // the caller's text may change at once
  buf[31] = '\0';
  strcpy(buf, "key-2");
  // rewindKey also copies the text, so changing buf to key-3 afterwards leaves the walk on key-2.
  h.rewindKey(buf);
  strcpy(buf, "key-3");
  std::vector<xui32> vals;
  char* k = nullptr;
  GenUInt* v = nullptr;
  while (h.next(&k, &v) == uTrue) {
    EXPECT_STREQ("key-2", k);
    EXPECT_NE(buf, k);
    vals.push_back(v->mVal);
  }
  // key-2 was inserted for i = 2, 7, 12, 17, and the chain returns the newest first.
  EXPECT_EQ((std::vector<xui32>{17, 12, 7, 2}), vals);
  EXPECT_EQ(uTrue, GenUIntSOHash::keyEqual(buf, buf));
  char other[] = "key-3";
  EXPECT_EQ(uTrue, GenUIntSOHash::keyEqual(buf, other));
  EXPECT_EQ(uFalse, GenUIntSOHash::keyEqual(buf, nullptr));
  // The key hash is the light function over the text length (5 for key-3) and the default 128
  // buckets.
  EXPECT_EQ(h.keyHash(buf), genKeyFnLight("key-3", 5, 128));

  char* copy = nullptr;
  // keyMAssign allocates a copy of the text, keyDelete releases it and accepts null, and keyAssign
  // only copies the pointer.
  GenUIntSOHash::keyMAssign(&copy, buf);
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(buf, copy);
  EXPECT_STREQ("key-3", copy);
  GenUIntSOHash::keyDelete(copy);
  GenUIntSOHash::keyDelete(nullptr);
  char* alias = nullptr;
  GenUIntSOHash::keyAssign(&alias, buf);
  EXPECT_EQ(buf, alias);

  // compVal refuses an equal text, also through a different pointer.
  GenUInt dup(0);
  char again[] = "key-0";
  // compVal refuses an existing text key even when it comes through a different buffer.
  EXPECT_EQ(uFalse, h.insert(again, &dup, uTrue));
  // Deleting by text (any value of "key-3"), then re-arming key walks.
  GenUInt ignored(0);
  // With compVal uFalse one entry of key-3 is deleted, leaving 20 - 1 = 19 entries.
  ASSERT_EQ(uTrue, h.deleteObj(buf, &ignored, uFalse, nullptr));
  char k2[] = "key-2";
  // Arming key walks one after another replaces the earlier walk; a final rewind turns it into a
  // full walk.
  h.rewindKey(k2);
  h.rewindKey(again);
  h.rewind();
  int n = 0;
  while (h.next(nullptr, &v) == uTrue) ++n;
  EXPECT_EQ(19, n);
  // A null text key is refused.
  EXPECT_EQ(uFalse, h.insert(nullptr, &dup, uFalse)) << "a null text key is refused";
}

TEST(GenOHash, ClearingEndsAWalkThatStoodOnAnEntry) {
  GenStringSPHash h;
  for (int i = 0; i < 6; ++i) {
    char k[16];
    snprintf(k, sizeof(k), "k%d", i);
    GenString* s = new GenString(k);
    ASSERT_EQ(uTrue, h.insert(k, &s, uFalse));
  }
  char* k = nullptr;
  GenString* s = nullptr;
  h.rewind();
  ASSERT_EQ(uTrue, h.next(&k, &s));
  // Clearing the table while the walk stands on an entry ends that walk.
  h.freePtr();
  EXPECT_EQ(0u, h.numEntries);
  char nk[] = "new";
  GenString* ns = new GenString("new");
  ASSERT_EQ(uTrue, h.insert(nk, &ns, uFalse));
  // The walk stays ended after a new insert until it is armed again.
  EXPECT_EQ(uFalse, h.next(&k, &s)) << "no step reads a released entry";
  h.rewind();
  ASSERT_EQ(uTrue, h.next(&k, &s));
  EXPECT_STREQ("new", s->val);
}

TEST(GenOHash, CheckBucketsReportsChainLengths) {
  GenUIntUOHash empty;
  genErrSet("x");
  // checkBuckets writes its report into errorData: bucket count, entries held, empty buckets, mean
  // and longest chain, then chain counts by length bands.
  empty.checkBuckets();
  EXPECT_STREQ("bkt128 Hold:0 zero:128 mean:0 max:0 <5:0 <9:0 <13:0 <17:0 >=17:0", errorData.string);
  EXPECT_EQ(0u, empty.numEntries);

  // byValue over 10 buckets: bucket b holds the keys b, b+10, ...; lengths
  // 1, 4, 5, 9, 13, 17 in buckets 0..5, the rest empty.
  GenUIntUOHash h(10, 100, 0, byValue);
  // 49 entries in 6 buckets: the mean counts only non-empty buckets, 49 / 6 gives 8, and the bands
  // are <5 for lengths 1 and 4, <9 for 5, <13 for 9, <17 for 13 and >=17 for 17; 4 buckets are
  // empty.
  const xui32 lens[] = {1, 4, 5, 9, 13, 17};
  xui32 total = 0;
  for (xui32 b = 0; b < 6; ++b)
    for (xui32 j = 0; j < lens[b]; ++j, ++total) insertU(h, b + 10 * j, 0);
  h.checkBuckets();
  EXPECT_STREQ("bkt10 Hold:49 zero:4 mean:8 max:17 <5:2 <9:1 <13:1 <17:1 >=17:1", errorData.string);
  EXPECT_EQ(49u, total);
}

// Random inserts, lookups and deletes against std::unordered_multimap, with
// walks compared as multisets and growth along the way.
TEST(GenOHash, ModelCheckAgainstUnorderedMultimap) {
  // A fixed seed makes any failure repeat, and both the default and the byValue key function are
  // tried.
  std::mt19937 rng(20240611);
  for (GenKeyMethodFn fn : {static_cast<GenKeyMethodFn>(nullptr), static_cast<GenKeyMethodFn>(byValue)}) {
    // 3 buckets, 2 entries each and a step of 5, so growth happens often during the run.
    GenUIntUOHash h(3, 2, 5, fn);
    std::unordered_multimap<xui32, xui32> model;
    for (int step = 0; step < 4000; ++step) {
      xui32 key = rng() % 300;
      int op = static_cast<int>(rng() % 10);
      if (op < 5) {
        xui32 val = rng();
        GenUInt v(val);
        Boolean comp = (rng() % 4 == 0) ? uTrue : uFalse;
        Boolean held = model.count(key) ? uTrue : uFalse;
        Boolean r = h.insert(key, &v, comp);
        // A compVal insert is refused only when the key is already held; otherwise every insert
        // succeeds, even for a duplicate key.
        ASSERT_EQ((comp == uTrue && held == uTrue) ? uFalse : uTrue, r);
        if (r == uTrue) model.emplace(key, val);
      } else if (op < 8) {
        auto range = model.equal_range(key);
        if (range.first == range.second) {
          GenUInt v(0);
          ASSERT_EQ(uFalse, h.deleteObj(key, &v, uFalse, nullptr));
        } else {
          // Delete one particular value of that key.
          size_t n = std::distance(range.first, range.second);
          // A random value of that key is chosen, so the compVal delete has to remove that exact
          // entry.
          auto it = range.first;
          std::advance(it, rng() % n);
          GenUInt v(it->second);
          ASSERT_EQ(uTrue, h.deleteObj(key, &v, uTrue, nullptr));
          model.erase(it);
        }
      } else {
        GenUInt* v = nullptr;
        ASSERT_EQ(model.count(key) ? uTrue : uFalse, h.lookup(key, &v));
        if (v != nullptr) {
          auto range = model.equal_range(key);
          bool present = false;
          for (auto it = range.first; it != range.second; ++it) present |= it->second == v->mVal;
          EXPECT_TRUE(present);
        }
      }
      ASSERT_EQ(model.size(), h.numEntries);
      // The load limit holds after every step, so growth has kept up with the inserts.
      ASSERT_LE(h.numEntries, h.numBuckets * h.maxEntriesPerBucket);
      if (step % 500 == 0 || step == 3999) {
        auto walked = walkU(h);
        std::multiset<std::pair<xui32, xui32>> a(walked.begin(), walked.end()), b(model.begin(), model.end());
        ASSERT_EQ(b, a);
        // A key walk returns exactly the values of that key.
        std::multiset<xui32> want, got;
        auto range = model.equal_range(key);
        for (auto it = range.first; it != range.second; ++it) want.insert(it->second);
        // The key walk uses the last drawn key, which may be absent, in which case both sets stay
        // empty.
        h.rewindKey(key);
        xui32 k = 0;
        GenUInt* v = nullptr;
        while (h.next(&k, &v) == uTrue) {
          EXPECT_EQ(key, k);
          got.insert(v->mVal);
        }
        // The walk must also place every entry in the chain that keyHash names for its key.
        ASSERT_EQ(want, got);
        // Every entry sits in the chain its key function names.
        for (xui32 bkt = 0; bkt < h.numBuckets; ++bkt)
          for (auto* e = h.first[bkt]; e != nullptr; e = e->chain) ASSERT_EQ(bkt, h.keyHash(e->key));
      }
    }
  }
}

}  // namespace
