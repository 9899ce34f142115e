// Rules of the Event, Subscription-State and Reason values (private to the
// codec). Conventions of SipMsgParserRule.h; the generic parameter is the
// one of the address headers.
#ifndef SIPMSGPARSEREVTRULE_H
#define SIPMSGPARSEREVTRULE_H

#include "SipFsEvent.h"
#include "SipMsgParserAddrRule.h"
#include "SipMsgParserRule.h"

// "<indent>mGenPrm {", the generic parameter two blanks deeper, "<indent>}".
// Trail "GenPrm ".
inline xui16 sipMsgParserTrcGenPrm(ApGlb* g, const FS_GenPrm* v, xui16 indent) {
  if (apGenTrcOpen(g, indent, "mGenPrm") != 0) return apGenFail(g, "GenPrm");
  if (_xtSipMsgParser_FS_GenPrm(g, v, static_cast<xui16>(indent + 2)) != 0) return 1;
  if (apGenTrcClose(g, indent) != 0) return apGenFail(g, "GenPrm");
  return 0;
}

// Event: the package and its templates; one ";" parameter appended at
// *tail ("id" first, else a generic parameter).
xui16 _xdSipMsgParser_FS_EventType(ApGlb* g, FS_EventType* v);
xui16 _xdSipMsgParser_FS_EventParamList_P_1(ApGlb* g, FS_EventParamList_**& tail);
// "<indent>mEventParam {" holding "mId %s" or the generic parameter block.
// Trail "EventParam ".
xui16 _xtSipMsgParser_FS_EventParam(ApGlb* g, const FS_EventParam* v, xui16 indent);

// Subscription-State: the typed parameters (reason 1, expires 2,
// retry-after 3); one ";" parameter appended at *tail (typed, else
// generic, choice 4).
xui16 _xdSipMsgParser_FS_SubStatePrm_1(ApGlb* g, FS_SubStatePrm* v);
xui16 _xdSipMsgParser_FS_SubStatePrmList_P_1(ApGlb* g, FS_SubStatePrmList_**& tail);
// One parameter without its ";"; trail "SubStatePrm " ("SubStateReason
// SubStatePrm " for the reason).
xui16 _xeSipMsgParser_FS_SubStatePrm(ApGlb* g, const FS_SubStatePrm* v);
// "<indent>mSubStatePrm {" block. Trail "SubStatePrm ".
xui16 _xtSipMsgParser_FS_SubStatePrm(ApGlb* g, const FS_SubStatePrm* v, xui16 indent);

// Reason: the typed parameters (cause 1, text 2); one ";" parameter
// appended at *tail (typed, else generic, choice 3).
xui16 _xdSipMsgParser_FS_ReasonPrm_1(ApGlb* g, FS_ReasonPrm* v);
xui16 _xdSipMsgParser_FS_ReasonPrmList_P_1(ApGlb* g, FS_ReasonPrmList_**& tail);
// One parameter without its ";". Trail "ReasonPrm ".
xui16 _xeSipMsgParser_FS_ReasonPrm(ApGlb* g, const FS_ReasonPrm* v);
// "<indent>mReasonPrm {" block. Trail "ReasonPrm ".
xui16 _xtSipMsgParser_FS_ReasonPrm(ApGlb* g, const FS_ReasonPrm* v, xui16 indent);

// ---------------------------------------------------------------------------
// The shape of Subscription-State and Reason: a word or other token, then
// ";" parameters when `isList`.

// SEMI, then typed(prm) (0 = match) or else a generic parameter (choice
// genChoice), appended at *tail.
template <typename Node, typename Typed>
xui16 sipMsgParserTypedOrGenPrm(ApGlb* g, Node**& tail, xui16 genChoice, Typed&& typed) {
  return apGenListAddAfter(
      g, tail, [&] { return apGenSwsChar(g, ';'); },
      [&](decltype(&(*tail)->value) p) -> xui16 {
        if (apGenOpt(g, [&] { return typed(p); })) return 0;
        if (_xdSipMsgParser_FS_GenPrm(g, &p->u.mGenPrm) != 0) return 1;
        p->choice = genChoice;
        return 0;
      });
}

// The word (choice 1) or token (choice 2) into *choice, *word, *text, then
// elem(tail) repeated (at most 9999) into *head; *mask gets listBit when a
// parameter was stored.
template <typename E, typename Node, typename Elem>
xui16 sipMsgParserDecWordPrms(ApGlb* g, const ApGenWords& w, xui16* choice, E* word, char** text,
                              uint8_t* mask, uint8_t listBit, Node** head, Elem&& elem) {
  return apGenRule(g, [&]() -> xui16 {
    *mask = 0;
    if (apGenDecWordOrText(g, w, _tokSipMsgParser_Token_P_1.m, choice, word, text) != 0) return 1;
    *head = nullptr;
    Node** tail = head;
    if (apGenRepeat(g, [&] { return elem(tail); }) > 0) *mask |= listBit;
    return 0;
  });
}

// Writes the value and its closing NUL; enc(prm) writes one parameter. Any
// failure appends "<valueRule> ".
template <typename Node, typename Enc>
xui16 sipMsgParserEncWordPrms(ApGlb* g, const ApGenWords& w, const char* wordRule, xui16 choice,
                              xui32 word, const char* text, bool isList, const Node* head,
                              const char* nullName, const char* listRule, const char* valueRule,
                              Enc&& enc) {
  if (apGenEncWordOrText(g, w, wordRule, choice, word, text) != 0 ||
      (isList && apGenEncList(g, head, nullName, listRule, [&](const Node* n, xui32) -> xui16 {
         return sipCut(g, sipCut_Semi) != 0 || enc(&n->value) != 0;
       }) != 0)) {
    return apGenFail(g, valueRule);
  }
  return apGenEncEnd(g);
}

// Dumps the value: the heading, the "<wordLabel> {" block (enumerator line
// or "<textLabel> %s"), the "<listLabel> {" block with trc(prm, indent) per
// parameter, the closing line.
template <typename Node, typename Trc>
xui16 sipMsgParserTrcWordPrms(ApGlb* g, const ApGenWords& w, const char* wordRule,
                              const char* wordLabel, xui16 choice, xui32 word,
                              const char* textLabel, const char* text, bool isList,
                              const char* listLabel, const Node* head, const char* nullName,
                              const char* listRule, const char* valueRule, Trc&& trc) {
  if (apGenTrcHead(g, uFalse, valueRule) != 0) return 1;
  if (apGenTrcWordOrText(g, w, wordRule, 2, wordLabel, choice, word, textLabel, text) != 0 ||
      (isList && apGenTrcList(g, 2, listLabel, head, nullName, listRule,
                              [&](const Node* n, xui16 in) { return trc(&n->value, in); }) != 0) ||
      apGenTrcEnd(g) != 0) {
    return apGenFail(g, valueRule);
  }
  return 0;
}

#endif  // SIPMSGPARSEREVTRULE_H
