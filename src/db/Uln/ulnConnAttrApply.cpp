// Validating and applying a connection attribute (ulnSetConnAttr): see
// ulnConnAttribute.h. The value is checked against its row first; what
// follows is the attribute's own effect on the connection and, while
// connected, on the server session (the field keeps its old value when the
// server refuses).
#include <cstring>

#include "acpMem.h"
#include "mtcCalendar.h"
#include "ulnCommunication.h"
#include "ulnConnAttribute.h"
#include "ulnDbc.h"
#include "ulnEnv.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnProperties.h"
#include "ulxConnection.h"

// The source name appears with the diagnostics this file posts, alongside the function name
// "ulnSetConnAttr".
#define ULN_SOURCE "src/ul/uln/ulnConnAttribute"

namespace {

// The longest NLS name sNlsUse keeps: it copies at most 19 characters, so its buffer holds 20 with
// the terminating NUL.
constexpr acp_uint32_t kNlsUseMax = 19;

// Integer attributes arrive carried in the pointer itself. sInt reads them back as a signed 64-bit
// number through intptr_t, and sPtr does the reverse when a number must be passed on as a property
// value, as sTxnIsolation does with the level it sends.
acp_sint64_t sInt(void* aValue) { return static_cast<acp_sint64_t>(reinterpret_cast<intptr_t>(aValue)); }
void* sPtr(acp_sint64_t aValue) { return reinterpret_cast<void*>(static_cast<intptr_t>(aValue)); }

// A text value counts only when it is non-null and has a positive length; a zero or negative
// length is treated as no text, whatever the bytes hold.
bool sHasText(void* aValue, acp_sint32_t aLength) { return aValue != nullptr && aLength > 0; }

// Stores into one of the connection's allocated string fields. A null value is passed with length
// 0 rather than its stated length. Any failure of ulnDbcSetStringAttr is reported as a memory
// allocation error under ulnSetConnAttr.
acp_sint32_t sStoreText(ulnFnContext* aFnContext, acp_char_t** aField, void* aValue, acp_sint32_t aLength) {
  if (ulnDbcSetStringAttr(aField, static_cast<const acp_char_t*>(aValue), aValue == nullptr ? 0 : aLength) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnSetConnAttr");
  }
  return 0;
}

// The value's own text (at most aLength characters, up to a NUL) for sending
// as a property string.
struct sText {
  // The owned copy is released by the destructor on every return path of sSendText, both success
  // and error.
  acp_char_t* mText = nullptr;
  ~sText() { acpMemFree(mText); }
};

// The property is sent from a private copy rather than from aValue, so the server gets a text
// bounded as the copy is, even when the caller's buffer is only length-bounded.
acp_sint32_t sSendText(ulnFnContext* aFnContext, acp_sint32_t aProperty, void* aValue, acp_sint32_t aLength) {
  sText sCopy;
  if (ulnDbcSetStringAttr(&sCopy.mText, static_cast<const acp_char_t*>(aValue), aLength) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnSetConnAttr");
  }
  // If the copy is left null, this static empty text is sent in its place, so the property value
  // passed on is never a null pointer.
  static acp_char_t sEmpty[1] = {'\0'};
  return ulnSendConnectAttr(aFnContext, static_cast<acp_uint16_t>(aProperty),
                            sCopy.mText != nullptr ? sCopy.mText : sEmpty);
}

// Step 1: the row's checks.
acp_sint32_t sCheck(ulnFnContext* aFnContext, const ulnConnAttribute* aAttr, void* aValue, acp_sint32_t aLength) {
  // Dispatches on the row's value kind; rows of any other kind pass unchecked. For integer,
  // discrete and string rows, a null mCheck reports the attribute as not implemented before the
  // value is looked at.
  switch (aAttr->mAttrType) {
    case ULN_CONN_ATTR_TYPE_INT:
      if (aAttr->mCheck == nullptr) {
        return ulnError(aFnContext, ulnErrorCode_OptionalFeatureNotImplemented);
      }
      // Inclusive range check on the integer carried in the pointer: with mMinValue 0 and
      // mMaxValue 1, values 0 and 1 pass and 2 is rejected as an invalid attribute value.
      if (sInt(aValue) < aAttr->mMinValue || sInt(aValue) > aAttr->mMaxValue) {
        return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
      }
      return 0;
    case ULN_CONN_ATTR_TYPE_DISCRETE: {
      if (aAttr->mCheck == nullptr) {
        return ulnError(aFnContext, ulnErrorCode_OptionalFeatureNotImplemented);
      }
      // mCheck points at name/value pairs ended by an entry whose key is null. The value is
      // accepted when any entry's mValue equals it.
      for (const ulnDiscreteInt* sName = aAttr->mCheck; sName->mKey != nullptr; sName++) {
        if (sName->mValue == sInt(aValue)) {
          return 0;
        }
      }
      return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
    }
    case ULN_CONN_ATTR_TYPE_STRING:
    case ULN_CONN_ATTR_TYPE_UPPERCASE_STRING:
      if (aAttr->mCheck == nullptr) {
        return ulnError(aFnContext, ulnErrorCode_OptionalFeatureNotImplemented);
      }
      // An mMaxValue of 0 means no upper bound, while mMinValue always applies. With min 1 and max
      // 0, a 40000-byte text passes and a 0-length one fails. Both bounds post the same
      // StringTooLongForAttribute error.
      if ((aAttr->mMaxValue != 0 && aLength > aAttr->mMaxValue) || aLength < aAttr->mMinValue) {
        return ulnError(aFnContext, ulnErrorCode_StringTooLongForAttribute);
      }
      return 0;
    default:
      return 0;
  }
}

acp_sint32_t sTxnIsolation(ulnFnContext* aFnContext, ulnDbc* aDbc, acp_sint64_t aValue) {
  // Only 0, 1, 2, 4 and 8 are accepted; anything else fails before anything is sent or stored.
  if (aValue != 0 && aValue != 1 && aValue != 2 && aValue != 4 && aValue != 8) {
    return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
  }
  // A request for 1 is raised to 2 and an OptionValueChanged diagnostic is posted. The function
  // goes on only when ulnError returns 0 for it, so both the sent and the stored value are 2.
  if (aValue == 1) {
    aValue = 2;
    if (ulnError(aFnContext, ulnErrorCode_OptionValueChanged,
                 "SQL_ATTR_TXN_ISOLATION changed to SQL_TXN_READ_COMMITTED") != 0) {
      return -1;
    }
  }
  // While connected, 0 is refused and the level is sent to the server first. When not connected,
  // even 0 is kept locally. mTxnIsolation changes only after the send succeeds, so a refused level
  // leaves the old one.
  if (aDbc->mIsConnected != 0) {
    if (aValue == 0) {
      return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
    }
    if (ulnSendConnectAttr(aFnContext, ULN_PROPERTY_ISOLATION_LEVEL, sPtr(aValue)) != 0) {
      return -1;
    }
  }
  aDbc->mTxnIsolation = static_cast<acp_uint32_t>(aValue);
  return 0;
}

// The first source that sets the connection type wins.
acp_sint32_t sConnType(ulnFnContext* aFnContext, ulnDbc* aDbc, acp_sint64_t aValue) {
  // A nonzero mConnType means an earlier source already chose the link. Later values, even invalid
  // ones, are then ignored with success.
  if (aDbc->mConnType != 0) {
    return 0;
  }
  acp_sint32_t sImpl = CMN_LINK_IMPL_MAX;
  // Maps the connection type to a link implementation: 1 is TCP, 2 and 5 are UNIX domain, 3 is IPC
  // and 6 is SSL. Any other value, including 0 and 4, is rejected as an invalid connection type.
  switch (aValue) {
    case 1: sImpl = CMN_LINK_IMPL_TCP; break;
    case 2: case 5: sImpl = CMN_LINK_IMPL_UNIX; break;
    case 3: sImpl = CMN_LINK_IMPL_IPC; break;
    case 6: sImpl = CMN_LINK_IMPL_SSL; break;
    default:
      return ulnError(aFnContext, ulnErrorCode_InvalidConnType, static_cast<acp_sint32_t>(aValue));
  }
  // mConnType is recorded only after ulnDbcSetCmiLinkImpl accepts the implementation, so a failed
  // attempt leaves the type open for a later source.
  if (ulnDbcSetCmiLinkImpl(aDbc, sImpl) != 0) {
    return ulnError(aFnContext, ulnErrorCode_ConnTypeNotSupported, static_cast<acp_sint32_t>(aValue));
  }
  aDbc->mConnType = static_cast<acp_sint32_t>(aValue);
  return 0;
}

acp_sint32_t sXaBinding(ulnFnContext* aFnContext, ulnDbc* aDbc, acp_sint32_t aId, acp_sint64_t aValue) {
  // A connection that ulnIsXaConnection already reports as an XA connection cannot be rebound.
  if (ulnIsXaConnection(aDbc) == ACP_TRUE) {
    return ulnError(aFnContext, ulnErrorCode_AttributeCannotBeSetNow);
  }
  ulxConn* sConn = nullptr;
  // For ENLIST_IN_XA, only the value 1 binds, to the first connection ulxGetFirstConnection
  // returns; any other value succeeds with no change. For XA_RMID, the value is the id passed to
  // ulxFindConnection. The return codes of both lookups are discarded: only the resulting pointer
  // decides.
  if (aId == ULN_CONN_ATTR_ENLIST_IN_XA) {
    if (aValue != 1) {
      return 0;
    }
    (void)ulxGetFirstConnection(&sConn);
  } else {
    (void)ulxFindConnection(static_cast<acp_sint32_t>(aValue), &sConn);
  }
  // When no connection is found, whichever lookup ran, the binding is left unchanged and the
  // attribute is reported as not settable now.
  if (sConn == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_AttributeCannotBeSetNow);
  }
  aDbc->mXaConnection = sConn;
  aDbc->mXaBound = 1;
  return 0;
}

acp_sint32_t sLinkPath(ulnFnContext* aFnContext, ulnDbc* aDbc, acp_sint32_t aId, void* aValue, acp_sint32_t aLength) {
  // Picks the fixed-size path buffer the attribute writes into. Paths are written in place, not
  // allocated.
  acp_char_t* sField = aId == ULN_CONN_ATTR_UNIXDOMAIN_FILEPATH ? aDbc->mUnixdomainFilepath : aDbc->mIpcFilepath;
  ulnProperties* sProperties = aDbc->mParentEnv != nullptr ? &aDbc->mParentEnv->mProperties : nullptr;
  const acp_char_t* sValue = static_cast<const acp_char_t*>(aValue);
  // A non-empty path is expanded into the buffer against the environment's home, which is null
  // when there is no parent environment. The expansion's result is discarded, so this branch
  // always returns success.
  if (sHasText(aValue, aLength) && sValue[0] != '\0') {
    const acp_char_t* sHome = sProperties != nullptr ? ulnPropertiesGetHome(sProperties) : nullptr;
    (void)ulnPropertiesExpandValues(sHome, sField, ULN_MAX_FILEPATH_LEN, sValue, aLength);
    return 0;
  }
  // Without a usable value, the environment's configured default path is copied instead. The
  // buffer is emptied when there is no default or no parent environment.
  const acp_char_t* sDefault = nullptr;
  if (sProperties != nullptr) {
    sDefault = aId == ULN_CONN_ATTR_UNIXDOMAIN_FILEPATH ? ulnPropertiesGetUnixdomainFilepath(sProperties)
                                                        : ulnPropertiesGetIpcFilepath(sProperties);
  }
  if (sDefault == nullptr) {
    sField[0] = '\0';
    return 0;
  }
  // The length check keeps room for the terminating NUL. A default of exactly ULN_MAX_FILEPATH_LEN
  // characters is refused and reported as a memory allocation error, and the buffer keeps its old
  // content.
  if (std::strlen(sDefault) >= ULN_MAX_FILEPATH_LEN) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnSetConnAttr");
  }
  std::strcpy(sField, sDefault);
  return 0;
}

acp_sint32_t sNlsUse(ulnFnContext* aFnContext, ulnDbc* aDbc, void* aValue, acp_sint32_t aLength) {
  if (!sHasText(aValue, aLength)) {
    return ulnError(aFnContext, ulnErrorCode_InvalidStringLength);
  }
  const acp_char_t* sText = static_cast<const acp_char_t*>(aValue);
  acp_char_t sName[kNlsUseMax + 1];
  acp_uint32_t sLength = 0;
  // Copies while upper-casing ASCII letters, stopping at 19 characters, at aLength or at a NUL,
  // whichever comes first. For example, "utf8" with aLength 4 becomes "UTF8" with sLength 4, and
  // longer names are cut to 19 characters before the lookup.
  for (; sLength < kNlsUseMax && static_cast<acp_sint32_t>(sLength) < aLength && sText[sLength] != '\0'; sLength++) {
    acp_char_t c = sText[sLength];
    sName[sLength] = (c >= 'a' && c <= 'z') ? static_cast<acp_char_t>(c - 'a' + 'A') : c;
  }
  sName[sLength] = '\0';
  const mtlModule* sModule = nullptr;
  // The upper-cased name must match a module known to mtlModuleByName; otherwise nothing is sent
  // or stored.
  if (mtlModuleByName(&sModule, sName, sLength) != 0) {
    return ulnError(aFnContext, ulnErrorCode_NoDefaultFactory);
  }
  // The name is sent before it is stored, so a server refusal leaves mNlsUse and the module
  // unchanged. The stored name is the upper-cased one.
  if (ulnSendConnectAttr(aFnContext, ULN_PROPERTY_NLS, sName) != 0) {
    return -1;
  }
  if (ulnDbcSetStringAttr(&aDbc->mNlsUse, sName, static_cast<acp_sint32_t>(sLength)) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnSetConnAttr");
  }
  // The module pointer is set and handed to ulnSetNlsModuleForUT only after the text is stored, so
  // a failed store keeps the old module.
  aDbc->mClientCharsetLangModule = sModule;
  ulnSetNlsModuleForUT(sModule);
  return 0;
}

acp_sint32_t sTimeZone(ulnFnContext* aFnContext, ulnDbc* aDbc, void* aValue, acp_sint32_t aLength) {
  if (!sHasText(aValue, aLength)) {
    return ulnError(aFnContext, ulnErrorCode_InvalidStringLength);
  }
  const acp_char_t* sText = static_cast<const acp_char_t*>(aValue);
  acp_char_t sOffset[16];
  // Only "OS_TZ" in any letter case with length exactly 5 is replaced by the system time-zone
  // text. A longer text that begins with OS_TZ is sent as given.
  if (aLength == 5 && strncasecmp(sText, "OS_TZ", 5) == 0) {
    sText = getSystemTimezoneString(sOffset);
    aLength = static_cast<acp_sint32_t>(std::strlen(sText));
  }
  // The server is told first; the local copy is stored only when the send succeeds.
  if (sSendText(aFnContext, ULN_PROPERTY_TIME_ZONE, const_cast<acp_char_t*>(sText), aLength) != 0) {
    return -1;
  }
  return sStoreText(aFnContext, &aDbc->mTimezone, const_cast<acp_char_t*>(sText), aLength);
}

// Attributes that carry a u32 or u8 server property: send, then store.
struct sPropertyField {
  acp_sint32_t mId;
  acp_sint32_t mProperty;
};

// Each listed attribute is sent as its paired property and stored in its numeric field only after
// the send succeeds. sApply scans this table before its switch, so a listed id never reaches any
// case of the switch.
constexpr sPropertyField kSentThenStored[] = {
    {ULN_CONN_ATTR_EXPLAIN_PLAN, ULN_PROPERTY_EXPLAIN_PLAN},
    {ULN_CONN_ATTR_STACK_SIZE, ULN_PROPERTY_STACK_SIZE},
    {ULN_CONN_ATTR_OPTIMIZER_MODE, ULN_PROPERTY_OPTIMIZER_MODE},
    {ULN_CONN_ATTR_UTRANS_TIMEOUT, ULN_PROPERTY_UTRANS_TIMEOUT},
    {ULN_CONN_ATTR_FETCH_TIMEOUT, ULN_PROPERTY_FETCH_TIMEOUT},
    {ULN_CONN_ATTR_IDLE_TIMEOUT, ULN_PROPERTY_IDLE_TIMEOUT},
    {ULN_CONN_ATTR_HEADER_DISPLAY_MODE, ULN_PROPERTY_HEADER_DISPLAY_MODE},
    {ULN_CONN_ATTR_MAX_STATEMENTS_PER_SESSION, ULN_PROPERTY_MAX_STATEMENTS_PER_SESSION},
    {ULN_CONN_ATTR_DDL_TIMEOUT, ULN_PROPERTY_DDL_TIMEOUT},
    {ULN_CONN_ATTR_LOB_CACHE_THRESHOLD, ULN_PROPERTY_LOB_CACHE_THRESHOLD},
    {ULN_CONN_ATTR_QUERY_TIMEOUT, ULN_PROPERTY_QUERY_TIMEOUT},
    {ULN_CONN_ATTR_NLS_NCHAR_LITERAL_REPLACE, ULN_PROPERTY_NLS_NCHAR_LITERAL_REPLACE},
};

// The numeric field an attribute is stored in (u32 fields; u8 and s32 ones
// are handled by their callers).
acp_uint32_t* sU32Field(ulnDbc* aDbc, acp_sint32_t aId) {
  // Returns the u32 field for the id, or null when the id has none.
  switch (aId) {
    case ULN_CONN_ATTR_NLS_NCHAR_LITERAL_REPLACE: return &aDbc->mNlsNcharLiteralReplace;
    case ULN_CONN_ATTR_NLS_CHARACTERSET_VALIDATION: return &aDbc->mNlsCharactersetValidation;
    case ULN_CONN_ATTR_QUERY_TIMEOUT: return &aDbc->mQueryTimeout;
    case ULN_CONN_ATTR_PACKET_SIZE: return &aDbc->mPacketSize;
    case ULN_CONN_ATTR_ACCESS_MODE: return &aDbc->mAccessMode;
    case ULN_CONN_ATTR_STACK_SIZE: return &aDbc->mStackSize;
    case ULN_CONN_ATTR_OPTIMIZER_MODE: return &aDbc->mOptimizerMode;
    case ULN_CONN_ATTR_UTRANS_TIMEOUT: return &aDbc->mUtransTimeout;
    case ULN_CONN_ATTR_FETCH_TIMEOUT: return &aDbc->mFetchTimeout;
    case ULN_CONN_ATTR_IDLE_TIMEOUT: return &aDbc->mIdleTimeout;
    case ULN_CONN_ATTR_HEADER_DISPLAY_MODE: return &aDbc->mHeaderDisplayMode;
    case ULN_CONN_ATTR_ODBC_CURSORS: return &aDbc->mOdbcCursors;
    case ULN_CONN_ATTR_TRANSLATE_OPTION: return &aDbc->mTranslateOption;
    case ULN_CONN_ATTR_TRACE: return &aDbc->mTrace;
    case ULN_CONN_ATTR_MAX_STATEMENTS_PER_SESSION: return &aDbc->mMaxStatementsPerSession;
    case ULN_CONN_ATTR_TRACELOG: return &aDbc->mTraceLog;
    case ULN_CONN_ATTR_DDL_TIMEOUT: return &aDbc->mDdlTimeout;
    case ULN_CONN_ATTR_LOB_CACHE_THRESHOLD: return &aDbc->mLobCacheThreshold;
    case ULN_CONN_ATTR_ODBC_COMPATIBILITY: return &aDbc->mOdbcCompatibility;
    case ULN_CONN_ATTR_FORCE_UNLOCK: return &aDbc->mForceUnlock;
    default: return nullptr;
  }
}

acp_uint8_t* sU8Field(ulnDbc* aDbc, acp_sint32_t aId) {
  switch (aId) {
    case ULN_CONN_ATTR_AUTOCOMMIT: return &aDbc->mAttrAutoCommit;
    case ULN_CONN_ATTR_DISCONNECT_BEHAVIOR: return &aDbc->mDisconnectBehavior;
    case ULN_CONN_ATTR_CONNECTION_POOLING: return &aDbc->mConnectionPooling;
    case ULN_CONN_ATTR_ASYNC_ENABLE: return &aDbc->mAsyncEnable;
    case ULN_CONN_ATTR_EXPLAIN_PLAN: return &aDbc->mExplainPlan;
    case ULN_CONN_ATTR_DEFER_PREPARES: return &aDbc->mDeferPrepares;
    case ULN_CONN_ATTR_SSL_VERIFY: return &aDbc->mSslVerify;
    default: return nullptr;
  }
}

acp_char_t** sTextField(ulnDbc* aDbc, acp_sint32_t aId) {
  switch (aId) {
    case ULN_CONN_ATTR_DSN: return &aDbc->mDSN;
    case ULN_CONN_ATTR_UID: return &aDbc->mUserName;
    case ULN_CONN_ATTR_PWD: return &aDbc->mPassword;
    case ULN_CONN_ATTR_SERVER: return &aDbc->mServerName;
    case ULN_CONN_ATTR_CURRENT_CATALOG: return &aDbc->mCurrentCatalog;
    case ULN_CONN_ATTR_TRACEFILE: return &aDbc->mTraceFile;
    case ULN_CONN_ATTR_TRANSLATE_LIB: return &aDbc->mTranslateLib;
    case ULN_CONN_ATTR_XA_NAME: return &aDbc->mXaName;
    case ULN_CONN_ATTR_ALTERNATE_SERVERS: return &aDbc->mAlternateServers;
    case ULN_CONN_ATTR_SSL_CA: return &aDbc->mSslCa;
    case ULN_CONN_ATTR_SSL_CAPATH: return &aDbc->mSslCaPath;
    case ULN_CONN_ATTR_SSL_CERT: return &aDbc->mSslCert;
    case ULN_CONN_ATTR_SSL_KEY: return &aDbc->mSslKey;
    case ULN_CONN_ATTR_SSL_CIPHER: return &aDbc->mSslCipher;
    case ULN_CONN_ATTR_DATE_FORMAT: return &aDbc->mDateFormat;
    case ULN_CONN_ATTR_APP_INFO: return &aDbc->mAppInfo;
    default: return nullptr;
  }
}

void sStoreNumber(ulnDbc* aDbc, acp_sint32_t aId, acp_sint64_t aValue) {
  // The u32 lookup runs before the u8 one. An id found in neither is dropped without error. The
  // value is truncated to the field's width: 300 stored in a u8 field becomes 44.
  if (acp_uint32_t* sField = sU32Field(aDbc, aId)) {
    *sField = static_cast<acp_uint32_t>(aValue);
  } else if (acp_uint8_t* sByte = sU8Field(aDbc, aId)) {
    *sByte = static_cast<acp_uint8_t>(aValue);
  }
}

// Step 3: the attribute's effect.
acp_sint32_t sApply(ulnFnContext* aFnContext, ulnDbc* aDbc, const ulnConnAttribute* aAttr, void* aValue,
                    acp_sint32_t aLength) {
  // aValue is read both as a number and as a pointer; the attribute decides which of the two is
  // used.
  acp_sint32_t sId = aAttr->mConnAttrID;
  acp_sint64_t sValue = sInt(aValue);
  for (const sPropertyField& sSent : kSentThenStored) {
    if (sSent.mId == sId) {
      if (ulnSendConnectAttr(aFnContext, static_cast<acp_uint16_t>(sSent.mProperty), aValue) != 0) {
        return -1;
      }
      sStoreNumber(aDbc, sId, sValue);
      return 0;
    }
  }
  switch (sId) {
    case ULN_CONN_ATTR_DSN:
    case ULN_CONN_ATTR_SERVER: {
      const acp_char_t* sText = static_cast<const acp_char_t*>(aValue);
      // A DSN or server name wrapped in brackets is stored without them: "[db1]" with length 5 is
      // stored as "db1" with length 3. The length must exceed 2, so "[]" is stored as given.
      if (aValue != nullptr && aLength > 2 && sText[0] == '[' && sText[aLength - 1] == ']') {
        return sStoreText(aFnContext, sTextField(aDbc, sId), const_cast<acp_char_t*>(sText + 1), aLength - 2);
      }
      return sStoreText(aFnContext, sTextField(aDbc, sId), aValue, aLength);
    }
    case ULN_CONN_ATTR_UID: case ULN_CONN_ATTR_PWD: case ULN_CONN_ATTR_CURRENT_CATALOG:
    case ULN_CONN_ATTR_TRACEFILE: case ULN_CONN_ATTR_TRANSLATE_LIB: case ULN_CONN_ATTR_XA_NAME:
    case ULN_CONN_ATTR_ALTERNATE_SERVERS: case ULN_CONN_ATTR_SSL_CA: case ULN_CONN_ATTR_SSL_CAPATH:
    case ULN_CONN_ATTR_SSL_CERT: case ULN_CONN_ATTR_SSL_KEY: case ULN_CONN_ATTR_SSL_CIPHER:
      return sStoreText(aFnContext, sTextField(aDbc, sId), aValue, aLength);
    case ULN_CONN_ATTR_DATE_FORMAT:
    case ULN_CONN_ATTR_APP_INFO:
      // Date format and application info must be non-empty. They are sent first and stored only
      // when the send succeeds.
      if (!sHasText(aValue, aLength)) {
        return ulnError(aFnContext, ulnErrorCode_InvalidStringLength);
      }
      if (sSendText(aFnContext, sId == ULN_CONN_ATTR_DATE_FORMAT ? ULN_PROPERTY_DATE_FORMAT : ULN_PROPERTY_APP_INFO,
                    aValue, aLength) != 0) {
        return -1;
      }
      return sStoreText(aFnContext, sTextField(aDbc, sId), aValue, aLength);
    case ULN_CONN_ATTR_NLS_USE:
      return sNlsUse(aFnContext, aDbc, aValue, aLength);
    case ULN_CONN_ATTR_AUTOCOMMIT:
      // Autocommit cannot change while ulnIsXaActive reports true. The new mode is stored only
      // after the server accepts it.
      if (ulnIsXaActive(aDbc) == ACP_TRUE) {
        return ulnError(aFnContext, ulnErrorCode_AttributeCannotBeSetNow);
      }
      if (ulnSendConnectAttr(aFnContext, ULN_PROPERTY_AUTOCOMMIT, aValue) != 0) {
        return -1;
      }
      aDbc->mAttrAutoCommit = static_cast<acp_uint8_t>(sValue);
      return 0;
    case ULN_CONN_ATTR_LOGIN_TIMEOUT:
      // A login timeout of 0 is replaced by the largest signed 32-bit value rather than being
      // stored as 0.
      ulnDbcSetLoginTimeout(aDbc, sValue == 0 ? 2147483647u : static_cast<acp_uint32_t>(sValue));
      return 0;
    case ULN_CONN_ATTR_CONNECTION_TIMEOUT:
      ulnDbcSetConnectionTimeout(aDbc, static_cast<acp_uint32_t>(sValue));
      return 0;
    case ULN_CONN_ATTR_PACKET_SIZE:
      // The size is stored as given, then an OptionValueChanged diagnostic is posted, and its
      // return code becomes the call's result.
      aDbc->mPacketSize = static_cast<acp_uint32_t>(sValue);
      return ulnError(aFnContext, ulnErrorCode_OptionValueChanged, "SQL_ATTR_PACKET_SIZE");
    case ULN_CONN_ATTR_TXN_ISOLATION:
      return sTxnIsolation(aFnContext, aDbc, sValue);
    case ULN_CONN_ATTR_ODBC_VERSION:
      aDbc->mOdbcVersion = static_cast<acp_sint32_t>(sValue);
      return 0;
    case ULN_CONN_ATTR_CONNTYPE:
      return sConnType(aFnContext, aDbc, sValue);
    case ULN_CONN_ATTR_PORT_NO:
      ulnDbcSetPortNumber(aDbc, static_cast<acp_sint32_t>(sValue));
      return 0;
    case ULN_CONN_ATTR_LONGDATA_COMPAT:
      // These flags store 1 only for the value 1; any other value stores 0.
      aDbc->mLongDataCompat = sValue == 1 ? 1 : 0;
      return 0;
    case ULN_CONN_ATTR_ANSI_APP:
      aDbc->mAnsiApp = sValue == 1 ? 1 : 0;
      return 0;
    case ULN_CONN_ATTR_PREFER_IPV6:
      aDbc->mPreferIPv6 = sValue == 1 ? 1 : 0;
      return 0;
    case ULN_CONN_ATTR_QUIET_MODE:
      aDbc->mQuietMode = static_cast<acp_ulong_t>(sValue);
      return 0;
    case ULN_CONN_ATTR_PRIVILEGE:
      aDbc->mPrivilege = static_cast<acp_sint32_t>(sValue);
      return 0;
    case ULN_CONN_ATTR_MESSAGE_CALLBACK:
      return ulnRegisterServerMessageCallback(aDbc, static_cast<ulnServerMessageCallbackStruct*>(aValue));
    case ULN_CONN_ATTR_ENLIST_IN_DTC:
    case ULN_CONN_ATTR_2052:
      // Both are rejected, with the row's SQL constant named in the diagnostic.
      return ulnError(aFnContext, ulnErrorCode_InvalidAttrOption, aAttr->mSQLConstant);
    case ULN_CONN_ATTR_ENLIST_IN_XA:
    case ULN_CONN_ATTR_XA_RMID:
      return sXaBinding(aFnContext, aDbc, sId, sValue);
    case ULN_CONN_ATTR_UNIXDOMAIN_FILEPATH:
    case ULN_CONN_ATTR_IPC_FILEPATH:
      return sLinkPath(aFnContext, aDbc, sId, aValue, aLength);
    case ULN_CONN_ATTR_NLS_CHARACTERSET:
    case ULN_CONN_ATTR_NLS_NCHAR_CHARACTERSET:
      // The character set attributes only need text to be present; nothing is stored or sent.
      return sHasText(aValue, aLength) ? 0 : ulnError(aFnContext, ulnErrorCode_InvalidStringLength);
    case ULN_CONN_ATTR_LOAD_BALANCE:
      ulnDbcSetLoadBalance(aDbc, static_cast<acp_uint32_t>(sValue));
      return 0;
    case ULN_CONN_ATTR_CONNECTION_RETRY_COUNT:
      ulnDbcSetConnectionRetryCount(aDbc, static_cast<acp_uint32_t>(sValue));
      return 0;
    case ULN_CONN_ATTR_CONNECTION_RETRY_DELAY:
      ulnDbcSetConnectionRetryDelay(aDbc, static_cast<acp_uint32_t>(sValue));
      return 0;
    case ULN_CONN_ATTR_SESSION_FAIL_OVER:
      ulnDbcSetSessionFailOver(aDbc, static_cast<acp_uint32_t>(sValue));
      return 0;
    case ULN_CONN_ATTR_HEALTH_CHECK_DURATION:
      ulnDbcSetHealthCheckDuration(aDbc, static_cast<acp_uint32_t>(sValue));
      return 0;
    case ULN_CONN_ATTR_FAILOVER_CALLBACK:
      ulnDbcSetFailOverCallback(aDbc, aValue);
      return 0;
    case ULN_CONN_ATTR_TIME_ZONE:
      return sTimeZone(aFnContext, aDbc, aValue, aLength);
    case ULN_CONN_ATTR_URL:
    case ULN_CONN_ATTR_METADATA_ID:
    case ULN_CONN_ATTR_XA_LOG_DIR:
      return 0;
    default:
      if (sId >= 43 && sId <= 48) {
        return 0;  // accepted and ignored
      }
      // Any other id falls through to the numeric store, which silently skips ids that have no
      // numeric field.
      sStoreNumber(aDbc, sId, sValue);
      return 0;
  }
}

}  // namespace

acp_sint32_t ulnSetConnAttr(ulnFnContext* aFnContext, acp_sint32_t aId, void* aValue, acp_sint32_t aLength) {
  // Ids outside the table are rejected before gUlnConnAttrTable is indexed.
  if (aId < 0 || aId >= ULN_CONN_ATTR_MAX) {
    return ulnError(aFnContext, ulnErrorCode_InvalidAttrOption, aId);
  }
  const ulnConnAttribute* sAttr = &gUlnConnAttrTable[aId];
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  if (sDbc == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnSetConnAttr");
  }
  // The row's checks run before the unsupported list is consulted, so an invalid value fails even
  // for an attribute whose effect would be skipped.
  if (sCheck(aFnContext, sAttr, aValue, aLength) != 0) {
    return -1;
  }
  // When ulnConnAttrArrHasId returns 0 for this id, the call returns success without applying
  // anything.
  if (ulnConnAttrArrHasId(&sDbc->mUnsupportedProperties, aId) == 0) {
    return 0;
  }
  return sApply(aFnContext, sDbc, sAttr, aValue, aLength);
}
