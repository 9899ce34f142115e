// The BIT data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slots are in
// mtcdBitByteSlots.cpp.
#include "mtcd.h"
#include "mtcdBitByteSlots.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 3, "BIT"}};

mtcColumn sColumn;

// NULL: bit count 0.
alignas(4) const acp_uint8_t sNull[8] = {0};

}  // namespace

mtdModule mtcdBit = {
    sNames,
    &sColumn,
    -7,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    4,  // align
    0x0F310161,  // flag
    128000,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    sNull,
    mtdInitializeFor<&mtcdBit>,  // initialize
    mtdBitEstimate,  // estimate
    mtdBitValue,  // value
    mtdBitActualSize,  // actualSize
    mtdBitGetPrecision,  // getPrecision
    mtdBitNull,  // null
    mtdBitHash,  // hash
    mtdBitIsNull,  // isNull
    mtdIsTrueNA,  // isTrue
    mtdBitLogicalComp,  // logicalComp
    {mtdBitMtdMtdKeyAscComp, mtdBitMtdMtdKeyDescComp, mtdBitStoredMtdKeyAscComp, mtdBitStoredMtdKeyDescComp,
     mtdBitStoredStoredKeyAscComp, mtdBitStoredStoredKeyDescComp},  // keyCompare
    mtdBitCanonize,  // canonize
    mtdBitEndian,  // endian
    mtdBitValidate,  // validate
    mtdSelectivityNA,  // selectivity
    mtdEncodeNA,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdValueFromOracleDefault,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdBitStoredValue2MtdValue,  // storedValue2MtdValue
    mtdBitNullValueSize,  // nullValueSize
    mtdBitHeaderSize,  // headerSize
};
