/*
 * Keeps records of variable length in one circular buffer in the order they were set, and expires
 * them one tick at a time by calling the handler stored with each record. A set builds a header in
 * mMyPayload, and mSetStaged appends it through mAppendPayload. When there is no room it grows the
 * buffer with mGrowPool and re-points the optional GenID index with mIndexReArrange. mHandleTtl is
 * called once per tick; it counts down only the oldest record, because each record's ttl is a
 * delta from the record before it, and it pops due records through mGetNextPayloadPtr. mGetPayload
 * and mPeekPayload return pointers into the buffer, mRewind and mNextPayload walk it in age order,
 * and mClone copies the attributes and records into a new pool.
 */
#include "GenPool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "GenErr.h"

namespace {

// Every record starts with this header, so all payload and arg offsets are counted from the record
// start.
constexpr xui32 kHead = sizeof(GenPayloadHead);
constexpr xui32 kDefaultSize = 100;
constexpr xui32 kDefaultTtl = 10;
constexpr xi32 kDefaultBudget = 100;
// Upper bound in bytes for mQueueSize plus one growth step, checked before growing.
constexpr xui32 kMaxGrowSize = 65536000;

// Bytes needed to round n up to a multiple of 8, for example 13 gives 3 (record part 16) and 16
// gives 0.
inline xui16 pad8(xui16 n) { return static_cast<xui16>((8 - n % 8) % 8); }

inline GenPayloadHead* hd(char* rec) { return reinterpret_cast<GenPayloadHead*>(rec); }

// Full size of a stored record taken from its header: header, payload and padding, plus the arg
// and its padding only when mIsArg is set.
inline xui32 recSize(const GenPayloadHead* h) {
  xui32 s = kHead + h->mPayloadLength + h->mPayloadPendingInfo;
  if (h->mIsArg != 0) s += static_cast<xui32>(h->mArgLen) + h->mArgPendingInfo;
  return s;
}

}  // namespace

// Gives the same size as recSize before a header exists, for example plength 13 with no arg gives
// kHead + 16.
xui32 GenPool::sRecordSize(xui16 plength, xui16 argLen, Boolean isArg) {
  xui32 s = kHead + plength + pad8(plength);
  if (isArg == uTrue) s += static_cast<xui32>(argLen) + pad8(argLen);
  return s;
}

// Each failure path returns early and leaves mIsValid uFalse, so callers must check mIsValid
// before using the pool (mClone does this). mGrowNotifyFn is also set only on success.
GenPool::GenPool(xui32 size, xui32 ttl, xui32 growsize, xui32 uidsize, xi32 uidGrowNum,
                 xi32 maxProcessingTtlCount, const char* lable, xui16 maxArgLen, GenUserGrowNotifyFn growNotifyFn,
                 xui32 maxPayloadSize)
    : mRemSpace(0),
      mQueueSize(0),
      mMaxTTL(ttl == 0 ? kDefaultTtl : ttl),
      mCurPCount(0),
      mCurDelPCount(0),
      mCurRetPCount(0),
      mPoolGrowSize(growsize),
      mUserPtr(nullptr),
      mDoHappenSetPayloadInTic(uFalse),
      mDt(0),
      mNhc(0),
      mMaxArgSize(maxArgLen),
      mLocalBuffer(nullptr),
      mMaxGrowSize(kMaxGrowSize),
      mMyID(nullptr),
      mGrowNotifyFn(nullptr),
      mIsValid(uFalse),
      mIsGrow(growsize != 0 ? uTrue : uFalse),
      mTtlHandle(nullptr),
      mTtlArgHandle(nullptr),
      mQueue(nullptr),
      mTempQueue(nullptr),
      mOffset(nullptr),
      mMyPayload(),
      mFirstPPtr(nullptr),
      mLastPPtr(nullptr),
      mNextPPtr(nullptr),
      mEndPPtr(nullptr),
      mRemRightSpace(0),
      mRemLeftSpace(0),
      mRemButNotUsed(0),
      mMaxHeadArgLen(maxArgLen),
      mMaxProcessingTtlCount(maxProcessingTtlCount == 0 ? kDefaultBudget : maxProcessingTtlCount),
      mFirst(uFalse),
      mLast(uFalse),
      mCthf(uFalse),
      mCspf(uFalse),
      mMaxPayloadSize(maxPayloadSize),
      mKeepQueue(nullptr) {
  // Labels longer than the field (timer pools, clones of labelled pools) are
  // cut; they never spill into the other fields.
  if (lable != nullptr)
    snprintf(mLable, sizeof(mLable), "GenPool_%s", lable);
  else
    snprintf(mLable, sizeof(mLable), "GenPool");

  // A size of zero falls back to 100 bytes; the whole queue starts as free space on the right.
  xui32 qsize = (size == 0) ? kDefaultSize : size;
  mQueueSize = mRemSpace = mRemRightSpace = mRemLeftSpace = qsize;
  mQueue = static_cast<char*>(calloc(qsize, 1));
  if (mQueue == nullptr) {
    genErrSet("malloc(mQueueSize(%d)) return NULL", qsize);
    return;
  }
  mFirstPPtr = mLastPPtr = mQueue;

  // The local buffer, which mHandleTtl copies each expiring record into, exists only when a
  // maximum payload size is given. Without it mHandleTtl always fails.
  if (maxPayloadSize != 0) {
    mLocalBuffer = static_cast<char*>(malloc(maxPayloadSize));
    if (mLocalBuffer == nullptr) {
      genErrSet("mLocalBuffer is NULL");
      return;
    }
  }
  if (uidsize != 0) {
    mMyID = new (std::nothrow) GenID(1, uidsize, mLable, uidGrowNum, nullptr, nullptr, nullptr);
    if (mMyID == nullptr || mMyID->mIsValid != uTrue) {
      // When allocation itself failed, the error text is cleared so that the append starts from an
      // empty message.
      if (mMyID == nullptr) errorData.string[0] = '\0';
      genErrAppend("new GenID(1,%d) is Not Valid", uidsize);
      return;
    }
  }
  mGrowNotifyFn = growNotifyFn;
  mIsValid = uTrue;
}

// delete on a null mMyID does nothing, so a pool built without an id index is torn down the same
// way.
GenPool::~GenPool() {
  free(mQueue);
  free(mLocalBuffer);
  delete mMyID;
  mQueue = nullptr;
  mLocalBuffer = nullptr;
  mMyID = nullptr;
  mIsValid = uFalse;
}

// ---------------------------------------------------------------------------
// Setting

// Lifetimes are a delta list: a record set into an empty pool gets the
// caller's (or the default) lifetime; a later one gets the ticks counted
// since the previous set, so it lives exactly as long as the one before it.
xui32 GenPool::mDelta(xui32 ttl, bool argForm) const {
  // Worked example: the first set with ttl 10 stores 10; three ticks later mNhc is 3, so the next
  // set stores 3 and expires 3 ticks after the first, which is 10 ticks after its own set.
  if (mCurPCount == 0) return ttl != 0 ? ttl : mMaxTTL;
  // No tick has run since the last set, so this record expires together with the previous one.
  if (mCthf != uTrue) return 0;
  // Only the arg form honours mDoHappenSetPayloadInTic, and it then uses the full mMaxTTL as the
  // delta.
  if (argForm && mDoHappenSetPayloadInTic == uTrue) return mMaxTTL;
  return mNhc;
}

Boolean GenPool::mSetPayload(const void* stkpload, xui16 plength, xi32* uid, GenPoolTtlHandle ttlcb, xui32 ttl) {
  GenPayloadHead h;
  memset(&h, 0, sizeof(h));
  h.mPayloadLength = plength;
  // Padding keeps the next record, and the arg, aligned to 8 bytes.
  h.mPayloadPendingInfo = pad8(plength);
  h.mTtl = mDelta(ttl, false);
  // A null handler falls back to the pool-wide default, which may itself be null; a record with no
  // handler expires silently.
  h.mTtlHandle = ttlcb != nullptr ? ttlcb : mTtlHandle;
  h.mTtlArgHandle = nullptr;
  mMyPayload.mPayloadHead = h;
  mMyPayload.mPayload = const_cast<void*>(stkpload);
  mMyPayload.mArg = nullptr;
  return mSetStaged(uid);
}

Boolean GenPool::mSetPayload(const void* stkpload, const void* arg, xui16 plength, xui16 argLen, xi32* uid,
                             GenPoolTtlArgHandle ttlcb, xui32 ttl) {
  // With mMaxHeadArgLen zero the arg is dropped: the record is stored without it and mIsArg stays
  // 0.
  bool withArg = mMaxHeadArgLen != 0;
  if (withArg && argLen > mMaxHeadArgLen) return uFalse;
  GenPayloadHead h;
  memset(&h, 0, sizeof(h));
  h.mPayloadLength = plength;
  h.mPayloadPendingInfo = pad8(plength);
  h.mTtl = mDelta(ttl, true);
  h.mTtlHandle = nullptr;
  h.mTtlArgHandle = ttlcb != nullptr ? ttlcb : mTtlArgHandle;
  if (withArg) {
    h.mIsArg = 1;
    h.mArgLen = argLen;
    h.mArgPendingInfo = pad8(argLen);
    // The arg's offset from the record start, placed right after the padded payload.
    h.mArgPtr = kHead + plength + h.mPayloadPendingInfo;
  }
  mMyPayload.mPayloadHead = h;
  mMyPayload.mPayload = const_cast<void*>(stkpload);
  mMyPayload.mArg = withArg ? const_cast<void*>(arg) : nullptr;
  return mSetStaged(uid);
}

Boolean GenPool::mSetPayload(xui32 addr, xi32* uid, GenPoolTtlHandle ttlcb) {
  // The 4-byte value is stored as the payload itself, with the default lifetime.
  return mSetPayload(&addr, static_cast<xui16>(sizeof(addr)), uid, ttlcb, 0);
}

Boolean GenPool::mSetStaged(xi32* uid) {
  if (mQueue == nullptr) {
    genErrSet("malloc(mQueueSize(%d)) return NULL", mQueueSize);
    return uFalse;
  }
  GenPayloadHead& h = mMyPayload.mPayloadHead;
  // Read before appending, because the append changes mCurPCount.
  bool intoEmpty = (mCurPCount == 0);
  xi32 id = 0;
  // An id is taken only when an index exists; otherwise every record carries uid 0.
  if (mMyID != nullptr && mMyID->mGetNextEntryId(&id) != uTrue) {
    genErrSet("Invalid Range from mMyID->mGetNextEntryId()(%d)/(%d,%d)", 0, mMyID->mMinBucketIndex,
              mMyID->mMaxBucketIndex);
    return uFalse;
  }
  h.mUId = id;
  xui32 d = recSize(&h);
  // A record larger than the local buffer could not be copied out at expiry, so it is refused up
  // front.
  if (mMaxPayloadSize != 0 && d > mMaxPayloadSize) {
    genErrSet("Invalid payload lengthInput payload length(%d), Max payload length(%d)", d, mMaxPayloadSize);
    return uFalse;
  }

  // The source may lie inside this very queue (a payload taken out and set
  // again): the queue it points into is kept until the record is copied.
  mKeepQueue = mQueue;
  // mGrowPool frees an old queue only when it is not mKeepQueue, so the staged source stays
  // readable until mCopyPayloadToQueue has run.
  Boolean placed = mAppendPayload();
  if (placed != uTrue) {
    if (mIsGrow != uTrue) {
      genErrSet("Grow Flag is uFalse");
      mKeepQueue = nullptr;
      return uFalse;
    }
    if (static_cast<xui64>(mQueueSize) + mPoolGrowSize > mMaxGrowSize) {
      genErrSet("[GenPool::mSetPayload] Grow Fail QSize*2(%d)tlength(%d)", mQueueSize * 2, d);
      mKeepQueue = nullptr;
      return uFalse;
    }
    // Each step grows by mPoolGrowSize and retries until the record fits or an allocation fails;
    // the old addresses are re-pointed in the index before each retry.
    while (placed != uTrue) {
      if (mGrowPool() != uTrue) break;
      mIndexReArrange();
      placed = mAppendPayload();
    }
  }
  // The original queue is released only now, once the copy out of it has finished.
  if (mKeepQueue != nullptr && mKeepQueue != mQueue) free(mKeepQueue);
  mKeepQueue = nullptr;
  if (placed != uTrue) return uFalse;  // growth could not get memory

  mDt = intoEmpty ? 0 : h.mTtl;
  // Counting restarts at this set and mCthf is cleared, so mDelta gives the next set 0 until a
  // tick runs.
  mNhc = 0;
  mCthf = uFalse;
  mCspf = uTrue;
  if (mMyID != nullptr) {
    GenPayload* rec = reinterpret_cast<GenPayload*>(mLastPPtr);
    // The index maps the id to the record's current address; mIndexReArrange keeps that mapping in
    // step after a move.
    if (mMyID->mSet(id, &rec, nullptr) == nullptr) {
      genErrAppend("[GenPool::mSetPayload] mMyID->mSet(%d) Fail", id);
      return uFalse;
    }
  }
  if (uid != nullptr) *uid = id;
  return uTrue;
}

// mRemSpace is the total free space. When the queue is not wrapped this is mRemLeftSpace, the
// space freed before the oldest record, plus mRemRightSpace, the space after the newest. When it
// is wrapped, mRemSpace is only the gap between the newest and the oldest record, and the tail
// that was set aside is held in mRemButNotUsed.
Boolean GenPool::mAppendPayload() {
  xui32 d = recSize(&mMyPayload.mPayloadHead);
  if (mCurPCount == 0) {
    // Empty: the bookkeeping restarts at the start of the queue.
    mFirstPPtr = mLastPPtr = mEndPPtr = mQueue;
    mRemSpace = mRemRightSpace = mQueueSize;
    mRemLeftSpace = 0;
    mRemButNotUsed = 0;
  }
  // This one check is enough for the wrapped case, because there mRemSpace is exactly the gap the
  // record must fit into.
  if (d > mRemSpace) {
    genErrSet("tRealPL(%d)>mRemSpace(%d)", d, mRemSpace);
    return uFalse;
  }
  char* pos;
  if (mCurPCount == 0) {
    pos = mQueue;
    mRemSpace -= d;
    mRemRightSpace -= d;
  } else if (!mIsWrapped()) {
    if (mRemRightSpace >= d) {
      pos = mLastPPtr + recSize(hd(mLastPPtr));
      // mEndPPtr tracks the newest record in the run at the top of the queue, which marks where a
      // later wrap begins.
      mEndPPtr = pos;
      mRemSpace -= d;
      mRemRightSpace -= d;
    } else if (mRemLeftSpace != 0 && mRemSpace - mRemRightSpace >= d) {
      // Wrap: the tail after the newest is set aside, the record goes to the
      // start of the queue.
      mRemButNotUsed = mRemRightSpace;
      mEndPPtr = mLastPPtr;
      pos = mQueue;
      // Example: in a queue of 100 with records at 40..90, right space is 10, left 40 and free
      // space 50. A record of 24 goes to 0, 10 bytes are set aside, and free space becomes 16.
      mRemSpace = mRemSpace - mRemRightSpace - d;
      mRemRightSpace = 0;
      mRemLeftSpace = 0;
    } else {
      genErrSet("Queue is FULL for mFirstPPtr <= mLastPPtr");
      return uFalse;
    }
  } else {
    // Wrapped: the new record goes straight after the newest one, in the gap before the oldest.
    pos = mLastPPtr + recSize(hd(mLastPPtr));
    mRemSpace -= d;
  }
  mCopyPayloadToQueue(pos);
  mLastPPtr = pos;
  ++mCurPCount;
  return uTrue;
}

void GenPool::mCopyPayloadToQueue(char* pos) {
  const GenPayloadHead& h = mMyPayload.mPayloadHead;
  memcpy(pos, &h, kHead);
  // memmove rather than memcpy, because the source may overlap the queue.
  if (mMyPayload.mPayload != nullptr && h.mPayloadLength != 0)
    memmove(pos + kHead, mMyPayload.mPayload, h.mPayloadLength);
  if (h.mIsArg != 0 && mMyPayload.mArg != nullptr && h.mArgLen != 0)
    memmove(pos + h.mArgPtr, mMyPayload.mArg, h.mArgLen);
}

// Next record in age order; when wrapped, the step after mEndPPtr jumps back to the queue start.
char* GenPool::mAfter(char* rec) const {
  if (mIsWrapped() && rec == mEndPPtr) return mQueue;
  return rec + recSize(hd(rec));
}

// Copies the records in age order to the start of a larger queue.
Boolean GenPool::mGrowPool() {
  xui64 newSize = static_cast<xui64>(mQueueSize) + mPoolGrowSize;
  // A size past 32 bits is treated like a failed allocation.
  mTempQueue = (newSize > 0xFFFFFFFFull) ? nullptr : static_cast<char*>(calloc(newSize, 1));
  if (mTempQueue == nullptr) {
    genErrSet("mTempQueue is NULL");
    return uFalse;
  }
  xui32 oldSize = mQueueSize;
  char* last = mTempQueue;
  if (mCurPCount > 0) {
    char* out = mTempQueue;
    if (!mIsWrapped()) {
      // Not wrapped: one run from the oldest record to the end of the newest.
      size_t run = static_cast<size_t>(mLastPPtr - mFirstPPtr) + recSize(hd(mLastPPtr));
      memcpy(out, mFirstPPtr, run);
      last = out + (mLastPPtr - mFirstPPtr);
    } else {
      // Wrapped: the upper run from the oldest record up to mEndPPtr, followed by the lower run
      // from the queue start to the newest record.
      size_t run1 = static_cast<size_t>(mEndPPtr - mFirstPPtr) + recSize(hd(mEndPPtr));
      size_t run2 = static_cast<size_t>(mLastPPtr - mQueue) + recSize(hd(mLastPPtr));
      memcpy(out, mFirstPPtr, run1);
      memcpy(out + run1, mQueue, run2);
      last = out + run1 + (mLastPPtr - mQueue);
    }
    // The records are now packed together, so the tail that was set aside is free again, together
    // with the added bytes.
    mRemSpace = mRemSpace + mRemButNotUsed + mPoolGrowSize;
  } else {
    mRemSpace = static_cast<xui32>(newSize);
  }
  mRemRightSpace = mRemSpace;
  mRemLeftSpace = 0;
  mRemButNotUsed = 0;
  mFirstPPtr = mTempQueue;
  mLastPPtr = last;
  // After packing, the queue is not wrapped, so there is no wrap end.
  mEndPPtr = nullptr;
  mNextPPtr = nullptr;  // an iteration cannot survive a move
  if (mQueue != mKeepQueue) free(mQueue);
  mQueue = mTempQueue;
  mTempQueue = nullptr;
  mQueueSize = static_cast<xui32>(newSize);
  // The callback receives the pool and its size before growth.
  if (mGrowNotifyFn) mGrowNotifyFn(this, static_cast<int>(oldSize));
  return uTrue;
}

// Points every queued record's id at the record's new address.
void GenPool::mIndexReArrange() {
  // Without an index, nothing points at the old addresses.
  if (mMyID == nullptr || mCurPCount == 0) return;
  char* rec = mFirstPPtr;
  for (xui32 i = 0; i < mCurPCount; ++i) {
    GenPayload* p = reinterpret_cast<GenPayload*>(rec);
    if (mMyID->mModify(hd(rec)->mUId, &p, nullptr) != uTrue) fprintf(stdout, "mMyID->mModify is uFalse!!!!\n");
    // Stops at the newest record, which also bounds the walk when the count is right.
    if (rec == mLastPPtr) break;
    rec = mAfter(rec);
  }
}

// ---------------------------------------------------------------------------
// Removing

// Bookkeeping of taking the oldest record off; no delta, no id.
void GenPool::mGetNextPayloadPtr() {
  char* old = mFirstPPtr;
  xui32 sz = recSize(hd(old));
  // The wrap state is read before the count drops, since it decides how the oldest pointer moves.
  bool wrapped = mIsWrapped();
  --mCurPCount;
  mRemSpace += sz;
  // When the pool empties, the pointers are left stale; mAppendPayload resets them on the next
  // set.
  if (mCurPCount == 0) return;  // positions stay
  if (!wrapped) {
    mFirstPPtr = old + sz;
    mRemLeftSpace += sz;
  } else if (old == mEndPPtr) {
    mFirstPPtr = mQueue;
    mRemSpace += mRemButNotUsed;
    mRemRightSpace = mRemSpace;
    mRemButNotUsed = 0;
    mEndPPtr = nullptr;
  } else {
    mFirstPPtr = old + sz;
  }
}

// The returned pointers point into the removed record's space in the queue, which a later set or
// growth may overwrite or free. arg and length are left untouched when the record has no arg.
Boolean GenPool::mGetPayload(void** payload, xui16* plength, void** arg, xui16* length) {
  if (mCurPCount == 0) {
    genErrSet("mCurPCount == 0");
    return uFalse;
  }
  char* rec = mFirstPPtr;
  GenPayloadHead* h = hd(rec);
  if (payload != nullptr) *payload = rec + kHead;
  if (plength != nullptr) *plength = h->mPayloadLength;
  if (h->mIsArg != 0) {
    if (arg != nullptr) *arg = rec + h->mArgPtr;
    if (length != nullptr) *length = h->mArgLen;
  }
  // Read before the pop, because mGetNextPayloadPtr moves mFirstPPtr.
  xui32 delta = h->mTtl;
  xi32 id = h->mUId;
  mGetNextPayloadPtr();
  // The removed record's remaining ticks pass on, so later expiries stay put.
  if (mCurPCount > 0) hd(mFirstPPtr)->mTtl += delta;
  // The record is already off the queue even when freeing the id fails.
  if (mMyID != nullptr && mMyID->mReset(id) != uTrue) return uFalse;
  return uTrue;
}

Boolean GenPool::mGetPayload(xui32* addr) {
  void* pl = nullptr;
  xui16 len = 0;
  Boolean ok = mGetPayload(&pl, &len, nullptr, nullptr);
  if (pl != nullptr && addr != nullptr) {
    *addr = 0;
    // Copies at most 4 bytes into a value zeroed first, so a shorter payload leaves the remaining
    // bytes zero.
    memcpy(addr, pl, len < sizeof(*addr) ? len : sizeof(*addr));
  }
  return ok;
}

// Does not remove anything. A uid of 0 means the oldest record; any other uid is looked up through
// the index.
Boolean GenPool::mPeekPayload(void** stkpload, xui16* length, xi32 uid, void** arg, xui16* argLen) {
  if (mCurPCount == 0) {
    genErrSet("mCurPCount==0");
    return uFalse;
  }
  char* rec = mFirstPPtr;
  if (uid != 0) {
    if (mMyID == nullptr) {
      genErrSet("mMyID->mIsUsed Fail (no id index)");
      return uFalse;
    }
    if (mMyID->mIsUsed(uid) != uTrue) {
      genErrSet("mMyID->mIsUsed Fail (%s)", errorData.string);
      return uFalse;
    }
    GenPayload** pp = nullptr;
    if (mMyID->mFind(uid, &pp, nullptr) != uTrue || *pp == nullptr) {
      genErrSet("mMyID -> mFind(%d) return NULL", uid);
      return uFalse;
    }
    rec = reinterpret_cast<char*>(*pp);
  }
  GenPayloadHead* h = hd(rec);
  if (stkpload != nullptr) *stkpload = rec + kHead;
  if (length != nullptr) *length = h->mPayloadLength;
  if (h->mIsArg != 0) {
    if (arg != nullptr) *arg = rec + h->mArgPtr;
    if (argLen != nullptr) *argLen = h->mArgLen;
  }
  return uTrue;
}

Boolean GenPool::mCancelPayload(xi32 uid) {
  if (mMyID == nullptr) {
    genErrSet("Out of Range uid(%d)", uid);
    return uFalse;
  }
  // The range check comes before any index lookup.
  if (uid < mMyID->mMinBucketIndex || uid > mMyID->mMaxBucketIndex) {
    genErrSet("Out of Range uid(%d)", uid);
    return uFalse;
  }
  if (mMyID->mIsUsed(uid) != uTrue) return uFalse;
  GenPayload** pp = nullptr;
  char* rec = nullptr;
  if (mMyID->mFind(uid, &pp, nullptr) == uTrue && pp != nullptr) rec = reinterpret_cast<char*>(*pp);
  // The address from the index is accepted only if its header lies inside the current queue.
  if (rec == nullptr || rec < mQueue || rec + kHead > mQueue + mQueueSize) {
    genErrSet("mMyID -> mFind(%d) return NULL", uid);
    return uFalse;
  }
  // The record stays queued and still expires on time, but mHandleTtl skips its no-arg handler;
  // mTtlArgHandle is not cleared.
  hd(rec)->mTtlHandle = nullptr;
  return uTrue;
}

Boolean GenPool::mGetUId(xi32* uid) {
  if (mFirstPPtr == nullptr) {
    genErrSet("mFirstPPtr is NULL");
    return uFalse;
  }
  // Reads the header at mFirstPPtr without checking mCurPCount.
  if (uid != nullptr) *uid = hd(mFirstPPtr)->mUId;
  return uTrue;
}

// ---------------------------------------------------------------------------
// Ticks

Boolean GenPool::mHandleTtl() {
  // The local buffer is where each expiring record is copied to, so a tick cannot run without it.
  if (mMaxPayloadSize == 0 || mLocalBuffer == nullptr) {
    genErrSet("mMaxPayloadSize setted zero");
    return uFalse;
  }
  if (static_cast<xi32>(mCurPCount) < 0) {
    genErrSet("mCurPCount(%d)<GENPOOL_ZERO(%d)", static_cast<xi32>(mCurPCount), 0);
    return uFalse;
  }
  if (mCurPCount == 0) return uTrue;
  if (mFirstPPtr == nullptr || mLastPPtr == nullptr) {
    genErrSet("Internal member NULL mFirstPPtr(0x%p) mLastPPtr(0x%p)", static_cast<void*>(mFirstPPtr),
              static_cast<void*>(mLastPPtr));
    return uFalse;
  }
  // A tick with records present counts toward mNhc, and mCthf lets mDelta use that count for the
  // next set.
  ++mNhc;
  mCthf = uTrue;
  mDt = 0;
  mCurDelPCount = 0;
  GenPayloadHead* oldest = hd(mFirstPPtr);
  // Example: a record set with ttl 3 becomes 2, then 1, and expires on the third tick.
  if (oldest->mTtl > 1) {
    --oldest->mTtl;
    return uTrue;
  }
  // Handlers may set records into this pool (the queue may grow and move),
  // so every round starts from the current positions.
  xui32 rounds = mCurPCount;
  xi32 called = 0;
  for (xui32 r = 0; r < rounds; ++r) {
    if (mCurPCount == 0) return uTrue;
    // A negative budget means no limit. Only calls to no-arg handlers count toward it, and expiry
    // pauses once the count passes the budget.
    if (mMaxProcessingTtlCount >= 0 && called > mMaxProcessingTtlCount) return uTrue;
    xui32 sz = recSize(hd(mFirstPPtr));
    if (sz > mMaxPayloadSize) {
      genErrSet("Invalid payload lengthInput payload length(%d), Max payload length(%d)", sz, mMaxPayloadSize);
      return uFalse;
    }
    // The handler gets this copy, which stays intact even if it sets records that reuse or move
    // the queue space.
    memcpy(mLocalBuffer, mFirstPPtr, sz);
    GenPayloadHead copy;
    memcpy(&copy, mLocalBuffer, kHead);
    // The record is popped before its handler runs, so the handler sees the pool without it.
    mGetNextPayloadPtr();
    if (mMyID != nullptr && mMyID->mReset(copy.mUId) != uTrue) {
      genErrAppend("mMyID->mReset(%d) Fail", copy.mUId);
      return uFalse;
    }
    ++mCurDelPCount;
    // An emptied pool ends the tick after these handlers: a record they set
    // now starts a new lifetime.
    xui32 noted = (mCurPCount > 0) ? hd(mFirstPPtr)->mTtl : 1;
    void* pl = mLocalBuffer + kHead;
    void* argp = (copy.mIsArg != 0) ? mLocalBuffer + copy.mArgPtr : nullptr;
    if (copy.mTtlHandle != nullptr) {
      copy.mTtlHandle(pl, copy.mPayloadLength, this);
      ++called;
    }
    // Both handlers run when both are set; the arg pointer is null when the record has no arg.
    if (copy.mTtlArgHandle != nullptr) copy.mTtlArgHandle(pl, copy.mPayloadLength, argp, copy.mArgLen, this);
    // noted is the next oldest record's delta, read before the handlers ran. A non-zero value
    // means that record is not due this tick; zero means it expires with this one, so the loop
    // continues.
    if (noted != 0) return uTrue;
  }
  return uTrue;
}

// ---------------------------------------------------------------------------
// Iteration, clean, clone

Boolean GenPool::mRewind() {
  if (mCurPCount == 0) {
    genErrSet("mCurPCount == 0");
    return uFalse;
  }
  if (mFirstPPtr == nullptr) {
    genErrSet("mFirstPPtr is NULL");
    return uFalse;
  }
  // Starts a walk from the oldest record; growing the queue clears mNextPPtr, which ends the walk.
  mNextPPtr = mFirstPPtr;
  mFirst = uTrue;
  mLast = uFalse;
  return uTrue;
}

Boolean GenPool::mNextPayload(void** payload, xui16* plength, void** arg, xui16* argLength, GenPayloadHead* pHead) {
  if (mCurPCount == 0 || mLast == uTrue || mNextPPtr == nullptr) {
    genErrSet("mCurPCount==0 || mLast = uTrue");
    return uFalse;
  }
  char* rec = mNextPPtr;
  GenPayloadHead* h = hd(rec);
  if (payload != nullptr) *payload = rec + kHead;
  if (plength != nullptr) *plength = h->mPayloadLength;
  // Copies the whole header, which mRebuild uses for the handlers, the ttl and the arg flag.
  if (pHead != nullptr) *pHead = *h;
  if (h->mIsArg != 0) {
    if (arg != nullptr) *arg = rec + h->mArgPtr;
    if (argLength != nullptr) *argLength = h->mArgLen;
  }
  // The newest record sets mLast, so the next call fails and ends the loop.
  if (rec == mLastPPtr)
    mLast = uTrue;
  else
    mNextPPtr = mAfter(rec);
  return uTrue;
}

Boolean GenPool::mClean() {
  // Zeros the buffer and empties the index, but keeps the queue size, handlers and mMaxTTL.
  if (mQueue != nullptr) memset(mQueue, 0, mQueueSize);
  if (mMyID != nullptr) mMyID->mClean();
  mCurPCount = 0;
  mCurDelPCount = 0;
  mCurRetPCount = 0;
  mDt = 0;
  mNhc = 0;
  mCthf = uFalse;
  mCspf = uFalse;
  mFirst = uFalse;
  mLast = uFalse;
  mRemSpace = mRemRightSpace = mQueueSize;
  mRemLeftSpace = 0;
  mRemButNotUsed = 0;
  mFirstPPtr = mLastPPtr = mQueue;
  mNextPPtr = nullptr;
  mEndPPtr = nullptr;
  return uTrue;
}

Boolean GenPool::mCopyAttr(GenPool* clone) {
  if (clone == nullptr) {
    genErrSet("Invalid Null Argument");
    return uFalse;
  }
  // Copies only the handlers, the user pointer and the set-in-tick flag; the records are copied by
  // mRebuild.
  clone->mDoHappenSetPayloadInTic = mDoHappenSetPayloadInTic;
  clone->mTtlHandle = mTtlHandle;
  clone->mTtlArgHandle = mTtlArgHandle;
  clone->mUserPtr = mUserPtr;
  return uTrue;
}

Boolean GenPool::mRebuild(GenPool* clone) {
  if (clone == nullptr) {
    genErrSet("<GenPool::mRebuild> Fail!!");
    return uFalse;
  }
  if (mCurPCount == 0) return uTrue;
  if (mRewind() != uTrue) {
    genErrSet("<GenPool::mRewind()> Fail!!");
    return uFalse;
  }
  void* pl = nullptr;
  void* arg = nullptr;
  xui16 len = 0, alen = 0;
  GenPayloadHead h;
  // Sets each record into the clone in age order, using the handler stored in its header and the
  // matching set form.
  while (mNextPayload(&pl, &len, &arg, &alen, &h) == uTrue) {
    Boolean ok;
    if (h.mIsArg != 0)
      ok = clone->mSetPayload(pl, arg, len, alen, nullptr, h.mTtlArgHandle, h.mTtl);
    else
      ok = clone->mSetPayload(pl, len, nullptr, h.mTtlHandle, h.mTtl);
    if (ok != uTrue) {
      genErrSet("<GenPool::mRebuildmSetPayload() Fail");
      return uFalse;
    }
  }
  return uTrue;
}

Boolean GenPool::mClone(GenPool** clone, xui32 poolSize) {
  if (clone == nullptr) {
    genErrSet("Invalid Null Argument");
    return uFalse;
  }
  // Bytes in use as counted by mRemSpace; a poolSize of zero passes only when this is zero, and
  // then the source size is used.
  xui32 used = mQueueSize - mRemSpace;
  if (poolSize < used) {
    genErrSet("clone pool size > [%u]", used);
    return uFalse;
  }
  // The clone gets the same ttl, growth and id settings, but a zero maximum payload size, so it
  // has no per-record size limit and no local buffer.
  GenPool* c = new (std::nothrow)
      GenPool(poolSize != 0 ? poolSize : mQueueSize, mMaxTTL, mPoolGrowSize, mMyID ? mMyID->mMaxBucketNum : 0,
              mMyID ? static_cast<xi32>(mMyID->mGrowNum) : 0, mMaxProcessingTtlCount, mLable, mMaxHeadArgLen,
              mGrowNotifyFn, 0);
  if (c == nullptr || c->mIsValid != uTrue) {
    if (c == nullptr) genErrSet("malloc(mQueueSize(%d)) return NULL", poolSize != 0 ? poolSize : mQueueSize);
    delete c;
    *clone = nullptr;
    return uFalse;
  }
  *clone = c;
  // On success the caller owns *clone; on any later failure it is deleted and *clone is set to
  // null.
  if (mCopyAttr(c) != uTrue) {
    genErrAppend("<GenPool::mCopyAttr(*clonepool)> Fail  ");
    delete c;
    *clone = nullptr;
    return uFalse;
  }
  if (mRebuild(c) != uTrue) {
    delete c;
    *clone = nullptr;
    return uFalse;
  }
  return uTrue;
}
