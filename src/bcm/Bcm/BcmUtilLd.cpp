// Conversions between the SIP stack's transport records and the
// load-distributor link's, the role's entity type at the distributor, and
// the Max-Forwards check of received requests.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BcmLog.h"
#include "BcmUtil.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {
// Source tag of every log line in these conversions.
const char kSrc[] = "BcmUtil";

// Copies at most max characters of src and a NUL into dst (dst holds max + 1).
void sCopyText(char* dst, const char* src, size_t max) {
  // strnlen stops at max, so a source field without a terminator is read no further than max
  // bytes. dst must hold max + 1 bytes.
  size_t n = strnlen(src, max);
  memcpy(dst, src, n);
  dst[n] = '\0';
}
}  // namespace

// UDP, TCP and TLS map one to one. Any other protocol logs a MIN line and falls back to UDP, so
// the caller always gets a link protocol.
SldTpProt bcmUtilSipProt2SldProt(SipProtocol prot) {
  switch (prot) {
    case sipProtocol_udp:
      return sldTpProtUDP;
    case sipProtocol_tcp:
      return sldTpProtTCP;
    case sipProtocol_tls:
      return sldTpProtTLS;
    default:
      BCM_LOG(L_MIN, kSrc, "<%s> : Cannot support %s", "bcmUtilSipProt2SldProt", STR_SipProtocol(prot));
      return sldTpProtUDP;
  }
}

// Reverse of the mapping above, with the same UDP fallback for values outside the three link
// protocols.
SipProtocol bcmUtilSldProt2SipProt(xi32 prot) {
  switch (prot) {
    case sldTpProtUDP:
      return sipProtocol_udp;
    case sldTpProtTCP:
      return sipProtocol_tcp;
    case sldTpProtTLS:
      return sipProtocol_tls;
    default:
      BCM_LOG(L_MIN, kSrc, "<%s> : Cannot support %u", "bcmUtilSldProt2SipProt", static_cast<xui32>(prot));
      return sipProtocol_udp;
  }
}

// sipAddr arrives by value. The port is copied whatever the host type; only IPv4 and IPv6 hosts
// give an address text, and any other type leaves mIPAddr empty.
void bcmUtilSipAddr2SldTpAddr(SipAddress sipAddr, SldTpAddr* pTpAddr) {
  static const char fn[] = "bcmUtilSipAddr2SldTpAddr";
  if (pTpAddr == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : null input. pTpAddr(%p)", fn, static_cast<void*>(pTpAddr));
    return;
  }
  pTpAddr->mPort = sipAddr.mPort;
  if (sipAddr.mHost.mType == sipHostType_IPv4 || sipAddr.mHost.mType == sipHostType_IPv6) {
    // First a terminated copy bounded by the width of the host field, then a cut to SLD_IP_LEN - 1
    // characters so that mIPAddr keeps room for its NUL.
    char host[sizeof(sipAddr.mHost.mValue) + 1];
    sCopyText(host, sipAddr.mHost.mValue, sizeof(sipAddr.mHost.mValue));
    sCopyText(pTpAddr->mIPAddr, host, SLD_IP_LEN - 1);
  } else {
    pTpAddr->mIPAddr[0] = '\0';
    BCM_LOG(L_MIN, kSrc, "<%s> : Not Support Host Type(%s)", fn, STR_SipHostType(sipAddr.mHost.mType));
  }
}

void bcmUtilSldTpAddr2SipAddr(BkIPvMode ipVer, SldTpAddr tpAddr, SipAddress* pSipAddr) {
  if (pSipAddr == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : null input pSipAddr(%p)", "bcmUtilSldTpAddr2SipAddr",
            static_cast<void*>(pSipAddr));
    return;
  }
  pSipAddr->mPort = tpAddr.mPort;
  // The link's text field need not be terminated: bounded by its width.
  sCopyText(pSipAddr->mHost.mValue, tpAddr.mIPAddr, SLD_IP_LEN);
  // Any mode other than bkIPvModeV6 is taken as IPv4.
  pSipAddr->mHost.mType = sldRawInt(ipVer) == bkIPvModeV6 ? sipHostType_IPv6 : sipHostType_IPv4;
}

// The argument is ignored: every transport value gives UDP.
SipProtocol bcmUtilTrsp2SipProtocol(int) { return sipProtocol_udp; }

// Only the four call-session roles have an entity type at the distributor. Any other role logs a
// MIN line and gets the value 0.
SldIMSEntityType getSLDEntType(B_sysType sysType) {
  switch (sysType) {
    case SysType_pcscf:
      return sldIMSEntityPCSCF;
    case SysType_icscf:
      return sldIMSEntityICSCF;
    case SysType_scscf:
      return sldIMSEntitySCSCF;
    case SysType_bgcf:
      return sldIMSEntityBGCF;
    default:
      BCM_LOG(L_MIN, kSrc, "<%s> : unknown[%u]", "getSLDEntType", static_cast<xui32>(sysType));
      return static_cast<SldIMSEntityType>(0);
  }
}

// Works on requests only. It returns uTrue when the header was read and was either 0 (*isZero =
// uTrue, header left as it is) or lowered by one. It returns uFalse for a response, a missing
// header or a failed read or write, and then leaves *isZero unwritten. Example: "70" is rewritten
// as "69".
Boolean bcmUtilChkNDecMaxForwards(SipMsgId msgId, Boolean* isZero) {
  static const char fn[] = "bcmUtilChkNDecMaxForwards";
  SipMsgType type;
  SipRtn rtn = sipMsgGetMsgType(msgId, &type);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sipMsgGetMsgType(%lx) fail. err(%u:%s)", fn, static_cast<unsigned long>(msgId),
            static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  if (type != sipMsgType_Request) return uFalse;
  SipMsgHdrValue value = {nullptr, 0};
  if (sipMsgGetHdrValue(msgId, "Max-Forwards", &value, 0) != sipRtn_OK || value.mValue == nullptr) return uFalse;
  // atol over a terminated copy: leading blanks, a sign, digits; no digits
  // read 0. A long text is cut, which still saturates as atol would.
  char text[64];
  size_t n = value.mLength < sizeof(text) - 1 ? value.mLength : sizeof(text) - 1;
  memcpy(text, value.mValue, n);
  text[n] = '\0';
  xui32 maxFwd = static_cast<xui32>(strtol(text, nullptr, 10));
  // A text with no leading digits also reads 0. A zero hop count is reported rather than
  // decremented, so the caller can answer instead of forwarding.
  if (maxFwd == 0) {
    if (isZero != nullptr) *isZero = uTrue;
    return uTrue;
  }
  if (isZero != nullptr) *isZero = uFalse;
  char buff[32];
  // An unsigned 32-bit value needs at most 10 digits, well inside the 32 bytes.
  int len = snprintf(buff, sizeof(buff), "%u", maxFwd - 1);
  SipMsgHdrValue dec = {buff, static_cast<xui32>(len)};
  rtn = sipMsgChgHdrValue(msgId, "Max-Forwards", dec, 0);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sipMsgChgHdrValue(%s) msgId(%lx) fail. err(%u:%s)", fn, "Max-Forwards",
            static_cast<unsigned long>(msgId), static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  return uTrue;
}
