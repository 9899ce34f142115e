// A tiny generated-style grammar (TinyGram, tag Tiny) that exercises the
// runtime contract: a record PDU under the whole-input rule, a list PDU and a
// set with mandatory, optional and catch-all members.
//
//   PDU 0 TinyRec  (record, whole input):  name ":" number [";tag=" octets]
//   PDU 1 TinyList (list, prefix allowed): item *("," item)
//   PDU 2 TinySet  (record, prefix allowed): 1*line LF, lines "K=v" LF with
//         K "A" (mandatory number), "B" (optional text), "C" (optional
//         number) or any other name (catch-all list)
#ifndef TINYGRAM_H
#define TINYGRAM_H

#include <cstdint>

#include "ApGlb.h"

struct TinyOct {
  xui16 length;
  uint8_t* value;
};

struct TinyRec {
  uint8_t bit_mask;  // 0x80 mTag
  char* mName;
  xui32 mNumber;
  TinyOct mTag;
};
constexpr uint8_t TinyRec_mTag_present = 0x80;

struct TinyList_ {
  TinyList_* next;
  char* value;
};

struct TinyExt {
  char* mName;
  char* mValue;
};
struct TinyExtList_ {
  TinyExtList_* next;
  TinyExt value;
};

struct TinySet {
  uint8_t bit_mask;  // 0x80 mB, 0x40 mC, 0x20 mExtList
  xui32 mA;
  char* mB;
  xui32 mC;
  TinyExtList_* mExtList;
};
constexpr uint8_t TinySet_mB_present = 0x80;
constexpr uint8_t TinySet_mC_present = 0x40;
constexpr uint8_t TinySet_mExtList_present = 0x20;
constexpr xui32 TinySet_mA_mandatory = 0x1;

constexpr xui16 TinyRec_PDU = 0;
constexpr xui16 TinyList_PDU = 1;
constexpr xui16 TinySet_PDU = 2;

extern ApGlbEntry TinyGram_TinyEntry;
// The same grammar under descriptor kinds no runtime knows (0 and 3).
extern ApGlbEntry TinyGram_Kind0Entry;
extern ApGlbEntry TinyGram_Kind3Entry;

#endif  // TINYGRAM_H
