// Character-set conversion: see ulnCharSet.h.
#include "ulnCharSet.h"

#include <cstring>

#include "aciConv.h"
#include "acpMem.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnTraceLog.h"

namespace {

// The connection whose modules and validation setting a conversion uses.
ulnDbc* sFindDbc(ulnFnContext* aFnContext, ulnObject* aHandle) {
  // The context's handle takes priority over aHandle, and when a context is given aHandle is never
  // consulted; only a connection or statement handle yields a connection, so an environment or
  // descriptor handle gives NULL and the conversion fails.
  if (aFnContext != nullptr) {
    ulnObject* sObj = aFnContext->mHandle.mObj;
    if (sObj == nullptr) {
      return nullptr;
    }
    if (sObj->mType != ULN_OBJ_TYPE_DBC && sObj->mType != ULN_OBJ_TYPE_STMT) {
      return nullptr;
    }
    return ulnObjectGetDbc(sObj);
  }
  return aHandle != nullptr ? ulnObjectGetDbc(aHandle) : nullptr;
}

// Frees the previous result so a reused record never leaks it, and sets mDstLen to the source
// length so that a call that converts nothing still reports the source text and its length.
// mWcharSrc is kept for reuse by the next swap.
void sReset(ulnCharSet* aCharSet, const void* aSrc, acp_sint32_t aSrcLen) {
  acpMemFree(aCharSet->mDst);
  aCharSet->mDst = nullptr;
  aCharSet->mSrc = static_cast<const acp_uint8_t*>(aSrc);
  aCharSet->mSrcLen = aSrcLen;
  aCharSet->mDstLen = aSrcLen;
}

// Flag 1: a UTF-16 source in host order becomes a big-endian copy.
acp_sint32_t sSwapSource(ulnCharSet* aCharSet, ulnFnContext* aFnContext, const mtlModule* aSrcModule,
                         acp_uint32_t aFlag) {
  // Only a UTF-16 source module with flag 1 and a non-empty text is swapped; any other case leaves
  // mSrc pointing at the caller's bytes.
  if ((aFlag & ULN_CHARSET_CONVERT_ENDIAN_SOURCE) == 0 || aSrcModule->id != MTL_UTF16_ID ||
      aCharSet->mSrcLen == 0) {
    return 0;
  }
  void* sCopy = aCharSet->mWcharSrc;
  // Reallocating mWcharSrc reuses the previous swapped copy's storage across conversions on the
  // same record; ulnCharSetFinalize frees it.
  if (acpMemRealloc(&sCopy, static_cast<acp_size_t>(aCharSet->mSrcLen)) != ACP_RC_SUCCESS) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnCharSet::ulConvert");
    return -1;
  }
  aCharSet->mWcharSrc = static_cast<acp_uint8_t*>(sCopy);
  std::memcpy(aCharSet->mWcharSrc, aCharSet->mSrc, static_cast<acp_size_t>(aCharSet->mSrcLen));
  ulnConvEndian_ADJUST(aCharSet->mWcharSrc, aCharSet->mSrcLen);
  // From here on conversions read the swapped copy, so the caller's buffer is never modified by
  // flag 1.
  aCharSet->mSrc = aCharSet->mWcharSrc;
  return 0;
}

// Bytes of the character at aAt as the module steps over it (at least 1).
acp_sint32_t sCharSize(const mtlModule* aModule, const acp_uint8_t* aAt, const acp_uint8_t* aFence) {
  acp_uint8_t* sCursor = const_cast<acp_uint8_t*>(aAt);
  (void)aModule->nextCharPtr(&sCursor, const_cast<acp_uint8_t*>(aFence));
  // The module moves the cursor past one character; the distance is that character's byte length.
  acp_sint32_t sSize = static_cast<acp_sint32_t>(sCursor - aAt);
  // A module that does not advance still yields 1, so every loop that steps by this size always
  // makes progress and ends at the fence.
  return sSize < 1 ? 1 : sSize;
}

// One character into aOut (aRoom bytes): bytes produced, or -1.
acp_sint32_t sConvertOne(const mtlModule* aSrcModule, const mtlModule* aDestModule, const acp_uint8_t* aAt,
                         const acp_uint8_t* aFence, acp_uint8_t* aOut, acp_sint32_t aRoom,
                         acp_sint32_t aValidation) {
  acp_sint32_t sSrcRemain = static_cast<acp_sint32_t>(aFence - aAt);
  acp_sint32_t sDestRemain = aRoom;
  // The converter lowers both remaining counts as it consumes and writes; only the destination
  // count is used here.
  if (aciConvConvertCharSet2(static_cast<aciConvCharSetList>(mtlGetIdnCharSet(aSrcModule)),
                             static_cast<aciConvCharSetList>(mtlGetIdnCharSet(aDestModule)), aAt, &sSrcRemain,
                             aOut, &sDestRemain, aValidation) != ACI_SUCCESS) {
    return -1;
  }
  // Bytes produced are the room given minus the room left, e.g. room 10 and 7 left after the call
  // gives 3.
  return aRoom - sDestRemain;
}

acp_sint32_t sInvalidData(ulnFnContext* aFnContext) {
  (void)ulnError(aFnContext, ulnErrorCode_InvalidDataValue);
  return -1;
}

acp_sint32_t sAllocResult(ulnCharSet* aCharSet, ulnFnContext* aFnContext, acp_sint64_t aSize,
                          const acp_char_t* aWhere) {
  // A size of zero (empty source) allocates nothing and leaves mDst NULL, so the converted text
  // falls back to the source.
  if (aSize < 1) {
    return 0;
  }
  void* sResult = nullptr;
  if (acpMemCalloc(&sResult, 1, static_cast<acp_size_t>(aSize)) != ACP_RC_SUCCESS) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryAllocError, aWhere);
    return -1;
  }
  aCharSet->mDst = static_cast<acp_uint8_t*>(sResult);
  return 0;
}

acp_sint64_t sResultCapacity(const mtlModule* aDestModule, acp_sint32_t aSrcLen) {
  // Computed in 64 bits so the product of length and per-character width does not wrap, e.g. 10
  // source bytes into a module whose maxPrecision(1) is 3 gives 30.
  return static_cast<acp_sint64_t>(aSrcLen) * aDestModule->maxPrecision(1);
}

}  // namespace

void ulnCharSetInitialize(ulnCharSet* aCharSet) { *aCharSet = ulnCharSet{}; }

void ulnCharSetFinalize(ulnCharSet* aCharSet) {
  acpMemFree(aCharSet->mDst);
  acpMemFree(aCharSet->mWcharSrc);
  *aCharSet = ulnCharSet{};
}

const acp_uint8_t* ulnCharSetGetConvertedText(const ulnCharSet* aCharSet) {
  return aCharSet->mDst != nullptr ? aCharSet->mDst : aCharSet->mSrc;
}

acp_sint32_t ulnCharSetGetConvertedTextLen(const ulnCharSet* aCharSet) { return aCharSet->mDstLen; }

void ulnConvEndian_ADJUST(acp_uint8_t* aBuffer, acp_sint32_t aLength) {
  for (acp_sint32_t i = 0; i + 1 < aLength; i += 2) {
    const acp_uint8_t sByte = aBuffer[i];
    aBuffer[i] = aBuffer[i + 1];
    aBuffer[i + 1] = sByte;
  }
}

void ulnConvEndian_NONE(acp_uint8_t* aBuffer, acp_sint32_t aLength) {
  (void)aBuffer;
  (void)aLength;
}

acp_sint32_t ulnCharSetConvert(ulnCharSet* aCharSet, ulnFnContext* aFnContext, ulnObject* aHandle,
                               const mtlModule* aSrcModule, const mtlModule* aDestModule, const void* aSrc,
                               acp_sint32_t aSrcLen, acp_uint32_t aFlag) {
  ulnDbc* sDbc = sFindDbc(aFnContext, aHandle);
  if (sDbc == nullptr) {
    return -1;
  }
  if (aSrcLen < 0) {
    // A byte count that wrapped (a wide length cut to 16 bits) or a bad
    // length of the caller: no result can be sized from it.
    sReset(aCharSet, aSrc, 0);
    return sInvalidData(aFnContext);
  }
  // The reset comes before the module checks so every later return, including the early 0, leaves
  // the record describing this source rather than the previous one.
  sReset(aCharSet, aSrc, aSrcLen);
  const mtlModule* sSrcModule = aSrcModule != nullptr ? aSrcModule : sDbc->mClientCharsetLangModule;
  const mtlModule* sDestModule = aDestModule != nullptr ? aDestModule : sDbc->mClientCharsetLangModule;
  // A missing module returns success even for a NULL source, because this test precedes the source
  // check.
  if (sSrcModule == nullptr || sDestModule == nullptr) {
    return 0;
  }
  if (aSrc == nullptr) {
    return -1;
  }
  if (sSwapSource(aCharSet, aFnContext, sSrcModule, aFlag) != 0) {
    return -1;
  }
  if (sSrcModule != sDestModule) {
    if (sAllocResult(aCharSet, aFnContext, sResultCapacity(sDestModule, aSrcLen), "ulnCharSet::ulConvert") != 0) {
      return -1;
    }
    const acp_uint8_t* sAt = aCharSet->mSrc;
    const acp_uint8_t* sFence = sAt + aSrcLen;
    // The same capacity sAllocResult used, narrowed to 32 bits for the loop's bookkeeping.
    const acp_sint32_t sCapacity = static_cast<acp_sint32_t>(sResultCapacity(sDestModule, aSrcLen));
    acp_sint32_t sProduced = 0;
    while (sAt < sFence) {
      // Checked before each character so a result already at the allocated size is rejected
      // instead of writing past it.
      if (sProduced >= sCapacity) {
        return sInvalidData(aFnContext);
      }
      const acp_sint32_t sBytes = sConvertOne(sSrcModule, sDestModule, sAt, sFence, aCharSet->mDst + sProduced,
                                              sCapacity - sProduced,
                                              static_cast<acp_sint32_t>(sDbc->mNlsCharactersetValidation));
      if (sBytes < 0) {
        return sInvalidData(aFnContext);
      }
      sProduced += sBytes;
      // The source advances by the source module's character size, independent of how many bytes
      // the destination needed.
      sAt += sCharSize(sSrcModule, sAt, sFence);
    }
    aCharSet->mDstLen = sProduced;
  }
  if ((aFlag & ULN_CHARSET_CONVERT_ENDIAN_RESULT) != 0 && sDestModule->id == MTL_UTF16_ID) {
    // Identical modules swap the caller's text in place.
    acp_uint8_t* sText = aCharSet->mDst != nullptr ? aCharSet->mDst : const_cast<acp_uint8_t*>(aCharSet->mSrc);
    // When flag 1 made a swapped copy, mSrc points at that copy, so with identical modules the
    // swap lands there and not in the caller's text.
    ulnConvEndian_ADJUST(sText, aCharSet->mDstLen);
  }
  return 0;
}

acp_sint32_t ulnCharSetConvertUseBuffer(ulnCharSet* aCharSet, ulnFnContext* aFnContext, ulnObject* aHandle,
                                        const mtlModule* aSrcModule, const mtlModule* aDestModule,
                                        const void* aSrc, acp_sint32_t aSrcLen, void* aDest,
                                        acp_sint32_t aDestLen, acp_uint32_t aFlag) {
  ulnDbc* sDbc = sFindDbc(aFnContext, aHandle);
  // These failures return -1 with only a low-level trace and no diagnostic; the trace is written
  // only when both modules were given.
  if (sDbc == nullptr || aSrc == nullptr) {
    if (aSrcModule != nullptr && aDestModule != nullptr) {
      ULN_TRACE_LOG(aFnContext, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| [%5d to %5d] fail", "ulnCharSetConvertU",
                    static_cast<acp_sint32_t>(aSrcModule->id), static_cast<acp_sint32_t>(aDestModule->id));
    }
    return -1;
  }
  if (aSrcLen < 0) {
    sReset(aCharSet, aSrc, 0);
    return sInvalidData(aFnContext);
  }
  sReset(aCharSet, aSrc, aSrcLen);
  // The progress fields are cleared before any early return so a caller reading them after a
  // failure sees zero, not a previous call's values.
  aCharSet->mConvedSrcLen = 0;
  aCharSet->mCopiedDesLen = 0;
  aCharSet->mRemainTextLen = 0;
  const mtlModule* sSrcModule = aSrcModule != nullptr ? aSrcModule : sDbc->mClientCharsetLangModule;
  const mtlModule* sDestModule = aDestModule != nullptr ? aDestModule : sDbc->mClientCharsetLangModule;
  if (sSrcModule == nullptr || sDestModule == nullptr) {
    return 0;
  }
  if (sSwapSource(aCharSet, aFnContext, sSrcModule, aFlag) != 0) {
    return -1;
  }
  acp_uint8_t* sOut = static_cast<acp_uint8_t*>(aDest);
  // With no buffer or a negative length the room is 0, so nothing is written and any non-empty
  // source returns -1.
  const acp_sint32_t sRoom = aDest == nullptr || aDestLen < 0 ? 0 : aDestLen;
  const bool sSwapResult = (aFlag & ULN_CHARSET_CONVERT_ENDIAN_RESULT) != 0 && sDestModule->id == MTL_UTF16_ID;
  acp_sint32_t sResult = 0;
  if (sSrcModule == sDestModule) {
    const acp_sint32_t sCopy = aSrcLen < sRoom ? aSrcLen : sRoom;
    if (sCopy > 0) {
      std::memcpy(sOut, aCharSet->mSrc, static_cast<acp_size_t>(sCopy));
      // The swap goes into the copy: the source is the caller's (a fetched
      // column read again by the next piece).
      if (sSwapResult) {
        ulnConvEndian_ADJUST(sOut, sCopy);
      }
    }
    aCharSet->mConvedSrcLen = aCharSet->mCopiedDesLen = sCopy;
    // -1 only signals truncation here: mConvedSrcLen and mCopiedDesLen both equal the copied
    // count, so the caller can continue from there.
    sResult = sCopy == aSrcLen ? 0 : -1;
  } else {
    const acp_uint8_t* sAt = aCharSet->mSrc;
    const acp_uint8_t* sFence = sAt + aSrcLen;
    const acp_sint32_t sValidation = static_cast<acp_sint32_t>(sDbc->mNlsCharactersetValidation);
    acp_uint8_t sScratch[5];
    aCharSet->mDstLen = 0;
    while (sAt < sFence && aCharSet->mCopiedDesLen < sRoom) {
      const acp_sint32_t sLeft = sRoom - aCharSet->mCopiedDesLen;
      // With more than 4 bytes left the converter writes straight into the caller's buffer; with 4
      // or fewer it writes into the 5-byte scratch so a character longer than the space left can
      // still be converted and then split, e.g. 2 bytes left and a 3-byte character put 2 bytes in
      // aDest and 1 in mRemainText.
      const bool sDirect = sLeft > 4;
      acp_uint8_t* sTarget = sDirect ? sOut + aCharSet->mCopiedDesLen : sScratch;
      const acp_sint32_t sBytes = sConvertOne(sSrcModule, sDestModule, sAt, sFence, sTarget,
                                              sDirect ? sLeft : static_cast<acp_sint32_t>(sizeof(sScratch)),
                                              sValidation);
      if (sBytes < 0) {
        (void)ulnError(aFnContext, ulnErrorCode_FailedToConvertCharset, mtlGetIdnCharSet(sSrcModule),
                       mtlGetIdnCharSet(sDestModule), static_cast<acp_sint32_t>(sFence - sAt), sDirect ? 0 : -1);
        ULN_TRACE_LOG(aFnContext, ULN_TRACE_LOG_LOW, nullptr, 0, "%-18s| [%5d to %5d] fail", "ulnCharSetConvertU",
                      static_cast<acp_sint32_t>(sSrcModule->id), static_cast<acp_sint32_t>(sDestModule->id));
        return -1;
      }
      if (sSwapResult) {
        // The swap happens before any split, so bytes left in the carry-over are already in host
        // order.
        ulnConvEndian_ADJUST(sTarget, sBytes);
      }
      sAt += sCharSize(sSrcModule, sAt, sFence);
      // The split character counts as converted source, so the next piece resumes at the character
      // after it.
      aCharSet->mConvedSrcLen = static_cast<acp_sint32_t>(sAt - aCharSet->mSrc);
      aCharSet->mDstLen += sBytes;
      if (sBytes > sLeft) {
        // The fitting bytes are placed and count as written, so that the
        // pieces of a value join up; the rest waits in the carry-over.
        std::memcpy(sOut + aCharSet->mCopiedDesLen, sTarget, static_cast<acp_size_t>(sLeft));
        // sLeft is at least 1 by the loop condition and scratch output is at most 5 bytes, so at
        // most 4 bytes carry over, the size of mRemainText.
        aCharSet->mRemainTextLen = sBytes - sLeft;
        std::memcpy(aCharSet->mRemainText, sTarget + sLeft, static_cast<acp_size_t>(aCharSet->mRemainTextLen));
        aCharSet->mCopiedDesLen = sRoom;
        break;
      }
      if (!sDirect) {
        std::memcpy(sOut + aCharSet->mCopiedDesLen, sScratch, static_cast<acp_size_t>(sBytes));
      }
      aCharSet->mCopiedDesLen += sBytes;
    }
    // Source left over means the buffer filled first: -1 without a diagnostic, with the progress
    // fields telling where to resume.
    if (sAt < sFence) {
      sResult = -1;
      if ((aFlag & ULN_CHARSET_CONVERT_COUNT_ALL) != 0) {
        // The counting pass converts each remaining character into the scratch only to add its
        // length to mDstLen; nothing more reaches aDest.
        while (sAt < sFence) {
          const acp_sint32_t sBytes = sConvertOne(sSrcModule, sDestModule, sAt, sFence, sScratch,
                                                  static_cast<acp_sint32_t>(sizeof(sScratch)), sValidation);
          if (sBytes < 0) {
            (void)ulnError(aFnContext, ulnErrorCode_FailedToConvertCharset, mtlGetIdnCharSet(sSrcModule),
                           mtlGetIdnCharSet(sDestModule), static_cast<acp_sint32_t>(sFence - sAt), -1);
            return -1;
          }
          aCharSet->mDstLen += sBytes;
          sAt += sCharSize(sSrcModule, sAt, sFence);
        }
      }
    }
  }
  // Reached both on full conversion and on a filled buffer, so the trace alone does not tell the
  // two apart.
  ULN_TRACE_LOG(aFnContext, ULN_TRACE_LOG_HIGH, nullptr, 0, "%-18s| [%5d to %5d]", "ulnCharSetConvertU",
                static_cast<acp_sint32_t>(sSrcModule->id), static_cast<acp_sint32_t>(sDestModule->id));
  return sResult;
}

acp_sint32_t ulnCharSetConvertNLiteral(ulnCharSet* aCharSet, ulnFnContext* aFnContext,
                                       const mtlModule* aSrcModule, const mtlModule* aDestModule, const void* aSrc,
                                       acp_sint32_t aSrcLen) {
  // Reset happens first so that even the early returns leave the converted text equal to the
  // source.
  sReset(aCharSet, aSrc, aSrcLen);
  if (aSrcModule == nullptr || aDestModule == nullptr || aSrcModule == aDestModule) {
    return 0;
  }
  if (aSrc == nullptr) {
    return -1;
  }
  ulnDbc* sDbc = sFindDbc(aFnContext, nullptr);
  // Without a context no connection is found, and conversion then runs with validation 0.
  const acp_sint32_t sValidation = sDbc != nullptr ? static_cast<acp_sint32_t>(sDbc->mNlsCharactersetValidation) : 0;
  // Sized like any conversion (source x the destination's bytes per
  // character): texts that grow more than twice are valid too.
  const acp_sint64_t sCapacity64 = sResultCapacity(aDestModule, aSrcLen);
  if (sAllocResult(aCharSet, aFnContext, sCapacity64, "ulnCharSet::convertNLiteral") != 0) {
    return -1;
  }
  const acp_sint32_t sCapacity = static_cast<acp_sint32_t>(sCapacity64);
  // kOutside scans ordinary SQL, kAfterN follows an N or n, kInside is within a national literal
  // until its closing quote.
  enum { kOutside, kAfterN, kInside } sState = kOutside;
  const acp_uint8_t* sAt = static_cast<const acp_uint8_t*>(aSrc);
  const acp_uint8_t* sFence = sAt + aSrcLen;
  acp_sint32_t sProduced = 0;
  while (sAt < sFence) {
    const acp_sint32_t sSize = sCharSize(aSrcModule, sAt, sFence);
    // A quote is recognised only as a single-byte apostrophe, so a multi-byte character containing
    // that byte value never opens or closes a literal.
    const bool sQuote = sSize == 1 && *sAt == '\'';
    if (sProduced >= sCapacity) {
      return sInvalidData(aFnContext);
    }
    // Inside a literal the client-set bytes are copied unconverted; only the quote that ends it
    // goes through the converter.
    if (sState == kInside && !sQuote) {
      if (sProduced + sSize > sCapacity) {
        return sInvalidData(aFnContext);
      }
      std::memcpy(aCharSet->mDst + sProduced, sAt, static_cast<acp_size_t>(sSize));
      sProduced += sSize;
      sAt += sSize;
      continue;
    }
    const acp_sint32_t sBytes =
        sConvertOne(aSrcModule, aDestModule, sAt, sFence, aCharSet->mDst + sProduced, sCapacity - sProduced,
                    sValidation);
    if (sBytes < 0) {
      return sInvalidData(aFnContext);
    }
    sProduced += sBytes;
    switch (sState) {
      case kOutside:
        // Example N'ab': N moves to kAfterN, the quote to kInside, a and b are copied raw, and the
        // closing quote returns to kOutside.
        if (sSize == 1 && (*sAt == 'N' || *sAt == 'n')) {
          sState = kAfterN;
        }
        break;
      case kAfterN:
        if (sQuote) {
          // N'' is an empty literal: its closing quote is converted as text.
          const bool sEmpty = sAt + 1 < sFence && sAt[1] == '\'';
          sState = sEmpty ? kOutside : kInside;
        } else if (!(sSize == 1 && (*sAt == 'N' || *sAt == 'n'))) {
          sState = kOutside;
        }
        break;
      case kInside:
        sState = kOutside;  // the closing quote
        break;
    }
    sAt += sSize;
  }
  // Only reached when the whole text was processed; every failure returns before mDstLen is set,
  // leaving it at the source length.
  aCharSet->mDstLen = sProduced;
  return 0;
}
