// Column functions of the data-type library.
#include "mtcc.h"

#include <cstring>

#include "aceAssert.h"

// In the client the column is left exactly as passed in; only the 0 result reaches the caller.
ACI_RC mtcInitializeColumn(mtcColumn* aColumn, const mtdModule* aModule, acp_uint32_t aArguments,
                           acp_sint32_t aPrecision, acp_sint32_t aScale) {
  (void)aColumn;
  (void)aModule;
  (void)aArguments;
  (void)aPrecision;
  (void)aScale;
  return ACI_SUCCESS;
}

acp_uint32_t mtcIsSameType(const mtcColumn* aColumn1, const mtcColumn* aColumn2) {
  // The same data type under two different language ids counts as two types, so both ids must
  // agree.
  if (aColumn1->type.dataTypeId != aColumn2->type.dataTypeId ||
      aColumn1->type.languageId != aColumn2->type.languageId) {
    return 0;
  }
  // Only the bits under MTC_COLUMN_ARGUMENT_COUNT_MASK take part; the other flag bits may differ.
  if ((aColumn1->flag & MTC_COLUMN_ARGUMENT_COUNT_MASK) != (aColumn2->flag & MTC_COLUMN_ARGUMENT_COUNT_MASK)) {
    return 0;
  }
  if (aColumn1->precision != aColumn2->precision) {
    return 0;
  }
  if (aColumn1->scale != aColumn2->scale) {
    return 0;
  }
  return 1;
}

acp_uint32_t mtcIsSamePhysicalImageByModule(const mtdModule* aModule, const void* aValue1, const void* aValue2) {
  ACE_ASSERT(aModule != NULL);
  ACE_ASSERT(aValue1 != NULL);
  ACE_ASSERT(aValue2 != NULL);
  // Two NULLs match whatever bytes they hold; one NULL and one value fall through to the size and
  // byte comparison.
  if (aModule->isNull(nullptr, aValue1, MTD_OFFSET_USELESS) == 1 &&
      aModule->isNull(nullptr, aValue2, MTD_OFFSET_USELESS) == 1) {
    return 1;
  }
  const acp_uint32_t s1 = aModule->actualSize(nullptr, aValue1, MTD_OFFSET_USELESS);
  const acp_uint32_t s2 = aModule->actualSize(nullptr, aValue2, MTD_OFFSET_USELESS);
  if (s1 != s2) {
    return 0;
  }
  // Two values of size zero are equal without their bytes being read.
  if (s1 == 0) {
    return 1;
  }
  return memcmp(aValue1, aValue2, s1) == 0 ? 1 : 0;
}

void mtcDestroyForClient() {}
