// The NCHAR data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slots are in
// mtcdNcharSlots.cpp.
#include "mtcd.h"
#include "mtcdNcharSlots.h"
#include "mtd.h"
#include "mtdEncode.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 5, "NCHAR"}};

mtcColumn sColumn;

}  // namespace

// NULL: length 0 (shared with NVARCHAR).
alignas(2) const acp_uint8_t mtcdNcharNull[4] = {0};

mtdModule mtcdNchar = {
    sNames,
    &sColumn,
    -8,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    2,  // align
    0x07350161,  // flag
    32000,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    mtcdNcharNull,
    mtdInitializeNchar,  // initialize
    mtdNcharEstimate,  // estimate
    mtdNcharValue,  // value
    mtdNcharActualSize,  // actualSize
    mtdNcharGetPrecision,  // getPrecision
    mtdNcharNull,  // null
    mtdNcharHash,  // hash
    mtdNcharIsNull,  // isNull
    mtdIsTrueNA,  // isTrue
    mtdNcharLogicalComp,  // logicalComp
    {mtdNcharMtdMtdKeyAscComp, mtdNcharMtdMtdKeyDescComp, mtdNcharStoredMtdKeyAscComp, mtdNcharStoredMtdKeyDescComp,
     mtdNcharStoredStoredKeyAscComp, mtdNcharStoredStoredKeyDescComp},  // keyCompare
    mtdNcharCanonize,  // canonize
    mtdNcharEndian,  // endian
    mtdNcharValidate,  // validate
    mtdSelectivityDefault,  // selectivity
    mtdEncodeCharDefault,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdNcharValueFromOracle,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdNcharStoredValue2MtdValue,  // storedValue2MtdValue
    mtdNcharNullValueSize,  // nullValueSize
    mtdNcharHeaderSize,  // headerSize
};
