// The client has no large-object operations yet, while the runtime calls
// their entry points for the file and locator host types. The tests over
// the real client use none of those types: these definitions only complete
// the link, and a call fails the test.
#include <gtest/gtest.h>

#include "UlnEntry.h"

extern "C" {

SQLRETURN SQLBindFileToCol(SQLHSTMT, SQLSMALLINT, SQLCHAR*, SQLLEN*, SQLUINTEGER*, SQLLEN, SQLLEN*) {
  ADD_FAILURE() << "SQLBindFileToCol called";
  return SQL_ERROR;
}

SQLRETURN SQLBindFileToParam(SQLHSTMT, SQLSMALLINT, SQLSMALLINT, SQLCHAR*, SQLLEN*, SQLUINTEGER*, SQLLEN, SQLLEN*) {
  ADD_FAILURE() << "SQLBindFileToParam called";
  return SQL_ERROR;
}

SQLRETURN SQLFreeLob(SQLHSTMT, SQL_LOB_LOC) {
  ADD_FAILURE() << "SQLFreeLob called";
  return SQL_ERROR;
}

}  // extern "C"
