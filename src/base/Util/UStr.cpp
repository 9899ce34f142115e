// Text helpers.
#include "UStr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Results of the functions without a caller's buffer point into these buffers, so a caller copies
// a result before the next call of the same function.
char s_nthBuf[1024];
char s_tokBuf[8192];
// Tokenizer state kept between uStrTok calls: position, text length, and whether any text was
// given yet.
size_t s_tokPos = 0;
size_t s_tokLen = 0;
bool s_tokValid = false;
char s_getTokenBuf[1024];
char s_trimBuf[4096];
// Writable empty string used to fill unused argv slots.
char s_empty[1] = {'\0'};

// Copies at most size-1 characters and terminates.
void sCopyCut(char* dst, size_t size, const char* src, size_t len) {
  // Example: size 1024 and len 2000 copy 1023 characters plus the terminator.
  if (len > size - 1) len = size - 1;
  memcpy(dst, src, len);
  dst[len] = '\0';
}

// NUL is excluded because strchr finds the terminator of `set`, which would make the end of the
// text look like a separator.
bool sIn(char c, const char* set) { return c != '\0' && set != nullptr && strchr(set, c) != nullptr; }

}  // namespace

char* uStrGetNthSep(const char* src, const char* sep, int nth) {
  if (src == nullptr || sep == nullptr) return nullptr;
  const char sc = sep[0];
  const char* p = src;
  // Example: "a,b,c" with nth 1 skips past the first comma and copies up to the second, giving
  // "b"; nth 3 gives NULL, and a negative nth gives field 0.
  for (int i = 0; i < nth; ++i) {
    // With an empty separator no field after 0 exists, and field 0 is the whole text.
    const char* s = (sc == '\0') ? nullptr : strchr(p, sc);
    if (s == nullptr) return nullptr;
    p = s + 1;
  }
  const char* end = (sc == '\0') ? nullptr : strchr(p, sc);
  size_t len = end ? static_cast<size_t>(end - p) : strlen(p);
  sCopyCut(s_nthBuf, sizeof(s_nthBuf), p, len);
  return s_nthBuf;
}

char* uStrGetNth(const char* src, int nth) { return uStrGetNthSep(src, ",", nth); }

Boolean uStrTokFind(char src, const char* sep) { return sIn(src, sep) ? uTrue : uFalse; }

char* uStrTok(const char* src, const char* sep) {
  if (sep == nullptr) sep = "";
  if (src != nullptr) {
    // The copy keeps the caller's text unchanged; a text longer than 8191 characters is cut.
    sCopyCut(s_tokBuf, sizeof(s_tokBuf), src, strlen(src));
    s_tokLen = strlen(s_tokBuf);
    s_tokPos = 0;
    s_tokValid = true;
  }
  if (!s_tokValid) return nullptr;
  while (s_tokPos < s_tokLen && sIn(s_tokBuf[s_tokPos], sep)) ++s_tokPos;
  if (s_tokPos >= s_tokLen) return nullptr;
  char* tok = s_tokBuf + s_tokPos;
  while (s_tokPos < s_tokLen && !sIn(s_tokBuf[s_tokPos], sep)) ++s_tokPos;
  // At the end of the copy the terminator is already there; the position stays at the length, so
  // the next call returns NULL.
  if (s_tokPos < s_tokLen) {
    s_tokBuf[s_tokPos] = '\0';
    ++s_tokPos;
  }
  return tok;
}

void uStrCutEndSpace(char* src) {
  if (src == nullptr) return;
  size_t i = strlen(src);
  while (i > 1 && src[i - 1] == ' ') src[--i] = '\0';
}

void uStrLower(char* src) {
  if (src == nullptr) return;
  // Only ASCII letters change; all other bytes stay.
  for (; *src; ++src)
    if (*src >= 'A' && *src <= 'Z') *src = static_cast<char>(*src - 'A' + 'a');
}

void uStrUpper(char* src) {
  if (src == nullptr) return;
  for (; *src; ++src)
    if (*src >= 'a' && *src <= 'z') *src = static_cast<char>(*src - 'a' + 'A');
}

xi32 _uGetToken(const char* pStr, char** argv, int maxArgv, char* pBuf, const char* pSep) {
  if (argv == nullptr || maxArgv <= 0) return 0;
  // Every slot is set first, so unused ones are empty strings even for a NULL text.
  for (int i = 0; i < maxArgv; ++i) argv[i] = s_empty;
  if (pStr == nullptr) return 0;
  if (pSep == nullptr) pSep = "";
  char* buf;
  if (pBuf != nullptr) {
    buf = pBuf;
    // memmove lets pBuf be pStr itself; pBuf must hold strlen(pStr)+1 bytes.
    memmove(buf, pStr, strlen(pStr) + 1);
  } else {
    buf = s_getTokenBuf;
    sCopyCut(buf, sizeof(s_getTokenBuf), pStr, strlen(pStr));
  }
  int n = 0;
  char* p = buf;
  // Example: "a b c" with separator " " and maxArgv 2 gives "a" and "b" and returns 2; "c" is
  // dropped.
  while (*p != '\0' && n < maxArgv) {
    while (sIn(*p, pSep)) ++p;
    if (*p == '\0') break;
    argv[n++] = p;
    while (*p != '\0' && !sIn(*p, pSep)) ++p;
    if (*p != '\0') *p++ = '\0';
  }
  return n;
}

char* uStrTrimBoth(const char* pStr, const char* pDel, const char* pOneDel, char* pExtBuf) {
  char set[256];
  // The trim set holds both lists, so pOneDel characters are trimmed too, but only one of them per
  // side.
  snprintf(set, sizeof(set), "%s%s", pDel ? pDel : "", pOneDel ? pOneDel : "");
  if (pOneDel == nullptr) pOneDel = "";
  if (pStr == nullptr) pStr = "";

  char* buf;
  const size_t len = strlen(pStr);
  if (pExtBuf != nullptr) {
    buf = pExtBuf;
    memmove(buf, pStr, len + 1);
  } else {
    // A text longer than 4094 characters gives this message text instead of a trimmed copy.
    if (len > sizeof(s_trimBuf) - 2) {
      snprintf(s_trimBuf, sizeof(s_trimBuf), "Internal Buffer Is %d", static_cast<int>(sizeof(s_trimBuf)));
      return s_trimBuf;
    }
    buf = s_trimBuf;
    memcpy(buf, pStr, len + 1);
  }

  size_t end = len;
  // Example: pDel " " and pOneDel "\"" turn ` "x" ` into `x`: each side drops the blank, then one
  // quote, and stops.
  while (end > 0 && sIn(buf[end - 1], set)) {
    const bool one = sIn(buf[end - 1], pOneDel);
    buf[--end] = '\0';
    if (one) break;
  }
  char* p = buf;
  while (sIn(*p, set)) {
    const bool one = sIn(*p, pOneDel);
    ++p;
    if (one) break;
  }
  return p;
}

Boolean uStrExpendEnv(const char* src, int destSize, char* dest) {
  if (dest == nullptr || destSize <= 0) return uFalse;
  dest[0] = '\0';
  if (src == nullptr || *src == '\0') return uTrue;

  // One byte is kept back for the terminator.
  int room = destSize - 1;
  int out = 0;
  const char* p = src;
  // When plain characters use up the room the loop ends, and the cut result still returns uTrue.
  while (*p != '\0' && room > 0) {
    if (*p != '$') {
      dest[out++] = *p++;
      --room;
      continue;
    }
    ++p;
    std::string name;
    // An unclosed brace or parenthesis takes the rest of the text as the name.
    if (*p == '{' || *p == '(') {
      const char close = (*p == '{') ? '}' : ')';
      ++p;
      const char* start = p;
      while (*p != '\0' && *p != close) ++p;
      name.assign(start, static_cast<size_t>(p - start));
      if (*p == close) ++p;
    } else {
      const char* start = p;
      while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_') ++p;
      name.assign(start, static_cast<size_t>(p - start));
    }
    // An empty name is treated as unset and fails.
    const char* value = name.empty() ? nullptr : getenv(name.c_str());
    if (value == nullptr) {
      // On failure `dest` holds the expansion made so far.
      dest[out] = '\0';
      return uFalse;
    }
    const int vlen = static_cast<int>(strlen(value));
    if (vlen > room) {
      dest[out] = '\0';
      return uFalse;
    }
    memcpy(dest + out, value, static_cast<size_t>(vlen));
    out += vlen;
    room -= vlen;
  }
  dest[out] = '\0';
  return uTrue;
}
