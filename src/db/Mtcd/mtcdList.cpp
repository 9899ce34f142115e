// The LIST data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slot functions belong to
// the code of its type; until they are in place those slots are empty.
#include "mtcd.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 4, "LIST"}};

mtcColumn sColumn;

}  // namespace

mtdModule mtcdList = {
    sNames,
    &sColumn,
    10001,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    8,  // align
    0x00000100,  // flag
    0,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    nullptr,
    mtdInitializeFor<&mtcdList>,  // initialize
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
    nullptr,  // decode
    nullptr,  // compileFmt
    mtdValueFromOracleDefault,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdStoredValue2MtdValueNA,  // storedValue2MtdValue
    mtdNullValueSizeNA,  // nullValueSize
    mtdHeaderSizeNA,  // headerSize
};
