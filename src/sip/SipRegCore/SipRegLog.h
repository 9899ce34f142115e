// Log forms and text helpers shared by the registration core's sources.
// Private to src/sip/SipRegCore.
//
// Every line goes under the SIP library bit of g_procMask. Texts that come
// from messages, users or shared memory are copied as data (never used as
// formats) and cut at the width of their field; a field read from shared
// memory is never trusted to be terminated, so it is printed with its width.
#ifndef SIPREGLOG_H
#define SIPREGLOG_H

#include <cstddef>
#include <cstring>

#include "UType.h"

constexpr xui32 SIP_REG_LOG_MASK = LIBPS;

#define SIP_REG_INFO(src, ...) ULOG(L_INFO, SIP_REG_LOG_MASK, src, __VA_ARGS__)
#define SIP_REG_MIN(src, ...) ULOG(L_MIN, SIP_REG_LOG_MASK, src, __VA_ARGS__)
#define SIP_REG_MAJ(src, ...) ULOG(L_MAJ, SIP_REG_LOG_MASK, src, __VA_ARGS__)
#define SIP_REG_DEB0(src, ...) ULOG(L_DEB0, SIP_REG_LOG_MASK, src, __VA_ARGS__)
#define SIP_REG_DEB1(src, ...) ULOG(L_DEB1, SIP_REG_LOG_MASK, src, __VA_ARGS__)
#define SIP_REG_DEB2(src, ...) ULOG(L_DEB2, SIP_REG_LOG_MASK, src, __VA_ARGS__)
#define SIP_REG_DEB3(src, ...) ULOG(L_DEB3, SIP_REG_LOG_MASK, src, __VA_ARGS__)
// The level test without the call, for lines whose arguments cost more than
// the line (dumps).
#define SIP_REG_ON(lev) ((g_logLev & (lev)) && (g_procMask & SIP_REG_LOG_MASK))

// Entry and exit of a function at DEB1, one object per function:
//   SIP_REG_FUNC(kSrc);
class SipRegFnTrace {
 public:
  SipRegFnTrace(const char* src, int line, const char* fn) : mSrc(src), mLine(line), mFn(fn) {
    SIP_REG_DEB1(mSrc, "<-- BEGIN FUNC. %s:%d:%s(...)", mSrc, mLine, mFn);
  }
  ~SipRegFnTrace() { SIP_REG_DEB1(mSrc, "--> END FUNC. %s:%d:%s(...)", mSrc, mLine, mFn); }
  SipRegFnTrace(const SipRegFnTrace&) = delete;
  SipRegFnTrace& operator=(const SipRegFnTrace&) = delete;

 private:
  const char* mSrc;
  int mLine;
  const char* mFn;
};
#define SIP_REG_FUNC(src) SipRegFnTrace sipRegFnTrace_(src, __LINE__, __func__)

// Length of a text kept in a field of `width` bytes: up to its terminator,
// or the whole field when it has none.
inline xui32 sipRegFieldLen(const char* field, xui32 width) {
  return field == nullptr ? 0 : static_cast<xui32>(strnlen(field, width));
}
// "%.*s" arguments of a text field, read within its width.
#define SIP_REG_FLD(f) static_cast<int>(sipRegFieldLen((f), sizeof(f))), (f)

// Copies at most dstLen - 1 characters of src (read up to srcWidth bytes)
// into dst and terminates it; a null src gives the empty text.
inline void sipRegCopyText(char* dst, xui32 dstLen, const char* src, xui32 srcWidth = 0xFFFFFFFFu) {
  if (dst == nullptr || dstLen == 0) return;
  xui32 n = src == nullptr ? 0 : static_cast<xui32>(strnlen(src, srcWidth));
  if (n > dstLen - 1) n = dstLen - 1;
  if (n > 0) memmove(dst, src, n);
  dst[n] = '\0';
}
// The same from a field of a record, bounded by both widths (arrays only: a
// pointer source does not compile).
template <size_t D, size_t S>
inline void sipRegCopyField(char (&dst)[D], const char (&src)[S]) {
  sipRegCopyText(dst, static_cast<xui32>(D), src, static_cast<xui32>(S));
}
#define SIP_REG_COPY(dst, src) sipRegCopyField((dst), (src))

// Equality of a field's text with a terminated text: the field is read
// within its width, both must end at the same place.
inline bool sipRegFieldEq(const char* field, xui32 width, const char* text) {
  xui32 n = sipRegFieldLen(field, width);
  return strlen(text) == n && memcmp(field, text, n) == 0;
}

inline const char* sipRegBoolStr(Boolean b) { return b == uTrue ? "uTrue" : "uFalse"; }

#endif  // SIPREGLOG_H
