#include "GenErr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Failure texts are written on paths that run for every message (a lookup
// that misses before an insert), so the common conversions are formatted
// here without the cost of vsnprintf: %d %i %u %x %X %c %s %% with an
// optional l or ll length and no flags, width or precision. Any other
// format goes to vsnprintf; both give the same text, cut at n - 1 bytes.
class Out {
 public:
  Out(char* buf, size_t n) : mBuf(buf), mEnd(n - 1), mLen(0) {}
  void put(char c) {
    if (mLen < mEnd) mBuf[mLen] = c;
    ++mLen;
  }
  void put(const char* s, size_t n) {
    size_t room = mLen < mEnd ? mEnd - mLen : 0;
    memcpy(mBuf + mLen, s, n < room ? n : room);
    mLen += n;
  }
  void putUnsigned(unsigned long long v, unsigned base, bool upper) {
    char digits[24];
    int n = 24;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    if (base == 10) {
      do {
        digits[--n] = static_cast<char>('0' + v % 10);
        v /= 10;
      } while (v != 0);
    } else {
      do {
        digits[--n] = set[v & 15];
        v >>= 4;
      } while (v != 0);
    }
    put(digits + n, static_cast<size_t>(24 - n));
  }
  void putSigned(long long v) {
    if (v < 0) {
      put('-');
      putUnsigned(0ull - static_cast<unsigned long long>(v), 10, false);
    } else {
      putUnsigned(static_cast<unsigned long long>(v), 10, false);
    }
  }
  void end() { mBuf[mLen < mEnd ? mLen : mEnd] = '\0'; }

 private:
  char* mBuf;
  size_t mEnd;
  size_t mLen;
};

// False when fmt needs vsnprintf (what was written then does not count).
bool quickFormat(char* buf, size_t n, const char* fmt, va_list ap) {
  Out out(buf, n);
  const char* f = fmt;
  for (;;) {
    const char* pct = strchr(f, '%');
    if (pct == nullptr) {
      out.put(f, strlen(f));
      break;
    }
    out.put(f, static_cast<size_t>(pct - f));
    f = pct + 1;
    int longs = 0;
    while (*f == 'l' && longs < 2) {
      ++longs;
      ++f;
    }
    switch (*f) {
      case '%':
        if (longs != 0) return false;
        out.put('%');
        break;
      case 'c':
        if (longs != 0) return false;
        out.put(static_cast<char>(va_arg(ap, int)));
        break;
      case 's': {
        if (longs != 0) return false;
        const char* s = va_arg(ap, const char*);
        if (s == nullptr) s = "(null)";
        out.put(s, strlen(s));
        break;
      }
      case 'd':
      case 'i':
        out.putSigned(longs == 0 ? va_arg(ap, int) : longs == 1 ? va_arg(ap, long) : va_arg(ap, long long));
        break;
      case 'u':
      case 'x':
      case 'X': {
        unsigned long long v = longs == 0   ? va_arg(ap, unsigned)
                               : longs == 1 ? va_arg(ap, unsigned long)
                                            : va_arg(ap, unsigned long long);
        out.putUnsigned(v, *f == 'u' ? 10 : 16, *f == 'X');
        break;
      }
      default:
        return false;
    }
    ++f;
  }
  out.end();
  return true;
}

void format(char* buf, size_t n, const char* fmt, va_list ap) {
  va_list again;
  va_copy(again, ap);
  if (!quickFormat(buf, n, fmt, ap)) vsnprintf(buf, n, fmt, again);
  va_end(again);
}

}  // namespace

// Formatted into a copy first: an argument may be the error text itself.
void genErrSet(const char* fmt, ...) {
  char tmp[sizeof(errorData.string)];
  va_list ap;
  va_start(ap, fmt);
  format(tmp, sizeof(tmp), fmt, ap);
  va_end(ap);
  memcpy(errorData.string, tmp, strlen(tmp) + 1);
}

void genErrAppend(const char* fmt, ...) {
  char tmp[sizeof(errorData.string)];
  va_list ap;
  va_start(ap, fmt);
  format(tmp, sizeof(tmp), fmt, ap);
  va_end(ap);
  size_t used = strnlen(errorData.string, sizeof(errorData.string) - 1);
  size_t room = sizeof(errorData.string) - 1 - used;
  size_t add = strlen(tmp);
  if (add > room) add = room;
  memcpy(errorData.string + used, tmp, add);
  errorData.string[used + add] = '\0';
}
