// The application's LOB calls and file binding: see ulnLob.h.
#include "ulnBind.h"
#include "ulnCommunication.h"
#include "ulnDbc.h"
#include "ulnDesc.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnLob.h"
#include "ulnLobBuffer.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"
#include "ulnTypes.h"

namespace {

// The locator C types select the LOB MTYPE in sLocatorMTYPE. kSqlBlob and kSqlClob are also the
// SQL types named in the 07006 error. kSqlCFile is the C type that file bindings pass to the bind
// bodies and name in their type error.
constexpr acp_sint16_t kBlobLocator = 31;  // SQL_C_BLOB_LOCATOR
constexpr acp_sint16_t kClobLocator = 41;  // SQL_C_CLOB_LOCATOR
constexpr acp_sint16_t kSqlBlob = 30;
constexpr acp_sint16_t kSqlClob = 40;
constexpr acp_sint16_t kSqlBinary = -2;
constexpr acp_sint16_t kSqlCFile = 15;
// ulnFreeLob compares this with the connection's mConnType to decide whether the protocol context
// is finalized.
constexpr acp_sint32_t kConnTypeIpc = 3;
constexpr acp_sint16_t kCWchar = -8;  // SQL_C_WCHAR

// The LOB MTYPE of a locator C type, or 0 after posting HY003.
acp_uint32_t sLocatorMTYPE(ulnFnContext* aFnContext, acp_sint16_t aLocatorCType) {
  // Only the two locator C types are accepted. Callers treat a result of 0 as an error that is
  // already posted, and they return -1 without posting another.
  if (aLocatorCType == kBlobLocator) return ULN_MTYPE_BLOB_LOCATOR;
  if (aLocatorCType == kClobLocator) return ULN_MTYPE_CLOB_LOCATOR;
  (void)ulnError(aFnContext, ulnErrorCode_InvalidAppBufferType, static_cast<acp_sint32_t>(aLocatorCType));
  return 0;
}

// The buffer type of a target or source C type, or ULN_CTYPE_MAX after
// posting 07006.
acp_uint32_t sBufferCTYPE(ulnFnContext* aFnContext, acp_sint16_t aCType, acp_uint32_t aMTYPE) {
  // Only binary, char and wide char buffers are accepted here, so a file C type is refused. The
  // error names BLOB as the SQL type for a BLOB locator and CLOB for any other MTYPE.
  switch (aCType) {
    case SQL_C_BINARY: return ULN_CTYPE_BINARY;
    case SQL_C_CHAR: return ULN_CTYPE_CHAR;
    case kCWchar: return ULN_CTYPE_WCHAR;
    default:
      (void)ulnError(aFnContext, ulnErrorCode_RestrictedDataTypeCTypeSqlType, static_cast<acp_sint32_t>(aCType),
                     static_cast<acp_sint32_t>(aMTYPE == ULN_MTYPE_BLOB_LOCATOR ? kSqlBlob : kSqlClob));
      return ULN_CTYPE_MAX;
  }
}

// A LOB object for one call: the locator set, opened at once.
void sTransientLob(ulnFnContext* aFnContext, ulnLob* aLob, acp_uint32_t aMTYPE, acp_uint64_t aLocator) {
  (void)ulnLobInitialize(aLob, aMTYPE);
  (void)aLob->mOp->mSetLocator(aFnContext, nullptr, aLob, aLocator);
  // The LOB is marked opened directly, with no exchange of its own. The operations called next
  // then accept it, including the opened-state checks in the data-out paths.
  aLob->mState = ULN_LOB_ST_OPENED;
}

// Runs aWork between entry, protocol context and exit.
template <typename F>
SQLRETURN sCall(ulnStmt* aStmt, acp_uint32_t aFuncID, bool aFinalize, F aWork) {
  // A bad handle returns SQL_INVALID_HANDLE before any function context is built.
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, aFuncID, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  // When entry fails, neither the protocol context nor exit is touched, and the SQLRETURN already
  // set on the context is returned.
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  // The protocol context belongs to the parent connection, so all statements of that connection
  // share it.
  ulnPtContext* sPt = &aStmt->mParentDbc->mPtContext;
  (void)ulnInitializeProtocolContext(&sFnContext, sPt);
  (void)aWork(&sFnContext, sPt);
  // Only ulnFreeLob, on a connection that is not IPC, skips finalizing. Its request is then left
  // in the write block.
  if (aFinalize) {
    (void)ulnFinalizeProtocolContext(&sFnContext, sPt);
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

}  // namespace

SQLRETURN ulnGetLobLength(ulnStmt* aStmt, acp_uint64_t aLocator, acp_sint16_t aLocatorCType, acp_uint32_t* aLength) {
  // The checks run before any protocol work, in this order: the locator type, then the output
  // pointer. Only after both pass is ulnLobGetSize called.
  return sCall(aStmt, ULN_FID_GETLOBLENGTH, true, [&](ulnFnContext* aFn, ulnPtContext* aPt) {
    if (aLocatorCType != kBlobLocator && aLocatorCType != kClobLocator) {
      return ulnError(aFn, ulnErrorCode_InvalidAppBufferType, static_cast<acp_sint32_t>(aLocatorCType));
    }
    if (aLength == nullptr) {
      return ulnError(aFn, ulnErrorCode_InvalidNullPointer);
    }
    return ulnLobGetSize(aFn, aPt, aLocator, aLength);
  });
}

SQLRETURN ulnGetLob(ulnStmt* aStmt, acp_sint16_t aLocatorCType, acp_uint64_t aLocator, acp_uint32_t aOffset,
                    acp_uint32_t aSize, acp_sint16_t aTargetCType, void* aBuffer, acp_uint32_t aBufferSize,
                    acp_uint32_t* aLength) {
  // The checks run in this order: buffer pointer, locator type, target C type. Then a transient
  // LOB and a buffer over the caller's bytes are built, and mGetData reads aSize from aOffset into
  // it.
  return sCall(aStmt, ULN_FID_GETLOB, true, [&](ulnFnContext* aFn, ulnPtContext* aPt) {
    if (aBuffer == nullptr) {
      return ulnError(aFn, ulnErrorCode_InvalidNullPointer);
    }
    const acp_uint32_t sMTYPE = sLocatorMTYPE(aFn, aLocatorCType);
    if (sMTYPE == 0) {
      return -1;
    }
    const acp_uint32_t sCTYPE = sBufferCTYPE(aFn, aTargetCType, sMTYPE);
    if (sCTYPE == ULN_CTYPE_MAX) {
      return -1;
    }
    ulnLob sLob;
    sTransientLob(aFn, &sLob, sMTYPE, aLocator);
    ulnDbc* sDbc = aStmt->mParentDbc;
    ulnLobBuffer sBuffer;
    (void)ulnLobBufferInitialize(&sBuffer, sDbc, sLob.mType, sCTYPE, static_cast<acp_uint8_t*>(aBuffer),
                                 aBufferSize);
    // Prepare must come before mGetData. If either fails, mFinalize is not called.
    if (sBuffer.mOp->mPrepare(aFn, &sBuffer) != 0 ||
        sLob.mOp->mGetData(aFn, aPt, &sLob, &sBuffer, aOffset, aSize) != 0) {
      return -1;
    }
    // A CLOB read through a converting buffer reports the output bytes written, because these can
    // differ from the source bytes read. For example, three single-byte characters read as WCHAR
    // report 6, not 3. Every other case reports mSizeRetrieved, including a CHAR read that became
    // BINARY because the charsets match.
    if (aLength != nullptr) {
      const bool sConverted = sLob.mType == ULN_LOB_TYPE_CLOB && sBuffer.mType != ULN_LOB_BUFFER_BINARY;
      *aLength = sConverted ? sBuffer.mWriteOffset : sLob.mSizeRetrieved;
    }
    // The result is that of mFinalize. For memory buffers, mFinalize also clears the conversion
    // counters.
    return sBuffer.mOp->mFinalize(aFn, &sBuffer);
  });
}

// The checks mirror ulnGetLob. mUpdate then replaces aReplacedLength bytes at aOffset with the
// buffer's contents.
SQLRETURN ulnPutLob(ulnStmt* aStmt, acp_sint16_t aLocatorCType, acp_uint64_t aLocator, acp_uint32_t aOffset,
                    acp_uint32_t aReplacedLength, acp_sint16_t aSourceCType, void* aBuffer,
                    acp_uint32_t aBufferLength) {
  return sCall(aStmt, ULN_FID_PUTLOB, true, [&](ulnFnContext* aFn, ulnPtContext* aPt) {
    if (aBuffer == nullptr) {
      return ulnError(aFn, ulnErrorCode_InvalidNullPointer);
    }
    const acp_uint32_t sMTYPE = sLocatorMTYPE(aFn, aLocatorCType);
    if (sMTYPE == 0) {
      return -1;
    }
    const acp_uint32_t sCTYPE = sBufferCTYPE(aFn, aSourceCType, sMTYPE);
    if (sCTYPE == ULN_CTYPE_MAX) {
      return -1;
    }
    ulnLob sLob;
    sTransientLob(aFn, &sLob, sMTYPE, aLocator);
    ulnLobBuffer sBuffer;
    (void)ulnLobBufferInitialize(&sBuffer, aStmt->mParentDbc, sLob.mType, sCTYPE, static_cast<acp_uint8_t*>(aBuffer),
                                 aBufferLength);
    if (sBuffer.mOp->mPrepare(aFn, &sBuffer) != 0 ||
        sLob.mOp->mUpdate(aFn, aPt, &sLob, &sBuffer, aOffset, aReplacedLength) != 0) {
      return -1;
    }
    return sBuffer.mOp->mFinalize(aFn, &sBuffer);
  });
}

SQLRETURN ulnFreeLob(ulnStmt* aStmt, acp_uint64_t aLocator) {
  // Over TCP the free stays in the write block and leaves with the
  // connection's next request: there is no reply to wait for.
  const bool sIpc = ulnObjectIsHandleOf(aStmt, ULN_OBJ_TYPE_STMT) == ACP_TRUE && aStmt->mParentDbc != nullptr &&
                    aStmt->mParentDbc->mConnType == kConnTypeIpc;
  // The handle is checked here before mParentDbc is read, because sCall's own check comes later.
  // With an invalid handle sIpc is false, and sCall then returns SQL_INVALID_HANDLE.
  return sCall(aStmt, ULN_FID_FREELOB, sIpc, [&](ulnFnContext* aFn, ulnPtContext* aPt) {
    return ulnLobFreeLocator(aFn, aPt, aLocator);
  });
}

SQLRETURN ulnTrimLob(ulnStmt* aStmt, acp_sint16_t aLocatorCType, acp_uint64_t aLocator, acp_uint32_t aOffset) {
  // No buffer is involved: the transient LOB is cut at aOffset through mTrim.
  return sCall(aStmt, ULN_FID_TRIMLOB, true, [&](ulnFnContext* aFn, ulnPtContext* aPt) {
    const acp_uint32_t sMTYPE = sLocatorMTYPE(aFn, aLocatorCType);
    if (sMTYPE == 0) {
      return -1;
    }
    ulnLob sLob;
    sTransientLob(aFn, &sLob, sMTYPE, aLocator);
    return sLob.mOp->mTrim(aFn, aPt, &sLob, aOffset);
  });
}

namespace {

// Entry and exit around a binding without a protocol exchange.
template <typename F>
SQLRETURN sBindCall(ulnStmt* aStmt, acp_uint32_t aFuncID, F aWork) {
  // This works like sCall, but no protocol context is initialized or finalized, because these
  // calls only record pointers in descriptor records.
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, aFuncID, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  (void)aWork(&sFnContext);
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

}  // namespace

SQLRETURN ulnBindFileToParam(ulnStmt* aStmt, acp_uint16_t aParamNumber, acp_sint16_t aSqlType,
                             acp_char_t* aFileNames, acp_sint32_t* aFileNameLengths, acp_uint32_t* aFileOptions,
                             acp_sint32_t aMaxFileNameLength, acp_sint32_t* aIndicators) {
  return sBindCall(aStmt, ULN_FID_BINDFILETOPARAM, [&](ulnFnContext* aFn) {
    // Parameter numbers start at 1. Only BLOB, BINARY and CLOB SQL types may take a file, and the
    // type error pairs the file C type with the type given.
    if (aParamNumber == 0) {
      return ulnError(aFn, ulnErrorCode_InvalidDescIndex, 0);
    }
    if (aSqlType != kSqlBlob && aSqlType != kSqlBinary && aSqlType != kSqlClob) {
      return ulnError(aFn, ulnErrorCode_RestrictedDataTypeCTypeSqlType, static_cast<acp_sint32_t>(kSqlCFile),
                      static_cast<acp_sint32_t>(aSqlType));
    }
    if (aFileOptions == nullptr || aFileNames == nullptr || aIndicators == nullptr) {
      return ulnError(aFn, ulnErrorCode_InvalidNullPointer);
    }
    if (aMaxFileNameLength < 0) {
      return ulnError(aFn, ulnErrorCode_InvalidBufferLength, aMaxFileNameLength);
    }
    // The parameter is bound as input of C type kSqlCFile. Its buffer is aFileNames, with
    // aMaxFileNameLength as the buffer length and aFileNameLengths as the length array.
    if (ulnBindParamBody(aFn, aParamNumber, nullptr, SQL_PARAM_INPUT, kSqlCFile, aSqlType, 0, 0, aFileNames,
                         aMaxFileNameLength, aFileNameLengths) != 0) {
      return -1;
    }
    // The APD record just bound is fetched again to add the file options and indicators, which
    // ulnBindParamBody does not take.
    ulnDescRec* sApdRec = ulnDescGetDescRec(ulnStmtGetApd(aStmt), aParamNumber);
    if (sApdRec == nullptr) {
      return ulnError(aFn, ulnErrorCode_MemoryManagementError, "BindFileToParam");
    }
    sApdRec->mFileOptionsPtr = aFileOptions;
    sApdRec->mIndicatorPtr = aIndicators;
    return 0;
  });
}

SQLRETURN ulnBindFileToCol(ulnStmt* aStmt, acp_sint16_t aColumnNumber, acp_char_t* aFileNames,
                           acp_sint32_t* aFileNameLengths, acp_uint32_t* aFileOptions,
                           acp_sint32_t aMaxFileNameLength, acp_sint32_t* aIndicators) {
  return sBindCall(aStmt, ULN_FID_BINDFILETOCOL, [&](ulnFnContext* aFn) {
    // Column 0 and negative column numbers are refused.
    if (aColumnNumber < 1) {
      return ulnError(aFn, ulnErrorCode_InvalidDescIndex, static_cast<acp_sint32_t>(aColumnNumber));
    }
    if (aFileOptions == nullptr || aFileNames == nullptr || aIndicators == nullptr) {
      return ulnError(aFn, ulnErrorCode_InvalidNullPointer);
    }
    if (aMaxFileNameLength < 0) {
      return ulnError(aFn, ulnErrorCode_InvalidBufferLength, aMaxFileNameLength);
    }
    ulnDescRec* sArdRec = nullptr;
    // The ARD record for the column is obtained first, and ulnBindColBody then fills it with the
    // file C type and name buffer.
    if (ulnBindArrangeNewDescRec(ulnStmtGetArd(aStmt), static_cast<acp_uint16_t>(aColumnNumber), &sArdRec) != 0) {
      return ulnError(aFn, ulnErrorCode_MemoryAllocError, "ulnBindFileToCol");
    }
    if (ulnBindColBody(aFn, sArdRec, kSqlCFile, aFileNames, aMaxFileNameLength, aFileNameLengths) != 0) {
      return -1;
    }
    sArdRec->mFileOptionsPtr = aFileOptions;
    // The one aIndicators array serves as both the octet-length pointer and the indicator pointer
    // of the column record.
    sArdRec->mOctetLengthPtr = aIndicators;
    sArdRec->mIndicatorPtr = aIndicators;
    return 0;
  });
}
