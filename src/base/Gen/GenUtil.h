// Small helpers of the generic containers: prime bucket sizing, the hex dump
// with which the whole system logs raw bytes, and the comparators of the
// unsigned-integer containers. The key functions are in GenKeyFn.h.
#ifndef GENUTIL_H
#define GENUTIL_H

#include "GenKeyFn.h"
#include "UType.h"

// Smallest prime not below `in` (2 for in < 2). The search gives up after
// 100,000,000 candidates (bound computed in 32 bits) and returns `in`, so
// any in >= 4,194,967,296 comes back unchanged.
xui32 genUtilGetPrimNum(xui32 in);

// Hex dump into a static 2048-byte buffer (overwritten by the next call):
// optional "Hex Len (%d)\n", then "%.2x" per byte, a blank before every
// 4th byte and a newline after that blank before every 20th; stops once 2043
// characters are written. A null `str` gives "NULL Input".
char* genUtilGetHexDump(const void* str, xui32 len, Boolean dispLen);

// uTrue when both values are equal.
Boolean genUtilUIntComp(GenUInt* src1, GenUInt* src2);
// uTrue when the first value is below the second (unsigned).
Boolean genUtilUIntSortFunc(GenUInt* src1, GenUInt* src2);

#endif  // GENUTIL_H
