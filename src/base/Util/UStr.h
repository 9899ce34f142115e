// Text helpers: field extraction, a tokenizer working on its own copy,
// trimming, case conversion and environment expansion.
//
// Functions without a caller's buffer return static storage that the next
// call of the same function overwrites.
#ifndef USTR_H
#define USTR_H

#include "UType.h"

// Field `nth` (from 0) of `src`, fields separated by the first character of
// `sep` only; NULL when `src` has fewer fields. At most 1,023 characters.
char* uStrGetNthSep(const char* src, const char* sep, int nth);
// The same with the separator ','.
char* uStrGetNth(const char* src, int nth);
// uTrue when `src` is one of the characters of `sep` (NUL is never one).
Boolean uStrTokFind(char src, const char* sep);
// Next token of a private copy of `src` (at most 8,191 characters); NULL
// for `src` continues the previous text.
char* uStrTok(const char* src, const char* sep);
// Removes trailing blanks (spaces only) in place; the first character stays.
void uStrCutEndSpace(char* src);
void uStrLower(char* src);
void uStrUpper(char* src);
// Splits a copy of `pStr` (into `pBuf`, or a static 1,024-byte buffer cut
// at 1,023 characters) at the characters of `pSep` into at most `maxArgv`
// tokens; unused entries of `argv` are empty strings. Returns the count.
xi32 _uGetToken(const char* pStr, char** argv, int maxArgv, char* pBuf, const char* pSep);
// A copy of `pStr` without leading and trailing characters of `pDel` (any
// number) and at most one character of `pOneDel` per side.
char* uStrTrimBoth(const char* pStr, const char* pDel, const char* pOneDel, char* pExtBuf);
// `src` with $NAME, ${NAME} and $(NAME) replaced by their values, into
// `dest` of `destSize` bytes. uFalse for an unset variable or a value that
// does not fit; `dest` is always NUL-terminated.
Boolean uStrExpendEnv(const char* src, int destSize, char* dest);

#endif  // USTR_H
