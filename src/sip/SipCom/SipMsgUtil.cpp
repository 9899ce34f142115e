// Record check, response classes and enumerator names of the message model's
// flat types.
#include <cstdio>

#include "SipMsgTypes.h"

namespace {

const char* const kSrc = "SipMsgUtil";

// Record size and enumerator name of each kind, indexed by the kind.
struct KindRow {
  xui32 mSize;
  const char* mName;
};
// Indexed directly by the kind value, so row order must follow SipMsgPDU exactly and row 0 stays
// blank because kinds start at 1. Both authenticate kinds share SipDigestChallenge, both
// authorization kinds share SipDigestCredential, and Event and event both use SipEventValue.
const KindRow kKinds[sipMsgPDU_Max] = {
    {0, nullptr},
    {sizeof(SipStartLineValue), "sipMsgPDU_StartLine"},
    {sizeof(SipToValue), "sipMsgPDU_To"},
    {sizeof(SipFromValue), "sipMsgPDU_From"},
    {sizeof(SipViaValue), "sipMsgPDU_Via"},
    {sizeof(SipCSeqValue), "sipMsgPDU_CSeq"},
    {sizeof(SipCallIdValue), "sipMsgPDU_CallId"},
    {sizeof(SipContactValue), "sipMsgPDU_Contact"},
    {sizeof(SipRouteValue), "sipMsgPDU_Route"},
    {sizeof(SipRecRouteValue), "sipMsgPDU_RecRoute"},
    {sizeof(SipDigestChallenge), "sipMsgPDU_WwwAuthenticate"},
    {sizeof(SipDigestChallenge), "sipMsgPDU_ProxyAuthenticate"},
    {sizeof(SipDigestCredential), "sipMsgPDU_Authorization"},
    {sizeof(SipDigestCredential), "sipMsgPDU_ProxyAuthorization"},
    {sizeof(SipExpiresValue), "sipMsgPDU_Expires"},
    {sizeof(SipContLengthValue), "sipMsgPDU_ContLength"},
    {sizeof(SipContTypeValue), "sipMsgPDU_ContType"},
    {sizeof(SipRAckValue), "sipMsgPDU_RAck"},
    {sizeof(SipEventValue), "sipMsgPDU_Event"},
    {sizeof(SipSubStateValue), "sipMsgPDU_SubState"},
    {sizeof(SipDateValue), "sipMsgPDU_Date"},
    {sizeof(SipReasonValue), "sipMsgPDU_Reason"},
    {sizeof(SipEventValue), "sipMsgPDU_event"},
};

// Accepts 1 to 22 only; sipMsgPDU_Max and any value cast from a larger integer fall outside and
// are never used as an index.
bool sIsKind(SipMsgPDU pdu) { return pdu >= sipMsgPDU_StartLine && pdu < sipMsgPDU_Max; }

// The buffer is large enough for any 32-bit value: "unknown[4294967295]" is 19 characters plus the
// NUL.
const char* sUnknown(char (&buf)[32], xui32 v) {
  snprintf(buf, sizeof(buf), "unknown[%u]", v);
  return buf;
}

}  // namespace

// For example, sipMsgPDU_Via gives 348 and sipMsgPDU_Max gives 0.
xui32 sipMsgUtilValueSize(SipMsgPDU pdu) { return sIsKind(pdu) ? kKinds[pdu].mSize : 0; }

SipRtn sipMsgUtilCheckValue(SipMsgPDU pdu, const void* value, xui32 valLen) {
  if (value == nullptr) {
    ULOG(L_MIN, APP, kSrc, "%s : Invalid input. %s is zero.", "sipMsgUtilCheckValue", "value");
    return sipRtn_InvalParam;
  }
  if (!sIsKind(pdu)) {
    ULOG(L_MIN, APP, kSrc, "sipMsgUtilCheckValue() unknown pdu(%u)", static_cast<xui32>(pdu));
    return sipRtn_InternalErr;
  }
  // Exact size match: passing a SipUri (748 bytes) for sipMsgPDU_To, whose record is 816 bytes,
  // fails here.
  if (valLen != kKinds[pdu].mSize) {
    ULOG(L_MIN, APP, kSrc, "sipMsgUtilCheckValue() : invalid valLen(%u) != len(%u). pdu(%s)",
         valLen, kKinds[pdu].mSize, kKinds[pdu].mName);
    return sipRtn_BadArg;
  }
  return sipRtn_OK;
}

SipRtn sipMsgUtilRspCode2RspCls(xui16 rspCode, SipRspCls* rspCls) {
  if (rspCls == nullptr) {
    ULOG(L_MIN, APP, kSrc, "%s : Invalid input. %s is zero.", "sipMsgUtilRspCode2RspCls", "rspCls");
    return sipRtn_InvalParam;
  }
  // Integer division picks the class: 486 / 100 = 4 gives sipRspCls_4xx, and 99 or 700 is refused
  // before the division.
  if (rspCode < 100 || rspCode > 699) {
    ULOG(L_MIN, APP, kSrc, "sipMsgUtilRspCode2RspCls : invalid response code(%u)",
         static_cast<xui32>(rspCode));
    return sipRtn_BadArg;
  }
  *rspCls = static_cast<SipRspCls>(rspCode / 100);
  return sipRtn_OK;
}

const char* STR_SipHostType(SipHostType type) {
  static char sBuf[32];
  switch (type) {
    case sipHostType_unspec:
      return "sipHostType_unspec";
    case sipHostType_IPv4:
      return "sipHostType_IPv4";
    case sipHostType_IPv6:
      return "sipHostType_IPv6";
    case sipHostType_Domain:
      return "sipHostType_Domain";
  }
  // The switch has no default, so any value outside the four enumerators reaches this line and is
  // printed into sBuf.
  return sUnknown(sBuf, static_cast<xui32>(type));
}

const char* STR_SipMsgPDU(SipMsgPDU pdu) {
  static char sBuf[32];
  // Known kinds return the table's string literal; sBuf is written only for unknown values.
  if (sIsKind(pdu)) return kKinds[pdu].mName;
  return sUnknown(sBuf, static_cast<xui32>(pdu));
}
