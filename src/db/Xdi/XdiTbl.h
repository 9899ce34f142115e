// What the table classes over the database layer share: statement texts
// that refuse instead of cutting, values quoted for SQL, the caller's
// condition as a WHERE clause, the mapping of a row statement's sqlcode to
// an XdiRtn with its lines, named statements on pConnName, and the drop of
// a table on the replicated pair.
//
// The log lines carry the caller's source name (src) and method name (fn),
// library bit APP. Texts are built in caller buffers or in the layer's
// sql_stmt. One thread: the embedded-SQL state is process-wide.
#ifndef XDITBL_H
#define XDITBL_H

#include <cstdarg>
#include <cstddef>

#include "XdiType.h"
#include "ulpLibInterface.h"

// Room of a caller's condition and of its WHERE clause, terminator included.
constexpr size_t XDI_TBL_COND_LEN = 65537;

// Appends n characters of text to buf (size bytes, NUL-terminated, *len in
// use); false, buf unchanged, when they do not fit with the terminator.
bool xdiTblAppend(char* buf, size_t size, size_t* len, const char* text, size_t n);
bool xdiTblAppend(char* buf, size_t size, size_t* len, const char* text);
// Appends n characters of text between single quotes with every quote
// doubled, so the literal holds exactly the text whatever it holds. false
// when it does not fit (buf may then hold part of it: callers drop the
// statement).
bool xdiTblAppendQuoted(char* buf, size_t size, size_t* len, const char* text, size_t n);

// The printf-style condition as " WHERE <condition>" into where
// (XDI_TBL_COND_LEN bytes); the empty text for a NULL or empty condition.
// false with a MAJ line "<fn>> <tblName> CONDITION TOO LONG: ..." when it
// does not fit: a cut condition could widen an UPDATE or DELETE to every row.
bool xdiTblBuildWhere(const char* src, const char* fn, const char* tblName, char* where, const char* whereCond,
                      va_list ap);

// A named statement (the table's statement and cursor names) on pConnName
// with its host variables; the statement text is sql_stmt. The sqlcode.
int xdiTblRunNamed(ulpStmtType type, const char* stmtName, const char* curName, ulpHostVar* vars,
                   acp_uint16_t nVars);

// The result of a row operation's last statement: 0 xdiRtn_SUCCESS; 100
// xdiRtn_NO_DATA (DEB0 "%s> [%d:%s] str(%s) SQL(%s)"); -1, 1, -2
// xdiRtn_SQL_ERROR (MAJ "%s> FAIL: [%d:%s] str(%s) SQL(%s)"), or
// xdiRtn_DISCONNECTED with the main connection closed when the SQLSTATE
// class is "08"; any other code xdiRtn_SQL_ERROR (MAJ "%s> FAIL: unknown
// sqlcode(%d) SQLSTATE(%s)").
XdiRtn xdiTblRowResult(const char* src, const char* fn, int sqlcode);

// Whether replication slot repNo may run statements; CRIT "%s> REP CONNECT
// IS ABNORMAL" for a slot beyond the second or not connected.
bool xdiTblRepUsable(const char* src, const char* fn, int repNo);

// Drops the table (tblName, with "_<vcid>" when vcid is not 0) everywhere:
// out of the replication as the system user when one is configured (a
// failure logged, the drop goes on), then DROP TABLE on each open
// replication connection as the database user, each logged at CRIT as
// "%s> DROP TABLE <tblName> ERROR(%d)" or "... SUCCESS(0)". The slots are
// closed afterwards. xdiRtn_SQL_ERROR when no slot opens; else the last
// failing drop's result or xdiRtn_SUCCESS.
XdiRtn xdiTblDropOnPair(const char* src, const char* fn, const char* tblName, unsigned int vcid);

#endif  // XDITBL_H
