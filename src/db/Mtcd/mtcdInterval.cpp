// The INTERVAL data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slots are in
// mtcdMiscSlots.cpp.
#include "mtcd.h"
#include "mtcdMiscSlots.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 8, "INTERVAL"}};

mtcColumn sColumn;

// NULL: two 64-bit 0x8000000000000000.
alignas(8) const acp_uint64_t sNull[2] = {0x8000000000000000ULL, 0x8000000000000000ULL};

}  // namespace

mtdModule mtcdInterval = {
    sNames,
    &sColumn,
    10,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    8,  // align
    0x00000104,  // flag
    0,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    sNull,
    mtdInitializeFor<&mtcdInterval>,  // initialize
    mtdIntervalEstimate,  // estimate
    mtdIntervalValue,  // value
    mtdIntervalActualSize,  // actualSize
    mtdGetPrecisionNA,  // getPrecision
    mtdIntervalNull,  // null
    mtdIntervalHash,  // hash
    mtdIntervalIsNull,  // isNull
    mtdIsTrueNA,  // isTrue
    mtdIntervalLogicalComp,  // logicalComp
    {mtdIntervalMtdMtdKeyAscComp, mtdIntervalMtdMtdKeyDescComp, nullptr, nullptr, nullptr, nullptr},  // keyCompare
    mtdCanonizeDefault,  // canonize
    mtdIntervalEndian,  // endian
    mtdIntervalValidate,  // validate
    mtdSelectivityNA,  // selectivity
    nullptr,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdValueFromOracleDefault,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdIntervalStoredValue2MtdValue,  // storedValue2MtdValue
    mtdNullValueSizeNA,  // nullValueSize
    mtdHeaderSizeDefault,  // headerSize
};
