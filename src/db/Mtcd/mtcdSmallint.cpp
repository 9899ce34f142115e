// The SMALLINT data-type module: signed 16-bit images, NULL 0x8000.
#include "mtcd.h"
#include "mtdFixedNumber.h"

// 0x8000 is -32768, the lowest 16-bit value. This leaves 32767 as the bound in both directions,
// matching kLimit.
const acp_sint16_t mtdSmallintNull = static_cast<acp_sint16_t>(0x8000);

namespace {

const mtdNameNode sNames[1] = {{nullptr, 8, "SMALLINT"}};
mtcColumn sColumn;

struct sSmallint {
  typedef acp_sint16_t Image;
  static constexpr bool kFloating = false;
  static constexpr acp_uint64_t kLimit = 32767;
  static constexpr Image sNull = static_cast<Image>(0x8000);
  static mtdModule* sModule() { return &mtcdSmallint; }
  // Only the exact pattern 0x8000 is NULL. Every other 16-bit value is data.
  static bool sIsNull(Image v) { return v == sNull; }
  static acp_sint32_t sAppend(acp_char_t* aText, acp_uint32_t aSize, Image v) {
    // The image is widened to a 32-bit integer so it matches the %d conversion.
    return aciVaAppendFormat(aText, aSize, "%d", static_cast<acp_sint32_t>(v));
  }
};

acp_double_t mtdSelectivitySmallint(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin) {
  return mtdFixed::sSelectivity<sSmallint>(aColumnMax, aColumnMin, aValueMax, aValueMin);
}

}  // namespace

// Alignment 2 fits the 16-bit image, and maxPrecision 5 is the digit count of 32767.
mtdModule mtcdSmallint = {sNames, &sColumn, MTD_SMALLINT_ID, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 2, 0x00A81542, 5, 0, 0,
                          &mtdSmallintNull, MTD_FIXED_NUMBER_SLOTS(sSmallint, mtdSelectivitySmallint)};
