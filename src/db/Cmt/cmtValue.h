// Wire type ids and the small value records of the database protocol.
//
// Every value that travels as an any-value or a collection element starts
// with its one-byte type id; the table gives what follows it in a block
// (cmbBlockCodec.h) and in a flat collection element (cmtCollection.h):
//
//   id  name                 block bytes after the type byte
//    1  CMT_ID_NULL          none
//   2,3 SCHAR, UCHAR         1          4,5 SSHORT, USHORT  2
//   6,7 SINT, UINT           4          8,9 SLONG, ULONG    8
//   10  SFLOAT (IEEE bits)   4          11  SDOUBLE         8
//   12  DATETIME             13         13  INTERVAL        16
//   14  NUMERIC              5 + mantissa size (at most 17)
//   15,17 VARIABLE, BINARY   one variable piece per block
//   16,18 IN_VARIABLE, IN_BINARY   size (4), bytes, one zero byte
//   19,21 BIT, NIBBLE        count (4) in the first block, then pieces
//   20,22 IN_BIT, IN_NIBBLE  count (4), size (4), bytes, zero byte
//   23  LOBLOCATOR           12
//   24, 25 are not supported; 0 and 26 on are invalid.
// Multi-byte fields are big-endian on the wire and host order in memory.
#ifndef CMT_VALUE_H
#define CMT_VALUE_H

#include "acpTypes.h"
#include "cmtVariable.h"

enum cmtTypeID : acp_uint8_t {
  CMT_ID_NONE = 0,
  CMT_ID_NULL = 1,
  CMT_ID_SCHAR = 2,
  CMT_ID_UCHAR = 3,
  CMT_ID_SSHORT = 4,
  CMT_ID_USHORT = 5,
  CMT_ID_SINT = 6,
  CMT_ID_UINT = 7,
  CMT_ID_SLONG = 8,
  CMT_ID_ULONG = 9,
  CMT_ID_SFLOAT = 10,
  CMT_ID_SDOUBLE = 11,
  CMT_ID_DATETIME = 12,
  CMT_ID_INTERVAL = 13,
  CMT_ID_NUMERIC = 14,
  CMT_ID_VARIABLE = 15,
  CMT_ID_IN_VARIABLE = 16,
  CMT_ID_BINARY = 17,
  CMT_ID_IN_BINARY = 18,
  CMT_ID_BIT = 19,
  CMT_ID_IN_BIT = 20,
  CMT_ID_NIBBLE = 21,
  CMT_ID_IN_NIBBLE = 22,
  CMT_ID_LOBLOCATOR = 23,
  CMT_ID_MAX = 26
};

// Largest mantissa of a numeric.
constexpr acp_uint8_t CMT_NUMERIC_MANTISSA_MAX = 17;
// The count of a bit or nibble string not yet read from a block.
constexpr acp_uint32_t CMT_COUNT_UNKNOWN = 0xFFFFFFFF;

struct cmtDateTime {
  acp_sint16_t mYear;
  acp_uint8_t mMonth;
  acp_uint8_t mDay;
  acp_uint8_t mHour;
  acp_uint8_t mMinute;
  acp_uint8_t mSecond;
  acp_uint32_t mMicroSecond;
  acp_sint16_t mReserved;  // the client writes 0
};
static_assert(sizeof(cmtDateTime) == 16, "a date-time record is 16 bytes in memory");
constexpr acp_uint32_t CMT_DATETIME_WIRE_SIZE = 13;

struct cmtInterval {
  acp_sint64_t mSecond;
  acp_sint64_t mMicroSecond;
};
constexpr acp_uint32_t CMT_INTERVAL_WIRE_SIZE = 16;

struct cmtNumeric {
  acp_uint8_t mSize;  // mantissa bytes in use, at most 17
  acp_uint8_t mPrecision;
  acp_sint16_t mScale;
  acp_uint8_t mSign;
  acp_uint8_t mMantissa[CMT_NUMERIC_MANTISSA_MAX];
};
static_assert(sizeof(cmtNumeric) == 22, "a numeric record is 22 bytes");

struct cmtLobLocator {
  acp_uint64_t mLocatorID;
  acp_uint32_t mSize;
};
constexpr acp_uint32_t CMT_LOBLOCATOR_WIRE_SIZE = 12;

// Bytes by reference (never split across blocks): the caller keeps mData alive.
struct cmtInVariable {
  acp_uint32_t mSize;
  acp_uint8_t* mData;
};

// Bit or nibble string by copy: mCount bits or nibbles, (count + 7) / 8 or
// (count + 1) / 2 bytes in mData.
struct cmtBit {
  acp_uint32_t mCount;
  cmtVariable mData;
};
typedef cmtBit cmtNibble;

// Bit or nibble string by reference.
struct cmtInBit {
  acp_uint32_t mCount;
  cmtInVariable mData;
};
typedef cmtInBit cmtInNibble;

#endif  // CMT_VALUE_H
