// Open hash families: separately chained hash tables keyed by a 32-bit
// integer (U) or by a text (S), holding either a pointer to an element the
// caller handed over (P) or a copy of the element (O).
//
// One definition serves the four families and every element type; the
// instances are aliases:
//   GenUIntUPHash, GenStringUPHash   integer key, element by pointer
//   GenUIntUOHash, GenStrUOHash      integer key, element by value
//   GenUIntSPHash, GenStringSPHash   text key,    element by pointer
//   GenUIntSOHash, GenStrSOHash      text key,    element by value
// each with its entry class (...Entry) and iterator class (...IterState).
//
// The table has one embedded iterator that survives the deletion of the entry
// it stands on: a delete moves it to the following entry first and marks it
// (thereAlready), so the next step reports that entry instead of moving on.
// Growth is linear (mGrowNum buckets at a time), re-links entries without
// moving them and restarts any walk as a full walk from the beginning.
//
// As every member of the generated list families, the members are named
// without the m prefix, apart from mGrowNum and mMethodFn.
#ifndef GENOHASH_H
#define GENOHASH_H

#include <cstring>
#include <new>

#include "GenErr.h"
#include "GenKeyFn.h"
#include "GenList.h"
#include "UType.h"

enum GEN_ITER_STATE : int { IterBefore = 0, IterDuring = 1, IterAfter = 2 };

// ---------------------------------------------------------------------------
// Key policies. Each gives the key type, how an entry stores it, the bytes the
// key function sees, equality and the copy rules.

// U: an unsigned 32-bit integer held in the entry; the key function sees its
// 4 bytes in memory order.
struct GenOHashKeyU {
  typedef xui32 Key;
  static constexpr bool kIsText = false;
  static Key sZero() { return 0; }
  static const void* sBytes(const Key& k) { return &k; }
  static xui32 sLen(const Key&) { return sizeof(Key); }
  static Boolean sEqual(Key a, Key b) { return a == b ? uTrue : uFalse; }
  static void sAssign(Key* to, Key from) { *to = from; }
  static Boolean sMAssign(Key* to, Key from) {
    *to = from;
    return uTrue;
  }
  static void sDelete(Key) {}
};

// S: a NUL-terminated text; tables and iterators keep copies of their own.
struct GenOHashKeyS {
  typedef char* Key;
  static constexpr bool kIsText = true;
  static Key sZero() { return nullptr; }
  static const void* sBytes(const Key& k) { return k; }
  static xui32 sLen(const Key& k) { return static_cast<xui32>(strlen(k)); }
  static Boolean sEqual(const char* a, const char* b) {
    if (a == b) return uTrue;
    if (a == nullptr || b == nullptr) return uFalse;
    return strcmp(a, b) == 0 ? uTrue : uFalse;
  }
  static void sAssign(Key* to, Key from) { *to = from; }
  // A new heap copy of `from`; uFalse (and a null key) without memory.
  static Boolean sMAssign(Key* to, const char* from) {
    *to = nullptr;
    if (from == nullptr) return uFalse;
    size_t n = strlen(from) + 1;
    char* c = new (std::nothrow) char[n];
    if (c == nullptr) return uFalse;
    memcpy(c, from, n);
    *to = c;
    return uTrue;
  }
  static void sDelete(Key k) { delete[] k; }
};

// Element policies. P: the entry holds the caller's object pointer and the
// table owns the object. O: the entry holds a copy of the element.
struct GenOHashElemP {
  static constexpr bool kIsPtr = true;
  template <class T>
  using Held = T*;
  template <class T>
  using Base = T*;  // insert takes the address of the caller's pointer
};
struct GenOHashElemO {
  static constexpr bool kIsPtr = false;
  template <class T>
  using Held = T;
  template <class T>
  using Base = T;  // insert takes the address of the caller's element
};

template <class KP, class EP, class T>
class GenOHash;

// ---------------------------------------------------------------------------
template <class KP, class EP, class T>
class GenOHashEntry {
 public:
  typedef typename KP::Key Key;
  typedef typename EP::template Held<T> Held;
  typedef typename EP::template Base<T> Base;

  Key key;
  Held obj;
  GenOHashEntry* chain;

  // U stores the key, S a new copy of the text (null without memory: the
  // table checks it). P stores the pointer *base, O copies the element.
  GenOHashEntry(Key akey, Base* base, GenOHashEntry* next) : key(KP::sZero()), obj(*base), chain(next) {
    KP::sMAssign(&key, akey);
  }
  // Destroys an O element copy (a member); never releases the key copy,
  // which the table releases.
  ~GenOHashEntry() {}
  GenOHashEntry(const GenOHashEntry&) = delete;
  GenOHashEntry& operator=(const GenOHashEntry&) = delete;
};

// ---------------------------------------------------------------------------
template <class KP, class EP, class T>
class GenOHashIterState {
 public:
  typedef typename KP::Key Key;
  typedef GenOHashEntry<KP, EP, T> Entry;
  typedef GenOHash<KP, EP, T> Table;

  Table* parent;
  GEN_ITER_STATE state;
  Boolean onKey;
  xi32 bucket;
  Key key;
  Boolean thereAlready;
  Entry* entry;

  GenOHashIterState()
      : parent(nullptr), state(IterBefore), onKey(uFalse), bucket(-1), key(KP::sZero()), thereAlready(uFalse),
        entry(nullptr) {}
  ~GenOHashIterState() {}
  GenOHashIterState(const GenOHashIterState&) = delete;
  GenOHashIterState& operator=(const GenOHashIterState&) = delete;

  // One step without handing anything out. With force, a pending
  // thereAlready mark is neither honoured nor cleared.
  Boolean advance(Boolean force) {
    if (parent == nullptr) return uFalse;
    if (parent->numEntries == 0) {
      state = IterAfter;
      return uFalse;
    }
    if (state == IterAfter) return uFalse;
    if (thereAlready == uTrue && force != uTrue) {
      thereAlready = uFalse;
      return uTrue;
    }
    if (onKey == uTrue) return mStepKey();
    return mStepFull();
  }

  // Moves the iterator off entryArg, which is about to be deleted (it has
  // left its chain already, but its own chain link still names its
  // successor). The following entry, or the end, is reported by the next step.
  void avoid(Entry* entryArg) {
    if (state != IterDuring || entryArg == nullptr || entry != entryArg) return;
    if (parent == nullptr || parent->numEntries == 0) {
      entry = nullptr;
      state = IterAfter;
    } else if (onKey == uTrue) {
      Entry* e = entry->chain;
      while (e != nullptr && KP::sEqual(e->key, key) != uTrue) e = e->chain;
      entry = e;
      if (e == nullptr) state = IterAfter;
    } else {
      if (entry->chain != nullptr) {
        entry = entry->chain;
      } else {
        mToNextBucket();
      }
    }
    thereAlready = uTrue;
  }

 private:
  Boolean mStepKey() {
    Entry* e;
    if (state == IterBefore) {
      e = (bucket >= 0 && static_cast<xui32>(bucket) < parent->numBuckets) ? parent->first[bucket] : nullptr;
      if (e == nullptr) {
        entry = nullptr;
        state = IterAfter;
        return uFalse;
      }
      state = IterDuring;
      if (KP::sEqual(e->key, key) == uTrue) {
        entry = e;
        return uTrue;
      }
      e = e->chain;
    } else {
      e = (entry != nullptr) ? entry->chain : nullptr;
    }
    while (e != nullptr && KP::sEqual(e->key, key) != uTrue) e = e->chain;
    entry = e;
    if (e == nullptr) {
      state = IterAfter;
      return uFalse;
    }
    return uTrue;
  }

  Boolean mStepFull() {
    if (state == IterBefore) state = IterDuring;
    if (entry != nullptr && entry->chain != nullptr) {
      entry = entry->chain;
      return uTrue;
    }
    mToNextBucket();
    return state == IterAfter ? uFalse : uTrue;
  }

  // The head of the first non-empty bucket above `bucket`, or the end.
  void mToNextBucket() {
    xui32 n = parent->numBuckets;
    for (xi64 b = static_cast<xi64>(bucket) + 1; b < static_cast<xi64>(n); ++b) {
      if (parent->first[b] != nullptr) {
        bucket = static_cast<xi32>(b);
        entry = parent->first[b];
        return;
      }
    }
    bucket = static_cast<xi32>(n);
    entry = nullptr;
    state = IterAfter;
  }
};

// ---------------------------------------------------------------------------
template <class KP, class EP, class T>
class GenOHash {
 public:
  typedef typename KP::Key Key;
  typedef GenOHashEntry<KP, EP, T> Entry;
  typedef GenOHashIterState<KP, EP, T> IterState;
  typedef typename EP::template Base<T> Base;
  typedef Boolean (*CompPtrFn)(T** a, T** b);
  typedef Boolean (*CompObjFn)(T* a, T* b);

  xui32 numBuckets;
  xui32 numEntries;
  xui32 maxEntriesPerBucket;
  xui32 nBits;
  xui32 mask;
  xui32 mGrowNum;
  GenKeyMethodFn mMethodFn;
  Entry** first;
  Entry** last;
  IterState iterState;

  // n buckets (128 when 0), maxEperB entries per bucket on average before
  // growing (4 when 0), growNum buckets added per growth (127 when 0).
  // Without a key function the light function is chosen below 256 buckets
  // and lookup2 from 256 on, once: growth never revises the choice.
  explicit GenOHash(xui32 n = 0, xui32 maxEperB = 0, xui32 growNum = 0, GenKeyMethodFn method = nullptr) {
    init(n, maxEperB, growNum, method);
  }

  ~GenOHash() {
    mClear(true);
    if (KP::kIsText) {
      KP::sDelete(iterState.key);
      iterState.key = KP::sZero();
    }
    delete[] first;
    first = last = nullptr;
  }

  GenOHash(const GenOHash&) = delete;
  GenOHash& operator=(const GenOHash&) = delete;

  // The constructor's effect on storage that holds no live table.
  void init(xui32 n, xui32 maxEperB, xui32 growNum, GenKeyMethodFn method) {
    numEntries = 0;
    nBits = 0;
    mask = 0;
    first = last = nullptr;
    iterState.onKey = uFalse;
    iterState.key = KP::sZero();
    mGrowNum = growNum == 0 ? 127 : growNum;
    numBuckets = n == 0 ? 128 : n;
    if (method != nullptr)
      mMethodFn = method;
    else
      mMethodFn = (n < 256) ? genKeyFnLight : genKeyFnDefBelow16Byte;
    maxEntriesPerBucket = maxEperB == 0 ? 4 : maxEperB;
    initTable();
  }

  // A zeroed bucket array of numBuckets buckets; releases nothing. Without
  // memory the table keeps no buckets and refuses every insert.
  void initTable() {
    first = new (std::nothrow) Entry*[numBuckets]();
    if (first == nullptr) numBuckets = 0;
    mSetupArray();
  }

  // ---- content ----------------------------------------------------------

  // Growth test, then a new entry at the head of the key's chain. With
  // compVal an equal key already held refuses the insert (the growth test has
  // run all the same).
  Boolean insert(Key key, Base* base, Boolean compVal) {
    if (base == nullptr || mBadKey(key)) return uFalse;
    preInsert();
    if (first == nullptr || numBuckets == 0) return uFalse;
    xui32 b = keyHash(key);
    if (compVal == uTrue) {
      for (Entry* e = first[b]; e != nullptr; e = e->chain)
        if (KP::sEqual(e->key, key) == uTrue) return uFalse;
    }
    Entry* e = new (std::nothrow) Entry(key, base, first[b]);
    if (e == nullptr) return uFalse;
    if (KP::kIsText && e->key == KP::sZero()) {
      mDropElemOnFail(e);
      return uFalse;
    }
    first[b] = e;
    ++numEntries;
    return uTrue;
  }

  void preInsert() {
    if (static_cast<xui64>(numEntries) + 1 > static_cast<xui64>(numBuckets) * maxEntriesPerBucket) grow();
  }

  // Adds mGrowNum buckets and re-links every entry, old buckets in ascending
  // order, each chain from its head, pushing each at the head of its new
  // chain. The iterator is rewound. Without memory, or when the count would
  // pass 32 bits, the table stays as it is.
  void grow() {
    xui64 newNum = static_cast<xui64>(numBuckets) + mGrowNum;
    if (newNum > 0x7FFFFFFFull) return;  // the iterator's bucket is signed
    Entry** tbl = new (std::nothrow) Entry*[newNum]();
    if (tbl == nullptr) return;
    Entry** old = first;
    xui32 oldNum = numBuckets;
    first = tbl;
    numBuckets = static_cast<xui32>(newNum);
    for (xui32 b = 0; b < oldNum && old != nullptr; ++b) {
      Entry* e = old[b];
      while (e != nullptr) {
        Entry* next = e->chain;
        xui32 nb = keyHash(e->key);
        e->chain = first[nb];
        first[nb] = e;
        e = next;
      }
    }
    delete[] old;
    mSetupArray();
  }

  // The first entry of the key's chain with an equal key hands out its
  // element (P: the stored pointer, O: the address of the copy).
  Boolean lookup(Key key, T** base) {
    if (base == nullptr || mBadKey(key) || numBuckets == 0) return uFalse;
    for (Entry* e = first[keyHash(key)]; e != nullptr; e = e->chain) {
      if (KP::sEqual(e->key, key) == uTrue) {
        *base = mObjPtr(e);
        return uTrue;
      }
    }
    return uFalse;
  }

  // P: removes the first matching entry and destroys its element object.
  Boolean deletePtr(Key key, T** base, Boolean compVal, CompPtrFn compFunc) {
    static_assert(EP::kIsPtr, "deletePtr belongs to tables that hold pointers");
    return mDeletePtr(key, base, compVal, compFunc, true);
  }

  // P: removes the first matching entry; the element object stays the caller's.
  Boolean deletePtrOnly(Key key, T** base, Boolean compVal, CompPtrFn compFunc) {
    static_assert(EP::kIsPtr, "deletePtrOnly belongs to tables that hold pointers");
    return mDeletePtr(key, base, compVal, compFunc, false);
  }

  // O: removes the first matching entry, destroying its element copy.
  // Without compFunc an element matches when all its bytes are equal.
  Boolean deleteObj(Key key, T* base, Boolean compVal, CompObjFn compFunc) {
    static_assert(!EP::kIsPtr, "deleteObj belongs to tables that hold copies");
    Entry* prev = nullptr;
    Entry* e = mFindForDelete(key, &prev, [&](Entry* cand) {
      if (compVal != uTrue) return true;
      if (base == nullptr) return false;
      if (compFunc != nullptr) return compFunc(base, mObjAddr(cand)) == uTrue;
      return memcmp(static_cast<const void*>(base), static_cast<const void*>(mObjAddr(cand)), sizeof(T)) == 0;
    });
    if (e == nullptr) {
      genErrSet("No Data exist for the key");
      return uFalse;
    }
    mUnlinkAndFree(e, prev, false);
    return uTrue;
  }

  void freePtr() {
    static_assert(EP::kIsPtr, "freePtr belongs to tables that hold pointers");
    mClear(true);
  }
  void freePtrOnly() {
    static_assert(EP::kIsPtr, "freePtrOnly belongs to tables that hold pointers");
    mClear(false);
  }
  void freeMember() {
    static_assert(!EP::kIsPtr, "freeMember belongs to tables that hold copies");
    mClear(true);
  }

  // Chain-length statistics into the error text.
  void checkBuckets() {
    xui32 visited = 0, zero = 0, maxLen = 0, r4 = 0, r8 = 0, r12 = 0, r16 = 0, rMore = 0;
    xui64 sum = 0;
    for (Entry** b = first; b != nullptr && b < last; ++b) {
      ++visited;
      xui32 len = 0;
      for (Entry* e = *b; e != nullptr; e = e->chain) ++len;
      sum += len;
      if (len > maxLen) maxLen = len;
      if (len == 0)
        ++zero;
      else if (len <= 4)
        ++r4;
      else if (len <= 8)
        ++r8;
      else if (len <= 12)
        ++r12;
      else if (len <= 16)
        ++r16;
      else
        ++rMore;
    }
    xui32 nonEmpty = visited - zero;
    xui32 mean = nonEmpty == 0 ? 0 : static_cast<xui32>(sum / nonEmpty);
    genErrSet("bkt%d Hold:%d zero:%d mean:%d max:%d <5:%d <9:%d <13:%d <17:%d >=17:%d", static_cast<int>(visited),
              static_cast<int>(numEntries), static_cast<int>(zero), static_cast<int>(mean), static_cast<int>(maxLen),
              static_cast<int>(r4), static_cast<int>(r8), static_cast<int>(r12), static_cast<int>(r16),
              static_cast<int>(rMore));
  }

  // ---- walking ----------------------------------------------------------

  void rewind() {
    if (KP::kIsText && iterState.onKey == uTrue) KP::sDelete(iterState.key);
    iterState.parent = this;
    iterState.state = IterBefore;
    iterState.onKey = uFalse;
    iterState.bucket = -1;
    iterState.key = KP::sZero();
    iterState.thereAlready = uFalse;
    iterState.entry = nullptr;
  }

  // Arms a walk over the entries whose key equals `key`. An S key that cannot
  // be copied (no memory, or a null text) leaves a walk that finds nothing.
  void rewindKey(Key key) {
    if (KP::kIsText) KP::sDelete(iterState.key);
    iterState.key = KP::sZero();
    iterState.parent = this;
    iterState.state = IterBefore;
    iterState.onKey = uTrue;
    iterState.thereAlready = uFalse;
    iterState.entry = nullptr;
    if (mBadKey(key) || numBuckets == 0 || KP::sMAssign(&iterState.key, key) != uTrue) {
      iterState.bucket = -1;
      iterState.state = IterAfter;
      return;
    }
    iterState.bucket = static_cast<xi32>(keyHash(key));
  }

  // One step of the table's iterator: the key through kp (when not null; S:
  // the table's own copy) and the element through base.
  Boolean next(Key* kp, T** base) {
    if (iterState.advance(uFalse) != uTrue) return uFalse;
    Entry* e = iterState.entry;
    if (e == nullptr) return uFalse;
    if (kp != nullptr) *kp = e->key;
    if (base != nullptr) *base = mObjPtr(e);
    return uTrue;
  }

  // ---- key operations ---------------------------------------------------

  xui32 keyHash(Key key) { return mMethodFn(KP::sBytes(key), KP::sLen(key), numBuckets); }
  static Boolean keyEqual(Key key1, Key key2) { return KP::sEqual(key1, key2); }
  static void keyAssign(Key* key1, Key key2) { KP::sAssign(key1, key2); }
  static void keyMAssign(Key* key1, Key key2) { KP::sMAssign(key1, key2); }
  static void keyDelete(Key key) { KP::sDelete(key); }

 private:
  static bool mBadKey(const Key& key) { return KP::kIsText && key == KP::sZero(); }

  static T* mObjAddr(Entry* e) {
    if constexpr (EP::kIsPtr)
      return nullptr;
    else
      return &e->obj;
  }
  static T* mObjPtr(Entry* e) {
    if constexpr (EP::kIsPtr)
      return e->obj;
    else
      return &e->obj;
  }

  void mSetupArray() {
    last = (first == nullptr) ? nullptr : first + numBuckets;
    nBits = 1;
    xui64 power = 2;
    while (power < numBuckets) {
      power <<= 1;
      ++nBits;
    }
    mask = static_cast<xui32>(power - 1);
    rewind();
  }

  // An insert that made an entry but no key copy: the element is not taken.
  void mDropElemOnFail(Entry* e) { delete e; }

  template <class Match>
  Entry* mFindForDelete(Key key, Entry** prevOut, Match match) {
    *prevOut = nullptr;
    if (mBadKey(key) || numBuckets == 0) return nullptr;
    Entry* prev = nullptr;
    for (Entry* e = first[keyHash(key)]; e != nullptr; prev = e, e = e->chain) {
      if (KP::sEqual(e->key, key) == uTrue && match(e)) {
        *prevOut = prev;
        return e;
      }
    }
    return nullptr;
  }

  Boolean mDeletePtr(Key key, T** base, Boolean compVal, CompPtrFn compFunc, bool destroy) {
    Entry* prev = nullptr;
    Entry* e = mFindForDelete(key, &prev, [&](Entry* cand) {
      if (compVal != uTrue) return true;
      if (base == nullptr) return false;
      if (compFunc != nullptr) return compFunc(base, mPtrSlot(cand)) == uTrue;
      return *base == mObjPtr(cand);
    });
    if (e == nullptr) return uFalse;
    mUnlinkAndFree(e, prev, destroy);
    return uTrue;
  }

  static T** mPtrSlot(Entry* e) {
    if constexpr (EP::kIsPtr)
      return &e->obj;
    else
      return nullptr;
  }

  // The entry leaves its chain, the iterator is moved off it, then the key
  // copy, the element (P with destroy) and the entry are released.
  void mUnlinkAndFree(Entry* e, Entry* prev, bool destroyObj) {
    if (prev == nullptr)
      first[keyHash(e->key)] = e->chain;
    else
      prev->chain = e->chain;
    iterState.avoid(e);
    if (KP::kIsText) KP::sDelete(e->key);
    if constexpr (EP::kIsPtr) {
      if (destroyObj) delete e->obj;
    }
    delete e;
    --numEntries;
  }

  // Removes every entry; destroyObj releases P objects (O copies are always
  // destroyed with their entries). The bucket count stays. An iterator that
  // stood on an entry is ended, so that a later step never reads a released
  // entry.
  void mClear(bool destroyObj) {
    for (Entry** b = first; b != nullptr && b < last; ++b) {
      Entry* e = *b;
      while (e != nullptr) {
        Entry* next = e->chain;
        if (KP::kIsText) KP::sDelete(e->key);
        if constexpr (EP::kIsPtr) {
          if (destroyObj) delete e->obj;
        }
        delete e;
        e = next;
      }
      *b = nullptr;
    }
    numEntries = 0;
    if (iterState.state == IterDuring || iterState.entry != nullptr) {
      iterState.entry = nullptr;
      iterState.thereAlready = uFalse;
      iterState.state = IterAfter;
    }
  }
};

// Instances: table, entry and iterator of each.
typedef GenOHash<GenOHashKeyU, GenOHashElemP, GenUInt> GenUIntUPHash;
typedef GenOHashEntry<GenOHashKeyU, GenOHashElemP, GenUInt> GenUIntUPHashEntry;
typedef GenOHashIterState<GenOHashKeyU, GenOHashElemP, GenUInt> GenUIntUPHashIterState;

typedef GenOHash<GenOHashKeyU, GenOHashElemP, GenString> GenStringUPHash;
typedef GenOHashEntry<GenOHashKeyU, GenOHashElemP, GenString> GenStringUPHashEntry;
typedef GenOHashIterState<GenOHashKeyU, GenOHashElemP, GenString> GenStringUPHashIterState;

typedef GenOHash<GenOHashKeyU, GenOHashElemO, GenUInt> GenUIntUOHash;
typedef GenOHashEntry<GenOHashKeyU, GenOHashElemO, GenUInt> GenUIntUOHashEntry;
typedef GenOHashIterState<GenOHashKeyU, GenOHashElemO, GenUInt> GenUIntUOHashIterState;

typedef GenOHash<GenOHashKeyU, GenOHashElemO, GenStr> GenStrUOHash;
typedef GenOHashEntry<GenOHashKeyU, GenOHashElemO, GenStr> GenStrUOHashEntry;
typedef GenOHashIterState<GenOHashKeyU, GenOHashElemO, GenStr> GenStrUOHashIterState;

typedef GenOHash<GenOHashKeyS, GenOHashElemP, GenUInt> GenUIntSPHash;
typedef GenOHashEntry<GenOHashKeyS, GenOHashElemP, GenUInt> GenUIntSPHashEntry;
typedef GenOHashIterState<GenOHashKeyS, GenOHashElemP, GenUInt> GenUIntSPHashIterState;

typedef GenOHash<GenOHashKeyS, GenOHashElemP, GenString> GenStringSPHash;
typedef GenOHashEntry<GenOHashKeyS, GenOHashElemP, GenString> GenStringSPHashEntry;
typedef GenOHashIterState<GenOHashKeyS, GenOHashElemP, GenString> GenStringSPHashIterState;

typedef GenOHash<GenOHashKeyS, GenOHashElemO, GenUInt> GenUIntSOHash;
typedef GenOHashEntry<GenOHashKeyS, GenOHashElemO, GenUInt> GenUIntSOHashEntry;
typedef GenOHashIterState<GenOHashKeyS, GenOHashElemO, GenUInt> GenUIntSOHashIterState;

typedef GenOHash<GenOHashKeyS, GenOHashElemO, GenStr> GenStrSOHash;
typedef GenOHashEntry<GenOHashKeyS, GenOHashElemO, GenStr> GenStrSOHashEntry;
typedef GenOHashIterState<GenOHashKeyS, GenOHashElemO, GenStr> GenStrSOHashIterState;

#endif  // GENOHASH_H
