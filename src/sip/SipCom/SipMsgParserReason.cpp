// PDU 16: the Reason value (FS_ReasonValue), whole input.
//
// protocol: "SIP" (either case) or "Q.850" (the "Q" in either case, ".850"
// exactly), taken as soon as the letters match ("SIPS" leaves "S" over and
// fails), else any token ("Q.85" is one). Then ";" parameters: cause EQUAL
// number, text EQUAL quoted string (names in either case), else a generic
// parameter. A text holds at most 256 bytes between its quotes; a longer one,
// or a cause that is no number within 32 bits, is read again as a generic
// parameter. White space after the closing quote of a text belongs to it, so
// a value may end in blanks after a text but not after a cause.
//
// The text is written back between double quotes byte for byte: nothing is
// escaped or unescaped on the way.
#include "SipMsgParser.h"
#include "SipMsgParserAuthRule.h"
#include "SipMsgParserEvtRule.h"

namespace {

const char* const kProtWords[] = {"SIP", "Q.850"};
const char* const kProtNames[] = {"FS_BasicRsnProt_SIP", "FS_BasicRsnProt_Q850"};
const ApGenWords kProt = {kProtWords, kProtNames, 2, 3, uTrue};

}  // namespace

xui16 _xdSipMsgParser_FS_ReasonPrm_1(ApGlb* g, FS_ReasonPrm* v) {
  return apGenChoice(
      g, &v->choice,
      [&]() -> xui16 {
        uint8_t* s = g->mInPtr;
        if (apGenLit(g, "cause", 5, uTrue) != 0 || apGenSwsChar(g, '=') != 0 ||
            sipMsgParserNumber(g, &v->u.mProtocolCause) != 0) {
          g->mInPtr = s;
          return 1;
        }
        return 0;
      },
      [&] { return sipMsgParserNamedQValue(g, "text", &v->u.mReasonText); });
}

xui16 _xdSipMsgParser_FS_ReasonPrmList_P_1(ApGlb* g, FS_ReasonPrmList_**& tail) {
  return sipMsgParserTypedOrGenPrm(g, tail, FS_ReasonPrm_mGenPrm_chosen, [&](FS_ReasonPrm* p) {
    return _xdSipMsgParser_FS_ReasonPrm_1(g, p);
  });
}

xui16 _xdpSipMsgParser_FS_ReasonValue(ApGlb* g) {
  FS_ReasonValue* v = reinterpret_cast<FS_ReasonValue*>(g->mDecMsg);
  FS_ReasonProtocol& p = v->mReasonProtocol;
  return sipMsgParserDecWordPrms(
      g, kProt, &p.choice, &p.u.mBasicRsnProt, &p.u.mOtherRsnProt, &v->bit_mask,
      FS_ReasonValue_mReasonPrmList_present, &v->mReasonPrmList,
      [g](FS_ReasonPrmList_**& tail) { return _xdSipMsgParser_FS_ReasonPrmList_P_1(g, tail); });
}

xui16 _xeSipMsgParser_FS_ReasonPrm(ApGlb* g, const FS_ReasonPrm* v) {
  return apGenChoiceOut(
      g, v->choice, "ReasonPrm",
      [&]() -> xui16 {
        return sipCut(g, sipCut_CauseEq) != 0 || apGenEncUIntRoom(g, v->u.mProtocolCause) != 0;
      },
      [&] { return sipMsgParserEncQuoted(g, sipCut_TextQ, v->u.mReasonText); },
      [&] { return _xeSipMsgParser_FS_GenPrm(g, &v->u.mGenPrm); });
}

xui16 _xepSipMsgParser_FS_ReasonValue(ApGlb* g) {
  const FS_ReasonValue* v = reinterpret_cast<const FS_ReasonValue*>(g->mInMsg);
  const FS_ReasonProtocol& p = v->mReasonProtocol;
  return sipMsgParserEncWordPrms(
      g, kProt, "ReasonProtocol", p.choice, p.u.mBasicRsnProt, p.u.mOtherRsnProt,
      (v->bit_mask & FS_ReasonValue_mReasonPrmList_present) != 0, v->mReasonPrmList,
      "reasonPrmList", "ReasonPrmList", "ReasonValue",
      [g](const FS_ReasonPrm* n) { return _xeSipMsgParser_FS_ReasonPrm(g, n); });
}

xui16 _xtSipMsgParser_FS_ReasonPrm(ApGlb* g, const FS_ReasonPrm* v, xui16 indent) {
  return sipMsgParserTrcBlock(g, indent, "mReasonPrm", "ReasonPrm", [&](xui16 in) -> xui16 {
    return apGenChoicePick(
        g, v->choice, "ReasonPrm",
        [&] { return apGenTrcUInt(g, in, "mProtocolCause", v->u.mProtocolCause); },
        [&] { return sipMsgParserTrcQStr(g, in, "mReasonText", v->u.mReasonText); },
        [&] { return sipMsgParserTrcGenPrm(g, &v->u.mGenPrm, in); });
  });
}

xui16 _xtpSipMsgParser_FS_ReasonValue(ApGlb* g) {
  const FS_ReasonValue* v = reinterpret_cast<const FS_ReasonValue*>(g->mInMsg);
  const FS_ReasonProtocol& p = v->mReasonProtocol;
  return sipMsgParserTrcWordPrms(
      g, kProt, "ReasonProtocol", "mReasonProtocol", p.choice, p.u.mBasicRsnProt, "mOtherRsnProt",
      p.u.mOtherRsnProt, (v->bit_mask & FS_ReasonValue_mReasonPrmList_present) != 0,
      "mReasonPrmList", v->mReasonPrmList, "reasonPrmList", "ReasonPrmList", "ReasonValue",
      [g](const FS_ReasonPrm* n, xui16 in) { return _xtSipMsgParser_FS_ReasonPrm(g, n, in); });
}
