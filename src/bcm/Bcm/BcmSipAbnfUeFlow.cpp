// PDU 7 of the IMS header grammar: the P-UE-Flow-Info value, a "," list of
// flows, each a type keyword ("sig", "audio", "video", "application") and ";"
// parameters src, msrc or dst with a generic value. A keyword needs no
// delimiter after it ("audios" leaves "s" over, and the value fails); a
// colon belongs to no unquoted value, so an address with a port is quoted.
#include "BcmSipAbnfRule.h"

namespace {

// Rule names handed to apGenFail and apGenChoiceErr when a step fails, so a failure reports the
// flow value, the flow, its list or the parameter that broke.
const char* const kPdu = "PUEFlowInfoValue";
const char* const kType = "UEValType";
const char* const kList = "UEValList";
const char* const kPrm = "UEValVecPrm";

const char* const kPrmWords[] = {"src", "msrc", "dst"};
const char* const kPrmNames[] = {"src", "msrc", "dst"};
// Word table for the parameter names. The word index k (0 for src, 1 for msrc, 2 for dst) becomes
// choice k + 1 in _xdBcmSipAbnf_BCM_src.
const ApGenWords kPrmWordsTbl = {kPrmWords, kPrmNames, 3, 0, uTrue};

// Trail names and printed blocks of the three parameters, by choice - 1.
const char* const kPrmRules[] = {"src", "msrc", "dst"};
const char* const kPrmLabels[] = {"msrc", "mmsrc", "mdst"};
const BcmCut kPrmCuts[] = {bcmCut_SrcEq, bcmCut_MsrcEq, bcmCut_DstEq};

// All three choices are read through u.msrc, the member the decoder fills whatever name it
// matched, so the encoder and printer read the value where decoding put it.
const BCM_GenVal& sValue(const BCM_UEValVecPrm& v) { return v.u.msrc; }

}  // namespace

// ---------------------------------------------------------------------------
// Decoding.

// One vector parameter: its name chooses src (1), msrc (2) or dst (3).
xui16 _xdBcmSipAbnf_BCM_src(ApGlb* g, BCM_UEValVecPrm* v) {
  return apGenRule(g, [&]() -> xui16 {
    int k = apGenDecWord(g, kPrmWordsTbl);
    // The name must be followed by '=' and a generic value, or the parameter fails.
    if (k < 0 || apGenSwsChar(g, '=') != 0) return 1;
    if (bcmAbnfGenVal(g, &v->u.msrc) != 0) return 1;
    // The choice is set only after the value decodes, so a failed parameter leaves v->choice
    // unset. For example, "dst=x" gives k 2 and choice 3.
    v->choice = static_cast<xui16>(k + 1);
    return 0;
  });
}

// tail is taken by reference, so a change that bcmAbnfListAddAfter makes to it carries over to the
// next repetition at 374.
xui16 _xdBcmSipAbnf_BCM_UEValList_P_2(ApGlb* g, BCM_UEValList_**& tail) {
  return bcmAbnfListAddAfter(
      g, tail, [&] { return bcmAbnfSemi(g); },
      [&](BCM_UEValVecPrm* v) { return _xdBcmSipAbnf_BCM_src(g, v); });
}

// The keyword is matched with no delimiter check, so "audios" takes "audio" and leaves "s" for the
// parameter step.
xui16 _xdBcmSipAbnf_BCM_UEValType(ApGlb* g, BCM_UEValType* v) {
  int k = apGenDecWord(g, g_bcmWordsUEValType);
  if (k < 0) return 1;
  v->mUEValTypePrm = static_cast<BCM_UEValTypePrm>(k);
  v->mUEValList = nullptr;
  BCM_UEValList_** tail = &v->mUEValList;
  // Parameters are read until one fails, and the count is ignored. A flow with none decodes with
  // mUEValList null, which the encoder at 407 and the printer at 450 both reject.
  apGenRepeatAll(g, [&] { return _xdBcmSipAbnf_BCM_UEValList_P_2(g, tail); });
  return 0;
}

xui16 _xdpBcmSipAbnf_BCM_PUEFlowInfoValue(ApGlb* g) {
  return bcmAbnfListPdu<BCM_PUEFlowInfoValue_>(
      g, [&] { return bcmAbnfComma(g); },
      [&](BCM_UEValType* v) { return _xdBcmSipAbnf_BCM_UEValType(g, v); });
}

// ---------------------------------------------------------------------------
// Encoding.

xui16 _xeBcmSipAbnf_BCM_UEValVecPrm(ApGlb* g, const BCM_UEValVecPrm* v) {
  // This check guards the index choice - 1 into kPrmCuts and kPrmRules.
  if (v->choice < 1 || v->choice > 3) {
    apGenChoiceErr(g, kPrm);
    return apGenFail(g, kPrm);
  }
  // Choice 2, for example, writes bcmCut_MsrcEq and then the value. On failure the parameter's
  // rule name ("msrc") is reported first, then kPrm.
  if (bcmCut(g, kPrmCuts[v->choice - 1]) != 0 || bcmAbnfEncGenVal(g, sValue(*v), nullptr) != 0) {
    apGenFail(g, kPrmRules[v->choice - 1]);
    return apGenFail(g, kPrm);
  }
  return 0;
}

xui16 _xeBcmSipAbnf_BCM_UEValType(ApGlb* g, const BCM_UEValType* v) {
  // The keyword index is checked against the table size before it is used to index mWords.
  if (v->mUEValTypePrm >= g_bcmWordsUEValType.mCount) {
    apGenChoiceErr(g, kType);
    return apGenFail(g, kType);
  }
  if (apGenEncStr(g, g_bcmWordsUEValType.mWords[v->mUEValTypePrm]) != 0) {
    return apGenFail(g, kType);
  }
  if (v->mUEValList == nullptr) {
    bcmAbnfNullErr(g, "uEValList");
    apGenFail(g, kList);
    return apGenFail(g, kType);
  }
  // Each parameter follows a Semi cut, giving the keyword then ";"-led parameters.
  for (const BCM_UEValList_* n = v->mUEValList; n != nullptr; n = n->next) {
    if (bcmCut(g, bcmCut_Semi) != 0 || _xeBcmSipAbnf_BCM_UEValVecPrm(g, &n->value) != 0) {
      apGenFail(g, kList);
      return apGenFail(g, kType);
    }
  }
  return 0;
}

xui16 _xepBcmSipAbnf_BCM_PUEFlowInfoValue(ApGlb* g) {
  return bcmAbnfEncListPdu<BCM_PUEFlowInfoValue_>(
      g, "pUEFlowInfoValue", kPdu, bcmCut_Comma,
      [&](const BCM_UEValType& v) { return _xeBcmSipAbnf_BCM_UEValType(g, &v); });
}

// ---------------------------------------------------------------------------
// Printing.

xui16 _xtBcmSipAbnf_BCM_UEValVecPrm(ApGlb* g, const BCM_UEValVecPrm* v, xui16 indent) {
  return bcmAbnfTrcBlock(g, indent, "mUEValVecPrm", kPrm, [&](xui16 in) -> xui16 {
    if (v->choice < 1 || v->choice > 3) return apGenChoiceErr(g, kPrm);
    // The inner block is labelled by choice, so choice 1 prints as label "msrc" with rule "src",
    // wrapping an mGenVal block for the value.
    return bcmAbnfTrcBlock(g, in, kPrmLabels[v->choice - 1], kPrmRules[v->choice - 1],
                           [&](xui16 gin) {
                             return bcmAbnfTrcBlock(g, gin, "mGenVal", nullptr, [&](xui16 vin) {
                               return _xtBcmSipAbnf_BCM_GenVal(g, &sValue(*v), vin);
                             });
                           });
  });
}

xui16 _xtBcmSipAbnf_BCM_UEValType(ApGlb* g, const BCM_UEValType* v, xui16 indent) {
  return bcmAbnfTrcBlock(g, indent, "mUEValType", kType, [&](xui16 in) -> xui16 {
    // As in the encoder, the index is checked before mNames is read. The printed name skips
    // mNameSkip characters.
    if (v->mUEValTypePrm >= g_bcmWordsUEValType.mCount) return apGenChoiceErr(g, kType);
    if (apGenTrcWord(
            g, in, g_bcmWordsUEValType.mNames[v->mUEValTypePrm] + g_bcmWordsUEValType.mNameSkip) !=
        0) {
      return 1;
    }
    if (v->mUEValList == nullptr) {
      bcmAbnfNullErr(g, "uEValList");
      // Only kList is failed here, because the surrounding block was given kType.
      return apGenFail(g, kList);
    }
    return apGenTrcList(g, in, "mUEValList", v->mUEValList, "uEValList", kList,
                        [&](const BCM_UEValList_* n, xui16 pin) {
                          return _xtBcmSipAbnf_BCM_UEValVecPrm(g, &n->value, pin);
                        });
  });
}

xui16 _xtpBcmSipAbnf_BCM_PUEFlowInfoValue(ApGlb* g) {
  return bcmAbnfTrcListPdu<BCM_PUEFlowInfoValue_>(
      g, "pUEFlowInfoValue", kPdu,
      [&](const BCM_UEValType& v, xui16 in) { return _xtBcmSipAbnf_BCM_UEValType(g, &v, in); });
}
