// Value-to-text slots shared by several modules: the decimal text of a
// NUMERIC value (FLOAT, NUMERIC, NUMBER) and the characters of a character
// value (CHAR, VARCHAR, NCHAR, NVARCHAR), and mtdFloat2String.
//
// Decimal text: fixed form ("123.456", "0.005", "100") while it takes at
// most 47 characters with its sign, else the exponent form ("1.E+47",
// "1.23E-100"). Only the sign is ever written before the digits.
#ifndef MTD_ENCODE_H
#define MTD_ENCODE_H

#include "mtdTypes.h"

// Writes the decimal text of the NUMERIC image aValue and a NUL into aText
// (*aTextLen bytes, above 0), stores the length without the NUL into
// *aTextLen and 0 into *aRet; NULL gives the empty text. A text that does
// not fit the buffer (or an image with more than 20 mantissa bytes) records
// mtErrInvalidLength, sets *aRet to -1 and returns -1; nothing is written
// past *aTextLen bytes. A null value, text or result pointer, or a buffer
// size of 0, is an assertion.
ACI_RC mtdEncodeNumericDefault(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize, acp_uint8_t* aCompileFmt,
                               acp_uint32_t aCompileFmtLen, acp_uint8_t* aText, acp_uint32_t* aTextLen,
                               ACI_RC* aRet);
// Copies the characters of a CHAR-layout image (16-bit length, bytes) and a
// NUL: all of them when *aTextLen is above the length, else *aTextLen - 1
// (the cut may fall inside a character). *aTextLen becomes the count, *aRet
// -1 when the text was cut, else 0. Returns 0. Assertions as above.
ACI_RC mtdEncodeCharDefault(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize, acp_uint8_t* aCompileFmt,
                            acp_uint32_t aCompileFmtLen, acp_uint8_t* aText, acp_uint32_t* aTextLen, ACI_RC* aRet);
// Writes the decimal text of a NUMERIC image into aBuffer of aBufferSize
// bytes, without NUL: the fixed form when it fits, else the exponent form;
// *aLength counts the characters written. NULL writes nothing. A text that
// fits in neither form records mtErrInvalidLength and returns -1 (a partial
// text of *aLength characters may stay behind).
ACI_RC mtdFloat2String(acp_uint8_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t* aLength, const void* aValue);

// The argument checks every `encode` slot makes (assertions "aValue !=
// NULL", "aText != NULL", "*aTextLen > 0", "aRet != NULL").
void mtdEncodeCheckArguments(const void* aValue, const acp_uint8_t* aText, const acp_uint32_t* aTextLen,
                             const ACI_RC* aRet);

#endif  // MTD_ENCODE_H
