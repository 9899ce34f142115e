// The DATE data-type module: header row, start-up and the slots it shares
// with other modules. Its own slots are in mtcdDateSlots.cpp and
// mtcdDateFormatSlots.cpp; the NULL
// image is mtcdDateNull (mtcdDateValue.h).
#include "mtcd.h"
#include "mtcdDateFormatSlots.h"
#include "mtcdDateSlots.h"
#include "mtd.h"

namespace {

const mtdNameNode sNames[1] = {
    {nullptr, 4, "DATE"}};

mtcColumn sColumn;

}  // namespace

mtdModule mtcdDate = {
    sNames,
    &sColumn,
    9,  // id
    0,  // no
    {0, 0, 0, 0, 0, 0, 0, 0},
    4,  // align
    0x01600543,  // flag
    19,  // maxPrecision
    0,  // minScale
    0,  // maxScale
    &mtcdDateNull,
    mtdInitializeFor<&mtcdDate>,  // initialize
    mtdDateEstimate,  // estimate
    mtdDateValue,  // value
    mtdDateActualSize,  // actualSize
    mtdGetPrecisionNA,  // getPrecision
    mtdDateNull,  // null
    mtdDateHash,  // hash
    mtdDateIsNull,  // isNull
    mtdIsTrueNA,  // isTrue
    mtdDateLogicalComp,  // logicalComp
    {mtdDateMtdMtdKeyAscComp, mtdDateMtdMtdKeyDescComp, mtdDateStoredMtdKeyAscComp, mtdDateStoredMtdKeyDescComp,
     mtdDateStoredStoredKeyAscComp, mtdDateStoredStoredKeyDescComp},  // keyCompare
    mtdCanonizeDefault,  // canonize
    mtdDateEndian,  // endian
    mtdDateValidate,  // validate
    mtdSelectivityDate,  // selectivity
    mtdDateEncode,  // encode
    mtdDateDecode,  // decode
    mtdDateCompileFmt,  // compileFmt
    mtdDateValueFromOracle,  // valueFromOracle
    mtdMakeColumnInfoDefault,  // makeColumnInfo
    mtdDateStoredValue2MtdValue,  // storedValue2MtdValue
    mtdDateNullValueSize,  // nullValueSize
    mtdHeaderSizeDefault,  // headerSize
};
