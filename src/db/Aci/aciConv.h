// Character-set converters of the database client: one character per call
// between the eleven character sets.
//
// Every set is either copied directly into a compatible one or decoded into
// a wide character (one UTF-16 code unit, two bytes, most significant first;
// surrogates are plain units, nothing outside the Basic Multilingual Plane
// is formed) and encoded again. gConvModule[source][destination] says how.
//
// Converter functions (aciCharSetConvFunc): read one character at aSrc, of
// which aSrcRemain bytes are available, write it at aDest with aDestRemain
// bytes of room, store the source bytes consumed in *aSrcAdvance (on every
// path, never more than aSrcRemain) and return:
//   1..3                  bytes written
//   ACICONV_RET_ILSEQ     -1 invalid source sequence
//   ACICONV_RET_TOOFEW    -2 the character runs past aSrcRemain (*aSrcAdvance
//                            = aSrcRemain)
//   ACICONV_RET_ILUNI     -3 the wide character has no mapping in the set
//   ACICONV_RET_TOOSMALL  -4 the destination has too little room
// Decoders (aciConvConvertMbToWc4<Set>) write one wide character (2);
// encoders (aciConvConvertWcToMb4<Set>) read one wide character (consuming
// 2) and write its bytes; copiers (aciConvCopy<Set>) check one character
// and copy it unchanged.
//
// All converters are reentrant: they read constant tables and write only
// the caller's buffers; any number of threads may convert at once.
#ifndef ACI_CONV_H
#define ACI_CONV_H

#include "aciErrorMgr.h"
#include "acpTypes.h"

enum aciConvCharSetList {
  ACICONV_ASCII_ID = 0,
  ACICONV_KSC5601_ID = 1,   // EUC-KR
  ACICONV_MS949_ID = 2,     // code page 949 (Unified Hangul Code)
  ACICONV_EUCJP_ID = 3,
  ACICONV_SHIFTJIS_ID = 4,
  ACICONV_MS932_ID = 5,     // Windows-31J
  ACICONV_BIG5_ID = 6,
  ACICONV_GB231280_ID = 7,  // EUC-CN
  ACICONV_MS936_ID = 8,     // GBK
  ACICONV_UTF8_ID = 9,
  ACICONV_UTF16_ID = 10,    // big-endian code units
  ACICONV_MAX_CHARSET_ID = 11
};

constexpr acp_sint32_t ACICONV_RET_ILSEQ = -1;
constexpr acp_sint32_t ACICONV_RET_TOOFEW = -2;
constexpr acp_sint32_t ACICONV_RET_ILUNI = -3;
constexpr acp_sint32_t ACICONV_RET_TOOSMALL = -4;

// Error codes recorded by aciConvConvertCharSet2 (their texts belong to the
// callers).
constexpr acp_uint32_t aciERR_ABORT_CONVERT_DEST_TOO_SMALL = 0x94;
constexpr acp_uint32_t aciERR_ABORT_CANNOT_CONVERT = 0x95;

typedef acp_sint32_t (*aciCharSetConvFunc)(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance,
                                           void* aDest, acp_sint32_t aDestRemain);

// convPass 0: no conversion (the diagonal; asking for it is a programming
// error); 1: conv1 converts directly; 2: conv1 decodes into a wide
// character, conv2 encodes it.
struct aciConvCharSetConvModule {
  acp_uint32_t convPass;
  aciCharSetConvFunc conv1;
  aciCharSetConvFunc conv2;
};

// The 11 x 11 matrix, indexed [source][destination].
extern const aciConvCharSetConvModule (*const gConvModule)[ACICONV_MAX_CHARSET_ID];

// Converts exactly one character from aSrc to aDest and reduces *aSrcRemain
// by the source bytes consumed and *aDestRemain by the bytes written (the
// caller advances its pointers by the differences).
// - Invalid or truncated source: with aNlsNcharConvExcp 1 error 0x95 and
//   ACI_FAILURE; otherwise the replacement U+FFFD (bytes FF FD) for a UTF16
//   destination, '?' for any other, and ACI_SUCCESS.
// - A character the destination set lacks: with aNlsNcharConvExcp 1 error
//   0x95; otherwise, for an ASCII destination, the ASCII letter it is an
//   accented form of (U+00E9 gives 'e'), else '?'.
// - Too little room for the character or its replacement: error 0x94 and
//   ACI_FAILURE; the source count is still reduced by what the decoding step
//   consumed.
// Set ids outside 0..10 and source == destination stop the process with an
// assertion (programming errors).
ACI_RC aciConvConvertCharSet2(aciConvCharSetList aSrcCharSet, aciConvCharSetList aDestCharSet, const void* aSrc,
                              acp_sint32_t* aSrcRemain, void* aDest, acp_sint32_t* aDestRemain,
                              acp_sint32_t aNlsNcharConvExcp);

// ---------------------------------------------------------------------------
// Converters of each set (aciCharSetConvFunc).

#define ACICONV_DECLARE(aName)                                                                               \
  acp_sint32_t aName(const void* aSrc, acp_sint32_t aSrcRemain, acp_sint32_t* aSrcAdvance, void* aDest, \
                     acp_sint32_t aDestRemain)

ACICONV_DECLARE(aciConvConvertMbToWc4Ascii);
ACICONV_DECLARE(aciConvConvertWcToMb4Ascii);
ACICONV_DECLARE(aciConvCopyAscii);
// EUC-KR; its KS C 5601 part reads the two bytes minus 0x80.
ACICONV_DECLARE(aciConvConvertMbToWc4Euckr);
ACICONV_DECLARE(aciConvConvertWcToMb4Euckr);
ACICONV_DECLARE(aciConvCopyEuckr);
ACICONV_DECLARE(aciConvConvertMbToWc4Ksc5601);
// Code page 949 and its Unified Hangul Code parts (leads 0x81-0xA0; leads
// 0xA1-0xC6 with trails below 0xA1).
ACICONV_DECLARE(aciConvConvertMbToWc4Cp949);
ACICONV_DECLARE(aciConvConvertWcToMb4Cp949);
ACICONV_DECLARE(aciConvConvertMbToWc4Uhc1);
ACICONV_DECLARE(aciConvConvertMbToWc4Uhc2);
ACICONV_DECLARE(aciConvConvertMbToWc4Eucjp);
ACICONV_DECLARE(aciConvConvertWcToMb4Eucjp);
// Shift_JIS and its single-byte part JIS X 0201.
ACICONV_DECLARE(aciConvConvertMbToWc4Sjis);
ACICONV_DECLARE(aciConvConvertWcToMb4Sjis);
ACICONV_DECLARE(aciConvConvertMbToWc4Jisx0201);
ACICONV_DECLARE(aciConvConvertWcToMb4Jisx0201);
// Code page 932 and its extension rows (0x87, 0xED, 0xEE, 0xFA-0xFC).
ACICONV_DECLARE(aciConvConvertMbToWc4Cp932);
ACICONV_DECLARE(aciConvConvertWcToMb4Cp932);
ACICONV_DECLARE(aciConvConvertMbToWc4Cp932ext);
ACICONV_DECLARE(aciConvConvertMbToWc4Big5);
ACICONV_DECLARE(aciConvConvertWcToMb4Big5);
ACICONV_DECLARE(aciConvConvertMbToWc4Gb2312);
ACICONV_DECLARE(aciConvConvertWcToMb4Gb2312);
ACICONV_DECLARE(aciConvCopyGb2312);
// Code page 936 and GBK with its extension areas.
ACICONV_DECLARE(aciConvConvertMbToWc4Cp936);
ACICONV_DECLARE(aciConvConvertWcToMb4Cp936);
ACICONV_DECLARE(aciConvConvertMbToWc4Gbk);
ACICONV_DECLARE(aciConvConvertWcToMb4Gbk);
ACICONV_DECLARE(aciConvConvertMbToWc4Utf8);
ACICONV_DECLARE(aciConvConvertWcToMb4Utf8);

#undef ACICONV_DECLARE

#endif  // ACI_CONV_H
