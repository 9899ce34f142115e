// The FLOAT data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slot functions belong to
// the code of its type; until they are in place those slots are empty.
#include "mtcd.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 5, "FLOAT"}};

mtcColumn sColumn;

// NULL: x.
const acp_uint8_t sNull[1] = {0};

}  // namespace

mtdModule mtcdFloat = {
    sNames,
    &sColumn,
    6,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    1,  // align
    0x02A93562,  // flag
    38,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    sNull,
    mtdInitializeFor<&mtcdFloat>,  // initialize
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
    nullptr,  // selectivity
    nullptr,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    nullptr,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    nullptr,  // storedValue2MtdValue
    nullptr,  // nullValueSize
    nullptr,  // headerSize
};
