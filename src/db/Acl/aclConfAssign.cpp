// Assignment rules of the configuration loader: keys matched against the
// definition tables, values converted and range-checked, defaults.
#include "acpStrBuffer.h"
#include "aclConfPrivate.h"

namespace {

// Compares a NUL-terminated key with a length-bounded token, folding only ASCII A to Z. All mLen
// bytes must match and the key must end right there. Key "Port" matches token "PORT", but "Ports"
// fails at the final check. A key shorter than the token fails when the loop meets its NUL.
bool sEqualsIgnoringCase(const acp_char_t* aKey, const aclConfToken* aToken) {
  for (acp_sint32_t i = 0; i < aToken->mLen; i++) {
    acp_char_t a = aKey[i];
    acp_char_t b = aToken->mPtr[i];
    if (a == '\0') return false;
    if (a >= 'A' && a <= 'Z') a = static_cast<acp_char_t>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<acp_char_t>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return aKey[aToken->mLen] == '\0';
}

// Tries every named row before any unnamed container, so a named match wins even when an unnamed
// container comes earlier in the table. The table ends at the first row of type NONE.
acl_conf_def_t* sFindDef(acl_conf_def_t* aDef, const aclConfToken* aToken) {
  for (acl_conf_def_t* d = aDef; d->mType != ACL_CONF_TYPE_NONE; d++) {
    if (d->mKey != nullptr && sEqualsIgnoringCase(d->mKey, aToken)) return d;
  }
  for (acl_conf_def_t* d = aDef; d->mType != ACL_CONF_TYPE_NONE; d++) {
    if (d->mType == ACL_CONF_TYPE_UNNAMED_CONTAINER) return d;
  }
  return nullptr;
}

// The row's own callback takes precedence over the context's default. The result may still be
// null, and callers then do nothing but count the value.
acl_conf_set_callback_t sCallbackOf(aclConfContext* aContext, const acl_conf_def_t* aDef) {
  return aDef->mCallback != nullptr ? aDef->mCallback : aContext->mDefaultCallback;
}

void sCall(aclConfContext* aContext, acl_conf_set_callback_t aCallback, acp_sint32_t aLine, void* aValue) {
  aContext->mCallbackResult =
      aCallback(aContext->mDepth, aContext->mKey, aLine, aValue, aContext->mUserContext);
  // A non-zero answer from the callback sets mRC, and the parser stops as soon as mRC is not 0.
  if (aContext->mCallbackResult != 0) aContext->mRC = 125;
}

// The value slot of a row's default by type; null for none, containers and
// a null string default. aString receives the string form.
void* sDefaultOf(acl_conf_def_t* aDef, acp_str_t* aString) {
  switch (aDef->mType) {
    case ACL_CONF_TYPE_BOOLEAN: return &aDef->mDefault.mBoolean;
    case ACL_CONF_TYPE_SINT32: return &aDef->mDefault.mSInt32;
    case ACL_CONF_TYPE_UINT32: return &aDef->mDefault.mUInt32;
    case ACL_CONF_TYPE_SINT64: return &aDef->mDefault.mSInt64;
    case ACL_CONF_TYPE_UINT64: return &aDef->mDefault.mUInt64;
    case ACL_CONF_TYPE_STRING:
      if (aDef->mDefault.mString == nullptr) return nullptr;
      acpStrSetConstCString(aString, aDef->mDefault.mString);
      return aString;
    default: return nullptr;
  }
}

bool sHasValueType(const acl_conf_def_t* aDef) {
  // Relies on every value type being numbered between BOOLEAN and STRING, with containers outside
  // that range.
  return aDef->mType >= ACL_CONF_TYPE_BOOLEAN && aDef->mType <= ACL_CONF_TYPE_STRING;
}

// Integer text with an optional one-letter unit: true with the sign and the
// magnitude, or false with the error to report.
bool sConvertInt(const aclConfToken* aToken, acp_sint32_t* aSign, acp_uint64_t* aValue, aclConfErrorType* aError) {
  acp_str_t sText;
  acpStrSetConstCStringWithLen(&sText, aToken->mPtr, aToken->mLen);
  acp_sint32_t sEnd = 0;
  // A result of 34 is reported as an overflow, and any other non-zero result as a type mismatch.
  const acp_rc_t sRC = acpStrToInteger(&sText, aSign, aValue, &sEnd, 0, 0);
  if (sRC == 34) {
    *aError = ACL_CONF_ERR_VALUE_OVERFLOW;
    return false;
  }
  if (sRC != 0) {
    *aError = ACL_CONF_ERR_TYPE_MISMATCH;
    return false;
  }
  // sEnd is where the digits stopped. At most one trailing byte may follow them, and it must be a
  // unit letter.
  const acp_sint32_t sLeft = aToken->mLen - sEnd;
  if (sLeft == 0) return true;
  if (sLeft > 1) {
    *aError = ACL_CONF_ERR_TYPE_MISMATCH;
    return false;
  }
  acp_uint64_t sUnit = 0;
  switch (aToken->mPtr[sEnd]) {
    case 'K': case 'k': sUnit = 1024ULL; break;
    case 'M': case 'm': sUnit = 1048576ULL; break;
    case 'G': case 'g': sUnit = 1073741824ULL; break;
    default:
      *aError = ACL_CONF_ERR_TYPE_MISMATCH;
      return false;
  }
  // Checks by division before multiplying, so the product can never wrap. For example, "3M" gives
  // 3 * 1048576 = 3145728.
  if (*aValue > UINT64_MAX / sUnit) {
    *aError = ACL_CONF_ERR_VALUE_OVERFLOW;
    return false;
  }
  *aValue *= sUnit;
  return true;
}

template <typename T>
bool sSignedInRange(acp_sint32_t aSign, acp_uint64_t aMagnitude, acp_uint64_t aPositiveMax, T aMin, T aMax, T* aOut) {
  // The negative side admits one more magnitude than the positive side. For a 32-bit value,
  // "-2147483648" has magnitude 2147483648, which equals aPositiveMax + 1, so it is accepted.
  if (aSign > 0 ? aMagnitude > aPositiveMax : aMagnitude > aPositiveMax + 1) return false;
  const T sValue = aSign > 0 ? static_cast<T>(aMagnitude) : static_cast<T>(0 - aMagnitude);
  // When min and max are both 0 there is no bound. Otherwise the range is inclusive, [aMin, aMax].
  if ((aMin != 0 || aMax != 0) && (sValue < aMin || sValue > aMax)) return false;
  *aOut = sValue;
  return true;
}

template <typename T>
bool sUnsignedInRange(acp_sint32_t aSign, acp_uint64_t aMagnitude, acp_uint64_t aTypeMax, T aMin, T aMax, T* aOut) {
  // Any value with a negative sign is rejected, as is a magnitude too wide for T.
  if (aSign < 0 || aMagnitude > aTypeMax) return false;
  const T sValue = static_cast<T>(aMagnitude);
  // A non-zero min checks the inclusive range [min, max]. With min 0, only a non-zero max bounds
  // the value: with max 100, 150 fails, and with max 0 any value passes.
  if (aMin != 0 ? (sValue < aMin || sValue > aMax) : (aMax != 0 && sValue > aMax)) return false;
  *aOut = sValue;
  return true;
}

// A range check's verdict; a value outside the range is a value overflow.
bool sRanged(bool aInRange, aclConfErrorType* aError) {
  if (!aInRange) *aError = ACL_CONF_ERR_VALUE_OVERFLOW;
  return aInRange;
}

// Too many values under the key at depth - 1: reported and the rest of the
// statement skipped.
bool sTooMany(aclConfContext* aContext, const aclConfToken* aToken) {
  const acl_conf_def_t* sDef = aContext->mCurrentDef[aContext->mDepth - 1];
  // mIndex counts the values already given under the key. Raising mIgnoreDepth while lowering
  // mDepth lets the parser's statement end undo the ignore level instead of the depth, which keeps
  // both counters balanced.
  if (sDef->mMultiplicity > 0 && aContext->mKey[aContext->mDepth - 1].mIndex >= sDef->mMultiplicity) {
    aclConfError(aContext, aToken, ACL_CONF_ERR_TOO_MANY_VALUE);
    aContext->mIgnoreDepth++;
    aContext->mDepth--;
    return true;
  }
  return false;
}

}  // namespace

void aclConfInitDef(acl_conf_def_t* aDef) {
  for (acl_conf_def_t* d = aDef; d->mType != ACL_CONF_TYPE_NONE; d++) {
    // Keyless containers become UNNAMED so that sFindDef's fallback can find them. Clearing
    // mLineFound restarts duplicate detection for the table.
    if (d->mType == ACL_CONF_TYPE_CONTAINER && d->mKey == nullptr) d->mType = ACL_CONF_TYPE_UNNAMED_CONTAINER;
    d->mLineFound = 0;
  }
}

void aclConfAssignKey(aclConfContext* aContext, const aclConfToken* aToken) {
  const acp_sint32_t d = aContext->mDepth;
  // The key text is recorded before any check, so error reports for this token see it.
  acpStrSetConstCStringWithLen(&aContext->mKey[d].mKey, aToken->mPtr, aToken->mLen);
  acl_conf_def_t* sTable = aContext->mBaseDef[d];
  aContext->mCurrentDef[d] = nullptr;
  // A null table means the outer row has no sub-definitions, so a key cannot appear here. The
  // whole subtree is skipped.
  if (sTable == nullptr) {
    aclConfError(aContext, aToken, ACL_CONF_ERR_TYPE_MISMATCH);
    aContext->mIgnoreDepth++;
    return;
  }
  // A table whose first row is NONE is empty, so every key in it is unknown.
  acl_conf_def_t* sDef = sTable->mType == ACL_CONF_TYPE_NONE ? nullptr : sFindDef(sTable, aToken);
  aContext->mCurrentDef[d] = sDef;
  if (sDef == nullptr) {
    aclConfError(aContext, aToken, ACL_CONF_ERR_UNKNOWN_KEY);
    aContext->mIgnoreDepth++;
    return;
  }
  // A non-zero mLineFound means the key was already met in this table. Unnamed containers are
  // exempt because they accept many different keys.
  if (sDef->mType != ACL_CONF_TYPE_UNNAMED_CONTAINER && sDef->mLineFound != 0) {
    aclConfError(aContext, aToken, ACL_CONF_ERR_DUPLICATED_KEY);
    aContext->mIgnoreDepth++;
    return;
  }
  if (d > 0) {
    const acl_conf_def_t* sOuter = aContext->mCurrentDef[d - 1];
    // The outer row already holds its maximum number of values. The subtree is skipped here
    // without a report.
    if (sOuter->mMultiplicity > 0 && aContext->mKey[d - 1].mIndex >= sOuter->mMultiplicity) {
      aContext->mIgnoreDepth++;
      return;
    }
  }
  sDef->mLineFound = aToken->mLine;
  aContext->mKey[d].mID = sDef->mID;
  aContext->mKey[d].mIndex = 0;
  aContext->mDepth = d + 1;
  // The deepest level has no slot for a sub-table, so none is installed there.
  if (d + 1 < ACL_CONF_DEPTH_MAX) {
    // The sub-table is reset on every entry, so each container entry starts with no keys marked as
    // met.
    if (sDef->mSubDef != nullptr) aclConfInitDef(sDef->mSubDef);
    aContext->mBaseDef[d + 1] = sDef->mSubDef;
  }
}

void aclConfAssignValue(aclConfContext* aContext, const aclConfToken* aToken) {
  // Depth 0 means no key has been entered.
  if (aContext->mDepth == 0) return;
  if (sTooMany(aContext, aToken)) return;
  const acp_sint32_t d = aContext->mDepth;
  acl_conf_def_t* sDef = aContext->mCurrentDef[d - 1];
  // A quoted value is only accepted by a string row.
  if (aToken->mIsQuotedString == ACP_TRUE && sDef->mType != ACL_CONF_TYPE_STRING) {
    aclConfError(aContext, aToken, ACL_CONF_ERR_TYPE_MISMATCH);
    return;
  }
  const acl_conf_set_callback_t sCallback = sCallbackOf(aContext, sDef);
  if (sCallback != nullptr) {
    union {
      acp_bool_t mBoolean;
      acp_sint32_t mSInt32;
      acp_uint32_t mUInt32;
      acp_sint64_t mSInt64;
      acp_uint64_t mUInt64;
      acp_str_t mString;
    } sValue;
    acp_sint32_t sSign = 1;
    acp_uint64_t sMagnitude = 0;
    aclConfErrorType sError = ACL_CONF_ERR_TYPE_MISMATCH;
    bool sOk = true;
    switch (sDef->mType) {
      case ACL_CONF_TYPE_BOOLEAN:
        // Only the first byte is examined, so "yes", "True" and "1x" all count as true. An empty
        // token falls to the default case and is reported as a type mismatch.
        switch (aToken->mLen > 0 ? aToken->mPtr[0] : '\0') {
          case '0': case 'F': case 'N': case 'f': case 'n': sValue.mBoolean = ACP_FALSE; break;
          case '1': case 'T': case 'Y': case 't': case 'y': sValue.mBoolean = ACP_TRUE; break;
          default: sOk = false; break;
        }
        break;
      case ACL_CONF_TYPE_SINT32:
        // Examples: with min and max both 0, "-5" gives sign -1 and magnitude 5, and is stored as
        // -5. In the UINT32 case, the same text is rejected as an overflow.
        sOk = sConvertInt(aToken, &sSign, &sMagnitude, &sError) &&
              sRanged(sSignedInRange<acp_sint32_t>(sSign, sMagnitude, INT32_MAX, sDef->mMin.mSInt32,
                                                   sDef->mMax.mSInt32, &sValue.mSInt32), &sError);
        break;
      case ACL_CONF_TYPE_UINT32:
        sOk = sConvertInt(aToken, &sSign, &sMagnitude, &sError) &&
              sRanged(sUnsignedInRange<acp_uint32_t>(sSign, sMagnitude, UINT32_MAX, sDef->mMin.mUInt32,
                                                     sDef->mMax.mUInt32, &sValue.mUInt32), &sError);
        break;
      case ACL_CONF_TYPE_SINT64:
        sOk = sConvertInt(aToken, &sSign, &sMagnitude, &sError) &&
              sRanged(sSignedInRange<acp_sint64_t>(sSign, sMagnitude, INT64_MAX, sDef->mMin.mSInt64,
                                                   sDef->mMax.mSInt64, &sValue.mSInt64), &sError);
        break;
      case ACL_CONF_TYPE_UINT64:
        sOk = sConvertInt(aToken, &sSign, &sMagnitude, &sError) &&
              sRanged(sUnsignedInRange<acp_uint64_t>(sSign, sMagnitude, UINT64_MAX, sDef->mMin.mUInt64,
                                                     sDef->mMax.mUInt64, &sValue.mUInt64), &sError);
        break;
      case ACL_CONF_TYPE_STRING:
        acpStrSetConstCStringWithLen(&sValue.mString, aToken->mPtr, aToken->mLen);
        break;
      // A container row given a plain value is reported with the default type-mismatch error.
      case ACL_CONF_TYPE_CONTAINER:
      case ACL_CONF_TYPE_UNNAMED_CONTAINER:
        sOk = false;
        break;
      default:
        sOk = false;
        sError = ACL_CONF_ERR_UNKNOWN_TYPE;
        break;
    }
    if (sOk) {
      sCall(aContext, sCallback, aToken->mLine, &sValue);
    } else {
      aclConfError(aContext, aToken, sError);
    }
  }
  // Every value is counted, even one that failed conversion or had no callback, so the
  // multiplicity checks see every value given.
  aContext->mKey[d - 1].mIndex++;
}

// Called for "key =" with nothing after it. The callback receives the row's default, or a null
// pointer when a string row's default is null. Container rows are only counted.
void aclConfAssignNull(aclConfContext* aContext, const aclConfToken* aToken) {
  if (aContext->mDepth == 0) return;
  if (sTooMany(aContext, aToken)) return;
  const acp_sint32_t d = aContext->mDepth;
  acl_conf_def_t* sDef = aContext->mCurrentDef[d - 1];
  const acl_conf_set_callback_t sCallback = sCallbackOf(aContext, sDef);
  if (sCallback != nullptr && sHasValueType(sDef)) {
    acp_str_t sString;
    sCall(aContext, sCallback, aToken->mLine, sDefaultOf(sDef, &sString));
  }
  aContext->mKey[d - 1].mIndex++;
}

// Pushes the row's key at the current depth so the callback sees the full key path. Line -1 marks
// the value as a default. The depth is then restored.
void aclConfAssignDefault(aclConfContext* aContext, acl_conf_def_t* aDef) {
  const acp_sint32_t sDepth = aContext->mDepth;
  // At the maximum depth there is no key slot, so the default is silently skipped.
  if (sDepth >= ACL_CONF_DEPTH_MAX) return;
  acl_conf_key_t* sKey = &aContext->mKey[sDepth];
  acpStrSetConstCString(&sKey->mKey, aDef->mKey);
  sKey->mID = aDef->mID;
  sKey->mIndex = 0;
  aContext->mDepth = sDepth + 1;
  const acl_conf_set_callback_t sCallback = sCallbackOf(aContext, aDef);
  if (sCallback != nullptr && sHasValueType(aDef)) {
    acp_str_t sString;
    sCall(aContext, sCallback, -1, sDefaultOf(aDef, &sString));
  }
  aContext->mDepth = sDepth;
}

void aclConfFinalDef(aclConfContext* aContext, acl_conf_def_t* aDef) {
  // Stops at the first default whose callback fails or whose report sets mRC.
  for (acl_conf_def_t* d = aDef; d->mType != ACL_CONF_TYPE_NONE && aContext->mRC == 0; d++) {
    if (d->mLineFound == 0) aclConfAssignDefault(aContext, d);
  }
}

void aclConfElementEnd(aclConfContext* aContext, const aclConfToken* aOpen) {
  const acp_sint32_t d = aContext->mDepth;
  if (d == 0) return;
  const acl_conf_def_t* sDef = aContext->mCurrentDef[d - 1];
  // The same multiplicity check as sTooMany, reported at the element's opening parenthesis.
  if (sDef->mMultiplicity > 0 && aContext->mKey[d - 1].mIndex >= sDef->mMultiplicity) {
    aclConfError(aContext, aOpen, ACL_CONF_ERR_TOO_MANY_VALUE);
    aContext->mIgnoreDepth++;
    aContext->mDepth--;
    return;
  }
  // Fills in defaults for the rows this element did not set, then resets the table so the next
  // element starts fresh.
  if (d < ACL_CONF_DEPTH_MAX && aContext->mBaseDef[d] != nullptr) {
    aclConfFinalDef(aContext, aContext->mBaseDef[d]);
    aclConfInitDef(aContext->mBaseDef[d]);
  }
  // Each element counts as one value of the container.
  aContext->mKey[d - 1].mIndex++;
}
