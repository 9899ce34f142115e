// Connection attributes by ODBC number: see ulnConnectAttr.h.
#include "ulnConnectAttr.h"

#include <cstring>

#include "acpPrintf.h"
#include "ulnConnAttribute.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnStateMachine.h"
#include "ulnTraceLog.h"

#define ULN_SOURCE "src/ul/uln/ulnConnectAttr"

namespace {

// The text length a length code gives; -1 for a code that means none.
acp_sint32_t sTextLength(const acp_char_t* aText, acp_sint32_t aLength) {
  // A length of 0 or more is taken as given, so an explicit count wins even when the text holds a
  // terminator earlier.
  if (aLength >= 0) {
    return aLength;
  }
  // Binary lengths are encoded below SQL_LEN_BINARY_ATTR_OFFSET and are checked before the switch,
  // since the named codes all lie between it and 0. With the ODBC offset of -100, a code of -110
  // gives -100 - (-110) = 10 bytes.
  if (aLength < SQL_LEN_BINARY_ATTR_OFFSET) {
    return SQL_LEN_BINARY_ATTR_OFFSET - aLength;
  }
  switch (aLength) {
    case SQL_NTS:
      return static_cast<acp_sint32_t>(std::strlen(aText));
    // Null data counts as an empty text of length 0 rather than as a failure.
    case SQL_NULL_DATA:
      return 0;
    case SQL_IS_POINTER:
      return 8;
    case SQL_IS_SMALLINT:
    case SQL_IS_USMALLINT:
      return 2;
    case SQL_IS_INTEGER:
    case SQL_IS_UINTEGER:
      return 4;
    // An unrecognised negative code returns -1, which ulnSetConnAttrBySQLConstant turns into an
    // invalid-string-length error.
    default:
      return -1;
  }
}

// Always writes four bytes in host order and never sets a length, so integer attributes leave the
// caller's length output untouched.
void sPutInt(void* aBuffer, acp_uint32_t aValue) { std::memcpy(aBuffer, &aValue, sizeof(aValue)); }

// A text into the buffer, cut to fit; "" for a text not set.
void sPutText(void* aBuffer, acp_sint32_t aBufferLength, const acp_char_t* aText, acp_sint32_t* aLengthOut) {
  // An attribute that was never set is returned as an empty text.
  const acp_char_t* sText = aText != nullptr ? aText : "";
  acp_sint32_t sWritten = 0;
  // With a buffer length of 0 or less nothing is written and the reported length is 0.
  if (aBufferLength > 0) {
    acp_char_t* sOut = static_cast<acp_char_t*>(aBuffer);
    acpSnprintf(sOut, static_cast<acp_size_t>(aBufferLength), "%s", sText);
    // The length reported is that of what landed in the buffer, not of the whole value, so a cut
    // text gives no larger length to signal the cut.
    sWritten = static_cast<acp_sint32_t>(std::strlen(sOut));
  }
  if (aLengthOut != nullptr) {
    *aLengthOut = sWritten;
  }
}

bool sLinkIsDead(ulnDbc* aDbc) {
  // A handle that is not connected, or has no link, counts as dead without touching the network.
  if (aDbc->mIsConnected == 0 || aDbc->mLink == nullptr) {
    return true;
  }
  acp_bool_t sClosed = ACP_FALSE;
  // A failed link check is also reported as dead rather than as an error.
  if (cmiCheckLink(aDbc->mLink, &sClosed) != ACI_SUCCESS) {
    return true;
  }
  return sClosed == ACP_TRUE;
}

// The 32-bit value of attribute aSqlAttribute, or false when it has none.
bool sIntegerOf(ulnDbc* aDbc, acp_sint32_t aSqlAttribute, acp_uint32_t* aValue) {
  // Each case copies a stored field, except 1209, which probes the link on every call through
  // sLinkIsDead.
  switch (aSqlAttribute) {
    case 0: *aValue = aDbc->mQueryTimeout; return true;
    case 4: *aValue = aDbc->mAsyncEnable; return true;
    case 101: *aValue = aDbc->mAccessMode; return true;
    case 102: *aValue = aDbc->mAttrAutoCommit; return true;
    case 103: *aValue = aDbc->mLoginTimeout; return true;
    case 108: *aValue = aDbc->mTxnIsolation; return true;
    case 110: *aValue = aDbc->mOdbcCursors; return true;
    case 112: *aValue = aDbc->mPacketSize; return true;
    case 113: *aValue = aDbc->mConnectionTimeout; return true;
    case 114: *aValue = aDbc->mDisconnectBehavior; return true;
    case 200: *aValue = static_cast<acp_uint32_t>(aDbc->mOdbcVersion); return true;
    case 201: *aValue = aDbc->mConnectionPooling; return true;
    case 1209: *aValue = sLinkIsDead(aDbc) ? 1 : 0; return true;
    case 2006: *aValue = aDbc->mExplainPlan; return true;
    case 2007: *aValue = static_cast<acp_uint32_t>(aDbc->mPortNumber); return true;
    case 2009: *aValue = aDbc->mStackSize; return true;
    case 2010: *aValue = aDbc->mOptimizerMode; return true;
    case 2011: *aValue = aDbc->mUtransTimeout; return true;
    case 2012: *aValue = aDbc->mFetchTimeout; return true;
    case 2013: *aValue = aDbc->mIdleTimeout; return true;
    case 2014: *aValue = aDbc->mHeaderDisplayMode; return true;
    // Normalised to 0 or 1, so any nonzero stored value reads back as 1.
    case 2015: *aValue = aDbc->mLongDataCompat != 0 ? 1 : 0; return true;
    case 2028: *aValue = aDbc->mNlsNcharLiteralReplace; return true;
    case 2031: *aValue = aDbc->mNlsCharactersetValidation; return true;
    case 2034: *aValue = aDbc->mLoadBalance; return true;
    case 2035: *aValue = aDbc->mConnectionRetryCount; return true;
    case 2036: *aValue = aDbc->mConnectionRetryDelay; return true;
    case 2037: *aValue = aDbc->mSessionFailover; return true;
    case 2038: *aValue = aDbc->mHealthCheckDuration; return true;
    // Only a stored value of exactly 1 reads as 1; every other value reads as 0.
    case 2041: *aValue = aDbc->mPreferIPv6 == 1 ? 1 : 0; return true;
    case 2042: *aValue = aDbc->mMaxStatementsPerSession; return true;
    case 2043: *aValue = aDbc->mTraceLog; return true;
    case 2044: *aValue = aDbc->mDdlTimeout; return true;
    case 2048: *aValue = aDbc->mLobCacheThreshold; return true;
    case 2049: *aValue = aDbc->mOdbcCompatibility; return true;
    case 2050: *aValue = aDbc->mForceUnlock; return true;
    default: return false;
  }
}

// The text of attribute aSqlAttribute, or false when it has none.
bool sTextOf(ulnDbc* aDbc, acp_sint32_t aSqlAttribute, const acp_char_t** aText) {
  // Each pointer is passed through unchanged, and sPutText turns a null one into an empty text.
  switch (aSqlAttribute) {
    case 2003: *aText = aDbc->mDateFormat; return true;
    case 2005: *aText = aDbc->mNlsUse; return true;
    case 2008: *aText = aDbc->mAppInfo; return true;
    case 2025: *aText = aDbc->mXaName; return true;
    case 2029: *aText = aDbc->mNlsCharacterset; return true;
    case 2030: *aText = aDbc->mNlsNcharCharacterset; return true;
    case 2033: *aText = aDbc->mAlternateServers; return true;
    case 2046: *aText = aDbc->mTimezone; return true;
    default: return false;
  }
}

void sGet(ulnFnContext* aFnContext, ulnDbc* aDbc, acp_sint32_t aSqlAttribute, void* aBuffer,
          acp_sint32_t aBufferLength, acp_sint32_t* aLengthOut) {
  acp_uint32_t sValue = 0;
  const acp_char_t* sText = nullptr;
  // Integer attributes are tried first, then text ones; only attributes in neither table reach the
  // switch below, where each case posts a diagnostic.
  if (sIntegerOf(aDbc, aSqlAttribute, &sValue)) {
    sPutInt(aBuffer, sValue);
    return;
  }
  if (sTextOf(aDbc, aSqlAttribute, &sText)) {
    sPutText(aBuffer, aBufferLength, sText, aLengthOut);
    return;
  }
  switch (aSqlAttribute) {
    // These cases still write their value but also record an OptionValueChanged diagnostic, so the
    // call's outcome comes from the function context rather than a return value.
    case 104:
      sPutInt(aBuffer, aDbc->mTrace);
      (void)ulnError(aFnContext, ulnErrorCode_OptionValueChanged, "SQL_ATTR_TRACE");
      return;
    case 107:
      sPutInt(aBuffer, aDbc->mTranslateOption);
      (void)ulnError(aFnContext, ulnErrorCode_OptionValueChanged, "SQL_ATTR_TRANSLATE_OPTION");
      return;
    case 111:
      sPutInt(aBuffer, static_cast<acp_uint32_t>(aDbc->mQuietMode));
      (void)ulnError(aFnContext, ulnErrorCode_OptionValueChanged, "SQL_ATTR_QUIET_MODE");
      return;
    case 105:
      sPutText(aBuffer, aBufferLength, aDbc->mTraceFile, aLengthOut);
      (void)ulnError(aFnContext, ulnErrorCode_OptionValueChanged, "SQL_ATTR_TRACEFILE");
      return;
    case 106:
      sPutText(aBuffer, aBufferLength, aDbc->mTranslateLib, aLengthOut);
      (void)ulnError(aFnContext, ulnErrorCode_OptionValueChanged, "SQL_ATTR_TRANSLATE_LIB");
      return;
    case 109:
      sPutText(aBuffer, aBufferLength, aDbc->mCurrentCatalog, aLengthOut);
      (void)ulnError(aFnContext, ulnErrorCode_OptionValueChanged, "SQL_ATTR_CURRENT_CATALOG");
      return;
    // Both numbers write nothing to the buffer and only record the diagnostic.
    case 1207:
    case 1208:
      (void)ulnError(aFnContext, ulnErrorCode_OptionValueChanged, "SQL_ATTR_ENLIST_IN_XA");
      return;
    case 10014:
      (void)ulnError(aFnContext, ulnErrorCode_OptionalFeatureNotImplemented);
      return;
    default:
      (void)ulnError(aFnContext, ulnErrorCode_InvalidAttrOption, aSqlAttribute);
      return;
  }
}

}  // namespace

acp_sint32_t ulnSetConnAttrBySQLConstant(ulnFnContext* aFnContext, acp_sint32_t aSqlAttribute, void* aValue,
                                         acp_sint32_t aLength) {
  // ULN_CONN_ATTR_MAX is the not-found result of the lookup, so an unknown number fails here
  // before any table access.
  acp_sint32_t sId = ulnGetConnAttrIDfromSQL_ATTR_ID(aSqlAttribute);
  if (sId == ULN_CONN_ATTR_MAX) {
    return ulnError(aFnContext, ulnErrorCode_InvalidAttrOption, aSqlAttribute);
  }
  acp_sint32_t sType = gUlnConnAttrTable[sId].mAttrType;
  // Non-string attributes go on with the raw pointer and length code, which ulnSetConnAttr
  // interprets.
  if (sType != ULN_CONN_ATTR_TYPE_STRING && sType != ULN_CONN_ATTR_TYPE_UPPERCASE_STRING) {
    return ulnSetConnAttr(aFnContext, sId, aValue, aLength);
  }
  // Only string attributes are rejected for a null value; a null pointer for other types is passed
  // on above.
  if (aValue == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_InvalidNullPointer);
  }
  const acp_char_t* sText = static_cast<const acp_char_t*>(aValue);
  // The length code is decoded here, so ulnSetConnAttrById always receives an explicit
  // non-negative length.
  acp_sint32_t sLength = sTextLength(sText, aLength);
  if (sLength < 0) {
    return ulnError(aFnContext, ulnErrorCode_InvalidStringLength);
  }
  return ulnSetConnAttrById(aFnContext, sId, sText, sLength);
}

SQLRETURN ulnSetConnectAttr(ulnDbc* aDbc, acp_sint32_t aSqlAttribute, void* aValue, acp_sint32_t aLength) {
  ulnDbc* sDbc = ulnDbcSwitch(aDbc);
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_SETCONNECTATTR, ulnObjectOf(sDbc), ULN_OBJ_TYPE_DBC);
  // ulnEnter is given a copy, so the aSqlAttribute passed to the body below stays the caller's
  // value whatever ulnEnter does with it.
  acp_sint32_t sAttribute = aSqlAttribute;
  if (ulnEnter(&sFnContext, &sAttribute) != 0) {
    // A failed entry returns at once, without ulnExit and without a trace line.
    return sFnContext.mSqlReturn;
  }
  acp_sint32_t sResult = ulnSetConnAttrBySQLConstant(&sFnContext, aSqlAttribute, aValue, aLength);
  // Checked before ulnExit, so a body failure is recorded while the function context is still
  // open.
  ulnErrorCheckBodyFailure(&sFnContext, sResult, "ulnSetConnectAttr");
  (void)ulnExit(&sFnContext);
  // Success is judged after ulnExit, so the trace level reflects the final return code, warnings
  // included.
  if (SQL_SUCCEEDED(sFnContext.mSqlReturn)) {
    ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_MID, nullptr, 0, "%-18s| [%2d ptr: %p]", "ulnSetConnectAttr",
                  aSqlAttribute, aValue);
  } else {
    ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| [%2d ptr: %p] fail", "ulnSetConnectAttr",
                  aSqlAttribute, aValue);
  }
  return sFnContext.mSqlReturn;
}

SQLRETURN ulnGetConnectAttr(ulnDbc* aDbc, acp_sint32_t aSqlAttribute, void* aBuffer, acp_sint32_t aBufferLength,
                            acp_sint32_t* aLengthOut) {
  ulnDbc* sDbc = ulnDbcSwitch(aDbc);
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_GETCONNECTATTR, ulnObjectOf(sDbc), ULN_OBJ_TYPE_DBC);
  acp_sint32_t sAttribute = aSqlAttribute;
  if (ulnEnter(&sFnContext, &sAttribute) != 0) {
    return sFnContext.mSqlReturn;
  }
  // A null output buffer is rejected with an invalid-handle diagnostic, and no attribute is read.
  if (aBuffer == nullptr) {
    (void)ulnError(&sFnContext, ulnErrorCode_InvalidHandle);
  } else {
    sGet(&sFnContext, sDbc, aSqlAttribute, aBuffer, aBufferLength, aLengthOut);
  }
  (void)ulnExit(&sFnContext);
  // Unlike the setter, the getter writes no trace line; the result is whatever the diagnostics
  // left in the context.
  return sFnContext.mSqlReturn;
}
