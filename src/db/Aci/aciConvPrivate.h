// Helpers shared by the converter units (not part of the public interface).
#ifndef ACI_CONV_PRIVATE_H
#define ACI_CONV_PRIVATE_H

#include "aciConv.h"
#include "aciConvTables.h"

inline const acp_uint8_t* aciConvSrc(const void* aSrc) { return static_cast<const acp_uint8_t*>(aSrc); }

// Sets the consumption and returns the result.
inline acp_sint32_t aciConvResult(acp_sint32_t* aSrcAdvance, acp_sint32_t aAdvance, acp_sint32_t aResult) {
  *aSrcAdvance = aAdvance;
  return aResult;
}
// The character needs aNeed bytes and fewer are available.
inline acp_sint32_t aciConvTooFew(acp_sint32_t* aSrcAdvance, acp_sint32_t aSrcRemain) {
  return aciConvResult(aSrcAdvance, aSrcRemain > 0 ? aSrcRemain : 0, ACICONV_RET_TOOFEW);
}

// Writes aWc big-endian: 2, or -4 without room.
inline acp_sint32_t aciConvPutWc(acp_uint16_t aWc, void* aDest, acp_sint32_t aDestRemain) {
  if (aDestRemain < 2) {
    return ACICONV_RET_TOOSMALL;
  }
  acp_uint8_t* sDest = static_cast<acp_uint8_t*>(aDest);
  sDest[0] = static_cast<acp_uint8_t>(aWc >> 8);
  sDest[1] = static_cast<acp_uint8_t>(aWc & 0xFF);
  return 2;
}
// Decoder tail: a mapped wide character consuming aAdvance bytes, or -1
// consuming aAdvance when aWc is 0 (unmapped).
inline acp_sint32_t aciConvDecoded(acp_uint16_t aWc, acp_sint32_t aAdvance, acp_sint32_t* aSrcAdvance, void* aDest,
                                   acp_sint32_t aDestRemain) {
  *aSrcAdvance = aAdvance;
  return aWc == 0 ? ACICONV_RET_ILSEQ : aciConvPutWc(aWc, aDest, aDestRemain);
}

// Writes aCount (1-3) bytes of aBytes, most significant first: aCount, or
// -4 without room.
inline acp_sint32_t aciConvPutBytes(acp_uint32_t aBytes, acp_sint32_t aCount, void* aDest, acp_sint32_t aDestRemain) {
  if (aDestRemain < aCount) {
    return ACICONV_RET_TOOSMALL;
  }
  acp_uint8_t* sDest = static_cast<acp_uint8_t*>(aDest);
  for (acp_sint32_t i = 0; i < aCount; i++) {
    sDest[i] = static_cast<acp_uint8_t>(aBytes >> (8 * (aCount - 1 - i)));
  }
  return aCount;
}

// Encoder head: reads the wide character; false (result -2 stored in
// *aResult) when fewer than 2 bytes are available.
inline bool aciConvReadWc(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance, acp_uint16_t* aWc,
                          acp_sint32_t* aResult) {
  if (aSrcRemain < 2) {
    *aResult = aciConvTooFew(aSrcAdvance, aSrcRemain);
    return false;
  }
  *aSrcAdvance = 2;
  *aWc = static_cast<acp_uint16_t>(aciConvSrc(aSrc)[0] << 8 | aciConvSrc(aSrc)[1]);
  return true;
}
// Encoder head of the sets that contain ASCII: reads the wide character
// and writes a unit below 0x80 as one byte. True (result in *aResult) when
// that settled the call.
inline bool aciConvEncodeAscii(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance, void* aDest,
                               acp_sint32_t aDestRemain, acp_uint16_t* aWc, acp_sint32_t* aResult) {
  if (!aciConvReadWc(aSrc, aSrcRemain, aSrcAdvance, aWc, aResult)) {
    return true;
  }
  if (*aWc >= 0x80) {
    return false;
  }
  *aResult = aciConvPutBytes(*aWc, 1, aDest, aDestRemain);
  return true;
}
// Encoder tail: the double-byte code of a table (0: -3).
inline acp_sint32_t aciConvEncoded2(acp_uint16_t aBytes, void* aDest, acp_sint32_t aDestRemain) {
  return aBytes == 0 ? ACICONV_RET_ILUNI : aciConvPutBytes(aBytes, 2, aDest, aDestRemain);
}

inline bool aciConvIsTrail40FC(acp_uint8_t aTrail) {
  return (aTrail >= 0x40 && aTrail <= 0x7E) || (aTrail >= 0x80 && aTrail <= 0xFC);
}
inline bool aciConvIsTrail40FE(acp_uint8_t aTrail) {
  return (aTrail >= 0x40 && aTrail <= 0x7E) || (aTrail >= 0x80 && aTrail <= 0xFE);
}
inline bool aciConvIsGR(acp_uint8_t aByte) { return aByte >= 0xA1 && aByte <= 0xFE; }

// Decoder head: -2 without a byte, or the ASCII byte below 0x80 as itself.
// True (result in *aResult) when that settled the call.
inline bool aciConvDecodeAscii(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance, void* aDest,
                               acp_sint32_t aDestRemain, acp_sint32_t* aResult) {
  if (aSrcRemain < 1) {
    *aResult = aciConvTooFew(aSrcAdvance, aSrcRemain);
    return true;
  }
  acp_uint8_t c = aciConvSrc(aSrc)[0];
  if (c >= 0x80) {
    return false;
  }
  *aSrcAdvance = 1;
  *aResult = aciConvPutWc(c, aDest, aDestRemain);
  return true;
}

// A two-byte character looked up in aTable when aTake accepts the pair:
// -2 when short; otherwise consuming 2, -1 for a refused or unmapped pair.
inline acp_sint32_t aciConvDecodeTablePair(const aciConvDecodeTable& aTable, bool (*aTake)(acp_uint8_t, acp_uint8_t),
                                           const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                           void* aDest, acp_sint32_t aDestRemain) {
  if (aSrcRemain < 2) {
    return aciConvTooFew(aSrcAdvance, aSrcRemain);
  }
  const acp_uint8_t* s = aciConvSrc(aSrc);
  acp_uint16_t sWc = aTake(s[0], s[1]) ? aciConvDecodePair(aTable, s[0], s[1]) : 0;
  return aciConvDecoded(sWc, 2, aSrcAdvance, aDest, aDestRemain);
}

// ASCII, then leads accepted by aLead (others -1 consuming 1) as pairs of
// aTable (aciConvDecodeTablePair).
inline acp_sint32_t aciConvDecodeLeadPair(bool (*aLead)(acp_uint8_t), const aciConvDecodeTable& aTable,
                                          bool (*aTake)(acp_uint8_t, acp_uint8_t), const void* aSrc,
                                          acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance, void* aDest,
                                          acp_sint32_t aDestRemain) {
  acp_sint32_t sRet = 0;
  if (aciConvDecodeAscii(aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain, &sRet)) {
    return sRet;
  }
  if (!aLead(aciConvSrc(aSrc)[0])) {
    return aciConvResult(aSrcAdvance, 1, ACICONV_RET_ILSEQ);
  }
  return aciConvDecodeTablePair(aTable, aTake, aSrc, aSrcRemain, aSrcAdvance, aDest, aDestRemain);
}

// Copier of an EUC form: ASCII bytes, and lead 0xA1-0xFE pairs whose trail
// aTrail accepts (null: any), unchanged.
inline acp_sint32_t aciConvCopyPair(bool (*aTrail)(acp_uint8_t), const void* aSrc, acp_sint32_t aSrcRemain,
                                    acp_sint32_t* aSrcAdvance, void* aDest, acp_sint32_t aDestRemain) {
  if (aSrcRemain < 1) {
    return aciConvTooFew(aSrcAdvance, aSrcRemain);
  }
  const acp_uint8_t* s = aciConvSrc(aSrc);
  if (s[0] < 0x80) {
    *aSrcAdvance = 1;
    return aciConvPutBytes(s[0], 1, aDest, aDestRemain);
  }
  if (!aciConvIsGR(s[0])) {
    return aciConvResult(aSrcAdvance, 1, ACICONV_RET_ILSEQ);
  }
  if (aSrcRemain < 2) {
    return aciConvTooFew(aSrcAdvance, aSrcRemain);
  }
  *aSrcAdvance = 2;
  if (aTrail != nullptr && !aTrail(s[1])) {
    return ACICONV_RET_ILSEQ;
  }
  return aciConvPutBytes(static_cast<acp_uint32_t>(s[0] << 8 | s[1]), 2, aDest, aDestRemain);
}

// User-defined area of Shift_JIS and code page 932: leads 0xF0-0xF9, 188
// trails each, U+E000-U+E757.
acp_uint16_t aciConvSjisUserToWc(acp_uint8_t aLead, acp_uint8_t aTrail);
// The two bytes of U+E000-U+E757 in that area, 0 outside it.
acp_uint16_t aciConvSjisUserFromWc(acp_uint16_t aWc);

#endif  // ACI_CONV_PRIVATE_H
