// Connection handle: see ulnDbc.h.
#include "ulnDbc.h"

#include <cstring>

#include "acpEnv.h"
#include "acpMem.h"
#include "ulnEnv.h"
#include "ulnStmt.h"
#include "ulxConnection.h"

#define ULN_SOURCE "src/ul/uln/ulnDbc"

const mtlModule* gNlsModuleForUT = nullptr;

namespace {

constexpr acp_uint32_t kDbcChunkSize = 6144;
constexpr acp_uint32_t kDbcSavepoints = 20;
constexpr acp_uint32_t kDbcInitialChunks = 1;
// The not-set markers for 32-bit and 8-bit attributes that ulnDbcInitialize stores; the header
// reads them as leaving the server's value in force.
constexpr acp_uint32_t kNotSet32 = 0xFFFFFFFF;
constexpr acp_uint8_t kNotSet8 = 255;
// The largest signed 64-bit value, which ulnDbcSetConnectionTimeout stores for 0 seconds in place
// of a microsecond count.
constexpr acp_sint64_t kNoTimeoutUs = 0x7FFFFFFFFFFFFFFFLL;

// Sequences fill each byte from its most significant bit: sequence 0 is 0x80 of byte 0, and
// sequence 9 (9 % 8 = 1) is 0x40 of byte 1.
acp_uint8_t sBit(acp_uint32_t aSeq) { return static_cast<acp_uint8_t>(0x80u >> (aSeq % 8)); }

// The first free sequence from the next one on, wrapping at 65536.
acp_uint32_t sFindFreeSeq(ulnDbc* aDbc) {
  // The modulo keeps the start in range, and the loop visits each of the 65536 sequences at most
  // once: with 65535 in use, the next one checked is 0.
  acp_uint32_t sSeq = aDbc->mNextCIDSeq % ULN_DBC_MAX_STMT;
  for (acp_uint32_t i = 0; i < ULN_DBC_MAX_STMT; i++) {
    if (ulnDbcCheckUsingCIDSeq(aDbc, sSeq) == ACP_FALSE) {
      return sSeq;
    }
    sSeq = (sSeq + 1) % ULN_DBC_MAX_STMT;
  }
  return sSeq;  // every sequence in use: allocation refuses before this
}

// A statement id for a new statement: 0 before a session exists.
acp_uint32_t sAssignCID(ulnDbc* aDbc) {
  // Without a session every statement shares id 0 and sequence 0 is marked used; no search is made
  // and mNextCIDSeq stays where it is.
  if (aDbc->mSessionID == 0) {
    ulnDbcSetUsingCIDSeq(aDbc, 0);
    return 0;
  }
  acp_uint32_t sSeq = sFindFreeSeq(aDbc);
  // Moving past the sequence just handed out makes later statements search forward instead of
  // reusing a sequence that was freed a moment ago.
  aDbc->mNextCIDSeq = (sSeq + 1) % ULN_DBC_MAX_STMT;
  ulnDbcSetUsingCIDSeq(aDbc, sSeq);
  // Session 3 with sequence 5 gives (3 << 16) | 5 = 0x30005.
  return (aDbc->mSessionID << 16) | sSeq;
}

}  // namespace

// The acquire load pairs with the release store in ulnSetNlsModuleForUT, so a reader that sees a
// module pointer also sees what was written before it was stored.
const mtlModule* ulnGetNlsModuleForUT() { return __atomic_load_n(&gNlsModuleForUT, __ATOMIC_ACQUIRE); }

void ulnSetNlsModuleForUT(const mtlModule* aModule) {
  __atomic_store_n(&gNlsModuleForUT, aModule, __ATOMIC_RELEASE);
}

acp_sint32_t ulnDbcCreate(ulnDbc** aDbc) {
  *aDbc = nullptr;
  // Each connection has a pool of its own, and destroying that pool in ulnDbcDestroy also frees
  // the memory the handle itself lives in.
  uluChunkPool* sPool = uluChunkPoolCreate(kDbcChunkSize, kDbcSavepoints, kDbcInitialChunks);
  if (sPool == nullptr) {
    return -1;
  }
  uluMemory* sMemory = nullptr;
  void* sBlock = nullptr;
  ulnLock* sLock = nullptr;
  ulnCond* sCond = nullptr;
  // The first step that fails stops the chain; the handle block comes from sMemory, and mMarkSP
  // sets a save point after it.
  if (uluMemoryCreate(sPool, &sMemory) != 0 || sMemory->mOp->mMalloc(sMemory, &sBlock, sizeof(ulnDbc)) != 0 ||
      sMemory->mOp->mMarkSP(sMemory) != 0 || ulnLockCreate(&sLock) != 0 || ulnCondCreate(&sCond) != 0) {
    // sLock is still null when a step before ulnLockCreate failed; destroying the pool releases
    // the memory and the block allocated from it.
    ulnLockDestroy(sLock);
    sPool->mOp->mDestroyMyself(sPool);
    return -1;
  }
  ulnDbc* sDbc = static_cast<ulnDbc*>(sBlock);
  // Zeroing first makes the text fields null and the statement-id bitmap empty before
  // ulnDbcInitialize runs.
  std::memset(sDbc, 0, sizeof(*sDbc));
  ulnObjectInitialize(&sDbc->mObj, ULN_OBJ_TYPE_DBC, ULN_DESC_TYPE_NODESC, ULN_S_C2, sPool, sMemory);
  sDbc->mObj.mLock = sLock;
  sDbc->mObj.mCond = sCond;
  // A failure here undoes the condition, the lock and the pool, in the reverse of the order they
  // were made.
  if (ulnCreateDiagHeader(&sDbc->mObj.mDiagHeader, &sDbc->mObj, nullptr, nullptr) != 0) {
    ulnCondDestroy(sCond);
    ulnLockDestroy(sLock);
    sPool->mOp->mDestroyMyself(sPool);
    return -1;
  }
  sDbc->mXaConnection = nullptr;
  sDbc->mXaBound = 0;
  // Destroy empties the server lists even when the defaults never came.
  ulnFailOverInitFOServerList(sDbc);
  ulnConnAttrArrInit(&sDbc->mUnsupportedProperties);
  *aDbc = sDbc;
  return 0;
}

// Runs on a handle from ulnDbcCreate and allocates only the client character set name; the handle
// keeps that copy even when the module lookup below fails.
acp_sint32_t ulnDbcInitialize(ulnDbc* aDbc) {
  aDbc->mParentEnv = nullptr;
  acpListInit(&aDbc->mStmtList);
  aDbc->mStmtCount = 0;
  acpListInit(&aDbc->mDescList);
  aDbc->mDescCount = 0;

  aDbc->mLink = nullptr;
  (void)cmiMakeCmBlockNull(&aDbc->mPtContext.mCmiPtContext);
  aDbc->mPtContext.mNeedReadProtocol = 0;
  aDbc->mPtContext.mNeedFlush = 0;
  aDbc->mIsConnected = 0;
  aDbc->mPortNumber = 0;
  aDbc->mUnixdomainFilepath[0] = '\0';
  aDbc->mIpcFilepath[0] = '\0';
  aDbc->mConnType = 0;
  ulnDbcInitCmiLinkImpl(aDbc);

  // Client character set: VUVUZURE_NLS_USE upper-cased, else US7ASCII.
  acp_char_t sNlsUse[ULN_NLS_USE_MAX_LEN + 1] = "US7ASCII";
  acp_char_t* sValue = nullptr;
  // The name is copied with a-z upper-cased and every other byte kept: "utf8" becomes "UTF8". At
  // most 127 characters are copied, so the 128-byte buffer keeps room for the NUL.
  if (acpEnvGet("VUVUZURE_NLS_USE", &sValue) == ACP_RC_SUCCESS && sValue != nullptr && sValue[0] != '\0') {
    acp_uint32_t i = 0;
    for (; i < ULN_NLS_USE_MAX_LEN && sValue[i] != '\0'; i++) {
      acp_char_t sChar = sValue[i];
      sNlsUse[i] = (sChar >= 'a' && sChar <= 'z') ? static_cast<acp_char_t>(sChar - 'a' + 'A') : sChar;
    }
    sNlsUse[i] = '\0';
  }
  acp_sint32_t sNlsLength = static_cast<acp_sint32_t>(std::strlen(sNlsUse));
  if (ulnDbcSetStringAttr(&aDbc->mNlsUse, sNlsUse, sNlsLength) != 0) {
    return -1;
  }
  const mtlModule* sModule = nullptr;
  // The lookup uses the upper-cased name; a name with no language module fails the whole
  // initialization.
  if (mtlModuleByName(&sModule, sNlsUse, static_cast<acp_uint32_t>(sNlsLength)) != 0) {
    return -1;
  }
  aDbc->mClientCharsetLangModule = sModule;
  // The process-wide default follows the client character set of the connection initialized most
  // recently.
  ulnSetNlsModuleForUT(sModule);
  sValue = nullptr;
  // Replacement is on only when the variable's value starts with '1'.
  aDbc->mNlsNcharLiteralReplace =
      (acpEnvGet("VUVUZURE_NLS_NCHAR_LITERAL_REPLACE", &sValue) == ACP_RC_SUCCESS && sValue[0] == '1') ? 1 : 0;
  sValue = nullptr;
  // Validation stays on unless the variable's value starts with '0'.
  aDbc->mNlsCharactersetValidation =
      (acpEnvGet("VUVUZURE_NLS_CHARACTERSET_VALIDATION", &sValue) == ACP_RC_SUCCESS && sValue[0] == '0') ? 0 : 1;

  aDbc->mQueryTimeout = 60;
  aDbc->mLoginTimeout = 60;
  // Going through the setter keeps the seconds and microseconds consistent: 0 seconds stores the
  // no-timeout value.
  ulnDbcSetConnectionTimeout(aDbc, 0);
  aDbc->mPacketSize = 8192;
  aDbc->mDisconnectBehavior = 1;
  // The 255 and 0xFFFFFFFF markers below leave these attributes unset.
  aDbc->mConnectionPooling = kNotSet8;
  aDbc->mExplainPlan = kNotSet8;
  aDbc->mAttrAutoCommit = kNotSet8;
  aDbc->mAsyncEnable = 0;
  aDbc->mAccessMode = 0;
  aDbc->mStackSize = kNotSet32;
  aDbc->mOptimizerMode = kNotSet32;
  aDbc->mUtransTimeout = kNotSet32;
  aDbc->mFetchTimeout = kNotSet32;
  aDbc->mIdleTimeout = kNotSet32;
  aDbc->mHeaderDisplayMode = kNotSet32;
  aDbc->mDdlTimeout = 0;
  aDbc->mOdbcCursors = 2;
  aDbc->mTrace = 0;
  aDbc->mQuietMode = 0;
  aDbc->mTranslateOption = 0;
  aDbc->mPreferIPv6 = 0;
  aDbc->mMaxStatementsPerSession = kNotSet32;
  aDbc->mDeferPrepares = kNotSet8;
  aDbc->mLobCacheThreshold = kNotSet32;
  aDbc->mOdbcCompatibility = 3;
  aDbc->mForceUnlock = 0;
  aDbc->mSslVerify = kNotSet8;
  aDbc->mTxnIsolation = 0;

  aDbc->mPrivilege = 0;
  aDbc->mAttrFetchAheadRows = 0;
  aDbc->mLongDataCompat = 0;
  aDbc->mAnsiApp = 1;
  aDbc->mAttrAutoIPD = 0;
  aDbc->mTraceLog = 0;

  aDbc->mLoadBalance = 0;
  aDbc->mConnectionRetryCount = 1;
  aDbc->mConnectionRetryDelay = 1;
  aDbc->mSessionFailover = 0;
  aDbc->mHealthCheckDuration = 30;
  aDbc->mFailoverCallbackContext = nullptr;
  aDbc->mFailoverSource = nullptr;
  aDbc->mIsInFailover = ACP_FALSE;
  aDbc->mNlsCharacterset = nullptr;
  aDbc->mNlsNcharCharacterset = nullptr;
  aDbc->mServerPackageVersion = nullptr;
  aDbc->mCharsetLangModule = nullptr;
  aDbc->mNcharCharsetLangModule = nullptr;
  aDbc->mWcharCharsetLangModule = nullptr;
  aDbc->mServerEndian = 0;
  // Points at a literal the handle does not own, which is why ulnDbcDestroy does not free it.
  aDbc->mDatabaseName = "";

  aDbc->mMessageCallback = nullptr;

  aDbc->mSessionID = 0;
  aDbc->mNextCIDSeq = 0;
  // With mSessionID 0, every statement added from here on gets id 0 until a session id is set.
  ulnDbcInitUsingCIDSeq(aDbc);
  return 0;
}

acp_sint32_t ulnDbcDestroy(ulnDbc* aDbc) {
  // Every text field the handle owns is listed here; an owned text field left out of this list is
  // never freed.
  acp_char_t** sFields[] = {&aDbc->mDSN,       &aDbc->mUserName,      &aDbc->mPassword,    &aDbc->mServerName,
                            &aDbc->mDateFormat, &aDbc->mAppInfo,       &aDbc->mCurrentCatalog,
                            &aDbc->mTraceFile,  &aDbc->mTranslateLib,  &aDbc->mXaName,      &aDbc->mAlternateServers,
                            &aDbc->mTimezone,   &aDbc->mSslCa,         &aDbc->mSslCaPath,   &aDbc->mSslCert,
                            &aDbc->mSslKey,     &aDbc->mSslCipher,     &aDbc->mNlsUse,      &aDbc->mFailoverSource,
                            &aDbc->mNlsCharacterset, &aDbc->mNlsNcharCharacterset, &aDbc->mServerPackageVersion};
  for (acp_char_t** sField : sFields) {
    acpMemFree(*sField);
    *sField = nullptr;
  }
  // The texts come from acpMemCalloc, not from the pool, so they are freed while the handle's
  // memory still exists.
  ulnConnAttrArrFinal(&aDbc->mUnsupportedProperties);
  ulnFailOverDestroyFOServerList(aDbc);
  ulnDbcFreeLink(aDbc);
  (void)ulnDestroyDiagHeader(&aDbc->mObj.mDiagHeader);
  // The destroyed type is stored while the memory still exists, just before the pool goes away.
  ulnObjectSetType(&aDbc->mObj, ULN_OBJ_TYPE_DESTROYED);
  uluChunkPool* sPool = aDbc->mObj.mPool;
  sPool->mOp->mDestroyMyself(sPool);  // also destroys the memory that holds aDbc
  return 0;
}

acp_sint32_t ulnDbcAllocNewLink(ulnDbc* aDbc) {
  // Any earlier link and its blocks are freed first, so allocating again leaks nothing.
  ulnDbcFreeLink(aDbc);
  // The implementation must have been set through ulnDbcSetCmiLinkImpl, because ulnDbcInitialize
  // leaves it at CMN_LINK_IMPL_MAX.
  ULN_ASSERT(aDbc->mCmiLinkImpl != CMN_LINK_IMPL_MAX);
  cmnLink* sLink = nullptr;
  if (cmiAllocLink(&sLink, CMN_LINK_TYPE_PEER_CLIENT, static_cast<acp_uint32_t>(aDbc->mCmiLinkImpl)) !=
      ACI_SUCCESS) {
    return -1;
  }
  if (cmiAllocCmBlock(&aDbc->mPtContext.mCmiPtContext, CMP_MODULE_DB, sLink, aDbc) != ACI_SUCCESS) {
    (void)cmiFreeLink(sLink);
    return -1;
  }
  // mLink is set only after both allocations succeed, and ulnDbcFreeLink relies on it to know
  // whether there are blocks to free.
  aDbc->mLink = sLink;
  return 0;
}

void ulnDbcFreeLink(ulnDbc* aDbc) {
  // Without a link no blocks were allocated either, so there is nothing to free.
  if (aDbc->mLink == nullptr) {
    return;
  }
  (void)cmiFreeCmBlock(&aDbc->mPtContext.mCmiPtContext);
  (void)cmiMakeCmBlockNull(&aDbc->mPtContext.mCmiPtContext);
  (void)cmiFreeLink(aDbc->mLink);
  aDbc->mLink = nullptr;
}

void ulnDbcAddStmt(ulnDbc* aDbc, ulnStmt* aStmt) {
  acpListAppendNode(&aDbc->mStmtList, &aStmt->mObj.mList);
  aDbc->mStmtCount++;
  aStmt->mParentDbc = aDbc;
  // The id comes from the bitmap and marks its sequence used; the header requires the connection's
  // lock around such changes.
  aStmt->mStmtCID = sAssignCID(aDbc);
}

acp_sint32_t ulnDbcRemoveStmt(ulnDbc* aDbc, ulnStmt* aStmt) {
  if (acpListIsEmpty(&aDbc->mStmtList) == ACP_TRUE || aDbc->mStmtCount == 0) {
    return -1;
  }
  acpListDeleteNode(&aStmt->mObj.mList);
  aDbc->mStmtCount--;
  // The low 16 bits of the id are the sequence: id 0x30005 frees sequence 5, and a pre-session id
  // 0 frees sequence 0.
  ulnDbcClearUsingCIDSeq(aDbc, aStmt->mStmtCID & 0xFFFF);
  return 0;
}

acp_uint32_t ulnDbcGetStmtCount(ulnDbc* aDbc) { return aDbc->mStmtCount; }

void ulnDbcAddDesc(ulnDbc* aDbc, ulnDesc* aDesc) {
  // The descriptor is reached as a ulnObject to get at its list node.
  acpListAppendNode(&aDbc->mDescList, &reinterpret_cast<ulnObject*>(aDesc)->mList);
  aDbc->mDescCount++;
}

acp_sint32_t ulnDbcRemoveDesc(ulnDbc* aDbc, ulnDesc* aDesc) {
  if (acpListIsEmpty(&aDbc->mDescList) == ACP_TRUE || aDbc->mDescCount == 0) {
    return -1;
  }
  acpListDeleteNode(&reinterpret_cast<ulnObject*>(aDesc)->mList);
  aDbc->mDescCount--;
  return 0;
}

acp_uint32_t ulnDbcGetDescCount(ulnDbc* aDbc) { return aDbc->mDescCount; }

// Only looks ahead: the sequence is neither marked nor passed by mNextCIDSeq, so a following
// ulnDbcAddStmt gets the same id unless the bitmap changes in between.
acp_uint32_t ulnDbcGetNextStmtCID(ulnDbc* aDbc) {
  if (aDbc->mSessionID == 0) {
    return 0;
  }
  return (aDbc->mSessionID << 16) | sFindFreeSeq(aDbc);
}

acp_bool_t ulnDbcCheckUsingCIDSeq(ulnDbc* aDbc, acp_uint32_t aSeq) {
  ULN_ASSERT(aSeq < ULN_DBC_MAX_STMT);
  // Sequence 10 is byte 10 / 8 = 1, mask 0x80 >> 2 = 0x20.
  return (aDbc->mUsingCIDSeqBM[aSeq / 8] & sBit(aSeq)) != 0 ? ACP_TRUE : ACP_FALSE;
}

void ulnDbcSetUsingCIDSeq(ulnDbc* aDbc, acp_uint32_t aSeq) {
  ULN_ASSERT(aSeq < ULN_DBC_MAX_STMT);
  aDbc->mUsingCIDSeqBM[aSeq / 8] = static_cast<acp_uint8_t>(aDbc->mUsingCIDSeqBM[aSeq / 8] | sBit(aSeq));
}

void ulnDbcClearUsingCIDSeq(ulnDbc* aDbc, acp_uint32_t aSeq) {
  ULN_ASSERT(aSeq < ULN_DBC_MAX_STMT);
  // The cast narrows back to one byte after ~ has promoted the mask to int.
  aDbc->mUsingCIDSeqBM[aSeq / 8] = static_cast<acp_uint8_t>(aDbc->mUsingCIDSeqBM[aSeq / 8] & ~sBit(aSeq));
}

void ulnDbcInitUsingCIDSeq(ulnDbc* aDbc) { std::memset(aDbc->mUsingCIDSeqBM, 0, sizeof(aDbc->mUsingCIDSeqBM)); }

void ulnDbcCloseAllStatement(ulnDbc* aDbc) {
  // The bitmap is emptied while mNextCIDSeq is kept, so the new ids are searched from where the
  // old ones left off and use the current mSessionID.
  aDbc->mIsConnected = 0;
  ulnDbcInitUsingCIDSeq(aDbc);
  for (acp_list_node_t* sNode = aDbc->mStmtList.mNext; sNode != &aDbc->mStmtList; sNode = sNode->mNext) {
    // Each list node carries a pointer to the object it belongs to.
    ulnStmt* sStmt = static_cast<ulnStmt*>(sNode->mObj);
    sStmt->mIsPrepared = 0;
    sStmt->mStatementID = 0;
    sStmt->mCursor.mServerCursorState = 0;
    sStmt->mStmtCID = sAssignCID(aDbc);
  }
  aDbc->mIsConnected = 1;
}

acp_sint32_t ulnDbcSetStringAttr(acp_char_t** aField, const acp_char_t* aText, acp_sint32_t aLength) {
  // Unlike ulnDataWriteStringToUserBuffer, a negative length does not mean "up to the NUL" here;
  // it is refused.
  if (aLength < 0) {
    return -1;
  }
  if (aText == nullptr || aLength == 0) {
    acpMemFree(*aField);
    *aField = nullptr;
    return 0;
  }
  void* sBlock = nullptr;
  // The calloc gives aLength + 1 zeroed bytes, so a copy that stops early at a NUL is still
  // terminated: "AB\0C" with length 4 keeps "AB".
  if (acpMemCalloc(&sBlock, static_cast<acp_size_t>(aLength) + 1, 1) != ACP_RC_SUCCESS) {
    return -1;
  }
  acp_char_t* sCopy = static_cast<acp_char_t*>(sBlock);
  for (acp_sint32_t i = 0; i < aLength && aText[i] != '\0'; i++) {
    sCopy[i] = aText[i];
  }
  // The old value is freed only after the new copy exists, so a failed allocation leaves the field
  // unchanged.
  acpMemFree(*aField);
  *aField = sCopy;
  return 0;
}

acp_sint32_t ulnDbcAttrMem(acp_char_t** aField, acp_sint32_t aLength) {
  // The old value is freed first, so a failed allocation leaves the field null.
  acpMemFree(*aField);
  *aField = nullptr;
  if (aLength > 0) {
    void* sBlock = nullptr;
    if (acpMemCalloc(&sBlock, static_cast<acp_size_t>(aLength) + 1, 1) != ACP_RC_SUCCESS) {
      return -1;
    }
    *aField = static_cast<acp_char_t*>(sBlock);
  }
  return 0;
}

acp_sint32_t ulnDbcSetCmiLinkImpl(ulnDbc* aDbc, acp_sint32_t aImpl) {
  // A negative value is refused before the cast to unsigned.
  if (aImpl < 0 || cmiIsSupportedLinkImpl(static_cast<acp_uint32_t>(aImpl)) != ACP_TRUE) {
    return -1;
  }
  aDbc->mCmiLinkImpl = aImpl;
  return 0;
}

acp_sint32_t ulnDbcGetCmiLinkImpl(ulnDbc* aDbc) { return aDbc->mCmiLinkImpl; }

void ulnDbcInitCmiLinkImpl(ulnDbc* aDbc) {
  // CMN_LINK_IMPL_MAX stands for "not set"; ulnDbcAllocNewLink asserts against it.
  aDbc->mCmiLinkImpl = CMN_LINK_IMPL_MAX;
  std::memset(&aDbc->mConnectArg, 0, sizeof(aDbc->mConnectArg));
}

cmnLinkConnectArg* ulnDbcGetConnectArg(ulnDbc* aDbc) { return &aDbc->mConnectArg; }
void ulnDbcSetPortNumber(ulnDbc* aDbc, acp_sint32_t aPort) { aDbc->mPortNumber = aPort; }
acp_sint32_t ulnDbcGetPortNumber(ulnDbc* aDbc) { return aDbc->mPortNumber; }
void ulnDbcSetConnType(ulnDbc* aDbc, acp_sint32_t aConnType) { aDbc->mConnType = aConnType; }
acp_sint32_t ulnDbcGetConnType(ulnDbc* aDbc) { return aDbc->mConnType; }
void ulnDbcSetLoginTimeout(ulnDbc* aDbc, acp_uint32_t aSeconds) { aDbc->mLoginTimeout = aSeconds; }
acp_uint32_t ulnDbcGetLoginTimeout(ulnDbc* aDbc) { return aDbc->mLoginTimeout; }

void ulnDbcSetConnectionTimeout(ulnDbc* aDbc, acp_uint32_t aSeconds) {
  aDbc->mConnectionTimeout = aSeconds;
  // 30 seconds gives 30000000; the widening before the multiplication keeps large values such as
  // 5000 seconds from overflowing 32 bits.
  aDbc->mConnectionTimeoutUs = aSeconds == 0 ? kNoTimeoutUs : static_cast<acp_sint64_t>(aSeconds) * 1000000;
}

acp_uint32_t ulnDbcGetConnectionTimeout(ulnDbc* aDbc) { return aDbc->mConnectionTimeout; }
void ulnDbcSetAttrAutoIPD(ulnDbc* aDbc, acp_uint32_t aValue) { aDbc->mAttrAutoIPD = aValue; }
acp_uint32_t ulnDbcGetAttrAutoIPD(ulnDbc* aDbc) { return aDbc->mAttrAutoIPD; }
void ulnDbcSetAttrFetchAheadRows(ulnDbc* aDbc, acp_sint32_t aRows) { aDbc->mAttrFetchAheadRows = aRows; }
acp_sint32_t ulnDbcGetAttrFetchAheadRows(ulnDbc* aDbc) { return aDbc->mAttrFetchAheadRows; }
void ulnDbcSetPrivilege(ulnDbc* aDbc, acp_sint32_t aPrivilege) { aDbc->mPrivilege = aPrivilege; }
acp_sint32_t ulnDbcGetPrivilege(ulnDbc* aDbc) { return aDbc->mPrivilege; }
void ulnDbcSetLongDataCompat(ulnDbc* aDbc, acp_uint8_t aValue) { aDbc->mLongDataCompat = aValue; }
acp_uint8_t ulnDbcGetLongDataCompat(ulnDbc* aDbc) { return aDbc->mLongDataCompat; }
void ulnDbcSetAnsiApp(ulnDbc* aDbc, acp_uint8_t aValue) { aDbc->mAnsiApp = aValue; }
void ulnDbcSetTraceLog(ulnDbc* aDbc, acp_uint32_t aLevel) { aDbc->mTraceLog = aLevel; }
acp_uint32_t ulnDbcGetTraceLog(ulnDbc* aDbc) { return aDbc->mTraceLog; }

acp_sint32_t ulnDbcSetSslCert(ulnDbc* aDbc, const acp_char_t* aText, acp_sint32_t aLength) {
  // Each SSL setter follows the rules of ulnDbcSetStringAttr.
  return ulnDbcSetStringAttr(&aDbc->mSslCert, aText, aLength);
}
acp_sint32_t ulnDbcSetSslCa(ulnDbc* aDbc, const acp_char_t* aText, acp_sint32_t aLength) {
  return ulnDbcSetStringAttr(&aDbc->mSslCa, aText, aLength);
}
acp_sint32_t ulnDbcSetSslCaPath(ulnDbc* aDbc, const acp_char_t* aText, acp_sint32_t aLength) {
  return ulnDbcSetStringAttr(&aDbc->mSslCaPath, aText, aLength);
}
acp_sint32_t ulnDbcSetSslCipher(ulnDbc* aDbc, const acp_char_t* aText, acp_sint32_t aLength) {
  return ulnDbcSetStringAttr(&aDbc->mSslCipher, aText, aLength);
}
acp_sint32_t ulnDbcSetSslKey(ulnDbc* aDbc, const acp_char_t* aText, acp_sint32_t aLength) {
  return ulnDbcSetStringAttr(&aDbc->mSslKey, aText, aLength);
}
const acp_char_t* ulnDbcGetSslCert(ulnDbc* aDbc) { return aDbc->mSslCert; }
const acp_char_t* ulnDbcGetSslCa(ulnDbc* aDbc) { return aDbc->mSslCa; }
const acp_char_t* ulnDbcGetSslCaPath(ulnDbc* aDbc) { return aDbc->mSslCaPath; }
const acp_char_t* ulnDbcGetSslCipher(ulnDbc* aDbc) { return aDbc->mSslCipher; }
const acp_char_t* ulnDbcGetSslKey(ulnDbc* aDbc) { return aDbc->mSslKey; }
acp_uint8_t ulnDbcGetSslVerify(ulnDbc* aDbc) { return aDbc->mSslVerify; }

void ulnDbcSetLoadBalance(ulnDbc* aDbc, acp_uint32_t aValue) { aDbc->mLoadBalance = aValue; }
acp_uint32_t ulnDbcGetLoadBalance(ulnDbc* aDbc) { return aDbc->mLoadBalance; }
void ulnDbcSetConnectionRetryCount(ulnDbc* aDbc, acp_uint32_t aValue) { aDbc->mConnectionRetryCount = aValue; }
acp_uint32_t ulnDbcGetConnectionRetryCount(ulnDbc* aDbc) { return aDbc->mConnectionRetryCount; }
void ulnDbcSetConnectionRetryDelay(ulnDbc* aDbc, acp_uint32_t aValue) { aDbc->mConnectionRetryDelay = aValue; }
acp_uint32_t ulnDbcGetConnectionRetryDelay(ulnDbc* aDbc) { return aDbc->mConnectionRetryDelay; }
void ulnDbcSetSessionFailOver(ulnDbc* aDbc, acp_uint32_t aValue) { aDbc->mSessionFailover = aValue; }
acp_uint32_t ulnDbcGetSessionFailOver(ulnDbc* aDbc) { return aDbc->mSessionFailover; }
void ulnDbcSetHealthCheckDuration(ulnDbc* aDbc, acp_uint32_t aValue) { aDbc->mHealthCheckDuration = aValue; }
acp_uint32_t ulnDbcGetHealthCheckDuration(ulnDbc* aDbc) { return aDbc->mHealthCheckDuration; }
void ulnDbcSetCurrentServer(ulnDbc* aDbc, ulnFailOverServer* aServer) { aDbc->mCurrentServer = aServer; }
ulnFailOverServer* ulnDbcGetCurrentServer(ulnDbc* aDbc) { return aDbc->mCurrentServer; }
void ulnDbcSetFailOverCallback(ulnDbc* aDbc, void* aCallbackContext) {
  // The untyped context is taken to be a ulnFailoverCallbackContext.
  aDbc->mFailoverCallbackContext = static_cast<ulnFailoverCallbackContext*>(aCallbackContext);
}

// A bound handle outlives nothing: once the transaction manager closed the
// XA connection its record is freed, and the handle stands for itself again.
// Whatever is no live connection stands for itself too, unread: the call's
// gate refuses it.
ulnDbc* ulnDbcSwitch(ulnDbc* aDbc) {
  // The type check comes first so that any other handle is read no further, and the record is read
  // only while ulxConnIsListed still finds it.
  if (ulnObjectIsHandleOf(aDbc, ULN_OBJ_TYPE_DBC) == ACP_TRUE && aDbc->mXaBound == 1 && ulxConnIsListed(aDbc->mXaConnection) == ACP_TRUE &&
      aDbc->mXaConnection->mDbc != nullptr) {
    return aDbc->mXaConnection->mDbc;
  }
  return aDbc;
}

// Only an XA connection's own handle (never bound) is one; a bound handle's
// record may be gone and is not read.
acp_bool_t ulnIsXaConnection(ulnDbc* aDbc) {
  // Own handle: it is not bound, and its XA record points back at it.
  return (aDbc->mXaBound == 0 && aDbc->mXaConnection != nullptr && aDbc->mXaConnection->mDbc == aDbc) ? ACP_TRUE
                                                                                                     : ACP_FALSE;
}

acp_bool_t ulnIsXaActive(ulnDbc* aDbc) {
  // Active only for an XA connection's own handle whose record reports ulxConnStatus_ACTIVE.
  return (ulnIsXaConnection(aDbc) == ACP_TRUE && ulxConnGetStatus(aDbc->mXaConnection) == ulxConnStatus_ACTIVE)
             ? ACP_TRUE
             : ACP_FALSE;
}
