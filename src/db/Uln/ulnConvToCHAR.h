// Fetch conversions into narrow character buffers (SQL_C_CHAR) and the
// terminators both character families share.
//
// Every member keeps the converter contract of ulnConv.h. Character output
// is always terminated, and a value longer than the buffer is delivered in
// pieces over successive calls for the same column (SQLGetData): each call
// resumes at the column's mDeliveredLen (in the member's own unit: source
// bytes for text, characters for NUMERIC, DATE and INTERVAL text, bits,
// nibbles or bytes for the bit and byte strings) and moves it by what it
// delivered; every truncated piece posts 01004 and sets mStatus to 1. The
// dispatcher (ulnConvert) clears the piece state once a piece held the rest.
//
// Two ways of filling a piece:
//  - room kept: at most mBufferSize - 1 bytes, then the terminator (text,
//    numbers, NUMERIC, NIBBLE and the hexadecimal dumps);
//  - fill, then terminate: up to mBufferSize bytes are copied and, when the
//    rest does not fit, the terminator replaces the last character, which
//    then starts the next piece (DATE, INTERVAL, VARBIT). Such a piece
//    reports the characters it kept as written, so that a rest of exactly the
//    buffer's size is not taken for a whole delivery.
//
// The connection comes from the function context (ulnConvGetDbc): its
// database, national and client character sets and its date format.
#ifndef ULN_CONV_TO_CHAR_H
#define ULN_CONV_TO_CHAR_H

#include <cstring>

#include "ulnConvFixed.h"

// Terminates narrow output whose full length is aNeeded: a NUL at aNeeded
// when mBufferSize holds aNeeded + 1 bytes; otherwise a NUL in the last
// byte (none in a 0-byte buffer), 01004 for (row, column) and mStatus 1.
// aNeeded -4 (no total) always takes the second way. -1: aNeeded below 0
// otherwise (HY013 "Data size incorrect. Possible memory corruption"), or a
// NULL mBuffer with a non-zero size (no diagnostic).
acp_sint32_t ulnConvCharNullTerminate(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, acp_sint32_t aNeeded,
                                      acp_uint16_t aColumnNumber, acp_uint16_t aRowNumber);
// The same with a 16-bit NUL: fits when mBufferSize holds aNeeded + 2
// bytes (placed at aNeeded rounded down to even); otherwise at mBufferSize
// rounded down to even, minus 2. A buffer below 2 bytes gets no terminator
// and 01004.
acp_sint32_t ulnConvWCharNullTerminate(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, acp_sint32_t aNeeded,
                                       acp_uint16_t aColumnNumber, acp_uint16_t aRowNumber);

// Value texts the two families share. Integer text: the decimal digits of a
// host integer ("-" for a negative one) into aText (24 bytes); its length.
acp_uint32_t ulnConvIntegerText(acp_sint64_t aValue, acp_char_t* aText);
// A REAL value as "%.7G", a DOUBLE as "%.15G", into aText (50 bytes).
acp_uint32_t ulnConvFloatingText(const ulnColumn* aColumn, acp_char_t* aText);
// Days of an INTERVAL value as "%.15G" into aText (50 bytes); its length.
acp_uint32_t ulnConvIntervalText(const ulnColumn* aColumn, acp_char_t* aText);
// The DATE value under the connection's date format into aText (128
// bytes): its length, or -1 after 22007 "Invalid datetime format.".
acp_sint32_t ulnConvDateText(ulnFnContext* aFnContext, const ulnDbc* aDbc, const ulnColumn* aColumn,
                             acp_uint16_t aRowNumber, acp_char_t* aText);

// The fixed-size value of a column in host order.
template <typename T>
T ulnConvValueOf(const ulnColumn* aColumn) {
  T sValue;
  std::memcpy(&sValue, aColumn->mData, sizeof(T));
  return sValue;
}

// One piece of text (aTextLength bytes in aSrcModule) from the column's
// position on, converted to the client set (aWide: to UTF-16, with the
// buffer size made even), room kept, terminated. 0 or -1.
acp_sint32_t ulnConvTextPiece(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                              ulnConvLength* aLength, acp_uint16_t aRowNumber, const mtlModule* aSrcModule,
                              const acp_uint8_t* aText, acp_uint32_t aTextLength, bool aWide);
// One piece of a host integer's or a REAL/DOUBLE column's text, as
// database-set text (room kept). 0 or -1.
acp_sint32_t ulnConvIntegerPiece(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                                 ulnConvLength* aLength, acp_uint16_t aRowNumber, acp_sint64_t aValue, bool aWide);
acp_sint32_t ulnConvFloatingPiece(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                                  ulnConvLength* aLength, acp_uint16_t aRowNumber, bool aWide);
// One piece of an already converted text (aTextBytes bytes; UTF-16 units
// when aWide) from the column's position (in characters) on: fill, then
// terminate. 0 or -1.
acp_sint32_t ulnConvFillPiece(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                              ulnConvLength* aLength, acp_uint16_t aRowNumber, const acp_uint8_t* aText,
                              acp_uint32_t aTextBytes, bool aWide);
// One piece of a VARBIT value as "0"/"1" characters (16-bit ones when
// aWide) from bit mDeliveredLen on: fill, then terminate. 0 or -1.
acp_sint32_t ulnConvBitsPiece(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                              ulnConvLength* aLength, acp_uint16_t aRowNumber, bool aWide);

ULNC_CONVERTER(ulncCHAR_CHAR);
ULNC_CONVERTER(ulncVARCHAR_CHAR);
ULNC_CONVERTER(ulncNCHAR_CHAR);
ULNC_CONVERTER(ulncNVARCHAR_CHAR);
ULNC_CONVERTER(ulncSMALLINT_CHAR);
ULNC_CONVERTER(ulncINTEGER_CHAR);
ULNC_CONVERTER(ulncBIGINT_CHAR);
ULNC_CONVERTER(ulncREAL_CHAR);
ULNC_CONVERTER(ulncDOUBLE_CHAR);
ULNC_CONVERTER(ulncNUMERIC_CHAR);
ULNC_CONVERTER(ulncBIT_CHAR);
ULNC_CONVERTER(ulncVARBIT_CHAR);
ULNC_CONVERTER(ulncNIBBLE_CHAR);
ULNC_CONVERTER(ulncBYTE_CHAR);
ULNC_CONVERTER(ulncBINARY_CHAR);
ULNC_CONVERTER(ulncDATE_CHAR);
ULNC_CONVERTER(ulncINTERVAL_CHAR);

#endif  // ULN_CONV_TO_CHAR_H
