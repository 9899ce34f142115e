// The database client has no large-object operations, while the embedded-
// SQL runtime refers to their entry points for the file and locator host
// types. The provisioned tables have no such column: these complete the
// link and refuse.
#include "UlnEntry.h"

extern "C" {

SQLRETURN SQLBindFileToCol(SQLHSTMT, SQLSMALLINT, SQLCHAR*, SQLLEN*, SQLUINTEGER*, SQLLEN, SQLLEN*) {
  return SQL_ERROR;
}

SQLRETURN SQLBindFileToParam(SQLHSTMT, SQLSMALLINT, SQLSMALLINT, SQLCHAR*, SQLLEN*, SQLUINTEGER*, SQLLEN, SQLLEN*) {
  return SQL_ERROR;
}

SQLRETURN SQLFreeLob(SQLHSTMT, SQL_LOB_LOC) { return SQL_ERROR; }

}  // extern "C"
