// The NIBBLE data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slot functions belong to
// the code of its type; until they are in place those slots are empty.
#include "mtcd.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 6, "NIBBLE"}};

mtcColumn sColumn;

// NULL: count byte 0xFF.
const acp_uint8_t sNull[2] = {0xFF, 0};

}  // namespace

mtdModule mtcdNibble = {
    sNames,
    &sColumn,
    20002,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    1,  // align
    0x0B310050,  // flag
    254,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    sNull,
    mtdInitializeFor<&mtcdNibble>,  // initialize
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
