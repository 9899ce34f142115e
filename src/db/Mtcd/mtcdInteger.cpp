// The INTEGER data-type module (also named INT): signed 32-bit images, NULL
// 0x80000000.
#include "mtcd.h"
#include "mtdFixedNumber.h"

// The most negative 32-bit value is the NULL image, so -2147483648 reads back as NULL.
// sInteger::sNull carries the same bits.
const acp_sint32_t mtdIntegerNull = static_cast<acp_sint32_t>(0x80000000U);

namespace {

// The first node links to the second, so the module answers to both INTEGER and INT.
const mtdNameNode sNames[2] = {{&sNames[1], 7, "INTEGER"}, {nullptr, 3, "INT"}};
mtcColumn sColumn;

// Traits for the mtdFixed templates: the image type, the null test and decimal text through "%d".
struct sInteger {
  typedef acp_sint32_t Image;
  static constexpr bool kFloating = false;
  static constexpr acp_uint64_t kLimit = 2147483647;
  static constexpr Image sNull = static_cast<Image>(0x80000000U);
  static mtdModule* sModule() { return &mtcdInteger; }
  static bool sIsNull(Image v) { return v == sNull; }
  static acp_sint32_t sAppend(acp_char_t* aText, acp_uint32_t aSize, Image v) {
    return aciVaAppendFormat(aText, aSize, "%d", v);
  }
};

acp_double_t mtdSelectivityInteger(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin) {
  return mtdFixed::sSelectivity<sInteger>(aColumnMax, aColumnMin, aValueMax, aValueMin);
}

}  // namespace

// The fixed-number slot set is built from the traits, and &mtdIntegerNull is the static NULL
// image.
mtdModule mtcdInteger = {sNames, &sColumn, MTD_INTEGER_ID, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 4, 0x00A81542, 10, 0, 0,
                         &mtdIntegerNull, MTD_FIXED_NUMBER_SLOTS(sInteger, mtdSelectivityInteger)};
