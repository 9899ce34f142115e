#include "XdiString.h"

#include <cstdio>
#include <cstring>

namespace {

const char kSrc[] = "XdiString";

// Number appends print into a work buffer first. "%f" of the largest double
// runs to 316 characters, so the buffer holds every number whole: a number
// cut short would put another value into the statement.
constexpr int kNumBuf = 400;

template <class T>
XdiString& appendNumber(XdiString& s, const char* fmt, T v) {
  char buf[kNumBuf];
  int n = snprintf(buf, sizeof(buf), fmt, v);
  if (n < 0 || n >= kNumBuf) return s;
  s.mAppend(buf, n);
  return s;
}

}  // namespace

XdiString::XdiString(const char* text) : mLen(0), mIsOverflow(uFalse) {
  mStr[0] = '\0';
  if (text != nullptr) mAppend(text, static_cast<int>(strnlen(text, XDI_STRING_MAX + 1)));
}

char* XdiString::mGet() { return mStr; }

void XdiString::mInit() {
  mStr[0] = '\0';
  mLen = 0;
  mIsOverflow = uFalse;
}

void XdiString::mOverflow() {
  // The head names the statement for the operator; 64 characters are enough.
  ULOG(L_MAJ, LIBXDI, kSrc, "%s> text longer than %d characters dropped: head(%.64s)", "XdiString", XDI_STRING_MAX,
       mStr);
  mIsOverflow = uTrue;
  mStr[0] = '\0';
  mLen = 0;
}

void XdiString::mAppend(const char* text, int n) {
  if (mIsOverflow == uTrue || text == nullptr || n <= 0) return;
  if (n > XDI_STRING_MAX - mLen) {
    // Whatever fitted is part of the dropped text: keep it for the log line.
    int room = XDI_STRING_MAX - mLen;
    memcpy(mStr + mLen, text, static_cast<size_t>(room));
    mLen += room;
    mStr[mLen] = '\0';
    mOverflow();
    return;
  }
  memcpy(mStr + mLen, text, static_cast<size_t>(n));
  mLen += n;
  mStr[mLen] = '\0';
}

XdiString& XdiString::operator<<(char c) {
  mAppend(&c, 1);
  return *this;
}

XdiString& XdiString::operator<<(const char* text) {
  if (text != nullptr) mAppend(text, static_cast<int>(strnlen(text, XDI_STRING_MAX + 1)));
  return *this;
}

XdiString& XdiString::operator<<(char* text) { return *this << static_cast<const char*>(text); }

XdiString& XdiString::operator<<(unsigned char* text) { return *this << reinterpret_cast<const char*>(text); }

XdiString& XdiString::operator<<(const unsigned char* text) { return *this << reinterpret_cast<const char*>(text); }

XdiString& operator<<(XdiString& s, int v) { return appendNumber(s, "%d", v); }
XdiString& operator<<(XdiString& s, long v) { return appendNumber(s, "%ld", v); }
XdiString& operator<<(XdiString& s, unsigned int v) { return appendNumber(s, "%u", v); }
XdiString& operator<<(XdiString& s, unsigned long v) { return appendNumber(s, "%lu", v); }
XdiString& operator<<(XdiString& s, long long v) { return appendNumber(s, "%lld", v); }
XdiString& operator<<(XdiString& s, float v) { return appendNumber(s, "%f", static_cast<double>(v)); }
XdiString& operator<<(XdiString& s, double v) { return appendNumber(s, "%f", v); }
XdiString& operator<<(XdiString& s, Boolean v) { return s << (v != 0 ? "TRUE" : "FALSE"); }
XdiString& operator<<(XdiString& s, bool v) { return s << (v ? "TRUE" : "FALSE"); }
