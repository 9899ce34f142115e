// Own slots of the BOOLEAN, INTERVAL, LIST and NULL-type modules (placed in
// their records). BOOLEAN bytes order TRUE 0 < FALSE 1 < NULL 2 in both
// directions; INTERVAL orders seconds then microseconds with NULL last;
// every NULL-type comparison is 0; LIST has no image.
#ifndef MTCD_MISC_SLOTS_H
#define MTCD_MISC_SLOTS_H

#include "mtdBitByteTypes.h"
#include "mtdTypes.h"

// Each constant is the whole one-byte image of a BOOLEAN value, so raw-byte comparison ranks the
// three states; renumbering them changes key order and how already stored bytes read back.
constexpr acp_uint8_t MTD_BOOLEAN_TRUE = 0;
constexpr acp_uint8_t MTD_BOOLEAN_FALSE = 1;
// NULL holds the largest of the three bytes, so an ascending byte order already puts it after both
// truth values.
constexpr acp_uint8_t MTD_BOOLEAN_NULL = 2;

ACI_RC mtdBooleanEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,
                          acp_sint32_t* aScale);
// "true", "false", "null" in any case, or empty (NULL).
ACI_RC mtdBooleanValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                       acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult);
// BOOLEAN is the only module here with both a nullValueSize and a headerSize slot declared in this
// header; INTERVAL and NULL declare storedValue2MtdValue without them.
acp_uint32_t mtdBooleanActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
void mtdBooleanNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag);
acp_uint32_t mtdBooleanHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
acp_bool_t mtdBooleanIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
// The isTrue slot is declared only for BOOLEAN; the other three modules declare none in this
// header.
ACI_RC mtdIsTrue(acp_bool_t* aResult, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
// BOOLEAN declares a single key comparison, where INTERVAL below declares a separate ascending and
// descending pair plus a logical comparison.
acp_sint32_t mtdBooleanMtdMtdKeyComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);
void mtdBooleanEndian(void* aValue);
ACI_RC mtdBooleanValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize);
ACI_RC mtdBooleanStoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset,
                                      acp_uint32_t aLength, const void* aValue);
acp_uint32_t mtdBooleanNullValueSize();
acp_uint32_t mtdBooleanHeaderSize();

ACI_RC mtdIntervalEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,
                           acp_sint32_t* aScale);
// A number of days (trailing text ignored); not finite, or seconds outside
// the 64-bit range: mtErrValueOverflow.
ACI_RC mtdIntervalValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                        acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult);
acp_uint32_t mtdIntervalActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
void mtdIntervalNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag);
acp_uint32_t mtdIntervalHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
acp_bool_t mtdIntervalIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
// INTERVAL has three comparison slots: a logical one and an ascending and a descending key
// comparison.
acp_sint32_t mtdIntervalLogicalComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);
acp_sint32_t mtdIntervalMtdMtdKeyAscComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);
acp_sint32_t mtdIntervalMtdMtdKeyDescComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);
void mtdIntervalEndian(void* aValue);
ACI_RC mtdIntervalValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize);
ACI_RC mtdIntervalStoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset,
                                       acp_uint32_t aLength, const void* aValue);

// LIST is the only module in this header with an initialize slot taking the module number aNo.
ACI_RC mtdInitializeList(acp_uint32_t aNo);
ACI_RC mtdListEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,
                       acp_sint32_t* aScale);
// LIST declares a literal slot but no comparison, canonize or storedValue2MtdValue slot here.
ACI_RC mtdListValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                    acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult);
acp_uint32_t mtdListActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
void mtdListNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag);
acp_uint32_t mtdListHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
acp_bool_t mtdListIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
void mtdListEndian(void* aValue);
ACI_RC mtdListValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize);

ACI_RC mtdNullEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,
                       acp_sint32_t* aScale);
// Empty or "null": 0xFF; another 4-byte text mtErrInvalidLiteral; any other
// length: result -1 without an error.
ACI_RC mtdNullValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                    acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult);
acp_uint32_t mtdNullActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
void mtdNullNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag);
acp_uint32_t mtdNullHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
acp_bool_t mtdNullIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
// The NULL-type module declares one comparison function, where BOOLEAN and INTERVAL declare
// key-specific ones.
acp_sint32_t mtdNullComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);
void mtdNullEndian(void* aValue);
ACI_RC mtdNullValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize);
ACI_RC mtdNullStoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset,
                                   acp_uint32_t aLength, const void* aValue);

#endif  // MTCD_MISC_SLOTS_H
