// Helpers shared by the files of the HA library (not part of its interface):
// bounded text building that cuts instead of overflowing, copies and
// comparisons of fixed-width text fields that never trust a NUL, and the
// entry/exit trace of the HA operations.
#ifndef HAPRIV_H
#define HAPRIV_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "UType.h"

// Text built into a caller's buffer of `cap` bytes; what does not fit is
// cut, and the text stays NUL-terminated.
class HaTextBuf {
 public:
  HaTextBuf(char* buf, size_t cap) : mBuf(buf), mCap(cap), mLen(0) {
    if (mCap > 0) mBuf[0] = '\0';
  }
  void mAdd(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (mLen + 1 >= mCap) return;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(mBuf + mLen, mCap - mLen, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    mLen = mLen + static_cast<size_t>(n) < mCap ? mLen + static_cast<size_t>(n) : mCap - 1;
  }
  // The numbers in decimal separated by `sep` (cut like any other text).
  template <typename T>
  void mAddList(const T* ids, xui32 n, const char* sep = ",") {
    for (xui32 i = 0; i < n; ++i) {
      if (i > 0) mAdd("%s", sep);
      mAdd("%u", static_cast<unsigned>(ids[i]));
    }
  }
  const char* mStr() const { return mCap > 0 ? mBuf : ""; }
  size_t mLength() const { return mLen; }
  // Removes the last character (nothing when empty).
  void mDropLast() {
    if (mLen > 0) mBuf[--mLen] = '\0';
  }

 private:
  char* mBuf;
  size_t mCap;
  size_t mLen;
};

// Length of a fixed-width text field: up to its first NUL, at most `width`.
inline size_t haFieldLen(const char* field, size_t width) { return strnlen(field, width); }

// Copies a text of at most srcWidth characters into a field of dstWidth
// bytes, NUL-terminated; uTrue when it had to be cut.
inline Boolean haCopyText(char* dst, size_t dstWidth, const char* src, size_t srcWidth) {
  size_t n = strnlen(src, srcWidth);
  Boolean cut = uFalse;
  if (n + 1 > dstWidth) {
    n = dstWidth - 1;
    cut = uTrue;
  }
  memcpy(dst, src, n);
  memset(dst + n, 0, dstWidth - n);
  return cut;
}

// A fixed-width field equals the text: same characters and a NUL within the
// width (a field without one equals nothing).
inline bool haFieldEq(const char* field, size_t width, const char* text) {
  size_t n = strnlen(field, width);
  return n < width && strcmp(field, text) == 0;
}

// "###BEGIN %s()##" and "###END   %s()##" at DEB1 around an operation.
class HaTrace {
 public:
  HaTrace(xui32 mask, const char* src, const char* fn) : mMask(mask), mSrc(src), mFn(fn) {
    ULOG(L_DEB1, mMask, mSrc, "###BEGIN %s()##", mFn);
  }
  ~HaTrace() { ULOG(L_DEB1, mMask, mSrc, "###END   %s()##", mFn); }
  HaTrace(const HaTrace&) = delete;
  HaTrace& operator=(const HaTrace&) = delete;

 private:
  xui32 mMask;
  const char* mSrc;
  const char* mFn;
};

#endif  // HAPRIV_H
