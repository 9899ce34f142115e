// The NULL data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slots are in
// mtcdMiscSlots.cpp.
#include "mtcd.h"
#include "mtcdMiscSlots.h"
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
    mtdNullEstimate,  // estimate
    mtdNullValue,  // value
    mtdNullActualSize,  // actualSize
    mtdGetPrecisionNA,  // getPrecision
    mtdNullNull,  // null
    mtdNullHash,  // hash
    mtdNullIsNull,  // isNull
    mtdIsTrueNA,  // isTrue
    mtdNullComp,  // logicalComp
    {mtdNullComp, mtdNullComp, mtdNullComp, mtdNullComp, mtdNullComp, mtdNullComp},  // keyCompare
    mtdCanonizeDefault,  // canonize
    mtdNullEndian,  // endian
    mtdNullValidate,  // validate
    mtdSelectivityNA,  // selectivity
    nullptr,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdValueFromOracleDefault,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdNullStoredValue2MtdValue,  // storedValue2MtdValue
    mtdNullValueSizeNA,  // nullValueSize
    mtdHeaderSizeDefault,  // headerSize
};
