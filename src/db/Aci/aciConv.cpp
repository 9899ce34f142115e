// Character-set conversion of one character: the matrix and its driver.
#include "aciConv.h"

#include "aceAssert.h"
#include "aciConvPrivate.h"

namespace {

// Pairs a set's decoder (its bytes to one wide character) with its encoder (the reverse). kSets
// holds one pair per set id, and the UTF16 entry is null because its bytes already are the wide
// character.
struct SetConverters {
  aciCharSetConvFunc mDecode;
  aciCharSetConvFunc mEncode;
};

// Decoder and encoder of each set, by set id (UTF16 needs neither).
constexpr SetConverters kSets[ACICONV_MAX_CHARSET_ID] = {
    {aciConvConvertMbToWc4Ascii, aciConvConvertWcToMb4Ascii},
    {aciConvConvertMbToWc4Euckr, aciConvConvertWcToMb4Euckr},
    {aciConvConvertMbToWc4Cp949, aciConvConvertWcToMb4Cp949},
    {aciConvConvertMbToWc4Eucjp, aciConvConvertWcToMb4Eucjp},
    {aciConvConvertMbToWc4Sjis, aciConvConvertWcToMb4Sjis},
    {aciConvConvertMbToWc4Cp932, aciConvConvertWcToMb4Cp932},
    {aciConvConvertMbToWc4Big5, aciConvConvertWcToMb4Big5},
    {aciConvConvertMbToWc4Gb2312, aciConvConvertWcToMb4Gb2312},
    {aciConvConvertMbToWc4Cp936, aciConvConvertWcToMb4Cp936},
    {aciConvConvertMbToWc4Utf8, aciConvConvertWcToMb4Utf8},
    {nullptr, nullptr},
};

// Wraps the array in a struct because a constexpr function cannot return a plain array by value.
struct Matrix {
  aciConvCharSetConvModule mEntry[ACICONV_MAX_CHARSET_ID][ACICONV_MAX_CHARSET_ID];
};

// Chooses each [source][destination] entry at compile time. The branches are tried in order, so
// the diagonal and the UTF16 row and column win over the copy shortcuts. Example: KSC5601 (1) to
// UTF8 (9) reaches the last branch, giving pass 2 with the EUC-KR decoder and the UTF-8 encoder.
constexpr Matrix buildMatrix() {
  Matrix m{};
  for (int s = 0; s < ACICONV_MAX_CHARSET_ID; s++) {
    for (int d = 0; d < ACICONV_MAX_CHARSET_ID; d++) {
      aciConvCharSetConvModule& e = m.mEntry[s][d];
      if (s == d) {
        e = {0, nullptr, nullptr};
      } else if (s == ACICONV_UTF16_ID) {
        // A UTF16 source already is a wide character, so the destination's encoder alone is
        // enough.
        e = {1, kSets[d].mEncode, nullptr};
      } else if (d == ACICONV_UTF16_ID) {
        e = {1, kSets[s].mDecode, nullptr};
      } else if (s == ACICONV_ASCII_ID && d != ACICONV_ASCII_ID) {
        e = {1, aciConvCopyAscii, nullptr};  // ASCII is a subset of every other set
      } else if (s == ACICONV_KSC5601_ID && d == ACICONV_MS949_ID) {
        e = {1, aciConvCopyEuckr, nullptr};
      } else if (s == ACICONV_GB231280_ID && d == ACICONV_MS936_ID) {
        e = {1, aciConvCopyGb2312, nullptr};
      } else {
        // All other pairs go through the wide character: the source's decoder, then the
        // destination's encoder.
        e = {2, kSets[s].mDecode, kSets[d].mEncode};
      }
    }
  }
  return m;
}

constexpr Matrix kMatrix = buildMatrix();

}  // namespace

const aciConvCharSetConvModule (*const gConvModule)[ACICONV_MAX_CHARSET_ID] = kMatrix.mEntry;

ACI_RC aciConvConvertCharSet2(aciConvCharSetList aSrcCharSet, aciConvCharSetList aDestCharSet, const void* aSrc,
                              acp_sint32_t* aSrcRemain, void* aDest, acp_sint32_t* aDestRemain,
                              acp_sint32_t aNlsNcharConvExcp) {
  ACE_ASSERT(aSrcCharSet >= 0 && aSrcCharSet < ACICONV_MAX_CHARSET_ID);
  ACE_ASSERT(aDestCharSet >= 0 && aDestCharSet < ACICONV_MAX_CHARSET_ID);
  const aciConvCharSetConvModule& sModule = gConvModule[aSrcCharSet][aDestCharSet];
  // Pass 0 marks the diagonal, so this also rejects a source equal to the destination.
  ACE_ASSERT(sModule.convPass == 1 || sModule.convPass == 2);

  acp_uint8_t sWc[4] = {0, 0, 0, 0};
  // In a pass-1 conversion from UTF16, the source bytes themselves are the wide character an
  // encoder may reject with -3.
  const acp_uint8_t* sWide = aciConvSrc(aSrc);  // the wide character, for -3
  acp_sint32_t sAdvance = 0;
  acp_sint32_t sRet;
  if (sModule.convPass == 1) {
    // The converter stores an advance on every path, so the source count drops even when the
    // result is negative.
    sRet = sModule.conv1(aSrc, *aSrcRemain, &sAdvance, aDest, *aDestRemain);
    *aSrcRemain -= sAdvance;
  } else {
    sRet = sModule.conv1(aSrc, *aSrcRemain, &sAdvance, sWc, sizeof(sWc));
    *aSrcRemain -= sAdvance;
    // A decoding failure skips the encoder and keeps its own code for the handling below. The
    // encoder's advance is not needed because sWc holds exactly one character.
    if (sRet >= 0) {
      acp_sint32_t sWcAdvance = 0;
      sRet = sModule.conv2(sWc, sizeof(sWc), &sWcAdvance, aDest, *aDestRemain);
    }
    sWide = sWc;
  }

  // A truncated tail is treated like an invalid sequence. Because -2 consumes all remaining bytes,
  // *aSrcRemain is now 0 and the tail becomes one replacement character.
  if (sRet == ACICONV_RET_ILSEQ || sRet == ACICONV_RET_TOOFEW) {
    if (aNlsNcharConvExcp == 1) {
      aciSetErrorCode(aciERR_ABORT_CANNOT_CONVERT);
      return ACI_FAILURE;
    }
    if (aDestCharSet == ACICONV_UTF16_ID) {
      // aciConvPutBytes reports bytes written or -4 like a converter, so the room check below also
      // applies to the replacement.
      sRet = aciConvPutBytes(0xFFFD, 2, aDest, *aDestRemain);
    } else {
      sRet = aciConvPutBytes('?', 1, aDest, *aDestRemain);
    }
  } else if (sRet == ACICONV_RET_ILUNI) {
    if (aNlsNcharConvExcp == 1) {
      aciSetErrorCode(aciERR_ABORT_CANNOT_CONVERT);
      return ACI_FAILURE;
    }
    // Reads the wide character high byte first. For example, bytes 00 E9 give 0x00E9, and for an
    // ASCII destination a nonzero gNlsReplaceCharMap[0xE9] is used instead of '?'.
    acp_uint32_t sUnit = static_cast<acp_uint32_t>(sWide[0] << 8 | sWide[1]);
    acp_uint8_t sReplacement = '?';
    if (aDestCharSet == ACICONV_ASCII_ID && sUnit < ACICONV_REPLACE_MAP_SIZE && gNlsReplaceCharMap[sUnit] != 0) {
      sReplacement = gNlsReplaceCharMap[sUnit];
    }
    sRet = aciConvPutBytes(sReplacement, 1, aDest, *aDestRemain);
  }
  if (sRet == ACICONV_RET_TOOSMALL) {
    aciSetErrorCode(aciERR_ABORT_CONVERT_DEST_TOO_SMALL);
    return ACI_FAILURE;
  }
  ACE_ASSERT(sRet > 0);
  *aDestRemain -= sRet;
  return ACI_SUCCESS;
}

// ---------------------------------------------------------------------------
// ASCII

acp_sint32_t aciConvConvertMbToWc4Ascii(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                        void* aDest, acp_sint32_t aDestRemain) {
  if (aSrcRemain < 1) {
    return aciConvTooFew(aSrcAdvance, aSrcRemain);
  }
  acp_uint8_t c = aciConvSrc(aSrc)[0];
  *aSrcAdvance = 1;
  // A byte from 0x80 up gives -1 with one byte consumed, so the caller resumes at the next byte.
  // For example, 0x41 becomes wide 00 41.
  return c < 0x80 ? aciConvPutWc(c, aDest, aDestRemain) : ACICONV_RET_ILSEQ;
}

acp_sint32_t aciConvConvertWcToMb4Ascii(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                        void* aDest, acp_sint32_t aDestRemain) {
  acp_uint16_t sWc = 0;
  acp_sint32_t sRet = 0;
  // aciConvReadWc returns false, with sRet set, when it cannot read a whole wide character.
  if (!aciConvReadWc(aSrc, aSrcRemain, aSrcAdvance, &sWc, &sRet)) {
    return sRet;
  }
  return sWc < 0x80 ? aciConvPutBytes(sWc, 1, aDest, aDestRemain) : ACICONV_RET_ILUNI;
}

acp_sint32_t aciConvCopyAscii(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance, void* aDest,
                              acp_sint32_t aDestRemain) {
  if (aSrcRemain < 1) {
    return aciConvTooFew(aSrcAdvance, aSrcRemain);
  }
  acp_uint8_t c = aciConvSrc(aSrc)[0];
  *aSrcAdvance = 1;
  return c < 0x80 ? aciConvPutBytes(c, 1, aDest, aDestRemain) : ACICONV_RET_ILSEQ;
}

// ---------------------------------------------------------------------------
// UTF-8 (no four-byte forms)

acp_sint32_t aciConvConvertMbToWc4Utf8(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                       void* aDest, acp_sint32_t aDestRemain) {
  if (aSrcRemain < 1) {
    return aciConvTooFew(aSrcAdvance, aSrcRemain);
  }
  const acp_uint8_t* s = aciConvSrc(aSrc);
  acp_uint8_t c = s[0];
  if (c < 0x80) {
    *aSrcAdvance = 1;
    return aciConvPutWc(c, aDest, aDestRemain);
  }
  acp_sint32_t sLength;
  // Leads 0xC0 and 0xC1 could only encode values below 0x80, and 0xF0 up would start four-byte
  // forms. These, and stray continuation bytes, give -1 with one byte consumed.
  if (c >= 0xC2 && c <= 0xDF) {
    sLength = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    sLength = 3;
  } else {
    return aciConvResult(aSrcAdvance, 1, ACICONV_RET_ILSEQ);
  }
  if (aSrcRemain < sLength) {
    return aciConvTooFew(aSrcAdvance, aSrcRemain);
  }
  *aSrcAdvance = sLength;
  for (acp_sint32_t i = 1; i < sLength; i++) {
    if (s[i] < 0x80 || s[i] > 0xBF) {
      return ACICONV_RET_ILSEQ;
    }
  }
  if (sLength == 2) {
    return aciConvPutWc(static_cast<acp_uint16_t>((c & 0x1F) << 6 | (s[1] & 0x3F)), aDest, aDestRemain);
  }
  // E0 with a second byte below 0xA0 would encode a value below 0x800. ED A0-BF passes and forms a
  // surrogate unit.
  if (c == 0xE0 && s[1] < 0xA0) {
    return ACICONV_RET_ILSEQ;  // an overlong form
  }
  // Example: E4 B8 AD gives 0x4000 | 0x38 << 6 | 0x2D = 0x4E2D.
  return aciConvPutWc(static_cast<acp_uint16_t>((c & 0x0F) << 12 | (s[1] & 0x3F) << 6 | (s[2] & 0x3F)), aDest,
                      aDestRemain);
}

acp_sint32_t aciConvConvertWcToMb4Utf8(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                       void* aDest, acp_sint32_t aDestRemain) {
  acp_uint16_t sWc = 0;
  acp_sint32_t sRet = 0;
  if (aciConvEncodeAscii(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain, &sWc, &sRet)) {
    return sRet;
  }
  if (sWc < 0x800) {
    // Example: U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9, written high byte first as C3 A9.
    return aciConvPutBytes(static_cast<acp_uint32_t>(0xC0 | sWc >> 6) << 8 | (0x80 | (sWc & 0x3F)), 2, aDest,
                           aDestRemain);
  }
  acp_uint32_t sBytes = static_cast<acp_uint32_t>(0xE0 | sWc >> 12) << 16 |
                        static_cast<acp_uint32_t>(0x80 | ((sWc >> 6) & 0x3F)) << 8 | (0x80 | (sWc & 0x3F));
  return aciConvPutBytes(sBytes, 3, aDest, aDestRemain);
}
