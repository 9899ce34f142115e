// SIP grammar codec: the descriptor, the PDU table, the literal pool, the
// character classes and the fixed words shared by the rules.
#include "SipMsgParser.h"

#include <string_view>

#include "SipMsgParserRule.h"

// Name string with external linkage, defined once here. It matches the role of g_sipMsgSrc, which
// the store's log macros pass to ULOG as the source.
const char* const g_sipMsgParserSrc = "SipMsgParser";

// ---------------------------------------------------------------------------
// Character classes.

namespace {
// constexpr and local to this file so that other classes can be derived from it at compile time.
// Token_P_1 copies it unchanged, and TokenNodot_P_1 removes "." from it. Changing these characters
// or flags changes all three classes.
constexpr ApGenCls kToken = apGenClsMake("-.!%*_+`'~", true, true);
}  // namespace

const ApGenCls _tokSipMsgParser_DIGIT = apGenClsMake("", false, true);
const ApGenCls _tokSipMsgParser_WSP = apGenClsMake(" \t", false, false);
// A plain copy of kToken. To change only this rule's class, replace the copy with its own
// apGenClsMake call.
const ApGenCls _tokSipMsgParser_Token_P_1 = kToken;
const ApGenCls _tokSipMsgParser_Folding_O_2 = apGenClsMake("\n", false, false);
// kToken's characters and flags plus "@". It is written out in full, so an edit to kToken does not
// reach this class.
const ApGenCls _tokSipMsgParser_TokenAt_P_1 = apGenClsMake("-.!%*_+`'~@", true, true);
const ApGenCls _tokSipMsgParser_LHEX = apGenClsMake("abcdef", false, true);
const ApGenCls _tokSipMsgParser_HEXDIG = apGenClsMake("ABCDEFabcdef", false, true);
const ApGenCls _tokSipMsgParser_HostNameVal_P_1 = apGenClsMake("-", true, true);
const ApGenCls _tokSipMsgParser_HostNameVal_P_5 = apGenClsMake("-.", true, true);
const ApGenCls _tokSipMsgParser_HostName_P_1 = apGenClsMake("#*+-.", true, true);
const ApGenCls _tokSipMsgParser_UUID_P_3 = apGenClsMake("ABCDEFabcdef-", false, true);
const ApGenCls _tokSipMsgParser_CpQ_P_13 = apGenClsMake("0", false, false);
// Built by passing the empty class through apGenClsRange with the bounds 0x21 and 0xFF, then
// through apGenClsLess with "<>@".
const ApGenCls _tokSipMsgParser_UserInfo =
    apGenClsLess(apGenClsRange(ApGenCls{}, 0x21, 0xFF), "<>@");
const ApGenCls _tokSipMsgParser_Scheme_P_2 = apGenClsMake("+-.", true, true);
// apGenClsNot over the set CR, LF, ",", "/", ";", "?". Authority_P_2 below differs only in its
// set: it drops "," and ";" and adds ">".
const ApGenCls _tokSipMsgParser_AuthorityNP_P_2 =
    apGenClsNot(apGenClsMake("\n\r,/;?", false, false));
// Derived from kToken, so it follows any edit to kToken's characters, minus ".".
const ApGenCls _tokSipMsgParser_TokenNodot_P_1 = apGenClsLess(kToken, ".");
const ApGenCls _tokSipMsgParser_Authority_P_2 = apGenClsNot(apGenClsMake("\n\r/>?", false, false));
// Adds tab, LF, CR and space to kToken's characters with the same flags, then applies
// apGenClsRange with 0x80 and 0xFF.
const ApGenCls _tokSipMsgParser_TokenEChar =
    apGenClsRange(apGenClsMake("-.!%*_+`'~\t\n\r ", true, true), 0x80, 0xFF);

// ---------------------------------------------------------------------------
// Fixed words.

namespace {

// The position in this array is the method's value: kMethodWords[v] and kMethodNames[v] describe
// the same value v. A new method must go at the same index in both arrays.
const char* const kMethodWords[] = {"NONE",   "INVITE",  "ACK",       "OPTIONS", "BYE",
                                    "CANCEL", "REGISTER", "PRACK",    "INFO",    "COMET",
                                    "REFER",  "SUBSCRIBE", "NOTIFY",  "MESSAGE", "UPDATE",
                                    "DO",     "PUBLISH", "PING"};
const char* const kMethodNames[] = {
    "FS_BM_NONE",   "FS_BM_INVITE", "FS_BM_ACK",       "FS_BM_OPTIONS", "FS_BM_BYE",
    "FS_BM_CANCEL", "FS_BM_REGISTER", "FS_BM_PRACK",   "FS_BM_INFO",    "FS_BM_COMET",
    "FS_BM_REFER",  "FS_BM_SUBSCRIBE", "FS_BM_NOTIFY", "FS_BM_MESSAGE", "FS_BM_UPDATE",
    "FS_BM_DO",     "FS_BM_PUBLISH", "FS_BM_PING"};
// These asserts check only the length against FS_BM_COUNT, not the order. A mismatch in length
// stops the build, but swapped entries compile.
static_assert(sizeof(kMethodWords) / sizeof(kMethodWords[0]) == FS_BM_COUNT, "method words");
static_assert(sizeof(kMethodNames) / sizeof(kMethodNames[0]) == FS_BM_COUNT, "method names");

// Scheme, transport and user words, with their names in parallel arrays. Unlike the method arrays,
// no static_assert guards their lengths.
const char* const kSchemeWords[] = {"sip:", "sips:", "tel:", "im:", "pres:"};
const char* const kSchemeNames[] = {"FS_SipBaseScheme_sip", "FS_SipBaseScheme_sips",
                                    "FS_SipBaseScheme_tel", "FS_SipBaseScheme_im",
                                    "FS_SipBaseScheme_pres"};
const char* const kTrspWords[] = {"udp", "tcp", "sctp", "tls"};
const char* const kTrspNames[] = {"FS_BasicTrsp_udp", "FS_BasicTrsp_tcp", "FS_BasicTrsp_sctp",
                                  "FS_BasicTrsp_tls"};
const char* const kUserWords[] = {"phone", "ip"};
const char* const kUserNames[] = {"FS_BasicUserPrm_phone", "FS_BasicUserPrm_ip"};

}  // namespace

// The method count comes from FS_BM_COUNT, which the asserts above tie to both arrays. The
// following three use literal counts (5, 4, 2) that must be kept equal to their array lengths by
// hand.
const ApGenWords g_sipWordsMethod = {kMethodWords, kMethodNames, FS_BM_COUNT, 3, uFalse};
const ApGenWords g_sipWordsScheme = {kSchemeWords, kSchemeNames, 5, 3, uFalse};
const ApGenWords g_sipWordsTrsp = {kTrspWords, kTrspNames, 4, 3, uTrue};
const ApGenWords g_sipWordsUser = {kUserWords, kUserNames, 2, 3, uTrue};

// Each of these four functions turns a value into its name through apGenWordName with the matching
// word set. Each function has its own 32-byte buffer.
const char* STR_FS_BaseMethod(xui32 v) {
  // The buffer is static, so it outlives the call and is shared by every call of this function
  // across the program.
  static char s_buf[32];
  return apGenWordName(g_sipWordsMethod, v, s_buf, sizeof(s_buf));
}
const char* STR_FS_SipBaseScheme(xui32 v) {
  static char s_buf[32];
  return apGenWordName(g_sipWordsScheme, v, s_buf, sizeof(s_buf));
}
const char* STR_FS_BasicTrsp(xui32 v) {
  static char s_buf[32];
  return apGenWordName(g_sipWordsTrsp, v, s_buf, sizeof(s_buf));
}
const char* STR_FS_BasicUserPrm(xui32 v) {
  static char s_buf[32];
  return apGenWordName(g_sipWordsUser, v, s_buf, sizeof(s_buf));
}

// ---------------------------------------------------------------------------
// Literal pool.

namespace {

// Literals indexed by SipCut, one per enum value in enum order, as the trailing comments record. A
// new literal must be inserted at the position of its new enum value, or every later index points
// at the wrong text.
constexpr std::string_view kCutLits[] = {
    "\r\n",                    // sipCut_CrLf
    "Call-ID: ",               // sipCut_CallId
    "Content-Length: ",        // sipCut_ContLength
    "CSeq: ",                  // sipCut_CSeq
    "Contact: ",               // sipCut_Contact
    "Content-Type: ",          // sipCut_ContType
    "Expires: ",               // sipCut_Expires
    "From: ",                  // sipCut_From
    "To: ",                    // sipCut_To
    "Via: ",                   // sipCut_Via
    "Route: ",                 // sipCut_Route
    "Record-Route: ",          // sipCut_RecRoute
    "WWW-Authenticate: ",      // sipCut_WwwAuthenticate
    "Proxy-Authenticate: ",    // sipCut_ProxyAuthenticate
    "Authorization: ",         // sipCut_Authorization
    "Proxy-Authorization: ",   // sipCut_ProxyAuthorization
    "Reason: ",                // sipCut_Reason
    ": ",                      // sipCut_ExtColon
    ",",                       // sipCut_Comma
    "@",                       // sipCut_At
    ":",                       // sipCut_Colon
    "<",                       // sipCut_LAngle
    ">",                       // sipCut_RAngle
    "\"",                      // sipCut_DQuote
    "[",                       // sipCut_LBracket
    "]",                       // sipCut_RBracket
    ";",                       // sipCut_Semi
    "?",                       // sipCut_Question
    "&",                       // sipCut_Amp
    "=",                       // sipCut_Equal
    "/",                       // sipCut_Slash
    "transport=",              // sipCut_Transport
    "user=",                   // sipCut_User
    "method=",                 // sipCut_Method
    "ttl=",                    // sipCut_Ttl
    "maddr=",                  // sipCut_Maddr
    "lr",                      // sipCut_Lr
    "orig",                    // sipCut_Orig
    "phone-context=",          // sipCut_PhoneContext
    "comp=sigcomp",            // sipCut_Sigcomp
    "sigcomp-id=",             // sipCut_SigcompId
    "iotl=",                   // sipCut_Iotl
    "Digest ",                 // sipCut_Digest
    "realm=\"",                // sipCut_RealmQ
    "domain=\"",               // sipCut_DomainQ
    "nonce=\"",                // sipCut_NonceQ
    "opaque=\"",               // sipCut_OpaqueQ
    "stale=",                  // sipCut_Stale
    "algorithm=",              // sipCut_Algorithm
    "qop=\"",                  // sipCut_QopQ
    "ik=\"",                   // sipCut_IkQ
    "ck=\"",                   // sipCut_CkQ
    "username=\"",             // sipCut_UserNameQ
    "\" ",                     // sipCut_DQuoteBlank
    "uri=\"",                  // sipCut_UriQ
    "response=\"",             // sipCut_ResponseQ
    "cnonce=\"",               // sipCut_CNonceQ
    "qop=",                    // sipCut_Qop
    "nc=",                     // sipCut_Nc
    "integrity-protected=\"",  // sipCut_IntegrityProtectedQ
    "auts=\"",                 // sipCut_AutsQ
    " ",                       // sipCut_Blank
    ", ",                      // sipCut_CommaBlank
    " GMT",                    // sipCut_BlankGmt
    ".",                       // sipCut_Dot
    "id=",                     // sipCut_IdEq
    "reason=",                 // sipCut_ReasonEq
    "expires=",                // sipCut_ExpiresEq
    "retry-after=",            // sipCut_RetryAfterEq
    "cause=",                  // sipCut_CauseEq
    "text=\"",                 // sipCut_TextQ
};
// Only the count is checked. Reordering the list still compiles and silently remaps the enum.
static_assert(sizeof(kCutLits) / sizeof(kCutLits[0]) == sipCut_Count, "one literal per SipCut");

// Both the pool size and the pool bytes are computed at compile time from the same list, so they
// cannot drift apart.
constexpr size_t kCutSize = apGenPoolSize(kCutLits);
constexpr ApGenPool<kCutSize> kCutPool = apGenPoolMake<kCutSize>(kCutLits);

// One 16-bit offset per SipCut, each giving where that literal starts in the pool.
struct CutOffsets {
  xui16 m[sipCut_Count];
};
// A constexpr loop asks apGenPoolOff for each index k in 0..sipCut_Count-1. Because kCutOff is
// constexpr, the loop runs during compilation, not at start-up.
constexpr CutOffsets sOffsets() {
  CutOffsets o{};
  for (size_t k = 0; k < sipCut_Count; ++k) o.m[k] = apGenPoolOff(kCutLits, k);
  return o;
}
constexpr CutOffsets kCutOff = sOffsets();

}  // namespace

// Exposes the same bytes as kCutPool.m under an external name. The entry below passes that pointer
// too, so both refer to one pool.
const uint8_t* const SipMsgParser_FS_CutArr = kCutPool.m;

// Looks up the literal's offset and hands it to apGenEncCut with g. The index is not checked, so k
// must be below sipCut_Count. For example, sipCut_Colon selects the offset of ":".
xui16 sipCut(ApGlb* g, SipCut k) { return apGenEncCut(g, kCutOff.m[k]); }

// ---------------------------------------------------------------------------
// PDU table and descriptor.

ApGlbSrc SipMsgParser_FS_SrcArr[SIP_MSG_PARSER_PDU_NUM] = {
    {0, 0, "FS_SipMessage", AP_STRUCT, static_cast<xui16>(sizeof(FS_SipMessage)),
     _xdpSipMsgParser_FS_SipMessage, _xepSipMsgParser_FS_SipMessage,
     _xtpSipMsgParser_FS_SipMessage},
    {1, 1, "FS_Uri", AP_STRUCT, static_cast<xui16>(sizeof(FS_Uri)), _xdpSipMsgParser_FS_Uri,
     _xepSipMsgParser_FS_Uri, _xtpSipMsgParser_FS_Uri},
    {2, 1, "FS_FromTo", AP_STRUCT, static_cast<xui16>(sizeof(FS_FromTo)),
     _xdpSipMsgParser_FS_FromTo, _xepSipMsgParser_FS_FromTo, _xtpSipMsgParser_FS_FromTo},
    {3, 1, "FS_ViaValue", AP_STRUCT, static_cast<xui16>(sizeof(FS_ViaValue)),
     _xdpSipMsgParser_FS_ViaValue, _xepSipMsgParser_FS_ViaValue, _xtpSipMsgParser_FS_ViaValue},
    {4, 1, "FS_ContactValue", AP_STRUCT, static_cast<xui16>(sizeof(FS_ContactValue)),
     _xdpSipMsgParser_FS_ContactValue, _xepSipMsgParser_FS_ContactValue, _xtpSipMsgParser_FS_ContactValue},
    {5, 1, "FS_RouteValue", AP_STRUCT, static_cast<xui16>(sizeof(FS_RouteValue)),
     _xdpSipMsgParser_FS_RouteValue, _xepSipMsgParser_FS_RouteValue, _xtpSipMsgParser_FS_RouteValue},
    {6, 1, "FS_RecRouteValue", AP_STRUCT, static_cast<xui16>(sizeof(FS_RecRouteValue)),
     _xdpSipMsgParser_FS_RecRouteValue, _xepSipMsgParser_FS_RecRouteValue, _xtpSipMsgParser_FS_RecRouteValue},
    {7, 1, "FS_DigestChallenge", AP_STRUCTL, static_cast<xui16>(sizeof(FS_DigestChallenge)),
     _xdpSipMsgParser_FS_DigestChallenge, _xepSipMsgParser_FS_DigestChallenge,
     _xtpSipMsgParser_FS_DigestChallenge},
    {8, 1, "FS_DigestCredential", AP_STRUCTL, static_cast<xui16>(sizeof(FS_DigestCredential)),
     _xdpSipMsgParser_FS_DigestCredential, _xepSipMsgParser_FS_DigestCredential,
     _xtpSipMsgParser_FS_DigestCredential},
    {9, 1, "FS_StartLineValue", AP_STRUCT, static_cast<xui16>(sizeof(FS_StartLineValue)),
     _xdpSipMsgParser_FS_StartLineValue, _xepSipMsgParser_FS_StartLineValue,
     _xtpSipMsgParser_FS_StartLineValue},
    {10, 1, "FS_CSeqValue", AP_STRUCT, static_cast<xui16>(sizeof(FS_CSeqValue)),
     _xdpSipMsgParser_FS_CSeqValue, _xepSipMsgParser_FS_CSeqValue, _xtpSipMsgParser_FS_CSeqValue},
    {11, 1, "FS_ContTypeValue", AP_STRUCT, static_cast<xui16>(sizeof(FS_ContTypeValue)),
     _xdpSipMsgParser_FS_ContTypeValue, _xepSipMsgParser_FS_ContTypeValue,
     _xtpSipMsgParser_FS_ContTypeValue},
    {12, 1, "FS_RAckValue", AP_STRUCT, static_cast<xui16>(sizeof(FS_RAckValue)),
     _xdpSipMsgParser_FS_RAckValue, _xepSipMsgParser_FS_RAckValue, _xtpSipMsgParser_FS_RAckValue},
    {13, 1, "FS_EventValue", AP_STRUCT, static_cast<xui16>(sizeof(FS_EventValue)),
     _xdpSipMsgParser_FS_EventValue, _xepSipMsgParser_FS_EventValue,
     _xtpSipMsgParser_FS_EventValue},
    {14, 1, "FS_SubStateValue", AP_STRUCT, static_cast<xui16>(sizeof(FS_SubStateValue)),
     _xdpSipMsgParser_FS_SubStateValue, _xepSipMsgParser_FS_SubStateValue,
     _xtpSipMsgParser_FS_SubStateValue},
    {15, 1, "FS_DateValue", AP_STRUCT, static_cast<xui16>(sizeof(FS_DateValue)),
     _xdpSipMsgParser_FS_DateValue, _xepSipMsgParser_FS_DateValue, _xtpSipMsgParser_FS_DateValue},
    {16, 1, "FS_ReasonValue", AP_STRUCT, static_cast<xui16>(sizeof(FS_ReasonValue)),
     _xdpSipMsgParser_FS_ReasonValue, _xepSipMsgParser_FS_ReasonValue,
     _xtpSipMsgParser_FS_ReasonValue},
    {17, 1, "FS_MValue", AP_STRUCTL, static_cast<xui16>(sizeof(FS_MValue)),
     _xdpSipMsgParser_FS_MValue, _xepSipMsgParser_FS_MValue, _xtpSipMsgParser_FS_MValue},
};

// The descriptor holds the kind, a run of null slots, the PDU table, the literal pool and the PDU
// count. Its last field, SIP_MSG_PARSER_PDU_NUM, also sizes SipMsgParser_FS_SrcArr. If that value
// is larger than the 18 rows written there, the extra rows are zero-filled by the language.
ApGlbEntry SipMsgParser_FS_Entry = {
    AP_GLB_KIND_GEN, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,         nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,         nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,         nullptr, nullptr, nullptr, nullptr, nullptr,
    SipMsgParser_FS_SrcArr,   kCutPool.m,       SIP_MSG_PARSER_PDU_NUM};

// Points at the entry above. The entry has static storage, so the pointer stays valid for the
// whole run of the program.
ApGlbEntry* SipMsgParser = &SipMsgParser_FS_Entry;
