// Small process-local containers: an owned text value, a list of 32-bit
// values, the object-list and pointer-list families, and a chained hash map
// from byte-string keys that grows by re-chaining.
//
// The list families are one template each; instances are aliases named by
// their owners, e.g.
//   using UCfgStrList = GenPList<UCfgStr>;
//   using UCfgStrCons = GenPCons<UCfgStr>;
// Their members are named without the m prefix (head, tail, length, car,
// cdr), as every user of these lists expects.
#ifndef GENLIST_H
#define GENLIST_H

#include <cstring>
#include <new>

#include "GenErr.h"
#include "GenKeyFn.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// A value that owns one text. Construction from a text copies it; destruction
// frees it. Assignment copies only `val`: the text then has two holders and
// exactly one of them may free it (the other must set its val to null).
class GenString {
 public:
  char* val;

  GenString() : val(nullptr) {}
  GenString(const char* text);  // NOLINT: implicit on purpose
  GenString(const GenString&) = delete;
  GenString& operator=(const GenString& other) {
    val = other.val;
    return *this;
  }
  ~GenString() {
    delete[] val;
    val = nullptr;
  }
};

// What a list does when a value leaves one of its cells for the caller:
// nothing for plain values; a GenString hands its text over, so the cell must
// forget it.
template <class T>
inline void genListDetach(T&) {}
inline void genListDetach(GenString& s) { s.val = nullptr; }

// ---------------------------------------------------------------------------
// Plain singly linked list of 32-bit values, used as a stack or queue.
struct GenUIntCons {
  GenUIntCons* mCdr;
  GenUInt mCar;
};

class GenUIntList {
 public:
  GenUIntCons* mHead;
  GenUIntCons* mTail;
  xi32 mLength;

  GenUIntList() { mInit(); }
  ~GenUIntList() { mFree(); }
  GenUIntList(const GenUIntList&) = delete;
  GenUIntList& operator=(const GenUIntList&) = delete;

  // Empties the list without freeing cells.
  void mInit() {
    mHead = mTail = nullptr;
    mLength = 0;
  }
  Boolean mPush(GenUInt* base);
  Boolean mEndPush(GenUInt* base);
  Boolean mPop(GenUInt* base);
  void mFree();
};

// ---------------------------------------------------------------------------
// Object-list family: values held by copy.
template <class T>
struct GenOCons {
  GenOCons* cdr;
  T car;
  GenOCons() : cdr(nullptr), car() {}
};

template <class T>
class GenOList {
 public:
  typedef GenOCons<T> Cons;
  typedef Boolean (*genListDataComp)(T*, T*);

  Cons* head;
  Cons* tail;
  int length;

  GenOList() { init(); }
  ~GenOList() { freeMember(); }
  GenOList(const GenOList&) = delete;
  GenOList& operator=(const GenOList&) = delete;

  // Empties the list without freeing anything (for memory never constructed).
  void init() {
    head = tail = nullptr;
    length = 0;
  }

  Boolean push(T* base) {
    Cons* c = mNewCell(base);
    if (c == nullptr) return uFalse;
    c->cdr = head;
    head = c;
    if (tail == nullptr) tail = c;
    ++length;
    return uTrue;
  }

  Boolean endPush(T* base) {
    Cons* c = mNewCell(base);
    if (c == nullptr) return uFalse;
    if (tail != nullptr)
      tail->cdr = c;
    else
      head = c;
    tail = c;
    ++length;
    return uTrue;
  }

  Boolean pop(T* base) {
    if (head == nullptr) return uFalse;
    Cons* c = head;
    head = c->cdr;
    if (head == nullptr) tail = nullptr;
    carAssign(base, &c->car);
    genListDetach(c->car);
    delete c;
    if (length > 0) --length;
    return uTrue;
  }

  // Links the second list's cells after this list's tail, then deletes the
  // second list object (it must come from new and is not used again).
  void append(GenOList* secondList) {
    if (secondList == nullptr) return;
    if (secondList->head != nullptr) {
      if (tail != nullptr)
        tail->cdr = secondList->head;
      else
        head = secondList->head;
      tail = secondList->tail;
      length += secondList->length;
    }
    secondList->init();
    delete secondList;
  }

  // The same, linking the second list's cells before this list's head.
  void appendHead(GenOList* secondList) {
    if (secondList == nullptr) return;
    if (secondList->head != nullptr) {
      secondList->tail->cdr = head;
      if (tail == nullptr) tail = secondList->tail;
      head = secondList->head;
      length += secondList->length;
    }
    secondList->init();
    delete secondList;
  }

  static Boolean carEqual(T* car, T* base) { return (car == base) ? uTrue : uFalse; }
  static void carAssign(T* car, T* base) { *car = *base; }

  void freeMember() {
    while (head != nullptr) {
      Cons* c = head;
      head = c->cdr;
      delete c;
    }
    init();
  }

  // Address of the value of cell number nth (0 is the head).
  Boolean nth(T** base, int nth) {
    if (nth < 0 || base == nullptr) return uFalse;
    Cons* c = head;
    for (int i = 0; c != nullptr && i < nth; ++i) c = c->cdr;
    if (c == nullptr) return uFalse;
    *base = &c->car;
    return uTrue;
  }

  // Inserts after the longest leading run of cells for which
  // comp(new value, cell value) holds.
  Boolean insert(T* base, genListDataComp comp) {
    Cons* c = mNewCell(base);
    if (c == nullptr) return uFalse;
    mLinkOrdered(c, comp);
    return uTrue;
  }

  // Removes every cell for which comp(cell value, base) holds.
  Boolean deleteObj(T* base, genListDataComp comp) { return mDelete(base, comp, false); }
  Boolean deleteFirstMatch(T* base, genListDataComp comp) { return mDelete(base, comp, true); }

  Boolean sort(genListDataComp comp) {
    Cons* rest = head;
    init();
    while (rest != nullptr) {
      Cons* c = rest;
      rest = rest->cdr;
      mLinkOrdered(c, comp);
    }
    return uTrue;
  }

 private:
  Cons* mNewCell(T* base) {
    Cons* c = new (std::nothrow) Cons();
    if (c == nullptr) return nullptr;
    if (base != nullptr) carAssign(&c->car, base);
    return c;
  }

  void mLinkOrdered(Cons* c, genListDataComp comp) {
    Cons* prev = nullptr;
    Cons* cur = head;
    while (cur != nullptr && comp(&c->car, &cur->car) == uTrue) {
      prev = cur;
      cur = cur->cdr;
    }
    c->cdr = cur;
    if (prev == nullptr)
      head = c;
    else
      prev->cdr = c;
    if (cur == nullptr) tail = c;
    ++length;
  }

  Boolean mDelete(T* base, genListDataComp comp, bool firstOnly) {
    Boolean any = uFalse;
    Cons* prev = nullptr;
    Cons* cur = head;
    while (cur != nullptr) {
      Cons* next = cur->cdr;
      if (comp(&cur->car, base) == uTrue) {
        if (prev == nullptr)
          head = next;
        else
          prev->cdr = next;
        if (tail == cur) tail = prev;
        delete cur;
        if (length > 0) --length;
        any = uTrue;
        if (firstOnly) break;
      } else {
        prev = cur;
      }
      cur = next;
    }
    return any;
  }
};

// ---------------------------------------------------------------------------
// Pointer-list family: cells hold pointers to objects, which the list owns
// by default (freePtr, deletePtr, deleteNth and the destructor release them
// with delete).
template <class T>
struct GenPCons {
  GenPCons* cdr;
  T* car;
};

template <class T>
class GenPList {
 public:
  typedef GenPCons<T> Cons;
  typedef Boolean (*genListDataComp)(T*, T*);

  Cons* head;
  Cons* tail;
  int length;

  GenPList() { init(); }
  ~GenPList() { freePtr(); }
  GenPList(const GenPList&) = delete;
  GenPList& operator=(const GenPList&) = delete;

  void init() {
    head = tail = nullptr;
    length = 0;
  }

  Boolean push(T** base) {
    if (base == nullptr) return uFalse;
    Cons* c = new (std::nothrow) Cons{head, *base};
    if (c == nullptr) return uFalse;
    head = c;
    if (tail == nullptr) tail = c;
    ++length;
    return uTrue;
  }

  Boolean endPush(T** base) {
    if (base == nullptr) return uFalse;
    Cons* c = new (std::nothrow) Cons{nullptr, *base};
    if (c == nullptr) return uFalse;
    if (tail != nullptr)
      tail->cdr = c;
    else
      head = c;
    tail = c;
    ++length;
    return uTrue;
  }

  // The head's object goes to the caller.
  Boolean pop(T** base) {
    if (head == nullptr) return uFalse;
    Cons* c = head;
    head = c->cdr;
    if (head == nullptr) tail = nullptr;
    if (base != nullptr) *base = c->car;
    delete c;
    if (length > 0) --length;
    return uTrue;
  }

  void append(GenPList* secondList) {
    if (secondList == nullptr) return;
    if (secondList->head != nullptr) {
      if (tail != nullptr)
        tail->cdr = secondList->head;
      else
        head = secondList->head;
      tail = secondList->tail;
      length += secondList->length;
      secondList->init();
    }
    delete secondList;
  }

  void appendHead(GenPList* secondList) {
    if (secondList == nullptr) return;
    if (secondList->head != nullptr) {
      secondList->tail->cdr = head;
      if (tail == nullptr) tail = secondList->tail;
      head = secondList->head;
      length += secondList->length;
      secondList->init();
    }
    delete secondList;
  }

  static Boolean carEqual(T** car, T** base) { return (*car == *base) ? uTrue : uFalse; }
  static void carAssign(T** car, T** base) { *car = *base; }

  // Releases every object and every cell.
  void freePtr() {
    while (head != nullptr) {
      Cons* c = head;
      head = c->cdr;
      delete c->car;
      delete c;
    }
    init();
  }

  // Frees the cells only; the objects stay with whoever else holds them.
  void freePtrOnly() {
    while (head != nullptr) {
      Cons* c = head;
      head = c->cdr;
      delete c;
    }
    init();
  }

  Boolean nth(T** base, int nth) {
    if (nth < 0 || base == nullptr) return uFalse;
    Cons* c = head;
    for (int i = 0; c != nullptr && i < nth; ++i) c = c->cdr;
    if (c == nullptr) return uFalse;
    *base = c->car;
    return uTrue;
  }

  // Removes every cell holding *base and releases the object once.
  Boolean deletePtr(T** base) {
    if (base == nullptr) return uFalse;
    T* obj = *base;
    Boolean any = mUnlinkAll(obj);
    if (any == uTrue) delete obj;
    return any;
  }

  Boolean deletePtrOnly(T** base) {
    if (base == nullptr) return uFalse;
    return mUnlinkAll(*base);
  }

  Boolean deleteNth(int nth) {
    if (nth < 0 || head == nullptr) return uFalse;
    Cons* prev = nullptr;
    Cons* c = head;
    for (int i = 0; c != nullptr && i < nth; ++i) {
      prev = c;
      c = c->cdr;
    }
    if (c == nullptr) return uFalse;
    if (prev == nullptr)
      head = c->cdr;
    else
      prev->cdr = c->cdr;
    if (tail == c) tail = prev;
    delete c->car;
    delete c;
    if (length > 0) --length;
    return uTrue;
  }

  // Re-links the cells with the insert rule: each goes after the longest
  // leading run of placed cells for which comp(its object, placed object)
  // holds.
  Boolean sort(genListDataComp comp) {
    Cons* rest = head;
    init();
    while (rest != nullptr) {
      Cons* c = rest;
      rest = rest->cdr;
      Cons* prev = nullptr;
      Cons* cur = head;
      while (cur != nullptr && comp(c->car, cur->car) == uTrue) {
        prev = cur;
        cur = cur->cdr;
      }
      c->cdr = cur;
      if (prev == nullptr)
        head = c;
      else
        prev->cdr = c;
      if (cur == nullptr) tail = c;
      ++length;
    }
    return uTrue;
  }

 private:
  Boolean mUnlinkAll(T* obj) {
    Boolean any = uFalse;
    Cons* prev = nullptr;
    Cons* cur = head;
    while (cur != nullptr) {
      Cons* next = cur->cdr;
      if (cur->car == obj) {
        if (prev == nullptr)
          head = next;
        else
          prev->cdr = next;
        if (tail == cur) tail = prev;
        delete cur;
        if (length > 0) --length;
        any = uTrue;
      } else {
        prev = cur;
      }
      cur = next;
    }
    return any;
  }
};

// ---------------------------------------------------------------------------
// Chained hash from byte-string keys (up to mKeyLen bytes) to values.
template <class T>
struct GenHashEntry {
  xui32 mKeyLen;
  xc8* mKey;  // a copy of the key and one zero byte
  T mObj;
  GenHashEntry* mCdr;
};

template <class T>
class GenHash {
 public:
  typedef GenHashEntry<T> Entry;

  xui32 mKeyLen;
  GenKeyMethodFn mMethodFn;
  xui32 mNumBuckets;
  xui32 mMaxEntPerBucket;  // average chain length before the table grows
  xui32 mGrowNum;          // chains added at each growth
  Entry** mFirst;
  Entry* mIterEntry;
  Boolean mIsOnKey;
  xui32 mPosOfBucket;
  xui32 mNumHoldData;

  GenHash(xui32 keyLen, GenKeyMethodFn method, xui32 numBucket, xui32 maxEperB, xui32 growNum) {
    mInit(keyLen, method, numBucket, maxEperB, growNum);
  }
  ~GenHash() { mFree(); }
  GenHash(const GenHash&) = delete;
  GenHash& operator=(const GenHash&) = delete;

  // Sets the hash up on storage it does not hold (frees nothing). Without a
  // key function: up to 4 bytes the light key below 256 chains, else lookup2;
  // up to 16 bytes lookup2; longer keys MurmurHash64A.
  void mInit(xui32 keyLen, GenKeyMethodFn method, xui32 numBucket, xui32 maxEperB, xui32 growNum) {
    mKeyLen = keyLen;
    mNumBuckets = numBucket == 0 ? 1 : numBucket;
    mMaxEntPerBucket = maxEperB;
    mGrowNum = growNum;
    mIterEntry = nullptr;
    mIsOnKey = uFalse;
    mPosOfBucket = 0;
    mNumHoldData = 0;
    if (method != nullptr)
      mMethodFn = method;
    else if (keyLen <= 4)
      mMethodFn = (mNumBuckets < 256) ? genKeyFnLight : genKeyFnDefBelow16Byte;
    else if (keyLen <= 16)
      mMethodFn = genKeyFnDefBelow16Byte;
    else
      mMethodFn = genKeyFnDefOver16Byte;
    mFirst = new (std::nothrow) Entry*[mNumBuckets]();
    if (mFirst == nullptr) mNumBuckets = 0;
  }

  Boolean mInsert(const void* key, T* base, Boolean isCompVal) { return mInsertKey(key, mKeyLen, base, isCompVal); }

  Boolean mInsert(const void* key, xui32 keyLen, T* base, Boolean isCompVal) {
    if (keyLen > mKeyLen) {
      genErrSet("too long key len(%d)/(%d)", keyLen, mKeyLen);
      return uFalse;
    }
    return mInsertKey(key, keyLen, base, isCompVal);
  }

  Boolean mLookup(const void* key, T** base) { return mLookupKey(key, mKeyLen, base); }

  Boolean mLookup(const void* key, xui32 keyLen, T** base) {
    if (keyLen > mKeyLen) {
      genErrSet("too long keyLen (%d)/(%d)", keyLen, mKeyLen);
      return uFalse;
    }
    return mLookupKey(key, keyLen, base);
  }

  Boolean mDelete(const void* key) { return mDeleteKey(key, mKeyLen); }

  Boolean mDelete(const void* key, xui32 keyLen) {
    if (keyLen > mKeyLen) {
      genErrSet("too long keyLen (%d)/(%d)", keyLen, mKeyLen);
      return uFalse;
    }
    return mDeleteKey(key, keyLen);
  }

  // With a key: iterate the one chain the key selects (every entry in it);
  // with null: every chain in order.
  void mRewind(const void* key) {
    mIterEntry = nullptr;
    mPosOfBucket = 0;
    if (mFirst == nullptr) return;
    if (key != nullptr) {
      mIsOnKey = uTrue;
      mPosOfBucket = mMethodFn(key, mKeyLen, mNumBuckets);
      mIterEntry = mFirst[mPosOfBucket];
      return;
    }
    mIsOnKey = uFalse;
    for (; mPosOfBucket < mNumBuckets; ++mPosOfBucket) {
      if (mFirst[mPosOfBucket] != nullptr) {
        mIterEntry = mFirst[mPosOfBucket];
        return;
      }
    }
  }

  Boolean mNext(Entry** ent) {
    if (ent == nullptr) return uFalse;
    *ent = mIterEntry;
    if (mIterEntry == nullptr) return uFalse;
    mIterEntry = mIterEntry->mCdr;
    if (mIterEntry == nullptr && mIsOnKey != uTrue) {
      for (++mPosOfBucket; mPosOfBucket < mNumBuckets; ++mPosOfBucket) {
        if (mFirst[mPosOfBucket] != nullptr) {
          mIterEntry = mFirst[mPosOfBucket];
          break;
        }
      }
    }
    return uTrue;
  }

  // Frees every entry and the chain table; mInit makes the hash usable again.
  void mFree() {
    if (mFirst != nullptr) {
      for (xui32 b = 0; b < mNumBuckets; ++b) {
        Entry* e = mFirst[b];
        while (e != nullptr) {
          Entry* next = e->mCdr;
          delete[] e->mKey;
          delete e;
          e = next;
        }
      }
      delete[] mFirst;
    }
    mFirst = nullptr;
    mNumBuckets = 0;
    mIterEntry = nullptr;
    mNumHoldData = 0;
  }

 private:
  static bool mSameKey(const Entry* e, const void* key, xui32 keyLen) {
    return e->mKeyLen == keyLen && memcmp(e->mKey, key, keyLen) == 0;
  }

  bool mUsable(const void* key) {
    if (mFirst == nullptr) {
      genErrSet("hash not initialised");
      return false;
    }
    if (key == nullptr) {
      genErrSet("Invalid NULL key");
      return false;
    }
    return true;
  }

  // Re-chains every entry, head first, into a table with mGrowNum more
  // chains. Without memory the hash keeps its size.
  void mGrow() {
    xui64 newNum = static_cast<xui64>(mNumBuckets) + mGrowNum;
    if (mGrowNum == 0 || newNum > 0xFFFFFFFFull) return;
    Entry** tbl = new (std::nothrow) Entry*[newNum]();
    if (tbl == nullptr) return;
    for (xui32 b = 0; b < mNumBuckets; ++b) {
      Entry* e = mFirst[b];
      while (e != nullptr) {
        Entry* next = e->mCdr;
        xui32 nb = mMethodFn(e->mKey, e->mKeyLen, static_cast<xui32>(newNum));
        e->mCdr = tbl[nb];
        tbl[nb] = e;
        e = next;
      }
    }
    delete[] mFirst;
    mFirst = tbl;
    mNumBuckets = static_cast<xui32>(newNum);
    mIterEntry = nullptr;
  }

  Boolean mInsertKey(const void* key, xui32 keyLen, T* base, Boolean isCompVal) {
    if (!mUsable(key) || base == nullptr) {
      if (base == nullptr) genErrSet("Invalid NULL base");
      return uFalse;
    }
    if (static_cast<xui64>(mNumBuckets) * mMaxEntPerBucket < static_cast<xui64>(mNumHoldData) + 1) mGrow();
    xui32 b = mMethodFn(key, keyLen, mNumBuckets);
    if (isCompVal == uTrue) {
      for (Entry* e = mFirst[b]; e != nullptr; e = e->mCdr) {
        if (mSameKey(e, key, keyLen)) {
          genErrSet("same key has already registered");
          return uFalse;
        }
      }
    }
    Entry* e = new (std::nothrow) Entry();
    xc8* k = new (std::nothrow) xc8[keyLen + 1];
    if (e == nullptr || k == nullptr) {
      delete e;
      delete[] k;
      genErrSet("new GenHashEntry Fail");
      return uFalse;
    }
    memcpy(k, key, keyLen);
    k[keyLen] = '\0';
    e->mKeyLen = keyLen;
    e->mKey = k;
    e->mObj = *base;
    e->mCdr = mFirst[b];
    mFirst[b] = e;
    ++mNumHoldData;
    return uTrue;
  }

  Boolean mLookupKey(const void* key, xui32 keyLen, T** base) {
    if (!mUsable(key) || base == nullptr) return uFalse;
    for (Entry* e = mFirst[mMethodFn(key, keyLen, mNumBuckets)]; e != nullptr; e = e->mCdr) {
      if (mSameKey(e, key, keyLen)) {
        *base = &e->mObj;
        return uTrue;
      }
    }
    return uFalse;
  }

  Boolean mDeleteKey(const void* key, xui32 keyLen) {
    if (!mUsable(key)) return uFalse;
    xui32 b = mMethodFn(key, keyLen, mNumBuckets);
    Entry* prev = nullptr;
    for (Entry* e = mFirst[b]; e != nullptr; prev = e, e = e->mCdr) {
      if (!mSameKey(e, key, keyLen)) continue;
      if (prev == nullptr)
        mFirst[b] = e->mCdr;
      else
        prev->mCdr = e->mCdr;
      if (mIterEntry == e) mIterEntry = e->mCdr;
      delete[] e->mKey;
      delete e;
      --mNumHoldData;
      return uTrue;
    }
    genErrSet("not in the hash entry");
    return uFalse;
  }
};

// Reference and named members.
typedef GenOList<GenUInt> GenUIntOList;
typedef GenOCons<GenUInt> GenUIntOCons;
typedef GenOList<GenString> GenStringOList;
typedef GenOCons<GenString> GenStringOCons;
typedef GenPList<GenUInt> GenUIntPList;
typedef GenPCons<GenUInt> GenUIntPCons;
typedef GenPList<GenString> GenStringPList;
typedef GenPCons<GenString> GenStringPCons;
typedef GenHash<GenUInt> GenUIntHash;
typedef GenHashEntry<GenUInt> GenUIntHashEntry;

#endif  // GENLIST_H
