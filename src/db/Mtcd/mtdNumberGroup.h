// Comparison of two columns of different number types through a common
// group (BIGINT, DOUBLE or NUMERIC), chosen from the comparison number types
// of the two modules (bits 12-13 of `flag`); text columns compare as
// VARCHAR.
//
// Only the BIGINT group's comparisons of two stored values exist in the
// client. Every other group function, and every conversion other than
// mtdConvertToBigintType4StoredValue, is a programming error that ends in
// the assertion "0". A provided group function rewrites both value infos
// (column null, value its converted local, flag 1): callers that reuse them
// must set them again.
#ifndef MTD_NUMBER_GROUP_H
#define MTD_NUMBER_GROUP_H

#include "mtdTypes.h"

// [type of column 1 * 4 + type of column 2]: 0 no group, 0x1000 BIGINT,
// 0x2000 DOUBLE, 0x3000 NUMERIC.
extern const acp_uint32_t mtdComparisonNumberType[16];

// [value kind * 2 + direction]; kind 0 MtdMtd, 1 StoredMtd, 2 StoredStored.
extern const mtdCompareFunc mtdCompareNumberGroupBigintFuncs[6];
extern const mtdCompareFunc mtdCompareNumberGroupDoubleFuncs[6];
extern const mtdCompareFunc mtdCompareNumberGroupNumericFuncs[6];

// The comparison for two columns: VARCHAR's key comparison when column 1's
// module is a text type, else the group table's entry. Two columns without a
// number group: assertion.
mtdCompareFunc mtdFindCompareFunc(const mtcColumn* aColumn1, const mtcColumn* aColumn2, acp_uint32_t aValueKind,
                                  acp_uint32_t aDirection);

// A stored SMALLINT, INTEGER or BIGINT (unaligned, host order) as a BIGINT;
// the NULL of the smaller types becomes the BIGINT NULL. Another type of
// the value info's column: assertion.
void mtdConvertToBigintType4StoredValue(const mtdValueInfo* aValueInfo, acp_sint64_t* aValue);
// Not provided in the client (assertion).
void mtdConvertToBigintType4MtdValue(const mtdValueInfo* aValueInfo, acp_sint64_t* aValue);
void mtdConvertToDoubleType4MtdValue(const mtdValueInfo* aValueInfo, acp_double_t* aValue);
void mtdConvertToDoubleType4StoredValue(const mtdValueInfo* aValueInfo, acp_double_t* aValue);
void mtdConvertToNumericType4MtdValue(const mtdValueInfo* aValueInfo, void* aValue);
void mtdConvertToNumericType4StoredValue(const mtdValueInfo* aValueInfo, void* aValue);

acp_sint32_t mtdCompareNumberGroupBigintStoredStoredAsc(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);
acp_sint32_t mtdCompareNumberGroupBigintStoredStoredDesc(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2);

#endif  // MTD_NUMBER_GROUP_H
