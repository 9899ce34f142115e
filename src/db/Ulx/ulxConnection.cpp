/*
 * Keeps a process-wide singly linked list of connection records keyed by resource manager id,
 * headed by a sentinel record that owns the list's mutex. The sentinel is made once, on first use,
 * through a once-control. Lookups, insertion, removal, the membership test and the registration
 * walk take that mutex, and new records go in at the front. Two callback pointers, which default
 * to functions that do nothing, pass session connects and disconnects on to another layer.
 */
#include "ulxConnection.h"

#include <cstring>

#include "acpMem.h"
#include "uluLock.h"

ulxConn* gUlxConnectionHeader = nullptr;
ulxCallbackForSesConn gCallbackForSesConn = ulxNullCallbackForSesConn;
ulxCallbackForSesDisConn gCallbackForSesDisConn = ulxNullCallbackForSesDisConn;

namespace {

acp_thr_once_t sHeaderOnce = ACP_THR_ONCE_INITIALIZER;

void initRecord(ulxConn* aConn, acp_sint32_t aRMID, long aOpenFlags) {
  // Zeroing clears mNext, mRecoveredXIDs and the lock pointer; mRecoverPosition then gets -1, the
  // same value ulxConnInitRecover resets it to.
  std::memset(aConn, 0, sizeof(*aConn));
  aConn->mRMID = aRMID;
  aConn->mStatus = ulxConnStatus_DISCONNECTED;
  aConn->mRecoverPosition = -1;
  aConn->mOpenFlags = aOpenFlags;
}

void createHeader() {
  void* sPtr = nullptr;
  if (acpMemAlloc(&sPtr, sizeof(ulxConn)) != 0) {
    return;
  }
  ulxConn* sHeader = static_cast<ulxConn*>(sPtr);
  // The sentinel carries RMID -1 but is never matched, since every search starts at its mNext.
  initRecord(sHeader, -1, 0);
  if (uluLockCreate(&sHeader->mLock) != 0) {
    acpMemFree(sHeader);
    return;
  }
  // On any failure gUlxConnectionHeader stays NULL; the once-control runs createHeader only once,
  // so from then on every call that locks the list gives -1 or false.
  if (acpThrMutexCreate(sHeader->mLock, ACP_THR_MUTEX_DEFAULT) != 0) {
    uluLockDestroy(sHeader->mLock);
    acpMemFree(sHeader);
    return;
  }
  // The sentinel is published only after its mutex is ready.
  gUlxConnectionHeader = sHeader;
}

// The header with its mutex held, or NULL (nothing held) when the list is
// unavailable.
ulxConn* lockList() {
  acpThrOnce(&sHeaderOnce, createHeader);
  ulxConn* sHeader = gUlxConnectionHeader;
  if (sHeader == nullptr || acpThrMutexLock(sHeader->mLock) != 0) {
    return nullptr;
  }
  return sHeader;
}

void unlockList(ulxConn* aHeader) { acpThrMutexUnlock(aHeader->mLock); }

ulxConn* findLocked(ulxConn* aHeader, acp_sint32_t aRMID) {
  for (ulxConn* s = aHeader->mNext; s != nullptr; s = s->mNext) {
    if (s->mRMID == aRMID) {
      return s;
    }
  }
  return nullptr;
}

}  // namespace

void ulxNullCallbackForSesConn(acp_sint32_t, ulnEnv*, ulnDbc*) {}
void ulxNullCallbackForSesDisConn() {}
void ulxSetCallbackSesConn(ulxCallbackForSesConn aCallback) { gCallbackForSesConn = aCallback; }
void ulxSetCallbackSesDisConn(ulxCallbackForSesDisConn aCallback) {
  gCallbackForSesDisConn = aCallback;
}

acp_bool_t ulxConnectionListReady() {
  acpThrOnce(&sHeaderOnce, createHeader);
  return gUlxConnectionHeader != nullptr ? ACP_TRUE : ACP_FALSE;
}

acp_sint32_t ulxAddConnection(acp_sint32_t aRMID, ulxConn** aConn, long aOpenFlags) {
  *aConn = nullptr;
  ulxConn* sHeader = lockList();
  if (sHeader == nullptr) {
    return -1;
  }
  acp_sint32_t sRc = -1;
  void* sPtr = nullptr;
  // A duplicate RMID or an allocation failure leaves sRc at -1 and *aConn NULL; otherwise the new
  // record is linked at the front.
  if (findLocked(sHeader, aRMID) == nullptr && acpMemAlloc(&sPtr, sizeof(ulxConn)) == 0) {
    ulxConn* sConn = static_cast<ulxConn*>(sPtr);
    initRecord(sConn, aRMID, aOpenFlags);
    sConn->mNext = sHeader->mNext;
    sHeader->mNext = sConn;
    *aConn = sConn;
    sRc = 0;
  }
  unlockList(sHeader);
  return sRc;
}

acp_sint32_t ulxFindConnection(acp_sint32_t aRMID, ulxConn** aConn) {
  *aConn = nullptr;
  ulxConn* sHeader = lockList();
  if (sHeader == nullptr) {
    return -1;
  }
  *aConn = findLocked(sHeader, aRMID);
  unlockList(sHeader);
  // If the RMID is not found, the result is -1 with *aConn NULL.
  return *aConn != nullptr ? 0 : -1;
}

acp_sint32_t ulxGetFirstConnection(ulxConn** aConn) {
  // Reads the sentinel's mNext without taking the mutex.
  acpThrOnce(&sHeaderOnce, createHeader);
  *aConn = gUlxConnectionHeader != nullptr ? gUlxConnectionHeader->mNext : nullptr;
  return *aConn != nullptr ? 0 : -1;
}

acp_bool_t ulxConnIsListed(const ulxConn* aConn) {
  ulxConn* sHeader = lockList();
  if (sHeader == nullptr || aConn == nullptr) {
    if (sHeader != nullptr) {
      unlockList(sHeader);
    }
    return ACP_FALSE;
  }
  bool sListed = false;
  for (ulxConn* s = sHeader->mNext; s != nullptr && !sListed; s = s->mNext) {
    // Matches records by address, not by RMID.
    sListed = s == aConn;
  }
  unlockList(sHeader);
  return sListed ? ACP_TRUE : ACP_FALSE;
}

acp_sint32_t ulxDeleteConnection(acp_sint32_t aRMID) {
  ulxConn* sHeader = lockList();
  if (sHeader == nullptr) {
    return -1;
  }
  // sPrev starts at the sentinel, so the first record is unlinked the same way as any other; only
  // the first match is removed.
  for (ulxConn* sPrev = sHeader; sPrev->mNext != nullptr; sPrev = sPrev->mNext) {
    ulxConn* sConn = sPrev->mNext;
    if (sConn->mRMID == aRMID) {
      sPrev->mNext = sConn->mNext;
      acpMemFree(sConn->mRecoveredXIDs);
      acpMemFree(sConn);
      break;
    }
  }
  unlockList(sHeader);
  // Returns 0 whether or not aRMID was listed.
  return 0;
}

void ulxConnSetDisconn(ulxConn* aConn) { aConn->mStatus = ulxConnStatus_DISCONNECTED; }
void ulxConnSetConn(ulxConn* aConn) { aConn->mStatus = ulxConnStatus_CONNECTED; }
void ulxConnSetActive(ulxConn* aConn) { aConn->mStatus = ulxConnStatus_ACTIVE; }
acp_sint32_t ulxConnGetStatus(ulxConn* aConn) { return aConn->mStatus; }

void ulxConnInitRecover(ulxConn* aConn) {
  aConn->mRecoveredCount = 0;
  aConn->mRecoverPosition = -1;
  // The pointer is cleared after the free, so a second reset or ulxDeleteConnection finds NULL.
  acpMemFree(aConn->mRecoveredXIDs);
  aConn->mRecoveredXIDs = nullptr;
}

acp_sint32_t ulxXaRegisterOpenedConnections2APRE() {
  ulxConn* sHeader = lockList();
  if (sHeader == nullptr) {
    return -1;
  }
  for (ulxConn* s = sHeader->mNext; s != nullptr; s = s->mNext) {
    // The callback runs with the list mutex held, once per listed record, newest first.
    gCallbackForSesConn(s->mRMID, s->mEnv, s->mDbc);
  }
  unlockList(sHeader);
  return 0;
}
