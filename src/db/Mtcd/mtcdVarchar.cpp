// The VARCHAR data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slot functions belong to
// the code of its type; until they are in place those slots are empty.
#include "mtcd.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[2] = {
    {&sNames[1], 7, "VARCHAR"},
    {nullptr, 8, "VARCHAR2"}};

mtcColumn sColumn;

// NULL: x.
alignas(2) const acp_uint8_t sNull[4] = {0};

}  // namespace

mtdModule mtcdVarchar = {
    sNames,
    &sColumn,
    12,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    2,  // align
    0x07350451,  // flag
    32000,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    sNull,
    mtdInitializeFor<&mtcdVarchar>,  // initialize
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
