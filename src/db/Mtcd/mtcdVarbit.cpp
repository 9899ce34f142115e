// The VARBIT data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slots are in
// mtcdBitByteSlots.cpp.
#include "mtcd.h"
#include "mtcdBitByteSlots.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 6, "VARBIT"}};

mtcColumn sColumn;

// NULL: bit count 0.
alignas(4) const acp_uint8_t sNull[8] = {0};

}  // namespace

mtdModule mtcdVarbit = {
    sNames,
    &sColumn,
    -100,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    4,  // align
    0x0F310051,  // flag
    128000,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    sNull,
    mtdInitializeFor<&mtcdVarbit>,  // initialize
    mtdVarbitEstimate,  // estimate
    mtdVarbitValue,  // value
    mtdVarbitActualSize,  // actualSize
    mtdVarbitGetPrecision,  // getPrecision
    mtdVarbitNull,  // null
    mtdVarbitHash,  // hash
    mtdVarbitIsNull,  // isNull
    mtdIsTrueNA,  // isTrue
    mtdVarbitLogicalComp,  // logicalComp
    {mtdVarbitMtdMtdKeyAscComp, mtdVarbitMtdMtdKeyDescComp, mtdVarbitStoredMtdKeyAscComp, mtdVarbitStoredMtdKeyDescComp,
     mtdVarbitStoredStoredKeyAscComp, mtdVarbitStoredStoredKeyDescComp},  // keyCompare
    mtdVarbitCanonize,  // canonize
    mtdVarbitEndian,  // endian
    mtdVarbitValidate,  // validate
    mtdSelectivityNA,  // selectivity
    mtdEncodeNA,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdValueFromOracleDefault,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdVarbitStoredValue2MtdValue,  // storedValue2MtdValue
    mtdVarbitNullValueSize,  // nullValueSize
    mtdVarbitHeaderSize,  // headerSize
};
