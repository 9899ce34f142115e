// Japanese sets: EUC-JP (JIS X 0208, half-width katakana, JIS X 0212 and
// user-defined rows), Shift_JIS (JIS X 0201 and JIS X 0208) and code page
// 932 (Shift_JIS with the NEC and IBM extension rows).
#include "aciConvPrivate.h"

namespace {

// User-defined EUC-JP characters map to private-use code points. Ten two-byte leads of 94 trails
// each fill U+E000-U+E3AB, so the three-byte (0x8F) user rows start right after, at U+E3AC, and
// end at U+E757.
constexpr acp_uint16_t kEucjpUser = 0xE000;   // leads 0xF5-0xFE, two bytes
constexpr acp_uint16_t kEucjpUser3 = 0xE3AC;  // 0x8F, then leads 0xF5-0xFE
constexpr acp_uint16_t kEucjpUserEnd = 0xE757;
// Half-width katakana bytes 0xA1-0xDF map one to one from here: 0xDF gives 0xFF61 + 0x3E = U+FF9F.
constexpr acp_uint16_t kKatakana = 0xFF61;  // U+FF61-U+FF9F = 0xA1-0xDF

// Leads of the double-byte JIS X 0208 part; the bytes 0xA1-0xDF between the two ranges are
// single-byte katakana.
bool isSjisLead(acp_uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEA); }
bool isSjisUserLead(acp_uint8_t c) { return c >= 0xF0 && c <= 0xF9; }
// Of these leads only 0x87 also passes isSjisLead, so callers test this one first to send 0x87 to
// the extension path.
bool isCp932ExtLead(acp_uint8_t c) { return c == 0x87 || c == 0xED || c == 0xEE || (c >= 0xFA && c <= 0xFC); }
bool isCp932ExtPair(acp_uint8_t l, acp_uint8_t t) { return isCp932ExtLead(l) && aciConvIsTrail40FC(t); }

// A user-defined EUC-JP pair (leads 0xF5-0xFE) as an offset, or -1.
acp_sint32_t eucjpUserOffset(acp_uint8_t aLead, acp_uint8_t aTrail) {
  // Callers have already checked that both bytes are in 0xA1-0xFE, so a user lead gives 0-939: 94
  // per lead from 0xF5, plus the trail's place from 0xA1. Example: 0xF6 0xA3 is 94 + 2 = 96. Leads
  // below 0xF5 go to the table instead.
  return aLead >= 0xF5 ? 94 * (aLead - 0xF5) + (aTrail - 0xA1) : -1;
}

// A double-byte Shift_JIS-form character of aTable (leads already chosen):
// -2 when short, -1 consuming 2 for a bad trail or an unmapped pair.
acp_sint32_t decodeSjisPair(const aciConvDecodeTable& aTable, const acp_uint8_t* s, acp_sint32_t aSrcRemain,
                            acp_sint32_t* aSrcAdvance, void* aDest, acp_sint32_t aDestRemain) {
  // A lone lead at the end of the input reports too few bytes rather than an illegal sequence, so
  // the caller can supply more.
  if (aSrcRemain < 2) {
    return aciConvTooFew(aSrcAdvance, aSrcRemain);
  }
  acp_uint16_t sWc = 0;
  // A trail outside 0x40-0x7E and 0x80-0xFC leaves sWc at 0, which aciConvDecoded turns into -1
  // consuming both bytes.
  if (aciConvIsTrail40FC(s[1])) {
    // User leads 0xF0-0xF9 are computed, not looked up, so the Shift_JIS and code page 932
    // decoders share one user area.
    sWc = isSjisUserLead(s[0]) ? aciConvSjisUserToWc(s[0], s[1]) : aciConvDecodePair(aTable, s[0], s[1]);
  }
  return aciConvDecoded(sWc, 2, aSrcAdvance, aDest, aDestRemain);
}

}  // namespace

acp_uint16_t aciConvSjisUserToWc(acp_uint8_t aLead, acp_uint8_t aTrail) {
  // Trails 0x80 and up subtract one more to close the gap at 0x7F, giving 188 places per lead.
  // Example: 0xF0 0x80 is 0xE000 + 0x3F = U+E03F; 0xF1 0x40 is 0xE000 + 188 = U+E0BC.
  return static_cast<acp_uint16_t>(0xE000 + 188 * (aLead - 0xF0) + (aTrail - (aTrail >= 0x80 ? 0x41 : 0x40)));
}

acp_uint16_t aciConvSjisUserFromWc(acp_uint16_t aWc) {
  // Ten leads of 188 trails cover 1880 code points. Anything outside them returns 0, which the
  // encoders read as no mapping.
  if (aWc < 0xE000 || aWc > 0xE757) {
    return 0;
  }
  acp_uint32_t sOffset = aWc - 0xE000u;
  acp_uint32_t sTrail = 0x40 + sOffset % 188;
  // Skips 0x7F, as aciConvSjisUserToWc does. Example: U+E03F gives offset 63 and trail 0x7F, which
  // is bumped to 0x80, so the result is 0xF080.
  if (sTrail >= 0x7F) {
    sTrail++;
  }
  return static_cast<acp_uint16_t>((0xF0 + sOffset / 188) << 8 | sTrail);
}

// ---------------------------------------------------------------------------
// EUC-JP

acp_sint32_t aciConvConvertMbToWc4Eucjp(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                        void* aDest, acp_sint32_t aDestRemain) {
  acp_sint32_t sRet = 0;
  if (aciConvDecodeAscii(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain, &sRet)) {
    return sRet;
  }
  const acp_uint8_t* s = aciConvSrc(aSrc);
  if (aciConvIsGR(s[0])) {
    if (aSrcRemain < 2) {
      return aciConvTooFew(aSrcAdvance, aSrcRemain);
    }
    acp_uint16_t sWc = 0;
    // A trail outside 0xA1-0xFE makes the pair illegal, and both bytes are still consumed.
    if (aciConvIsGR(s[1])) {
      acp_sint32_t sUser = eucjpUserOffset(s[0], s[1]);
      sWc = sUser >= 0 ? static_cast<acp_uint16_t>(kEucjpUser + sUser) : aciConvDecodePair(gJisx0208Decode, s[0], s[1]);
    }
    return aciConvDecoded(sWc, 2, aSrcAdvance, aDest, aDestRemain);
  }
  if (s[0] == 0x8E) {
    if (aSrcRemain < 2) {
      return aciConvTooFew(aSrcAdvance, aSrcRemain);
    }
    // Any trail outside 0xA1-0xDF gives -1 consuming 2.
    acp_uint16_t sWc = (s[1] >= 0xA1 && s[1] <= 0xDF) ? static_cast<acp_uint16_t>(kKatakana + (s[1] - 0xA1)) : 0;
    return aciConvDecoded(sWc, 2, aSrcAdvance, aDest, aDestRemain);
  }
  if (s[0] == 0x8F) {
    if (aSrcRemain < 3) {
      return aciConvTooFew(aSrcAdvance, aSrcRemain);
    }
    acp_uint16_t sWc = 0;
    if (aciConvIsGR(s[1]) && aciConvIsGR(s[2])) {
      acp_sint32_t sUser = eucjpUserOffset(s[1], s[2]);
      sWc = sUser >= 0 ? static_cast<acp_uint16_t>(kEucjpUser3 + sUser) : aciConvDecodePair(gJisx0212Decode, s[1], s[2]);
    }
    return aciConvDecoded(sWc, 3, aSrcAdvance, aDest, aDestRemain);
  }
  // Bytes 0x80-0xA0 other than 0x8E and 0x8F start no character, so only that byte is skipped.
  return aciConvResult(aSrcAdvance, 1, ACICONV_RET_ILSEQ);
}

acp_sint32_t aciConvConvertWcToMb4Eucjp(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                        void* aDest, acp_sint32_t aDestRemain) {
  acp_uint16_t sWc = 0;
  acp_sint32_t sRet = 0;
  if (aciConvEncodeAscii(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain, &sWc, &sRet)) {
    return sRet;
  }
  // The order decides which form a code point gets: JIS X 0208 first, then katakana, then JIS X
  // 0212 behind 0x8F, then the yen and overline bytes, then the user rows.
  acp_uint16_t sBytes = aciConvEncodeWc(gJisx0208Encode, sWc);
  if (sBytes != 0) {
    return aciConvPutBytes(sBytes, 2, aDest, aDestRemain);
  }
  if (sWc >= kKatakana && sWc <= 0xFF9F) {
    return aciConvPutBytes(0x8E00u | (0xA1u + (sWc - kKatakana)), 2, aDest, aDestRemain);
  }
  sBytes = aciConvEncodeWc(gJisx0212Encode, sWc);
  if (sBytes != 0) {
    return aciConvPutBytes(0x8F0000u | sBytes, 3, aDest, aDestRemain);
  }
  // U+00A5 and U+203E are written as the ASCII bytes 0x5C and 0x7E, which decode back as U+005C
  // and U+007E.
  if (sWc == 0x00A5) {
    return aciConvPutBytes(0x5C, 1, aDest, aDestRemain);
  }
  if (sWc == 0x203E) {
    return aciConvPutBytes(0x7E, 1, aDest, aDestRemain);
  }
  if (sWc >= kEucjpUser && sWc <= kEucjpUserEnd) {
    // Inverts eucjpUserOffset for each half. Example: U+E3AC gives offset 0 and pair 0xF5A1,
    // written as 0x8F 0xF5 0xA1; U+E060 gives offset 96 and the two bytes 0xF6 0xA3.
    acp_uint32_t sOffset = sWc < kEucjpUser3 ? sWc - kEucjpUser : sWc - kEucjpUser3;
    acp_uint32_t sPair = (0xF5 + sOffset / 94) << 8 | (0xA1 + sOffset % 94);
    return sWc < kEucjpUser3 ? aciConvPutBytes(sPair, 2, aDest, aDestRemain)
                             : aciConvPutBytes(0x8F0000u | sPair, 3, aDest, aDestRemain);
  }
  return ACICONV_RET_ILUNI;
}

// ---------------------------------------------------------------------------
// JIS X 0201 and Shift_JIS

acp_sint32_t aciConvConvertMbToWc4Jisx0201(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                           void* aDest, acp_sint32_t aDestRemain) {
  if (aSrcRemain < 1) {
    return aciConvTooFew(aSrcAdvance, aSrcRemain);
  }
  acp_uint8_t c = aciConvSrc(aSrc)[0];
  *aSrcAdvance = 1;
  if (c < 0x80) {
    // The byte 0x7E decodes to U+203E, and the rest of 0x00-0x7F maps to itself.
    return aciConvPutWc(c == 0x7E ? 0x203E : c, aDest, aDestRemain);
  }
  if (c >= 0xA1 && c <= 0xDF) {
    return aciConvPutWc(static_cast<acp_uint16_t>(kKatakana + (c - 0xA1)), aDest, aDestRemain);
  }
  // One byte was already consumed above, so 0x80-0xA0 and 0xE0-0xFF are skipped one at a time.
  return ACICONV_RET_ILSEQ;
}

acp_sint32_t aciConvConvertWcToMb4Jisx0201(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                           void* aDest, acp_sint32_t aDestRemain) {
  acp_uint16_t sWc = 0;
  acp_sint32_t sRet = 0;
  if (!aciConvReadWc(aSrc, aSrcRemain, aSrcAdvance, &sWc, &sRet)) {
    return sRet;
  }
  // U+007E is kept out because 0x7E stands for U+203E in this set. It ends as ILUNI, which lets
  // the Shift_JIS encoder try its table.
  if (sWc < 0x80 && sWc != 0x7E) {
    return aciConvPutBytes(sWc, 1, aDest, aDestRemain);
  }
  if (sWc == 0x00A5) {
    return aciConvPutBytes(0x5C, 1, aDest, aDestRemain);
  }
  if (sWc == 0x203E) {
    return aciConvPutBytes(0x7E, 1, aDest, aDestRemain);
  }
  if (sWc >= kKatakana && sWc <= 0xFF9F) {
    return aciConvPutBytes(0xA1u + (sWc - kKatakana), 1, aDest, aDestRemain);
  }
  return ACICONV_RET_ILUNI;
}

acp_sint32_t aciConvConvertMbToWc4Sjis(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                       void* aDest, acp_sint32_t aDestRemain) {
  if (aSrcRemain < 1) {
    return aciConvTooFew(aSrcAdvance, aSrcRemain);
  }
  const acp_uint8_t* s = aciConvSrc(aSrc);
  // Single bytes go through the JIS X 0201 decoder, so 0x7E reads as U+203E here too.
  if (s[0] < 0x80 || (s[0] >= 0xA1 && s[0] <= 0xDF)) {
    return aciConvConvertMbToWc4Jisx0201(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
  }
  if (isSjisLead(s[0]) || isSjisUserLead(s[0])) {
    return decodeSjisPair(gSjisDecode, s, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
  }
  return aciConvResult(aSrcAdvance, 1, ACICONV_RET_ILSEQ);
}

acp_sint32_t aciConvConvertWcToMb4Sjis(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                       void* aDest, acp_sint32_t aDestRemain) {
  // Only ILUNI falls through; too few input bytes or a full output is returned as it is. ILUNI
  // comes only after a full read, so both source bytes exist below.
  acp_sint32_t sRet = aciConvConvertWcToMb4Jisx0201(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
  if (sRet != ACICONV_RET_ILUNI) {
    return sRet;
  }
  acp_uint16_t sWc = static_cast<acp_uint16_t>(aciConvSrc(aSrc)[0] << 8 | aciConvSrc(aSrc)[1]);
  acp_uint16_t sBytes = aciConvEncodeWc(gSjisEncode, sWc);
  if (sBytes == 0) {
    sBytes = aciConvSjisUserFromWc(sWc);
  }
  return aciConvEncoded2(sBytes, aDest, aDestRemain);
}

// ---------------------------------------------------------------------------
// Code page 932

acp_sint32_t aciConvConvertMbToWc4Cp932ext(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                           void* aDest, acp_sint32_t aDestRemain) {
  return aciConvDecodeTablePair(gCp932Decode, isCp932ExtPair, aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
}

acp_sint32_t aciConvConvertMbToWc4Cp932(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                        void* aDest, acp_sint32_t aDestRemain) {
  acp_sint32_t sRet = 0;  // ASCII as ASCII: 0x5C and 0x7E unchanged
  if (aciConvDecodeAscii(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain, &sRet)) {
    return sRet;
  }
  const acp_uint8_t* s = aciConvSrc(aSrc);
  // After the ASCII head only bytes 0x80 and up arrive here, so the JIS X 0201 decoder sees only
  // katakana.
  if (s[0] >= 0xA1 && s[0] <= 0xDF) {
    return aciConvConvertMbToWc4Jisx0201(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
  }
  if (isCp932ExtLead(s[0])) {
    if (aSrcRemain < 2) {
      return aciConvTooFew(aSrcAdvance, aSrcRemain);
    }
    return aciConvConvertMbToWc4Cp932ext(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
  }
  if (isSjisLead(s[0]) || isSjisUserLead(s[0])) {
    return decodeSjisPair(gCp932Decode, s, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
  }
  // Leads 0x80, 0xA0, 0xEB, 0xEC, 0xEF and 0xFD-0xFF are skipped one byte at a time.
  return aciConvResult(aSrcAdvance, 1, ACICONV_RET_ILSEQ);
}

acp_sint32_t aciConvConvertWcToMb4Cp932(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                        void* aDest, acp_sint32_t aDestRemain) {
  acp_uint16_t sWc = 0;
  acp_sint32_t sRet = 0;
  // ASCII is written first, so U+007E stays the byte 0x7E here, which the Shift_JIS encoder
  // refuses as a single byte.
  if (aciConvEncodeAscii(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain, &sWc, &sRet)) {
    return sRet;
  }
  // Reads the same two source bytes again to add yen, overline and katakana; sWc from the ASCII
  // head stays valid for the table steps.
  sRet = aciConvConvertWcToMb4Jisx0201(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
  if (sRet != ACICONV_RET_ILUNI) {
    return sRet;
  }
  acp_uint16_t sBytes = aciConvEncodeWc(gCp932Encode, sWc);
  if (sBytes == 0) {
    sBytes = aciConvSjisUserFromWc(sWc);
  }
  // These are reached only when neither the table nor the user area maps the code point. For
  // example, U+FF5E becomes 0x8160.
  if (sBytes == 0) {
    // Code units that other Windows-31J encoders produce for these rows.
    switch (sWc) {
      case 0x2225: sBytes = 0x8161; break;
      case 0xFF0D: sBytes = 0x817C; break;
      case 0xFF5E: sBytes = 0x8160; break;
      case 0xFFE0: sBytes = 0x8191; break;
      case 0xFFE1: sBytes = 0x8192; break;
      default: break;
    }
  }
  return aciConvEncoded2(sBytes, aDest, aDestRemain);
}
