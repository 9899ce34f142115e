// The DATE data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slot functions belong to
// the code of its type; until they are in place those slots are empty.
#include "mtcd.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 4, "DATE"}};

mtcColumn sColumn;

// NULL: year -32768, other fields 0.
alignas(4) const acp_sint16_t sNull[4] = {-32768, 0, 0, 0};

}  // namespace

mtdModule mtcdDate = {
    sNames,
    &sColumn,
    9,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    4,  // align
    0x01600543,  // flag
    19,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    sNull,
    mtdInitializeFor<&mtcdDate>,  // initialize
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
    nullptr,  // selectivity
    nullptr,  // encode
    nullptr,  // decode
    nullptr,  // compileFmt
    nullptr,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    nullptr,  // storedValue2MtdValue
    nullptr,  // nullValueSize
    mtdHeaderSizeDefault,  // headerSize
};
