// The ECHAR data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slot functions are in
// mtcdEcharSlots.cpp (mtcdExtended.h).
#include "mtcd.h"
#include "mtd.h"
#include "mtcdExtended.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 5, "ECHAR"}};

mtcColumn sColumn;

// NULL: 6 zero bytes.
alignas(2) const acp_uint8_t sNull[8] = {0};

}  // namespace

mtdModule mtcdEchar = {
    sNames,
    &sColumn,
    60,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    2,  // align
    0x1F350161,  // flag
    10000,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    sNull,
    mtdInitializeFor<&mtcdEchar>,  // initialize
    mtdEcharEstimate,  // estimate
    mtdEcharValue,  // value
    mtdEcharActualSize,  // actualSize
    mtdGetPrecisionNA,  // getPrecision
    mtdEcharNull,  // null
    mtdEcharHash,  // hash
    mtdEcharIsNull,  // isNull
    mtdIsTrueNA,  // isTrue
    mtdEcharLogicalComp,  // logicalComp
    {mtdEcharMtdMtdKeyAscComp, mtdEcharMtdMtdKeyDescComp, mtdEcharStoredMtdKeyAscComp, mtdEcharStoredMtdKeyDescComp,
     mtdEcharStoredStoredKeyAscComp, mtdEcharStoredStoredKeyDescComp},  // keyCompare
    mtdEcharCanonize,  // canonize
    mtdEcharEndian,  // endian
    mtdEcharValidate,  // validate
    mtdSelectivityDefault,  // selectivity
    mtdEncodeNA,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdValueFromOracleDefault,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdEcharStoredValue2MtdValue,  // storedValue2MtdValue
    mtdEcharNullValueSize,  // nullValueSize
    mtdEcharHeaderSize,  // headerSize
};
