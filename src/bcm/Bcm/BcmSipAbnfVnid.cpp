// PDU 0 of the IMS header grammar: the P-Visited-Network-ID value, a comma
// list of network specs (a token or a quoted string, each with optional
// generic parameters).
#include "BcmSipAbnfRule.h"

namespace {

const char* const kPdu = "PVisitNetIDValue";
const char* const kSpec = "VNetworkSpec";

}  // namespace

// The mask and list are cleared first, so a spec that fails leaves no stale parameter list.
xui16 _xdBcmSipAbnf_BCM_VNetworkSpec(ApGlb* g, BCM_VNetworkSpec* v) {
  return apGenRule(g, [&]() -> xui16 {
    v->bit_mask = 0;
    v->mGenParmList = nullptr;
    int c = apGenPeek(g);
    // The c >= 0 test keeps the end of input (negative peek) from indexing the token table. A
    // token start character chooses a token, '"' chooses a quoted string, and anything else fails
    // the spec.
    if (c >= 0 && _tokBcmSipAbnf_Token_P_1.m[c] != 0) {
      if (bcmAbnfToken(g, &v->u.mToken) != 0) return 1;
      v->choice = BCM_VNetworkSpec_mToken_chosen;
    } else if (c == '"') {
      if (bcmAbnfQStr(g, &v->u.mQStr) != 0) return 1;
      v->choice = BCM_VNetworkSpec_mQStr_chosen;
    } else {
      return 1;
    }
    BCM_GenParmList_** tail = &v->mGenParmList;
    // The mGenParmList bit is set only when at least one generic parameter was appended.
    if (apGenRepeatAll(g, [&] { return _xdBcmSipAbnf_BCM_GenParmList_P_2(g, tail); }) > 0) {
      v->bit_mask |= BCM_VNetworkSpec_mGenParmList_present;
    }
    return 0;
  });
}

xui16 _xdpBcmSipAbnf_BCM_PVisitNetIDValue(ApGlb* g) {
  return bcmAbnfListPdu<BCM_PVisitNetIDValue_>(
      g, [&] { return bcmAbnfComma(g); },
      [&](BCM_VNetworkSpec* v) { return _xdBcmSipAbnf_BCM_VNetworkSpec(g, v); });
}

// ---------------------------------------------------------------------------
// Encoding.

namespace {

xui16 sEncSpec(ApGlb* g, const BCM_VNetworkSpec& v) {
  // The choice selects the token writer or the quoted-string writer. Generic parameters follow
  // only when that write succeeded.
  xui16 rc = apGenChoicePick(
      g, v.choice, kSpec, [&] { return apGenEncStr(g, v.u.mToken); },
      [&] { return bcmAbnfEncQStr(g, v.u.mQStr); });
  if (rc == 0 && (v.bit_mask & BCM_VNetworkSpec_mGenParmList_present) != 0) {
    rc = bcmAbnfEncGenParmList(g, v.mGenParmList);
  }
  return rc != 0 ? apGenFail(g, kSpec) : 0;
}

xui16 sTrcSpec(ApGlb* g, const BCM_VNetworkSpec& v, xui16 indent) {
  xui16 rc = apGenChoicePick(
      g, v.choice, kSpec, [&] { return apGenTrcText(g, indent, "mToken", v.u.mToken); },
      [&] { return bcmAbnfTrcQStr(g, indent, "mQStr", v.u.mQStr); });
  if (rc == 0 && (v.bit_mask & BCM_VNetworkSpec_mGenParmList_present) != 0) {
    // The printer checks for a null list itself before walking it.
    if (v.mGenParmList == nullptr) {
      bcmAbnfNullErr(g, "genParmList");
      rc = apGenFail(g, "GenParmList");
    } else {
      rc = apGenTrcList(g, indent, "mGenParmList", v.mGenParmList, "genParmList", "GenParmList",
                        [&](const BCM_GenParmList_* n, xui16 in) -> xui16 {
                          return bcmAbnfTrcBlock(g, in, "mGenPrm", nullptr, [&](xui16 pin) {
                            return _xtBcmSipAbnf_BCM_GenPrm(g, &n->value, pin);
                          });
                        });
    }
  }
  // Any failure in the name or the parameters adds kSpec to the failure report.
  return rc != 0 ? apGenFail(g, kSpec) : 0;
}

}  // namespace

xui16 _xepBcmSipAbnf_BCM_PVisitNetIDValue(ApGlb* g) {
  return bcmAbnfEncListPdu<BCM_PVisitNetIDValue_>(
      g, "pVisitNetIDValue", kPdu, bcmCut_Comma,
      [&](const BCM_VNetworkSpec& v) { return sEncSpec(g, v); });
}

xui16 _xtpBcmSipAbnf_BCM_PVisitNetIDValue(ApGlb* g) {
  return bcmAbnfTrcListPdu<BCM_PVisitNetIDValue_>(
      g, "pVisitNetIDValue", kPdu, [&](const BCM_VNetworkSpec& v, xui16 in) {
        return bcmAbnfTrcBlock(g, in, "mVNetworkSpec", nullptr,
                               [&](xui16 sin) { return sTrcSpec(g, v, sin); });
      });
}
