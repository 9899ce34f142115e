// PDU 0, FS_SipMessage: splits a whole message into its start line, the raw
// values of the single headers, the element lists of the list headers and
// the extension headers, and stops after the empty line (the body is the
// text after the used length). Encoder and dumper of the split message.
//
// Header names match in any letter case; a name counts only when a blank, a
// tab or ":" follows it ("Contact-Info" and "Routes" are extension headers).
// A second line of a single header (To, From, CSeq, Call-ID, Expires,
// Content-Type, Content-Length) logs its CRIT line (mErrNo 32 or 33) and
// refuses the whole message: keeping either value would hand the layers
// above a message whose sender meant something else. A list header line
// that fails (a trailing comma, an empty element, an unterminated quoted
// string) is kept as an extension header and adds nothing to its list.
#include <cstring>
#include <string_view>

#include "SipMsgParser.h"
#include "SipMsgParserRule.h"

namespace {

const char* const kSrc = g_sipMsgParserSrc;

// The headers known by name.
enum SipHdr : xui32 {
  sipHdr_CallId,
  sipHdr_ContLength,
  sipHdr_CSeq,
  sipHdr_Contact,
  sipHdr_ContType,
  sipHdr_Expires,
  sipHdr_From,
  sipHdr_To,
  sipHdr_Via,
  sipHdr_Route,
  sipHdr_RecRoute,
  sipHdr_WwwAuthenticate,
  sipHdr_ProxyAuthenticate,
  sipHdr_Authorization,
  sipHdr_ProxyAuthorization,
  sipHdr_Reason,
  sipHdr_Count
};

struct HdrName {
  std::string_view mName;  // full name
  char mCompact;           // compact form, or 0
};
constexpr HdrName kHdrNames[sipHdr_Count] = {
    {"Call-ID", 'i'}, {"Content-Length", 'l'}, {"CSeq", 0},          {"Contact", 'm'},
    {"Content-Type", 'c'}, {"Expires", 0},     {"From", 'f'},        {"To", 't'},
    {"Via", 'v'},     {"Route", 0},            {"Record-Route", 0},  {"WWW-Authenticate", 0},
    {"Proxy-Authenticate", 0}, {"Authorization", 0}, {"Proxy-Authorization", 0},
    {"Reason", 0}};

inline int sLower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Names (full or compact) by their first letter, full names first.
struct HdrGroups {
  xui32 mCount[26];
  struct Entry {
    xui32 mHdr;
    bool mIsCompact;
  } mEntry[26][8];
};
HdrGroups sGroups() {
  HdrGroups gr{};
  for (int pass = 0; pass < 2; ++pass) {
    for (xui32 h = 0; h < sipHdr_Count; ++h) {
      int c = pass == 0 ? sLower(kHdrNames[h].mName[0]) : sLower(kHdrNames[h].mCompact);
      if (c < 'a' || c > 'z') continue;
      xui32& n = gr.mCount[c - 'a'];
      gr.mEntry[c - 'a'][n++] = {h, pass == 1};
    }
  }
  return gr;
}
const HdrGroups kGroups = sGroups();

inline bool sNameEnd(int c) { return c == ' ' || c == '\t' || c == ':'; }

// Matches the name of a known header at the cursor (consumed); the header,
// or sipHdr_Count with the cursor unchanged.
xui32 sSelect(ApGlb* g) {
  int c = sLower(apGenPeek(g));
  if (c < 'a' || c > 'z') return sipHdr_Count;
  const xui32 n = kGroups.mCount[c - 'a'];
  for (xui32 i = 0; i < n; ++i) {
    const HdrGroups::Entry& e = kGroups.mEntry[c - 'a'][i];
    if (e.mIsCompact) {
      if (sNameEnd(apGenPeek(g, 1))) {
        ++g->mInPtr;
        return e.mHdr;
      }
      continue;
    }
    const std::string_view name = kHdrNames[e.mHdr].mName;
    xui32 len = static_cast<xui32>(name.size());
    if (apGenLeft(g) <= len || !sNameEnd(apGenPeek(g, len))) continue;
    // Names come mostly in their usual case: one compare of the bytes.
    if (memcmp(g->mInPtr, name.data(), len) == 0) {
      g->mInPtr += len;
      return e.mHdr;
    }
    if (apGenLit(g, name.data(), len, uTrue) == 0) return e.mHdr;
  }
  return sipHdr_Count;
}

// A header line whose name matched (cursor after it) and that is the one of
// header h; the consecutive-line repetition of the list headers calls it.
// A line whose first letter starts neither h's name nor its compact form
// cannot be h's: it is left to the next header line's own selection
// without matching its name here as well.
bool sNameIs(ApGlb* g, xui32 h) {
  const int c = sLower(apGenPeek(g));
  if (c != sLower(kHdrNames[h].mName[0]) && c != sLower(kHdrNames[h].mCompact)) return false;
  return sSelect(g) == h;
}

// ---------------------------------------------------------------------------
// Single headers.

struct Single {
  FS_Payload FS_MsgHdrList::*mMember;
  xui16 mPresent;     // bit_mask bit, 0 for a mandatory header
  xui32 mSetBit;      // mBraMan bit (mandatory) or mBraOpt[0] bit (optional)
  const char* mField;
};

const Single* sSingle(xui32 h) {
  static const Single kCallId = {&FS_MsgHdrList::mCallId, 0, 0x80, "mCallId"};
  static const Single kContLength = {&FS_MsgHdrList::mContLength,
                                     FS_MsgHdrList_mContLength_present, 0x80, "mContLength"};
  static const Single kCSeq = {&FS_MsgHdrList::mCSeq, 0, 0x40, "mCSeq"};
  static const Single kContType = {&FS_MsgHdrList::mContType, FS_MsgHdrList_mContType_present,
                                   0x40, "mContType"};
  static const Single kExpires = {&FS_MsgHdrList::mExpires, FS_MsgHdrList_mExpires_present,
                                  0x20, "mExpires"};
  static const Single kFrom = {&FS_MsgHdrList::mFrom, 0, 0x20, "mFrom"};
  static const Single kTo = {&FS_MsgHdrList::mTo, 0, 0x10, "mTo"};
  switch (h) {
    case sipHdr_CallId: return &kCallId;
    case sipHdr_ContLength: return &kContLength;
    case sipHdr_CSeq: return &kCSeq;
    case sipHdr_ContType: return &kContType;
    case sipHdr_Expires: return &kExpires;
    case sipHdr_From: return &kFrom;
    case sipHdr_To: return &kTo;
    default: return nullptr;
  }
}

bool sSeen(const ApGlb* g, const Single& s) {
  return s.mPresent == 0 ? (g->mBraMan & s.mSetBit) != 0 : (g->mBraOpt[0] & s.mSetBit) != 0;
}

// What the header-name dispatch returns for a second line of a single
// header: the message is refused, not the line alone.
constexpr xui16 kSingleRepeated = 2;

// After the name: header colon, LWS, raw value, line end; the value goes
// into the member. A well-formed repeat leaves the member as it was, logs
// its CRIT line (32/33) and gives kSingleRepeated.
xui16 sSingleLine(ApGlb* g, FS_MsgHdrList* v, const Single& s) {
  if (apGenHColon(g) != 0) return 1;
  (void)apGenLws(g);
  const uint8_t* at = nullptr;
  xui32 len = 0;
  if (apGenRawValue(g, &at, &len) < 0 || apGenLineEnd(g) != 0) return 1;
  const Boolean mandatory = s.mPresent == 0 ? uTrue : uFalse;
  if (sSeen(g, s)) {
    (void)apGenSetMark(g, kSrc, mandatory, s.mSetBit, s.mField, 0);
    return kSingleRepeated;
  }
  FS_Payload& p = v->*s.mMember;
  if (apGenCopyOctets(g, &p.length, &p.value, at, len) != 0) return 1;
  v->bit_mask = static_cast<xui16>(v->bit_mask | s.mPresent);
  return apGenSetMark(g, kSrc, mandatory, s.mSetBit, s.mField, 0);
}

// ---------------------------------------------------------------------------
// List headers: the first line, then the consecutive lines of the same name.

template <typename Node>
xui16 sListLines(ApGlb* g, FS_MsgHdrList* v, Node** head, xui16 present, xui32 h,
                 xui16 (*line)(ApGlb*, Node**)) {
  if ((v->bit_mask & present) == 0) *head = nullptr;
  if (line(g, head) != 0) return 1;
  apGenRepeat(g, [&] { return sNameIs(g, h) ? line(g, head) : static_cast<xui16>(1); },
              static_cast<xui16>(AP_GEN_MAX_RPT - 1));
  v->bit_mask = static_cast<xui16>(v->bit_mask | present);
  return 0;
}

// FS_MsgHdrList_B_1_1: one header line (or run of lines) of a known name.
xui16 _xdSipMsgParser_FS_MsgHdrList_B_1_1(ApGlb* g, FS_MsgHdrList* v) {
  uint8_t* lineStart = g->mInPtr;
  g->mAltPtr = lineStart;
  xui32 h = sSelect(g);
  xui16 rc = 1;
  switch (h) {
    case sipHdr_Contact:
      rc = sListLines(g, v, &v->mContactList, FS_MsgHdrList_mContactList_present, h,
                      sipMsgParserCommaLine<FS_ContactList_>);
      break;
    case sipHdr_Via:
      rc = sListLines(g, v, &v->mViaList, FS_MsgHdrList_mViaList_present, h,
                      sipMsgParserCommaLine<FS_ViaList_>);
      break;
    case sipHdr_Route:
      rc = sListLines(g, v, &v->mRouteList, FS_MsgHdrList_mRouteList_present, h,
                      sipMsgParserCommaLine<FS_RouteList_>);
      break;
    case sipHdr_RecRoute:
      rc = sListLines(g, v, &v->mRecRouteList, FS_MsgHdrList_mRecRouteList_present, h,
                      sipMsgParserCommaLine<FS_RecRouteList_>);
      break;
    case sipHdr_Reason:
      rc = sListLines(g, v, &v->mReasonList, FS_MsgHdrList_mReasonList_present, h,
                      sipMsgParserCommaLine<FS_ReasonList_>);
      break;
    case sipHdr_WwwAuthenticate:
      rc = sListLines(g, v, &v->mWwwAuthenticateList, FS_MsgHdrList_mWwwAuthenticateList_present,
                      h, sipMsgParserAuthLine<FS_WwwAuthenticateList_>);
      break;
    case sipHdr_ProxyAuthenticate:
      rc = sListLines(g, v, &v->mProxyAuthenticateList,
                      FS_MsgHdrList_mProxyAuthenticateList_present, h,
                      sipMsgParserAuthLine<FS_ProxyAuthenticateList_>);
      break;
    case sipHdr_Authorization:
      rc = sListLines(g, v, &v->mAuthorizationList, FS_MsgHdrList_mAuthorizationList_present, h,
                      sipMsgParserAuthLine<FS_AuthorizationList_>);
      break;
    case sipHdr_ProxyAuthorization:
      rc = sListLines(g, v, &v->mProxyAuthorizationList,
                      FS_MsgHdrList_mProxyAuthorizationList_present, h,
                      sipMsgParserAuthLine<FS_ProxyAuthorizationList_>);
      break;
    case sipHdr_Count:
      break;
    default:
      rc = sSingleLine(g, v, *sSingle(h));
      break;
  }
  // A failed line leaves no list element behind (the list rules undo their
  // own).
  if (rc != 0) g->mInPtr = lineStart;
  return rc;
}

}  // namespace

// FS_ExtHdr: name, header colon, LWS, optional raw value, line end.
xui16 _xdSipMsgParser_FS_ExtHdr(ApGlb* g, FS_ExtHdr* v) {
  v->bit_mask = 0;
  return apGenRule(g, [&]() -> xui16 {
    if (sipMsgParserClsText(g, _tokSipMsgParser_Token_P_1, &v->mHdrName) != 0) return 1;
    if (apGenHColon(g) != 0) return 1;
    (void)apGenLws(g);
    const uint8_t* at = nullptr;
    xui32 len = 0;
    if (apGenRawValue(g, &at, &len) >= 0) {
      if (apGenCopyOctets(g, &v->mHdrValue.length, &v->mHdrValue.value, at, len) != 0) return 1;
      v->bit_mask |= FS_ExtHdr_mHdrValue_present;
    }
    return apGenLineEnd(g);
  });
}

// FS_MsgHdrList: header lines (at least four, at most 9999), the four
// mandatory headers, no single header twice, the empty line.
xui16 _xdSipMsgParser_FS_MsgHdrList(ApGlb* g, FS_MsgHdrList* v) {
  v->bit_mask = 0;
  if (apGenSetEnter(g, kSrc) != 0) return 1;
  v->mExtHdrList = nullptr;
  FS_ExtHdrList* extTail = &v->mExtHdrList;
  bool repeated = false;
  xui16 lines = apGenRepeat(g, [&]() -> xui16 {
    xui16 rc = _xdSipMsgParser_FS_MsgHdrList_B_1_1(g, v);
    if (rc == 0) return 0;
    if (rc == kSingleRepeated) {
      repeated = true;
      return 1;
    }
    int c = apGenPeek(g);
    if (c < 0 || _tokSipMsgParser_Token_P_1.m[c] == 0) return 1;
    if (apGenListAdd(g, extTail, [g](FS_ExtHdr* e) { return _xdSipMsgParser_FS_ExtHdr(g, e); }) !=
        0) {
      return 1;
    }
    v->bit_mask |= FS_MsgHdrList_mExtHdrList_present;
    return 0;
  });
  if (repeated || lines < 4) return 1;
  if (apGenSetLeave(g, kSrc, 0xF0) != 0) return 1;
  return apGenBlockEnd(g);
}

namespace {

// ---------------------------------------------------------------------------
// Encoding and dumping: one row per header, in the order of the record.

enum RowKind { rowSingle, rowComma, rowAuth, rowExt };
struct Row {
  RowKind mKind;
  xui32 mHdr;          // sipHdr_*, for the single headers
  SipCut mCut;         // "Name: "
  const char* mLabel;  // dump label
  const char* mRule;   // trail name of a list
  const char* mNull;   // null-list reason name
};
const Row kRows[] = {
    {rowSingle, sipHdr_CallId, sipCut_CallId, "mCallId", nullptr, nullptr},
    {rowSingle, sipHdr_ContLength, sipCut_ContLength, "mContLength", nullptr, nullptr},
    {rowSingle, sipHdr_CSeq, sipCut_CSeq, "mCSeq", nullptr, nullptr},
    {rowComma, sipHdr_Contact, sipCut_Contact, "mContactList", "ContactList", "contactList"},
    {rowSingle, sipHdr_ContType, sipCut_ContType, "mContType", nullptr, nullptr},
    {rowSingle, sipHdr_Expires, sipCut_Expires, "mExpires", nullptr, nullptr},
    {rowSingle, sipHdr_From, sipCut_From, "mFrom", nullptr, nullptr},
    {rowSingle, sipHdr_To, sipCut_To, "mTo", nullptr, nullptr},
    {rowComma, sipHdr_Via, sipCut_Via, "mViaList", "ViaList", "viaList"},
    {rowComma, sipHdr_Route, sipCut_Route, "mRouteList", "RouteList", "routeList"},
    {rowComma, sipHdr_RecRoute, sipCut_RecRoute, "mRecRouteList", "RecRouteList", "recRouteList"},
    {rowAuth, sipHdr_WwwAuthenticate, sipCut_WwwAuthenticate, "mWwwAuthenticateList",
     "WwwAuthenticateList", "wwwAuthenticateList"},
    {rowAuth, sipHdr_ProxyAuthenticate, sipCut_ProxyAuthenticate, "mProxyAuthenticateList",
     "ProxyAuthenticateList", "proxyAuthenticateList"},
    {rowAuth, sipHdr_Authorization, sipCut_Authorization, "mAuthorizationList",
     "AuthorizationList", "authorizationList"},
    {rowAuth, sipHdr_ProxyAuthorization, sipCut_ProxyAuthorization, "mProxyAuthorizationList",
     "ProxyAuthorizationList", "proxyAuthorizationList"},
    {rowComma, sipHdr_Reason, sipCut_Reason, "mReasonList", "ReasonList", "reasonList"},
    {rowExt, sipHdr_Count, sipCut_ExtColon, "mExtHdrList", "ExtHdrList", "extHdrList"},
};

// The presence bit of a row (0: mandatory) and its list head (lists).
xui16 sRowBit(xui32 h) {
  switch (h) {
    case sipHdr_Contact: return FS_MsgHdrList_mContactList_present;
    case sipHdr_Via: return FS_MsgHdrList_mViaList_present;
    case sipHdr_Route: return FS_MsgHdrList_mRouteList_present;
    case sipHdr_RecRoute: return FS_MsgHdrList_mRecRouteList_present;
    case sipHdr_WwwAuthenticate: return FS_MsgHdrList_mWwwAuthenticateList_present;
    case sipHdr_ProxyAuthenticate: return FS_MsgHdrList_mProxyAuthenticateList_present;
    case sipHdr_Authorization: return FS_MsgHdrList_mAuthorizationList_present;
    case sipHdr_ProxyAuthorization: return FS_MsgHdrList_mProxyAuthorizationList_present;
    case sipHdr_Reason: return FS_MsgHdrList_mReasonList_present;
    case sipHdr_Count: return FS_MsgHdrList_mExtHdrList_present;
    default: return sSingle(h)->mPresent;
  }
}

// Calls fn with the typed head of list header h.
template <typename Fn>
xui16 sWithList(const FS_MsgHdrList* v, xui32 h, Fn&& fn) {
  switch (h) {
    case sipHdr_Contact: return fn(v->mContactList);
    case sipHdr_Via: return fn(v->mViaList);
    case sipHdr_Route: return fn(v->mRouteList);
    case sipHdr_RecRoute: return fn(v->mRecRouteList);
    case sipHdr_WwwAuthenticate: return fn(v->mWwwAuthenticateList);
    case sipHdr_ProxyAuthenticate: return fn(v->mProxyAuthenticateList);
    case sipHdr_Authorization: return fn(v->mAuthorizationList);
    case sipHdr_ProxyAuthorization: return fn(v->mProxyAuthorizationList);
    case sipHdr_Reason: return fn(v->mReasonList);
    default: return 1;
  }
}

xui16 sEncRow(ApGlb* g, const FS_MsgHdrList* v, const Row& r) {
  switch (r.mKind) {
    case rowSingle: {
      const FS_Payload& p = v->*sSingle(r.mHdr)->mMember;
      if (sipCut(g, r.mCut) != 0 || sipMsgParserEncOctets(g, p.value, p.length) != 0 ||
          sipCut(g, sipCut_CrLf) != 0) {
        return 1;
      }
      return 0;
    }
    case rowComma:
      return sWithList(v, r.mHdr, [&](const auto* head) {
        return apGenEncList(g, head, r.mNull, r.mRule, [&](const auto* n, xui32 i) -> xui16 {
          if (sipCut(g, i == 0 ? r.mCut : sipCut_Comma) != 0) return 1;
          if (sipMsgParserEncOctets(g, n->value.value, n->value.length) != 0) return 1;
          return n->next == nullptr ? sipCut(g, sipCut_CrLf) : 0;
        });
      });
    case rowAuth:
      return sWithList(v, r.mHdr, [&](const auto* head) {
        return apGenEncList(g, head, r.mNull, r.mRule, [&](const auto* n, xui32) -> xui16 {
          if (sipCut(g, r.mCut) != 0 ||
              sipMsgParserEncOctets(g, n->value.value, n->value.length) != 0 ||
              sipCut(g, sipCut_CrLf) != 0) {
            return 1;
          }
          return 0;
        });
      });
    case rowExt:
      return apGenEncList(g, v->mExtHdrList, r.mNull, r.mRule,
                          [&](const FS_ExtHdrList_* n, xui32) -> xui16 {
                            const FS_ExtHdr& e = n->value;
                            if (apGenEncStr(g, e.mHdrName) != 0 ||
                                sipCut(g, sipCut_ExtColon) != 0) {
                              return apGenFail(g, "ExtHdr");
                            }
                            if ((e.bit_mask & FS_ExtHdr_mHdrValue_present) &&
                                sipMsgParserEncOctets(g, e.mHdrValue.value, e.mHdrValue.length) != 0) {
                              return apGenFail(g, "ExtHdr");
                            }
                            if (sipCut(g, sipCut_CrLf) != 0) return apGenFail(g, "ExtHdr");
                            return 0;
                          });
  }
  return 1;
}

}  // namespace

xui16 _xeSipMsgParser_FS_MsgHdrList(ApGlb* g, const FS_MsgHdrList* v) {
  for (const Row& r : kRows) {
    xui16 bit = sRowBit(r.mHdr);
    if (bit != 0 && (v->bit_mask & bit) == 0) continue;
    if (sEncRow(g, v, r) != 0) return apGenFail(g, "MsgHdrList");
  }
  if (sipCut(g, sipCut_CrLf) != 0) return apGenFail(g, "MsgHdrList");
  return 0;
}

namespace {

xui16 sTrcRow(ApGlb* g, const FS_MsgHdrList* v, const Row& r, xui16 in) {
  switch (r.mKind) {
    case rowSingle: {
      const FS_Payload& p = v->*sSingle(r.mHdr)->mMember;
      return apGenTrcOctets(g, in, r.mLabel, p.value, p.length);
    }
    case rowComma:
    case rowAuth: {
      const char* elem = r.mKind == rowComma ? "mPayload2" : "mPayload";
      return sWithList(v, r.mHdr, [&](const auto* head) {
        return apGenTrcList(g, in, r.mLabel, head, r.mNull, r.mRule, [&](const auto* n, xui16 at) {
          return apGenTrcOctets(g, at, elem, n->value.value, n->value.length);
        });
      });
    }
    case rowExt:
      return apGenTrcList(g, in, r.mLabel, v->mExtHdrList, r.mNull, r.mRule,
                          [&](const FS_ExtHdrList_* n, xui16 at) -> xui16 {
                            return _xtSipMsgParser_FS_ExtHdr(g, &n->value, at);
                          });
  }
  return 1;
}

}  // namespace

// Dumper of one extension header: "mExtHdr {", "mHdrName <name>",
// "mHdrValue '<value>'" when present, "}". Trail "ExtHdr ".
xui16 _xtSipMsgParser_FS_ExtHdr(ApGlb* g, const FS_ExtHdr* v, xui16 indent) {
  xui16 in = static_cast<xui16>(indent + 2);
  if (apGenTrcOpen(g, indent, "mExtHdr") != 0 || apGenTrcText(g, in, "mHdrName", v->mHdrName) != 0 ||
      ((v->bit_mask & FS_ExtHdr_mHdrValue_present) &&
       apGenTrcOctets(g, in, "mHdrValue", v->mHdrValue.value, v->mHdrValue.length) != 0) ||
      apGenTrcClose(g, indent) != 0) {
    return apGenFail(g, "ExtHdr");
  }
  return 0;
}

xui16 _xtSipMsgParser_FS_MsgHdrList(ApGlb* g, const FS_MsgHdrList* v, xui16 indent) {
  xui16 in = static_cast<xui16>(indent + 2);
  if (apGenTrcOpen(g, indent, "mMsgHdrList") != 0) return apGenFail(g, "MsgHdrList");
  for (const Row& r : kRows) {
    xui16 bit = sRowBit(r.mHdr);
    if (bit != 0 && (v->bit_mask & bit) == 0) continue;
    if (sTrcRow(g, v, r, in) != 0) return apGenFail(g, "MsgHdrList");
  }
  if (apGenTrcClose(g, indent) != 0) return apGenFail(g, "MsgHdrList");
  return 0;
}

// ---------------------------------------------------------------------------
// PDU functions.

xui16 _xdpSipMsgParser_FS_SipMessage(ApGlb* g) {
  FS_SipMessage* v = reinterpret_cast<FS_SipMessage*>(g->mDecMsg);
  while (apGenLineEnd(g) == 0) {
  }
  const uint8_t* at = nullptr;
  xui32 len = 0;
  if (apGenRawValue(g, &at, &len) < 0 || apGenLineEnd(g) != 0) return 1;
  if (apGenCopyOctets(g, &v->mStartLine.length, &v->mStartLine.value, at, len) != 0) return 1;
  return _xdSipMsgParser_FS_MsgHdrList(g, &v->mMsgHdrList);
}

xui16 _xepSipMsgParser_FS_SipMessage(ApGlb* g) {
  const FS_SipMessage* v = reinterpret_cast<const FS_SipMessage*>(g->mInMsg);
  if (sipMsgParserEncOctets(g, v->mStartLine.value, v->mStartLine.length) != 0 ||
      sipCut(g, sipCut_CrLf) != 0) {
    return apGenFail(g, "SipMessage");
  }
  if (_xeSipMsgParser_FS_MsgHdrList(g, &v->mMsgHdrList) != 0) return apGenFail(g, "SipMessage");
  return apGenEncEnd(g);
}

xui16 _xtpSipMsgParser_FS_SipMessage(ApGlb* g) {
  const FS_SipMessage* v = reinterpret_cast<const FS_SipMessage*>(g->mInMsg);
  if (apGenTrcHead(g, uFalse, "SipMessage") != 0) return 1;
  if (apGenTrcOctets(g, 2, "mStartLine", v->mStartLine.value, v->mStartLine.length) != 0 ||
      _xtSipMsgParser_FS_MsgHdrList(g, &v->mMsgHdrList, 2) != 0 || apGenTrcEnd(g) != 0) {
    return apGenFail(g, "SipMessage");
  }
  return 0;
}
