// The character-class and digit-value tables, computed at compile time from
// the class definitions of the POSIX locale.
#include "acpChar.h"

namespace {

struct ClassTable {
  acpCharClass mEntry[256];
};
struct DigitTable {
  acp_uint8_t mEntry[256];
};

constexpr acpCharClass sClassOf(int aByte) {
  acpCharClass sClass = 0;
  const bool sUpper = aByte >= 'A' && aByte <= 'Z';
  const bool sLower = aByte >= 'a' && aByte <= 'z';
  const bool sDigit = aByte >= '0' && aByte <= '9';
  if (aByte <= 0x1F || aByte == 0x7F) sClass |= ACP_CHAR_CNTRL;
  if (aByte >= 0x20 && aByte <= 0x7E) sClass |= ACP_CHAR_PRINT;
  if (aByte >= 0x21 && aByte <= 0x7E) {
    sClass |= ACP_CHAR_GRAPH;
    if (!sUpper && !sLower && !sDigit) sClass |= ACP_CHAR_PUNCT;
  }
  if (sDigit) sClass |= ACP_CHAR_DIGIT | ACP_CHAR_XDIGIT;
  if ((aByte >= 0x09 && aByte <= 0x0D) || aByte == 0x20) sClass |= ACP_CHAR_SPACE;
  if ((aByte >= 'A' && aByte <= 'F') || (aByte >= 'a' && aByte <= 'f')) sClass |= ACP_CHAR_XDIGIT;
  if (sUpper) sClass |= ACP_CHAR_UPPER;
  if (sLower) sClass |= ACP_CHAR_LOWER;
  return sClass;
}

constexpr ClassTable sMakeClassTable() {
  ClassTable sTable{};
  // Entry i holds the byte whose signed value is i - 128.
  for (int i = 0; i < 256; i++) {
    const int sByte = (i + 128) & 0xFF;
    sTable.mEntry[i] = sByte >= 0x80 ? 0 : sClassOf(sByte);
  }
  return sTable;
}

constexpr DigitTable sMakeDigitTable() {
  DigitTable sTable{};
  for (int i = 0; i < 256; i++) {
    if (i >= '0' && i <= '9') {
      sTable.mEntry[i] = static_cast<acp_uint8_t>(i - '0');
    } else if (i >= 'A' && i <= 'Z') {
      sTable.mEntry[i] = static_cast<acp_uint8_t>(i - 'A' + 10);
    } else if (i >= 'a' && i <= 'z') {
      sTable.mEntry[i] = static_cast<acp_uint8_t>(i - 'a' + 10);
    } else {
      sTable.mEntry[i] = 255;
    }
  }
  return sTable;
}

constexpr ClassTable sClassTable = sMakeClassTable();
constexpr DigitTable sDigitTable = sMakeDigitTable();

}  // namespace

// Plain arrays with static initialisation from the constexpr tables above.
const acpCharClass gAcpCharClassTable[256] = {
#define ACP_CHAR_ROW(b)                                                                     \
  sClassTable.mEntry[b + 0], sClassTable.mEntry[b + 1], sClassTable.mEntry[b + 2],          \
      sClassTable.mEntry[b + 3], sClassTable.mEntry[b + 4], sClassTable.mEntry[b + 5],      \
      sClassTable.mEntry[b + 6], sClassTable.mEntry[b + 7], sClassTable.mEntry[b + 8],      \
      sClassTable.mEntry[b + 9], sClassTable.mEntry[b + 10], sClassTable.mEntry[b + 11],    \
      sClassTable.mEntry[b + 12], sClassTable.mEntry[b + 13], sClassTable.mEntry[b + 14],   \
      sClassTable.mEntry[b + 15]
    ACP_CHAR_ROW(0),   ACP_CHAR_ROW(16),  ACP_CHAR_ROW(32),  ACP_CHAR_ROW(48),
    ACP_CHAR_ROW(64),  ACP_CHAR_ROW(80),  ACP_CHAR_ROW(96),  ACP_CHAR_ROW(112),
    ACP_CHAR_ROW(128), ACP_CHAR_ROW(144), ACP_CHAR_ROW(160), ACP_CHAR_ROW(176),
    ACP_CHAR_ROW(192), ACP_CHAR_ROW(208), ACP_CHAR_ROW(224), ACP_CHAR_ROW(240)
#undef ACP_CHAR_ROW
};

const acpCharClass* const gAcpCharClass = &gAcpCharClassTable[128];

const acp_uint8_t gAcpCharDigitValue[256] = {
#define ACP_DIGIT_ROW(b)                                                                    \
  sDigitTable.mEntry[b + 0], sDigitTable.mEntry[b + 1], sDigitTable.mEntry[b + 2],          \
      sDigitTable.mEntry[b + 3], sDigitTable.mEntry[b + 4], sDigitTable.mEntry[b + 5],      \
      sDigitTable.mEntry[b + 6], sDigitTable.mEntry[b + 7], sDigitTable.mEntry[b + 8],      \
      sDigitTable.mEntry[b + 9], sDigitTable.mEntry[b + 10], sDigitTable.mEntry[b + 11],    \
      sDigitTable.mEntry[b + 12], sDigitTable.mEntry[b + 13], sDigitTable.mEntry[b + 14],   \
      sDigitTable.mEntry[b + 15]
    ACP_DIGIT_ROW(0),   ACP_DIGIT_ROW(16),  ACP_DIGIT_ROW(32),  ACP_DIGIT_ROW(48),
    ACP_DIGIT_ROW(64),  ACP_DIGIT_ROW(80),  ACP_DIGIT_ROW(96),  ACP_DIGIT_ROW(112),
    ACP_DIGIT_ROW(128), ACP_DIGIT_ROW(144), ACP_DIGIT_ROW(160), ACP_DIGIT_ROW(176),
    ACP_DIGIT_ROW(192), ACP_DIGIT_ROW(208), ACP_DIGIT_ROW(224), ACP_DIGIT_ROW(240)
#undef ACP_DIGIT_ROW
};
