// The FLOAT data-type module: NUMERIC images with a precision in
// significant decimal digits and no scale; canonize rounds to that many
// digits, half away from zero.
#include "mtcd.h"
#include "mtdNumericBase.h"

namespace {

// The single name node ends its chain with nullptr, so FLOAT is the only name under which the
// module is found.
const mtdNameNode sNames[1] = {{nullptr, 5, "FLOAT"}};
mtcColumn sColumn;

// Traits handed to the mtdNumeric templates: an argument count of 1 and the module this file
// defines.
struct sFloat {
  static constexpr acp_uint32_t kArguments = 1;
  static mtdModule* sModule() { return &mtcdFloat; }
};

// With no arguments the type becomes FLOAT(MTD_NUMERIC_PRECISION_MAXIMUM). More than one argument
// fails with mtErrInvalidScale. The scale is ignored throughout.
ACI_RC sEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,
                 acp_sint32_t* aScale) {
  (void)aScale;
  if (*aArguments == 0) {
    *aArguments = 1;
    *aPrecision = MTD_NUMERIC_PRECISION_MAXIMUM;
  }
  if (*aArguments > 1) {
    return mtdNumeric::sFail(mtErrInvalidScale);
  }
  // Both sides are cast to unsigned, so a negative precision such as -1 becomes 4294967295 and
  // fails with mtErrInvalidPrecision.
  if (static_cast<acp_uint32_t>(*aPrecision) > static_cast<acp_uint32_t>(MTD_NUMERIC_PRECISION_MAXIMUM)) {
    return mtdNumeric::sFail(mtErrInvalidPrecision);
  }
  *aColumnSize = mtdNumeric::sColumnSize(*aPrecision);
  return ACI_SUCCESS;
}

ACI_RC sCanonize(const mtcColumn* aCanon, void** aCanonized, mtcEncryptInfo* aCanonInfo, const mtcColumn* aColumn,
                 void* aValue, mtcEncryptInfo* aColumnInfo, mtcTemplate* aTemplate) {
  (void)aCanonInfo;
  (void)aColumn;
  (void)aColumnInfo;
  (void)aTemplate;
  // Only the canonical column's precision matters; the source column, encryption info and template
  // are unused.
  return mtdFloatRound(aCanonized, aValue, aCanon->precision);
}

}  // namespace

// A value that already fits is not copied: *aCanonized is set to aValue itself. Otherwise the
// rounded image is joined into the buffer *aCanonized already points to, so the caller must supply
// writable storage there.
ACI_RC mtdFloatRound(void** aCanonized, void* aValue, acp_sint32_t aPrecision) {
  const mtdNumericType* v = static_cast<const mtdNumericType*>(aValue);
  mtcNumericParts sParts;
  // A precision below 1 has no rounding defined: the value stays as it is.
  if (v->length <= 1 || aPrecision < 1) {
    *aCanonized = aValue;
    return ACI_SUCCESS;
  }
  if (mtcNumericSplit(v, &sParts) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  if (mtdNumeric::sSignificantDigits(sParts) <= aPrecision) {
    *aCanonized = aValue;
    return ACI_SUCCESS;
  }
  // Decimal digits of the magnitude, two per byte; the first significant
  // one is at index sLead.
  acp_uint8_t dd[2 * MTD_NUMERIC_MANTISSA_MAXIMUM + 1] = {};
  // Each mantissa byte holds two decimal digits, split by /10 and %10; for example, 47 becomes 4
  // and 7.
  for (acp_uint32_t i = 0; i < sParts.count; i++) {
    dd[2 * i] = sParts.digits[i] / 10;
    dd[2 * i + 1] = sParts.digits[i] % 10;
  }
  // A first byte below 10 has a zero high digit. For example, bytes {5, 12} give digits 0,5,1,2
  // and sLead 1.
  const acp_uint32_t sLead = sParts.digits[0] < 10 ? 1 : 0;
  const acp_uint32_t sKeep = sLead + static_cast<acp_uint32_t>(aPrecision);  // digits kept: [0, sKeep)
  // Only the first dropped digit decides. The magnitude is rounded up whatever the sign, which is
  // what makes ties round away from zero.
  const bool sUp = dd[sKeep] >= 5;
  for (acp_uint32_t k = sKeep; k < 2 * sParts.count; k++) {
    dd[k] = 0;
  }
  acp_sint64_t sExponent = sParts.exponent;
  // This is the number of bytes that cover the kept digits; for example, sKeep 3 needs 2 bytes.
  acp_uint32_t sCount = (sKeep + 1) / 2;
  acp_uint8_t sDigits[MTD_NUMERIC_MANTISSA_MAXIMUM];
  bool sCarryOut = false;
  if (sUp) {
    acp_sint32_t k = static_cast<acp_sint32_t>(sKeep) - 1;
    // Trailing nines turn to 0 and the first other digit goes up by one. Take {99, 97} at
    // precision 3: sKeep is 3 and the dropped digit is 7, so 9,9,9 all carry out, giving a single
    // byte 1 and the exponent plus one.
    while (k >= 0 && dd[k] == 9) {
      dd[k] = 0;
      k--;
    }
    if (k < 0) {
      sCarryOut = true;
    } else {
      dd[k]++;
    }
  }
  if (sCarryOut) {
    sDigits[0] = 1;
    sCount = 1;
    sExponent++;
  } else {
    for (acp_uint32_t i = 0; i < sCount; i++) {
      sDigits[i] = static_cast<acp_uint8_t>(dd[2 * i] * 10 + dd[2 * i + 1]);
    }
    // Zero bytes at the end are trimmed but one byte is always kept; for example, {10, 0} becomes
    // {10}.
    while (sCount > 1 && sDigits[sCount - 1] == 0) {
      sCount--;
    }
  }
  return mtcNumericJoin(static_cast<mtdNumericType*>(*aCanonized), sParts.negative, sExponent, sDigits, sCount);
}

// Literal parsing is the shared numeric code instantiated with the FLOAT traits.
ACI_RC mtdFloatValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                     acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult) {
  return mtdNumeric::sValue<sFloat>(aTemplate, aColumn, aValue, aValueOffset, aValueSize, aToken, aTokenLength,
                                    aResult);
}

ACI_RC mtdFloatValueFromOracle(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset, acp_uint32_t aValueSize,
                               const void* aOracleValue, acp_sint32_t aOracleLength, ACI_RC* aResult) {
  return mtdNumeric::sValueFromOracle<sFloat>(aColumn, aValue, aValueOffset, aValueSize, aOracleValue, aOracleLength,
                                              aResult);
}

// Selectivity is computed by the shared numeric template over the four bounds.
acp_double_t mtdSelectivityFloat(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin) {
  return mtdNumeric::sSelectivity<sFloat>(aColumnMax, aColumnMin, aValueMax, aValueMin);
}

// MTD_NUMERIC_SLOTS supplies the remaining slots, with mtcdNumericNull as the NULL image.
mtdModule mtcdFloat = {sNames, &sColumn, MTD_FLOAT_ID, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 1, 0x02A93562, 38, 0, 0,
                       mtcdNumericNull,
                       MTD_NUMERIC_SLOTS(sFloat, &mtcdFloat, sEstimate, mtdFloatValue, sCanonize,
                                         mtdSelectivityFloat, mtdFloatValueFromOracle)};
