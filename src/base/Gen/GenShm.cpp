/*
 * Implements the lock types that live inside shared table heads, the bump allocator at the start
 * of each table buffer, the table header's virtual-cluster slots, the text and print helpers for
 * these records, and the part-lock helpers that table families call. A part's lock is first bound,
 * by genShmBindPartLock, genShmBindMutex or genShmBindSem, which sets exactly one of the two
 * mIsValid flags. genShmLockPart and genShmUnlockPart then read those flags to pick the mutex or
 * the semaphore set, and genShmReleaseLock undoes the binding in the process that made it. Every
 * failure leaves its reason in the shared error text through genErrSet, and pthread failures also
 * leave their code in errno.
 */
#include "GenShm.h"

#include <sys/ipc.h>
#include <sys/sem.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "GenErr.h"
#include "GenSList.h"
#include "USem.h"

// ---------------------------------------------------------------------------
// GenMutex

Boolean GenMutex::mInit() {
  pthread_mutexattr_t attr;
  // pthread calls return their error code instead of setting errno, so each failure copies the
  // code into errno for the caller's strerror.
  int rc = pthread_mutexattr_init(&attr);
  if (rc != 0) {
    errno = rc;
    return uFalse;
  }
  rc = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  if (rc == 0) {
    // Segments outlive processes: a holder that dies must not leave the
    // table locked for everyone else.
    rc = pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  }
  if (rc != 0) {
    // The attribute object is destroyed on every path, including this failure.
    pthread_mutexattr_destroy(&attr);
    errno = rc;
    return uFalse;
  }
  rc = pthread_mutex_init(&mMutex, &attr);
  int rcDestroy = pthread_mutexattr_destroy(&attr);
  if (rc != 0 || rcDestroy != 0) {
    errno = rc != 0 ? rc : rcDestroy;
    return uFalse;
  }
  return uTrue;
}

namespace {

// Result of a lock call: a dead holder is survived by making the mutex
// consistent; the caller learns of it to recount what the holder may have
// left half-changed.
Boolean sLockResult(pthread_mutex_t* mtx, int rc, Boolean* pOwnerDied) {
  // With a robust mutex, EOWNERDEAD means this caller now holds the lock. The mutex stays usable
  // only if it is marked consistent before unlocking; unlocking without that leaves later lockers
  // with ENOTRECOVERABLE.
  if (rc == EOWNERDEAD) {
    int rc2 = pthread_mutex_consistent(mtx);
    if (rc2 != 0) {
      pthread_mutex_unlock(mtx);
      errno = rc2;
      return uFalse;
    }
    // *pOwnerDied is only ever raised here, so callers that want a clean answer must clear it
    // first, as genShmLockPart does.
    if (pOwnerDied != nullptr) *pOwnerDied = uTrue;
    return uTrue;
  }
  if (rc != 0) {
    errno = rc;
    return uFalse;
  }
  return uTrue;
}

}  // namespace

Boolean GenMutex::mLock(Boolean* pOwnerDied) { return sLockResult(&mMutex, pthread_mutex_lock(&mMutex), pOwnerDied); }

Boolean GenMutex::mTryLock(Boolean* pOwnerDied) {
  // A mutex held by another thread gives EBUSY, which reaches the caller as errno with uFalse.
  return sLockResult(&mMutex, pthread_mutex_trylock(&mMutex), pOwnerDied);
}

Boolean GenMutex::mUnlock() {
  int rc = pthread_mutex_unlock(&mMutex);
  if (rc != 0) {
    errno = rc;
    return uFalse;
  }
  return uTrue;
}

int GenMutex::mDestroy() { return pthread_mutex_destroy(&mMutex); }

// ---------------------------------------------------------------------------
// GenSem

namespace {

union GenSemUn {
  int val;
  struct semid_ds* buf;
  unsigned short* array;
};

int sGenSemOp(int id, short value) {
  // SEM_UNDO makes the kernel reverse the operation if the process exits, so a holder that dies
  // does not leave the lock taken. A -1 blocks while the value is 0, since no IPC_NOWAIT is given.
  struct sembuf op = {USEM_LOCK, value, SEM_UNDO};
  if (semop(id, &op, 1) < 0) {
    genErrSet("<sem_op()> semop() error(%s)", strerror(errno));
    return -1;
  }
  return 0;
}

}  // namespace

int GenSem::mOpen(key_t key) {
  // Key 0 (IPC_PRIVATE) and -1 are refused before semget is called, because neither names an
  // existing set by key.
  if (key == 0 || key == -1) return -1;
  // No IPC_CREAT flag is given, so this only opens a set that already exists with at least 3
  // semaphores.
  int id = semget(key, 3, 0);
  if (id < 0) {
    genErrSet("<GenSem::mOpen()> semget() error(%s)", strerror(errno));
    return -1;
  }
  // Counting in takes one from USEM_COUNT, and this blocks while the count is 0, so the count's
  // starting value bounds how many processes can hold the set open. SEM_UNDO gives the unit back
  // if the process exits.
  struct sembuf op = {USEM_COUNT, -1, SEM_UNDO};
  if (semop(id, &op, 1) < 0) {
    genErrSet("<GenSem::mOpen()> Can't Open semop() error(%s)", strerror(errno));
    return -1;
  }
  return id;
}

int GenSem::mClose(int id) {
  // The three operations run atomically: wait until the creation lock is 0, take it, then give
  // back this process's count unit.
  struct sembuf out[3] = {{USEM_CREATE, 0, 0}, {USEM_CREATE, 1, SEM_UNDO}, {USEM_COUNT, 1, SEM_UNDO}};
  if (semop(id, out, 3) < 0) {
    genErrSet("<GenSem::mClose()> semop() error(%s)", strerror(errno));
    return -1;
  }
  int result = 0;
  // After the give-back, a count above IPC_SEM_MAXPROC_NUM means more units were returned than
  // were taken. It is reported, but the creation lock is still released below.
  int count = semctl(id, USEM_COUNT, GETVAL);
  if (count < 0) {
    genErrSet("<GenSem::mClose()> Can't GETVAL semctl() error(%s)", strerror(errno));
    result = -1;
  } else if (count > IPC_SEM_MAXPROC_NUM) {
    genErrSet("<GenSem::mClose()> Invalid Stats(semval > IPC_SEM_MAXPROC_NUM");
    result = -1;
  }
  // The creation lock is given back on every path: holding it would block
  // every other process's create and close.
  struct sembuf unlock = {USEM_CREATE, -1, SEM_UNDO};
  if (semop(id, &unlock, 1) < 0) {
    genErrSet("<GenSem::mClose()> Can't Unlock semop() error(%s)", strerror(errno));
    return -1;
  }
  return result;
}

int GenSem::mLock(int id) { return sGenSemOp(id, -1); }

int GenSem::mUnlock(int id) { return sGenSemOp(id, 1); }

// ---------------------------------------------------------------------------
// GenShmMat

namespace {
// 56 bytes, which is where every buffer's data area starts.
constexpr xui64 kMatSize = sizeof(GenShmMat);
}

Boolean GenShmMat::mInit(char* pBuff, xui64 buffSize) {
  if (pBuff == nullptr) {
    genErrSet("Invalid NULL buff for mInit()\n");
    return uFalse;
  }
  // A buffer of exactly 56 bytes is refused too, since it would leave no data area.
  if (buffSize <= kMatSize) {
    genErrSet("Invalid size(%lu/%lu/%lu) for mInit()\n", static_cast<unsigned long>(buffSize - kMatSize),
              static_cast<unsigned long>(buffSize), static_cast<unsigned long>(kMatSize));
    return uFalse;
  }
  // For example, buffSize 1000 gives mOffset 56, mTotSize 944, mFreeSize 944 and mCurOffset 56.
  GenShmMat* mat = reinterpret_cast<GenShmMat*>(pBuff);
  mat->mBuffAddr = pBuff;
  mat->mBuffSize = buffSize;
  mat->mOffset = static_cast<xi64>(kMatSize);
  mat->mTotSize = buffSize - kMatSize;
  mat->mFreeSize = buffSize - kMatSize;
  mat->mCurOffset = static_cast<xi64>(kMatSize);
  mat->mIsFirstNextPtr = uTrue;
  return uTrue;
}

char* GenShmMat::mNextPtr(char* pBuff, xui64 dataSize) {
  if (pBuff == nullptr) {
    genErrSet("Invalid NULL buff for mNextPtr()\n");
    return nullptr;
  }
  GenShmMat* mat = reinterpret_cast<GenShmMat*>(pBuff);
  xui64 size = mChkAlign(dataSize);
  // Worked example: a first request of 168 (a GenShmUId2Head) aligns to 168 and takes 112. It
  // returns pBuff + 56, the head bytes after this record, and moves mCurOffset to 168. A next
  // request of 100 aligns to 104 and returns pBuff + 168.
  if (mat->mIsFirstNextPtr == uTrue) {
    // The head begins with this record, whose bytes are already taken. A
    // request below 56 wraps to a huge size and fails below.
    mat->mIsFirstNextPtr = uFalse;
    size -= kMatSize;
  }
  // The record lies in shared memory: besides the free size, the piece must
  // also end inside the buffer the record describes.
  const xui64 cur = static_cast<xui64>(mat->mCurOffset);
  // The comparisons use subtraction rather than cur + size, so a huge size cannot wrap past the
  // checks.
  if (size > mat->mFreeSize || cur > mat->mBuffSize || size > mat->mBuffSize - cur) {
    genErrSet("Invalid size(%lu/%lu/%lu) for gSNextPtr()\n", static_cast<unsigned long>(dataSize),
              static_cast<unsigned long>(size), static_cast<unsigned long>(mat->mFreeSize));
    return nullptr;
  }
  char* result = pBuff + cur;
  mat->mCurOffset = static_cast<xi64>(cur + size);
  mat->mFreeSize -= size;
  return result;
}

// Rewinds the cursor to offset 56 without clearing any bytes; mIsFirstNextPtr keeps its current
// value.
void GenShmMat::mClean(char* pBuff) {
  if (pBuff == nullptr) {
    genErrSet("Invalid NULL for mClean()\n");
    return;
  }
  GenShmMat* mat = reinterpret_cast<GenShmMat*>(pBuff);
  mat->mFreeSize = mat->mTotSize;
  mat->mCurOffset = mat->mOffset;
}

// ---------------------------------------------------------------------------
// Text functions

Boolean genShmInit(char* shm, xui32 shmSize) { return genSlistInit(shm, shmSize, 0); }

const char* genShmOp2Str(xui32 op) {
  static char unknown[32];
  switch (op) {
    case genShmOp_Set: return "genShmOp_Set";
    case genShmOp_Reset: return "genShmOp_Reset";
    case genShmOp_Update: return "genShmOp_Update";
    case genShmOp_Clean: return "genShmOp_Clean";
    default: break;
  }
  // Only unknown values go through the static buffer; known values return string literals that
  // stay valid after later calls.
  snprintf(unknown, sizeof(unknown), "uknown(%u)", op);
  return unknown;
}

const char* genShmType2Str(xui32 type) {
  static char unknown[32];
  switch (type) {
    case genShmType_UId: return "genShmType_UId";
    case genShmType_Hash: return "genShmType_Hash";
    case genShmType_Array: return "genShmType_Array";
    case genShmType_Tree: return "genShmType_Tree";
    default: break;
  }
  snprintf(unknown, sizeof(unknown), "uknown(%u)", type);
  return unknown;
}

const char* genShmChgInfo2Str(const void* pInfo) {
  static char text[256];
  if (pInfo == nullptr) return "NULL";
  const GenShmChgInfo* info = static_cast<const GenShmChgInfo*>(pInfo);
  snprintf(text, sizeof(text), "tblId(%u) clustId(%u) %s index(%u)", info->mTblId, info->mClustId,
           genShmOp2Str(info->mOp), info->mIndex);
  return text;
}

const char* genShmVClusterInfo2Str(const VClusterInfo* pInfo) {
  static char text[256];
  if (pInfo == nullptr) return "NULL";
  snprintf(text, sizeof(text), "vclustId(%u) size(%lu) offset(%lu)", pInfo->mVClusterId,
           static_cast<unsigned long>(pInfo->mSize), static_cast<unsigned long>(pInfo->mOffset));
  return text;
}

// ---------------------------------------------------------------------------
// GenTableInfo

int GenTableInfo::mGetVClusterIdx(xui32 vClusterId) const {
  // The count lies in shared memory: never walk past the array.
  xui32 cnt = mVClusterCnt < MAX_VCLUSTER_PER_TBL ? mVClusterCnt : MAX_VCLUSTER_PER_TBL;
  // Returns the first match, and only among entries below the clamped count.
  for (xui32 i = 0; i < cnt; ++i) {
    if (mVClusterInfo[i].mVClusterId == vClusterId) return static_cast<int>(i);
  }
  return -1;
}

namespace {
Boolean sChkVcIdx(xi32 idx) {
  if (idx < 0 || idx >= static_cast<xi32>(MAX_VCLUSTER_PER_TBL)) {
    genErrSet("<GenTableInfo::mSetVClusterInfo> idx(%d) is exceed(MAX_VCLUSTER_PER_TBL(%d)).", idx,
              static_cast<int>(MAX_VCLUSTER_PER_TBL));
    return uFalse;
  }
  return uTrue;
}
}  // namespace

Boolean GenTableInfo::mSetVClusterInfo(xi32 idx, xui32 vClusterId, xi64 offset) {
  if (!sChkVcIdx(idx)) return uFalse;
  VClusterInfo& e = mVClusterInfo[idx];
  // A non-zero id marks a slot as taken, so each slot is filled once. mVClusterCnt grows by one on
  // every success, whatever idx was.
  if (e.mVClusterId != 0) {
    genErrSet("<GenTableInfo::mSetVClusterInfo> Already exist set. idx=%d \n", idx);
    return uFalse;
  }
  e.mVClusterId = vClusterId;
  e.mOffset = offset;
  ++mVClusterCnt;
  return uTrue;
}

Boolean GenTableInfo::mSetVClusterInfo(xi32 idx, xui32 vClusterId, xui64 size, xi64 offset) {
  // The size is written only after the slot was accepted, so a refused call changes nothing.
  if (!mSetVClusterInfo(idx, vClusterId, offset)) return uFalse;
  mVClusterInfo[idx].mSize = size;
  return uTrue;
}

// Unlike mSetVClusterInfo, this writes the size of any slot in range, whether filled or empty.
Boolean GenTableInfo::mSettVClusterISize(xi32 idx, xui64 size) {
  if (!sChkVcIdx(idx)) return uFalse;
  mVClusterInfo[idx].mSize = size;
  return uTrue;
}

VClusterInfo* GenTableInfo::mGetVClusterInfo(xi32 idx) {
  if (!sChkVcIdx(idx)) return nullptr;
  return &mVClusterInfo[idx];
}

void GenTableInfo::mClone(const GenTableInfo* other) {
  // A copy onto itself is skipped. Otherwise all 264 bytes, including the completion mark, are
  // copied as they are.
  if (other == nullptr || other == this) return;
  memcpy(static_cast<void*>(this), static_cast<const void*>(other), sizeof(GenTableInfo));
}

Boolean GenTableInfo::mLoadIsComplete() const {
  // The acquire load pairs with mStoreIsComplete's release store: a reader that sees uTrue also
  // sees every byte written before the mark. Any value other than uTrue reads as uFalse.
  int v = __atomic_load_n(reinterpret_cast<const int*>(&mIsComplete), __ATOMIC_ACQUIRE);
  return v == uTrue ? uTrue : uFalse;
}

void GenTableInfo::mStoreIsComplete(Boolean value) {
  // Release: every byte of the format is visible before the mark.
  __atomic_store_n(reinterpret_cast<int*>(&mIsComplete), static_cast<int>(value), __ATOMIC_RELEASE);
}

// ---------------------------------------------------------------------------
// Printers

GenShmPrintBuf::GenShmPrintBuf(char* buff, xui32 buffLen, xui32 indent)
    : mBuff(buff), mBuffLen(buffLen), mIndent(static_cast<xui64>(indent) * 5), mLen(0) {}

// Both static helpers keep the first error text, so an inner failure's reason is not hidden by an
// outer one.
void GenShmPrintBuf::sSetIfEmpty(const char* text) {
  if (errorData.string[0] == '\0') genErrSet("%s", text);
}

void GenShmPrintBuf::sExceed(xui32 len, const char* what) {
  if (errorData.string[0] == '\0') genErrSet("<mPrint> Exceed buffLen(%d) at %s", static_cast<int>(len), what);
}

Boolean GenShmPrintBuf::mHeader(const char* fmt, ...) {
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  // vsnprintf returns the full length it wanted, so n is clamped to the 255 characters actually
  // kept in text.
  int n = vsnprintf(text, sizeof(text), fmt, ap);
  va_end(ap);
  if (n < 0) n = 0;
  if (static_cast<xui64>(n) >= sizeof(text)) n = sizeof(text) - 1;
  // The >= leaves room for the NUL. With buffLen 100, mLen 0, indent 2 (10 blanks) and n 20, 30 <
  // 100 passes and mLen becomes 30.
  if (mLen + mIndent + static_cast<xui64>(n) >= mBuffLen) {
    sExceed(mBuffLen, "header");
    return uFalse;
  }
  memset(mBuff + mLen, ' ', mIndent);
  memcpy(mBuff + mLen + mIndent, text, static_cast<size_t>(n) + 1);
  mLen += static_cast<xui32>(mIndent + static_cast<xui64>(n));
  return uTrue;
}

Boolean GenShmPrintBuf::mCheck(xui64 room, const char* what) {
  // The 5 is the extra indent of a member line over its header. room is the caller's bound on the
  // line, counting its newline and NUL.
  if (static_cast<xui64>(mLen) + mIndent + 5 + room >= mBuffLen) {
    sExceed(mBuffLen, what);
    return uFalse;
  }
  return uTrue;
}

void GenShmPrintBuf::mLine(const char* fmt, ...) {
  const xui64 ind = mIndent + 5;
  if (static_cast<xui64>(mLen) + ind >= mBuffLen) return;
  memset(mBuff + mLen, ' ', ind);
  xui32 at = mLen + static_cast<xui32>(ind);
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(mBuff + at, mBuffLen - at, fmt, ap);
  va_end(ap);
  if (n < 0) n = 0;
  // mLen stops at the NUL vsnprintf wrote. With buffLen 50, at 40 and n 20, room is 9 and mLen
  // becomes 49.
  xui32 room = mBuffLen - at - 1;
  mLen = at + (static_cast<xui32>(n) > room ? room : static_cast<xui32>(n));
}

Boolean GenShmPrintBuf::mMember(xui64 room, const char* what, const char* fmt, ...) {
  if (!mCheck(room, what)) return uFalse;
  const xui64 ind = mIndent + 5;
  memset(mBuff + mLen, ' ', ind);
  xui32 at = mLen + static_cast<xui32>(ind);
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(mBuff + at, mBuffLen - at, fmt, ap);
  va_end(ap);
  if (n < 0) n = 0;
  // Same clamp as mLine: a line longer than estimated is cut, and mLen still points at the final
  // NUL.
  xui32 left = mBuffLen - at - 1;
  mLen = at + (static_cast<xui32>(n) > left ? left : static_cast<xui32>(n));
  return uTrue;
}

Boolean GenShmPrintBuf::mAppend(const char* text, const char* what) {
  size_t n = strlen(text);
  if (static_cast<xui64>(mLen) + n >= mBuffLen) {
    sExceed(mBuffLen, what);
    return uFalse;
  }
  // The NUL is copied too but not counted, so the next write overwrites it.
  memcpy(mBuff + mLen, text, n + 1);
  mLen += static_cast<xui32>(n);
  return uTrue;
}

xui32 GenBaseObj::mPrint(char* buff, xui32 buffLen, xui32 indent) const {
  if (buff == nullptr) {
    genErrSet("<GenBaseObj::mPrint> buff is NULL");
    return 0;
  }
  GenShmPrintBuf pb(buff, buffLen, indent);
  if (!pb.mHeader("<GenBaseObj::mPrint>\n")) return 0;
  // The room is 18 pointer characters plus "basePtr = " (10), the newline and the NUL, which makes
  // 30.
  if (!pb.mMember(GEN_SHM_PTR_TEXT_MAX + 12, "basePtr", "basePtr = %p\n", basePtr)) return 0;
  if (!pb.mMember(35, "baseInt", "baseInt = 0x%X(%d)\n", static_cast<unsigned>(baseInt), baseInt)) return 0;
  if (!pb.mMember(36, "priority", "priority = 0x%X(%d)\n", priority, static_cast<int>(priority))) return 0;
  return pb.mLen;
}

xui32 GenShmChgdValRbld::mPrint(char* buff, xui32 buffLen, xui32 indent) const {
  if (buff == nullptr) {
    genErrSet("<GenShmChgdValRbld::mPrint> buff is NULL");
    return 0;
  }
  GenShmPrintBuf pb(buff, buffLen, indent);
  if (!pb.mHeader("<GenShmChgdValRbld::mPrint>\n")) return 0;
  if (!pb.mMember(32, "mIdx", "mIdx = 0x%X(%d)\n", static_cast<unsigned>(mIdx), mIdx)) return 0;
  if (!pb.mMember(32, "mTag", "mTag = 0x%X(%d)\n", static_cast<unsigned>(mTag), static_cast<int>(mTag))) return 0;
  return pb.mLen;
}

xui32 GenShmChgInfoRbldVC::mPrint(char* buff, xui32 buffLen, xui32 indent) const {
  if (buff == nullptr) {
    genErrSet("<GenShmChgInfoRbldVC::mPrint> buff is NULL");
    return 0;
  }
  GenShmPrintBuf pb(buff, buffLen, indent);
  if (!pb.mHeader("<GenShmChgInfoRbldVC::mPrint>\n")) return 0;
  if (!pb.mMember(34, "mTblId", "mTblId = 0x%X(%d)\n", static_cast<unsigned>(mTblId), mTblId)) return 0;
  if (!pb.mMember(39, "mVClusterId", "mVClusterId = 0x%X(%d)\n", mVClusterId, static_cast<int>(mVClusterId))) return 0;
  if (!pb.mMember(36, "mChgdNum", "mChgdNum = 0x%X(%d)\n", static_cast<unsigned>(mChgdNum), mChgdNum)) return 0;
  // Never read past the array, whatever the count says.
  int num = mChgdNum < 0 ? 0 : (mChgdNum > GEN_SHM_CHGD_RBLD_MAX ? GEN_SHM_CHGD_RBLD_MAX : mChgdNum);
  for (int printLoopIdx = 0; printLoopIdx < num; ++printLoopIdx) {
    if (!pb.mMember(25, "mChgdInfo", "mChgdInfo Index = %4d\n", printLoopIdx)) return 0;
    // Each entry prints straight after the text so far, one indent level deeper, into the room
    // that is left. Its returned length moves pb.mLen past it.
    xui32 n = mChgdInfo[printLoopIdx].mPrint(buff + pb.mLen, buffLen - pb.mLen, indent + 1);
    if (n == 0) {
      // A nested failure has usually set its own Exceed text already, so this generic text is set
      // only when the error text is still empty.
      GenShmPrintBuf::sSetIfEmpty("<mChgdInfo[printLoopIdx]::mPrint> Error");
      return 0;
    }
    pb.mLen += n;
  }
  return pb.mLen;
}

// ---------------------------------------------------------------------------
// Part lock shared by the id-table, hash-table and record-list families.

Boolean genShmLockPart(GenMutex* mutex, GenSem* sem, const char* who, Boolean* pOwnerDied) {
  // Cleared first because GenMutex::mLock only ever raises the flag.
  if (pOwnerDied != nullptr) *pOwnerDied = uFalse;
  // A head that was formatted without binding a lock: semaphore id 0 may be
  // some other set of the machine, never ours.
  if (mutex->mIsValid != uTrue && sem->mIsValid != uTrue) {
    genErrSet("%smSem.mLock(%d) Fail. err(no lock bound)", who, sem->mId);
    return uFalse;
  }
  // When both flags are set the mutex wins; genShmUnlockPart uses the same order, so an unlock
  // releases the lock that was taken.
  if (mutex->mIsValid == uTrue) {
    if (!mutex->mLock(pOwnerDied)) {
      // errno is saved before genErrSet runs, so the text reports the lock's own error.
      int e = errno;
      genErrSet("%smMutex.mLock() Fail. err(%s)", who, strerror(e));
      return uFalse;
    }
    return uTrue;
  }
  if (sem->mLock(sem->mId) < 0) {
    int e = errno;
    genErrSet("%smSem.mLock(%d) Fail. err(%s)", who, sem->mId, strerror(e));
    return uFalse;
  }
  return uTrue;
}

Boolean genShmUnlockPart(GenMutex* mutex, GenSem* sem, const char* who) {
  if (mutex->mIsValid != uTrue && sem->mIsValid != uTrue) {
    genErrSet("%smSem.mUnlock(%d) Fail. err(no lock bound)", who, sem->mId);
    return uFalse;
  }
  if (mutex->mIsValid == uTrue) {
    if (!mutex->mUnlock()) {
      int e = errno;
      genErrSet("%smMutex.mUnlock() Fail. err(%s)", who, strerror(e));
      return uFalse;
    }
    return uTrue;
  }
  if (sem->mUnlock(sem->mId) < 0) {
    int e = errno;
    genErrSet("%smSem.mUnlock(%d) Fail. err(%s)", who, sem->mId, strerror(e));
    return uFalse;
  }
  return uTrue;
}

Boolean genShmBindMutex(GenMutex* mutex, GenSem* sem, const char* failText, Boolean withErr) {
  if (!mutex->mInit()) {
    if (withErr == uTrue) {
      int e = errno;
      genErrSet("%s err(%s)", failText, strerror(e));
    } else {
      genErrSet("%s", failText);
    }
    return uFalse;
  }
  // The flags are written only after mInit succeeds, so a failed init leaves both exactly as they
  // were.
  mutex->mIsValid = uTrue;
  sem->mIsValid = uFalse;
  return uTrue;
}

Boolean genShmBindSem(GenMutex* mutex, GenSem* sem, key_t key) {
  // mKey and mId are written before the open is checked, so a failure leaves the key and a
  // negative id behind.
  sem->mKey = key;
  sem->mId = sem->mOpen(key);
  if (sem->mId < 0) {
    int e = errno;
    genErrSet("mSem->mOpen(0x%x) Fail. err(%s)", static_cast<unsigned>(key), strerror(e));
    return uFalse;
  }
  sem->mIsValid = uTrue;
  mutex->mIsValid = uFalse;
  return uTrue;
}

void genShmReleaseLock(GenMutex* mutex, GenSem* sem) {
  // Only the lock this process bound is undone: the set is counted out but never removed, and the
  // mutex is destroyed.
  if (sem->mIsValid == uTrue) sem->mClose(sem->mId);
  if (mutex->mIsValid == uTrue) mutex->mDestroy();
}

GenKeyMethodChoice genShmChooseKeyMethod(GenKeyMethodChoice method, xui32 keyLen, xui32 buckets) {
  // With keyLen 4: 101 buckets gives LightKey and 1009 gives DefBelow16Byte. keyLen 12 gives
  // DefBelow16Byte and keyLen 16 gives DefOver16Byte.
  if (method != genKeyMethodChoiceUnDetermined) return method;
  if (keyLen <= 4) return buckets <= 256 ? genKeyMethodChoiceLightKey : genKeyMethodChoiceDefBelow16Byte;
  if (keyLen < 16) return genKeyMethodChoiceDefBelow16Byte;
  return genKeyMethodChoiceDefOver16Byte;
}

Boolean genShmBindPartLock(GenMutex* mutex, GenSem* sem, key_t semKey) {
  // A key of 0 never reaches genShmBindSem, which matches mOpen's refusal of key 0. That part
  // falls back to the robust mutex instead.
  if (semKey != 0) return genShmBindSem(mutex, sem, semKey);
  return genShmBindMutex(mutex, sem, "mMutex.mInit() Fail.", uTrue);
}
