// Helpers shared by the call manager's sources: the log forms, the entry and
// exit trace, bounded text copies and the call id as a dialog's usage
// pointer.
//
// Every line about one call starts with "callId:0x%lx) ". Texts from
// messages, callers or shared memory are copied as data and cut at the width
// of their field.
#ifndef SIPCALLUTIL_H
#define SIPCALLUTIL_H

#include <cstdint>
#include <cstring>
#include <ctime>

#include "SipCallTypes.h"
#include "SipText.h"
#include "UType.h"

// Error and notice levels go under the SIP library bit, traces under the
// stack's trace bit (as the dialog layer's).
constexpr xui32 SIP_CALL_ERR_MASK = LIBPS;
constexpr xui32 SIP_CALL_TRC_MASK = LIBPSM;

#define SIP_CALL_INFO(src, ...) ULOG(L_INFO, SIP_CALL_ERR_MASK, src, __VA_ARGS__)
#define SIP_CALL_MIN(src, ...) ULOG(L_MIN, SIP_CALL_ERR_MASK, src, __VA_ARGS__)
#define SIP_CALL_MAJ(src, ...) ULOG(L_MAJ, SIP_CALL_ERR_MASK, src, __VA_ARGS__)
#define SIP_CALL_DEB0(src, ...) ULOG(L_DEB0, SIP_CALL_TRC_MASK, src, __VA_ARGS__)
#define SIP_CALL_DEB1(src, ...) ULOG(L_DEB1, SIP_CALL_TRC_MASK, src, __VA_ARGS__)
#define SIP_CALL_DEB2(src, ...) ULOG(L_DEB2, SIP_CALL_TRC_MASK, src, __VA_ARGS__)
#define SIP_CALL_DEB3(src, ...) ULOG(L_DEB3, SIP_CALL_TRC_MASK, src, __VA_ARGS__)
#define SIP_CALL_ON(lev, mask) ((g_logLev & (lev)) && (g_procMask & (mask)))

// Argument refusals of the common forms.
#define SIP_CALL_NULL(src, name) SIP_CALL_DEB2(src, "%s is NULL", name)
#define SIP_CALL_BAD_ID(src) SIP_CALL_MIN(src, "SipCallId is invalid")

// Entry and exit trace of a function at DEB1 (source, line, function).
class SipCallFnTrace {
 public:
  SipCallFnTrace(const char* src, int line, const char* fn) : mSrc(src), mLine(line), mFn(fn) {
    if (SIP_CALL_ON(L_DEB1, SIP_CALL_TRC_MASK))
      uLogGen(L_DEB1, mSrc, mLine, "<-- BEGIN FUNC. %s:%d:%s(...)", mSrc, mLine, mFn);
  }
  ~SipCallFnTrace() {
    if (SIP_CALL_ON(L_DEB1, SIP_CALL_TRC_MASK))
      uLogGen(L_DEB1, mSrc, mLine, "--> END FUNC. %s:%d:%s(...)", mSrc, mLine, mFn);
  }
  SipCallFnTrace(const SipCallFnTrace&) = delete;
  SipCallFnTrace& operator=(const SipCallFnTrace&) = delete;

 private:
  const char* mSrc;
  int mLine;
  const char* mFn;
};
#define SIP_CALL_FN(src) SipCallFnTrace sipCallFnTrace_(src, __LINE__, __func__)

// The second of the time of day from which the session and REFER times of
// a call are counted (time() by default). Tests whose wheel is driven put
// a clock of the same pace in its place.
extern time_t (*g_sipCallTimeFn)();
inline time_t sipCallNow() { return g_sipCallTimeFn(); }

// A call id travels through the dialog layer as the call usage's pointer.
inline void* sipCallId2Usage(SipCallId callId) { return reinterpret_cast<void*>(static_cast<uintptr_t>(callId)); }
inline SipCallId sipCallUsage2Id(const void* usageInfo) {
  return static_cast<SipCallId>(reinterpret_cast<uintptr_t>(usageInfo));
}

#endif  // SIPCALLUTIL_H
