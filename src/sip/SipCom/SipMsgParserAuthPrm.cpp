// Shared parameter rules of the digest values and of Content-Type: the
// quoted value, the generic name=value parameter and its ";" list element,
// the algorithm and the qop value.
//
// Keywords are taken as soon as their letters match, as the grammar has
// them: "stale=trueish" takes "true" and leaves "ish", which then fails the
// value. The algorithm and qop words look at the byte after them instead,
// so "MD5x" is another algorithm and "auth " in a credential another qop.
#include <cstring>

#include "SipMsgParserAuthRule.h"

namespace {

// The word and name tables below pair up by index.
const char* const kStaleWords[] = {"true", "false"};
const char* const kStaleNames[] = {"FS_Stale_true", "FS_Stale_false"};
const char* const kAlgWords[] = {"MD5", "MD5-sess", "AKAv1-MD5", "AKAv1-MD5-sess"};
const char* const kAlgNames[] = {"FS_BasicAlg_MD5", "FS_BasicAlg_MD5_sess",
                                 "FS_BasicAlg_AKAv1_MD5", "FS_BasicAlg_AKAv1_MD5_sess"};
const char* const kQopWords[] = {"auth", "auth-int"};
const char* const kQopNames[] = {"FS_BasicQopVal_auth", "FS_BasicQopVal_auth_int"};
const char* const kProtectedWords[] = {"yes", "no"};
const char* const kProtectedNames[] = {"FS_Protected_yes", "FS_Protected_no"};

// The literal length is taken with strlen, so every literal passed here must be NUL-terminated.
inline xui16 sLit(ApGlb* g, const char* s) {
  return apGenLit(g, s, static_cast<xui32>(strlen(s)), uTrue);
}

}  // namespace

const ApGenWords g_sipWordsStale = {kStaleWords, kStaleNames, 2, 3, uTrue};
// The decoder of algorithm values relies on this order: each "-sess" value comes right after its
// base value, so the base value + 1 gives it.
const ApGenWords g_sipWordsAlg = {kAlgWords, kAlgNames, 4, 3, uTrue};
const ApGenWords g_sipWordsQop = {kQopWords, kQopNames, 2, 3, uTrue};
const ApGenWords g_sipWordsProtected = {kProtectedWords, kProtectedNames, 2, 3, uFalse};

// ---------------------------------------------------------------------------
// Decoding.

xui16 sipMsgParserQValue(ApGlb* g, FS_QStr* v) {
  // s is kept so that a quoted text longer than FS_TSTR_MAX can be undone; apGenQStr has already
  // moved past it.
  uint8_t* s = g->mInPtr;
  const uint8_t* body = nullptr;
  xui32 len = 0;
  if (apGenQStr(g, &body, &len) != 0) return 1;
  if (len > FS_TSTR_MAX) {
    g->mInPtr = s;
    return 1;
  }
  v->length = static_cast<xui16>(len);
  // An empty quoted text ("") stores length 0 and skips the copy. White space after the closing
  // quote is then taken.
  if (len > 0) memcpy(v->value, body, len);
  apGenSws(g);
  return 0;
}

xui16 sipMsgParserNamedQValue(ApGlb* g, const char* name, FS_QStr* v) {
  // This function is not wrapped in a rule, so it restores the cursor itself on any failure.
  uint8_t* s = g->mInPtr;
  if (sLit(g, name) != 0 || apGenSwsChar(g, '=') != 0 || sipMsgParserQValue(g, v) != 0) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

xui16 _xdSipMsgParser_FS_AuthPrm(ApGlb* g, FS_AuthPrm* v) {
  return apGenRule(g, [&]() -> xui16 {
    if (sipMsgParserClsText(g, _tokSipMsgParser_Token_P_1, &v->mName) != 0 ||
        apGenSwsChar(g, '=') != 0) {
      return 1;
    }
    // A token value is tried before a quoted one. For realm="x" the token fails at the quote, and
    // the quoted text is stored.
    if (sipMsgParserClsText(g, _tokSipMsgParser_Token_P_1, &v->u.mValueToken) == 0) {
      v->choice = FS_AuthPrm_mValueToken_chosen;
      return 0;
    }
    if (sipMsgParserQValue(g, &v->u.mValueQStr) != 0) return 1;
    v->choice = FS_AuthPrm_mValueQStr_chosen;
    return 0;
  });
}

xui16 _xdSipMsgParser_FS_AuthPrmList_P_1(ApGlb* g, FS_AuthPrmList_**& tail) {
  return apGenListAddAfter(
      g, tail, [g] { return apGenSwsChar(g, ';'); },
      [g](FS_AuthPrm* v) { return _xdSipMsgParser_FS_AuthPrm(g, v); });
}

xui16 _xdSipMsgParser_FS_Alg(ApGlb* g, FS_AlgVal* v) {
  return apGenRule(g, [&]() -> xui16 {
    if (sLit(g, "algorithm") != 0 || apGenSwsChar(g, '=') != 0) return 1;
    uint8_t* s = g->mInPtr;
    xui32 k = 0;
    bool isBasic = true;
    if (sLit(g, "MD5") == 0) {
      k = FS_BasicAlg_MD5;
    } else if (sLit(g, "AKAv1-MD5") == 0) {
      k = FS_BasicAlg_AKAv1_MD5;
    } else {
      isBasic = false;
    }
    if (isBasic) {
      int c = apGenPeek(g);
      // After "MD5" or "AKAv1-MD5", only end of input, tab, CR, space or a comma closes the basic
      // word. For "MD5-sess" the "-" leads to the "-sess" check, and k + 1 gives
      // FS_BasicAlg_MD5_sess.
      if (c < 0 || c == '\t' || c == '\r' || c == ' ' || c == ',') {
        v->choice = FS_AlgVal_mBasicAlg_chosen;
        v->u.mBasicAlg = static_cast<FS_BasicAlg>(k);
        return 0;
      }
      if (sLit(g, "-sess") == 0) {
        v->choice = FS_AlgVal_mBasicAlg_chosen;
        v->u.mBasicAlg = static_cast<FS_BasicAlg>(k + 1);
        return 0;
      }
      // Neither case matched ("MD5x"), so the cursor returns to the value start and the whole
      // token is stored as another algorithm.
      g->mInPtr = s;
    }
    if (sipMsgParserClsText(g, _tokSipMsgParser_Token_P_1, &v->u.mOtherAlg) != 0) return 1;
    v->choice = FS_AlgVal_mOtherAlg_chosen;
    return 0;
  });
}

xui16 sipMsgParserQopVal(ApGlb* g, FS_QopVal* v, bool isEndToo) {
  uint8_t* s = g->mInPtr;
  if (sLit(g, "auth") == 0) {
    int c = apGenPeek(g);
    // Only '"', ',' or, with isEndToo, end of input closes "auth". "auth-int" is taken without
    // checking the byte that follows.
    if (c == '"' || c == ',' || (isEndToo && c < 0)) {
      v->choice = FS_QopVal_mBasicQopVal_chosen;
      v->u.mBasicQopVal = FS_BasicQopVal_auth;
      return 0;
    }
    if (sLit(g, "-int") == 0) {
      v->choice = FS_QopVal_mBasicQopVal_chosen;
      v->u.mBasicQopVal = FS_BasicQopVal_auth_int;
      return 0;
    }
    g->mInPtr = s;
  }
  if (sipMsgParserClsText(g, _tokSipMsgParser_Token_P_1, &v->u.mOtherQopVal) != 0) return 1;
  v->choice = FS_QopVal_mOtherQopVal_chosen;
  return 0;
}

// ---------------------------------------------------------------------------
// Encoding.

xui16 sipMsgParserEncQuoted(ApGlb* g, SipCut lit, const FS_QStr& v) {
  // lit is the opening piece cut before the text; the closing quote follows the text.
  if (sipCut(g, lit) != 0 || sipMsgParserEncTStr(g, v, "[QStr length] ") != 0) return 1;
  return sipCut(g, sipCut_DQuote);
}

xui16 _xeSipMsgParser_FS_AuthPrm(ApGlb* g, const FS_AuthPrm* v) {
  if (apGenEncStr(g, v->mName) != 0 || sipCut(g, sipCut_Equal) != 0) {
    return apGenFail(g, "AuthPrm");
  }
  return apGenChoiceOut(
      g, v->choice, "AuthPrm", [&] { return apGenEncStr(g, v->u.mValueToken); },
      [&]() -> xui16 {
        return sipCut(g, sipCut_DQuote) != 0 ||
               sipMsgParserEncTStr(g, v->u.mValueQStr, "[QStr length] ") != 0 ||
               sipCut(g, sipCut_DQuote) != 0;
      });
}

xui16 _xeSipMsgParser_FS_Alg(ApGlb* g, const FS_AlgVal* v) {
  if (sipCut(g, sipCut_Algorithm) != 0 ||
      apGenEncWordOrText(g, g_sipWordsAlg, "AlgVal", v->choice, v->u.mBasicAlg,
                         v->choice == FS_AlgVal_mOtherAlg_chosen ? v->u.mOtherAlg : nullptr) != 0) {
    return apGenFail(g, "Alg");
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Dumping.

xui16 _xtSipMsgParser_FS_AuthPrm(ApGlb* g, const FS_AuthPrm* v, xui16 indent) {
  return sipMsgParserTrcBlock(g, indent, "mAuthPrm", "AuthPrm", [&](xui16 in) -> xui16 {
    if (apGenTrcText(g, in, "mName", v->mName) != 0) return 1;
    return apGenChoicePick(
        g, v->choice, "AuthPrm",
        [&] { return apGenTrcText(g, in, "mValueToken", v->u.mValueToken); },
        [&] { return sipMsgParserTrcQStr(g, in, "mValueQStr", v->u.mValueQStr); });
  });
}

xui16 _xtSipMsgParser_FS_AlgVal(ApGlb* g, const FS_AlgVal* v, xui16 indent) {
  return apGenTrcWordOrText(g, g_sipWordsAlg, "AlgVal", indent, "mAlgVal", v->choice,
                            v->u.mBasicAlg, "mOtherAlg",
                            v->choice == FS_AlgVal_mOtherAlg_chosen ? v->u.mOtherAlg : nullptr);
}

xui16 sipMsgParserTrcAlg(ApGlb* g, const FS_AlgVal* v, xui16 indent) {
  // The value dump is wrapped in an "mAlg" block.
  return sipMsgParserTrcBlock(g, indent, "mAlg", "Alg",
                              [&](xui16 in) { return _xtSipMsgParser_FS_AlgVal(g, v, in); });
}

xui16 _xtSipMsgParser_FS_QopVal(ApGlb* g, const FS_QopVal* v, xui16 indent) {
  // As for the algorithm, mOtherQopVal is passed only when it is the chosen union member.
  return apGenTrcWordOrText(
      g, g_sipWordsQop, "QopVal", indent, "mQopVal", v->choice, v->u.mBasicQopVal, "mOtherQopVal",
      v->choice == FS_QopVal_mOtherQopVal_chosen ? v->u.mOtherQopVal : nullptr);
}
