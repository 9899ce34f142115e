// Log lines of the message store (private to SipMsgFactory*, SipMsgRegistry*,
// SipMsgDecode*).
#ifndef SIPMSGLOG_H
#define SIPMSGLOG_H

#include "SipMsgFactory.h"
#include "SipRtn.h"
#include "UType.h"

extern const char* const g_sipMsgSrc;
// Library bit of the store's traces (notes go under APP).
constexpr xui32 SIP_MSG_TRC_MASK = 0x2000;

#define SIP_MSG_INFO(...) ULOG(L_INFO, APP, g_sipMsgSrc, __VA_ARGS__)
#define SIP_MSG_MIN(...) ULOG(L_MIN, APP, g_sipMsgSrc, __VA_ARGS__)
#define SIP_MSG_MAJ(...) ULOG(L_MAJ, APP, g_sipMsgSrc, __VA_ARGS__)
#define SIP_MSG_CRIT(...) ULOG(L_CRIT, APP, g_sipMsgSrc, __VA_ARGS__)
#define SIP_MSG_DEB0(...) ULOG(L_DEB0, SIP_MSG_TRC_MASK, g_sipMsgSrc, __VA_ARGS__)
#define SIP_MSG_DEB1(...) ULOG(L_DEB1, SIP_MSG_TRC_MASK, g_sipMsgSrc, __VA_ARGS__)
#define SIP_MSG_DEB3(...) ULOG(L_DEB3, SIP_MSG_TRC_MASK, g_sipMsgSrc, __VA_ARGS__)

// "%s : Invalid input. %s is zero." at MIN, and `rtn`.
SipRtn sipMsgNull(const char* fn, const char* what, SipRtn rtn = sipRtn_InvalParam);

// sipRtn_InvalParam (MIN line naming fn) when the text holds a CR or LF
// that is not part of a fold (CR LF followed by a blank or tab).
SipRtn sipMsgCheckLineBreaks(const char* fn, const char* text, xui32 len);

// At DEB3, the tree of grammar PDU pdu dumped as "<fn> : ###Trace\n..."
// (a failed dump: "<fn> : SipMsgParser trace fail. err(%u:%s)" at MIN).
void sipMsgTraceTree(ApGlb* ap, xui16 pdu, void* tree, const char* fn);

// The frame of every plain function: "<fn> begin" at DEB1, the factory
// (sipRtn_NotInit without one), the call, "<fn> end".
template <typename Call>
SipRtn sipMsgApiCall(const char* fn, Call&& call) {
  SIP_MSG_DEB1("<%s> begin", fn);
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  if (f == nullptr) return sipRtn_NotInit;
  SipRtn rtn = call(f);
  SIP_MSG_DEB1("<%s> end", fn);
  return rtn;
}

#endif  // SIPMSGLOG_H
