// The eleven language modules: names, character steps, maximum precisions
// and special characters.
#include "mtcl.h"

namespace {

// Steps over a character of aLength bytes whose trailing bytes aTrail
// checks (aTrail(lead, index of the trailing byte from 1, byte)).
mtlNCRet stepMulti(acp_uint8_t** aSource, acp_uint8_t* aFence, acp_uint32_t aLength,
                   bool (*aTrail)(acp_uint8_t, acp_uint32_t, acp_uint8_t)) {
  // The cursor is read once into s. While s is below aFence, each exit moves *aSource forward, so
  // a loop over these steps always makes progress.
  acp_uint8_t* s = *aSource;
  // When fewer than aLength bytes remain, the cursor jumps to aFence and the partial character is
  // reported as NC_MB_INCOMPLETED. For example, a UTF8 lead 0xE4 with only two bytes left gives 2
  // < 3 and stops there.
  if (aFence - s < static_cast<acp_ptrdiff_t>(aLength)) {
    *aSource = aFence;
    return NC_MB_INCOMPLETED;
  }
  bool sValid = true;
  // Trailing bytes are checked from index 1. Once one fails, && stops calling aTrail, but the loop
  // still runs out and the full aLength bytes are skipped below. A bad character is therefore
  // stepped over as one unit instead of restarting on its trailing bytes.
  for (acp_uint32_t i = 1; i < aLength; i++) {
    sValid = sValid && aTrail(s[0], i, s[i]);
  }
  *aSource = s + aLength;
  return sValid ? NC_VALID : NC_MB_INVALID;
}

// Advances exactly one byte whatever aResult is, so invalid single bytes are passed over one at a
// time.
mtlNCRet stepOne(acp_uint8_t** aSource, mtlNCRet aResult) {
  (*aSource)++;
  return aResult;
}

// Both bounds are inclusive.
bool in(acp_uint8_t c, acp_uint8_t aLo, acp_uint8_t aHi) { return c >= aLo && c <= aHi; }

// Ignores the lead and the position: every trailing byte must lie in 0x80–0xBF.
bool trail80BF(acp_uint8_t, acp_uint32_t, acp_uint8_t c) { return in(c, 0x80, 0xBF); }
bool trailA1FE(acp_uint8_t, acp_uint32_t, acp_uint8_t c) { return in(c, 0xA1, 0xFE); }
// Two ranges with 0x7F excluded between them; trail40FE differs only in allowing up to 0xFE.
bool trail40FC(acp_uint8_t, acp_uint32_t, acp_uint8_t c) { return in(c, 0x40, 0x7E) || in(c, 0x80, 0xFC); }
bool trail40FE(acp_uint8_t, acp_uint32_t, acp_uint8_t c) { return in(c, 0x40, 0x7E) || in(c, 0x80, 0xFE); }
// Accepts three separate ranges, so bytes such as 0x5B–0x60 and 0x7B–0x80 are refused as trailing
// bytes.
bool trailUhc(acp_uint8_t, acp_uint32_t, acp_uint8_t c) { return in(c, 0x41, 0x5A) || in(c, 0x61, 0x7A) || in(c, 0x81, 0xFE); }
// The only trail check that uses the lead: after 0x8E the trailing byte must be 0xA1–0xDF, after
// any other lead 0xA1–0xFE.
bool trailEucjp(acp_uint8_t aLead, acp_uint32_t, acp_uint8_t c) {
  return aLead == 0x8E ? in(c, 0xA1, 0xDF) : in(c, 0xA1, 0xFE);
}

}  // namespace

// Reads the lead byte before looking at aFence, so the caller must keep *aSource below aFence.
// Bytes below 0x80 take one byte, leads 0xC0–0xDF take two and 0xE0–0xEF take three. Any other
// byte is NC_INVALID and is skipped alone, including a stray 0x80–0xBF byte and any lead from 0xF0
// up.
mtlNCRet mtlUTF8NextChar(acp_uint8_t** aSource, acp_uint8_t* aFence) {
  acp_uint8_t c = **aSource;
  if (c < 0x80) {
    return stepOne(aSource, NC_VALID);
  }
  if (in(c, 0xC0, 0xDF)) {
    return stepMulti(aSource, aFence, 2, trail80BF);
  }
  if (in(c, 0xE0, 0xEF)) {
    return stepMulti(aSource, aFence, 3, trail80BF);
  }
  return stepOne(aSource, NC_INVALID);
}

// Every two bytes form one unit and the trail check accepts any value. The only failure is a lone
// last byte, which gives NC_MB_INCOMPLETED.
mtlNCRet mtlUTF16NextCharPtr(acp_uint8_t** aSource, acp_uint8_t* aFence) {
  return stepMulti(aSource, aFence, 2, [](acp_uint8_t, acp_uint32_t, acp_uint8_t) { return true; });
}

// aFence is not needed because every character here is one byte. Bytes from 0x80 up are NC_INVALID
// but are still stepped over.
mtlNCRet mtlAsciiNextChar(acp_uint8_t** aSource, acp_uint8_t* /*aFence*/) {
  return stepOne(aSource, **aSource < 0x80 ? NC_VALID : NC_INVALID);
}

// Both the lead and the trailing byte must be 0xA1–0xFE. Leads 0x80–0xA0 and 0xFF are invalid
// single bytes.
mtlNCRet mtlKSC5601NextChar(acp_uint8_t** aSource, acp_uint8_t* aFence) {
  acp_uint8_t c = **aSource;
  if (c < 0x80) {
    return stepOne(aSource, NC_VALID);
  }
  return in(c, 0xA1, 0xFE) ? stepMulti(aSource, aFence, 2, trailA1FE) : stepOne(aSource, NC_INVALID);
}

// 0xA0–0xDF count as whole one-byte characters. Two-byte leads are 0x81–0x9F and 0xE0–0xFC, and
// the bytes 0x80 and 0xFD–0xFF are invalid.
mtlNCRet mtlShiftJISNextChar(acp_uint8_t** aSource, acp_uint8_t* aFence) {
  acp_uint8_t c = **aSource;
  if (c < 0x80 || in(c, 0xA0, 0xDF)) {
    return stepOne(aSource, NC_VALID);
  }
  if (in(c, 0x81, 0x9F) || in(c, 0xE0, 0xFC)) {
    return stepMulti(aSource, aFence, 2, trail40FC);
  }
  return stepOne(aSource, NC_INVALID);
}

// Up to 0x7E is one byte. Leads 0xA1–0xFE and 0x8E take two bytes, with trailEucjp narrowing the
// trail after 0x8E. Lead 0x8F takes three bytes, and both of its trailing bytes must be 0xA1–0xFE.
// Everything else, 0x7F included, is invalid.
mtlNCRet mtlEUCJPNextChar(acp_uint8_t** aSource, acp_uint8_t* aFence) {
  acp_uint8_t c = **aSource;
  if (c <= 0x7E) {
    return stepOne(aSource, NC_VALID);
  }
  if (in(c, 0xA1, 0xFE) || c == 0x8E) {
    return stepMulti(aSource, aFence, 2, trailEucjp);
  }
  if (c == 0x8F) {
    return stepMulti(aSource, aFence, 3, trailA1FE);
  }
  return stepOne(aSource, NC_INVALID);
}

// Any lead 0x81–0xFE starts a two-byte character checked by trail40FE. Only 0x80 and 0xFF fall to
// the invalid branch.
mtlNCRet mtlGB231280NextChar(acp_uint8_t** aSource, acp_uint8_t* aFence) {
  acp_uint8_t c = **aSource;
  if (c < 0x80) {
    return stepOne(aSource, NC_VALID);
  }
  return in(c, 0x81, 0xFE) ? stepMulti(aSource, aFence, 2, trail40FE) : stepOne(aSource, NC_INVALID);
}

// Big5 shares the GB231280 stepping rules exactly, so a change to either function changes both
// sets.
mtlNCRet mtlBig5NextChar(acp_uint8_t** aSource, acp_uint8_t* aFence) { return mtlGB231280NextChar(aSource, aFence); }

// Same lead range as GB231280, but the trailing byte is checked by trailUhc.
mtlNCRet mtlMS949NextChar(acp_uint8_t** aSource, acp_uint8_t* aFence) {
  acp_uint8_t c = **aSource;
  if (c < 0x80) {
    return stepOne(aSource, NC_VALID);
  }
  return in(c, 0x81, 0xFE) ? stepMulti(aSource, aFence, 2, trailUhc) : stepOne(aSource, NC_INVALID);
}

// Uses the same two-byte lead and trail ranges as mtlGB231280NextChar.
mtlNCRet mtlMS936NextChar(acp_uint8_t** aSource, acp_uint8_t* aFence) {
  acp_uint8_t c = **aSource;
  if (c <= 0x80) {
    return stepOne(aSource, NC_VALID);
  }
  return in(c, 0x81, 0xFE) ? stepMulti(aSource, aFence, 2, trail40FE) : stepOne(aSource, NC_INVALID);
}

// The two-byte lead ranges are narrower than in Shift JIS. Leads 0x85–0x86, 0xEB–0xEC and
// 0xEF–0xF9 are invalid single bytes, and so is 0xA0, which Shift JIS accepts as one byte.
mtlNCRet mtlMS932NextChar(acp_uint8_t** aSource, acp_uint8_t* aFence) {
  acp_uint8_t c = **aSource;
  if (c < 0x80 || in(c, 0xA1, 0xDF)) {
    return stepOne(aSource, NC_VALID);
  }
  if (in(c, 0x81, 0x84) || in(c, 0x87, 0x9F) || in(c, 0xE0, 0xEA) || in(c, 0xED, 0xEE) || in(c, 0xFA, 0xFC)) {
    return stepMulti(aSource, aFence, 2, trail40FC);
  }
  return stepOne(aSource, NC_INVALID);
}

// Each factor is the longest byte run its NextChar function accepts, so aLength characters need at
// most this many bytes. For example, 10 UTF8 characters give 30, and EUCJP also uses 3 because of
// its 0x8F form.
acp_uint32_t mtlUTF8MaxPrecision(acp_uint32_t aLength) { return aLength * 3; }
acp_uint32_t mtlUTF16MaxPrecision(acp_uint32_t aLength) { return aLength * 2; }
acp_uint32_t mtlAsciiMaxPrecision(acp_uint32_t aLength) { return aLength; }
acp_uint32_t mtlKSC5601MaxPrecision(acp_uint32_t aLength) { return aLength * 2; }
acp_uint32_t mtlShiftJISMaxPrecision(acp_uint32_t aLength) { return aLength * 2; }
acp_uint32_t mtlEUCJPMaxPrecision(acp_uint32_t aLength) { return aLength * 3; }
acp_uint32_t mtlGB231280MaxPrecision(acp_uint32_t aLength) { return aLength * 2; }
acp_uint32_t mtlBig5MaxPrecision(acp_uint32_t aLength) { return aLength * 2; }
acp_uint32_t mtlMS949MaxPrecision(acp_uint32_t aLength) { return aLength * 2; }
acp_uint32_t mtlMS936MaxPrecision(acp_uint32_t aLength) { return aLength * 2; }
acp_uint32_t mtlMS932MaxPrecision(acp_uint32_t aLength) { return aLength * 2; }

// ---------------------------------------------------------------------------
// Special characters

static const acp_uint8_t mtclPC[1] = {'%'};
static const acp_uint8_t mtclUB[1] = {'_'};
static const acp_uint8_t mtclSP[1] = {' '};
static const acp_uint8_t mtclTB[1] = {0x09};
static const acp_uint8_t mtclNL[1] = {0x0A};
static const acp_uint8_t mtclQT[1] = {'\''};
static const acp_uint8_t mtclBS[1] = {'\\'};
// The order is percent, underscore, blank, tab, newline, quote, backslash. mtcl2BYTESpecialCharSet
// uses the same order, so an entry added to one array must go at the same index in the other.
const acp_uint8_t* const mtcl1BYTESpecialCharSet[MTL_SPECIAL_CHAR_COUNT] = {mtclPC, mtclUB, mtclSP, mtclTB,
                                                                            mtclNL, mtclQT, mtclBS};

// Big-endian units: the underscore is 0x005F and the blank 0x0020, so that
// a UTF16 pattern's one-character wildcard and pad are what they are in
// every other set.
static const acp_uint8_t mtcl2BPC[2] = {0x00, 0x25};
static const acp_uint8_t mtcl2BUB[2] = {0x00, 0x5F};
static const acp_uint8_t mtcl2BSP[2] = {0x00, 0x20};
static const acp_uint8_t mtcl2BTB[2] = {0x00, 0x09};
static const acp_uint8_t mtcl2BNL[2] = {0x00, 0x0A};
static const acp_uint8_t mtcl2BQT[2] = {0x00, 0x27};
static const acp_uint8_t mtcl2BBS[2] = {0x00, 0x5C};
// Same order as mtcl1BYTESpecialCharSet, with each entry two bytes long and the high byte first.
const acp_uint8_t* const mtcl2BYTESpecialCharSet[MTL_SPECIAL_CHAR_COUNT] = {mtcl2BPC, mtcl2BUB, mtcl2BSP, mtcl2BTB,
                                                                            mtcl2BNL, mtcl2BQT, mtcl2BBS};

// ---------------------------------------------------------------------------
// Names and modules

#define MTL_NAME(aVar, aNext, aText) static const mtlName aVar = {aNext, sizeof(aText) - 1, aText}

// The macro takes the length as sizeof minus the terminator, so "UTF8" gives 4. Each module's list
// starts at its first name and follows the next field to nullptr, for example ASCII, then
// US7ASCII, then ENGLISH. Tails are declared first because each name takes the address of the one
// after it.
MTL_NAME(sUtf8Name, nullptr, "UTF8");
MTL_NAME(sUtf16Name2, nullptr, "UTF16BE");
MTL_NAME(sUtf16Name, &sUtf16Name2, "UTF16");
MTL_NAME(sAsciiName3, nullptr, "ENGLISH");
MTL_NAME(sAsciiName2, &sAsciiName3, "US7ASCII");
MTL_NAME(sAsciiName, &sAsciiName2, "ASCII");
MTL_NAME(sKscName3, nullptr, "KOREAN");
MTL_NAME(sKscName2, &sKscName3, "KO16KSC5601");
MTL_NAME(sKscName, &sKscName2, "KSC5601");
MTL_NAME(sSjisName2, nullptr, "JAPANESE");
MTL_NAME(sSjisName, &sSjisName2, "SHIFTJIS");
MTL_NAME(sEucjpName3, nullptr, "EUC_JP");
MTL_NAME(sEucjpName2, &sEucjpName3, "EUC-JP");
MTL_NAME(sEucjpName, &sEucjpName2, "EUCJP");
MTL_NAME(sGbName3, nullptr, "CHINESE");
MTL_NAME(sGbName2, &sGbName3, "ZHS16CGB231280");
MTL_NAME(sGbName, &sGbName2, "GB231280");
MTL_NAME(sBig5Name3, nullptr, "TAIWAN");
MTL_NAME(sBig5Name2, &sBig5Name3, "ZHT16BIG5");
MTL_NAME(sBig5Name, &sBig5Name2, "BIG5");
MTL_NAME(sMs949Name3, nullptr, "WINDOWS949");
MTL_NAME(sMs949Name2, &sMs949Name3, "CP949");
MTL_NAME(sMs949Name, &sMs949Name2, "MS949");
MTL_NAME(sMs936Name5, nullptr, "WINDOWS936");
MTL_NAME(sMs936Name4, &sMs936Name5, "ZHS16GBK");
MTL_NAME(sMs936Name3, &sMs936Name4, "GBK");
MTL_NAME(sMs936Name2, &sMs936Name3, "CP936");
MTL_NAME(sMs936Name, &sMs936Name2, "MS936");
MTL_NAME(sMs932Name3, nullptr, "WINDOWS-31J");
MTL_NAME(sMs932Name2, &sMs932Name3, "CP932");
MTL_NAME(sMs932Name, &sMs932Name2, "MS932");

#undef MTL_NAME

// Every module lists its name list, id, stepping function, precision function, extract and
// next-day keyword sets, special characters and a final number. That number is 2 only for UTF16,
// which is also the only module using the two-byte special characters.
const mtlModule mtclUTF8 = {&sUtf8Name,          MTL_UTF8_ID,         mtlUTF8NextChar, mtlUTF8MaxPrecision,
                            mtclAsciiExtractSet, mtclAsciiNextDaySet, mtcl1BYTESpecialCharSet, 1};
const mtlModule mtclUTF16 = {&sUtf16Name,         MTL_UTF16_ID,        mtlUTF16NextCharPtr, mtlUTF16MaxPrecision,
                             mtclAsciiExtractSet, mtclAsciiNextDaySet, mtcl2BYTESpecialCharSet, 2};
const mtlModule mtclAscii = {&sAsciiName,         MTL_ASCII_ID,        mtlAsciiNextChar, mtlAsciiMaxPrecision,
                             mtclAsciiExtractSet, mtclAsciiNextDaySet, mtcl1BYTESpecialCharSet, 1};
// KSC5601 and MS949 are the only modules given the KSC5601 keyword sets, which also accept Korean
// words. All the others use the ASCII sets.
const mtlModule mtclKSC5601 = {&sKscName,
                               MTL_KSC5601_ID,
                               mtlKSC5601NextChar,
                               mtlKSC5601MaxPrecision,
                               mtclKSC5601ExtractSet,
                               mtclKSC5601NextDaySet,
                               mtcl1BYTESpecialCharSet,
                               1};
const mtlModule mtclShiftJIS = {&sSjisName,          MTL_SHIFTJIS_ID,     mtlShiftJISNextChar, mtlShiftJISMaxPrecision,
                                mtclAsciiExtractSet, mtclAsciiNextDaySet, mtcl1BYTESpecialCharSet, 1};
const mtlModule mtclEUCJP = {&sEucjpName,         MTL_EUCJP_ID,        mtlEUCJPNextChar, mtlEUCJPMaxPrecision,
                             mtclAsciiExtractSet, mtclAsciiNextDaySet, mtcl1BYTESpecialCharSet, 1};
const mtlModule mtclGB231280 = {&sGbName,            MTL_GB231280_ID,     mtlGB231280NextChar, mtlGB231280MaxPrecision,
                                mtclAsciiExtractSet, mtclAsciiNextDaySet, mtcl1BYTESpecialCharSet, 1};
const mtlModule mtclBig5 = {&sBig5Name,          MTL_BIG5_ID,         mtlBig5NextChar, mtlBig5MaxPrecision,
                            mtclAsciiExtractSet, mtclAsciiNextDaySet, mtcl1BYTESpecialCharSet, 1};
const mtlModule mtclMS949 = {&sMs949Name,
                             MTL_MS949_ID,
                             mtlMS949NextChar,
                             mtlMS949MaxPrecision,
                             mtclKSC5601ExtractSet,
                             mtclKSC5601NextDaySet,
                             mtcl1BYTESpecialCharSet,
                             1};
const mtlModule mtclMS936 = {&sMs936Name,         MTL_MS936_ID,        mtlMS936NextChar, mtlMS936MaxPrecision,
                             mtclAsciiExtractSet, mtclAsciiNextDaySet, mtcl1BYTESpecialCharSet, 1};
const mtlModule mtclMS932 = {&sMs932Name,         MTL_MS932_ID,        mtlMS932NextChar, mtlMS932MaxPrecision,
                             mtclAsciiExtractSet, mtclAsciiNextDaySet, mtcl1BYTESpecialCharSet, 1};

// Both lists end with nullptr so a walker can stop without a count. They hold the same eleven
// modules in the same order.
const mtlModule* const mtlModules[] = {&mtclUTF8,     &mtclUTF16, &mtclAscii, &mtclKSC5601,
                                       &mtclShiftJIS, &mtclEUCJP, &mtclGB231280, &mtclBig5,
                                       &mtclMS949,    &mtclMS936, &mtclMS932, nullptr};
const mtlModule* const mtlModulesForClient[] = {&mtclUTF8,     &mtclUTF16, &mtclAscii, &mtclKSC5601,
                                                &mtclShiftJIS, &mtclEUCJP, &mtclGB231280, &mtclBig5,
                                                &mtclMS949,    &mtclMS936, &mtclMS932, nullptr};
