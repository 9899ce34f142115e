// The BOOLEAN data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slots are in
// mtcdMiscSlots.cpp.
#include "mtcd.h"
#include "mtcdMiscSlots.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 7, "BOOLEAN"}};

mtcColumn sColumn;

// NULL: byte 2.
const acp_uint8_t sNull = 2;

}  // namespace

mtdModule mtcdBoolean = {
    sNames,
    &sColumn,
    16,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    1,  // align
    0x00A80100,  // flag
    1,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    &sNull,
    mtdInitializeFor<&mtcdBoolean>,  // initialize
    mtdBooleanEstimate,  // estimate
    mtdBooleanValue,  // value
    mtdBooleanActualSize,  // actualSize
    mtdGetPrecisionNA,  // getPrecision
    mtdBooleanNull,  // null
    mtdBooleanHash,  // hash
    mtdBooleanIsNull,  // isNull
    mtdIsTrue,  // isTrue
    mtdBooleanMtdMtdKeyComp,  // logicalComp
    {mtdBooleanMtdMtdKeyComp, mtdBooleanMtdMtdKeyComp, nullptr, nullptr, nullptr, nullptr},  // keyCompare
    mtdCanonizeDefault,  // canonize
    mtdBooleanEndian,  // endian
    mtdBooleanValidate,  // validate
    mtdSelectivityNA,  // selectivity
    nullptr,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdValueFromOracleDefault,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdBooleanStoredValue2MtdValue,  // storedValue2MtdValue
    mtdBooleanNullValueSize,  // nullValueSize
    mtdBooleanHeaderSize,  // headerSize
};
