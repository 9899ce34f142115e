// Connection strings: KEY=VALUE pairs separated by ';'.
//
// ulnConnStrParse reports every pair, key without value and syntax error to
// a callback; SQLDriverConnect's callback (ulnCallbackSetConnAttr) turns each
// pair into a connection attribute as it is read, so a later pair overrides
// an earlier one (except CONNTYPE, whose first value stays). A value may be
// quoted ("..."), parenthesised ((...), the alternate-server list) or
// bracketed ([...], an IPv6 address); the quotes and brackets stay part of
// the value passed on.
#ifndef ULN_CONN_STRING_H
#define ULN_CONN_STRING_H

#include "acpTypes.h"

struct ulnFnContext;

// Kinds reported to the parser's callback.
constexpr acp_sint32_t ULN_CONNSTR_PAIR = 0;
constexpr acp_sint32_t ULN_CONNSTR_NO_VALUE = 1;
constexpr acp_sint32_t ULN_CONNSTR_SYNTAX_ERROR = 2;
// Bits of the callback's answer.
constexpr acp_sint32_t ULN_CONNSTR_COUNT = 1;
constexpr acp_sint32_t ULN_CONNSTR_STOP = 2;
constexpr acp_sint32_t ULN_CONNSTR_ABORT = 4;

// (context, kind, position, key, key length, value, value length, user
// data). Position: for pairs and keys without value the offset where parsing
// goes on; for a syntax error the offset of the error, with key the
// offending character (length 1) or NULL at the end of the string (0).
typedef acp_sint32_t (*ulnConnStrCallback)(void* aContext, acp_sint32_t aKind, acp_sint32_t aPosition,
                                           const acp_char_t* aKey, acp_sint32_t aKeyLength, const acp_char_t* aValue,
                                           acp_sint32_t aValueLength, void* aUserData);

// Parses aLength characters of aText: the number of pairs the callback
// counted, or -1 after a syntax error or an abort.
acp_sint32_t ulnConnStrParse(void* aContext, const acp_char_t* aText, acp_sint16_t aLength,
                             ulnConnStrCallback aCallback, void* aUserData);
// SQLDriverConnect's callback: aContext is the function context, aUserData
// the attribute filter (an attribute id, or 80 for all).
acp_sint32_t ulnCallbackSetConnAttr(void* aContext, acp_sint32_t aKind, acp_sint32_t aPosition,
                                    const acp_char_t* aKey, acp_sint32_t aKeyLength, const acp_char_t* aValue,
                                    acp_sint32_t aValueLength, void* aUserData);
// 01S00 "Connection string pair [<key> = {<value>};] ignored." (each shown up
// to 40 characters; longer ones as 36 and " .."; no value as "null").
acp_sint32_t ulnErrorConnStrPairIgnored(ulnFnContext* aFnContext, const acp_char_t* aKey, acp_sint32_t aKeyLength,
                                        const acp_char_t* aValue, acp_sint32_t aValueLength);
// The output connection string of the context's connection into aBuffer of
// aBufferLength bytes (cut and terminated, 01004 when it did not fit);
// *aLengthOut (when given) gets the full length. Always 0.
acp_sint32_t ulnConnStrBuildOutConnString(ulnFnContext* aFnContext, acp_char_t* aBuffer, acp_sint16_t aBufferLength,
                                          acp_sint16_t* aLengthOut);
// Characters of aValue in decimal.
acp_sint32_t ulnCStrLenOfInt(acp_sint32_t aValue);
// 0 empty, 1 plain, 2 already quoted, 3 needs quotes, -1 cannot be written.
acp_sint32_t ulnConnStrGetAttrType(const acp_char_t* aValue);
// Appends "key=value;" (quoted when needed) to the terminated string aText of
// capacity aMaxLength: 0, 22 for a value that cannot be written, or the
// bounded formatting's truncation result.
acp_sint32_t ulnConnStrAppendStrAttr(acp_char_t* aText, acp_size_t aMaxLength, const acp_char_t* aKey,
                                     const acp_char_t* aValue);
// There is no URL form of connecting: always -1.
acp_sint32_t ulnSetConnAttrUrl(ulnFnContext* aFnContext, const acp_char_t* aUrl, acp_sint32_t aLength);
// Remove every blank and tab / the quoting, in place; NULL stays NULL.
acp_char_t* urlCleanKeyWord(acp_char_t* aText);
acp_char_t* urlCleanValue(acp_char_t* aText);

#endif  // ULN_CONN_STRING_H
