// The EVARCHAR data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slot functions belong to
// the code of the extended character and byte types; until they are in place those slots are empty.
#include "mtcd.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 8, "EVARCHAR"}};

mtcColumn sColumn;

// NULL: 6 zero bytes.
alignas(2) const acp_uint8_t sNull[8] = {0};

}  // namespace

mtdModule mtcdEvarchar = {
    sNames,
    &sColumn,
    61,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    2,  // align
    0x1F350061,  // flag
    10000,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    sNull,
    mtdInitializeFor<&mtcdEvarchar>,  // initialize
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
    nullptr,  // canonize
    nullptr,  // endian
    nullptr,  // validate
    mtdSelectivityDefault,  // selectivity
    mtdEncodeNA,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdValueFromOracleDefault,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    nullptr,  // storedValue2MtdValue
    nullptr,  // nullValueSize
    nullptr,  // headerSize
};
