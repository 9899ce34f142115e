// The OAM libraries' entry and exit lines: "<BEGIN> %s()" when a function
// starts and "<END> %s()" when it reaches its normal exit (end()), both at
// DEB1 with the library bit LIBOAMA. Early failure returns write no END line.
#ifndef OATRACE_H
#define OATRACE_H

#include "UType.h"

class OaFnTrace {
 public:
  OaFnTrace(const char* src, const char* fn) : mSrc(src), mFn(fn) {
    ULOG(L_DEB1, LIBOAMA, mSrc, "<BEGIN> %s()", mFn);
  }
  // Writes the END line and passes the result through.
  template <class R>
  R end(R r) {
    ULOG(L_DEB1, LIBOAMA, mSrc, "<END> %s()", mFn);
    return r;
  }

 private:
  const char* mSrc;
  const char* mFn;
};

#endif  // OATRACE_H
