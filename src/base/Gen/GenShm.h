// Shared-memory building blocks of every table kept in a System V segment:
// the process-shared lock (GenMutex), the semaphore-set lock (GenSem), the
// bump allocator at the start of a table buffer (GenShmMat), the change
// records handed to the replication client, the table header GenTableInfo
// with the start-up record GenShmSyncInfo, the id-table head GenShmUId2Head,
// the hash-table head GenShmHash2Head, and the text functions of these
// records.
//
// Records that lie in shared memory keep the x86-64 natural layout; their
// sizes and offsets are part of the segment format and fixed below. Positions
// inside a table are offsets, never addresses, so every process can map the
// segment anywhere. Nothing here logs: failures leave their reason in
// errorData.string.
#ifndef GENSHM_H
#define GENSHM_H

#include <pthread.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "GenErr.h"
#include "GenKeyFn.h"
#include "UText.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Locks.

// Process-shared pthread mutex inside a table head. It is created robust: when
// its holder dies, the next locker makes it consistent and is told so through
// pOwnerDied (the table then marks its part for a recount).
struct GenMutex {
  pthread_mutex_t mMutex;
  Boolean mIsValid;  // set by the owner after mInit: lock this, not the set

  // Process-shared and robust; uTrue when every step succeeded.
  Boolean mInit();
  // uTrue when the lock is held afterwards. A failure leaves errno at the
  // pthread error. *pOwnerDied (when given) becomes uTrue when the previous
  // holder died holding it; it is left alone otherwise.
  Boolean mLock(Boolean* pOwnerDied = nullptr);
  // As mLock, uFalse at once when the mutex is held.
  Boolean mTryLock(Boolean* pOwnerDied = nullptr);
  Boolean mUnlock();
  int mDestroy();
};
static_assert(sizeof(pthread_mutex_t) == 40, "GenMutex: 40-byte pthread mutex");
static_assert(offsetof(GenMutex, mIsValid) == 40, "GenMutex layout");
static_assert(sizeof(GenMutex) == 48, "GenMutex is 48 bytes");

// Handle on a three-semaphore set made by uSemCreate. It never creates or
// removes a set. Failures give -1 and a text.
struct GenSem {
  key_t mKey;        // key of the set (stored by the owner)
  int mId;           // set id from mOpen, negative when it failed
  Boolean mIsValid;  // set by the owner after mOpen succeeded

  // Counts this process in on an existing set: its id, or -1.
  int mOpen(key_t key);
  // Counts this process out; never removes the set. 0 or -1.
  int mClose(int id);
  int mLock(int id);
  int mUnlock(int id);
};
static_assert(sizeof(GenSem) == 12, "GenSem is 12 bytes");

// ---------------------------------------------------------------------------
// Bump allocator: the first 56 bytes of every table buffer. It is always
// reached through the buffer's address, which is its own.
struct GenShmMat {
  char* mBuffAddr;          // address in the formatting process (informative)
  xui64 mBuffSize;          // buffer size given to mInit
  xi64 mOffset;             // start of the data area: 56
  xui64 mTotSize;           // buffer size - 56
  xui64 mFreeSize;          // bytes not yet handed out
  xi64 mCurOffset;          // buffer offset of the next piece
  Boolean mIsFirstNextPtr;  // uTrue until the first allocation

  static Boolean mInit(char* pBuff, xui64 buffSize);
  // Next piece of mChkAlign(dataSize) bytes, or null. The first request is
  // the table's own head, which begins with this record: only its size - 56
  // is taken.
  static char* mNextPtr(char* pBuff, xui64 dataSize);
  static xui64 mChkAlign(xui64 dataSize) { return dataSize > UINT64_MAX - 7 ? UINT64_MAX : (dataSize + 7) & ~xui64(7); }
  static void mClean(char* pBuff);
};
static_assert(offsetof(GenShmMat, mBuffSize) == 8, "GenShmMat layout");
static_assert(offsetof(GenShmMat, mOffset) == 16, "GenShmMat layout");
static_assert(offsetof(GenShmMat, mTotSize) == 24, "GenShmMat layout");
static_assert(offsetof(GenShmMat, mFreeSize) == 32, "GenShmMat layout");
static_assert(offsetof(GenShmMat, mCurOffset) == 40, "GenShmMat layout");
static_assert(offsetof(GenShmMat, mIsFirstNextPtr) == 48, "GenShmMat layout");
static_assert(sizeof(GenShmMat) == 56, "GenShmMat is 56 bytes");

// ---------------------------------------------------------------------------
// Change records.

enum GenShmOp : xui32 {
  genShmOp_Set = 1,     // an element was taken or written
  genShmOp_Reset = 2,   // an element was freed
  genShmOp_Update = 3,  // an element was changed in place
  genShmOp_Clean = 4,   // a table part was cleared
};

enum GenShmType : xui32 {
  genShmType_UId = 1,
  genShmType_Hash = 2,
  genShmType_Array = 3,
  genShmType_Tree = 4,
};

// What a table reports after each change of an element.
struct GenShmChgInfo {
  xui32 mTblId;
  xui32 mClustId;
  GenShmOp mOp;
  xui32 mIndex;  // element index within the part, from its first index
};
static_assert(sizeof(GenShmChgInfo) == 16, "GenShmChgInfo is 16 bytes");
static_assert(offsetof(GenShmChgInfo, mOp) == 8, "GenShmChgInfo layout");
static_assert(offsetof(GenShmChgInfo, mIndex) == 12, "GenShmChgInfo layout");

// Change notification: (sync user pointer, GenShmChgInfo*). The record is
// overwritten by the table's next change: copy what is kept. Result ignored.
typedef Boolean (*GenShmChgdNotifyFn)(void* syncUserPtr, void* chgInfo);
// Registers one table of a segment for replication.
typedef Boolean (*GenShmAddTblFn)(void* user, key_t shmKey, size_t shmSize, ptrdiff_t tblOffset);

// One virtual cluster's region of a table.
struct VClusterInfo {
  xui32 mVClusterId;
  xui64 mSize;    // bytes of the region
  xi64 mOffset;   // region start from the table start
};
static_assert(offsetof(VClusterInfo, mSize) == 8, "VClusterInfo layout");
static_assert(offsetof(VClusterInfo, mOffset) == 16, "VClusterInfo layout");
static_assert(sizeof(VClusterInfo) == 24, "VClusterInfo is 24 bytes");

enum GenShmChgRbld : xui32 {
  GenShmChgRbldCopy = 0,
  GenShmChgRbldDel = 1,
  GenShmChgRbldDelAllObj = 2,
};

// Printers below write an indented header naming the class, then one line per
// member, check the room before every line (the header included) and return
// the length written, or 0 with an "Exceed" text (set only while the error
// text is empty).
struct GenShmChgdValRbld {
  xi32 mIdx;
  GenShmChgRbld mTag;
  xui32 mPrint(char* buff, xui32 buffLen, xui32 indent) const;
};
static_assert(sizeof(GenShmChgdValRbld) == 8, "GenShmChgdValRbld is 8 bytes");

constexpr int GEN_SHM_CHGD_RBLD_MAX = 256;

// A batch of rebuild instructions for one table part.
struct GenShmChgInfoRbldVC {
  xi32 mTblId;
  xui32 mVClusterId;
  xi32 mChgdNum;  // valid entries, 0 to 256
  GenShmChgdValRbld mChgdInfo[GEN_SHM_CHGD_RBLD_MAX];
  xui32 mPrint(char* buff, xui32 buffLen, xui32 indent) const;
};

struct GenBaseObj {
  char baseChar[1024];
  void* basePtr;
  xi32 baseInt;
  xui32 priority;
  xui32 mPrint(char* buff, xui32 buffLen, xui32 indent) const;
};

// ---------------------------------------------------------------------------
// Table header: the first 264 bytes of every shared-memory table (id and hash
// families). Formatting clears it; the first 8 bytes stay zero.

constexpr xui32 MAX_VCLUSTER_PER_TBL = 10;

struct GenTableInfo {
  xui64 mReserved;  // zero
  xui32 mTblId;
  xui32 mVClusterCnt;
  VClusterInfo mVClusterInfo[MAX_VCLUSTER_PER_TBL];
  Boolean mIsComplete;  // uTrue once formatting has finished
  GenShmType mShmType;

  xui32 mGetTblId() const { return mTblId; }
  xui32 mGetVClusterCnt() const { return mVClusterCnt; }
  void mSetTblId(xui32 tblId) { mTblId = tblId; }
  void mSetShmType(GenShmType type) { mShmType = type; }
  // Index of the first of the mVClusterCnt entries with that id, or -1.
  int mGetVClusterIdx(xui32 vClusterId) const;
  // Fills entry idx (which must be empty) and counts it.
  Boolean mSetVClusterInfo(xi32 idx, xui32 vClusterId, xi64 offset);
  Boolean mSetVClusterInfo(xi32 idx, xui32 vClusterId, xui64 size, xi64 offset);
  Boolean mSettVClusterISize(xi32 idx, xui64 size);
  VClusterInfo* mGetVClusterInfo(xi32 idx);
  void mClone(const GenTableInfo* other);
  // Cross-process reads and the publishing store of the completion mark.
  Boolean mLoadIsComplete() const;
  void mStoreIsComplete(Boolean value);
};
static_assert(offsetof(GenTableInfo, mTblId) == 8, "GenTableInfo layout");
static_assert(offsetof(GenTableInfo, mVClusterCnt) == 12, "GenTableInfo layout");
static_assert(offsetof(GenTableInfo, mVClusterInfo) == 16, "GenTableInfo layout");
static_assert(offsetof(GenTableInfo, mIsComplete) == 256, "GenTableInfo layout");
static_assert(offsetof(GenTableInfo, mShmType) == 260, "GenTableInfo layout");
static_assert(sizeof(GenTableInfo) == 264, "GenTableInfo is 264 bytes");

// Start-up parameters of a table's sInitObj (process memory).
struct GenShmSyncInfo {
  Boolean mIsCreated;      // uTrue: format; uFalse: wait and attach
  xui32 mMaxRetryCnt;      // 1 ms waits for completion
  char* mShmPtr;           // segment address in this process
  key_t mShmKey;
  size_t mShmSize;
  xui32 mClustCnt;
  xui32* mClustIds;        // in region order
  xi64 mTblOffset;         // table start within the segment
  void* mGssEntity;        // replication client
  xui32 mTblId;
  xui32 mTuMax;            // rows per cluster (id table)
  size_t mTblSize;         // must equal the required size
  xui32 mHashKeyLen;
  GenKeyMethodChoice mHashKeyMetChoice;
  xui32 mHashNumBucket;
  xui32 mHashMaxEperB;
  GenShmChgdNotifyFn mShmChgNtfyFn;
  GenShmAddTblFn mShmAddTblFn;  // mandatory
  void* mUserArg;
};

// ---------------------------------------------------------------------------
// Head of one virtual-cluster region of a shared-memory id table.
struct GenShmUId2Head {
  GenShmMat mShmMat;      // the arena over the region
  GenMutex mMutex;        // the lock when mMutex.mIsValid
  GenSem mSem;            // otherwise this set
  xui32 mTblId;
  xui32 mClustId;
  xui32 mMaxEleNum;       // rows
  xi32 mMinEleIndex;      // uid of row 0
  xi32 mMaxEleIndex;      // uid of the last row
  xui32 mHoldNum;         // used rows
  xui32 mLastEle;         // row handed out last by the round robin
  xi64 mArrayOffset;      // row-offset array from the region start
  xui32 mObjSize;         // element bytes
  xui32 mEntrySize;       // row bytes
  Boolean mNeedRebuild;   // counters must be recounted
};
static_assert(offsetof(GenShmUId2Head, mMutex) == 56, "GenShmUId2Head layout");
static_assert(offsetof(GenShmUId2Head, mSem) == 104, "GenShmUId2Head layout");
static_assert(offsetof(GenShmUId2Head, mTblId) == 116, "GenShmUId2Head layout");
static_assert(offsetof(GenShmUId2Head, mClustId) == 120, "GenShmUId2Head layout");
static_assert(offsetof(GenShmUId2Head, mMaxEleNum) == 124, "GenShmUId2Head layout");
static_assert(offsetof(GenShmUId2Head, mMinEleIndex) == 128, "GenShmUId2Head layout");
static_assert(offsetof(GenShmUId2Head, mMaxEleIndex) == 132, "GenShmUId2Head layout");
static_assert(offsetof(GenShmUId2Head, mHoldNum) == 136, "GenShmUId2Head layout");
static_assert(offsetof(GenShmUId2Head, mLastEle) == 140, "GenShmUId2Head layout");
static_assert(offsetof(GenShmUId2Head, mArrayOffset) == 144, "GenShmUId2Head layout");
static_assert(offsetof(GenShmUId2Head, mObjSize) == 152, "GenShmUId2Head layout");
static_assert(offsetof(GenShmUId2Head, mEntrySize) == 156, "GenShmUId2Head layout");
static_assert(offsetof(GenShmUId2Head, mNeedRebuild) == 160, "GenShmUId2Head layout");
static_assert(sizeof(GenShmUId2Head) == 168, "GenShmUId2Head is 168 bytes");

// ---------------------------------------------------------------------------
// Head of one virtual-cluster part of a shared-memory hash table.
struct GenShmHash2Head {
  GenShmMat mShmMat;                  // the arena over the part
  GenMutex mMutex;                    // the lock when mMutex.mIsValid
  GenSem mSem;                        // otherwise this set
  xui32 mTblId;
  xui32 mClustId;
  xui32 mMaxEleNum;                   // entries = mMaxEntPerBucket x mMaxBucketNum
  xui32 mKeyLen;                      // longest key accepted
  GenKeyMethodChoice mMethodChoice;   // key function
  xi64 mBucketOffset;                 // bucket-offset array from the part start
  xui32 mMaxBucketNum;                // buckets, a prime
  xui32 mMaxEntPerBucket;             // entries per bucket given at formatting
  xui32 mHoldNum;                     // used entries
  xui32 mLastUsedKey;                 // entry handed out last, 0xFFFFFFFF for none
  xi64 mEntryOffset;                  // entry-offset array from the part start
  xui32 mObjSize;                     // value bytes
  xui32 mEntrySize;                   // entry with its key area
  Boolean mNeedRebuild;               // chains must be derived from the entries
};
static_assert(offsetof(GenShmHash2Head, mMutex) == 56, "GenShmHash2Head layout");
static_assert(offsetof(GenShmHash2Head, mSem) == 104, "GenShmHash2Head layout");
static_assert(offsetof(GenShmHash2Head, mTblId) == 116, "GenShmHash2Head layout");
static_assert(offsetof(GenShmHash2Head, mClustId) == 120, "GenShmHash2Head layout");
static_assert(offsetof(GenShmHash2Head, mMaxEleNum) == 124, "GenShmHash2Head layout");
static_assert(offsetof(GenShmHash2Head, mKeyLen) == 128, "GenShmHash2Head layout");
static_assert(offsetof(GenShmHash2Head, mMethodChoice) == 132, "GenShmHash2Head layout");
static_assert(offsetof(GenShmHash2Head, mBucketOffset) == 136, "GenShmHash2Head layout");
static_assert(offsetof(GenShmHash2Head, mMaxBucketNum) == 144, "GenShmHash2Head layout");
static_assert(offsetof(GenShmHash2Head, mMaxEntPerBucket) == 148, "GenShmHash2Head layout");
static_assert(offsetof(GenShmHash2Head, mHoldNum) == 152, "GenShmHash2Head layout");
static_assert(offsetof(GenShmHash2Head, mLastUsedKey) == 156, "GenShmHash2Head layout");
static_assert(offsetof(GenShmHash2Head, mEntryOffset) == 160, "GenShmHash2Head layout");
static_assert(offsetof(GenShmHash2Head, mObjSize) == 168, "GenShmHash2Head layout");
static_assert(offsetof(GenShmHash2Head, mEntrySize) == 172, "GenShmHash2Head layout");
static_assert(offsetof(GenShmHash2Head, mNeedRebuild) == 176, "GenShmHash2Head layout");
static_assert(sizeof(GenShmHash2Head) == 184, "GenShmHash2Head is 184 bytes");

// ---------------------------------------------------------------------------
// Text functions; each returns a static buffer overwritten by its next call.

// Formats the buffer as the relocatable arena without pointer slots.
Boolean genShmInit(char* shm, xui32 shmSize);
const char* genShmOp2Str(xui32 op);
const char* genShmType2Str(xui32 type);
// "tblId(%u) clustId(%u) <op> index(%u)", or "NULL".
const char* genShmChgInfo2Str(const void* pInfo);
// "vclustId(%u) size(%lu) offset(%lu)", or "NULL".
const char* genShmVClusterInfo2Str(const VClusterInfo* pInfo);

// One line of an id-table head, into `buff` or, when it is null, a static
// buffer of the same size; returns the text written.
using GenShmHeadText = UText<512>;
char* GenShmUId2Head2Str(const GenShmUId2Head* pHead, GenShmHeadText* buff);
// One line of a hash-table head, likewise.
char* GenShmHash2Head2Str(const GenShmHash2Head* pHead, GenShmHeadText* buff);

// ---------------------------------------------------------------------------
// Lock of one part of a shared table: the process-shared mutex in the part's
// head while it is valid, else the part's semaphore set. `who` is the owner
// expression named in the failure texts ("mHead->" or empty). *pOwnerDied is
// set when the previous holder died mid-change, so the caller can repair or
// mark its part; failures leave their reason in errorData.
Boolean genShmLockPart(GenMutex* mutex, GenSem* sem, const char* who, Boolean* pOwnerDied);
Boolean genShmUnlockPart(GenMutex* mutex, GenSem* sem, const char* who);

// Binding a lock to a head that lies in shared memory (every family: id
// tables, hash tables, record lists and flat hashes). The head's mutex is
// made process-shared and robust and becomes the lock (mMutex.mIsValid
// uTrue, mSem.mIsValid uFalse); on failure `failText` is left in errorData
// (followed by " err(<errno text>)" when withErr is uTrue) and neither flag
// is touched. Called by the formatting process or the one process that binds
// a head formatted without a lock; never by plain readers.
Boolean genShmBindMutex(GenMutex* mutex, GenSem* sem, const char* failText, Boolean withErr);
// The existing three-semaphore set of `key` becomes the lock: mSem.mKey =
// key, mSem.mId = its id, mSem.mIsValid uTrue, mMutex.mIsValid uFalse. A set
// that cannot be opened leaves "mSem->mOpen(0x%x) Fail. err(%s)", mSem.mKey
// and mSem.mId written, and both flags untouched.
Boolean genShmBindSem(GenMutex* mutex, GenSem* sem, key_t key);
// Gives back a lock this process bound: counts the process out of the
// semaphore set, or destroys the mutex. Only for the process that bound it.
void genShmReleaseLock(GenMutex* mutex, GenSem* sem);
// The lock of a freshly zeroed part of the id-table and hash-table families:
// the set of semKey when it is not 0 (genShmBindSem), else the mutex with the
// text "mMutex.mInit() Fail. err(%s)".
Boolean genShmBindPartLock(GenMutex* mutex, GenSem* sem, key_t semKey);

// The key function a shared hash formatted with `method` uses: the given one,
// or, for genKeyMethodChoiceUnDetermined, by key length and bucket count:
// keys of at most 4 bytes get LightKey up to 256 buckets and DefBelow16Byte
// above; longer keys DefBelow16Byte below 16 bytes and DefOver16Byte from 16.
GenKeyMethodChoice genShmChooseKeyMethod(GenKeyMethodChoice method, xui32 keyLen, xui32 buckets);

// (Re)creates, in this process, the per-cluster part objects of a complete
// table that another process formatted: the families' "all clusters" form of
// installing the change notification. VC is the family's part class (built
// from the part start and the semaphore key, with mShmStart, mOwnsLock,
// mChkLayout and mInstallNtfy). Parts beyond the table's cluster count and
// replaced parts are freed without touching shared memory; a part whose
// placement or layout disagrees with the header fails the call with
// "<mChgNtfyUser> <family>[vc=%d] fail.". Declared here, defined below.
template <typename VC>
Boolean genShmAttachParts(GenTableInfo* head, char* shmStart, key_t semKey, VC** shmVC, const char* family,
                          GenShmChgdNotifyFn shmChgNtfyFn, void* syncUserPtr, void* userArg);

// The check behind a part's stride: uTrue when offset i of n is first + i x
// stride for every i; else uFalse with "<name2(inst,_2_)::mSetStride>
// what(i) offset(o) != expected" for the first that is not.
inline Boolean genShmChkEven(const xi64* offsets, xui32 n, xi64 first, xui64 stride, const char* inst,
                             const char* what) {
  xi64 expect = first;
  for (xui32 i = 0; i < n; ++i, expect += static_cast<xi64>(stride)) {
    if (offsets[i] == expect) continue;
    genErrSet("<name2(%s,_2_)::mSetStride> %s(%u) offset(%ld) != %ld", inst, what, i, static_cast<long>(offsets[i]),
              static_cast<long>(expect));
    return uFalse;
  }
  return uTrue;
}

// Key bytes of a chain entry equal to the key searched for (n bytes each).
// A chain holds other keys far more often than the one searched for, and
// they mostly differ early: the first 16 bytes are compared in place (keys
// of 9 to 16 bytes wholly, by two overlapping words), and only keys that
// agree there go on to the rest. The shortest keys are compared byte by byte.
inline bool genShmSameKey(const void* stored, const void* key, xui32 n) {
  const unsigned char* a = static_cast<const unsigned char*>(stored);
  const unsigned char* b = static_cast<const unsigned char*>(key);
  if (n > 8) {
    xui64 a0, a1, b0, b1;
    const xui32 second = n >= 16 ? 8 : n - 8;
    memcpy(&a0, a, 8);
    memcpy(&b0, b, 8);
    memcpy(&a1, a + second, 8);
    memcpy(&b1, b + second, 8);
    if (((a0 ^ b0) | (a1 ^ b1)) != 0) return false;
    if (n <= 16) return true;
    // Keys of usual length (identities, addresses) end in place too, by
    // words, the last one overlapping: no call for the bytes left.
    if (n > 64) return memcmp(a + 16, b + 16, n - 16) == 0;
    for (xui32 i = 16; i + 8 < n; i += 8) {
      memcpy(&a0, a + i, 8);
      memcpy(&b0, b + i, 8);
      if (a0 != b0) return false;
    }
    memcpy(&a0, a + n - 8, 8);
    memcpy(&b0, b + n - 8, 8);
    return a0 == b0;
  }
  for (xui32 i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Shared helper of the record printers.
class GenShmPrintBuf {
 public:
  GenShmPrintBuf(char* buff, xui32 buffLen, xui32 indent);
  // Header at indent x 5 blanks; fails with the "header" Exceed text when it
  // does not fit with its NUL.
  Boolean mHeader(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Room check of a member line: length + (indent + 1) x 5 + room < buffLen.
  Boolean mCheck(xui64 room, const char* what);
  // Indented member line (after a passed check); cut to the buffer.
  void mLine(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // mCheck, then mLine.
  Boolean mMember(xui64 room, const char* what, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
  // Appends text without indentation when length + its length < buffLen.
  Boolean mAppend(const char* text, const char* what);
  // The Exceed text for `what` with `len`, only while the error text is empty.
  static void sExceed(xui32 len, const char* what);
  // The given text, only while the error text is empty.
  static void sSetIfEmpty(const char* text);

  char* mBuff;
  xui32 mBuffLen;
  xui64 mIndent;
  xui32 mLen;
};

// Longest text of %p on this platform ("0x" and 16 digits).
constexpr xui32 GEN_SHM_PTR_TEXT_MAX = 18;

template <typename VC>
Boolean genShmAttachParts(GenTableInfo* head, char* shmStart, key_t semKey, VC** shmVC, const char* family,
                          GenShmChgdNotifyFn shmChgNtfyFn, void* syncUserPtr, void* userArg) {
  const xui32 cnt = head->mVClusterCnt;
  if (cnt > MAX_VCLUSTER_PER_TBL) {
    genErrSet("<GenTableInfo::mSetVClusterInfo> idx(%d) is exceed(MAX_VCLUSTER_PER_TBL(%d)).",
              static_cast<int>(MAX_VCLUSTER_PER_TBL), static_cast<int>(MAX_VCLUSTER_PER_TBL));
    return uFalse;
  }
  // Parts beyond the clusters the table now has describe nothing.
  for (xui32 i = cnt; i < MAX_VCLUSTER_PER_TBL; ++i) {
    if (shmVC[i] == nullptr) continue;
    shmVC[i]->mOwnsLock = uFalse;
    delete shmVC[i];
    shmVC[i] = nullptr;
  }
  xi64 expect = static_cast<xi64>(GenShmMat::mChkAlign(sizeof(GenTableInfo)));
  for (xui32 i = 0; i < cnt; ++i) {
    const VClusterInfo& info = head->mVClusterInfo[i];
    VC* vc = nullptr;
    if (info.mOffset == expect) vc = new (std::nothrow) VC(shmStart + info.mOffset, semKey);
    if (vc == nullptr || !vc->mChkLayout(info.mSize)) {
      delete vc;
      genErrSet("<%s> %s[vc=%d] fail.\n", "mChgNtfyUser", family, static_cast<int>(info.mVClusterId));
      return uFalse;
    }
    expect += static_cast<xi64>(info.mSize);
    VC* old = shmVC[i];
    if (old != nullptr) {
      // If the replaced object formatted this very part, the new one keeps
      // that duty.
      if (old->mShmStart == vc->mShmStart) vc->mOwnsLock = old->mOwnsLock;
      old->mOwnsLock = uFalse;
      delete old;
    }
    shmVC[i] = vc;
    int idx = head->mGetVClusterIdx(info.mVClusterId);
    if (idx < 0 || shmVC[idx] == nullptr) {
      genErrSet("%s> mGetVClusterIdx(%d) fail.", "mChgNtfyUser", static_cast<int>(info.mVClusterId));
      return uFalse;
    }
    shmVC[idx]->mInstallNtfy(shmChgNtfyFn, syncUserPtr, userArg);
  }
  return uTrue;
}

#endif  // GENSHM_H
