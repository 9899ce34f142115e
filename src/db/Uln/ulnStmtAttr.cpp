// Statement and environment attributes: see ulnStmtAttr.h.
#include "ulnStmtAttr.h"

#include <cstring>

#include "ulnDbc.h"
#include "ulnDiagnostic.h"
#include "ulnDesc.h"
#include "ulnEnv.h"
#include "ulnError.h"
#include "ulnGetInfo.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"

#define ULN_SOURCE "src/ul/uln/ulnStmtAttr"

namespace {

constexpr acp_sint32_t kQueryTimeout = 0;
constexpr acp_sint32_t kRowBindType = 5;
constexpr acp_sint32_t kRowsetSize = 9;
constexpr acp_sint32_t kRetrieveData = 11;
constexpr acp_sint32_t kGetBookmark = 13;
constexpr acp_sint32_t kFetchBookmarkPtr = 16;
constexpr acp_sint32_t kParamBindOffsetPtr = 17;
constexpr acp_sint32_t kParamBindType = 18;
constexpr acp_sint32_t kParamOperationPtr = 19;
constexpr acp_sint32_t kParamStatusPtr = 20;
constexpr acp_sint32_t kParamsProcessedPtr = 21;
constexpr acp_sint32_t kParamsetSize = 22;
constexpr acp_sint32_t kRowBindOffsetPtr = 23;
constexpr acp_sint32_t kRowOperationPtr = 24;
constexpr acp_sint32_t kRowStatusPtr = 25;
constexpr acp_sint32_t kRowsFetchedPtr = 26;
constexpr acp_sint32_t kRowArraySize = 27;
constexpr acp_sint32_t kTotalAffectedRows = 2023;
constexpr acp_sint32_t kAtomic = 2027;
constexpr acp_sint32_t kCursorHold = 2045;
constexpr acp_sint32_t kDeferredPrepare = 2047;
constexpr acp_sint32_t kMultiStatement = 2051;
constexpr acp_sint32_t kAppRowDesc = 10010;
constexpr acp_sint32_t kAppParamDesc = 10011;
constexpr acp_sint32_t kImpRowDesc = 10012;
constexpr acp_sint32_t kImpParamDesc = 10013;
constexpr acp_sint32_t kPrefetchRows = 12001;
constexpr acp_sint32_t kPrefetchBlocks = 12002;
constexpr acp_sint32_t kPrefetchMemory = 12003;
constexpr acp_sint32_t kNtsForNoLength = 20011;
constexpr acp_uint32_t kMaxParamsetSize = 65535;

// The function context's handle read as a statement; ulnSetStmtAttr builds a new context for each
// sub-statement it walks, so every helper below acts on the statement being walked, not
// necessarily on the handle the application passed.
ulnStmt* sStmtOf(ulnFnContext* aFnContext) { return reinterpret_cast<ulnStmt*>(aFnContext->mHandle.mObj); }

// Posts the option-value-changed diagnostic and discards ulnError's result, so the caller still
// returns 0 and the attribute call goes on with the adjusted value.
void sChanged(ulnFnContext* aFnContext, const acp_char_t* aText) {
  (void)ulnError(aFnContext, ulnErrorCode_OptionValueChanged, aText);
}

// Writes and reports only when the value really differs, so a follow-on adjustment that leaves the
// field as it was raises no diagnostic; the three helpers below follow the same rule for
// sensitivity, type and concurrency.
void sSetScrollable(ulnFnContext* aFnContext, acp_uint32_t aValue, const acp_char_t* aText) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (sStmt->mCursor.mScrollable != aValue) {
    sStmt->mCursor.mScrollable = aValue;
    sChanged(aFnContext, aText);
  }
}
void sSetSensitivity(ulnFnContext* aFnContext, acp_uint32_t aValue, const acp_char_t* aText) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (sStmt->mCursor.mSensitivity != aValue) {
    sStmt->mCursor.mSensitivity = aValue;
    sChanged(aFnContext, aText);
  }
}
void sSetType(ulnFnContext* aFnContext, acp_uint32_t aValue, const acp_char_t* aText) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (sStmt->mCursor.mCursorType != aValue) {
    sStmt->mCursor.mCursorType = aValue;
    sChanged(aFnContext, aText);
  }
}
void sSetConcurrency(ulnFnContext* aFnContext, acp_uint32_t aValue, const acp_char_t* aText) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (sStmt->mCursor.mConcurrency != aValue) {
    sStmt->mCursor.mConcurrency = aValue;
    sChanged(aFnContext, aText);
  }
}

// Cursor attributes may not change on an open cursor or a prepared statement.
acp_sint32_t sCursorAttrCheck(ulnFnContext* aFnContext, ulnStmt* aStmt) {
  // The open-cursor test comes first, so a statement that is both prepared and has an open cursor
  // reports an invalid cursor state rather than attribute-cannot-be-set-now.
  if (ulnStmtIsCursorOpen(aStmt) == ACP_TRUE) {
    return ulnError(aFnContext, ulnErrorCode_InvalidCursorState);
  }
  if (aStmt->mIsPrepared != 0) {
    return ulnError(aFnContext, ulnErrorCode_AttributeCannotBeSetNow);
  }
  return 0;
}

// Checks run in order from cheapest to most specific: null value, handle type, implicit
// descriptor, owning connection; the statement is only touched after all pass.
acp_sint32_t sSetAppDesc(ulnFnContext* aFnContext, ulnStmt* aStmt, void* aValue, bool aRow) {
  ulnDesc* sDesc = static_cast<ulnDesc*>(aValue);
  if (sDesc == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_InvalidNullPointer);
  }
  // The value is read as a descriptor only once it is one.
  if (ulnObjectIsHandleOf(sDesc, ULN_OBJ_TYPE_DESC) == ACP_FALSE) {
    return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
  }
  // An IRD or IPD cannot stand in as an application descriptor, whichever statement it belongs to.
  if (sDesc->mObj.mDescType == ULN_DESC_TYPE_IRD || sDesc->mObj.mDescType == ULN_DESC_TYPE_IPD) {
    return ulnError(aFnContext, ulnErrorCode_InvalidUseOfAutoDesc);
  }
  // Only user-allocated descriptors are checked for their parent; they must have been allocated on
  // this statement's own connection, compared by the connection's object address.
  if (sDesc->mAllocType == SQL_DESC_ALLOC_USER && sDesc->mParentObject != &aStmt->mParentDbc->mObj) {
    return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
  }
  // aRow picks ARD or APD; any nonzero result from the setter is reported as a memory allocation
  // error under the name ulnSetStmtAttr.
  const acp_sint32_t sResult = aRow ? ulnStmtSetArd(aStmt, sDesc) : ulnStmtSetApd(aStmt, sDesc);
  return sResult == 0 ? 0 : ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnSetStmtAttr");
}

// Applies one attribute to one statement; 0 on success, otherwise the value from ulnError or -1
// after a helper has already posted its error.
acp_sint32_t sSetOne(ulnFnContext* aFnContext, ulnStmt* aStmt, acp_sint32_t aAttribute, void* aValue) {
  const acp_uint64_t sValue = reinterpret_cast<acp_uint64_t>(aValue);
  // Integer attributes arrive packed in the pointer; range checks below use the full 64-bit
  // sValue, while stores use the low 32 bits, so for example 0x100000001 fails the paramset check
  // although its low half is 1.
  const acp_uint32_t sValue32 = static_cast<acp_uint32_t>(sValue);
  switch (aAttribute) {
    case kQueryTimeout:
      aStmt->mAttrQueryTimeout = sValue32;
      return 0;
    case 1: case 2: case 3: case 4: case 8: case 10: case 15: case 10014:
      return ulnError(aFnContext, ulnErrorCode_OptionalFeatureNotImplemented);
    case kRowBindType:
      ulnStmtSetAttrRowBindType(aStmt, sValue32);
      return 0;
    case SQL_ATTR_CURSOR_TYPE:
      // sCursorAttrCheck has already posted its diagnostic when it fails, so the case returns -1
      // without posting another.
      return sCursorAttrCheck(aFnContext, aStmt) != 0 ? -1 : ulnSetStmtAttrDoCursorType(aFnContext, sValue32);
    case SQL_ATTR_CONCURRENCY:
      return sCursorAttrCheck(aFnContext, aStmt) != 0 ? -1 : ulnSetStmtAttrDoConcurrency(aFnContext, sValue32);
    case kRowsetSize:
      // The size before the first change is kept until something clears the field back to 0: with
      // a rowset size of 1 set to 10 and then 20, mPreviousRowsetSize stays 1. This field is
      // shared with the row array size case below, so whichever is changed first is the one saved.
      if (aStmt->mPreviousRowsetSize == 0) {
        aStmt->mPreviousRowsetSize = aStmt->mAttrRowsetSize;
      }
      aStmt->mAttrRowsetSize = sValue32;
      return 0;
    case kRetrieveData:
      // Only 0 and 1 are accepted, and the stored value is SQL_RD_ON either way; 0 (SQL_RD_OFF) is
      // accepted with the option-changed diagnostic.
      if (sValue > 1) {
        return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
      }
      if (sValue == SQL_RD_OFF) {
        sChanged(aFnContext, "SQL_ATTR_RETRIEVE_DATA changed to SQL_RD_ON");
      }
      aStmt->mAttrRetrieveData = SQL_RD_ON;
      return 0;
    case SQL_ATTR_USE_BOOKMARKS:
      // Bookmark use follows the same open-cursor and prepared rules as cursor type and
      // concurrency, then accepts 0, 1 or 2.
      if (sCursorAttrCheck(aFnContext, aStmt) != 0) {
        return -1;
      }
      if (sValue > 2) {
        return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
      }
      ulnStmtSetAttrUseBookMarks(aStmt, sValue32);
      return 0;
    case kGetBookmark:
    // These attributes can be read but not set here; the attribute number goes into the
    // diagnostic.
    case SQL_ATTR_ROW_NUMBER:
    case kTotalAffectedRows:
      return ulnError(aFnContext, ulnErrorCode_InvalidAttrOption, aAttribute);
    case kFetchBookmarkPtr:
      ulnStmtSetAttrFetchBookmarkPtr(aStmt, aValue);
      return 0;
    case kParamBindOffsetPtr:
      ulnStmtSetAttrParamBindOffsetPtr(aStmt, static_cast<acp_sint32_t*>(aValue));
      return 0;
    case kParamBindType:
      ulnStmtSetAttrParamBindType(aStmt, sValue32);
      return 0;
    case kParamOperationPtr:
      ulnStmtSetAttrParamOperationPtr(aStmt, static_cast<acp_uint16_t*>(aValue));
      return 0;
    case kParamStatusPtr:
      ulnStmtSetAttrParamStatusPtr(aStmt, static_cast<acp_uint16_t*>(aValue));
      return 0;
    case kParamsProcessedPtr:
      ulnStmtSetAttrParamsProcessedPtr(aStmt, static_cast<acp_uint32_t*>(aValue));
      return 0;
    case kParamsetSize:
      // Compared as 64 bits before the narrowing store, so no value above 65535 reaches the APD.
      if (sValue > kMaxParamsetSize) {
        return ulnError(aFnContext, ulnErrorCode_InvalidArraySize);
      }
      ulnStmtSetAttrParamsetSize(aStmt, sValue32);
      return 0;
    case kRowBindOffsetPtr:
      ulnStmtSetAttrRowBindOffsetPtr(aStmt, static_cast<acp_sint32_t*>(aValue));
      return 0;
    case kRowOperationPtr:
      ulnStmtSetAttrRowOperationPtr(aStmt, static_cast<acp_uint16_t*>(aValue));
      return 0;
    case kRowStatusPtr:
      ulnStmtSetAttrRowStatusPtr(aStmt, static_cast<acp_uint16_t*>(aValue));
      return 0;
    case kRowsFetchedPtr:
      ulnStmtSetAttrRowsFetchedPtr(aStmt, static_cast<acp_uint32_t*>(aValue));
      return 0;
    case kRowArraySize:
      // The previous size is saved even when the new value is 0, yet 0 leaves the ARD's array size
      // unchanged while still returning success.
      if (aStmt->mPreviousRowsetSize == 0) {
        aStmt->mPreviousRowsetSize = ulnStmtGetArd(aStmt)->mArraySize;
      }
      if (sValue32 != 0) {
        ulnStmtGetArd(aStmt)->mArraySize = sValue32;
      }
      return 0;
    case kAtomic:
    case kCursorHold:
    case kMultiStatement:
      // The three flags share the 0/1 range check; the branch below only picks the field to store.
      if (sValue > 1) {
        return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
      }
      if (aAttribute == kAtomic) {
        aStmt->mAttrAtomicExecution = sValue32;
      } else if (aAttribute == kCursorHold) {
        ulnStmtSetAttrCursorHold(aStmt, sValue32);
      } else {
        aStmt->mAttrMultiStatement = static_cast<acp_uint8_t>(sValue32);
      }
      return 0;
    case kDeferredPrepare:
      // No range check: only the low byte is kept, so 0x101 is stored as 1.
      aStmt->mAttrDeferredPrepare = static_cast<acp_uint8_t>(sValue & 0xFF);
      return 0;
    case kAppRowDesc:
      return sSetAppDesc(aFnContext, aStmt, aValue, true);
    case kAppParamDesc:
      return sSetAppDesc(aFnContext, aStmt, aValue, false);
    case kImpRowDesc:
    case kImpParamDesc:
      return ulnError(aFnContext, ulnErrorCode_InvalidUseOfAutoDesc);
    case kPrefetchRows:
      // A value negative as a signed 32-bit number, such as 0xFFFFFFFF, is stored as 2147483647.
      // Each of the three prefetch settings zeroes the other two, so only the one set last can be
      // nonzero.
      aStmt->mAttrPrefetchRows = static_cast<acp_sint32_t>(sValue32) < 0 ? 2147483647u : sValue32;
      aStmt->mAttrPrefetchBlocks = 0;
      aStmt->mAttrPrefetchMemory = 0;
      return 0;
    case kPrefetchBlocks:
      aStmt->mAttrPrefetchBlocks = sValue32;
      aStmt->mAttrPrefetchRows = 0;
      aStmt->mAttrPrefetchMemory = 0;
      return 0;
    case kPrefetchMemory:
      aStmt->mAttrPrefetchMemory = sValue32;
      aStmt->mAttrPrefetchRows = 0;
      aStmt->mAttrPrefetchBlocks = 0;
      return 0;
    case kNtsForNoLength:
      // Any nonzero value is stored as 1.
      aStmt->mAttrNtsForNoLength = sValue != 0 ? 1 : 0;
      return 0;
    case SQL_ATTR_CURSOR_SCROLLABLE:
      // Scrollable and sensitivity go straight to their handlers without the open-cursor and
      // prepared checks that cursor type and concurrency pass through.
      return ulnSetStmtAttrDoScrollable(aFnContext, sValue32);
    case SQL_ATTR_CURSOR_SENSITIVITY:
      return ulnSetStmtAttrDoSensitivity(aFnContext, sValue32);
    default:
      return ulnError(aFnContext, ulnErrorCode_InvalidAttrOption, aAttribute);
  }
}

}  // namespace

// Sets the cursor type and then brings scrollable and sensitivity into line with it, each
// follow-on change posting its own diagnostic when the value moves. For example, from forward-only
// and nonscrollable, setting STATIC stores static, changes scrollable (diagnostic) and changes
// sensitivity to insensitive if it was anything else.
acp_sint32_t ulnSetStmtAttrDoCursorType(ulnFnContext* aFnContext, acp_uint32_t aValue) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  switch (aValue) {
    case SQL_CURSOR_FORWARD_ONLY:
      // Forward-only leaves sensitivity as it is; only scrollable is forced.
      sStmt->mCursor.mCursorType = aValue;
      sSetScrollable(aFnContext, SQL_NONSCROLLABLE,
                     "SQL_ATTR_CURSOR_SCROLLABLE automatically changed to SQL_NONSCROLLABLE as a result of setting "
                     "SQL_ATTR_CURSOR_TYPE to SQL_CURSOR_FORWARD_ONLY");
      return 0;
    case SQL_CURSOR_DYNAMIC:
      // Dynamic is stored as keyset-driven: the option-changed diagnostic is posted, then the
      // keyset-driven case runs.
      sChanged(aFnContext, "SQL_ATTR_CURSOR_TYPE changed to SQL_CURSOR_KEYSET_DRIVEN");
      [[fallthrough]];
    case SQL_CURSOR_KEYSET_DRIVEN:
      sStmt->mCursor.mCursorType = SQL_CURSOR_KEYSET_DRIVEN;
      sSetScrollable(aFnContext, SQL_SCROLLABLE,
                     "SQL_ATTR_CURSOR_SCROLLABLE automatically changed to SQL_SCROLLABLE as a result of setting "
                     "SQL_ATTR_CURSOR_TYPE to SQL_CURSOR_KEYSET_DRIVEN");
      sSetSensitivity(aFnContext, SQL_SENSITIVE,
                      "SQL_ATTR_CURSOR_SENSITIVITY automatically changed to SQL_SENSITIVE as a result of setting "
                      "SQL_ATTR_CURSOR_TYPE to SQL_CURSOR_KEYSET_DRIVEN");
      return 0;
    case SQL_CURSOR_STATIC:
      sStmt->mCursor.mCursorType = aValue;
      sSetScrollable(aFnContext, SQL_SCROLLABLE,
                     "SQL_ATTR_CURSOR_SCROLLABLE automatically changed to SQL_SCROLLABLE as a result of setting "
                     "SQL_ATTR_CURSOR_TYPE to SQL_CURSOR_STATIC");
      sSetSensitivity(aFnContext, SQL_INSENSITIVE,
                      "SQL_ATTR_CURSOR_SENSITIVITY automatically changed to SQL_INSENSITIVE as a result of setting "
                      "SQL_ATTR_CURSOR_TYPE to SQL_CURSOR_STATIC");
      return 0;
    default:
      return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
  }
}

// Concurrency only adjusts sensitivity; the cursor type is left alone. Lock and values are both
// stored as ROWVER after posting the option-changed diagnostic.
acp_sint32_t ulnSetStmtAttrDoConcurrency(ulnFnContext* aFnContext, acp_uint32_t aValue) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  switch (aValue) {
    case SQL_CONCUR_READ_ONLY:
      sStmt->mCursor.mConcurrency = aValue;
      sSetSensitivity(aFnContext, SQL_INSENSITIVE,
                      "SQL_ATTR_CURSOR_SENSITIVITY automatically changed to SQL_INSENSITIVE as a result of setting "
                      "SQL_ATTR_CONCURRENCY to SQL_CONCUR_READ_ONLY");
      return 0;
    case SQL_CONCUR_LOCK:
    case SQL_CONCUR_VALUES:
      sChanged(aFnContext, "SQL_ATTR_CONCURRENCY changed to SQL_CONCUR_ROWVER");
      [[fallthrough]];
    case SQL_CONCUR_ROWVER:
      sStmt->mCursor.mConcurrency = SQL_CONCUR_ROWVER;
      sSetSensitivity(aFnContext, SQL_SENSITIVE,
                      "SQL_ATTR_CURSOR_SENSITIVITY automatically changed to SQL_SENSITIVE as a result of setting "
                      "SQL_ATTR_CONCURRENCY to SQL_CONCUR_ROWVER");
      return 0;
    default:
      return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
  }
}

// Nonscrollable forces a forward-only type. Scrollable changes the type only when it is
// forward-only, choosing static under read-only concurrency and keyset-driven otherwise; for
// example, forward-only with ROWVER concurrency becomes keyset-driven. Any other value is refused.
acp_sint32_t ulnSetStmtAttrDoScrollable(ulnFnContext* aFnContext, acp_uint32_t aValue) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (aValue == SQL_NONSCROLLABLE) {
    sStmt->mCursor.mScrollable = aValue;
    sSetType(aFnContext, SQL_CURSOR_FORWARD_ONLY,
             "SQL_ATTR_CURSOR_TYPE automatically changed to SQL_CURSOR_FORWARD_ONLY as a result of setting "
             "SQL_ATTR_SCROLLABLE to SQL_NONSCROLLABLE");
    return 0;
  }
  if (aValue == SQL_SCROLLABLE) {
    sStmt->mCursor.mScrollable = aValue;
    if (sStmt->mCursor.mCursorType == SQL_CURSOR_FORWARD_ONLY) {
      if (sStmt->mCursor.mConcurrency == SQL_CONCUR_READ_ONLY) {
        sSetType(aFnContext, SQL_CURSOR_STATIC,
                 "SQL_ATTR_CURSOR_TYPE automatically changed to SQL_CURSOR_STATIC as a result of setting "
                 "SQL_ATTR_SCROLLABLE to SQL_SCROLLABLE");
      } else {
        sSetType(aFnContext, SQL_CURSOR_KEYSET_DRIVEN,
                 "SQL_ATTR_CURSOR_TYPE automatically changed to SQL_CURSOR_KEYSET_DRIVEN as a result of setting "
                 "SQL_ATTR_SCROLLABLE to SQL_SCROLLABLE");
      }
    }
    return 0;
  }
  return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
}

// Insensitive forces read-only concurrency and then static or forward-only according to the
// current scrollable setting; sensitive forces ROWVER and keyset-driven whatever scrollable holds,
// and scrollable itself is not changed here.
acp_sint32_t ulnSetStmtAttrDoSensitivity(ulnFnContext* aFnContext, acp_uint32_t aValue) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  switch (aValue) {
    case SQL_INSENSITIVE:
      sStmt->mCursor.mSensitivity = aValue;
      sSetConcurrency(aFnContext, SQL_CONCUR_READ_ONLY,
                      "SQL_ATTR_CONCURRENCY automatically changed to SQL_CONCUR_READ_ONLY as a result of setting "
                      "SQL_ATTR_CURSOR_SENSITIVITY to SQL_INSENSITIVE");
      if (sStmt->mCursor.mScrollable == SQL_SCROLLABLE) {
        sSetType(aFnContext, SQL_CURSOR_STATIC,
                 "SQL_ATTR_CURSOR_TYPE automatically changed to SQL_CURSOR_STATIC as a result of setting "
                 "SQL_ATTR_CURSOR_SENSITIVITY to SQL_INSENSITIVE");
      } else {
        sSetType(aFnContext, SQL_CURSOR_FORWARD_ONLY,
                 "SQL_ATTR_CURSOR_TYPE automatically changed to SQL_CURSOR_FORWARD_ONLY as a result of setting "
                 "SQL_ATTR_CURSOR_SENSITIVITY to SQL_INSENSITIVE");
      }
      return 0;
    case SQL_SENSITIVE:
      sStmt->mCursor.mSensitivity = aValue;
      sSetConcurrency(aFnContext, SQL_CONCUR_ROWVER,
                      "SQL_ATTR_CONCURRENCY automatically changed to SQL_CONCUR_ROWVER as a result of setting "
                      "SQL_ATTR_CURSOR_SENSITIVITY to SQL_SENSITIVE");
      sSetType(aFnContext, SQL_CURSOR_KEYSET_DRIVEN,
               "SQL_ATTR_CURSOR_TYPE automatically changed to SQL_CURSOR_KEYSET_DRIVEN as a result of setting "
               "SQL_ATTR_CURSOR_SENSITIVITY to SQL_SENSITIVE");
      return 0;
    case SQL_UNSPECIFIED:
      // SQL_UNSPECIFIED leaves sensitivity unchanged: only the option-changed diagnostic is posted
      // and -1 is returned.
      sChanged(aFnContext, "SQL_UNSPECIFIED is not supported");
      return -1;
    default:
      return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
  }
}

// Walks the ring once starting at aStmt when in multi-statement mode, setting the attribute on
// each sub-statement under its own enter/exit context. Outside that mode the next statement is
// aStmt itself, so the loop runs once. Statements already visited keep the new value when a later
// one fails.
SQLRETURN ulnSetStmtAttr(ulnStmt* aStmt, acp_sint32_t aAttribute, void* aValue) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  SQLRETURN sRc = SQL_SUCCESS;
  ulnStmt* sStmt = aStmt;
  do {
    ulnFnContext sFnContext;
    ulnInitializeFnContext(&sFnContext, ULN_FID_SETSTMTATTR, ulnObjectOf(sStmt), ULN_OBJ_TYPE_STMT);
    // An enter failure returns at once, without moving the current sub-statement.
    if (ulnEnter(&sFnContext, &aAttribute) != 0) {
      return sFnContext.mSqlReturn;
    }
    const acp_sint32_t sResult = sSetOne(&sFnContext, sStmt, aAttribute, aValue);
    const bool sOk = sResult == 0;
    // Traced at mid level on success and low level on failure; only the value's low 32 bits are
    // printed.
    ULN_TRACE_LOG(&sFnContext, sOk ? ULN_TRACE_LOG_MID : ULN_TRACE_LOG_LOW, nullptr, 0,
                  sOk ? "%-18s| [%2d val: 0x%08x]" : "%-18s| [%2d val: 0x%08x] fail", "ulnSetStmtAttr", aAttribute,
                  static_cast<acp_uint32_t>(reinterpret_cast<acp_uint64_t>(aValue)));
    (void)ulnExit(&sFnContext);
    sRc = sFnContext.mSqlReturn;
    // SQL_SUCCEEDED accepts success with info, so option-changed diagnostics do not stop the walk.
    // On a real failure the failing sub-statement becomes current, so later calls and diagnostics
    // work on it.
    if (SQL_SUCCEEDED(sRc) == ACP_FALSE) {
      if (aStmt->mIsSubStmtMode != 0) {
        aStmt->mCurrentSubStmt = sStmt;
      }
      return sRc;
    }
    sStmt = aStmt->mIsSubStmtMode != 0 ? ulnStmtGetNextSubStmt(sStmt) : aStmt;
  } while (sStmt != aStmt);
  // The return of the last statement visited, which may be success with info.
  return sRc;
}

// Reads from aStmt alone, never from its sub-statements. aBufferLength is ignored: values are
// written as 4 bytes, or 8 bytes for pointers, descriptors and the total affected row count. A
// null aValue still gets the length reported; on failure the length is 0 and aValue is not
// written.
SQLRETURN ulnGetStmtAttr(ulnStmt* aStmt, acp_sint32_t aAttribute, void* aValue, acp_sint32_t aBufferLength,
                         acp_sint32_t* aStringLength) {
  (void)aBufferLength;
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_GETSTMTATTR, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, &aAttribute) != 0) {
    return sFnContext.mSqlReturn;
  }
  acp_uint32_t sInt = 0;
  acp_uint64_t sWide = 0;
  acp_sint32_t sLength = 4;
  bool sFailed = false;
  // Any pointer-valued attribute is reported as its 8-byte address.
  auto sPointer = [&](const void* aPtr) {
    sWide = reinterpret_cast<acp_uint64_t>(aPtr);
    sLength = 8;
  };
  // A missing descriptor is reported as a memory management error and nothing is written.
  auto sDescOrFail = [&](ulnDesc* aDesc) {
    if (aDesc == nullptr) {
      (void)ulnError(&sFnContext, ulnErrorCode_MemoryManagementError, "GetStmtAttr");
      sFailed = true;
    } else {
      sPointer(aDesc);
    }
  };
  switch (aAttribute) {
    case kQueryTimeout: sInt = aStmt->mAttrQueryTimeout; break;
    case 1: case 2: case 3: case 4: case 8: case 10: case 15: case 10014:
      (void)ulnError(&sFnContext, ulnErrorCode_OptionalFeatureNotImplemented);
      sFailed = true;
      break;
    case kRowBindType: sInt = ulnStmtGetAttrRowBindType(aStmt); break;
    case SQL_ATTR_CURSOR_TYPE: sInt = aStmt->mCursor.mCursorType; break;
    case SQL_ATTR_CONCURRENCY: sInt = aStmt->mCursor.mConcurrency; break;
    case kRowsetSize: sInt = aStmt->mAttrRowsetSize; break;
    case kRetrieveData: sInt = aStmt->mAttrRetrieveData; break;
    case SQL_ATTR_USE_BOOKMARKS: sInt = ulnStmtGetAttrUseBookMarks(aStmt); break;
    case SQL_ATTR_ROW_NUMBER:
      // Reads 0 whenever a cursor is open; with no open cursor the call fails with invalid cursor
      // state.
      if (ulnStmtIsCursorOpen(aStmt) == ACP_TRUE) {
        sInt = 0;
      } else {
        (void)ulnError(&sFnContext, ulnErrorCode_InvalidCursorState);
        sFailed = true;
      }
      break;
    case kFetchBookmarkPtr: sPointer(ulnStmtGetAttrFetchBookmarkPtr(aStmt)); break;
    case kParamBindOffsetPtr: sPointer(ulnStmtGetAttrParamBindOffsetPtr(aStmt)); break;
    case kParamBindType: sInt = ulnStmtGetAttrParamBindType(aStmt); break;
    case kParamOperationPtr: sPointer(ulnStmtGetAttrParamOperationPtr(aStmt)); break;
    case kParamStatusPtr: sPointer(ulnStmtGetAttrParamStatusPtr(aStmt)); break;
    case kParamsProcessedPtr: sPointer(ulnStmtGetAttrParamsProcessedPtr(aStmt)); break;
    case kParamsetSize: sInt = ulnStmtGetAttrParamsetSize(aStmt); break;
    case kRowBindOffsetPtr: sPointer(ulnStmtGetAttrRowBindOffsetPtr(aStmt)); break;
    case kRowOperationPtr: sPointer(ulnStmtGetAttrRowOperationPtr(aStmt)); break;
    case kRowStatusPtr: sPointer(ulnStmtGetAttrRowStatusPtr(aStmt)); break;
    case kRowsFetchedPtr: sPointer(ulnStmtGetAttrRowsFetchedPtr(aStmt)); break;
    case kRowArraySize: sInt = ulnStmtGetArd(aStmt)->mArraySize; break;
    case kTotalAffectedRows:
      // The signed count is copied bit for bit, so -1 reads as all bits set.
      sWide = static_cast<acp_uint64_t>(aStmt->mTotalAffectedRowCount);
      sLength = 8;
      break;
    case kAtomic: sInt = aStmt->mAttrAtomicExecution; break;
    case kCursorHold: sInt = ulnStmtGetAttrCursorHold(aStmt); break;
    case kMultiStatement: sInt = aStmt->mAttrMultiStatement; break;
    case kAppRowDesc: sDescOrFail(ulnStmtGetArd(aStmt)); break;
    case kAppParamDesc: sDescOrFail(ulnStmtGetApd(aStmt)); break;
    case kImpRowDesc: sDescOrFail(ulnStmtGetIrd(aStmt)); break;
    case kImpParamDesc:
      sDescOrFail(ulnStmtGetIpd(aStmt));
      // The IPD handed out is stamped with aStmt as its statement.
      if (!sFailed) {
        ulnStmtGetIpd(aStmt)->mStmt = aStmt;
      }
      break;
    case kPrefetchRows: sInt = aStmt->mAttrPrefetchRows; break;
    case kPrefetchBlocks: sInt = aStmt->mAttrPrefetchBlocks; break;
    case kPrefetchMemory: sInt = aStmt->mAttrPrefetchMemory; break;
    case kNtsForNoLength: sInt = aStmt->mAttrNtsForNoLength; break;
    case SQL_ATTR_CURSOR_SCROLLABLE: sInt = aStmt->mCursor.mScrollable; break;
    case SQL_ATTR_CURSOR_SENSITIVITY: sInt = aStmt->mCursor.mSensitivity; break;
    default:
      (void)ulnError(&sFnContext, ulnErrorCode_InvalidAttrOption, aAttribute);
      sFailed = true;
      break;
  }
  // Failures from any branch above converge here so that ulnExit always runs before the return.
  if (!sFailed) {
    if (aValue != nullptr) {
      if (sLength == 8) {
        std::memcpy(aValue, &sWide, 8);
      } else {
        std::memcpy(aValue, &sInt, 4);
      }
    }
    if (aStringLength != nullptr) {
      *aStringLength = sLength;
    }
  } else if (aStringLength != nullptr) {
    *aStringLength = 0;
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

// The ODBC version accepts 2 or 3 only, and other values report the version attribute as an
// invalid option. Attribute 10001 accepts only 1, with 0 reported as not implemented. The outcome
// reaches the caller through the context's return after ulnExit.
SQLRETURN ulnSetEnvAttr(ulnEnv* aEnv, acp_sint32_t aAttribute, acp_sint64_t aValue) {
  if (ulnObjectCheckHandle(aEnv, ULN_OBJ_TYPE_ENV) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_SETENVATTR, ulnObjectOf(aEnv), ULN_OBJ_TYPE_ENV);
  if (ulnEnter(&sFnContext, &aAttribute) != 0) {
    return sFnContext.mSqlReturn;
  }
  switch (aAttribute) {
    case SQL_ATTR_ODBC_VERSION:
      if (aValue == 2 || aValue == 3) {
        aEnv->mOdbcVersion = static_cast<acp_uint32_t>(aValue);
      } else {
        (void)ulnError(&sFnContext, ulnErrorCode_InvalidAttrOption, SQL_ATTR_ODBC_VERSION);
      }
      break;
    case 201:
    case 202:
      (void)ulnError(&sFnContext, ulnErrorCode_OptionalFeatureNotImplemented);
      break;
    case 10001:
      if (aValue == 0) {
        (void)ulnError(&sFnContext, ulnErrorCode_OptionalFeatureNotImplemented);
      } else if (aValue != 1) {
        (void)ulnError(&sFnContext, ulnErrorCode_InvalidAttributeValue);
      }
      break;
    default:
      (void)ulnError(&sFnContext, ulnErrorCode_InvalidAttrOption, aAttribute);
      break;
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

SQLRETURN ulnGetEnvAttr(ulnEnv* aEnv, acp_sint32_t aAttribute, void* aValue, acp_sint32_t aBufferLength,
                        acp_sint32_t* aStringLength) {
  (void)aBufferLength;
  if (ulnObjectCheckHandle(aEnv, ULN_OBJ_TYPE_ENV) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_GETENVATTR, ulnObjectOf(aEnv), ULN_OBJ_TYPE_ENV);
  if (ulnEnter(&sFnContext, &aAttribute) != 0) {
    return sFnContext.mSqlReturn;
  }
  // Both pointers are required, although aStringLength is never written here.
  if (aValue == nullptr || aStringLength == nullptr) {
    (void)ulnError(&sFnContext, ulnErrorCode_InvalidNullPointer);
  } else if (aAttribute == SQL_ATTR_ODBC_VERSION) {
    const acp_sint32_t sVersion = static_cast<acp_sint32_t>(aEnv->mOdbcVersion);
    std::memcpy(aValue, &sVersion, 4);
  } else if (aAttribute == 10001) {
    // Four bytes are copied from the environment's mOutputNts.
    std::memcpy(aValue, &aEnv->mOutputNts, 4);
  } else if (aAttribute == 201 || aAttribute == 202) {
    (void)ulnError(&sFnContext, ulnErrorCode_OptionalFeatureNotImplemented);
  } else {
    (void)ulnError(&sFnContext, ulnErrorCode_InvalidAttrOption, aAttribute);
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

// Maps the keyset argument to an information type, checks the concurrency against the bitmask
// ulnGetInfo returns for it, then sets the cursor type (or keyset size) and finally the rowset
// size through ulnSetStmtAttr. Diagnostics are cleared here directly, without enter and exit; each
// ulnSetStmtAttr call enters on its own.
SQLRETURN ulnSetScrollOptions(ulnStmt* aStmt, acp_uint16_t aConcurrency, acp_sint32_t aKeyset,
                              acp_uint16_t aRowsetSize) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_SETSTMTATTR, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  (void)ulnClearDiagnosticInfoFromObject(&aStmt->mObj);
  acp_uint16_t sInfoType = 0;
  switch (aKeyset) {
    case 0:
      sInfoType = 147;  // forward-only cursor attributes 2
      break;
    case -3:
      sInfoType = 168;  // static
      break;
    case -2:
      sInfoType = 145;  // dynamic
      break;
    default:
      // Values below -3 are out of range; -1 and every positive keyset size share the
      // keyset-driven information type.
      if (aKeyset < -3) {
        (void)ulnError(&sFnContext, ulnErrorCode_RowValueOutOfRange);
        return sFnContext.mSqlReturn;
      }
      sInfoType = 151;  // keyset-driven, also for a keyset size
      break;
  }
  acp_uint32_t sMask = 0;
  // An error from ulnGetInfo is returned as it stands, before any attribute changes.
  SQLRETURN sRc = ulnGetInfo(aStmt->mParentDbc, sInfoType, &sMask, 4, nullptr);
  if (SQL_SUCCEEDED(sRc) == ACP_FALSE) {
    return sRc;
  }
  // Concurrency 1 to 4 indexes the bit to test in the mask; for example, 3 tests the bit with
  // value 4. Entry 0 is never used, because 0 is refused first.
  static const acp_uint32_t sConcurrencyBit[5] = {0, 1, 2, 4, 8};
  if (aConcurrency < 1 || aConcurrency > 4 || (sMask & sConcurrencyBit[aConcurrency]) == 0) {
    (void)ulnError(&sFnContext, ulnErrorCode_OptionIgnored);
    return sFnContext.mSqlReturn;
  }
  if (aKeyset <= 0) {
    // Indexed by -aKeyset: 0 gives forward-only, -1 keyset-driven, -2 dynamic and -3 static.
    // Dynamic then becomes keyset-driven in ulnSetStmtAttrDoCursorType.
    static const acp_uint32_t sType[4] = {SQL_CURSOR_FORWARD_ONLY, SQL_CURSOR_KEYSET_DRIVEN, SQL_CURSOR_DYNAMIC,
                                          SQL_CURSOR_STATIC};
    sRc = ulnSetStmtAttr(aStmt, SQL_ATTR_CURSOR_TYPE,
                         reinterpret_cast<void*>(static_cast<acp_uint64_t>(sType[-aKeyset])));
  } else {
    // A positive keyset size is passed as attribute 8, which sSetOne answers as not implemented,
    // so this path returns that error and never sets the rowset size.
    sRc = ulnSetStmtAttr(aStmt, 8, reinterpret_cast<void*>(static_cast<acp_uint64_t>(aKeyset)));
  }
  if (SQL_SUCCEEDED(sRc) == ACP_FALSE) {
    return sRc;
  }
  // The rowset size is set only after the cursor setting succeeded, and it is limited to the
  // 16-bit argument's range.
  return ulnSetStmtAttr(aStmt, kRowsetSize, reinterpret_cast<void*>(static_cast<acp_uint64_t>(aRowsetSize)));
}
