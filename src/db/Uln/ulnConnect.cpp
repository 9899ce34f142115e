// Connect, driver connect and disconnect: see ulnConnect.h.
#include "ulnConnect.h"

#include <unistd.h>

#include <cstring>

#include "acpEnv.h"
#include "acpPrintf.h"
#include "cmbEndian.h"
#include "ulnAllocHandle.h"
#include "ulnConnString.h"
#include "ulnDbc.h"
#include "ulnDesc.h"
#include "ulnDiagnostic.h"
#include "ulnError.h"
#include "ulnFailover.h"
#include "ulnFnContext.h"
#include "ulnProperties.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"

#define ULN_SOURCE "src/ul/uln/ulnConnect"

namespace {

// The communication protocol this client speaks, sent as property 1.
constexpr acp_uint64_t kCmProtocolVersion = 0x0007000100000003ULL;
// Sent as the client package version, the first property of the login.
constexpr const acp_char_t* kClientPackageVersion = "6.5.1.1.2";
constexpr acp_sint32_t kConnectOption = 13;
constexpr acp_sint32_t kMaxServerNameLength = 512;
// ulnDrvConnStrToInt reads at most this many characters of a port text.
constexpr acp_sint32_t kPortTextMax = 10;
// A field holding 255 or 0xFFFFFFFF is treated as unset. sSetOrGet then asks the server for that
// setting instead of sending one.
constexpr acp_uint8_t kNotSet8 = 255;
constexpr acp_uint32_t kNotSet32 = 0xFFFFFFFF;
// A query timeout equal to 60 is treated the same way: it is fetched from the server, not sent.
constexpr acp_uint32_t kDefaultQueryTimeout = 60;
constexpr acp_sint32_t kConnTypeTcp = 1;
constexpr acp_sint32_t kConnTypeUnix = 2;
constexpr acp_sint32_t kConnTypeIpc = 3;
constexpr acp_sint32_t kConnTypeUnixSysdba = 5;
constexpr acp_sint32_t kConnTypeSsl = 6;
// The plain connect reply is a 4-byte session id. The extended reply is 20 bytes, of which only
// the first 12 are read.
constexpr acp_uint32_t kConnectResultSize = 4;
constexpr acp_uint32_t kConnectExResultSize = 20;

// Integer properties travel in the pointer argument itself: the 32-bit value is widened to a
// pointer-sized integer and cast, so no storage has to outlive the call.
void* sValue(acp_uint32_t aValue) { return reinterpret_cast<void*>(static_cast<uintptr_t>(aValue)); }

// Scales the login timeout by 1,000,000, so 60 becomes 60000000. The result bounds both opening
// the link and waiting for the replies to the login requests.
acp_time_t sLoginTimeoutUs(ulnDbc* aDbc) { return static_cast<acp_time_t>(aDbc->mLoginTimeout) * 1000000; }

// A statement handle reaches its connection through mParentDbc. Any other object type, or no
// object at all, gives null, and both callers report that as an error.
ulnDbc* sDbcOfContext(ulnFnContext* aFnContext) {
  ulnObject* sObject = aFnContext->mHandle.mObj;
  if (sObject == nullptr) {
    return nullptr;
  }
  switch (ulnObjectGetType(sObject)) {
    case ULN_OBJ_TYPE_DBC:
      return reinterpret_cast<ulnDbc*>(sObject);
    case ULN_OBJ_TYPE_STMT:
      return reinterpret_cast<ulnStmt*>(sObject)->mParentDbc;
    default:
      return nullptr;
  }
}

// Only when the flag is 1 and an XA connection is attached do connect and disconnect skip their
// whole body and return what ulnEnter left.
bool sIsXaBound(ulnDbc* aDbc) { return aDbc->mXaBound == 1 && aDbc->mXaConnection != nullptr; }

bool sHasText(const acp_char_t* aText) { return aText != nullptr && aText[0] != '\0'; }

// Only whether VUVUZURE_HOME is present is checked, not its value. Unix-domain and IPC links both
// require it.
bool sHomeIsSet() {
  acp_char_t* sHome = nullptr;
  return acpEnvGet("VUVUZURE_HOME", &sHome) == ACP_RC_SUCCESS && sHome != nullptr;
}

// The port from VUVUZURE_PORT_NO, stored as the connection's port.
acp_sint32_t sPortFromEnvironment(ulnFnContext* aFnContext, ulnDbc* aDbc) {
  // An unset variable and a text that ulnDrvConnStrToInt rejects draw different errors. On success
  // the port is stored, so callers that then find a nonzero port do not read the environment
  // again.
  acp_char_t* sText = nullptr;
  if (acpEnvGet("VUVUZURE_PORT_NO", &sText) != ACP_RC_SUCCESS || sText == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_PortNotSet);
  }
  acp_sint32_t sPort = 0;
  if (ulnDrvConnStrToInt(sText, static_cast<acp_sint32_t>(std::strlen(sText)), &sPort) != 0) {
    return ulnError(aFnContext, ulnErrorCode_InvalidPortEnv, sText);
  }
  ulnDbcSetPortNumber(aDbc, sPort);
  return 0;
}

// DSN, else the default host, set as the DSN attribute.
acp_sint32_t sEnsureDsn(ulnFnContext* aFnContext, ulnDbc* aDbc) {
  // An existing DSN is kept. Otherwise ULN_DEFAULT_HOST goes through the normal attribute setter,
  // so it is stored like a DSN the user gave and appears in later output strings.
  if (aDbc->mDSN != nullptr) {
    return 0;
  }
  return ulnSetConnAttrById(aFnContext, ULN_CONN_ATTR_DSN, ULN_DEFAULT_HOST,
                            static_cast<acp_sint32_t>(std::strlen(ULN_DEFAULT_HOST)));
}

// The address and port of a TCP or SSL link without alternate servers.
acp_sint32_t sPrepareDirectAddress(ulnFnContext* aFnContext, ulnDbc* aDbc, cmnLinkConnectArg* aArg) {
  // The target is SERVER when set, else the DSN (filled with the default host when absent). A zero
  // port is taken from VUVUZURE_PORT_NO. The port is narrowed to 16 bits, so it must already lie
  // within 0..65535.
  if (sEnsureDsn(aFnContext, aDbc) != 0) {
    return -1;
  }
  if (aDbc->mPortNumber == 0 && sPortFromEnvironment(aFnContext, aDbc) != 0) {
    return -1;
  }
  aArg->mTarget = aDbc->mServerName != nullptr ? aDbc->mServerName : aDbc->mDSN;
  aArg->mPort = static_cast<acp_uint16_t>(aDbc->mPortNumber);
  return 0;
}

acp_sint32_t sPrepareConnectArg(ulnFnContext* aFnContext, ulnDbc* aDbc) {
  cmnLinkConnectArg* sArg = ulnDbcGetConnectArg(aDbc);
  // The whole argument is zeroed first, so nothing set for one link kind, such as the SSL file
  // paths, lingers when another attempt uses a different kind.
  std::memset(sArg, 0, sizeof(*sArg));
  switch (aDbc->mCmiLinkImpl) {
    case CMN_LINK_IMPL_TCP:
      // With alternate servers, the TCP target is the current server that sPrepareServerList
      // chose; otherwise it is the direct SERVER or DSN address.
      if (sHasText(aDbc->mAlternateServers) && aDbc->mCurrentServer != nullptr) {
        sArg->mTarget = aDbc->mCurrentServer->mHost;
        sArg->mPort = static_cast<acp_uint16_t>(aDbc->mCurrentServer->mPort);
      } else if (sPrepareDirectAddress(aFnContext, aDbc, sArg) != 0) {
        return -1;
      }
      sArg->mPreferIPv6 = aDbc->mPreferIPv6 == 1 ? 1 : 0;
      // A connection type set by the user wins; the link kind fills it in only while it is still
      // 0.
      if (aDbc->mConnType == 0) {
        aDbc->mConnType = kConnTypeTcp;
      }
      return 0;
    case CMN_LINK_IMPL_SSL:
      // An SSL link goes to SERVER / DSN: the alternate servers are a TCP
      // matter.
      if (sPrepareDirectAddress(aFnContext, aDbc, sArg) != 0) {
        return -1;
      }
      sArg->mPreferIPv6 = aDbc->mPreferIPv6 == 1 ? 1 : 0;
      if (aDbc->mConnType == 0) {
        aDbc->mConnType = kConnTypeSsl;
      }
      sArg->mSslCert = aDbc->mSslCert;
      sArg->mSslCa = aDbc->mSslCa;
      sArg->mSslCaPath = aDbc->mSslCaPath;
      sArg->mSslCipher = aDbc->mSslCipher;
      sArg->mSslKey = aDbc->mSslKey;
      sArg->mSslVerify = aDbc->mSslVerify;
      return 0;
    case CMN_LINK_IMPL_UNIX:
      if (!sHomeIsSet()) {
        return ulnError(aFnContext, ulnErrorCode_HomeNotSetForUnixDomain);
      }
      sArg->mTarget = aDbc->mUnixdomainFilepath;
      if (aDbc->mConnType == 0) {
        aDbc->mConnType = kConnTypeUnix;
      }
      return 0;
    case CMN_LINK_IMPL_IPC:
      // IPC must be supported by the communication layer, which is checked before the environment.
      if (cmiIsSupportedLinkImpl(CMN_LINK_IMPL_IPC) != ACP_TRUE) {
        return ulnError(aFnContext, ulnErrorCode_ConnTypeNotSupported, CMN_LINK_IMPL_IPC);
      }
      if (!sHomeIsSet()) {
        return ulnError(aFnContext, ulnErrorCode_HomeNotSetForUnixDomain);
      }
      sArg->mTarget = aDbc->mIpcFilepath;
      // IPC always sets type 3, overwriting any type given.
      aDbc->mConnType = kConnTypeIpc;
      return 0;
    default:
      return ulnError(aFnContext, ulnErrorCode_ConnTypeNotSupported, aDbc->mCmiLinkImpl);
  }
}

// Primary server, alternate servers and the current server of a TCP
// connection.
acp_sint32_t sPrepareServerList(ulnFnContext* aFnContext, ulnDbc* aDbc) {
  bool sNewPrimary = false;
  // A primary server kept from an earlier call is reused. One created here is deleted again if
  // building the alternate list fails, so the next call creates it afresh.
  if (aDbc->mPrimaryServer == nullptr) {
    ulnFailOverServer* sPrimary = nullptr;
    if (ulnFOCreatePrimaryServer(aFnContext, aDbc, &sPrimary) != 0) {
      return -1;
    }
    sNewPrimary = true;
  }
  if (ulnFailOverBuildAlternateServers(aDbc, aFnContext) != 0) {
    if (sNewPrimary) {
      ulnFailOverDeleteFOServer(aDbc->mPrimaryServer);
      aDbc->mPrimaryServer = nullptr;
    }
    return -1;
  }
  // The primary joins the available set only after the alternates are built. The current server is
  // then the primary, or with load balance 1 the server that ulnFailOverChooseRandomServer picks.
  ulnFailOverAddPrimayServer2Avl(aDbc, aDbc->mPrimaryServer);
  aDbc->mCurrentServer = aDbc->mLoadBalance == 1 ? ulnFailOverChooseRandomServer(aDbc) : aDbc->mPrimaryServer;
  return 0;
}

// The login and the connect-time properties on the open link.
acp_sint32_t sLogin(ulnFnContext* aFnContext, ulnDbc* aDbc) {
  // mIsConnected is raised before the exchange, and callers lower it again if the login fails. The
  // protocol context is finalised on both paths; on success the finalise result decides the
  // outcome.
  aDbc->mIsConnected = 1;
  ulnPtContext* sPt = &aDbc->mPtContext;
  (void)ulnInitializeProtocolContext(aFnContext, sPt);
  if (ulnDrvConnSendConnectReq(aFnContext, sPt) != 0 || ulnDrvConnInitialPropertySet(aFnContext, sPt) != 0) {
    (void)ulnFinalizeProtocolContext(aFnContext, sPt);
    return -1;
  }
  return ulnFinalizeProtocolContext(aFnContext, sPt);
}

// The first diagnostic record of the connection is the server's refusal
// that earns one more attempt.
bool sRefusedForRetry(ulnDbc* aDbc) {
  ulnDiagRec* sRec = nullptr;
  // Only record 1 is examined, so the refusal must be the first diagnostic the failed attempt
  // left.
  return ulnGetDiagRecFromObject(&aDbc->mObj, &sRec, 1) == 0 && sRec != nullptr &&
         ulnDiagRecGetNativeErrorCode(sRec) == static_cast<acp_sint32_t>(ULN_NATIVE_LOGIN_REFUSED);
}

acp_sint32_t sConnectWithRetry(ulnFnContext* aFnContext, ulnDbc* aDbc) {
  // A first failure earns one more try only when it is a login refusal. The flag tells
  // ulnConnectCore to keep the existing server list, open no link to the same server again, and go
  // straight to failover.
  if (ulnConnectCore(aDbc, aFnContext) == 0) {
    return 0;
  }
  if (!sRefusedForRetry(aDbc)) {
    return -1;
  }
  aFnContext->mRetryAfterRefusal = 1;
  return ulnConnectCore(aDbc, aFnContext);
}

// A string argument of SQLConnect: at most 512 characters of the server name.
acp_sint32_t sTakeArgument(ulnFnContext* aFnContext, const acp_char_t* aText, acp_sint16_t aLength,
                           acp_sint32_t aMax, acp_sint32_t* aLengthOut) {
  // A zero length, or any negative length other than SQL_NTS, is an error. A positive length is
  // taken as given, without looking for a terminator. aMax of 0 means no cap.
  if (aLength > 0) {
    *aLengthOut = aLength;
  } else if (aLength == SQL_NTS) {
    *aLengthOut = static_cast<acp_sint32_t>(std::strlen(aText));
  } else {
    return ulnError(aFnContext, ulnErrorCode_InvalidBufferLength, static_cast<acp_sint32_t>(aLength));
  }
  if (aMax > 0 && *aLengthOut > aMax) {
    *aLengthOut = aMax;
  }
  return 0;
}

// Skips a property value of the kind property aId has; false when the
// block does not hold it.
bool sSkipPropertyValue(cmiProtocolContext* aCmi, acp_uint16_t aId) {
  // Sizes follow the value forms that ulnCallbackDBPropertyGetResult reads: ids 16, 18, 20 and 21
  // carry a 4-byte length and then that many bytes; the second group carries a 32-bit number; the
  // third group carries one byte. An unknown id or a block too short leaves the cursor where it
  // was.
  cmbBlock* sBlock = aCmi->mReadBlock;
  acp_uint32_t sSize = 0;
  switch (aId) {
    case 16: case 18: case 20: case 21:
      if (ulnReadBlockHas(aCmi, 4) == ACP_FALSE) {
        return false;
      }
      sSize = 4 + cmbGetU32(sBlock->mData + sBlock->mCursor);
      break;
    case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 23: case 25: case 29:
      sSize = 4;
      break;
    case 6: case 7: case 22: case 30:
      sSize = 1;
      break;
    default:
      return false;
  }
  if (ulnReadBlockHas(aCmi, sSize) == ACP_FALSE) {
    return false;
  }
  sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + sSize);
  return true;
}

// The session id of a login reply, the statement ids started again and the
// reply header's session id taken over for later requests.
void sAdoptSession(cmiProtocolContext* aCmi, ulnDbc* aDbc, acp_uint32_t aSessionID) {
  // Statement ids restart with the new session. Copying the session id from the reply header into
  // the write header makes every later request carry the session the server assigned.
  aDbc->mSessionID = aSessionID;
  ulnDbcInitUsingCIDSeq(aDbc);
  aCmi->mWriteHeader.mA7.mSessionID = aCmi->mReadHeader.mA7.mSessionID;
}

// Records an invalid-protocol error that names the failing callback, and returns ACI_FAILURE to
// the protocol reader.
ACI_RC sBadReply(ulnFnContext* aFnContext, const acp_char_t* aCallback) {
  (void)ulnError(aFnContext, ulnErrorCode_InvalidProtocol, aCallback);
  return ACI_FAILURE;
}

acp_sint32_t sSetProperty(ulnFnContext* aFnContext, ulnPtContext* aPt, acp_uint16_t aId, void* aValue) {
  return ulnWritePropertySetV2REQ(aFnContext, aPt, aId, aValue);
}

acp_sint32_t sGetProperty(ulnFnContext* aFnContext, ulnPtContext* aPt, acp_uint16_t aId) {
  return ulnWritePropertyGetREQ(aFnContext, aPt, aId);
}

// Sends the value when it is set, else asks the server for its own.
acp_sint32_t sSetOrGet(ulnFnContext* aFnContext, ulnPtContext* aPt, acp_uint16_t aId, bool aIsSet, void* aValue) {
  return aIsSet ? sSetProperty(aFnContext, aPt, aId, aValue) : sGetProperty(aFnContext, aPt, aId);
}

}  // namespace

const acp_char_t* ulcGetClientType() { return "CLI"; }

acp_sint32_t ulcsSetupDummy() { return 0; }

// Accepts every connection string: aOut, when given, is emptied, and 0 is returned.
acp_sint32_t ulcsDummyCheckConnStrConstraint(const acp_char_t* aConnString, acp_uint16_t aCompletion,
                                             acp_char_t* aOut) {
  (void)aConnString;
  (void)aCompletion;
  if (aOut != nullptr) {
    aOut[0] = '\0';
  }
  return 0;
}

acp_sint32_t ulnStringCheck(ulnFnContext* aFnContext, const acp_char_t* aText, acp_sint32_t aLength,
                            acp_sint32_t* aLengthOut) {
  // Same length rules as sTakeArgument, with a null check first and no cap: 0 and negative lengths
  // other than SQL_NTS are errors.
  if (aText == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_InvalidNullPointer);
  }
  if (aLength > 0) {
    *aLengthOut = aLength;
  } else if (aLength == SQL_NTS) {
    *aLengthOut = static_cast<acp_sint32_t>(std::strlen(aText));
  } else {
    return ulnError(aFnContext, ulnErrorCode_InvalidBufferLength, aLength);
  }
  return 0;
}

acp_sint32_t ulnDrvConnStrToInt(const acp_char_t* aText, acp_sint32_t aLength, acp_sint32_t* aValue) {
  acp_sint64_t sValue = 0;
  // Only the first 10 characters are read, and a NUL ends the text early. An empty or all-space
  // text gives 0 with success.
  acp_sint32_t sLength = aLength < kPortTextMax ? aLength : kPortTextMax;
  for (acp_sint32_t i = 0; i < sLength && aText[i] != '\0'; i++) {
    acp_char_t sChar = aText[i];
    // Spaces before the first nonzero digit are skipped; a space after it ends the number. So `
    // 20300 x` gives 20300 and never reaches the x.
    if (sChar == ' ') {
      if (sValue != 0) {
        break;
      }
      continue;
    }
    // Any other character fails the whole text, so `20a` gives -1.
    if (sChar < '0' || sChar > '9') {
      return -1;
    }
    sValue = sValue * 10 + (sChar - '0');
  }
  // Ten digits can pass a port's range: such a text is no port either.
  if (sValue > 65535) {
    return -1;
  }
  *aValue = static_cast<acp_sint32_t>(sValue);
  return 0;
}

acp_sint32_t ulnFOCreatePrimaryServer(ulnFnContext* aFnContext, ulnDbc* aDbc, ulnFailOverServer** aServer) {
  // The address is SERVER, else the DSN, else ULN_DEFAULT_HOST. Unlike sEnsureDsn, this does not
  // store the default host as the DSN. The new server is recorded as the connection's primary as
  // well as returned through aServer.
  const acp_char_t* sAddress = aDbc->mServerName != nullptr ? aDbc->mServerName
                               : aDbc->mDSN != nullptr      ? aDbc->mDSN
                                                            : ULN_DEFAULT_HOST;
  if (aDbc->mPortNumber == 0 && sPortFromEnvironment(aFnContext, aDbc) != 0) {
    return -1;
  }
  if (ulnFailOverCreateFOServer(sAddress, aDbc->mPortNumber, aDbc->mPreferIPv6 == 1 ? ACP_TRUE : ACP_FALSE,
                                aServer, aFnContext) != 0) {
    return -1;
  }
  aDbc->mPrimaryServer = *aServer;
  return 0;
}

acp_sint32_t ulnConnectCore(ulnDbc* aDbc, ulnFnContext* aFnContext) {
  // The server list is built only for TCP or a type not yet chosen, and never on the retry, which
  // reuses the list the first attempt built.
  if (aFnContext->mRetryAfterRefusal == 0 && (aDbc->mConnType == 0 || aDbc->mConnType == kConnTypeTcp)) {
    if (sPrepareServerList(aFnContext, aDbc) != 0) {
      return -1;
    }
  }
  // CMN_LINK_IMPL_MAX means no link kind has been chosen yet, so TCP is set as the default.
  if (aDbc->mCmiLinkImpl == CMN_LINK_IMPL_MAX && ulnDbcSetCmiLinkImpl(aDbc, CMN_LINK_IMPL_TCP) != 0) {
    return ulnError(aFnContext, ulnErrorCode_ConnTypeNotSupported, CMN_LINK_IMPL_MAX);
  }
  acp_sint32_t sResult = sPrepareConnectArg(aFnContext, aDbc);
  // A link is allocated only once the connect argument is ready. Every failure path below frees it
  // again.
  if (sResult == 0 && ulnDbcAllocNewLink(aDbc) != 0) {
    sResult = ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnDrvConnConnect");
  }
  if (sResult == 0) {
    bool sLinkOpen = false;
    bool sRefused = false;
    // The retry opens no link to the current server. It clears the SQL return left by the refused
    // attempt, so that a successful failover reports success, and marks the attempt as refused.
    if (aFnContext->mRetryAfterRefusal != 0) {
      aFnContext->mRetryAfterRefusal = 0;
      ulnFnContextSetSqlReturn(aFnContext, SQL_SUCCESS);
      sRefused = true;
    } else {
      sLinkOpen = cmiConnect(&aDbc->mPtContext.mCmiPtContext, ulnDbcGetConnectArg(aDbc), sLoginTimeoutUs(aDbc),
                             kConnectOption) == ACI_SUCCESS;
    }
    // For TCP, a failed open (or the retry) marks the current server unavailable and asks
    // ulnFODoCTF for another link. Only an answer of 1 counts as an open link.
    if (!sLinkOpen && aDbc->mConnType == kConnTypeTcp) {
      ulnFailOverMoveFromAvlToUnAvl(aDbc, aDbc->mCurrentServer);
      sLinkOpen = ulnFODoCTF(aDbc, 0) == 1;
    }
    if (!sLinkOpen) {
      if (sRefused) {
        // The refusal recorded by the first attempt is the reason: no link
        // error of this attempt exists to report.
        ulnFnContextSetSqlReturn(aFnContext, SQL_ERROR);
        ulnDiagSetReturnCode(ulnGetDiagHeaderFromObject(&aDbc->mObj), SQL_ERROR);
      } else {
        (void)ulnErrHandleCmError(aFnContext, nullptr);
      }
      sResult = -1;
    } else {
      // The connect request and the initial properties go out only on an open link.
      sResult = sLogin(aFnContext, aDbc);
    }
  }
  // Any failure frees a link that was allocated and lowers mIsConnected, which sLogin may have
  // raised.
  if (sResult != 0) {
    if (aDbc->mLink != nullptr) {
      ulnDbcFreeLink(aDbc);
    }
    aDbc->mIsConnected = 0;
    return -1;
  }
  return 0;
}

acp_sint32_t ulnFOConnectCore4STF(ulnDbc* aDbc, ulnFnContext* aFnContext) {
  // Used when a link is already open: only the login and property exchange run, and a failure
  // lowers mIsConnected again.
  if (sLogin(aFnContext, aDbc) != 0) {
    aDbc->mIsConnected = 0;
    return -1;
  }
  return 0;
}

acp_sint32_t ulnDrvConnSendConnectReq(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  ulnDbc* sDbc = sDbcOfContext(aFnContext);
  if (sDbc == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError,
                    "ulnDrvConnSendConnectReq : object type is neither DBC nor STMT.");
  }
  // Mode 1 is requested when the privilege attribute is 1 or the connection type is 5. The
  // database name, user and password all go in the one connect request.
  acp_uint16_t sMode = (sDbc->mPrivilege == 1 || sDbc->mConnType == kConnTypeUnixSysdba) ? 1 : 0;
  return ulnWriteConnectExREQ(aFnContext, aPtContext, sDbc->mDatabaseName, sDbc->mUserName, sDbc->mPassword, sMode);
}

acp_sint32_t ulnDrvConnInitialPropertySet(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  ulnDbc* sDbc = sDbcOfContext(aFnContext);
  if (sDbc == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError,
                    "ulnDrvConnInitialPropertySet : object type is neither DBC nor STMT.");
  }
  // The requests below are written in this order, and the final ulnFlushAndReadProtocol, bounded
  // by the login timeout, completes the exchange. The first write that fails ends the function
  // with -1.
  ulnFnContext* f = aFnContext;
  ulnPtContext* p = aPtContext;
  acp_uint64_t sProtocolVersion = kCmProtocolVersion;
  acp_uint64_t sPid = static_cast<acp_uint64_t>(getpid());
  acp_char_t sClientType[32];
  // With ulcGetClientType returning "CLI", this gives "CLI-64LE", well within the 32 bytes.
  acpSnprintf(sClientType, sizeof(sClientType), "%s-64LE", ulcGetClientType());

  if (sSetProperty(f, p, ULN_PROPERTY_CLIENT_PACKAGE_VERSION, const_cast<acp_char_t*>(kClientPackageVersion)) != 0 ||
      sSetProperty(f, p, ULN_PROPERTY_CLIENT_PROTOCOL_VERSION, &sProtocolVersion) != 0 ||
      sSetProperty(f, p, ULN_PROPERTY_CLIENT_PID, &sPid) != 0) {
    return -1;
  }
  // Application info, time zone, maximum statements and failover source are only ever sent, never
  // asked for. When unset they are left out of the exchange.
  if (sDbc->mAppInfo != nullptr && sSetProperty(f, p, ULN_PROPERTY_APP_INFO, sDbc->mAppInfo) != 0) {
    return -1;
  }
  if (sSetProperty(f, p, ULN_PROPERTY_CLIENT_TYPE, sClientType) != 0 ||
      sSetProperty(f, p, ULN_PROPERTY_NLS, sDbc->mNlsUse) != 0 || sGetProperty(f, p, ULN_PROPERTY_ENDIAN) != 0 ||
      sSetProperty(f, p, ULN_PROPERTY_NLS_NCHAR_LITERAL_REPLACE, sValue(sDbc->mNlsNcharLiteralReplace)) != 0 ||
      sGetProperty(f, p, ULN_PROPERTY_NLS_CHARACTERSET) != 0 ||
      sGetProperty(f, p, ULN_PROPERTY_NLS_NCHAR_CHARACTERSET) != 0) {
    return -1;
  }
  // A wide-character language module not set by an attribute defaults to UTF16. If that module
  // cannot be found, the login stops with an error.
  if (sDbc->mWcharCharsetLangModule == nullptr) {
    const mtlModule* sModule = nullptr;
    if (mtlModuleByName(&sModule, "UTF16", 5) != 0) {
      return ulnError(aFnContext, ulnErrorCode_NoDefaultFactory);
    }
    sDbc->mWcharCharsetLangModule = sModule;
  }
  if (sSetOrGet(f, p, ULN_PROPERTY_DATE_FORMAT, sDbc->mDateFormat != nullptr, sDbc->mDateFormat) != 0) {
    return -1;
  }
  if (sDbc->mTimezone != nullptr && sSetProperty(f, p, ULN_PROPERTY_TIME_ZONE, sDbc->mTimezone) != 0) {
    return -1;
  }
  // For each setting, sSetOrGet sends the user's value, or asks the server when the field still
  // holds its unset mark: 255, 0xFFFFFFFF, 0 for the DDL timeout and isolation, or 60 for the
  // query timeout.
  if (sSetOrGet(f, p, ULN_PROPERTY_AUTOCOMMIT, sDbc->mAttrAutoCommit != kNotSet8, sValue(sDbc->mAttrAutoCommit)) !=
          0 ||
      sSetOrGet(f, p, ULN_PROPERTY_EXPLAIN_PLAN, sDbc->mExplainPlan != kNotSet8, sValue(sDbc->mExplainPlan)) != 0 ||
      sSetOrGet(f, p, ULN_PROPERTY_OPTIMIZER_MODE, sDbc->mOptimizerMode != kNotSet32, sValue(sDbc->mOptimizerMode)) !=
          0 ||
      sSetOrGet(f, p, ULN_PROPERTY_STACK_SIZE, sDbc->mStackSize != kNotSet32, sValue(sDbc->mStackSize)) != 0 ||
      sSetOrGet(f, p, ULN_PROPERTY_QUERY_TIMEOUT, sDbc->mQueryTimeout != kDefaultQueryTimeout,
                sValue(sDbc->mQueryTimeout)) != 0 ||
      sSetOrGet(f, p, ULN_PROPERTY_DDL_TIMEOUT, sDbc->mDdlTimeout != 0, sValue(sDbc->mDdlTimeout)) != 0 ||
      sSetOrGet(f, p, ULN_PROPERTY_UTRANS_TIMEOUT, sDbc->mUtransTimeout != kNotSet32, sValue(sDbc->mUtransTimeout)) !=
          0 ||
      sSetOrGet(f, p, ULN_PROPERTY_FETCH_TIMEOUT, sDbc->mFetchTimeout != kNotSet32, sValue(sDbc->mFetchTimeout)) != 0 ||
      sSetOrGet(f, p, ULN_PROPERTY_IDLE_TIMEOUT, sDbc->mIdleTimeout != kNotSet32, sValue(sDbc->mIdleTimeout)) != 0 ||
      sSetOrGet(f, p, ULN_PROPERTY_HEADER_DISPLAY_MODE, sDbc->mHeaderDisplayMode != kNotSet32,
                sValue(sDbc->mHeaderDisplayMode)) != 0) {
    return -1;
  }
  if (sDbc->mMaxStatementsPerSession != kNotSet32 &&
      sSetProperty(f, p, ULN_PROPERTY_MAX_STATEMENTS_PER_SESSION, sValue(sDbc->mMaxStatementsPerSession)) != 0) {
    return -1;
  }
  if (sDbc->mFailoverSource != nullptr && sSetProperty(f, p, ULN_PROPERTY_FAILOVER_SOURCE, sDbc->mFailoverSource) != 0) {
    return -1;
  }
  if (sGetProperty(f, p, ULN_PROPERTY_SERVER_PACKAGE_VERSION) != 0 ||
      sSetOrGet(f, p, ULN_PROPERTY_LOB_CACHE_THRESHOLD, sDbc->mLobCacheThreshold != kNotSet32,
                sValue(sDbc->mLobCacheThreshold)) != 0 ||
      sGetProperty(f, p, ULN_PROPERTY_30) != 0 ||
      sSetOrGet(f, p, ULN_PROPERTY_ISOLATION_LEVEL, sDbc->mTxnIsolation != 0, sValue(sDbc->mTxnIsolation)) != 0) {
    return -1;
  }
  // DeferPrepares and SslVerify are never sent. Their unset mark is simply replaced by 0, so later
  // code reads 0 instead of 255.
  if (sDbc->mDeferPrepares == kNotSet8) {
    sDbc->mDeferPrepares = 0;
  }
  if (sDbc->mSslVerify == kNotSet8) {
    sDbc->mSslVerify = 0;
  }
  return ulnFlushAndReadProtocol(aFnContext, aPtContext, sLoginTimeoutUs(sDbc));
}

acp_sint32_t ulnDisconnSendDisconnectReq(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  // Only the request is written and flushed here; ulnDisconnect reads the reply itself under the
  // connection timeout.
  if (ulnWriteDisconnectREQ(aFnContext, aPtContext) != 0) {
    return -1;
  }
  return ulnFlushProtocol(aFnContext, aPtContext);
}

SQLRETURN ulnDriverConnect(ulnDbc* aDbc, const acp_char_t* aConnString, acp_sint16_t aConnStringLength,
                           acp_char_t* aOutBuffer, acp_sint16_t aOutBufferLength, acp_sint16_t* aOutLength) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_DRIVERCONNECT, ulnObjectOf(aDbc), ULN_OBJ_TYPE_DBC);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  // The list of unsupported properties starts empty for every connect.
  ulnConnAttrArrReInit(&aDbc->mUnsupportedProperties);

  acp_sint32_t sResult = 0;
  acp_sint16_t sLength = 0;
  if (aConnString == nullptr) {
    sResult = ulnError(&sFnContext, ulnErrorCode_InvalidNullPointer);
  } else if (aConnStringLength < 0 && aConnStringLength != SQL_NTS) {
    sResult = ulnError(&sFnContext, ulnErrorCode_InvalidBufferLength, static_cast<acp_sint32_t>(aConnStringLength));
  } else {
    // A string given with its length is read no further, also when it has
    // no terminator; it ends early at one within that length.
    const acp_size_t sTextLength = aConnStringLength == SQL_NTS
                                       ? std::strlen(aConnString)
                                       : strnlen(aConnString, static_cast<acp_size_t>(aConnStringLength));
    // The parser takes a 16-bit length, so a longer text is cut at 32767 characters. A
    // 40000-character SQL_NTS string, for example, is parsed only up to there.
    sLength = static_cast<acp_sint16_t>(sTextLength > 32767 ? 32767 : sTextLength);
  }

  // The first pass sets only the DSN and stops at the first DSN pair, so the data source's
  // settings can be loaded before the rest of the string is applied.
  if (sResult == 0 && ulnConnStrParse(&sFnContext, aConnString, sLength, ulnCallbackSetConnAttr,
                                      reinterpret_cast<void*>(static_cast<intptr_t>(ULN_CONN_ATTR_DSN))) < 0) {
    sResult = -1;
  }
  if (sResult == 0) {
    // Settings from the data source and then from the profile are applied before the full pass, so
    // every pair written in the connection string overrides them.
    ulnDataSource* sDataSource = ulnConfigFileGetDataSource(aDbc->mDSN);
    if (sDataSource != nullptr && ulnDataSourceSetConnAttr(&sFnContext, sDataSource) != 0) {
      sResult = -1;
    }
  }
  if (sResult == 0 && ulnSetConnAttrByProfileFunc(&sFnContext) != 0) {
    sResult = -1;
  }
  if (sResult == 0 && ulnConnStrParse(&sFnContext, aConnString, sLength, ulnCallbackSetConnAttr,
                                      reinterpret_cast<void*>(static_cast<intptr_t>(ULN_CONN_ATTR_MAX))) < 0) {
    sResult = -1;
  }
  if (sResult == 0) {
    (void)ulnConnStrBuildOutConnString(&sFnContext, aOutBuffer, aOutBufferLength, aOutLength);
    sResult = sConnectWithRetry(&sFnContext, aDbc);
  }
  // ulnErrorCheckBodyFailure and ulnExit run on every path, success or failure, before the trace
  // line is written.
  ulnErrorCheckBodyFailure(&sFnContext, sResult, "ulnDriverConnect");
  (void)ulnExit(&sFnContext);
  ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_LOW, nullptr, 0, SQL_SUCCEEDED(sFnContext.mSqlReturn) ? "%-18s|" : "%-18s| fail",
                "ulnDriverConnect");
  return sFnContext.mSqlReturn;
}

SQLRETURN ulnConnect(ulnDbc* aDbc, const acp_char_t* aServer, acp_sint16_t aServerLength, const acp_char_t* aUser,
                     acp_sint16_t aUserLength, const acp_char_t* aPassword, acp_sint16_t aPasswordLength) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_CONNECT, ulnObjectOf(aDbc), ULN_OBJ_TYPE_DBC);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  acp_sint32_t sResult = 0;
  if (!sIsXaBound(aDbc)) {
    ulnConnAttrArrReInit(&aDbc->mUnsupportedProperties);
    // A null server name becomes "DEFAULT", read with SQL_NTS. The name is cut to 512 characters,
    // so a 600-character name keeps its first 512, and is stored as the DSN.
    const acp_char_t* sServer = aServer != nullptr ? aServer : "DEFAULT";
    acp_sint16_t sServerLength = aServer != nullptr ? aServerLength : static_cast<acp_sint16_t>(SQL_NTS);
    acp_sint32_t sLength = 0;
    sResult = sTakeArgument(&sFnContext, sServer, sServerLength, kMaxServerNameLength, &sLength);
    if (sResult == 0) {
      sResult = ulnSetConnAttrById(&sFnContext, ULN_CONN_ATTR_DSN, sServer, sLength);
    }
    // User and password are taken without a cap, and only when given. Either may also come from
    // the profile applied next.
    if (sResult == 0 && aUser != nullptr) {
      sResult = sTakeArgument(&sFnContext, aUser, aUserLength, 0, &sLength);
      if (sResult == 0) {
        sResult = ulnSetConnAttrById(&sFnContext, ULN_CONN_ATTR_UID, aUser, sLength);
      }
    }
    if (sResult == 0 && aPassword != nullptr) {
      sResult = sTakeArgument(&sFnContext, aPassword, aPasswordLength, 0, &sLength);
      if (sResult == 0) {
        sResult = ulnSetConnAttrById(&sFnContext, ULN_CONN_ATTR_PWD, aPassword, sLength);
      }
    }
    if (sResult == 0) {
      sResult = ulnSetConnAttrByProfileFunc(&sFnContext);
    }
    // After the profile, both user name and password must be set; otherwise the connect fails with
    // a null-pointer error before any link is opened.
    if (sResult == 0 && (aDbc->mUserName == nullptr || aDbc->mPassword == nullptr)) {
      sResult = ulnError(&sFnContext, ulnErrorCode_InvalidNullPointer);
    }
    if (sResult == 0) {
      sResult = sConnectWithRetry(&sFnContext, aDbc);
    }
  }
  ulnErrorCheckBodyFailure(&sFnContext, sResult, "ulnConnect");
  (void)ulnExit(&sFnContext);
  // The trace shows each argument cut to the length that ulnTraceTextLength gives. A null argument
  // prints as (null), which is 6 characters.
  ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_LOW, nullptr, 0,
                SQL_SUCCEEDED(sFnContext.mSqlReturn) ? "%-18s| [server: %.*s user: %.*s]"
                                                     : "%-18s| [server: %.*s user: %.*s] fail",
                "ulnConnect", aServer != nullptr ? ulnTraceTextLength(aServer, aServerLength) : 6,
                aServer != nullptr ? aServer : "(null)", aUser != nullptr ? ulnTraceTextLength(aUser, aUserLength) : 6,
                aUser != nullptr ? aUser : "(null)");
  return sFnContext.mSqlReturn;
}

SQLRETURN ulnDisconnect(ulnDbc* aDbc) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_DISCONNECT, ulnObjectOf(aDbc), ULN_OBJ_TYPE_DBC);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  acp_sint32_t sResult = 0;
  bool sKeepLink = false;
  if (!sIsXaBound(aDbc)) {
    // The session's statements go with it on the server: nothing is sent
    // for them.
    while (sResult == 0 && !acpListIsEmpty(&aDbc->mStmtList)) {
      ulnStmt* sStmt = static_cast<ulnStmt*>(aDbc->mStmtList.mNext->mObj);
      // Each pass frees the list's first handle, so the loop ends only if every free takes its
      // handle off the list. The first failure stops the loop and leaves the connection up.
      sResult = ulnFreeHandleStmtBody(&sFnContext, aDbc, sStmt, ACP_FALSE);
    }
    while (sResult == 0 && !acpListIsEmpty(&aDbc->mDescList)) {
      ulnDesc* sDesc = static_cast<ulnDesc*>(aDbc->mDescList.mNext->mObj);
      sResult = ulnFreeHandleDescBody(&sFnContext, aDbc, sDesc);
    }
    // The disconnect exchange runs only for a connection that logged in, and its reply is awaited
    // for at most mConnectionTimeoutUs.
    if (sResult == 0 && aDbc->mIsConnected != 0) {
      ulnPtContext* sPt = &aDbc->mPtContext;
      (void)ulnInitializeProtocolContext(&sFnContext, sPt);
      if (ulnDisconnSendDisconnectReq(&sFnContext, sPt) != 0 ||
          ulnReadProtocol(&sFnContext, sPt, aDbc->mConnectionTimeoutUs) != 0) {
        // The session ends here whatever the server said: its errors are
        // not the caller's, and what is still owed is owed by a dead link.
        sPt->mNeedFlush = 0;
        sPt->mNeedReadProtocol = 0;
        // If clearing those diagnostics fails, the link is kept and the protocol context is
        // finalised here. sResult is then -1, so the finalise below does not run a second time.
        if (ulnClearDiagnosticInfoFromObject(&aDbc->mObj) != 0) {
          (void)ulnError(&sFnContext, ulnErrorCode_MemoryManagementError, "ulnDisconnDoLogicalDisconnect");
          (void)ulnFinalizeProtocolContext(&sFnContext, sPt);
          sResult = -1;
          sKeepLink = true;
        } else {
          ulnFnContextSetSqlReturn(&sFnContext, SQL_SUCCESS);
        }
      }
      // A failing finalise also keeps the link and leaves mIsConnected as it was.
      if (sResult == 0 && ulnFinalizeProtocolContext(&sFnContext, sPt) != 0) {
        sResult = -1;
        sKeepLink = true;
      }
    }
    // The link is shut down in both directions and then freed. mIsConnected drops only when every
    // step has succeeded.
    if (sResult == 0 && !sKeepLink && aDbc->mLink != nullptr) {
      if (cmiShutdownLink(aDbc->mLink, CMN_DIRECTION_RDWR) != ACI_SUCCESS) {
        aciClearError();  // a link the server already closed
      }
      ulnDbcFreeLink(aDbc);
    }
    if (sResult == 0) {
      aDbc->mIsConnected = 0;
    }
  }
  ulnErrorCheckBodyFailure(&sFnContext, sResult, "ulnDisconnect");
  (void)ulnExit(&sFnContext);
  ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_LOW, nullptr, 0,
                SQL_SUCCEEDED(sFnContext.mSqlReturn) ? "%-18s|" : "%-18s| fail", "ulnDisconnect");
  return sFnContext.mSqlReturn;
}

ACI_RC ulnCallbackDBConnectResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                  void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  if (ulnReadBlockHas(aPtContext, kConnectResultSize) == ACP_FALSE) {
    return sBadReply(sFnContext, "ulnCallbackDBConnectResult");
  }
  cmbBlock* sBlock = aPtContext->mReadBlock;
  acp_uint32_t sSessionID = cmbGetU32(sBlock->mData + sBlock->mCursor);
  // The cursor moves past the session id before the handle check, so the block stays in step even
  // when the id cannot be stored. A handle that is not a connection records an error, but the
  // callback still succeeds.
  sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + kConnectResultSize);
  ulnObject* sObject = sFnContext->mHandle.mObj;
  if (sObject == nullptr || ulnObjectGetType(sObject) != ULN_OBJ_TYPE_DBC) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryManagementError,
                   "CallbackConnectResult, Object is not a DBC handle.");
    return ACI_SUCCESS;
  }
  sAdoptSession(aPtContext, reinterpret_cast<ulnDbc*>(sObject), sSessionID);
  return ACI_SUCCESS;
}

ACI_RC ulnCallbackDBConnectExResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                    void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  if (ulnReadBlockHas(aPtContext, kConnectExResultSize) == ACP_FALSE) {
    return sBadReply(sFnContext, "ulnCallbackDBConnectExResult");
  }
  cmbBlock* sBlock = aPtContext->mReadBlock;
  const acp_uint8_t* sAt = sBlock->mData + sBlock->mCursor;
  // The session id, a result code and its argument fill the first 12 bytes, and the cursor then
  // skips all 20.
  acp_uint32_t sSessionID = cmbGetU32(sAt);
  acp_uint32_t sResultCode = cmbGetU32(sAt + 4);
  acp_uint32_t sResultArg = cmbGetU32(sAt + 8);
  sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + kConnectExResultSize);
  ulnObject* sObject = sFnContext->mHandle.mObj;
  if (sObject == nullptr || ulnObjectGetType(sObject) != ULN_OBJ_TYPE_DBC) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryManagementError,
                   "CallbackConnectExResult, Object is not a DBC handle.");
    return ACI_SUCCESS;
  }
  ulnDbc* sDbc = reinterpret_cast<ulnDbc*>(sObject);
  sAdoptSession(aPtContext, sDbc, sSessionID);
  // Only the result code's bits above the lowest 12 are compared. A password-expiry code adds a
  // warning carrying sResultArg and raises both the diagnostic header and the function's return to
  // SQL_SUCCESS_WITH_INFO, while the session stays in place.
  if ((sResultCode >> 12) == ULN_SERVER_PASSWORD_EXPIRES) {
    (void)ulnError(sFnContext, ulnErrorCode_PasswordWillExpire, static_cast<acp_sint32_t>(sResultArg));
    ulnDiagSetReturnCode(ulnGetDiagHeaderFromObject(&sDbc->mObj), SQL_SUCCESS_WITH_INFO);
    ulnFnContextSetSqlReturn(sFnContext, SQL_SUCCESS_WITH_INFO);
  }
  return ACI_SUCCESS;
}

ACI_RC ulnCallbackDBPropertyGetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                      void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  static const acp_char_t* const sName = "ulnCallbackDBPropertyGetResult";
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  // Each reply is a 2-byte property id followed by its value. The id is consumed first, and the
  // form of the value depends on it.
  if (ulnReadBlockHas(aPtContext, 2) == ACP_FALSE) {
    return sBadReply(sFnContext, sName);
  }
  cmbBlock* sBlock = aPtContext->mReadBlock;
  acp_uint16_t sId = cmbGetU16(sBlock->mData + sBlock->mCursor);
  sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + 2);

  ulnObject* sObject = sFnContext->mHandle.mObj;
  // Values are stored only into a connection handle. For any other handle the value is skipped and
  // the reply fails.
  ulnDbc* sDbc = (sObject != nullptr && ulnObjectGetType(sObject) == ULN_OBJ_TYPE_DBC)
                     ? reinterpret_cast<ulnDbc*>(sObject)
                     : nullptr;
  const acp_uint8_t* sAt = sBlock->mData + sBlock->mCursor;
  bool sStored = false;
  if (sDbc != nullptr) {
    switch (sId) {
      case 6: case 7: case 22:
        if (ulnReadBlockHas(aPtContext, 1) == ACP_FALSE) {
          return sBadReply(sFnContext, sName);
        }
        if (sId == 6) {
          sDbc->mAttrAutoCommit = sAt[0];
        } else if (sId == 7) {
          sDbc->mExplainPlan = sAt[0];
        } else {
          // Property 22 stores the inverse of its byte: a 0 byte gives mServerEndian 1, and any
          // other byte gives 0.
          sDbc->mServerEndian = sAt[0] == 0 ? 1 : 0;
        }
        sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + 1);
        sStored = true;
        break;
      // Property 30 is a single byte that is read and then dropped.
      case 30:
        if (ulnReadBlockHas(aPtContext, 1) == ACP_FALSE) {
          return sBadReply(sFnContext, sName);
        }
        sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + 1);
        sStored = true;
        break;
      case 8: {
        if (ulnReadBlockHas(aPtContext, 4) == ACP_FALSE) {
          return sBadReply(sFnContext, sName);
        }
        acp_uint32_t sLevel = cmbGetU32(sAt);
        sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + 4);
        // Levels 0, 1 and 2 become 2, 4 and 8. Any other level fails the reply after its 4 bytes
        // have been consumed.
        if (sLevel > 2) {
          return sBadReply(sFnContext, sName);
        }
        sDbc->mTxnIsolation = sLevel == 0 ? 2 : sLevel == 1 ? 4 : 8;
        sStored = true;
        break;
      }
      case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 23: case 25: case 29: {
        if (ulnReadBlockHas(aPtContext, 4) == ACP_FALSE) {
          return sBadReply(sFnContext, sName);
        }
        acp_uint32_t sValue32 = cmbGetU32(sAt);
        sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + 4);
        // The id picks the 32-bit field; id 29, the only one left in this group once the others
        // are ruled out, lands in mLobCacheThreshold.
        acp_uint32_t* sField = sId == 9    ? &sDbc->mOptimizerMode
                               : sId == 10 ? &sDbc->mHeaderDisplayMode
                               : sId == 11 ? &sDbc->mStackSize
                               : sId == 12 ? &sDbc->mIdleTimeout
                               : sId == 13 ? &sDbc->mQueryTimeout
                               : sId == 14 ? &sDbc->mFetchTimeout
                               : sId == 15 ? &sDbc->mUtransTimeout
                               : sId == 23 ? &sDbc->mMaxStatementsPerSession
                               : sId == 25 ? &sDbc->mDdlTimeout
                                           : &sDbc->mLobCacheThreshold;
        *sField = sValue32;
        sStored = true;
        break;
      }
      case 16: case 18: case 20: case 21: {
        if (ulnReadBlockHas(aPtContext, 4) == ACP_FALSE) {
          return sBadReply(sFnContext, sName);
        }
        acp_uint32_t sLength = cmbGetU32(sAt);
        // Lengths above 0xFFFF are rejected because the block cursor is 16 bits, and the whole
        // text must lie in the block. The cursor then moves past the text before anything can
        // fail, so a failed store still leaves the block in step.
        if (sLength > 0xFFFF || ulnReadBlockHas(aPtContext, 4 + sLength) == ACP_FALSE) {
          return sBadReply(sFnContext, sName);
        }
        const acp_char_t* sText = reinterpret_cast<const acp_char_t*>(sAt + 4);
        acp_char_t** sField = sId == 16   ? &sDbc->mDateFormat
                              : sId == 18 ? &sDbc->mServerPackageVersion
                              : sId == 20 ? &sDbc->mNlsCharacterset
                                          : &sDbc->mNlsNcharCharacterset;
        sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + 4 + sLength);
        // A character set without a language module is not kept at all.
        const mtlModule* sModule = nullptr;
        if ((sId == 20 || sId == 21) && mtlModuleByName(&sModule, sText, sLength) != 0) {
          break;  // the callback fails below
        }
        // The text is copied by its length, so it needs no terminator in the block. For ids 20 and
        // 21 the module found for the character set is kept alongside it.
        if (ulnDbcSetStringAttr(sField, sText, static_cast<acp_sint32_t>(sLength)) != 0) {
          break;
        }
        if (sId == 20 || sId == 21) {
          (sId == 20 ? sDbc->mCharsetLangModule : sDbc->mNcharCharsetLangModule) = sModule;
        }
        sStored = true;
        break;
      }
      default:
        break;
    }
    if (sStored) {
      return ACI_SUCCESS;
    }
    if (sId == 16 || sId == 18 || sId == 20 || sId == 21) {
      // The text was read but could not be kept (no memory, unknown
      // character set).
      return sBadReply(sFnContext, sName);
    }
  }
  // A value for no connection, or of no known property: passed over, and
  // the reply fails.
  (void)sSkipPropertyValue(aPtContext, sId);
  return sBadReply(sFnContext, sName);
}

// Nothing is read from a set reply; the callback simply succeeds, as does the disconnect reply
// callback below.
ACI_RC ulnCallbackDBPropertySetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                      void* aUserContext) {
  (void)aPtContext;
  (void)aProtocol;
  (void)aServiceSession;
  (void)aUserContext;
  return ACI_SUCCESS;
}

ACI_RC ulnCallbackDisconnectResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                   void* aUserContext) {
  (void)aPtContext;
  (void)aProtocol;
  (void)aServiceSession;
  (void)aUserContext;
  return ACI_SUCCESS;
}
