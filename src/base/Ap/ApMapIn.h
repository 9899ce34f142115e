// Internal helpers of the table-driven path, shared by its decoder, encoder
// and trace printer. Not part of the module's interface.
#ifndef APMAPIN_H
#define APMAPIN_H

#include <cstdint>
#include <cstring>

#include "ApGlb.h"
#include "ApMapTbl.h"

// Fields of decoded structures are read and written byte-wise: a structure
// in an arena need not be aligned (an arena with an odd number of pointer
// slots starts its data at a 4-byte boundary).
inline xui16 apMapLd16(const uint8_t* p) {
  xui16 v;
  memcpy(&v, p, sizeof(v));
  return v;
}
inline xui32 apMapLd32(const uint8_t* p) {
  xui32 v;
  memcpy(&v, p, sizeof(v));
  return v;
}
inline uint8_t* apMapLdPtr(const uint8_t* p) {
  uint8_t* v;
  memcpy(&v, p, sizeof(v));
  return v;
}
inline void apMapSt16(uint8_t* p, xui16 v) { memcpy(p, &v, sizeof(v)); }
inline void apMapSt32(uint8_t* p, xui32 v) { memcpy(p, &v, sizeof(v)); }
inline void apMapStPtr(uint8_t* p, const void* v) { memcpy(p, &v, sizeof(v)); }

// Offset of an AP_OCTETS member's reference from the member: its u16
// length, then the reference at pointer alignment.
constexpr xui32 AP_MAP_OCTETS_REF = sizeof(void*);
// Offset of a list node's value: the node is its link followed by the value.
constexpr xui32 AP_MAP_NODE_VALUE = sizeof(void*);

// The counted list at index `at` of mGenAllEleArray: its ids, and their
// number in *count.
inline const xui16* apMapIds(const ApGlb* g, xui16 at, xui16* count) {
  *count = g->mGenAllEleArray[at];
  return g->mGenAllEleArray + at + 1;
}

// Whether a member of a structure with a presence mask is printed: a
// choice, a mandatory member, or an optional one whose bit is set in the
// structure at `base`.
bool apMapIsShown(const ApGlb* g, const ApGlbGenEle& mem, const uint8_t* base);

// The first alternative of a choice member whose choice field (u16 at
// base + mChoicePos) holds its number; null when none does. With `from`,
// the search starts after that alternative (to visit every match).
const ApGlbGenMEle* apMapChoice(const ApGlb* g, const ApGlbGenEle& mem, const uint8_t* base,
                                const ApGlbGenMEle* from = nullptr);

// The forms of list rule `ruleId` (its member list): 1 or 2 of them, ids in
// *ids. Any other count sets mErrNo 52, logs the Structl line under `src`
// with `offset` and returns 0.
xui16 apMapForms(ApGlb* g, const char* src, xui16 ruleId, xui32 offset, const xui16** ids);

// The alternative that the u32 enumerator at `p` selects for enumeration
// element `eleId`: sets *alt (its ApGlbAstEle id) and *member (the rule's
// one choice member) and returns true. On a rule of other than one member
// (52), a member that is no choice (50) or a value without its alternative
// (51) sets mErrNo, logs under `src` and returns false. `offset` is shown
// in the lines.
bool apMapEnum(ApGlb* g, const char* src, xui16 eleId, const uint8_t* p, xui32 offset,
               xui16* alt, const ApGlbGenEle** member);

// Bytes to print of a fixed member at `at`: an AP_CHARNUM text up to its
// NUL, or an AP_OCTETNUM's u16 length, measured within the array of
// mTypeNum bytes only (a caller-built structure may be wrong). A text
// without its NUL in the array, or a length above mTypeNum, sets mErrNo 54,
// logs under `src` ("ERROR: len(...)" for the encoder, "ERROR:len(...)" for
// the dump) and returns -1.
int apMapFixedLen(ApGlb* g, const char* src, bool isEncoder, xui16 eleId, const uint8_t* at);

// A value kind the encoder and the dump do not know: mErrNo 55 and the
// CRIT line "ERROR:VarType(%d) must be imulemented" under `src`.
void apMapUnknownKind(ApGlb* g, const char* src, xui16 varType);

// Digits of an AP_UINT or AP_USHORT member's printed value: mMin when it
// equals mMax within the type's padded widths (1 to 9, 1 to 5), zero-padded;
// 10 blank-padded (*isBlank) for an AP_UINT with both 10; otherwise 0 (as
// many digits as the value has).
int apMapNumWidth(const ApGlbAstEle& e, bool* isBlank);

#endif  // APMAPIN_H
