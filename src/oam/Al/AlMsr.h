// The measurement library (AlMsr): a member of the request-handling family
// (AlLib.h) that also keeps the application's statistics tables in a System
// V segment of its own, laid out so that a process knowing only the key can
// find every table by walking the descriptors.
//
// Segment layout (host byte order, offsets from the segment start; a block
// need not start 4-aligned, so readers copy fields out):
//
//   0    AlMsrShmInfo, 36 bytes: mVersion[32] (NUL-terminated, at most 31
//        characters), mTableCount (tables x virtual clusters)
//   36   mTableCount blocks, table by table in the order of the
//        description, and within a table one block per virtual cluster of
//        the process in the HA library's order. A block is:
//          AlMsrTableInfo, 64 bytes (fields below)
//          mFieldCount field descriptors of 12 bytes (AlMsrFieldInfo)
//          SPT_SHM only: the data area, 4 + mRowSize x mMaxRowCount bytes,
//          zero when laid out and never written by the library again
//
//   row size   = sum of element size x (elements when an array, else 1)
//   block size = 64 + 12 x fields (+ 4 + row size x rows for SPT_SHM)
//   segment    = 36 + clusters x (sum of the block sizes)
//
// The segment is kept across restarts when its size and version text are
// unchanged (its counters survive); otherwise it is removed and laid out
// anew, zeroed. Nothing here detaches or removes it at termination.
//
// Sizes are computed in 64 bits: a description that needs more than
// INT32_MAX bytes, or a negative row or element count in an SPT_SHM table,
// is refused ("Invalid shm size(%d)"). The lookup trusts nothing it reads:
// every block and its field list must lie inside the segment, and the walk
// stops at a block that does not advance.
//
// Process's one thread; the library takes no lock of its own. The
// semaphore of semKey is the lock offered to the application and readers.
// Logging: source "AlMsr", library bit LIBOAMA.
#ifndef ALMSR_H
#define ALMSR_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "AlLib.h"
#include "ScfgId.h"

// Segment header.
struct AlMsrShmInfo {
  char mVersion[32];
  xui32 mTableCount;
};
static_assert(sizeof(AlMsrShmInfo) == 36, "statistics segment header is 36 bytes");

// Table descriptor at the start of each block.
struct AlMsrTableInfo {
  xui32 mItem;
  char mTableName[32];
  uint8_t mVClustId;
  uint8_t mPad[3];
  xi32 mProcType;  // STAT_PROC_TYPE
  xui32 mMaxRowCount;
  xi32 mDelAfterResponse;  // Boolean
  xui32 mNextTableInfoOffset;  // segment offset of the next block (segment size after the last)
  xui32 mRowSize;  // 0 unless SPT_SHM
  xui32 mFieldCount;
};
static_assert(sizeof(AlMsrTableInfo) == 64 && offsetof(AlMsrTableInfo, mVClustId) == 36 &&
                  offsetof(AlMsrTableInfo, mProcType) == 40 && offsetof(AlMsrTableInfo, mNextTableInfoOffset) == 52 &&
                  offsetof(AlMsrTableInfo, mFieldCount) == 60,
              "table descriptor layout");

// Field descriptor: a copy of one StatField.
struct AlMsrFieldInfo {
  xui32 mType;
  xui32 mIsArray;
  xi32 mArrayElementNum;
};
static_assert(sizeof(AlMsrFieldInfo) == 12, "field descriptor is 12 bytes");

class AlMsr : public AlReqLib<AlMsrTraits> {
 public:
  char* mShmPtr;  // the attached statistics segment
  xi32 mSemId;    // its semaphore set
  xui32 mShmSize;  // bytes of the attached segment (bounds the lookup)

  AlMsr(BkWorld* pBk, AlNotifyCb ntfyCb, AlUserPtr userPtr, OaMsgFmt* pComMsg, OaRtn* pRetCode)
      : AlReqLib<AlMsrTraits>(pBk, ntfyCb, userPtr, pComMsg, pRetCode), mShmPtr(nullptr), mSemId(-1), mShmSize(0) {}

  // Creates (or keeps, same size and version: oaRtnAlreadyExist) and
  // attaches the segment of shmKey; a new one is zeroed. oaRtnSuccess,
  // oaRtnAlreadyExist, oaRtnInvalidParm (null description) or oaRtnFail
  // (sizing, create, attach or remove failed; the step is logged).
  OaRtn mShmOpen(int shmKey, StatTableInfo* pTableInfo);
  // Bytes the description needs for this process's virtual clusters.
  OaRtn mGetStatTableSize(StatTableInfo* pTableInfo, int* pTableSize);
  // Writes the header and every block into the attached segment.
  OaRtn mSetTable(StatTableInfo* pTableInfo);
  // The data area of the first SPT_SHM block with this item, name and
  // cluster into *pptr: oaRtnSuccess, oaRtnInvalidParm (null name or pptr),
  // oaRtnFail (no segment, none found; *pptr untouched).
  OaRtn mGetShmStatTable(unsigned item, char* pTableName, xVClustID vClust, char** pptr);
  // Logs every descriptor at DEB2; oaRtnFail without a segment.
  OaRtn mPrintShmTable();
};

// Creates the measurement library with its statistics segment (shmKey) and
// semaphore (semKey, created with value 1 when absent). oaRtnSuccess with the
// library in *ppNewEntity; oaRtnInvalidParm for a null pBk, pMsg or
// pTableInfo; oaRtnAllocErr when the object cannot be built; oaRtnFail (or
// the open's result) when the semaphore or the segment cannot be had. A
// failed creation hands out nothing and releases what it took.
OaRtn alMsrInit(BkWorld* pBk, AlNotifyCb ntfyCb, AlUserPtr userPtr, OaMsgFmt* pMsg, key_t shmKey, key_t semKey,
                StatTableInfo* pTableInfo, AlMsr** ppNewEntity);
// The data area of a table: oaRtnSuccess, oaRtnInvalidParm (null entity or
// name), oaRtnFail ("mGetShmStatTable() is fail(%s)").
OaRtn alMsrGetShmStatTable(AlMsr* pEntity, unsigned item, char* pTableName, xVClustID vClust, char** pptr);
OaRtn alMsrPrintShmTable(AlMsr* pEntity);
// Take and release the segment's semaphore: oaRtnSuccess, oaRtnInvalidParm,
// oaRtnFail ("uSemLock() is fail", "uSemUnLock() is fail").
OaRtn alMsrSemLock(AlMsr* pEntity);
OaRtn alMsrSemUnlock(AlMsr* pEntity);

#endif  // ALMSR_H
