// Statement cursor: see ulnCursor.h.
#include "ulnCursor.h"

#include "ulnSql.h"

void ulnCursorInitialize(ulnCursor* aCursor, ulnStmt* aParent) {
  aCursor->mParent = aParent;
  aCursor->mPosition = -1;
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

void ulnCursorOpen(ulnCursor* aCursor) {
  aCursor->mState = ULN_CURSOR_STATE_OPEN;
  aCursor->mPosition = -1;
}

acp_uint32_t ulnCursorGetState(const ulnCursor* aCursor) { return aCursor->mState; }

acp_sint32_t ulnCursorClose(ulnFnContext* aFnContext, ulnCursor* aCursor) {
  (void)aFnContext;
  // Seam: the fetch path replaces this with the close that also ends the
  // server's result set and resets the cache.
  aCursor->mState = ULN_CURSOR_STATE_CLOSED;
  aCursor->mServerCursorState = 0;
  return 0;
}
