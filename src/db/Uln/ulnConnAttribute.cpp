// Refused connection attributes: see ulnConnAttribute.h.
#include "ulnConnAttribute.h"

#include <cstring>

#include "acpMem.h"
#include "ulnCommunication.h"
#include "ulnDbc.h"
#include "ulnEnv.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulxConnection.h"

#define ULN_SOURCE "src/ul/uln/ulnConnAttribute"

namespace {

constexpr acp_uint32_t kInitialIds = 8;

// Linear scan, returning 0 when aId occurs among the first aCnt entries and -1 otherwise; with
// aCnt 0 the array is never read, so an empty or unallocated set simply reports absence.
acp_sint32_t sHas(const acp_sint32_t* aArr, acp_uint32_t aCnt, acp_sint32_t aId) {
  for (acp_uint32_t i = 0; i < aCnt; i++) {
    if (aArr[i] == aId) {
      return 0;
    }
  }
  return -1;
}

// Adds aId to one of the two id sets of aAll, keeping each id once; a duplicate returns 0 without
// growing. Capacity is kept in bytes: the first growth gives 8 ids (32 bytes) and each later one
// doubles, so the ninth id needs 36 > 32 bytes and the block grows to 64. On a failed reallocation
// both sets of aAll are freed and emptied before -1 is returned.
acp_sint32_t sAdd(ulnConnAttrArr* aAll, acp_sint32_t** aArr, acp_uint32_t* aCnt, acp_uint32_t* aSize,
                  acp_sint32_t aId) {
  if (sHas(*aArr, *aCnt, aId) == 0) {
    return 0;
  }
  if ((*aCnt + 1) * sizeof(acp_sint32_t) > *aSize) {
    acp_uint32_t sNewSize = (*aSize == 0) ? kInitialIds * sizeof(acp_sint32_t) : *aSize * 2;
    void* sBlock = *aArr;
    if (acpMemRealloc(&sBlock, sNewSize) != ACP_RC_SUCCESS) {
      ulnConnAttrArrFinal(aAll);
      return -1;
    }
    *aArr = static_cast<acp_sint32_t*>(sBlock);
    *aSize = sNewSize;
  }
  (*aArr)[(*aCnt)++] = aId;
  return 0;
}

// Only ids 0..79 index the table; anything else yields null so callers can post their own
// diagnostic.
const ulnConnAttribute* sRow(acp_sint32_t aId) {
  return (aId >= 0 && aId < ULN_CONN_ATTR_MAX) ? &gUlnConnAttrTable[aId] : nullptr;
}

acp_char_t sLower(acp_char_t aChar) {
  return (aChar >= 'A' && aChar <= 'Z') ? static_cast<acp_char_t>(aChar - 'A' + 'a') : aChar;
}

acp_char_t sUpper(acp_char_t aChar) {
  return (aChar >= 'a' && aChar <= 'z') ? static_cast<acp_char_t>(aChar - 'a' + 'A') : aChar;
}

bool sIsDigit(acp_char_t aChar) { return aChar >= '0' && aChar <= '9'; }

// The aLength characters at aText against a name, over the name's whole
// length.
bool sSameName(const acp_char_t* aText, acp_sint32_t aLength, const acp_char_t* aName, bool aIgnoreCase) {
  if (static_cast<acp_size_t>(aLength) != std::strlen(aName)) {
    return false;
  }
  for (acp_sint32_t i = 0; i < aLength; i++) {
    acp_char_t a = aIgnoreCase ? sLower(aText[i]) : aText[i];
    acp_char_t b = aIgnoreCase ? sLower(aName[i]) : aName[i];
    if (a != b) {
      return false;
    }
  }
  return true;
}

const ulnDiscreteInt* sFindName(const ulnDiscreteInt* aList, const acp_char_t* aText, acp_sint32_t aLength,
                                bool aIgnoreCase) {
  // A list ends at its first row whose key is null; the first matching row wins.
  for (const ulnDiscreteInt* sRowName = aList; sRowName->mKey != nullptr; sRowName++) {
    if (sSameName(aText, aLength, sRowName->mKey, aIgnoreCase)) {
      return sRowName;
    }
  }
  return nullptr;
}

// Bounds of a signed 32-bit integer, checked on the signed value so that "-2147483648" is accepted
// while "2147483648" is refused.
bool sFits32(acp_sint64_t aValue) { return aValue >= -2147483648LL && aValue <= 2147483647LL; }

// An integer text: an optional sign, digits, blanks, then nothing or exactly
// one unit name of the row's list.
acp_sint32_t sIntegerText(ulnFnContext* aFnContext, const ulnConnAttribute* aRow, const acp_char_t* aText,
                          acp_sint32_t aLength, acp_sint64_t* aValue) {
  *aValue = 0;
  // Empty or negative-length text yields 0 and success.
  if (aLength <= 0) {
    return 0;
  }
  acp_sint32_t sPos = 0;
  acp_sint64_t sSign = 1;
  if (aText[0] == '+' || aText[0] == '-') {
    sSign = aText[0] == '-' ? -1 : 1;
    sPos++;
  }
  if (sPos >= aLength || !sIsDigit(aText[sPos])) {
    return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
  }
  acp_sint64_t sNumber = 0;
  // The range check runs after every digit, so the running number never exceeds 2^31 and the
  // 64-bit arithmetic cannot overflow; e.g. "+3 " gives 3, blanks then end of text.
  for (; sPos < aLength && sIsDigit(aText[sPos]); sPos++) {
    sNumber = sNumber * 10 + (aText[sPos] - '0');
    if (!sFits32(sSign * sNumber)) {
      return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
    }
  }
  sNumber *= sSign;
  while (sPos < aLength && aText[sPos] == ' ') {
    sPos++;
  }
  // Anything left after the blanks must be a unit name of the row's list, matched with case; "5 X"
  // with a unit X of value 1000 gives 5000, then rechecked against 32 bits.
  if (sPos < aLength) {
    if (aRow->mCheck == nullptr) {
      return ulnError(aFnContext, ulnErrorCode_OptionalFeatureNotImplemented);
    }
    const ulnDiscreteInt* sUnit = sFindName(aRow->mCheck, aText + sPos, aLength - sPos, false);
    if (sUnit == nullptr) {
      return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
    }
    sNumber *= sUnit->mValue;
    if (!sFits32(sNumber)) {
      return ulnError(aFnContext, ulnErrorCode_InvalidAttributeValue);
    }
  }
  *aValue = sNumber;
  return 0;
}

const mtlModule* sLanguageOf(ulnFnContext* aFnContext) {
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  // Character boundaries come from the connection's client character set when one is set,
  // otherwise from the default module, including when the context has no connection.
  if (sDbc != nullptr && sDbc->mClientCharsetLangModule != nullptr) {
    return sDbc->mClientCharsetLangModule;
  }
  return mtlDefaultModule();
}

// The upper-case step: ASCII letters upper-cased, character by character of
// the client character set.
acp_sint32_t sUpperCaseText(ulnFnContext* aFnContext, acp_sint32_t aId, const acp_char_t* aText,
                            acp_sint32_t aLength) {
  // Null or empty text skips upper-casing and goes straight to the string step, which then clears
  // the value.
  if (aLength < 1 || aText == nullptr) {
    return ulnConnAttrProcessStringAttr(aFnContext, aId, aText, aLength);
  }
  acp_sint32_t sLength = 0;
  // The value ends at aLength or at an earlier NUL, whichever comes first.
  while (sLength < aLength && aText[sLength] != '\0') {
    sLength++;
  }
  void* sBlock = nullptr;
  if (acpMemAlloc(&sBlock, static_cast<acp_size_t>(sLength) + 1) != ACP_RC_SUCCESS) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnConnAttrProcessUpperCaseStringAttr");
  }
  acp_char_t* sCopy = static_cast<acp_char_t*>(sBlock);
  std::memcpy(sCopy, aText, static_cast<acp_size_t>(sLength));
  sCopy[sLength] = '\0';
  const mtlModule* sModule = sLanguageOf(aFnContext);
  acp_uint8_t* sCursor = reinterpret_cast<acp_uint8_t*>(sCopy);
  acp_uint8_t* sFence = sCursor + sLength;
  acp_sint32_t sResult = 0;
  while (sCursor < sFence) {
    acp_uint8_t* sChar = sCursor;
    // An invalid character or a missing module stops the walk with a diagnostic; the copy is still
    // freed below.
    if (sModule == nullptr || sModule->nextCharPtr(&sCursor, sFence) != NC_VALID) {
      sResult = ulnError(aFnContext, ulnErrorCode_InvalidCharacterUse);
      break;
    }
    // Only single-byte characters are upper-cased, so bytes inside multibyte characters are left
    // alone even when they look like ASCII letters.
    if (sCursor == sChar + 1) {
      *sChar = static_cast<acp_uint8_t>(sUpper(static_cast<acp_char_t>(*sChar)));
    }
  }
  if (sResult == 0) {
    sResult = ulnConnAttrProcessStringAttr(aFnContext, aId, sCopy, sLength);
  }
  acpMemFree(sCopy);
  return sResult;
}

}  // namespace

acp_sint32_t ulnGetConnAttrIDfromKEYWORD(const acp_char_t* aKeyword, acp_sint32_t aLength) {
  if (aKeyword == nullptr || aLength <= 0) {
    return ULN_CONN_ATTR_MAX;
  }
  acp_sint32_t sLow = 0;
  // Binary search over the 83 sorted keyword rows; the input is lower-cased per byte to match the
  // lower-case keys.
  acp_sint32_t sHigh = 83;  // the end row
  while (sLow <= sHigh) {
    acp_sint32_t sMid = (sLow + sHigh) / 2;
    const acp_char_t* sKey = gUlnConnAttrMap_KEYWORD[sMid].mKey;
    if (sKey == nullptr) {
      return ULN_CONN_ATTR_MAX;
    }
    acp_sint32_t sOrder = 0;
    for (acp_sint32_t i = 0; i < aLength && sOrder == 0; i++) {
      acp_uint8_t a = static_cast<acp_uint8_t>(sLower(aKeyword[i]));
      acp_uint8_t b = static_cast<acp_uint8_t>(sKey[i]);
      // A key ending before the input means the key is a prefix of it, so the input sorts after
      // and the search moves up.
      if (b == 0) {
        sOrder = 1;
      } else if (a != b) {
        sOrder = a < b ? -1 : 1;
      }
    }
    if (sOrder == 0) {
      if (sKey[aLength] == '\0') {
        return gUlnConnAttrMap_KEYWORD[sMid].mConnAttrID;
      }
      sOrder = -1;  // a longer keyword sorts after its prefix
    }
    if (sOrder < 0) {
      sHigh = sMid - 1;
    } else {
      sLow = sMid + 1;
    }
  }
  return ULN_CONN_ATTR_MAX;
}

acp_sint32_t ulnGetConnAttrIDfromSQL_ATTR_ID(acp_sint32_t aSqlAttribute) {
  if (aSqlAttribute == ULN_CONN_ATTR_NO_SQL_CONSTANT) {
    return ULN_CONN_ATTR_MAX;
  }
  // Rows without an ODBC number hold the sentinel, which is refused above so it cannot match them.
  for (const ulnConnAttribute& sAttr : gUlnConnAttrTable) {
    if (sAttr.mSQLConstant == aSqlAttribute) {
      return sAttr.mConnAttrID;
    }
  }
  return ULN_CONN_ATTR_MAX;
}

const acp_char_t* ulnGetConnAttrKEYWORDfromConnAttrId(acp_sint32_t aId) {
  // Searches by the row's stored id rather than by index.
  for (const ulnConnAttribute& sAttr : gUlnConnAttrTable) {
    if (sAttr.mConnAttrID == aId) {
      return sAttr.mKey;
    }
  }
  return "UNKNOWN";
}

acp_sint32_t ulnSetConnAttrById(ulnFnContext* aFnContext, acp_sint32_t aId, const acp_char_t* aText,
                                acp_sint32_t aLength) {
  const ulnConnAttribute* sAttr = sRow(aId);
  if (sAttr == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_InvalidAttrOption, aId);
  }
  switch (sAttr->mAttrType) {
    case ULN_CONN_ATTR_TYPE_INT: {
      acp_sint64_t sValue = 0;
      if (sIntegerText(aFnContext, sAttr, aText, aLength, &sValue) != 0) {
        return -1;
      }
      // The integer travels to ulnSetConnAttr inside the pointer argument; range checking is left
      // to that call.
      return ulnSetConnAttr(aFnContext, aId, reinterpret_cast<void*>(static_cast<intptr_t>(sValue)), aLength);
    }
    case ULN_CONN_ATTR_TYPE_DISCRETE: {
      if (sAttr->mCheck == nullptr) {
        return ulnError(aFnContext, ulnErrorCode_OptionalFeatureNotImplemented);
      }
      const ulnDiscreteInt* sName = sFindName(sAttr->mCheck, aText, aLength, true);
      // An unknown name is passed on as -1 for ulnSetConnAttr to judge against the row.
      acp_sint64_t sValue = sName != nullptr ? sName->mValue : -1;
      return ulnSetConnAttr(aFnContext, aId, reinterpret_cast<void*>(static_cast<intptr_t>(sValue)), aLength);
    }
    case ULN_CONN_ATTR_TYPE_STRING:
      return ulnConnAttrProcessStringAttr(aFnContext, aId, aText, aLength);
    case ULN_CONN_ATTR_TYPE_UPPERCASE_STRING:
      return sUpperCaseText(aFnContext, aId, aText, aLength);
    // Pointer-typed rows cannot be set from text and end here with a diagnostic.
    default:
      return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnSetConnAttrById");
  }
}

acp_sint32_t ulnConnAttrProcessStringAttr(ulnFnContext* aFnContext, acp_sint32_t aId, const acp_char_t* aText,
                                          acp_sint32_t aLength) {
  const ulnConnAttribute* sAttr = sRow(aId);
  // Every string row needs a list; a row without one is reported as not implemented.
  if (sAttr == nullptr || sAttr->mCheck == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_OptionalFeatureNotImplemented);
  }
  if (aText != nullptr && aLength > 0) {
    // A name found in the list, compared with case, is replaced by its text when it has one;
    // otherwise the caller's text is applied unchanged.
    const ulnDiscreteInt* sName = sFindName(sAttr->mCheck, aText, aLength, false);
    if (sName != nullptr && sName->mText != nullptr) {
      return ulnSetConnAttr(aFnContext, aId, const_cast<acp_char_t*>(sName->mText),
                            static_cast<acp_sint32_t>(std::strlen(sName->mText)));
    }
    return ulnSetConnAttr(aFnContext, aId, const_cast<acp_char_t*>(aText), aLength);
  }
  // Null or empty text is applied as no value.
  return ulnSetConnAttr(aFnContext, aId, nullptr, 0);
}

acp_sint32_t ulnSetConnAttrByProfileFunc(ulnFnContext* aFnContext) {
  (void)aFnContext;
  return 0;
}

void ulnConnAttrArrInit(ulnConnAttrArr* aArr) { *aArr = ulnConnAttrArr{}; }

// Counts drop to 0 while blocks and capacities stay, so later insertions reuse the storage.
void ulnConnAttrArrReInit(ulnConnAttrArr* aArr) {
  aArr->mCnt = 0;
  aArr->mPropCnt = 0;
}

void ulnConnAttrArrFinal(ulnConnAttrArr* aArr) {
  acpMemFree(aArr->mArr);
  acpMemFree(aArr->mPropArr);
  // Re-initialising after the frees zeroes pointers and capacities, so the next insertion
  // allocates afresh.
  ulnConnAttrArrInit(aArr);
}

acp_sint32_t ulnConnAttrArrAddId(ulnConnAttrArr* aArr, acp_sint32_t aId) {
  return sAdd(aArr, &aArr->mArr, &aArr->mCnt, &aArr->mSize, aId);
}

acp_sint32_t ulnConnAttrArrAddPropertyId(ulnConnAttrArr* aArr, acp_sint32_t aPropertyId) {
  return sAdd(aArr, &aArr->mPropArr, &aArr->mPropCnt, &aArr->mPropSize, aPropertyId);
}

acp_sint32_t ulnConnAttrArrHasId(ulnConnAttrArr* aArr, acp_sint32_t aId) {
  return sHas(aArr->mArr, aArr->mCnt, aId);
}

acp_sint32_t ulnConnAttrArrHasPropertyId(ulnConnAttrArr* aArr, acp_sint32_t aPropertyId) {
  return sHas(aArr->mPropArr, aArr->mPropCnt, aPropertyId);
}

acp_sint32_t ulnSetConnectAttrOff(ulnFnContext* aFnContext, ulnDbc* aDbc, acp_sint32_t aPropertyId) {
  ulnConnAttrArr* sArr = &aDbc->mUnsupportedProperties;
  acp_sint32_t sResult = 0;
  switch (aPropertyId) {
    case ULN_PROPERTY_LOB_CACHE_THRESHOLD:
      aDbc->mLobCacheThreshold = 0;
      sResult = ulnConnAttrArrAddId(sArr, ULN_CONN_ATTR_LOB_CACHE_THRESHOLD);
      break;
    case ULN_PROPERTY_ISOLATION_LEVEL:
      aDbc->mTxnIsolation = 0;
      sResult = ulnConnAttrArrAddId(sArr, ULN_CONN_ATTR_TXN_ISOLATION);
      break;
    case ULN_PROPERTY_30:
      break;
    // An unknown property fails before either set is touched.
    default:
      (void)ulnError(aFnContext, ulnErrorCode_IncompatibleProperty, "UNKNOWN");
      return -1;
  }
  // The property id is recorded only after the attribute id went in, and property 30 is recorded
  // alone; a failed insertion has already emptied both sets.
  if (sResult == 0) {
    sResult = ulnConnAttrArrAddPropertyId(sArr, aPropertyId);
  }
  if (sResult != 0) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnSetConnectAttrOff");
    return -1;
  }
  return 0;
}
