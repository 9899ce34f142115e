// The NULL data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slot functions belong to
// the code of its type; until they are in place those slots are empty.
#include "mtcd.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 4, "NULL"}};

mtcColumn sColumn;

// NULL: byte 0.
const acp_uint8_t sNull = 0;

}  // namespace

mtdModule mtcdNull = {
    sNames,
    &sColumn,
    0,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    1,  // align
    0x00000100,  // flag
    0,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    &sNull,
    mtdInitializeFor<&mtcdNull>,  // initialize
    nullptr,  // estimate
    nullptr,  // value
    nullptr,  // actualSize
    mtdGetPrecisionNA,  // getPrecision
    nullptr,  // null
    nullptr,  // hash
    nullptr,  // isNull
    mtdIsTrueNA,  // isTrue
    nullptr,  // logicalComp
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},  // keyCompare
    mtdCanonizeDefault,  // canonize
    nullptr,  // endian
    nullptr,  // validate
    mtdSelectivityNA,  // selectivity
    nullptr,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdValueFromOracleDefault,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    nullptr,  // storedValue2MtdValue
    mtdNullValueSizeNA,  // nullValueSize
    mtdHeaderSizeDefault,  // headerSize
};
