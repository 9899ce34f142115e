// The BYTE data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slot functions belong to
// the code of its type; until they are in place those slots are empty.
#include "mtcd.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 4, "BYTE"}};

mtcColumn sColumn;

// NULL: length 0.
alignas(2) const acp_uint8_t sNull[4] = {0};

}  // namespace

mtdModule mtcdByte = {
    sNames,
    &sColumn,
    20001,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    2,  // align
    0x07310160,  // flag
    32000,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    sNull,
    mtdInitializeFor<&mtcdByte>,  // initialize
    nullptr,  // estimate
    nullptr,  // value
    nullptr,  // actualSize
    nullptr,  // getPrecision
    nullptr,  // null
    nullptr,  // hash
    nullptr,  // isNull
    mtdIsTrueNA,  // isTrue
    nullptr,  // logicalComp
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},  // keyCompare
    nullptr,  // canonize
    nullptr,  // endian
    nullptr,  // validate
    mtdSelectivityNA,  // selectivity
    mtdEncodeNA,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdValueFromOracleDefault,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    nullptr,  // storedValue2MtdValue
    nullptr,  // nullValueSize
    nullptr,  // headerSize
};
