// The DOUBLE data-type module: IEEE 754 binary64 images. Every pattern with
// all exponent bits set (infinities and NaNs) is NULL; 0x7FFFFFFFFFFFFFFF
// is written.
#include "mtcd.h"
#include "mtdFixedNumber.h"

// The NULL image written by this module: every exponent bit is set, so sIsNull below reports it as
// null, as it does for every infinity and NaN.
const acp_uint64_t mtcdDoubleNull = 0x7FFFFFFFFFFFFFFFULL;

namespace {

const mtdNameNode sNames[1] = {{nullptr, 6, "DOUBLE"}};
mtcColumn sColumn;

struct sDouble {
  typedef acp_double_t Image;
  static constexpr bool kFloating = true;
  static constexpr acp_double_t kFlush = 2.2250738585072014e-307;
  static const Image sNull;
  static mtdModule* sModule() { return &mtcdDouble; }
  static bool sIsNull(Image v) {
    acp_uint64_t b;
    memcpy(&b, &v, sizeof(b));
    // Only the exponent field is tested, so sign and fraction bits do not matter: +Inf, -Inf and
    // every NaN pattern count as null.
    return (b & 0x7FF0000000000000ULL) == 0x7FF0000000000000ULL;
  }
  static acp_sint32_t sAppend(acp_char_t* aText, acp_uint32_t aSize, Image v) {
    // Because -0.0 == 0 holds, negative zero is printed as 0, never as -0.
    return aciVaAppendFormat(aText, aSize, "%.15G", v == 0 ? 0.0 : v);
  }
};
// sNull takes the exact bits of mtcdDoubleNull by memcpy, so the double and the integer image stay
// bit for bit identical.
const acp_double_t sDouble::sNull = [] {
  acp_double_t d;
  memcpy(&d, &mtcdDoubleNull, sizeof(d));
  return d;
}();

}  // namespace

acp_double_t mtdSelectivityDouble(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin) {
  return mtdFixed::sSelectivity<sDouble>(aColumnMax, aColumnMin, aValueMax, aValueMin);
}

mtdModule mtcdDouble = {sNames, &sColumn, MTD_DOUBLE_ID, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 8, 0x00A82542, 15, 0, 0,
                        &mtcdDoubleNull, MTD_FIXED_NUMBER_SLOTS(sDouble, mtdSelectivityDouble)};
