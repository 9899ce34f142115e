// The BIGINT data-type module: signed 64-bit images, NULL
// 0x8000000000000000, and its order-preserving partial keys.
#include "mtcd.h"
#include "mtdFixedNumber.h"

// The lowest 64-bit pattern marks NULL, so a non-NULL BIGINT here ranges from -2^63+1 to 2^63-1.
const acp_sint64_t mtdBigintNull = static_cast<acp_sint64_t>(0x8000000000000000ULL);

namespace {

const mtdNameNode sNames[1] = {{nullptr, 6, "BIGINT"}};
mtcColumn sColumn;

// Traits record read by the mtdFixed templates and MTD_FIXED_NUMBER_SLOTS; sNull must stay equal
// to mtdBigintNull or NULL checks and partial keys disagree.
struct sBigint {
  typedef acp_sint64_t Image;
  static constexpr bool kFloating = false;
  static constexpr acp_uint64_t kLimit = 9223372036854775807ULL;
  static constexpr Image sNull = static_cast<Image>(0x8000000000000000ULL);
  static mtdModule* sModule() { return &mtcdBigint; }
  static bool sIsNull(Image v) { return v == sNull; }
  static acp_sint32_t sAppend(acp_char_t* aText, acp_uint32_t aSize, Image v) {
    return aciVaAppendFormat(aText, aSize, "%lld", static_cast<long long>(v));
  }
};

// Selectivity is the shared fixed-number estimator instantiated for BIGINT images.
acp_double_t mtdSelectivityBigint(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin) {
  return mtdFixed::sSelectivity<sBigint>(aColumnMax, aColumnMin, aValueMax, aValueMin);
}

}  // namespace

mtdModule mtcdBigint = {sNames, &sColumn, MTD_BIGINT_ID, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 8, 0x00A81542, 19, 0, 0,
                        &mtdBigintNull, MTD_FIXED_NUMBER_SLOTS(sBigint, mtdSelectivityBigint)};

// Adding 2^63-1 modulo 2^64 keeps the order: -2^63+1 maps to 0, 0 to 0x7FFFFFFFFFFFFFFF and 2^63-1
// to 0xFFFFFFFFFFFFFFFE, leaving the top key for NULL.
void mtcdPartialKeyAscending(acp_uint64_t* aPartialKey, const mtcColumn* aColumn, const void* aRow,
                             acp_uint32_t aFlag) {
  const acp_sint64_t v = mtdFixed::sRead<sBigint>(mtdValueForModule(aColumn, aRow, aFlag, &mtdBigintNull));
  *aPartialKey = v == mtdBigintNull ? 0xFFFFFFFFFFFFFFFFULL
                                    : static_cast<acp_uint64_t>(v) + 0x7FFFFFFFFFFFFFFFULL;
}

// Subtracting from 2^63-1 modulo 2^64 reverses the order: 2^63-1 maps to 0, -1 to
// 0x8000000000000000 and -2^63+1 to 0xFFFFFFFFFFFFFFFE, so NULL still sorts last.
void mtdPartialKeyDescending(acp_uint64_t* aPartialKey, const mtcColumn* aColumn, const void* aRow,
                             acp_uint32_t aFlag) {
  const acp_sint64_t v = mtdFixed::sRead<sBigint>(mtdValueForModule(aColumn, aRow, aFlag, &mtdBigintNull));
  *aPartialKey = v == mtdBigintNull ? 0xFFFFFFFFFFFFFFFFULL
                                    : 0x7FFFFFFFFFFFFFFFULL - static_cast<acp_uint64_t>(v);
}
