// Value images of the bit-string, byte-string and INTERVAL types, shared by
// the literal readers (mtcMakeValue.h) and the type modules that hold them.
// Counts are in host byte order; the endian slots swap them for the wire.
#ifndef MTD_BIT_BYTE_TYPES_H
#define MTD_BIT_BYTE_TYPES_H

#include "acpTypes.h"

// INTERVAL: seconds and microseconds, both carrying the sign of the value.
struct mtdIntervalType {
  acp_sint64_t second;
  acp_sint64_t microsecond;
};
static_assert(sizeof(mtdIntervalType) == 16, "INTERVAL image is 16 bytes");

// BIT and VARBIT: bit count, then eight bits a byte, first bit in the most
// significant bit.
struct mtdBitType {
  acp_uint32_t length;
  acp_uint8_t value[1];
};
constexpr acp_uint32_t MTD_BIT_HEADER_SIZE = 4;

// BYTE (and VARBYTE): byte count, then the bytes.
struct mtdByteType {
  acp_uint16_t length;
  acp_uint8_t value[1];
};
constexpr acp_uint32_t MTD_BYTE_HEADER_SIZE = 2;

// NIBBLE: nibble count (255 is NULL), two nibbles a byte, high nibble first.
struct mtdNibbleType {
  acp_uint8_t length;
  acp_uint8_t value[1];
};
constexpr acp_uint32_t MTD_NIBBLE_HEADER_SIZE = 1;
constexpr acp_uint8_t MTD_NIBBLE_NULL_LENGTH = 255;
constexpr acp_uint32_t MTD_NIBBLE_PRECISION_MAXIMUM = 254;

// BINARY: byte count, four reserved bytes nobody writes, then the bytes.
struct mtdBinaryType {
  acp_uint32_t length;
  acp_uint8_t reserved[4];
  acp_uint8_t value[1];
};
constexpr acp_uint32_t MTD_BINARY_HEADER_SIZE = 8;

#endif  // MTD_BIT_BYTE_TYPES_H
