// Character classes of the database client for the POSIX locale, the same
// in every process whatever the system locale: a 256-entry table indexed by
// the character taken as a signed byte (+128), so both plain char and
// unsigned values index it. Bytes 0x80-0xFF belong to no class.
#ifndef ACP_CHAR_H
#define ACP_CHAR_H

#include "acpTypes.h"

typedef acp_uint16_t acpCharClass;

constexpr acpCharClass ACP_CHAR_CNTRL = 0x001;   // 0x00-0x1F, 0x7F
constexpr acpCharClass ACP_CHAR_PRINT = 0x002;   // 0x20-0x7E
constexpr acpCharClass ACP_CHAR_GRAPH = 0x004;   // 0x21-0x7E
constexpr acpCharClass ACP_CHAR_DIGIT = 0x008;   // "0"-"9"
constexpr acpCharClass ACP_CHAR_PUNCT = 0x010;   // graphic, neither letter nor digit
constexpr acpCharClass ACP_CHAR_SPACE = 0x020;   // 0x09-0x0D and blank
constexpr acpCharClass ACP_CHAR_XDIGIT = 0x040;  // "0"-"9", "A"-"F", "a"-"f"
constexpr acpCharClass ACP_CHAR_UPPER = 0x080;   // "A"-"Z"
constexpr acpCharClass ACP_CHAR_LOWER = 0x100;   // "a"-"z"

// The table (256 entries) and its entry of character 0 (entry 128), so that
// gAcpCharClass[(acp_sint8_t)c] is the class of c.
extern const acpCharClass gAcpCharClassTable[256];
extern const acpCharClass* const gAcpCharClass;

// Value of a byte as a digit of bases up to 36: "0"-"9" 0-9, letters of
// either case 10-35, every other byte 255. Indexed by the unsigned byte.
extern const acp_uint8_t gAcpCharDigitValue[256];

inline acpCharClass acpCharClassOf(acp_char_t aChar) {
  return gAcpCharClass[static_cast<acp_sint8_t>(aChar)];
}
inline acp_bool_t acpCharIs(acp_char_t aChar, acpCharClass aClass) {
  return (acpCharClassOf(aChar) & aClass) != 0 ? ACP_TRUE : ACP_FALSE;
}
inline acp_bool_t acpCharIsDigit(acp_char_t aChar) { return acpCharIs(aChar, ACP_CHAR_DIGIT); }
inline acp_bool_t acpCharIsSpace(acp_char_t aChar) { return acpCharIs(aChar, ACP_CHAR_SPACE); }
inline acp_bool_t acpCharIsUpper(acp_char_t aChar) { return acpCharIs(aChar, ACP_CHAR_UPPER); }
inline acp_bool_t acpCharIsLower(acp_char_t aChar) { return acpCharIs(aChar, ACP_CHAR_LOWER); }
inline acp_bool_t acpCharIsXDigit(acp_char_t aChar) { return acpCharIs(aChar, ACP_CHAR_XDIGIT); }
// An upper-case letter plus 32; any other byte unchanged.
inline acp_char_t acpCharToLower(acp_char_t aChar) {
  return acpCharIsUpper(aChar) ? static_cast<acp_char_t>(aChar + 32) : aChar;
}
// A lower-case letter minus 32; any other byte unchanged.
inline acp_char_t acpCharToUpper(acp_char_t aChar) {
  return acpCharIsLower(aChar) ? static_cast<acp_char_t>(aChar - 32) : aChar;
}

#endif  // ACP_CHAR_H
