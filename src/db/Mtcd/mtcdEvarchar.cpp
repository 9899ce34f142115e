// The EVARCHAR data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slot functions are in
// mtcdEcharSlots.cpp (mtcdExtended.h).
#include "mtcd.h"
#include "mtd.h"
#include "mtcdExtended.h"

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
    mtdEvarcharEstimate,  // estimate
    mtdEvarcharValue,  // value
    mtdEvarcharActualSize,  // actualSize
    mtdGetPrecisionNA,  // getPrecision
    mtdEvarcharNull,  // null
    mtdEvarcharHash,  // hash
    mtdEvarcharIsNull,  // isNull
    mtdIsTrueNA,  // isTrue
    mtdEvarcharLogicalComp,  // logicalComp
    {mtdEvarcharMtdMtdKeyAscComp, mtdEvarcharMtdMtdKeyDescComp, mtdEvarcharStoredMtdKeyAscComp, mtdEvarcharStoredMtdKeyDescComp,
     mtdEvarcharStoredStoredKeyAscComp, mtdEvarcharStoredStoredKeyDescComp},  // keyCompare
    mtdEvarcharCanonize,  // canonize
    mtdEvarcharEndian,  // endian
    mtdEvarcharValidate,  // validate
    mtdSelectivityDefault,  // selectivity
    mtdEncodeNA,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdValueFromOracleDefault,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdEvarcharStoredValue2MtdValue,  // storedValue2MtdValue
    mtdEvarcharNullValueSize,  // nullValueSize
    mtdEvarcharHeaderSize,  // headerSize
};
