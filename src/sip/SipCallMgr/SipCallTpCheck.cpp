// The transport checks of the sipCall functions (see SipCallTpCheck.h).
#include "SipCallTpCheck.h"

#include "SipCallUtil.h"
#include "SipMsgText.h"

namespace {

const char* const kSrc = "SipCallApi";

// The call-id head of a NxHop line, empty otherwise.
#define SIP_CALL_TP_LOG(mode, callId, fmt, ...)                                                     \
  do {                                                                                             \
    if ((mode) == sipCallTpCheck_NxHop)                                                            \
      SIP_CALL_MIN(kSrc, "callId:0x%lx) " fmt, static_cast<unsigned long>(callId), __VA_ARGS__);   \
    else                                                                                           \
      SIP_CALL_MIN(kSrc, fmt, __VA_ARGS__);                                                        \
  } while (0)

// Accepts a host only when its type is IPv4 or IPv6 and its text is not empty, so a domain name
// fails on the type test before its text is looked at; side only names the address in the log
// line.
Boolean sHostOk(const SipAddress& a, const char* side, SipCallTpCheck mode, SipCallId callId) {
  if (a.mHost.mType != sipHostType_IPv4 && a.mHost.mType != sipHostType_IPv6) {
    SIP_CALL_TP_LOG(mode, callId, "unsupported %s host type(%s-%d)", side, STR_SipHostType(a.mHost.mType),
                    static_cast<int>(a.mHost.mType));
    return uFalse;
  }
  if (a.mHost.mValue[0] == '\0') {
    SIP_CALL_TP_LOG(mode, callId, "invalid %s host address%s", side, "");
    return uFalse;
  }
  return uTrue;
}

}  // namespace

// Checks run in the order protocol, ports, local host, remote host, and the first failure returns,
// so at most one line is logged. In the defaulting modes the ports are written before the host
// checks, so a record refused for its host still leaves with its zero ports replaced.
Boolean sipCallCheckTpInfo(SipTpInfo* pTpInfo, SipCallTpCheck mode, SipCallId callId) {
  SipTpInfo& tp = *pTpInfo;
  const SipProtocol p = tp.mProtocol;
  const bool known = p == sipProtocol_udp || p == sipProtocol_tcp || p == sipProtocol_tls;
  if (!known) {
    SIP_CALL_TP_LOG(mode, callId, "unsupported protocol(%s-%d)", STR_SipProtocol(p), static_cast<int>(p));
    return uFalse;
  }
  if (mode == sipCallTpCheck_TpInfo) {
    if (tp.mLocalAddr.mPort == 0 || tp.mRemoteAddr.mPort == 0) {
      SIP_CALL_MIN(kSrc, "invalid port number(loc:%d rmt:%d)", tp.mLocalAddr.mPort, tp.mRemoteAddr.mPort);
      return uFalse;
    }
  } else {
    // For example, a TLS record with local port 0 and remote port 7000 leaves with local 5061 and
    // remote 7000; UDP or TCP would get 5060.
    const xui16 dflt = p == sipProtocol_tls ? 5061 : 5060;
    if (tp.mLocalAddr.mPort == 0) tp.mLocalAddr.mPort = dflt;
    if (tp.mRemoteAddr.mPort == 0) tp.mRemoteAddr.mPort = dflt;
  }
  // The local side is checked first; the remote address is examined only when the local one
  // passes.
  if (sHostOk(tp.mLocalAddr, "local", mode, callId) != uTrue) return uFalse;
  return sHostOk(tp.mRemoteAddr, "remote", mode, callId);
}
