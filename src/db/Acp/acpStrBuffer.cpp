// Counted strings: buffer growth, copy and append, the string sink of the
// printf engine, character replacement, integer parsing and case.
#include "acpStrBuffer.h"

#include <cstring>

#include "acpChar.h"
#include "acpMem.h"

namespace {

// Largest buffer size, 2^31-1 bytes, so that every size still fits the signed 32-bit mSize.
constexpr acp_sint64_t sMaxBufferSize = 0x7FFFFFFF;

// The validity check of every modifying operation.
acp_rc_t sCheckWritable(const acp_str_t* aStr) {
  // A constant string (mSize -1) is refused before any other test, so its text is never touched.
  if (aStr->mSize == -1) {
    return ACP_RC_EACCES;
  }
  if (aStr->mSize == 0 && aStr->mExtendSize <= 0) {
    return ACP_RC_EINVAL;
  }
  // A borrowed buffer must never be reallocated, so a positive step is
  // refused as well as the invalid negative ones.
  if (aStr->mSize < -1 && (aStr->mExtendSize < -1 || aStr->mExtendSize > 0)) {
    return ACP_RC_EINVAL;
  }
  return ACP_RC_SUCCESS;
}

// Only an own buffer (mSize 0 or above) with a positive step may be reallocated; borrowed and
// constant strings never grow.
inline bool sCanGrow(const acp_str_t* aStr) { return aStr->mSize >= 0 && aStr->mExtendSize > 0; }

// Makes room for aNeed bytes of text plus the NUL, or reports how many of
// them fit: *aTake gets the bytes that can be written after aOffset.
acp_rc_t sReserve(acp_str_t* aStr, acp_sint64_t aOffset, acp_uint64_t aNeed, acp_uint64_t* aTake) {
  const acp_sint64_t sCapacity = acpStrGetBufferSize(aStr);
  // The test is strict so that one byte stays free for the NUL: with capacity 16 and offset 10, 5
  // bytes fit (15 < 16) but 6 do not.
  if (static_cast<acp_uint64_t>(aOffset) + aNeed < static_cast<acp_uint64_t>(sCapacity)) {
    *aTake = aNeed;
    return ACP_RC_SUCCESS;
  }
  if (sCanGrow(aStr)) {
    // Passes the text size without the NUL; acpStrExtendBuffer always returns a size above the
    // request, which leaves room for it.
    const acp_uint64_t sRequest = static_cast<acp_uint64_t>(aOffset) + aNeed;
    if (sRequest > static_cast<acp_uint64_t>(sMaxBufferSize)) {
      return ACP_RC_ENOMEM;
    }
    const acp_rc_t sRC = acpStrExtendBuffer(aStr, static_cast<acp_sint64_t>(sRequest));
    if (sRC != ACP_RC_SUCCESS) {
      return sRC;
    }
    *aTake = aNeed;
    return ACP_RC_SUCCESS;
  }
  // The cut rule: with capacity 16 and offset 10, 5 bytes are taken and ETRUNC is returned; a full
  // buffer takes 0.
  const acp_sint64_t sRoom = sCapacity - 1 - aOffset;
  *aTake = sRoom > 0 ? static_cast<acp_uint64_t>(sRoom) : 0;
  return ACP_RC_ETRUNC;
}

// The current length, bounded to what a buffer of the string can hold, so
// that a caller's unterminated buffer is never written beyond its end.
acp_sint64_t sBoundedLength(acp_str_t* aStr) {
  acp_sint64_t sLength = acpStrGetLength(aStr);
  const acp_sint64_t sCapacity = acpStrGetBufferSize(aStr);
  // A constant string has capacity 0 (~-1), so its length is never capped here.
  if (aStr->mString != nullptr && sCapacity > 0 && sLength > sCapacity - 1) {
    sLength = sCapacity - 1;
    aStr->mLength = static_cast<acp_sint32_t>(sLength);
  }
  return sLength;
}

acp_rc_t sPutBuffer(acp_str_t* aStr, acp_sint64_t aOffset, const acp_char_t* aBuffer, acp_uint64_t aCount) {
  acp_uint64_t sTake = 0;
  const acp_rc_t sRC = sReserve(aStr, aOffset, aCount, &sTake);
  // ETRUNC is not an error here: the part that fits is still copied and terminated.
  if (sRC != ACP_RC_SUCCESS && sRC != ACP_RC_ETRUNC) {
    return sRC;
  }
  if (aStr->mString == nullptr) {
    return sRC;  // a string without buffer that could not grow keeps nothing
  }
  if (sTake > 0) {
    memcpy(aStr->mString + aOffset, aBuffer, sTake);
  }
  aStr->mLength = static_cast<acp_sint32_t>(aOffset + static_cast<acp_sint64_t>(sTake));
  aStr->mString[aStr->mLength] = '\0';
  return sRC;
}

acp_rc_t sFormat(acp_str_t* aStr, bool aAppend, const acp_char_t* aFormat, va_list aArgs) {
  if (aStr == nullptr) {
    return ACP_RC_EINVAL;
  }
  acp_rc_t sRC = sCheckWritable(aStr);
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  // Appending keeps the current text, capped to the buffer; copying starts over at length 0 in the
  // same buffer.
  if (aAppend) {
    (void)sBoundedLength(aStr);
  } else {
    aStr->mLength = 0;
  }
  sRC = acpStrAllocBuffer(aStr);
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  acpPrintfOutput sOutput;
  memset(&sOutput, 0, sizeof(sOutput));
  // mWritten starts at the kept length so that it can be compared with mLength at the end.
  sOutput.mWritten = static_cast<acp_uint64_t>(aStr->mLength);
  sOutput.mString = aStr;
  sOutput.mOp = &gAcpStrPrintfOutputOpToString;
  sRC = acpPrintfCore(&sOutput, aFormat, aArgs);
  // The sinks write no NUL, so the text is terminated once here; a growable string that received
  // no output still has no buffer and is skipped.
  if (aStr->mString != nullptr && acpStrGetBufferSize(aStr) > 0) {
    aStr->mString[aStr->mLength] = '\0';
  }
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  // Dropped characters are still counted in mWritten, so a count above the stored length means
  // part of the output was cut.
  return sOutput.mWritten > static_cast<acp_uint64_t>(aStr->mLength) ? ACP_RC_ETRUNC : ACP_RC_SUCCESS;
}

// Appends aCount bytes produced by aFill (a text or a run of one byte) for the
// string sink, growing or dropping as the sink rules say.
template <typename Fill>
acp_rc_t sSinkAppend(acpPrintfOutput* aOutput, acp_uint64_t aCount, Fill aFill) {
  acp_str_t* sStr = aOutput->mString;
  const acp_sint64_t sLength = sStr->mLength;
  acp_uint64_t sTake = 0;
  // The sink appends at mLength, which sFormat has already counted or set.
  const acp_rc_t sRC = sReserve(sStr, sLength, aCount, &sTake);
  if (sRC != ACP_RC_SUCCESS && sRC != ACP_RC_ETRUNC) {
    return sRC;
  }
  if (sStr->mString != nullptr && sTake > 0) {
    aFill(sStr->mString + sLength, sTake);
    sStr->mLength = static_cast<acp_sint32_t>(sLength + static_cast<acp_sint64_t>(sTake));
  }
  aOutput->mWritten += aCount;
  // Success even after a cut, so the engine keeps processing the whole format.
  return ACP_RC_SUCCESS;
}

}  // namespace

void acpStrFreeBuffer(acp_str_t* aStr) {
  // Only an own buffer is freed; mExtendSize is kept, so the string becomes an empty growable
  // string of the same step.
  if (aStr->mSize > 0) {
    acpMemFree(aStr->mString);
    aStr->mString = nullptr;
    aStr->mSize = 0;
    aStr->mLength = 0;
  }
}

acp_rc_t acpStrAllocBuffer(acp_str_t* aStr) {
  // Nothing to allocate for constant, borrowed or bufferless strings, or when a buffer already
  // exists.
  if (aStr->mSize <= 0 || aStr->mString != nullptr) {
    return ACP_RC_SUCCESS;
  }
  void* sBuffer = nullptr;
  const acp_rc_t sRC = acpMemAlloc(&sBuffer, static_cast<acp_size_t>(aStr->mSize));
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  // Zero-filling makes the new buffer hold the empty text.
  memset(sBuffer, 0, static_cast<acp_size_t>(aStr->mSize));
  aStr->mString = static_cast<acp_char_t*>(sBuffer);
  return ACP_RC_SUCCESS;
}

acp_char_t* acpStrGetBuffer(acp_str_t* aStr) {
  // Returns null only when the allocation fails; for other forms mString is returned as it is.
  return acpStrAllocBuffer(aStr) == ACP_RC_SUCCESS ? aStr->mString : nullptr;
}

acp_rc_t acpStrExtendBuffer(acp_str_t* aStr, acp_sint64_t aSize) {
  if (!sCanGrow(aStr)) {
    return ACP_RC_EINVAL;
  }
  if (aSize < 0) {
    return ACP_RC_ENOMEM;
  }
  const acp_sint64_t sStep = aStr->mExtendSize;
  // Rounds up to the next multiple above aSize: step 16 turns 15 into 16 and 16 into 32.
  const acp_sint64_t sNewSize = sStep * ((aSize + sStep) / sStep);
  if (sNewSize > sMaxBufferSize) {
    return ACP_RC_ENOMEM;
  }
  void* sBuffer = aStr->mString;
  const acp_rc_t sRC = acpMemRealloc(&sBuffer, static_cast<acp_size_t>(sNewSize));
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  // A first allocation is terminated so that it holds the empty text.
  if (aStr->mString == nullptr) {
    static_cast<acp_char_t*>(sBuffer)[0] = '\0';
  }
  aStr->mString = static_cast<acp_char_t*>(sBuffer);
  aStr->mSize = static_cast<acp_sint32_t>(sNewSize);
  return ACP_RC_SUCCESS;
}

acp_rc_t acpStrCpyBuffer(acp_str_t* aStr, const acp_char_t* aBuffer, acp_uint64_t aCount) {
  if (aStr == nullptr || aBuffer == nullptr) {
    return ACP_RC_EINVAL;
  }
  acp_rc_t sRC = sCheckWritable(aStr);
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  sRC = acpStrAllocBuffer(aStr);
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  return sPutBuffer(aStr, 0, aBuffer, aCount);
}

acp_rc_t acpStrCatBuffer(acp_str_t* aStr, const acp_char_t* aBuffer, acp_uint64_t aCount) {
  if (aStr == nullptr || aBuffer == nullptr) {
    return ACP_RC_EINVAL;
  }
  (void)acpStrGetLength(aStr);
  acp_rc_t sRC = sCheckWritable(aStr);
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  sRC = acpStrAllocBuffer(aStr);
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  // The append starts after the text, capped so that a borrowed buffer is never written past its
  // end.
  return sPutBuffer(aStr, sBoundedLength(aStr), aBuffer, aCount);
}

acp_rc_t acpStrCpyFormatArgs(acp_str_t* aStr, const acp_char_t* aFormat, va_list aArgs) {
  return sFormat(aStr, false, aFormat, aArgs);
}

acp_rc_t acpStrCatFormatArgs(acp_str_t* aStr, const acp_char_t* aFormat, va_list aArgs) {
  return sFormat(aStr, true, aFormat, aArgs);
}

acp_rc_t acpStrCpyFormat(acp_str_t* aStr, const acp_char_t* aFormat, ...) {
  va_list sArgs;
  va_start(sArgs, aFormat);
  const acp_rc_t sRC = sFormat(aStr, false, aFormat, sArgs);
  va_end(sArgs);
  return sRC;
}

acp_rc_t acpStrCatFormat(acp_str_t* aStr, const acp_char_t* aFormat, ...) {
  va_list sArgs;
  va_start(sArgs, aFormat);
  const acp_rc_t sRC = sFormat(aStr, true, aFormat, sArgs);
  va_end(sArgs);
  return sRC;
}

acp_rc_t acpStrPrintfPutChrToString(acpPrintfOutput* aOutput, acp_char_t aChar) {
  acp_str_t* sStr = aOutput->mString;
  const acp_sint64_t sLength = sStr->mLength;
  const acp_sint64_t sCapacity = acpStrGetBufferSize(sStr);
  // Writing one character at sLength needs sLength + 2 bytes with the NUL; otherwise the string
  // grows, or the character is dropped but still counted.
  if (sLength + 1 >= sCapacity) {
    if (!sCanGrow(sStr)) {
      aOutput->mWritten += 1;  // dropped
      return ACP_RC_SUCCESS;
    }
    // Asks for capacity + 1, which with step 16 turns capacity 16 into 32.
    const acp_rc_t sRC = acpStrExtendBuffer(sStr, sCapacity + 1);
    if (sRC != ACP_RC_SUCCESS) {
      return sRC;
    }
  }
  sStr->mString[sLength] = aChar;
  sStr->mLength = static_cast<acp_sint32_t>(sLength + 1);
  aOutput->mWritten += 1;
  return ACP_RC_SUCCESS;
}

acp_rc_t acpStrPrintfPutStrToString(acpPrintfOutput* aOutput, const acp_char_t* aString, acp_uint64_t aLen) {
  if (aString == nullptr) {
    // A null text is written as the 6 bytes "(null)".
    aString = "(null)";
    aLen = 6;
  }
  return sSinkAppend(aOutput, aLen, [aString](acp_char_t* aTo, acp_uint64_t aCount) { memcpy(aTo, aString, aCount); });
}

acp_rc_t acpStrPrintfPutPadToString(acpPrintfOutput* aOutput, acp_char_t aPadder, acp_sint32_t aLen) {
  // A zero or negative pad width writes and counts nothing.
  if (aLen <= 0) {
    return ACP_RC_SUCCESS;
  }
  return sSinkAppend(aOutput, static_cast<acp_uint64_t>(aLen),
                     [aPadder](acp_char_t* aTo, acp_uint64_t aCount) { memset(aTo, aPadder, aCount); });
}

// The operation table that sFormat hands to the printf engine for string targets.
const acpPrintfOutputOp gAcpStrPrintfOutputOpToString = {
    acpStrPrintfPutChrToString,
    acpStrPrintfPutStrToString,
    acpStrPrintfPutPadToString,
};

acp_rc_t acpStrReplaceChar(acp_str_t* aStr, acp_char_t aFind, acp_char_t aReplace, acp_sint32_t aStart,
                           acp_sint32_t aLength) {
  if (aStr == nullptr) {
    return ACP_RC_EINVAL;
  }
  // The length is counted before the writability check, as in acpStrCatBuffer.
  const acp_sint64_t sLength = acpStrGetLength(aStr);
  const acp_rc_t sRC = sCheckWritable(aStr);
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  acp_sint64_t sStart = aStart;
  if (sStart < 0) {
    sStart = 0;
  } else if (sStart >= sLength) {
    return ACP_RC_ERANGE;
  }
  acp_sint64_t sEnd = sLength;
  if (aLength >= 0) {
    // With length 5 and start 2, aLength 3 ends at 5 and is accepted, while aLength 4 ends at 6
    // and gives ERANGE.
    sEnd = sStart + aLength;
    if (sEnd > sLength) {
      return ACP_RC_ERANGE;
    }
  }
  bool sReplaced = false;
  for (acp_sint64_t i = sStart; i < sEnd; i++) {
    if (aStr->mString[i] == aFind) {
      aStr->mString[i] = aReplace;
      sReplaced = true;
    }
  }
  if (aStr->mString != nullptr) {
    // The recount is bounded by the old length, so replacing a byte with NUL shortens the text
    // there.
    aStr->mLength = static_cast<acp_sint32_t>(strnlen(aStr->mString, static_cast<size_t>(sLength)));
  }
  return sReplaced ? ACP_RC_SUCCESS : ACP_RC_ENOENT;
}

acp_rc_t acpStrToInteger(acp_str_t* aStr, acp_sint32_t* aSign, acp_uint64_t* aValue, acp_sint32_t* aEnd,
                         acp_sint32_t aStart, acp_sint32_t aBase) {
  if (aStr == nullptr || aSign == nullptr || aValue == nullptr || aStr->mString == nullptr) {
    if (aEnd != nullptr) {
      *aEnd = 0;
    }
    // A null output pointer gives EFAULT; a string without text gives EINVAL.
    return (aStr == nullptr || aSign == nullptr || aValue == nullptr) ? ACP_RC_EFAULT : ACP_RC_EINVAL;
  }
  *aSign = 1;
  *aValue = 0;
  acp_sint32_t sDummyEnd = 0;
  acp_sint32_t* sEnd = aEnd != nullptr ? aEnd : &sDummyEnd;
  const acp_sint32_t sLength = acpStrGetLength(aStr);
  const acp_char_t* sText = aStr->mString;

  acp_sint32_t sPos = 0;
  if (aStart >= 0) {
    if (aStart >= sLength) {
      *sEnd = 0;
      return ACP_RC_EINVAL;
    }
    sPos = aStart;
  }
  while (sPos < sLength && acpCharIsSpace(sText[sPos])) {
    sPos++;
  }
  if (sPos < sLength && (sText[sPos] == '+' || sText[sPos] == '-')) {
    if (sText[sPos] == '-') {
      *aSign = -1;
    }
    sPos++;
  }
  // The prefix needs two bytes inside the length; with base 0 or 16 it is skipped, and with other
  // bases the "0" is read as a digit.
  const bool sHexPrefix =
      sPos + 1 < sLength && sText[sPos] == '0' && (sText[sPos + 1] == 'x' || sText[sPos + 1] == 'X');
  acp_sint32_t sBase = aBase;
  if (sBase == 0) {
    if (sHexPrefix) {
      sBase = 16;
      sPos += 2;
    } else if (sPos < sLength && sText[sPos] == '0') {
      // The leading "0" is not skipped; it is parsed as an octal digit, so "0" alone gives 0 with
      // success.
      sBase = 8;
    } else {
      sBase = 10;
    }
  } else if (sBase == 16) {
    if (sHexPrefix) {
      sPos += 2;
    }
  } else if (sBase < 2 || sBase > 36) {
    *sEnd = 0;
    return ACP_RC_EINVAL;
  }

  // For base 10 the limit is 1844674407370955161 and the limit digit is 5: at that value a digit
  // of 6 or more would pass 2^64-1.
  const acp_uint64_t sLimit = ACP_UINT64_MAX / static_cast<acp_uint64_t>(sBase);
  const acp_uint64_t sLimitDigit = ACP_UINT64_MAX % static_cast<acp_uint64_t>(sBase);
  const acp_sint32_t sDigitsStart = sPos;
  acp_uint64_t sValue = 0;
  while (sPos < sLength) {
    // A table value at or above the base ends the digits; the byte is cast to unsigned so that
    // high bytes index the table correctly.
    const acp_uint64_t sDigit = gAcpCharDigitValue[static_cast<acp_uint8_t>(sText[sPos])];
    if (sDigit >= static_cast<acp_uint64_t>(sBase)) {
      break;
    }
    if (sValue > sLimit || (sValue == sLimit && sDigit > sLimitDigit)) {
      *aValue = sValue;
      *sEnd = sPos;
      return ACP_RC_ERANGE;
    }
    sValue = sValue * static_cast<acp_uint64_t>(sBase) + sDigit;
    sPos++;
  }
  *aValue = sValue;
  *sEnd = sPos;
  // Without any digit the result is EINVAL, and *aEnd still points where the digits should have
  // started.
  return sPos == sDigitsStart ? ACP_RC_EINVAL : ACP_RC_SUCCESS;
}

namespace {

acp_rc_t sChangeCase(acp_str_t* aStr, bool aUpper) {
  if (aStr == nullptr) {
    return ACP_RC_EINVAL;
  }
  const acp_rc_t sRC = sCheckWritable(aStr);
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  // A string without text only gets an uncounted length set to 0.
  if (aStr->mString == nullptr) {
    if (aStr->mLength == -1) {
      aStr->mLength = 0;
    }
    return ACP_RC_SUCCESS;
  }
  const acp_sint32_t sLength = acpStrGetLength(aStr);
  // Only bytes inside the counted length are changed; the NUL after them stays in place.
  for (acp_sint32_t i = 0; i < sLength; i++) {
    aStr->mString[i] = aUpper ? acpCharToUpper(aStr->mString[i]) : acpCharToLower(aStr->mString[i]);
  }
  return ACP_RC_SUCCESS;
}

}  // namespace

acp_rc_t acpStrUpper(acp_str_t* aStr) { return sChangeCase(aStr, true); }
acp_rc_t acpStrLower(acp_str_t* aStr) { return sChangeCase(aStr, false); }
