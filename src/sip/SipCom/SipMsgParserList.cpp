// Header lists and comma-separated values: the element of a comma list
// (FS_Payload2), the header lines of the nine list headers of a message, and
// PDU 17 (FS_MValue), which splits one comma-separated value.
//
// An element ends at a comma outside double quotes or at a line break that
// is not a fold; angle brackets do not protect a comma. Inside double quotes
// a line break is taken only as the fold CR LF WSP (ApGenLex.h).
#include "SipMsgParser.h"
#include "SipMsgParserRule.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first byte from p on (before end) that may end an element's run of
// plain bytes: ',', CR, LF or the double quote; end when there is none.
// Every element of a Via, Contact or Route list is scanned through here,
// so sixteen bytes are tested at a time where the machine allows it.
const uint8_t* sPlainEnd(const uint8_t* p, const uint8_t* end) {
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i quote = _mm_set1_epi8('"');
  while (end - p >= 16) {
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, comma), _mm_cmpeq_epi8(b, cr)),
                               _mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, quote)));
    int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && *p != ',' && *p != '\r' && *p != '\n' && *p != '"') ++p;
  return p;
}

inline bool sElemFirst(int c) {
  return c >= 0 && c != '\t' && c != '\n' && c != '\r' && c != ' ' && c != ',';
}

// FS_Payload2_P_9: a whole quoted string, a fold, or one byte other than
// ",", CR, LF and the double quote.
xui16 _xdSipMsgParser_FS_Payload2_P_9(ApGlb* g) {
  int c = apGenPeek(g);
  if (c == '"') return apGenQStr(g);
  if (apGenFold(g) == 0) return 0;
  if (c < 0 || c == ',' || c == '\r' || c == '\n') return 1;
  ++g->mInPtr;
  return 0;
}

}  // namespace

xui16 sipMsgParserPayload2(ApGlb* g, FS_Payload2* v) {
  uint8_t* s = g->mInPtr;
  if (!sElemFirst(apGenPeek(g)) || _xdSipMsgParser_FS_Payload2_P_9(g) != 0) return 1;
  for (;;) {
    // Plain bytes are single units; the others go through the unit rule.
    g->mInPtr = const_cast<uint8_t*>(sPlainEnd(g->mInPtr, g->mEndPtr));
    if (_xdSipMsgParser_FS_Payload2_P_9(g) != 0) break;
  }
  if (apGenCopyOctets(g, &v->length, &v->value, s, static_cast<xui32>(g->mInPtr - s)) != 0) {
    g->mInPtr = s;
    return 1;
  }
  return 0;
}

namespace {

// A list header line after its name: the header colon, LWS if present, the
// value (elements appended at the tail) and the line end. A line that fails
// leaves the list as it was: its nodes are unlinked and their records
// retired.
template <typename Node, typename Value>
xui16 sListLine(ApGlb* g, Node** head, Value&& value) {
  ApGenMark m = apGenMark(g);
  Node** tail = apGenListTail(head);
  Node** start = tail;
  if (apGenHColon(g) == 0) {
    (void)apGenLws(g);
    if (value(tail) == 0 && apGenLineEnd(g) == 0) return 0;
  }
  *start = nullptr;
  apGenBack(g, m);
  return 1;
}

}  // namespace

template <typename Node>
xui16 sipMsgParserCommaLine(ApGlb* g, Node** head) {
  return sListLine(g, head, [g](Node**& tail) -> xui16 {
    auto elem = [g](FS_Payload2* v) { return sipMsgParserPayload2(g, v); };
    if (apGenListAdd(g, tail, elem) != 0) return 1;
    apGenRepeatAll(g, [&] {
      return apGenListAddAfter(g, tail, [g] { return sipMsgParserComma(g); }, elem);
    });
    return 0;
  });
}

template <typename Node>
xui16 sipMsgParserAuthLine(ApGlb* g, Node** head) {
  return sListLine(g, head, [g](Node**& tail) {
    return apGenListAdd(g, tail, [g](FS_Payload* v) -> xui16 {
      const uint8_t* s = nullptr;
      xui32 len = 0;
      if (apGenRawValue(g, &s, &len) < 0) return 1;
      return apGenCopyOctets(g, &v->length, &v->value, s, len);
    });
  });
}

template xui16 sipMsgParserCommaLine(ApGlb*, FS_ContactList_**);
template xui16 sipMsgParserCommaLine(ApGlb*, FS_ViaList_**);
template xui16 sipMsgParserCommaLine(ApGlb*, FS_RouteList_**);
template xui16 sipMsgParserCommaLine(ApGlb*, FS_RecRouteList_**);
template xui16 sipMsgParserCommaLine(ApGlb*, FS_ReasonList_**);
template xui16 sipMsgParserAuthLine(ApGlb*, FS_WwwAuthenticateList_**);
template xui16 sipMsgParserAuthLine(ApGlb*, FS_ProxyAuthenticateList_**);
template xui16 sipMsgParserAuthLine(ApGlb*, FS_AuthorizationList_**);
template xui16 sipMsgParserAuthLine(ApGlb*, FS_ProxyAuthorizationList_**);

// ---------------------------------------------------------------------------
// PDU 17.

xui16 _xdpSipMsgParser_FS_MValue(ApGlb* g) {
  FS_MValue* head = reinterpret_cast<FS_MValue*>(g->mDecMsg);
  *head = nullptr;
  FS_MValue* tail = head;
  auto elem = [g](FS_Payload2* v) { return sipMsgParserPayload2(g, v); };
  if (apGenListAdd(g, tail, elem) != 0) return 1;
  apGenRepeatAll(g, [&] {
    return apGenListAddAfter(g, tail, [g] { return sipMsgParserComma(g); }, elem);
  });
  return 0;
}

xui16 _xepSipMsgParser_FS_MValue(ApGlb* g) {
  const FS_MValue_* first = reinterpret_cast<const FS_MValue_*>(g->mInMsg);
  xui16 rc = apGenEncList(g, first, "mValue", "MValue", [g](const FS_MValue_* n, xui32 i) {
    if (i > 0 && sipCut(g, sipCut_Comma) != 0) return static_cast<xui16>(1);
    return apGenEncBytes(g, n->value.value, n->value.length);
  });
  if (rc != 0) return 1;
  return apGenEncEnd(g);
}

xui16 _xtpSipMsgParser_FS_MValue(ApGlb* g) {
  const FS_MValue_* first = reinterpret_cast<const FS_MValue_*>(g->mInMsg);
  if (first == nullptr) {
    apGenNullErr(g, "mValue");
    return apGenFail(g, "MValue");
  }
  if (apGenTrcHead(g, uTrue, "MValue") != 0) return 1;
  for (const FS_MValue_* n = first; n != nullptr; n = n->next) {
    if (apGenTrcOctets(g, 2, "mPayload2", n->value.value, n->value.length) != 0) {
      return apGenFail(g, "MValue");
    }
  }
  if (apGenTrcEnd(g) != 0) return apGenFail(g, "MValue");
  return 0;
}
