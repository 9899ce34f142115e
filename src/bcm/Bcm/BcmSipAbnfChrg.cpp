// PDUs 1 and 2 of the IMS header grammar: P-Charging-Function-Addresses (a
// ";" list of ccf, ecf and generic parameters) and P-Charging-Vector
// (icid-value first, then icid-generated-at, orig-ioi, term-ioi, cha and
// generic parameters). A parameter is chosen by its first byte; when the
// known parameter does not match ("ccfx=1", a bare "ccf") it is read as a
// generic parameter.
#include "BcmSipAbnfRule.h"

namespace {

// These names are the rule labels apGenFail appends to mErrMsg when an encoder or printer fails.
const char* const kAddrPdu = "PChargingFnAddrValue";
const char* const kAddrPrm = "ChargeAddrPrm";
const char* const kVecPdu = "PChargingVectorValue";
const char* const kVecList = "PChgVecPrmList";
const char* const kVecPrm = "PChgVecPrm";

// A vector holds at most this many parameters after the ICID.
constexpr xui16 kVecPrmMax = 9998;

// name EQUAL generic-value.
xui16 sNamedGenVal(ApGlb* g, const char* name, BCM_GenVal* v) {
  // The name and "=" must match first, and a mismatch returns 1 before any value is read.
  // Otherwise the result is the generic value's own.
  return apGenRule(g, [&]() -> xui16 {
    if (bcmAbnfNameEq(g, name) != 0) return 1;
    return bcmAbnfGenVal(g, v);
  });
}

// lower must be a lowercase letter. For 'c', the other accepted byte is 'c' - 'a' + 'A' = 'C'.
inline bool sIs(int c, char lower) { return c == lower || c == lower - 'a' + 'A'; }

}  // namespace

// ---------------------------------------------------------------------------
// Decoding.

xui16 _xdBcmSipAbnf_BCM_CcfPrm(ApGlb* g, BCM_CcfPrm* v) { return sNamedGenVal(g, "ccf", v); }
xui16 _xdBcmSipAbnf_BCM_EcfPrm(ApGlb* g, BCM_EcfPrm* v) { return sNamedGenVal(g, "ecf", v); }

// ccf is tried only when the first byte is c or C, and ecf only for e or E. Anything else, or a
// known name that fails, falls through to the generic parameter. The choice is written only after
// a match, and a total failure returns 1 without setting it.
xui16 _xdBcmSipAbnf_BCM_ChargeAddrPrm(ApGlb* g, BCM_ChargeAddrPrm* v) {
  int c = apGenPeek(g);
  if (sIs(c, 'c') && _xdBcmSipAbnf_BCM_CcfPrm(g, &v->u.mCcfPrm) == 0) {
    v->choice = BCM_ChargeAddrPrm_mCcfPrm_chosen;
    return 0;
  }
  if (sIs(c, 'e') && _xdBcmSipAbnf_BCM_EcfPrm(g, &v->u.mEcfPrm) == 0) {
    v->choice = BCM_ChargeAddrPrm_mEcfPrm_chosen;
    return 0;
  }
  if (_xdBcmSipAbnf_BCM_GenPrm(g, &v->u.mGenPrm) != 0) return 1;
  v->choice = BCM_ChargeAddrPrm_mGenPrm_chosen;
  return 0;
}

// A ";"-separated list whose nodes each hold one address parameter. The shared list helper builds
// the nodes into the slot at the PDU's output address.
xui16 _xdpBcmSipAbnf_BCM_PChargingFnAddrValue(ApGlb* g) {
  return bcmAbnfListPdu<BCM_PChargingFnAddrValue_>(
      g, [&] { return bcmAbnfSemi(g); },
      [&](BCM_ChargeAddrPrm* v) { return _xdBcmSipAbnf_BCM_ChargeAddrPrm(g, v); });
}

// Unlike the other vector parameters, icid-generated-at takes a host, whose name may lack a dot,
// not a generic value.
xui16 _xdBcmSipAbnf_BCM_IcidGenAddr(ApGlb* g, BCM_IcidGenAddr* v) {
  return apGenRule(g, [&]() -> xui16 {
    if (bcmAbnfNameEq(g, "icid-generated-at") != 0) return 1;
    return bcmAbnfHost(g, v);
  });
}
xui16 _xdBcmSipAbnf_BCM_OrigIoi(ApGlb* g, BCM_OrigIoi* v) { return sNamedGenVal(g, "orig-ioi", v); }
xui16 _xdBcmSipAbnf_BCM_TermIoi(ApGlb* g, BCM_TermIoi* v) { return sNamedGenVal(g, "term-ioi", v); }

// The peeked byte selects at most one known parameter to try. If it fails, the chain reaches the
// generic parameter. For example, "orig-ioi=x" becomes OrigIoi, while "other=1" also starts with
// 'o', fails OrigIoi and becomes GenPrm. The choice lives in a local variable, so v->choice is
// untouched on failure.
xui16 _xdBcmSipAbnf_BCM_PChgVecPrm(ApGlb* g, BCM_PChgVecPrm* v) {
  int c = apGenPeek(g);
  xui16 choice = 0;
  if (sIs(c, 'i') && _xdBcmSipAbnf_BCM_IcidGenAddr(g, &v->u.mIcidGenAddr) == 0) {
    choice = BCM_PChgVecPrm_mIcidGenAddr_chosen;
  } else if (sIs(c, 'o') && _xdBcmSipAbnf_BCM_OrigIoi(g, &v->u.mOrigIoi) == 0) {
    choice = BCM_PChgVecPrm_mOrigIoi_chosen;
  } else if (sIs(c, 't') && _xdBcmSipAbnf_BCM_TermIoi(g, &v->u.mTermIoi) == 0) {
    choice = BCM_PChgVecPrm_mTermIoi_chosen;
  } else if (sIs(c, 'c') && sNamedGenVal(g, "cha", &v->u.mChaParm) == 0) {
    choice = BCM_PChgVecPrm_mChaParm_chosen;
  } else if (_xdBcmSipAbnf_BCM_GenPrm(g, &v->u.mGenPrm) == 0) {
    choice = BCM_PChgVecPrm_mGenPrm_chosen;
  } else {
    return 1;
  }
  v->choice = choice;
  return 0;
}

// Each call reads ";" and one parameter, appending a node. tail is passed by reference so the next
// repetition appends after that node.
xui16 _xdBcmSipAbnf_BCM_PChgVecPrmList_P_1(ApGlb* g, BCM_PChgVecPrmList_**& tail) {
  return bcmAbnfListAddAfter(
      g, tail, [&] { return bcmAbnfSemi(g); },
      [&](BCM_PChgVecPrm* v) { return _xdBcmSipAbnf_BCM_PChgVecPrm(g, v); });
}

// The record in mDecMsg is cleared first, so a decode that stops at the ICID leaves no presence
// bit or list. start is taken before icid-value so that bcmAbnfPduEnd can check that the whole
// value was consumed.
xui16 _xdpBcmSipAbnf_BCM_PChargingVectorValue(ApGlb* g) {
  auto* v = reinterpret_cast<BCM_PChargingVectorValue*>(g->mDecMsg);
  v->bit_mask = 0;
  v->mPChgVecPrmList = nullptr;
  uint8_t* start = g->mInPtr;
  // icid-value must lead: "icid-value=ab;orig-ioi=x" decodes, while "orig-ioi=x;icid-value=ab"
  // fails here with 1.
  if (sNamedGenVal(g, "icid-value", &v->mIcidVal) != 0) return 1;
  BCM_PChgVecPrmList_** tail = &v->mPChgVecPrmList;
  // At most kVecPrmMax repetitions are read. The list bit is set only when at least one parameter
  // followed the ICID.
  if (apGenRepeat(
          g, [&] { return _xdBcmSipAbnf_BCM_PChgVecPrmList_P_1(g, tail); }, kVecPrmMax) > 0) {
    v->bit_mask |= BCM_PChargingVectorValue_mPChgVecPrmList_present;
  }
  return bcmAbnfPduEnd(g, start);
}

// ---------------------------------------------------------------------------
// Encoding.

namespace {

// Writes the "name=" literal, then the generic value. Either failure appends the rule label after
// GenVal's own entry.
xui16 sEncNamed(ApGlb* g, BcmCut name, const BCM_GenVal& v, const char* rule) {
  if (bcmCut(g, name) != 0 || bcmAbnfEncGenVal(g, v, "GenVal") != 0) return apGenFail(g, rule);
  return 0;
}

// The lambdas run in choice order 1 to 3, matching the BCM_ChargeAddrPrm_*_chosen constants.
xui16 sEncAddrPrm(ApGlb* g, const BCM_ChargeAddrPrm& v) {
  return apGenChoiceOut(
      g, v.choice, kAddrPrm, [&] { return sEncNamed(g, bcmCut_CcfEq, v.u.mCcfPrm, "CcfPrm"); },
      [&] { return sEncNamed(g, bcmCut_EcfEq, v.u.mEcfPrm, "EcfPrm"); },
      [&] { return _xeBcmSipAbnf_BCM_GenPrm(g, &v.u.mGenPrm); });
}

// The five lambdas follow choices 1 to 5. Only icid-generated-at is encoded as a host and not as a
// generic value.
xui16 sEncVecPrm(ApGlb* g, const BCM_PChgVecPrm& v) {
  return apGenChoiceOut(
      g, v.choice, kVecPrm,
      [&]() -> xui16 {
        if (bcmCut(g, bcmCut_IcidGenAtEq) != 0 || bcmAbnfEncHost(g, v.u.mIcidGenAddr) != 0) {
          return apGenFail(g, "IcidGenAddr");
        }
        return 0;
      },
      [&] { return sEncNamed(g, bcmCut_OrigIoiEq, v.u.mOrigIoi, "OrigIoi"); },
      [&] { return sEncNamed(g, bcmCut_TermIoiEq, v.u.mTermIoi, "TermIoi"); },
      [&] { return sEncNamed(g, bcmCut_ChaEq, v.u.mChaParm, "ChaParm"); },
      [&] { return _xeBcmSipAbnf_BCM_GenPrm(g, &v.u.mGenPrm); });
}

// "<indent>label {" with an "mGenVal {" block holding the value.
xui16 sTrcNamed(ApGlb* g, xui16 indent, const char* label, const char* rule, const BCM_GenVal& v) {
  // Nests the value in an "mGenVal" block inside the labelled block.
  return bcmAbnfTrcBlock(g, indent, label, rule, [&](xui16 in) {
    return bcmAbnfTrcBlock(g, in, "mGenVal", nullptr,
                           [&](xui16 vin) { return _xtBcmSipAbnf_BCM_GenVal(g, &v, vin); });
  });
}

}  // namespace

xui16 _xeBcmSipAbnf_BCM_ChargeAddrPrm(ApGlb* g, const BCM_ChargeAddrPrm* v) {
  return sEncAddrPrm(g, *v);
}

// Nodes are joined by the ";" literal.
xui16 _xepBcmSipAbnf_BCM_PChargingFnAddrValue(ApGlb* g) {
  return bcmAbnfEncListPdu<BCM_PChargingFnAddrValue_>(
      g, "pChargingFnAddrValue", kAddrPdu, bcmCut_Semi,
      [&](const BCM_ChargeAddrPrm& v) { return _xeBcmSipAbnf_BCM_ChargeAddrPrm(g, &v); });
}

xui16 _xeBcmSipAbnf_BCM_PChgVecPrm(ApGlb* g, const BCM_PChgVecPrm* v) { return sEncVecPrm(g, *v); }

// The output starts with "icid-value=...", and each listed parameter is preceded by ";". When the
// presence bit is clear, the list pointer is ignored even if it is set.
xui16 _xepBcmSipAbnf_BCM_PChargingVectorValue(ApGlb* g) {
  const auto* v = reinterpret_cast<const BCM_PChargingVectorValue*>(g->mInMsg);
  if (sEncNamed(g, bcmCut_IcidValueEq, v->mIcidVal, "IcidVal") != 0) return apGenFail(g, kVecPdu);
  if ((v->bit_mask & BCM_PChargingVectorValue_mPChgVecPrmList_present) != 0) {
    // A set bit with no list is an error. Labels are appended innermost first: the null notice,
    // then PChgVecPrmList, then PChargingVectorValue.
    if (v->mPChgVecPrmList == nullptr) {
      bcmAbnfNullErr(g, "pChgVecPrmList");
      apGenFail(g, kVecList);
      return apGenFail(g, kVecPdu);
    }
    for (const BCM_PChgVecPrmList_* n = v->mPChgVecPrmList; n != nullptr; n = n->next) {
      if (bcmCut(g, bcmCut_Semi) != 0 || _xeBcmSipAbnf_BCM_PChgVecPrm(g, &n->value) != 0) {
        apGenFail(g, kVecList);
        return apGenFail(g, kVecPdu);
      }
    }
  }
  // The end step finishes the text, and its failure is labelled with the PDU as well.
  return apGenEncEnd(g) != 0 ? apGenFail(g, kVecPdu) : 0;
}

// ---------------------------------------------------------------------------
// Printing.

xui16 _xtBcmSipAbnf_BCM_ChargeAddrPrm(ApGlb* g, const BCM_ChargeAddrPrm* v, xui16 indent) {
  // Picks one of the three trace forms by choice, in the same order as the encoder.
  return bcmAbnfTrcBlock(g, indent, "mChargeAddrPrm", kAddrPrm, [&](xui16 in) {
    return apGenChoicePick(
        g, v->choice, kAddrPrm, [&] { return sTrcNamed(g, in, "mCcfPrm", "CcfPrm", v->u.mCcfPrm); },
        [&] { return sTrcNamed(g, in, "mEcfPrm", "EcfPrm", v->u.mEcfPrm); },
        [&] {
          return bcmAbnfTrcBlock(g, in, "mGenPrm", nullptr, [&](xui16 pin) {
            return _xtBcmSipAbnf_BCM_GenPrm(g, &v->u.mGenPrm, pin);
          });
        });
  });
}

xui16 _xtpBcmSipAbnf_BCM_PChargingFnAddrValue(ApGlb* g) {
  return bcmAbnfTrcListPdu<BCM_PChargingFnAddrValue_>(
      g, "pChargingFnAddrValue", kAddrPdu, [&](const BCM_ChargeAddrPrm& v, xui16 in) {
        return _xtBcmSipAbnf_BCM_ChargeAddrPrm(g, &v, in);
      });
}

xui16 _xtBcmSipAbnf_BCM_PChgVecPrm(ApGlb* g, const BCM_PChgVecPrm* v, xui16 indent) {
  return bcmAbnfTrcBlock(g, indent, "mPChgVecPrm", kVecPrm, [&](xui16 in) {
    return apGenChoicePick(
        g, v->choice, kVecPrm,
        [&] {
          return bcmAbnfTrcBlock(g, in, "mIcidGenAddr", "IcidGenAddr", [&](xui16 hin) {
            return bcmAbnfTrcHost(g, &v->u.mIcidGenAddr, hin);
          });
        },
        [&] { return sTrcNamed(g, in, "mOrigIoi", "OrigIoi", v->u.mOrigIoi); },
        [&] { return sTrcNamed(g, in, "mTermIoi", "TermIoi", v->u.mTermIoi); },
        [&] { return sTrcNamed(g, in, "mChaParm", "ChaParm", v->u.mChaParm); },
        [&] {
          return bcmAbnfTrcBlock(g, in, "mGenPrm", nullptr, [&](xui16 pin) {
            return _xtBcmSipAbnf_BCM_GenPrm(g, &v->u.mGenPrm, pin);
          });
        });
  });
}

// Writes the header, then the ICID block at indent 2, then the parameter list at the same indent.
// A set bit with a null list is reported as in the encoder.
xui16 _xtpBcmSipAbnf_BCM_PChargingVectorValue(ApGlb* g) {
  const auto* v = reinterpret_cast<const BCM_PChargingVectorValue*>(g->mInMsg);
  if (apGenTrcHead(g, uFalse, kVecPdu) != 0 ||
      sTrcNamed(g, 2, "mIcidVal", "IcidVal", v->mIcidVal) != 0) {
    return apGenFail(g, kVecPdu);
  }
  if ((v->bit_mask & BCM_PChargingVectorValue_mPChgVecPrmList_present) != 0) {
    if (v->mPChgVecPrmList == nullptr) {
      bcmAbnfNullErr(g, "pChgVecPrmList");
      apGenFail(g, kVecList);
      return apGenFail(g, kVecPdu);
    }
    if (apGenTrcList(g, 2, "mPChgVecPrmList", v->mPChgVecPrmList, "pChgVecPrmList", kVecList,
                     [&](const BCM_PChgVecPrmList_* n, xui16 in) {
                       return _xtBcmSipAbnf_BCM_PChgVecPrm(g, &n->value, in);
                     }) != 0) {
      return apGenFail(g, kVecPdu);
    }
  }
  return apGenTrcEnd(g) != 0 ? apGenFail(g, kVecPdu) : 0;
}
