// NCHAR and NVARCHAR with UTF8 and UTF16 national sets: literals (quotes,
// unicode escapes) against iconv, padded and varying orders, canonize,
// estimates, and conversions that never write past their capacity.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "aciErrorMgr.h"
#include "mtcTemplate.h"
#include "mtcd.h"
#include "mtcdNcharSlots.h"
#include "mtcl.h"
#include "mtd.h"

namespace {

// Reference conversion for the literal checks, from UTF-8 to big-endian UTF-16. The output buffer
// holds two bytes per input byte plus 8, which is always enough: a one- to three-byte UTF-8
// sequence becomes two UTF-16 bytes, and a four-byte sequence becomes four. A failed conversion is
// reported through EXPECT_NE and does not stop the test, and the resize trims the string to the
// bytes iconv wrote.
std::string iconvUtf8ToUtf16(const std::string& aText) {
  iconv_t cd = iconv_open("UTF-16BE", "UTF-8");
  std::string out(aText.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(aText.data());
  size_t inLeft = aText.size();
  char* o = &out[0];
  size_t outLeft = out.size();
  EXPECT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), static_cast<size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// Both character-set pointers are process-wide, so SetUp saves them and TearDown restores them.
// Without that, a national set chosen by one test would carry over into the next. Each test picks
// its own national set.
class MtcdNchar : public ::testing::Test {
 protected:
  void SetUp() override {
    mSavedDb = mtlDBCharSet;
    mSavedNational = mtlNationalCharSet;
    // The literal tokens below are UTF-8 text and are checked against a UTF-8 conversion, so the
    // database set must be UTF8 for the module to read them correctly.
    mtlDBCharSet = &mtclUTF8;
  }
  void TearDown() override {
    mtlDBCharSet = mSavedDb;
    mtlNationalCharSet = mSavedNational;
  }
  // A literal through the module's value slot; the column carries the
  // national language and the literal kind.
  struct Parsed {
    ACI_RC rc;
    ACI_RC result;
    mtcColumn column;
    std::string bytes;
  };
  // Builds the column that value fills in: its language is the current national set and its flag
  // is the literal kind. The buffer is filled with a non-zero byte so unwritten space stands out.
  // The offset starts at 0, so the image begins at the buffer's start. result starts as failure,
  // so a call that never sets it counts as failed. For "ab" under UTF8, the length read back is 2
  // and bytes is "ab".
  Parsed literal(const mtdModule& aModule, const std::string& aToken, acp_uint32_t aKind = 0,
                 acp_uint32_t aSize = 256) {
    Parsed p{};
    p.column.language = mtlNationalCharSet;
    p.column.flag = aKind;
    std::vector<acp_uint8_t> buffer(aSize, 0xEE);
    acp_uint32_t offset = 0;
    p.result = ACI_FAILURE;
    p.rc = aModule.value(nullptr, &p.column, buffer.data(), &offset, aSize, aToken.data(),
                         static_cast<acp_uint32_t>(aToken.size()), &p.result);
    if (p.rc == ACI_SUCCESS && p.result == ACI_SUCCESS) {
      acp_uint16_t length;
      // The length is copied with memcpy, in native byte order, so the read is never unaligned.
      memcpy(&length, buffer.data(), 2);
      p.bytes.assign(reinterpret_cast<const char*>(buffer.data()) + 2, length);
    }
    return p;
  }
  const mtlModule* mSavedDb = nullptr;
  const mtlModule* mSavedNational = nullptr;
};

// Builds an N(VAR)CHAR image: a native 2-byte length followed by the bytes. On a little-endian
// host, "ab" becomes {2, 0, 'a', 'b'}. An empty string gives length 0, which the tests treat as
// NULL: it sorts after "a", and canonize returns it untouched.
std::vector<acp_uint8_t> image(const std::string& aBytes) {
  std::vector<acp_uint8_t> v(2 + aBytes.size());
  const acp_uint16_t length = static_cast<acp_uint16_t>(aBytes.size());
  memcpy(v.data(), &length, 2);
  memcpy(v.data() + 2, aBytes.data(), aBytes.size());
  return v;
}

// Both strings are wrapped as whole images with no column and MTD_OFFSET_USELESS. Slot 0 is the
// ascending order and slot 1 the descending one, since "b" against "a" gives -1 there. Slot 2
// takes a stored piece as its first argument.
acp_sint32_t compare(const mtdModule& aModule, const std::string& a, const std::string& b, int aSlot = 0) {
  const std::vector<acp_uint8_t> x = image(a), y = image(b);
  mtdValueInfo ix{nullptr, x.data(), 0, MTD_OFFSET_USELESS}, iy{nullptr, y.data(), 0, MTD_OFFSET_USELESS};
  return aModule.keyCompare[aSlot](&ix, &iy);
}

TEST_F(MtcdNchar, OrdersUnderBothNationalSets) {
  mtlNationalCharSet = &mtclUTF8;
  // NCHAR pads the shorter side with blanks, so "ab" equals "ab  " but sorts before "ab x".
  // NVARCHAR does not pad, so "ab" sorts before "ab ".
  EXPECT_EQ(compare(mtcdNchar, "ab", "ab  "), 0);
  EXPECT_EQ(compare(mtcdNvarchar, "ab", "ab "), -1);
  EXPECT_EQ(compare(mtcdNchar, "ab", "ab x"), -1);
  EXPECT_EQ(compare(mtcdNchar, "", "a"), 1);
  EXPECT_EQ(compare(mtcdNchar, "", "a", 1), 1);  // NULL last in both orders
  EXPECT_EQ(compare(mtcdNchar, "b", "a", 1), -1);
  // Under UTF16 the pad is the two-byte blank "\0 ". Padded "ab" against " \0" compares 0x00 with
  // 0x20, which gives -1.
  mtlNationalCharSet = &mtclUTF16;
  const std::string ab("\0a\0b", 4);
  EXPECT_EQ(compare(mtcdNchar, ab, ab + std::string("\0 ", 2)), 0);
  EXPECT_EQ(compare(mtcdNchar, ab, ab + std::string(" \0", 2)), -1);
  // Stored pieces: the bytes alone with their count.
  const std::vector<acp_uint8_t> x = image("ab");
  // The stored piece is the raw bytes "ab " with count 3 and no length header. Against the full
  // image "ab", the longer NVARCHAR side sorts after it and gives 1.
  mtdValueInfo stored{nullptr, "ab ", 3, 0}, mtd{nullptr, x.data(), 0, MTD_OFFSET_USELESS};
  EXPECT_EQ(mtcdNvarchar.keyCompare[2](&stored, &mtd), 1);
}

TEST_F(MtcdNchar, CanonizeAndEstimate) {
  mtlNationalCharSet = &mtclUTF16;
  const std::string ab("\0a\0b", 4);
  std::vector<acp_uint8_t> source = image(ab);
  mtcColumn canon{}, column{};
  canon.language = &mtclUTF16;
  // With precision 5 under UTF16, NCHAR pads to five 2-byte characters: "ab" plus three "\0 "
  // pairs, 10 bytes in all.
  canon.precision = 5;
  // The alignment lets the 16-bit length be written in place.
  alignas(2) acp_uint8_t out[32];
  // canonized starts at out, but canonize may instead point it at the source. It does that for
  // NULL and for a fitting NVARCHAR, so it is reset before each call.
  void* canonized = out;
  ASSERT_EQ(mtcdNchar.canonize(&canon, &canonized, nullptr, &column, source.data(), nullptr, nullptr), ACI_SUCCESS);
  acp_uint16_t length;
  memcpy(&length, out, 2);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out) + 2, 10), ab + std::string("\0 \0 \0 ", 6));
  // A NULL image is returned as the source pointer itself and is not padded.
  std::vector<acp_uint8_t> nullImage = image("");
  canonized = out;
  ASSERT_EQ(mtcdNchar.canonize(&canon, &canonized, nullptr, &column, nullImage.data(), nullptr, nullptr),
            ACI_SUCCESS);
  EXPECT_EQ(canonized, nullImage.data());
  mtlNationalCharSet = &mtclUTF8;
  canon.language = &mtclUTF8;
  // With precision 2, the three characters of "abc" exceed the limit, so NCHAR fails with
  // mtErrInvalidLength. NVARCHAR "ab" fits and comes back as the source pointer, with no copy.
  canon.precision = 2;
  std::vector<acp_uint8_t> three = image("abc");
  EXPECT_EQ(mtcdNchar.canonize(&canon, &canonized, nullptr, &column, three.data(), nullptr, nullptr), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLength);
  std::vector<acp_uint8_t> two = image("ab");
  canonized = out;
  ASSERT_EQ(mtcdNvarchar.canonize(&canon, &canonized, nullptr, &column, two.data(), nullptr, nullptr), ACI_SUCCESS);
  EXPECT_EQ(canonized, two.data());

  // The successful sizes equal 2 plus 3 bytes per character under UTF8, and 2 plus 2 under UTF16:
  // 21843 × 3 + 2 = 65531 and 32766 × 2 + 2 = 65534. The next precision after each success is
  // refused with mtErrInvalidLength. An ASCII national set is refused with mtErrNotApplicable.
  struct Case {
    const mtlModule* national;
    acp_sint32_t precision;
    ACI_RC rc;
    acp_uint32_t size;
    acp_uint32_t error;
  };
  for (const Case& c : {Case{&mtclUTF8, 21843, ACI_SUCCESS, 65531, 0}, Case{&mtclUTF8, 21844, ACI_FAILURE, 0, mtErrInvalidLength},
                        Case{&mtclUTF16, 32766, ACI_SUCCESS, 65534, 0},
                        Case{&mtclUTF16, 32767, ACI_FAILURE, 0, mtErrInvalidLength},
                        Case{&mtclAscii, 10, ACI_FAILURE, 0, mtErrNotApplicable}}) {
    mtlNationalCharSet = c.national;
    acp_uint32_t size = 0, args = 1;
    acp_sint32_t precision = c.precision, scale = 0;
    // Streaming the precision names the failing case in the message.
    ASSERT_EQ(mtcdNvarchar.estimate(&size, &args, &precision, &scale), c.rc) << c.precision;
    if (c.rc == ACI_SUCCESS) {
      EXPECT_EQ(size, c.size);
    } else {
      EXPECT_EQ(aciGetErrorCode(), c.error);
    }
  }
}

TEST_F(MtcdNchar, LiteralsAgainstIconv) {
  mtlNationalCharSet = &mtclUTF16;
  // The fixed seed makes all 500 random strings the same on every run.
  std::mt19937 rng(113);
  for (int i = 0; i < 500; i++) {
    std::u32string points;
    std::string utf8;
    const int n = 1 + static_cast<int>(rng() % 12);
    for (int k = 0; k < n; k++) {
      acp_uint32_t cp;
      do {
        // Draws a code point from 0x20 to 0xFFFF. Surrogates are redrawn because iconv rejects
        // them, and the quote is redrawn because it would have to be doubled.
        cp = 0x20 + rng() % 0xFFE0;
      } while ((cp >= 0xD800 && cp <= 0xDFFF) || cp == '\'');
      // The code point is encoded to UTF-8 by hand in one, two or three bytes. For example, U+00E9
      // takes the two-byte branch: 0xC0|0x03 gives 0xC3 and 0x80|0x29 gives 0xA9.
      if (cp < 0x80) {
        utf8 += static_cast<char>(cp);
      } else if (cp < 0x800) {
        utf8 += static_cast<char>(0xC0 | (cp >> 6));
        utf8 += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        utf8 += static_cast<char>(0xE0 | (cp >> 12));
        utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (cp & 0x3F));
      }
    }
    const Parsed p = literal(mtcdNchar, utf8);
    ASSERT_EQ(p.rc, ACI_SUCCESS) << i;
    ASSERT_EQ(p.result, ACI_SUCCESS);
    // Matching iconv's UTF-16BE output shows the module writes UTF16 most-significant byte first.
    EXPECT_EQ(p.bytes, iconvUtf8ToUtf16(utf8)) << i;
    // Precision counts characters, not bytes: it equals the n code points drawn.
    EXPECT_EQ(p.column.precision, n);
  }
  // Quotes: it''s is four characters; a lone quote fails.
  Parsed p = literal(mtcdNchar, "it''s");
  EXPECT_EQ(p.bytes, iconvUtf8ToUtf16("it's"));
  EXPECT_EQ(p.column.precision, 4);
  // An unpaired quote is refused for NVARCHAR as well.
  EXPECT_EQ(literal(mtcdNvarchar, "it's").rc, ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLiteral);
  // An empty literal gives an empty (NULL) value, yet the column precision is still 1.
  p = literal(mtcdNchar, "");
  EXPECT_EQ(p.bytes, "");
  EXPECT_EQ(p.column.precision, 1);
  // No room: result -1 without an error.
  p = literal(mtcdNvarchar, "abcdef", 0, 8);
  EXPECT_EQ(p.rc, ACI_SUCCESS);
  EXPECT_EQ(p.result, ACI_FAILURE);

  // Unicode literals.
  p = literal(mtcdNchar, "\\0041", MTD_NCHAR_LITERAL_UNICODE);
  EXPECT_EQ(p.bytes, std::string("\0A", 2));
  EXPECT_EQ(p.column.precision, 1);
  // Plain characters and escapes mix freely. "a\00e9b" gives a, U+00E9 and b, the same bytes iconv
  // makes from the UTF-8 text.
  p = literal(mtcdNchar, "a\\00e9b", MTD_NCHAR_LITERAL_UNICODE);
  EXPECT_EQ(p.bytes, iconvUtf8ToUtf16("a\xC3\xA9" "b"));
  // Only three hex digits, or a non-hex digit such as G, are both refused with
  // mtErrInvalidUnicodeEscape.
  EXPECT_EQ(literal(mtcdNchar, "\\004", MTD_NCHAR_LITERAL_UNICODE).rc, ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidUnicodeEscape);
  EXPECT_EQ(literal(mtcdNchar, "\\00G1", MTD_NCHAR_LITERAL_UNICODE).rc, ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidUnicodeEscape);
  // Under UTF8, plain text passes through unchanged and the escape is written as its UTF-8 bytes.
  mtlNationalCharSet = &mtclUTF8;
  p = literal(mtcdNchar, "abc", MTD_NCHAR_LITERAL_UNICODE);
  EXPECT_EQ(p.bytes, "abc");
  EXPECT_EQ(p.column.precision, 3);
  p = literal(mtcdNchar, "\\00e9", MTD_NCHAR_LITERAL_UNICODE);
  EXPECT_EQ(p.bytes, "\xC3\xA9");
}

// The unicode writer checks room for every byte it writes.
TEST_F(MtcdNchar, UnicodeWriterStaysInItsBuffer) {
  // 'a' takes 2 of the 3 UTF16 bytes and the escaped 'A' needs 2 more, so the call fails and the
  // write cursor may advance only up to the limit.
  std::unique_ptr<acp_uint8_t[]> out(new acp_uint8_t[3]);
  const std::string text = "a\\0041";
  acp_uint8_t* write = out.get();
  acp_uint32_t count = 0;
  // The arguments are the source language, the destination language, the source range, an in/out
  // write cursor, the write limit and a character count.
  EXPECT_EQ(mtdNcharInterfaceToNchar4UnicodeLiteral(&mtclUTF8, &mtclUTF16,
                                                    reinterpret_cast<const acp_uint8_t*>(text.data()),
                                                    reinterpret_cast<const acp_uint8_t*>(text.data()) + text.size(),
                                                    &write, out.get() + 3, &count),
            ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidValueSize);
  EXPECT_LE(write, out.get() + 3);
}

// Equal languages refuse a source beyond the capacity instead of copying
// past it; different languages stop at the capacity.
TEST_F(MtcdNchar, ConversionsKeepTheirCapacity) {
  mtcColumn column{};
  column.precision = 2;
  const mtdNcharDestination destination{&column};
  const std::vector<acp_uint8_t> source = image("abcd");
  const mtdNcharType* src = reinterpret_cast<const mtdNcharType*>(source.data());

  // Nchar forms: capacity = UTF8 bytes of 2 characters (6).
  std::unique_ptr<acp_uint8_t[]> nchar(new acp_uint8_t[2 + 6]);
  mtdNcharType* result = reinterpret_cast<mtdNcharType*>(nchar.get());
  ASSERT_EQ(mtdNcharInterfaceToNchar(&destination, &mtclUTF8, &mtclUTF8, src, result), ACI_SUCCESS);
  EXPECT_EQ(result->length, 4);
  const std::vector<acp_uint8_t> longSource = image("abcdefgh");
  EXPECT_EQ(mtdNcharInterfaceToNchar(&destination, &mtclUTF8, &mtclUTF8,
                                     reinterpret_cast<const mtdNcharType*>(longSource.data()), result),
            ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidValueSize);
  // UTF8 -> UTF16: capacity 2 x 2 = 4 bytes, "abcd" needs 8.
  std::unique_ptr<acp_uint8_t[]> wide(new acp_uint8_t[2 + 4]);
  EXPECT_EQ(mtdNcharInterfaceToNchar(&destination, &mtclUTF8, &mtclUTF16, src,
                                     reinterpret_cast<mtdNcharType*>(wide.get())),
            ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidValueSize);
  const std::vector<acp_uint8_t> two = image("ab");
  // "ab" needs exactly the 4 bytes and is written big-endian.
  ASSERT_EQ(mtdNcharInterfaceToNchar(&destination, &mtclUTF8, &mtclUTF16,
                                     reinterpret_cast<const mtdNcharType*>(two.data()),
                                     reinterpret_cast<mtdNcharType*>(wide.get())),
            ACI_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(wide.get()) + 2, 4), std::string("\0a\0b", 4));

  // Char forms: capacity = precision bytes (2).
  std::unique_ptr<acp_uint8_t[]> raw(new acp_uint8_t[2]);
  acp_uint16_t rawLength = 0;
  EXPECT_EQ(mtdNcharInterfaceToChar2(&destination, &mtclUTF8, &mtclUTF8, src, raw.get(), &rawLength), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidValueSize);
  ASSERT_EQ(mtdNcharInterfaceToChar2(&destination, &mtclUTF8, &mtclUTF8,
                                     reinterpret_cast<const mtdNcharType*>(two.data()), raw.get(), &rawLength),
            ACI_SUCCESS);
  EXPECT_EQ(rawLength, 2);
  // Precision 0 leaves no room at all, so even one UTF16 character converted to UTF8 is refused.
  column.precision = 0;
  const std::vector<acp_uint8_t> wideSource = image(std::string("\0a", 2));
  EXPECT_EQ(mtdNcharInterfaceToChar2(&destination, &mtclUTF16, &mtclUTF8,
                                     reinterpret_cast<const mtdNcharType*>(wideSource.data()), raw.get(), &rawLength),
            ACI_FAILURE);
}

TEST_F(MtcdNchar, SizesValidationStoredPieces) {
  mtlNationalCharSet = &mtclUTF8;
  std::vector<acp_uint8_t> v = image("abc");
  mtcColumn column{};
  // The given size must equal the 2-byte header plus the length: "abc" is 5 bytes, so 4 fails and
  // actualSize reports 5.
  EXPECT_EQ(mtcdNchar.validate(&column, v.data(), 5), ACI_SUCCESS);
  EXPECT_EQ(mtcdNchar.validate(&column, v.data(), 4), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidValueSize);
  EXPECT_EQ(mtcdNchar.actualSize(nullptr, v.data(), MTD_OFFSET_USELESS), 5u);
  column.language = &mtclUTF8;
  acp_sint32_t precision = 0, scale = 0;
  std::vector<acp_uint8_t> accented = image("a\xC3\xA9");
  // Characters are counted in the column's language: 'a' plus the two-byte é makes 2. A cut-off
  // sequence fails with mtErrInvalidCharacter.
  ASSERT_EQ(mtcdNchar.getPrecision(&column, accented.data(), MTD_OFFSET_USELESS, &precision, &scale), ACI_SUCCESS);
  EXPECT_EQ(precision, 2);
  std::vector<acp_uint8_t> broken = image("a\xC3");
  EXPECT_EQ(mtcdNchar.getPrecision(&column, broken.data(), MTD_OFFSET_USELESS, &precision, &scale), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidCharacter);
  alignas(2) acp_uint8_t dest[8];
  // An offset far past the 8-byte destination is refused before anything is written.
  EXPECT_EQ(mtcdNchar.storedValue2MtdValue(8, dest, 0xFFFFFFF0u, 12, v.data()), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidStoredValue);
  // The piece "xyz" is written at payload offset 1, and the length becomes offset plus count: 1 +
  // 3 = 4.
  ASSERT_EQ(mtcdNchar.storedValue2MtdValue(8, dest, 1, 3, "xyz"), ACI_SUCCESS);
  EXPECT_EQ(dest[0] | dest[1] << 8, 4);
  // Swapping the byte order twice must restore the image, so endian undoes itself.
  mtcdNchar.endian(v.data());
  mtcdNchar.endian(v.data());
  EXPECT_EQ(v, image("abc"));
}

}  // namespace
