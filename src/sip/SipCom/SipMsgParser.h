// SIP grammar codec (grammar SipMsgParser, tag FS_): the descriptor that the
// message model hands to the grammar runtime, the PDU numbers, and the PDU
// functions that the runtime calls.
//
// Use: one context per process, `apGlbInit(SipMsgParser)`; then
//   apGlbDecode(glb, pdu, text, len, arena, &out)   text -> tree in `arena`
//   apGlbEncode(glb, pdu, tree, &buf, &used, size)  tree -> text + NUL
//   apGlbTrace(glb, pdu, tree, buf, size, asText)   tree -> value notation + NUL
// For a list PDU (17) `out`/`tree` is the address of the head pointer. The
// arena is a GenSlistPrim buffer (the message model formats its own with 128
// pointer slots); every node and text of a tree takes one slot, so the slot
// count bounds what one decode can store (a refusal fails with mErrNo 20).
// The input text is only read, never written, and need not be NUL-terminated
// or writable: a decode reads nothing at or after text + len. Results and
// mErrNo values are those of ApGlb.h (1 no match, 5 no room / bad choice, 20
// arena, 25 number range, 32/33 repeated single header, 34 mandatory header
// missing, 36 text left over under the whole-input rule). On a failed encode
// or trace mErrMsg holds the reason and the names of the rules being written,
// innermost first ("[Host choice] Host HostPort SipUri AddrSpec Uri ").
//
// PDU table (18 rows; a row without functions is refused by the runtime):
//   0  FS_SipMessage  record, prefix allowed: start line, the raw values of
//                     Call-ID, Content-Length, CSeq, Content-Type, Expires,
//                     From and To, the element lists of Contact, Via, Route,
//                     Record-Route, Reason (split at commas outside double
//                     quotes) and of WWW-Authenticate, Proxy-Authenticate,
//                     Authorization, Proxy-Authorization (one element a
//                     line), and every other header line; the decode ends
//                     after the empty line, so the body starts at
//                     mInStrUsedLen. A second line of one of the seven
//                     single headers fails the decode (32/33).
//   1  FS_Uri         record, whole input: a name-addr or an addr-spec of
//                     any scheme.
//   2..16             typed header values, each record-valued and whole
//                     input (From/To, Via, Contact, Route, Record-Route,
//                     start line, CSeq, Content-Type, RAck, Event,
//                     Subscription-State, Date, Reason), added with their
//                     rules; 7 (FS_DigestChallenge) and 8
//                     (FS_DigestCredential) are lists of one node per
//                     parameter, and one value holds one challenge or
//                     credential. A start line comes without its line end,
//                     a header value without white space around it.
//   17 FS_MValue      list, whole input: one comma-separated value split
//                     into its elements.
//
// Logging: only the repeated or missing headers of PDU 0 ("ERROR:
// AP_SET_MANDATORY_DUP mCallId", "ERROR: AP_SET_OPTIONAL_DUP mExpires",
// "ERROR:AP_SET_MANDATORY_MISSING", "ERROR:BRACUR_IS_ZERO") at CRIT under
// library bit APP with the source name "SipMsgParser"; the runtime logs the
// failed decodes, encodes and traces. One thread; the functions keep no
// state outside the context and the arena.
#ifndef SIPMSGPARSER_H
#define SIPMSGPARSER_H

#include <cstdint>

#include "ApGlb.h"
#include "SipFsAddr.h"
#include "SipFsDigest.h"
#include "SipFsEvent.h"
#include "SipFsLine.h"
#include "SipFsTree.h"
#include "UType.h"

// PDU numbers.
constexpr xui16 FS_SipMessage_PDU = 0;
constexpr xui16 FS_Uri_PDU = 1;
constexpr xui16 FS_FromTo_PDU = 2;
constexpr xui16 FS_ViaValue_PDU = 3;
constexpr xui16 FS_ContactValue_PDU = 4;
constexpr xui16 FS_RouteValue_PDU = 5;
constexpr xui16 FS_RecRouteValue_PDU = 6;
constexpr xui16 FS_DigestChallenge_PDU = 7;
constexpr xui16 FS_DigestCredential_PDU = 8;
constexpr xui16 FS_StartLineValue_PDU = 9;
constexpr xui16 FS_CSeqValue_PDU = 10;
constexpr xui16 FS_ContTypeValue_PDU = 11;
constexpr xui16 FS_RAckValue_PDU = 12;
constexpr xui16 FS_EventValue_PDU = 13;
constexpr xui16 FS_SubStateValue_PDU = 14;
constexpr xui16 FS_DateValue_PDU = 15;
constexpr xui16 FS_ReasonValue_PDU = 16;
constexpr xui16 FS_MValue_PDU = 17;
constexpr xui32 SIP_MSG_PARSER_PDU_NUM = 18;

// Descriptor (kind 2; only mSrcArr, mCutArr and mPDUNum set), PDU table and
// literal pool.
extern ApGlbEntry SipMsgParser_FS_Entry;
extern ApGlbSrc SipMsgParser_FS_SrcArr[SIP_MSG_PARSER_PDU_NUM];
extern const uint8_t* const SipMsgParser_FS_CutArr;
// The descriptor handed to apGlbInit.
extern ApGlbEntry* SipMsgParser;

// PDU functions (called by the runtime only).
xui16 _xdpSipMsgParser_FS_SipMessage(ApGlb* glb);
xui16 _xepSipMsgParser_FS_SipMessage(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_SipMessage(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_Uri(ApGlb* glb);
xui16 _xepSipMsgParser_FS_Uri(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_Uri(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_FromTo(ApGlb* glb);
xui16 _xepSipMsgParser_FS_FromTo(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_FromTo(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_ViaValue(ApGlb* glb);
xui16 _xepSipMsgParser_FS_ViaValue(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_ViaValue(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_ContactValue(ApGlb* glb);
xui16 _xepSipMsgParser_FS_ContactValue(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_ContactValue(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_RouteValue(ApGlb* glb);
xui16 _xepSipMsgParser_FS_RouteValue(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_RouteValue(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_RecRouteValue(ApGlb* glb);
xui16 _xepSipMsgParser_FS_RecRouteValue(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_RecRouteValue(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_MValue(ApGlb* glb);
xui16 _xepSipMsgParser_FS_MValue(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_MValue(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_DigestChallenge(ApGlb* glb);
xui16 _xepSipMsgParser_FS_DigestChallenge(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_DigestChallenge(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_DigestCredential(ApGlb* glb);
xui16 _xepSipMsgParser_FS_DigestCredential(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_DigestCredential(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_StartLineValue(ApGlb* glb);
xui16 _xepSipMsgParser_FS_StartLineValue(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_StartLineValue(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_CSeqValue(ApGlb* glb);
xui16 _xepSipMsgParser_FS_CSeqValue(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_CSeqValue(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_ContTypeValue(ApGlb* glb);
xui16 _xepSipMsgParser_FS_ContTypeValue(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_ContTypeValue(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_RAckValue(ApGlb* glb);
xui16 _xepSipMsgParser_FS_RAckValue(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_RAckValue(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_EventValue(ApGlb* glb);
xui16 _xepSipMsgParser_FS_EventValue(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_EventValue(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_SubStateValue(ApGlb* glb);
xui16 _xepSipMsgParser_FS_SubStateValue(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_SubStateValue(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_ReasonValue(ApGlb* glb);
xui16 _xepSipMsgParser_FS_ReasonValue(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_ReasonValue(ApGlb* glb);
xui16 _xdpSipMsgParser_FS_DateValue(ApGlb* glb);
xui16 _xepSipMsgParser_FS_DateValue(ApGlb* glb);
xui16 _xtpSipMsgParser_FS_DateValue(ApGlb* glb);

// Enumerator names ("FS_BM_INVITE"); "unknown[%u]" for another value, in a
// static buffer of each function (overwritten by the next such call).
const char* STR_FS_BaseMethod(xui32 v);
const char* STR_FS_SipBaseScheme(xui32 v);
const char* STR_FS_BasicTrsp(xui32 v);
const char* STR_FS_BasicUserPrm(xui32 v);

#endif  // SIPMSGPARSER_H
