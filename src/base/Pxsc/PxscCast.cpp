// Value casting and facet checks of the XML runtime.
#include "PxscCast.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "PxscLog.h"

namespace {

// The empty text is refused here because pxscIsNumeric accepts it; a text of only blanks or only
// '-' still passes both tests and converts to 0.
const char* cstr(const xuc8* s) { return reinterpret_cast<const char*>(s); }

// atol of this platform: strtol in base 10 (long is 64 bits), so the value
// clamps to the signed 64-bit range; the target keeps the low bits.
template <class T>
int castInteger(T* output, const xuc8* input, Boolean isUnsigned) {
  if (input == nullptr || *input == '\0') return -1;
  if (pxscIsNumeric(input, isUnsigned, uFalse) != uTrue) return -1;
  // strtol in base 10 skips leading blanks and stops at the first non-digit, so "12 " gives 12 and
  // "--5" gives 0; the cast keeps the low bits, e.g. "300" into unsigned char stores 44.
  long v = strtol(cstr(input), nullptr, 10);
  *output = static_cast<T>(v);
  return 0;
}

template <class T>
int castFloating(T* output, const xuc8* input) {
  if (input == nullptr || *input == '\0') return -1;
  // The numeric test allows no exponent, so strtod only sees plain decimals such as "-3.25".
  if (pxscIsNumeric(input, uFalse, uTrue) != uTrue) return -1;
  *output = static_cast<T>(strtod(cstr(input), nullptr));
  return 0;
}

// Counts the divisions by 10 before the value reaches zero: 1234 gives 4. Signed types stop at
// once on zero or a negative value, so 0 and -5 both have 0 digits; unsigned types count until
// zero.
template <class T>
int digitsOf(T v) {
  int n = 0;
  if constexpr (std::is_signed<T>::value) {
    while (v > 0) {
      v /= 10;
      ++n;
    }
  } else {
    while (v != 0) {
      v /= 10;
      ++n;
    }
  }
  return n;
}

// The integer part of a floating value counts as an integer member would.
int digitsOf(double v) {
  // Non-finite values and values below 1 (0.5, any negative) have 0 digits; otherwise the floor is
  // divided by 10 and floored again until below 1, so 123.9 goes 123, 12, 1 and counts 3.
  if (!std::isfinite(v) || v < 1.0) return 0;
  int n = 0;
  for (double d = std::floor(v); d >= 1.0; d = std::floor(d / 10.0)) ++n;
  return n;
}

// Each facet check logs a start and an end line under its own name and turns the comparison into
// uTrue or uFalse.
Boolean facet(const char* name, bool holds) {
  PXSC_TRC("[Start] %s", name);
  PXSC_TRC("[End] %s", name);
  return holds ? uTrue : uFalse;
}

}  // namespace

Boolean pxscIsNumeric(const xuc8* _input, Boolean _isUnsigned, Boolean _isFloating) {
  PXSC_TRC("pxscIsNumeric : %s, %d, %d", _input != nullptr ? cstr(_input) : "NULL", static_cast<int>(_isUnsigned),
           static_cast<int>(_isFloating));
  if (_input == nullptr) return uFalse;
  int digitCount = 0;
  Boolean isUsingDot = uFalse;
  Boolean isSpace = uFalse;
  Boolean isNumeric = uTrue;
  // The scan stops at the first refused character: "-12" passes ('-' before any digit), "1-2"
  // fails, "1 2" fails because the blank after a digit sets isSpace, and " 12 " passes because
  // blanks before the first digit are ignored.
  for (const xuc8* p = _input; *p != '\0' && isNumeric == uTrue; ++p) {
    xuc8 c = *p;
    if (c >= '0' && c <= '9') {
      if (isSpace == uTrue) isNumeric = uFalse;
      else ++digitCount;
    } else if (c == '.') {
      // ".5" fails (no digit yet), "1." passes, "1.2.3" fails on the second dot.
      if (_isFloating == uTrue && p != _input && isUsingDot == uFalse && digitCount >= 1) isUsingDot = uTrue;
      else isNumeric = uFalse;
    } else if (c == '-') {
      if (_isUnsigned == uTrue || digitCount != 0) isNumeric = uFalse;
    } else if (c == ' ' || c == '\n') {
      if (digitCount >= 1) isSpace = uTrue;
    } else {
      isNumeric = uFalse;
    }
  }
  PXSC_TRC("pxscIsNumeric : %s, %d, %d return %d", cstr(_input), static_cast<int>(_isUnsigned),
           static_cast<int>(_isFloating), static_cast<int>(isNumeric));
  return isNumeric;
}

int pxscCastDataType(char* output, const xuc8* input) { return castInteger(output, input, uFalse); }
int pxscCastDataType(unsigned char* output, const xuc8* input) { return castInteger(output, input, uTrue); }
int pxscCastDataType(short* output, const xuc8* input) { return castInteger(output, input, uFalse); }
int pxscCastDataType(unsigned short* output, const xuc8* input) { return castInteger(output, input, uTrue); }
int pxscCastDataType(int* output, const xuc8* input) { return castInteger(output, input, uFalse); }
int pxscCastDataType(unsigned int* output, const xuc8* input) { return castInteger(output, input, uTrue); }
int pxscCastDataType(long long* output, const xuc8* input) { return castInteger(output, input, uFalse); }
int pxscCastDataType(unsigned long long* output, const xuc8* input) { return castInteger(output, input, uTrue); }
int pxscCastDataType(float* output, const xuc8* input) { return castFloating(output, input); }
int pxscCastDataType(double* output, const xuc8* input) { return castFloating(output, input); }

int pxscCastDataType(Boolean* output, const xuc8* input) {
  if (input == nullptr) return -1;
  // Only these four exact texts convert; " true", "TRUE" or "yes" return -1 and leave *output
  // unchanged.
  if (strcmp(cstr(input), "true") == 0 || strcmp(cstr(input), "1") == 0) {
    *output = uTrue;
    return 0;
  }
  if (strcmp(cstr(input), "false") == 0 || strcmp(cstr(input), "0") == 0) {
    *output = uFalse;
    return 0;
  }
  return -1;
}

int pxscCastDataType(xuc8** output, xuc8* input) {
  *output = input;
  return 0;
}

const char* pxscBooleanToString(Boolean input) { return input == uTrue ? "true" : "false"; }

#define PXSC_FACET_DEF(T)                                                                                  \
  Boolean pxscCheckMinInclusive(T base, T inputVal) { return facet("pxscCheckMinInclusive", inputVal >= base); } \
  Boolean pxscCheckMaxInclusive(T base, T inputVal) { return facet("pxscCheckMaxInclusive", inputVal <= base); } \
  Boolean pxscCheckMinExclusive(T base, T inputVal) { return facet("pxscCheckMinExclusive", inputVal > base); }  \
  Boolean pxscCheckMaxExclusive(T base, T inputVal) { return facet("pxscCheckMaxExclusive", inputVal < base); }  \
  Boolean pxscCheckTotalDigits(int base, T inputVal) { return facet("pxscCheckTotalDigits", digitsOf(inputVal) == base); }
PXSC_FACET_DEF(char)
PXSC_FACET_DEF(unsigned char)
PXSC_FACET_DEF(short)
PXSC_FACET_DEF(unsigned short)
PXSC_FACET_DEF(int)
PXSC_FACET_DEF(unsigned int)
PXSC_FACET_DEF(long long)
PXSC_FACET_DEF(unsigned long long)
PXSC_FACET_DEF(double)
#undef PXSC_FACET_DEF

Boolean pxscCheckLength(int length, const xuc8* inputVal) {
  // A negative length never matches; with length 3, "abc" passes and NULL (counted 0) fails.
  size_t n = inputVal == nullptr ? 0 : strlen(cstr(inputVal));
  return facet("pxscCheckLength", length >= 0 && n == static_cast<size_t>(length));
}

Boolean pxscCheckMinLength(int length, const xuc8* inputVal) {
  size_t n = inputVal == nullptr ? 0 : strlen(cstr(inputVal));
  // A length of zero or below makes MinLength pass for every input.
  return facet("pxscCheckMinLength", length <= 0 || n >= static_cast<size_t>(length));
}

Boolean pxscCheckMaxLength(int length, const xuc8* inputVal) {
  size_t n = inputVal == nullptr ? 0 : strlen(cstr(inputVal));
  // A negative maximum makes MaxLength fail for every input; NULL passes any maximum of 0 or more.
  return facet("pxscCheckMaxLength", length >= 0 && n <= static_cast<size_t>(length));
}
