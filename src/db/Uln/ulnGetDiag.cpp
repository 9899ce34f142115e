// The diagnostic readers behind SQLGetDiagRec, SQLError and SQLGetDiagField.
//
// The record reader never waits for a call that runs on the handle in
// another thread: it reads under the header's latch only, which every change
// of the records also takes, so it never sees a record half made. The field
// reader takes the handle's lock as well, since some fields depend on the
// handle's state.
#include <cstring>

#include "ulnDbc.h"
#include "ulnDesc.h"
#include "ulnDiagnostic.h"
#include "ulnStmt.h"

#define ULN_SOURCE "src/ul/uln/ulnGetDiag"

namespace {

// Holds the object's diagnostic-header latch for the whole scope, so a record found by number
// stays in place while its fields are copied and, for the removing read, while it is unlinked.
// Copying is deleted so the latch is released exactly once.
class sLatchGuard {
 public:
  explicit sLatchGuard(ulnObject* aObject) : mLatch(aObject->mDiagHeader.mLatch) { (void)acpThrMutexLock(mLatch); }
  ~sLatchGuard() { (void)acpThrMutexUnlock(mLatch); }
  sLatchGuard(const sLatchGuard&) = delete;
  sLatchGuard& operator=(const sLatchGuard&) = delete;

 private:
  acp_thr_mutex_t* mLatch;
};

// The object to read for a handle, or NULL for an invalid handle: a
// connection stands for the XA connection it is switched to, a statement
// running sub-statements for its current one.
ulnObject* sResolve(acp_sint16_t aHandleType, ulnObject* aObject) {
  // The range check comes first, so the cast to unsigned for ulnObjectIsHandleOf only ever sees a
  // type from SQL_HANDLE_ENV to SQL_HANDLE_DESC. A handle of another kind than claimed gives NULL,
  // which both public readers turn into SQL_INVALID_HANDLE.
  if (aHandleType < SQL_HANDLE_ENV || aHandleType > SQL_HANDLE_DESC ||
      ulnObjectIsHandleOf(aObject, static_cast<acp_uint32_t>(aHandleType)) == ACP_FALSE) {
    return nullptr;
  }
  switch (aHandleType) {
    case SQL_HANDLE_DBC:
      return &ulnDbcSwitch(reinterpret_cast<ulnDbc*>(aObject))->mObj;
    case SQL_HANDLE_STMT:
      return &ulnStmtGetCurrent(reinterpret_cast<ulnStmt*>(aObject))->mObj;
    case SQL_HANDLE_DESC:
      // A descriptor handle is accepted only when its descriptor type lies strictly between the
      // no-descriptor marker and the maximum.
      return (aObject->mDescType > ULN_DESC_TYPE_NODESC && aObject->mDescType < ULN_DESC_TYPE_MAX) ? aObject
                                                                                                    : nullptr;
    default:
      return aObject;
  }
}

// Copies aText into aBuffer of aBufferLength bytes (terminated, cut to
// aBufferLength - 1 characters): the full length, and whether it was cut.
acp_sint32_t sCopyText(const acp_char_t* aText, acp_char_t* aBuffer, acp_sint32_t aBufferLength, bool* aCut) {
  // The full text length is returned even when the copy is cut, so a caller can size a second
  // buffer. Example: "abcdef" into 4 bytes stores "abc" and a NUL, returns 6 and sets *aCut.
  acp_sint32_t sLength = static_cast<acp_sint32_t>(std::strlen(aText));
  *aCut = false;
  // A null buffer is not counted as cut. A non-null buffer with no room (length 0 or less) is
  // counted as cut, since not even the terminator fits.
  if (aBuffer != nullptr && aBufferLength > 0) {
    acp_sint32_t sCopy = sLength < aBufferLength ? sLength : aBufferLength - 1;
    std::memcpy(aBuffer, aText, static_cast<acp_size_t>(sCopy));
    aBuffer[sCopy] = '\0';
    *aCut = sLength >= aBufferLength;
  } else if (aBuffer != nullptr) {
    *aCut = true;
  }
  return sLength;
}

SQLRETURN sGetDiagRecBody(ulnObject* aObject, acp_sint16_t aRecNumber, acp_char_t* aSqlstate,
                          acp_sint32_t* aNativeError, acp_char_t* aMessageText, acp_sint16_t aBufferLength,
                          acp_sint16_t* aTextLength, acp_bool_t aRemoveAfterGet) {
  // Record numbers start at 1. A buffer length of 0 is allowed: it only reports the length, with
  // SQL_SUCCESS_WITH_INFO through the cut flag.
  if (aRecNumber <= 0 || aBufferLength < 0) {
    return SQL_ERROR;
  }
  // The latch stays held to the end of the function, covering the lookup, the copies and the
  // removal.
  sLatchGuard sGuard(aObject);
  ulnDiagRec* sRec = nullptr;
  // A nonzero result means there is no record with this number, e.g. number 3 when only two exist,
  // and is answered with SQL_NO_DATA.
  if (ulnGetDiagRecFromObject(aObject, &sRec, aRecNumber) != 0) {
    return SQL_NO_DATA;
  }
  if (aSqlstate != nullptr) {
    // Six bytes are copied unconditionally, so the caller's SQLSTATE buffer must hold at least
    // six.
    std::memcpy(aSqlstate, sRec->mSQLSTATE, 6);
  }
  if (aNativeError != nullptr) {
    *aNativeError = sRec->mNativeErrorCode;
  }
  bool sCut = false;
  // The 32-bit length is narrowed to 16 bits for *aTextLength.
  acp_sint32_t sLength = sCopyText(sRec->mMessageText, aMessageText, aBufferLength, &sCut);
  if (aTextLength != nullptr) {
    *aTextLength = static_cast<acp_sint16_t>(sLength);
  }
  // The record is unlinked only after all of its fields were copied, and under the same latch, so
  // no other reader sees it half removed.
  if (aRemoveAfterGet == ACP_TRUE) {
    ulnDiagHeaderRemoveDiagRec(&aObject->mDiagHeader, sRec);
  }
  // Only the message text can be cut; the SQLSTATE and native error are always copied whole.
  return sCut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN sTextField(const acp_char_t* aText, void* aValue, acp_sint16_t aBufferLength, acp_sint16_t* aLength) {
  // Text fields need a positive buffer length; 0 is refused here, unlike the message text path
  // below.
  if (aBufferLength <= 0) {
    return SQL_ERROR;
  }
  bool sCut = false;
  acp_sint32_t sLength = sCopyText(aText, static_cast<acp_char_t*>(aValue), aBufferLength, &sCut);
  if (aLength != nullptr) {
    *aLength = static_cast<acp_sint16_t>(sLength);
  }
  return sCut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// Writes 32 bits whatever aBufferLength says, and reports a length of 4.
SQLRETURN sInt32Field(acp_sint32_t aValue, void* aOut, acp_sint16_t* aLength) {
  *static_cast<acp_sint32_t*>(aOut) = aValue;
  if (aLength != nullptr) {
    *aLength = 4;
  }
  return SQL_SUCCESS;
}

SQLRETURN sGetDiagFieldBody(ulnObject* aObject, acp_sint16_t aRecNumber, acp_sint16_t aField, void* aValue,
                            acp_sint16_t aBufferLength, acp_sint16_t* aLength) {
  // Every field, header or record, is written through aValue, so a null value pointer is refused
  // before any lookup.
  if (aValue == nullptr) {
    return SQL_ERROR;
  }
  bool sIsStmt = ulnObjectGetType(aObject) == ULN_OBJ_TYPE_STMT;
  if (aField == SQL_DIAG_ROW_COUNT) {
    acp_uint16_t sState = ulnObjectGetState(aObject);
    // The row count is read only for a statement whose state is from S4 to S7.
    if (!sIsStmt || sState < ULN_S_S4 || sState > ULN_S_S7) {
      return SQL_ERROR;
    }
  }
  // These three header fields are read only for a statement handle.
  if (!sIsStmt && (aField == SQL_DIAG_DYNAMIC_FUNCTION || aField == SQL_DIAG_DYNAMIC_FUNCTION_CODE ||
                   aField == SQL_DIAG_CURSOR_ROW_COUNT)) {
    return SQL_ERROR;
  }
  acp_sint32_t sClass = 0;
  // The class separates header fields from record fields; an identifier with no class is an error.
  if (ulnDiagGetDiagIdentifierClass(aField, &sClass) != 0) {
    return SQL_ERROR;
  }
  ulnDiagHeader* sHeader = &aObject->mDiagHeader;
  if (sClass == ULN_DIAG_HDR_CLASS) {
    switch (aField) {
      // The return code is the only 16-bit field, so its length is 2.
      case SQL_DIAG_RETURNCODE:
        *static_cast<acp_sint16_t*>(aValue) = ulnDiagGetReturnCode(sHeader);
        if (aLength != nullptr) {
          *aLength = 2;
        }
        return SQL_SUCCESS;
      case SQL_DIAG_NUMBER:
        return sInt32Field(ulnDiagGetNumber(sHeader), aValue, aLength);
      case SQL_DIAG_ROW_COUNT:
        return sInt32Field(static_cast<acp_sint32_t>(ulnDiagGetRowCount(sHeader)), aValue, aLength);
      case SQL_DIAG_DYNAMIC_FUNCTION:
        return sTextField(ulnDiagGetDynamicFunction(sHeader), aValue, aBufferLength, aLength);
      case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
        return sInt32Field(ulnDiagGetDynamicFunctionCode(sHeader), aValue, aLength);
      // Every other header-class identifier lands here and is read as the cursor row count.
      default:  // SQL_DIAG_CURSOR_ROW_COUNT
        return sInt32Field(ulnDiagGetCursorRowCount(sHeader), aValue, aLength);
    }
  }
  // Record fields need a record number from 1 up; header fields ignore it.
  if (aRecNumber <= 0) {
    return SQL_ERROR;
  }
  // The latch is taken only for record fields, after the caller's handle lock.
  sLatchGuard sGuard(aObject);
  ulnDiagRec* sRec = nullptr;
  if (ulnGetDiagRecFromObject(aObject, &sRec, aRecNumber) != 0) {
    return SQL_NO_DATA;
  }
  switch (aField) {
    case SQL_DIAG_SQLSTATE:
      return sTextField(sRec->mSQLSTATE, aValue, aBufferLength, aLength);
    case SQL_DIAG_CLASS_ORIGIN:
      return sTextField(ulnDiagGetClassOrigin(sRec), aValue, aBufferLength, aLength);
    case SQL_DIAG_SUBCLASS_ORIGIN:
      return sTextField(ulnDiagGetSubClassOrigin(sRec), aValue, aBufferLength, aLength);
    case SQL_DIAG_CONNECTION_NAME:
      return sTextField(ulnDiagGetConnectionName(sRec), aValue, aBufferLength, aLength);
    case SQL_DIAG_SERVER_NAME:
      return sTextField(ulnDiagGetServerName(sRec), aValue, aBufferLength, aLength);
    case SQL_DIAG_NATIVE:
      return sInt32Field(sRec->mNativeErrorCode, aValue, aLength);
    case SQL_DIAG_ROW_NUMBER:
      return sInt32Field(sRec->mRowNumber, aValue, aLength);
    case SQL_DIAG_COLUMN_NUMBER:
      return sInt32Field(sRec->mColumnNumber, aValue, aLength);
    // All remaining record fields are read as the message text. A buffer length of 0 is accepted
    // here and yields the full length with SQL_SUCCESS_WITH_INFO.
    default: {  // SQL_DIAG_MESSAGE_TEXT
      if (aBufferLength < 0) {
        return SQL_ERROR;
      }
      bool sCut = false;
      acp_sint32_t sLength = sCopyText(sRec->mMessageText, static_cast<acp_char_t*>(aValue), aBufferLength, &sCut);
      if (aLength != nullptr) {
        *aLength = static_cast<acp_sint16_t>(sLength);
      }
      return sCut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    }
  }
}

}  // namespace

SQLRETURN ulnGetDiagRec(acp_sint16_t aHandleType, ulnObject* aObject, acp_sint16_t aRecNumber,
                        acp_char_t* aSqlstate, acp_sint32_t* aNativeError, acp_char_t* aMessageText,
                        acp_sint16_t aBufferLength, acp_sint16_t* aTextLength, acp_bool_t aRemoveAfterGet,
                        acp_bool_t aNoLock) {
  (void)aNoLock;  // the latch is taken either way; it never waits for a call
  // Resolving first means the body reads the switched XA connection or the current sub-statement,
  // not the handle as passed.
  ulnObject* sObject = sResolve(aHandleType, aObject);
  if (sObject == nullptr) {
    return SQL_INVALID_HANDLE;
  }
  SQLRETURN sRc = sGetDiagRecBody(sObject, aRecNumber, aSqlstate, aNativeError, aMessageText, aBufferLength,
                                  aTextLength, aRemoveAfterGet);
  // On error or no data every output that was given is cleared, so the caller never reads a stale
  // record. The message text is cleared only when its buffer has room for the terminator.
  if (sRc == SQL_ERROR || sRc == SQL_NO_DATA) {
    if (aSqlstate != nullptr) {
      aSqlstate[0] = '\0';
    }
    if (aNativeError != nullptr) {
      *aNativeError = 0;
    }
    if (aMessageText != nullptr && aBufferLength > 0) {
      aMessageText[0] = '\0';
    }
    if (aTextLength != nullptr) {
      *aTextLength = 0;
    }
  }
  return sRc;
}

SQLRETURN ulnGetDiagField(acp_sint16_t aHandleType, ulnObject* aObject, acp_sint16_t aRecNumber,
                          acp_sint16_t aDiagIdentifier, void* aDiagInfo, acp_sint16_t aBufferLength,
                          acp_sint16_t* aStringLength) {
  ulnObject* sObject = sResolve(aHandleType, aObject);
  if (sObject == nullptr) {
    return SQL_INVALID_HANDLE;
  }
  // The handle lock is held around the whole body; for record fields the body then takes the
  // latch, so here the two are always taken in that order.
  ulnLockAcquire(sObject->mLock);
  SQLRETURN sRc = sGetDiagFieldBody(sObject, aRecNumber, aDiagIdentifier, aDiagInfo, aBufferLength, aStringLength);
  ulnLockRelease(sObject->mLock);
  return sRc;
}
