#include "GenUtil.h"

#include <cstdio>

xui32 genUtilGetPrimNum(xui32 in) {
  if (in < 2) return 2;
  // The limit wraps in 32 bits on purpose: from 4,194,967,296 up the loop
  // does not run and the input comes back.
  xui32 limit = in + 100000000u;
  for (xui32 cand = in; cand < limit; ++cand) {
    // Trial division up to the square root finds exactly the divisors that a
    // division by every number below the candidate would find.
    bool prime = true;
    for (xui64 d = 2; d * d <= cand; ++d) {
      if (cand % d == 0) {
        prime = false;
        break;
      }
    }
    if (prime) return cand;
  }
  return in;
}

namespace {
char g_genHexDumpBuf[2048];
}

char* genUtilGetHexDump(const void* str, xui32 len, Boolean dispLen) {
  char* buf = g_genHexDumpBuf;
  if (str == nullptr) {
    snprintf(buf, sizeof(g_genHexDumpBuf), "NULL Input");
    return buf;
  }
  static const char kHex[] = "0123456789abcdef";
  const unsigned char* p = static_cast<const unsigned char*>(str);
  int pos = 0;
  if (dispLen == uTrue) pos = snprintf(buf, sizeof(g_genHexDumpBuf), "Hex Len (%d)\n", static_cast<int>(len));
  for (xui32 i = 0; i < len; ++i) {
    if (pos >= 2043) break;
    if (i != 0 && i % 4 == 0) {
      buf[pos++] = ' ';
      if (i % 20 == 0) buf[pos++] = '\n';
    }
    buf[pos++] = kHex[p[i] >> 4];
    buf[pos++] = kHex[p[i] & 0x0f];
  }
  buf[pos] = '\0';
  return buf;
}

Boolean genUtilUIntComp(GenUInt* src1, GenUInt* src2) {
  return (src1->mVal == src2->mVal) ? uTrue : uFalse;
}

Boolean genUtilUIntSortFunc(GenUInt* src1, GenUInt* src2) {
  return (src1->mVal < src2->mVal) ? uTrue : uFalse;
}
