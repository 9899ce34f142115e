/*
 * Turns the three release-cause qualifier enumerations into printable texts. Each public function
 * hands its own name table, sized by sizeof, to textOrHex. textOrHex indexes the table directly
 * for an in-range value and otherwise formats the value as hex into the shared buffer.
 */
#include "CcEnum2Str.h"

#include <cstdio>

namespace {

// Shared by the three qualifiers on purpose: callers print one unknown
// value at a time and need no storage of their own.
char sUnknownBuf[16];

// The enumerators are used as array indexes starting at 0. Negative values also fall back: -1
// gives "0xFFFFFFFF", 11 bytes with its NUL.
const char* textOrHex(int v, const char* const* names, int count) {
  if (v >= 0 && v < count) return names[v];
  snprintf(sUnknownBuf, sizeof(sUnknownBuf), "0x%08X", static_cast<unsigned>(v));
  return sUnknownBuf;
}

const char* const kCauseType[] = {"causeType_unknown", "causeType_failCode", "causeType_q850Cause",
                                  "causeType_sipStatusCode"};
const char* const kCauseLoc1[] = {"causeLoc1_unknown",  "causeLoc1_cgUser",    "causeLoc1_cdUser",
                                  "causeLoc1_abnCall",  "causeLoc1_oam",       "causeLoc1_localSys",
                                  "causeLoc1_remoteSys", "causeLoc1_svc",      "causeLoc1_qos"};
const char* const kCauseLoc2[] = {"causeLoc2_unknown", "causeLoc2_oBcc", "causeLoc2_tBcc",
                                  "causeLoc2_nrc",     "causeLoc2_svc",  "causeLoc2_other"};

}  // namespace

const char* STR_B_causeType(B_causeType b) {
  return textOrHex(b, kCauseType, static_cast<int>(sizeof(kCauseType) / sizeof(kCauseType[0])));
}

const char* STR_B_causeLoc1(B_causeLoc1 b) {
  return textOrHex(b, kCauseLoc1, static_cast<int>(sizeof(kCauseLoc1) / sizeof(kCauseLoc1[0])));
}

const char* STR_B_causeLoc2(B_causeLoc2 b) {
  return textOrHex(b, kCauseLoc2, static_cast<int>(sizeof(kCauseLoc2) / sizeof(kCauseLoc2[0])));
}
