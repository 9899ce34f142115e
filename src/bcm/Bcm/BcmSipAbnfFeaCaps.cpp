// PDU 6 of the IMS header grammar: the Feature-Caps value, "*" and ";"
// indicators named "+g.3gpp." loopback, trf, home-visited or icsi-ref, each
// with a generic value. An indicator of another name, or one without "="
// and value, ends the list before its ";", so such a value does not decode.
#include "BcmSipAbnfRule.h"

namespace {

// Names that failures append to mErrMsg, innermost first: a failing parameter leaves its indicator
// name, then kPrm, then kList and kPdu from the PDU entries.
const char* const kPdu = "TFeatureCapsValue";
const char* const kList = "TFeaCapsPrmList";
const char* const kPrm = "TFeaCapsPrm";

// One indicator: the name followed by LWS "=" LWS, then a generic value; a missing name or "="
// fails before any value is read.
xui16 sIndicator(ApGlb* g, const char* name, BCM_GenVal* v) {
  return apGenRule(g, [&]() -> xui16 {
    if (bcmAbnfNameEq(g, name) != 0) return 1;
    return bcmAbnfGenVal(g, v);
  });
}

// Encoder and printer data for one choice, indexed by choice - 1: the literal written before the
// value, the rule name added on a failure, and the label of the printed block.
struct Indicator {
  BcmCut mCut;
  const char* mRule;   // trail name
  const char* mLabel;  // printed block
};
// The order must follow choices 1 to 4 (loopback, trf, home-visited, icsi-ref). Choice 3, for
// example, writes bcmCut_HomeVisitedEq and prints a "mvisited {" block.
const Indicator kIndicators[] = {
    {bcmCut_LoopbackEq, "loopback", "mloopback"},
    {bcmCut_TrfEq, "trf", "mtrf"},
    {bcmCut_HomeVisitedEq, "visited", "mvisited"},
    {bcmCut_IcsiRefEq, "icsi", "micsi"},
};

// The value of an indicator: every choice is a generic value in the union.
const BCM_GenVal& sValue(const BCM_TFeaCapsPrm& v) { return v.u.mloopback; }

}  // namespace

// ---------------------------------------------------------------------------
// Decoding.

xui16 _xdBcmSipAbnf_BCM_visited(ApGlb* g, BCM_visited* v) {
  return sIndicator(g, "+g.3gpp.home-visited", v);
}

xui16 _xdBcmSipAbnf_BCM_TFeaCapsPrm_1(ApGlb* g, BCM_TFeaCapsPrm* v) {
  // apGenChoice tries the three names in order and is given &v->choice; icsi-ref, the fourth
  // alternative, is tried by the caller.
  return apGenChoice(
      g, &v->choice, [&] { return sIndicator(g, "+g.3gpp.loopback", &v->u.mloopback); },
      [&] { return sIndicator(g, "+g.3gpp.trf", &v->u.mtrf); },
      [&] { return _xdBcmSipAbnf_BCM_visited(g, &v->u.mvisited); });
}

xui16 _xdBcmSipAbnf_BCM_TFeaCapsPrm(ApGlb* g, BCM_TFeaCapsPrm* v) {
  if (_xdBcmSipAbnf_BCM_TFeaCapsPrm_1(g, v) == 0) return 0;
  // icsi-ref is tried only when none of the first three names matched, and its choice is set here
  // because it lies outside apGenChoice.
  if (sIndicator(g, "+g.3gpp.icsi-ref", &v->u.micsi) != 0) return 1;
  v->choice = BCM_TFeaCapsPrm_micsi_chosen;
  return 0;
}

xui16 _xdBcmSipAbnf_BCM_TFeaCapsPrmList_P_1(ApGlb* g, BCM_TFeaCapsPrmList_**& tail) {
  // Every parameter, the first included, needs a leading SEMI: "*;+g.3gpp.trf=x" gives one trf
  // node.
  return bcmAbnfListAddAfter(
      g, tail, [&] { return bcmAbnfSemi(g); },
      [&](BCM_TFeaCapsPrm* v) { return _xdBcmSipAbnf_BCM_TFeaCapsPrm(g, v); });
}

xui16 _xdpBcmSipAbnf_BCM_TFeatureCapsValue(ApGlb* g) {
  auto* v = reinterpret_cast<BCM_TFeatureCapsValue*>(g->mDecMsg);
  // bit_mask and the list head are cleared first, so a value without parameters never keeps an
  // earlier list.
  v->bit_mask = 0;
  v->mTFeaCapsPrmList = nullptr;
  uint8_t* start = g->mInPtr;
  if (apGenChar(g, '*') != 0) return 1;
  BCM_TFeaCapsPrmList_** tail = &v->mTFeaCapsPrmList;
  // The list counts as present only when at least one parameter matched; "*" alone leaves bit_mask
  // 0 and a null head.
  if (apGenRepeatAll(g, [&] { return _xdBcmSipAbnf_BCM_TFeaCapsPrmList_P_1(g, tail); }) > 0) {
    v->bit_mask |= BCM_TFeatureCapsValue_mTFeaCapsPrmList_present;
  }
  // Input left after the last parameter does not fail here; only a hard error left along the way
  // fails, and then the cursor goes back to start.
  return bcmAbnfPduEnd(g, start);
}

// ---------------------------------------------------------------------------
// Encoding and printing.

xui16 _xeBcmSipAbnf_BCM_TFeaCapsPrm(ApGlb* g, const BCM_TFeaCapsPrm* v) {
  // Choices outside 1 to 4 are refused before kIndicators is indexed.
  if (v->choice < 1 || v->choice > 4) {
    apGenChoiceErr(g, kPrm);
    return apGenFail(g, kPrm);
  }
  const Indicator& ind = kIndicators[v->choice - 1];
  // If the value fails, the trail reads "GenVal ", then the indicator's rule name, then kPrm.
  if (bcmCut(g, ind.mCut) != 0 || bcmAbnfEncGenVal(g, sValue(*v), "GenVal") != 0) {
    apGenFail(g, ind.mRule);
    return apGenFail(g, kPrm);
  }
  return 0;
}

xui16 _xtBcmSipAbnf_BCM_TFeaCapsPrm(ApGlb* g, const BCM_TFeaCapsPrm* v, xui16 indent) {
  if (v->choice < 1 || v->choice > 4) {
    apGenChoiceErr(g, kPrm);
    return apGenFail(g, kPrm);
  }
  const Indicator& ind = kIndicators[v->choice - 1];
  // Two nested blocks: "<label> {" uses the indicator's rule name as its trail, and the inner
  // "mGenVal {" adds no trail of its own.
  if (bcmAbnfTrcBlock(g, indent, ind.mLabel, ind.mRule, [&](xui16 in) {
        return bcmAbnfTrcBlock(g, in, "mGenVal", nullptr, [&](xui16 vin) {
          return _xtBcmSipAbnf_BCM_GenVal(g, &sValue(*v), vin);
        });
      }) != 0) {
    return apGenFail(g, kPrm);
  }
  return 0;
}

xui16 _xepBcmSipAbnf_BCM_TFeatureCapsValue(ApGlb* g) {
  const auto* v = reinterpret_cast<const BCM_TFeatureCapsValue*>(g->mInMsg);
  // "*" is written whether or not any parameters follow.
  if (bcmCut(g, bcmCut_Star) != 0) return apGenFail(g, kPdu);
  // A present bit over a null list is refused. When the bit is clear, the list pointer is ignored
  // and only "*" is written.
  if ((v->bit_mask & BCM_TFeatureCapsValue_mTFeaCapsPrmList_present) != 0) {
    if (v->mTFeaCapsPrmList == nullptr) {
      bcmAbnfNullErr(g, "tFeaCapsPrmList");
      apGenFail(g, kList);
      return apGenFail(g, kPdu);
    }
    for (const BCM_TFeaCapsPrmList_* n = v->mTFeaCapsPrmList; n != nullptr; n = n->next) {
      // Each parameter, the first included, is preceded by ";", in the same way the decoder reads
      // it.
      if (bcmCut(g, bcmCut_Semi) != 0 || _xeBcmSipAbnf_BCM_TFeaCapsPrm(g, &n->value) != 0) {
        apGenFail(g, kList);
        return apGenFail(g, kPdu);
      }
    }
  }
  return apGenEncEnd(g) != 0 ? apGenFail(g, kPdu) : 0;
}

xui16 _xtpBcmSipAbnf_BCM_TFeatureCapsValue(ApGlb* g) {
  const auto* v = reinterpret_cast<const BCM_TFeatureCapsValue*>(g->mInMsg);
  // uFalse: this PDU is not printed as a pointer, unlike the list PDUs printed by
  // bcmAbnfTrcListPdu.
  if (apGenTrcHead(g, uFalse, kPdu) != 0) return apGenFail(g, kPdu);
  if ((v->bit_mask & BCM_TFeatureCapsValue_mTFeaCapsPrmList_present) != 0) {
    if (v->mTFeaCapsPrmList == nullptr) {
      bcmAbnfNullErr(g, "tFeaCapsPrmList");
      apGenFail(g, kList);
      return apGenFail(g, kPdu);
    }
    if (apGenTrcList(g, 2, "mTFeaCapsPrmList", v->mTFeaCapsPrmList, "tFeaCapsPrmList", kList,
                     [&](const BCM_TFeaCapsPrmList_* n, xui16 in) {
                       return bcmAbnfTrcBlock(g, in, "mTFeaCapsPrm", nullptr, [&](xui16 pin) {
                         return _xtBcmSipAbnf_BCM_TFeaCapsPrm(g, &n->value, pin);
                       });
                     }) != 0) {
      return apGenFail(g, kPdu);
    }
  }
  return apGenTrcEnd(g) != 0 ? apGenFail(g, kPdu) : 0;
}
