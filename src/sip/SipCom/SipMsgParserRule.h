// Rules of the SIP grammar shared between the codec's source files (private
// to the codec: callers go through the runtime and SipMsgParser.h).
//
// Conventions of every function here (see ApGlb.h, ApGenRule.h):
//   - decoders `_xd...` return 0 with the cursor after the match, or 1 with
//     the cursor and the arena records as they were (a failed rule leaves
//     nothing behind; what it allocated stays allocated). They fill the
//     record they are given and take every text and node from the arena
//     with a recorded cell; an arena refusal sets mErrNo 20, a number beyond
//     its range mErrNo 25.
//   - encoders `_xe...` append the record's text at mEncPtr, checking the
//     room before each piece; on a failure they leave the reason in mErrMsg
//     followed by their own rule name and a blank, and return 1.
//   - dumpers `_xt...` append the value notation of the record at the
//     indentation given, in a block named by `label` where they take one,
//     and fail like the encoders with "[Trace Space too small] ".
// Names in trails are the rule names without "FS_" ("SipUri", "HostPort").
#ifndef SIPMSGPARSERRULE_H
#define SIPMSGPARSERRULE_H

#include <cstdint>

#include "ApGen.h"
#include "ApGenLex.h"
#include "ApGenRule.h"
#include "ApGlb.h"
#include "SipFsTree.h"
#include "UType.h"

// Log source name of the codec.
extern const char* const g_sipMsgParserSrc;

// ---------------------------------------------------------------------------
// Character classes (256 entries, nonzero for members).
extern const ApGenCls _tokSipMsgParser_DIGIT;
extern const ApGenCls _tokSipMsgParser_WSP;
extern const ApGenCls _tokSipMsgParser_Token_P_1;         // RFC 3261 token characters
extern const ApGenCls _tokSipMsgParser_Folding_O_2;       // LF
extern const ApGenCls _tokSipMsgParser_TokenAt_P_1;       // token and "@"
extern const ApGenCls _tokSipMsgParser_LHEX;
extern const ApGenCls _tokSipMsgParser_HEXDIG;
extern const ApGenCls _tokSipMsgParser_HostNameVal_P_1;   // letters, digits, "-"
extern const ApGenCls _tokSipMsgParser_HostNameVal_P_5;   // letters, digits, "-", "."
extern const ApGenCls _tokSipMsgParser_HostName_P_1;      // letters, digits, "#*+-."
extern const ApGenCls _tokSipMsgParser_UUID_P_3;          // hex digits and "-"
extern const ApGenCls _tokSipMsgParser_CpQ_P_13;          // "0"
extern const ApGenCls _tokSipMsgParser_UserInfo;          // 0x21-0xFF but "<", ">", "@"
extern const ApGenCls _tokSipMsgParser_Scheme_P_2;        // letters, digits, "+-."
extern const ApGenCls _tokSipMsgParser_AuthorityNP_P_2;   // all but LF CR , / ; ?
extern const ApGenCls _tokSipMsgParser_TokenNodot_P_1;    // token characters but "."
extern const ApGenCls _tokSipMsgParser_Authority_P_2;     // all but LF CR / > ?
extern const ApGenCls _tokSipMsgParser_TokenEChar;        // token, WSP, CR, LF, 0x80-0xFF

// Fixed words: methods (with letter case), the five schemes of FS_SipUri
// (with letter case, ":" included), transports and user parameter values
// (either case).
extern const ApGenWords g_sipWordsMethod;
extern const ApGenWords g_sipWordsScheme;
extern const ApGenWords g_sipWordsTrsp;
extern const ApGenWords g_sipWordsUser;

// Literals of the encoders, in the order of the pool SipMsgParser_FS_CutArr
// (rules that come later append theirs before sipCut_Count).
enum SipCut : xui16 {
  sipCut_CrLf,
  sipCut_CallId,
  sipCut_ContLength,
  sipCut_CSeq,
  sipCut_Contact,
  sipCut_ContType,
  sipCut_Expires,
  sipCut_From,
  sipCut_To,
  sipCut_Via,
  sipCut_Route,
  sipCut_RecRoute,
  sipCut_WwwAuthenticate,
  sipCut_ProxyAuthenticate,
  sipCut_Authorization,
  sipCut_ProxyAuthorization,
  sipCut_Reason,
  sipCut_ExtColon,
  sipCut_Comma,
  sipCut_At,
  sipCut_Colon,
  sipCut_LAngle,
  sipCut_RAngle,
  sipCut_DQuote,
  sipCut_LBracket,
  sipCut_RBracket,
  sipCut_Semi,
  sipCut_Question,
  sipCut_Amp,
  sipCut_Equal,
  sipCut_Slash,
  sipCut_Transport,
  sipCut_User,
  sipCut_Method,
  sipCut_Ttl,
  sipCut_Maddr,
  sipCut_Lr,
  sipCut_Orig,
  sipCut_PhoneContext,
  sipCut_Sigcomp,
  sipCut_SigcompId,
  sipCut_Iotl,
  sipCut_Digest,
  sipCut_RealmQ,
  sipCut_DomainQ,
  sipCut_NonceQ,
  sipCut_OpaqueQ,
  sipCut_Stale,
  sipCut_Algorithm,
  sipCut_QopQ,
  sipCut_IkQ,
  sipCut_CkQ,
  sipCut_UserNameQ,
  sipCut_DQuoteBlank,
  sipCut_UriQ,
  sipCut_ResponseQ,
  sipCut_CNonceQ,
  sipCut_Qop,
  sipCut_Nc,
  sipCut_IntegrityProtectedQ,
  sipCut_AutsQ,
  sipCut_Blank,
  sipCut_CommaBlank,
  sipCut_BlankGmt,
  sipCut_Dot,
  sipCut_IdEq,
  sipCut_ReasonEq,
  sipCut_ExpiresEq,
  sipCut_RetryAfterEq,
  sipCut_CauseEq,
  sipCut_TextQ,
  sipCut_Count
};
// Writes pool literal k; "[Buffer Space too small] " when it does not fit.
xui16 sipCut(ApGlb* g, SipCut k);

// ---------------------------------------------------------------------------
// Method (any place that holds an FS_Method).

// A known method name, with letter case, as a prefix (the byte after it is
// not looked at): choice 1. 1 when no name begins the input.
xui16 _xdSipMsgParser_FS_Method_1(ApGlb* g, FS_Method* v);
// A known method, else a token copied as the extension method (choice 2).
xui16 sipMsgParserMethodOrToken(ApGlb* g, FS_Method* v);
// The name (choice 1) or the extension text (choice 2); "[Method choice] ".
// Trail "Method ".
xui16 _xeSipMsgParser_FS_Method(ApGlb* g, const FS_Method* v);
// "<indent>mMethod {", the enumerator line ("BM_INVITE") or
// "mExtMethod <text>" two blanks deeper, "<indent>}". Trail "Method ".
xui16 _xtSipMsgParser_FS_Method(ApGlb* g, const FS_Method* v, xui16 indent);

// ---------------------------------------------------------------------------
// Comma lists and the quoted string (10.103).

// One FS_Payload2 element: stores the span in *v (recorded copy).
xui16 sipMsgParserPayload2(ApGlb* g, FS_Payload2* v);
// SWS "," SWS.
inline xui16 sipMsgParserComma(ApGlb* g) { return apGenSwsChar(g, ','); }
// The quoted-string unit under its three names (cursor only).
inline xui16 _xdSipMsgParser_FS_QStrToken_P_2(ApGlb* g) { return apGenQStrUnit(g); }
inline xui16 _xdSipMsgParser_FS_QStr_P_2(ApGlb* g) { return apGenQStrUnit(g); }
inline xui16 _xdSipMsgParser_FS_UserNameValue_P_3(ApGlb* g) { return apGenQStrUnit(g); }
// Header line of a comma list after its name: the header colon, LWS if
// present, an element, further elements after commas, and the line end.
// Elements go at the tail of *head (null or a list). A line that fails
// leaves the list as it was (its elements are not kept; the message keeps
// the line as an extension header).
template <typename Node>
xui16 sipMsgParserCommaLine(ApGlb* g, Node** head);
// Header line of an authentication list after its name: one raw value.
template <typename Node>
xui16 sipMsgParserAuthLine(ApGlb* g, Node** head);

// ---------------------------------------------------------------------------
// URI rules (10.105, 10.106).

xui16 _xdSipMsgParser_FS_DisplayName(ApGlb* g, FS_DisplayName* v);
xui16 _xdSipMsgParser_FS_SipUri(ApGlb* g, FS_SipUri* v);
xui16 _xdSipMsgParser_FS_SipUriNP(ApGlb* g, FS_SipUriNP* v);
// IPv4 (first byte a digit) or IPv6 reference (first byte "[").
xui16 _xdSipMsgParser_FS_Host_1(ApGlb* g, FS_Host* v);
// Host name.
xui16 _xdSipMsgParser_FS_Host_2(ApGlb* g, FS_Host* v);
// FS_Host: _1, else _2.
xui16 sipMsgParserHost(ApGlb* g, FS_Host* v);
// ":" and a number into mPort (0x80).
xui16 _xdSipMsgParser_FS_HostPort_O_2(ApGlb* g, FS_HostPort* v);
// Name-addr: [display name] "<" (SIP URI / absolute URI) ">" SWS.
xui16 sipMsgParserNameAddr(ApGlb* g, FS_NameAddr* v);
// Addr-spec: SIP URI, else absolute URI.
xui16 sipMsgParserAddrSpec(ApGlb* g, FS_AddrSpec* v);
// FS_UriAddr: name-addr, else the addr-spec without URI parameters.
xui16 sipMsgParserUriAddr(ApGlb* g, FS_UriAddr* v);

// One ";" parameter element at *tail (counted by the caller).
xui16 _xdSipMsgParser_FS_UriPrms_P_1(ApGlb* g, FS_UriPrms*& tail);
xui16 _xdSipMsgParser_FS_UriPrm_1(ApGlb* g, FS_UriPrm* v);
xui16 _xdSipMsgParser_FS_SigcompIdPrm(ApGlb* g, FS_SigcompIdPrm* v);
// One paramchar (an escape counts as one); header character; segment
// characters; uric (with and without parameters).
xui16 _xdSipMsgParser_FS_PrmStr_P_1(ApGlb* g);
xui16 _xdSipMsgParser_FS_HdrStr_P_1(ApGlb* g);
xui16 _xdSipMsgParser_FS_Segment_P_1(ApGlb* g);
xui16 _xdSipMsgParser_FS_SegmentNP_P_1(ApGlb* g);
xui16 _xdSipMsgParser_FS_Uric(ApGlb* g);
xui16 _xdSipMsgParser_FS_UricNP(ApGlb* g);
// "?" header *("&" header) into *head (a cleared head).
xui16 _xdSipMsgParser_FS_Hdrs(ApGlb* g, FS_Hdrs* head);
xui16 _xdSipMsgParser_FS_Hdr(ApGlb* g, FS_Hdr* v);
xui16 _xdSipMsgParser_FS_AbsUri(ApGlb* g, FS_AbsUri* v);
xui16 _xdSipMsgParser_FS_HierPart(ApGlb* g, FS_HierPart* v);
xui16 _xdSipMsgParser_FS_AbsUriNP(ApGlb* g, FS_AbsUriNP* v);
xui16 _xdSipMsgParser_FS_AbsPathNP(ApGlb* g, FS_AbsPathNP* head);

// Encoders. The host and the port are written by the records that hold
// them (trail "Host HostPort").
xui16 _xeSipMsgParser_FS_NameAddr(ApGlb* g, const FS_NameAddr* v);
xui16 _xeSipMsgParser_FS_AddrSpec(ApGlb* g, const FS_AddrSpec* v);
xui16 _xeSipMsgParser_FS_SipUri(ApGlb* g, const FS_SipUri* v);
xui16 _xeSipMsgParser_FS_SipUriNP(ApGlb* g, const FS_SipUriNP* v);
xui16 _xeSipMsgParser_FS_UriAddr(ApGlb* g, const FS_UriAddr* v);
xui16 _xeSipMsgParser_FS_Host(ApGlb* g, const FS_Host* v);
xui16 _xeSipMsgParser_FS_UriPrm(ApGlb* g, const FS_UriPrm* v);
xui16 _xeSipMsgParser_FS_AbsUri(ApGlb* g, const FS_AbsUri* v);
xui16 _xeSipMsgParser_FS_AbsUriNP(ApGlb* g, const FS_AbsUriNP* v);

// Dumpers; `label` names the block ("mKnown", "mNameAddr").
xui16 _xtSipMsgParser_FS_NameAddr(ApGlb* g, const FS_NameAddr* v, xui16 indent,
                                  const char* label);
xui16 _xtSipMsgParser_FS_AddrSpec(ApGlb* g, const FS_AddrSpec* v, xui16 indent,
                                  const char* label);
xui16 _xtSipMsgParser_FS_SipUri(ApGlb* g, const FS_SipUri* v, xui16 indent, const char* label);
xui16 _xtSipMsgParser_FS_SipUriNP(ApGlb* g, const FS_SipUriNP* v, xui16 indent,
                                  const char* label);
xui16 _xtSipMsgParser_FS_UriAddr(ApGlb* g, const FS_UriAddr* v, xui16 indent, const char* label);
xui16 _xtSipMsgParser_FS_Host(ApGlb* g, const FS_Host* v, xui16 indent, const char* label);
xui16 _xtSipMsgParser_FS_UriPrm(ApGlb* g, const FS_UriPrm* v, xui16 indent);
xui16 _xtSipMsgParser_FS_Hdrs(ApGlb* g, const FS_Hdrs_* first, xui16 indent);
xui16 _xtSipMsgParser_FS_AbsUri(ApGlb* g, const FS_AbsUri* v, xui16 indent, const char* label);
xui16 _xtSipMsgParser_FS_AbsUriNP(ApGlb* g, const FS_AbsUriNP* v, xui16 indent,
                                  const char* label);

// Whole-message rules (10.102).
xui16 _xdSipMsgParser_FS_MsgHdrList(ApGlb* g, FS_MsgHdrList* v);
xui16 _xdSipMsgParser_FS_ExtHdr(ApGlb* g, FS_ExtHdr* v);
xui16 _xeSipMsgParser_FS_MsgHdrList(ApGlb* g, const FS_MsgHdrList* v);
xui16 _xtSipMsgParser_FS_MsgHdrList(ApGlb* g, const FS_MsgHdrList* v, xui16 indent);
xui16 _xtSipMsgParser_FS_ExtHdr(ApGlb* g, const FS_ExtHdr* v, xui16 indent);

// ---------------------------------------------------------------------------
// Small helpers of the rules.

// Payload bytes (nothing for a null value).
inline xui16 sipMsgParserEncOctets(ApGlb* g, const uint8_t* p, xui32 len) {
  return apGenEncBytes(g, p, p == nullptr ? 0 : len);
}

// A text stored in place (FS_TStr, FS_QStr): its `length` bytes. A damaged
// length above 256 fails with `lengthErr` ("[QStr length] ") and mErrNo 5
// instead of reading past the array.
inline xui16 sipMsgParserTStrLength(ApGlb* g, const FS_TStr& t, const char* lengthErr) {
  if (t.length <= FS_TSTR_MAX) return 0;
  g->mErrNo = apErrNo_Space;
  apGenErr(g, lengthErr);
  return 1;
}
inline xui16 sipMsgParserEncTStr(ApGlb* g, const FS_TStr& t, const char* lengthErr) {
  if (sipMsgParserTStrLength(g, t, lengthErr) != 0) return 1;
  return apGenEncBytes(g, t.value, t.length);
}
// "<indent>name 'bytes'" (or the bytes in hexadecimal), with the same guard.
inline xui16 sipMsgParserTrcTStr(ApGlb* g, xui16 indent, const char* name, const FS_TStr& t,
                                 const char* lengthErr) {
  if (sipMsgParserTStrLength(g, t, lengthErr) != 0) return 1;
  return apGenTrcOctets(g, indent, name, t.value, t.length);
}

// The word of enumerator v, and its enumerator line, for a value that must
// lie in the enumeration (else mErrNo 5 and "[<rule> choice] "); no rule
// name is appended.
inline xui16 sipMsgParserEncEnum(ApGlb* g, const ApGenWords& w, xui32 v, const char* rule) {
  if (v >= w.mCount) return apGenChoiceErr(g, rule);
  return apGenEncStr(g, w.mWords[v]);
}
inline xui16 sipMsgParserTrcEnum(ApGlb* g, const ApGenWords& w, xui16 indent, xui32 v,
                                 const char* rule) {
  if (v >= w.mCount) return apGenChoiceErr(g, rule);
  return apGenTrcWord(g, indent, w.mNames[v] + w.mNameSkip);
}

// Runs body(indent + 2) between "<indent><label> {" and "<indent>}"; any
// failure (of the block's lines or of body) appends "<rule> ".
template <typename Body>
inline xui16 sipMsgParserTrcBlock(ApGlb* g, xui16 indent, const char* label, const char* rule,
                                  Body&& body) {
  if (apGenTrcOpen(g, indent, label) != 0 || body(static_cast<xui16>(indent + 2)) != 0 ||
      apGenTrcClose(g, indent) != 0) {
    return apGenFail(g, rule);
  }
  return 0;
}

// A run of digits read as a number (at most 4294967295, else mErrNo 25); 1
// with the cursor unchanged when there is no digit or the number is too big.
inline xui16 sipMsgParserNumber(ApGlb* g, xui32* out) {
  uint8_t* d = g->mInPtr;
  xui32 n = apGenRun(g, _tokSipMsgParser_DIGIT.m);
  if (n == 0 || apGenDecU32(g, d, n, out) != 0) {
    g->mInPtr = d;
    return 1;
  }
  return 0;
}

// Copies the span [s, mInPtr) as a NUL-terminated text into *cell; on a
// refusal the cursor goes back to s. 0 or 1.
inline xui16 sipMsgParserTakeText(ApGlb* g, const uint8_t* s, char** cell) {
  if (apGenCopyText(g, cell, s, static_cast<xui32>(g->mInPtr - s)) == 0) return 0;
  g->mInPtr = const_cast<uint8_t*>(s);
  return 1;
}
// A run of class bytes (at least one) copied into *cell.
inline xui16 sipMsgParserClsText(ApGlb* g, const ApGenCls& cls, char** cell) {
  const uint8_t* s = g->mInPtr;
  if (apGenRun(g, cls.m) == 0) return 1;
  return sipMsgParserTakeText(g, s, cell);
}

#endif  // SIPMSGPARSERRULE_H
