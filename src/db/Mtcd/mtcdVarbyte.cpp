// The VARBYTE data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slot functions are in
// mtcdLobSlots.cpp (mtcdExtended.h).
#include "mtcd.h"
#include "mtd.h"
#include "mtcdExtended.h"

namespace {

const mtdNameNode sNames[2] = {
    {&sNames[1], 7, "VARBYTE"},
    {nullptr, 3, "RAW"}};

mtcColumn sColumn;

// NULL: length 0.
alignas(2) const acp_uint8_t sNull[4] = {0};

}  // namespace

mtdModule mtcdVarbyte = {
    sNames,
    &sColumn,
    20003,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    2,  // align
    0x07310050,  // flag
    32000,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    sNull,
    mtdInitializeFor<&mtcdVarbyte>,  // initialize
    mtdVarbyteEstimate,  // estimate
    mtdVarbyteValue,  // value
    mtdVarbyteActualSize,  // actualSize
    mtdVarbyteGetPrecision,  // getPrecision
    mtdVarbyteNull,  // null
    mtdVarbyteHash,  // hash
    mtdVarbyteIsNull,  // isNull
    mtdIsTrueNA,  // isTrue
    mtdVarbyteLogicalComp,  // logicalComp
    {mtdVarbyteMtdMtdKeyAscComp, mtdVarbyteMtdMtdKeyDescComp, mtdVarbyteStoredMtdKeyAscComp, mtdVarbyteStoredMtdKeyDescComp,
     mtdVarbyteStoredStoredKeyAscComp, mtdVarbyteStoredStoredKeyDescComp},  // keyCompare
    mtdVarbyteCanonize,  // canonize
    mtdVarbyteEndian,  // endian
    mtdVarbyteValidate,  // validate
    mtdSelectivityNA,  // selectivity
    mtdEncodeNA,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdValueFromOracleDefault,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdVarbyteStoredValue2MtdValue,  // storedValue2MtdValue
    mtdVarbyteNullValueSize,  // nullValueSize
    mtdVarbyteHeaderSize,  // headerSize
};
