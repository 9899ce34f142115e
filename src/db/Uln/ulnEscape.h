// ODBC escape clauses of statement texts, rewritten into the server's own
// syntax before a text is sent and for SQLNativeSql:
//
//   {d 'x'}   -> TO_DATE('x','YYYY-MM-DD')
//   {t 'x'}   -> TO_DATE('x','HH:MI:SS')
//   {ts 'x'}  -> TO_DATE('x.ffffff','YYYY-MM-DD HH:MI:SS.SSSSSS')  (six fraction digits)
//   {call p}  -> EXECUTE p;   {? = call f} -> EXECUTE ? := f
//
// Keywords are case-sensitive; the innermost brace pair is taken; braces in
// single-quoted strings are text; any other clause (and a malformed one)
// stays as written, for the server to judge. The rewriting works on text
// already in the database character set. A text with no rewritten clause is
// never copied: the result is the source pointer and length.
//
// The escape context belongs to the caller (on its stack): initialise, one
// translation, read the result, finalise (frees the output).
#ifndef ULN_ESCAPE_H
#define ULN_ESCAPE_H

#include "acpTypes.h"
#include "ulnSql.h"

struct ulnDbc;

struct ulnEscape {
  const acp_char_t* mSrcText;
  acp_sint32_t mSrcLen;
  const acp_char_t* mSrcPos;   // the source before it has been dealt with
  acp_char_t* mOutBuffer;      // NULL until the first clause is rewritten
  acp_sint32_t mOutCapacity;
  acp_char_t* mOutPos;
};

typedef acp_sint32_t (*ulnEscapeUnescapeFunc)(ulnEscape* aEscape, const acp_char_t* aOpen,
                                              const acp_char_t* aClose, const acp_char_t* aArgument);

struct ulnEscapeModule {
  const acp_char_t* mKeyword;
  ulnEscapeUnescapeFunc mFunc;
};

// "d", "t", "ts", "call" in this order.
extern const ulnEscapeModule gEscapeModule[4];

void ulnEscapeInitialize(ulnEscape* aEscape);
void ulnEscapeFinalize(ulnEscape* aEscape);
// Translates aLength bytes (SQL_NTS: up to the NUL). 0, or -1 when memory
// ran out (the output is then unusable).
acp_sint32_t ulnEscapeUnescapeByLen(ulnEscape* aEscape, const acp_char_t* aText, acp_sint32_t aLength);
// One clause between aOpen and aClose (the brace positions). 0 (also when
// the clause stays unchanged) or -1 for lack of memory.
acp_sint32_t ulnEscapeUnescapeByPtr(ulnEscape* aEscape, const acp_char_t* aOpen, const acp_char_t* aClose);
// The clause's module or NULL; *aArgument the start of its argument.
const ulnEscapeModule* ulnEscapeFindModule(const acp_char_t* aOpen, const acp_char_t* aClose,
                                           const acp_char_t** aArgument);
// Room for aSize more output bytes (steps of 1024). 0 or -1.
acp_sint32_t ulnEscapeExtendBuffer(ulnEscape* aEscape, acp_sint32_t aSize);
acp_sint32_t ulnEscapeWriteString(ulnEscape* aEscape, const acp_char_t* aString);
// Appends the source from the copy position to aEnd and moves the position there.
acp_sint32_t ulnEscapeWriteToPtr(ulnEscape* aEscape, const acp_char_t* aEnd);
acp_sint32_t ulnEscapeUnescapeDate(ulnEscape* aEscape, const acp_char_t* aOpen, const acp_char_t* aClose,
                                   const acp_char_t* aArgument);
acp_sint32_t ulnEscapeUnescapeTime(ulnEscape* aEscape, const acp_char_t* aOpen, const acp_char_t* aClose,
                                   const acp_char_t* aArgument);
acp_sint32_t ulnEscapeUnescapeTimestamp(ulnEscape* aEscape, const acp_char_t* aOpen, const acp_char_t* aClose,
                                        const acp_char_t* aArgument);
acp_sint32_t ulnEscapeUnescapeProcedureCall(ulnEscape* aEscape, const acp_char_t* aOpen, const acp_char_t* aClose,
                                            const acp_char_t* aArgument);
// The translated text (not terminated) and its length.
const acp_char_t* ulnEscapeUnescapedSql(const ulnEscape* aEscape);
acp_sint32_t ulnEscapeUnescapedLen(const ulnEscape* aEscape);

// SQLNativeSql on aDbc (or the connection it is switched to): the text in
// the client set, translated, into aOut (aOutLength bytes, NUL-terminated,
// 01004 when cut); *aOutLengthPtr the full length. HY009 for a null text,
// HY090 for a bad length.
SQLRETURN ulnNativeSql(ulnDbc* aDbc, const acp_char_t* aText, acp_sint32_t aTextLength, acp_char_t* aOut,
                       acp_sint32_t aOutLength, acp_sint32_t* aOutLengthPtr);

#endif  // ULN_ESCAPE_H
