// LZO1X stream: encoder and bounds-checked decoder.
//
// Instructions (the decoder's view; "state" is the number of literals the
// previous instruction copied: 0, 1-3, or 4 for a literal run):
//
//   first byte 18..255   literal run of byte-17 bytes (state byte-17, or 4
//                        from 4 literals on)
//   0000LLLL  state 0    literal run of 3+L bytes; L=0: 18 + 255 per zero
//                        byte + the final non-zero byte
//   0000DDSS  state 1-3  match of 2 at distance 1 + D + 4*H  (H: next byte)
//   0000DDSS  state 4    match of 3 at distance 2049 + D + 4*H
//   0001HLLL             match of 2+L (L=0: extended) at distance
//                        16384 + 16384*H + (LE16 >> 2); distance 16384 ends
//                        the stream
//   001LLLLL             match of 2+L (L=0: 33 + extension) at distance
//                        1 + (LE16 >> 2)
//   01LDDDSS             match of 3+L at distance 1 + D + 8*H
//   1LLDDDSS             match of 5+L at distance 1 + D + 8*H
//
// After a match, SS (the low two bits of the instruction's second-to-last
// byte) gives 0-3 literals copied right after it; with 0 the next
// instruction is read in state 0. LE16 is the little-endian 16-bit value
// after the instruction byte.
#include "aclCompress.h"

#include <cstring>

namespace {

// ---------------------------------------------------------------------------
// Encoder

constexpr acp_uint32_t sDictBits = 12;
constexpr acp_uint32_t sDictSize = 1U << sDictBits;
constexpr acp_size_t sMinMatch = 4;
constexpr acp_size_t sMaxM2Distance = 2048;
constexpr acp_size_t sMaxM3Distance = 16384;
constexpr acp_size_t sMaxM4Distance = 49151;
constexpr acp_size_t sMaxFirstRun = 238;  // 255 - 17

static_assert(sDictSize * sizeof(acp_uint32_t) <= ACL_COMPRESSION_WORK_SIZE, "dictionary fits the work memory");

inline acp_uint32_t sLoad32(const acp_uint8_t* aPtr) {
  acp_uint32_t sValue;
  memcpy(&sValue, aPtr, sizeof(sValue));
  return sValue;
}

inline acp_uint32_t sHash(acp_uint32_t aValue) { return (aValue * 0x1824429DU) >> (32 - sDictBits); }

// Output cursor that refuses to pass the destination's end.
struct Out {
  acp_uint8_t* mBase;
  acp_size_t mPos;
  acp_size_t mLimit;
  bool mFull;

  void put(acp_uint8_t aByte) {
    if (mPos >= mLimit) {
      mFull = true;
      return;
    }
    mBase[mPos++] = aByte;
  }
  void copy(const acp_uint8_t* aFrom, acp_size_t aCount) {
    if (aCount > mLimit - mPos) {
      mFull = true;
      return;
    }
    memcpy(mBase + mPos, aFrom, aCount);
    mPos += aCount;
  }
  // Length extension: zero bytes worth 255 each, then the non-zero rest.
  void extension(acp_size_t aRest) {
    while (aRest > 255 && !mFull) {
      put(0);
      aRest -= 255;
    }
    put(static_cast<acp_uint8_t>(aRest));
  }
};

// Writes the literals [aFrom, aFrom + aCount). aStateByte is the output
// position of the previous match's SS byte, or SIZE_MAX at the start.
void sEmitLiterals(Out* aOut, const acp_uint8_t* aFrom, acp_size_t aCount, acp_size_t aStateByte) {
  if (aCount == 0) {
    return;
  }
  if (aStateByte == static_cast<acp_size_t>(-1) && aCount <= sMaxFirstRun) {
    aOut->put(static_cast<acp_uint8_t>(17 + aCount));
  } else if (aCount <= 3) {
    aOut->mBase[aStateByte] = static_cast<acp_uint8_t>(aOut->mBase[aStateByte] | aCount);
  } else if (aCount - 3 <= 15) {
    aOut->put(static_cast<acp_uint8_t>(aCount - 3));
  } else {
    aOut->put(0);
    aOut->extension(aCount - 3 - 15);
  }
  aOut->copy(aFrom, aCount);
}

// Writes a match of aLength >= 4 bytes at aDistance (1..49151); returns the
// position of its SS byte.
acp_size_t sEmitMatch(Out* aOut, acp_size_t aLength, acp_size_t aDistance) {
  if (aDistance <= sMaxM2Distance && aLength <= 8) {
    const acp_size_t sD = aDistance - 1;
    const acp_size_t sState = aOut->mPos;
    aOut->put(static_cast<acp_uint8_t>(((aLength - 1) << 5) | ((sD & 7) << 2)));
    aOut->put(static_cast<acp_uint8_t>(sD >> 3));
    return sState;
  }
  acp_size_t sD = 0;
  if (aDistance <= sMaxM3Distance) {
    sD = aDistance - 1;
    if (aLength - 2 <= 31) {
      aOut->put(static_cast<acp_uint8_t>(32 | (aLength - 2)));
    } else {
      aOut->put(32);
      aOut->extension(aLength - 2 - 31);
    }
  } else {
    sD = aDistance - 16384;
    const acp_uint8_t sHigh = static_cast<acp_uint8_t>((sD & 0x4000) >> 11);
    sD &= 0x3FFF;
    if (aLength - 2 <= 7) {
      aOut->put(static_cast<acp_uint8_t>(16 | sHigh | (aLength - 2)));
    } else {
      aOut->put(static_cast<acp_uint8_t>(16 | sHigh));
      aOut->extension(aLength - 2 - 7);
    }
  }
  const acp_size_t sState = aOut->mPos;
  aOut->put(static_cast<acp_uint8_t>((sD << 2) & 0xFF));
  aOut->put(static_cast<acp_uint8_t>(sD >> 6));
  return sState;
}

// ---------------------------------------------------------------------------
// Decoder

struct In {
  const acp_uint8_t* mPtr;
  const acp_uint8_t* mEnd;
  bool has(acp_size_t aCount) const { return static_cast<acp_size_t>(mEnd - mPtr) >= aCount; }
};

// Reads the extension of a length field; false when the input ends first or
// the length leaves every possible output size.
bool sReadExtension(In* aIn, acp_size_t aBase, acp_size_t* aLength) {
  acp_size_t sLength = aBase;
  for (;;) {
    if (!aIn->has(1)) {
      return false;
    }
    const acp_uint8_t sByte = *aIn->mPtr++;
    if (sByte != 0) {
      *aLength = sLength + sByte;
      return true;
    }
    sLength += 255;
    if (sLength > (static_cast<acp_size_t>(1) << 40)) {
      return false;
    }
  }
}

}  // namespace

acp_rc_t aclCompress(const void* aSrcBuf, acp_size_t aSrcLen, void* aDestBuf, acp_size_t aDestLen,
                     acp_size_t* aResultLen, void* aWorkMem) {
  if ((aSrcBuf == nullptr && aSrcLen > 0) || (aDestBuf == nullptr && aDestLen > 0) || aResultLen == nullptr ||
      aWorkMem == nullptr || aSrcLen >= 0xFFFFFFFFULL) {
    return ACP_RC_EINVAL;
  }
  const acp_uint8_t* sSrc = static_cast<const acp_uint8_t*>(aSrcBuf);
  acp_uint32_t* sDict = static_cast<acp_uint32_t*>(aWorkMem);
  memset(sDict, 0xFF, sDictSize * sizeof(acp_uint32_t));
  Out sOut = {static_cast<acp_uint8_t*>(aDestBuf), 0, aDestLen, false};

  acp_size_t sStateByte = static_cast<acp_size_t>(-1);
  acp_size_t sLiteralStart = 0;
  acp_size_t sPos = 0;
  if (aSrcLen >= sMinMatch + 1) {
    const acp_size_t sScanEnd = aSrcLen - sMinMatch;
    while (sPos <= sScanEnd && !sOut.mFull) {
      const acp_uint32_t sValue = sLoad32(sSrc + sPos);
      const acp_uint32_t sSlot = sHash(sValue);
      const acp_uint32_t sCandidate = sDict[sSlot];
      sDict[sSlot] = static_cast<acp_uint32_t>(sPos);
      if (sCandidate == 0xFFFFFFFFU || sPos - sCandidate > sMaxM4Distance || sLoad32(sSrc + sCandidate) != sValue) {
        // Step faster through data that does not compress.
        sPos += 1 + ((sPos - sLiteralStart) >> 5);
        continue;
      }
      acp_size_t sLength = sMinMatch;
      while (sPos + sLength < aSrcLen && sSrc[sCandidate + sLength] == sSrc[sPos + sLength]) {
        sLength++;
      }
      sEmitLiterals(&sOut, sSrc + sLiteralStart, sPos - sLiteralStart, sStateByte);
      sStateByte = sEmitMatch(&sOut, sLength, sPos - sCandidate);
      sPos += sLength;
      sLiteralStart = sPos;
    }
  }
  sEmitLiterals(&sOut, sSrc + sLiteralStart, aSrcLen - sLiteralStart, sStateByte);
  sOut.put(0x11);
  sOut.put(0x00);
  sOut.put(0x00);
  if (sOut.mFull) {
    return ACP_RC_EINVAL;
  }
  *aResultLen = sOut.mPos;
  return ACP_RC_SUCCESS;
}

acp_rc_t aclDecompress(const void* aSrcBuf, acp_size_t aSrcLen, void* aDestBuf, acp_size_t aDestLen,
                       acp_size_t* aResultLen) {
  if (aSrcBuf == nullptr || (aDestBuf == nullptr && aDestLen > 0) || aResultLen == nullptr || aSrcLen == 0) {
    return ACP_RC_EINVAL;
  }
  In sIn = {static_cast<const acp_uint8_t*>(aSrcBuf), static_cast<const acp_uint8_t*>(aSrcBuf) + aSrcLen};
  acp_uint8_t* const sOutBase = static_cast<acp_uint8_t*>(aDestBuf);
  acp_size_t sOut = 0;

  // Copies literals from the input, checking both sides.
  auto sLiterals = [&](acp_size_t aCount) {
    if (!sIn.has(aCount) || aCount > aDestLen - sOut) {
      return false;
    }
    memcpy(sOutBase + sOut, sIn.mPtr, aCount);
    sIn.mPtr += aCount;
    sOut += aCount;
    return true;
  };
  // Copies a match byte by byte (it may overlap its own output).
  auto sMatch = [&](acp_size_t aDistance, acp_size_t aLength) {
    if (aDistance > sOut || aLength > aDestLen - sOut) {
      return false;
    }
    const acp_uint8_t* sFrom = sOutBase + sOut - aDistance;
    for (acp_size_t i = 0; i < aLength; i++) {
      sOutBase[sOut + i] = sFrom[i];
    }
    sOut += aLength;
    return true;
  };

  // 0 after a match without literals or at the start, 1-3 after that many
  // trailing literals, 4 after a literal run.
  acp_uint32_t sState = 0;
  if (*sIn.mPtr > 17) {
    const acp_size_t sCount = static_cast<acp_size_t>(*sIn.mPtr++) - 17;
    if (!sLiterals(sCount)) {
      return ACP_RC_EINVAL;
    }
    sState = sCount < 4 ? static_cast<acp_uint32_t>(sCount) : 4;
  }
  for (;;) {
    if (!sIn.has(1)) {
      return ACP_RC_EINVAL;
    }
    const acp_uint8_t sOp = *sIn.mPtr++;
    acp_size_t sLength = 0;
    acp_size_t sDistance = 0;
    acp_uint8_t sStateBits = 0;
    if (sOp < 16) {
      if (sState == 0) {
        acp_size_t sCount = static_cast<acp_size_t>(sOp) + 3;
        if (sOp == 0 && !sReadExtension(&sIn, 18, &sCount)) {
          return ACP_RC_EINVAL;
        }
        if (!sLiterals(sCount)) {
          return ACP_RC_EINVAL;
        }
        sState = 4;
        continue;
      }
      if (!sIn.has(1)) {
        return ACP_RC_EINVAL;
      }
      const acp_size_t sHigh = *sIn.mPtr++;
      sLength = sState == 4 ? 3 : 2;
      sDistance = (sState == 4 ? 2049 : 1) + (sOp >> 2) + (sHigh << 2);
      sStateBits = sOp & 3;
    } else if (sOp >= 64) {
      if (!sIn.has(1)) {
        return ACP_RC_EINVAL;
      }
      const acp_size_t sHigh = *sIn.mPtr++;
      sLength = (sOp >> 5) + 1;
      sDistance = 1 + ((sOp >> 2) & 7) + (sHigh << 3);
      sStateBits = sOp & 3;
    } else {
      const bool sFar = sOp < 32;
      const acp_size_t sMask = sFar ? 7 : 31;
      sLength = (sOp & sMask) + 2;
      if ((sOp & sMask) == 0 && !sReadExtension(&sIn, sMask + 2, &sLength)) {
        return ACP_RC_EINVAL;
      }
      if (!sIn.has(2)) {
        return ACP_RC_EINVAL;
      }
      const acp_size_t sLow = sIn.mPtr[0];
      const acp_size_t sWord = sLow | (static_cast<acp_size_t>(sIn.mPtr[1]) << 8);
      sIn.mPtr += 2;
      sStateBits = static_cast<acp_uint8_t>(sLow & 3);
      if (sFar) {
        sDistance = static_cast<acp_size_t>(sOp & 8) << 11;
        sDistance += sWord >> 2;
        if (sDistance == 0) {
          // The end marker: the input must end exactly here.
          if (sIn.mPtr != sIn.mEnd) {
            return ACP_RC_EINVAL;
          }
          *aResultLen = sOut;
          return ACP_RC_SUCCESS;
        }
        sDistance += 16384;
      } else {
        sDistance = 1 + (sWord >> 2);
      }
    }
    if (!sMatch(sDistance, sLength)) {
      return ACP_RC_EINVAL;
    }
    sState = sStateBits;
    if (sState != 0 && !sLiterals(sState)) {
      return ACP_RC_EINVAL;
    }
  }
}
