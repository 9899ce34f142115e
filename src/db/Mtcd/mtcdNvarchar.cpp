// The NVARCHAR data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slots are in
// mtcdNcharSlots.cpp.
#include "mtcd.h"
#include "mtcdNcharSlots.h"
#include "mtd.h"
#include "mtdEncode.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 8, "NVARCHAR"}};

mtcColumn sColumn;

}  // namespace

mtdModule mtcdNvarchar = {
    sNames,
    &sColumn,
    -9,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    2,  // align
    0x07350051,  // flag
    32000,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    mtcdNcharNull,
    mtdInitializeNvarchar,  // initialize
    mtdNvarcharEstimate,  // estimate
    mtdNvarcharValue,  // value
    mtdNcharActualSize,  // actualSize
    mtdNcharGetPrecision,  // getPrecision
    mtdNcharNull,  // null
    mtdNcharHash,  // hash
    mtdNcharIsNull,  // isNull
    mtdIsTrueNA,  // isTrue
    mtdNvarcharLogicalComp,  // logicalComp
    {mtdNvarcharMtdMtdKeyAscComp, mtdNvarcharMtdMtdKeyDescComp, mtdNvarcharStoredMtdKeyAscComp, mtdNvarcharStoredMtdKeyDescComp,
     mtdNvarcharStoredStoredKeyAscComp, mtdNvarcharStoredStoredKeyDescComp},  // keyCompare
    mtdNvarcharCanonize,  // canonize
    mtdNcharEndian,  // endian
    mtdNvarcharValidate,  // validate
    mtdSelectivityDefault,  // selectivity
    mtdEncodeCharDefault,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdNvarcharValueFromOracle,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdNcharStoredValue2MtdValue,  // storedValue2MtdValue
    mtdNcharNullValueSize,  // nullValueSize
    mtdNcharHeaderSize,  // headerSize
};
