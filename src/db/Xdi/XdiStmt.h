// Statement records as the database layer builds them for the embedded-SQL
// runtime, and the outcome of the last one. Internal to the layer.
#ifndef XDISTMT_H
#define XDISTMT_H

#include "ulpLibInterface.h"

// Clears *stmt and sets the type, the calling thread's outcome objects, the
// layer's option array and, for every type but connect and disconnect, the
// cursor settings (sensitivity 1, everything else off).
void xdiStmtInit(ulpSqlstmt* stmt, ulpStmtType type);

// Runs the statement on connName; the sqlcode left in the thread's SQLCA
// (0 success, 100 no data, anything else a failure).
int xdiStmtRun(const char* connName, ulpSqlstmt* stmt);

// An autocommit statement (on or off) on connName; its outcome is not
// examined by any caller.
void xdiStmtAutocommit(const char* connName, bool on);

// SQLCODE and message text of the last statement, for the log lines.
int xdiSqlcode();
const char* xdiSqlerrm();
// SQLSTATE class "08": the server or the link is gone.
bool xdiSqlConnLost();

// A host variable as the layer binds it: the address, type, integer size,
// lengths, direction and run-time-length flag; no indicator.
void xdiHostVar(ulpHostVar* var, void* addr, short type, acp_uint32_t sizeOf, acp_uint32_t len, short inOut,
                short dynAlloc);

#endif  // XDISTMT_H
