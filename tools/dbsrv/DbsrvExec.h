// The execution stage of the stand-in: parameter data, execution with
// parameter sets (atomic ones in a savepoint), result sets read by fetch
// requests, transactions and the autocommit property, cancel from another
// link, and plans. Each logged-in session of the SQL stage has its own
// SQLite connection to the one WAL database and is served on the thread of
// its connection; only a cancel reaches into another session.
//
// Statement life on the server:
//
//   prepared --Execute/ParamDataInList--> executed (result sets open as cursors)
//   executed --FetchV2--> FetchBeginResult once, FetchResult per row,
//            FetchEndResult when the set is exhausted (the cursor then closes)
//   any --Free mode 0--> prepared (cursors closed)
//   any --Free mode 1--> gone
//
// Execute options: 1, 2 run one row and answer ExecuteResult; 3, 4 mark the
// begin and end of a parameter set and answer nothing; 6 opens a savepoint
// for an atomic set, 5 runs its rows without answers, 7 releases it with one
// ExecuteResult for all rows or rolls it back and answers the first row's
// error. A ParamDataInList runs its rows with the same option meanings; it
// answers one ParamDataInListResult per run of rows with equal affected
// counts and an ErrorResult {ParamDataInList, row, code} for each failed
// row, and the rows after a failed one still run.
#ifndef DBSRV_EXEC_H
#define DBSRV_EXEC_H

#include <cstdint>
#include <string>
#include <vector>

#include "DbsrvProto.h"

namespace dbsrv {

struct ExecSession;

// The session's own database connection, registered under aSessionId for
// cancels. Null with aMessage when the database cannot be opened.
ExecSession* execOpen(uint16_t aSessionId, const std::string& aUser, std::string* aMessage);
// Rolls back what is not committed, drops the session's statements and
// closes its connection.
void execClose(ExecSession* aSession);
// Makes the calling thread's SQL requests use the session's connection.
void execBind(ExecSession* aSession);
// The session's LOB locators (DbsrvLob.h); null for a null session.
struct LobSession;
LobSession* execLob(ExecSession* aSession);

// Session properties that change execution: 6 autocommit (u8; turning it
// on commits an open transaction), 16 the date format of date text, 29
// the size up to which fetched LOB values travel inline.
void execProperty(ExecSession* aSession, int aId, const std::vector<uint8_t>& aValue);

// A statement id was prepared again: its cursors and parameter state go.
void execForget(ExecSession* aSession, uint32_t aStmt);

void execExecute(ExecSession* aSession, uint32_t aStmt, uint32_t aRow, uint8_t aOption,
                 std::vector<ReplyOp>* aReplies);
// One value of the row in progress (data at execution); used by the next
// Execute of the statement.
void execParamDataIn(ExecSession* aSession, uint32_t aStmt, uint16_t aParam, const std::string& aData);
void execParamDataInList(ExecSession* aSession, uint32_t aStmt, uint32_t aFrom, uint32_t aTo, uint8_t aOption,
                         const std::string& aData, std::vector<ReplyOp>* aReplies);
// aCount 0 lets the stand-in choose (rows up to about 96 KB); aFrom/aTo 0
// mean every column. A statement whose last execution failed or made no
// result set gets no answer (a direct execution always sends its first
// fetch); one whose cursors Free closed gets ErrorResult 24000.
void execFetch(ExecSession* aSession, uint32_t aStmt, uint16_t aResultSet, uint32_t aCount, uint16_t aFrom,
               uint16_t aTo, std::vector<ReplyOp>* aReplies);
// aMode 1 drops the statement, 0 closes its cursors.
void execFree(ExecSession* aSession, uint32_t aStmt, uint8_t aMode);
// 1 commit, 2 rollback; an ErrorResult when SQLite refuses.
void execTransaction(ExecSession* aSession, uint8_t aOperation, std::vector<ReplyOp>* aReplies);
// PlanGetResult with SQLite's query plan of every statement of the text.
void execPlan(ExecSession* aSession, uint32_t aStmt, std::vector<ReplyOp>* aReplies);

// Cancel of a statement by its server id or its client id (the session id
// is the upper 16 bits of both), from any thread: a running execution or
// fetch of it is interrupted (SLEEP_MS ends too) and answers HY008; when it
// is not running the cancel waits for its next execution or fetch. false
// when no session has that id.
bool execCancel(uint32_t aStmt);
// Interrupts whatever every session runs (the server is going down).
void execCancelAll();

}  // namespace dbsrv

#endif  // DBSRV_EXEC_H
