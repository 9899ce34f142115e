// The character-class and digit-value tables, computed at compile time from
// the class definitions of the POSIX locale.
#include "acpChar.h"

namespace {

// Wraps the 256 class values in one struct so that a constexpr function can build the whole table
// and return it by value.
struct ClassTable {
  acpCharClass mEntry[256];
};
struct DigitTable {
  acp_uint8_t mEntry[256];
};

// Builds the class bits of one byte from 0x00 to 0x7F using range tests. For example, 'A' (0x41)
// gets PRINT, GRAPH, XDIGIT and UPPER but not PUNCT. 0x20 gets PRINT and SPACE but not GRAPH, and
// 0x09 gets CNTRL and SPACE.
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
  // Digits get XDIGIT here and the letters A-F and a-f get it below, so XDIGIT covers all 22
  // hexadecimal characters.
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
    // The shift by 128 wraps around: entry 0 gives byte 0x80 (no class), entry 128 gives NUL
    // (CNTRL only), entry 193 gives 0x41 'A', and entry 255 gives 0x7F (CNTRL).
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
      // 255 is above every base up to 36, so a single comparison with the base rejects every byte
      // that is not a digit.
      sTable.mEntry[i] = 255;
    }
  }
  return sTable;
}

constexpr ClassTable sClassTable = sMakeClassTable();
constexpr DigitTable sDigitTable = sMakeDigitTable();

}  // namespace

// Plain arrays, statically initialised from the constexpr tables above.
#define ACP_CHAR_ROW(aTable, b)                                                                   \
  aTable.mEntry[b + 0], aTable.mEntry[b + 1], aTable.mEntry[b + 2], aTable.mEntry[b + 3],         \
      aTable.mEntry[b + 4], aTable.mEntry[b + 5], aTable.mEntry[b + 6], aTable.mEntry[b + 7],     \
      aTable.mEntry[b + 8], aTable.mEntry[b + 9], aTable.mEntry[b + 10], aTable.mEntry[b + 11],   \
      aTable.mEntry[b + 12], aTable.mEntry[b + 13], aTable.mEntry[b + 14], aTable.mEntry[b + 15]
// Expands to all 256 entries in index order, as sixteen rows of sixteen, so the exported arrays
// are plain constant data copied from the internal constexpr tables.
#define ACP_CHAR_TABLE(aTable)                                                                    \
  ACP_CHAR_ROW(aTable, 0), ACP_CHAR_ROW(aTable, 16), ACP_CHAR_ROW(aTable, 32),                    \
      ACP_CHAR_ROW(aTable, 48), ACP_CHAR_ROW(aTable, 64), ACP_CHAR_ROW(aTable, 80),               \
      ACP_CHAR_ROW(aTable, 96), ACP_CHAR_ROW(aTable, 112), ACP_CHAR_ROW(aTable, 128),             \
      ACP_CHAR_ROW(aTable, 144), ACP_CHAR_ROW(aTable, 160), ACP_CHAR_ROW(aTable, 176),            \
      ACP_CHAR_ROW(aTable, 192), ACP_CHAR_ROW(aTable, 208), ACP_CHAR_ROW(aTable, 224),            \
      ACP_CHAR_ROW(aTable, 240)

const acpCharClass gAcpCharClassTable[256] = {ACP_CHAR_TABLE(sClassTable)};
// Entry 128 is character 0, so a signed char index from -128 to -1 reaches entries 0 to 127. For
// example, byte 0xC1 read as -63 reaches entry 65, which is 0.
const acpCharClass* const gAcpCharClass = &gAcpCharClassTable[128];
// Unlike the class table, this array has no offset: it is indexed directly by the unsigned byte
// 0-255.
const acp_uint8_t gAcpCharDigitValue[256] = {ACP_CHAR_TABLE(sDigitTable)};

#undef ACP_CHAR_TABLE
#undef ACP_CHAR_ROW
