// The cursor embedded in every statement: its position over the current
// result set, its state and the cursor attributes. Opening happens in the
// exit transitions of executing, catalog and parameter-data calls
// (ulnStateMachine). The moves work on absolute positions (1-based; -1
// before the start, -2 after the end) against the result-set size the cache
// knows (the largest s64 until the end has been seen); ulnFetch.h fills the
// rowset the move chose.
#ifndef ULN_CURSOR_H
#define ULN_CURSOR_H

#include "acpTypes.h"

struct ulnStmt;
struct ulnFnContext;

enum ulnCursorState : acp_uint32_t {
  ULN_CURSOR_STATE_CLOSED = 0,
  ULN_CURSOR_STATE_OPEN = 1
};

struct ulnCursor {
  ulnStmt* mParent;
  acp_sint64_t mPosition;           // 1-based first row of the rowset; -1 before start
  acp_sint32_t mDirection;
  acp_uint32_t mState;              // ulnCursorState
  acp_uint32_t mServerCursorState;  // 1 while the server keeps the result set
  acp_uint32_t mSensitivity;
  acp_uint32_t mCursorType;
  acp_uint32_t mScrollable;
  acp_uint32_t mReserved;
  acp_uint32_t mConcurrency;
  acp_uint32_t mHoldability;
  acp_uint16_t mRowInRowset;
};

// Initial values: closed, position -1, forward-only, insensitive,
// non-scrollable, read-only, not holdable.
void ulnCursorInitialize(ulnCursor* aCursor, ulnStmt* aParent);
// State open, position -1.
void ulnCursorOpen(ulnCursor* aCursor);
acp_uint32_t ulnCursorGetState(const ulnCursor* aCursor);
// Closes the cursor of aCursor's statement: the server's result set is
// freed when it is still open, the cache reset, the keyset emptied, a
// keyset-driven child closed as well. 0, or -1 with a diagnostic.
acp_sint32_t ulnCursorClose(ulnFnContext* aFnContext, ulnCursor* aCursor);

constexpr acp_sint64_t ULN_CURSOR_POS_BEFORE_START = -1;
constexpr acp_sint64_t ULN_CURSOR_POS_AFTER_END = -2;

// The rowset size: SQL_ROWSET_SIZE during SQLExtendedFetch, else the ARD
// array size.
acp_uint32_t ulnCursorGetSize(ulnCursor* aCursor);
// Stores -1 and -2 as they are; a row position goes after the end when the
// present position already lies beyond the result-set size.
void ulnCursorSetPosition(ulnCursor* aCursor, acp_sint64_t aPosition);
acp_sint64_t ulnCursorGetPosition(const ulnCursor* aCursor);
acp_sint32_t ulnCursorGetDirection(const ulnCursor* aCursor);
void ulnCursorSetDirection(ulnCursor* aCursor, acp_sint32_t aDirection);
acp_uint32_t ulnCursorGetConcurrency(const ulnCursor* aCursor);
void ulnCursorSetConcurrency(ulnCursor* aCursor, acp_uint32_t aValue);
acp_uint32_t ulnCursorGetSensitivity(const ulnCursor* aCursor);
void ulnCursorSetSensitivity(ulnCursor* aCursor, acp_uint32_t aValue);
// The moves; those that can land before the first rowset post 01S06.
void ulnCursorMoveNext(ulnFnContext* aFnContext, ulnCursor* aCursor);
void ulnCursorMovePrior(ulnFnContext* aFnContext, ulnCursor* aCursor);
void ulnCursorMoveFirst(ulnFnContext* aFnContext, ulnCursor* aCursor);
void ulnCursorMoveLast(ulnFnContext* aFnContext, ulnCursor* aCursor);
void ulnCursorMoveAbsolute(ulnFnContext* aFnContext, ulnCursor* aCursor, acp_sint64_t aOffset);
void ulnCursorMoveRelative(ulnFnContext* aFnContext, ulnCursor* aCursor, acp_sint64_t aOffset);
void ulnCursorMoveByBookmark(ulnFnContext* aFnContext, ulnCursor* aCursor, acp_sint64_t aOffset);
// Rows of the current rowset that exist.
acp_uint32_t ulnCursorCalcRowCountToCopyToUser(ulnCursor* aCursor);

#endif  // ULN_CURSOR_H
