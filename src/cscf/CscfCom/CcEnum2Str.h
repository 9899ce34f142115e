// Texts of the release-cause qualifiers (BcmRelCauseInd mType, mLoc1, mLoc2).
//
// A known value gives the enumerator's name (a constant text). Any other
// value is printed as "0x%08X" into one 16-character buffer that the three
// functions share: such a text stays valid only until the next unknown
// value of any of the three, so a line printing two unknown qualifiers
// shows the second value twice. Not reentrant; the process is
// single-threaded. The caller must not change or free the result.
#ifndef CCENUM2STR_H
#define CCENUM2STR_H

#include "CscfComENUM.h"

// causeType_unknown .. causeType_sipStatusCode by name; 4
// (causeType_sipAndQ850) and every other value in the fallback form.
const char* STR_B_causeType(B_causeType b);
// causeLoc1_unknown .. causeLoc1_qos by name; others in the fallback form.
const char* STR_B_causeLoc1(B_causeLoc1 b);
// causeLoc2_unknown .. causeLoc2_other by name; others in the fallback form.
const char* STR_B_causeLoc2(B_causeLoc2 b);

#endif  // CCENUM2STR_H
