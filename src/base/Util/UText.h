// Text buffers whose size is part of their type.
//
// A writer that may fill up to N bytes takes a UText<N>* (usually through a
// module's named alias such as IpcAddrText), so a caller cannot hand it a
// shorter array: a 64-byte array given to a writer that fills 128 bytes does
// not compile. The writer cuts its text at N - 1 characters and always ends
// it with a NUL.
#ifndef UTEXT_H
#define UTEXT_H

#include "UType.h"

template <xui32 N>
struct UText {
  static constexpr xui32 SIZE = N;
  char mText[N];
};

#endif  // UTEXT_H
