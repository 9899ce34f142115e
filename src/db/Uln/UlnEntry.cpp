// Narrow entry points: each hands its arguments to the core operation of the
// same name; the few that add something (the character-set choice, lengths
// of the ODBC 2 options, the old-style error call, the connection hooks)
// say so where they do it.
#include "UlnEntry.h"

#include <cstdint>

#include "UlnEntryInternal.h"
#include "Ulnw.h"
#include "acpCStr.h"
#include "acpEnv.h"
#include "mtcl.h"
#include "ulnAllocHandle.h"
#include "ulnBind.h"
#include "ulnCatalogFunctions.h"
#include "ulnConnect.h"
#include "ulnConnectAttr.h"
#include "ulnDesc.h"
#include "ulnDescribe.h"
#include "ulnDiagnostic.h"
#include "ulnEscape.h"
#include "ulnExecute.h"
#include "ulnFetch.h"
#include "ulnGetData.h"
#include "ulnGetInfo.h"
#include "ulnLob.h"
#include "ulnParamData.h"
#include "ulnObject.h"
#include "ulnPrepare.h"
#include "ulnProperties.h"
#include "ulnStmtAttr.h"
#include "ulnCancel.h"
#include "ulnTransaction.h"
#include "ulnSetPos.h"
#include "ulnBulkOperations.h"

namespace {

// Plain casts of the opaque handles, with no checking of their own. A wrong handle type reaches
// the core operation unchanged.
ulnStmt* sStmt(SQLHSTMT aStmt) { return static_cast<ulnStmt*>(aStmt); }
ulnDbc* sDbc(SQLHDBC aDbc) { return static_cast<ulnDbc*>(aDbc); }
ulnDesc* sDesc(SQLHDESC aDesc) { return static_cast<ulnDesc*>(aDesc); }
// Reinterprets the caller's bytes in place, so text is neither copied nor converted between signed
// and unsigned.
acp_char_t* sText(SQLCHAR* aText) { return reinterpret_cast<acp_char_t*>(aText); }

// The default connect hook stored in gSQLConnectModule. It forwards every argument in order to
// ulnConnect.
SQLRETURN sConnectHook(SQLHDBC aDbc, const acp_char_t* aServer, SQLSMALLINT aServerLength, const acp_char_t* aUser,
                       SQLSMALLINT aUserLength, const acp_char_t* aPassword, SQLSMALLINT aPasswordLength) {
  return ulnConnect(sDbc(aDbc), aServer, aServerLength, aUser, aUserLength, aPassword, aPasswordLength);
}

// The default last step of ulnEntryDriverConnect. It gets either the caller's text or the
// rewritten buffer.
SQLRETURN sDriverConnectHook(SQLHDBC aDbc, const acp_char_t* aConnString, SQLSMALLINT aConnStringLength,
                             acp_char_t* aOut, SQLSMALLINT aOutLength, SQLSMALLINT* aOutLengthPtr) {
  return ulnDriverConnect(sDbc(aDbc), aConnString, aConnStringLength, aOut, aOutLength, aOutLengthPtr);
}

}  // namespace

// Pairs a setup step with the connect step. SQLConnect calls mSetup first and reaches mConnect
// only when mSetup returned 0. Neither table is const, so the hooks can be replaced.
ulcsConnectModule gSQLConnectModule = {ulcsSetupDummy, sConnectHook};
// With these defaults, setup does nothing and the check never asks for a rewrite. No rewrite
// function is set either, so ulnDriverConnect receives the caller's text unchanged.
ulcsDriverConnectModule gSQLDriverConnectModule = {ulcsSetupDummy, ulcsDummyCheckConnStrConstraint, nullptr,
                                                   sDriverConnectHook};

// Always returns 0, so the default setup never stops a connect.
acp_sint32_t ulcsSetupDummy(SQLHDBC) { return 0; }

// Clears the rewrite flag and reports success for any string and any completion mode.
acp_sint32_t ulcsDummyCheckConnStrConstraint(SQLHDBC, const acp_char_t*, SQLUSMALLINT, acp_uint8_t* aRewrite) {
  *aRewrite = 0;
  return 0;
}

// Turns the six ODBC 2 column identifiers into descriptor identifiers. Any other value, including
// identifiers already in ODBC 3 form, comes back unchanged. Both SQLColAttribute and
// SQLColAttributes pass their field through this map.
SQLUSMALLINT ColAttributesMap(SQLUSMALLINT aFieldIdentifier) {
  switch (aFieldIdentifier) {
    case SQL_COLUMN_COUNT: return static_cast<SQLUSMALLINT>(SQL_DESC_COUNT);
    case SQL_COLUMN_NAME: return static_cast<SQLUSMALLINT>(SQL_DESC_NAME);
    case SQL_COLUMN_LENGTH: return static_cast<SQLUSMALLINT>(SQL_DESC_LENGTH);
    case SQL_COLUMN_PRECISION: return static_cast<SQLUSMALLINT>(SQL_DESC_PRECISION);
    case SQL_COLUMN_SCALE: return static_cast<SQLUSMALLINT>(SQL_DESC_SCALE);
    case SQL_COLUMN_NULLABLE: return static_cast<SQLUSMALLINT>(SQL_DESC_NULLABLE);
    default: return aFieldIdentifier;
  }
}

// ---------------------------------------------------------------------------
// The character sets of the wide forms, chosen at the first environment.

const mtlModule* gWcharModule = nullptr;
// gWcharModule holds the wide-form module and gClientModule the client module. Both stay null
// until an environment allocation fills them. Once gClientModule is set, nothing here changes it
// again.
const mtlModule* gClientModule = nullptr;

// Runs after every environment allocation but only does work while a module is still unset.
// Otherwise it returns aAllocResult unchanged. Any failed lookup returns SQL_ERROR in place of the
// allocation result.
SQLRETURN ulnEntryChooseCharSets(SQLRETURN aAllocResult) {
  // The UTF16 lookup is repeated on every call until it succeeds. A failure resets gWcharModule to
  // null so the next environment tries again.
  if (gWcharModule == nullptr && mtlModuleByName(&gWcharModule, "UTF16", 5) != 0) {
    gWcharModule = nullptr;
    return SQL_ERROR;
  }
  // The client module is decided once. Later environments keep it even if the variable below has
  // changed since.
  if (gClientModule != nullptr) {
    return aAllocResult;
  }
  acp_char_t* sNls = nullptr;
  // The variable's text is looked up as a module name. An unset variable, a failed lookup or a
  // null module falls through to the default below without any error.
  if (acpEnvGet("VUVUZURE_NLS_USE", &sNls) == ACP_RC_SUCCESS && sNls != nullptr) {
    const mtlModule* sModule = nullptr;
    if (mtlModuleByName(&sModule, sNls, static_cast<acp_uint32_t>(acpCStrLen(sNls, 4096))) == 0 &&
        sModule != nullptr) {
      gClientModule = sModule;
      return aAllocResult;
    }
  }
  // The default is the module found under "US7ASCII". If even that fails, gClientModule stays null
  // and the next environment repeats the whole choice.
  const mtlModule* sAscii = nullptr;
  if (mtlModuleByName(&sAscii, "US7ASCII", 8) != 0 || sAscii == nullptr) {
    return SQL_ERROR;
  }
  gClientModule = sAscii;
  return aAllocResult;
}

extern "C" {

// ---------------------------------------------------------------------------
// Handles

SQLRETURN SQLAllocHandle(SQLSMALLINT aHandleType, SQLHANDLE aInputHandle, SQLHANDLE* aOutputHandle) {
  // Only environment handles trigger the choice. Connection and statement allocations return
  // ulnAllocHandle's result directly.
  SQLRETURN sRc = ulnAllocHandle(aHandleType, aInputHandle, aOutputHandle);
  return (aHandleType == SQL_HANDLE_ENV) ? ulnEntryChooseCharSets(sRc) : sRc;
}

SQLRETURN SQLAllocHandleStd(SQLSMALLINT aHandleType, SQLHANDLE aInputHandle, SQLHANDLE* aOutputHandle) {
  return ulnAllocHandleStd(aHandleType, aInputHandle, aOutputHandle);
}

// Same path as SQLAllocHandle for an environment: a null input handle, then the character-set
// choice.
SQLRETURN SQLAllocEnv(SQLHENV* aEnv) { return ulnEntryChooseCharSets(ulnAllocHandle(SQL_HANDLE_ENV, nullptr, aEnv)); }

// The ODBC 2 allocation and free forms call the same core operations with the handle type fixed.
SQLRETURN SQLAllocConnect(SQLHENV aEnv, SQLHDBC* aDbc) { return ulnAllocHandle(SQL_HANDLE_DBC, aEnv, aDbc); }

SQLRETURN SQLAllocStmt(SQLHDBC aDbc, SQLHSTMT* aStmt) { return ulnAllocHandle(SQL_HANDLE_STMT, aDbc, aStmt); }

SQLRETURN SQLFreeHandle(SQLSMALLINT aHandleType, SQLHANDLE aHandle) { return ulnFreeHandle(aHandleType, aHandle); }

SQLRETURN SQLFreeEnv(SQLHENV aEnv) { return ulnFreeHandle(SQL_HANDLE_ENV, aEnv); }

SQLRETURN SQLFreeConnect(SQLHDBC aDbc) { return ulnFreeHandle(SQL_HANDLE_DBC, aDbc); }

// The option goes to ulnFreeStmt unchanged, so its meaning is decided there.
SQLRETURN SQLFreeStmt(SQLHSTMT aStmt, SQLUSMALLINT aOption) { return ulnFreeStmt(sStmt(aStmt), aOption); }

// ---------------------------------------------------------------------------
// Attributes and options

SQLRETURN SQLSetConnectAttr(SQLHDBC aDbc, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aLength) {
  return ulnSetConnectAttr(sDbc(aDbc), aAttribute, aValue, aLength);
}

SQLRETURN SQLGetConnectAttr(SQLHDBC aDbc, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aBufferLength,
                            SQLINTEGER* aLengthPtr) {
  return ulnGetConnectAttr(sDbc(aDbc), aAttribute, aValue, aBufferLength, aLengthPtr);
}

// The two VUVUZURE_CONN_OPTION_LENGTH_4 options are passed a length of -4. Date format and NLS use
// are treated as null-terminated text, and every other option gets length 0.
SQLRETURN SQLSetConnectOption(SQLHDBC aDbc, SQLUSMALLINT aOption, SQLUINTEGER aValue) {
  SQLINTEGER sLength = 0;
  if (aOption == VUVUZURE_CONN_OPTION_LENGTH_4A || aOption == VUVUZURE_CONN_OPTION_LENGTH_4B) {
    sLength = -4;
  } else if (aOption == VUVUZURE_ATTR_DATE_FORMAT || aOption == VUVUZURE_ATTR_NLS_USE) {
    sLength = SQL_NTS;
  }
  // ODBC 2 passes every value as a number; text options carry an address in
  // it, so the number becomes the pointer again.
  return ulnSetConnectAttr(sDbc(aDbc), aOption, reinterpret_cast<void*>(static_cast<acp_uint64_t>(aValue)), sLength);
}

SQLRETURN SQLGetConnectOption(SQLHDBC aDbc, SQLUSMALLINT aOption, SQLPOINTER aValue) {
  // The ODBC 2 form has no buffer size, so a fixed 256 is passed. With a null length pointer, the
  // written length is not reported.
  return ulnGetConnectAttr(sDbc(aDbc), aOption, aValue, 256, nullptr);
}

// ---------------------------------------------------------------------------
// Descriptors and description

SQLRETURN SQLSetDescField(SQLHDESC aDesc, SQLSMALLINT aRecNumber, SQLSMALLINT aField, SQLPOINTER aValue,
                          SQLINTEGER aBufferLength) {
  return ulnSetDescField(sDesc(aDesc), aRecNumber, aField, aValue, aBufferLength);
}

SQLRETURN SQLGetDescField(SQLHDESC aDesc, SQLSMALLINT aRecNumber, SQLSMALLINT aField, SQLPOINTER aValue,
                          SQLINTEGER aBufferLength, SQLINTEGER* aLengthPtr) {
  return ulnGetDescField(sDesc(aDesc), aRecNumber, aField, aValue, aBufferLength, aLengthPtr);
}

SQLRETURN SQLGetDescRec(SQLHDESC aDesc, SQLSMALLINT aRecNumber, SQLCHAR* aName, SQLSMALLINT aBufferLength,
                        SQLSMALLINT* aNameLength, SQLSMALLINT* aType, SQLSMALLINT* aSubType, SQLLEN* aLength,
                        SQLSMALLINT* aPrecision, SQLSMALLINT* aScale, SQLSMALLINT* aNullable) {
  // Only the name buffer is reinterpreted. Every other output pointer goes to the core unchanged.
  return ulnGetDescRec(sDesc(aDesc), aRecNumber, sText(aName), aBufferLength, aNameLength, aType, aSubType, aLength,
                       aPrecision, aScale, aNullable);
}

SQLRETURN SQLDescribeCol(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLCHAR* aName, SQLSMALLINT aBufferLength,
                         SQLSMALLINT* aNameLength, SQLSMALLINT* aDataType, SQLULEN* aColumnSize,
                         SQLSMALLINT* aDecimalDigits, SQLSMALLINT* aNullable) {
  return ulnDescribeCol(sStmt(aStmt), aColumn, sText(aName), aBufferLength, aNameLength, aDataType,
                        reinterpret_cast<acp_sint32_t*>(aColumnSize), aDecimalDigits, aNullable);
}

SQLRETURN SQLDescribeParam(SQLHSTMT aStmt, SQLUSMALLINT aParam, SQLSMALLINT* aDataType, SQLULEN* aSize,
                           SQLSMALLINT* aDecimalDigits, SQLSMALLINT* aNullable) {
  return ulnDescribeParam(sStmt(aStmt), aParam, aDataType, reinterpret_cast<acp_sint32_t*>(aSize), aDecimalDigits,
                          aNullable);
}

SQLRETURN SQLColAttribute(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLUSMALLINT aField, SQLPOINTER aText,
                          SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength, SQLPOINTER aNumeric) {
  // The field is mapped first. The text output is passed as characters and the numeric output as a
  // 32-bit integer pointer.
  return ulnColAttribute(sStmt(aStmt), aColumn, ColAttributesMap(aField), static_cast<acp_char_t*>(aText),
                         aBufferLength, aTextLength, static_cast<acp_sint32_t*>(aNumeric));
}

SQLRETURN SQLColAttributes(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLUSMALLINT aField, SQLPOINTER aText,
                           SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength, SQLLEN* aNumeric) {
  // The same mapping as SQLColAttribute, except that the caller's SQLLEN pointer goes through as
  // it is.
  return ulnColAttribute(sStmt(aStmt), aColumn, ColAttributesMap(aField), static_cast<acp_char_t*>(aText),
                         aBufferLength, aTextLength, aNumeric);
}

SQLRETURN SQLNumResultCols(SQLHSTMT aStmt, SQLSMALLINT* aCount) { return ulnNumResultCols(sStmt(aStmt), aCount); }

SQLRETURN SQLNumParams(SQLHSTMT aStmt, SQLSMALLINT* aCount) { return ulnNumParams(sStmt(aStmt), aCount); }

// ---------------------------------------------------------------------------
// Binding

SQLRETURN SQLBindCol(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLSMALLINT aTargetType, SQLPOINTER aTarget,
                     SQLLEN aBufferLength, SQLLEN* aIndicator) {
  return ulnBindCol(sStmt(aStmt), aColumn, aTargetType, aTarget, aBufferLength, aIndicator);
}

SQLRETURN SQLBindParameter(SQLHSTMT aStmt, SQLUSMALLINT aNumber, SQLSMALLINT aIoType, SQLSMALLINT aValueType,
                           SQLSMALLINT aParamType, SQLULEN aColumnSize, SQLSMALLINT aDecimalDigits, SQLPOINTER aValue,
                           SQLLEN aBufferLength, SQLLEN* aIndicator) {
  // Binds by number with a null name. Only SQLBindParameterByNameBeta supplies a name.
  return ulnBindParameter(sStmt(aStmt), aNumber, nullptr, aIoType, aValueType, aParamType, aColumnSize,
                          aDecimalDigits, aValue, aBufferLength, aIndicator);
}

SQLRETURN SQLSetParam(SQLHSTMT aStmt, SQLUSMALLINT aNumber, SQLSMALLINT aValueType, SQLSMALLINT aParamType,
                      SQLULEN aColumnSize, SQLSMALLINT aDecimalDigits, SQLPOINTER aValue, SQLLEN* aIndicator) {
  // The ODBC 2 form always binds as SQL_PARAM_INPUT_OUTPUT. SQLBindParam below binds as
  // SQL_PARAM_INPUT and passes a different buffer length.
  return ulnBindParameter(sStmt(aStmt), aNumber, nullptr, SQL_PARAM_INPUT_OUTPUT, aValueType, aParamType,
                          aColumnSize, aDecimalDigits, aValue, -1, aIndicator);
}

SQLRETURN SQLBindParam(SQLHSTMT aStmt, SQLUSMALLINT aNumber, SQLSMALLINT aValueType, SQLSMALLINT aParamType,
                       SQLULEN aColumnSize, SQLSMALLINT aDecimalDigits, SQLPOINTER aValue, SQLLEN* aIndicator) {
  return ulnBindParameter(sStmt(aStmt), aNumber, nullptr, SQL_PARAM_INPUT, aValueType, aParamType, aColumnSize,
                          aDecimalDigits, aValue, 0, aIndicator);
}

SQLRETURN SQLBindParameterByNameBeta(SQLHSTMT aStmt, SQLCHAR* aName, SQLUSMALLINT aNumber, SQLSMALLINT aIoType,
                                     SQLSMALLINT aValueType, SQLSMALLINT aParamType, SQLULEN aColumnSize,
                                     SQLSMALLINT aDecimalDigits, SQLPOINTER aValue, SQLLEN aBufferLength,
                                     SQLLEN* aIndicator) {
  return ulnBindParameter(sStmt(aStmt), aNumber, sText(aName), aIoType, aValueType, aParamType, aColumnSize,
                          aDecimalDigits, aValue, aBufferLength, aIndicator);
}

// ---------------------------------------------------------------------------
// Statement text

SQLRETURN SQLPrepare(SQLHSTMT aStmt, SQLCHAR* aText, SQLINTEGER aLength) {
  // A null marker is passed. SQLPrepareByName is the form that supplies marker text.
  return ulnPrepare(sStmt(aStmt), sText(aText), aLength, nullptr);
}

SQLRETURN SQLPrepareByName(SQLHSTMT aStmt, SQLCHAR* aText, SQLINTEGER aLength, SQLCHAR* aMarker) {
  return ulnPrepare(sStmt(aStmt), sText(aText), aLength, sText(aMarker));
}

SQLRETURN SQLNativeSql(SQLHDBC aDbc, SQLCHAR* aIn, SQLINTEGER aInLength, SQLCHAR* aOut, SQLINTEGER aOutLength,
                       SQLINTEGER* aOutLengthPtr) {
  return ulnNativeSql(sDbc(aDbc), sText(aIn), aInLength, sText(aOut), aOutLength, aOutLengthPtr);
}

// ---------------------------------------------------------------------------
// Diagnostics

SQLRETURN SQLGetDiagRec(SQLSMALLINT aHandleType, SQLHANDLE aHandle, SQLSMALLINT aRecNumber, SQLCHAR* aState,
                        SQLINTEGER* aNative, SQLCHAR* aText, SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength) {
  // Reads exactly the record the caller names. Unlike SQLError, it neither reads nor advances the
  // per-handle record counter.
  return ulnGetDiagRec(aHandleType, static_cast<ulnObject*>(aHandle), aRecNumber, sText(aState), aNative,
                       sText(aText), aBufferLength, aTextLength, ACP_FALSE, ACP_FALSE);
}

SQLRETURN SQLGetDiagField(SQLSMALLINT aHandleType, SQLHANDLE aHandle, SQLSMALLINT aRecNumber, SQLSMALLINT aField,
                          SQLPOINTER aInfo, SQLSMALLINT aBufferLength, SQLSMALLINT* aLengthPtr) {
  return ulnGetDiagField(aHandleType, static_cast<ulnObject*>(aHandle), aRecNumber, aField, aInfo, aBufferLength,
                         aLengthPtr);
}

SQLRETURN SQLError(SQLHENV aEnv, SQLHDBC aDbc, SQLHSTMT aStmt, SQLCHAR* aState, SQLINTEGER* aNative, SQLCHAR* aText,
                   SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength) {
  // Passes ACP_FALSE for aAdvanceOnInfo, so a record returned with SQL_SUCCESS_WITH_INFO does not
  // move the counter.
  return ulnEntryOldError(aEnv, aDbc, aStmt, sText(aState), aNative, sText(aText), aBufferLength, aTextLength,
                          ACP_FALSE);
}

// ---------------------------------------------------------------------------
// Connecting

SQLRETURN SQLConnect(SQLHDBC aDbc, SQLCHAR* aServer, SQLSMALLINT aServerLength, SQLCHAR* aUser,
                     SQLSMALLINT aUserLength, SQLCHAR* aPassword, SQLSMALLINT aPasswordLength) {
  // Setup runs before anything else. A nonzero result returns SQL_ERROR without connecting, and
  // nothing here posts a diagnostic.
  if (gSQLConnectModule.mSetup(aDbc) != 0) {
    return SQL_ERROR;
  }
  return gSQLConnectModule.mConnect(aDbc, sText(aServer), aServerLength, sText(aUser), aUserLength, sText(aPassword),
                                    aPasswordLength);
}

SQLRETURN SQLDriverConnect(SQLHDBC aDbc, SQLHWND aWindow, SQLCHAR* aIn, SQLSMALLINT aInLength, SQLCHAR* aOut,
                           SQLSMALLINT aOutLength, SQLSMALLINT* aOutLengthPtr, SQLUSMALLINT aCompletion) {
  // aWindow reaches only the rewrite hook inside ulnEntryDriverConnect. The connect hook itself
  // never sees it.
  return ulnEntryDriverConnect(aDbc, aWindow, sText(aIn), aInLength, sText(aOut), aOutLength, aOutLengthPtr,
                               aCompletion);
}

SQLRETURN SQLDisconnect(SQLHDBC aDbc) { return ulnDisconnect(sDbc(aDbc)); }

// The configuration dump functions return nothing, so a failure there cannot reach the caller.
void SQLDumpDataSources() { ulnConfigFileDump(); }

void SQLDumpDataSourceFromName(SQLCHAR* aName) { ulnConfigFileDumpFromName(sText(aName)); }

// ---------------------------------------------------------------------------
// Fixed results

SQLRETURN SQLDataSources(SQLHENV, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLCHAR*, SQLSMALLINT,
                         SQLSMALLINT*) {
  // Each of these functions ignores its arguments and returns SQL_ERROR. None writes an output or
  // posts a diagnostic here.
  return SQL_ERROR;
}
SQLRETURN SQLSetCursorName(SQLHSTMT, SQLCHAR*, SQLSMALLINT) { return SQL_ERROR; }
SQLRETURN SQLGetCursorName(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*) { return SQL_ERROR; }
SQLRETURN SQLColumnPrivileges(SQLHSTMT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                              SQLSMALLINT) {
  return SQL_ERROR;
}
SQLRETURN SQLCopyDesc(SQLHDESC, SQLHDESC) { return SQL_ERROR; }
SQLRETURN SQLSetDescRec(SQLHDESC, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLLEN, SQLSMALLINT, SQLSMALLINT, SQLPOINTER,
                        SQLLEN*, SQLLEN*) {
  return SQL_ERROR;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// Shared by the narrow and wide forms

SQLRETURN ulnEntryOldError(SQLHENV aEnv, SQLHDBC aDbc, SQLHSTMT aStmt, acp_char_t* aState, SQLINTEGER* aNative,
                           acp_char_t* aText, SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength,
                           acp_bool_t aAdvanceOnInfo) {
  // Picks the first non-null handle in the order statement, connection, environment. For example,
  // SQLError(env, dbc, nullptr, ...) reads the connection's records and never looks at env.
  SQLSMALLINT sType = SQL_HANDLE_STMT;
  void* sHandle = aStmt;
  if (sHandle == nullptr) {
    sType = SQL_HANDLE_DBC;
    sHandle = aDbc;
  }
  if (sHandle == nullptr) {
    sType = SQL_HANDLE_ENV;
    sHandle = aEnv;
  }
  // A reader of diagnostics leaves the header of a handle it refuses as it
  // was; its type is checked before its record number is read.
  if (ulnObjectIsHandleOf(sHandle, static_cast<acp_uint32_t>(sType)) == ACP_FALSE) {
    return SQL_INVALID_HANDLE;
  }
  ulnObject* sObject = static_cast<ulnObject*>(sHandle);
  // The record number comes from a counter kept on the object and is narrowed to 16 bits for
  // ulnGetDiagRec.
  acp_sint32_t sNumber = ulnObjectGetSqlErrorRecordNumber(sObject);
  SQLRETURN sRc = ulnGetDiagRec(sType, sObject, static_cast<acp_sint16_t>(sNumber), aState, aNative, aText,
                                aBufferLength, aTextLength, ACP_TRUE, ACP_FALSE);
  // Only a successful read advances the counter to sNumber + 1, so repeated calls walk forward one
  // record each. Any other return leaves the counter where it was.
  if (sRc == SQL_SUCCESS || (aAdvanceOnInfo == ACP_TRUE && sRc == SQL_SUCCESS_WITH_INFO)) {
    ulnObjectSetSqlErrorRecordNumber(sObject, sNumber + 1);
  }
  return sRc;
}

SQLRETURN ulnEntryDriverConnect(SQLHDBC aDbc, SQLHWND aWindow, const acp_char_t* aIn, SQLSMALLINT aInLength,
                                acp_char_t* aOut, SQLSMALLINT aOutLength, SQLSMALLINT* aOutLengthPtr,
                                SQLUSMALLINT aCompletion) {
  // The order is setup, then the constraint check, then an optional rewrite, then the connect. A
  // nonzero result from either of the first two returns SQL_ERROR before any connect.
  if (gSQLDriverConnectModule.mSetup(aDbc) != 0) {
    return SQL_ERROR;
  }
  acp_uint8_t sRewrite = 0;
  if (gSQLDriverConnectModule.mCheckConnStrConstraint(aDbc, aIn, aCompletion, &sRewrite) != 0) {
    return SQL_ERROR;
  }
  // The buffer lives in this frame, so aIn may point into it until mDriverConnect below has
  // returned.
  acp_char_t sRewritten[1024];
  // A rewrite needs three things: the check asked for it, a rewrite function is installed, and
  // that function returned 0. Otherwise the original text is used, even when a rewrite was
  // requested.
  if (sRewrite == 1 && gSQLDriverConnectModule.mRewriteConnStr != nullptr &&
      gSQLDriverConnectModule.mRewriteConnStr(aWindow, aIn, sRewritten, sizeof(sRewritten)) == 0) {
    aIn = sRewritten;
    aInLength = 1024;
  }
  return gSQLDriverConnectModule.mDriverConnect(aDbc, aIn, aInLength, aOut, aOutLength, aOutLengthPtr);
}

// ---------------------------------------------------------------------------
// Execution, fetching, results and transactions

extern "C" {

// Execution and fetch entry points cast the statement handle and pass every other argument
// unchanged.
SQLRETURN SQLExecute(SQLHSTMT aStmt) { return ulnExecute(sStmt(aStmt)); }

SQLRETURN SQLExecDirect(SQLHSTMT aStmt, SQLCHAR* aText, SQLINTEGER aLength) {
  return ulnExecDirect(sStmt(aStmt), sText(aText), aLength);
}

SQLRETURN SQLFetch(SQLHSTMT aStmt) { return ulnFetch(sStmt(aStmt)); }

SQLRETURN SQLFetchScroll(SQLHSTMT aStmt, SQLSMALLINT aOrientation, SQLLEN aOffset) {
  return ulnFetchScroll(sStmt(aStmt), aOrientation, aOffset);
}

SQLRETURN SQLExtendedFetch(SQLHSTMT aStmt, SQLUSMALLINT aOrientation, SQLLEN aOffset, SQLULEN* aRowCount,
                           SQLUSMALLINT* aRowStatus) {
  return ulnExtendedFetch(sStmt(aStmt), aOrientation, aOffset, aRowCount, aRowStatus);
}

SQLRETURN SQLGetData(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLSMALLINT aTargetType, SQLPOINTER aTarget,
                     SQLLEN aBufferLength, SQLLEN* aIndicator) {
  return ulnGetData(sStmt(aStmt), aColumn, aTargetType, aTarget, aBufferLength, aIndicator);
}

SQLRETURN SQLPutData(SQLHSTMT aStmt, SQLPOINTER aData, SQLLEN aLength) {
  return ulnPutData(sStmt(aStmt), aData, aLength);
}

SQLRETURN SQLParamData(SQLHSTMT aStmt, SQLPOINTER* aValue) { return ulnParamData(sStmt(aStmt), aValue); }

SQLRETURN SQLRowCount(SQLHSTMT aStmt, SQLLEN* aCount) { return ulnRowCount(sStmt(aStmt), aCount); }

SQLRETURN SQLRowCountByMultiStmt(SQLHSTMT aStmt, SQLLEN* aCount) {
  return ulnRowCountByMultiStmt(sStmt(aStmt), aCount);
}

SQLRETURN SQLMoreResults(SQLHSTMT aStmt) { return ulnMoreResults(sStmt(aStmt)); }

SQLRETURN SQLCloseCursor(SQLHSTMT aStmt) { return ulnCloseCursor(sStmt(aStmt)); }

// The cast lets the core store a character pointer that the caller then reads as SQLCHAR text.
SQLRETURN SQLGetPlan(SQLHSTMT aStmt, SQLCHAR** aPlan) {
  return ulnGetPlan(sStmt(aStmt), reinterpret_cast<acp_char_t**>(aPlan));
}

SQLRETURN SQLEndTran(SQLSMALLINT aHandleType, SQLHANDLE aHandle, SQLSMALLINT aCompletion) {
  // The completion code is converted to an unsigned 16-bit value before it reaches ulnEndTran.
  return ulnEndTran(aHandleType, aHandle, static_cast<acp_uint16_t>(aCompletion));
}

SQLRETURN SQLTransact(SQLHENV aEnv, SQLHDBC aDbc, SQLUSMALLINT aCompletion) {
  // The connection wins when both handles are given. With both null, SQL_INVALID_HANDLE is
  // returned without calling the core.
  if (aDbc != nullptr) {
    return ulnEndTran(SQL_HANDLE_DBC, aDbc, aCompletion);
  }
  if (aEnv != nullptr) {
    return ulnEndTran(SQL_HANDLE_ENV, aEnv, aCompletion);
  }
  return SQL_INVALID_HANDLE;
}

SQLRETURN SQLGetInfo(SQLHDBC aDbc, SQLUSMALLINT aInfoType, SQLPOINTER aValue, SQLSMALLINT aBufferLength,
                     SQLSMALLINT* aLength) {
  return ulnGetInfo(sDbc(aDbc), aInfoType, aValue, aBufferLength, aLength);
}

SQLRETURN SQLGetFunctions(SQLHDBC aDbc, SQLUSMALLINT aFunctionId, SQLUSMALLINT* aSupported) {
  return ulnGetFunctions(sDbc(aDbc), aFunctionId, aSupported);
}

}  // extern "C"

// ---------------------------------------------------------------------------
// Statement and environment attributes

extern "C" {

// The length argument is ignored; the value goes on as a pointer.
SQLRETURN SQLSetStmtAttr(SQLHSTMT aStmt, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER) {
  return ulnSetStmtAttr(sStmt(aStmt), aAttribute, aValue);
}

SQLRETURN SQLGetStmtAttr(SQLHSTMT aStmt, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aBufferLength,
                         SQLINTEGER* aLengthPtr) {
  return ulnGetStmtAttr(sStmt(aStmt), aAttribute, aValue, aBufferLength, aLengthPtr);
}

SQLRETURN SQLSetStmtOption(SQLHSTMT aStmt, SQLUSMALLINT aOption, SQLUINTEGER aValue) {
  // As in SQLSetConnectOption, the ODBC 2 number is widened and carried as a pointer. No length is
  // involved.
  return ulnSetStmtAttr(sStmt(aStmt), aOption, reinterpret_cast<void*>(static_cast<acp_uint64_t>(aValue)));
}

SQLRETURN SQLGetStmtOption(SQLHSTMT aStmt, SQLUSMALLINT aOption, SQLPOINTER aValue) {
  // Like SQLGetConnectOption, it passes a fixed buffer size of 256 and no length pointer.
  return ulnGetStmtAttr(sStmt(aStmt), aOption, aValue, 256, nullptr);
}

SQLRETURN SQLParamOptions(SQLHSTMT aStmt, SQLULEN aRows, SQLULEN* aProcessed) {
  // The ODBC 2 call is split into two attribute sets. The processed pointer is set only after the
  // size set returns exactly SQL_SUCCESS. For example, a SQL_SUCCESS_WITH_INFO from the size set
  // is returned as is, and aProcessed is never installed.
  SQLRETURN sRc = ulnSetStmtAttr(sStmt(aStmt), SQL_ATTR_PARAMSET_SIZE,
                                 reinterpret_cast<void*>(static_cast<acp_uint64_t>(aRows)));
  if (sRc != SQL_SUCCESS) {
    return sRc;
  }
  return ulnSetStmtAttr(sStmt(aStmt), SQL_ATTR_PARAMS_PROCESSED_PTR, aProcessed);
}

SQLRETURN SQLSetEnvAttr(SQLHENV aEnv, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER) {
  // The pointer is turned back into an integer through intptr_t, so integer-valued attributes
  // reach the core as their number. The length is ignored.
  return ulnSetEnvAttr(static_cast<ulnEnv*>(aEnv), aAttribute,
                       static_cast<acp_sint64_t>(reinterpret_cast<std::intptr_t>(aValue)));
}

SQLRETURN SQLGetEnvAttr(SQLHENV aEnv, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aBufferLength,
                        SQLINTEGER* aLengthPtr) {
  return ulnGetEnvAttr(static_cast<ulnEnv*>(aEnv), aAttribute, aValue, aBufferLength, aLengthPtr);
}

SQLRETURN SQLSetScrollOptions(SQLHSTMT aStmt, SQLUSMALLINT aConcurrency, SQLLEN aKeyset, SQLUSMALLINT aRowsetSize) {
  return ulnSetScrollOptions(sStmt(aStmt), aConcurrency, aKeyset, aRowsetSize);
}

SQLRETURN SQLCancel(SQLHSTMT aStmt) { return ulnCancel(sStmt(aStmt)); }

SQLRETURN SQLGetTypeInfo(SQLHSTMT aStmt, SQLSMALLINT aDataType) { return ulnGetTypeInfo(sStmt(aStmt), aDataType); }

// Catalog functions reinterpret each text argument in place and pass every length exactly as the
// caller gave it.
SQLRETURN SQLTables(SQLHSTMT aStmt, SQLCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLCHAR* aSchema,
                    SQLSMALLINT aSchemaLength, SQLCHAR* aTable, SQLSMALLINT aTableLength, SQLCHAR* aTypes,
                    SQLSMALLINT aTypesLength) {
  return ulnTables(sStmt(aStmt), sText(aCatalog), aCatalogLength, sText(aSchema), aSchemaLength, sText(aTable),
                   aTableLength, sText(aTypes), aTypesLength);
}

SQLRETURN SQLColumns(SQLHSTMT aStmt, SQLCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLCHAR* aSchema,
                     SQLSMALLINT aSchemaLength, SQLCHAR* aTable, SQLSMALLINT aTableLength, SQLCHAR* aColumn,
                     SQLSMALLINT aColumnLength) {
  return ulnColumns(sStmt(aStmt), sText(aCatalog), aCatalogLength, sText(aSchema), aSchemaLength, sText(aTable),
                    aTableLength, sText(aColumn), aColumnLength);
}

SQLRETURN SQLSpecialColumns(SQLHSTMT aStmt, SQLUSMALLINT aIdentifierType, SQLCHAR* aCatalog,
                            SQLSMALLINT aCatalogLength, SQLCHAR* aSchema, SQLSMALLINT aSchemaLength, SQLCHAR* aTable,
                            SQLSMALLINT aTableLength, SQLUSMALLINT aScope, SQLUSMALLINT aNullable) {
  return ulnSpecialColumns(sStmt(aStmt), aIdentifierType, sText(aCatalog), aCatalogLength, sText(aSchema),
                           aSchemaLength, sText(aTable), aTableLength, aScope, aNullable);
}

SQLRETURN SQLStatistics(SQLHSTMT aStmt, SQLCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLCHAR* aSchema,
                        SQLSMALLINT aSchemaLength, SQLCHAR* aTable, SQLSMALLINT aTableLength, SQLUSMALLINT aUnique,
                        SQLUSMALLINT aReserved) {
  return ulnStatistics(sStmt(aStmt), sText(aCatalog), aCatalogLength, sText(aSchema), aSchemaLength, sText(aTable),
                       aTableLength, aUnique, aReserved);
}

SQLRETURN SQLProcedureColumns(SQLHSTMT aStmt, SQLCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLCHAR* aSchema,
                              SQLSMALLINT aSchemaLength, SQLCHAR* aProcedure, SQLSMALLINT aProcedureLength,
                              SQLCHAR* aColumn, SQLSMALLINT aColumnLength) {
  return ulnProcedureColumns(sStmt(aStmt), sText(aCatalog), aCatalogLength, sText(aSchema), aSchemaLength,
                             sText(aProcedure), aProcedureLength, sText(aColumn), aColumnLength);
}

SQLRETURN SQLProcedures(SQLHSTMT aStmt, SQLCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLCHAR* aSchema,
                        SQLSMALLINT aSchemaLength, SQLCHAR* aProcedure, SQLSMALLINT aProcedureLength) {
  return ulnProcedures(sStmt(aStmt), sText(aCatalog), aCatalogLength, sText(aSchema), aSchemaLength,
                       sText(aProcedure), aProcedureLength);
}

SQLRETURN SQLForeignKeys(SQLHSTMT aStmt, SQLCHAR* aPkCatalog, SQLSMALLINT aPkCatalogLength, SQLCHAR* aPkSchema,
                         SQLSMALLINT aPkSchemaLength, SQLCHAR* aPkTable, SQLSMALLINT aPkTableLength,
                         SQLCHAR* aFkCatalog, SQLSMALLINT aFkCatalogLength, SQLCHAR* aFkSchema,
                         SQLSMALLINT aFkSchemaLength, SQLCHAR* aFkTable, SQLSMALLINT aFkTableLength) {
  return ulnForeignKeys(sStmt(aStmt), sText(aPkCatalog), aPkCatalogLength, sText(aPkSchema), aPkSchemaLength,
                        sText(aPkTable), aPkTableLength, sText(aFkCatalog), aFkCatalogLength, sText(aFkSchema),
                        aFkSchemaLength, sText(aFkTable), aFkTableLength);
}

SQLRETURN SQLPrimaryKeys(SQLHSTMT aStmt, SQLCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLCHAR* aSchema,
                         SQLSMALLINT aSchemaLength, SQLCHAR* aTable, SQLSMALLINT aTableLength) {
  return ulnPrimaryKeys(sStmt(aStmt), sText(aCatalog), aCatalogLength, sText(aSchema), aSchemaLength, sText(aTable),
                        aTableLength);
}

SQLRETURN SQLTablePrivileges(SQLHSTMT aStmt, SQLCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLCHAR* aSchema,
                             SQLSMALLINT aSchemaLength, SQLCHAR* aTable, SQLSMALLINT aTableLength) {
  return ulnTablePrivileges(sStmt(aStmt), sText(aCatalog), aCatalogLength, sText(aSchema), aSchemaLength,
                            sText(aTable), aTableLength);
}

SQLRETURN SQLSetPos(SQLHSTMT aStmt, SQLSETPOSIROW aRowNumber, SQLUSMALLINT aOperation, SQLUSMALLINT aLockType) {
  return ulnSetPos(sStmt(aStmt), aRowNumber, aOperation, aLockType);
}

SQLRETURN SQLBulkOperations(SQLHSTMT aStmt, SQLSMALLINT aOperation) {
  return ulnBulkOperations(sStmt(aStmt), aOperation);
}

}  // extern "C"

// ---------------------------------------------------------------------------
// Connection pool

extern "C" {

// Pool entry points forward every argument unchanged to the matching ulnw operation.
SQLRETURN SQLCPoolAllocHandle(SQLHDBCP* aPool) { return ulnwCPoolAllocHandle(aPool); }
SQLRETURN SQLCPoolFreeHandle(SQLHDBCP aPool) { return ulnwCPoolFreeHandle(aPool); }
SQLRETURN SQLCPoolSetAttr(SQLHDBCP aPool, acp_sint32_t aAttribute, void* aValue, acp_sint32_t aLength) {
  return ulnwCPoolSetAttr(aPool, aAttribute, aValue, aLength);
}
SQLRETURN SQLCPoolGetAttr(SQLHDBCP aPool, acp_sint32_t aAttribute, void* aValue, acp_sint32_t aBufferLength,
                          acp_sint32_t* aLength) {
  return ulnwCPoolGetAttr(aPool, aAttribute, aValue, aBufferLength, aLength);
}
SQLRETURN SQLCPoolInitialize(SQLHDBCP aPool) { return ulnwCPoolInitialize(aPool); }
SQLRETURN SQLCPoolFinalize(SQLHDBCP aPool) { return ulnwCPoolFinalize(aPool); }
SQLRETURN SQLCPoolGetConnection(SQLHDBCP aPool, SQLHDBC* aDbc) { return ulnwCPoolGetConnection(aPool, aDbc); }
SQLRETURN SQLCPoolReturnConnection(SQLHDBCP aPool, SQLHDBC aDbc) { return ulnwCPoolReturnConnection(aPool, aDbc); }

}  // extern "C"

// ---------------------------------------------------------------------------
// Large objects and file binding

extern "C" {

SQLRETURN SQLBindFileToCol(SQLHSTMT aStmt, SQLSMALLINT aColumn, SQLCHAR* aFileNames, SQLLEN* aFileNameLengths,
                           SQLUINTEGER* aFileOptions, SQLLEN aMaxFileNameLength, SQLLEN* aIndicators) {
  // The file-name array is passed as one character buffer. The lengths, options and indicators go
  // through as the caller's pointers.
  return ulnBindFileToCol(sStmt(aStmt), aColumn, reinterpret_cast<acp_char_t*>(aFileNames), aFileNameLengths,
                          aFileOptions, aMaxFileNameLength, aIndicators);
}

SQLRETURN SQLBindFileToParam(SQLHSTMT aStmt, SQLSMALLINT aNumber, SQLSMALLINT aSqlType, SQLCHAR* aFileNames,
                             SQLLEN* aFileNameLengths, SQLUINTEGER* aFileOptions, SQLLEN aMaxFileNameLength,
                             SQLLEN* aIndicators) {
  // The parameter number is converted to an unsigned 16-bit value before the bind.
  return ulnBindFileToParam(sStmt(aStmt), static_cast<acp_uint16_t>(aNumber), aSqlType,
                            reinterpret_cast<acp_char_t*>(aFileNames), aFileNameLengths, aFileOptions,
                            aMaxFileNameLength, aIndicators);
}

// Locator operations forward every argument unchanged. SQLGetLob and SQLPutLob take the locator
// type before the locator, while SQLGetLobLength takes the locator first.
SQLRETURN SQLFreeLob(SQLHSTMT aStmt, SQL_LOB_LOC aLocator) { return ulnFreeLob(sStmt(aStmt), aLocator); }

SQLRETURN SQLGetLobLength(SQLHSTMT aStmt, SQL_LOB_LOC aLocator, SQLSMALLINT aLocatorCType, SQLUINTEGER* aLength) {
  return ulnGetLobLength(sStmt(aStmt), aLocator, aLocatorCType, aLength);
}

SQLRETURN SQLGetLob(SQLHSTMT aStmt, SQLSMALLINT aLocatorCType, SQL_LOB_LOC aLocator, SQLUINTEGER aOffset,
                    SQLUINTEGER aSize, SQLSMALLINT aTargetCType, SQLPOINTER aBuffer, SQLUINTEGER aBufferSize,
                    SQLUINTEGER* aLength) {
  return ulnGetLob(sStmt(aStmt), aLocatorCType, aLocator, aOffset, aSize, aTargetCType, aBuffer, aBufferSize,
                   aLength);
}

SQLRETURN SQLPutLob(SQLHSTMT aStmt, SQLSMALLINT aLocatorCType, SQL_LOB_LOC aLocator, SQLUINTEGER aOffset,
                    SQLUINTEGER aReplacedLength, SQLSMALLINT aSourceCType, SQLPOINTER aBuffer,
                    SQLUINTEGER aBufferLength) {
  return ulnPutLob(sStmt(aStmt), aLocatorCType, aLocator, aOffset, aReplacedLength, aSourceCType, aBuffer,
                   aBufferLength);
}

SQLRETURN SQLTrimLob(SQLHSTMT aStmt, SQLSMALLINT aLocatorCType, SQL_LOB_LOC aLocator, SQLUINTEGER aOffset) {
  return ulnTrimLob(sStmt(aStmt), aLocatorCType, aLocator, aOffset);
}

}  // extern "C"
