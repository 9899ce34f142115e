// The BINARY data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slots are in
// mtcdBitByteSlots.cpp.
#include "mtcd.h"
#include "mtcdBitByteSlots.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 6, "BINARY"}};

mtcColumn sColumn;

// NULL: 12 zero bytes.
alignas(8) const acp_uint8_t sNull[16] = {0};

}  // namespace

mtdModule mtcdBinary = {
    sNames,
    &sColumn,
    -2,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    8,  // align
    0x01010110,  // flag
    2147483647,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    sNull,
    mtdInitializeFor<&mtcdBinary>,  // initialize
    mtdBinaryEstimate,  // estimate
    mtdBinaryValue,  // value
    mtdBinaryActualSize,  // actualSize
    mtdBinaryGetPrecision,  // getPrecision
    mtdBinaryNull,  // null
    mtdBinaryHash,  // hash
    mtdBinaryIsNull,  // isNull
    mtdIsTrueNA,  // isTrue
    nullptr,  // logicalComp
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},  // keyCompare
    mtdCanonizeDefault,  // canonize
    mtdBinaryEndian,  // endian
    mtdBinaryValidate,  // validate
    mtdSelectivityNA,  // selectivity
    mtdEncodeNA,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdValueFromOracleDefault,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdBinaryStoredValue2MtdValue,  // storedValue2MtdValue
    mtdNullValueSizeNA,  // nullValueSize
    mtdBinaryHeaderSize,  // headerSize
};
