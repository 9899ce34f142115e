// Shared by the agent interface's files: the null-argument refusal.
#ifndef OALPRIV_H
#define OALPRIV_H

#include "UType.h"

// true (after "invalid parameter(<name>=null)", MIN) when p is null.
inline bool oalIsNullArg(const void* p, const char* src, const char* name) {
  if (p != nullptr) return false;
  ULOG(L_MIN, LIBOAMA, src, "invalid parameter(%s=null)", name);
  return true;
}

#endif  // OALPRIV_H
