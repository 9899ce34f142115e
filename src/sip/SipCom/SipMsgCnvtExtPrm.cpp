// Lookup of a parameter by name in a decoded header value, for the
// parameters that no flat record carries: only the generic choices of each
// list are looked at (a tag, branch, realm, Event id or Reason cause is never
// found by name), names are compared whole and with case, and the first
// node that matches and whose value can be given wins. The value is given
// as a pointer into the tree and a length; nothing is copied.
#include <cstring>

#include "SipMsgCnvtLog.h"
#include "SipMsgCnvtValue.h"

namespace {

// Walks a list and gives each node to match; sipRtn_OK at the first match,
// sipRtn_NotExist at the end.
template <typename Node, typename Match>
SipRtn sWalkAll(const Node* head, Match&& match) {
  // Nodes are visited once each, in list order, until a null next; an empty list (null head) gives
  // sipRtn_NotExist without calling match at all.
  for (const Node* n = head; n != nullptr; n = n->next) {
    // match itself writes the outputs, so a node for which it returns uFalse leaves them as they
    // were and the walk goes on to the next node.
    if (match(n->value) == uTrue) return sipRtn_OK;
  }
  return sipRtn_NotExist;
}
// The same over the nodes whose choice is `choice`.
template <typename Node, typename Match>
SipRtn sWalk(const Node* head, xui16 choice, Match&& match) {
  // Wraps match so that nodes of any other choice count as no match; the union member that match
  // reads is only touched when the choice says it is the one set. Example: in a Via list, a node
  // whose choice is not mViaExt is passed over without its name being read.
  return sWalkAll(head, [&](const decltype(head->value)& v) {
    return v.choice == choice ? match(v) : uFalse;
  });
}

// A node with a null name never matches; otherwise the names must be equal byte for byte, so "Lr"
// does not find "lr".
inline bool sName(const char* name, const char* pname) {
  return name != nullptr && strcmp(name, pname) == 0;
}

// Both outputs are written together; a null pointer with length 0 is how a parameter that is
// present without a value is given.
inline void sPut(const char* v, xui32 len, const char** ppvalue, xui32* pvalLen) {
  *ppvalue = v;
  *pvalLen = len;
}

// The length comes from strlen, so the text must end with a NUL; a null text gives length 0.
inline void sPutText(const char* v, const char** ppvalue, xui32* pvalLen) {
  sPut(v, v != nullptr ? static_cast<xui32>(strlen(v)) : 0, ppvalue, pvalLen);
}

}  // namespace

// Returns uTrue when the name is pname and a value could be given or is absent, uFalse otherwise
// with the outputs untouched.
Boolean sipMsgGetFS_GenPrm(const FS_GenPrm* gen, const char* pname, const char** ppvalue,
                           xui32* pvalLen) {
  if (!sName(gen->mPrmName, pname)) return uFalse;
  // A name with no value, such as ";lr", still counts as found: the caller sees uTrue with a null
  // pointer and length 0.
  if (!(gen->bit_mask & FS_GenPrm_mPrmValue_present)) {
    sPut(nullptr, 0, ppvalue, pvalLen);
    return uTrue;
  }
  const FS_GenVal& v = gen->mPrmValue;
  switch (v.choice) {
    case FS_GenVal_mHostVal_chosen: {
      const FS_HostVal& h = v.u.mHostVal;
      // Only choices from mIpv4 up to mHostNameVal are accepted; anything outside is logged and
      // the node counts as no match, so the caller's walk goes on.
      if (h.choice < FS_HostVal_mIpv4_chosen || h.choice > FS_HostVal_mHostNameVal_chosen) {
        SIP_CNVT_MIN("sipMsgGetFS_GenPrm: invalid hostVal choice(%u)", h.choice);
        return uFalse;
      }
      // Any accepted choice other than mIpv4 and mIpv6literal reads mHostNameVal.
      const char* t = h.choice == FS_HostVal_mIpv4_chosen       ? h.u.mIpv4
                      : h.choice == FS_HostVal_mIpv6literal_chosen ? h.u.mIpv6literal
                                                                   : h.u.mHostNameVal;
      SIP_CNVT_DEB0("sipMsgGetFS_GenPrm : HostVal(%s)", t != nullptr ? t : "");
      sPutText(t, ppvalue, pvalLen);
      return uTrue;
    }
    case FS_GenVal_mQStr_chosen:
      // A quoted string is given with its stored length, not strlen, so it need not end with a
      // NUL; a length above FS_TSTR_MAX makes the node count as no match.
      if (v.u.mQStr.length > FS_TSTR_MAX) return uFalse;  // a damaged length
      sPut(reinterpret_cast<const char*>(v.u.mQStr.value), v.u.mQStr.length, ppvalue, pvalLen);
      return uTrue;
    case FS_GenVal_mToken_chosen:
      sPutText(v.u.mToken, ppvalue, pvalLen);
      return uTrue;
    default:
      SIP_CNVT_MIN("sipMsgGetFS_GenPrm : invalid GenVal choice(%u)", v.choice);
      return uFalse;
  }
}

// Same contract as the generic form, but an auth parameter has no absent-value case: only a token
// or a quoted string is given, and any other choice is logged and counts as no match.
Boolean sipMsgGetFS_AuthPrm(const FS_AuthPrm* gen, const char* pname, const char** ppvalue,
                            xui32* pvalLen) {
  if (!sName(gen->mName, pname)) return uFalse;
  if (gen->choice == FS_AuthPrm_mValueToken_chosen) {
    sPutText(gen->u.mValueToken, ppvalue, pvalLen);
    return uTrue;
  }
  // A quoted value whose length is above FS_TSTR_MAX falls through to the log line as well.
  if (gen->choice == FS_AuthPrm_mValueQStr_chosen && gen->u.mValueQStr.length <= FS_TSTR_MAX) {
    sPut(reinterpret_cast<const char*>(gen->u.mValueQStr.value), gen->u.mValueQStr.length, ppvalue,
         pvalLen);
    return uTrue;
  }
  SIP_CNVT_MIN("sipMsgGetFS_AuthPrm : invalid GenVal choice(%u)", gen->choice);
  return uFalse;
}

// Reads a URI parameter; as in the generic form, a missing value gives uTrue with a null pointer
// and length 0.
Boolean sipMsgGetFS_OtherPrm(const FS_OtherPrm* other, const char* pname, const char** ppvalue,
                             xui32* pvalLen) {
  if (!sName(other->mPname, pname)) return uFalse;
  if (other->bit_mask & FS_OtherPrm_mPvalue_present) {
    SIP_CNVT_DEB0("sipMsgGetFS_OtherPrm: value(%s)", other->mPvalue);
    sPutText(other->mPvalue, ppvalue, pvalLen);
  } else {
    sPut(nullptr, 0, ppvalue, pvalLen);
  }
  return uTrue;
}

// Picks the parameter list of the header kind pdu and walks it: sipRtn_OK with the value set on
// the first hit, sipRtn_NotExist when the list is absent or nothing matches, sipRtn_InvalParam for
// a kind handled nowhere here. decMsg must point to the tree of that kind.
SipRtn sipMsgGetFS_ExtParm(xui32 pdu, const void* decMsg, const char* pname, const char** pvalue,
                           xui32* pvalLen) {
  // The two lambdas bind pname and the outputs once, so each case below only says which union
  // member holds the parameter.
  auto gen = [&](const FS_GenPrm& g) { return sipMsgGetFS_GenPrm(&g, pname, pvalue, pvalLen); };
  auto auth = [&](const FS_AuthPrm& a) { return sipMsgGetFS_AuthPrm(&a, pname, pvalue, pvalLen); };
  switch (pdu) {
    case FS_FromTo_PDU: {
      const FS_FromTo* v = static_cast<const FS_FromTo*>(decMsg);
      if (!(v->bit_mask & FS_FromTo_mFromToPrmList_present)) return sipRtn_NotExist;
      return sWalk(v->mFromToPrmList, FS_FromToPrm_mExt_chosen,
                   [&](const FS_FromToPrm& p) { return gen(p.u.mExt); });
    }
    case FS_ViaValue_PDU: {
      const FS_ViaValue* v = static_cast<const FS_ViaValue*>(decMsg);
      if (!(v->bit_mask & FS_ViaValue_mViaPrmsList_present)) return sipRtn_NotExist;
      return sWalk(v->mViaPrmsList, FS_ViaPrms_mViaExt_chosen,
                   [&](const FS_ViaPrms& p) { return gen(p.u.mViaExt); });
    }
    case FS_ContactValue_PDU: {
      const FS_ContactValue* v = static_cast<const FS_ContactValue*>(decMsg);
      // A Contact of "*" has no address and so no parameters to search.
      if (v->choice != FS_ContactValue_mContactAddr_chosen) {
        SIP_CNVT_DEB0("sipMsgGetFS_ExtParm : Contact value is STAR");
        return sipRtn_NotExist;
      }
      const FS_ContactAddr& a = v->u.mContactAddr;
      if (!(a.bit_mask & FS_ContactAddr_mPrmsList_present)) return sipRtn_NotExist;
      return sWalk(a.mPrmsList, FS_ContactPrms_mGenPrm_chosen,
                   [&](const FS_ContactPrms& p) { return gen(p.u.mGenPrm); });
    }
    case FS_RouteValue_PDU:
    case FS_RecRouteValue_PDU: {
      // The two records have the same members.
      static_assert(sizeof(FS_RouteValue) == sizeof(FS_RecRouteValue) &&
                        offsetof(FS_RouteValue, mPrmList) == offsetof(FS_RecRouteValue, mPrmList),
                    "Route and Record-Route values share one layout");
      const FS_RouteValue* v = static_cast<const FS_RouteValue*>(decMsg);
      if (!(v->bit_mask & FS_RouteValue_mPrmList_present)) return sipRtn_NotExist;
      // Every Route node is a generic parameter, so no choice filter is needed and each node is
      // compared.
      return sWalkAll(v->mPrmList, gen);
    }
    // For the digest kinds decMsg points to the list head itself, so it is dereferenced to get the
    // first node.
    case FS_DigestChallenge_PDU:
      return sWalk(*static_cast<const FS_DigestChallenge*>(decMsg), FS_DigCln_mAuthPrm_chosen,
                   [&](const FS_DigCln& c) { return auth(c.u.mAuthPrm); });
    case FS_DigestCredential_PDU:
      return sWalk(*static_cast<const FS_DigestCredential*>(decMsg), FS_DigResp_mAuthPrm_chosen,
                   [&](const FS_DigResp& c) { return auth(c.u.mAuthPrm); });
    case FS_StartLineValue_PDU: {
      const FS_StartLineValue* v = static_cast<const FS_StartLineValue*>(decMsg);
      // Only a request line carries a URI; a status line gives sipRtn_NotExist.
      if (v->choice != FS_StartLineValue_mReqLine_chosen) return sipRtn_NotExist;
      const FS_AddrSpec& a = v->u.mReqLine.mAddrSpec;
      if (a.choice != 1) return sipRtn_NotExist;  // not a SIP URI
      const FS_SipUri& u = a.u.mKnown;
      if (!(u.bit_mask & FS_SipUri_mUriPrms_present)) return sipRtn_NotExist;
      // URI parameters go through the other-parameter form, so a parameter present without a value
      // is found with a null value and length 0.
      return sWalk(u.mUriPrms, FS_UriPrm_mOtherPrm_chosen, [&](const FS_UriPrm& p) {
        return sipMsgGetFS_OtherPrm(&p.u.mOtherPrm, pname, pvalue, pvalLen);
      });
    }
    case FS_ContTypeValue_PDU: {
      const FS_ContTypeValue* v = static_cast<const FS_ContTypeValue*>(decMsg);
      if (!(v->bit_mask & FS_ContTypeValue_mPrmList_present)) return sipRtn_NotExist;
      // Content-Type parameters are read with the auth form, so each needs a token or quoted value
      // to be found.
      return sWalkAll(v->mPrmList, auth);
    }
    case FS_EventValue_PDU: {
      const FS_EventValue* v = static_cast<const FS_EventValue*>(decMsg);
      if (!(v->bit_mask & FS_EventValue_mEventParamList_present)) return sipRtn_NotExist;
      return sWalk(v->mEventParamList, FS_EventParam_mGenPrm_chosen,
                   [&](const FS_EventParam& p) { return gen(p.u.mGenPrm); });
    }
    case FS_SubStateValue_PDU: {
      const FS_SubStateValue* v = static_cast<const FS_SubStateValue*>(decMsg);
      if (!(v->bit_mask & FS_SubStateValue_mSubStatePrmList_present)) return sipRtn_NotExist;
      return sWalk(v->mSubStatePrmList, FS_SubStatePrm_mGenPrm_chosen,
                   [&](const FS_SubStatePrm& p) { return gen(p.u.mGenPrm); });
    }
    case FS_ReasonValue_PDU: {
      const FS_ReasonValue* v = static_cast<const FS_ReasonValue*>(decMsg);
      if (!(v->bit_mask & FS_ReasonValue_mReasonPrmList_present)) return sipRtn_NotExist;
      return sWalk(v->mReasonPrmList, FS_ReasonPrm_mGenPrm_chosen,
                   [&](const FS_ReasonPrm& p) { return gen(p.u.mGenPrm); });
    }
    // Any kind not listed above, such as CSeq or RAck, ends here; sipRtn_InvalParam tells a wrong
    // kind apart from a missing parameter.
    default:
      SIP_CNVT_MIN("sipMsgGetFS_ExtParm : invalid pdu(%u)", pdu);
      return sipRtn_InvalParam;
  }
}
