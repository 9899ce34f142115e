// SIP text decoded as the stack decodes what the load distributor hands
// over, then every getter the framework and the application read a received
// message with: the session description (plain, with its boundary, the
// application's multipart split) and its media classification, the
// Request-URI, To and From URIs in both forms, the top Via's sent-by, the
// UE's address, P-Asserted-Service, the Request-URI's "rn", Reason and its
// Q.850 cause, P-Asserted-Identity, P-Profile-Key, User-Agent, the local
// form of the From number, the IMS headers (visited network, security
// agreement, charging, the UE's flows, feature capabilities) and the
// charging record filled from the message for each way a record type takes
// the identities. Outputs sit in blocks of exactly their size, a text field
// empty with a pattern behind its terminator, so a getter that writes past a
// field or leaves a text it wrote unterminated is reported. The process
// frame carries the application's extension headers and the MIME library;
// logging at every level, written nowhere.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "BcmSipHdr.h"
#include "BcmSipMsg.h"
#include "BcmSipSdp.h"
#include "BcmUtilChrg.h"
#include "FuzzFrame.h"
#include "FuzzTargets.h"
#include "SipMsgApi.h"
#include "TorqSipMsg.h"

namespace {

// A caller's field of type T alone in a block of exactly its size. A text
// field starts as the callers hand theirs over, an empty text, and a pattern
// behind it; a record (whose fields are the caller's context's) starts
// zeroed.
template <class T>
class Field {
 public:
  Field() : mBlock(new char[sizeof(T)]) {
    memset(mBlock.get(), std::is_array<T>::value ? 0xA5 : 0, sizeof(T));
    mBlock[0] = '\0';
  }
  T* get() { return reinterpret_cast<T*>(mBlock.get()); }
  char* text() { return mBlock.get(); }
  static constexpr xui32 kSize = sizeof(T);

 private:
  std::unique_ptr<char[]> mBlock;
};

// A text of the getter must end inside its field.
void sTerminated(const char* p, size_t n, const char* what) {
  if (memchr(p, '\0', n) != nullptr) return;
  fprintf(stderr, "sip_getters: %s left unterminated\n", what);
  abort();
}

void sSdp(SipMsgId id) {
  // The process reads into buffers of these sizes; a small one meets the
  // "does not fit" refusal on ordinary bodies.
  for (xui32 size : {4096u, 64u}) {
    std::unique_ptr<char[]> buf(new char[size]);
    memset(buf.get(), 0xA5, size);
    xui32 len = 0;
    if (bcmSipMsgGetSdpBody(id, buf.get(), size, &len) == uTrue) {
      sTerminated(buf.get(), size, "bcmSipMsgGetSdpBody");
      (void)bcmSipMsgGetMediaType(buf.get(), len);
    }
    char bound[BCM_SDP_BOUNDARY_LEN];
    memset(bound, 0xA5, sizeof(bound));
    bound[0] = '\0';
    if (bcmSipMsgGetSdpBody_ORVEX(id, buf.get(), size, bound, &len) == uTrue) {
      sTerminated(buf.get(), size, "bcmSipMsgGetSdpBody_ORVEX");
    }
    memset(buf.get(), 0xA5, size);
    if (pcscfSipMsgGetSdpBody(id, buf.get(), size, &len) == uTrue) {
      sTerminated(buf.get(), size, "pcscfSipMsgGetSdpBody");
      (void)bcmSipMsgGetMediaType(buf.get(), len);
    }
  }
  (void)bcmSipMsgIsSdpBody(id);
  // The classifier on the raw body as well: it must stop at the text's end.
  SipMsgBody body;
  if (sipMsgGetBody(id, &body) == sipRtn_OK && body.mLength > 0 && body.mValue != nullptr) {
    std::vector<char> text(body.mValue, body.mValue + body.mLength);
    text.push_back('\0');
    (void)bcmSipMsgGetMediaType(text.data(), body.mLength);
  }
}

void sUris(SipMsgId id) {
  for (Boolean canonical : {uTrue, uFalse}) {
    Field<CscfURI> uri;
    if (bcmSipMsgGetReqURI(id, uri.text(), uri.kSize, canonical) == uTrue)
      sTerminated(uri.text(), uri.kSize, "bcmSipMsgGetReqURI");
    uri = Field<CscfURI>();
    if (bcmSipMsgGetToURI(id, uri.text(), uri.kSize, canonical) == uTrue)
      sTerminated(uri.text(), uri.kSize, "bcmSipMsgGetToURI");
    uri = Field<CscfURI>();
    if (bcmSipMsgGetFromURI(id, uri.text(), uri.kSize, canonical) == uTrue) {
      sTerminated(uri.text(), uri.kSize, "bcmSipMsgGetFromURI");
      Field<CscfURI> local;
      (void)bcmSipMsgLocalNum(uri.get(), local.text(), local.kSize);
    }
  }
  T_domainAddr via;
  memset(&via, 0, sizeof(via));
  (void)bcmSipMsgGetViaDomain(id, &via);
}

void sHeaders(SipMsgId id) {
  Field<CscfURI> text;
  if (bcmSipMsgGetUEIP(id, text.text(), text.kSize) == uTrue) sTerminated(text.text(), text.kSize, "bcmSipMsgGetUEIP");
  text = Field<CscfURI>();
  (void)bcmSipMsgGetKTUEIP(id, text.text(), text.kSize);
  text = Field<CscfURI>();
  if (bcmSipMsgGetPAssertedService(id, text.kSize, text.text()) == uTrue)
    sTerminated(text.text(), text.kSize, "bcmSipMsgGetPAssertedService");
  text = Field<CscfURI>();
  if (bcmSipMsgStartLineGetEXT(id, "rn", text.kSize, text.text()) == uTrue)
    sTerminated(text.text(), text.kSize, "bcmSipMsgStartLineGetEXT");
  SipReasonValue reason;
  (void)bcmSipMsgGetReason(id, &reason);
  B_q850Cause cause;
  (void)bcmSipMsgGetQ850Cause(id, &cause);
  text = Field<CscfURI>();
  if (bcmSipMsgGetAsstURI(id, text.get()) == uTrue) sTerminated(text.text(), text.kSize, "bcmSipMsgGetAsstURI");
  text = Field<CscfURI>();
  if (bcmSipMsgGetPProfileKey(id, text.text(), text.kSize) == uTrue)
    sTerminated(text.text(), text.kSize, "bcmSipMsgGetPProfileKey");
  Field<char[64]> ua;  // the call context's user-agent fields
  if (bcmSipMsgGetUAInfo(id, ua.text(), ua.kSize) == uTrue) sTerminated(ua.text(), ua.kSize, "bcmSipMsgGetUAInfo");
}

void sIms(SipMsgId id) {
  Field<CscfVNID> vnid;
  (void)bcmSipMsgGetPVisitNetID(id, vnid.get());
  Boolean (*const sec[])(SipMsgId, BCM_SecMechanismName*, BCM_SecMechParm*) = {
      bcmSipMsgGetSecurityClient, bcmSipMsgGetSecurityServer, bcmSipMsgGetSecurityVerify};
  for (auto get : sec) {
    BCM_SecMechanismName name;
    BCM_SecMechParm parm;
    memset(&name, 0, sizeof(name));
    memset(&parm, 0, sizeof(parm));
    (void)get(id, &name, &parm);
  }
  Field<CscfChrgAddr> addr;
  (void)bcmSipMsgGetPChrgFnAddr(id, addr.get());
  Field<CscfICID> icid;
  Field<CscfName> gen;
  Field<CscfIOI> orig;
  Field<CscfIOI> term;
  Field<CscfChaParm> cha;
  (void)bcmSipMsgGetPChrgVector(id, icid.get(), gen.get(), orig.get(), term.get(), cha.get());
  Field<char[128]> aIp, vIp, sIp;
  Field<CscfURI> aPort, vPort, sPort;
  (void)bcmSipMsgGetLOUEIP(id, aIp.text(), vIp.text(), sIp.text(), aPort.get(), vPort.get(), sPort.get(), 0);
  for (BCM_UEValTypePrm prm : {BCM_msig, BCM_maudio, BCM_mvideo, BCM_mapplication}) {
    Field<char[TORQ_FLOW_VALUE_LEN]> src, msrc, dst;
    Field<CscfURI> srcPort, msrcPort, dstPort;
    (void)pcscfSipMsgGetLOUEIP(id, src.text(), msrc.text(), dst.text(), srcPort.get(), msrcPort.get(), dstPort.get(),
                               prm);
  }
  Field<char[128]> trf, loop, visited, icsi;
  (void)bcmSipMsgGetFeatureCaps(id, trf.text(), loop.text(), visited.text(), icsi.text());
}

void sCharging(SipMsgId id) {
  static CSCF_ChargingInfo_NF* sRec = new CSCF_ChargingInfo_NF;
  // The identities go to the calling side of an ATTEMPT record, to the
  // called side of a START record, nowhere for the others.
  for (B_CallTicketType t : {CallTicketType_ATTEMPT, CallTicketType_START, CallTicketType_EVENT}) {
    memset(static_cast<void*>(sRec), 0xA5, sizeof(*sRec));
    bcmUtilFillCDRSipInfo(sRec, t, id);
  }
}

}  // namespace

int fuzzOne_sip_getters(const uint8_t* data, size_t size) {
  if (size == 0 || size > 0x20000) return 0;
  (void)fuzzFrame();
  const xui32 lev = g_logLev;
  const xui32 mask = g_procMask;
  g_logLev = 0xFFFFFF00u;  // every level, no destination
  g_procMask = 0xFFFFFFFFu;
  xui32 before = 0;
  if (sipMsgGetHoldNum(&before, nullptr) != sipRtn_OK) abort();
  // The text in a block of exactly its size: a read past it is reported.
  std::vector<char> text(data, data + size);
  SipMsgId id = 0;
  if (sipMsgDecode(&id, text.data(), static_cast<xui32>(size)) == sipRtn_OK) {
    sSdp(id);
    sUris(id);
    sHeaders(id);
    sIms(id);
    sCharging(id);
    if (sipMsgDelete(id) != sipRtn_OK) abort();
  }
  xui32 after = 0;
  if (sipMsgGetHoldNum(&after, nullptr) != sipRtn_OK || after != before) {
    fprintf(stderr, "sip_getters: %u messages held after the input, %u before\n", after, before);
    abort();
  }
  g_logLev = lev;
  g_procMask = mask;
  return 0;
}
