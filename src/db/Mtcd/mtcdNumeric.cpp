// The NUMERIC data-type module (also named DECIMAL): NUMERIC images with a
// precision and a scale; canonize rounds to the scale (or, for a column of
// one argument, to significant digits as FLOAT does).
#include "mtcd.h"
#include "mtdNumericBase.h"

// A single zero byte is the NULL image that the module below points to.
const acp_uint8_t mtcdNumericNull[1] = {0};

namespace {

// Two name nodes chained through their first member, so both NUMERIC and DECIMAL reach this
// module.
const mtdNameNode sNames[2] = {{&sNames[1], 7, "NUMERIC"}, {nullptr, 7, "DECIMAL"}};
mtcColumn sColumn;

// Parameter type for the shared mtdNumeric templates: it gives the argument count of 2 and the
// module they act on.
struct sNumeric {
  static constexpr acp_uint32_t kArguments = 2;
  static mtdModule* sModule() { return &mtcdNumeric; }
};

// Fills in omitted arguments before checking the range. NUMERIC becomes
// (MTD_NUMERIC_PRECISION_MAXIMUM, 0) and NUMERIC(10) becomes (10, 0). Either way *aArguments
// leaves as 2.
ACI_RC sEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,
                 acp_sint32_t* aScale) {
  if (*aArguments == 0) {
    *aArguments = 2;
    *aPrecision = MTD_NUMERIC_PRECISION_MAXIMUM;
    *aScale = 0;
  } else if (*aArguments == 1) {
    *aArguments = 2;
    *aScale = 0;
  }
  // The unsigned cast makes a negative precision wrap to a huge value, so -1 (4294967295) is
  // refused by the same test as a precision that is too large.
  if (static_cast<acp_uint32_t>(*aPrecision) > static_cast<acp_uint32_t>(MTD_NUMERIC_PRECISION_MAXIMUM)) {
    return mtdNumeric::sFail(mtErrInvalidPrecision);
  }
  // The scale must lie within mtdNumeric::kScaleMinimum and kScaleMaximum inclusive.
  if (*aScale < mtdNumeric::kScaleMinimum || *aScale > mtdNumeric::kScaleMaximum) {
    return mtdNumeric::sFail(mtErrInvalidScale);
  }
  *aColumnSize = mtdNumeric::sColumnSize(*aPrecision);
  return ACI_SUCCESS;
}

ACI_RC sValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
              acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult) {
  return mtdNumeric::sValue<sNumeric>(aTemplate, aColumn, aValue, aValueOffset, aValueSize, aToken, aTokenLength,
                                      aResult);
}

// A column whose flag carries exactly one argument rounds to significant digits through FLOAT's
// canonize. Any other count rounds to the column's precision and scale.
ACI_RC sCanonize(const mtcColumn* aCanon, void** aCanonized, mtcEncryptInfo* aCanonInfo, const mtcColumn* aColumn,
                 void* aValue, mtcEncryptInfo* aColumnInfo, mtcTemplate* aTemplate) {
  if ((aCanon->flag & MTC_COLUMN_ARGUMENT_COUNT_MASK) == 1) {
    return mtcdFloat.canonize(aCanon, aCanonized, aCanonInfo, aColumn, aValue, aColumnInfo, aTemplate);
  }
  acp_uint8_t sRounded = 0;
  // The rounded image is written into the buffer at *aCanonized, and sRounded reports whether
  // anything changed.
  if (mtcNumericCanonize(static_cast<const mtdNumericType*>(aValue), static_cast<mtdNumericType*>(*aCanonized),
                         aCanon->precision, aCanon->scale, &sRounded) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // When nothing was rounded, the caller gets the source value itself instead of the buffer copy.
  if (sRounded == 0) {
    *aCanonized = aValue;
  }
  return ACI_SUCCESS;
}

ACI_RC sValueFromOracle(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset, acp_uint32_t aValueSize,
                        const void* aOracleValue, acp_sint32_t aOracleLength, ACI_RC* aResult) {
  return mtdNumeric::sValueFromOracle<sNumeric>(aColumn, aValue, aValueOffset, aValueSize, aOracleValue,
                                                aOracleLength, aResult);
}

}  // namespace

acp_double_t mtdSelectivityNumeric(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin) {
  return mtdNumeric::sSelectivity<sNumeric>(aColumnMax, aColumnMin, aValueMax, aValueMin);
}

// Alignment 1 and maxPrecision 38 are set here, along with a scale range of -84 to 128.
mtdModule mtcdNumeric = {sNames, &sColumn, MTD_NUMERIC_ID, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 1, 0x02AA3562, 38, -84, 128,
                         mtcdNumericNull,
                         MTD_NUMERIC_SLOTS(sNumeric, &mtcdNumeric, sEstimate, sValue, sCanonize,
                                           mtdSelectivityNumeric, sValueFromOracle)};
