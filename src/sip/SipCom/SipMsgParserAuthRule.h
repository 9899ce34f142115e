// Rules of the SIP grammar that the digest challenge, the digest credential
// and the Content-Type value share (private to the codec). Conventions of
// SipMsgParserRule.h.
//
// Shorthands: SWS is optional white space (blanks and tabs with at most one
// fold among them); EQUAL is SWS "=" SWS; a token is a run of RFC 3261 token
// characters; a quoted value is a double quote, quoted-string units, a
// double quote and SWS, whose bytes between the quotes (at most 256) are
// kept as written in an FS_QStr.
#ifndef SIPMSGPARSERAUTHRULE_H
#define SIPMSGPARSERAUTHRULE_H

#include "SipFsDigest.h"
#include "SipMsgParserRule.h"

// Fixed words: stale ("true", "false"), the four basic algorithms, the two
// basic qop values (either case when read), integrity protection ("yes",
// "no", exact case).
extern const ApGenWords g_sipWordsStale;
extern const ApGenWords g_sipWordsAlg;
extern const ApGenWords g_sipWordsQop;
extern const ApGenWords g_sipWordsProtected;

// A quoted value into *v (more than 256 bytes between the quotes: 1).
xui16 sipMsgParserQValue(ApGlb* g, FS_QStr* v);
// name (either case) EQUAL quoted value.
xui16 sipMsgParserNamedQValue(ApGlb* g, const char* name, FS_QStr* v);

// token EQUAL (token: choice 1, nothing consumed after it | quoted value:
// choice 2).
xui16 _xdSipMsgParser_FS_AuthPrm(ApGlb* g, FS_AuthPrm* v);
// SWS ";" SWS and one FS_AuthPrm appended at *tail (a node taken first).
xui16 _xdSipMsgParser_FS_AuthPrmList_P_1(ApGlb* g, FS_AuthPrmList_**& tail);
// "algorithm" EQUAL, then "MD5" or "AKAv1-MD5" when a tab, CR, blank, ","
// or the end follows (not consumed); else the same with "-sess" after it;
// else a token (choice 2).
xui16 _xdSipMsgParser_FS_Alg(ApGlb* g, FS_AlgVal* v);
// A qop value: "auth" when a double quote or "," follows (or, with
// isEndToo, the end of the input), not consumed; else "auth-int"; else a
// token (choice 2).
xui16 sipMsgParserQopVal(ApGlb* g, FS_QopVal* v, bool isEndToo);

// name "=" and the token, or the quoted bytes between double quotes;
// "[AuthPrm choice] ". Trail "AuthPrm ".
xui16 _xeSipMsgParser_FS_AuthPrm(ApGlb* g, const FS_AuthPrm* v);
// "algorithm=" (trail "Alg ") and the value (trail "AlgVal Alg ";
// "[AlgVal choice] ").
xui16 _xeSipMsgParser_FS_Alg(ApGlb* g, const FS_AlgVal* v);
// A pool literal that ends with an opening double quote, the bytes, a
// closing double quote (no rule name of its own).
xui16 sipMsgParserEncQuoted(ApGlb* g, SipCut lit, const FS_QStr& v);

// "<indent>mAuthPrm {", "mName %s", "mValueToken %s" or the text line
// "mValueQStr", "}". Trail "AuthPrm ".
xui16 _xtSipMsgParser_FS_AuthPrm(ApGlb* g, const FS_AuthPrm* v, xui16 indent);
// "<indent>mAlgVal {" and the enumerator line or "mOtherAlg %s". Trail
// "AlgVal ".
xui16 _xtSipMsgParser_FS_AlgVal(ApGlb* g, const FS_AlgVal* v, xui16 indent);
// "<indent>mAlg {" holding the mAlgVal block. Trail "AlgVal Alg " / "Alg ".
xui16 sipMsgParserTrcAlg(ApGlb* g, const FS_AlgVal* v, xui16 indent);
// "<indent>mQopVal {" and the enumerator line or "mOtherQopVal %s". Trail
// "QopVal ".
xui16 _xtSipMsgParser_FS_QopVal(ApGlb* g, const FS_QopVal* v, xui16 indent);
// "<indent>name 'bytes'" of a quoted value ("[QStr length] " when damaged).
inline xui16 sipMsgParserTrcQStr(ApGlb* g, xui16 indent, const char* name, const FS_QStr& v) {
  return sipMsgParserTrcTStr(g, indent, name, v, "[QStr length] ");
}

#endif  // SIPMSGPARSERAUTHRULE_H
