// One System V segment that begins with a 32-byte creation head.
//
// A master creates the segment (or reuses the one an earlier run left), zeroes
// and stamps it when it created it; a reader attaches, waiting for the segment
// to appear. Both then wait until the head carries the creator's stamp and
// require that the stamped size equals the size asked for. Owners of context
// tables derive their managers from this class, open it once at start-up and
// read mIsCreated to decide whether they format the user area or wait for the
// creator's format.
//
// Leaving a segment that other processes still map: mClose of a master
// removes the segment under them (a restarted creator would then build an
// empty one beside theirs). An owner that shares its segment asks
// mGetAttachCnt first and, when another process is attached, only detaches
// (mDetach); the last one out marks it for removal (mRemove, then mDetach).
#ifndef USHMHANDLER_H
#define USHMHANDLER_H

#include <sys/time.h>
#include <sys/types.h>

#include <cstddef>

#include "UType.h"

// The first 32 bytes of a handler's segment (shared memory).
struct UShmHead {
  struct timeval mCreateTime;  // when the creator stamped the segment
  xui64 mSize;                 // user size; 0 until stamped (written last)
  xui64 mReserved;             // zero
};
static_assert(sizeof(struct timeval) == 16, "UShmHead: 64-bit seconds and microseconds");
static_assert(offsetof(UShmHead, mCreateTime) == 0, "UShmHead layout");
static_assert(offsetof(UShmHead, mSize) == 16, "UShmHead layout");
static_assert(offsetof(UShmHead, mReserved) == 24, "UShmHead layout");
static_assert(sizeof(UShmHead) == 32, "UShmHead is 32 bytes");

// Text of a head: "CreatedTime(YYYY.MM.DD hh:mm:ss.uuuuuu) Size(n)" in local
// time, in a static buffer that the next call overwrites; "" for null.
const char* STR_UShmHead(const UShmHead* pHead);

class UShmHandler {
 public:
  UShmHead* mShmHead;   // attach address, null when nothing is attached
  int mShmID;           // segment id, -1000 when none
  char* mShmPtr;        // user area (mShmHead + 32), null when not attached
  key_t mKey;           // key of the open segment
  xui64 mSize;          // user size of the open segment
  xui32 mMaxRetryCnt;   // one-second waits an open may make (60; 0 means 10)
  Boolean mIsMaster;    // opened as master
  Boolean mIsCreated;   // an open of this handler created the segment
  Boolean mIsValid;     // open, and the stamped size matched

  UShmHandler();
  ~UShmHandler();
  UShmHandler(const UShmHandler&) = delete;
  UShmHandler& operator=(const UShmHandler&) = delete;

  // Opens the segment of user size `size` (segment size + 32) as master or
  // reader; uTrue once the head carries the stamp of that size.
  Boolean mOpen(key_t key, xui64 size, Boolean isMaster);
  // Detaches; a master also removes the segment. Always uTrue.
  Boolean mClose();
  // Detaches and leaves the segment to the processes still attached, master
  // or not; the handler is closed afterwards (its destructor removes
  // nothing). uTrue, also when nothing was attached.
  Boolean mDetach();
  // Marks the open segment for removal, master or not: it goes once every
  // process has detached, and no new open finds it under its key. uFalse when
  // no segment is open or the system refuses.
  Boolean mRemove();
  // Processes attached to the open segment now (shm_nattch), this one
  // included; -1 when no segment is open or its state cannot be read.
  xi32 mGetAttachCnt() const;
  // Replaces the retry count of an open handler.
  Boolean mChgMaxRetryCnt(xui32 maxRetryCnt);

 private:
  void mCloseSteps();
};

#endif  // USHMHANDLER_H
