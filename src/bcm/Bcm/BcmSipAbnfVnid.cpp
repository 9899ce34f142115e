// PDU 0 of the IMS header grammar: the P-Visited-Network-ID value, a comma
// list of network specs (a token or a quoted string, each with optional
// generic parameters).
#include "BcmSipAbnfRule.h"

namespace {

const char* const kPdu = "PVisitNetIDValue";
const char* const kSpec = "VNetworkSpec";

}  // namespace

xui16 _xdBcmSipAbnf_BCM_VNetworkSpec(ApGlb* g, BCM_VNetworkSpec* v) {
  return apGenRule(g, [&]() -> xui16 {
    v->bit_mask = 0;
    v->mGenParmList = nullptr;
    int c = apGenPeek(g);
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
    if (apGenRepeatAll(g, [&] { return _xdBcmSipAbnf_BCM_GenParmList_P_2(g, tail); }) > 0) {
      v->bit_mask |= BCM_VNetworkSpec_mGenParmList_present;
    }
    return 0;
  });
}

xui16 _xdBcmSipAbnf_BCM_PVisitNetIDValue_P_2(ApGlb* g, BCM_PVisitNetIDValue_**& tail) {
  return bcmAbnfListAddAfter(
      g, tail, [&] { return bcmAbnfComma(g); },
      [&](BCM_VNetworkSpec* v) { return _xdBcmSipAbnf_BCM_VNetworkSpec(g, v); });
}

xui16 _xdpBcmSipAbnf_BCM_PVisitNetIDValue(ApGlb* g) {
  auto** head = reinterpret_cast<BCM_PVisitNetIDValue_**>(g->mDecMsg);
  *head = nullptr;
  uint8_t* start = g->mInPtr;
  BCM_PVisitNetIDValue_** tail = head;
  if (bcmAbnfListAdd(g, tail, [&](BCM_VNetworkSpec* v) {
        return _xdBcmSipAbnf_BCM_VNetworkSpec(g, v);
      }) != 0) {
    g->mInPtr = start;
    return 1;
  }
  apGenRepeatAll(g, [&] { return _xdBcmSipAbnf_BCM_PVisitNetIDValue_P_2(g, tail); });
  return bcmAbnfPduEnd(g, start);
}

// ---------------------------------------------------------------------------
// Encoding.

namespace {

xui16 sEncSpec(ApGlb* g, const BCM_VNetworkSpec& v) {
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
  return rc != 0 ? apGenFail(g, kSpec) : 0;
}

}  // namespace

xui16 _xepBcmSipAbnf_BCM_PVisitNetIDValue(ApGlb* g) {
  const auto* first = reinterpret_cast<const BCM_PVisitNetIDValue_*>(g->mInMsg);
  if (first == nullptr) {
    bcmAbnfNullErr(g, "pVisitNetIDValue");
    return apGenFail(g, kPdu);
  }
  for (const BCM_PVisitNetIDValue_* n = first; n != nullptr; n = n->next) {
    if ((n != first && bcmCut(g, bcmCut_Comma) != 0) || sEncSpec(g, n->value) != 0) {
      return apGenFail(g, kPdu);
    }
  }
  return apGenEncEnd(g) != 0 ? apGenFail(g, kPdu) : 0;
}

xui16 _xtpBcmSipAbnf_BCM_PVisitNetIDValue(ApGlb* g) {
  const auto* first = reinterpret_cast<const BCM_PVisitNetIDValue_*>(g->mInMsg);
  if (first == nullptr) {
    bcmAbnfNullErr(g, "pVisitNetIDValue");
    return apGenFail(g, kPdu);
  }
  if (apGenTrcHead(g, uTrue, kPdu) != 0) return apGenFail(g, kPdu);
  for (const BCM_PVisitNetIDValue_* n = first; n != nullptr; n = n->next) {
    if (bcmAbnfTrcBlock(g, 2, "mVNetworkSpec", nullptr,
                        [&](xui16 in) { return sTrcSpec(g, n->value, in); }) != 0) {
      return apGenFail(g, kPdu);
    }
  }
  return apGenTrcEnd(g) != 0 ? apGenFail(g, kPdu) : 0;
}
