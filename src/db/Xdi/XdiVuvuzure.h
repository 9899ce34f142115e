// Statement operations of the database layer on the connections of
// gXdiConn: SQL executed on the main connection ("DB_C0") or on a named one,
// row counts with an optional condition, the test whether a table of the
// service user exists, a liveness probe, the database signature,
// transactions and the query time-out of the main connection, and adding a
// table to or dropping it from the server-side replication through the two
// replication connections (as the system user).
//
// Every operation turns the embedded-SQL outcome into an XdiRtn (or a
// count): SQLSTATE class "08" closes the connection the statement ran on and
// gives xdiRtn_DISCONNECTED (-6 for counts), other failures
// xdiRtn_SQL_ERROR (-4). A main-connection operation while "DB_C0" is down
// sends nothing and gives xdiRtn_DISCONNECTED. Text that does not fit the
// layer's 65536-byte statement buffers (41 bytes for the table test's
// table name, 128 for the replication's) is refused with a CRIT line and no
// statement: xdiRtn_INVALID_VALUE (-5 for counts).
//
// Autocommit: gAutoCommitFlag is uTrue outside a transaction and uFalse
// between xdiVuvuzureBegin and the next commit or rollback; every execute
// form sends that mode to its connection before its statement.
//
// The buffers are static: one thread, no operation while another runs.
#ifndef XDIVUVUZURE_H
#define XDIVUVUZURE_H

#include "XdiType.h"

// The statement text the layer and the generated table classes build their
// statements in, and the name of the connection the next embedded
// statements run on (NULL while the main connection is down).
constexpr int XDI_SQL_STMT_LEN = 65536;
extern char sql_stmt[XDI_SQL_STMT_LEN];
extern char* pConnName;

// printf-style SQL executed immediately: xdiRtn_SUCCESS, xdiRtn_NO_DATA (a
// statement that found no row), xdiRtn_DISCONNECTED, xdiRtn_SQL_ERROR. The
// named form runs on whatever runtime connection has that name.
XdiRtn xdiVuvuzureSQLExecute(const char* qry, ...) __attribute__((format(printf, 1, 2)));
XdiRtn xdiVuvuzureSQLExecute(const char* connName, const char* qry, ...) __attribute__((format(printf, 2, 3)));

// Rows of tablename (with "_<vcid>" when vcid is not 0) meeting the
// printf-style condition (empty: all rows); -6 or -4 on failure. The main
// form closes its cursor "CUR_COUNT" each time; the named form leaves its
// cursor "C" open until the next count on that connection.
// (No format attribute: the empty condition "" is the usual call.)
int xdiVuvuzureGetCount(const char* tablename, unsigned int vcid, const char* qry, ...);
int xdiVuvuzureGetCount(const char* connName, const char* tablename, unsigned int vcid, const char* qry, ...);

// Whether the service user owns the table (upper-case name, "_<vcid>" when
// vcid is not 0): xdiRtn_EXIST or xdiRtn_NOT_EXIST; xdiRtn_INVALID_VALUE
// without a configured user id.
XdiRtn xdiVuvuzureExistTable(const char* tablename, unsigned int vcid);
XdiRtn xdiVuvuzureExistTable(const char* connName, const char* tableName, unsigned int vcid);
XdiRtn xdiVuvuzureExistRepTable(const char* tableName, unsigned int vcid);

// A count from DUAL on the main connection.
XdiRtn xdiVuvuzureNormal();
// The database signature into dbSgntr: 512 bytes written, at most 511
// characters and a terminator.
XdiRtn xdiVuvuzureDbSgntr(char* dbSgntr);

// Transactions on the main connection: begin refuses inside a transaction,
// commit and rollback outside one (xdiRtn_INVALID_VALUE, nothing sent);
// commit and rollback return the layer to autocommit whatever happens.
XdiRtn xdiVuvuzureBegin();
XdiRtn xdiVuvuzureCommit();
XdiRtn xdiVuvuzureRollback();

// ALTER SESSION SET QUERY_TIMEOUT on the main connection.
XdiRtn xdiVuvuzureSetQueryTimeout(unsigned int timeout);

// Adds the table to (drops it from) the replication DB_REP_NAME on both
// replication servers: STOP, ADD/DROP TABLE, START on each slot, the slots
// closed afterwards. xdiRtn_SUCCESS at once without a configured
// replication, and when the catalog already says done (add: every slot
// lists the table; drop: no reachable slot lists it). Add needs both slots
// (xdiRtn_DISCONNECTED), drop at least one (xdiRtn_SQL_ERROR); a failed
// count or statement, or a slot that cannot take part, gives
// xdiRtn_SQL_ERROR.
XdiRtn xdiAddReplication(const char* tableName, unsigned int vcid);
XdiRtn xdiDelReplication(const char* tablename, unsigned int vcid);

#endif  // XDIVUVUZURE_H
