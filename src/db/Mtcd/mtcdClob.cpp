// The CLOB data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slot functions belong to
// the code of the extended character and byte types; until they are in place those slots are empty.
#include "mtcd.h"
#include "mtd.h"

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
    nullptr,  // estimate
    nullptr,  // value
    nullptr,  // actualSize
    mtdGetPrecisionNA,  // getPrecision
    nullptr,  // null
    nullptr,  // hash
    nullptr,  // isNull
    mtdIsTrueNA,  // isTrue
    nullptr,  // logicalComp
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},  // keyCompare
    mtdCanonizeDefault,  // canonize
    nullptr,  // endian
    nullptr,  // validate
    mtdSelectivityNA,  // selectivity
    mtdEncodeNA,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    nullptr,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    nullptr,  // storedValue2MtdValue
    nullptr,  // nullValueSize
    nullptr,  // headerSize
};
