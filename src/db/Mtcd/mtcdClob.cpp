// The CLOB data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slot functions are in
// mtcdLobSlots.cpp (mtcdExtended.h).
#include "mtcd.h"
#include "mtd.h"
#include "mtcdExtended.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 4, "CLOB"}};

mtcColumn sColumn;

// NULL: 8 zero bytes.
alignas(4) const acp_uint8_t sNull[8] = {0};

}  // namespace

mtdModule mtcdClob = {
    sNames,
    &sColumn,
    40,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    4,  // align
    0x07140250,  // flag
    2147483647,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    sNull,
    mtdInitializeFor<&mtcdClob>,  // initialize
    mtdClobEstimate,  // estimate
    mtdClobValue,  // value
    mtdClobActualSize,  // actualSize
    mtdGetPrecisionNA,  // getPrecision
    mtdClobNull,  // null
    mtdClobHash,  // hash
    mtdClobIsNull,  // isNull
    mtdIsTrueNA,  // isTrue
    nullptr,  // logicalComp
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},  // keyCompare
    mtdCanonizeDefault,  // canonize
    mtdClobEndian,  // endian
    mtdClobValidate,  // validate
    mtdSelectivityNA,  // selectivity
    mtdEncodeNA,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdClobValueFromOracle,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdClobStoredValue2MtdValue,  // storedValue2MtdValue
    mtdClobNullValueSize,  // nullValueSize
    mtdClobHeaderSize,  // headerSize
};
