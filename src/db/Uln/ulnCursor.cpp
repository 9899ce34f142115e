// Statement cursor: see ulnCursor.h.
#include "ulnCursor.h"

#include "ulnAllocHandle.h"
#include "ulnCache.h"
#include "ulnDbc.h"
#include "ulnDiagnostic.h"
#include "ulnError.h"
#include "ulnCommunication.h"
#include "ulnLob.h"
#include "ulnLobCache.h"
#include "ulnLock.h"
#include "ulnFnContext.h"
#include "ulnSql.h"
#include "ulnStmt.h"

#define ULN_SOURCE "src/ul/uln/ulnCursor"

namespace {

// Without a cache the size is ULN_CACHE_UNKNOWN_RESULT_SET_SIZE, so moves treat the result set as
// having no end yet.
acp_sint64_t sResultSetSize(ulnCursor* aCursor) {
  ulnCache* sCache = aCursor->mParent->mCache;
  return sCache != nullptr ? ulnCacheGetResultSetSize(sCache) : ULN_CACHE_UNKNOWN_RESULT_SET_SIZE;
}

// The rowset size a move uses: the size before the last change once, for
// the NEXT after it.
acp_sint64_t sMoveSize(ulnCursor* aCursor, bool aNext) {
  // NEXT after a rowset-size change must step by the old size, because the present position was
  // reached with it. The stored size is cleared so that only one move uses it; other moves call
  // with aNext false and never consume it.
  ulnStmt* sStmt = aCursor->mParent;
  if (aNext && sStmt->mPreviousRowsetSize != 0) {
    const acp_sint64_t sSize = sStmt->mPreviousRowsetSize;
    sStmt->mPreviousRowsetSize = 0;
    return sSize;
  }
  return ulnCursorGetSize(aCursor);
}

// Used when a backward move would start before row 1 but still overlaps the first rowset. The
// cursor goes to row 1, and the 01S06 diagnostic records that this happened.
void sBeforeFirstRowset(ulnFnContext* aFnContext, ulnCursor* aCursor) {
  ulnCursorSetPosition(aCursor, 1);
  (void)ulnError(aFnContext, ulnErrorCode_FetchBeforeFirstRowset);
}

acp_sint64_t sAbs(acp_sint64_t aValue) { return aValue < 0 ? -aValue : aValue; }

}  // namespace

// mDirection starts forward, and mRowInRowset starts at the first row of a rowset.
void ulnCursorInitialize(ulnCursor* aCursor, ulnStmt* aParent) {
  aCursor->mParent = aParent;
  aCursor->mPosition = ULN_CURSOR_POS_BEFORE_START;
  aCursor->mDirection = 1;
  aCursor->mState = ULN_CURSOR_STATE_CLOSED;
  aCursor->mServerCursorState = 0;
  aCursor->mSensitivity = SQL_INSENSITIVE;
  aCursor->mCursorType = SQL_CURSOR_FORWARD_ONLY;
  aCursor->mScrollable = SQL_NONSCROLLABLE;
  aCursor->mReserved = 0;
  aCursor->mConcurrency = SQL_CONCUR_READ_ONLY;
  aCursor->mHoldability = 0;
  aCursor->mRowInRowset = 1;
}

// Only the state and position are reset; the cursor attributes set before opening keep their
// values.
void ulnCursorOpen(ulnCursor* aCursor) {
  aCursor->mState = ULN_CURSOR_STATE_OPEN;
  aCursor->mPosition = ULN_CURSOR_POS_BEFORE_START;
}

acp_uint32_t ulnCursorGetState(const ulnCursor* aCursor) { return aCursor->mState; }

acp_sint32_t ulnCursorClose(ulnFnContext* aFnContext, ulnCursor* aCursor) {
  ulnStmt* sStmt = aCursor->mParent;
  ulnDbc* sDbc = sStmt->mParentDbc;
  // A statement without a connection cannot reach the server, so closing fails before any state
  // changes.
  if (sDbc == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError,
                    "ulnWriteProtocol : object type is neither DBC nor STMT.");
  }
  // SQLGetData progress is dropped and the state is set to closed before the server round trip, so
  // a failed free still leaves the cursor closed.
  sStmt->mGetDataColumn = ULN_GD_COLUMN_NONE;
  aCursor->mState = ULN_CURSOR_STATE_CLOSED;
  // A free request is sent only while connected and while the server still holds something for the
  // statement: either an open result set, or further result sets. For example, result set 0 of 2
  // qualifies, since 0 + 1 < 2.
  if (sDbc->mIsConnected != 0 &&
      (aCursor->mServerCursorState == 1 || sStmt->mCurrentResultSetID + 1 < sStmt->mResultSetCount)) {
    if (ulnFreeHandleStmtSendFreeREQ(aFnContext, sStmt, 0) != 0) {
      return -1;
    }
    aCursor->mServerCursorState = 0;
  }
  acp_sint32_t sResult = 0;
  if (sStmt->mCache != nullptr) {
    // Locators of the cached rows die with the cursor, except those handed
    // to the application.
    if (sStmt->mCache->mHasLobColumn == 1 && ulnCacheGetRowCount(sStmt->mCache) > 0 && sDbc->mIsConnected != 0) {
      // Closing locators needs the connection's protocol context; it is finalized even after a
      // failure, and a failed finalize turns the result into -1.
      ulnPtContext* sPt = &sDbc->mPtContext;
      (void)ulnInitializeProtocolContext(aFnContext, sPt);
      sResult = ulnCacheCloseLobInCurrentContents(aFnContext, sPt, sStmt->mCache);
      if (ulnFinalizeProtocolContext(aFnContext, sPt) != 0) {
        sResult = -1;
      }
    }
    // The cache is reset whatever the locator step returned.
    ulnCacheReset(sStmt->mCache);
  }
  if (sStmt->mKeyset != nullptr) {
    (void)ulnKeysetInitialize(sStmt->mKeyset);
  }
  // Clearing the last fetch function and row position makes the next fetch start from scratch
  // instead of continuing the old rowset.
  sStmt->mLastFetchFuncID = ULN_FID_NONE;
  sStmt->mLastRowPosition = -1;
  ulnStmt* sChild = sStmt->mChildStmt;
  // A keyset-driven cursor has a child statement with its own cursor. The child is closed under
  // its own CLOSECURSOR context, and on failure its diagnostics and return code are moved onto the
  // parent.
  if (aCursor->mCursorType == SQL_CURSOR_KEYSET_DRIVEN && sChild != nullptr) {
    ulnFnContext sChildContext;
    ulnInitializeFnContext(&sChildContext, ULN_FID_CLOSECURSOR, ulnObjectOf(sChild), ULN_OBJ_TYPE_STMT);
    if (ulnCursorClose(&sChildContext, &sChild->mCursor) != 0) {
      (void)ulnDiagRecMoveAll(&sStmt->mObj, &sChild->mObj);
      ulnDiagSetReturnCode(&sStmt->mObj.mDiagHeader, sChildContext.mSqlReturn);
      aFnContext->mSqlReturn = sChildContext.mSqlReturn;
      return -1;
    }
  }
  (void)ulnLobCacheReInitialize(static_cast<ulnLobCache*>(sStmt->mLobCache));
  // The result can be -1 from the locator step even though everything else was closed.
  return sResult;
}

acp_uint32_t ulnCursorGetSize(ulnCursor* aCursor) {
  ulnStmt* sStmt = aCursor->mParent;
  // During SQLExtendedFetch the rowset size is the statement's SQL_ROWSET_SIZE; every other fetch
  // uses the ARD array size.
  if (ulnBusyLoad(&sStmt->mObj.mExecFuncID) == ULN_FID_EXTENDEDFETCH) {
    return sStmt->mAttrRowsetSize;
  }
  return ulnStmtGetArd(sStmt)->mArraySize;
}

void ulnCursorSetPosition(ulnCursor* aCursor, acp_sint64_t aPosition) {
  if (aPosition == ULN_CURSOR_POS_BEFORE_START || aPosition == ULN_CURSOR_POS_AFTER_END) {
    aCursor->mPosition = aPosition;
    return;
  }
  // Only real rows (1 and up) reach the result-set check; 0 or another negative value is a caller
  // error.
  ULN_ASSERT(aPosition > 0);
  aCursor->mPosition = aCursor->mPosition > sResultSetSize(aCursor) ? ULN_CURSOR_POS_AFTER_END : aPosition;
}

acp_sint64_t ulnCursorGetPosition(const ulnCursor* aCursor) { return aCursor->mPosition; }
acp_sint32_t ulnCursorGetDirection(const ulnCursor* aCursor) { return aCursor->mDirection; }
void ulnCursorSetDirection(ulnCursor* aCursor, acp_sint32_t aDirection) { aCursor->mDirection = aDirection; }
acp_uint32_t ulnCursorGetConcurrency(const ulnCursor* aCursor) { return aCursor->mConcurrency; }
void ulnCursorSetConcurrency(ulnCursor* aCursor, acp_uint32_t aValue) { aCursor->mConcurrency = aValue; }
acp_uint32_t ulnCursorGetSensitivity(const ulnCursor* aCursor) { return aCursor->mSensitivity; }
void ulnCursorSetSensitivity(ulnCursor* aCursor, acp_uint32_t aValue) { aCursor->mSensitivity = aValue; }

void ulnCursorMoveNext(ulnFnContext* aFnContext, ulnCursor* aCursor) {
  (void)aFnContext;
  const acp_sint64_t sSize = sMoveSize(aCursor, true);
  const acp_sint64_t sPosition = aCursor->mPosition;
  // Once after the end, the cursor stays there.
  if (sPosition == ULN_CURSOR_POS_AFTER_END) {
    ulnCursorSetPosition(aCursor, ULN_CURSOR_POS_AFTER_END);
  } else if (sPosition == ULN_CURSOR_POS_BEFORE_START) {
    ulnCursorSetPosition(aCursor, 1);
  } else if (sPosition + sSize > sResultSetSize(aCursor)) {
    ulnCursorSetPosition(aCursor, ULN_CURSOR_POS_AFTER_END);
  } else {
    ulnCursorSetPosition(aCursor, sPosition + sSize);
  }
  aCursor->mDirection = 1;
}

void ulnCursorMovePrior(ulnFnContext* aFnContext, ulnCursor* aCursor) {
  const acp_sint64_t sSize = sMoveSize(aCursor, false);
  const acp_sint64_t sPosition = aCursor->mPosition;
  const acp_sint64_t sResult = sResultSetSize(aCursor);
  // From row 1 or from before the start there is no earlier rowset, so the cursor goes before the
  // start without 01S06.
  if (sPosition == ULN_CURSOR_POS_BEFORE_START || sPosition == 1) {
    ulnCursorSetPosition(aCursor, ULN_CURSOR_POS_BEFORE_START);
  } else if (sPosition == ULN_CURSOR_POS_AFTER_END) {
    // From after the end, the last full rowset is chosen. For example, 25 rows with size 10 gives
    // 16; when the size exceeds the row count, the cursor lands on row 1 with 01S06.
    if (sSize > sResult) {
      sBeforeFirstRowset(aFnContext, aCursor);
    } else {
      ulnCursorSetPosition(aCursor, sResult - sSize + 1);
    }
  } else if (sSize >= sPosition) {
    sBeforeFirstRowset(aFnContext, aCursor);
  } else {
    ulnCursorSetPosition(aCursor, sPosition - sSize);
  }
  aCursor->mDirection = -1;
}

void ulnCursorMoveFirst(ulnFnContext* aFnContext, ulnCursor* aCursor) {
  (void)aFnContext;
  ulnCursorSetPosition(aCursor, 1);
  aCursor->mDirection = 1;
}

void ulnCursorMoveLast(ulnFnContext* aFnContext, ulnCursor* aCursor) {
  (void)aFnContext;
  const acp_sint64_t sSize = sMoveSize(aCursor, false);
  const acp_sint64_t sResult = sResultSetSize(aCursor);
  // For example, 25 rows with size 10 gives 16; 25 rows with size 30 gives row 1.
  ulnCursorSetPosition(aCursor, sSize <= sResult ? sResult - sSize + 1 : 1);
  aCursor->mDirection = -1;
}

void ulnCursorMoveAbsolute(ulnFnContext* aFnContext, ulnCursor* aCursor, acp_sint64_t aOffset) {
  const acp_sint64_t sSize = sMoveSize(aCursor, false);
  const acp_sint64_t sResult = sResultSetSize(aCursor);
  // Offset 0 means before the start, as in SQLFetchScroll with SQL_FETCH_ABSOLUTE.
  if (aOffset == 0) {
    ulnCursorSetPosition(aCursor, ULN_CURSOR_POS_BEFORE_START);
  } else if (aOffset > 0) {
    if (aOffset > sResult) {
      ulnCursorSetPosition(aCursor, ULN_CURSOR_POS_AFTER_END);
    } else {
      ulnCursorSetPosition(aCursor, aOffset);
    }
  } else if (sAbs(aOffset) <= sResult) {
    ulnCursorSetPosition(aCursor, sResult + aOffset + 1);
  } else if (sAbs(aOffset) <= sSize) {
    sBeforeFirstRowset(aFnContext, aCursor);
  } else {
    ulnCursorSetPosition(aCursor, ULN_CURSOR_POS_BEFORE_START);
  }
  aCursor->mDirection = 1;
}

void ulnCursorMoveRelative(ulnFnContext* aFnContext, ulnCursor* aCursor, acp_sint64_t aOffset) {
  const acp_sint64_t sPosition = aCursor->mPosition;
  // An offset of 0 keeps the previous direction.
  const acp_sint32_t sDirection = aOffset < 0 ? -1 : aOffset > 0 ? 1 : aCursor->mDirection;
  // Only a backward offset leaves the after-end position, and it then counts from the end like
  // ABSOLUTE. A forward offset leaves the cursor where it was.
  if (sPosition == ULN_CURSOR_POS_AFTER_END) {
    if (aOffset < 0) {
      ulnCursorMoveAbsolute(aFnContext, aCursor, aOffset);
    }
  } else if (sPosition == ULN_CURSOR_POS_BEFORE_START) {
    if (aOffset > 0) {
      ulnCursorMoveAbsolute(aFnContext, aCursor, aOffset);
    }
  } else {
    const acp_sint64_t sSize = sMoveSize(aCursor, false);
    const acp_sint64_t sTarget = sPosition + aOffset;
    // For example, from position 5 with size 10, offset -7 targets -2 and lands on row 1 with
    // 01S06, while offset -20 goes before the start.
    if (sTarget <= 0) {
      if (sPosition == 1 || sAbs(aOffset) > sSize) {
        ulnCursorSetPosition(aCursor, ULN_CURSOR_POS_BEFORE_START);
      } else {
        sBeforeFirstRowset(aFnContext, aCursor);
      }
    } else if (sTarget > sResultSetSize(aCursor)) {
      ulnCursorSetPosition(aCursor, ULN_CURSOR_POS_AFTER_END);
    } else {
      ulnCursorSetPosition(aCursor, sTarget);
    }
  }
  aCursor->mDirection = sDirection;
}

void ulnCursorMoveByBookmark(ulnFnContext* aFnContext, ulnCursor* aCursor, acp_sint64_t aOffset) {
  (void)aFnContext;
  // The target is the fetch bookmark value plus the offset, both taken as row numbers.
  const acp_sint64_t sTarget = ulnStmtGetAttrFetchBookmarkVal(aCursor->mParent) + aOffset;
  if (sTarget <= 0) {
    ulnCursorSetPosition(aCursor, ULN_CURSOR_POS_BEFORE_START);
  } else if (sTarget > sResultSetSize(aCursor)) {
    ulnCursorSetPosition(aCursor, ULN_CURSOR_POS_AFTER_END);
  } else {
    ulnCursorSetPosition(aCursor, sTarget);
  }
  aCursor->mDirection = 1;
}

acp_uint32_t ulnCursorCalcRowCountToCopyToUser(ulnCursor* aCursor) {
  const acp_sint64_t sPosition = aCursor->mPosition;
  // Before the start or after the end, no rows are copied.
  if (sPosition < 0) {
    return 0;
  }
  ULN_ASSERT(sPosition != 0);
  const acp_sint64_t sSize = ulnCursorGetSize(aCursor);
  const acp_sint64_t sResult = sResultSetSize(aCursor);
  // A full rowset is copied when it fits; otherwise only the rows up to the end. For example,
  // position 21 with size 10 over 25 rows gives 5.
  if (sResult >= sPosition + sSize - 1) {
    return static_cast<acp_uint32_t>(sSize);
  }
  const acp_sint64_t sLeft = sResult - sPosition + 1;
  return sLeft > 0 ? static_cast<acp_uint32_t>(sLeft) : 0;
}
