// Log forms and text helpers shared by the subscription manager's sources.
// Private to src/sip/SipSubsMgr.
//
// Every line goes under the SIP library bit of g_procMask. Texts that come
// from messages, users or shared memory are copied as data (never used as
// formats) and cut at the width of their field; a field read from shared
// memory (a row another process wrote) is never trusted to be terminated,
// so it is printed and compared within its width.
#ifndef SIPSUBSLOG_H
#define SIPSUBSLOG_H

#include <cstddef>
#include <cstring>

#include "UType.h"

constexpr xui32 SIP_SUBS_LOG_MASK = LIBPS;

#define SIP_SUBS_INFO(src, ...) ULOG(L_INFO, SIP_SUBS_LOG_MASK, src, __VA_ARGS__)
#define SIP_SUBS_MIN(src, ...) ULOG(L_MIN, SIP_SUBS_LOG_MASK, src, __VA_ARGS__)
#define SIP_SUBS_MAJ(src, ...) ULOG(L_MAJ, SIP_SUBS_LOG_MASK, src, __VA_ARGS__)
#define SIP_SUBS_CRIT(src, ...) ULOG(L_CRIT, SIP_SUBS_LOG_MASK, src, __VA_ARGS__)
#define SIP_SUBS_DEB0(src, ...) ULOG(L_DEB0, SIP_SUBS_LOG_MASK, src, __VA_ARGS__)
#define SIP_SUBS_DEB1(src, ...) ULOG(L_DEB1, SIP_SUBS_LOG_MASK, src, __VA_ARGS__)
#define SIP_SUBS_DEB2(src, ...) ULOG(L_DEB2, SIP_SUBS_LOG_MASK, src, __VA_ARGS__)
#define SIP_SUBS_DEB3(src, ...) ULOG(L_DEB3, SIP_SUBS_LOG_MASK, src, __VA_ARGS__)
// The level test without the call, for lines whose arguments cost more than
// the line (dumps).
#define SIP_SUBS_ON(lev) ((g_logLev & (lev)) && (g_procMask & SIP_SUBS_LOG_MASK))

// Entry and exit of a function at DEB1, one object per function:
//   SIP_SUBS_FUNC(kSrc);
class SipSubsFnTrace {
 public:
  SipSubsFnTrace(const char* src, int line, const char* fn) : mSrc(src), mLine(line), mFn(fn) {
    SIP_SUBS_DEB1(mSrc, "<-- BEGIN FUNC. %s:%d:%s(...)", mSrc, mLine, mFn);
  }
  ~SipSubsFnTrace() { SIP_SUBS_DEB1(mSrc, "--> END FUNC. %s:%d:%s(...)", mSrc, mLine, mFn); }
  SipSubsFnTrace(const SipSubsFnTrace&) = delete;
  SipSubsFnTrace& operator=(const SipSubsFnTrace&) = delete;

 private:
  const char* mSrc;
  int mLine;
  const char* mFn;
};
#define SIP_SUBS_FUNC(src) SipSubsFnTrace sipSubsFnTrace_(src, __LINE__, __func__)

// Length of a text kept in a field of `width` bytes: up to its terminator,
// or the whole field when it has none.
inline xui32 sipSubsFieldLen(const char* field, xui32 width) {
  return field == nullptr ? 0 : static_cast<xui32>(strnlen(field, width));
}
// "%.*s" arguments of a text field, read within its width.
#define SIP_SUBS_FLD(f) static_cast<int>(sipSubsFieldLen((f), sizeof(f))), (f)

// Copies at most dstLen - 1 characters of src (read up to srcWidth bytes)
// into dst and terminates it; a null src gives the empty text.
inline void sipSubsCopyText(char* dst, xui32 dstLen, const char* src, xui32 srcWidth = 0xFFFFFFFFu) {
  if (dst == nullptr || dstLen == 0) return;
  xui32 n = src == nullptr ? 0 : static_cast<xui32>(strnlen(src, srcWidth));
  if (n > dstLen - 1) n = dstLen - 1;
  if (n > 0) memmove(dst, src, n);
  dst[n] = '\0';
}
// The same into an array field, bounded by its width.
template <size_t D>
inline void sipSubsCopyTo(char (&dst)[D], const char* src, xui32 srcWidth = 0xFFFFFFFFu) {
  sipSubsCopyText(dst, static_cast<xui32>(D), src, srcWidth);
}

// Equality of a field's text with a terminated text: the field is read
// within its width and both must end at the same place.
inline bool sipSubsFieldEq(const char* field, xui32 width, const char* text) {
  const xui32 n = sipSubsFieldLen(field, width);
  return text != nullptr && strlen(text) == n && memcmp(field, text, n) == 0;
}
#define SIP_SUBS_FIELD_EQ(f, text) sipSubsFieldEq((f), sizeof(f), (text))

inline const char* sipSubsTF(bool b) { return b ? "T" : "F"; }

#endif  // SIPSUBSLOG_H
