// Character-set conversion of texts between the application and the server.
//
// A connection holds four character-set modules: the database set (SQL
// text, names, CHAR and VARCHAR data), the national set (NCHAR, NVARCHAR),
// UTF-16 (wide text) and the client set of the application's narrow text.
// The UTF-16 module works big-endian; the application's SQL_C_WCHAR text is
// little-endian (host order), so flag 1 swaps a UTF-16 source into a copy
// before converting and flag 2 swaps a UTF-16 result into host order. Flag
// 0x10 (converting into a caller's buffer) goes on counting the converted
// length after the buffer is full.
//
// A conversion record (ulnCharSet) belongs to its caller, usually on the
// stack: ulnCharSetInitialize before the first use and ulnCharSetFinalize on
// every path afterwards (it frees the result and the swapped copy). A
// record may be reused; each conversion frees the result of the last one.
// Nothing here takes a lock: the caller holds the connection's.
#ifndef ULN_CHARSET_H
#define ULN_CHARSET_H

#include "acpTypes.h"
#include "mtcl.h"

struct ulnFnContext;
struct ulnObject;

constexpr acp_uint32_t ULN_CHARSET_CONVERT_ENDIAN_SOURCE = 0x01;  // swap a UTF-16 source into a copy
constexpr acp_uint32_t ULN_CHARSET_CONVERT_ENDIAN_RESULT = 0x02;  // swap a UTF-16 result to host order
constexpr acp_uint32_t ULN_CHARSET_CONVERT_COUNT_ALL = 0x10;      // count past a full buffer

struct ulnCharSet {
  const acp_uint8_t* mSrc;      // the text converted (the swapped copy after flag 1)
  acp_sint32_t mSrcLen;
  acp_uint8_t* mDst;            // owned result; NULL when nothing was converted
  acp_sint32_t mDstLen;         // result bytes (the source length without a result);
                                // into a caller's buffer: the full converted length counted
  acp_uint8_t* mWcharSrc;       // owned byte-swapped copy of a UTF-16 source
  acp_sint32_t mConvedSrcLen;   // source bytes converted into a caller's buffer
  acp_sint32_t mCopiedDesLen;   // bytes written into a caller's buffer
  acp_uint8_t mRemainText[4];   // bytes of the last character that did not fit
  acp_sint32_t mRemainTextLen;
};

void ulnCharSetInitialize(ulnCharSet* aCharSet);
// Frees what the record owns and clears it.
void ulnCharSetFinalize(ulnCharSet* aCharSet);
// The converted text: the result when one was made, else the source.
const acp_uint8_t* ulnCharSetGetConvertedText(const ulnCharSet* aCharSet);
acp_sint32_t ulnCharSetGetConvertedTextLen(const ulnCharSet* aCharSet);

// Converts aSrc (aSrcLen bytes) from aSrcModule to aDestModule (NULL: the
// connection's client set) into storage of the record. The connection is the
// function context's (a connection or a statement's; another handle: -1) or,
// without a context, aHandle's. A module still missing (connection not set
// up) or identical modules: nothing is converted, 0, and the converted text
// is the source (flag 2 with UTF-16 swaps it in place). Failures: no
// connection or no source -1; HY001 with "ulnCharSet::ulConvert" for memory;
// S1090 "Invalid data value" for a character the converter refuses or a
// result that outgrows source length x the destination's bytes per
// character. Diagnostics go to aFnContext when given.
acp_sint32_t ulnCharSetConvert(ulnCharSet* aCharSet, ulnFnContext* aFnContext, ulnObject* aHandle,
                               const mtlModule* aSrcModule, const mtlModule* aDestModule, const void* aSrc,
                               acp_sint32_t aSrcLen, acp_uint32_t aFlag);

// Converts into aDest of aDestLen bytes, character by character; a
// character that does not fit wholly leaves its fitting bytes in aDest and
// the rest (at most 4 bytes) in the record's carry-over. mConvedSrcLen and
// mCopiedDesLen tell how far it got; mDstLen the converted length (the
// whole text's with flag 0x10). 0 when the whole source was converted; -1
// when the buffer filled first (no diagnostic) or on failure (HY000 "Failed
// to convert charset ..." for a converter failure). Identical modules copy
// min(source, buffer) bytes.
acp_sint32_t ulnCharSetConvertUseBuffer(ulnCharSet* aCharSet, ulnFnContext* aFnContext, ulnObject* aHandle,
                                        const mtlModule* aSrcModule, const mtlModule* aDestModule,
                                        const void* aSrc, acp_sint32_t aSrcLen, void* aDest,
                                        acp_sint32_t aDestLen, acp_uint32_t aFlag);

// SQL text from the client to the database set, leaving the inside of
// national literals (N'...' or n'...') in the client set's bytes. Failures
// as ulnCharSetConvert with "ulnCharSet::convertNLiteral" for memory.
acp_sint32_t ulnCharSetConvertNLiteral(ulnCharSet* aCharSet, ulnFnContext* aFnContext,
                                       const mtlModule* aSrcModule, const mtlModule* aDestModule, const void* aSrc,
                                       acp_sint32_t aSrcLen);

// Swaps every pair of bytes of aBuffer in place (an odd last byte stays).
void ulnConvEndian_ADJUST(acp_uint8_t* aBuffer, acp_sint32_t aLength);
// Changes nothing: the counterpart chosen when no swap is asked for.
void ulnConvEndian_NONE(acp_uint8_t* aBuffer, acp_sint32_t aLength);

#endif  // ULN_CHARSET_H
