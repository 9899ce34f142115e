// Column values and the conversion entry of fetched data.
//
// A value arrives in the wire form of its server type (big-endian; an
// empty text or byte value is NULL). ulnDataBuildColumnFromMT decodes one
// into a column value (ulnColumn): text and byte types point into the
// received row, which must stay in place while the column is used; numbers,
// dates and intervals are copied into the column's own storage in host
// order. ulnDataGetNextColumnOffset measures a value so that a cached row
// can be walked. Both check every length field against the bytes left in
// the row: a value that claims more is a protocol fault of its row.
//
// ulnConvert moves a column value into an application buffer of one C type
// through the fetch matrix (ulnConvGetFilter: C-type id x MTYPE, each cell a
// conversion function or empty). A conversion error marks only its column
// (status 2) and the other columns of the row go on. The helpers that the
// conversion functions share live here as well: truncating copy, piecewise
// character copy with character-set conversion, hexadecimal dumps, text to
// integer and the numeric-literal check.
//
// Everything runs under the statement's lock (the caller's).
#ifndef ULN_CONV_H
#define ULN_CONV_H

#include "acpTypes.h"
#include "cmtValue.h"
#include "mtcl.h"
#include "ulnCharSet.h"

struct ulnFnContext;
struct ulnDbc;

constexpr acp_uint32_t ULN_COLUMN_STORAGE_SIZE = 88;  // the largest decoded form (the LOB object, 80)
constexpr acp_uint32_t ULN_CONV_STATUS_TRUNCATED = 1;
constexpr acp_uint32_t ULN_GD_ST_FRESH = 1;
constexpr acp_uint32_t ULN_GD_ST_IN_PROGRESS = 2;
constexpr acp_uint32_t ULN_CONV_STATUS_FAILED = 2;

struct ulnColumn {
  acp_uint16_t mColumnNumber;
  acp_uint16_t mMTYPE;
  acp_sint32_t mDataLength;     // bytes of the client form; -1 NULL
  acp_uint32_t mMtLength;       // bytes the value took on the wire
  acp_uint32_t mPrecision;      // bits of BIT/VARBIT, nibbles of NIBBLE, else 0
  acp_uint8_t* mData;           // the value in client form
  acp_uint32_t mGDState;        // piecewise-retrieval state of the fetch parts
  acp_uint32_t mDeliveredLen;   // how much earlier pieces delivered, in the converter's unit
  acp_uint32_t mRemainTextLen;  // converted bytes of a character held over
  acp_uint8_t mRemainText[8];
  acp_uint32_t mGDPieceState;   // GetData of the column: ULN_GD_ST_FRESH or ULN_GD_ST_IN_PROGRESS
  alignas(8) acp_uint8_t mStorage[ULN_COLUMN_STORAGE_SIZE];
};

// The application buffer one conversion writes (one row, one column).
struct ulnConvBuffer {
  acp_uint32_t mCTYPE;
  acp_uint8_t* mBuffer;          // may be NULL: lengths are still reported
  acp_sint32_t mBufferSize;      // octet length
  acp_uint32_t* mFileOptionPtr;  // FILE targets only
  acp_uint32_t mStatus;          // set 0 by the caller; 1 after 01004, 2 after a failure
};

// What a conversion reports: bytes written and the full length (-4 no
// total, -1 NULL).
struct ulnConvLength {
  acp_sint32_t mWritten;
  acp_sint32_t mTotal;
};

// The application's length and indicator pointers (may be one pointer).
struct ulnIndLenPair {
  acp_sint32_t* mLengthPtr;
  acp_sint32_t* mIndicatorPtr;
};

// A cell of the fetch matrix: 0, or non-zero after posting its diagnostic.
typedef acp_sint32_t (*ulnConvFunction)(ulnFnContext* aFnContext, ulnConvBuffer* aAppBuffer, ulnColumn* aColumn,
                                        ulnConvLength* aLength, acp_uint16_t aUserRowNumber);

// The fetch matrix, CTYPE x 28 + MTYPE, and its cell of (C-type id,
// MTYPE): NULL when the pair does not convert (or an id is out of range).
extern const ulnConvFunction* const ulnConvTable_MTYPE_SQLC;
ulnConvFunction ulnConvGetFilter(acp_uint32_t aCTYPE, acp_uint32_t aMTYPE);
// A server NUMERIC (length byte, sign-and-exponent byte, base-100 mantissa)
// into the client's 22-byte numeric. 0 or -1.
acp_sint32_t ulncMtNumericToCmNumeric(cmtNumeric* aOut, const acp_uint8_t* aServerNumeric);

// Hexadecimal digit tables: a byte's high and low four bits as one
// upper-case digit (narrow and 16-bit), and the digits of a nibble.
extern const acp_char_t (&ulnConvByteToCharTableHIGH)[256];
extern const acp_char_t (&ulnConvByteToCharTableLOW)[256];
extern const acp_uint16_t (&ulnConvByteToWCharTableHIGH)[256];
extern const acp_uint16_t (&ulnConvByteToWCharTableLOW)[256];
extern const acp_char_t ulnConvNibbleToCharTable[17];
extern const acp_uint16_t ulnConvNibbleToWCharTable[16];

// Fresh column for aColumnNumber (no value, position 0).
void ulnColumnInitialize(ulnColumn* aColumn, acp_uint16_t aColumnNumber, acp_uint32_t aMTYPE);

// Decodes the value at aWire (aRemain bytes left in the row) by the
// column's MTYPE. -1 after posting: HY000 "Internal Error : Invalid
// Protocol." when the value passes the row's end, HY000 "An unhandled
// server data type" for NUMBER and GEOMETRY values, a failed NUMERIC
// conversion, or a LOB value whose locator the statement's LOB cache cannot
// take. A LOB value becomes the column's LOB object (in its storage; a
// locator of 0 is NULL). DATE, TIME and MTYPEs beyond 27 never arrive as
// column types (assertion).
acp_sint32_t ulnDataBuildColumnFromMT(ulnFnContext* aFnContext, const acp_uint8_t* aWire, acp_uint32_t aRemain,
                                      ulnColumn* aColumn);
// The bookmark column: the row's 64-bit bookmark with variable-length
// bookmarks (statement attribute 2), else its low 32 bits as INTEGER.
void ulnDataBuildColumnZero(ulnFnContext* aFnContext, acp_sint64_t aBookmark, ulnColumn* aColumn);
// Adds to *aOffset the wire length of the value of aMTYPE at aWire + *aOffset
// (aRowLength bytes in the row): 0, or -1 with *aOffset unchanged for the
// types that cannot be walked (NUMBER, DATE, TIME, GEOMETRY) and for a value
// passing the row's end.
acp_sint32_t ulnDataGetNextColumnOffset(acp_uint32_t aMTYPE, const acp_uint8_t* aWire, acp_uint32_t aRowLength,
                                        acp_uint32_t* aOffset);

// Converts aColumn into aAppBuffer (row aUserRowNumber, 1-based, for the
// diagnostics) and writes the length and indicator. Always 0: the caller
// reads aAppBuffer->mStatus. 07006 for a pair the matrix lacks, 22002
// for a NULL without an indicator pointer.
acp_sint32_t ulnConvert(ulnFnContext* aFnContext, ulnConvBuffer* aAppBuffer, ulnColumn* aColumn,
                        acp_uint16_t aUserRowNumber, ulnIndLenPair* aIndLen);

// min(destination, source) bytes copied (0 without a destination).
acp_uint32_t ulnConvCopy(acp_uint8_t* aDest, acp_uint32_t aDestSize, const acp_uint8_t* aSrc, acp_uint32_t aSrcSize);
// One piece of a character value from the column's position on into the
// application buffer (room for a terminator kept, which the caller writes),
// converting between the modules; the held-over bytes of a split character
// go first. 0, or -1 when the source is shorter than the position.
acp_sint32_t ulnConvCopyStr(ulnFnContext* aFnContext, const mtlModule* aSrcModule, const mtlModule* aDestModule,
                            ulnConvBuffer* aAppBuffer, ulnColumn* aColumn, const acp_uint8_t* aSource,
                            acp_uint32_t aSourceLength, ulnConvLength* aLength);
// Two hexadecimal characters per byte, as many bytes as leave room for a
// terminator (none written). Characters written (bytes for the wide form).
acp_sint32_t ulnConvDumpAsChar(acp_uint8_t* aBuffer, acp_uint32_t aBufferLength, const acp_uint8_t* aData,
                               acp_uint32_t aDataLength);
acp_sint32_t ulnConvDumpAsWChar(acp_uint8_t* aBuffer, acp_uint32_t aBufferLength, const acp_uint8_t* aData,
                                acp_uint32_t aDataLength);
// Blanks and tabs, a sign, digits below aBase. Overflow: errno ERANGE and
// the limit. *aEnd after the last digit (the text's start without one).
acp_sint64_t ulncStrToSLong(const acp_char_t* aText, acp_char_t** aEnd, acp_sint32_t aBase);
// 1 when the aLength bytes are a numeric literal (an empty or blank text
// too), with *aScale the fraction digits less the exponent (0 when not
// positive); 0 otherwise with *aScale 0.
acp_sint32_t ulncIsValidNumericLiterals(const acp_char_t* aText, acp_sint32_t aLength, acp_sint32_t* aScale);

// The connection a conversion works for: the context's connection, or its
// statement's; NULL for any other handle (the conversion then fails without
// a diagnostic).
ulnDbc* ulnConvGetDbc(ulnFnContext* aFnContext);
// The connection's date format, or the client's default when none is set.
const acp_char_t* ulnConvGetDateFormat(const ulnDbc* aDbc);

// A text value in the client character set for the conversions that read
// text: national text is converted (and freed with the object), other text
// is used where it lies.
struct ulnConvClientText {
  ulnCharSet mCharSet;
  const acp_char_t* mText = nullptr;
  acp_sint32_t mLength = 0;
  ulnConvClientText() { ulnCharSetInitialize(&mCharSet); }
  ~ulnConvClientText() { ulnCharSetFinalize(&mCharSet); }
  ulnConvClientText(const ulnConvClientText&) = delete;
  ulnConvClientText& operator=(const ulnConvClientText&) = delete;
  // false: the caller fails with -1 (the conversion posted its diagnostic,
  // or the context has no connection).
  bool take(ulnFnContext* aFnContext, const ulnColumn* aColumn, bool aNational);
};

#endif  // ULN_CONV_H
