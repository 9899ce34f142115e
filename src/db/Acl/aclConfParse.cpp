// Parser of the configuration loader: a hand-written LR-order parser of the
// grammar below. Every reduction runs after the token that follows its
// phrase has been read (so a value followed by an invalid token is never
// assigned), and the load stops as soon as mRC is not 0.
//
//   file            := statements                       (end token, else error 2)
//   statement       := key right-side                   statement end
//   key             := KEY                              key action
//   right-side      := open CLOSE | open elements CLOSE | open values CLOSE
//                    | open inner-statements CLOSE
//                    | EQUAL_EMPTY                      aclConfAssignNull
//                    | EQUAL value                      aclConfAssignValue
//   open            := EQUAL_OPEN OPEN
//   elements        := elements COMMA element | element
//   element         := OPEN inner-statements CLOSE      aclConfElementEnd
//   values          := values COMMA value | value       aclConfAssignValue each
//   inner-statements:= inner-statements statement | statement
//
// The stack of a table-driven parser for this grammar holds 100 entries,
// about three per open parenthesis level; deeper nesting can only occur in a
// skipped subtree and ends the load with "parse failure" (the recursion
// here is bounded by the same limit).
#include "aclConfPrivate.h"

namespace {

constexpr acp_sint32_t sNestingMax = 32;

struct Parser {
  aclConfContext* mCtx;
  aclConfToken mTok;  // the look-ahead token
  acp_sint32_t mNesting;

  // Reads the next token into mTok; false when the load must stop.
  bool next() {
    const acp_sint32_t sKind = aclConfGetToken(mCtx);
    mTok.mPtr = mCtx->mToken;
    mTok.mLen = static_cast<acp_sint32_t>(mCtx->mCursor - mCtx->mToken);
    mTok.mLine = mCtx->mLine;
    mTok.mIsQuotedString = ACP_FALSE;
    if (sKind == ACL_CONF_TOKEN_INVALID) {
      aclConfError(mCtx, nullptr, ACL_CONF_ERR_INVALID_TOKEN);
      return false;
    }
    return mCtx->mRC == 0;
  }
  bool fail(aclConfErrorType aError) {
    aclConfError(mCtx, &mTok, aError);
    return false;
  }
  bool active() const { return mCtx->mIgnoreDepth == 0; }

  // value := VALUE | QUOTED (the quoted text without its quotes).
  static aclConfToken valueOf(const aclConfToken& aTok, acp_sint32_t aKind) {
    aclConfToken v = aTok;
    if (aKind == ACL_CONF_TOKEN_QUOTED) {
      v.mPtr++;
      v.mLen -= 2;
      v.mIsQuotedString = ACP_TRUE;
    }
    return v;
  }

  void statementEnd() {
    if (mCtx->mIgnoreDepth > 0) {
      mCtx->mIgnoreDepth--;
    } else {
      mCtx->mDepth--;
    }
  }

  // statement, with mTok the KEY; leaves the following token in mTok.
  bool statement() {
    const aclConfToken sKey = mTok;
    if (!next()) return false;
    const acp_sint32_t sEq = mCtx->mTokenID;
    if (sEq != ACL_CONF_TOKEN_EQUAL && sEq != ACL_CONF_TOKEN_EQUAL_EMPTY && sEq != ACL_CONF_TOKEN_EQUAL_OPEN) {
      return fail(ACL_CONF_ERR_SYNTAX_ERROR);
    }
    if (mCtx->mIgnoreDepth > 0) {
      mCtx->mIgnoreDepth++;
    } else if (mCtx->mDepth > ACL_CONF_DEPTH_MAX - 1) {
      aclConfError(mCtx, &sKey, ACL_CONF_ERR_DEPTH_OVERFLOW);
      return false;
    } else {
      aclConfAssignKey(mCtx, &sKey);
    }
    if (mCtx->mRC != 0) return false;
    const aclConfToken sEqTok = mTok;
    if (sEq == ACL_CONF_TOKEN_EQUAL_EMPTY) {
      if (!next()) return false;
      if (active()) aclConfAssignNull(mCtx, &sEqTok);
      statementEnd();
      return mCtx->mRC == 0;
    }
    if (sEq == ACL_CONF_TOKEN_EQUAL) {
      if (!next()) return false;
      const acp_sint32_t sKind = mCtx->mTokenID;
      if (sKind != ACL_CONF_TOKEN_VALUE && sKind != ACL_CONF_TOKEN_QUOTED) return fail(ACL_CONF_ERR_SYNTAX_ERROR);
      const aclConfToken sValue = valueOf(mTok, sKind);
      if (!next()) return false;
      if (active()) aclConfAssignValue(mCtx, &sValue);
      statementEnd();
      return mCtx->mRC == 0;
    }
    // open := EQUAL_OPEN OPEN
    if (!next()) return false;
    if (mCtx->mTokenID != ACL_CONF_TOKEN_OPEN) return fail(ACL_CONF_ERR_SYNTAX_ERROR);
    if (++mNesting > sNestingMax) return fail(ACL_CONF_ERR_PARSE_FAILURE);
    if (!next()) return false;
    bool sOk = true;
    switch (mCtx->mTokenID) {
      case ACL_CONF_TOKEN_CLOSE:
        break;
      case ACL_CONF_TOKEN_OPEN:
        sOk = elements();
        break;
      case ACL_CONF_TOKEN_VALUE:
      case ACL_CONF_TOKEN_QUOTED:
        sOk = values();
        break;
      case ACL_CONF_TOKEN_KEY:
        sOk = innerStatements();
        break;
      default:
        return fail(ACL_CONF_ERR_SYNTAX_ERROR);
    }
    if (!sOk) return false;
    if (mCtx->mTokenID != ACL_CONF_TOKEN_CLOSE) return fail(ACL_CONF_ERR_SYNTAX_ERROR);
    mNesting--;
    if (!next()) return false;
    statementEnd();
    return mCtx->mRC == 0;
  }

  // inner-statements, with mTok the first KEY; stops at the first other token.
  bool innerStatements() {
    while (mCtx->mTokenID == ACL_CONF_TOKEN_KEY) {
      if (!statement()) return false;
    }
    return true;
  }

  // values, with mTok the first value; stops at CLOSE.
  bool values() {
    for (;;) {
      const acp_sint32_t sKind = mCtx->mTokenID;
      if (sKind != ACL_CONF_TOKEN_VALUE && sKind != ACL_CONF_TOKEN_QUOTED) return fail(ACL_CONF_ERR_SYNTAX_ERROR);
      const aclConfToken sValue = valueOf(mTok, sKind);
      if (!next()) return false;
      if (active()) aclConfAssignValue(mCtx, &sValue);
      if (mCtx->mRC != 0) return false;
      if (mCtx->mTokenID == ACL_CONF_TOKEN_CLOSE) return true;
      if (mCtx->mTokenID != ACL_CONF_TOKEN_COMMA) return fail(ACL_CONF_ERR_SYNTAX_ERROR);
      if (!next()) return false;
    }
  }

  // elements, with mTok the first element's '('; stops at the list's CLOSE.
  bool elements() {
    for (;;) {
      if (mCtx->mTokenID != ACL_CONF_TOKEN_OPEN) return fail(ACL_CONF_ERR_SYNTAX_ERROR);
      const aclConfToken sOpen = mTok;
      if (++mNesting > sNestingMax) return fail(ACL_CONF_ERR_PARSE_FAILURE);
      if (!next()) return false;
      if (mCtx->mTokenID != ACL_CONF_TOKEN_KEY) return fail(ACL_CONF_ERR_SYNTAX_ERROR);
      if (!innerStatements()) return false;
      if (mCtx->mTokenID != ACL_CONF_TOKEN_CLOSE) return fail(ACL_CONF_ERR_SYNTAX_ERROR);
      mNesting--;
      if (!next()) return false;
      if (active()) aclConfElementEnd(mCtx, &sOpen);
      if (mCtx->mRC != 0) return false;
      if (mCtx->mTokenID == ACL_CONF_TOKEN_CLOSE) return true;
      if (mCtx->mTokenID != ACL_CONF_TOKEN_COMMA) return fail(ACL_CONF_ERR_SYNTAX_ERROR);
      if (!next()) return false;
    }
  }
};

}  // namespace

void aclConfParseFile(aclConfContext* aContext) {
  Parser sParser{aContext, {}, 0};
  if (!sParser.next()) return;
  for (;;) {
    if (aContext->mTokenID == ACL_CONF_TOKEN_END) return;
    if (aContext->mTokenID != ACL_CONF_TOKEN_KEY) {
      sParser.fail(ACL_CONF_ERR_UNEXPECTED_TOKEN);
      return;
    }
    if (!sParser.statement()) return;
  }
}
