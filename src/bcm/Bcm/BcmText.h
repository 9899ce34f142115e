// Bounded text copies of the framework's accessors.
#ifndef BCMTEXT_H
#define BCMTEXT_H

#include <cstring>

#include "UType.h"

// Copies n bytes of a counted text into buff, at most buffLen - 1 of them,
// and terminates it; writes nothing into a buffer of length 0 or a null one.
// Returns the number of bytes copied.
inline xui32 bcmCopyText(char* buff, xui32 buffLen, const char* text, xui32 n) {
  if (buff == nullptr || buffLen == 0) return 0;
  if (text == nullptr) n = 0;
  if (n > buffLen - 1) n = buffLen - 1;
  if (n > 0) memcpy(buff, text, n);
  buff[n] = '\0';
  return n;
}

#endif  // BCMTEXT_H
