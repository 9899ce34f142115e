// What the narrow and wide entry points share: the character sets of the
// wide forms, the old-style error call and the driver-connect hook sequence.
#ifndef ULN_ENTRY_INTERNAL_H
#define ULN_ENTRY_INTERNAL_H

#include "UlnEntry.h"

struct mtlModule;

// The "UTF16" module (the wide side of every conversion) and the client
// character set (the narrow side), chosen once by the first environment
// allocation through SQLAllocHandle or SQLAllocEnv; null until then.
extern const mtlModule* gWcharModule;
extern const mtlModule* gClientModule;

// The choice after an environment allocation that gave aAllocResult: finds
// "UTF16" when still unset (failure: SQL_ERROR), then, when the client set
// is still unset, the module named by VUVUZURE_NLS_USE, else "US7ASCII"
// (failure: SQL_ERROR). Returns aAllocResult otherwise.
SQLRETURN ulnEntryChooseCharSets(SQLRETURN aAllocResult);

// SQLError and SQLErrorW: reads and removes the current error record of the
// statement, else the connection, else the environment (none given:
// SQL_INVALID_HANDLE); the record number moves on after SQL_SUCCESS, and
// also after SQL_SUCCESS_WITH_INFO when aAdvanceOnInfo is true.
SQLRETURN ulnEntryOldError(SQLHENV aEnv, SQLHDBC aDbc, SQLHSTMT aStmt, acp_char_t* aState, SQLINTEGER* aNative,
                           acp_char_t* aText, SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength,
                           acp_bool_t aAdvanceOnInfo);

// The hook sequence of SQLDriverConnect on a narrow string: set-up,
// constraint check, the rewrite hook when asked for, then the driver-connect
// operation. A hook that answers non-zero gives SQL_ERROR.
SQLRETURN ulnEntryDriverConnect(SQLHDBC aDbc, SQLHWND aWindow, const acp_char_t* aIn, SQLSMALLINT aInLength,
                                acp_char_t* aOut, SQLSMALLINT aOutLength, SQLSMALLINT* aOutLengthPtr,
                                SQLUSMALLINT aCompletion);

#endif  // ULN_ENTRY_INTERNAL_H
