// Helpers of the OAM utility tests.
#ifndef OAUTILTESTUTIL_H
#define OAUTILTESTUTIL_H

#include <cstdio>
#include <cstring>

#include "OaIfType.h"

namespace oautiltest {

// A named block instance as the configuration reader fills it.
inline OaIfBlkInfo blk(const char* name, xui32 inst) {
  OaIfBlkInfo b;
  memset(&b, 0, sizeof(b));
  snprintf(b.mName, sizeof(b.mName), "%s", name);
  b.mInstId = inst;
  return b;
}

}  // namespace oautiltest

#endif  // OAUTILTESTUTIL_H
