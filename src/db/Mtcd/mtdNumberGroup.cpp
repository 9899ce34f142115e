// Number-group comparison: both values converted to the group's type and
// compared with that type's key comparison.
#include "mtdNumberGroup.h"

#include <cstring>

#include "aceAssert.h"
#include "mtcd.h"

// Indexed by column 1's comparison number type * 4 + column 2's, each 0 to 3; a 0 on either side
// gives 0, which mtdFindCompareFunc rejects with its assertion. Example: types 1 and 3 read index
// 7, 0x3000.
const acp_uint32_t mtdComparisonNumberType[16] = {
    0, 0,      0,      0,       //
    0, 0x1000, 0x2000, 0x3000,  //
    0, 0x2000, 0x2000, 0x2000,  //
    0, 0x3000, 0x2000, 0x3000};

namespace {

// The entries the client does not provide: no value may be converted.
acp_sint32_t sNotProvided(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2) {
  (void)aValueInfo1;
  (void)aValueInfo2;
  // Every call to an entry that is not provided stops here; no comparison result is produced.
  aceAssert("0", __FILE__, __LINE__);
}

// Both values must be converted before their infos are rewritten, since the conversion reads
// column->type. The infos then point at x and y, locals of this call, so the BIGINT comparison for
// entry aEntry reads them as plain stored images.
acp_sint32_t sCompareStoredBigints(mtdValueInfo* a, mtdValueInfo* b, acp_uint32_t aEntry) {
  acp_sint64_t x, y;
  mtdConvertToBigintType4StoredValue(a, &x);
  mtdConvertToBigintType4StoredValue(b, &y);
  a->column = nullptr;
  a->value = &x;
  a->flag = MTD_OFFSET_USELESS;
  b->column = nullptr;
  b->value = &y;
  b->flag = MTD_OFFSET_USELESS;
  return mtcdBigint.keyCompare[aEntry](a, b);
}

// memcpy reads a stored value that may sit at any alignment.
template <typename T>
T sReadStored(const void* aValue) {
  T v;
  memcpy(&v, aValue, sizeof(v));
  return v;
}

}  // namespace

acp_sint32_t mtdCompareNumberGroupBigintStoredStoredAsc(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2) {
  // With StoredStored as kind 2 this is entry 4, the slot this function fills in
  // mtdCompareNumberGroupBigintFuncs; the descending entry below is 5.
  return sCompareStoredBigints(aValueInfo1, aValueInfo2, MTD_COMPARE_STOREDVAL_STOREDVAL * 2 + MTD_COMPARE_ASCENDING);
}

acp_sint32_t mtdCompareNumberGroupBigintStoredStoredDesc(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2) {
  return sCompareStoredBigints(aValueInfo1, aValueInfo2, MTD_COMPARE_STOREDVAL_STOREDVAL * 2 + MTD_COMPARE_DESCENDING);
}

// Only entries 4 and 5 (stored against stored) compare; every other entry asserts.
const mtdCompareFunc mtdCompareNumberGroupBigintFuncs[6] = {
    sNotProvided, sNotProvided, sNotProvided, sNotProvided, mtdCompareNumberGroupBigintStoredStoredAsc,
    mtdCompareNumberGroupBigintStoredStoredDesc};
const mtdCompareFunc mtdCompareNumberGroupDoubleFuncs[6] = {sNotProvided, sNotProvided, sNotProvided,
                                                            sNotProvided, sNotProvided, sNotProvided};
const mtdCompareFunc mtdCompareNumberGroupNumericFuncs[6] = {sNotProvided, sNotProvided, sNotProvided,
                                                             sNotProvided, sNotProvided, sNotProvided};

mtdCompareFunc mtdFindCompareFunc(const mtcColumn* aColumn1, const mtcColumn* aColumn2, acp_uint32_t aValueKind,
                                  acp_uint32_t aDirection) {
  // Example: kind 2, direction 1 gives entry 5.
  const acp_uint32_t sEntry = aValueKind * 2 + aDirection;
  // Only column 1's module is tested; a text column 1 uses VARCHAR's table whatever column 2 is.
  if ((aColumn1->module->flag & MTD_GROUP_MASK) == MTD_GROUP_TEXT) {
    return mtcdVarchar.keyCompare[sEntry];
  }
  const acp_uint32_t t1 = (aColumn1->module->flag & MTD_NUMBER_GROUP_TYPE_MASK) >> MTD_NUMBER_GROUP_TYPE_SHIFT;
  const acp_uint32_t t2 = (aColumn2->module->flag & MTD_NUMBER_GROUP_TYPE_MASK) >> MTD_NUMBER_GROUP_TYPE_SHIFT;
  // Example: t1 = 2, t2 = 1 reads index 9, 0x2000, the DOUBLE table.
  switch (mtdComparisonNumberType[t1 * 4 + t2]) {
    case MTD_NUMBER_GROUP_TYPE_BIGINT:
      return mtdCompareNumberGroupBigintFuncs[sEntry];
    case MTD_NUMBER_GROUP_TYPE_DOUBLE:
      return mtdCompareNumberGroupDoubleFuncs[sEntry];
    case MTD_NUMBER_GROUP_TYPE_NUMERIC:
      return mtdCompareNumberGroupNumericFuncs[sEntry];
    default:
      aceAssert("0", __FILE__, __LINE__);
  }
}

void mtdConvertToBigintType4StoredValue(const mtdValueInfo* aValueInfo, acp_sint64_t* aValue) {
  switch (static_cast<acp_sint32_t>(aValueInfo->column->type.dataTypeId)) {
    case MTD_SMALLINT_ID: {
      // The SMALLINT NULL pattern is mapped to the BIGINT NULL rather than widened as a number, so
      // BIGINT comparison keeps ordering it as NULL.
      const acp_sint16_t v = sReadStored<acp_sint16_t>(aValueInfo->value);
      *aValue = v == mtdSmallintNull ? mtdBigintNull : v;
      break;
    }
    case MTD_INTEGER_ID: {
      const acp_sint32_t v = sReadStored<acp_sint32_t>(aValueInfo->value);
      *aValue = v == mtdIntegerNull ? mtdBigintNull : v;
      break;
    }
    // Copied unchanged; the BIGINT NULL needs no mapping.
    case MTD_BIGINT_ID:
      *aValue = sReadStored<acp_sint64_t>(aValueInfo->value);
      break;
    default:
      aceAssert("0", __FILE__, __LINE__);
  }
}

// This conversion and the four after it only assert.
void mtdConvertToBigintType4MtdValue(const mtdValueInfo* aValueInfo, acp_sint64_t* aValue) {
  (void)aValueInfo;
  (void)aValue;
  aceAssert("0", __FILE__, __LINE__);
}

void mtdConvertToDoubleType4MtdValue(const mtdValueInfo* aValueInfo, acp_double_t* aValue) {
  (void)aValueInfo;
  (void)aValue;
  aceAssert("0", __FILE__, __LINE__);
}

void mtdConvertToDoubleType4StoredValue(const mtdValueInfo* aValueInfo, acp_double_t* aValue) {
  (void)aValueInfo;
  (void)aValue;
  aceAssert("0", __FILE__, __LINE__);
}

void mtdConvertToNumericType4MtdValue(const mtdValueInfo* aValueInfo, void* aValue) {
  (void)aValueInfo;
  (void)aValue;
  aceAssert("0", __FILE__, __LINE__);
}

void mtdConvertToNumericType4StoredValue(const mtdValueInfo* aValueInfo, void* aValue) {
  (void)aValueInfo;
  (void)aValue;
  aceAssert("0", __FILE__, __LINE__);
}
