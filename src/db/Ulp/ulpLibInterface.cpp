/*
 * Starts the runtime and sends each embedded-SQL call to its operation. ulpDoEmsql runs ulpLibInit
 * once per process, which starts the client and creates the init latch. The first time
 * gUlpLibDoInitProc is 1, it then sets up the connection registry and option bytes 1..3 under that
 * latch. After that it copies the caller's ismt into option byte 0 and calls the entry of
 * gUlpLibInterFuncArray at the statement type. ulpLibConFinalize undoes the set-up in order:
 * connections, the two registry latches, the init latch, then the client.
 */
#include "ulpLibInterface.h"

#include "aceAssert.h"
#include "acpThr.h"
#include "ulnInit.h"
#include "ulpLibConnection.h"
#include "ulpLibError.h"
#include "ulpLibOps.h"
#include "ulxConnection.h"

// Byte 3 starts on and the rest start off; bytes 1..3 are overwritten from the first statement's
// esqlopts.
acp_uint8_t gUlpLibOption[5] = {0, 0, 0, 1, 0};
acp_uint8_t gUlpLibDoInitProc = 1;

namespace {

acp_thr_once_t sUlpLibInitOnce = ACP_THR_ONCE_INITIALIZER;
// Taken for writing only around the first-call set-up; created in ulpLibInit and destroyed in
// ulpLibConFinalize.
acp_thr_rwlock_t gUlpLibLatch4Init;

// Run through acpThrOnce, so it runs once however many threads make the first call; a failed
// client start or latch creation stops the process.
void ulpLibInit() {
  ACE_ASSERT(ulnInitialize() == ACI_SUCCESS);
  if (acpThrRwlockCreate(&gUlpLibLatch4Init) != ACP_RC_SUCCESS) {
    ulpFatal(ulpERR_ABORT_LATCH_INIT_ERROR, __FILE__, __LINE__);
  }
}

void sXaOpen(acp_sint32_t aRmid, ulnEnv* aEnv, ulnDbc* aDbc) { ulpAfterXAOpen(aRmid, aEnv, aDbc); }

void sXaClose() { ulpAfterXAClose(); }

}  // namespace

int ulpLibConInitConnMgr() {
  ulpLibConInitialize();
  // The flag is cleared before the open XA connections are loaded, because ulpAfterXAOpen ignores
  // every call while it is 1.
  gUlpLibDoInitProc = 0;
  (void)ulnLoadOpenedXaConnections2APRE();
  return 0;
}

// Bucket 0 holds the unnamed default record and the other buckets start empty. The XA callbacks
// are registered last, once the registry they write into exists.
int ulpLibConInitialize() {
  ulpLibConnHashTab* sTab = &gUlpConnMgr.mConnHashTab;
  ulpLibConnNode* sDefault = ulpLibConNewNode(nullptr);
  ulpLatchInit(&sTab->mLatch, __FILE__, __LINE__);
  ulpLatchInit(&gUlpConnMgr.mConnLatch, __FILE__, __LINE__);
  sTab->mBucketCount = ULP_CONN_BUCKETS;
  sTab->mCount = 0;
  sTab->mHashFunc = ulpHashFunc;
  sTab->mCompFunc = ulpLibCompName;
  sTab->mTable[0] = sDefault;
  for (acp_uint32_t i = 1; i < ULP_CONN_BUCKETS; ++i) {
    sTab->mTable[i] = nullptr;
  }
  ulxSetCallbackSesConn(sXaOpen);
  ulxSetCallbackSesDisConn(sXaClose);
  return 0;
}

// Order must match ulpStmtType: types 3..7 all run as direct queries, and 10 and 11 both execute.
ulpLibInterFunc gUlpLibInterFuncArray[ulpStmtType_MAX] = {
    ulpSetOptionThread, ulpConnect,       ulpDisconnect,   ulpRunDirectQuery, ulpRunDirectQuery,
    ulpRunDirectQuery,  ulpRunDirectQuery, ulpRunDirectQuery, ulpExecuteImmediate, ulpPrepare,
    ulpExecute,         ulpExecute,       ulpDeclareCursor, ulpOpen,          ulpFetch,
    ulpClose,           ulpCloseRelease,  ulpDeclareStmt,  ulpAutoCommit,     ulpCommit,
    ulpBatch,           ulpFree,          ulpAlterSession, ulpFreeLob,        ulpFailOver};

void ulpLibOptionSets(short* aOpts) {
  // A caller without options gets the plain behaviour rather than a crash.
  for (int i = 0; i < 3; ++i) {
    gUlpLibOption[ULP_OPT_BINARY_CHAR + i] = (aOpts == nullptr) ? 0 : static_cast<acp_uint8_t>(aOpts[i]);
  }
}

int ulpInitializeConnMgr() { return ulpLibConInitConnMgr(); }

// Example: ulpAlign(13, 8) = ((13 + 7) / 8) * 8 = 16, and 16 stays 16. An aAlign of 0 returns the
// size unchanged instead of dividing by zero.
acp_uint32_t ulpAlign(acp_uint32_t aSize, acp_uint32_t aAlign) {
  return (aAlign == 0) ? aSize : ((aSize + aAlign - 1) / aAlign) * aAlign;
}

int ulpDoEmsql(const char* aConnName, ulpSqlstmt* aStmt, void* aReserved) {
  acpThrOnce(&sUlpLibInitOnce, ulpLibInit);
  // The unlatched test lets every later call skip the latch. The repeat test under the write latch
  // makes only the first of several racing threads do the set-up.
  if (gUlpLibDoInitProc == 1) {
    ulpLatchWrite(&gUlpLibLatch4Init, __FILE__, __LINE__);
    if (gUlpLibDoInitProc == 1) {
      ulpLibOptionSets(aStmt->esqlopts);
      ACE_ASSERT(ulpInitializeConnMgr() == 0);
    }
    ulpLatchRelease(&gUlpLibLatch4Init, __FILE__, __LINE__);
  }
  // Byte 0 follows the latest caller's ismt, which decides whether the registry latches are taken.
  if (gUlpLibOption[ULP_OPT_MT] != static_cast<acp_uint8_t>(aStmt->ismt)) {
    gUlpLibOption[ULP_OPT_MT] = static_cast<acp_uint8_t>(aStmt->ismt);
  }
  // Only types 0..24 dispatch; any other type is fatal, so control never reaches the end of the
  // function.
  if (aStmt->stmttype < ulpStmtType_MAX) {
    return gUlpLibInterFuncArray[aStmt->stmttype](aConnName, aStmt, aReserved);
  }
  ulpFatal(ulpERR_ABORT_Unknown_StmtType, __FILE__, __LINE__);
}

void ulpLibConFinalize() {
  ulpLibConDelAllConn();
  ulpLatchDestroy(&gUlpConnMgr.mConnHashTab.mLatch, __FILE__, __LINE__);
  ulpLatchDestroy(&gUlpConnMgr.mConnLatch, __FILE__, __LINE__);
  ulpLatchDestroy(&gUlpLibLatch4Init, __FILE__, __LINE__);
  ACE_ASSERT(ulnFinalize() == ACI_SUCCESS);
}
