// PDUs 13 and 14: the Event value (FS_EventValue) and the Subscription-State
// value (FS_SubStateValue). Both must use their whole input and may not
// begin with white space.
//
// Event: a package (token without dot), templates after ".", then ";"
// parameters: "id" (the name in lower case only) EQUAL token, else a generic
// parameter. A "." that no template follows is left over, so "reg." fails.
//
// Subscription-State: "active", "pending" or "terminated" (either case),
// else any token; then ";" parameters: expires, reason and retry-after
// (names in either case), else a generic parameter. Keywords are taken as
// soon as their letters match, whatever follows: "actives" leaves "s" over
// and fails, while "actve" is another token. A typed parameter that does not
// fit its form ("expires=abc", a number beyond 4294967295) is read again as
// a generic parameter.
//
// Nothing writes white space; numbers are written "%01u" into room for ten
// digits.
#include "SipMsgParser.h"
#include "SipMsgParserEvtRule.h"

namespace {

// Each words array must stay parallel, index for index, with its names array, because one index
// both picks the word that is read or written and names the enumerator in the trace.
const char* const kSSValWords[] = {"active", "pending", "terminated"};
const char* const kSSValNames[] = {"FS_BasicSSVal_active", "FS_BasicSSVal_pending",
                                   "FS_BasicSSVal_terminated"};
// These are the six Subscription-State reasons; the count 6 in kSSRsn must equal this array's
// length, or words past the count are never matched.
const char* const kSSRsnWords[] = {"deactivated", "probation", "rejected",
                                   "timeout",     "giveup",    "noresource"};
const char* const kSSRsnNames[] = {"FS_BasicSSRsn_deactivated", "FS_BasicSSRsn_probation",
                                   "FS_BasicSSRsn_rejected",    "FS_BasicSSRsn_timeout",
                                   "FS_BasicSSRsn_giveup",      "FS_BasicSSRsn_noresource"};
// The third field must equal the array length. The last flag is uTrue here, while the Date file's
// words use uFalse and are matched letter for letter; this is what lets "ACTIVE" decode as a
// keyword.
const ApGenWords kSSVal = {kSSValWords, kSSValNames, 3, 3, uTrue};
const ApGenWords kSSRsn = {kSSRsnWords, kSSRsnNames, 6, 3, uTrue};

// name EQUAL number.
xui16 sNamedNumber(ApGlb* g, const char* name, xui32 len, xui32* out) {
  // The start is saved because the name and "=" may already be consumed when the number fails, as
  // in "expires=abc". Rewinding to the name lets the caller read the same bytes again as a generic
  // parameter.
  uint8_t* s = g->mInPtr;
  // The name is matched in either case (uTrue), unlike "id" below.
  if (apGenLit(g, name, len, uTrue) != 0 || apGenSwsChar(g, '=') != 0 ||
      sipMsgParserNumber(g, out) != 0) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

// "id" (lower case only) EQUAL token.
xui16 sEventId(ApGlb* g, char** out) {
  uint8_t* s = g->mInPtr;
  // uFalse makes "ID=5" fail here, so it falls through to the generic parameter.
  if (apGenLit(g, "id", 2, uFalse) != 0 || apGenSwsChar(g, '=') != 0 ||
      sipMsgParserClsText(g, _tokSipMsgParser_Token_P_1, out) != 0) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// PDU 13.

xui16 _xdSipMsgParser_FS_EventType(ApGlb* g, FS_EventType* v) {
  // The presence bits are cleared first, so after this call they reflect only this decode, even
  // when the package fails.
  v->bit_mask = 0;
  if (sipMsgParserClsText(g, _tokSipMsgParser_TokenNodot_P_1, &v->mEventPackage) != 0) return 1;
  // The head is nulled before the tail points at it: apGenListAddAfter links each new template at
  // *tail and moves tail on.
  v->mEventTemplateList = nullptr;
  FS_EventTemplateList_** tail = &v->mEventTemplateList;
  auto one = [&]() -> xui16 {
    return apGenListAddAfter(
        g, tail,
        [&]() -> xui16 {
          // A dot is taken only when a TokenNodot character follows it (c < 0 is the end of the
          // input). For "presence.winfo;id=1" the template "winfo" is read, then the check fails
          // at ";" and the loop stops.
          int c = apGenPeek(g, 1);
          if (apGenPeek(g) != '.' || c < 0 || _tokSipMsgParser_TokenNodot_P_1.m[c] == 0) return 1;
          // The dot is consumed only after both bytes are checked, so a failed check consumes
          // nothing and the repeat ends cleanly.
          ++g->mInPtr;
          return 0;
        },
        [&](char** t) { return sipMsgParserClsText(g, _tokSipMsgParser_TokenNodot_P_1, t); });
  };
  // The bit is set only when at least one template was linked. With none, the list stays null and
  // the encoder and trace skip it.
  if (apGenRepeat(g, one) > 0) v->bit_mask |= FS_EventType_mEventTemplateList_present;
  return 0;
}

// One call appends at most one parameter, SWS ";" and the parameter. tail is a reference, so the
// repeating caller continues from the node just added.
xui16 _xdSipMsgParser_FS_EventParamList_P_1(ApGlb* g, FS_EventParamList_**& tail) {
  return apGenListAddAfter(
      g, tail, [&] { return apGenSwsChar(g, ';'); },
      [&](FS_EventParam* p) -> xui16 {
        // "id" is tried first although it is the second alternative.
        if (apGenOpt(g, [&] { return sEventId(g, &p->u.mId); })) {
          p->choice = FS_EventParam_mId_chosen;
          return 0;
        }
        // This covers "id" in upper case, an id whose value is not a token, and every other name.
        if (_xdSipMsgParser_FS_GenPrm(g, &p->u.mGenPrm) != 0) return 1;
        p->choice = FS_EventParam_mGenPrm_chosen;
        return 0;
      });
}

xui16 _xdpSipMsgParser_FS_EventValue(ApGlb* g) {
  FS_EventValue* v = reinterpret_cast<FS_EventValue*>(g->mDecMsg);
  // The parameter list is reset and its presence bit set only after the event type has been read.
  // An empty list leaves mEventParamList null and the bit clear.
  return apGenRule(g, [&]() -> xui16 {
    v->bit_mask = 0;
    if (_xdSipMsgParser_FS_EventType(g, &v->mEventType) != 0) return 1;
    v->mEventParamList = nullptr;
    FS_EventParamList_** tail = &v->mEventParamList;
    if (apGenRepeat(g, [&] { return _xdSipMsgParser_FS_EventParamList_P_1(g, tail); }) > 0) {
      v->bit_mask |= FS_EventValue_mEventParamList_present;
    }
    return 0;
  });
}

xui16 _xepSipMsgParser_FS_EventValue(ApGlb* g) {
  const FS_EventValue* v = reinterpret_cast<const FS_EventValue*>(g->mInMsg);
  const FS_EventType& t = v->mEventType;
  // The template list is written only under its presence bit, whatever mEventTemplateList holds. A
  // failure here leaves the trail "EventType" and then "EventValue".
  if (apGenEncStr(g, t.mEventPackage) != 0 ||
      ((t.bit_mask & FS_EventType_mEventTemplateList_present) &&
       apGenEncList(g, t.mEventTemplateList, "eventTemplateList", "EventTemplateList",
                    [g](const FS_EventTemplateList_* n, xui32) -> xui16 {
                      // Each template gets its own leading dot: package "presence" with template
                      // "winfo" is written "presence.winfo".
                      return sipCut(g, sipCut_Dot) != 0 || apGenEncStr(g, n->value) != 0;
                    }) != 0)) {
    apGenFail(g, "EventType");
    return apGenFail(g, "EventValue");
  }
  if ((v->bit_mask & FS_EventValue_mEventParamList_present) &&
      apGenEncList(g, v->mEventParamList, "eventParamList", "EventParamList",
                   [g](const FS_EventParamList_* n, xui32) -> xui16 {
                     if (sipCut(g, sipCut_Semi) != 0) return 1;
                     // The lambdas follow the alternative order, generic parameter first and id
                     // second, which the decoder note confirms, so choice picks the right writer.
                     return apGenChoiceOut(
                         g, n->value.choice, "EventParam",
                         [&] { return _xeSipMsgParser_FS_GenPrm(g, &n->value.u.mGenPrm); },
                         [&]() -> xui16 {
                           // "id=" is written in lower case, which the decoder needs, because it
                           // reads that name in lower case only.
                           return sipCut(g, sipCut_IdEq) != 0 ||
                                  apGenEncStr(g, n->value.u.mId) != 0;
                         });
                   }) != 0) {
    return apGenFail(g, "EventValue");
  }
  return apGenEncEnd(g);
}

xui16 _xtSipMsgParser_FS_EventParam(ApGlb* g, const FS_EventParam* v, xui16 indent) {
  return sipMsgParserTrcBlock(g, indent, "mEventParam", "EventParam", [&](xui16 in) -> xui16 {
    // A choice outside the two alternatives is left to apGenChoicePick.
    return apGenChoicePick(
        g, v->choice, "EventParam", [&] { return sipMsgParserTrcGenPrm(g, &v->u.mGenPrm, in); },
        [&] { return apGenTrcText(g, in, "mId", v->u.mId); });
  });
}

xui16 _xtpSipMsgParser_FS_EventValue(ApGlb* g) {
  const FS_EventValue* v = reinterpret_cast<const FS_EventValue*>(g->mInMsg);
  if (apGenTrcHead(g, uFalse, "EventValue") != 0) return 1;
  const FS_EventType& t = v->mEventType;
  // The templates and the parameter list are traced only under their presence bits, the same rule
  // the encoder follows.
  if (sipMsgParserTrcBlock(
          g, 2, "mEventType", "EventType",
          [&](xui16 in) -> xui16 {
            return apGenTrcText(g, in, "mEventPackage", t.mEventPackage) != 0 ||
                   ((t.bit_mask & FS_EventType_mEventTemplateList_present) &&
                    apGenTrcList(g, in, "mEventTemplateList", t.mEventTemplateList,
                                 "eventTemplateList", "EventTemplateList",
                                 [g](const FS_EventTemplateList_* n, xui16 in2) {
                                   return apGenTrcText(g, in2, "mTokenNodot", n->value);
                                 }) != 0);
          }) != 0 ||
      ((v->bit_mask & FS_EventValue_mEventParamList_present) &&
       apGenTrcList(g, 2, "mEventParamList", v->mEventParamList, "eventParamList",
                    "EventParamList",
                    [g](const FS_EventParamList_* n, xui16 in) {
                      return _xtSipMsgParser_FS_EventParam(g, &n->value, in);
                    }) != 0) ||
      apGenTrcEnd(g) != 0) {
    return apGenFail(g, "EventValue");
  }
  return 0;
}

// ---------------------------------------------------------------------------
// PDU 14.

xui16 _xdSipMsgParser_FS_SubStatePrm_1(ApGlb* g, FS_SubStatePrm* v) {
  // Reason, expires and retry-after are tried in that order. "reason" and "retry-after" share
  // "re", but the literal fails at the third byte, so the order does not change which one matches.
  return apGenChoice(
      g, &v->choice,
      [&]() -> xui16 {
        // This alternative rewinds itself. The reason value is one of kSSRsn's words, else any
        // token stored as the other reason.
        uint8_t* s = g->mInPtr;
        FS_SubStateReason& r = v->u.mSubStateReason;
        if (apGenLit(g, "reason", 6, uTrue) != 0 || apGenSwsChar(g, '=') != 0 ||
            apGenDecWordOrText(g, kSSRsn, _tokSipMsgParser_Token_P_1.m, &r.choice,
                               &r.u.mBasicSubStateReason, &r.u.mOtherSubStateReason) != 0) {
          g->mInPtr = s;
          return 1;
        }
        return 0;
      },
      [&] { return sNamedNumber(g, "expires", 7, &v->u.mSubStateExpires); },
      [&] { return sNamedNumber(g, "retry-after", 11, &v->u.mSubStateRetryAfter); });
}

xui16 _xdSipMsgParser_FS_SubStatePrmList_P_1(ApGlb* g, FS_SubStatePrmList_**& tail) {
  // A typed parameter that fails is read again as a generic parameter with choice
  // FS_SubStatePrm_mGenPrm_chosen.
  return sipMsgParserTypedOrGenPrm(g, tail, FS_SubStatePrm_mGenPrm_chosen, [&](FS_SubStatePrm* p) {
    return _xdSipMsgParser_FS_SubStatePrm_1(g, p);
  });
}

xui16 _xdpSipMsgParser_FS_SubStateValue(ApGlb* g) {
  FS_SubStateValue* v = reinterpret_cast<FS_SubStateValue*>(g->mDecMsg);
  FS_SubStateVal& s = v->mSubStateVal;
  // The state word or token is read first, then the ";" parameters. The presence bit is set in
  // v->bit_mask only when the list gets a node.
  return sipMsgParserDecWordPrms(
      g, kSSVal, &s.choice, &s.u.mBasicSubStateVal, &s.u.mOtherSubStateVal, &v->bit_mask,
      FS_SubStateValue_mSubStatePrmList_present, &v->mSubStatePrmList,
      [g](FS_SubStatePrmList_**& tail) { return _xdSipMsgParser_FS_SubStatePrmList_P_1(g, tail); });
}

xui16 _xeSipMsgParser_FS_SubStatePrm(ApGlb* g, const FS_SubStatePrm* v) {
  // The writers follow the choice order reason, expires, retry-after, generic. The first three
  // match the decoder's apGenChoice order, and generic comes last.
  return apGenChoiceOut(
      g, v->choice, "SubStatePrm",
      [&]() -> xui16 {
        const FS_SubStateReason& r = v->u.mSubStateReason;
        // A failure in the name literal adds "SubStateReason" to the trail before the choice's own
        // failure handling.
        if (sipCut(g, sipCut_ReasonEq) != 0) return apGenFail(g, "SubStateReason");
        return apGenEncWordOrText(g, kSSRsn, "SubStateReason", r.choice,
                                  r.u.mBasicSubStateReason, r.u.mOtherSubStateReason);
      },
      [&]() -> xui16 {
        // The number is written with no width argument, so 0 appears as "expires=0" and 3600 as
        // "expires=3600".
        return sipCut(g, sipCut_ExpiresEq) != 0 || apGenEncUIntRoom(g, v->u.mSubStateExpires) != 0;
      },
      [&]() -> xui16 {
        return sipCut(g, sipCut_RetryAfterEq) != 0 ||
               apGenEncUIntRoom(g, v->u.mSubStateRetryAfter) != 0;
      },
      [&] { return _xeSipMsgParser_FS_GenPrm(g, &v->u.mGenPrm); });
}

xui16 _xepSipMsgParser_FS_SubStateValue(ApGlb* g) {
  const FS_SubStateValue* v = reinterpret_cast<const FS_SubStateValue*>(g->mInMsg);
  const FS_SubStateVal& s = v->mSubStateVal;
  // The presence test is reduced to a bool, and the list pointer is passed along only for that
  // test's sake. With the bit clear, the list is not written.
  return sipMsgParserEncWordPrms(
      g, kSSVal, "SubStateVal", s.choice, s.u.mBasicSubStateVal, s.u.mOtherSubStateVal,
      (v->bit_mask & FS_SubStateValue_mSubStatePrmList_present) != 0, v->mSubStatePrmList,
      "subStatePrmList", "SubStatePrmList", "SubStateValue",
      [g](const FS_SubStatePrm* p) { return _xeSipMsgParser_FS_SubStatePrm(g, p); });
}

xui16 _xtSipMsgParser_FS_SubStatePrm(ApGlb* g, const FS_SubStatePrm* v, xui16 indent) {
  return sipMsgParserTrcBlock(g, indent, "mSubStatePrm", "SubStatePrm", [&](xui16 in) -> xui16 {
    return apGenChoicePick(
        g, v->choice, "SubStatePrm",
        [&] {
          const FS_SubStateReason& r = v->u.mSubStateReason;
          // The known-word and other-token lines are both named, so the trace shows whichever
          // branch r.choice selects.
          return apGenTrcWordOrText(g, kSSRsn, "SubStateReason", in, "mSubStateReason", r.choice,
                                    r.u.mBasicSubStateReason, "mOtherSubStateReason",
                                    r.u.mOtherSubStateReason);
        },
        [&] { return apGenTrcUInt(g, in, "mSubStateExpires", v->u.mSubStateExpires); },
        [&] { return apGenTrcUInt(g, in, "mSubStateRetryAfter", v->u.mSubStateRetryAfter); },
        [&] { return sipMsgParserTrcGenPrm(g, &v->u.mGenPrm, in); });
  });
}

xui16 _xtpSipMsgParser_FS_SubStateValue(ApGlb* g) {
  const FS_SubStateValue* v = reinterpret_cast<const FS_SubStateValue*>(g->mInMsg);
  const FS_SubStateVal& s = v->mSubStateVal;
  return sipMsgParserTrcWordPrms(
      g, kSSVal, "SubStateVal", "mSubStateVal", s.choice, s.u.mBasicSubStateVal,
      "mOtherSubStateVal", s.u.mOtherSubStateVal,
      (v->bit_mask & FS_SubStateValue_mSubStatePrmList_present) != 0, "mSubStatePrmList",
      v->mSubStatePrmList, "subStatePrmList", "SubStatePrmList", "SubStateValue",
      [g](const FS_SubStatePrm* p, xui16 in) { return _xtSipMsgParser_FS_SubStatePrm(g, p, in); });
}
