// DATE values to and from text under a format model such as
// "YYYY-MM-DD HH24:MI:SS". The format is split into elements by the
// date-format scanner (mtcddl.h); the token codes name the elements.
//
// Every function is reentrant (each call has its own scanner; the tables
// are constant) and returns 0, or records one code and returns -1.
#ifndef MTCD_DATE_FORMAT_H
#define MTCD_DATE_FORMAT_H

#include "mtcdDateValue.h"

constexpr acp_uint32_t mtErrDateInputTooShort = 0x21032034;
constexpr acp_uint32_t mtErrDateDigitExpected = 0x2103A03C;
constexpr acp_uint32_t mtErrInvalidMonthName = 0x2102202C;
constexpr acp_uint32_t mtErrDuplicateDateElement = 0x21037039;
constexpr acp_uint32_t mtErrDateLiteralMismatch = 0x2103803A;
constexpr acp_uint32_t mtErrInvalidSecondsOfDay = 0x21036038;
constexpr acp_uint32_t mtErrInvalidHour12 = 0x21026030;
constexpr acp_uint32_t mtErrDateInputLeftOver = 0x21033035;
constexpr acp_uint32_t mtErrInvalidDayOfYear = 0x21035037;
constexpr acp_uint32_t mtErrDayOfYearMonthConflict = 0x2103F041;
constexpr acp_uint32_t mtErrDayOfYearDayConflict = 0x2103E040;
constexpr acp_uint32_t mtErrSecondsOfDayHourConflict = 0x2103D03F;
constexpr acp_uint32_t mtErrSecondsOfDayMinuteConflict = 0x2103C03E;
constexpr acp_uint32_t mtErrSecondsOfDaySecondConflict = 0x2103B03D;
constexpr acp_uint32_t mtErrInvalidDateFormat = 0x2103903B;
constexpr acp_uint32_t mtErrDateFormatScannerInit = 0x21043043;
constexpr acp_uint32_t mtErrDateTextMismatch = 0x2101F01D;
constexpr acp_uint32_t mtErrInvalidDateDirective = 0x2101E01C;

// Longest piece of the format quoted in mtErrInvalidDateFormat.
constexpr acp_uint32_t MTD_DATE_FORMAT_ERROR_TEXT = 64;

// Name tables, indexed from 0 (months January.., days Sunday..).
extern const acp_char_t* const gMONName[12];
extern const acp_char_t* const gMonName[12];
extern const acp_char_t* const gmonName[12];
extern const acp_char_t* const gMONTHName[12];
extern const acp_char_t* const gMonthName[12];
extern const acp_char_t* const gmonthName[12];
extern const acp_char_t* const gDAYName[7];
extern const acp_char_t* const gDayName[7];
extern const acp_char_t* const gdayName[7];
extern const acp_char_t* const gDYName[7];
extern const acp_char_t* const gDyName[7];
extern const acp_char_t* const gdyName[7];
extern const acp_char_t* const gRMMonth[12];
extern const acp_char_t* const grmMonth[12];
// Character classes of date text: 1 digit, 2 letter, 3 separator
// punctuation, 4 white space, 0 anything else.
extern const acp_uint8_t gInputST[256];

// Writes the text of a non-NULL date under the format into aText (room for
// aTextSize bytes, NUL included) and its length into *aTextLength. Output
// that does not fit is cut; a size of 0 writes nothing and gives length 0.
// A refused element is mtErrInvalidDateFormat with the rest of the format
// (at most 64 bytes) as argument.
ACI_RC mtdDateInterfaceToChar(const mtdDateType* aDate, acp_uint8_t* aText, acp_uint32_t* aTextLength,
                              acp_uint32_t aTextSize, const acp_uint8_t* aFormat, acp_uint32_t aFormatLength);

// Fills the date from aLength bytes of text read with the format. Fields
// the format does not name keep their values; on failure the fields read so
// far stay. Trailing white space of text and format is ignored; white space
// is skipped before each element; any punctuation matches any separator.
// Null pointers are assertions.
ACI_RC mtdDateInterfaceToDate(mtdDateType* aDate, const acp_uint8_t* aText, acp_uint32_t aLength,
                              const acp_uint8_t* aFormat, acp_uint32_t aFormatLength);

// Readers of one item at the front of *aText (*aLength bytes): on success
// the text advances and the length shrinks by what was consumed.
// A number of at most aMaxDigits digits.
ACI_RC mtdDateInterfaceToDateGetInteger(const acp_uint8_t** aText, acp_uint32_t* aLength, acp_uint32_t aMaxDigits,
                                        acp_sint32_t* aValue);
// A month name: three letters, or the full name when it is written out.
ACI_RC mtdDateInterfaceToDateGetMonth(const acp_uint8_t** aText, acp_uint32_t* aLength, acp_sint32_t* aMonth,
                                      acp_uint32_t aFlag);
// A roman month I..XII.
ACI_RC mtdDateInterfaceToDateGetRMMonth(const acp_uint8_t** aText, acp_uint32_t* aLength, acp_sint32_t* aMonth,
                                        acp_uint32_t aFlag);

#endif  // MTCD_DATE_FORMAT_H
