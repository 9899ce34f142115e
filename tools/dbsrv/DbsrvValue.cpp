// Values of the execution stage (see DbsrvValue.h).
#include "DbsrvValue.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DbsrvSql.h"

namespace dbsrv {

namespace {

// Reads aBytes bytes most significant first into an unsigned value, e.g. bytes 01 02 with aBytes 2
// give 258; callers cast the result to the signed type of the field so the top bit becomes the
// sign.
uint64_t getBig(const uint8_t* p, int aBytes) {
  uint64_t v = 0;
  for (int i = 0; i < aBytes; i++) v = v << 8 | p[i];
  return v;
}

// Appends only the low aBytes bytes of v, most significant first, e.g. 258 with aBytes 2 gives 01
// 02; higher bytes are dropped, so a negative value cast to uint64_t yields its two's-complement
// image in that width.
void putBig(std::vector<uint8_t>* aOut, uint64_t v, int aBytes) {
  for (int i = aBytes - 1; i >= 0; i--) aOut->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// UTF-16 big-endian (the national character set) to UTF-8 and back.
std::string utf16ToUtf8(const uint8_t* p, size_t n) {
  // Reads the input two bytes per code unit; an odd trailing byte is ignored.
  std::string out;
  for (size_t i = 0; i + 1 < n; i += 2) {
    uint32_t c = static_cast<uint32_t>(p[i] << 8 | p[i + 1]);
    // A high surrogate followed by a low one combines into one code point, e.g. D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 and consumes four bytes; a surrogate without its
    // partner is emitted as a three-byte sequence of its own value.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < n) {
      const uint32_t lo = static_cast<uint32_t>(p[i + 2] << 8 | p[i + 3]);
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    // The UTF-8 length follows the code point range: under 0x80 one byte, under 0x800 two, under
    // 0x10000 three, else four.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string utf8ToUtf16(const std::string& s) {
  std::string out;
  auto unit = [&](uint32_t u) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  };
  // The lead byte fixes the sequence length and its payload bits; continuation bytes only
  // contribute their low six bits and are not checked, and a byte below 0xC0 in lead position is
  // taken as a code point of its own.
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    uint32_t c = b;
    size_t n = 1;
    if (b >= 0xF0) n = 4, c = b & 0x07;
    else if (b >= 0xE0) n = 3, c = b & 0x0F;
    else if (b >= 0xC0) n = 2, c = b & 0x1F;
    // A sequence cut off by the end of the string uses only the bytes that remain.
    if (i + n > s.size()) n = s.size() - i;
    for (size_t k = 1; k < n; k++) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    // Code points from 0x10000 are split into a surrogate pair, e.g. 0x1F600 becomes 0xF600,
    // written as D83D then DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      unit(0xD800 + (c >> 10));
      unit(0xDC00 + (c & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

// The value's text: integers and reals printed, blobs as their bytes.
std::string textOf(const SqlValue& v) {
  // Reals keep 15 significant digits so that 0.1 prints as 0.1; every kind other than integer and
  // real returns mText unchanged.
  char s[64];
  switch (v.mKind) {
    case SqlValue::kInt: snprintf(s, sizeof(s), "%" PRId64, v.mInt); return s;
    case SqlValue::kReal: snprintf(s, sizeof(s), "%.15g", v.mReal); return s;
    default: return v.mText;
  }
}

// Exact decimal text of a numeric value; false when it is no number.
bool decimalOf(const SqlValue& v, std::string* aOut) {
  // Reals are printed with 17 significant digits, enough to round-trip a double, and then
  // canonicalised; infinities and NaN are refused by isfinite.
  switch (v.mKind) {
    case SqlValue::kInt: *aOut = std::to_string(v.mInt); return true;
    case SqlValue::kReal: {
      char s[64];
      snprintf(s, sizeof(s), "%.17g", v.mReal);
      return std::isfinite(v.mReal) && canonicalDecimal(s, aOut);
    }
    default: return canonicalDecimal(v.mText, aOut);
  }
}

// A number by the storage rule: INTEGER when it fits 64 bits with scale 0,
// else canonical decimal text.
SqlValue exactNumber(const std::string& aCanonical) {
  // Only text without a point can become INTEGER, and only when strtoll consumes all of it without
  // ERANGE: "9223372036854775807" becomes an integer, "9223372036854775808" and "1.5" stay text,
  // which keeps the storage rule of the NUMERIC columns.
  if (aCanonical.find('.') == std::string::npos) {
    errno = 0;
    char* sEnd = nullptr;
    const long long v = strtoll(aCanonical.c_str(), &sEnd, 10);
    if (errno == 0 && *sEnd == '\0') return SqlValue::ofInt(v);
  }
  return SqlValue::ofText(aCanonical);
}

// Integers are taken as they are, reals are truncated toward zero and text is canonicalised with
// its fraction dropped ("12.9" gives 12, "-3.5" gives -3); the closing range check applies to
// every kind.
bool integerOf(const SqlValue& v, int64_t aMin, int64_t aMax, int64_t* aOut) {
  switch (v.mKind) {
    case SqlValue::kInt: *aOut = v.mInt; break;
    case SqlValue::kReal:
      // Written as a negated conjunction so that NaN, which fails both comparisons, is rejected
      // before the cast.
      if (!(v.mReal >= static_cast<double>(aMin) && v.mReal <= static_cast<double>(aMax))) return false;
      *aOut = static_cast<int64_t>(v.mReal);
      break;
    default: {
      std::string c;
      if (!canonicalDecimal(v.mText, &c)) return false;
      const size_t sDot = c.find('.');
      errno = 0;
      char* sEnd = nullptr;
      // Only the integer part before the point is parsed; an integer part beyond 64 bits sets
      // ERANGE and fails.
      const long long x = strtoll(c.substr(0, sDot).c_str(), &sEnd, 10);
      if (errno != 0) return false;
      *aOut = x;
    }
  }
  return *aOut >= aMin && *aOut <= aMax;
}

// Text (and a blob's bytes, held in mText) must parse completely with strtod; an empty text fails
// because the end pointer stays at the start.
bool realOf(const SqlValue& v, double* aOut) {
  if (v.mKind == SqlValue::kInt) {
    *aOut = static_cast<double>(v.mInt);
    return true;
  }
  if (v.mKind == SqlValue::kReal) {
    *aOut = v.mReal;
    return true;
  }
  char* sEnd = nullptr;
  *aOut = strtod(v.mText.c_str(), &sEnd);
  return sEnd != v.mText.c_str() && *sEnd == '\0';
}

// Stored date forms, tried in this order: with microseconds, with seconds, date only.
const char* const kStoredDate[] = {"YYYY-MM-DD HH24:MI:SS.SSSSSS", "YYYY-MM-DD HH24:MI:SS", "YYYY-MM-DD"};

// The NULL date is year -32768, whose first byte is 0x80, with all six following bytes zero.
bool isNullDate(const uint8_t* p) { return p[0] == 0x80 && p[1] == 0 && getBig(p + 2, 6) == 0; }

}  // namespace

// The format is upper-cased and walked left to right; SSSSSS, YYYY and HH24 are tested before the
// two-letter codes so that SSSSSS is not read as SS three times and HH24 not as HH followed by the
// literal 24.
bool dateParse(const std::string& aText, const std::string& aFormat, DateFields* aOut) {
  std::string f;
  for (char c : aFormat) f += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  DateFields d;
  size_t at = 0, ft = 0;
  // Reads at most aDigits digits and fails only when there is none, so fields may be shorter than
  // the format: "5" matches MM.
  auto number = [&](int aDigits, int* aValue, int* aCount) {
    int v = 0, n = 0;
    while (n < aDigits && at < aText.size() && isdigit(static_cast<unsigned char>(aText[at]))) {
      v = v * 10 + (aText[at++] - '0');
      n++;
    }
    *aValue = v;
    if (aCount != nullptr) *aCount = n;
    return n > 0;
  };
  bool ok = true;
  while (ok && ft < f.size()) {
    int n = 0;
    // Fractions shorter than six digits are scaled up, e.g. "5" gives 500000 and "123" gives
    // 123000 microseconds.
    if (f.compare(ft, 6, "SSSSSS") == 0) {
      ok = number(6, &d.mMicro, &n);
      for (int k = n; k < 6; k++) d.mMicro *= 10;
      ft += 6;
    } else if (f.compare(ft, 4, "YYYY") == 0) {
      ok = number(4, &d.mYear, nullptr);
      ft += 4;
    } else if (f.compare(ft, 4, "HH24") == 0) {
      ok = number(2, &d.mHour, nullptr);
      ft += 4;
    } else if (f.compare(ft, 2, "MM") == 0 || f.compare(ft, 2, "DD") == 0 || f.compare(ft, 2, "HH") == 0 ||
               f.compare(ft, 2, "MI") == 0 || f.compare(ft, 2, "SS") == 0) {
      const std::string e = f.substr(ft, 2);
      int* sField = e == "MM" ? &d.mMonth : e == "DD" ? &d.mDay : e == "HH" ? &d.mHour : e == "MI" ? &d.mMinute
                                                                                                   : &d.mSecond;
      ok = number(2, sField, nullptr);
      ft += 2;
    } else {
      // Any other format character must equal the text character exactly; since the format was
      // upper-cased, a literal letter in it only matches an upper-case letter in the text.
      ok = at < aText.size() && aText[at] == f[ft];
      at++;
      ft++;
    }
  }
  // February allows 29 days whatever the year; fields the format does not name keep DateFields'
  // defaults and must still pass the checks below.
  static const int sDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The whole text must be consumed, so trailing characters fail the parse.
  if (!ok || at != aText.size() || d.mMonth < 1 || d.mMonth > 12 || d.mDay < 1 || d.mDay > sDays[d.mMonth - 1] ||
      d.mHour > 23 || d.mMinute > 59 || d.mSecond > 59 || d.mYear < -9999 || d.mYear > 9999) {
    return false;
  }
  *aOut = d;
  return true;
}

// Always the full stored form: year padded to four digits, every other field to two, microseconds
// to six.
std::string dateText(const DateFields& d) {
  char s[64];
  snprintf(s, sizeof(s), "%04d-%02d-%02d %02d:%02d:%02d.%06d", d.mYear, d.mMonth, d.mDay, d.mHour, d.mMinute,
           d.mSecond, d.mMicro);
  return s;
}

// Reads one value of wire type aType at *aAt; on success *aAt moves past the bytes used and *aOut
// holds the value, kNull for the type's NULL marker, while on failure neither changes and aError
// says why. *aAt must not exceed aSize.
bool valueDecode(int32_t aType, const uint8_t* aData, size_t aSize, size_t* aAt, SqlValue* aOut,
                 std::string* aError) {
  const size_t sLeft = aSize - *aAt;
  const uint8_t* p = aData + *aAt;
  auto need = [&](size_t n) {
    if (sLeft >= n) return true;
    *aError = "parameter data ends inside a value";
    return false;
  };
  size_t sUsed = 0;
  SqlValue v;
  switch (aType) {
    // Two-byte length, then the bytes: national types are converted from UTF-16, byte types become
    // blobs, the rest plain text; length 0 still consumes two bytes and gives NULL.
    case kTypeChar: case kTypeVarchar: case kTypeNchar: case kTypeNvarchar: case kTypeByte: case kTypeVarbyte: {
      if (!need(2)) return false;
      const size_t n = static_cast<size_t>(getBig(p, 2));
      if (!need(2 + n)) return false;
      sUsed = 2 + n;
      if (n == 0) break;  // an empty value is NULL here
      if (aType == kTypeNchar || aType == kTypeNvarchar) {
        v = SqlValue::ofText(utf16ToUtf8(p + 2, n));
      } else if (aType == kTypeByte || aType == kTypeVarbyte) {
        v = SqlValue::ofBlob(std::string(reinterpret_cast<const char*>(p + 2), n));
      } else {
        v = SqlValue::ofText(std::string(reinterpret_cast<const char*>(p + 2), n));
      }
      break;
    }
    // The first byte is the image length and numericDecode gets the image including it; the
    // decimal is then stored by the exact-number rule.
    case kTypeNumeric: case kTypeFloat: case kTypeNumber: {
      if (!need(1)) return false;
      const size_t n = p[0];
      if (!need(1 + n)) return false;
      sUsed = 1 + n;
      if (n == 0) break;
      std::string sDecimal;
      if (!numericDecode(p, 1 + n, &sDecimal)) {
        *aError = "malformed numeric value";
        return false;
      }
      v = exactNumber(sDecimal);
      break;
    }
    // Four-byte bit count, then ceil(count / 8) bytes with bit 0 the high bit of the first byte,
    // e.g. count 10 with C0 40 gives "1100000001"; count 0 is NULL.
    case kTypeBit: case kTypeVarbit: {
      if (!need(4)) return false;
      const uint32_t sBits = static_cast<uint32_t>(getBig(p, 4));
      const size_t n = (static_cast<size_t>(sBits) + 7) / 8;
      if (!need(4 + n)) return false;
      sUsed = 4 + n;
      if (sBits == 0) break;
      std::string s;
      for (uint32_t b = 0; b < sBits; b++) s += (p[4 + b / 8] >> (7 - b % 8) & 1) != 0 ? '1' : '0';
      v = SqlValue::ofText(s);
      break;
    }
    case kTypeSmallint: {
      if (!need(2)) return false;
      sUsed = 2;
      const int16_t x = static_cast<int16_t>(getBig(p, 2));
      // The type's minimum is its NULL marker; the 32- and 64-bit cases below use their minima the
      // same way.
      if (x != INT16_MIN) v = SqlValue::ofInt(x);
      break;
    }
    case kTypeInteger: {
      if (!need(4)) return false;
      sUsed = 4;
      const int32_t x = static_cast<int32_t>(getBig(p, 4));
      if (x != INT32_MIN) v = SqlValue::ofInt(x);
      break;
    }
    // Locators and LOB types travel as 8-byte integers.
    case kTypeBigint: case kTypeBlobLocator: case kTypeClobLocator: case kTypeBlob: case kTypeClob: {
      if (!need(8)) return false;
      sUsed = 8;
      const int64_t x = static_cast<int64_t>(getBig(p, 8));
      if (x != INT64_MIN) v = SqlValue::ofInt(x);
      break;
    }
    case kTypeReal: {
      if (!need(4)) return false;
      sUsed = 4;
      const uint32_t x = static_cast<uint32_t>(getBig(p, 4));
      // An all-ones exponent (infinity or NaN) marks NULL; valueEncode writes 0x7FFFFFFF for it.
      if ((x & 0x7F800000u) == 0x7F800000u) break;
      float f;
      memcpy(&f, &x, 4);
      v = SqlValue::ofReal(f);
      break;
    }
    case kTypeDouble: {
      if (!need(8)) return false;
      sUsed = 8;
      const uint64_t x = getBig(p, 8);
      if ((x & 0x7FF0000000000000ull) == 0x7FF0000000000000ull) break;
      double d;
      memcpy(&d, &x, 8);
      v = SqlValue::ofReal(d);
      break;
    }
    // Four-byte length and four bytes that are not read, then the data; length 0 is NULL.
    case kTypeBinary: {
      if (!need(8)) return false;
      const size_t n = static_cast<size_t>(getBig(p, 4));
      if (!need(8 + n)) return false;
      sUsed = 8 + n;
      if (n != 0) v = SqlValue::ofBlob(std::string(reinterpret_cast<const char*>(p + 8), n));
      break;
    }
    // A count byte (255 for NULL), then the digits packed two per byte high nibble first, e.g.
    // count 3 with AB C0 gives "ABC".
    case kTypeNibble: {
      if (!need(1)) return false;
      const size_t sCount = p[0];
      if (sCount == 255) {
        sUsed = 1;
        break;
      }
      const size_t n = (sCount + 1) / 2;
      if (!need(1 + n)) return false;
      sUsed = 1 + n;
      static const char kHex[] = "0123456789ABCDEF";
      std::string s;
      for (size_t k = 0; k < sCount; k++) s += kHex[(k % 2 == 0 ? p[1 + k / 2] >> 4 : p[1 + k / 2]) & 0xF];
      v = SqlValue::ofText(s);
      break;
    }
    case kTypeDate: {
      if (!need(8)) return false;
      sUsed = 8;
      if (isNullDate(p)) break;
      std::string s;
      if (!dateDecode(p, &s)) {
        *aError = "malformed date value";
        return false;
      }
      v = SqlValue::ofText(s);
      break;
    }
    case kTypeInterval: {
      if (!need(16)) return false;
      sUsed = 16;
      const int64_t sSeconds = static_cast<int64_t>(getBig(p, 8));
      const int64_t sMicro = static_cast<int64_t>(getBig(p + 8, 8));
      // NULL only when both halves are the minimum; otherwise the value is fractional days, e.g.
      // 90000 seconds and 0 microseconds give 90000 / 86400 = 1.0416... days.
      if (sSeconds == INT64_MIN && sMicro == INT64_MIN) break;
      v = SqlValue::ofReal((static_cast<double>(sSeconds) + static_cast<double>(sMicro) / 1e6) / 86400.0);
      break;
    }
    default:
      *aError = "unknown parameter type " + std::to_string(aType);
      return false;
  }
  *aAt += sUsed;
  *aOut = v;
  return true;
}

// Appends the wire image of aValue as aType; it is built in w first so that a failure leaves aOut
// untouched.
bool valueEncode(int32_t aType, const SqlValue& aValue, const std::string& aDateFormat, std::vector<uint8_t>* aOut,
                 std::string* aError) {
  const bool sNull = aValue.mKind == SqlValue::kNull;
  std::vector<uint8_t> w;
  switch (aType) {
    case kTypeChar: case kTypeVarchar: case kTypeNchar: case kTypeNvarchar: case kTypeByte: case kTypeVarbyte: {
      // NULL and the empty string both encode as length 0, which valueDecode reads back as NULL.
      std::string s = sNull ? std::string() : textOf(aValue);
      if (aType == kTypeNchar || aType == kTypeNvarchar) s = utf8ToUtf16(s);
      // Truncated to fit the two-byte length; the UTF-16 limit is 65534 so that only whole
      // two-byte units remain.
      if (s.size() > 65535) s.resize(aType == kTypeNchar || aType == kTypeNvarchar ? 65534 : 65535);
      putBig(&w, s.size(), 2);
      w.insert(w.end(), s.begin(), s.end());
      break;
    }
    case kTypeNumeric: case kTypeFloat: case kTypeNumber: {
      if (sNull) {
        // A zero length byte is the NULL numeric; other values need a finite decimal that
        // numericEncode can represent.
        w.push_back(0);
        break;
      }
      std::string sDecimal;
      std::vector<uint8_t> sImage;
      if (!decimalOf(aValue, &sDecimal) || !numericEncode(sDecimal, &sImage)) {
        *aError = "value is no number: " + textOf(aValue);
        return false;
      }
      w = sImage;
      break;
    }
    // The text must consist of '0' and '1' only, e.g. "101" encodes as 00 00 00 03 A0.
    case kTypeBit: case kTypeVarbit: {
      const std::string s = sNull ? std::string() : textOf(aValue);
      putBig(&w, s.size(), 4);
      std::vector<uint8_t> sBits((s.size() + 7) / 8, 0);
      for (size_t b = 0; b < s.size(); b++) {
        if (s[b] != '0' && s[b] != '1') {
          *aError = "value is no bit string: " + s;
          return false;
        }
        if (s[b] == '1') sBits[b / 8] = static_cast<uint8_t>(sBits[b / 8] | 0x80 >> (b % 8));
      }
      w.insert(w.end(), sBits.begin(), sBits.end());
      break;
    }
    case kTypeSmallint: case kTypeInteger: case kTypeBigint: {
      const int sBytes = aType == kTypeSmallint ? 2 : aType == kTypeInteger ? 4 : 8;
      const int64_t sMin = aType == kTypeSmallint ? INT16_MIN : aType == kTypeInteger ? INT32_MIN : INT64_MIN;
      const int64_t sMax = aType == kTypeSmallint ? INT16_MAX : aType == kTypeInteger ? INT32_MAX : INT64_MAX;
      int64_t x = sMin;  // the type's NULL
      // The minimum is reserved for NULL, so accepted values start one above it, e.g. SMALLINT
      // takes -32767..32767.
      if (!sNull && (!integerOf(aValue, sMin + 1, sMax, &x))) {
        *aError = "value out of the column's range: " + textOf(aValue);
        return false;
      }
      putBig(&w, static_cast<uint64_t>(x), sBytes);
      break;
    }
    case kTypeReal: {
      uint32_t x = 0x7FFFFFFFu;
      double d = 0;
      if (!sNull) {
        if (!realOf(aValue, &d)) {
          *aError = "value is no number: " + textOf(aValue);
          return false;
        }
        const float f = static_cast<float>(d);
        memcpy(&x, &f, 4);
      }
      putBig(&w, x, 4);
      break;
    }
    case kTypeDouble: {
      uint64_t x = 0x7FFFFFFFFFFFFFFFull;
      double d = 0;
      if (!sNull) {
        if (!realOf(aValue, &d)) {
          *aError = "value is no number: " + textOf(aValue);
          return false;
        }
        memcpy(&x, &d, 8);
      }
      putBig(&w, x, 8);
      break;
    }
    case kTypeBinary: {
      // Writes the length, then a zero second word, mirroring the layout valueDecode reads.
      const std::string s = sNull ? std::string() : textOf(aValue);
      putBig(&w, s.size(), 4);
      putBig(&w, 0, 4);
      w.insert(w.end(), s.begin(), s.end());
      break;
    }
    case kTypeNibble: {
      const std::string s = sNull ? std::string() : textOf(aValue);
      if (sNull) {
        w.push_back(255);
        break;
      }
      // At most 254 digits, since a count of 255 means NULL; an odd count leaves the last low
      // nibble zero.
      if (s.size() > 254) {
        *aError = "nibble value too long";
        return false;
      }
      w.push_back(static_cast<uint8_t>(s.size()));
      std::vector<uint8_t> sPacked((s.size() + 1) / 2, 0);
      for (size_t k = 0; k < s.size(); k++) {
        if (!isxdigit(static_cast<unsigned char>(s[k]))) {
          *aError = "value is no nibble string: " + s;
          return false;
        }
        const int d = isdigit(static_cast<unsigned char>(s[k])) ? s[k] - '0' : toupper(s[k]) - 'A' + 10;
        sPacked[k / 2] = static_cast<uint8_t>(sPacked[k / 2] | (k % 2 == 0 ? d << 4 : d));
      }
      w.insert(w.end(), sPacked.begin(), sPacked.end());
      break;
    }
    case kTypeDate: {
      if (sNull) {
        w = {0x80, 0, 0, 0, 0, 0, 0, 0};
        break;
      }
      DateFields d;
      const std::string s = textOf(aValue);
      bool ok = false;
      // The stored forms are tried first and stop at the first match; only then is the session's
      // aDateFormat tried.
      for (const char* f : kStoredDate) ok = ok || dateParse(s, f, &d);
      if (!ok && !dateParse(s, aDateFormat, &d)) {
        *aError = "Invalid string: [" + s + "] for date format: [" + aDateFormat + "]";
        return false;
      }
      w = dateEncode(d.mYear, d.mMonth, d.mDay, d.mHour, d.mMinute, d.mSecond, d.mMicro);
      break;
    }
    case kTypeInterval: {
      int64_t sSeconds = INT64_MIN, sMicro = INT64_MIN;
      double d = 0;
      if (!sNull) {
        if (!realOf(aValue, &d)) {
          *aError = "value is no number: " + textOf(aValue);
          return false;
        }
        // Fractional days become whole seconds truncated toward zero plus the rounded remaining
        // microseconds, e.g. 1.5 days gives 129600 seconds and 0 microseconds.
        const double sTotal = d * 86400.0;
        sSeconds = static_cast<int64_t>(sTotal);
        sMicro = static_cast<int64_t>(std::llround((sTotal - static_cast<double>(sSeconds)) * 1e6));
      }
      putBig(&w, static_cast<uint64_t>(sSeconds), 8);
      putBig(&w, static_cast<uint64_t>(sMicro), 8);
      break;
    }
    default:
      *aError = "values of type " + std::to_string(aType) + " are not served";
      return false;
  }
  aOut->insert(aOut->end(), w.begin(), w.end());
  return true;
}

// Text and blobs are copied with their byte length, so embedded zero bytes survive; SQL NULL gives
// a default SqlValue.
SqlValue valueOf(sqlite3_value* aValue) {
  switch (sqlite3_value_type(aValue)) {
    case SQLITE_INTEGER: return SqlValue::ofInt(sqlite3_value_int64(aValue));
    case SQLITE_FLOAT: return SqlValue::ofReal(sqlite3_value_double(aValue));
    case SQLITE_TEXT:
      return SqlValue::ofText(std::string(reinterpret_cast<const char*>(sqlite3_value_text(aValue)),
                                          static_cast<size_t>(sqlite3_value_bytes(aValue))));
    case SQLITE_BLOB:
      return SqlValue::ofBlob(std::string(static_cast<const char*>(sqlite3_value_blob(aValue)),
                                          static_cast<size_t>(sqlite3_value_bytes(aValue))));
    default: return SqlValue();
  }
}

SqlValue valueOfColumn(sqlite3_stmt* aStmt, int aColumn) { return valueOf(sqlite3_column_value(aStmt, aColumn)); }

// SQLITE_TRANSIENT makes SQLite copy the bytes, so aValue may be destroyed after the call; the
// SQLite result code is returned.
int valueBind(sqlite3_stmt* aStmt, int aIndex, const SqlValue& aValue) {
  switch (aValue.mKind) {
    case SqlValue::kInt: return sqlite3_bind_int64(aStmt, aIndex, aValue.mInt);
    case SqlValue::kReal: return sqlite3_bind_double(aStmt, aIndex, aValue.mReal);
    case SqlValue::kText:
      return sqlite3_bind_text(aStmt, aIndex, aValue.mText.data(), static_cast<int>(aValue.mText.size()),
                               SQLITE_TRANSIENT);
    case SqlValue::kBlob:
      return sqlite3_bind_blob(aStmt, aIndex, aValue.mText.data(), static_cast<int>(aValue.mText.size()),
                               SQLITE_TRANSIENT);
    default: return sqlite3_bind_null(aStmt, aIndex);
  }
}

// Brings a value into the form a column of aTarget stores: numeric targets follow the exact-number
// rule (real 2.5 becomes text "2.5", text "42" becomes INTEGER 42) and date text becomes the full
// stored form; values that do not parse, and other targets, are returned unchanged.
SqlValue valueForColumn(int32_t aTarget, const SqlValue& aValue, const std::string& aDateFormat) {
  if (aValue.mKind == SqlValue::kNull) return aValue;
  if (aTarget == kTypeNumeric || aTarget == kTypeFloat || aTarget == kTypeNumber) {
    std::string c;
    if (decimalOf(aValue, &c)) return exactNumber(c);
  } else if (aTarget == kTypeDate && aValue.mKind == SqlValue::kText) {
    DateFields d;
    for (const char* f : kStoredDate) {
      if (dateParse(aValue.mText, f, &d)) return SqlValue::ofText(dateText(d));
    }
    if (dateParse(aValue.mText, aDateFormat, &d)) return SqlValue::ofText(dateText(d));
  }
  return aValue;
}

}  // namespace dbsrv
