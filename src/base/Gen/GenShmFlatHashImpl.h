// Member definitions of GenShmFlatHash (included by GenShmFlatHash.h only).
#ifndef GENSHMFLATHASHIMPL_H
#define GENSHMFLATHASHIMPL_H

// The head's layout does not depend on the record type; one instance fixes it.
namespace genshmflat {
// Names that serve only to instantiate the head for the layout checks below; which record type is
// chosen makes no difference to the head's offsets.
struct LayoutNames {
  static constexpr const char* sInst = "GenShmFlatHash";
  static constexpr const char* sEntry = "GenShmFlatHashEntry";
  static constexpr const char* sEntryList = "GenShmFlatHashEntryList";
  static constexpr const char* sObj = "xui32";
};
// The head's fields do not depend on the record type, so checking this one instance fixes the
// 216-byte head that every process mapping the segment reads at the same offsets.
typedef GenShmFlatHash<xui32, LayoutNames> LayoutCheck;
// offsetof is only well defined for standard-layout types, and the region's format relies on the
// fields lying in declaration order.
static_assert(std::is_standard_layout<LayoutCheck>::value, "the head is laid out in declaration order");
// mShmMat is the first member, so everything before byte 56 belongs to it; a size change in
// GenShmMat, GenMutex or GenSem moves every later field and fails one of these checks.
static_assert(offsetof(LayoutCheck, mMutex) == 56, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mSem) == 104, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mMaxEleNum) == 116, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mHoldNum) == 120, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mLastUsedKey) == 124, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mUsedSize) == 128, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mKeyList) == 136, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mKeyStr) == 144, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mKeyBEntry) == 152, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mKeyEntry) == 160, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mKeyLen) == 168, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mKeyAllignLen) == 172, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mMethodChoice) == 176, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mNumBuckets) == 180, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mMaxEntPerBucket) == 184, "GenShmFlatHash head layout");
// mPad at 188 keeps mFirst on an 8-byte boundary.
static_assert(offsetof(LayoutCheck, mFirst) == 192, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mIterEntry) == 200, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mIsOnKey) == 204, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mPosOfBucket) == 208, "GenShmFlatHash head layout");
static_assert(offsetof(LayoutCheck, mPosOfEntry) == 212, "GenShmFlatHash head layout");
static_assert(sizeof(LayoutCheck) == LayoutCheck::sHeadSize, "GenShmFlatHash head is 216 bytes");
}  // namespace genshmflat

// ---------------------------------------------------------------------------
// Geometry and formatting.

template <class T, class N>
Boolean GenShmFlatHash<T, N>::sGeometry(xui32 keyLen, xui32 prime, xui32 maxEperB, Geometry* g) {
  // Counted in 64 bits so the product of two 32-bit values cannot wrap before the limit test.
  // Example with a 4-byte record (entry size 40): keyLen 10, prime 7, maxEperB 4 give 28 entries
  // and 16-byte key rooms.
  const xui64 entries = static_cast<xui64>(prime) * maxEperB;
  const xui64 keyAllign = GenShmMat::mChkAlign(keyLen);
  // Entry indexes are signed 32-bit.
  if (entries > 0x7FFFFFFFull || keyAllign > 0xFFFFFFFFull) return uFalse;
  xui64 keys, ents;
  // Continuing the example: keys = 28 x 16 = 448 and ents = 28 x 40 = 1120; either product
  // overflowing 64 bits makes the geometry impossible.
  if (__builtin_mul_overflow(entries, keyAllign, &keys) || __builtin_mul_overflow(entries, sizeof(Entry), &ents))
    return uFalse;
  g->mKeyAllign = static_cast<xui32>(keyAllign);
  g->mEntries = static_cast<xui32>(entries);
  // Each entry-list record is 8 bytes: 216 + 8 x 28 = 440 in the example, and the key rooms follow
  // at 440 + 448 = 888.
  g->mKeyStr = sHeadSize + 8 * entries;
  g->mKeyBEntry = g->mKeyStr + keys;
  // The bucket area is rounded to 8 so the entries start on the grid: 7 heads of 4 bytes are 28,
  // rounded to 32, so mKeyEntry = 920.
  g->mKeyEntry = g->mKeyBEntry + GenShmMat::mChkAlign(4ull * prime);
  // The example's size is 920 + 1120 = 2040; a sum that wraps or exceeds half of SIZE_MAX is
  // refused.
  if (__builtin_add_overflow(g->mKeyEntry, ents, &g->mSize) || g->mSize > SIZE_MAX / 2) return uFalse;
  return uTrue;
}

template <class T, class N>
Boolean GenShmFlatHash<T, N>::mLayoutOk() const {
  Geometry g;
  const xui32 b = mNumBuckets;
  // An all-zero head is caught here with its own text; every later search relies on mNumBuckets
  // being non-zero when it hashes.
  if (b == 0) {
    genErrSet("<%s> not formatted (mNumBuckets 0)", N::sInst);
    return uFalse;
  }
  // Recomputes the layout from the stored sizing fields and demands that each stored count and
  // offset equal it, so a head whose fields disagree is never used to index the areas.
  if (!sGeometry(mKeyLen, b, mMaxEntPerBucket, &g) || g.mEntries != mMaxEleNum || g.mKeyAllign != mKeyAllignLen ||
      mKeyList != static_cast<xi64>(sHeadSize) || mKeyStr != static_cast<xi64>(g.mKeyStr) ||
      mKeyBEntry != static_cast<xi64>(g.mKeyBEntry) || mKeyEntry != static_cast<xi64>(g.mKeyEntry) ||
      mUsedSize != g.mSize || mFirst != mKeyBEntry) {
    genErrSet("<%s> damaged head: buckets(%u) entries(%u) keyLen(%u) size(%lu)", N::sInst, b, mMaxEleNum, mKeyLen,
              static_cast<unsigned long>(mUsedSize));
    return uFalse;
  }
  return uTrue;
}

template <class T, class N>
Boolean GenShmFlatHash<T, N>::mInitBase(xui64 initSize, xui64* usedSize, xui32 keyLen, GenKeyMethodChoice method,
                                        xui32 numBucket, xui32 maxEperB) {
  const xui32 prime = genUtilGetPrimNum(numBucket);
  Geometry g;
  // The geometry is checked before any byte is zeroed, so an impossible table leaves the given
  // area untouched.
  if (!sGeometry(keyLen, prime, maxEperB, &g)) {
    genErrSet("Too large table. keyLen(%u) numBucket(%u) maxEperB(%u)", keyLen, numBucket, maxEperB);
    return uFalse;
  }
  if (initSize < sHeadSize) {
    // Not even the head fits: nothing but the given bytes is touched.
    memset(static_cast<void*>(this), 0, static_cast<size_t>(initSize));
    // The text reports the size the table would need, g.mSize, not the head size.
    genErrSet("<GenShmHash::mInit> initSize(%lu) < mUsedSize(%lu)", static_cast<unsigned long>(initSize),
              static_cast<unsigned long>(g.mSize));
    return uFalse;
  }
  // The whole given area is zeroed, not only the part the table uses.
  memset(static_cast<void*>(this), 0, static_cast<size_t>(initSize));
  // Writes the sizing fields; with the same inputs its result equals g.mSize.
  mGetRequiredSize(keyLen, numBucket, maxEperB);
  mMethodChoice = genShmChooseKeyMethod(method, keyLen, prime);
  mUsedSize = g.mSize;
  // Tested after the sizing fields are written, so a too-small area keeps them while everything
  // else stays zero.
  if (initSize < mUsedSize) {
    genErrSet("<GenShmHash::mInit> initSize(%lu) < mUsedSize(%lu)", static_cast<unsigned long>(initSize),
              static_cast<unsigned long>(mUsedSize));
    return uFalse;
  }
  char* base = mBase();
  // The five requests below must come in area order: each offset is taken from the pointer the
  // allocator returns.
  if (!GenShmMat::mInit(base, mUsedSize)) {
    genErrSet("<GenShmHash::mInit> pMat->mInit() fail");
    return uFalse;
  }
  // The first request reserves the head itself, so the entry list starts at byte 216.
  char* head = GenShmMat::mNextPtr(base, sHeadSize);
  char* list = GenShmMat::mNextPtr(base, 8ull * g.mEntries);
  char* keys = GenShmMat::mNextPtr(base, static_cast<xui64>(g.mEntries) * g.mKeyAllign);
  char* buckets = GenShmMat::mNextPtr(base, 4ull * prime);
  char* entries = GenShmMat::mNextPtr(base, static_cast<xui64>(g.mEntries) * sizeof(Entry));
  if (head == nullptr || list == nullptr || keys == nullptr || buckets == nullptr || entries == nullptr)
    return uFalse;  // the allocator's text
  // Stored as offsets because each process maps the segment at its own address; mLayoutOk later
  // requires them to equal what sGeometry computes.
  mKeyList = list - base;
  mKeyStr = keys - base;
  mKeyBEntry = buckets - base;
  mKeyEntry = entries - base;
  mFirst = mKeyBEntry;
  // Entry flags are already zero from the memset; mCdr needs -1 written, since 0 would be a link
  // to entry 0.
  for (xui32 i = 0; i < g.mEntries; ++i) {
    EntryList* l = mListAt(i);
    l->mIsUsed = uFalse;
    l->mIdx = static_cast<xi32>(i);
    Entry* e = mEntryAt(i);
    e->mIdx = static_cast<xi32>(i);
    e->mCdr = -1;
  }
  // Bucket heads need -1 too; a zero head would point at entry 0.
  for (xui32 b = 0; b < prime; ++b) *mBucketAt(b) = -1;
  // Every bucket is empty here, so this is -1 and mNext reports the end until mRewind is called.
  mIterEntry = *mBucketAt(0);
  mIsOnKey = uFalse;
  mPosOfBucket = 0;
  mHoldNum = 0;
  if (usedSize != nullptr) *usedSize = mUsedSize;
  return uTrue;
}

template <class T, class N>
Boolean GenShmFlatHash<T, N>::mInit(xui64 initSize, xui64* usedSize, xui32 keyLen, GenKeyMethodChoice method,
                                    xui32 numBucket, xui32 maxEperB) {
  if (!mInitBase(initSize, usedSize, keyLen, method, numBucket, maxEperB)) return uFalse;
  // The lock is bound only after formatting, since the memset has zeroed mMutex.
  return genShmBindMutex(&mMutex, &mSem, "mMutex.mInit() Fail", uFalse);
}

template <class T, class N>
Boolean GenShmFlatHash<T, N>::mInit(key_t* semkey, xui64 initSize, xui64* usedSize, xui32 keyLen,
                                    GenKeyMethodChoice method, xui32 numBucket, xui32 maxEperB) {
  // Checked before mInitBase, so a null key pointer leaves the area untouched.
  if (semkey == nullptr) {
    genErrSet("Invalid NULL base ptr");
    return uFalse;
  }
  if (!mInitBase(initSize, usedSize, keyLen, method, numBucket, maxEperB)) return uFalse;
  return genShmBindSem(&mMutex, &mSem, *semkey);
}

// ---------------------------------------------------------------------------
// Keys and chains.

template <class T, class N>
Boolean GenShmFlatHash<T, N>::mKeyOk(const void* key, xui32 keySize) const {
  // The layout check comes first so that mKeyLen read below belongs to a formatted head.
  if (!mLayoutOk()) return uFalse;
  if (keySize > mKeyLen) {
    // A longer key would run into the next entry's key room.
    genErrSet("too long key len(%d)/(%d)", static_cast<int>(keySize), static_cast<int>(mKeyLen));
    return uFalse;
  }
  // A null key is accepted only as the empty key, with length 0.
  if (key == nullptr && keySize > 0) {
    genErrSet("Invalid NULL key");
    return uFalse;
  }
  return uTrue;
}

template <class T, class N>
xui32 GenShmFlatHash<T, N>::mBucketOf(const void* key, xui32 keySize) const {
  // An empty key is hashed through this one byte, so the key function always receives a valid
  // pointer.
  static const char kEmpty = 0;
  return genKeyMethodChoice2Fn(mMethodChoice)(key != nullptr ? key : &kEmpty, keySize, mNumBuckets);
}

template <class T, class N>
int GenShmFlatHash<T, N>::mWalk(xui32 b, const void* key, xui32 keySize, xi32* found, xi32* prev) const {
  // E bounds both the indexes a chain may hold and the number of links it may have.
  const xui32 n = mMaxEleNum;
  xi32 before = -1;
  xi32 idx = genshmflat::sLoad(mBucketAt(b));
  // Example with E = 28: a walk that reaches step 28 is on its 29th entry, so some entry repeats
  // and the chain is reported as damaged.
  for (xui32 steps = 0; idx != -1; ++steps) {
    if (idx < 0 || static_cast<xui32>(idx) >= n || steps >= n) {
      genErrSet("<%s> damaged chain: bucket(%u) entry(%d) step(%u) max(%u)", N::sInst, b, idx, steps, n);
      return -1;
    }
    const Entry* e = mEntryAt(static_cast<xui32>(idx));
    // Lengths first; a stored length never matches a key longer than the
    // room, since every key searched for fits it.
    if (e->mKeySize == keySize && genShmSameKey(mKeyAt(static_cast<xui32>(idx)), key, keySize)) {
      *found = idx;
      if (prev != nullptr) *prev = before;
      return 1;
    }
    // The entry before the match is kept so mDeleteKey can unlink it without a second walk.
    before = idx;
    // The acquire load pairs with the release store in writers, so a newly linked entry is seen
    // complete.
    idx = genshmflat::sLoad(&e->mCdr);
  }
  return 0;
}

// Next fit from the entry after the one allocated last; the last-allocated
// entry itself comes last, so a table whose only free entry is that one
// still finds it. No mark (or one out of range): from entry 0.
template <class T, class N>
Boolean GenShmFlatHash<T, N>::mSearchIdle(xui32* pIdx) {
  const xui32 n = mMaxEleNum;
  const xi32 last = mLastUsedKey;
  // Example with E = 4: last 1 searches 2, 3, 0, 1; last 3 starts at 4, which wraps to 0 and
  // searches 0, 1, 2, 3.
  xui32 idx = (last < 0 || static_cast<xui32>(last) >= n) ? 0 : static_cast<xui32>(last) + 1;
  for (xui32 k = 0; k < n; ++k, ++idx) {
    if (idx >= n) idx = 0;
    EntryList* l = mListAt(idx);
    if (l->mIsUsed != uTrue) {
      // Only the entry-list flag is set here; the entry's own mIsUsed is set later by Entry::mInit
      // in mInsert.
      l->mIsUsed = uTrue;
      mLastUsedKey = static_cast<xi32>(idx);
      *pIdx = idx;
      return uTrue;
    }
  }
  genErrSet("<GenShmHash::mGetIdleEntry> no idle entry");
  return uFalse;
}

template <class T, class N>
Boolean GenShmFlatHash<T, N>::mLock() {
  Boolean ownerDied = uFalse;
  // genShmLockPart reports in ownerDied whether the previous holder died while holding the lock.
  if (!genShmLockPart(&mMutex, &mSem, "", &ownerDied)) return uFalse;
  // The holder died mid-change: the chains may disagree with the entries.
  if (ownerDied == uTrue) mRepair();
  return uTrue;
}

template <class T, class N>
void GenShmFlatHash<T, N>::mRepair() {
  if (!mLayoutOk()) return;
  const xui32 n = mMaxEleNum;
  // All buckets are emptied first and entries relinked one at a time, so the walk below sees only
  // entries already relinked.
  for (xui32 b = 0; b < mNumBuckets; ++b) genshmflat::sStore(mBucketAt(b), -1);
  xui32 hold = 0;
  for (xui32 i = 0; i < n; ++i) {
    EntryList* l = mListAt(i);
    Entry* e = mEntryAt(i);
    l->mIdx = static_cast<xi32>(i);
    e->mIdx = static_cast<xi32>(i);
    const bool allocated = l->mIsUsed == uTrue;
    const bool holds = e->mIsUsed == uTrue;
    // Every entry loses its link, so no stale link survives; only entries relinked below get a new
    // one.
    e->mCdr = -1;
    // Left by mClean: the entry list says free, the entry keeps its flag.
    if (!allocated) continue;
    xi32 dup = -1;
    // The stored length is checked before the key room is hashed or compared, so a damaged length
    // never reads past the room.
    bool link = holds && e->mKeySize <= mKeyLen;
    if (link) {
      const xui32 b = mBucketOf(mKeyAt(i), e->mKeySize);
      // Entries are visited in index order, so when two entries hold one key the lower index is
      // relinked and the later one, found by this walk, is freed.
      link = mWalk(b, mKeyAt(i), e->mKeySize, &dup, nullptr) == 0;
      if (link) {
        // Each entry is pushed at the head, so a rebuilt chain lists its higher indexes first.
        e->mCdr = *mBucketAt(b);
        genshmflat::sStore(mBucketAt(b), static_cast<xi32>(i));
        ++hold;
        continue;
      }
    }
    // Allocated but never linked, damaged, or a second entry of a key.
    l->mIsUsed = uFalse;
    e->mIsUsed = uFalse;
    memset(mKeyAt(i), 0, mKeyLen);
  }
  mHoldNum = hold;
  // An empty table, or a mark outside -1..E-1, makes the next search start from entry 0.
  if (hold == 0 || mLastUsedKey >= static_cast<xi32>(n) || mLastUsedKey < -1) mLastUsedKey = -1;
  // Any iteration under way is ended, as its cursor may refer to a chain that no longer exists.
  mIterEntry = -1;
}

// ---------------------------------------------------------------------------
// Writers.

template <class T, class N>
T* GenShmFlatHash<T, N>::mInsert(const void* key, xui32 keySize, const T* base, xui32* userIdx, xui32* rIdx,
                                 Entry* preEnt) {
  (void)preEnt;
  // The key and head are checked before the lock is taken, so a bad key costs no locking.
  if (!mKeyOk(key, keySize)) return nullptr;
  if (base == nullptr) {
    genErrSet("Invalid NULL base ptr");
    return nullptr;
  }
  // Fullness and duplicates are judged under the lock, so two writers never
  // link the same key twice.
  if (!mLock()) return nullptr;
  // Fullness counts only linked entries; entries taken with mGetIdleEntry and never linked can
  // still make mSearchIdle fail below with its own text.
  if (mHoldNum >= mMaxEleNum) {
    genErrSet("No emptry room (%d)/(%d)", static_cast<int>(mHoldNum), static_cast<int>(mMaxEleNum));
    mUnlock();
    return nullptr;
  }
  const xui32 b = mBucketOf(key, keySize);
  xi32 dup = -1;
  // A result of -1 is a damaged chain, whose text mWalk has already left.
  const int w = mWalk(b, key, keySize, &dup, nullptr);
  if (w != 0) {
    if (w > 0)
      genErrSet("Already data exist key len(%d)(%s)", static_cast<int>(keySize),
                genUtilGetHexDump(key, keySize, uTrue));
    mUnlock();  // a successful unlock leaves the text
    return nullptr;
  }
  xui32 idx = 0;
  if (!mSearchIdle(&idx)) {
    mUnlock();
    return nullptr;
  }
  Entry* e = mEntryAt(idx);
  char* room = mKeyAt(idx);
  // The whole room is zeroed so that bytes of a longer key stored there before do not remain past
  // keySize.
  memset(room, 0, mKeyAllignLen);
  // The entry is complete before the bucket points at it.
  e->mInit(key, keySize, base, *mBucketAt(b), room);
  // Release store: a reader that loads this head sees the key, record and link written by mInit.
  genshmflat::sStore(mBucketAt(b), static_cast<xi32>(idx));
  // mUserIdx is whatever the entry holds; this code never writes it.
  if (userIdx != nullptr) *userIdx = e->mUserIdx;
  ++mHoldNum;
  if (rIdx != nullptr) *rIdx = idx;
  if (!mUnlock()) return nullptr;
  return &e->mObj;
}

template <class T, class N>
Boolean GenShmFlatHash<T, N>::mUpdate(const void* key, xui32 keySize, const T* base, xui32* userIdx, xui32* rIdx) {
  if (!mKeyOk(key, keySize)) return uFalse;
  if (base == nullptr) {
    genErrSet("Invalid NULL base ptr");
    return uFalse;
  }
  // The walk runs under the lock too: the entry found is still the key's
  // when the record is copied.
  if (!mLock()) return uFalse;
  xi32 idx = -1;
  // The bucket is found and walked in one step; the walk's -1 again keeps its own text.
  const int w = mWalk(mBucketOf(key, keySize), key, keySize, &idx, nullptr);
  if (w <= 0) {
    if (w == 0) genErrSet("No Data for key(%s)", genUtilGetHexDump(key, keySize, uFalse));
    mUnlock();
    return uFalse;
  }
  Entry* e = mEntryAt(static_cast<xui32>(idx));
  if (userIdx != nullptr) *userIdx = e->mUserIdx;
  if (rIdx != nullptr) *rIdx = static_cast<xui32>(idx);
  // The record is copied in place, so a pointer returned earlier by mInsert or mLookup stays on
  // it.
  memcpy(static_cast<void*>(&e->mObj), static_cast<const void*>(base), sizeof(T));
  return mUnlock();
}

template <class T, class N>
Boolean GenShmFlatHash<T, N>::mDeleteKey(const void* key, xui32 keySize, Boolean clearLink) {
  if (!mKeyOk(key, keySize)) return uFalse;
  if (!mLock()) return uFalse;
  const xui32 b = mBucketOf(key, keySize);
  xi32 idx = -1, prev = -1;
  // An absent key returns uFalse with no text of its own; a damaged chain keeps mWalk's text.
  if (mWalk(b, key, keySize, &idx, &prev) <= 0) {
    mUnlock();
    return uFalse;
  }
  Entry* e = mEntryAt(static_cast<xui32>(idx));
  // Unlink first: a reader that has not reached the entry never will, and
  // one standing on it still finds its link (mDelete keeps it).
  const xi32 next = e->mCdr;
  // prev is -1 when the entry heads its chain, so the bucket head itself is moved on.
  if (prev >= 0)
    genshmflat::sStore(&mEntryAt(static_cast<xui32>(prev))->mCdr, next);
  else
    genshmflat::sStore(mBucketAt(b), next);
  // Flags and key room are cleared only after the unlink has been published.
  e->mIsUsed = uFalse;
  mListAt(static_cast<xui32>(idx))->mIsUsed = uFalse;
  memset(mKeyAt(static_cast<xui32>(idx)), 0, mKeyLen);
  if (clearLink == uTrue) genshmflat::sStore(&e->mCdr, -1);
  // mHoldNum never wraps below 0.
  if (mHoldNum > 0) --mHoldNum;
  // With no entries left, the next allocation searches from entry 0.
  if (mHoldNum == 0) mLastUsedKey = -1;
  return mUnlock();
}

template <class T, class N>
void GenShmFlatHash<T, N>::mClean() {
  // The layout is checked before locking so that a damaged head is never walked.
  if (!mLayoutOk()) return;
  if (!mLock()) return;
  for (xui32 b = 0; b < mNumBuckets; ++b) genshmflat::sStore(mBucketAt(b), -1);
  // Only the entry-list flag is cleared; entries keep their own flags and records, which mRepair
  // skips by the list flag.
  for (xui32 i = 0; i < mMaxEleNum; ++i) {
    mListAt(i)->mIsUsed = uFalse;
    memset(mKeyAt(i), 0, mKeyLen);
  }
  mIterEntry = -1;
  mHoldNum = 0;
  mLastUsedKey = -1;
  mUnlock();
}

// ---------------------------------------------------------------------------
// Readers.

template <class T, class N>
Boolean GenShmFlatHash<T, N>::mLookup(const void* key, xui32 keySize, T** base, xui32* userIdx, xui32* rIdx,
                                      Boolean errNotify) const {
  // No lock: the walk relies on the release stores in the writers.
  if (!mLayoutOk()) return uFalse;
  // A key longer than any stored one, or no key: nothing to find.
  if (keySize > mKeyLen || (key == nullptr && keySize > 0)) {
    if (errNotify == uTrue) genErrSet("No Data for key(%s)", genUtilGetHexDump(key, keySize, uFalse));
    return uFalse;
  }
  xi32 idx = -1;
  // A damaged chain gives uFalse with mWalk's text whatever errNotify says.
  const int w = mWalk(mBucketOf(key, keySize), key, keySize, &idx, nullptr);
  if (w <= 0) {
    if (w == 0 && errNotify == uTrue) genErrSet("No Data for key(%s)", genUtilGetHexDump(key, keySize, uFalse));
    return uFalse;
  }
  Entry* e = mEntryAt(static_cast<xui32>(idx));
  // The pointer is into the shared region, so a later mUpdate by any process changes what it
  // shows.
  if (base != nullptr) *base = &e->mObj;
  if (userIdx != nullptr) *userIdx = e->mUserIdx;
  if (rIdx != nullptr) *rIdx = static_cast<xui32>(idx);
  return uTrue;
}

template <class T, class N>
T* GenShmFlatHash<T, N>::mGetGenBasePtrByIdx(xui32 idx) const {
  // The entry-list flag decides, so an entry taken with mGetIdleEntry and not yet linked also
  // counts.
  if (!mLayoutOk() || idx >= mMaxEleNum || mListAt(idx)->mIsUsed != uTrue) return nullptr;
  return &mEntryAt(idx)->mObj;
}

template <class T, class N>
Boolean GenShmFlatHash<T, N>::mGetKeyByIdx(xui32 idx, void** key, xui32* keySize) const {
  if (!mLayoutOk() || idx >= mMaxEleNum || mListAt(idx)->mIsUsed != uTrue) return uFalse;
  const Entry* e = mEntryAt(idx);
  // A stored length beyond mKeyLen would describe bytes past the key room, so the entry is
  // refused.
  if (e->mKeySize > mKeyLen) return uFalse;
  if (key != nullptr) *key = mKeyAt(idx);
  if (keySize != nullptr) *keySize = e->mKeySize;
  return uTrue;
}

// ---------------------------------------------------------------------------
// Allocation without linking.

template <class T, class N>
Boolean GenShmFlatHash<T, N>::mGetIdleEntry(Entry** ent) {
  if (ent == nullptr) {
    genErrSet("Invalid NULL base ptr");
    return uFalse;
  }
  if (!mLayoutOk()) return uFalse;
  xui32 idx = 0;
  // Takes no lock itself; the caller must hold it, as two searches could otherwise claim the same
  // entry.
  if (!mSearchIdle(&idx)) return uFalse;
  *ent = mEntryAt(idx);
  return uTrue;
}

template <class T, class N>
Boolean GenShmFlatHash<T, N>::mFree(Entry* ent, Boolean clearLink) {
  if (!mLayoutOk()) return uFalse;
  const char* p = reinterpret_cast<const char*>(ent);
  const char* first = reinterpret_cast<const char*>(mEntryAt(0));
  const xui64 off = static_cast<xui64>(p - first);
  // Example with 40-byte entries: a pointer 80 bytes past entry 0 is entry 2; one 84 bytes past is
  // refused, as is an index of E or more.
  if (ent == nullptr || p < first || off % sizeof(Entry) != 0 || off / sizeof(Entry) >= mMaxEleNum) {
    genErrSet("<%s> not an entry of this table (%p)", N::sInst, static_cast<const void*>(ent));
    return uFalse;
  }
  const xui32 idx = static_cast<xui32>(off / sizeof(Entry));
  ent->mIsUsed = uFalse;
  mListAt(idx)->mIsUsed = uFalse;
  memset(mKeyAt(idx), 0, mKeyLen);
  if (clearLink == uTrue) ent->mCdr = -1;
  return uTrue;
}

// ---------------------------------------------------------------------------
// Iteration.

template <class T, class N>
void GenShmFlatHash<T, N>::mSeekBucket(xui32 from) {
  // When no later bucket holds an entry, mIterEntry stays -1 and mPosOfBucket keeps its old value.
  mIterEntry = -1;
  for (xui32 b = from; b < mNumBuckets; ++b) {
    const xi32 first = genshmflat::sLoad(mBucketAt(b));
    if (first != -1) {
      mPosOfBucket = b;
      mIterEntry = first;
      return;
    }
  }
}

template <class T, class N>
void GenShmFlatHash<T, N>::mRewind(const void* key, xui32 keySize) {
  if (!mLayoutOk()) return;
  // Resetting the step counter lets mNext detect a looping chain for this iteration.
  mPosOfEntry = 0;
  if (key != nullptr) {
    mIsOnKey = uTrue;
    // Iteration covers the key's whole bucket, so entries with other keys that hash there are also
    // returned.
    mPosOfBucket = mBucketOf(key, keySize);
    mIterEntry = genshmflat::sLoad(mBucketAt(mPosOfBucket));
    return;
  }
  mIsOnKey = uFalse;
  mPosOfBucket = 0;
  mSeekBucket(0);
}

template <class T, class N>
Boolean GenShmFlatHash<T, N>::mNext(void** key, xui32* keySize, T** base, xui32* userIdx) {
  // *base is cleared first, so every uFalse return leaves it null.
  if (base != nullptr) *base = nullptr;
  if (mIterEntry == -1 || !mLayoutOk()) return uFalse;
  const xi32 a = mIterEntry;
  // No chain holds more than E entries, nor all chains together: more steps
  // mean a loop; mPosOfEntry counts them (mRewind set it to 0).
  if (a < 0 || static_cast<xui32>(a) >= mMaxEleNum || mPosOfEntry >= mMaxEleNum) {
    genErrSet("<%s> damaged chain: bucket(%u) entry(%d) step(%u) max(%u)", N::sInst, mPosOfBucket, a, mPosOfEntry,
              mMaxEleNum);
    mIterEntry = -1;
    return uFalse;
  }
  ++mPosOfEntry;
  Entry* e = mEntryAt(static_cast<xui32>(a));
  char* room = mKeyAt(static_cast<xui32>(a));
  // The address is valid only in this process, since the region maps elsewhere in others.
  e->mKey = static_cast<xui64>(reinterpret_cast<uintptr_t>(room));
  if (key != nullptr) *key = room;
  // A damaged length is clamped to mKeyLen, so a caller reading the room stays within it.
  if (keySize != nullptr) *keySize = e->mKeySize <= mKeyLen ? e->mKeySize : mKeyLen;
  if (base != nullptr) *base = &e->mObj;
  if (userIdx != nullptr) *userIdx = e->mUserIdx;
  // The next link is read before the bucket search, so the walk goes on down this chain first.
  mIterEntry = genshmflat::sLoad(&e->mCdr);
  // Example: the last entry of bucket 3 moves the walk to the first non-empty bucket from 4;
  // by-key iteration ends at its chain's end instead.
  if (mIterEntry == -1 && mIsOnKey != uTrue) mSeekBucket(mPosOfBucket + 1);
  return uTrue;
}

template <class T, class N>
Boolean GenShmFlatHash<T, N>::mNext(Entry** ent) {
  if (ent == nullptr) return uFalse;
  *ent = nullptr;
  // mPosOfEntry is shared with the by-key step count, so mRewind must come first to start at entry
  // 0.
  if (!mLayoutOk() || mPosOfEntry >= mMaxEleNum) return uFalse;
  const xui32 i = mPosOfEntry++;
  Entry* e = mEntryAt(i);
  e->mKey = static_cast<xui64>(reinterpret_cast<uintptr_t>(mKeyAt(i)));
  *ent = e;
  return uTrue;
}

// ---------------------------------------------------------------------------
// Dump.

template <class T, class N>
xui32 GenShmFlatHash<T, N>::mPrint(char* buff, xui32 buffLen, xui32 indent) const {
  using genshmflat::sPut32;
  using genshmflat::sPut64;
  if (buff == nullptr) {
    genErrSet("<%s::mPrint> buff is NULL", N::sInst);
    return 0;
  }
  GenShmPrintBuf pb(buff, buffLen, indent);
  // Each line must fit the remaining buffer; the first that does not makes the whole dump return
  // 0.
  if (!pb.mHeader("<%s> Size[%lu]\n", N::sInst, static_cast<unsigned long>(sHeadSize)) ||
      !sPut32(&pb, "mMaxEleNum", mMaxEleNum) || !sPut32(&pb, "mHoldNum", mHoldNum) ||
      !sPut32(&pb, "mLastUsedKey", static_cast<xui32>(mLastUsedKey)) || !sPut64(&pb, "mUsedSize", mUsedSize) ||
      !sPut64(&pb, "mKeyList", static_cast<xui64>(mKeyList)) || !sPut64(&pb, "mKeyStr", static_cast<xui64>(mKeyStr)) ||
      !sPut64(&pb, "mKeyBEntry", static_cast<xui64>(mKeyBEntry)) ||
      !sPut64(&pb, "mKeyEntry", static_cast<xui64>(mKeyEntry)) || !sPut32(&pb, "mKeyLen", mKeyLen) ||
      !sPut32(&pb, "mMethodChoice", static_cast<xui32>(mMethodChoice)) || !sPut32(&pb, "mNumBuckets", mNumBuckets) ||
      !sPut32(&pb, "mMaxEntPerBucket", mMaxEntPerBucket) || !sPut64(&pb, "mFirst", static_cast<xui64>(mFirst)) ||
      !sPut32(&pb, "mIterEntry", static_cast<xui32>(mIterEntry)) ||
      !genshmflat::sPutBool(&pb, "mIsOnKey", mIsOnKey) || !sPut32(&pb, "mPosOfBucket", mPosOfBucket) ||
      !sPut32(&pb, "mPosOfEntry", mPosOfEntry))
    return 0;
  return pb.mLen;
}

#endif  // GENSHMFLATHASHIMPL_H
