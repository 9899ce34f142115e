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

#include "SipText.h"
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

inline const char* sipRegBoolStr(Boolean b) { return b == uTrue ? "uTrue" : "uFalse"; }

#endif  // SIPREGLOG_H
