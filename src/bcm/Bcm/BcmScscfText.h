// Small text helpers shared by the S-CSCF and I-CSCF record printers.
#ifndef BCMSCSCFTEXT_H
#define BCMSCSCFTEXT_H

#include "BcmFldText.h"
#include "UType.h"

// "ipVer_none", "ipVer_v6", "ipVer_v4"; "" for any other stored value.
const char* bcmIpVerText(xi32 ipVer);
// A count read from a row, bounded by its array's capacity.
xui32 bcmBound(xui32 cnt, xui32 cap);

#endif  // BCMSCSCFTEXT_H
