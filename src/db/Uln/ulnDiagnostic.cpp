// Diagnostic headers and records: see ulnDiagnostic.h.
#include "ulnDiagnostic.h"

#include <cstring>

#include "uluLock.h"
#include "ulnObject.h"

#define ULN_SOURCE "src/ul/uln/ulnDiag"

namespace {

// These sizes are used only when a header creates a pool of its own. A statement's or descriptor's
// header draws from its connection's pool instead.
constexpr acp_uint32_t kDiagPoolChunkSize = 3168;
constexpr acp_uint32_t kDiagPoolSavepoints = 10;
constexpr acp_uint32_t kDiagPoolInitialChunks = 1;

// Native errors of the memory errors (0x5000C006, 0x50047031 >> 12): such a
// record is record 1.
constexpr acp_sint32_t kNativeMemoryAlloc = 0x5000C;
constexpr acp_sint32_t kNativeMemoryManagement = 0x50047;

// This is the default for every text field of a record. It lives outside any header's memory, so
// rolling a header's memory back never takes it away.
acp_char_t sEmptyText[1] = {'\0'};

// Holds the header's latch for one scope. The latch is recursive, so a guarded function may call
// another guarded function on the same header, or on a header sharing the latch, without blocking
// itself. Copying is deleted so that one lock is never released twice.
class sLatchGuard {
 public:
  explicit sLatchGuard(ulnDiagHeader* aHeader) : mLatch(aHeader->mLatch) { (void)acpThrMutexLock(mLatch); }
  ~sLatchGuard() { (void)acpThrMutexUnlock(mLatch); }
  sLatchGuard(const sLatchGuard&) = delete;
  sLatchGuard& operator=(const sLatchGuard&) = delete;

 private:
  acp_thr_mutex_t* mLatch;
};

// A node whose next pointer is itself counts as unlinked. Removal relies on this so that a record
// not in the list does not lower the count.
bool sIsLinked(const ulnDiagRec* aRec) { return aRec->mList.mNext != &aRec->mList; }

ulnDiagRec* sRecOf(acp_list_node_t* aNode) { return static_cast<ulnDiagRec*>(aNode->mObj); }

}  // namespace

acp_sint32_t ulnCreateDiagHeader(ulnDiagHeader* aHeader, ulnObject* aObject, uluChunkPool* aPool,
                                 acp_thr_mutex_t* aLatch) {
  uluChunkPool* sPool = aPool;
  acp_thr_mutex_t* sLatch = aLatch;
  acp_bool_t sOwnsPool = ACP_FALSE;
  // Without a pool, the header owns both pool and latch. When a step fails, the earlier steps are
  // undone in reverse order, so -1 leaves nothing allocated.
  if (sPool == nullptr) {
    sPool = uluChunkPoolCreate(kDiagPoolChunkSize, kDiagPoolSavepoints, kDiagPoolInitialChunks);
    if (sPool == nullptr) {
      return -1;
    }
    if (uluLockCreate(&sLatch) != 0) {
      sPool->mOp->mDestroyMyself(sPool);
      return -1;
    }
    if (acpThrMutexCreate(sLatch, ACP_THR_MUTEX_RECURSIVE) != ACP_RC_SUCCESS) {
      (void)uluLockDestroy(sLatch);
      sPool->mOp->mDestroyMyself(sPool);
      return -1;
    }
    sOwnsPool = ACP_TRUE;
  }
  // A header given a pool must also be given the pool owner's latch.
  ULN_ASSERT(sLatch != NULL);
  uluMemory* sMemory = nullptr;
  if (uluMemoryCreate(sPool, &sMemory) != 0) {
    if (sOwnsPool == ACP_TRUE) {
      (void)acpThrMutexDestroy(sLatch);
      (void)uluLockDestroy(sLatch);
      sPool->mOp->mDestroyMyself(sPool);
    }
    return -1;
  }
  // The fields are set only after every allocation has succeeded, so a failure leaves aHeader
  // untouched.
  aHeader->mPool = sPool;
  aHeader->mMemory = sMemory;
  aHeader->mObject = aObject;
  acpListInit(&aHeader->mDiagRecList);
  aHeader->mNumber = 0;
  aHeader->mAllocedDiagRecCount = 0;
  aHeader->mCursorRowCount = 0;
  aHeader->mRowCount = 0;
  aHeader->mReturnCode = SQL_SUCCESS;
  aHeader->mLatch = sLatch;
  aHeader->mOwnsPool = sOwnsPool;
  // The spare record is initialised before any error can need it.
  ulnDiagRecInitialize(aHeader, &aHeader->mStaticDiagRec, ACP_TRUE);
  return 0;
}

acp_sint32_t ulnDestroyDiagHeader(ulnDiagHeader* aHeader) {
  // The memory manager is destroyed first because it draws from the pool that may be destroyed
  // next.
  if (aHeader->mMemory != nullptr) {
    aHeader->mMemory->mOp->mDestroyMyself(aHeader->mMemory);
    aHeader->mMemory = nullptr;
  }
  // A header that borrowed its pool and latch only drops its pointers; the owning header destroys
  // them.
  if (aHeader->mOwnsPool == ACP_TRUE) {
    aHeader->mPool->mOp->mDestroyMyself(aHeader->mPool);
    (void)acpThrMutexDestroy(aHeader->mLatch);
    (void)uluLockDestroy(aHeader->mLatch);
    aHeader->mOwnsPool = ACP_FALSE;
  }
  aHeader->mPool = nullptr;
  aHeader->mLatch = nullptr;
  return 0;
}

void ulnDiagRecInitialize(ulnDiagHeader* aHeader, ulnDiagRec* aRec, acp_bool_t aIsStatic) {
  acpListInitObj(&aRec->mList, aRec);
  aRec->mHeader = aHeader;
  aRec->mIsStatic = aIsStatic;
  std::memcpy(aRec->mSQLSTATE, "00000", 6);
  aRec->mNativeErrorCode = 0;
  aRec->mMessageText = sEmptyText;
  aRec->mServerName = sEmptyText;
  aRec->mConnectionName = sEmptyText;
  aRec->mClassOrigin = sEmptyText;
  aRec->mSubClassOrigin = sEmptyText;
  aRec->mColumnNumber = SQL_COLUMN_NUMBER_UNKNOWN;
  aRec->mRowNumber = SQL_NO_ROW_NUMBER;
}

acp_sint32_t ulnDiagRecCreate(ulnDiagHeader* aHeader, ulnDiagRec** aRec) {
  *aRec = nullptr;
  void* sBlock = nullptr;
  // The record comes from the header's memory. The count tells the next clear that this memory
  // must be rolled back.
  if (aHeader->mMemory->mOp->mMalloc(aHeader->mMemory, &sBlock, sizeof(ulnDiagRec)) != 0) {
    return -1;
  }
  aHeader->mAllocedDiagRecCount++;
  ulnDiagRec* sRec = static_cast<ulnDiagRec*>(sBlock);
  ulnDiagRecInitialize(aHeader, sRec, ACP_FALSE);
  *aRec = sRec;
  return 0;
}

// Records go back with the header's memory at the next clear, so there is nothing to free one by
// one.
void ulnDiagRecDestroy(ulnDiagRec* aRec) { (void)aRec; }

void ulnDiagHeaderAddDiagRec(ulnDiagHeader* aHeader, ulnDiagRec* aRec) {
  sLatchGuard sGuard(aHeader);
  // Memory-error records are prepended, so the latest one becomes record 1 ahead of every other
  // record. All other records keep the order in which they were added.
  if (aRec->mNativeErrorCode == kNativeMemoryAlloc || aRec->mNativeErrorCode == kNativeMemoryManagement) {
    acpListPrependNode(&aHeader->mDiagRecList, &aRec->mList);
  } else {
    acpListAppendNode(&aHeader->mDiagRecList, &aRec->mList);
  }
  aHeader->mNumber++;
}

void ulnDiagHeaderRemoveDiagRec(ulnDiagHeader* aHeader, ulnDiagRec* aRec) {
  sLatchGuard sGuard(aHeader);
  // Checking both the count and the link keeps a second removal of the same record from lowering
  // mNumber twice.
  if (aHeader->mNumber > 0 && sIsLinked(aRec)) {
    acpListDeleteNode(&aRec->mList);
    aHeader->mNumber--;
  }
}

ulnDiagHeader* ulnGetDiagHeaderFromObject(ulnObject* aObject) { return &aObject->mDiagHeader; }

acp_sint32_t ulnClearDiagnosticInfoFromObject(ulnObject* aObject) {
  ulnDiagHeader* sHeader = &aObject->mDiagHeader;
  sLatchGuard sGuard(sHeader);
  // Rolling the header's memory back to save point 0 returns the records in one step. When no
  // record was taken since the last clear, there is nothing to roll back.
  if (sHeader->mAllocedDiagRecCount != 0) {
    sHeader->mAllocedDiagRecCount = 0;
    if (sHeader->mMemory->mOp->mFreeToSP(sHeader->mMemory, 0) != 0) {
      return -1;
    }
  }
  sHeader->mNumber = 0;
  sHeader->mCursorRowCount = 0;
  // The list is reset rather than walked, because the storage of its records was just returned.
  acpListInit(&sHeader->mDiagRecList);
  ulnDiagRecInitialize(sHeader, &sHeader->mStaticDiagRec, ACP_TRUE);
  sHeader->mReturnCode = SQL_SUCCESS;
  sHeader->mRowCount = 0;
  // The old-style record reader starts again at record 1.
  aObject->mSqlErrorRecordNumber = 1;
  return 0;
}

acp_sint32_t ulnGetDiagRecFromObject(ulnObject* aObject, ulnDiagRec** aRec, acp_sint32_t aNumber) {
  ulnDiagHeader* sHeader = &aObject->mDiagHeader;
  sLatchGuard sGuard(sHeader);
  *aRec = nullptr;
  // Record numbers count from 1. A number of 0, a negative number or a number beyond mNumber fails
  // before the walk.
  if (aNumber < 1 || static_cast<acp_uint32_t>(aNumber) > sHeader->mNumber) {
    return -1;
  }
  acp_list_node_t* sNode = sHeader->mDiagRecList.mNext;
  // The walk takes aNumber - 1 steps from the first node; for example, number 3 takes two steps.
  // Stopping at the list head guards against a list shorter than mNumber.
  for (acp_sint32_t i = 1; i < aNumber && sNode != &sHeader->mDiagRecList; i++) {
    sNode = sNode->mNext;
  }
  if (sNode == &sHeader->mDiagRecList) {
    return -1;
  }
  *aRec = sRecOf(sNode);
  return 0;
}

acp_sint32_t ulnDiagRecMoveAll(ulnObject* aTarget, ulnObject* aSource) {
  ulnDiagHeader* sTarget = &aTarget->mDiagHeader;
  ulnDiagHeader* sSource = &aSource->mDiagHeader;
  // Both latches are held for the whole move. When source and target share one latch, the
  // recursive mutex is simply taken twice.
  sLatchGuard sSourceGuard(sSource);
  sLatchGuard sTargetGuard(sTarget);
  while (acpListIsEmpty(&sSource->mDiagRecList) == ACP_FALSE) {
    ulnDiagRec* sFrom = sRecOf(acpListGetFirstNode(&sSource->mDiagRecList));
    ulnDiagRec* sTo = nullptr;
    // A copy is made in the target's memory because the source record's storage stays with the
    // source header. If creating a copy fails, the records already moved stay on the target and
    // the rest stay on the source.
    if (ulnDiagRecCreate(sTarget, &sTo) != 0) {
      return -1;
    }
    (void)ulnDiagRecSetMessageText(sTo, sFrom->mMessageText);
    ulnDiagRecSetSqlState(sTo, sFrom->mSQLSTATE);
    sTo->mNativeErrorCode = sFrom->mNativeErrorCode;
    sTo->mRowNumber = sFrom->mRowNumber;
    sTo->mColumnNumber = sFrom->mColumnNumber;
    // The copy is linked before the source record is unlinked. The copy follows the memory-error
    // ordering rule on the target.
    ulnDiagHeaderAddDiagRec(sTarget, sTo);
    ulnDiagHeaderRemoveDiagRec(sSource, sFrom);
  }
  return 0;
}

void ulnDiagRecRemoveAll(ulnObject* aObject) {
  ulnDiagHeader* sHeader = &aObject->mDiagHeader;
  sLatchGuard sGuard(sHeader);
  // The loop always takes the first node, since each removal brings the next record to the front.
  // No storage is given back here.
  while (acpListIsEmpty(&sHeader->mDiagRecList) == ACP_FALSE) {
    ulnDiagHeaderRemoveDiagRec(sHeader, sRecOf(acpListGetFirstNode(&sHeader->mDiagRecList)));
  }
}

SQLRETURN ulnDiagGetReturnCode(ulnDiagHeader* aHeader) {
  sLatchGuard sGuard(aHeader);
  return aHeader->mReturnCode;
}

void ulnDiagSetReturnCode(ulnDiagHeader* aHeader, SQLRETURN aRc) {
  sLatchGuard sGuard(aHeader);
  aHeader->mReturnCode = aRc;
}

acp_sint32_t ulnDiagGetNumber(ulnDiagHeader* aHeader) {
  sLatchGuard sGuard(aHeader);
  return static_cast<acp_sint32_t>(aHeader->mNumber);
}

acp_sint32_t ulnDiagGetCursorRowCount(ulnDiagHeader* aHeader) { return aHeader->mCursorRowCount; }

acp_sint64_t ulnDiagGetRowCount(ulnDiagHeader* aHeader) {
  sLatchGuard sGuard(aHeader);
  return aHeader->mRowCount;
}

void ulnDiagSetRowCount(ulnDiagHeader* aHeader, acp_sint64_t aRowCount) {
  sLatchGuard sGuard(aHeader);
  aHeader->mRowCount = aRowCount;
}

const acp_char_t* ulnDiagGetDynamicFunction(ulnDiagHeader* aHeader) {
  (void)aHeader;
  return sEmptyText;
}

acp_sint32_t ulnDiagGetDynamicFunctionCode(ulnDiagHeader* aHeader) {
  (void)aHeader;
  return 0;
}

acp_sint32_t ulnDiagRecSetMessageText(ulnDiagRec* aRec, const acp_char_t* aText) {
  // The message is emptied first, so a NULL text or a failed allocation leaves an empty message
  // rather than the old one.
  aRec->mMessageText = sEmptyText;
  if (aText == nullptr) {
    return 0;
  }
  acp_size_t sLength = std::strlen(aText);
  uluMemory* sMemory = aRec->mHeader->mMemory;
  void* sBlock = nullptr;
  // The length plus one byte for the terminator is allocated; for example, "abc" takes 4 bytes in
  // the header's memory.
  if (sMemory->mOp->mMalloc(sMemory, &sBlock, static_cast<acp_uint32_t>(sLength + 1)) != 0) {
    return -1;
  }
  std::memcpy(sBlock, aText, sLength + 1);
  aRec->mMessageText = static_cast<acp_char_t*>(sBlock);
  return 0;
}

const acp_char_t* ulnDiagRecGetMessageText(ulnDiagRec* aRec) { return aRec->mMessageText; }

void ulnDiagRecSetSqlState(ulnDiagRec* aRec, const acp_char_t* aState) {
  // At most five characters are copied, and position 5 is always terminated. For example, "HY0001"
  // becomes "HY000", while a shorter state is padded with zero bytes by strncpy.
  std::strncpy(aRec->mSQLSTATE, aState, 5);
  aRec->mSQLSTATE[5] = '\0';
}

const acp_char_t* ulnDiagRecGetSqlState(ulnDiagRec* aRec) { return aRec->mSQLSTATE; }
void ulnDiagRecSetNativeErrorCode(ulnDiagRec* aRec, acp_sint32_t aCode) { aRec->mNativeErrorCode = aCode; }
acp_sint32_t ulnDiagRecGetNativeErrorCode(ulnDiagRec* aRec) { return aRec->mNativeErrorCode; }
acp_sint32_t ulnDiagGetNative(ulnDiagRec* aRec) { return aRec->mNativeErrorCode; }
void ulnDiagRecSetRowNumber(ulnDiagRec* aRec, acp_sint32_t aRow) { aRec->mRowNumber = aRow; }
acp_sint32_t ulnDiagRecGetRowNumber(ulnDiagRec* aRec) { return aRec->mRowNumber; }
void ulnDiagRecSetColumnNumber(ulnDiagRec* aRec, acp_sint32_t aColumn) { aRec->mColumnNumber = aColumn; }
acp_sint32_t ulnDiagRecGetColumnNumber(ulnDiagRec* aRec) { return aRec->mColumnNumber; }
const acp_char_t* ulnDiagGetClassOrigin(ulnDiagRec* aRec) { return aRec->mClassOrigin; }
const acp_char_t* ulnDiagGetSubClassOrigin(ulnDiagRec* aRec) { return aRec->mSubClassOrigin; }
const acp_char_t* ulnDiagGetConnectionName(ulnDiagRec* aRec) { return aRec->mConnectionName; }
const acp_char_t* ulnDiagGetServerName(ulnDiagRec* aRec) { return aRec->mServerName; }

// Header-class ids and record-class ids are grouped separately. An id of neither class returns -1
// and leaves *aClass unchanged.
acp_sint32_t ulnDiagGetDiagIdentifierClass(acp_sint16_t aField, acp_sint32_t* aClass) {
  switch (aField) {
    case SQL_DIAG_RETURNCODE:
    case SQL_DIAG_NUMBER:
    case SQL_DIAG_ROW_COUNT:
    case SQL_DIAG_DYNAMIC_FUNCTION:
    case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
    case SQL_DIAG_CURSOR_ROW_COUNT:
      *aClass = ULN_DIAG_HDR_CLASS;
      return 0;
    case SQL_DIAG_SQLSTATE:
    case SQL_DIAG_NATIVE:
    case SQL_DIAG_MESSAGE_TEXT:
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
    case SQL_DIAG_ROW_NUMBER:
    case SQL_DIAG_COLUMN_NUMBER:
      *aClass = ULN_DIAG_REC_CLASS;
      return 0;
    default:
      return -1;
  }
}
