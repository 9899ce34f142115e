// Named parameter markers: see ulnAnalyzeStmt.h.
#include "ulnAnalyzeStmt.h"

#include <cstring>

#include "acpMem.h"

namespace {

constexpr acp_size_t kChunkSize = 512;
// A positions array grows 16 entries (32 bytes) at a time.
constexpr acp_uint16_t kPositionStep = 16;

bool sIsNameChar(acp_char_t c) {
  // A marker name is a run of ASCII letters, digits and underscores; it ends at the first other
  // byte.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void* sAlloc(ulnAnalyzeStmt* aAnalyze, acp_size_t aSize) {
  void* sPiece = nullptr;
  return aclMemAreaAlloc(&aAnalyze->mArea, &sPiece, aSize) == ACP_RC_SUCCESS ? sPiece : nullptr;
}

ulnAnalyzeStmtName* sFind(ulnAnalyzeStmt* aAnalyze, const acp_char_t* aName, acp_sint32_t aLength) {
  // Walks backwards from the tail, which holds the oldest entry because new ones are prepended, up
  // to the list head sentinel.
  for (acp_list_node_t* sNode = aAnalyze->mNameList.mPrev; sNode != &aAnalyze->mNameList; sNode = sNode->mPrev) {
    ulnAnalyzeStmtName* sEntry = static_cast<ulnAnalyzeStmtName*>(sNode->mObj);
    // The lengths are compared first, so memcmp never reads past the shorter name; the match is
    // exact and case-sensitive.
    if (sEntry->mNameLen == aLength && std::memcmp(sEntry->mName, aName, static_cast<acp_size_t>(aLength)) == 0) {
      return sEntry;
    }
  }
  return nullptr;
}

acp_sint32_t sAddPosition(ulnAnalyzeStmt* aAnalyze, ulnAnalyzeStmtName* aEntry, acp_uint16_t aPosition) {
  // Growth happens only when the count is a nonzero multiple of 16, i.e. the array is full; e.g.
  // at 16 the new array has 64 bytes (32 entries). The old array is not freed by itself; it goes
  // when the area is freed.
  if (aEntry->mPositionCount > 0 && aEntry->mPositionCount % kPositionStep == 0) {
    // count x 2 + 32 bytes: room for 16 more.
    acp_uint16_t* sGrown = static_cast<acp_uint16_t*>(
        sAlloc(aAnalyze, static_cast<acp_size_t>(aEntry->mPositionCount) * 2 + 32));
    if (sGrown == nullptr) {
      return -1;
    }
    std::memcpy(sGrown, aEntry->mPositions, static_cast<acp_size_t>(aEntry->mPositionCount) * 2);
    aEntry->mPositions = sGrown;
  }
  aEntry->mPositions[aEntry->mPositionCount++] = aPosition;
  return 0;
}

acp_sint32_t sAddName(ulnAnalyzeStmt* aAnalyze, const acp_char_t* aName, acp_sint32_t aLength,
                      acp_uint16_t aPosition) {
  ulnAnalyzeStmtName* sEntry = sFind(aAnalyze, aName, aLength);
  if (sEntry != nullptr) {
    return sAddPosition(aAnalyze, sEntry, aPosition);
  }
  sEntry = static_cast<ulnAnalyzeStmtName*>(sAlloc(aAnalyze, sizeof(ulnAnalyzeStmtName)));
  acp_list_node_t* sNode = static_cast<acp_list_node_t*>(sAlloc(aAnalyze, sizeof(acp_list_node_t)));
  acp_char_t* sName = static_cast<acp_char_t*>(sAlloc(aAnalyze, static_cast<acp_size_t>(aLength) + 1));
  acp_uint16_t* sPositions = static_cast<acp_uint16_t*>(sAlloc(aAnalyze, kPositionStep * 2));
  // All four pieces come from the area, so on failure nothing is freed here; the area is released
  // later by sClear or destroy.
  if (sEntry == nullptr || sNode == nullptr || sName == nullptr || sPositions == nullptr) {
    return -1;
  }
  std::memcpy(sName, aName, static_cast<acp_size_t>(aLength));
  sName[aLength] = '\0';
  *sEntry = ulnAnalyzeStmtName{sName, aLength, sPositions, 0};
  // The first position goes into the new 16-entry array, so the count starts at 1.
  sPositions[sEntry->mPositionCount++] = aPosition;
  acpListInitObj(sNode, sEntry);
  acpListPrependNode(&aAnalyze->mNameList, sNode);
  return 0;
}

void sClear(ulnAnalyzeStmt* aAnalyze) {
  // Freeing to the creation snapshot releases every name, node and array at once, so the list is
  // reset as well rather than left pointing into freed memory.
  aclMemAreaFreeToSnapshot(&aAnalyze->mArea, &aAnalyze->mSnapshot);
  aAnalyze->mNamedParamCount = 0;
  acpListInit(&aAnalyze->mNameList);
}

}  // namespace

acp_sint32_t ulnAnalyzeStmtStrip(ulnAnalyzeStmt* aAnalyze, const acp_char_t* aText, acp_sint32_t aLength) {
  if (aAnalyze == nullptr) {
    return -1;
  }
  // Question marks and named markers share one counter from 1: in "a=? and b=:x and c=:x", ? is 1
  // and :x gets 2 and 3.
  acp_uint16_t sParam = 0;
  acp_sint32_t i = 0;
  while (i < aLength) {
    const acp_char_t c = aText[i];
    const acp_char_t sNext = i + 1 < aLength ? aText[i + 1] : '\0';
    // Skips to the next quote of the same kind; the final step passes the closing quote, or moves
    // past the end when the quote is never closed, which ends the loop.
    if (c == '"' || c == '\'') {
      i++;
      while (i < aLength && aText[i] != c) {
        i++;
      }
      i++;
    } else if ((c == '-' && sNext == '-') || (c == '/' && sNext == '/')) {
      // Stops at the newline without consuming it; the next pass steps over it as ordinary text.
      while (i < aLength && aText[i] != '\n') {
        i++;
      }
    } else if (c == '/' && sNext == '*') {
      i += 2;
      while (i < aLength && !(aText[i] == '*' && i + 1 < aLength && aText[i + 1] == '/')) {
        i++;
      }
      i += 2;
    } else if (c == '?') {
      sParam++;
      i++;
    } else if (c == ':') {
      // A colon in the last byte or before a digit (as in ":1") is skipped together with the next
      // byte and takes no parameter number.
      if (i + 1 >= aLength || (sNext >= '0' && sNext <= '9')) {
        i += 2;
        continue;
      }
      acp_sint32_t sEnd = i + 1;
      while (sEnd < aLength && sIsNameChar(aText[sEnd])) {
        sEnd++;
      }
      // A colon without a name after it, as in "::" or ": x", is neither counted nor recorded.
      if (sEnd > i + 1) {
        sParam++;
        aAnalyze->mNamedParamCount++;
        if (sAddName(aAnalyze, aText + i + 1, sEnd - i - 1, sParam) != 0) {
          return -1;
        }
      }
      // Resumes after the name, or just after the colon when there was no name.
      i = sEnd > i + 1 ? sEnd : i + 1;
    } else {
      i++;
    }
  }
  return 0;
}

acp_sint32_t ulnAnalyzeStmtCreate(ulnAnalyzeStmt** aAnalyze, const acp_char_t* aText, acp_sint32_t aLength) {
  if (aAnalyze == nullptr) {
    return -1;
  }
  *aAnalyze = nullptr;
  // A null or empty text is a success that leaves *aAnalyze NULL: no object is built.
  if (aText == nullptr || aLength < 1) {
    return 0;
  }
  void* sMemory = nullptr;
  if (acpMemCalloc(&sMemory, 1, sizeof(ulnAnalyzeStmt)) != ACP_RC_SUCCESS) {
    return -1;
  }
  ulnAnalyzeStmt* sAnalyze = static_cast<ulnAnalyzeStmt*>(sMemory);
  if (aclMemAreaCreate(&sAnalyze->mArea, kChunkSize) != ACP_RC_SUCCESS) {
    acpMemFree(sAnalyze);
    return -1;
  }
  // The snapshot is taken before any allocation from the area, so freeing back to it empties the
  // area.
  aclMemAreaGetSnapshot(&sAnalyze->mArea, &sAnalyze->mSnapshot);
  acpListInit(&sAnalyze->mNameList);
  if (ulnAnalyzeStmtStrip(sAnalyze, aText, aLength) != 0) {
    // Destroy frees the area and the object and sets sAnalyze to NULL; *aAnalyze is still NULL
    // from before.
    ulnAnalyzeStmtDestroy(&sAnalyze);
    return -1;
  }
  *aAnalyze = sAnalyze;
  return 0;
}

acp_sint32_t ulnAnalyzeStmtReInit(ulnAnalyzeStmt** aAnalyze, const acp_char_t* aText, acp_sint32_t aLength) {
  // Returns 0 and leaves the object and its previous result as they are.
  if (aAnalyze == nullptr || *aAnalyze == nullptr || aText == nullptr || aLength < 1) {
    return 0;
  }
  // The old names are cleared first, so the new result does not mix with the old one.
  sClear(*aAnalyze);
  if (ulnAnalyzeStmtStrip(*aAnalyze, aText, aLength) != 0) {
    // On failure the object is destroyed and the caller's pointer is set to NULL.
    ulnAnalyzeStmtDestroy(aAnalyze);
    return -1;
  }
  return 0;
}

void ulnAnalyzeStmtDestroy(ulnAnalyzeStmt** aAnalyze) {
  if (aAnalyze == nullptr || *aAnalyze == nullptr) {
    return;
  }
  aclMemAreaDestroy(&(*aAnalyze)->mArea);
  acpMemFree(*aAnalyze);
  *aAnalyze = nullptr;
}

acp_sint32_t ulnAnalyzeStmtGetPosArr(ulnAnalyzeStmt* aAnalyze, const acp_char_t* aName,
                                     acp_uint16_t** aPositions, acp_uint16_t* aCount) {
  if (aPositions == nullptr || aCount == nullptr) {
    return -1;
  }
  *aPositions = nullptr;
  *aCount = 0;
  // With no named markers, any name fails at once without searching.
  if (aAnalyze == nullptr || aName == nullptr || aAnalyze->mNamedParamCount == 0) {
    return -1;
  }
  ulnAnalyzeStmtName* sEntry = sFind(aAnalyze, aName, static_cast<acp_sint32_t>(std::strlen(aName)));
  if (sEntry == nullptr) {
    return -1;
  }
  *aPositions = sEntry->mPositions;
  *aCount = sEntry->mPositionCount;
  return 0;
}
