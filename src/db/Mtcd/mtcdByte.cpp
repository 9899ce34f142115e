// The BYTE data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slots are in
// mtcdBitByteSlots.cpp.
#include "mtcd.h"
#include "mtcdBitByteSlots.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 4, "BYTE"}};

mtcColumn sColumn;

// NULL: length 0.
alignas(2) const acp_uint8_t sNull[4] = {0};

}  // namespace

mtdModule mtcdByte = {
    sNames,
    &sColumn,
    20001,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    2,  // align
    0x07310160,  // flag
    32000,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    sNull,
    mtdInitializeFor<&mtcdByte>,  // initialize
    mtdByteEstimate,  // estimate
    mtdByteValue,  // value
    mtdByteActualSize,  // actualSize
    mtdByteGetPrecision,  // getPrecision
    mtdByteNull,  // null
    mtdByteHash,  // hash
    mtdByteIsNull,  // isNull
    mtdIsTrueNA,  // isTrue
    mtdByteLogicalComp,  // logicalComp
    {mtdByteMtdMtdKeyAscComp, mtdByteMtdMtdKeyDescComp, mtdByteStoredMtdKeyAscComp, mtdByteStoredMtdKeyDescComp,
     mtdByteStoredStoredKeyAscComp, mtdByteStoredStoredKeyDescComp},  // keyCompare
    mtdByteCanonize,  // canonize
    mtdByteEndian,  // endian
    mtdByteValidate,  // validate
    mtdSelectivityNA,  // selectivity
    mtdEncodeNA,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdValueFromOracleDefault,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdByteStoredValue2MtdValue,  // storedValue2MtdValue
    mtdByteNullValueSize,  // nullValueSize
    mtdByteHeaderSize,  // headerSize
};
