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

#include "SipText.h"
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

#define SIP_SUBS_FIELD_EQ(f, text) sipFieldEq((f), sizeof(f), (text))

inline const char* sipSubsTF(bool b) { return b ? "T" : "F"; }

#endif  // SIPSUBSLOG_H
