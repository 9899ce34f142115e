// The NIBBLE data-type module: header row, NULL image, start-up and the
// slots it shares with other modules. Its own slots are in
// mtcdBitByteSlots.cpp.
#include "mtcd.h"
#include "mtcdBitByteSlots.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 6, "NIBBLE"}};

mtcColumn sColumn;

// NULL: count byte 0xFF.
const acp_uint8_t sNull[2] = {0xFF, 0};

}  // namespace

mtdModule mtcdNibble = {
    sNames,
    &sColumn,
    20002,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    1,  // align
    0x0B310050,  // flag
    254,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    sNull,
    mtdInitializeFor<&mtcdNibble>,  // initialize
    mtdNibbleEstimate,  // estimate
    mtdNibbleValue,  // value
    mtdNibbleActualSize,  // actualSize
    mtdNibbleGetPrecision,  // getPrecision
    mtdNibbleNull,  // null
    mtdNibbleHash,  // hash
    mtdNibbleIsNull,  // isNull
    mtdIsTrueNA,  // isTrue
    mtdNibbleLogicalComp,  // logicalComp
    {mtdNibbleMtdMtdKeyAscComp, mtdNibbleMtdMtdKeyDescComp, mtdNibbleStoredMtdKeyAscComp, mtdNibbleStoredMtdKeyDescComp,
     mtdNibbleStoredStoredKeyAscComp, mtdNibbleStoredStoredKeyDescComp},  // keyCompare
    mtdNibbleCanonize,  // canonize
    mtdNibbleEndian,  // endian
    mtdNibbleValidate,  // validate
    mtdSelectivityNA,  // selectivity
    mtdEncodeNA,  // encode
    mtdDecodeDefault,  // decode
    mtdCompileFmtDefault,  // compileFmt
    mtdValueFromOracleDefault,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdNibbleStoredValue2MtdValue,  // storedValue2MtdValue
    mtdNibbleNullValueSize,  // nullValueSize
    mtdNibbleHeaderSize,  // headerSize
};
