/*
 * Keeps the process-wide registry of named connections in gUlpConnMgr and, per connection node,
 * the statement records reached by statement name, by cursor name and, for unnamed statements, by
 * query text. Named connections hash into buckets 1 and up of the connection table, while bucket 0
 * is read directly as the default connection. One statement record can sit in the statement table
 * through mNext and in the cursor table through mCurNext at the same time, so the delete paths
 * free it only once it is on neither. Nodes come from the New functions, which set up their
 * latches, and leave through the Free functions, which destroy them. The MT latch helpers lock
 * only when ulpIsMultiThread() is true, and every latch failure outside ulpLibStNewNode goes to
 * ulpFatal.
 */
#include "ulpLibConnection.h"

#include <cstring>

#include "aceAssert.h"
#include "acpCStr.h"
#include "acpMem.h"
#include "ulpLibError.h"

ulpLibConnMgr gUlpConnMgr;

namespace {

}  // namespace

// strncmp stops at the first differing byte or at a terminator, so shorter names compare whole and
// longer ones only by their first aLength bytes.
int ulpLibCompName(const char* aLeft, const char* aRight, acp_size_t aLength) {
  return std::strncmp(aLeft, aRight, aLength);
}

namespace {

// Every name lookup here compares through this over ULP_NAME_MAX_SIZE characters, the same limit
// at which ulpHashFunc stops.
bool sNameEqual(ulpCompFunc aComp, const char* aLeft, const char* aRight) {
  return aComp(aLeft, aRight, ULP_NAME_MAX_SIZE) == 0;
}

// A NULL or empty name leaves an empty string; the target needs room for the copied length plus
// the terminator written at aTarget[sLen].
void sCopyName(char* aTarget, const char* aName) {
  acp_size_t sLen = (aName == nullptr) ? 0 : acpCStrLen(aName, ULP_NAME_MAX_SIZE);
  if (sLen > 0) {
    std::memcpy(aTarget, aName, sLen);
  }
  aTarget[sLen] = '\0';
}

// The bound of one past the limit lets a name of exactly ULP_NAME_MAX_SIZE characters pass and
// refuses a longer one; a NULL name is never too long and later copies as empty.
bool sNameTooLong(const char* aName) {
  return aName != nullptr && acpCStrLen(aName, ULP_NAME_MAX_SIZE + 1) > static_cast<acp_size_t>(ULP_NAME_MAX_SIZE);
}

}  // namespace

acp_uint32_t ulpHashFunc(const char* aName) {
  // Keys are equal when their first 50 characters are: the hash must not
  // look further, or two equal keys would land in different buckets.
  acp_uint32_t sHash = 0;
  const unsigned char* sByte = reinterpret_cast<const unsigned char*>(aName);
  // Example: "ab" gives 97 * 31 + 98 = 3105; unsigned overflow wraps.
  for (int i = 0; i < ULP_NAME_MAX_SIZE && sByte[i] != '\0'; ++i) {
    sHash = sHash * 31 + sByte[i];
  }
  return sHash;
}

// ---------------------------------------------------------------------------
// Latches

void ulpLatchInit(acp_thr_rwlock_t* aLatch, const char* aFile, int aLine) {
  // Latch failures are never returned: each wrapper passes the caller's file and line to ulpFatal.
  if (acpThrRwlockCreate(aLatch) != ACP_RC_SUCCESS) {
    ulpFatal(ulpERR_ABORT_LATCH_INIT_ERROR, aFile, aLine);
  }
}

void ulpLatchDestroy(acp_thr_rwlock_t* aLatch, const char* aFile, int aLine) {
  if (acpThrRwlockDestroy(aLatch) != ACP_RC_SUCCESS) {
    ulpFatal(ulpERR_ABORT_LATCH_DESTROY_ERROR, aFile, aLine);
  }
}

void ulpLatchRead(acp_thr_rwlock_t* aLatch, const char* aFile, int aLine) {
  if (acpThrRwlockLockRead(aLatch) != ACP_RC_SUCCESS) {
    ulpFatal(ulpERR_ABORT_LATCH_READ_ERROR, aFile, aLine);
  }
}

void ulpLatchWrite(acp_thr_rwlock_t* aLatch, const char* aFile, int aLine) {
  if (acpThrRwlockLockWrite(aLatch) != ACP_RC_SUCCESS) {
    ulpFatal(ulpERR_ABORT_LATCH_WRITE_ERROR, aFile, aLine);
  }
}

void ulpLatchRelease(acp_thr_rwlock_t* aLatch, const char* aFile, int aLine) {
  if (acpThrRwlockUnlock(aLatch) != ACP_RC_SUCCESS) {
    ulpFatal(ulpERR_ABORT_LATCH_RELEASE_ERROR, aFile, aLine);
  }
}

void ulpLatchReadMT(acp_thr_rwlock_t* aLatch, const char* aFile, int aLine) {
  // When ulpIsMultiThread() is false the MT wrappers do nothing, so a ReadMT or WriteMT must be
  // paired with ReleaseMT, never with plain ulpLatchRelease.
  if (ulpIsMultiThread()) {
    ulpLatchRead(aLatch, aFile, aLine);
  }
}

void ulpLatchWriteMT(acp_thr_rwlock_t* aLatch, const char* aFile, int aLine) {
  if (ulpIsMultiThread()) {
    ulpLatchWrite(aLatch, aFile, aLine);
  }
}

void ulpLatchReleaseMT(acp_thr_rwlock_t* aLatch, const char* aFile, int aLine) {
  if (ulpIsMultiThread()) {
    ulpLatchRelease(aLatch, aFile, aLine);
  }
}

// ---------------------------------------------------------------------------
// Connection registry

void ulpLibStInitHashTab(ulpLibStmtHashTab* aTable) {
  // Each bucket gets its own latch while mCount is shared by the whole table; the hash and compare
  // functions are fixed here, so all statement and cursor tables behave alike.
  aTable->mBucketCount = ULP_STMT_BUCKETS;
  aTable->mCount = 0;
  aTable->mHashFunc = ulpHashFunc;
  aTable->mCompFunc = ulpLibCompName;
  for (acp_uint32_t i = 0; i < ULP_STMT_BUCKETS; ++i) {
    ulpLatchInit(&aTable->mTable[i].mLatch, __FILE__, __LINE__);
    aTable->mTable[i].mList = nullptr;
  }
}

void ulpLibStInitUnnamedList(ulpLibUnnamedStmtList* aList) {
  aList->mCapacity = ULP_UNNAMED_CAPACITY;
  aList->mCount = 0;
  aList->mHead = nullptr;
  ulpLatchInit(&aList->mLatch, __FILE__, __LINE__);
}

namespace {

void sDestroyHashTabLatches(ulpLibStmtHashTab* aTable) {
  for (acp_uint32_t i = 0; i < ULP_STMT_BUCKETS; ++i) {
    ulpLatchDestroy(&aTable->mTable[i].mLatch, __FILE__, __LINE__);
  }
}

}  // namespace

// A too-long name returns nullptr before anything is allocated, whereas an allocation failure goes
// to ulpFatal; calloc zeroes the node, so mNext starts as null.
ulpLibConnNode* ulpLibConNewNode(const char* aName) {
  if (sNameTooLong(aName)) {
    return nullptr;
  }
  void* sMem = nullptr;
  if (acpMemCalloc(&sMem, 1, sizeof(ulpLibConnNode)) != ACP_RC_SUCCESS) {
    ulpFatal(ulpERR_ABORT_Memory_Alloc_Error, __FILE__, __LINE__);
  }
  ulpLibConnNode* sNode = static_cast<ulpLibConnNode*>(sMem);
  sCopyName(sNode->mConnName, aName);
  ulpLibStInitHashTab(&sNode->mStmtHashTab);
  ulpLibStInitHashTab(&sNode->mCursorHashTab);
  ulpLibStInitUnnamedList(&sNode->mUnnamedStmtList);
  ulpLatchInit(&sNode->mLatch, __FILE__, __LINE__);
  return sNode;
}

// No latch and no hash: the default connection is the head of bucket 0, which ulpLibConLookupConn,
// ulpLibConAddConn and ulpLibConDelConn never reach.
ulpLibConnNode* ulpLibConGetDefaultConn() { return gUlpConnMgr.mConnHashTab.mTable[0]; }

ulpLibConnNode* ulpLibConLookupConn(const char* aName) {
  ulpLibConnHashTab* sTab = &gUlpConnMgr.mConnHashTab;
  ulpLibConnNode* sFound = nullptr;
  ulpLatchReadMT(&sTab->mLatch, __FILE__, __LINE__);
  // An empty table is answered without hashing; otherwise the bucket is 1 + hash %
  // (ULP_CONN_BUCKETS - 1), e.g. with 11 buckets a hash of 3105 gives 1 + 5 = 6, never 0.
  if (sTab->mCount != 0) {
    acp_uint32_t sBucket = 1 + sTab->mHashFunc(aName) % (ULP_CONN_BUCKETS - 1);
    for (ulpLibConnNode* sNode = sTab->mTable[sBucket]; sNode != nullptr; sNode = sNode->mNext) {
      if (sNameEqual(sTab->mCompFunc, sNode->mConnName, aName)) {
        sFound = sNode;
        break;
      }
    }
  }
  ulpLatchReleaseMT(&sTab->mLatch, __FILE__, __LINE__);
  return sFound;
}

ulpLibConnNode* ulpLibConAddConn(ulpLibConnNode* aNode) {
  ulpLibConnHashTab* sTab = &gUlpConnMgr.mConnHashTab;
  // Hashing only reads the node's own name, so it runs before the latch; a name already present
  // returns nullptr and leaves aNode unlinked and still the caller's.
  acp_uint32_t sBucket = 1 + sTab->mHashFunc(aNode->mConnName) % (ULP_CONN_BUCKETS - 1);
  ulpLatchWriteMT(&sTab->mLatch, __FILE__, __LINE__);
  for (ulpLibConnNode* sNode = sTab->mTable[sBucket]; sNode != nullptr; sNode = sNode->mNext) {
    if (sNameEqual(sTab->mCompFunc, sNode->mConnName, aNode->mConnName)) {
      ulpLatchReleaseMT(&sTab->mLatch, __FILE__, __LINE__);
      return nullptr;
    }
  }
  aNode->mNext = sTab->mTable[sBucket];
  sTab->mTable[sBucket] = aNode;
  sTab->mCount++;
  ulpLatchReleaseMT(&sTab->mLatch, __FILE__, __LINE__);
  return aNode;
}

// The node is unlinked under the write latch and freed after release, once the table no longer
// reaches it; an unknown name gives -1.
int ulpLibConDelConn(const char* aName) {
  ulpLibConnHashTab* sTab = &gUlpConnMgr.mConnHashTab;
  acp_uint32_t sBucket = 1 + sTab->mHashFunc(aName) % (ULP_CONN_BUCKETS - 1);
  ulpLibConnNode* sFound = nullptr;
  ulpLatchWriteMT(&sTab->mLatch, __FILE__, __LINE__);
  for (ulpLibConnNode** sLink = &sTab->mTable[sBucket]; *sLink != nullptr; sLink = &(*sLink)->mNext) {
    if (sNameEqual(sTab->mCompFunc, (*sLink)->mConnName, aName)) {
      sFound = *sLink;
      *sLink = sFound->mNext;
      sTab->mCount--;
      break;
    }
  }
  ulpLatchReleaseMT(&sTab->mLatch, __FILE__, __LINE__);
  if (sFound == nullptr) {
    return -1;
  }
  ulpLibConFreeConnNode(sFound);
  return 0;
}

// Resets the default node in place instead of freeing it, so its latches stay alive for reuse; the
// pointer fields are set to null, not freed.
void ulpLibConInitDefaultConn() {
  ulpLibConnNode* sNode = ulpLibConGetDefaultConn();
  ulpLibStDelAllStmtCur(&sNode->mStmtHashTab, &sNode->mCursorHashTab);
  ulpLibStDelAllUnnamedStmt(&sNode->mUnnamedStmtList);
  sNode->mHenv = nullptr;
  sNode->mHdbc = nullptr;
  sNode->mHstmt = nullptr;
  sNode->mConnName[0] = '\0';
  sNode->mUser = nullptr;
  sNode->mPasswd = nullptr;
  sNode->mConnOpt = nullptr;
  sNode->mConnOpt2 = nullptr;
  sNode->mIsXa = 0;
}

// The records are freed first, then the table latches are destroyed and the node memory released
// last, so the node must no longer be reachable by other threads.
void ulpLibConFreeConnNode(ulpLibConnNode* aNode) {
  ulpLibStDelAllStmtCur(&aNode->mStmtHashTab, &aNode->mCursorHashTab);
  ulpLibStDelAllUnnamedStmt(&aNode->mUnnamedStmtList);
  sDestroyHashTabLatches(&aNode->mStmtHashTab);
  sDestroyHashTabLatches(&aNode->mCursorHashTab);
  ulpLatchDestroy(&aNode->mUnnamedStmtList.mLatch, __FILE__, __LINE__);
  ulpLatchDestroy(&aNode->mLatch, __FILE__, __LINE__);
  acpMemFree(aNode);
}

// Walks every bucket, bucket 0 and its default connection included, without the table latch, so no
// other thread may use the registry meanwhile; sNext is read before each node is freed.
void ulpLibConDelAllConn() {
  ulpLibConnHashTab* sTab = &gUlpConnMgr.mConnHashTab;
  for (acp_uint32_t i = 0; i < ULP_CONN_BUCKETS; ++i) {
    ulpLibConnNode* sNode = sTab->mTable[i];
    while (sNode != nullptr) {
      ulpLibConnNode* sNext = sNode->mNext;
      ulpLibConFreeConnNode(sNode);
      sNode = sNext;
    }
    sTab->mTable[i] = nullptr;
  }
  sTab->mCount = 0;
}

// ---------------------------------------------------------------------------
// Statement records

void ulpLibStFreeNode(ulpLibStmtNode* aNode) {
  acpMemFree(aNode->mQueryStr);
  acpMemFree(aNode->mInBinds);
  acpMemFree(aNode->mColBinds);
  acpMemFree(aNode->mOutBinds);
  ulpLatchDestroy(&aNode->mLatch, __FILE__, __LINE__);
  acpMemFree(aNode);
}

ulpLibStmtNode* ulpLibStNewNode(ulpSqlstmt* aStmt, const char* aName) {
  void* sMem = nullptr;
  // Failures here are written into the statement's error fields through ulpSetRowOutcome and give
  // nullptr, instead of going to ulpFatal as ulpLibConNewNode does.
  if (acpMemCalloc(&sMem, 1, sizeof(ulpLibStmtNode)) != ACP_RC_SUCCESS) {
    ulpSetRowOutcome(aStmt->sqlcaerr, aStmt->sqlcodeerr, *aStmt->sqlstateerr,
                     static_cast<int>(ulpERR_ABORT_Memory_Alloc_Fn >> 12), false, ulpERR_ABORT_Memory_Alloc_Fn,
                     "ulpLibStNewNode");
    return nullptr;
  }
  ulpLibStmtNode* sNode = static_cast<ulpLibStmtNode*>(sMem);
  if (sNameTooLong(aName)) {
    acpMemFree(sNode);
    ulpSetRowOutcome(aStmt->sqlcaerr, aStmt->sqlcodeerr, *aStmt->sqlstateerr, -1, false, ulpERR_ABORT_StmtNameTooLong,
                     aStmt->stmtname);
    return nullptr;
  }
  sCopyName(sNode->mStmtName, aName);
  // The latch is created directly rather than through ulpLatchInit so that a failure can free the
  // node and be reported to the statement.
  if (acpThrRwlockCreate(&sNode->mLatch) != ACP_RC_SUCCESS) {
    acpMemFree(sNode);
    ulpSetRowOutcome(aStmt->sqlcaerr, aStmt->sqlcodeerr, *aStmt->sqlstateerr, -1, false, ulpERR_ABORT_LATCH_INIT_ERROR,
                     __LINE__, __FILE__);
    return nullptr;
  }
  sNode->mStmtState = ulpStmtState_NEW;
  sNode->mCursorState = ulpCurState_NONE;
  return sNode;
}

ulpLibStmtNode* ulpLibStLookupStmt(ulpLibStmtHashTab* aTable, const char* aName) {
  // mCount is read without a latch to skip an empty table; the bucket is hash % ULP_STMT_BUCKETS,
  // so unlike connections every bucket is used.
  if (aTable->mCount == 0) {
    return nullptr;
  }
  ulpLibStmtBucket* sBucket = &aTable->mTable[aTable->mHashFunc(aName) % ULP_STMT_BUCKETS];
  ulpLibStmtNode* sFound = nullptr;
  ulpLatchReadMT(&sBucket->mLatch, __FILE__, __LINE__);
  for (ulpLibStmtNode* sNode = sBucket->mList; sNode != nullptr; sNode = sNode->mNext) {
    if (sNameEqual(aTable->mCompFunc, sNode->mStmtName, aName)) {
      sFound = sNode;
      break;
    }
  }
  ulpLatchReleaseMT(&sBucket->mLatch, __FILE__, __LINE__);
  return sFound;
}

// The node goes at the tail after a full scan; a duplicate name returns nullptr and leaves aNode
// to the caller.
ulpLibStmtNode* ulpLibStAddStmt(ulpLibStmtHashTab* aTable, ulpLibStmtNode* aNode) {
  ulpLibStmtBucket* sBucket = &aTable->mTable[aTable->mHashFunc(aNode->mStmtName) % ULP_STMT_BUCKETS];
  ulpLatchWriteMT(&sBucket->mLatch, __FILE__, __LINE__);
  ulpLibStmtNode** sLink = &sBucket->mList;
  for (; *sLink != nullptr; sLink = &(*sLink)->mNext) {
    if (sNameEqual(aTable->mCompFunc, (*sLink)->mStmtName, aNode->mStmtName)) {
      ulpLatchReleaseMT(&sBucket->mLatch, __FILE__, __LINE__);
      return nullptr;
    }
  }
  aNode->mNext = nullptr;
  *sLink = aNode;
  aTable->mCount++;
  ulpLatchReleaseMT(&sBucket->mLatch, __FILE__, __LINE__);
  return aNode;
}

ulpLibStmtNode* ulpLibStLookupCur(ulpLibStmtHashTab* aTable, const char* aName) {
  if (aTable->mCount == 0) {
    return nullptr;
  }
  ulpLibStmtBucket* sBucket = &aTable->mTable[aTable->mHashFunc(aName) % ULP_STMT_BUCKETS];
  ulpLibStmtNode* sFound = nullptr;
  ulpLatchReadMT(&sBucket->mLatch, __FILE__, __LINE__);
  // Cursor buckets chain through mCurNext, since the same record may also sit in the statement
  // table through mNext.
  for (ulpLibStmtNode* sNode = sBucket->mList; sNode != nullptr; sNode = sNode->mCurNext) {
    if (sNameEqual(aTable->mCompFunc, sNode->mCursorName, aName)) {
      sFound = sNode;
      break;
    }
  }
  ulpLatchReleaseMT(&sBucket->mLatch, __FILE__, __LINE__);
  return sFound;
}

// No duplicate check: a second cursor of the same name goes behind the first, and
// ulpLibStLookupCur finds the first; the result is always 0.
int ulpLibStAddCurLink(ulpLibStmtHashTab* aTable, ulpLibStmtNode* aNode, const char* aName) {
  ulpLibStmtBucket* sBucket = &aTable->mTable[aTable->mHashFunc(aName) % ULP_STMT_BUCKETS];
  ulpLatchWriteMT(&sBucket->mLatch, __FILE__, __LINE__);
  ulpLibStmtNode** sLink = &sBucket->mList;
  while (*sLink != nullptr) {
    sLink = &(*sLink)->mCurNext;
  }
  aNode->mCurNext = nullptr;
  *sLink = aNode;
  sCopyName(aNode->mCursorName, aName);
  aTable->mCount++;
  ulpLatchReleaseMT(&sBucket->mLatch, __FILE__, __LINE__);
  return 0;
}

int ulpLibStDeleteCur(ulpLibStmtHashTab* aTable, const char* aName) {
  ulpLibStmtBucket* sBucket = &aTable->mTable[aTable->mHashFunc(aName) % ULP_STMT_BUCKETS];
  ulpLibStmtNode* sFound = nullptr;
  ulpLatchWriteMT(&sBucket->mLatch, __FILE__, __LINE__);
  for (ulpLibStmtNode** sLink = &sBucket->mList; *sLink != nullptr; sLink = &(*sLink)->mCurNext) {
    if (sNameEqual(aTable->mCompFunc, (*sLink)->mCursorName, aName)) {
      sFound = *sLink;
      *sLink = sFound->mCurNext;
      aTable->mCount--;
      break;
    }
  }
  ulpLatchReleaseMT(&sBucket->mLatch, __FILE__, __LINE__);
  if (sFound == nullptr) {
    return -1;
  }
  // A record that still has a statement name stays in the statement table, so only its cursor
  // fields are cleared; a cursor-only record is freed here.
  if (sFound->mStmtName[0] != '\0') {
    sFound->mCursorName[0] = '\0';
    sFound->mCurNext = nullptr;
  } else {
    ulpLibStFreeNode(sFound);
  }
  return 0;
}

// The cursor table is emptied first and frees only cursor-only records, since records with a
// statement name are freed in the second pass, so each is freed once; no latch is taken.
void ulpLibStDelAllStmtCur(ulpLibStmtHashTab* aStmtTab, ulpLibStmtHashTab* aCurTab) {
  for (acp_uint32_t i = 0; i < ULP_STMT_BUCKETS; ++i) {
    ulpLibStmtNode* sNode = aCurTab->mTable[i].mList;
    while (sNode != nullptr) {
      ulpLibStmtNode* sNext = sNode->mCurNext;
      if (sNode->mStmtName[0] == '\0') {
        ulpLibStFreeNode(sNode);
      }
      sNode = sNext;
    }
    aCurTab->mTable[i].mList = nullptr;
  }
  aCurTab->mCount = 0;
  for (acp_uint32_t i = 0; i < ULP_STMT_BUCKETS; ++i) {
    ulpLibStmtNode* sNode = aStmtTab->mTable[i].mList;
    while (sNode != nullptr) {
      ulpLibStmtNode* sNext = sNode->mNext;
      ulpLibStFreeNode(sNode);
      sNode = sNext;
    }
    aStmtTab->mTable[i].mList = nullptr;
  }
  aStmtTab->mCount = 0;
}

ulpLibStmtNode* ulpLibStLookupUnnamedStmt(ulpLibUnnamedStmtList* aList, const char* aText) {
  ulpLibStmtNode* sFound = nullptr;
  ulpLatchReadMT(&aList->mLatch, __FILE__, __LINE__);
  for (ulpLibStmtNode* sNode = aList->mHead; sNode != nullptr; sNode = sNode->mNext) {
    // Compared over the stored length with its terminator: the whole text
    // and its end must match.
    if (sNode->mQueryStr != nullptr &&
        std::strncmp(sNode->mQueryStr, aText, static_cast<acp_size_t>(sNode->mQueryLen)) == 0) {
      sFound = sNode;
      break;
    }
  }
  ulpLatchReleaseMT(&aList->mLatch, __FILE__, __LINE__);
  return sFound;
}

// New records go to the head; once mCount reaches mCapacity the tail is unlinked instead of
// counting up. Lookups do not reorder, so with capacity 3 and A, B, C added, adding D leaves D, C,
// B and evicts A.
int ulpLibStAddUnnamedStmt(ulpLibUnnamedStmtList* aList, ulpLibStmtNode* aNode) {
  ulpLibStmtNode* sEvicted = nullptr;
  ulpLatchWriteMT(&aList->mLatch, __FILE__, __LINE__);
  if (aList->mCount >= aList->mCapacity && aList->mHead != nullptr) {
    ulpLibStmtNode** sLink = &aList->mHead;
    while ((*sLink)->mNext != nullptr) {
      sLink = &(*sLink)->mNext;
    }
    sEvicted = *sLink;
    *sLink = nullptr;
  } else {
    aList->mCount++;
  }
  aNode->mNext = aList->mHead;
  aList->mHead = aNode;
  ulpLatchReleaseMT(&aList->mLatch, __FILE__, __LINE__);
  if (sEvicted != nullptr) {
    // Another thread may still be running the evicted statement (it holds
    // the record latch for its whole use): wait for it, then drop the CLI
    // statement so that neither the client nor the server keeps it.
    ulpLatchWrite(&sEvicted->mLatch, __FILE__, __LINE__);
    if (sEvicted->mHstmt != nullptr) {
      (void)SQLFreeStmt(sEvicted->mHstmt, SQL_DROP);
      sEvicted->mHstmt = nullptr;
    }
    ulpLatchRelease(&sEvicted->mLatch, __FILE__, __LINE__);
    ulpLibStFreeNode(sEvicted);
  }
  return 0;
}

// Frees every record without a latch and without looking at mHstmt, leaving the list empty with
// mCount 0.
void ulpLibStDelAllUnnamedStmt(ulpLibUnnamedStmtList* aList) {
  ulpLibStmtNode* sNode = aList->mHead;
  while (sNode != nullptr) {
    ulpLibStmtNode* sNext = sNode->mNext;
    ulpLibStFreeNode(sNode);
    sNode = sNext;
  }
  aList->mHead = nullptr;
  aList->mCount = 0;
}
