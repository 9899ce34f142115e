// Exact reference values for the NUMERIC tests (GMP rationals): image to
// rational, decimal text to rational, powers of 100, cutting and rounding at
// a unit, and readable image dumps.
#ifndef MTCC_NUMERIC_ORACLE_H
#define MTCC_NUMERIC_ORACLE_H

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mtcNumeric.h"

namespace mtcOracle {

// An image as bytes (length byte first).
typedef std::vector<acp_uint8_t> Image;

inline Image sImage(const mtdNumericType* v) {
  const acp_uint8_t* p = reinterpret_cast<const acp_uint8_t*>(v);
  return Image(p, p + 1 + v->length);
}

inline const mtdNumericType* sNum(const Image& i) { return reinterpret_cast<const mtdNumericType*>(i.data()); }

// The image of a literal (20 digits); the test fails when it is refused.
inline Image sParseLiteral(const std::string& t) {
  acp_uint8_t buf[32];
  if (mtcMakeNumeric(reinterpret_cast<mtdNumericType*>(buf), 20, reinterpret_cast<const acp_uint8_t*>(t.data()),
                     static_cast<acp_uint32_t>(t.size())) != ACI_SUCCESS) {
    ADD_FAILURE() << "literal refused: " << t;
    return Image{0};
  }
  return sImage(reinterpret_cast<mtdNumericType*>(buf));
}

inline std::string sDump(const Image& i) {
  std::string s = "{";
  for (size_t k = 0; k < i.size(); k++) {
    s += (k ? ", " : "") + std::to_string(i[k]);
  }
  return s + "}";
}

// 100^e as a rational (e may be negative).
inline mpq_class sPow100(long e) {
  mpz_class z;
  mpz_ui_pow_ui(z.get_mpz_t(), 100, static_cast<unsigned long>(e < 0 ? -e : e));
  return e < 0 ? mpq_class(1, 1) / mpq_class(z) : mpq_class(z);
}

inline mpq_class sPow10(long e) {
  mpz_class z;
  mpz_ui_pow_ui(z.get_mpz_t(), 10, static_cast<unsigned long>(e < 0 ? -e : e));
  return e < 0 ? mpq_class(1, 1) / mpq_class(z) : mpq_class(z);
}

// The value of a non-NULL image.
inline mpq_class sValueOf(const mtdNumericType* v) {
  if (v->length <= 1) {
    return 0;
  }
  const bool neg = (v->signExponent & 0x80) == 0;
  const long E = neg ? 64 - v->signExponent : (v->signExponent & 0x7F) - 64;
  mpq_class r = 0;
  for (int i = 0; i < v->length - 1; i++) {
    const int d = neg ? 99 - v->mantissa[i] : v->mantissa[i];
    r += mpq_class(d) * sPow100(E - 1 - i);
  }
  r.canonicalize();
  return neg ? mpq_class(-r) : r;
}

// The exact value of a decimal text "[-]digits[.digits][e[-]digits]".
inline mpq_class sValueOfText(const std::string& t) {
  size_t i = 0;
  bool neg = false;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) i++;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
  mpz_class digits = 0;
  long scale = 0;
  bool frac = false;
  for (; i < t.size() && (isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.'); i++) {
    if (t[i] == '.') {
      frac = true;
      continue;
    }
    digits = digits * 10 + (t[i] - '0');
    if (frac) scale++;
  }
  long ex = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) ex = std::stol(t.substr(i + 1));
  mpq_class r = mpq_class(digits) * sPow10(ex - scale);
  r.canonicalize();
  return neg ? mpq_class(-r) : r;
}

// Cut toward zero to a multiple of aUnit.
inline mpq_class sCut(const mpq_class& v, const mpq_class& aUnit) {
  mpq_class q = abs(v) / aUnit;
  mpz_class z = q.get_num() / q.get_den();
  mpq_class r = mpq_class(z) * aUnit;
  return v < 0 ? mpq_class(-r) : r;
}

// Rounded half away from zero to a multiple of aUnit.
inline mpq_class sRound(const mpq_class& v, const mpq_class& aUnit) {
  mpq_class q = abs(v) / aUnit + mpq_class(1, 2);
  mpz_class z = q.get_num() / q.get_den();
  mpq_class r = mpq_class(z) * aUnit;
  return v < 0 ? mpq_class(-r) : r;
}

// The base-100 exponent E of a non-zero value: 100^(E-1) <= |v| < 100^E.
inline long sExponentOf(const mpq_class& v) {
  if (v == 0) {
    return -1000;  // below every image exponent
  }
  mpq_class a = abs(v);
  long E = 0;
  while (a >= sPow100(E)) E++;
  while (a < sPow100(E - 1)) E--;
  return E;
}

}  // namespace mtcOracle

#endif  // MTCC_NUMERIC_ORACLE_H
