// Host-variable binding, statement attributes, prepare and the rebinding
// tests of the core. Execution, fetching and outcomes are in
// ulpLibCoreExec.cpp.
#include <cstdint>
#include <cstring>

#include "aceAssert.h"
#include "acpCStr.h"
#include "acpMem.h"
#include "ulpLibCore.h"
#include "ulpLibUtil.h"
#include "ulpLibError.h"

namespace {

// The integer buffer type by mSizeof and mUnsign; 0 for another size.
SQLSMALLINT sSizeRule(const ulpHostVar* aVar) {
  // Picks the integer C type by byte width, unsigned only when mUnsign is exactly 1: width 8 with
  // mUnsign 1 gives SQL_C_UBIGINT, width 4 with mUnsign 0 gives SQL_C_SLONG, and width 1 or 16
  // gives 0.
  bool sUnsigned = (aVar->mUnsign == 1);
  switch (aVar->mSizeof) {
    case 2: return sUnsigned ? SQL_C_USHORT : SQL_C_SSHORT;
    case 4: return sUnsigned ? SQL_C_ULONG : SQL_C_SLONG;
    case 8: return sUnsigned ? SQL_C_UBIGINT : SQL_C_SBIGINT;
    default: return 0;
  }
}

// A character variable has a usable length when it declares one or is dynamically allocated.
// Otherwise the binders treat it as a single character: parameter size 1, or a one-byte binary
// column.
bool sHasLength(const ulpHostVar* aVar) { return aVar->mLen != 0 || aVar->mIsDynAlloc != 0; }

// Column buffer length of the large-object types with a run-time length.
SQLLEN sLobColumnLength(const ulpHostVar* aVar) {
  // A variable that is not dynamically allocated uses its declared length. A dynamic one uses a
  // positive indicator value as the buffer length (indicator 4096 gives 4096). Without an
  // indicator, or with one at zero or below, it gets 2147483647.
  if (aVar->mIsDynAlloc != 1) {
    return static_cast<SQLLEN>(aVar->mLen);
  }
  if (aVar->mHostInd != nullptr && *aVar->mHostInd > 0) {
    return *aVar->mHostInd;
  }
  return 2147483647;
}

// Returns a zero-filled array of aCount bindings. An allocation failure goes to ulpFatal and does
// not return to the caller as a null array.
ulpLibBindInfo* sNewBinds(acp_uint32_t aCount) {
  void* sMem = nullptr;
  if (acpMemCalloc(&sMem, aCount, sizeof(ulpLibBindInfo)) != ACP_RC_SUCCESS) {
    ulpFatal(ulpERR_ABORT_Memory_Alloc_Error, __FILE__, __LINE__);
  }
  return static_cast<ulpLibBindInfo*>(sMem);
}

// A binding counts as unchanged only when the host address, host type and indicator address all
// match. Values are never compared, so new contents in the same variable need no rebind.
bool sSameBinding(const ulpHostVar* aVar, const ulpLibBindInfo* aBind) {
  return aVar->mHostVar == aBind->mHostAddr && aVar->mType == aBind->mHostType &&
         static_cast<void*>(aVar->mHostInd) == aBind->mIndAddr;
}

// Zeroes the three counts with the arrays, so every rebinding test sees a count mismatch until
// ulpBindHostVarCore records again, unless the statement has no host variables.
void sFreeBinds(ulpLibStmtNode* aNode) {
  acpMemFree(aNode->mInBinds);
  acpMemFree(aNode->mColBinds);
  acpMemFree(aNode->mOutBinds);
  aNode->mInBinds = nullptr;
  aNode->mColBinds = nullptr;
  aNode->mOutBinds = nullptr;
  aNode->mInCount = 0;
  aNode->mColCount = 0;
  aNode->mOutCount = 0;
}

}  // namespace

// Exported so that code outside this file can drop a record's bindings through the same reset.
void ulpLibCoreFreeBinds(ulpLibStmtNode* aNode) { sFreeBinds(aNode); }

// ---------------------------------------------------------------------------
// Prepare

int ulpPrepareCore(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, const char* aText, ulpSqlca* aSqlca,
                   ulpSqlcode* aSqlcode, char* aSqlstate) {
  // The length is measured up to one past the limit, so any longer text counts as over the limit.
  // The rejection happens before the CLI is called and leaves the record's text, bindings and
  // state as they were.
  acp_size_t sLen = acpCStrLen(aText, ULP_MAX_QUERY_LEN + 1);
  if (sLen > ULP_MAX_QUERY_LEN) {
    ulpSetRowOutcome(aSqlca, aSqlcode, aSqlstate, -1, false, ulpERR_ABORT_QueryTooLong);
    return -1;
  }
  (void)SQLFreeStmt(aNode->mHstmt, SQL_UNBIND);
  (void)SQLFreeStmt(aNode->mHstmt, SQL_RESET_PARAMS);
  // Both unbinding calls above run before the prepare, so the new text never inherits columns or
  // parameters bound for the previous one.
  SQLRETURN sRc = SQLPrepare(aNode->mHstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(aText)), SQL_NTS);
  // The CLI outcome is recorded into the SQLCA, SQLCODE and SQLSTATE whether the prepare succeeded
  // or not.
  ulpSetErrorInfo4CLI(aConn, aNode->mHstmt, sRc, aSqlca, aSqlcode, aSqlstate, ULP_CLI_KIND_GENERAL);
  if (!ulpCliFailed(sRc)) {
    // The text may be the record's own (a re-prepare): copy before freeing.
    char* sCopy = nullptr;
    // The copy keeps the terminator, so "SELECT 1" (8 characters) gives mQueryLen 9. If the
    // allocation fails, execution stops on the assertion.
    ACE_ASSERT(ACP_RC_IS_SUCCESS(acpMemAlloc((void**)&(sCopy), sLen + 1)));
    std::memcpy(sCopy, aText, sLen + 1);
    acpMemFree(aNode->mQueryStr);
    aNode->mQueryStr = sCopy;
    aNode->mQueryLen = static_cast<int>(sLen + 1);
    // Dropping the recorded bindings after a successful prepare forces the next execution to bind
    // again, because the new text may have different markers.
    sFreeBinds(aNode);
    aNode->mStmtState = ulpStmtState_PREPARED;
    return 0;
  }
  if (*aSqlcode == -ULP_NATIVE_FAILOVER_SUCCESS) {
    ulpSetFailoverFlag(aConn);
  }
  // On failure the record keeps no text, so it holds nothing that could be taken for a prepared
  // statement. Its state is left unchanged.
  acpMemFree(aNode->mQueryStr);
  aNode->mQueryStr = nullptr;
  aNode->mQueryLen = 0;
  return -1;
}

// ---------------------------------------------------------------------------
// Binding

int ulpBindParamCore(ulpLibConnNode* aConn, SQLHSTMT aHstmt, ulpHostVar* aVar, short aNumber, ulpSqlca* aSqlca,
                     ulpSqlcode* aSqlcode, char* aSqlstate, short aIoType) {
  // Maps the host type to a C type, SQL type and column size. Fixed-width types leave the size at
  // 0. A type with no case keeps both types at 0 and is still passed to SQLBindParameter.
  SQLSMALLINT sCType = 0;
  SQLSMALLINT sSqlType = 0;
  SQLULEN sSize = 0;
  bool sSetNtsDefault = false;
  SQLRETURN sRc = SQL_SUCCESS;
  switch (aVar->mType) {
    case ulpHostType_NUMERIC:
      sCType = SQL_C_CHAR;
      sSqlType = SQL_NUMERIC;
      // Numeric text sends its declared length minus the terminator: mLen 21 gives size 20, and
      // mLen 0 gives 1.
      sSize = (aVar->mLen == 0) ? 1 : aVar->mLen - 1;
      break;
    case ulpHostType_INT:
      sCType = SQL_C_SLONG;
      sSqlType = SQL_INTEGER;
      break;
    case ulpHostType_INTEGER:
      sCType = sSizeRule(aVar);
      // Unsigned integers go as BIGINT because an unsigned 4-byte value such as 4000000000 exceeds
      // the INTEGER range.
      sSqlType = (aVar->mUnsign == 1) ? SQL_BIGINT : SQL_INTEGER;
      break;
    case ulpHostType_LONG:
    case ulpHostType_LONGLONG:
      sCType = sSizeRule(aVar);
      sSqlType = SQL_BIGINT;
      break;
    case ulpHostType_SHORT:
      sCType = sSizeRule(aVar);
      // Unsigned shorts are widened the same way: 65535 does not fit SMALLINT.
      sSqlType = (aVar->mUnsign == 1) ? SQL_INTEGER : SQL_SMALLINT;
      break;
    case ulpHostType_CHAR:
    case ulpHostType_VARCHAR:
      sSqlType = (aVar->mType == ulpHostType_CHAR) ? SQL_CHAR : SQL_VARCHAR;
      // With a length, the binary-char option sends the whole buffer as bytes (size mLen) and asks
      // for the NTS default below. Otherwise the size leaves out the terminator, so char[11] gives
      // size 10.
      if (sHasLength(aVar)) {
        if (gUlpLibOption[ULP_OPT_BINARY_CHAR] == 1) {
          sCType = SQL_C_BINARY;
          sSize = aVar->mLen;
          sSetNtsDefault = true;
        } else {
          sCType = SQL_C_CHAR;
          sSize = static_cast<acp_uint32_t>(aVar->mLen - 1);
        }
      } else {
        sCType = SQL_C_CHAR;
        sSize = 1;
      }
      break;
    case ulpHostType_BINARY:
    case ulpHostType_BLOB:
      sCType = SQL_C_BINARY;
      sSqlType = SQL_BLOB;
      sSize = 2147483647;
      break;
    case ulpHostType_BIT:
      sCType = SQL_C_BINARY;
      sSqlType = SQL_VARBIT;
      // Bytes past the first four are counted as bits: mLen 12 gives a size of 64. Four bytes or
      // fewer give 0.
      sSize = (aVar->mLen > 4) ? (aVar->mLen - 4) * 8 : 0;
      break;
    case ulpHostType_BYTES:
      sCType = SQL_C_BINARY;
      sSqlType = SQL_BYTE;
      sSize = aVar->mLen;
      break;
    case ulpHostType_VARBYTE:
      sCType = SQL_C_BINARY;
      sSqlType = SQL_VARBYTE;
      sSize = aVar->mLen;
      break;
    case ulpHostType_NIBBLE:
      sCType = SQL_C_BINARY;
      sSqlType = SQL_NIBBLE;
      // Each byte past the first holds two nibbles: mLen 6 gives size 10, and mLen 1 or 0 gives 0.
      sSize = (aVar->mLen > 1) ? (aVar->mLen - 1) * 2 : 0;
      break;
    case ulpHostType_FLOAT:
      sCType = SQL_C_FLOAT;
      sSqlType = SQL_REAL;
      break;
    case ulpHostType_DOUBLE:
      sCType = SQL_C_DOUBLE;
      sSqlType = SQL_DOUBLE;
      break;
    case ulpHostType_DATE:
      sCType = SQL_C_TYPE_DATE;
      sSqlType = SQL_TYPE_DATE;
      break;
    case ulpHostType_TIME:
      sCType = SQL_C_TYPE_TIME;
      sSqlType = SQL_TYPE_TIME;
      break;
    case ulpHostType_TIMESTAMP:
      sCType = SQL_C_TYPE_TIMESTAMP;
      sSqlType = SQL_TYPE_TIMESTAMP;
      break;
    case ulpHostType_CLOB:
      sCType = SQL_C_CHAR;
      sSqlType = SQL_CLOB;
      sSize = 2147483647;
      break;
    case ulpHostType_BLOB_LOCATOR:
      sCType = SQL_C_BLOB_LOCATOR;
      sSqlType = SQL_BLOB_LOCATOR;
      break;
    case ulpHostType_CLOB_LOCATOR:
      sCType = SQL_C_CLOB_LOCATOR;
      sSqlType = SQL_CLOB_LOCATOR;
      break;
    case ulpHostType_BLOB_FILE:
    case ulpHostType_CLOB_FILE:
      // File-backed large objects are bound by file name with their file options and return
      // directly. They skip the generic SQLBindParameter call and the NTS setting.
      sRc = SQLBindFileToParam(aHstmt, aNumber, (aVar->mType == ulpHostType_BLOB_FILE) ? SQL_BLOB : SQL_CLOB,
                               static_cast<SQLCHAR*>(aVar->mHostVar), nullptr, aVar->mFileopt,
                               static_cast<SQLLEN>(aVar->mMaxlen), aVar->mHostInd);
      ulpSetErrorInfo4CLI(aConn, aHstmt, sRc, aSqlca, aSqlcode, aSqlstate, ULP_CLI_KIND_GENERAL);
      return ulpCliFailed(sRc) ? -1 : 0;
    case ulpHostType_NCHAR:
    case ulpHostType_NVARCHAR: {
      sSqlType = (aVar->mType == ulpHostType_NCHAR) ? SQL_WCHAR : SQL_WVARCHAR;
      acp_uint32_t sLen = 0;
      // In UTF-16 mode a missing indicator is refused before any binding. Both modes derive the
      // character count from the byte length: UTF-16 non-dynamic mLen 40 gives 20, and text-mode
      // mLen 41 gives (41 - 1) / 2 = 20.
      if (gUlpLibOption[ULP_OPT_NCHAR_UTF16] == 1) {
        if (aVar->mHostInd == nullptr) {
          ulpSetRowOutcome(aSqlca, aSqlcode, aSqlstate, -1, true, ulpERR_ABORT_NCHAR_NEED_IND);
          return -1;
        }
        sCType = SQL_C_WCHAR;
        sLen = aVar->mLen;
      } else {
        sCType = SQL_C_CHAR;
        sLen = aVar->mLen - 1;
      }
      // An undeclared, non-dynamic national variable is bound with size 1. A dynamic one divides
      // by 4 instead of 2.
      if (aVar->mLen == 0 && aVar->mIsDynAlloc == 0) {
        sSize = 1;
      } else {
        sSize = (aVar->mIsDynAlloc != 0) ? sLen / 4 : sLen / 2;
      }
      break;
    }
    default:
      break;
  }
  // The buffer length passed to the CLI is mMaxlen, and decimal digits are always 0.
  sRc = SQLBindParameter(aHstmt, static_cast<SQLUSMALLINT>(aNumber), aIoType, sCType, sSqlType, sSize, 0,
                         aVar->mHostVar, static_cast<SQLLEN>(aVar->mMaxlen), aVar->mHostInd);
  ulpSetErrorInfo4CLI(aConn, aHstmt, sRc, aSqlca, aSqlcode, aSqlstate, ULP_CLI_KIND_GENERAL);
  if (ulpCliFailed(sRc)) {
    return -1;
  }
  if (sSetNtsDefault) {
    // Without an indicator the parameter then takes its buffer length
    // instead of being read up to a terminator that raw bytes need not have.
    sRc = SQLSetStmtAttr(aHstmt, VUVUZURE_STMT_ATTR_PARAM_NTS_DEFAULT, ulpAttrValue(0), 0);
    if (ulpCliFailed(sRc)) {
      // The outcome is written only when the attribute call fails. A success leaves the bind's
      // recorded outcome in place.
      ulpSetErrorInfo4CLI(aConn, aHstmt, sRc, aSqlca, aSqlcode, aSqlstate, ULP_CLI_KIND_GENERAL);
      return -1;
    }
  }
  return 0;
}

int ulpBindColCore(ulpLibConnNode* aConn, SQLHSTMT aHstmt, ulpHostVar* aVar, short aNumber, ulpSqlca* aSqlca,
                   ulpSqlcode* aSqlcode, char* aSqlstate) {
  SQLSMALLINT sCType = 0;
  // A column's buffer length defaults to the declared length. Only character types without a
  // length and large objects override it.
  SQLLEN sLength = static_cast<SQLLEN>(aVar->mLen);
  SQLRETURN sRc = SQL_SUCCESS;
  switch (aVar->mType) {
    case ulpHostType_INT:
      sCType = SQL_C_SLONG;
      break;
    case ulpHostType_INTEGER:
    case ulpHostType_LONG:
    case ulpHostType_LONGLONG:
    case ulpHostType_SHORT:
      sCType = sSizeRule(aVar);
      break;
    case ulpHostType_CHAR:
    case ulpHostType_VARCHAR:
      if (sHasLength(aVar)) {
        sCType = (gUlpLibOption[ULP_OPT_BINARY_CHAR] == 1) ? SQL_C_BINARY : SQL_C_CHAR;
      } else {
        // A character column without a usable length gets a one-byte binary buffer, whatever the
        // binary-char option says.
        sCType = SQL_C_BINARY;
        sLength = 1;
      }
      break;
    case ulpHostType_BINARY:
    case ulpHostType_BLOB:
      sCType = SQL_C_BINARY;
      sLength = sLobColumnLength(aVar);
      break;
    case ulpHostType_BIT:
    case ulpHostType_BYTES:
    case ulpHostType_VARBYTE:
    case ulpHostType_NIBBLE:
      sCType = SQL_C_BINARY;
      break;
    case ulpHostType_FLOAT:
      sCType = SQL_C_FLOAT;
      break;
    case ulpHostType_DOUBLE:
      sCType = SQL_C_DOUBLE;
      break;
    case ulpHostType_DATE:
      sCType = SQL_C_TYPE_DATE;
      break;
    case ulpHostType_TIME:
      sCType = SQL_C_TYPE_TIME;
      break;
    case ulpHostType_TIMESTAMP:
      sCType = SQL_C_TYPE_TIMESTAMP;
      break;
    case ulpHostType_CLOB:
      sCType = SQL_C_CHAR;
      sLength = sLobColumnLength(aVar);
      break;
    case ulpHostType_BLOB_LOCATOR:
      sCType = SQL_C_BLOB_LOCATOR;
      break;
    case ulpHostType_CLOB_LOCATOR:
      sCType = SQL_C_CLOB_LOCATOR;
      break;
    case ulpHostType_BLOB_FILE:
    case ulpHostType_CLOB_FILE:
      // File columns bind through SQLBindFileToCol with mLen as the length argument and skip
      // SQLBindCol.
      sRc = SQLBindFileToCol(aHstmt, aNumber, static_cast<SQLCHAR*>(aVar->mHostVar), nullptr, aVar->mFileopt,
                             static_cast<SQLLEN>(aVar->mLen), aVar->mHostInd);
      ulpSetErrorInfo4CLI(aConn, aHstmt, sRc, aSqlca, aSqlcode, aSqlstate, ULP_CLI_KIND_GENERAL);
      return ulpCliFailed(sRc) ? -1 : 0;
    case ulpHostType_NCHAR:
    case ulpHostType_NVARCHAR:
      if (sHasLength(aVar)) {
        sCType = (gUlpLibOption[ULP_OPT_NCHAR_UTF16] == 1) ? SQL_C_WCHAR : SQL_C_CHAR;
      } else {
        sCType = SQL_C_BINARY;
        sLength = 1;
      }
      break;
    default:  // numeric text (0) and the types without binding
      break;
  }
  // Types without a case reach SQLBindCol with C type 0.
  sRc = SQLBindCol(aHstmt, static_cast<SQLUSMALLINT>(aNumber), sCType, aVar->mHostVar, sLength, aVar->mHostInd);
  ulpSetErrorInfo4CLI(aConn, aHstmt, sRc, aSqlca, aSqlcode, aSqlstate, ULP_CLI_KIND_GENERAL);
  return ulpCliFailed(sRc) ? -1 : 0;
}

int ulpBindHostVarCore(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, SQLHSTMT aHstmt, ulpSqlstmt* aStmt,
                       ulpSqlca* aSqlca, ulpSqlcode* aSqlcode, char* aSqlstate) {
  // Parameters share one numbering across inputs, in/outs and outputs in host order, while columns
  // count from 1 on their own. For kinds [0, 1, 3, 2] this gives parameter 1, column 1, parameter
  // 2, parameter 3.
  acp_uint16_t sIn = 0;
  acp_uint16_t sOut = 0;
  acp_uint16_t sCol = 0;
  for (acp_uint16_t i = 0; i < aStmt->numofhostvar; ++i) {
    ulpHostVar* sVar = &aStmt->hostvalue[i];
    int sRc = 0;
    switch (sVar->mInOut) {
      case 0:
      case 2:
      case 3: {
        short sIoType = (sVar->mInOut == 0) ? SQL_PARAM_INPUT
                                            : (sVar->mInOut == 2) ? SQL_PARAM_INPUT_OUTPUT : SQL_PARAM_OUTPUT;
        sRc = ulpBindParamCore(aConn, aHstmt, sVar, static_cast<short>(sIn + sOut + 1), aSqlca, aSqlcode, aSqlstate,
                               sIoType);
        // In/out variables are counted with the inputs, and only pure outputs are counted in sOut.
        // The recording and the rebinding tests split them the same way.
        if (sVar->mInOut == 3) {
          ++sOut;
        } else {
          ++sIn;
        }
        break;
      }
      case 1:
        sRc = ulpBindColCore(aConn, aHstmt, sVar, static_cast<short>(sCol + 1), aSqlca, aSqlcode, aSqlstate);
        ++sCol;
        break;
      default:
        ACE_ASSERT(sVar->mInOut >= 0 && sVar->mInOut <= 3);
    }
    // Binding stops at the first failure. The record's arrays and state stay untouched, although
    // variables bound earlier remain bound in the CLI.
    if (sRc != 0) {
      return -1;
    }
  }
  // With no record, the variables are only bound in the CLI and nothing is remembered for the
  // rebinding tests.
  if (aNode != nullptr) {
    // Record what was bound, per category, in host-variable order.
    struct Category {
      acp_uint16_t mCount;
      ulpLibBindInfo** mBinds;
      acp_uint16_t* mStored;
    } sCats[3] = {{sIn, &aNode->mInBinds, &aNode->mInCount},
                  {sCol, &aNode->mColBinds, &aNode->mColCount},
                  {sOut, &aNode->mOutBinds, &aNode->mOutCount}};
    for (int c = 0; c < 3; ++c) {
      if (sCats[c].mCount == 0) {
        continue;
      }
      ulpLibBindInfo* sBinds = sNewBinds(sCats[c].mCount);
      acp_uint16_t sPos = 0;
      for (acp_uint16_t i = 0; i < aStmt->numofhostvar; ++i) {
        short sInOut = aStmt->hostvalue[i].mInOut;
        // The category mapping repeats the counting above: 1 goes to columns, 3 to outputs, and 0
        // and 2 to inputs. This keeps each array in host order, which ulpCheckNeedReBindAllCore
        // walks in the same way.
        int sCat = (sInOut == 1) ? 1 : (sInOut == 3) ? 2 : 0;
        if (sCat == c) {
          sBinds[sPos].mHostAddr = aStmt->hostvalue[i].mHostVar;
          sBinds[sPos].mHostType = aStmt->hostvalue[i].mType;
          sBinds[sPos].mIndAddr = aStmt->hostvalue[i].mHostInd;
          ++sPos;
        }
      }
      // The new array replaces the old one only after it is fully built, and the old one is freed.
      acpMemFree(*sCats[c].mBinds);
      *sCats[c].mBinds = sBinds;
      *sCats[c].mStored = sCats[c].mCount;
    }
    aNode->mStmtState = ulpStmtState_BOUND;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Rebinding tests

int ulpCheckNeedReBindAllCore(ulpLibStmtNode* aNode, ulpSqlstmt* aStmt) {
  // Returns 1, meaning rebind, when the host-variable count differs from the recorded total or the
  // state is not a bound one. Otherwise it walks the variables by category and returns 1 at the
  // first changed address, type or indicator.
  if (aStmt->numofhostvar != aNode->mInCount + aNode->mColCount + aNode->mOutCount || !ulpIsBoundState(aNode->mStmtState)) {
    return 1;
  }
  acp_uint16_t sIn = 0;
  acp_uint16_t sCol = 0;
  acp_uint16_t sOut = 0;
  for (acp_uint16_t i = 0; i < aStmt->numofhostvar; ++i) {
    const ulpHostVar* sVar = &aStmt->hostvalue[i];
    const ulpLibBindInfo* sBind = nullptr;
    switch (sVar->mInOut) {
      case 0:
      case 2:
        // The index checks keep a shifted mix, such as one more input and one fewer column, from
        // reading past a recorded array.
        sBind = (sIn < aNode->mInCount) ? &aNode->mInBinds[sIn] : nullptr;
        ++sIn;
        break;
      case 1:
        sBind = (sCol < aNode->mColCount) ? &aNode->mColBinds[sCol] : nullptr;
        ++sCol;
        break;
      case 3:
        sBind = (sOut < aNode->mOutCount) ? &aNode->mOutBinds[sOut] : nullptr;
        ++sOut;
        break;
      default:
        return 1;
    }
    if (sBind == nullptr || !sSameBinding(sVar, sBind)) {
      return 1;
    }
  }
  return 0;
}

int ulpCheckNeedReBindParamCore(ulpLibStmtNode* aNode, ulpSqlstmt* aStmt) {
  // Host variable i is compared with the i-th recorded input regardless of its mInOut.
  if (aStmt->numofhostvar != aNode->mInCount || !ulpIsBoundState(aNode->mStmtState)) {
    return 1;
  }
  for (acp_uint16_t i = 0; i < aStmt->numofhostvar; ++i) {
    if (!sSameBinding(&aStmt->hostvalue[i], &aNode->mInBinds[i])) {
      return 1;
    }
  }
  return 0;
}

int ulpCheckNeedReBindColCore(ulpLibStmtNode* aNode, ulpSqlstmt* aStmt) {
  // Host variable i is compared with the i-th recorded column regardless of its mInOut.
  if (aStmt->numofhostvar != aNode->mColCount || !ulpIsBoundState(aNode->mStmtState)) {
    return 1;
  }
  for (acp_uint16_t i = 0; i < aStmt->numofhostvar; ++i) {
    if (!sSameBinding(&aStmt->hostvalue[i], &aNode->mColBinds[i])) {
      return 1;
    }
  }
  return 0;
}

int ulpCheckNeedReSetStmtAttrCore(ulpLibStmtNode* aNode, ulpSqlstmt* aStmt) {
  // Returns 1 when any of the four array settings differs from the values sRecordArray stored on
  // the record.
  if (aStmt->isarr != aNode->mIsArr || aStmt->isstruct != aNode->mIsStruct || aStmt->arrsize != aNode->mArrSize ||
      aStmt->structsize != aNode->mStructSize) {
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Array settings

void ulpSetColRowSizeCore(ulpSqlstmt* aStmt) {
  // Derives the statement-wide array settings. The smallest array size wins, so arrays of 10 and 5
  // give 5. The first struct variable supplies the struct size.
  aStmt->isarr = 0;
  aStmt->arrsize = 0;
  aStmt->isstruct = 0;
  aStmt->structsize = 0;
  for (acp_uint16_t i = 0; i < aStmt->numofhostvar; ++i) {
    const ulpHostVar* sVar = &aStmt->hostvalue[i];
    if (sVar->isarr != 0) {
      if (aStmt->arrsize == 0 || sVar->arrsize < aStmt->arrsize) {
        aStmt->arrsize = sVar->arrsize;
      }
      aStmt->isarr = 1;
    }
    if (sVar->isstruct != 0 && aStmt->isstruct == 0) {
      aStmt->isstruct = 1;
      aStmt->structsize = sVar->structsize;
    }
  }
}

namespace {

// The array attributes of either side: bind type, size, and for parameters
// the atomic flag; -1 with the CLI outcome at the first failure.
int sSetArrayAttrs(ulpLibConnNode* aConn, SQLHSTMT aHstmt, ulpSqlstmt* aStmt, SQLINTEGER aBindTypeAttr,
                   SQLINTEGER aSizeAttr, bool aAtomic, ulpSqlca* aSqlca, ulpSqlcode* aSqlcode, char* aSqlstate) {
  // A non-array statement gets bind type 0 and size 1. An array of structs uses the struct size as
  // a row-wise bind type, so 100 structs of 48 bytes give bind type 48 and size 100. A plain array
  // keeps column-wise binding.
  acp_uint32_t sBindType = 0;
  acp_uint32_t sSize = 1;
  if (aStmt->isarr == 1) {
    sBindType = (aStmt->isstruct == 1) ? aStmt->structsize : 0;
    sSize = aStmt->arrsize;
  }
  SQLRETURN sRc = SQLSetStmtAttr(aHstmt, aBindTypeAttr, ulpAttrValue(sBindType), 0);
  if (!ulpCliFailed(sRc)) {
    sRc = SQLSetStmtAttr(aHstmt, aSizeAttr, ulpAttrValue(sSize), 0);
  }
  if (!ulpCliFailed(sRc)) {
    // Parameters set the atomic-array attribute. Rows instead clear the row status pointer.
    sRc = aAtomic ? SQLSetStmtAttr(aHstmt, VUVUZURE_STMT_ATTR_ATOMIC_ARRAY, ulpAttrValue(aStmt->isatomic == 1 ? 1 : 0), 0)
                  : SQLSetStmtAttr(aHstmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
  }
  if (ulpCliFailed(sRc)) {
    // Whichever of the calls failed, the outcome is recorded as SQL_ERROR.
    ulpSetErrorInfo4CLI(aConn, aHstmt, SQL_ERROR, aSqlca, aSqlcode, aSqlstate, ULP_CLI_KIND_GENERAL);
    return -1;
  }
  return 0;
}

void sRecordArray(ulpLibStmtNode* aNode, const ulpSqlstmt* aStmt) {
  // Sizes are stored only when their flag is exactly 1, otherwise 0.
  aNode->mIsArr = static_cast<acp_uint8_t>(aStmt->isarr);
  aNode->mArrSize = (aStmt->isarr == 1) ? aStmt->arrsize : 0;
  aNode->mIsStruct = static_cast<acp_uint8_t>(aStmt->isstruct);
  aNode->mStructSize = (aStmt->isstruct == 1) ? aStmt->structsize : 0;
}

}  // namespace

int ulpSetStmtAttrParamCore(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, SQLHSTMT aHstmt, ulpSqlstmt* aStmt,
                            ulpSqlca* aSqlca, ulpSqlcode* aSqlcode, char* aSqlstate) {
  // The record gets the array settings and the atomic flag and moves to ATTRSET only after all
  // attributes have been set.
  if (sSetArrayAttrs(aConn, aHstmt, aStmt, SQL_ATTR_PARAM_BIND_TYPE, SQL_ATTR_PARAMSET_SIZE, true, aSqlca, aSqlcode,
                     aSqlstate) != 0) {
    return -1;
  }
  if (aNode != nullptr) {
    sRecordArray(aNode, aStmt);
    aNode->mIsAtomic = static_cast<acp_uint8_t>(aStmt->isatomic);
    aNode->mStmtState = ulpStmtState_ATTRSET;
  }
  return 0;
}

int ulpSetStmtAttrRowCore(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, SQLHSTMT aHstmt, ulpSqlstmt* aStmt,
                          ulpSqlca* aSqlca, ulpSqlcode* aSqlcode, char* aSqlstate) {
  // Unlike the parameter side, the row side changes neither the state nor the atomic flag.
  if (sSetArrayAttrs(aConn, aHstmt, aStmt, SQL_ATTR_ROW_BIND_TYPE, SQL_ATTR_ROW_ARRAY_SIZE, false, aSqlca, aSqlcode,
                     aSqlstate) != 0) {
    return -1;
  }
  if (aNode != nullptr) {
    sRecordArray(aNode, aStmt);
  }
  return 0;
}
