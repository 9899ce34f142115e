// The LIST data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slots are in
// mtcdMiscSlots.cpp.
#include "mtcd.h"
#include "mtcdMiscSlots.h"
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
    mtdInitializeList,  // initialize
    mtdListEstimate,  // estimate
    mtdListValue,  // value
    mtdListActualSize,  // actualSize
    mtdGetPrecisionNA,  // getPrecision
    mtdListNull,  // null
    mtdListHash,  // hash
    mtdListIsNull,  // isNull
    mtdIsTrueNA,  // isTrue
    nullptr,  // logicalComp
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},  // keyCompare
    mtdCanonizeDefault,  // canonize
    mtdListEndian,  // endian
    mtdListValidate,  // validate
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
