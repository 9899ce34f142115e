// Registry of the data-type modules: built once from the module lists,
// found by number, type id and name.
#include "mtd.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "aceAssert.h"
#include "acpMem.h"
#include "acpPrintf.h"
#include "mtcHash.h"
#include "mtcc.h"
#include "mtcd.h"

// Null-terminated; mtdInitialize adds these first and in this order, so the 27 entries get numbers
// 0 to 26 ahead of any caller groups.
mtdModule* const mtdInternalModule[] = {
    &mtcdBigint, &mtcdBit,      &mtcdVarbit,  &mtcdBlob,     &mtcdBoolean, &mtcdChar,    &mtcdDate,
    &mtcdDouble, &mtcdFloat,    &mtcdInteger, &mtcdInterval, &mtcdList,    &mtcdNull,    &mtcdNumber,
    &mtcdNumeric, &mtcdReal,    &mtcdSmallint, &mtcdVarchar, &mtcdByte,    &mtcdNibble,  &mtcdClob,
    &mtcdBinary, &mtcdNchar,    &mtcdNvarchar, &mtcdEchar,   &mtcdEvarchar, &mtcdVarbyte, nullptr};

// Indexed by module number and, after mtdInitialize, terminated by a null after the last module.
mtdModule* mtdAllModule[MTD_MAX_DATATYPE_CNT];
acp_uint32_t mtdNumberOfModules = 0;
acp_uint32_t mtdNumberOfModulesByName = 0;

// Start out null, and no function here assigns them.
const acp_char_t* (*getDBCharSet)() = nullptr;
const acp_char_t* (*getNationalCharSet)() = nullptr;

namespace {

// One entry of the by-name table (16 bytes).
struct mtdNameIndex {
  // The by-name table has one entry per name node, so a module with two names, such as VARCHAR and
  // VARCHAR2, appears twice.
  const mtdNameNode* name;
  const mtdModule* module;
};
// Two pointers per entry, so this holds only where pointers are 8 bytes.
static_assert(sizeof(mtdNameIndex) == 16, "by-name entries are 16 bytes");

// Indexed by the low six bits of a type id; holds null where no module maps.
const mtdModule** sModulesById = nullptr;
mtdNameIndex* sModulesByName = nullptr;

// Uses the same mtcStrMatch ordering that mtdModuleByName searches with, so the sort and the
// binary search agree.
int sCompareByName(const void* aLeft, const void* aRight) {
  const mtdNameNode* l = static_cast<const mtdNameIndex*>(aLeft)->name;
  const mtdNameNode* r = static_cast<const mtdNameIndex*>(aRight)->name;
  return mtcStrMatch(l->string, l->length, r->string, r->length);
}

void sAddModule(mtdModule* aModule) {
  // The module is stored and its initialize is called with its number before the count advances.
  mtdAllModule[mtdNumberOfModules] = aModule;
  (void)aModule->initialize(mtdNumberOfModules);
  mtdNumberOfModules++;
  // Checked after the increment, so a slot always remains for the null written after the last
  // module.
  ACE_ASSERT(mtdNumberOfModules < MTD_MAX_DATATYPE_CNT);
  for (const mtdNameNode* n = aModule->names; n != nullptr; n = n->next) {
    mtdNumberOfModulesByName++;
  }
}

}  // namespace

// The formatted text is bounded by the buffer size passed along; the result is then recorded as
// the error argument of aCode.
void mtdSetErrorWithText(acp_uint32_t aCode, const acp_char_t* aFormat, ...) {
  acp_char_t sBuffer[MTD_ERROR_ARGUMENT_SIZE];
  va_list sArgs;
  va_start(sArgs, aFormat);
  (void)acpVsnprintf(sBuffer, sizeof(sBuffer), aFormat, sArgs);
  va_end(sArgs);
  (void)aciSetErrorCode(aCode, sBuffer);
}

ACI_RC mtdInitializeModule(mtdModule* aModule, acp_uint32_t aNo) {
  aModule->no = aNo;
  return ACI_SUCCESS;
}

ACI_RC mtdInitializeModuleAndColumn(mtdModule* aModule, acp_uint32_t aNo) {
  if (mtdInitializeModule(aModule, aNo) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // Sets up the module's shared column with zero arguments once its number is set.
  return mtcInitializeColumn(aModule->column, aModule, 0, 0, 0);
}

// Rebuilds everything from zero, internal modules first, then each null-terminated caller group in
// order, then the two lookup tables.
ACI_RC mtdInitialize(mtdModule*** aGroups, acp_uint32_t aGroupCount) {
  mtdNumberOfModules = 0;
  mtdNumberOfModulesByName = 0;
  for (mtdModule* const* m = mtdInternalModule; *m != nullptr; m++) {
    sAddModule(*m);
  }
  for (acp_uint32_t g = 0; g < aGroupCount; g++) {
    for (mtdModule** m = aGroups[g]; *m != nullptr; m++) {
      sAddModule(*m);
    }
  }
  mtdAllModule[mtdNumberOfModules] = nullptr;

  void* sById = nullptr;
  if (acpMemCalloc(&sById, MTD_MAX_DATATYPE_CNT, sizeof(mtdModule*)) != ACP_RC_SUCCESS) {
    return ACI_FAILURE;
  }
  void* sByName = nullptr;
  // With no names at all the by-name table cannot be built, so start-up fails and the id table is
  // released.
  if (mtdNumberOfModulesByName == 0 ||
      acpMemAlloc(&sByName, sizeof(mtdNameIndex) * mtdNumberOfModulesByName) != ACP_RC_SUCCESS) {
    acpMemFree(sById);
    return ACI_FAILURE;
  }
  sModulesById = static_cast<const mtdModule**>(sById);
  sModulesByName = static_cast<mtdNameIndex*>(sByName);

  acp_uint32_t sNames = 0;
  for (acp_uint32_t i = 0; i < mtdNumberOfModules; i++) {
    const mtdModule* sModule = mtdAllModule[i];
    // Ids are folded to six bits, and a later module overwrites an earlier one in the same slot:
    // id 20003 folds to slot 35.
    sModulesById[static_cast<acp_uint32_t>(sModule->id) & 0x3F] = sModule;
    for (const mtdNameNode* n = sModule->names; n != nullptr; n = n->next) {
      sModulesByName[sNames].name = n;
      sModulesByName[sNames].module = sModule;
      sNames++;
    }
  }
  // Recounted while filling, so the count matches the entries that were actually written.
  mtdNumberOfModulesByName = sNames;
  qsort(sModulesByName, sNames, sizeof(mtdNameIndex), sCompareByName);
  return ACI_SUCCESS;
}

// Releases only the lookup tables; mtdAllModule and the counts stay as they were.
ACI_RC mtdFinalize() {
  if (sModulesByName != nullptr) {
    acpMemFree(sModulesByName);
    sModulesByName = nullptr;
  }
  if (sModulesById != nullptr) {
    acpMemFree(sModulesById);
    sModulesById = nullptr;
  }
  return ACI_SUCCESS;
}

ACI_RC mtdModuleByNo(const mtdModule** aModule, acp_uint32_t aNo) {
  // Valid numbers run from 0 to mtdNumberOfModules - 1, in registration order.
  if (aNo >= mtdNumberOfModules) {
    mtdSetErrorWithText(mtErrModuleNotFound, "(no=%u)", aNo);
    return ACI_FAILURE;
  }
  *aModule = mtdAllModule[aNo];
  return ACI_SUCCESS;
}

ACI_RC mtdModuleById(const mtdModule** aModule, acp_uint32_t aId) {
  // Without a registry there is nothing to find (not an assertion: the
  // caller may look up before start-up).
  const mtdModule* sModule = sModulesById != nullptr ? sModulesById[aId & 0x3F] : nullptr;
  *aModule = sModule;
  // The full id must match the module in the folded slot: looking up 35 finds the module with id
  // 20003 and fails.
  if (sModule == nullptr || static_cast<acp_uint32_t>(sModule->id) != aId) {
    mtdSetErrorWithText(mtErrModuleNotFound, "(type=%u)", aId);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

// A binary search for the first entry not less than aName; the search succeeds only when that
// entry compares equal.
ACI_RC mtdModuleByName(const mtdModule** aModule, const void* aName, acp_uint32_t aLength) {
  const acp_sint32_t sCount = static_cast<acp_sint32_t>(mtdNumberOfModulesByName);
  acp_sint32_t sLow = 0;
  if (sModulesByName != nullptr && sCount > 0) {
    acp_sint32_t sHigh = sCount - 1;
    do {
      const acp_sint32_t sMiddle = (sLow + sHigh) >> 1;
      const mtdNameNode* n = sModulesByName[sMiddle].name;
      if (mtcStrMatch(n->string, n->length, aName, aLength) >= 0) {
        sHigh = sMiddle - 1;
      } else {
        sLow = sMiddle + 1;
      }
    } while (sLow <= sHigh);
    // *aModule is written before the final comparison, so on failure it may hold the module of the
    // nearest following name.
    if (sLow < sCount) {
      *aModule = sModulesByName[sLow].module;
      const mtdNameNode* n = sModulesByName[sLow].name;
      if (mtcStrMatch(n->string, n->length, aName, aLength) == 0) {
        return ACI_SUCCESS;
      }
    }
  }
  acp_char_t sName[256];
  // The name in the error text is cut to 255 bytes so it fits sName together with its terminator.
  const acp_uint32_t sCopy = aLength < 255 ? aLength : 255;
  memcpy(sName, aName, sCopy);
  sName[sCopy] = '\0';
  mtdSetErrorWithText(mtErrModuleNotFound, "(Name=\"%s\")", sName);
  return ACI_FAILURE;
}

acp_uint32_t mtdGetNumberOfModules() { return mtdNumberOfModules; }

// Slot 0 of the eight index types counts as the default; for VARBYTE, all of whose entries are
// zero, that is 0.
acp_uint8_t mtdGetDefaultIndexTypeID(const mtdModule* aModule) { return aModule->indexTypes[0]; }

// Scans all eight entries, so zero-filled slots make index type 0 usable for every module that has
// any.
acp_uint32_t mtdIsUsableIndexType(const mtdModule* aModule, acp_uint32_t aIndexType) {
  for (acp_uint32_t i = 0; i < 8; i++) {
    if (aModule->indexTypes[i] == aIndexType) {
      return 1;
    }
  }
  return 0;
}

// The size comes from the module's own actualSize, applied to its static NULL image with no
// column.
ACI_RC mtdAssignNullValueById(acp_uint32_t aId, const void** aValue, acp_uint32_t* aSize) {
  const mtdModule* sModule = nullptr;
  if (mtdModuleById(&sModule, aId) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  *aValue = sModule->staticNull;
  *aSize = sModule->actualSize(nullptr, sModule->staticNull, MTD_OFFSET_USELESS);
  return ACI_SUCCESS;
}

ACI_RC mtdCheckNullValueById(acp_uint32_t aId, const void* aValue, acp_bool_t* aIsNull) {
  const mtdModule* sModule = nullptr;
  if (mtdModuleById(&sModule, aId) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  *aIsNull = sModule->isNull(nullptr, aValue, MTD_OFFSET_USELESS) == 1 ? 1 : 0;
  return ACI_SUCCESS;
}

const void* mtdValueForModule(const mtcColumn* aColumn, const void* aValue, acp_uint32_t aFlag,
                              const void* aDefaultNull) {
  (void)aColumn;
  (void)aDefaultNull;
  // Valid only for callers that pass the MTD_OFFSET_USELESS bits; the value comes back unchanged.
  ACE_ASSERT((aFlag & MTD_OFFSET_USELESS) == MTD_OFFSET_USELESS);
  return aValue;
}

// Forwards to the const overload and removes const again, so callers holding writable values get a
// writable pointer back.
void* mtdValueForModule(const mtcColumn* aColumn, void* aValue, acp_uint32_t aFlag, const void* aDefaultNull) {
  return const_cast<void*>(mtdValueForModule(aColumn, static_cast<const void*>(aValue), aFlag, aDefaultNull));
}
