// Payload pool: a first-in first-out queue of variable-length records kept
// back to back in one byte queue that wraps like a ring and can grow.
//
// Each record is a 40-byte head, a copy of the payload and optionally a copy
// of an argument block, padded to multiples of 8. Lifetimes are a delta list
// counted in ticks (mHandleTtl): only the oldest record's count runs down.
// An optional id index (GenID) lets callers peek at or cancel a record by
// id, and an optional local buffer receives each expiring record before its
// handlers run, so handlers may set new records into the same pool.
// Failures write one line into errorData.string and return uFalse; the pool
// never logs.
#ifndef GENPOOL_H
#define GENPOOL_H

#include <cstddef>

#include "GenUId.h"
#include "UType.h"

class GenPool;

// Expiry handlers: (payload, its length, the pool) and, for records with an
// argument, (payload, length, argument, argument length, the pool).
typedef void (*GenPoolTtlHandle)(void* payload, xui16 length, GenPool* pool);
typedef void (*GenPoolTtlArgHandle)(void* payload, xui16 length, void* arg, xui16 argLen, GenPool* pool);

// Head of every record in the queue (native byte order).
struct GenPayloadHead {
  xui16 mPayloadLength;
  xui16 mPayloadPendingInfo;  // payload padding to a multiple of 8
  xui32 mTtl;                 // ticks after the record before it (oldest: ticks left)
  GenPoolTtlHandle mTtlHandle;
  GenPoolTtlArgHandle mTtlArgHandle;
  xi32 mUId;                  // id in the pool's index, 0 without one
  xui16 mArgLen;
  xui16 mIsArg;
  xui16 mArgPendingInfo;
  xui16 mPad;
  xui32 mArgPtr;              // argument offset from the record start
};
static_assert(sizeof(GenPayloadHead) == 40, "GenPayloadHead is 40 bytes");
static_assert(offsetof(GenPayloadHead, mTtl) == 4, "GenPayloadHead layout");
static_assert(offsetof(GenPayloadHead, mTtlHandle) == 8, "GenPayloadHead layout");
static_assert(offsetof(GenPayloadHead, mTtlArgHandle) == 16, "GenPayloadHead layout");
static_assert(offsetof(GenPayloadHead, mUId) == 24, "GenPayloadHead layout");
static_assert(offsetof(GenPayloadHead, mArgLen) == 28, "GenPayloadHead layout");
static_assert(offsetof(GenPayloadHead, mIsArg) == 30, "GenPayloadHead layout");
static_assert(offsetof(GenPayloadHead, mArgPendingInfo) == 32, "GenPayloadHead layout");
static_assert(offsetof(GenPayloadHead, mArgPtr) == 36, "GenPayloadHead layout");

// A record seen from outside the queue (the staged record of a set).
struct GenPayload {
  GenPayloadHead mPayloadHead;
  void* mPayload;
  void* mArg;
};

// The id index of the pool: each id holds the address of its record.
typedef GenUId<GenPayload*> GenID;
typedef GenUIdEntry<GenPayload*> GenIDEntry;

class GenPool {
 public:
  // The label: "GenPool_" + the caller's label, cut to fit.
  char mLable[64];
  xui32 mRemSpace;       // free bytes for new records (set-aside tail excluded)
  xui32 mQueueSize;
  xui32 mMaxTTL;         // default lifetime in ticks
  xui32 mCurPCount;      // records queued
  xui32 mCurDelPCount;   // records expired in the current tick
  xui32 mCurRetPCount;
  xui32 mPoolGrowSize;   // grow step in bytes, 0: never grows
  void* mUserPtr;        // owner's pointer, only copied by the pool
  Boolean mDoHappenSetPayloadInTic;
  xui32 mDt;             // delta given to the last record set
  xui32 mNhc;            // ticks since the last set
  xui16 mMaxArgSize;
  char* mLocalBuffer;    // mMaxPayloadSize bytes, or null
  xui32 mMaxGrowSize;    // growth ceiling
  GenID* mMyID;          // id index, or null
  GenUserGrowNotifyFn mGrowNotifyFn;
  Boolean mIsValid;
  Boolean mIsGrow;
  GenPoolTtlHandle mTtlHandle;        // default handlers
  GenPoolTtlArgHandle mTtlArgHandle;
  char* mQueue;
  char* mTempQueue;
  char* mOffset;
  GenPayload mMyPayload;  // the staged record
  char* mFirstPPtr;       // oldest record
  char* mLastPPtr;        // newest record
  char* mNextPPtr;        // iteration cursor
  char* mEndPPtr;         // while wrapped: the last record before the end
  xui32 mRemRightSpace;   // free bytes after the newest (not wrapped)
  xui32 mRemLeftSpace;    // free bytes before the oldest (not wrapped)
  xui32 mRemButNotUsed;   // tail set aside at a wrap
  xui16 mMaxHeadArgLen;   // largest argument, 0: no arguments
  xi32 mMaxProcessingTtlCount;  // plain handlers per tick, negative: no limit
  Boolean mFirst;
  Boolean mLast;
  Boolean mCthf;          // a tick happened since the last set
  Boolean mCspf;
  xui32 mMaxPayloadSize;  // largest record accepted and local buffer size, 0: none

  GenPool(xui32 size, xui32 ttl, xui32 growsize, xui32 uidsize, xi32 uidGrowNum, xi32 maxProcessingTtlCount,
          const char* lable, xui16 maxArgLen, GenUserGrowNotifyFn growNotifyFn, xui32 maxPayloadSize);
  ~GenPool();
  GenPool(const GenPool&) = delete;
  GenPool& operator=(const GenPool&) = delete;

  Boolean mSetPayload(const void* stkpload, xui16 plength, xi32* uid, GenPoolTtlHandle ttlcb, xui32 ttl);
  Boolean mSetPayload(const void* stkpload, const void* arg, xui16 plength, xui16 argLen, xi32* uid,
                      GenPoolTtlArgHandle ttlcb, xui32 ttl);
  // Stores the four bytes of addr.
  Boolean mSetPayload(xui32 addr, xi32* uid, GenPoolTtlHandle ttlcb);

  // Removes the oldest record; the pointers point into the queue and stay
  // valid until a later set reuses the bytes.
  Boolean mGetPayload(void** payload, xui16* plength, void** arg, xui16* length);
  Boolean mGetPayload(xui32* addr);

  // The oldest record (uid 0) or the record of an id; nothing is removed.
  Boolean mPeekPayload(void** stkpload, xui16* length, xi32 uid, void** arg, xui16* argLen);

  Boolean mRewind();
  Boolean mNextPayload(void** payload, xui16* plength, void** arg, xui16* argLength, GenPayloadHead* pHead);

  Boolean mGetUId(xi32* uid);
  // Clears the record's plain handler; the record still expires.
  Boolean mCancelPayload(xi32 uid);
  // One tick.
  Boolean mHandleTtl();
  Boolean mClean();
  Boolean mClone(GenPool** clone, xui32 poolSize);
  Boolean mRebuild(GenPool* clone);
  Boolean mCopyAttr(GenPool* clone);
  void mSetTtlHandle(GenPoolTtlHandle ttlcb) { mTtlHandle = ttlcb; }
  void mSetTtlArgHandle(GenPoolTtlArgHandle ttlargcb) { mTtlArgHandle = ttlargcb; }

  // Bytes a record of these lengths occupies in the queue.
  static xui32 sRecordSize(xui16 plength, xui16 argLen, Boolean isArg);

 private:
  Boolean mSetStaged(xi32* uid);
  Boolean mAppendPayload();
  Boolean mGrowPool();
  void mCopyPayloadToQueue(char* pos);
  void mGetNextPayloadPtr();
  void mIndexReArrange();
  xui32 mDelta(xui32 ttl, bool argForm) const;
  bool mIsWrapped() const { return mCurPCount > 0 && mLastPPtr < mFirstPPtr; }
  char* mAfter(char* rec) const;

  char* mKeepQueue;  // queue a set started with, kept until the set ends
};

#endif  // GENPOOL_H
