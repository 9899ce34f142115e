// Korean sets: EUC-KR (KS C 5601 in the high half) and code page 949
// (KS C 5601 plus the Unified Hangul Code and two user-defined rows).
#include "aciConvPrivate.h"

namespace {

// Accepts A-Z, a-z and 0x81-0xFF; callers exclude 0xFF or trails above 0xA0 themselves.
bool isUhcTrail(acp_uint8_t t) { return (t >= 0x41 && t <= 0x5A) || (t >= 0x61 && t <= 0x7A) || t >= 0x81; }

bool isUhc1Pair(acp_uint8_t l, acp_uint8_t t) { return l >= 0x81 && l <= 0xA0 && isUhcTrail(t) && t != 0xFF; }
bool isGRTrail(acp_uint8_t t) { return aciConvIsGR(t); }

// KS C 5601 (EUC-KR bytes), 0 when unmapped.
acp_uint16_t ksc5601(acp_uint8_t aLead, acp_uint8_t aTrail) { return aciConvDecodePair(gKsc5601Decode, aLead, aTrail); }

}  // namespace

// Takes KS C 5601 in its 7-bit form: both bytes are lifted by 0x80 for the EUC-form table, and a
// byte already at 0x80 or above is rejected, consuming both. Example: 0x30 0x21 is looked up as
// 0xB0 0xA1.
acp_sint32_t aciConvConvertMbToWc4Ksc5601(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                          void* aDest, acp_sint32_t aDestRemain) {
  if (aSrcRemain < 2) {
    return aciConvTooFew(aSrcAdvance, aSrcRemain);
  }
  const acp_uint8_t* s = aciConvSrc(aSrc);
  acp_uint16_t sWc = ksc5601(static_cast<acp_uint8_t>(s[0] | 0x80), static_cast<acp_uint8_t>(s[1] | 0x80));
  // The lookup above runs even for rejected bytes; this check overrides its result.
  if (s[0] >= 0x80 || s[1] >= 0x80) {
    sWc = 0;
  }
  return aciConvDecoded(sWc, 2, aSrcAdvance, aDest, aDestRemain);
}

acp_sint32_t aciConvConvertMbToWc4Euckr(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                        void* aDest, acp_sint32_t aDestRemain) {
  acp_sint32_t sRet = 0;
  if (aciConvDecodeAscii(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain, &sRet)) {
    return sRet;
  }
  const acp_uint8_t* s = aciConvSrc(aSrc);
  // A lead in 0x80-0xA0 or 0xFF is illegal alone and consumes one byte; a bad trail consumes both.
  if (!aciConvIsGR(s[0])) {
    return aciConvResult(aSrcAdvance, 1, ACICONV_RET_ILSEQ);
  }
  if (aSrcRemain < 2) {
    return aciConvTooFew(aSrcAdvance, aSrcRemain);
  }
  if (!aciConvIsGR(s[1])) {
    return aciConvResult(aSrcAdvance, 2, ACICONV_RET_ILSEQ);
  }
  // Lowers both bytes to the 7-bit form that the KS C 5601 decoder lifts back. Length 2 matches
  // this local buffer, not the caller's input.
  const acp_uint8_t sGL[2] = {static_cast<acp_uint8_t>(s[0] - 0x80), static_cast<acp_uint8_t>(s[1] - 0x80)};
  return aciConvConvertMbToWc4Ksc5601(sGL, 2, aSrcAdvance, aDest, aDestRemain);
}

acp_sint32_t aciConvConvertWcToMb4Euckr(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                        void* aDest, acp_sint32_t aDestRemain) {
  acp_uint16_t sWc = 0;
  acp_sint32_t sRet = 0;
  if (aciConvEncodeAscii(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain, &sWc, &sRet)) {
    return sRet;
  }
  // A code point with no table entry gives 0, which aciConvEncoded2 reports as ILUNI.
  return aciConvEncoded2(aciConvEncodeWc(gKsc5601Encode, sWc), aDest, aDestRemain);
}

acp_sint32_t aciConvCopyEuckr(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance, void* aDest,
                              acp_sint32_t aDestRemain) {
  // Copies the bytes unchanged and checks only structure: the trail must be 0xA1-0xFE, not that
  // the pair is mapped.
  return aciConvCopyPair(isGRTrail, aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
}

// ---------------------------------------------------------------------------
// Code page 949

acp_sint32_t aciConvConvertMbToWc4Uhc1(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                       void* aDest, acp_sint32_t aDestRemain) {
  return aciConvDecodeTablePair(gCp949Decode, isUhc1Pair, aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
}

acp_sint32_t aciConvConvertMbToWc4Uhc2(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                       void* aDest, acp_sint32_t aDestRemain) {
  if (aSrcRemain < 2) {
    return aciConvTooFew(aSrcAdvance, aSrcRemain);
  }
  const acp_uint8_t* s = aciConvSrc(aSrc);
  // Only leads 0xA1-0xC6 carry pairs with low trails. Any other lead skips just one byte, so its
  // trail is read again as a new character.
  if (s[0] < 0xA1 || s[0] > 0xC6) {
    return aciConvResult(aSrcAdvance, 1, ACICONV_RET_ILSEQ);
  }
  acp_uint16_t sWc = 0;
  // Trails above 0xA0 belong to KS C 5601 and are refused here.
  if (isUhcTrail(s[1]) && s[1] <= 0xA0) {
    sWc = aciConvDecodePair(gCp949Decode, s[0], s[1]);
  }
  return aciConvDecoded(sWc, 2, aSrcAdvance, aDest, aDestRemain);
}

acp_sint32_t aciConvConvertMbToWc4Cp949(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                        void* aDest, acp_sint32_t aDestRemain) {
  acp_sint32_t sRet = 0;
  if (aciConvDecodeAscii(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain, &sRet)) {
    return sRet;
  }
  const acp_uint8_t* s = aciConvSrc(aSrc);
  // Leads 0x81-0xA0 exist only in the Unified Hangul Code. Pairs with leads 0xA1-0xFE are split by
  // trail: below 0xA1 they go to the second block, otherwise to KS C 5601.
  if (s[0] >= 0x81 && s[0] <= 0xA0) {
    return aciConvConvertMbToWc4Uhc1(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
  }
  if (!aciConvIsGR(s[0])) {
    return aciConvResult(aSrcAdvance, 1, ACICONV_RET_ILSEQ);  // 0x80, 0xFF
  }
  if (aSrcRemain < 2) {
    return aciConvTooFew(aSrcAdvance, aSrcRemain);
  }
  if (s[1] < 0xA1) {
    return aciConvConvertMbToWc4Uhc2(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
  }
  // 0xA2 0xE8 (a later addition to KS C 5601) is no character here.
  if (s[1] == 0xFF || (s[0] == 0xA2 && s[1] == 0xE8)) {
    return aciConvResult(aSrcAdvance, 2, ACICONV_RET_ILSEQ);
  }
  // Unmapped cells of rows 0xC9 and 0xFE are the two user rows, with 94 private-use code points
  // each. Example: 0xC9 0xA1 is U+E000, and 0xFE 0xFE is U+E05E + 0x5D = U+E0BB.
  acp_uint16_t sWc = ksc5601(s[0], s[1]);
  if (sWc == 0 && s[0] == 0xC9) {
    sWc = static_cast<acp_uint16_t>(0xE000 + (s[1] - 0xA1));
  } else if (sWc == 0 && s[0] == 0xFE) {
    sWc = static_cast<acp_uint16_t>(0xE05E + (s[1] - 0xA1));
  }
  return aciConvDecoded(sWc, 2, aSrcAdvance, aDest, aDestRemain);
}

acp_sint32_t aciConvConvertWcToMb4Cp949(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                        void* aDest, acp_sint32_t aDestRemain) {
  acp_uint16_t sWc = 0;
  acp_sint32_t sRet = 0;
  if (aciConvEncodeAscii(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain, &sWc, &sRet)) {
    return sRet;
  }
  acp_uint16_t sBytes = 0;
  // U+327E is kept out of the KS C 5601 lookup. None of the ranges below contains it, so it ends
  // as ILUNI.
  if (sWc != 0x327E) {
    sBytes = aciConvEncodeWc(gKsc5601Encode, sWc);
  }
  // Only Hangul syllables missing from KS C 5601 use the UHC table, so a syllable found in both
  // gets its KS C 5601 code.
  if (sBytes == 0 && sWc >= 0xAC00 && sWc <= 0xD7A3) {
    sBytes = aciConvEncodeWc(gCp949Encode, sWc);  // Unified Hangul Code
  } else if (sBytes == 0 && sWc >= 0xE000 && sWc <= 0xE05D) {
    // Inverts the decoder's user rows. Example: U+E001 gives 0xC9A2, and U+E05E gives 0xFEA1.
    sBytes = static_cast<acp_uint16_t>(0xC900 | (0xA1 + (sWc - 0xE000)));
  } else if (sBytes == 0 && sWc >= 0xE05E && sWc <= 0xE0BB) {
    sBytes = static_cast<acp_uint16_t>(0xFE00 | (0xA1 + (sWc - 0xE05E)));
  }
  return aciConvEncoded2(sBytes, aDest, aDestRemain);
}
