// The descriptor entry operations behind SQLSetDescField, SQLGetDescField
// and SQLGetDescRec: see ulnDesc.h.
#include <cstring>

#include "ulnDataWrite.h"
#include "ulnDbc.h"
#include "ulnDesc.h"

#include "ulnBind.h"
#include "ulnDescribe.h"
#include "ulnError.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"

#define ULN_SOURCE "src/ul/uln/ulnDescField"

namespace {

// The largest SQL_DESC_ARRAY_SIZE that sSetHeaderField accepts on an APD; other descriptor types
// take any 32-bit value.
constexpr acp_uint32_t kMaxApdArraySize = 65535;

// APD and ARD describe application buffers. Their SQL_DESC_TYPE maps through C types, and only
// they store the data, length and indicator pointers.
bool sIsApplicationDesc(const ulnDesc* aDesc) {
  return aDesc->mObj.mDescType == ULN_DESC_TYPE_APD || aDesc->mObj.mDescType == ULN_DESC_TYPE_ARD;
}

// Routes the seven header identifiers to the header handlers. Every other identifier goes to the
// record handlers, which check it themselves.
bool sIsHeaderField(acp_sint16_t aField) {
  switch (aField) {
    case SQL_DESC_ARRAY_SIZE:
    case SQL_DESC_ARRAY_STATUS_PTR:
    case SQL_DESC_BIND_OFFSET_PTR:
    case SQL_DESC_BIND_TYPE:
    case SQL_DESC_ROWS_PROCESSED_PTR:
    case SQL_DESC_COUNT:
    case SQL_DESC_ALLOC_TYPE:
      return true;
    default:
      return false;
  }
}

// Record fields that set descriptor field accepts without storing.
bool sIsAcceptedNotStored(acp_sint16_t aField) {
  // Set calls for these identifiers return success and change nothing, so a later read shows none
  // of what was set through them.
  return aField == SQL_DESC_CONCISE_TYPE || aField == SQL_DESC_DISPLAY_SIZE || (aField >= 8 && aField <= 18) ||
         aField == SQL_DESC_BASE_COLUMN_NAME || aField == SQL_DESC_BASE_TABLE_NAME ||
         (aField >= 26 && aField <= 29) || aField == 32 || aField == 33 || aField == 35 ||
         aField == SQL_DESC_LENGTH || aField == SQL_DESC_DATETIME_INTERVAL_CODE || aField == SQL_DESC_NULLABLE ||
         (aField >= 1011 && aField <= 1013);
}

// The checks shared by the two readers: the parent, the IRD of a closed
// cursor and a record number above the highest. SQL_SUCCESS to go on.
SQLRETURN sReaderChecks(ulnFnContext* aFnContext, ulnDesc* aDesc, acp_sint16_t aRecNumber) {
  // The parent check runs first, so a bad parent yields SQL_INVALID_HANDLE before any SQL_NO_DATA.
  acp_uint32_t sParentType = ulnObjectGetType(aDesc->mParentObject);
  if (sParentType != ULN_OBJ_TYPE_DBC && sParentType != ULN_OBJ_TYPE_STMT) {
    (void)ulnError(aFnContext, ulnErrorCode_InvalidHandle);
    return SQL_INVALID_HANDLE;
  }
  // The IRD of a statement whose cursor is closed reports SQL_NO_DATA for every field, header
  // fields included.
  if (aDesc->mObj.mDescType == ULN_DESC_TYPE_IRD && aDesc->mStmt != nullptr &&
      ulnStmtIsCursorOpen(aDesc->mStmt) == ACP_FALSE) {
    return SQL_NO_DATA;
  }
  // Both sides promote to int, so a negative record number passes this check and is left to the
  // field handlers.
  if (aRecNumber > aDesc->mHighestRecordNumber) {
    return SQL_NO_DATA;
  }
  return SQL_SUCCESS;
}

// Returns 0 when no connection is found for the parent; otherwise the connection's setting, which
// the LOB type map uses.
acp_uint32_t sLongDataCompat(ulnDesc* aDesc) {
  ulnDbc* sDbc = ulnObjectGetDbc(aDesc->mParentObject);
  return sDbc != nullptr ? sDbc->mLongDataCompat : 0;
}

// These write the caller's buffer at the width the field needs. sPut16 cuts the value to 16 bits,
// so 70000 would arrive as 4464.
void sPut16(void* aValue, acp_sint32_t aNumber) { *static_cast<acp_sint16_t*>(aValue) = static_cast<acp_sint16_t>(aNumber); }
void sPut32(void* aValue, acp_sint32_t aNumber) { *static_cast<acp_sint32_t*>(aValue) = aNumber; }
void sPutPtr(void* aValue, const void* aPointer) { *static_cast<const void**>(aValue) = aPointer; }

// The value travels in the pointer itself and is cut to 32 bits. Only the array size and bind type
// are stored. SQL_DESC_COUNT on an IRD and SQL_DESC_ALLOC_TYPE on any descriptor fail as
// read-only. The other header fields succeed with no effect, and a failure returns ulnError's
// result.
acp_sint32_t sSetHeaderField(ulnFnContext* aFnContext, ulnDesc* aDesc, acp_sint16_t aField, void* aValuePtr) {
  acp_uint32_t sValue = static_cast<acp_uint32_t>(reinterpret_cast<acp_ulong_t>(aValuePtr));
  switch (aField) {
    case SQL_DESC_ARRAY_SIZE:
      // For example, 70000 on an APD is refused, while 70000 on an ARD is stored.
      if (aDesc->mObj.mDescType == ULN_DESC_TYPE_APD && sValue > kMaxApdArraySize) {
        return ulnError(aFnContext, ulnErrorCode_InvalidArraySize);
      }
      aDesc->mArraySize = sValue;
      return 0;
    case SQL_DESC_BIND_TYPE:
      aDesc->mBindType = sValue;
      return 0;
    case SQL_DESC_COUNT:
      if (aDesc->mObj.mDescType == ULN_DESC_TYPE_IRD) {
        return ulnError(aFnContext, ulnErrorCode_ReadOnlyAttribute, static_cast<acp_sint32_t>(aField));
      }
      return 0;
    case SQL_DESC_ALLOC_TYPE:
      return ulnError(aFnContext, ulnErrorCode_ReadOnlyAttribute, static_cast<acp_sint32_t>(aField));
    default:  // the pointers are set through the statement attributes
      return 0;
  }
}

// The record aRecNumber, made on a statement's descriptor when missing.
acp_sint32_t sRecordForSet(ulnFnContext* aFnContext, ulnDesc* aDesc, acp_sint16_t aRecNumber, ulnDescRec** aRec) {
  *aRec = aRecNumber >= 0 ? ulnDescGetDescRec(aDesc, static_cast<acp_uint16_t>(aRecNumber)) : nullptr;
  if (*aRec != nullptr) {
    return 0;
  }
  // Only a statement-owned descriptor creates missing records. An application descriptor, or a
  // negative number, is an invalid descriptor index. The new record takes aRecNumber as its index,
  // so setting record 120 grows the array as ulnDescAddDescRec does.
  if (aDesc->mStmt == nullptr || aRecNumber < 0) {
    return ulnError(aFnContext, ulnErrorCode_InvalidDescIndex, static_cast<acp_sint32_t>(aRecNumber));
  }
  ulnDescRec* sRec = nullptr;
  if (ulnDescRecCreate(aDesc, &sRec) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnSetDescRecordField");
  }
  (void)ulnDescRecInitialize(aDesc, sRec, static_cast<acp_uint16_t>(aRecNumber));
  // If linking fails, the created record stays unlinked in descriptor memory until the next roll
  // back.
  if (ulnDescAddDescRec(aDesc, sRec) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnSetDescRecordField");
  }
  *aRec = sRec;
  return 0;
}

// Only an IPD owned by a statement has its metadata rebuilt, and a type change also lets the
// statement readjust its bind information. Other descriptors keep only the fields the caller
// stored.
void sRebuildIpd(ulnDesc* aDesc, ulnDescRec* aRec, acp_sint16_t aField, acp_sint64_t aValue) {
  if (aDesc->mObj.mDescType == ULN_DESC_TYPE_IPD && aDesc->mStmt != nullptr) {
    ulnMetaBuild4IpdByStmt(aDesc->mStmt, aRec->mIndex, aField, aValue);
    if (aField == SQL_DESC_TYPE) {
      (void)ulnBindAdjustStmtInfo(aDesc->mStmt);
    }
  }
}

// Finds or creates the record before looking at the field. So on a statement descriptor, even an
// ignored or rejected field can leave a new record behind.
acp_sint32_t sSetRecordField(ulnFnContext* aFnContext, ulnDesc* aDesc, acp_sint16_t aRecNumber,
                             acp_sint16_t aField, void* aValuePtr) {
  ulnDescRec* sRec = nullptr;
  if (sRecordForSet(aFnContext, aDesc, aRecNumber, &sRec) != 0) {
    return -1;
  }
  acp_sint32_t sValue = static_cast<acp_sint32_t>(reinterpret_cast<acp_ulong_t>(aValuePtr));
  switch (aField) {
    case SQL_DESC_TYPE:
      // Application descriptors map the value to a C type, and IPD and IRD map it to a SQL type. A
      // MAX result from either map is refused, with nothing stored.
      if (sIsApplicationDesc(aDesc)) {
        acp_uint32_t sCType = ulnTypeMap_SQLC_CTYPE(static_cast<acp_sint16_t>(sValue));
        if (sCType == ULN_CTYPE_MAX) {
          return ulnError(aFnContext, ulnErrorCode_InvalidAppBufferType, sValue);
        }
        sRec->mMeta.mCTYPE = sCType;
      } else {
        acp_uint32_t sMType = ulnTypeMap_SQL_MTYPE(static_cast<acp_sint16_t>(sValue));
        if (sMType == ULN_MTYPE_MAX) {
          return ulnError(aFnContext, ulnErrorCode_InvalidSqlType, sValue);
        }
        sRec->mMeta.mMTYPE = sMType;
        sRebuildIpd(aDesc, sRec, aField, sValue);
      }
      return 0;
    case SQL_DESC_PRECISION:
      // Setting the precision resets the record's bind type on every descriptor type, as setting
      // the data pointer does on application descriptors.
      ulnBindInfoSetType(&sRec->mBindInfo, ULN_MTYPE_MAX);
      sRec->mMeta.mPrecision = static_cast<acp_sint16_t>(sValue);
      sRebuildIpd(aDesc, sRec, aField, sValue);
      return 0;
    case SQL_DESC_SCALE:
      sRec->mMeta.mScale = static_cast<acp_sint16_t>(sValue);
      sRebuildIpd(aDesc, sRec, aField, sValue);
      return 0;
    case SQL_DESC_OCTET_LENGTH_PTR:
      // Pointer fields are stored only on application descriptors. On an IPD or IRD the call
      // succeeds and the record is unchanged.
      if (sIsApplicationDesc(aDesc)) {
        sRec->mOctetLengthPtr = static_cast<acp_sint32_t*>(aValuePtr);
      }
      return 0;
    case SQL_DESC_INDICATOR_PTR:
      if (sIsApplicationDesc(aDesc)) {
        sRec->mIndicatorPtr = static_cast<acp_sint32_t*>(aValuePtr);
      }
      return 0;
    case SQL_DESC_DATA_PTR:
      if (sIsApplicationDesc(aDesc)) {
        ulnBindInfoSetType(&sRec->mBindInfo, ULN_MTYPE_MAX);
        sRec->mDataPtr = aValuePtr;
      }
      return 0;
    default:
      // Any other identifier fails with the memory management error and an empty text.
      if (sIsAcceptedNotStored(aField)) {
        return 0;
      }
      return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "");
  }
}

// Header fields can be read only with record number 0; any other number is an invalid descriptor
// index. Widths differ: array size and bind type are 32-bit, count and alloc type 16-bit, and the
// three pointers pointer-sized.
acp_sint32_t sGetHeaderField(ulnFnContext* aFnContext, ulnDesc* aDesc, acp_sint16_t aRecNumber, acp_sint16_t aField,
                             void* aValuePtr) {
  if (aRecNumber != 0) {
    return ulnError(aFnContext, ulnErrorCode_InvalidDescIndex, static_cast<acp_sint32_t>(aRecNumber));
  }
  switch (aField) {
    case SQL_DESC_ARRAY_SIZE:
      sPut32(aValuePtr, static_cast<acp_sint32_t>(aDesc->mArraySize));
      break;
    case SQL_DESC_ARRAY_STATUS_PTR:
      sPutPtr(aValuePtr, aDesc->mArrayStatusPtr);
      break;
    case SQL_DESC_BIND_OFFSET_PTR:
      sPutPtr(aValuePtr, aDesc->mBindOffsetPtr);
      break;
    case SQL_DESC_ROWS_PROCESSED_PTR:
      sPutPtr(aValuePtr, aDesc->mRowsProcessedPtr);
      break;
    case SQL_DESC_BIND_TYPE:
      sPut32(aValuePtr, static_cast<acp_sint32_t>(aDesc->mBindType));
      break;
    case SQL_DESC_COUNT:
      sPut16(aValuePtr, aDesc->mHighestRecordNumber);
      break;
    default:  // SQL_DESC_ALLOC_TYPE
      sPut16(aValuePtr, static_cast<acp_sint32_t>(aDesc->mAllocType));
      break;
  }
  return 0;
}

// The length comes back as 16 bits and is widened into the caller's 32-bit length. A NULL length
// pointer only skips that write, not the copy.
acp_sint32_t sGetText(ulnFnContext* aFnContext, const acp_char_t* aText, void* aValuePtr, acp_sint32_t aBufferLength,
                      acp_sint32_t* aStringLengthPtr) {
  acp_sint16_t sLength = 0;
  acp_sint32_t sResult = ulnDataWriteStringToUserBuffer(aFnContext, aText, -1, static_cast<acp_char_t*>(aValuePtr),
                                                        aBufferLength, &sLength);
  if (aStringLengthPtr != nullptr) {
    *aStringLengthPtr = sLength;
  }
  return sResult;
}

// Record fields need a record number of 1 or more that holds a record, so the bookmark record 0 is
// an invalid index here. Numeric and pointer fields return from inside the switch; text fields
// break out to a shared buffer-length check and copy.
acp_sint32_t sGetRecordField(ulnFnContext* aFnContext, ulnDesc* aDesc, acp_sint16_t aRecNumber, acp_sint16_t aField,
                             void* aValuePtr, acp_sint32_t aBufferLength, acp_sint32_t* aStringLengthPtr) {
  ulnDescRec* sRec = aRecNumber >= 1 ? ulnDescGetDescRec(aDesc, static_cast<acp_uint16_t>(aRecNumber)) : nullptr;
  if (sRec == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_InvalidDescIndex, static_cast<acp_sint32_t>(aRecNumber));
  }
  const acp_char_t* sText = nullptr;
  switch (aField) {
    case SQL_DESC_CONCISE_TYPE:
      // SQL_DESC_CONCISE_TYPE and SQL_DESC_TYPE both go through the LOB type map with the
      // connection's setting, so the type reported can differ from the one stored.
      sPut16(aValuePtr, ulnTypeMap_LOB_SQLTYPE(sRec->mMeta.mConciseType, sLongDataCompat(aDesc)));
      return 0;
    case SQL_DESC_DISPLAY_SIZE:
      sPut32(aValuePtr, sRec->mDisplaySize);
      return 0;
    case SQL_DESC_UNSIGNED:
      sPut16(aValuePtr, sRec->mUnsigned);
      return 0;
    case SQL_DESC_SEARCHABLE:
      sPut16(aValuePtr, sRec->mSearchable);
      return 0;
    case SQL_DESC_FIXED_PREC_SCALE:
      sPut16(aValuePtr, sRec->mMeta.mFixedPrecScale);
      return 0;
    case SQL_DESC_UPDATABLE:
      // Always reports unknown, whatever the record holds.
      sPut16(aValuePtr, SQL_ATTR_READWRITE_UNKNOWN);
      return 0;
    // These four fields are refused as not implemented.
    case SQL_DESC_AUTO_UNIQUE_VALUE:
    case SQL_DESC_CASE_SENSITIVE:
    case SQL_DESC_NUM_PREC_RADIX:
    case SQL_DESC_ROWVER:
      return ulnError(aFnContext, ulnErrorCode_OptionalFeatureNotImplemented);
    // Both type-name fields read the same string, and SQL_DESC_LABEL and SQL_DESC_NAME likewise
    // share the display name.
    case SQL_DESC_TYPE_NAME:
    case SQL_DESC_LOCAL_TYPE_NAME:
      sText = sRec->mTypeName;
      break;
    case SQL_DESC_TABLE_NAME:
      sText = sRec->mTableName;
      break;
    case SQL_DESC_SCHEMA_NAME:
      sText = sRec->mSchemaName;
      break;
    case SQL_DESC_CATALOG_NAME:
      sText = sRec->mCatalogName;
      break;
    case SQL_DESC_LABEL:
    case SQL_DESC_NAME:
      sText = sRec->mDisplayName;
      break;
    case SQL_DESC_BASE_COLUMN_NAME:
      sText = sRec->mBaseColumnName;
      break;
    case SQL_DESC_BASE_TABLE_NAME:
      sText = sRec->mBaseTableName;
      break;
    case SQL_DESC_LITERAL_PREFIX:
      sText = sRec->mLiteralPrefix;
      break;
    case SQL_DESC_LITERAL_SUFFIX:
      sText = sRec->mLiteralSuffix;
      break;
    case SQL_DESC_DATETIME_INTERVAL_PRECISION:
      sPut32(aValuePtr, sRec->mMeta.mPrecision);
      return 0;
    case SQL_DESC_PARAMETER_TYPE:
      // A value of 4 reads as input, like 1. A value outside 0 to 4 writes nothing but still
      // succeeds.
      switch (sRec->mParamInOut) {
        case 0: sPut16(aValuePtr, SQL_PARAM_TYPE_UNKNOWN); break;
        case 1: case 4: sPut16(aValuePtr, SQL_PARAM_INPUT); break;
        case 2: sPut16(aValuePtr, SQL_PARAM_INPUT_OUTPUT); break;
        case 3: sPut16(aValuePtr, SQL_PARAM_OUTPUT); break;
        default: break;
      }
      return 0;
    case SQL_DESC_TYPE:
      sPut16(aValuePtr, ulnTypeMap_LOB_SQLTYPE(sRec->mMeta.mOdbcType, sLongDataCompat(aDesc)));
      return 0;
    case SQL_DESC_LENGTH:
      sPut32(aValuePtr, static_cast<acp_sint32_t>(sRec->mMeta.mLength));
      return 0;
    case SQL_DESC_OCTET_LENGTH:
      sPut32(aValuePtr, sRec->mMeta.mOctetLength);
      return 0;
    case SQL_DESC_OCTET_LENGTH_PTR:
      sPutPtr(aValuePtr, sRec->mOctetLengthPtr);
      return 0;
    case SQL_DESC_INDICATOR_PTR:
      sPutPtr(aValuePtr, sRec->mIndicatorPtr);
      return 0;
    case SQL_DESC_DATA_PTR:
      sPutPtr(aValuePtr, sRec->mDataPtr);
      return 0;
    case SQL_DESC_PRECISION:
      sPut16(aValuePtr, sRec->mMeta.mPrecision);
      return 0;
    case SQL_DESC_SCALE:
      sPut16(aValuePtr, sRec->mMeta.mScale);
      return 0;
    case SQL_DESC_DATETIME_INTERVAL_CODE:
      sPut16(aValuePtr, sRec->mMeta.mDatetimeIntCode);
      return 0;
    case SQL_DESC_NULLABLE:
      sPut16(aValuePtr, sRec->mMeta.mNullable);
      return 0;
    case SQL_DESC_UNNAMED:
      sPut16(aValuePtr, sRec->mUnnamed);
      return 0;
    default:
      return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnGetDescRecordField");
  }
  // A negative buffer length is refused only for text fields, and only after the record and field
  // checks.
  if (aBufferLength < 0) {
    return ulnError(aFnContext, ulnErrorCode_InvalidBufferLength, aBufferLength);
  }
  return sGetText(aFnContext, sText, aValuePtr, aBufferLength, aStringLengthPtr);
}

// Enters the gate for a descriptor call: a descriptor type outside 1..4 is
// an invalid handle. 0 to go on.
acp_sint32_t sEnter(ulnFnContext* aFnContext, ulnDesc* aDesc, acp_uint32_t aFuncId) {
  ulnInitializeFnContext(aFnContext, aFuncId, ulnObjectOf(aDesc), ULN_OBJ_TYPE_DESC);
  if (ulnEnter(aFnContext, nullptr) != 0) {
    return -1;
  }
  // When this check fails, the gate is exited here, so callers just return mSqlReturn. A failed
  // ulnEnter returns without calling ulnExit.
  if (aDesc->mObj.mDescType <= ULN_DESC_TYPE_NODESC || aDesc->mObj.mDescType >= ULN_DESC_TYPE_MAX) {
    (void)ulnError(aFnContext, ulnErrorCode_InvalidHandle);
    (void)ulnExit(aFnContext);
    return -1;
  }
  return 0;
}

}  // namespace

// Helper results are ignored because ulnError records errors in sFnContext, and they come back
// through mSqlReturn after ulnExit. The record number plays no part for header fields.
SQLRETURN ulnSetDescField(ulnDesc* aDesc, acp_sint16_t aRecNumber, acp_sint16_t aFieldIdentifier, void* aValuePtr,
                          acp_sint32_t aBufferLength) {
  (void)aBufferLength;
  ulnFnContext sFnContext;
  if (sEnter(&sFnContext, aDesc, ULN_FID_SETDESCFIELD) != 0) {
    return sFnContext.mSqlReturn;
  }
  if (sIsHeaderField(aFieldIdentifier)) {
    (void)sSetHeaderField(&sFnContext, aDesc, aFieldIdentifier, aValuePtr);
  } else {
    (void)sSetRecordField(&sFnContext, aDesc, aRecNumber, aFieldIdentifier, aValuePtr);
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

// The checks run in a set order: the reader checks, then a NULL value pointer, then the field
// itself. A reader-check result such as SQL_NO_DATA is placed in mSqlReturn directly, with no
// diagnostic added.
SQLRETURN ulnGetDescField(ulnDesc* aDesc, acp_sint16_t aRecNumber, acp_sint16_t aFieldIdentifier, void* aValuePtr,
                          acp_sint32_t aBufferLength, acp_sint32_t* aStringLengthPtr) {
  ulnFnContext sFnContext;
  if (sEnter(&sFnContext, aDesc, ULN_FID_SETDESCFIELD) != 0) {
    return sFnContext.mSqlReturn;
  }
  SQLRETURN sCheck = sReaderChecks(&sFnContext, aDesc, aRecNumber);
  if (sCheck != SQL_SUCCESS) {
    sFnContext.mSqlReturn = sCheck;
  } else if (aValuePtr == nullptr) {
    (void)ulnError(&sFnContext, ulnErrorCode_InvalidNullPointer);
  } else if (sIsHeaderField(aFieldIdentifier)) {
    (void)sGetHeaderField(&sFnContext, aDesc, aRecNumber, aFieldIdentifier, aValuePtr);
  } else {
    (void)sGetRecordField(&sFnContext, aDesc, aRecNumber, aFieldIdentifier, aValuePtr, aBufferLength,
                          aStringLengthPtr);
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

// Only the display name is copied as text. Each of the other outputs is written only when its
// pointer is given.
SQLRETURN ulnGetDescRec(ulnDesc* aDesc, acp_sint16_t aRecNumber, acp_char_t* aName, acp_sint16_t aBufferLength,
                        acp_sint16_t* aStringLengthPtr, acp_sint16_t* aTypePtr, acp_sint16_t* aSubTypePtr,
                        acp_sint32_t* aLengthPtr, acp_sint16_t* aPrecisionPtr, acp_sint16_t* aScalePtr,
                        acp_sint16_t* aNullablePtr) {
  ulnFnContext sFnContext;
  if (sEnter(&sFnContext, aDesc, ULN_FID_GETDESCREC) != 0) {
    return sFnContext.mSqlReturn;
  }
  SQLRETURN sCheck = sReaderChecks(&sFnContext, aDesc, aRecNumber);
  ulnDescRec* sRec = nullptr;
  if (sCheck != SQL_SUCCESS) {
    // The record number must be at least 1 here, so the bookmark record cannot be described.
    sFnContext.mSqlReturn = sCheck;
  } else if (aRecNumber < 1) {
    (void)ulnError(&sFnContext, ulnErrorCode_InvalidDescIndex, static_cast<acp_sint32_t>(aRecNumber));
  } else if ((sRec = ulnDescGetDescRec(aDesc, static_cast<acp_uint16_t>(aRecNumber))) == nullptr) {
    (void)ulnError(&sFnContext, ulnErrorCode_MemoryManagementError, "ulnColAttribute2");
  } else if (aName != nullptr && aBufferLength < 0) {
    (void)ulnError(&sFnContext, ulnErrorCode_InvalidBufferLength, static_cast<acp_sint32_t>(aBufferLength));
  } else {
    (void)ulnDataWriteStringToUserBuffer(&sFnContext, sRec->mDisplayName, -1, aName, aBufferLength,
                                         aStringLengthPtr);
    acp_sint16_t sType = ulnTypeMap_LOB_SQLTYPE(sRec->mMeta.mOdbcType, sLongDataCompat(aDesc));
    if (aTypePtr != nullptr) {
      *aTypePtr = sType;
    }
    // The subtype is the datetime interval code only when aTypePtr is also given and the type is
    // SQL_DATETIME or SQL_INTERVAL; otherwise it is 0.
    if (aSubTypePtr != nullptr) {
      *aSubTypePtr =
          (aTypePtr != nullptr && (sType == SQL_DATETIME || sType == SQL_INTERVAL)) ? sRec->mMeta.mDatetimeIntCode : 0;
    }
    // The length output is the octet length, not the length field.
    if (aLengthPtr != nullptr) {
      *aLengthPtr = sRec->mMeta.mOctetLength;
    }
    if (aPrecisionPtr != nullptr) {
      *aPrecisionPtr = sRec->mMeta.mPrecision;
    }
    if (aScalePtr != nullptr) {
      *aScalePtr = sRec->mMeta.mScale;
    }
    if (aNullablePtr != nullptr) {
      *aNullablePtr = sRec->mMeta.mNullable;
    }
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}
