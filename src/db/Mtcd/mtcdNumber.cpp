// The NUMBER data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slot functions belong to
// the code of its type; until they are in place those slots are empty.
#include "mtcd.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 6, "NUMBER"}};

mtcColumn sColumn;

}  // namespace

mtdModule mtcdNumber = {
    sNames,
    &sColumn,
    10002,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    0,  // align
    0x02AA0040,  // flag
    38,  // maxPrecision
    -84,  // minScale
    128,  // maxScale
    nullptr,
    mtdInitializeFor<&mtcdNumber>,  // initialize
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
    nullptr,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    nullptr,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdStoredValue2MtdValueNA,  // storedValue2MtdValue
    mtdNullValueSizeNA,  // nullValueSize
    mtdHeaderSizeNA,  // headerSize
};
