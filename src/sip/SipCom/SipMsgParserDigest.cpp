// PDU 7 (FS_DigestChallenge) and PDU 8 (FS_DigestCredential): the value of
// one WWW-Authenticate / Proxy-Authenticate or Authorization /
// Proxy-Authorization header line, the scheme "Digest" and its parameters,
// one list node per parameter in the order of the text.
//
// One value holds one challenge or credential: a second "Digest" after a
// comma is not a parameter, so it is left over and the whole-input rule
// fails the value (mErrNo 36). A parameter that does not fit its own form
// (an unquoted realm, a response with an upper-case digit, "stale=yes") is
// read as a generic name=value parameter instead.
//
// The encoders write "Digest ", the parameters separated by "," without a
// blank, quoted texts as stored (nothing is escaped); a credential's user
// name is always followed by a blank ("username=\"alice\" ,realm=...").
#include "SipMsgParser.h"
#include "SipMsgParserAuthRule.h"

namespace {

inline int sLower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

inline xui16 sLit(ApGlb* g, const char* s, xui32 n) { return apGenLit(g, s, n, uTrue); }

// name EQUAL and a word of `w` (no look at the byte after it).
template <typename E>
xui16 sNamedWord(ApGlb* g, const char* name, xui32 n, const ApGenWords& w, E* out) {
  uint8_t* s = g->mInPtr;
  int k = -1;
  if (sLit(g, name, n) == 0 && apGenSwsChar(g, '=') == 0) k = apGenDecWord(g, w);
  if (k < 0) {
    g->mInPtr = s;
    return 1;
  }
  *out = static_cast<E>(k);
  return 0;
}

// One challenge parameter of its own kind, chosen by its first byte.
xui16 _xdSipMsgParser_FS_DigCln_1(ApGlb* g, FS_DigCln* v) {
  auto q = [&](const char* name, FS_QStr* out, xui16 choice) -> xui16 {
    if (sipMsgParserNamedQValue(g, name, out) != 0) return 1;
    v->choice = choice;
    return 0;
  };
  switch (sLower(apGenPeek(g))) {
    case 'r': return q("realm", &v->u.mRealm, FS_DigCln_mRealm_chosen);
    case 'd': return q("domain", &v->u.mDomain, FS_DigCln_mDomain_chosen);
    case 'n': return q("nonce", &v->u.mNonce, FS_DigCln_mNonce_chosen);
    case 'o': return q("opaque", &v->u.mOpaque, FS_DigCln_mOpaque_chosen);
    case 'i': return q("ik", &v->u.mIkPrm, FS_DigCln_mIkPrm_chosen);
    case 'c': return q("ck", &v->u.mCkPrm, FS_DigCln_mCkPrm_chosen);
    case 's':
      if (sNamedWord(g, "stale", 5, g_sipWordsStale, &v->u.mStale) != 0) return 1;
      v->choice = FS_DigCln_mStale_chosen;
      return 0;
    case 'a':
      if (_xdSipMsgParser_FS_Alg(g, &v->u.mAlg) != 0) return 1;
      v->choice = FS_DigCln_mAlg_chosen;
      return 0;
    case 'q':
      return apGenRule(g, [&]() -> xui16 {
        // "qop" EQUAL, the values inside one pair of double quotes, separated
        // by "," without white space, then SWS.
        FS_QopValList* head = &v->u.mQopOptions.mQopValList;
        *head = nullptr;
        if (sLit(g, "qop", 3) != 0 || apGenSwsChar(g, '=') != 0 || apGenChar(g, '"') != 0) {
          return 1;
        }
        FS_QopValList_** tail = head;
        auto elem = [g](FS_QopVal* q) { return sipMsgParserQopVal(g, q, false); };
        if (apGenListAdd(g, tail, elem) != 0) return 1;
        apGenRepeatAll(g, [&] {
          return apGenListAddAfter(g, tail, [g] { return apGenChar(g, ','); }, elem);
        });
        if (apGenChar(g, '"') != 0) return 1;
        apGenSws(g);
        v->choice = FS_DigCln_mQopOptions_chosen;
        return 0;
      });
    default:
      return 1;
  }
}

// username EQUAL (a run of token characters and "@" | a quoted string of
// any length, kept between its quotes as written).
xui16 sUserName(ApGlb* g, char** out) {
  return apGenRule(g, [&]() -> xui16 {
    if (sLit(g, "username", 8) != 0 || apGenSwsChar(g, '=') != 0) return 1;
    if (sipMsgParserClsText(g, _tokSipMsgParser_TokenAt_P_1, out) == 0) return 0;
    const uint8_t* body = nullptr;
    xui32 len = 0;
    if (apGenQStr(g, &body, &len) != 0) return 1;
    // The name is kept as a NUL-terminated text: a quoted pair "\" NUL
    // cannot be carried (it would cut the name, and the cut name written
    // back would end in an escaped quote).
    for (xui32 i = 0; i < len; ++i) {
      if (body[i] == 0) return 1;
    }
    if (apGenCopyText(g, out, body, len) != 0) return 1;
    apGenSws(g);
    return 0;
  });
}

// name EQUAL and exactly n lower-case hexadecimal digits; with isQuoted
// between double quotes and followed by SWS, else nothing is consumed after
// the digits.
xui16 sHexText(ApGlb* g, const char* name, xui32 nameLen, xui32 n, bool isQuoted, char** out) {
  return apGenRule(g, [&]() -> xui16 {
    if (sLit(g, name, nameLen) != 0 || apGenSwsChar(g, '=') != 0) return 1;
    if (isQuoted && apGenChar(g, '"') != 0) return 1;
    const uint8_t* d = g->mInPtr;
    if (apGenRun(g, _tokSipMsgParser_LHEX.m, n) != n) return 1;
    if (isQuoted && apGenChar(g, '"') != 0) return 1;
    if (apGenCopyText(g, out, d, n) != 0) return 1;
    if (isQuoted) apGenSws(g);
    return 0;
  });
}

// "integrity-protected" EQUAL, "yes" or "no" in lower case between double
// quotes, SWS.
xui16 _xdSipMsgParser_FS_IntegrityProtected(ApGlb* g, FS_IntegrityProtected* v) {
  uint8_t* s = g->mInPtr;
  int k = -1;
  if (sLit(g, "integrity-protected", 19) == 0 && apGenSwsChar(g, '=') == 0 &&
      apGenChar(g, '"') == 0) {
    k = apGenDecWord(g, g_sipWordsProtected);
  }
  if (k < 0 || apGenChar(g, '"') != 0) {
    g->mInPtr = s;
    return 1;
  }
  v->mProtected = static_cast<FS_Protected>(k);
  apGenSws(g);
  return 0;
}

// One credential parameter of its own kind: the first byte selects the
// candidates, the next differing byte the name.
xui16 _xdSipMsgParser_FS_DigResp_1(ApGlb* g, FS_DigResp* v) {
  auto set = [&](xui16 rc, xui16 choice) -> xui16 {
    if (rc == 0) v->choice = choice;
    return rc;
  };
  int c1 = sLower(apGenPeek(g, 1));
  switch (sLower(apGenPeek(g))) {
    case 'u':
      if (c1 == 's') return set(sUserName(g, &v->u.mUserName), FS_DigResp_mUserName_chosen);
      return set(sipMsgParserNamedQValue(g, "uri", &v->u.mDigestUri), FS_DigResp_mDigestUri_chosen);
    case 'r':
      if (sLower(apGenPeek(g, 2)) == 's') {
        return set(sHexText(g, "response", 8, 32, true, &v->u.mDResp), FS_DigResp_mDResp_chosen);
      }
      return set(sipMsgParserNamedQValue(g, "realm", &v->u.mRealm), FS_DigResp_mRealm_chosen);
    case 'n':
      if (c1 == 'c') {
        return set(sHexText(g, "nc", 2, 8, false, &v->u.mNonceCount),
                   FS_DigResp_mNonceCount_chosen);
      }
      return set(sipMsgParserNamedQValue(g, "nonce", &v->u.mNonce), FS_DigResp_mNonce_chosen);
    case 'a':
      if (c1 == 'u') {
        return set(sipMsgParserNamedQValue(g, "auts", &v->u.mAuts), FS_DigResp_mAuts_chosen);
      }
      return set(_xdSipMsgParser_FS_Alg(g, &v->u.mAlg), FS_DigResp_mAlg_chosen);
    case 'c':
      return set(sipMsgParserNamedQValue(g, "cnonce", &v->u.mCNonce), FS_DigResp_mCNonce_chosen);
    case 'o':
      return set(sipMsgParserNamedQValue(g, "opaque", &v->u.mOpaque), FS_DigResp_mOpaque_chosen);
    case 'q':
      return set(apGenRule(g,
                           [&]() -> xui16 {
                             return sLit(g, "qop", 3) != 0 || apGenSwsChar(g, '=') != 0 ||
                                    sipMsgParserQopVal(g, &v->u.mMessageQop, true) != 0;
                           }),
                 FS_DigResp_mMessageQop_chosen);
    case 'i':
      return set(_xdSipMsgParser_FS_IntegrityProtected(g, &v->u.mIntegrityProtected),
                 FS_DigResp_mIntegrityProtected_chosen);
    default:
      return 1;
  }
}

// One parameter: one(v), else a generic parameter with choice genChoice.
template <typename Value, typename One>
xui16 sDigestPrm(ApGlb* g, Value* v, xui16 genChoice, One&& one) {
  if (apGenOpt(g, [&] { return one(g, v); })) return 0;
  if (_xdSipMsgParser_FS_AuthPrm(g, &v->u.mAuthPrm) != 0) return 1;
  v->choice = genChoice;
  return 0;
}

// "Digest" LWS, a first parameter, then any number of further parameters
// each after SWS "," SWS; a node is taken before each parameter is tried.
template <typename Node, typename Param>
xui16 sDigestList(ApGlb* g, Node** head, Param&& param) {
  *head = nullptr;
  return apGenRule(g, [&]() -> xui16 {
    if (sLit(g, "Digest", 6) != 0 || apGenLws(g) != 0) return 1;
    Node** tail = head;
    if (apGenListAdd(g, tail, param) != 0) return 1;
    apGenRepeatAll(g, [&] {
      return apGenListAddAfter(g, tail, [g] { return sipMsgParserComma(g); }, param);
    });
    return 0;
  });
}

// "Digest " and the parameters separated by ","; a null head fails with
// "[<nullName> NULL] ". Trail `rule`.
template <typename Node, typename Each>
xui16 sEncDigest(ApGlb* g, const Node* first, const char* nullName, const char* rule,
                 Each&& each) {
  xui16 rc = apGenEncList(g, first, nullName, rule, [&](const Node* n, xui32 i) -> xui16 {
    if (sipCut(g, i == 0 ? sipCut_Digest : sipCut_Comma) != 0) return 1;
    return each(&n->value);
  });
  if (rc != 0) return 1;
  return apGenEncEnd(g);
}

// "pointer <rule> ::", one block per parameter, "}".
template <typename Node, typename Each>
xui16 sTrcDigest(ApGlb* g, const Node* first, const char* nullName, const char* rule,
                 Each&& each) {
  if (first == nullptr) {
    apGenNullErr(g, nullName);
    return apGenFail(g, rule);
  }
  if (apGenTrcHead(g, uTrue, rule) != 0) return 1;
  for (const Node* n = first; n != nullptr; n = n->next) {
    if (each(&n->value) != 0) return apGenFail(g, rule);
  }
  if (apGenTrcEnd(g) != 0) return apGenFail(g, rule);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// PDU 7.

xui16 _xdpSipMsgParser_FS_DigestChallenge(ApGlb* g) {
  FS_DigestChallenge* head = reinterpret_cast<FS_DigestChallenge*>(g->mDecMsg);
  return sDigestList(g, head, [g](FS_DigCln* v) {
    return sDigestPrm(g, v, FS_DigCln_mAuthPrm_chosen, _xdSipMsgParser_FS_DigCln_1);
  });
}

xui16 _xeSipMsgParser_FS_DigCln(ApGlb* g, const FS_DigCln* v) {
  const auto& u = v->u;
  return apGenChoiceOut(
      g, v->choice, "DigCln", [&] { return sipMsgParserEncQuoted(g, sipCut_RealmQ, u.mRealm); },
      [&] { return sipMsgParserEncQuoted(g, sipCut_DomainQ, u.mDomain); },
      [&] { return sipMsgParserEncQuoted(g, sipCut_NonceQ, u.mNonce); },
      [&] { return sipMsgParserEncQuoted(g, sipCut_OpaqueQ, u.mOpaque); },
      [&]() -> xui16 {
        if (u.mStale >= g_sipWordsStale.mCount) return apGenChoiceErr(g, "DigCln");
        return sipCut(g, sipCut_Stale) != 0 ||
               sipMsgParserEncEnum(g, g_sipWordsStale, u.mStale, "DigCln") != 0;
      },
      [&] { return _xeSipMsgParser_FS_Alg(g, &u.mAlg); },
      [&]() -> xui16 {
        const FS_QopOptions& o = u.mQopOptions;
        if (sipCut(g, sipCut_QopQ) != 0) return apGenFail(g, "QopOptions");
        xui16 rc = apGenEncList(g, o.mQopValList, "qopValList", "QopValList",
                                [g](const FS_QopValList_* n, xui32 i) -> xui16 {
                                  if (i > 0 && sipCut(g, sipCut_Comma) != 0) return 1;
                                  const FS_QopVal& q = n->value;
                                  return apGenEncWordOrText(
                                      g, g_sipWordsQop, "QopVal", q.choice, q.u.mBasicQopVal,
                                      q.choice == FS_QopVal_mOtherQopVal_chosen ? q.u.mOtherQopVal
                                                                                : nullptr);
                                });
        if (rc != 0 || sipCut(g, sipCut_DQuote) != 0) return apGenFail(g, "QopOptions");
        return 0;
      },
      [&] { return sipMsgParserEncQuoted(g, sipCut_IkQ, u.mIkPrm); },
      [&] { return sipMsgParserEncQuoted(g, sipCut_CkQ, u.mCkPrm); },
      [&] { return _xeSipMsgParser_FS_AuthPrm(g, &u.mAuthPrm); });
}

xui16 _xepSipMsgParser_FS_DigestChallenge(ApGlb* g) {
  const FS_DigestChallenge_* first = reinterpret_cast<const FS_DigestChallenge_*>(g->mInMsg);
  return sEncDigest(g, first, "digestChallenge", "DigestChallenge",
                    [g](const FS_DigCln* v) { return _xeSipMsgParser_FS_DigCln(g, v); });
}

xui16 _xtSipMsgParser_FS_DigCln(ApGlb* g, const FS_DigCln* v, xui16 indent) {
  const auto& u = v->u;
  return sipMsgParserTrcBlock(g, indent, "mDigCln", "DigCln", [&](xui16 in) {
    return apGenChoicePick(
        g, v->choice, "DigCln", [&] { return sipMsgParserTrcQStr(g, in, "mRealm", u.mRealm); },
        [&] { return sipMsgParserTrcQStr(g, in, "mDomain", u.mDomain); },
        [&] { return sipMsgParserTrcQStr(g, in, "mNonce", u.mNonce); },
        [&] { return sipMsgParserTrcQStr(g, in, "mOpaque", u.mOpaque); },
        [&] { return sipMsgParserTrcEnum(g, g_sipWordsStale, in, u.mStale, "DigCln"); },
        [&] { return sipMsgParserTrcAlg(g, &u.mAlg, in); },
        [&] {
          return sipMsgParserTrcBlock(g, in, "mQopOptions", "QopOptions", [&](xui16 at) {
            return apGenTrcList(g, at, "mQopValList", u.mQopOptions.mQopValList, "qopValList",
                                "QopValList", [g](const FS_QopValList_* n, xui16 k) {
                                  return _xtSipMsgParser_FS_QopVal(g, &n->value, k);
                                });
          });
        },
        [&] { return sipMsgParserTrcQStr(g, in, "mIkPrm", u.mIkPrm); },
        [&] { return sipMsgParserTrcQStr(g, in, "mCkPrm", u.mCkPrm); },
        [&] { return _xtSipMsgParser_FS_AuthPrm(g, &u.mAuthPrm, in); });
  });
}

xui16 _xtpSipMsgParser_FS_DigestChallenge(ApGlb* g) {
  const FS_DigestChallenge_* first = reinterpret_cast<const FS_DigestChallenge_*>(g->mInMsg);
  return sTrcDigest(g, first, "digestChallenge", "DigestChallenge",
                    [g](const FS_DigCln* v) { return _xtSipMsgParser_FS_DigCln(g, v, 2); });
}

// ---------------------------------------------------------------------------
// PDU 8.

xui16 _xdpSipMsgParser_FS_DigestCredential(ApGlb* g) {
  FS_DigestCredential* head = reinterpret_cast<FS_DigestCredential*>(g->mDecMsg);
  return sDigestList(g, head, [g](FS_DigResp* v) {
    return sDigestPrm(g, v, FS_DigResp_mAuthPrm_chosen, _xdSipMsgParser_FS_DigResp_1);
  });
}

xui16 _xeSipMsgParser_FS_DigResp(ApGlb* g, const FS_DigResp* v) {
  const auto& u = v->u;
  return apGenChoiceOut(
      g, v->choice, "DigResp",
      [&]() -> xui16 {
        return sipCut(g, sipCut_UserNameQ) != 0 || apGenEncStr(g, u.mUserName) != 0 ||
               sipCut(g, sipCut_DQuoteBlank) != 0;
      },
      [&] { return sipMsgParserEncQuoted(g, sipCut_RealmQ, u.mRealm); },
      [&] { return sipMsgParserEncQuoted(g, sipCut_NonceQ, u.mNonce); },
      [&] { return sipMsgParserEncQuoted(g, sipCut_UriQ, u.mDigestUri); },
      [&]() -> xui16 {
        return sipCut(g, sipCut_ResponseQ) != 0 || apGenEncStr(g, u.mDResp) != 0 ||
               sipCut(g, sipCut_DQuote) != 0;
      },
      [&] { return _xeSipMsgParser_FS_Alg(g, &u.mAlg); },
      [&] { return sipMsgParserEncQuoted(g, sipCut_CNonceQ, u.mCNonce); },
      [&] { return sipMsgParserEncQuoted(g, sipCut_OpaqueQ, u.mOpaque); },
      [&]() -> xui16 {
        const FS_QopVal& q = u.mMessageQop;
        if (sipCut(g, sipCut_Qop) != 0 ||
            apGenEncWordOrText(g, g_sipWordsQop, "QopVal", q.choice, q.u.mBasicQopVal,
                               q.choice == FS_QopVal_mOtherQopVal_chosen ? q.u.mOtherQopVal
                                                                         : nullptr) != 0) {
          return apGenFail(g, "MessageQop");
        }
        return 0;
      },
      [&]() -> xui16 { return sipCut(g, sipCut_Nc) != 0 || apGenEncStr(g, u.mNonceCount) != 0; },
      [&]() -> xui16 {
        if (sipCut(g, sipCut_IntegrityProtectedQ) != 0 ||
            sipMsgParserEncEnum(g, g_sipWordsProtected, u.mIntegrityProtected.mProtected,
                                "IntegrityProtected") != 0 ||
            sipCut(g, sipCut_DQuote) != 0) {
          return apGenFail(g, "IntegrityProtected");
        }
        return 0;
      },
      [&] { return _xeSipMsgParser_FS_AuthPrm(g, &u.mAuthPrm); },
      [&] { return sipMsgParserEncQuoted(g, sipCut_AutsQ, u.mAuts); });
}

xui16 _xepSipMsgParser_FS_DigestCredential(ApGlb* g) {
  const FS_DigestCredential_* first = reinterpret_cast<const FS_DigestCredential_*>(g->mInMsg);
  return sEncDigest(g, first, "digestCredential", "DigestCredential",
                    [g](const FS_DigResp* v) { return _xeSipMsgParser_FS_DigResp(g, v); });
}

xui16 _xtSipMsgParser_FS_DigResp(ApGlb* g, const FS_DigResp* v, xui16 indent) {
  const auto& u = v->u;
  return sipMsgParserTrcBlock(g, indent, "mDigResp", "DigResp", [&](xui16 in) {
    return apGenChoicePick(
        g, v->choice, "DigResp", [&] { return apGenTrcText(g, in, "mUserName", u.mUserName); },
        [&] { return sipMsgParserTrcQStr(g, in, "mRealm", u.mRealm); },
        [&] { return sipMsgParserTrcQStr(g, in, "mNonce", u.mNonce); },
        [&] { return sipMsgParserTrcQStr(g, in, "mDigestUri", u.mDigestUri); },
        [&] { return apGenTrcText(g, in, "mDResp", u.mDResp); },
        [&] { return sipMsgParserTrcAlg(g, &u.mAlg, in); },
        [&] { return sipMsgParserTrcQStr(g, in, "mCNonce", u.mCNonce); },
        [&] { return sipMsgParserTrcQStr(g, in, "mOpaque", u.mOpaque); },
        [&] {
          return sipMsgParserTrcBlock(g, in, "mMessageQop", "MessageQop", [&](xui16 at) {
            return _xtSipMsgParser_FS_QopVal(g, &u.mMessageQop, at);
          });
        },
        [&] { return apGenTrcText(g, in, "mNonceCount", u.mNonceCount); },
        [&] {
          return sipMsgParserTrcBlock(g, in, "mIntegrityProtected", "IntegrityProtected",
                                      [&](xui16 at) {
                                        return sipMsgParserTrcEnum(g, g_sipWordsProtected, at,
                                                            u.mIntegrityProtected.mProtected,
                                                            "IntegrityProtected");
                                      });
        },
        [&] { return _xtSipMsgParser_FS_AuthPrm(g, &u.mAuthPrm, in); },
        [&] { return sipMsgParserTrcQStr(g, in, "mAuts", u.mAuts); });
  });
}

xui16 _xtpSipMsgParser_FS_DigestCredential(ApGlb* g) {
  const FS_DigestCredential_* first = reinterpret_cast<const FS_DigestCredential_*>(g->mInMsg);
  return sTrcDigest(g, first, "digestCredential", "DigestCredential",
                    [g](const FS_DigResp* v) { return _xtSipMsgParser_FS_DigResp(g, v, 2); });
}
