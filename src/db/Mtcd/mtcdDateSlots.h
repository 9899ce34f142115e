// Own slot functions of the DATE module (placed in its record, mtcdDate.cpp).
#ifndef MTCD_DATE_SLOTS_H
#define MTCD_DATE_SLOTS_H

#include "mtcdDateValue.h"

// Size 8; any type argument is mtErrInvalidLength.
ACI_RC mtdDateEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,
                       acp_sint32_t* aScale);
acp_uint32_t mtdDateActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
void mtdDateNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag);
// mtcHash over year (2 bytes), month, day, hour, minute, second (a byte
// each) and the microsecond (4 bytes), in that order.
acp_uint32_t mtdDateHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
acp_bool_t mtdDateIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag);
// Year (signed), then monDayHour, then minSecMic; NULL after every date in
// both orders. A stored piece shorter than 8 bytes counts as NULL.
acp_sint32_t mtdDateLogicalComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);
acp_sint32_t mtdDateMtdMtdKeyAscComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);
acp_sint32_t mtdDateMtdMtdKeyDescComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);
acp_sint32_t mtdDateStoredMtdKeyAscComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);
acp_sint32_t mtdDateStoredMtdKeyDescComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);
acp_sint32_t mtdDateStoredStoredKeyAscComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);
acp_sint32_t mtdDateStoredStoredKeyDescComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);
// Bytes 0-1 swapped, 2-3 swapped, 4-7 reversed.
void mtdDateEndian(void* aValue);
// Missing value mtErrInvalidValue; length other than 8
// mtErrInvalidValueSize; NULL valid; fields out of range or a day past the
// month's end mtErrInvalidValue.
ACI_RC mtdDateValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize);
acp_double_t mtdSelectivityDate(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin);
// 7 foreign bytes (century + 100, year + 100, month, day, hour + 1,
// minute + 1, second + 1); a negative length is NULL.
ACI_RC mtdDateValueFromOracle(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset, acp_uint32_t aValueSize,
                              const void* aOracleValue, acp_sint32_t aOracleLength, ACI_RC* aResult);
// Length 0 NULL; the column size (8) copied; else mtErrInvalidStoredValue.
ACI_RC mtdDateStoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset,
                                   acp_uint32_t aLength, const void* aValue);
acp_uint32_t mtdDateNullValueSize();

#endif  // MTCD_DATE_SLOTS_H
