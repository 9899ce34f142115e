// Bounded text copies of the framework's accessors.
#ifndef BCMTEXT_H
#define BCMTEXT_H

#include <cstdarg>
#include <cstdio>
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

// The low `digits` hex digits of v, lower case and zero-filled, at out (no
// terminator); returns the position after them. Ids written on every
// transaction go through this instead of a printf format parse per call.
inline char* bcmHexDigits(char* out, unsigned long v, int digits) {
  static const char kDigits[] = "0123456789abcdef";
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = kDigits[v & 0xF];
    v >>= 4;
  }
  return out + digits;
}

// A text built in a fixed buffer: every append is bounded by the room left
// and the text stays terminated; once the buffer is full later appends add
// nothing. A null buffer or a size of 0 takes no text at all.
class BcmTextBuf {
 public:
  BcmTextBuf(char* buff, size_t size) : mBuff(buff), mSize(buff == nullptr ? 0 : size), mLen(0) {
    if (mSize > 0) mBuff[0] = '\0';
  }

  void mAdd(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (mLen + 1 >= mSize) return;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(mBuff + mLen, mSize - mLen, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    mLen += static_cast<size_t>(n);
    if (mLen > mSize - 1) mLen = mSize - 1;
  }

  size_t mLength() const { return mLen; }

 private:
  char* mBuff;
  size_t mSize;
  size_t mLen;
};

#endif  // BCMTEXT_H
