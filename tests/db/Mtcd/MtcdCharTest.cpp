// CHAR and VARCHAR modules, and the shared text encoders: literals, NULL,
// blank-padded and byte-wise ordering, canonize, estimate, validation,
// stored pieces, selectivity mapping, and the decimal text of NUMERIC
// images against a GMP-free reading back through the parser.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mtcNumeric.h"
#include "mtcd.h"
#include "mtd.h"
#include "mtdEncode.h"

namespace {

// A CHAR image in a 2-aligned buffer.
struct CharImage {
  // Each image is a 2-byte count in host byte order followed by the characters. 70000 bytes holds
  // the header plus the 65535 characters that the count can express. alignas(2) lets the modules
  // read the header as a 16-bit value.
  alignas(2) acp_uint8_t bytes[70000];
  explicit CharImage(const std::string& s) {
    const acp_uint16_t l = static_cast<acp_uint16_t>(s.size());
    memcpy(bytes, &l, 2);
    memcpy(bytes + 2, s.data(), s.size());
  }
};

// Builds two views of each text and calls the comparator in slot k of the module. k / 2 chooses
// the form: 0 passes both full images (pointer at the header, length 0); 1 passes a stored left
// side (pointer past the header with the character count) against a full right side; 2 passes two
// stored sides. The raw result is folded to -1, 0 or 1, so the table can demand exact signs.
int sCmp(const mtdModule& m, int k, const std::string& a, const std::string& b) {
  // The two 70000-byte images go on the heap rather than the stack and are deleted before
  // returning.
  CharImage* x = new CharImage(a);
  CharImage* y = new CharImage(b);
  // Stored sides carry the characters alone with their count.
  mtdValueInfo mx{nullptr, x->bytes, 0, 1}, my{nullptr, y->bytes, 0, 1};
  mtdValueInfo sx{nullptr, x->bytes + 2, static_cast<acp_uint32_t>(a.size()), 1};
  mtdValueInfo sy{nullptr, y->bytes + 2, static_cast<acp_uint32_t>(b.size()), 1};
  const int kind = k / 2;
  const int r = kind == 0 ? m.keyCompare[k](&mx, &my) : kind == 1 ? m.keyCompare[k](&sx, &my) : m.keyCompare[k](&sx, &sy);
  delete x;
  delete y;
  return (r > 0) - (r < 0);
}

// The table expects blank padding for CHAR only. For example, "ab" equals "ab   ", but "ab" sorts
// before "ab\t" because a tab sorts below the pad blank. "\xE9" sorts after "a", so bytes compare
// unsigned. VARCHAR ranks a strict prefix lower. An empty text is NULL and sorts after every
// value.
TEST(MtdChar, OrderingInEveryKeyForm) {
  struct Case {
    const mtdModule* m;
    const char* a;
    const char* b;
    int asc;
  } cases[] = {
      {&mtcdChar, "ab", "ab   ", 0}, {&mtcdChar, "ab", "ab\t", -1}, {&mtcdChar, "ab ", "ab", 0},
      {&mtcdChar, "ab\x01", "ab", 1}, {&mtcdChar, "abc", "abd", -1},  {&mtcdChar, "", "a", 1},
      {&mtcdChar, "a", "", -1},       {&mtcdChar, "", "", 0},         {&mtcdChar, "\xE9", "a", 1},
      {&mtcdVarchar, "ab", "ab ", -1}, {&mtcdVarchar, "", "", 0},     {&mtcdVarchar, "b", "abc", 1},
      {&mtcdVarchar, "", "x", 1},     {&mtcdVarchar, "abc", "abc", 0},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < 6; k++) {
      const bool nullSide = c.a[0] == 0 || c.b[0] == 0;
      // Odd slots are the descending forms, so the expected sign flips. It does not flip when
      // either side is NULL: "" against "a" expects 1 in all six slots, so NULL stays last in both
      // directions.
      const int want = (k % 2 == 0 || nullSide) ? c.asc : -c.asc;
      EXPECT_EQ(want, sCmp(*c.m, k, c.a, c.b)) << c.a << " / " << c.b << " k=" << k << " " << c.m->id;
    }
  }
  CharImage a("ab"), b("ab   ");
  mtdValueInfo x{nullptr, a.bytes, 0, 1}, y{nullptr, b.bytes, 0, 1};
  // logicalComp follows the same split as the key comparators: CHAR pads "ab" to meet "ab   ",
  // while VARCHAR treats the shorter text as smaller.
  EXPECT_EQ(0, mtcdChar.logicalComp(&x, &y));
  EXPECT_LT(mtcdVarchar.logicalComp(&x, &y), 0);
}

// Records one value() call: the return code, the result flag that reports room, the offset after
// the call, the column it filled, and the target bytes.
struct Literal {
  ACI_RC rc;
  ACI_RC result;
  acp_uint32_t offset;
  mtcColumn column;
  std::vector<acp_uint8_t> buffer;
};

Literal sLiteral(const mtdModule& m, const std::string& text, acp_uint32_t offset, acp_uint32_t size) {
  Literal l{};
  // Eight spare bytes filled with 0xEE show any write past size. Presetting result to 99 proves
  // that value() wrote it.
  l.buffer.assign(size + 8, 0xEE);
  l.offset = offset;
  l.result = 99;
  l.rc = m.value(nullptr, &l.column, l.buffer.data(), &l.offset, size, text.data(),
                 static_cast<acp_uint32_t>(text.size()), &l.result);
  return l;
}

TEST(MtdChar, Literals) {
  // Traced: the doubled quote collapses, leaving 4 characters as the precision. Offset 1 is raised
  // to the 2-byte alignment, giving column.offset 2. The size is the 2-byte header plus 4 = 6, so
  // the next free offset is 2 + 6 = 8, and the text starts at byte 4.
  Literal l = sLiteral(mtcdChar, "it''s", 1, 64);
  ASSERT_EQ(ACI_SUCCESS, l.rc);
  EXPECT_EQ(ACI_SUCCESS, l.result);
  EXPECT_EQ(2u, l.column.offset);
  EXPECT_EQ(4, l.column.precision);
  EXPECT_EQ(6u, l.column.size);
  EXPECT_EQ(1u, l.column.flag);
  EXPECT_EQ(8u, l.offset);
  EXPECT_EQ(0, memcmp(l.buffer.data() + 4, "it's", 4));
  EXPECT_EQ(6u, mtcdChar.actualSize(nullptr, l.buffer.data() + 2, 1));

  // A lone quote, whether inside the literal or at its end, is refused with an invalid-literal
  // error.
  l = sLiteral(mtcdVarchar, "a'b", 0, 64);
  EXPECT_EQ(ACI_FAILURE, l.rc);
  EXPECT_EQ(mtErrInvalidLiteral, aciGetErrorCode());
  l = sLiteral(mtcdVarchar, "ab'", 0, 64);
  EXPECT_EQ(ACI_FAILURE, l.rc);

  // An empty literal stores only a zero header, which is the NULL image. It still reports
  // precision 1 and size 3, and advances the offset by the 2 header bytes.
  l = sLiteral(mtcdChar, "", 0, 64);
  ASSERT_EQ(ACI_SUCCESS, l.rc);
  EXPECT_EQ(ACP_TRUE, mtcdChar.isNull(nullptr, l.buffer.data(), 1));
  EXPECT_EQ(1, l.column.precision);
  EXPECT_EQ(3u, l.column.size);
  EXPECT_EQ(2u, l.offset);

  // Exactly enough room, then one byte short: result -1, offset unchanged.
  l = sLiteral(mtcdChar, "abcd", 0, 6);
  EXPECT_EQ(ACI_SUCCESS, l.result);
  // With room 5 the call returns success but sets result to failure. Byte 5, just past the room,
  // keeps its 0xEE.
  l = sLiteral(mtcdChar, "abcd", 0, 5);
  EXPECT_EQ(ACI_SUCCESS, l.rc);
  EXPECT_EQ(ACI_FAILURE, l.result);
  EXPECT_EQ(0u, l.offset);
  EXPECT_EQ(0xEE, l.buffer[5]);

  // 65534 characters is the largest accepted literal; one more gives an invalid-length error.
  l = sLiteral(mtcdVarchar, std::string(65534, 'x'), 0, 70000);
  EXPECT_EQ(ACI_SUCCESS, l.rc);
  EXPECT_EQ(65534, l.column.precision);
  l = sLiteral(mtcdVarchar, std::string(65535, 'x'), 0, 70000);
  EXPECT_EQ(ACI_FAILURE, l.rc);
  EXPECT_EQ(mtErrInvalidLength, aciGetErrorCode());
}

TEST(MtdChar, EstimateCanonizeValidate) {
  struct Case {
    acp_uint32_t args;
    acp_sint32_t precision;
    acp_uint32_t error;
    acp_uint32_t size;
  } cases[] = {{0, 0, 0, 3}, {1, 0, 0, 2}, {1, 65534, 0, 65536}, {1, 65535, mtErrInvalidLength, 0},
               {1, -1, mtErrInvalidLength, 0}, {2, 5, mtErrInvalidScale, 0}};
  for (const mtdModule* m : {&mtcdChar, &mtcdVarchar}) {
    for (const Case& c : cases) {
      acp_uint32_t size = 0, args = c.args;
      acp_sint32_t p = c.precision, s = 0;
      const ACI_RC rc = m->estimate(&size, &args, &p, &s);
      EXPECT_EQ(c.error == 0 ? ACI_SUCCESS : ACI_FAILURE, rc) << c.precision;
      if (c.error != 0) {
        EXPECT_EQ(c.error, aciGetErrorCode());
      } else {
        EXPECT_EQ(c.size, size);
      }
    }
  }

  mtcColumn col{};
  col.precision = 5;
  CharImage ab("ab"), abc("abc"), null("");
  alignas(2) acp_uint8_t out[16];
  void* canon = out;
  // With precision 5, CHAR pads "ab" with blanks into the caller's buffer and returns that buffer
  // as canon. That buffer's actualSize minus the 2-byte header is 5.
  ASSERT_EQ(ACI_SUCCESS, mtcdChar.canonize(&col, &canon, nullptr, nullptr, ab.bytes, nullptr, nullptr));
  EXPECT_EQ(out, canon);
  EXPECT_EQ(0, memcmp(out + 2, "ab   ", 5));
  EXPECT_EQ(5u, mtcdChar.actualSize(nullptr, out, 1) - 2);
  canon = out;
  // For a NULL image, canon is redirected to the source image itself instead of the output buffer.
  ASSERT_EQ(ACI_SUCCESS, mtcdChar.canonize(&col, &canon, nullptr, nullptr, null.bytes, nullptr, nullptr));
  EXPECT_EQ(null.bytes, canon);
  col.precision = 2;
  canon = out;
  EXPECT_EQ(ACI_FAILURE, mtcdChar.canonize(&col, &canon, nullptr, nullptr, abc.bytes, nullptr, nullptr));
  EXPECT_EQ(mtErrInvalidLength, aciGetErrorCode());
  // VARCHAR also rejects text longer than the precision. A value that fits comes back as its own
  // source pointer, with no padding.
  EXPECT_EQ(ACI_FAILURE, mtcdVarchar.canonize(&col, &canon, nullptr, nullptr, abc.bytes, nullptr, nullptr));
  canon = out;
  ASSERT_EQ(ACI_SUCCESS, mtcdVarchar.canonize(&col, &canon, nullptr, nullptr, ab.bytes, nullptr, nullptr));
  EXPECT_EQ(ab.bytes, canon);

  // A null value pointer, a size below the header, and a CHAR size of 5 that differs from the
  // 4-byte "ab" image are each refused. VARCHAR accepts the exact 4.
  EXPECT_EQ(ACI_FAILURE, mtcdChar.validate(&col, nullptr, 4));
  EXPECT_EQ(mtErrInvalidValue, aciGetErrorCode());
  EXPECT_EQ(ACI_FAILURE, mtcdChar.validate(&col, ab.bytes, 1));
  EXPECT_EQ(mtErrInvalidValueSize, aciGetErrorCode());
  EXPECT_EQ(ACI_FAILURE, mtcdChar.validate(&col, ab.bytes, 5));
  EXPECT_EQ(ACI_SUCCESS, mtcdVarchar.validate(&col, ab.bytes, 4));

  acp_uint16_t len = 0x1234;
  mtcdVarchar.endian(&len);
  EXPECT_EQ(0x3412, len);
  acp_sint32_t p = 0, s = 9;
  // getPrecision reports the character count and overwrites the scale with 0.
  EXPECT_EQ(ACI_SUCCESS, mtcdChar.getPrecision(nullptr, abc.bytes, 1, &p, &s));
  EXPECT_EQ(3, p);
  EXPECT_EQ(0, s);
  EXPECT_EQ(2u, mtcdChar.nullValueSize());
  EXPECT_EQ(2u, mtcdVarchar.headerSize());
  // The test expects equal hashes for "a b" and "ab  ". For a NULL image, the hash returns the
  // initial value 7 unchanged.
  EXPECT_EQ(mtcdChar.hash(7, nullptr, CharImage("a b").bytes, 1), mtcdChar.hash(7, nullptr, CharImage("ab  ").bytes, 1));
  EXPECT_EQ(7u, mtcdVarchar.hash(7, nullptr, null.bytes, 1));
}

TEST(MtdChar, StoredPiecesAndOracleText) {
  alignas(2) acp_uint8_t dest[16];
  // Pieces land at their offsets after the header, and the header ends up counting 5 characters,
  // so actualSize is 2 + 5 = 7. A 4-byte piece at offset 5 is refused with an invalid-stored-value
  // error.
  EXPECT_EQ(ACI_SUCCESS, mtcdVarchar.storedValue2MtdValue(10, dest, 0, 3, "abc"));
  EXPECT_EQ(ACI_SUCCESS, mtcdVarchar.storedValue2MtdValue(10, dest, 3, 2, "de"));
  EXPECT_EQ(7u, mtcdVarchar.actualSize(nullptr, dest, 1));
  EXPECT_EQ(0, memcmp(dest + 2, "abcde", 5));
  EXPECT_EQ(ACI_FAILURE, mtcdVarchar.storedValue2MtdValue(10, dest, 5, 4, "wxyz"));
  EXPECT_EQ(mtErrInvalidStoredValue, aciGetErrorCode());
  // An offset near 2^32 must not wrap past the bound.
  EXPECT_EQ(ACI_FAILURE, mtcdChar.storedValue2MtdValue(10, dest, 0xFFFFFFFEu, 3, "abc"));
  // A piece of length 0 with no data leaves a NULL image.
  EXPECT_EQ(ACI_SUCCESS, mtcdChar.storedValue2MtdValue(10, dest, 0, 0, nullptr));
  EXPECT_EQ(ACP_TRUE, mtcdChar.isNull(nullptr, dest, 1));

  mtcColumn col{};
  alignas(2) acp_uint8_t buf[16];
  acp_uint32_t off = 1;
  ACI_RC res = 99;
  // Unlike value(), this keeps the single quote as an ordinary character. Offset 1 aligns to 2,
  // and 2 + 2 + 3 = 7 is the next offset.
  ASSERT_EQ(ACI_SUCCESS, mtcdChar.valueFromOracle(&col, buf, &off, sizeof(buf), "a'b", 3, &res));
  EXPECT_EQ(ACI_SUCCESS, res);
  EXPECT_EQ(2u, col.offset);
  EXPECT_EQ(7u, off);
  EXPECT_EQ(0, memcmp(buf + 4, "a'b", 3));
  // From offset 12, the 2-byte header plus 3 characters would end at 17, past the 16-byte buffer.
  // The result flag fails and the offset stays put.
  off = 12;
  ASSERT_EQ(ACI_SUCCESS, mtcdChar.valueFromOracle(&col, buf, &off, sizeof(buf), "abc", 3, &res));
  EXPECT_EQ(ACI_FAILURE, res);
  EXPECT_EQ(12u, off);
}

TEST(MtdChar, SelectivityMapsTexts) {
  // Digits are read as if padded to 15 places: "10" becomes 10^14 and "2" becomes 2 * 10^14. In
  // base 16, "FF" becomes 255 * 16^13 = 255 * 2^52. Digits past the fifteenth are dropped. A
  // non-digit, or base 17, yields 0.
  EXPECT_EQ(1.0e14, mtdDigitsToDouble(reinterpret_cast<const acp_uint8_t*>("10"), 2, 10));
  EXPECT_EQ(2.0e14, mtdDigitsToDouble(reinterpret_cast<const acp_uint8_t*>("2"), 1, 10));
  EXPECT_EQ(255.0 * 1.0 * (1ULL << 52), mtdDigitsToDouble(reinterpret_cast<const acp_uint8_t*>("FF"), 2, 16));
  EXPECT_EQ(123456789012345.0,
            mtdDigitsToDouble(reinterpret_cast<const acp_uint8_t*>("12345678901234567890"), 20, 10));
  EXPECT_EQ(0.0, mtdDigitsToDouble(reinterpret_cast<const acp_uint8_t*>("12x"), 3, 10));
  EXPECT_EQ(0.0, mtdDigitsToDouble(reinterpret_cast<const acp_uint8_t*>("12"), 2, 17));

  CharImage cmax("100"), cmin("000"), vmax("050"), vmin("000"), null("");
  // Decimal mapping gives (50 - 0) / (100 - 0) = 0.5. With a NULL column minimum, the test expects
  // 1/3.
  EXPECT_DOUBLE_EQ(0.5, mtcdChar.selectivity(cmax.bytes, cmin.bytes, vmax.bytes, vmin.bytes));
  EXPECT_DOUBLE_EQ(1.0 / 3, mtcdChar.selectivity(cmax.bytes, null.bytes, vmax.bytes, vmin.bytes));
  // Both letter cases switch all four to the eight-byte mapping.
  CharImage hmax("ff"), hmin("00"), h1("AB"), h0("00");
  const double eight = mtcdChar.selectivity(hmax.bytes, hmin.bytes, h1.bytes, h0.bytes);
  // The eight-byte mapping places each text's bytes big-endian at the top of a 64-bit word and
  // shifts right by 12 before converting to double. The expected ratio is therefore ("AB" - "00")
  // / ("ff" - "00") in that scale.
  const double want = (static_cast<double>((0x4142ULL << 48) >> 12) - static_cast<double>((0x3030ULL << 48) >> 12)) /
                      (static_cast<double>((0x6666ULL << 48) >> 12) - static_cast<double>((0x3030ULL << 48) >> 12));
  EXPECT_DOUBLE_EQ(want, eight);
}

// Builds a NUMERIC image from the literal and encodes it into size bytes, with an 0xEE tail that
// must survive. On success the text must end in a terminator at len. On failure, "<fail>" stands
// in for the text and the codes are passed out.
std::string sNumericText(const std::string& literal, acp_uint32_t size = 64, ACI_RC* aRc = nullptr,
                         ACI_RC* aRet = nullptr) {
  acp_uint8_t img[32];
  EXPECT_EQ(ACI_SUCCESS, mtcMakeNumeric(reinterpret_cast<mtdNumericType*>(img), 20,
                                        reinterpret_cast<const acp_uint8_t*>(literal.data()),
                                        static_cast<acp_uint32_t>(literal.size())));
  std::vector<acp_uint8_t> text(size + 8, 0xEE);
  acp_uint32_t len = size;
  ACI_RC ret = 99;
  const ACI_RC rc = mtdEncodeNumericDefault(nullptr, img, 0, nullptr, 0, text.data(), &len, &ret);
  for (size_t i = size; i < text.size(); i++) EXPECT_EQ(0xEE, text[i]) << "written past the buffer";
  if (aRc != nullptr) *aRc = rc;
  if (aRet != nullptr) *aRet = ret;
  if (rc != ACI_SUCCESS) return "<fail>";
  EXPECT_EQ(strlen(reinterpret_cast<char*>(text.data())), len);
  return std::string(reinterpret_cast<char*>(text.data()), len);
}

TEST(MtdEncodeNumeric, FixedAndExponentForms) {
  const std::string z44(44, '0'), z46(46, '0'), z99(99, '0');
  struct Case {
    std::string literal, want;
  } cases[] = {
      {"123.456", "123.456"}, {"-0.005", "-0.005"},   {"1e46", "1" + z46},        {"1e47", "1.E+47"},
      {"-1e45", "-1" + std::string(45, '0')},         {"-1e46", "-1.E+46"},        {"1e-45", "0." + z44 + "1"},
      {"1e-46", "1.E-46"},    {"1.23e-100", "1.23E-100"}, {"1.5e47", "1.5E+47"}, {"0", "0"},
      {"", ""},               {"0.5", "0.5"},         {"10.5", "10.5"},           {"1.01", "1.01"},
      {"100", "100"},         {"0.01", "0.01"},       {"1e125", "1.E+125"},       {"-1e125", "-1.E+125"},
      {"1234567890123456789012345678901234567891e-46", "1.234567890123456789012345678901234567891E-7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.want, sNumericText(c.literal)) << c.literal;
  }
  // Fault mended: a buffer shorter than the text is never overrun.
  ACI_RC rc = 0, ret = 0;
  // "123.456" is 7 characters and also needs a terminator, so room 7 fails with an invalid-length
  // error and room 8 succeeds.
  EXPECT_EQ("<fail>", sNumericText("123.456", 7, &rc, &ret));
  EXPECT_EQ(ACI_FAILURE, rc);
  EXPECT_EQ(ACI_FAILURE, ret);
  EXPECT_EQ(mtErrInvalidLength, aciGetErrorCode());
  EXPECT_EQ("123.456", sNumericText("123.456", 8));

  // Float2String: fitted to the size, no terminator.
  struct F {
    std::string literal;
    acp_uint32_t size;
    std::string want;  // "<fail>"
  } fits[] = {{"1e47", 64, "1" + std::string(47, '0')}, {"1e47", 6, "1.E+47"}, {"1e47", 5, "<fail>"},
              {"-5", 1, "<fail>"},  {"123456", 5, "<fail>"}, {"1e-100", 126, "0." + z99 + "1"},
              {"1e-100", 64, "1.E-100"}, {"0.00123", 7, "0.00123"}, {"0.00123", 6, "<fail>"},
              {"0", 0, "<fail>"}, {"0", 1, "0"}, {"", 0, ""}};
  for (const F& f : fits) {
    acp_uint8_t img[32];
    ASSERT_EQ(ACI_SUCCESS, mtcMakeNumeric(reinterpret_cast<mtdNumericType*>(img), 20,
                                          reinterpret_cast<const acp_uint8_t*>(f.literal.data()),
                                          static_cast<acp_uint32_t>(f.literal.size())));
    std::vector<acp_uint8_t> out(f.size + 1, 0xEE);
    acp_uint32_t len = 99;
    const ACI_RC r = mtdFloat2String(out.data(), f.size, &len, img);
    if (f.want == "<fail>") {
      EXPECT_EQ(ACI_FAILURE, r) << f.literal << " " << f.size;
      EXPECT_EQ(mtErrInvalidLength, aciGetErrorCode());
    } else {
      ASSERT_EQ(ACI_SUCCESS, r) << f.literal;
      EXPECT_EQ(f.want, std::string(reinterpret_cast<char*>(out.data()), len));
    }
    // The buffer holds one byte past size, and that byte must still read 0xEE.
    EXPECT_EQ(0xEE, out[f.size]) << "written past the size";
  }
}

// Random images: the text parses back to the same image.
TEST(MtdEncodeNumeric, TextParsesBackToTheImage) {
  // The fixed seed makes the 3000 literals the same on every run. Each has an optional sign, 1 to
  // 40 digits, and an exponent between -125 - n and 124 - n. Literals the parser refuses are
  // skipped.
  std::mt19937_64 rng(31337);
  for (int i = 0; i < 3000; i++) {
    std::string t = (rng() % 2) ? "-" : "";
    const int n = 1 + static_cast<int>(rng() % 40);
    for (int k = 0; k < n; k++) t += static_cast<char>('0' + rng() % 10);
    t += "e" + std::to_string(static_cast<int>(rng() % 250) - 125 - n);
    acp_uint8_t img[32], back[32];
    if (mtcMakeNumeric(reinterpret_cast<mtdNumericType*>(img), 20, reinterpret_cast<const acp_uint8_t*>(t.data()),
                       static_cast<acp_uint32_t>(t.size())) != ACI_SUCCESS) {
      continue;
    }
    const std::string text = sNumericText(t);
    // 47 characters bounds both notations, matching the fixed-form limit seen above.
    ASSERT_LE(text.size(), 47u) << t;
    ASSERT_EQ(ACI_SUCCESS, mtcMakeNumeric(reinterpret_cast<mtdNumericType*>(back), 20,
                                          reinterpret_cast<const acp_uint8_t*>(text.data()),
                                          static_cast<acp_uint32_t>(text.size())));
    // The comparison covers the first image byte's value plus one bytes of the two images.
    EXPECT_EQ(0, memcmp(img, back, img[0] + 1u)) << t << " -> " << text;
  }
}

TEST(MtdEncodeChar, CutsToTheBuffer) {
  CharImage v("abcde");
  struct Case {
    acp_uint32_t size;
    std::string want;
    ACI_RC ret;
  } cases[] = {{3, "ab", ACI_FAILURE}, {6, "abcde", ACI_SUCCESS}, {5, "abcd", ACI_FAILURE}, {1, "", ACI_FAILURE}};
  for (const Case& c : cases) {
    acp_uint8_t text[16];
    acp_uint32_t len = c.size;
    ACI_RC ret = 99;
    EXPECT_EQ(ACI_SUCCESS, mtcdVarchar.encode(nullptr, v.bytes, 0, nullptr, 0, text, &len, &ret));
    EXPECT_EQ(c.want, std::string(reinterpret_cast<char*>(text), len));
    EXPECT_EQ(0, text[len]);
    EXPECT_EQ(c.ret, ret) << c.size;
  }
  CharImage null("");
  acp_uint8_t text[4];
  acp_uint32_t len = 4;
  ACI_RC ret = 99;
  // A NULL NCHAR encodes as empty text with a successful result.
  EXPECT_EQ(ACI_SUCCESS, mtcdNchar.encode(nullptr, null.bytes, 0, nullptr, 0, text, &len, &ret));
  EXPECT_EQ(0u, len);
  EXPECT_EQ(ACI_SUCCESS, ret);
}

}  // namespace
