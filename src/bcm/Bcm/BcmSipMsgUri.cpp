// Request-URI, To and From URIs read and changed, and the top Via.
#include <cstdio>
#include <cstring>

#include "BcmLog.h"
#include "BcmSipMsg.h"
#include "BcmText.h"
#include "SipMsgApi.h"
#include "SipMsgPrint.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "BcmSipMsgUri";
const char* const kStartLine = "StartLine";
const char* const kVersion = "SIP/2.0";
// Room of a rewritten request line (the model's own encode buffer is no
// smaller).
constexpr size_t kLineLen = 4096;

// Widens the id to unsigned long to match the %lu and %lx formats of the log lines.
inline unsigned long sUl(SipMsgId id) { return static_cast<unsigned long>(id); }

// The URI in one of the two text forms into buff; uFalse with the failure
// line when it does not encode or does not fit.
Boolean sEncode(const char* fn, const SipUri& uri, char* buff, xui32 buffLen, Boolean canonical) {
  xui32 used = 0;
  SipRtn rtn = canonical == uTrue ? sipMsgEncodeSipUri2Canonical(&uri, buff, buffLen, &used, uFalse)
                                  : sipMsgEncodeSipUri2ReqUri(&uri, buff, buffLen, &used);
  if (rtn == sipRtn_OK) return uTrue;
  BCM_LOG(L_MIN, kSrc, "<%s> %s(%s) fail. err(%u:%s)", fn,
          canonical == uTrue ? "sipMsgEncodeSipUri2Canonical" : "sipMsgEncodeSipUri2ReqUri",
          STR_SipUri(&uri, nullptr, 0), static_cast<xui32>(rtn), STR_SipRtn(rtn));
  return uFalse;
}

// The start line of a request into *sl; uFalse with the read-failure line
// (naming the read as `read`) or with "is not request" for a response.
Boolean sRequestLine(const char* fn, const char* read, SipMsgId msgId, SipStartLineValue* sl) {
  SipRtn rtn = sipMsgGetValue(msgId, sipMsgPDU_StartLine, sl, sizeof(*sl), 0);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> %s(%lu) StartLine fail. err(%u:%s)", fn, read, sUl(msgId),
            static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  if (sl->choice != SipStartLineValue_mRequest_chosen) {
    BCM_LOG(L_MIN, kSrc, "<%s> This message(%lu) is not request(%u)", fn, sUl(msgId),
            static_cast<xui32>(sl->choice));
    return uFalse;
  }
  return uTrue;
}

// A From or To URI.
Boolean sGetFromTo(const char* fn, SipMsgId msgId, char* buff, xui32 buffLen, Boolean canonical,
                   Boolean isTo) {
  // A failed header read is logged with the id printed as %u; a failed encode is logged by
  // sEncode, and either gives uFalse.
  BCM_BEGIN(kSrc, fn);
  SipFromTo v;
  SipRtn rtn =
      sipMsgGetValue(msgId, isTo == uTrue ? sipMsgPDU_To : sipMsgPDU_From, &v, sizeof(v), 0);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> sipMsgGetValue(%u) %s header fail", fn, static_cast<unsigned>(msgId),
            isTo == uTrue ? "To" : "From");
    return uFalse;
  }
  if (sEncode(fn, v.mUri, buff, buffLen, canonical) != uTrue) return uFalse;
  BCM_LOG(L_DEB3, kSrc, "<%s> : %s(%s) from msgId(%lx)", fn, isTo == uTrue ? "ToURI" : "FromURI",
          buff, sUl(msgId));
  BCM_END(kSrc, fn);
  return uTrue;
}

}  // namespace

// Reads the request line, then encodes its URI into buff in the chosen form. A response or an
// encode that does not fit gives uFalse.
Boolean bcmSipMsgGetReqURI(SipMsgId msgId, char* buff, xui32 buffLen, Boolean canonical) {
  static const char* const kFn = "bcmSipMsgGetReqURI";
  BCM_BEGIN(kSrc, kFn);
  SipStartLineValue sl;
  // The read is named "GetValue" in this getter's failure line, and "sipMsgGetValue" in the
  // changer's.
  if (sRequestLine(kFn, "GetValue", msgId, &sl) != uTrue) return uFalse;
  if (sEncode(kFn, sl.u.mRequest.mUri, buff, buffLen, canonical) != uTrue) return uFalse;
  BCM_LOG(L_DEB3, kSrc, "<%s> : ReqURI(%s) from msgId(%lx)", kFn, buff, sUl(msgId));
  BCM_END(kSrc, kFn);
  return uTrue;
}

// The To header's URI, read through the shared From/To reader.
Boolean bcmSipMsgGetToURI(SipMsgId msgId, char* buff, xui32 buffLen, Boolean canonical) {
  return sGetFromTo("bcmSipMsgGetToURI", msgId, buff, buffLen, canonical, uTrue);
}

// The From header's URI, read through the same reader with isTo uFalse.
Boolean bcmSipMsgGetFromURI(SipMsgId msgId, char* buff, xui32 buffLen, Boolean canonical) {
  return sGetFromTo("bcmSipMsgGetFromURI", msgId, buff, buffLen, canonical, uFalse);
}

// The new URI is decoded first, so malformed text changes nothing. The raw start-line text is then
// rebuilt as method, blank, encoded URI and " SIP/2.0", and written back in place of the old line.
Boolean bcmSipMsgChgReqURI(SipMsgId msgId, const char* reqURI) {
  static const char* const kFn = "bcmSipMsgChgReqURI";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, reqURI, "reqURI") != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  SipStartLineValue sl;
  if (sRequestLine(kFn, "sipMsgGetValue", msgId, &sl) != uTrue) return uFalse;
  SipRtn rtn = sipRtn_OK;
  SipUri uri;
  // Decoding only checks and parses the text here; the message is not touched until
  // sipMsgChgHdrValue.
  rtn = sipMsgDecode2SipUri(reqURI, static_cast<xui32>(strlen(reqURI)), &uri);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Request-URI(%s) decode fail. err(%u:%s)", kFn, reqURI,
            static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  // The new line is written whole and replaces the old one in place: a
  // refused write leaves the old start line, and nothing of the old URI (its
  // "rn", say) rides along on the new one. The method is kept as written.
  SipMsgHdrValue old = {nullptr, 0};
  // The method is everything before the first blank of the raw line; for example, "INVITE sip:a@x
  // SIP/2.0" has its blank at offset 6.
  rtn = sipMsgGetHdrValue(msgId, kStartLine, &old, 0);
  const char* blank =
      rtn == sipRtn_OK ? static_cast<const char*>(memchr(old.mValue, ' ', old.mLength)) : nullptr;
  char line[kLineLen];
  xui32 used = 0;
  // m is the method's length, 6 for INVITE, and is 0 when no blank was found.
  int m = blank != nullptr ? static_cast<int>(blank - old.mValue) : 0;
  // The method and its blank must leave room in line. With m=6 the encoder writes from offset 7
  // into the remaining 4089 bytes.
  if (blank != nullptr && m + 1 < static_cast<int>(sizeof(line))) {
    memcpy(line, old.mValue, static_cast<size_t>(m));
    line[m] = ' ';
    rtn = sipMsgEncodeSipUri2ReqUri(&uri, line + m + 1, sizeof(line) - m - 1, &used);
  } else if (rtn == sipRtn_OK) {
    rtn = sipRtn_InvalidMsg;
  }
  int n = 0;
  if (rtn == sipRtn_OK) {
    // n counts method, blank and URI bytes; for example, a 12-byte URI after INVITE gives n=19,
    // and appending " SIP/2.0" (v=8) makes 27.
    n = m + 1 + static_cast<int>(used);
    int v = snprintf(line + n, sizeof(line) - n, " %s", kVersion);
    // A version that does not fit in full becomes BuffOverflow. The length handed on below is n
    // and does not count the terminator.
    rtn = v > 0 && n + v < static_cast<int>(sizeof(line)) ? sipRtn_OK : sipRtn_BuffOverflow;
    n += v;
  }
  if (rtn == sipRtn_OK) {
    SipMsgHdrValue text = {line, static_cast<xui32>(n)};
    rtn = sipMsgChgHdrValue(msgId, kStartLine, text, 0);
  }
  // Every failure after the decode ends here under one log text; only the logged error code tells
  // the steps apart.
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sipMsgChgValue(%lu) StartLine fail. err(%u:%s)", kFn, sUl(msgId),
            static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  BCM_LOG(L_DEB0, kSrc, "<%s> : msgId(%lx) Change Request-URI(%s) OK", kFn, sUl(msgId), reqURI);
  BCM_END(kSrc, kFn);
  return uTrue;
}

// Reads the whole From or To value, decodes the new URI over its mUri alone, and writes the value
// back, so every other field goes back as it was read.
Boolean bcmSipMsgChgFromToURI(SipMsgId msgId, const char* uri, Boolean isTo) {
  static const char* const kFn = "bcmSipMsgChgFromToURI";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, uri, "uri") != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  const char* name = isTo == uTrue ? "To" : "From";
  SipMsgPDU pdu = isTo == uTrue ? sipMsgPDU_To : sipMsgPDU_From;
  SipFromTo v;
  SipRtn rtn = sipMsgGetValue(msgId, pdu, &v, sizeof(v), 0);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> sipMsgGetValue(%lu) %s fail. err(%u:%s)", kFn, sUl(msgId), name,
            static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  // A failed decode returns before sipMsgChgValue, so the message keeps its old header even if v
  // was partly overwritten.
  rtn = sipMsgDecode2SipUri(uri, static_cast<xui32>(strlen(uri)), &v.mUri);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : %s(%s) decode fail. err(%u:%s)", kFn, name, uri,
            static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  rtn = sipMsgChgValue(msgId, pdu, &v, sizeof(v), 0);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sipMsgChgValue(%lu) %s fail. err(%u:%s)", kFn, sUl(msgId), name,
            static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  BCM_LOG(L_DEB0, kSrc, "<%s> : msgId(%lx) Change %s(%s) OK", kFn, sUl(msgId), name, uri);
  BCM_END(kSrc, kFn);
  return uTrue;
}

// Copies the top Via (index 0) sent-by host into mIP for IPv4 or IPv6, or into mDomain for a
// domain. The port is always copied, and any other host type still gives uTrue with only the port
// set.
Boolean bcmSipMsgGetViaDomain(SipMsgId msgId, T_domainAddr* pAddr) {
  static const char* const kFn = "bcmSipMsgGetViaDomain";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkNull(kSrc, pAddr, "pAddr") != uTrue) return uFalse;
  SipViaValue via;
  SipRtn rtn = sipMsgGetValue(msgId, sipMsgPDU_Via, &via, sizeof(via), 0);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> sipMsgGetValue(%lx) Get Top Via fail. err(%u:%s)", kFn, sUl(msgId),
            static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  const SipHost& h = via.mSentBy.mHost;
  // Bounded by the field size, so a host field without a terminator is read no further than the
  // field.
  const xui32 len = static_cast<xui32>(strnlen(h.mValue, sizeof(h.mValue)));
  // Cut to the field and terminated, the rest of the field left as it was.
  switch (h.mType) {
    case sipHostType_IPv4:
    case sipHostType_IPv6: bcmCopyText(pAddr->mIP, sizeof(pAddr->mIP), h.mValue, len); break;
    case sipHostType_Domain: bcmCopyText(pAddr->mDomain, sizeof(pAddr->mDomain), h.mValue, len); break;
    default: break;
  }
  pAddr->mPort = via.mSentBy.mPort;
  BCM_LOG(L_DEB3, kSrc, "<%s> : msgId(%lx) via domain(%.*s) via type(%d)", kFn, sUl(msgId), static_cast<int>(len),
          h.mValue, static_cast<int>(h.mType));
  BCM_END(kSrc, kFn);
  return uTrue;
}
