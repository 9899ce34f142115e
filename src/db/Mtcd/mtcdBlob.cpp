// The BLOB data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slots are in
// mtcdBitByteSlots.cpp.
#include "mtcd.h"
#include "mtcdBitByteSlots.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 4, "BLOB"}};

mtcColumn sColumn;

// NULL: 8 zero bytes.
alignas(4) const acp_uint8_t sNull[8] = {0};

}  // namespace

mtdModule mtcdBlob = {
    sNames,
    &sColumn,
    30,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    4,  // align
    0x07000250,  // flag
    2147483647,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    sNull,
    mtdInitializeFor<&mtcdBlob>,  // initialize
    mtdBlobEstimate,  // estimate
    mtdBlobValue,  // value
    mtdBlobActualSize,  // actualSize
    mtdGetPrecisionNA,  // getPrecision
    mtdBlobNull,  // null
    mtdBlobHash,  // hash
    mtdBlobIsNull,  // isNull
    mtdIsTrueNA,  // isTrue
    nullptr,  // logicalComp
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},  // keyCompare
    mtdCanonizeDefault,  // canonize
    mtdBlobEndian,  // endian
    mtdBlobValidate,  // validate
    mtdSelectivityNA,  // selectivity
    mtdEncodeNA,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdValueFromOracleDefault,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdBlobStoredValue2MtdValue,  // storedValue2MtdValue
    mtdBlobNullValueSize,  // nullValueSize
    mtdBlobHeaderSize,  // headerSize
};
