// The REAL data-type module: IEEE 754 binary32 images. Every pattern with
// all exponent bits set (infinities and NaNs) is NULL; 0x7FFFFFFF is
// written.
#include "mtcd.h"
#include "mtdFixedNumber.h"

// Exponent and mantissa bits all set. sIsNull below also accepts every other pattern with a full
// exponent.
const acp_uint32_t mtcdRealNull = 0x7FFFFFFFU;

namespace {

const mtdNameNode sNames[1] = {{nullptr, 4, "REAL"}};
mtcColumn sColumn;

struct sReal {
  typedef acp_float_t Image;
  static constexpr bool kFloating = true;
  static constexpr acp_double_t kFlush = 1.1754943508222875e-37;
  static const Image sNull;
  static mtdModule* sModule() { return &mtcdReal; }
  // memcpy reads the raw bits without breaking aliasing rules. The exponent mask 0x7F800000 alone
  // decides NULL, so +infinity (0x7F800000) is NULL too.
  static bool sIsNull(Image v) {
    acp_uint32_t b;
    memcpy(&b, &v, sizeof(b));
    return (b & 0x7F800000U) == 0x7F800000U;
  }
  static acp_sint32_t sAppend(acp_char_t* aText, acp_uint32_t aSize, Image v) {
    // -0.0f compares equal to 0, so it prints as "0" rather than "-0".
    return aciVaAppendFormat(aText, aSize, "%g", static_cast<acp_double_t>(v == 0 ? 0.0f : v));
  }
};
// Built with memcpy so that the float carries exactly the bit pattern of mtcdRealNull.
const acp_float_t sReal::sNull = [] {
  acp_float_t f;
  memcpy(&f, &mtcdRealNull, sizeof(f));
  return f;
}();

acp_double_t mtdSelectivityReal(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin) {
  return mtdFixed::sSelectivity<sReal>(aColumnMax, aColumnMin, aValueMax, aValueMin);
}

}  // namespace

mtdModule mtcdReal = {sNames, &sColumn, MTD_REAL_ID, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 4, 0x00A82542, 7, 0, 0,
                      &mtcdRealNull, MTD_FIXED_NUMBER_SLOTS(sReal, mtdSelectivityReal)};
