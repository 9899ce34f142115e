// Connection handle: its family (environment, statements, application
// descriptors), its link to the server, its attributes, fail-over and XA
// state, and the statement-id bitmap.
//
// Statement ids: a statement's id is (session id << 16) | sequence. The
// sequences in use are a bitmap of 65536 bits in which bit 7 of byte 0
// stands for sequence 0; a new id is searched from the sequence after the
// last one handed out, wrapping at 65536. Before a session exists every
// statement gets id 0.
//
// Locks: the connection owns a lock and a busy condition (ulnLock.h) that its
// statements and descriptors share; the bitmap and child lists change only
// under that lock.
#ifndef ULN_DBC_H
#define ULN_DBC_H

#include "cmi.h"
#include "mtcl.h"
#include "ulnCommunication.h"
#include "ulnConnAttribute.h"
#include "ulnFailover.h"
#include "ulnObject.h"

struct ulnEnv;
struct ulnStmt;
struct ulnDesc;
struct ulxConn;

constexpr acp_uint32_t ULN_DBC_MAX_STMT = 65536;
constexpr acp_uint32_t ULN_MAX_FILEPATH_LEN = 1024;
constexpr acp_uint32_t ULN_NLS_USE_MAX_LEN = 127;

// The process default language module: "US7ASCII" after client start, then
// the client character set of the newest connection. Accessed atomically.
extern const mtlModule* gNlsModuleForUT;
const mtlModule* ulnGetNlsModuleForUT();
void ulnSetNlsModuleForUT(const mtlModule* aModule);

struct ulnServerMessageCallbackStruct {
  acp_sint32_t (*mFunction)(acp_uint8_t* aMessage, acp_uint32_t aLength, void* aUserData);
  void* mUserData;
};

struct ulnDbc {
  ulnObject mObj;

  // Family.
  ulnEnv* mParentEnv;
  acp_list_t mStmtList;
  acp_uint32_t mStmtCount;
  acp_list_t mDescList;   // application descriptors
  acp_uint32_t mDescCount;

  // Link.
  cmnLink* mLink;
  ulnPtContext mPtContext;
  acp_uint8_t mIsConnected;
  acp_sint32_t mPortNumber;
  acp_char_t mUnixdomainFilepath[ULN_MAX_FILEPATH_LEN];
  acp_char_t mIpcFilepath[ULN_MAX_FILEPATH_LEN];
  acp_sint32_t mConnType;
  acp_sint32_t mCmiLinkImpl;  // CMN_LINK_IMPL_MAX (4) until set
  cmnLinkConnectArg mConnectArg;

  // Identity and other texts (owned copies, NULL when unset).
  acp_char_t* mDSN;
  acp_char_t* mUserName;
  acp_char_t* mPassword;
  acp_char_t* mServerName;
  acp_char_t* mDateFormat;
  acp_char_t* mAppInfo;
  acp_char_t* mCurrentCatalog;
  acp_char_t* mTraceFile;
  acp_char_t* mTranslateLib;
  acp_char_t* mXaName;
  acp_char_t* mAlternateServers;
  acp_char_t* mTimezone;
  acp_char_t* mSslCa;
  acp_char_t* mSslCaPath;
  acp_char_t* mSslCert;
  acp_char_t* mSslKey;
  acp_char_t* mSslCipher;

  // Character set.
  acp_char_t* mNlsUse;  // upper-cased client character set name
  const mtlModule* mClientCharsetLangModule;
  acp_uint32_t mNlsNcharLiteralReplace;
  acp_uint32_t mNlsCharactersetValidation;

  // Session attributes (255 and 0xFFFFFFFF: not set, the server's value applies).
  acp_uint32_t mQueryTimeout;
  acp_uint32_t mLoginTimeout;
  acp_uint32_t mConnectionTimeout;
  acp_sint64_t mConnectionTimeoutUs;
  acp_uint32_t mPacketSize;
  acp_uint8_t mDisconnectBehavior;
  acp_uint8_t mConnectionPooling;
  acp_uint8_t mExplainPlan;
  acp_uint8_t mAttrAutoCommit;
  acp_uint8_t mAsyncEnable;
  acp_uint32_t mAccessMode;
  acp_uint32_t mStackSize;
  acp_uint32_t mOptimizerMode;
  acp_uint32_t mUtransTimeout;
  acp_uint32_t mFetchTimeout;
  acp_uint32_t mIdleTimeout;
  acp_uint32_t mHeaderDisplayMode;
  acp_uint32_t mDdlTimeout;
  acp_uint32_t mOdbcCursors;
  acp_uint32_t mTrace;
  acp_ulong_t mQuietMode;
  acp_uint32_t mTranslateOption;
  acp_uint8_t mPreferIPv6;
  acp_uint32_t mMaxStatementsPerSession;
  acp_uint8_t mDeferPrepares;
  acp_uint32_t mLobCacheThreshold;
  acp_uint32_t mOdbcCompatibility;
  acp_uint32_t mForceUnlock;
  acp_uint8_t mSslVerify;
  acp_sint32_t mOdbcVersion;
  acp_uint32_t mTxnIsolation;

  // Client behaviour.
  acp_sint32_t mPrivilege;  // 1: SYSDBA
  acp_sint32_t mAttrFetchAheadRows;
  acp_uint8_t mLongDataCompat;
  acp_uint8_t mAnsiApp;
  acp_uint32_t mAttrAutoIPD;
  acp_uint32_t mTraceLog;

  // Fail-over (ulnFailover.h).
  acp_uint32_t mLoadBalance;
  acp_uint32_t mConnectionRetryCount;
  acp_uint32_t mConnectionRetryDelay;
  acp_uint32_t mSessionFailover;
  acp_uint32_t mHealthCheckDuration;
  ulnFailoverCallbackContext* mFailoverCallbackContext;
  acp_list_t mAvailableServerList;
  acp_uint32_t mAvailableServerCount;
  acp_list_t mUnableServerList;
  ulnFailOverServer* mPrimaryServer;
  ulnFailOverServer* mCurrentServer;
  acp_char_t* mFailoverSource;   // sent as property 24 at connect
  acp_bool_t mIsInFailover;

  // Server answers kept at connect.
  acp_char_t* mNlsCharacterset;
  acp_char_t* mNlsNcharCharacterset;
  acp_char_t* mServerPackageVersion;
  const mtlModule* mCharsetLangModule;    // the database character set
  const mtlModule* mNcharCharsetLangModule;
  const mtlModule* mWcharCharsetLangModule;  // UTF16, looked up at the first connect
  acp_sint32_t mServerEndian;             // property 22, kept negated
  const acp_char_t* mDatabaseName;        // sent at login; always empty

  // XA.
  ulxConn* mXaConnection;
  acp_uint8_t mXaBound;

  // Server messages.
  ulnServerMessageCallbackStruct* mMessageCallback;

  // Attributes and properties the server refused.
  ulnConnAttrArr mUnsupportedProperties;

  // Statement ids.
  acp_uint32_t mSessionID;
  acp_uint32_t mNextCIDSeq;
  acp_uint8_t mUsingCIDSeqBM[ULN_DBC_MAX_STMT / 8];
};

// Own pool (6144, 20 save points, 1 chunk), memory, the object (state C2)
// with a save point, its lock and busy condition, the diagnostic header with
// a pool of its own; XA fields cleared. 0, or -1 with *aDbc NULL and nothing
// left allocated.
acp_sint32_t ulnDbcCreate(ulnDbc** aDbc);
// The connection defaults; -1 when the client character set (from
// VUVUZURE_NLS_USE, else "US7ASCII") names no known language module.
acp_sint32_t ulnDbcInitialize(ulnDbc* aDbc);
// Frees every text, the fail-over list, the refused-attribute sets, the link
// and its blocks, the diagnostic header; type 6; memory and pool. The lock
// and condition are left to the caller. Always 0.
acp_sint32_t ulnDbcDestroy(ulnDbc* aDbc);

// Frees an existing link, then makes a client link of the connection's
// implementation and its blocks: 0 or -1 (communication error recorded).
acp_sint32_t ulnDbcAllocNewLink(ulnDbc* aDbc);
void ulnDbcFreeLink(ulnDbc* aDbc);

// Children. AddStmt gives the statement its id; RemoveStmt frees the id's
// sequence. Remove: -1 when the list is empty.
void ulnDbcAddStmt(ulnDbc* aDbc, ulnStmt* aStmt);
acp_sint32_t ulnDbcRemoveStmt(ulnDbc* aDbc, ulnStmt* aStmt);
acp_uint32_t ulnDbcGetStmtCount(ulnDbc* aDbc);
void ulnDbcAddDesc(ulnDbc* aDbc, ulnDesc* aDesc);
acp_sint32_t ulnDbcRemoveDesc(ulnDbc* aDbc, ulnDesc* aDesc);
acp_uint32_t ulnDbcGetDescCount(ulnDbc* aDbc);

// Statement ids. A sequence of 65536 or more is an internal fault.
acp_uint32_t ulnDbcGetNextStmtCID(ulnDbc* aDbc);
acp_bool_t ulnDbcCheckUsingCIDSeq(ulnDbc* aDbc, acp_uint32_t aSeq);
void ulnDbcSetUsingCIDSeq(ulnDbc* aDbc, acp_uint32_t aSeq);
void ulnDbcClearUsingCIDSeq(ulnDbc* aDbc, acp_uint32_t aSeq);
void ulnDbcInitUsingCIDSeq(ulnDbc* aDbc);
// After a session fail-over: every statement loses its server state and
// gets a fresh id with the new session id.
void ulnDbcCloseAllStatement(ulnDbc* aDbc);

// Texts: a negative length is refused (-1); NULL or length 0 clears the
// field; otherwise a copy of at most aLength characters (up to a NUL).
acp_sint32_t ulnDbcSetStringAttr(acp_char_t** aField, const acp_char_t* aText, acp_sint32_t aLength);
// Frees the field and, for aLength above 0, allocates aLength + 1 zeroed bytes.
acp_sint32_t ulnDbcAttrMem(acp_char_t** aField, acp_sint32_t aLength);

// Field access.
acp_sint32_t ulnDbcSetCmiLinkImpl(ulnDbc* aDbc, acp_sint32_t aImpl);
acp_sint32_t ulnDbcGetCmiLinkImpl(ulnDbc* aDbc);
void ulnDbcInitCmiLinkImpl(ulnDbc* aDbc);
cmnLinkConnectArg* ulnDbcGetConnectArg(ulnDbc* aDbc);
void ulnDbcSetPortNumber(ulnDbc* aDbc, acp_sint32_t aPort);
acp_sint32_t ulnDbcGetPortNumber(ulnDbc* aDbc);
void ulnDbcSetConnType(ulnDbc* aDbc, acp_sint32_t aConnType);
acp_sint32_t ulnDbcGetConnType(ulnDbc* aDbc);
void ulnDbcSetLoginTimeout(ulnDbc* aDbc, acp_uint32_t aSeconds);
acp_uint32_t ulnDbcGetLoginTimeout(ulnDbc* aDbc);
// Also keeps the microseconds: seconds x 1000000, or the largest signed
// 64-bit value for 0.
void ulnDbcSetConnectionTimeout(ulnDbc* aDbc, acp_uint32_t aSeconds);
acp_uint32_t ulnDbcGetConnectionTimeout(ulnDbc* aDbc);
void ulnDbcSetAttrAutoIPD(ulnDbc* aDbc, acp_uint32_t aValue);
acp_uint32_t ulnDbcGetAttrAutoIPD(ulnDbc* aDbc);
void ulnDbcSetAttrFetchAheadRows(ulnDbc* aDbc, acp_sint32_t aRows);
acp_sint32_t ulnDbcGetAttrFetchAheadRows(ulnDbc* aDbc);
void ulnDbcSetPrivilege(ulnDbc* aDbc, acp_sint32_t aPrivilege);
acp_sint32_t ulnDbcGetPrivilege(ulnDbc* aDbc);
void ulnDbcSetLongDataCompat(ulnDbc* aDbc, acp_uint8_t aValue);
acp_uint8_t ulnDbcGetLongDataCompat(ulnDbc* aDbc);
void ulnDbcSetAnsiApp(ulnDbc* aDbc, acp_uint8_t aValue);
void ulnDbcSetTraceLog(ulnDbc* aDbc, acp_uint32_t aLevel);
acp_uint32_t ulnDbcGetTraceLog(ulnDbc* aDbc);
acp_sint32_t ulnDbcSetSslCert(ulnDbc* aDbc, const acp_char_t* aText, acp_sint32_t aLength);
acp_sint32_t ulnDbcSetSslCa(ulnDbc* aDbc, const acp_char_t* aText, acp_sint32_t aLength);
acp_sint32_t ulnDbcSetSslCaPath(ulnDbc* aDbc, const acp_char_t* aText, acp_sint32_t aLength);
acp_sint32_t ulnDbcSetSslCipher(ulnDbc* aDbc, const acp_char_t* aText, acp_sint32_t aLength);
acp_sint32_t ulnDbcSetSslKey(ulnDbc* aDbc, const acp_char_t* aText, acp_sint32_t aLength);
const acp_char_t* ulnDbcGetSslCert(ulnDbc* aDbc);
const acp_char_t* ulnDbcGetSslCa(ulnDbc* aDbc);
const acp_char_t* ulnDbcGetSslCaPath(ulnDbc* aDbc);
const acp_char_t* ulnDbcGetSslCipher(ulnDbc* aDbc);
const acp_char_t* ulnDbcGetSslKey(ulnDbc* aDbc);
acp_uint8_t ulnDbcGetSslVerify(ulnDbc* aDbc);
void ulnDbcSetLoadBalance(ulnDbc* aDbc, acp_uint32_t aValue);
acp_uint32_t ulnDbcGetLoadBalance(ulnDbc* aDbc);
void ulnDbcSetConnectionRetryCount(ulnDbc* aDbc, acp_uint32_t aValue);
acp_uint32_t ulnDbcGetConnectionRetryCount(ulnDbc* aDbc);
void ulnDbcSetConnectionRetryDelay(ulnDbc* aDbc, acp_uint32_t aValue);
acp_uint32_t ulnDbcGetConnectionRetryDelay(ulnDbc* aDbc);
void ulnDbcSetSessionFailOver(ulnDbc* aDbc, acp_uint32_t aValue);
acp_uint32_t ulnDbcGetSessionFailOver(ulnDbc* aDbc);
void ulnDbcSetHealthCheckDuration(ulnDbc* aDbc, acp_uint32_t aValue);
acp_uint32_t ulnDbcGetHealthCheckDuration(ulnDbc* aDbc);
void ulnDbcSetCurrentServer(ulnDbc* aDbc, ulnFailOverServer* aServer);
ulnFailOverServer* ulnDbcGetCurrentServer(ulnDbc* aDbc);
void ulnDbcSetFailOverCallback(ulnDbc* aDbc, void* aCallbackContext);

// XA switching: a connection bound to an XA connection (mXaBound 1 with an
// XA record) stands for the record's connection. Anything else, a null
// handle or a handle of another type included, is returned as it is, unread
// beyond its type, for the call's gate to refuse.
ulnDbc* ulnDbcSwitch(ulnDbc* aDbc);
acp_bool_t ulnIsXaConnection(ulnDbc* aDbc);
acp_bool_t ulnIsXaActive(ulnDbc* aDbc);

#endif  // ULN_DBC_H
