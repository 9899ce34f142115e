// Small helpers shared by the core and the statement operations.
#ifndef ULP_LIB_UTIL_H
#define ULP_LIB_UTIL_H

#include <cstdint>
#include <cstring>

#include "ulpLibCore.h"

// A CLI result that failed (SQL_ERROR or SQL_INVALID_HANDLE).
inline bool ulpCliFailed(SQLRETURN aRc) { return aRc == SQL_ERROR || aRc == SQL_INVALID_HANDLE; }

// An integer attribute value, passed in the pointer argument itself.
inline SQLPOINTER ulpAttrValue(acp_uint64_t aValue) {
  return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(aValue));
}

// "22002": a NULL fetched without an indicator.
inline bool ulpIs22002(const char* aSqlstate) { return std::strncmp(aSqlstate, "22002", 6) == 0; }

// Host variables bound (states 2, 3 and 4).
inline bool ulpIsBoundState(acp_uint32_t aState) {
  return aState == ulpStmtState_BOUND || aState == ulpStmtState_ATTRSET || aState == ulpStmtState_EXECUTED;
}

// The statement's outcome objects.
inline ulpSqlca* ulpStmtCa(ulpSqlstmt* aStmt) { return aStmt->sqlcaerr; }
inline ulpSqlcode* ulpStmtCode(ulpSqlstmt* aStmt) { return aStmt->sqlcodeerr; }
inline char* ulpStmtState(ulpSqlstmt* aStmt) { return *aStmt->sqlstateerr; }

// The CLI outcome of a call into the statement's objects.
inline void ulpStmtCliOutcome(ulpLibConnNode* aConn, SQLHSTMT aHstmt, int aRc, ulpSqlstmt* aStmt, unsigned aKind) {
  ulpSetErrorInfo4CLI(aConn, aHstmt, aRc, aStmt->sqlcaerr, aStmt->sqlcodeerr, *aStmt->sqlstateerr, aKind);
}

#endif  // ULP_LIB_UTIL_H
