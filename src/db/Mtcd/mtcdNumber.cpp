// The NUMBER data-type module: a name only. It builds FLOAT values (FLOAT's
// literal and foreign-database slots) and checks them as NUMERIC; it has no
// image, column or NULL of its own.
#include "mtcd.h"
#include "mtd.h"
#include "mtdEncode.h"

namespace {

const mtdNameNode sNames[1] = {{nullptr, 6, "NUMBER"}};

ACI_RC sInitialize(acp_uint32_t aNo) { return mtdInitializeModule(&mtcdNumber, aNo); }

ACI_RC sValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {
  return mtcdNumeric.validate(aColumn, aValue, aValueSize);
}

}  // namespace

mtdModule mtcdNumber = {
    sNames, nullptr, MTD_NUMBER_ID, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0x02AA0040, 38, -84, 128, nullptr,
    // initialize, estimate, value, actualSize, getPrecision, null, hash, isNull, isTrue
    sInitialize, nullptr, mtdFloatValue, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    // logicalComp, keyCompare
    nullptr, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    // canonize, endian, validate, selectivity, encode, decode, compileFmt
    nullptr, nullptr, sValidate, mtdSelectivityNA, mtdEncodeNumericDefault, mtdDecodeDefault, mtdCompileFmtDefault,
    // valueFromOracle, makeColumnInfo, storedValue2MtdValue, nullValueSize, headerSize
    mtdFloatValueFromOracle, mtdMakeColumnInfoDefault, mtdStoredValue2MtdValueNA, mtdNullValueSizeNA,
    mtdHeaderSizeNA};
