// Owned text, value lists, object and pointer lists, chained hash.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "GenList.h"

namespace {

template <class L>
std::vector<xui32> valuesOf(L& l) {
  std::vector<xui32> out;
  // Walks head to nil through cdr, collecting each cell's value.
  for (auto* c = l.head; c != nullptr; c = c->cdr) out.push_back(c->car.mVal);
  return out;
}

// Passed to insert and sort. With this predicate the test expects ascending order from both.
Boolean greater(GenUInt* a, GenUInt* b) { return a->mVal > b->mVal ? uTrue : uFalse; }
Boolean equalVal(GenUInt* a, GenUInt* b) { return a->mVal == b->mVal ? uTrue : uFalse; }

TEST(GenUIntList, StackAndQueue) {
  GenUIntList l;
  GenUInt out(77);
  // Popping an empty list fails and leaves the output value untouched.
  EXPECT_EQ(uFalse, l.mPop(&out));
  EXPECT_EQ(77u, out.mVal);
  for (xui32 v : {1u, 2u}) {
    GenUInt x(v);
    // mPush adds at the head and mEndPush at the tail, so the pops yield 2, 1, 3.
    l.mPush(&x);
  }
  GenUInt x3(3);
  l.mEndPush(&x3);
  EXPECT_EQ(3, l.mLength);
  std::vector<xui32> got;
  while (l.mPop(&out) == uTrue) got.push_back(out.mVal);
  EXPECT_EQ((std::vector<xui32>{2, 1, 3}), got);
  EXPECT_EQ(0, l.mLength);
  // Draining the list must also reset the tail, or a later mEndPush would link onto a freed cell.
  EXPECT_EQ(nullptr, l.mTail);
  l.mEndPush(&x3);
  // mFree releases the remaining cells and clears the head.
  l.mFree();
  EXPECT_EQ(nullptr, l.mHead);
}

TEST(GenOList, OrderedInsertSortAndDelete) {
  GenUIntOList l;
  for (xui32 v : {1u, 3u, 5u}) {
    GenUInt x(v);
    l.endPush(&x);
  }
  GenUInt three(3);
  ASSERT_EQ(uTrue, l.insert(&three, greater));
  EXPECT_EQ((std::vector<xui32>{1, 3, 3, 5}), valuesOf(l));
  GenUInt nine(9), zero(0);
  // Ordered insert updates both ends: 9 becomes the tail and 0 the head.
  l.insert(&nine, greater);
  l.insert(&zero, greater);
  EXPECT_EQ(9u, l.tail->car.mVal);
  EXPECT_EQ(0u, l.head->car.mVal);
  EXPECT_EQ(6, l.length);

  GenUIntOList s;
  for (xui32 v : {5u, 1u, 3u}) {
    GenUInt x(v);
    s.endPush(&x);
  }
  s.sort(greater);
  EXPECT_EQ((std::vector<xui32>{1, 3, 5}), valuesOf(s));
  EXPECT_EQ(5u, s.tail->car.mVal);

  // deleteObj removes every matching cell, here both 3s.
  ASSERT_EQ(uTrue, l.deleteObj(&three, equalVal));
  EXPECT_EQ((std::vector<xui32>{0, 1, 5, 9}), valuesOf(l));
  // Deleting the last cell must move the tail back to 5.
  ASSERT_EQ(uTrue, l.deleteObj(&nine, equalVal));  // the tail goes
  EXPECT_EQ(5u, l.tail->car.mVal);
  EXPECT_EQ(uFalse, l.deleteObj(&nine, equalVal));
  GenUInt one(1);
  l.endPush(&one);
  // deleteFirstMatch removes only the earlier 1, keeping the one just appended at the end.
  ASSERT_EQ(uTrue, l.deleteFirstMatch(&one, equalVal));
  EXPECT_EQ((std::vector<xui32>{0, 5, 1}), valuesOf(l));
  EXPECT_EQ(3, l.length);
  GenUIntOList empty;
  EXPECT_EQ(uFalse, empty.deleteObj(&one, equalVal));
}

TEST(GenOList, NthPopAndAppend) {
  GenUIntOList l;
  GenUInt out(42);
  EXPECT_EQ(uFalse, l.pop(&out));
  EXPECT_EQ(42u, out.mVal);
  GenUIntOList* two = new GenUIntOList;
  for (xui32 v : {7u, 8u}) {
    GenUInt x(v);
    two->endPush(&x);
  }
  // appendHead puts the other list's cells in front and deletes the other list object. Its tail
  // becomes this list's tail when this list is empty.
  l.appendHead(two);  // deletes `two`
  EXPECT_EQ(8u, l.tail->car.mVal);
  GenUInt nine(9);
  l.endPush(&nine);
  EXPECT_EQ((std::vector<xui32>{7, 8, 9}), valuesOf(l));
  GenUInt* p = nullptr;
  // nth is zero-based. -1 and the length (3) are both out of range.
  EXPECT_EQ(uFalse, l.nth(&p, -1));
  EXPECT_EQ(uFalse, l.nth(&p, 3));
  ASSERT_EQ(uTrue, l.nth(&p, 2));
  EXPECT_EQ(9u, p->mVal);

  GenUIntOList* tailPart = new GenUIntOList;
  GenUInt ten(10);
  tailPart->push(&ten);
  // append links the cells after the tail. Empty lists passed to append or appendHead are deleted
  // without changing the contents, and null is ignored.
  l.append(tailPart);
  l.append(new GenUIntOList);  // an empty list is deleted the same way
  l.appendHead(new GenUIntOList);
  l.append(nullptr);
  EXPECT_EQ((std::vector<xui32>{7, 8, 9, 10}), valuesOf(l));
  EXPECT_EQ(4, l.length);
  EXPECT_EQ(10u, l.tail->car.mVal);
  ASSERT_EQ(uTrue, l.pop(&out));
  EXPECT_EQ(7u, out.mVal);
  // carEqual compares values, and carAssign copies the value into the first argument.
  EXPECT_EQ(uTrue, GenUIntOList::carEqual(p, p));
  EXPECT_EQ(uFalse, GenUIntOList::carEqual(p, &out));
  GenUIntOList::carAssign(&out, p);
  EXPECT_EQ(9u, out.mVal);
}

TEST(GenOList, StringListTakesTextsOver) {
  GenStringOList l;
  {
    GenString a("alpha");
    // The list keeps the text pointer itself. val is cleared so the GenString destructor will not
    // free text the list now holds.
    l.push(&a);
    a.val = nullptr;  // the list holds the text now
  }
  GenString b("beta");
  char* text = b.val;
  l.endPush(&b);
  b.val = nullptr;
  EXPECT_EQ(text, l.tail->car.val);  // shared, not copied
  GenString out;
  // pop hands the text over to `out`, which then frees it.
  ASSERT_EQ(uTrue, l.pop(&out));
  EXPECT_STREQ("alpha", out.val);   // handed over, freed by `out`
  EXPECT_EQ(1, l.length);
  // The remaining cell's text is freed with the list (ASan checks both ways).
}

// Counts live instances, so the tests can see which list operations delete the objects they hold.
struct Obj {
  static int alive;
  int v;
  explicit Obj(int x) : v(x) { ++alive; }
  ~Obj() { --alive; }
};
int Obj::alive = 0;
// Same predicate shape as `greater`, so sort yields ascending values.
Boolean objLess(Obj* a, Obj* b) { return a->v > b->v ? uTrue : uFalse; }

std::vector<int> objsOf(GenPList<Obj>& l) {
  std::vector<int> out;
  for (auto* c = l.head; c != nullptr; c = c->cdr) out.push_back(c->car->v);
  return out;
}

TEST(GenPList, OwnershipAndDeletion) {
  Obj::alive = 0;
  {
    GenPList<Obj> l;
    Obj* keep = nullptr;
    EXPECT_EQ(uFalse, l.pop(&keep));
    for (int v : {5, 1, 3, 1}) {
      Obj* o = new Obj(v);
      l.endPush(&o);
    }
    Obj* shared = l.head->cdr->car;  // the first 1
    l.endPush(&shared);              // held twice
    EXPECT_EQ(5, l.length);
    // deletePtr removes every cell holding the pointer but deletes the object once. Four objects
    // drop to three alive.
    ASSERT_EQ(uTrue, l.deletePtr(&shared));  // both cells, object once
    EXPECT_EQ((std::vector<int>{5, 3, 1}), objsOf(l));
    EXPECT_EQ(3, Obj::alive);
    EXPECT_EQ(uFalse, l.deletePtr(&shared));

    l.sort(objLess);
    EXPECT_EQ((std::vector<int>{1, 3, 5}), objsOf(l));
    EXPECT_EQ(5, l.tail->car->v);
    // deleteNth(2) drops the third cell and deletes its object. An index equal to the new length,
    // or -1, fails.
    ASSERT_EQ(uTrue, l.deleteNth(2));
    EXPECT_EQ(3, l.tail->car->v);
    EXPECT_EQ(2, Obj::alive);
    EXPECT_EQ(uFalse, l.deleteNth(2));
    EXPECT_EQ(uFalse, l.deleteNth(-1));

    Obj stackObj(9);
    Obj* sp = &stackObj;
    l.push(&sp);
    // deletePtrOnly unlinks the cell without deleting the object, which is required here because
    // stackObj lives on the stack.
    ASSERT_EQ(uTrue, l.deletePtrOnly(&sp));  // not released
    EXPECT_EQ(3, Obj::alive);

    // pop passes ownership to the caller, who must delete it.
    ASSERT_EQ(uTrue, l.pop(&keep));
    EXPECT_EQ(1, keep->v);
    delete keep;
    Obj* n = nullptr;
    EXPECT_EQ(uFalse, l.nth(&n, 1));
    ASSERT_EQ(uTrue, l.nth(&n, 0));
    EXPECT_EQ(3, n->v);
    EXPECT_EQ(uTrue, GenPList<Obj>::carEqual(&n, &n));
  }
  // Leaving scope deletes the 3 left in the list and destroys stackObj, bringing the count to 0.
  EXPECT_EQ(0, Obj::alive);  // the destructor released the rest

  // Objects owned elsewhere: free the cells only.
  Obj a(1), b(2);
  GenPList<Obj> borrowed;
  Obj* pa = &a;
  Obj* pb = &b;
  borrowed.push(&pa);
  borrowed.push(&pb);
  // freePtrOnly frees the cells but leaves the objects, which here are stack objects.
  borrowed.freePtrOnly();
  EXPECT_EQ(0, borrowed.length);
  EXPECT_EQ(2, Obj::alive);
}

TEST(GenPList, AppendDeletesTheSecondList) {
  GenPList<Obj> l;
  auto* second = new GenPList<Obj>;
  for (int v : {1, 2}) {
    Obj* o = new Obj(v);
    second->endPush(&o);
  }
  // Both forms of append adopt the cells and delete the passed list object, an empty one included.
  // The objects are released when l is destroyed.
  l.appendHead(second);
  Obj* o3 = new Obj(3);
  l.endPush(&o3);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), objsOf(l));
  auto* third = new GenPList<Obj>;
  Obj* o0 = new Obj(0);
  third->push(&o0);
  l.appendHead(third);
  l.append(new GenPList<Obj>);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), objsOf(l));
  EXPECT_EQ(4, l.length);
}

TEST(GenPList, StringListReleasesTexts) {
  GenStringPList l;
  for (const char* t : {"one", "two"}) {
    GenString* s = new GenString(t);
    l.endPush(&s);
  }
  GenString* s = nullptr;
  // nth returns the pointer held in cell 1 without removing it.
  ASSERT_EQ(uTrue, l.nth(&s, 1));
  EXPECT_STREQ("two", s->val);
  // Destruction frees both strings and their texts (checked by ASan).
}

// ---------------------------------------------------------------------------
TEST(GenUIntHash, GrowsByRechainingAndKeepsEveryKey) {
  // Key length 4 with the default key function and a single bucket. Three inserts are expected to
  // leave 4 buckets with every key still found.
  GenUIntHash h(4, nullptr, 1, 2, 3);
  EXPECT_EQ(&genKeyFnLight, h.mMethodFn);
  for (xui32 k = 0; k < 3; ++k) {
    GenUInt v(k * 10);
    ASSERT_EQ(uTrue, h.mInsert(&k, &v, uTrue));
  }
  EXPECT_EQ(4u, h.mNumBuckets);
  for (xui32 k = 0; k < 3; ++k) {
    GenUInt* out = nullptr;
    ASSERT_EQ(uTrue, h.mLookup(&k, &out));
    EXPECT_EQ(k * 10, out->mVal);
  }
  EXPECT_EQ(3u, h.mNumHoldData);
}

TEST(GenUIntHash, DefaultKeyFunctionByLengthAndChains) {
  struct Case {
    xui32 keyLen, buckets;
    GenKeyMethodFn fn;
  };
  // Default choice: 4-byte keys use Light below 256 buckets, keys up to 16 bytes use Below16 and
  // longer keys use Over16. Zero buckets still yield at least one, and an explicit function is
  // kept.
  const Case cases[] = {{4, 255, genKeyFnLight},           {4, 256, genKeyFnDefBelow16Byte},
                        {5, 10, genKeyFnDefBelow16Byte},   {16, 10, genKeyFnDefBelow16Byte},
                        {17, 10, genKeyFnDefOver16Byte},   {1, 0, genKeyFnLight}};
  for (const Case& c : cases) {
    GenUIntHash h(c.keyLen, nullptr, c.buckets, 4, 0);
    EXPECT_EQ(c.fn, h.mMethodFn) << c.keyLen << "/" << c.buckets;
    EXPECT_GE(h.mNumBuckets, 1u);
  }
  GenUIntHash own(8, genKeyFnSHA1, 10, 4, 0);
  EXPECT_EQ(&genKeyFnSHA1, own.mMethodFn);
}

TEST(GenUIntHash, DuplicatesLengthsAndTexts) {
  GenUIntHash h(8, nullptr, 7, 4, 7);
  GenUInt v1(1), v2(2);
  ASSERT_EQ(uTrue, h.mInsert("abc", 3, &v1, uTrue));
  // With the unique flag, a repeated key is refused. Without it, a second entry is added, and
  // lookup finds the newer one.
  EXPECT_EQ(uFalse, h.mInsert("abc", 3, &v2, uTrue));
  EXPECT_STREQ("same key has already registered", errorData.string);
  ASSERT_EQ(uTrue, h.mInsert("abc", 3, &v2, uFalse));
  GenUInt* out = nullptr;
  ASSERT_EQ(uTrue, h.mLookup("abc", 3, &out));
  EXPECT_EQ(2u, out->mVal);  // the newer entry
  EXPECT_EQ(uFalse, h.mLookup("ab", 2, &out));  // different length
  // Keys longer than the 8-byte key length are refused. Insert and lookup word the error
  // differently.
  EXPECT_EQ(uFalse, h.mInsert("123456789", 9, &v1, uTrue));
  EXPECT_STREQ("too long key len(9)/(8)", errorData.string);
  EXPECT_EQ(uFalse, h.mLookup("123456789", 9, &out));
  EXPECT_STREQ("too long keyLen (9)/(8)", errorData.string);
  EXPECT_EQ(uFalse, h.mDelete("123456789", 9));
  EXPECT_STREQ("too long keyLen (9)/(8)", errorData.string);
  EXPECT_EQ(uFalse, h.mDelete("zz", 2));
  EXPECT_STREQ("not in the hash entry", errorData.string);
  // Deleting "abc" removes the newer entry and exposes the older value 1. That entry is the one
  // counted in mNumHoldData at the end.
  ASSERT_EQ(uTrue, h.mDelete("abc", 3));
  ASSERT_EQ(uTrue, h.mLookup("abc", 3, &out));
  EXPECT_EQ(1u, out->mVal);
  // Fixed-length forms use mKeyLen bytes.
  ASSERT_EQ(uTrue, h.mInsert("ABCDEFGH", &v1, uTrue));
  ASSERT_EQ(uTrue, h.mLookup("ABCDEFGH", &out));
  ASSERT_EQ(uTrue, h.mDelete("ABCDEFGH"));
  EXPECT_EQ(1u, h.mNumHoldData);
}

TEST(GenUIntHash, Iteration) {
  GenUIntHash h(4, nullptr, 5, 100, 0);
  GenUIntHashEntry* e = nullptr;
  // An empty hash's iteration ends at once and sets the entry pointer to null.
  h.mRewind(nullptr);
  EXPECT_EQ(uFalse, h.mNext(&e));
  EXPECT_EQ(nullptr, e);
  std::map<xui32, xui32> want;
  for (xui32 k = 100; k < 140; ++k) {
    GenUInt v(k + 1);
    h.mInsert(&k, &v, uTrue);
    want[k] = k + 1;
  }
  std::map<xui32, xui32> seen;
  h.mRewind(nullptr);
  while (h.mNext(&e) == uTrue) {
    xui32 k;
    memcpy(&k, e->mKey, 4);
    // Stored keys carry a zero byte after the 4 key bytes.
    EXPECT_EQ(0, e->mKey[4]);
    seen[k] = e->mObj.mVal;
  }
  EXPECT_EQ(want, seen);
  // One chain only: every entry of the key's chain, the key among them.
  xui32 key = 117;
  // Rewinding with a key limits iteration to that key's bucket chain. The chain is computed with
  // the same mMethodFn and bucket count.
  h.mRewind(&key);
  bool found = false;
  xui32 chain = h.mMethodFn(&key, 4, h.mNumBuckets);
  while (h.mNext(&e) == uTrue) {
    EXPECT_EQ(chain, h.mMethodFn(e->mKey, 4, h.mNumBuckets));
    found |= (memcmp(e->mKey, &key, 4) == 0);
  }
  EXPECT_TRUE(found);
}

TEST(GenUIntHash, FreeThenInitAndRandomModel) {
  GenUIntHash h(12, nullptr, 3, 2, 5);
  std::map<std::string, xui32> model;
  std::mt19937 rng(17);
  for (int i = 0; i < 3000; ++i) {
    // Keys of 1 to 12 letters drawn from three letters repeat often, so duplicate inserts and hit
    // deletes both occur.
    std::string key(1 + rng() % 12, 'a');
    for (char& c : key) c = static_cast<char>('a' + rng() % 3);
    int op = rng() % 3;
    if (op == 0) {
      GenUInt v(rng());
      Boolean ok = h.mInsert(key.data(), key.size(), &v, uTrue);
      ASSERT_EQ(model.count(key) ? uFalse : uTrue, ok);
      if (ok == uTrue) model[key] = v.mVal;
    } else if (op == 1) {
      ASSERT_EQ(model.count(key) ? uTrue : uFalse, h.mDelete(key.data(), key.size()));
      model.erase(key);
    } else {
      GenUInt* out = nullptr;
      Boolean ok = h.mLookup(key.data(), key.size(), &out);
      ASSERT_EQ(model.count(key) ? uTrue : uFalse, ok);
      if (ok == uTrue) {
        ASSERT_EQ(model[key], out->mVal);
      }
    }
    ASSERT_EQ(model.size(), h.mNumHoldData);
  }
  // Starting from 3 buckets, the hash must have grown.
  EXPECT_GT(h.mNumBuckets, 3u);
  h.mFree();
  EXPECT_EQ(0u, h.mNumHoldData);
  GenUInt v(1);
  // After mFree, inserts are refused until mInit sets the hash up again.
  EXPECT_EQ(uFalse, h.mInsert("x", 1, &v, uTrue));  // freed: refused, no crash
  h.mInit(4, nullptr, 2, 2, 2);
  ASSERT_EQ(uTrue, h.mInsert("x", 1, &v, uTrue));
}

}  // namespace
