// The bit and byte-string modules: literals and limits, padded and varying
// orders with NULL last, canonize, validate, byte order, estimates, and
// hostile stored pieces in exactly sized heap blocks; the VARBYTE literal.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "aciErrorMgr.h"
#include "mtcd.h"
#include "mtcdBitByteSlots.h"
#include "mtcdExtended.h"
#include "mtd.h"

namespace {

// Hex text becomes a VARBYTE image. The start offset rounds up to even, then a two-byte length and
// the bytes are written. Case is ignored, and an odd digit count pads the last low nibble with
// zero ("abc" to AB C0). rc reports a bad literal; result reports lack of room and leaves the
// offset alone. Example: "abcdef" at 3 needs 4 + 2 + 3 = 9 > 8 bytes.
TEST(MtcdVarbyteValue, LiteralIntoAlignedImage) {
  struct Case {
    std::string token;
    acp_uint32_t offset;
    acp_uint32_t bufferSize;
    ACI_RC rc;
    ACI_RC result;
    acp_uint32_t error;
    std::vector<acp_uint8_t> bytes;
  };
  const Case cases[] = {
      {"0A1b", 1, 8, ACI_SUCCESS, ACI_SUCCESS, 0, {0x0A, 0x1B}},
      {"abc", 0, 8, ACI_SUCCESS, ACI_SUCCESS, 0, {0xAB, 0xC0}},
      {"", 3, 8, ACI_SUCCESS, ACI_SUCCESS, 0, {}},
      {"abcdef", 3, 8, ACI_SUCCESS, ACI_FAILURE, 0, {}},  // 4 + 2 + 3 > 8: no room
      {"abcd", 3, 8, ACI_SUCCESS, ACI_SUCCESS, 0, {0xAB, 0xCD}},
      {"ab x", 0, 8, ACI_FAILURE, ACI_SUCCESS, mtErrInvalidLiteral, {}},
  };
  for (const Case& c : cases) {
    std::vector<acp_uint8_t> buffer(c.bufferSize, 0xEE);
    mtcColumn column{};
    acp_uint32_t offset = c.offset;
    ACI_RC result = ACI_FAILURE;
    ASSERT_EQ(mtcdVarbyte.value(nullptr, &column, buffer.data(), &offset, c.bufferSize, c.token.data(),
                                static_cast<acp_uint32_t>(c.token.size()), &result),
              c.rc)
        << c.token;
    if (c.rc != ACI_SUCCESS) {
      EXPECT_EQ(aciGetErrorCode(), c.error) << c.token;
      continue;
    }
    ASSERT_EQ(result, c.result) << c.token;
    if (result != ACI_SUCCESS) {
      EXPECT_EQ(offset, c.offset);
      continue;
    }
    // (offset + 1) & ~1 rounds up to even: 0 stays 0, 1 goes to 2, 3 goes to 4.
    const acp_uint32_t aligned = (c.offset + 1) & ~1u;
    acp_uint16_t length;
    // The length is read in native byte order.
    memcpy(&length, buffer.data() + aligned, 2);
    EXPECT_EQ(length, c.bytes.size()) << c.token;
    EXPECT_EQ(std::vector<acp_uint8_t>(buffer.begin() + aligned + 2, buffer.begin() + aligned + 2 + length), c.bytes);
    EXPECT_EQ(column.module, &mtcdVarbyte);
    EXPECT_EQ(column.precision, static_cast<acp_sint32_t>(length));
    EXPECT_EQ(column.offset, aligned);
    EXPECT_EQ(column.size, 2u + length);
    EXPECT_EQ(offset, aligned + 2 + length);
  }
}

TEST(MtcdVarbyteValue, CountBeyondSixteenBitsIsRefused) {
  // 65536 bytes cannot be counted in the 16-bit length, so the literal is refused with
  // mtErrInvalidLength even though the buffer could hold it.
  const std::string token(2 * 65536, 'f');
  std::vector<acp_uint8_t> buffer(2 + token.size() / 2);
  mtcColumn column{};
  acp_uint32_t offset = 0;
  ACI_RC result = ACI_FAILURE;
  EXPECT_EQ(mtcdVarbyte.value(nullptr, &column, buffer.data(), &offset, static_cast<acp_uint32_t>(buffer.size()),
                              token.data(), static_cast<acp_uint32_t>(token.size()), &result),
            ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLength);
}

// A literal through a module's value slot into a fresh buffer.
struct Literal {
  ACI_RC rc;
  ACI_RC result;
  mtcColumn column;
  acp_uint32_t offset;
  std::vector<acp_uint8_t> buffer;
};

Literal literal(const mtdModule& aModule, const std::string& aToken, acp_uint32_t aSize = 0,
                acp_uint32_t aOffset = 0) {
  Literal l{};
  // The buffer defaults to 16 bytes more than the token and is filled with 0xEE, so untouched
  // bytes stay recognisable. result starts as failure, so a success must be written.
  l.buffer.assign(aSize != 0 ? aSize : 16 + aToken.size(), 0xEE);
  l.offset = aOffset;
  l.result = ACI_FAILURE;
  l.rc = aModule.value(nullptr, &l.column, l.buffer.data(), &l.offset, static_cast<acp_uint32_t>(l.buffer.size()),
                       aToken.data(), static_cast<acp_uint32_t>(aToken.size()), &l.result);
  return l;
}

// Wraps an image pointer as a comparison argument, with MTD_OFFSET_USELESS as its last field; the
// stored-piece test passes a real length and offset 0 instead.
mtdValueInfo mtdInfo(const void* aImage) { return {nullptr, aImage, 0, MTD_OFFSET_USELESS}; }

TEST(MtcdBitByte, OrdersPaddedAndVarying) {
  struct Case {
    const mtdModule* module;
    std::string a, b;
    acp_sint32_t order;
  };
  const Case cases[] = {
      {&mtcdBit, "1", "10", 0},       {&mtcdVarbit, "1", "10", -1},   {&mtcdBit, "01", "1", -1},
      {&mtcdByte, "AB", "AB00", 0},   {&mtcdByte, "AB", "AB01", -1},  {&mtcdNibble, "A", "AB", -1},
      {&mtcdNibble, "B", "AB", 1},    {&mtcdNibble, "A0", "A", 1},    {&mtcdNibble, "", "A", 1},
      {&mtcdBit, "", "1", 1},         {&mtcdVarbit, "10", "1", 1},    {&mtcdVarbit, "0", "1", -1},
      {&mtcdByte, "", "", 0},         {&mtcdNibble, "", "", 0},
  };
  for (const Case& c : cases) {
    const Literal a = literal(*c.module, c.a), b = literal(*c.module, c.b);
    ASSERT_EQ(a.rc, ACI_SUCCESS);
    ASSERT_EQ(b.rc, ACI_SUCCESS);
    // The images start at column.offset inside each buffer, not at the buffer start.
    mtdValueInfo x = mtdInfo(a.buffer.data() + a.column.offset), y = mtdInfo(b.buffer.data() + b.column.offset);
    // Slot 0 of keyCompare and logicalComp must give the same order.
    EXPECT_EQ(c.module->keyCompare[0](&x, &y), c.order) << static_cast<const char*>(c.module->names->string) << " " << c.a << " " << c.b;
    EXPECT_EQ(c.module->logicalComp(&x, &y), c.order);
    const bool aNull = c.module->isNull(nullptr, x.value, MTD_OFFSET_USELESS) == ACP_TRUE;
    const bool bNull = c.module->isNull(nullptr, y.value, MTD_OFFSET_USELESS) == ACP_TRUE;
    // Descending reverses two values; NULL stays last.
    const acp_sint32_t desc = (aNull || bNull) ? c.order : -c.order;
    EXPECT_EQ(c.module->keyCompare[1](&x, &y), desc) << static_cast<const char*>(c.module->names->string) << " " << c.a << " " << c.b;
  }
}

TEST(MtcdBitByte, LiteralsAndLimits) {
  // BIT allows at most 131068 bits; one more gives mtErrInvalidLength.
  Literal l = literal(mtcdBit, std::string(131068, '1'));
  EXPECT_EQ(l.rc, ACI_SUCCESS);
  EXPECT_EQ(l.column.precision, 131068);
  l = literal(mtcdBit, std::string(131069, '1'));
  EXPECT_EQ(l.rc, ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLength);
  l = literal(mtcdVarbit, "102");
  EXPECT_EQ(l.rc, ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLiteral);
  l = literal(mtcdByte, "");
  EXPECT_EQ(l.column.precision, 0);
  EXPECT_EQ(l.column.size, 2u);
  // An empty BIT literal at offset 1 still gets precision 1 and size 5, with its image aligned up
  // to offset 4.
  l = literal(mtcdBit, "", 0, 1);
  EXPECT_EQ(l.column.precision, 1);
  EXPECT_EQ(l.column.size, 5u);
  EXPECT_EQ(l.column.offset, 4u);
  EXPECT_EQ(l.offset, 8u);
  // An empty NIBBLE literal at offset 3 is written unaligned as the single byte 0xFF, which
  // validate below accepts as NULL.
  l = literal(mtcdNibble, "", 0, 3);
  EXPECT_EQ(l.buffer[3], 0xFF);
  EXPECT_EQ(l.column.precision, 1);
  EXPECT_EQ(l.column.size, 2u);
  EXPECT_EQ(l.offset, 4u);
  // The BLOB data starts at byte 4, after a four-byte header; its limit is 65532 bytes.
  l = literal(mtcdBlob, "ABC");
  EXPECT_EQ(l.rc, ACI_SUCCESS);
  EXPECT_EQ(l.buffer[4], 0xAB);
  EXPECT_EQ(l.buffer[5], 0xC0);
  EXPECT_EQ(literal(mtcdBlob, std::string(2 * 65532, 'a')).rc, ACI_SUCCESS);
  l = literal(mtcdBlob, std::string(2 * 65533, 'a'));
  EXPECT_EQ(l.rc, ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLength);
  l = literal(mtcdBlob, "1G");
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLiteral);
  // BYTE refuses 65535 bytes; the estimate below accepts 65534.
  l = literal(mtcdByte, std::string(2 * 65535, 'a'));
  EXPECT_EQ(l.rc, ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLength);
  // BINARY at offset 3 aligns to 8, and its data starts 8 bytes into the image: size 10 = 8 + 2.
  l = literal(mtcdBinary, "0102", 0, 3);
  EXPECT_EQ(l.rc, ACI_SUCCESS);
  EXPECT_EQ(l.column.offset, 8u);
  EXPECT_EQ(l.column.size, 10u);
  EXPECT_EQ(l.buffer[12], 0xEE);  // reserved bytes untouched
  EXPECT_EQ(l.buffer[16], 0x01);
  // No room: result -1, nothing written.
  l = literal(mtcdByte, "ABCD", 3);
  EXPECT_EQ(l.rc, ACI_SUCCESS);
  EXPECT_EQ(l.result, ACI_FAILURE);
  EXPECT_EQ(l.buffer[0], 0xEE);
}

TEST(MtcdBitByte, CanonizeValidateEndian) {
  // BYTE 0xAB from precision 1 to precision 3.
  Literal l = literal(mtcdByte, "AB");
  mtcColumn canon{};
  // Canonizing BYTE AB to precision 3 pads with zero bytes and sets the length to 3.
  canon.precision = 3;
  alignas(8) acp_uint8_t out[16];
  memset(out, 0xEE, sizeof(out));
  void* canonized = out;
  ASSERT_EQ(mtcdByte.canonize(&canon, &canonized, nullptr, &l.column, l.buffer.data(), nullptr, nullptr), ACI_SUCCESS);
  acp_uint16_t length;
  memcpy(&length, out, 2);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(out[2], 0xAB);
  EXPECT_EQ(out[3], 0x00);
  EXPECT_EQ(out[4], 0x00);
  l = literal(mtcdNibble, "12345");
  canon.precision = 4;
  // Five NIBBLE digits do not fit precision 4 (mtErrInvalidPrecision); three VARBIT bits do not
  // fit 2 (mtErrInvalidLength).
  EXPECT_EQ(mtcdNibble.canonize(&canon, &canonized, nullptr, &l.column, l.buffer.data(), nullptr, nullptr),
            ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidPrecision);
  l = literal(mtcdVarbit, "101");
  canon.precision = 2;
  EXPECT_EQ(mtcdVarbit.canonize(&canon, &canonized, nullptr, &l.column, l.buffer.data(), nullptr, nullptr),
            ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLength);

  mtcColumn column{};
  // A digit count of 3 is followed by 2 bytes of digits, so the image is exactly 3 bytes; a size
  // of 4 is refused.
  acp_uint8_t nibble[3] = {3, 0x12, 0x30};
  EXPECT_EQ(mtcdNibble.validate(&column, nibble, 3), ACI_SUCCESS);
  EXPECT_EQ(mtcdNibble.validate(&column, nibble, 4), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidValueSize);
  acp_uint8_t nibbleNull[1] = {0xFF};
  // The lone 0xFF byte is valid, measures one byte and reports precision 255.
  EXPECT_EQ(mtcdNibble.validate(&column, nibbleNull, 1), ACI_SUCCESS);
  EXPECT_EQ(mtcdNibble.actualSize(nullptr, nibbleNull, MTD_OFFSET_USELESS), 1u);
  acp_sint32_t precision = 0, scale = 0;
  EXPECT_EQ(mtcdNibble.getPrecision(nullptr, nibbleNull, MTD_OFFSET_USELESS, &precision, &scale), ACI_SUCCESS);
  EXPECT_EQ(precision, 255);
  column.size = 1;
  alignas(4) acp_uint8_t blob[8] = {2, 0, 0, 0, 1, 2};
  // This 6-byte BLOB image is refused against a column size of 1.
  EXPECT_EQ(mtcdBlob.validate(&column, blob, 6), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidValue);

  // Endian twice is the identity; data bytes never move.
  for (const mtdModule* m : {&mtcdBit, &mtcdVarbit, &mtcdByte, &mtcdNibble, &mtcdBinary, &mtcdBlob}) {
    alignas(8) acp_uint8_t image[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    alignas(8) acp_uint8_t copy[12];
    memcpy(copy, image, 12);
    m->endian(image);
    // Only the first four bytes may change.
    EXPECT_EQ(memcmp(image + 4, copy + 4, 8), 0) << static_cast<const char*>(m->names->string);
    m->endian(image);
    EXPECT_EQ(memcmp(image, copy, 12), 0) << static_cast<const char*>(m->names->string);
  }
}

// Hostile stored pieces in exactly sized heap blocks: reads stay inside.
TEST(MtcdBitByte, StoredPiecesStayInBounds) {
  // A BIT piece claiming 1000 bits but holding 2 data bytes.
  std::unique_ptr<acp_uint8_t[]> bit(new acp_uint8_t[6]{0xE8, 0x03, 0, 0, 0xFF, 0x00});
  // The two pieces differ only in their last byte. The results show that slot 4 compares ascending
  // and slot 5 descending, both stopping at the 6-byte block.
  std::unique_ptr<acp_uint8_t[]> other(new acp_uint8_t[6]{0xE8, 0x03, 0, 0, 0xFF, 0x01});
  mtdValueInfo a{nullptr, bit.get(), 6, 0}, b{nullptr, other.get(), 6, 0};
  for (const mtdModule* m : {&mtcdBit, &mtcdVarbit}) {
    EXPECT_EQ(m->keyCompare[4](&a, &b), -1) << static_cast<const char*>(m->names->string);
    EXPECT_EQ(m->keyCompare[5](&a, &b), 1) << static_cast<const char*>(m->names->string);
  }
  // NIBBLE pieces claiming 200 digits hold one data byte each; 0x12 still orders before 0x13.
  std::unique_ptr<acp_uint8_t[]> nib(new acp_uint8_t[2]{200, 0x12});
  std::unique_ptr<acp_uint8_t[]> nib2(new acp_uint8_t[2]{200, 0x13});
  mtdValueInfo n1{nullptr, nib.get(), 2, 0}, n2{nullptr, nib2.get(), 2, 0};
  EXPECT_EQ(mtcdNibble.keyCompare[4](&n1, &n2), -1);
  // A piece shorter than its header is NULL.
  mtdValueInfo tiny{nullptr, bit.get(), 3, 0};
  // Slot 4 sorts that NULL after a.
  EXPECT_EQ(mtcdBit.keyCompare[4](&tiny, &a), 1);

  // BLOB pieces above the column size are refused; BYTE bounds in 64 bits.
  std::vector<acp_uint8_t> dest(16);
  std::unique_ptr<acp_uint8_t[]> piece(new acp_uint8_t[12]());
  // A 12-byte BLOB piece is refused against column size 8 and accepted against 16. A zero-length
  // piece is refused.
  EXPECT_EQ(mtcdBlob.storedValue2MtdValue(8, dest.data(), 0, 12, piece.get()), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidStoredValue);
  EXPECT_EQ(mtcdBlob.storedValue2MtdValue(16, dest.data(), 0, 12, piece.get()), ACI_SUCCESS);
  EXPECT_EQ(mtcdBlob.storedValue2MtdValue(16, dest.data(), 0, 0, piece.get()), ACI_FAILURE);
  // Offset plus length would pass 2^32 in 32 bits; the 64-bit bound refuses these.
  EXPECT_EQ(mtcdByte.storedValue2MtdValue(16, dest.data(), 0xFFFFFFF0u, 12, piece.get()), ACI_FAILURE);
  EXPECT_EQ(mtcdBinary.storedValue2MtdValue(16, dest.data(), 0xFFFFFFFCu, 8, piece.get()), ACI_FAILURE);
  EXPECT_EQ(mtcdBit.storedValue2MtdValue(16, dest.data(), 0xFFFFFFFCu, 8, piece.get()), ACI_FAILURE);
  // A zero-length NIBBLE piece yields NULL, 0xFF.
  EXPECT_EQ(mtcdNibble.storedValue2MtdValue(16, dest.data(), 0, 0, piece.get()), ACI_SUCCESS);
  EXPECT_EQ(dest[0], 0xFF);
  // A 4-byte BYTE piece at offset 2 sets the length field to 6, which is offset plus piece length.
  EXPECT_EQ(mtcdByte.storedValue2MtdValue(16, dest.data(), 2, 4, piece.get()), ACI_SUCCESS);
  acp_uint16_t length;
  memcpy(&length, dest.data(), 2);
  EXPECT_EQ(length, 6);
}

TEST(MtcdBitByte, Estimates) {
  struct Case {
    const mtdModule* module;
    acp_uint32_t args;
    acp_sint32_t precision;
    ACI_RC rc;
    acp_uint32_t size;
    acp_uint32_t error;
  };
  // Zero arguments take a default size (BIT 5, BINARY 8). Sizes add a header to the data: BIT 4 +
  // ceil(131068 / 8) = 16388, NIBBLE 1 + 254 / 2 = 128, BYTE 2 + 65534 and BLOB 4 + 65532, both
  // 65536. Two arguments give VARBIT a scale error and BINARY a precision error.
  const Case cases[] = {
      {&mtcdBit, 0, 0, ACI_SUCCESS, 5, 0},          {&mtcdBit, 1, 131068, ACI_SUCCESS, 16388, 0},
      {&mtcdBit, 1, 131069, ACI_FAILURE, 0, mtErrInvalidLength}, {&mtcdVarbit, 2, 1, ACI_FAILURE, 0, mtErrInvalidScale},
      {&mtcdByte, 1, 65534, ACI_SUCCESS, 65536, 0}, {&mtcdNibble, 1, 254, ACI_SUCCESS, 128, 0},
      {&mtcdNibble, 1, 255, ACI_FAILURE, 0, mtErrInvalidLength}, {&mtcdBinary, 0, 0, ACI_SUCCESS, 8, 0},
      {&mtcdBinary, 1, -1, ACI_FAILURE, 0, mtErrInvalidLength}, {&mtcdBinary, 2, 1, ACI_FAILURE, 0, mtErrInvalidPrecision},
      {&mtcdBlob, 1, 65532, ACI_SUCCESS, 65536, 0}, {&mtcdBlob, 1, 65533, ACI_FAILURE, 0, mtErrInvalidLength},
  };
  for (const Case& c : cases) {
    acp_uint32_t size = 0, args = c.args;
    acp_sint32_t precision = c.precision, scale = 7;
    ASSERT_EQ(c.module->estimate(&size, &args, &precision, &scale), c.rc) << static_cast<const char*>(c.module->names->string) << c.precision;
    if (c.rc == ACI_SUCCESS) {
      EXPECT_EQ(size, c.size) << static_cast<const char*>(c.module->names->string) << c.precision;
    } else {
      EXPECT_EQ(aciGetErrorCode(), c.error) << static_cast<const char*>(c.module->names->string) << c.precision;
    }
  }
}

}  // namespace
