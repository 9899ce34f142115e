// The positioned stage: what the client's positioned and bulk operations
// (SQLSetPos, SQLBulkOperations) send. The client has no server-side
// positioned update; it builds ordinary statements from the result set's
// column information (base table, base column names and the schema) and
// names the rows by their hidden key _PROWID:
//
//   UPDATE "S"."T" SET "Y" = ?, "Z" = ? WHERE _PROWID = ?
//   DELETE FROM "S"."T" WHERE _PROWID = ?
//   INSERT INTO "S"."T" ("X","Y") VALUES (?, ?)
//   SELECT _PROWID, X, Y FROM T WHERE _PROWID IN (?, ?, ?)
//
// The column information already carries the base names and, for table
// columns, the session's user as the schema; _PROWID becomes SQLite's
// rowid in the text adaptation (DbsrvSql.h). What is left is the quoted
// schema: a double-quoted name equal to the session's user, followed by a
// dot, is SQLite's "main". Quoted names are compared as written (the user
// is kept in upper case), as the server compares quoted identifiers.
#ifndef DBSRV_POS_H
#define DBSRV_POS_H

#include <string>

namespace dbsrv {

// aText with every "<aUser>". (outside string literals and comments)
// written as main. ; aUser is compared upper-cased, the quoted name as it
// stands. An unterminated quote or literal is left to SQLite to refuse.
std::string posAdaptNames(const std::string& aText, const std::string& aUser);

}  // namespace dbsrv

#endif  // DBSRV_POS_H
