// Rules of the IMS header grammar shared between its source files (private
// to the grammar: users go through the runtime and BcmSipAbnf.h).
//
// Conventions (ApGlb.h, ApGenRule.h):
//   - decoders `_xd...` return 0 with the cursor after the match, or 1 with
//     the cursor back where the rule started; every text and node comes from
//     the arena without a pointer record (the arena has no slots); a refusal
//     sets mErrNo 20, a number beyond its range mErrNo 25, and a PDU ends in
//     failure when either is left (bcmAbnfPduEnd);
//   - encoders `_xe...` append at mEncPtr after checking the room; printers
//     `_xt...` append value notation at the indentation given; both fail with
//     mErrNo 5 and leave the reason and the names of the rules they are in,
//     innermost first, in mErrMsg.
// Names in trails are the rule names without "BCM_" ("GenVal", "CcfPrm").
#ifndef BCMSIPABNFRULE_H
#define BCMSIPABNFRULE_H

#include <cstdint>

#include "ApGen.h"
#include "ApGenLex.h"
#include "ApGenRule.h"
#include "ApGlb.h"
#include "BcmSipAbnf.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Character classes (256 entries, nonzero for members).
extern const ApGenCls _tokBcmSipAbnf_WSP;
extern const ApGenCls _tokBcmSipAbnf_DIGIT;
extern const ApGenCls _tokBcmSipAbnf_SecQValue_P_10;  // "0"
extern const ApGenCls _tokBcmSipAbnf_HEXDIG;
extern const ApGenCls _tokBcmSipAbnf_Token_P_1;        // RFC 3261 token characters
extern const ApGenCls _tokBcmSipAbnf_HostNameVal_P_1;  // letters, digits, "-"
extern const ApGenCls _tokBcmSipAbnf_HostNameVal_P_5;  // letters, digits, "-", "."
extern const ApGenCls _tokBcmSipAbnf_HostName_P_1;     // letters, digits, "-.#*+"

// Literals of the encoders, in the order of BcmSipAbnf_BCM_CutArr.
enum BcmCut : xui16 {
  bcmCut_Semi,
  bcmCut_Comma,
  bcmCut_CcfEq,
  bcmCut_EcfEq,
  bcmCut_IcidValueEq,
  bcmCut_IcidGenAtEq,
  bcmCut_OrigIoiEq,
  bcmCut_TermIoiEq,
  bcmCut_ChaEq,
  bcmCut_QEq,
  bcmCut_AlgEq,
  bcmCut_ProtEq,
  bcmCut_ModEq,
  bcmCut_EalgEq,
  bcmCut_SpiCEq,
  bcmCut_SpiSEq,
  bcmCut_PortCEq,
  bcmCut_PortSEq,
  bcmCut_LoopbackEq,
  bcmCut_TrfEq,
  bcmCut_HomeVisitedEq,
  bcmCut_IcsiRefEq,
  bcmCut_SrcEq,
  bcmCut_MsrcEq,
  bcmCut_DstEq,
  bcmCut_Sp,
  bcmCut_Htab,
  bcmCut_CrLf,
  bcmCut_Equal,
  bcmCut_LBracket,
  bcmCut_RBracket,
  bcmCut_DQuote,
  bcmCut_Backslash,
  bcmCut_Star,
  bcmCut_Count
};
// Writes literal k; "[Buffer Space too small] " when it does not fit.
xui16 bcmCut(ApGlb* g, BcmCut k);

// Fixed words, letters in either case: the standard mechanism names, the
// values of alg, prot, mod and ealg, the flow types and the flow parameter
// names.
extern const ApGenWords g_bcmWordsSecName;
extern const ApGenWords g_bcmWordsAlg;
extern const ApGenWords g_bcmWordsProt;
extern const ApGenWords g_bcmWordsMode;
extern const ApGenWords g_bcmWordsEalg;
extern const ApGenWords g_bcmWordsUEValType;

// ---------------------------------------------------------------------------
// Decoding.

// A failure that no other alternative can mend: the arena ran out (20) or a
// number was out of range (25).
inline bool bcmAbnfIsHardErr(const ApGlb* g) {
  return g->mErrNo == apErrNo_NoMem || g->mErrNo == apErrNo_Range;
}
// The end of every PDU decoder: 0, or 1 with the cursor back at `start`
// when a hard error was left on the way.
inline xui16 bcmAbnfPduEnd(ApGlb* g, uint8_t* start) {
  if (!bcmAbnfIsHardErr(g)) return 0;
  g->mInPtr = start;
  return 1;
}

// A list element without a pointer record (see apGenListAdd).
template <typename Node, typename Elem>
inline xui16 bcmAbnfListAdd(ApGlb* g, Node**& tail, Elem&& elem) {
  return apGenListAdd(g, tail, elem, uFalse);
}
// sep() and a list element (see apGenListAddAfter).
template <typename Node, typename Sep, typename Elem>
inline xui16 bcmAbnfListAddAfter(ApGlb* g, Node**& tail, Sep&& sep, Elem&& elem) {
  return apGenListAddAfter(g, tail, sep, elem, uFalse);
}

// The decode entry of a list PDU: the slot (the pointer to the first node)
// cleared, one element, then sep() and an element as long as both match;
// the whole PDU fails when the first element does not match or a hard error
// was left.
template <typename Node, typename Sep, typename Elem>
inline xui16 bcmAbnfListPdu(ApGlb* g, Sep&& sep, Elem&& elem) {
  auto** head = reinterpret_cast<Node**>(g->mDecMsg);
  *head = nullptr;
  uint8_t* start = g->mInPtr;
  Node** tail = head;
  if (bcmAbnfListAdd(g, tail, elem) != 0) {
    g->mInPtr = start;
    return 1;
  }
  apGenRepeatAll(g, [&] { return bcmAbnfListAddAfter(g, tail, sep, elem); });
  return bcmAbnfPduEnd(g, start);
}

// SEMI, COMMA: LWS ";" LWS and LWS "," LWS.
inline xui16 bcmAbnfSemi(ApGlb* g) { return apGenSwsChar(g, ';'); }
inline xui16 bcmAbnfComma(ApGlb* g) { return apGenSwsChar(g, ','); }
// A parameter name (letters in either case) followed by LWS "=" LWS; 1 with
// the cursor unchanged when either is missing.
xui16 bcmAbnfNameEq(ApGlb* g, const char* name);

// Copies [s, mInPtr) as a NUL-terminated arena text into *cell; on a refusal
// the cursor goes back to s.
xui16 bcmAbnfTakeText(ApGlb* g, const uint8_t* s, char** cell);
// token = 1*token-character, as long as possible, copied into *cell.
xui16 bcmAbnfToken(ApGlb* g, char** cell);
// A quoted string of at most 128 content bytes into *q, then LWS.
xui16 bcmAbnfQStr(ApGlb* g, BCM_QStr* q);

// The address alternatives of a host value: IPv4 (digit first) or IPv6
// reference ("[" first).
xui16 _xdBcmSipAbnf_BCM_HostVal_1(ApGlb* g, BCM_HostVal* v);
// The optional ":" IPv4 tail of an IPv6 address (no record).
xui16 _xdBcmSipAbnf_BCM_Ipv6address_O_2(ApGlb* g);
// The quoted-string and host alternatives of a generic value.
xui16 _xdBcmSipAbnf_BCM_GenVal_1(ApGlb* g, BCM_GenVal* v);
// A whole generic value: _1, else a token (choice 3).
xui16 bcmAbnfGenVal(ApGlb* g, BCM_GenVal* v);
// A host of BCM_Host: IPv4 / IPv6 reference / host name (no dot needed).
xui16 bcmAbnfHost(ApGlb* g, BCM_Host* v);
// A generic parameter and its optional LWS "=" LWS value.
xui16 _xdBcmSipAbnf_BCM_GenPrm(ApGlb* g, BCM_GenPrm* v);
xui16 _xdBcmSipAbnf_BCM_GenPrm_O_2(ApGlb* g, BCM_GenPrm* v);
// One SEMI generic-parameter appended at *tail.
xui16 _xdBcmSipAbnf_BCM_GenParmList_P_2(ApGlb* g, BCM_GenParmList_**& tail);

// ---------------------------------------------------------------------------
// Encoding and printing.

// "[<name> NULL] " with mErrNo 5, and 1.
xui16 bcmAbnfNullErr(ApGlb* g, const char* name);
// A quoted string with its quotes. A damaged length above 128 fails with
// "[QStr length] " instead of reading past the array.
xui16 bcmAbnfEncQStr(ApGlb* g, const BCM_QStr& q);
// A generic value; on a failure appends "<rule> " when rule is not null
// ("GenVal", or nothing where a header's trail leaves it out). A host value
// failure names "HostVal " first.
xui16 bcmAbnfEncGenVal(ApGlb* g, const BCM_GenVal& v, const char* rule);
// A host ("[Host choice] " for another choice; no rule name of its own).
xui16 bcmAbnfEncHost(ApGlb* g, const BCM_Host& v);
// name [= value]; trail "GenPrm ".
xui16 _xeBcmSipAbnf_BCM_GenPrm(ApGlb* g, const BCM_GenPrm* v);
// ";" and each parameter; a bit set over a null list "[genParmList NULL] ";
// trail "GenParmList ".
xui16 bcmAbnfEncGenParmList(ApGlb* g, const BCM_GenParmList_* head);

// The encode entry of a list PDU: "[<nullName> NULL] " for an empty value,
// else each element (elem(value) writes it) with the literal sep before all
// but the first, then the NUL. Any failure appends "<pdu> ".
template <typename Node, typename Elem>
inline xui16 bcmAbnfEncListPdu(ApGlb* g, const char* nullName, const char* pdu, BcmCut sep,
                               Elem&& elem) {
  const auto* first = reinterpret_cast<const Node*>(g->mInMsg);
  if (first == nullptr) {
    bcmAbnfNullErr(g, nullName);
    return apGenFail(g, pdu);
  }
  for (const Node* n = first; n != nullptr; n = n->next) {
    if ((n != first && bcmCut(g, sep) != 0) || elem(n->value) != 0) return apGenFail(g, pdu);
  }
  return apGenEncEnd(g) != 0 ? apGenFail(g, pdu) : 0;
}
// The print entry of a list PDU: "pointer <pdu> ::", "{", each element
// (elem(value, 2) prints it), "}". The same failures as above.
template <typename Node, typename Elem>
inline xui16 bcmAbnfTrcListPdu(ApGlb* g, const char* nullName, const char* pdu, Elem&& elem) {
  const auto* first = reinterpret_cast<const Node*>(g->mInMsg);
  if (first == nullptr) {
    bcmAbnfNullErr(g, nullName);
    return apGenFail(g, pdu);
  }
  if (apGenTrcHead(g, uTrue, pdu) != 0) return apGenFail(g, pdu);
  for (const Node* n = first; n != nullptr; n = n->next) {
    if (elem(n->value, static_cast<xui16>(2)) != 0) return apGenFail(g, pdu);
  }
  return apGenTrcEnd(g) != 0 ? apGenFail(g, pdu) : 0;
}

// Runs body(indent + 2) between "<indent><label> {" and "<indent>}"; any
// failure appends "<rule> " when rule is not null.
template <typename Body>
inline xui16 bcmAbnfTrcBlock(ApGlb* g, xui16 indent, const char* label, const char* rule,
                             Body&& body) {
  if (apGenTrcOpen(g, indent, label) != 0 || body(static_cast<xui16>(indent + 2)) != 0 ||
      apGenTrcClose(g, indent) != 0) {
    return rule != nullptr ? apGenFail(g, rule) : 1;
  }
  return 0;
}
// "<indent>name 'bytes'" (hexadecimal unless mIsOctetPrintStr), with the
// length guard of bcmAbnfEncQStr.
xui16 bcmAbnfTrcQStr(ApGlb* g, xui16 indent, const char* name, const BCM_QStr& q);
// A generic value: "mHostVal {" block, "mQStr '...'" or "mToken ..."; trail
// "HostVal " / "GenVal ".
xui16 _xtBcmSipAbnf_BCM_GenVal(ApGlb* g, const BCM_GenVal* v, xui16 indent);
// A host as an "mHost {" block; "[Host choice] ".
xui16 bcmAbnfTrcHost(ApGlb* g, const BCM_Host* v, xui16 indent);
// "mPrmName ..." and an "mPrmValue {" block; trail "GenPrm ".
xui16 _xtBcmSipAbnf_BCM_GenPrm(ApGlb* g, const BCM_GenPrm* v, xui16 indent);

#endif  // BCMSIPABNFRULE_H
