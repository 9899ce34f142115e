// The cursor embedded in every statement: its position over the current
// result set, its state and the cursor attributes. Opening happens in the
// exit transitions of executing, catalog and parameter-data calls
// (ulnStateMachine); moving and fetching belong to the fetch path.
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
// Closes the cursor of aCursor's statement: 0, or -1 with a diagnostic on
// the context. Until the fetch path lands this is the named seam that only
// marks the cursor closed (the server never holds a result set before then).
acp_sint32_t ulnCursorClose(ulnFnContext* aFnContext, ulnCursor* aCursor);

#endif  // ULN_CURSOR_H
