// The NVARCHAR data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slot functions belong to
// the code of its type; until they are in place those slots are empty.
#include "mtcd.h"
#include "mtd.h"
#include "mtdEncode.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 8, "NVARCHAR"}};

mtcColumn sColumn;

}  // namespace

mtdModule mtcdNvarchar = {
    sNames,
    &sColumn,
    -9,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    2,  // align
    0x07350051,  // flag
    32000,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    mtcdNcharNull,
    mtdInitializeFor<&mtcdNvarchar>,  // initialize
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
    mtdSelectivityDefault,  // selectivity
    mtdEncodeCharDefault,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    nullptr,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    nullptr,  // storedValue2MtdValue
    nullptr,  // nullValueSize
    nullptr,  // headerSize
};
