// Per-kind table of the conversion dispatch: one row per SipMsgPDU with the
// size of the top tree node and the conversions in both directions.
#include "SipMsgCnvtKinds.h"

#include "SipMsgCnvtLog.h"
#include "SipMsgCnvtValue.h"

namespace {

// Both conversions take untyped pointers so that every kind fits one row type; the adapters below
// put the types back.
typedef SipRtn (*ToFlatFn)(void* fsValue, void* sipValue);
typedef SipRtn (*ToTreeFn)(const void* value, char* slist, void* fsValue);

// A row with mTreeSize 0 and null functions marks a kind that has no tree.
struct KindRow {
  xui32 mTreeSize;
  ToFlatFn mToFlat;
  ToTreeFn mToTree;
};

// Adapters from the untyped row to a typed conversion.
template <typename Tree, typename Rec, SipRtn (*Fn)(const Tree*, Rec*)>
SipRtn sToFlat(void* fsValue, void* sipValue) {
  // Precondition: fsValue and sipValue must point to the Tree and Rec types of the row's kind; the
  // static_cast does not check this.
  return Fn(static_cast<const Tree*>(fsValue), static_cast<Rec*>(sipValue));
}
template <typename Rec, typename Tree, SipRtn (*Fn)(const Rec*, char*, Tree*)>
SipRtn sToTree(const void* value, char* slist, void* fsValue) {
  // Fn is a template argument, so each row gets its own adapter with the typed call fixed at
  // compile time; slist is passed through untouched for the conversion's own allocations.
  return Fn(static_cast<const Rec*>(value), slist, static_cast<Tree*>(fsValue));
}

// Rows are indexed by the SipMsgPDU value, so their order must follow the enum. The array is sized
// sipMsgPDU_Max, and any row left out is zero-filled, giving size 0 and null functions, which the
// dispatchers report as not supported. To and From share the same functions, as do the two
// authenticate kinds and the two authorization kinds, and the last row reuses Event's.
const KindRow kRows[sipMsgPDU_Max] = {
    {0, nullptr, nullptr},                          // 0: no kind
    {sizeof(FS_StartLineValue), sToFlat<FS_StartLineValue, SipStartLineValue, sipMsgFS_StartLineValue2SipStartLineValue>,
     sToTree<SipStartLineValue, FS_StartLineValue, sipMsgSipStartLineValue2FS_StartLineValue>},  // StartLine
    {sizeof(FS_FromTo), sToFlat<FS_FromTo, SipFromTo, sipMsgFS_FromTo2SipFromTo>,
     sToTree<SipFromTo, FS_FromTo, sipMsgSipFromTo2FS_FromTo>},  // To
    {sizeof(FS_FromTo), sToFlat<FS_FromTo, SipFromTo, sipMsgFS_FromTo2SipFromTo>,
     sToTree<SipFromTo, FS_FromTo, sipMsgSipFromTo2FS_FromTo>},  // From
    {sizeof(FS_ViaValue), sToFlat<FS_ViaValue, SipViaValue, sipMsgFS_ViaValue2SipViaValue>,
     sToTree<SipViaValue, FS_ViaValue, sipMsgSipViaValue2FS_ViaValue>},  // Via
    {sizeof(FS_CSeqValue), sToFlat<FS_CSeqValue, SipCSeqValue, sipMsgFS_CSeqValue2SipCSeqValue>,
     sToTree<SipCSeqValue, FS_CSeqValue, sipMsgSipCSeqValue2FS_CSeqValue>},  // CSeq
    {0, nullptr, nullptr},                                               // CallId: raw text
    {sizeof(FS_ContactValue),
     sToFlat<FS_ContactValue, SipContactValue, sipMsgFS_ContactValue2SipContactValue>,
     sToTree<SipContactValue, FS_ContactValue, sipMsgSipContactValue2FS_ContactValue>},
    {sizeof(FS_RouteValue), sToFlat<FS_RouteValue, SipUri, sipMsgFS_RouteValue2SipRouteValue>,
     sToTree<SipUri, FS_RouteValue, sipMsgSipRouteValue2FS_RouteValue>},  // Route
    {sizeof(FS_RecRouteValue),
     sToFlat<FS_RecRouteValue, SipUri, sipMsgFS_RecRouteValue2SipRecRouteValue>,
     sToTree<SipUri, FS_RecRouteValue, sipMsgSipRecRouteValue2FS_RecRouteValue>},
    {sizeof(FS_DigestChallenge), sToFlat<FS_DigestChallenge, SipDigestChallenge, sipMsgFS_DigestChallenge2SipDigestChallenge>,
     sToTree<SipDigestChallenge, FS_DigestChallenge, sipMsgSipDigestChallenge2FS_DigestChallenge>},  // WwwAuthenticate
    {sizeof(FS_DigestChallenge), sToFlat<FS_DigestChallenge, SipDigestChallenge, sipMsgFS_DigestChallenge2SipDigestChallenge>,
     sToTree<SipDigestChallenge, FS_DigestChallenge, sipMsgSipDigestChallenge2FS_DigestChallenge>},  // ProxyAuthenticate
    {sizeof(FS_DigestCredential), sToFlat<FS_DigestCredential, SipDigestCredential, sipMsgFS_DigestCredential2SipDigestCredential>,
     sToTree<SipDigestCredential, FS_DigestCredential, sipMsgSipDigestCredential2FS_DigestCredential>},  // Authorization
    {sizeof(FS_DigestCredential), sToFlat<FS_DigestCredential, SipDigestCredential, sipMsgFS_DigestCredential2SipDigestCredential>,
     sToTree<SipDigestCredential, FS_DigestCredential, sipMsgSipDigestCredential2FS_DigestCredential>},  // ProxyAuthorization
    {0, nullptr, nullptr},                            // Expires: raw text
    {0, nullptr, nullptr},                            // ContLength: raw text
    {sizeof(FS_ContTypeValue), sToFlat<FS_ContTypeValue, SipContTypeValue, sipMsgFS_ContTypeValue2SipContTypeValue>,
     sToTree<SipContTypeValue, FS_ContTypeValue, sipMsgSipContTypeValue2FS_ContTypeValue>},  // ContType
    {sizeof(FS_RAckValue), sToFlat<FS_RAckValue, SipRAckValue, sipMsgFS_RAckValue2SipRAckValue>,
     sToTree<SipRAckValue, FS_RAckValue, sipMsgSipRAckValue2FS_RAckValue>},  // RAck
    {sizeof(FS_EventValue), sToFlat<FS_EventValue, SipEventValue, sipMsgFS_EventValue2SipEventValue>,
     sToTree<SipEventValue, FS_EventValue, sipMsgSipEventValue2FS_EventValue>},  // Event
    {sizeof(FS_SubStateValue), sToFlat<FS_SubStateValue, SipSubStateValue, sipMsgFS_SubStateValue2SipSubStateValue>,
     sToTree<SipSubStateValue, FS_SubStateValue, sipMsgSipSubStateValue2FS_SubStateValue>},  // SubState
    {sizeof(FS_DateValue), sToFlat<FS_DateValue, SipDateValue, sipMsgFS_DateValue2SipDateValue>,
     sToTree<SipDateValue, FS_DateValue, sipMsgSipDateValue2FS_DateValue>},  // Date
    {sizeof(FS_ReasonValue), sToFlat<FS_ReasonValue, SipReasonValue, sipMsgFS_ReasonValue2SipReasonValue>,
     sToTree<SipReasonValue, FS_ReasonValue, sipMsgSipReasonValue2FS_ReasonValue>},  // Reason
    {sizeof(FS_EventValue), sToFlat<FS_EventValue, SipEventValue, sipMsgFS_EventValue2SipEventValue>,
     sToTree<SipEventValue, FS_EventValue, sipMsgSipEventValue2FS_EventValue>},  // event: as Event
};

// Gives null for any value below sipMsgPDU_StartLine or at or above sipMsgPDU_Max, so an
// out-of-range pdu never indexes outside the table.
const KindRow* sRow(SipMsgPDU pdu) {
  return (pdu >= sipMsgPDU_StartLine && pdu < sipMsgPDU_Max) ? &kRows[pdu] : nullptr;
}

// fn is the public entry name to put in the log line, not this function's own name.
SipRtn sNotLinked(const char* fn, SipMsgPDU pdu) {
  SIP_CNVT_MIN("%s : pdu(%s) has no conversion", fn, STR_SipMsgPDU(pdu));
  return sipRtn_NotSupport;
}

}  // namespace

// Example: the Call-ID row has size 0, so the caller gets 0 and no tree is made for that kind.
xui32 sipMsgCnvtKindTreeSize(SipMsgPDU pdu) {
  const KindRow* r = sRow(pdu);
  return r == nullptr ? 0 : r->mTreeSize;
}

// An out-of-range pdu and a row with no function both end in sipRtn_NotSupport rather than
// sipRtn_InvalParam.
SipRtn sipMsgCnvtKindToFlat(SipMsgPDU pdu, void* fsValue, void* sipValue) {
  const KindRow* r = sRow(pdu);
  if (r == nullptr || r->mToFlat == nullptr) return sNotLinked("sipMsgFS_Value2SipValue", pdu);
  return r->mToFlat(fsValue, sipValue);
}

// The same dispatch in the other direction; the row function fills fsValue and may take space from
// slist, as the line conversions do through sipMsgCnvtAlloc.
SipRtn sipMsgCnvtKindToTree(SipMsgPDU pdu, const void* value, char* slist, void* fsValue) {
  const KindRow* r = sRow(pdu);
  if (r == nullptr || r->mToTree == nullptr) return sNotLinked("sipMsgSipValue2FS_Value", pdu);
  return r->mToTree(value, slist, fsValue);
}
