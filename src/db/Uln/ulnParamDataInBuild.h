// What the parameter builder units share (not for other callers): the
// state of one build, the length rules of the user's buffer, the chunk
// appender and the big-endian writers.
#ifndef ULN_PARAM_DATA_IN_BUILD_H
#define ULN_PARAM_DATA_IN_BUILD_H

#include "mtcdDateValue.h"
#include "ulnCharSet.h"
#include "ulnDesc.h"
#include "ulnError.h"
#include "ulnParamDataIn.h"

struct ulnDbc;
struct ulnStmt;

constexpr acp_uint32_t ULN_PARAM_ERR_OUT_OF_RANGE = 0x5107204a;        // 22003 "Numeric value out of range."
constexpr acp_uint32_t ULN_PARAM_ERR_VALUE_OUT_OF_RANGE = 0x5104402f;  // 22003 "<0%s> value out of range."
constexpr acp_uint32_t ULN_PARAM_ERR_INVALID_NUMBER = 0x51098065;      // 22018 "Invalid string for number: [..]"
constexpr acp_uint32_t ULN_PARAM_ERR_INVALID_CAST = 0x5107504c;        // 22018 "Invalid character value ..."
constexpr acp_uint32_t ULN_PARAM_ERR_BINARY_LENGTH = 0x5107c053;       // 22003 "... SQL_C_BINARY data length ..."
constexpr acp_uint32_t ULN_PARAM_ERR_DATETIME_OVERFLOW = 0x5100f008;   // 22008
constexpr acp_uint32_t ULN_PARAM_ERR_INVALID_LENGTH = 0x5101d015;      // HY090 "... buffer length : <0%d>."

// The wire forms (their NULL values differ).
enum ulnParamWire {
  ULN_PARAM_WIRE_TEXT,      // u16 length, bytes (also BYTE, VARBYTE)
  ULN_PARAM_WIRE_NUMERIC,   // u8 length, sign-exponent, digits
  ULN_PARAM_WIRE_BITS,      // u32 count, bytes
  ULN_PARAM_WIRE_SMALLINT,
  ULN_PARAM_WIRE_INTEGER,
  ULN_PARAM_WIRE_BIGINT,
  ULN_PARAM_WIRE_REAL,
  ULN_PARAM_WIRE_DOUBLE,
  ULN_PARAM_WIRE_BINARY,    // u32 length, u32 0, bytes
  ULN_PARAM_WIRE_NIBBLE,    // u8 count, bytes
  ULN_PARAM_WIRE_DATE,
  ULN_PARAM_WIRE_INTERVAL
};

void ulnParamPutBE16(acp_uint8_t* aOut, acp_uint16_t aValue);
void ulnParamPutBE32(acp_uint8_t* aOut, acp_uint32_t aValue);
void ulnParamPutBE64(acp_uint8_t* aOut, acp_uint64_t aValue);

// One call of a builder.
struct ulnParamBuild {
  ulnFnContext* mFn;
  ulnDbc* mDbc;
  ulnStmt* mStmt;
  ulnDescRec* mApd;
  ulnDescRec* mIpd;
  const acp_uint8_t* mData;
  acp_sint32_t mUserLength;
  acp_uint32_t mRow;
  ulnCharSet* mCharSet;

  // false: no statement or connection behind the context.
  bool begin(ulnFnContext* aFnContext, ulnDescRec* aApd, ulnDescRec* aIpd, void* aData, acp_sint32_t aUserLength,
             acp_uint32_t aRow, ulnCharSet* aCharSet);

  // Posts aCode for (row + 1, parameter number); always -1.
  template <typename... A>
  acp_sint32_t post(acp_uint32_t aCode, A... aArgs) {
    (void)ulnErrorExtended(mFn, static_cast<acp_sint32_t>(mRow + 1), mApd->mIndex, aCode, aArgs...);
    return -1;
  }

  // The buffer's C type, SQL_C_DEFAULT resolved through the parameter's type.
  acp_uint32_t ctype() const;
  // The value's length by the rules of variable-length buffers of aCTYPE:
  // 0 with *aLength, 1 for NULL, -1 for a length that is never built (a
  // diagnostic posted for the meaningless ones).
  acp_sint32_t length(acp_uint32_t aCTYPE, acp_sint32_t* aLength);
  // Text input of the parsing builders: SQL_C_WCHAR text converted to the
  // database set, anything else as it is. 0, 1 NULL, -1.
  acp_sint32_t text(const acp_uint8_t** aText, acp_sint32_t* aLength);

  // Appends head and body as one value (the chunk grows when needed). -1
  // after HY001 when memory runs out.
  acp_sint32_t append(const void* aHead, acp_uint32_t aHeadLength, const void* aBody = nullptr,
                      acp_uint32_t aBodyLength = 0);
  acp_sint32_t appendNull(ulnParamWire aWire);
  // A u16-counted value (text, BYTE); HY090 when it does not fit the count.
  acp_sint32_t appendCounted16(const void* aBytes, acp_sint64_t aLength);
  acp_sint32_t appendDate(const mtdDateType& aDate);
  // Packs the fields and appends; 22008 "Datetime field overflow. <aWho>."
  // when a field is refused.
  acp_sint32_t appendFields(acp_sint16_t aYear, acp_uint16_t aMonth, acp_uint16_t aDay, acp_uint16_t aHour,
                            acp_uint16_t aMinute, acp_uint16_t aSecond, acp_uint32_t aMicro, const acp_char_t* aWho);
};

#define ULN_PARAM_BUILD_BEGIN(aBuild)                                                                              \
  (void)aReserved;                                                                                                  \
  ulnParamBuild aBuild;                                                                                             \
  if (!aBuild.begin(aFnContext, aDescRecApd, aDescRecIpd, aUserDataPtr, aUserOctetLength, aRowNo, aCharSet)) { \
    return -1;                                                                                                      \
  }

#endif  // ULN_PARAM_DATA_IN_BUILD_H
