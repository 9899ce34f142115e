// Fetch: one rowset per call into the application's bound buffers.
//
// ulnFetchCore moves the cursor (ulnCursor.h) and fills the rowset from the
// result cache (ulnCache.h), asking the server for more rows when the cache
// does not hold them: forward-only and static cursors read the result set's
// rows in blocks; a keyset-driven cursor collects row keys as it moves
// forward and reads each rowset afresh through its child statement, which
// selects the rows of the rowset's keys (deleted rows come back as holes).
//
// A server error reported while rows were still arriving is held by the
// cache and posted after the rows before it were delivered.
#ifndef ULN_FETCH_H
#define ULN_FETCH_H

#include "acpTypes.h"
#include "cmi.h"
#include "ulnSql.h"

struct ulnFnContext;
struct ulnPtContext;
struct ulnStmt;

SQLRETURN ulnFetch(ulnStmt* aStmt);
SQLRETURN ulnFetchScroll(ulnStmt* aStmt, acp_sint16_t aOrientation, acp_sint32_t aOffset);
SQLRETURN ulnExtendedFetch(ulnStmt* aStmt, acp_uint16_t aOrientation, acp_sint32_t aOffset, acp_uint32_t* aRowCount,
                           acp_uint16_t* aRowStatus);

acp_sint32_t ulnFetchCore(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_sint16_t aOrientation,
                          acp_sint64_t aOffset, acp_uint32_t* aRowCount);
// Writes a fetch request for the current result set (not sent). aRows < 0
// asks for 2147483647 rows.
acp_sint32_t ulnFetchRequestFetch(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_sint32_t aRows,
                                  acp_uint16_t aColumnFrom, acp_uint16_t aColumnTo);
// One request for aRows rows, sent and answered; SQL_NO_DATA when no row
// came (a keyset-driven statement marks its keyset complete instead).
acp_sint32_t ulnFetchOperationSet(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_sint32_t aRows);
acp_sint32_t ulnFetchMoreFromServer(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aNeeded,
                                    acp_uint32_t aPerRequest);
acp_sint32_t ulnFetchAllFromServer(ulnFnContext* aFnContext, ulnPtContext* aPtContext);
acp_sint32_t ulnFetchFromCache(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                               acp_uint32_t* aRowCount);
acp_sint32_t ulnFetchFromCacheForKeyset(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                                        acp_sint64_t aTarget);
acp_sint32_t ulnFetchFromCacheForSensitive(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                                           acp_uint32_t* aRowCount);
// Fetch modes of a keyset-driven child statement: the rows of a range of
// keyset positions, or the rows the bound bookmarks name.
constexpr acp_uint32_t ULN_STMT_FETCHMODE_BOOKMARK = 0;
constexpr acp_uint32_t ULN_STMT_FETCHMODE_CURSOR = 1;
// Reads rows of aStmt's keyset afresh through its child statement (cursor
// closed, parameters reset, the rowset query for aCount keys prepared,
// executed and read whole). ULN_STMT_FETCHMODE_CURSOR: the keys of
// sequences aFirst .. aFirst + aCount - 1, the rows cached from position
// aFirst. ULN_STMT_FETCHMODE_BOOKMARK: the keys that the bookmarks of
// rowset rows 0 .. aCount - 1 name (aFirst unused), each row cached at its
// keyset position; a bookmark without a key is HY111. On failure the
// child's diagnostics are moved to aStmt and its cache marked invalid: -1.
acp_sint32_t ulnFetchFromServerForSensitive(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                                            acp_sint64_t aFirst, acp_uint32_t aCount, acp_uint32_t aMode);
// A bound bookmark column whose C type does not match the bookmark width
// SQL_ATTR_USE_BOOKMARKS gives (SQL_C_BOOKMARK, 4 bytes, under
// SQL_UB_VARIABLE; SQL_C_VARBOOKMARK otherwise): 07006 posted on
// aFnContext, -1. 0 when it matches or nothing is bound.
acp_sint32_t ulnFetchCheckBookmarkType(ulnFnContext* aFnContext, ulnStmt* aStmt);
// The bookmark the application placed in its bookmark column (ARD record
// 0, which must be bound) for rowset row aRow (0-based): 8 bytes with
// SQL_UB_VARIABLE, else 4, at the usual row binding.
acp_sint64_t ulnFetchGetBookmarkOfRow(ulnStmt* aStmt, acp_uint32_t aRow);
// A hole (a row deleted since its key was read) in a rowset delivered
// without a row status array: warning 24519, the call answering
// SQL_SUCCESS_WITH_INFO unless it already failed. Nothing otherwise.
void ulnFetchPostHoleWarning(ulnFnContext* aFnContext, ulnStmt* aStmt, acp_bool_t aHole);
// Posts the cache's pending fetch error with row number aRowNumber. 0, or
// -1 when it is an error.
acp_sint32_t ulnFetchPostPendingError(ulnFnContext* aFnContext, ulnStmt* aStmt, ulnStmt* aCacheOwner,
                                      acp_sint32_t aRowNumber);

ACI_RC ulnCallbackFetchBeginResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                   void* aUserContext);
ACI_RC ulnCallbackFetchResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                              void* aUserContext);
ACI_RC ulnCallbackFetchEndResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                 void* aUserContext);
ACI_RC ulnCallbackFetchListResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                  void* aUserContext);
ACI_RC ulnCallbackFetchMoveResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                  void* aUserContext);

#endif  // ULN_FETCH_H
