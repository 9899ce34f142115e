// Chinese sets: Big5, EUC-CN (GB 2312 in the high half) and code page 936
// (GBK with the euro sign and user-defined rows).
#include "aciConvPrivate.h"

namespace {

// Encoders of the form "ASCII, then one table".
acp_sint32_t encodeAsciiOrTable(const aciConvEncodeTable& aTable, const void* aSrc, acp_sint32_t aSrcRemain,
                                acp_sint32_t* aSrcAdvance, void* aDest, acp_sint32_t aDestRemain) {
  // Encodes ASCII itself, otherwise looks the wide character up in aTable. aciConvEncoded2 writes
  // the pair, and a zero pair counts as unmapped.
  acp_uint16_t sWc = 0;
  acp_sint32_t sRet = 0;
  if (aciConvEncodeAscii(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain, &sWc, &sRet)) {
    return sRet;
  }
  return aciConvEncoded2(aciConvEncodeWc(aTable, sWc), aDest, aDestRemain);
}

// Big5 lead bytes are 0xA1-0xF9 except 0xC8.
bool isBig5Lead(acp_uint8_t c) { return (c >= 0xA1 && c <= 0xC7) || (c >= 0xC9 && c <= 0xF9); }
// Trails 0x40-0x7E or 0xA1-0xFE are accepted. The lead is judged by isBig5Lead, not here.
bool isBig5Pair(acp_uint8_t /*l*/, acp_uint8_t t) { return (t >= 0x40 && t <= 0x7E) || aciConvIsGR(t); }
bool isEucPair(acp_uint8_t /*l*/, acp_uint8_t t) { return aciConvIsGR(t); }

// The areas of GBK proper: GB 2312 rows and their extension (leads
// 0xA1-0xF7 with trails 0xA1-0xFE), extension 1 (leads 0x81-0xA0) and
// extension 2 (leads 0xA8-0xFE with trails 0x40-0xA0).
bool isGbkPair(acp_uint8_t l, acp_uint8_t t) {
  if (l >= 0xA1 && l <= 0xF7 && aciConvIsGR(t)) {
    return true;
  }
  if (l >= 0x81 && l <= 0xA0) {
    return aciConvIsTrail40FE(t);
  }
  // With trails above 0xA0, these leads belong to the first area up to 0xF7 and are rejected from
  // 0xF8.
  return l >= 0xA8 && l <= 0xFE && aciConvIsTrail40FE(t) && t <= 0xA0;
}

// Thirteen rows of 94 (0xAA-0xAF, then 0xF8-0xFE) fill 0xE000-0xE4C5. The second area therefore
// starts at 0xE4C6, and its two rows of 96 end at 0xE585.
constexpr acp_uint16_t kCp936User = 0xE000;   // rows 0xAA-0xAF, then 0xF8-0xFE
constexpr acp_uint16_t kCp936User2 = 0xE4C6;  // rows 0xA1-0xA2, trails 0x40-0xA0
constexpr acp_uint16_t kCp936UserEnd = 0xE585;

}  // namespace

// ---------------------------------------------------------------------------
// Big5

acp_sint32_t aciConvConvertMbToWc4Big5(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                       void* aDest, acp_sint32_t aDestRemain) {
  // Passes the lead test, table and pair test to the shared two-byte decoder.
  return aciConvDecodeLeadPair(isBig5Lead, gBig5Decode, isBig5Pair, aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
}

acp_sint32_t aciConvConvertWcToMb4Big5(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                       void* aDest, acp_sint32_t aDestRemain) {
  return encodeAsciiOrTable(gBig5Encode, aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
}

// ---------------------------------------------------------------------------
// EUC-CN

acp_sint32_t aciConvConvertMbToWc4Gb2312(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                         void* aDest, acp_sint32_t aDestRemain) {
  return aciConvDecodeLeadPair(aciConvIsGR, gGb2312Decode, isEucPair, aSrc, aSrcRemain, aSrcAdvance, aDest,
                               aDestRemain);
}

acp_sint32_t aciConvConvertWcToMb4Gb2312(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                         void* aDest, acp_sint32_t aDestRemain) {
  return encodeAsciiOrTable(gGb2312Encode, aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
}

acp_sint32_t aciConvCopyGb2312(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance, void* aDest,
                               acp_sint32_t aDestRemain) {
  return aciConvCopyPair(nullptr, aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);  // the trail is not checked
}

// ---------------------------------------------------------------------------
// GBK and code page 936

acp_sint32_t aciConvConvertMbToWc4Gbk(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                      void* aDest, acp_sint32_t aDestRemain) {
  if (aSrcRemain < 2) {
    return aciConvTooFew(aSrcAdvance, aSrcRemain);
  }
  const acp_uint8_t* s = aciConvSrc(aSrc);
  acp_uint16_t sPair = static_cast<acp_uint16_t>(s[0] << 8 | s[1]);
  acp_uint16_t sWc = 0;
  // Three pair ranges are decoded before the table: A1A4 to U+00B7, A1AA to U+2014, and A2A1-A2AA
  // to U+2170-U+2179. For example, A2A3 gives 0x2172.
  if (sPair == 0xA1A4) {
    sWc = 0x00B7;
  } else if (sPair == 0xA1AA) {
    sWc = 0x2014;
  } else if (sPair >= 0xA2A1 && sPair <= 0xA2AA) {
    sWc = static_cast<acp_uint16_t>(0x2170 + (sPair - 0xA2A1));
  } else {
    return aciConvDecodeTablePair(gGbkDecode, isGbkPair, aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
  }
  // Both bytes count as consumed.
  return aciConvDecoded(sWc, 2, aSrcAdvance, aDest, aDestRemain);
}

acp_sint32_t aciConvConvertWcToMb4Gbk(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                      void* aDest, acp_sint32_t aDestRemain) {
  acp_uint16_t sWc = 0;
  acp_sint32_t sRet = 0;
  if (!aciConvReadWc(aSrc, aSrcRemain, aSrcAdvance, &sWc, &sRet)) {
    return sRet;
  }
  acp_uint16_t sBytes = 0;
  // Inverse of the decoder's special pairs, checked before the table.
  if (sWc >= 0x2170 && sWc <= 0x2179) {
    sBytes = static_cast<acp_uint16_t>(0xA2A1 + (sWc - 0x2170));
  } else if (sWc == 0x00B7) {
    sBytes = 0xA1A4;
  } else if (sWc == 0x2014) {
    sBytes = 0xA1AA;
  } else {
    // GB 2312 gives U+30FB and U+2015 the pairs that GBK reads as U+00B7
    // and U+2014; they keep only what the GBK extensions give them.
    sBytes = aciConvEncodeWc(gGbkEncode, sWc);
    if (sBytes == 0xA1A4 || sBytes == 0xA1AA) {
      sBytes = 0;
    }
  }
  return aciConvEncoded2(sBytes, aDest, aDestRemain);
}

acp_sint32_t aciConvConvertMbToWc4Cp936(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                        void* aDest, acp_sint32_t aDestRemain) {
  acp_sint32_t sRet = 0;
  if (aciConvDecodeAscii(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain, &sRet)) {
    return sRet;
  }
  const acp_uint8_t* s = aciConvSrc(aSrc);
  // Byte 0x80 alone is the euro sign U+20AC.
  if (s[0] == 0x80) {
    *aSrcAdvance = 1;
    return aciConvPutWc(0x20AC, aDest, aDestRemain);
  }
  if (s[0] == 0xFF) {
    // Taken with the byte after it, but never past the end of the text.
    return aciConvResult(aSrcAdvance, aSrcRemain < 2 ? aSrcRemain : 2, ACICONV_RET_ILSEQ);
  }
  // Any other non-ASCII lead needs a trail byte.
  if (aSrcRemain < 2) {
    return aciConvTooFew(aSrcAdvance, aSrcRemain);
  }
  sRet = aciConvConvertMbToWc4Gbk(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
  // Only an invalid GBK pair is retried in the user-defined areas. Success, -2 and -4 are returned
  // as they are.
  if (sRet != ACICONV_RET_ILSEQ) {
    return sRet;
  }
  acp_uint8_t l = s[0];
  acp_uint8_t t = s[1];
  acp_uint16_t sWc = 0;
  // Second area: each row has 96 trails because 0x7F is skipped. Example: A2 80 gives 0xE4C6 + 96
  // + (0x80 - 0x41) = 0xE565.
  if (l >= 0xA1 && l <= 0xA2 && t >= 0x40 && t <= 0xA0 && t != 0x7F) {
    sWc = static_cast<acp_uint16_t>(kCp936User2 + 96 * (l - 0xA1) + (t - (t >= 0x80 ? 0x41 : 0x40)));
  } else if (((l >= 0xAA && l <= 0xAF) || l >= 0xF8) && aciConvIsGR(t)) {
    // First area: rows 0xAA-0xAF are 0-5 and rows 0xF8-0xFE are 6-12 (l - 0xF2). Example: F8 A1
    // gives 0xE000 + 94 * 6 = 0xE234.
    sWc = static_cast<acp_uint16_t>(kCp936User + 94 * (l - (l >= 0xF8 ? 0xF2 : 0xAA)) + (t - 0xA1));
  }
  // sWc stays 0 when the pair lies in neither area.
  return aciConvDecoded(sWc, 2, aSrcAdvance, aDest, aDestRemain);
}

acp_sint32_t aciConvConvertWcToMb4Cp936(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                        void* aDest, acp_sint32_t aDestRemain) {
  acp_uint16_t sWc = 0;
  acp_sint32_t sRet = 0;
  if (aciConvEncodeAscii(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain, &sWc, &sRet)) {
    return sRet;
  }
  // Reads the wide character again from aSrc and returns anything but -3 unchanged. Only
  // characters GBK lacks reach the user areas and the euro sign.
  sRet = aciConvConvertWcToMb4Gbk(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
  if (sRet != ACICONV_RET_ILUNI) {
    return sRet;
  }
  acp_uint32_t sBytes = 0;
  if (sWc >= kCp936User && sWc < kCp936User2) {
    acp_uint32_t sOffset = sWc - kCp936User;
    acp_uint32_t sRow = sOffset / 94;
    // Example: 0xE234 is offset 564, row 6, so lead 0xF8 and trail 0xA1, the inverse of the
    // decoder.
    sBytes = (sRow < 6 ? 0xAA + sRow : 0xF8 + (sRow - 6)) << 8 | (0xA1 + sOffset % 94);
  } else if (sWc >= kCp936User2 && sWc <= kCp936UserEnd) {
    acp_uint32_t sOffset = sWc - kCp936User2;
    // Offsets 63 and up in a row step over trail 0x7F. For example, 0xE565 is offset 159, row 1,
    // trail 0x40 + 63 = 0x7F, bumped to 0x80, giving A2 80.
    acp_uint32_t sTrail = 0x40 + sOffset % 96;
    if (sTrail >= 0x7F) {
      sTrail++;
    }
    sBytes = (0xA1 + sOffset / 96) << 8 | sTrail;
  } else if (sWc == 0x20AC) {
    // The euro sign is the only single-byte non-ASCII output here.
    return aciConvPutBytes(0x80, 1, aDest, aDestRemain);
  }
  // sBytes is still 0 when no area matched, which aciConvEncoded2 treats as no mapping.
  return aciConvEncoded2(static_cast<acp_uint16_t>(sBytes), aDest, aDestRemain);
}
