// SQLBulkOperations: one operation over every row of the application's
// rowset buffers, on the machinery of positioned operations (ulnSetPos.h).
//
// SQL_ADD inserts the S rows of the rowset (S: the rowset size of the last
// fetch). The by-bookmark operations name their rows by the bookmarks the
// application placed in its bookmark column (ARD record 0): 4-byte
// bookmarks, or 8-byte ones with SQL_ATTR_USE_BOOKMARKS SQL_UB_VARIABLE. A
// bookmark is a row's absolute position in the result set (1 the first);
// for a keyset-driven cursor it names the keyset entry of that sequence,
// whose key (_PROWID) the UPDATE or DELETE statement on the child selects.
// Fetch by bookmark copies the named rows into the rowset, read afresh
// through the child for a sensitive cursor (rows gone since are holes,
// SQL_ROW_DELETED), else from the statement's own cache.
//
// Unlike SQLSetPos there is no row operation array and no row status check;
// a bad bookmark (outside 1 .. the bookmark limit, or without a key) fails
// the whole call with HY111 before the child executes. The cursor position
// and the current row do not move.
#ifndef ULN_BULK_OPERATIONS_H
#define ULN_BULK_OPERATIONS_H

#include "acpTypes.h"
#include "ulnSql.h"

struct ulnFnContext;
struct ulnPtContext;
struct ulnStmt;

// SQLBulkOperations on aStmt: SQL_ADD (4), SQL_UPDATE_BY_BOOKMARK (5),
// SQL_DELETE_BY_BOOKMARK (6), SQL_FETCH_BY_BOOKMARK (7). A statement
// without a result set is 24000 before anything else. Returns the
// SQLRETURN the state machine records.
SQLRETURN ulnBulkOperations(ulnStmt* aStmt, acp_sint16_t aOperation);
// HY092 with the operation for every refusal (bookmarks off or unbound,
// a cursor that is not scrollable, a read-only cursor for a change, an
// unknown operation), except 07009 with the column count + 1 for SQL_ADD
// with more ARD records than result columns. 0 or -1.
acp_sint32_t ulnBulkOperationsCheckArgs(ulnFnContext* aFnContext, acp_sint16_t aOperation);
// The operations on aStmt, the statement of aFnContext. 0, or -1 with the
// diagnostics posted.
acp_sint32_t ulnBulkInsert(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt);
acp_sint32_t ulnBulkUpdateByBookmark(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt);
acp_sint32_t ulnBulkDeleteByBookmark(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt);
acp_sint32_t ulnBulkFetchByBookmark(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt);

#endif  // ULN_BULK_OPERATIONS_H
