// SQLSetPos: positioning on a row of the rowset the last fetch left in the
// application's bound buffers, refreshing rows, and changing rows through
// ordinary statements.
//
// The server has no positioned update. An update, delete or insert is an
// UPDATE / DELETE / INSERT statement the client builds from the result
// set's base table and base column names (ulnPrepBuildUpdateQstr and its
// kin), prepared on the statement's keyset-driven child statement and run
// there once as an array execution: one parameter row per processed rowset
// row, the rowset's values copied column-wise into the child's rowset
// parameter buffer, the rows named by their hidden keys (_PROWID) from the
// keyset. An updatable cursor is always keyset-driven (concurrency
// SQL_CONCUR_ROWVER makes the cursor sensitive), so the child exists once
// the statement has executed.
//
// Rowset parameter buffer of the child, for n processed rows and the bound
// columns in column order (each block starts at a multiple of 8 bytes):
//
//   [values of column a: n x its ARD buffer length][lengths of a: n x s32]
//   [values of column b ...][lengths of b] ... [keys: n x 8, update only]
//
// A delete holds only the n keys. The child's parameter attributes (bind
// type, paramset size, status and processed pointers) are saved before the
// execution and restored after it on every path; the child's parameter
// statuses give the rows their statuses (SQL_ROW_UPDATED, SQL_ROW_DELETED,
// SQL_ROW_ADDED for status 0, else SQL_ROW_ERROR). Diagnostics the child
// collects move to the statement whenever the child's return code is not
// SQL_SUCCESS, and that code becomes the call's. SQL_NEED_DATA (a value
// bound for data at execution) leaves the statement waiting for
// SQLParamData/SQLPutData, which then work on the child.
//
// The bulk operations (ulnBulkOperations.h) use the same machinery with
// all rows of the rowset and rows named by bookmarks: the helpers below
// marked "shared" serve both.
//
// Every function here runs under the statement's lock taken by the call
// gate (ulnEnter); the child statement has no gate of its own and is only
// used from its parent's calls.
#ifndef ULN_SET_POS_H
#define ULN_SET_POS_H

#include "acpTypes.h"
#include "ulnSql.h"

struct ulnFnContext;
struct ulnPtContext;
struct ulnStmt;

// Operations of SQLSetPos and SQLBulkOperations.
constexpr acp_uint16_t SQL_POSITION = 0;
constexpr acp_uint16_t SQL_REFRESH = 1;
constexpr acp_uint16_t SQL_UPDATE = 2;
constexpr acp_uint16_t SQL_DELETE = 3;
constexpr acp_uint16_t SQL_ADD = 4;
constexpr acp_uint16_t SQL_UPDATE_BY_BOOKMARK = 5;
constexpr acp_uint16_t SQL_DELETE_BY_BOOKMARK = 6;
constexpr acp_uint16_t SQL_FETCH_BY_BOOKMARK = 7;
// Row status and row operation values, the column-ignore indicator.
constexpr acp_uint16_t SQL_ROW_ADDED = 4;
constexpr acp_uint16_t SQL_ROW_PROCEED = 0;
constexpr acp_uint16_t SQL_ROW_IGNORE = 1;
constexpr acp_sint32_t SQL_COLUMN_IGNORE = -6;

// Array executions carry at most this many parameter rows.
constexpr acp_uint32_t ULN_SETPOS_MAX_ROWS = 65535;

// SQLSetPos on aStmt (on its current sub-statement when it carries a
// multi-statement text): aRowNumber 0 means every row of the rowset, r
// means row r (1-based). aLockType has no effect. Returns the SQLRETURN
// the state machine records; on success with a row other than 0 that row
// becomes the current row (SQLGetData reads it). The row number is taken
// whole (the entry point's width): a row the current-row field cannot hold
// (above 65535) is out of range rather than cut to another row.
SQLRETURN ulnSetPos(ulnStmt* aStmt, acp_uint32_t aRowNumber, acp_uint16_t aOperation, acp_uint16_t aLockType);
// HY010 (SQL_POSITION without a scrollable cursor, a change on a read-only
// cursor), HY092 (operation above 4), 24000 (no rowset), HY107 (row beyond
// the rowset or above 65535). 0 or -1.
acp_sint32_t ulnSetPosCheckArgs(ulnFnContext* aFnContext, acp_uint32_t aRowNumber, acp_uint16_t aOperation);
// The operations, each for row aRowNumber (0: the whole rowset) of aStmt,
// the statement of aFnContext. 0, or -1 with the diagnostics posted.
acp_sint32_t ulnSetPosRefresh(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                              acp_uint16_t aRowNumber);
acp_sint32_t ulnSetPosUpdate(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                             acp_uint16_t aRowNumber);
acp_sint32_t ulnSetPosDelete(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                             acp_uint16_t aRowNumber);
acp_sint32_t ulnSetPosInsert(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                             acp_uint16_t aRowNumber);

// ---------------------------------------------------------------------------
// Shared with the bulk operations.

// The rows of the rowset an operation acts on: mCount rows from rowset row
// mFirst (0-based); with mUseRowOperation the rows the statement's row
// operation array marks SQL_ROW_IGNORE are skipped.
struct ulnSetPosRows {
  acp_uint32_t mFirst;
  acp_uint32_t mCount;
  acp_bool_t mUseRowOperation;
};

// The rowset size of the last fetch: SQL_ROWSET_SIZE after SQLExtendedFetch,
// else the ARD array size.
acp_uint32_t ulnSetPosGetRowsetSize(ulnStmt* aStmt);
acp_bool_t ulnSetPosIsProcessed(ulnStmt* aStmt, const ulnSetPosRows* aRows, acp_uint32_t aRow);
acp_uint32_t ulnSetPosCountProcessed(ulnStmt* aStmt, const ulnSetPosRows* aRows);

// Column selection: one ignore flag per result column in the statement's
// flags buffer, 1 for a column without an ARD record or with an indicator
// SQL_COLUMN_IGNORE in some processed row, else 0. *aBound gets the number
// of columns left in. No column left: 21S02; the buffer cannot grow: HY001
// with aWhere. 0 or -1.
acp_sint32_t ulnSetPosSelectColumns(ulnFnContext* aFnContext, ulnStmt* aStmt, const ulnSetPosRows* aRows,
                                    const acp_char_t* aWhere, acp_uint32_t* aBound);
// A function context for the child of aStmt (function id
// ULN_FID_EXECDIRECT), its old diagnostics cleared.
void ulnSetPosInitChildContext(ulnFnContext* aChildContext, ulnStmt* aStmt);
// The child's cursor closed, its columns unbound and its parameters reset.
// 0 or -1 (diagnostics on the child).
acp_sint32_t ulnSetPosResetChild(ulnFnContext* aChildContext);
// Prepares aStmt's built text aText (aLength bytes) on the child and, when
// aDescribe is set, describes its parameters from the server. 0 or -1.
acp_sint32_t ulnSetPosPrepareChild(ulnFnContext* aChildContext, ulnPtContext* aPtContext, const acp_char_t* aText,
                                   acp_uint32_t aLength, acp_bool_t aDescribe);
// Grows the child's rowset parameter buffer for aProcessed rows of aBound
// columns (plus keys when aWithKeys) and its status buffer, copies the
// processed rows' values and lengths of the columns left in by the ignore
// flags and binds them as the child's parameters 1..aBound with the SQL
// types the describe gave. *aKeys points at the key block (NULL without
// keys). HY001 with aWhere (posted on aFnContext) when a buffer cannot grow.
acp_sint32_t ulnSetPosBindValues(ulnFnContext* aFnContext, ulnFnContext* aChildContext, ulnStmt* aStmt,
                                 const ulnSetPosRows* aRows, acp_uint32_t aProcessed, acp_uint32_t aBound,
                                 acp_bool_t aWithKeys, const acp_char_t* aWhere, acp_uint8_t** aKeys);
// Binds aKeys (8 bytes per row, host order) as the child's parameter
// aNumber: input, SQL_C_SBIGINT, SQL_BIGINT, buffer length 8, no lengths.
acp_sint32_t ulnSetPosBindKeys(ulnFnContext* aChildContext, acp_uint16_t aNumber, acp_uint8_t* aKeys);
// Saves the child's parameter bind type, paramset size, status and
// processed pointers (in its mSetPosWait), runs aRows parameter rows
// column-wise into the child's status buffer, and restores the four
// attributes whatever happened, except when the execution waits for data
// at execution (SQL_NEED_DATA): the array then stays in force until
// ulnSetPosEndWait (or the child's next reset) restores them. 0 or -1.
acp_sint32_t ulnSetPosExecuteChild(ulnFnContext* aChildContext, ulnPtContext* aPtContext, acp_uint32_t aRows);
// Puts back the child's own parameter attributes saved by
// ulnSetPosExecuteChild when an execution still holds them; else nothing.
void ulnSetPosRestoreChild(ulnStmt* aChild);
// After SQLParamData resumed a waiting change on the child of aStmt
// (aChildContext): once the execution no longer waits, the child's
// attributes are restored and aStmt's rows get their statuses as
// ulnSetPosMapRowStatus gives them. Nothing while it still waits or when
// no change waited.
void ulnSetPosEndWait(ulnStmt* aStmt, ulnFnContext* aChildContext);
// The k-th processed row gets aSuccess when the child's k-th parameter
// status is 0, else SQL_ROW_ERROR; skipped rows keep theirs. After
// SQL_NEED_DATA the rows are kept on the child for ulnSetPosEndWait (the
// statuses are not known yet).
void ulnSetPosMapRowStatus(ulnStmt* aStmt, const ulnSetPosRows* aRows, ulnFnContext* aChildContext,
                           acp_uint16_t aSuccess);
// Fills the key block (8 bytes per processed row, host order) of a change
// or delete; 0, or -1 with the diagnostic posted on aFnContext.
typedef acp_sint32_t (*ulnSetPosKeysFunc)(ulnFnContext* aFnContext, ulnStmt* aStmt, const ulnSetPosRows* aRows,
                                          acp_uint8_t* aKeys);
// An update (aKeys not NULL: rows named by keys) or an insert (aKeys NULL)
// of aProcessed rows and the aBound columns the ignore flags leave in, run
// through the child: reset, text built on aStmt, prepared and described,
// values copied and bound, keys filled and bound last, executed, statuses
// (SQL_ROW_UPDATED or SQL_ROW_ADDED), and the child's result taken. HY001
// with aWhere when the buffers cannot grow. 0 or -1.
acp_sint32_t ulnSetPosRunChange(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                                const ulnSetPosRows* aRows, acp_uint32_t aProcessed, acp_uint32_t aBound,
                                const acp_char_t* aWhere, ulnSetPosKeysFunc aKeys);
// A delete of aProcessed rows named by the keys aKeys fills, through the
// child: text built on aStmt, reset, key buffer (HY001 "ulnSetPosDelete"),
// keys bound, prepared, executed, SQL_ROW_DELETED statuses, the child's
// result taken. 0 or -1.
acp_sint32_t ulnSetPosRunDelete(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                                const ulnSetPosRows* aRows, acp_uint32_t aProcessed, ulnSetPosKeysFunc aKeys);
// Moves the child's diagnostics and return code to the statement call when
// the child's code is not SQL_SUCCESS; SQL_NEED_DATA makes the statement
// wait for data with the call's function id.
void ulnSetPosTakeChildResult(ulnFnContext* aFnContext, ulnFnContext* aChildContext);

#endif  // ULN_SET_POS_H
