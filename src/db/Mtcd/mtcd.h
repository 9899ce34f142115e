// The client's data-type module records, one per SQL type, in registry
// order, and their constant NULL images. Header values and slots are
// described with each record's source file (mtcd<Type>.cpp).
#ifndef MTCD_H
#define MTCD_H

#include "mtdTypes.h"

extern mtdModule mtcdBigint;
extern mtdModule mtcdBit;
extern mtdModule mtcdVarbit;
extern mtdModule mtcdBlob;
extern mtdModule mtcdBoolean;
extern mtdModule mtcdChar;
extern mtdModule mtcdDate;
extern mtdModule mtcdDouble;
extern mtdModule mtcdFloat;
extern mtdModule mtcdInteger;
extern mtdModule mtcdInterval;
extern mtdModule mtcdList;
extern mtdModule mtcdNull;
extern mtdModule mtcdNumber;
extern mtdModule mtcdNumeric;
extern mtdModule mtcdReal;
extern mtdModule mtcdSmallint;
extern mtdModule mtcdVarchar;
extern mtdModule mtcdByte;
extern mtdModule mtcdNibble;
extern mtdModule mtcdClob;
extern mtdModule mtcdBinary;
extern mtdModule mtcdNchar;
extern mtdModule mtcdNvarchar;
extern mtdModule mtcdEchar;
extern mtdModule mtcdEvarchar;
extern mtdModule mtcdVarbyte;

// NULL images (host byte order).
extern const acp_sint16_t mtdSmallintNull;   // 0x8000
extern const acp_sint32_t mtdIntegerNull;    // 0x80000000
extern const acp_sint64_t mtdBigintNull;     // 0x8000000000000000
extern const acp_uint32_t mtcdRealNull;      // bits 0x7FFFFFFF
extern const acp_uint64_t mtcdDoubleNull;    // bits 0x7FFFFFFFFFFFFFFF
extern const acp_uint8_t mtcdNcharNull[4];   // NCHAR and NVARCHAR: length 0

// DOUBLE selectivity over four binary64 images (the CHAR estimator maps its
// texts to doubles and asks this one).
acp_double_t mtdSelectivityDouble(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin);

// BIGINT partial keys: unsigned 64-bit keys that order the values ascending
// or descending with NULL (0xFFFFFFFFFFFFFFFF) last. The column is not used.
void mtcdPartialKeyAscending(acp_uint64_t* aPartialKey, const mtcColumn* aColumn, const void* aRow,
                             acp_uint32_t aFlag);
void mtdPartialKeyDescending(acp_uint64_t* aPartialKey, const mtcColumn* aColumn, const void* aRow,
                             acp_uint32_t aFlag);

// CHAR and VARCHAR NULL image (length 0).
extern const acp_uint8_t mtcdCharNull[4];

// CHAR selectivity: the four texts are mapped to doubles (decimal digits in
// base 10, hexadecimal digits of one letter case in base 16, anything else
// by its first eight bytes) and estimated as DOUBLE values; a NULL gives 1/3.
acp_double_t mtdSelectivityChar(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin);
// The first 15 digits of a text in aBase (2..16), scaled as if zero digits
// filled it to 15; 0.0 for an empty text, a bad base or a bad digit.
acp_double_t mtdDigitsToDouble(const acp_uint8_t* aText, acp_uint32_t aLength, acp_uint32_t aBase);

// NUMERIC and FLOAT NULL image (length 0).
extern const acp_uint8_t mtcdNumericNull[1];

// FLOAT's literal and foreign-database slots, which NUMBER shares.
ACI_RC mtdFloatValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                     acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult);
ACI_RC mtdFloatValueFromOracle(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset, acp_uint32_t aValueSize,
                               const void* aOracleValue, acp_sint32_t aOracleLength, ACI_RC* aResult);
// FLOAT and NUMERIC selectivity: the spans (through their exact text) as a
// ratio capped at 1; 1/3 for a NULL or a column span that cannot be read.
acp_double_t mtdSelectivityFloat(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin);
acp_double_t mtdSelectivityNumeric(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin);

#endif  // MTCD_H
