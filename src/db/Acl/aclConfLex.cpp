// Tokenizer of the configuration loader: fixed look-ahead rules over the
// file copy, which always ends in a line feed.
#include "aclConfPrivate.h"

namespace {

bool sIsBlank(acp_char_t c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool sIsKeyChar(acp_char_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool sIsValueChar(acp_char_t c) {
  switch (c) {
    case ' ': case '\t': case '\v': case '\f': case '\n': case '\r':
    case '"': case '#': case '(': case ')': case ',': case '=': case '{': case '}':
      return false;
    default:
      return true;
  }
}

// Skips blanks on the current line; returns the first other position.
const acp_char_t* sSkipBlanks(const acp_char_t* p, const acp_char_t* aEnd) {
  while (p < aEnd && sIsBlank(*p)) p++;
  return p;
}

// A line end at p: 1 for "\n", 2 for "\r\n", 0 otherwise.
acp_sint32_t sLineEnd(const acp_char_t* p, const acp_char_t* aEnd) {
  if (p < aEnd && *p == '\n') return 1;
  if (p + 1 < aEnd && p[0] == '\r' && p[1] == '\n') return 2;
  return 0;
}

// The kind of an '=' at p, judged by what follows without consuming it.
acp_sint32_t sEqualKind(const acp_char_t* p, const acp_char_t* aEnd) {
  p = sSkipBlanks(p + 1, aEnd);
  if (p < aEnd && *p == '(') return ACL_CONF_TOKEN_EQUAL_OPEN;
  if (p >= aEnd || *p == '\n' || *p == '\r' || *p == '#') {
    // '#' counts as one skippable byte here, not as a comment.
    while (p < aEnd && (sIsBlank(*p) || *p == '\n' || *p == '\r' || *p == '#')) p++;
    return p < aEnd && *p == '(' ? ACL_CONF_TOKEN_EQUAL_OPEN : ACL_CONF_TOKEN_EQUAL_EMPTY;
  }
  return ACL_CONF_TOKEN_EQUAL;
}

}  // namespace

acp_sint32_t aclConfGetToken(aclConfContext* aContext) {
  const acp_char_t* const sEnd = aContext->mLimit + 1;
  const acp_char_t* p = aContext->mCursor;
  acp_sint32_t sKind = ACL_CONF_TOKEN_END;
  for (;;) {
    p = sSkipBlanks(p, sEnd);
    aContext->mToken = p;
    if (p >= sEnd) {
      sKind = ACL_CONF_TOKEN_END;
      break;
    }
    if (acp_sint32_t sEol = sLineEnd(p, sEnd)) {
      p += sEol;
      aContext->mLine++;
      continue;
    }
    if (*p == '#') {
      // A lone carriage return belongs to the comment.
      while (p < sEnd && sLineEnd(p, sEnd) == 0) p++;
      if (p < sEnd) {
        p += sLineEnd(p, sEnd);
        aContext->mLine++;
      }
      continue;
    }
    const acp_char_t c = *p;
    if (c == '(' || c == ')' || c == ',') {
      sKind = c == '(' ? ACL_CONF_TOKEN_OPEN : c == ')' ? ACL_CONF_TOKEN_CLOSE : ACL_CONF_TOKEN_COMMA;
      p++;
      break;
    }
    if (c == '=') {
      sKind = sEqualKind(p, sEnd);
      p++;
      break;
    }
    if (c == '"') {
      const acp_char_t* q = p + 1;
      acp_sint32_t sLines = 0;
      while (q < sEnd && !(*q == '"' && q[-1] != '\\')) {
        if (*q == '\n') sLines++;
        q++;
      }
      if (q >= sEnd) {
        // Never closed: the input ends here.
        p = sEnd;
        sKind = ACL_CONF_TOKEN_END;
        break;
      }
      aContext->mLine += sLines;
      p = q + 1;
      sKind = ACL_CONF_TOKEN_QUOTED;
      break;
    }
    if (sIsKeyChar(c)) {
      const acp_char_t* q = p;
      while (q < sEnd && sIsKeyChar(*q)) q++;
      const acp_char_t* r = sSkipBlanks(q, sEnd);
      if (r < sEnd && *r == '=') {
        p = q;
        sKind = ACL_CONF_TOKEN_KEY;
        break;
      }
    }
    if (sIsValueChar(c)) {
      const acp_char_t* q = p;
      while (q < sEnd && sIsValueChar(*q)) q++;
      const acp_char_t* r = sSkipBlanks(q, sEnd);
      if (r < sEnd && (sLineEnd(r, sEnd) != 0 || *r == '#' || *r == ')' || *r == ',')) {
        p = q;
        sKind = ACL_CONF_TOKEN_VALUE;
        break;
      }
    }
    // A lone carriage return, '{', '}', or a value followed by something
    // else than a line end, '#', ')' or ','.
    p++;
    sKind = ACL_CONF_TOKEN_INVALID;
    break;
  }
  aContext->mCursor = p;
  aContext->mMarker = p;
  aContext->mTokenID = sKind;
  return sKind;
}
