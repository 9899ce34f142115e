// Language registry: by-id and by-name tables, the default module, and the
// functions built on the modules (character size, converter index, UTF-16
// case, identifier normalisation).
//
//   state          | mtlInitialize ok | mtlInitialize fails | mtlFinalize
//   ---------------+------------------+---------------------+--------------
//   uninitialised  | initialised      | uninitialised       | uninitialised
//   initialised    | initialised (new)| uninitialised       | uninitialised
#include "mtcl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "aceAssert.h"
#include "aciConv.h"
#include "aciErrorMgr.h"
#include "acpChar.h"
#include "acpMem.h"
#include "mtcHash.h"
#include "mtclCaseTable.h"

// The default language module; only mtlInitialize writes it here, after the default name has been
// found, and mtlFinalize leaves it as it is.
const mtlModule* mtlDefModule = nullptr;
const mtlModule* mtlDBCharSet = nullptr;
const mtlModule* mtlNationalCharSet = nullptr;

namespace {

// One by-id entry; mtlInitialize fills the by-id table in the module list's order and
// mtlModuleById scans it linearly.
struct IdEntry {
  acp_uint32_t mId;
  const mtlModule* mModule;
};
// One by-name entry per name of a module, so a module with three names has three entries pointing
// to it.
struct NameEntry {
  const mtlName* mName;
  const mtlModule* mModule;
};

IdEntry* sById = nullptr;
acp_uint32_t sIdCount = 0;
NameEntry* sByName = nullptr;
acp_uint32_t sNameCount = 0;

// Frees both tables and zeroes the counts, so lookups afterwards find nothing and the fill loops
// of mtlInitialize start again at index 0.
void releaseTables() {
  acpMemFree(sById);
  acpMemFree(sByName);
  sById = nullptr;
  sByName = nullptr;
  sIdCount = 0;
  sNameCount = 0;
}

}  // namespace

acp_sint32_t mtlCompareByName(const mtlName* aName1, const mtlName* aName2) {
  return mtcStrMatch(aName1->string, aName1->length, aName2->string, aName2->length);
}

acp_sint32_t mtlInitialize(const acp_char_t* aDefaultName, acp_bool_t aIsClient) {
  releaseTables();
  // Only the value 1 selects the client list; any other value, non-zero ones included, selects
  // mtlModules.
  const mtlModule* const* sList = aIsClient == 1 ? mtlModulesForClient : mtlModules;
  acp_uint32_t sModules = 0;
  acp_uint32_t sNames = 0;
  // A first pass counts modules (up to the null entry) and names, so each table is allocated once
  // at its exact size.
  for (; sList[sModules] != nullptr; sModules++) {
    for (const mtlName* n = sList[sModules]->names; n != nullptr; n = n->next) {
      sNames++;
    }
  }
  void* sIdTable = nullptr;
  void* sNameTable = nullptr;
  if (acpMemAlloc(&sIdTable, sizeof(IdEntry) * sModules) != 0) {
    return -1;
  }
  if (acpMemAlloc(&sNameTable, sizeof(NameEntry) * sNames) != 0) {
    acpMemFree(sIdTable);
    return -1;
  }
  sById = static_cast<IdEntry*>(sIdTable);
  sByName = static_cast<NameEntry*>(sNameTable);
  // Both counts were zeroed by releaseTables, so the post-increments fill slots from 0 up to the
  // counts found by the first pass.
  for (acp_uint32_t i = 0; i < sModules; i++) {
    sById[sIdCount++] = {sList[i]->id, sList[i]};
    for (const mtlName* n = sList[i]->names; n != nullptr; n = n->next) {
      sByName[sNameCount++] = {n, sList[i]};
    }
  }
  // mtlModuleByName binary-searches this table, so it must be sorted with the same mtcStrMatch
  // order used there.
  std::sort(sByName, sByName + sNameCount,
            [](const NameEntry& a, const NameEntry& b) { return mtlCompareByName(a.mName, b.mName) < 0; });

  const mtlModule* sDefault = nullptr;
  // The default name is NUL-terminated; the bound caps it at the largest signed 32-bit value
  // before the cast to the lookup's 32-bit length.
  acp_size_t sLength = strnlen(aDefaultName, 2147483647);
  // On a miss the error is already recorded by mtlModuleByName; the tables are dropped so no
  // half-initialised registry remains.
  if (mtlModuleByName(&sDefault, aDefaultName, static_cast<acp_uint32_t>(sLength)) != 0) {
    releaseTables();
    return -1;
  }
  mtlDefModule = sDefault;
  return 0;
}

acp_sint32_t mtlFinalize() {
  releaseTables();
  return 0;
}

const mtlModule* mtlDefaultModule() { return mtlDefModule; }

acp_sint32_t mtlModuleByName(const mtlModule** aModule, const void* aName, acp_uint32_t aLength) {
  acp_uint32_t sLo = 0;
  acp_uint32_t sHi = sNameCount;
  // Half-open range [sLo, sHi). A negative order means the table name sorts before the searched
  // one, so the search continues to the right; with several equal names any one of them may be
  // returned.
  while (sLo < sHi) {
    acp_uint32_t sMid = sLo + (sHi - sLo) / 2;
    const mtlName* n = sByName[sMid].mName;
    acp_sint32_t sOrder = mtcStrMatch(n->string, n->length, aName, aLength);
    if (sOrder == 0 && sByName[sMid].mModule != nullptr) {
      *aModule = sByName[sMid].mModule;
      return 0;
    }
    if (sOrder < 0) {
      sLo = sMid + 1;
    } else {
      sHi = sMid;
    }
  }
  acp_char_t sName[256];
  // The name is cut to 255 bytes so that it plus its terminator fits sName; the 11-byte prefix,
  // 2-byte suffix and 255 bytes give 268 plus the NUL, within sText.
  acp_uint32_t sCut = aLength < 255 ? aLength : 255;
  memcpy(sName, aName, sCut);
  sName[sCut] = '\0';
  acp_char_t sText[300];
  snprintf(sText, sizeof(sText), "(Language=\"%s\")", sName);
  aciSetErrorCode(mtErrLanguageNotFound, sText);
  return -1;
}

acp_sint32_t mtlModuleById(const mtlModule** aModule, acp_uint32_t aId) {
  // Linear scan in registration order, returning the first module with that id.
  for (acp_uint32_t i = 0; i < sIdCount; i++) {
    if (sById[i].mId == aId) {
      *aModule = sById[i].mModule;
      return 0;
    }
  }
  *aModule = nullptr;
  acp_char_t sText[64];
  snprintf(sText, sizeof(sText), "(language=%u)", aId);
  aciSetErrorCode(mtErrLanguageNotFound, sText);
  return -1;
}

acp_uint8_t mtlGetOneCharSize(const acp_uint8_t* aOneCharPtr, const acp_uint8_t* aFence, const mtlModule* aLanguage) {
  ACE_ASSERT(aOneCharPtr != nullptr);
  ACE_ASSERT(aFence != nullptr);
  ACE_ASSERT(aLanguage != nullptr);
  // Returns 0 without calling the module, because next-character functions are only called with
  // the cursor before the fence.
  if (aOneCharPtr >= aFence) {
    return 0;
  }
  acp_uint8_t* sCursor = const_cast<acp_uint8_t*>(aOneCharPtr);
  aLanguage->nextCharPtr(&sCursor, const_cast<acp_uint8_t*>(aFence));
  // The size is the cursor's advance: for a character that runs past the fence the cursor stops at
  // the fence, so the count is the bytes up to it.
  return static_cast<acp_uint8_t>(sCursor - aOneCharPtr);
}

acp_sint32_t mtlGetIdnCharSet(const mtlModule* aLanguage) {
  switch (aLanguage->id) {
    case MTL_UTF8_ID: return ACICONV_UTF8_ID;
    case MTL_UTF16_ID: return ACICONV_UTF16_ID;
    case MTL_ASCII_ID: return ACICONV_ASCII_ID;
    case MTL_KSC5601_ID: return ACICONV_KSC5601_ID;
    case MTL_MS949_ID: return ACICONV_MS949_ID;
    case MTL_SHIFTJIS_ID: return ACICONV_SHIFTJIS_ID;
    case MTL_EUCJP_ID: return ACICONV_EUCJP_ID;
    case MTL_MS932_ID: return ACICONV_MS932_ID;
    case MTL_GB231280_ID: return ACICONV_GB231280_ID;
    case MTL_BIG5_ID: return ACICONV_BIG5_ID;
    case MTL_MS936_ID: return ACICONV_MS936_ID;
    default: break;
  }
  ACE_ASSERT(!"language id without a converter");
  return -1;
}

// ---------------------------------------------------------------------------
// UTF-16 case

namespace {

void caseOf(acp_uint8_t* aDest, const acp_uint8_t* aSource, acp_uint32_t aWhich) {
  // Big-endian unit: bytes 0x00 and 0x61 give 0x0061, which indexes the map; column 0 holds the
  // upper case, column 1 the lower.
  acp_uint32_t sUnit = static_cast<acp_uint32_t>(aSource[0] << 8 | aSource[1]);
  // Units at or beyond the map size are written back unchanged.
  if (sUnit < MTL_CASE_MAP_SIZE) {
    sUnit = gNlsCaseConvMap[sUnit][aWhich];
  }
  aDest[0] = static_cast<acp_uint8_t>(sUnit >> 8);
  aDest[1] = static_cast<acp_uint8_t>(sUnit & 0xFF);
}

}  // namespace

void mtlGetUTF16UpperStr(acp_uint8_t* aDest, const acp_uint8_t* aSource) { caseOf(aDest, aSource, 0); }
void mtlGetUTF16LowerStr(acp_uint8_t* aDest, const acp_uint8_t* aSource) { caseOf(aDest, aSource, 1); }

// ---------------------------------------------------------------------------
// Identifier normalisation

namespace {

bool isQuoted(const acp_char_t* aSource, acp_sint32_t aLength) {
  // Requires two bytes so that a lone quote byte is not treated as both the opening and the
  // closing quote.
  return aLength >= 2 && ((aSource[0] == '"' && aSource[aLength - 1] == '"') ||
                          (aSource[0] == '\'' && aSource[aLength - 1] == '\''));
}

// Copies at most aLength bytes, stopping at a zero byte, and terminates the
// copy. Returns the number of bytes copied.
acp_sint32_t copyName(acp_char_t* aDest, const acp_char_t* aSource, acp_sint32_t aLength) {
  acp_sint32_t i = 0;
  for (; i < aLength && aSource[i] != '\0'; i++) {
    aDest[i] = aSource[i];
  }
  aDest[i] = '\0';
  return i;
}

// Upper-cases the ASCII letter that starts each character of the aLength
// bytes copied (trailing bytes of multi-byte characters stay as they are).
void upperName(acp_char_t* aName, acp_sint32_t aLength) {
  acp_uint8_t* sCursor = reinterpret_cast<acp_uint8_t*>(aName);
  acp_uint8_t* sFence = sCursor + aLength;
  while (sCursor < sFence) {
    acp_uint8_t* sChar = sCursor;
    // Only the first byte of each character is tested; subtracting 0x20 turns 0x61 ('a') into 0x41
    // ('A').
    if (acpCharIsLower(static_cast<acp_char_t>(*sChar))) {
      *sChar = static_cast<acp_uint8_t>(*sChar - 0x20);
    }
    // Without a default module the loop steps one byte at a time, so every byte is tested.
    if (mtlDefModule != nullptr) {
      mtlDefModule->nextCharPtr(&sCursor, sFence);
    } else {
      sCursor++;
    }
  }
}

}  // namespace

void mtlMakeNameInSQL(acp_char_t* aDest, const acp_char_t* aSource, acp_sint32_t aLength) {
  ACE_ASSERT(aDest != nullptr);
  if (aSource == nullptr) {
    aDest[0] = '\0';
    return;
  }
  if (isQuoted(aSource, aLength)) {
    // The two quote bytes are dropped, so "ab" quoted with length 4 becomes ab with its case kept.
    copyName(aDest, aSource + 1, aLength - 2);
    return;
  }
  acp_sint32_t sCopied = copyName(aDest, aSource, aLength);
  upperName(aDest, sCopied);
  aDest[aLength > 0 ? aLength : 0] = '\0';
}

void mtlMakeNameInFunc(acp_char_t* aDest, const acp_char_t* aSource, acp_sint32_t aLength) {
  ACE_ASSERT(aDest != nullptr);
  if (aSource == nullptr) {
    aDest[0] = '\0';
    return;
  }
  acp_sint32_t sCopied = copyName(aDest, aSource, aLength);
  if (!isQuoted(aSource, aLength)) {
    upperName(aDest, sCopied);
  }
  aDest[aLength > 0 ? aLength : 0] = '\0';
}

void mtlMakeQuotedName(acp_char_t* aDest, const acp_char_t* aSource, acp_sint32_t aLength) {
  ACE_ASSERT(aDest != nullptr);
  if (aSource == nullptr) {
    aDest[0] = '\0';
    return;
  }
  if (isQuoted(aSource, aLength)) {
    copyName(aDest, aSource, aLength);
    aDest[aLength] = '\0';
    return;
  }
  // Example: ab with length 2 becomes "ab" in four bytes plus the terminator, which is why aDest
  // needs aLength + 3 bytes.
  aDest[0] = '"';
  // The closing quote follows the bytes copied (a source shorter than
  // aLength is not left with a gap of unwritten bytes).
  acp_sint32_t sCopied = copyName(aDest + 1, aSource, aLength);
  aDest[sCopied + 1] = '"';
  aDest[sCopied + 2] = '\0';
}
