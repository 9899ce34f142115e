// Conversion layer of the SIP message model: parse trees of the grammar
// (SipMsgParser.h, FS_ records) to the flat value records of typed header
// access (SipMsgTypes.h) and back.
//
// Reading: the message model decodes one raw value with the kind's grammar
// PDU and calls sipMsgFS_Value2SipValue with the tree (or, for Call-ID,
// Expires and Content-Length, with the SipMsgHdrValue of the raw text).
// Writing: it calls sipMsgSipValue2FS_Value with a null tree pointer (an
// added value: a zeroed top node is taken from the arena) or with the tree
// decoded from the value being replaced (a changed value: the tree is
// updated in place, so what the record cannot hold survives), then encodes
// the tree with the kind's grammar PDU.
//
// Common contract of every function here:
//   - the result is a SipRtn; sipRtn_OK is success; results of inner
//     conversions are passed on unchanged;
//   - tree to record: a text longer than its member is refused with
//     sipRtn_BuffOverflow, never cut; a member of n bytes holds n - 1
//     characters and the NUL; members whose presence bit stays clear are
//     not written (they keep the caller's old bytes);
//   - record to tree: every node and text comes from the caller's arena
//     `slist` (a GenSlistPrim buffer, plain genSlistNextPtr: nothing is
//     recorded for re-basing, nothing freed); an exhausted arena gives
//     sipRtn_NotAlloc. The record's texts are measured within their members:
//     a member without a NUL gives sipRtn_InvalParam. A text meant for a
//     quoted string must read back as the content of one quoted string (no
//     unescaped '"', no trailing lone '\', no CR or LF but the fold CR LF
//     WSP); any other text must hold no CR or LF; both else give
//     sipRtn_InvalParam. A failed call may leave the tree partly built: the
//     caller discards it;
//   - failures are logged at MIN under library bit APP, notes and traces at
//     DEB0/DEB1/DEB3 under library bit 0x2000, source "SipMsgCnvt";
//   - single SIP thread; no state is kept between calls.
#ifndef SIPMSGCNVT_H
#define SIPMSGCNVT_H

#include "SipMsgParser.h"
#include "SipMsgTypes.h"

// ---------------------------------------------------------------------------
// Dispatch by kind.

// Tree to record. fsValue: the tree of the kind's grammar PDU (for the
// digest kinds the address of the list-head pointer), or a SipMsgHdrValue
// for Call-ID (text of at most 128 characters), Expires and Content-Length
// (u32); it is not checked for null. The record is first checked with
// sipMsgUtilCheckValue (null InvalParam, kind outside 1..22 InternalErr,
// size BadArg; nothing written).
SipRtn sipMsgFS_Value2SipValue(SipMsgPDU pdu, void* fsValue, void* sipValue, xui32 sipValLen);
// The same for a record the caller has already passed through
// sipMsgUtilCheckValue with sipRtn_OK (the typed read checks it first).
SipRtn sipMsgFS_Value2SipValueChecked(SipMsgPDU pdu, void* fsValue, void* sipValue, xui32 sipValLen);

// Record to tree. decMsg: address of the tree pointer; a null decMsg is
// refused first (InvalParam), then the record check runs. Call-ID, Expires
// and Content-Length have no tree: sipRtn_InternalErr, *decMsg untouched.
// With *decMsg null a zeroed top node (for the digest kinds the null list
// head) is taken from slist and stored in *decMsg (NotAlloc leaves it null);
// otherwise the tree given is updated. On success *decMsg is ready for the
// kind's grammar encoder.
SipRtn sipMsgSipValue2FS_Value(SipMsgPDU pdu, const void* value, xui32 valLen, char* slist,
                               void** decMsg);

// ---------------------------------------------------------------------------
// Tree to record: bounded text copies (buffLen counts the NUL). On overflow
// buff is untouched.

// A NUL-terminated tree text (null: InvalParam).
SipRtn sipMsgFS_Str2Str(const char* fsStr, char* buff, xui32 buffLen);
// The `length` bytes of a counted text, then a NUL (a damaged length above
// 256: InternalErr).
SipRtn sipMsgFS_QStr2Str(const FS_QStr* fsQStr, char* buff, xui32 buffLen);
// A raw value copied as it stands, then a NUL.
SipRtn sipMsgFS_Value2Str(const SipMsgHdrValue* fsValue, char* buff, xui32 buffLen);
// A raw value read as a number (Content-Length, Expires): 1*DIGIT of at
// most 4294967295, blanks and tabs after it allowed (header values keep
// their trailing blanks). More than 32 characters: BuffOverflow; anything
// else that is not such a number ("-999", "+1", "1x", "", "4294967296"):
// DecodeErr with a MIN line. *sipValue is written only on success.
SipRtn sipMsgFS_Value2UInt(const SipMsgHdrValue* value, xui32* sipValue);
// The number rule of sipMsgFS_Value2UInt on len bytes of text: uTrue with
// the value in *out, or uFalse with *out untouched. No log line.
Boolean sipMsgUtilDigits2UInt(const char* text, xui32 len, xui32* out);

// ---------------------------------------------------------------------------
// Record to tree: text builders. strCap is the size of the member the text
// lies in (the NUL must fall within it).

// Arena copy of str (length + 1 bytes) into *ppFsStr.
SipRtn sipMsgStr2FS_Str(const char* str, xui32 strCap, char* slist, char** ppFsStr);
// Counted copy into fsQStr, at most 256 bytes (longer: NotAlloc); quoted
// content only.
SipRtn sipMsgStr2FS_QStr(const char* str, xui32 strCap, FS_QStr* fsQStr);
// Display name, always the quoted form (choice 2 set first); more than 256
// bytes: BuffOverflow; quoted content only.
SipRtn sipMsgStr2FS_DisplayName(const char* dn, xui32 strCap, FS_DisplayName* fsDN);
// Host with an arena copy of str: an IPv6 reference (encoded in brackets)
// for a text with a colon and no opening bracket, else a host name
// (choice 3).
SipRtn sipMsgStr2FS_Host(const char* str, xui32 strCap, char* slist, FS_Host* fsHost);
// Host of any kind: IPv4, IPv6, Domain give choices 1, 2, 3 with a copy of
// mValue; another type (unspec included): UnknownType.
SipRtn sipMsgSipHost2FS_Host(const SipHost* sipHost, char* slist, FS_Host* fsHost);

// ---------------------------------------------------------------------------
// Methods.

// FS_Method to SipMethod; *pMethod written only on success. Extension text,
// NONE, COMET and DO give sipMethod_EXTENSION; a base method above 17
// NotSupport; a choice other than 1, 2 InternalErr.
SipRtn sipMsgFS_Method2SipMethod(const FS_Method* fsMethod, SipMethod* pMethod);
// SipMethod to FS_Method: choice 1 is set first; a method outside 1..15
// (sipMethod_EXTENSION included) gives UnknownType.
SipRtn sipMsgSipMethod2FS_Method(SipMethod method, FS_Method* fsMethod);

// ---------------------------------------------------------------------------
// URI tree to SipUri. The record is written in step order (a failure leaves
// what came before it); bit_mask is rebuilt from the parameters, and the
// members of bits that stay clear keep the caller's old bytes. Display name
// and user info hold 128 characters, host 64; a URI parameter named twice
// gives Already; an absolute URI of another scheme NotSupport; a choice or
// enumerator outside its range InternalErr.

// The URI unit (name-addr or addr-spec with parameters).
SipRtn sipMsgFS_Uri2SipUri(const FS_Uri* pUri, SipUri* pSipUri);
// The address of From, To, Contact, Route, Record-Route.
SipRtn sipMsgFS_UriAddr2SipUri(const FS_UriAddr* pUri, SipUri* pSipUri);
// Addr-spec with / without URI parameters (mDisplayName untouched).
SipRtn sipMsgFS_AddrSpec2SipUri(const FS_AddrSpec* fsAddrSpec, SipUri* pSipUri);
SipRtn sipMsgFS_AddrSpecNP2SipUri(const FS_AddrSpecNP* fsAddrSpec, SipUri* pSipUri);
// One parameter into its member and bit (the bit is set first).
SipRtn sipMsgFS_UriPrm2SipUri(const FS_UriPrm* fsUriPrm, SipUri* pSipValue);
// Host and port; defaultPort stands in for an absent port; a port keeps its
// low 16 bits.
SipRtn sipMsgFS_HostPort2SipAddress(const FS_HostPort* fsHostPort, SipAddress* pAddress,
                                    xui16 defaultPort);
SipRtn sipMsgFS_Host2SipHost(const FS_Host* fsHost, SipHost* pHost);
// Texts of parameters into buff of buffLen bytes (NUL included).
SipRtn sipMsgFS_UserPrm2Str(const FS_UserPrm* fsUserPrm, char* buff, xui32 buffLen);
SipRtn sipMsgFS_Host2Str(const FS_Host* fsHost, char* buff, xui32 buffLen);
SipRtn sipMsgFS_PhonePrm2Str(const FS_PhonePrm* fsPhonePrm, char* buff, xui32 buffLen);
SipRtn sipMsgFS_IotlPrm2Str(const FS_IotlPrm* fsIotlPrm, char* buff, xui32 buffLen);
// Scheme map (never fails: an unknown tree value gives unspec, and unspec or
// an unknown flat value gives sip); transport map (an other-transport text
// gives unspec; flat to tree refuses unspec and unknown values with
// UnknownType and always writes choice 1).
SipUriScheme sipMsgFS_SipBaseScheme2SipScheme(FS_SipBaseScheme scheme);
FS_SipBaseScheme sipMsgSipUriScheme2FS_SipBaseScheme(SipUriScheme scheme);
SipRtn sipMsgFS_Trsp2SipProtocol(const FS_Trsp* fsTrsp, SipProtocol* pProtocol);
SipRtn sipMsgSipProtocol2FS_Trsp(SipProtocol protocol, FS_Trsp* fsTrsp);

// ---------------------------------------------------------------------------
// SipUri to URI tree (fresh and zeroed, or decoded from the old value).

// URI unit: a display name gives the quoted name-addr; URI parameters or
// haveHdrParam give "<...>" without name; else a bare addr-spec.
SipRtn sipMsgSipUri2FS_Uri(const SipUri* pSipUri, char* slist, FS_Uri* fsUri, Boolean haveHdrParam);
// Request-URI: always the bare addr-spec with every parameter.
SipRtn sipMsgReqUri2FS_Uri(const SipUri* pSipUri, char* slist, FS_Uri* fsUri, Boolean haveHdrParam);
// Header address: as the unit, and an address already in angle brackets
// keeps them; the bare form carries no URI parameters.
SipRtn sipMsgSipUri2FS_UriAddr(const SipUri* pSipUri, char* slist, FS_UriAddr* fsUri,
                               Boolean haveHdrParam);
// Addr-spec with parameters, merged into an existing one (see the source
// for the order of kept, dropped and appended parameters); without them.
SipRtn sipMsgSipUri2FS_AddrSpec(const SipUri* pSipUri, char* slist, FS_AddrSpec* fsAddrSpec);
SipRtn sipMsgSipUri2FS_AddrSpecNP(const SipUri* pSipUri, char* slist, FS_AddrSpecNP* fsAddrSpec);
// Host and port: port 0 leaves the port out; host type unspec InvalParam,
// another unknown type UnknownType.
SipRtn sipMsgSipAddress2FS_HostPort(const SipAddress* pAddress, char* slist,
                                    FS_HostPort* fsHostPort);

// ---------------------------------------------------------------------------
// From/To, Contact, Route, Record-Route (PDUs 2, 4, 5, 6).

// Tree to record: the address as sipMsgFS_UriAddr2SipUri; From/To take the
// last tag (64 characters at most) and skip other parameters; Contact "*"
// gives mSTAR uTrue with a blank mUri, a second q or expires gives Already;
// Route and Record-Route read only the address.
SipRtn sipMsgFS_FromTo2SipFromTo(const FS_FromTo* fsFromToValue, SipFromTo* pFromTo);
SipRtn sipMsgFS_ContactValue2SipContactValue(const FS_ContactValue* fsValue,
                                             SipContactValue* pSipValue);
SipRtn sipMsgFS_RouteValue2SipRouteValue(const FS_RouteValue* fsValue, SipUri* pSipValue);
SipRtn sipMsgFS_RecRouteValue2SipRecRouteValue(const FS_RecRouteValue* fsValue, SipUri* pSipValue);
// Record to tree: the address with angle brackets when the record carries
// header parameters (always for Route and Record-Route); tag, q and expires
// nodes are updated, dropped or appended, generic parameters kept; Route
// and Record-Route keep the parameters of the tree given.
SipRtn sipMsgSipFromTo2FS_FromTo(const SipFromTo* sipValue, char* slist, FS_FromTo* fsValue);
SipRtn sipMsgSipContactValue2FS_ContactValue(const SipContactValue* sipValue, char* slist,
                                             FS_ContactValue* fsValue);
SipRtn sipMsgSipRouteValue2FS_RouteValue(const SipUri* sipValue, char* slist,
                                         FS_RouteValue* fsValue);
SipRtn sipMsgSipRecRouteValue2FS_RecRouteValue(const SipUri* sipValue, char* slist,
                                               FS_RecRouteValue* fsValue);

// ---------------------------------------------------------------------------
// Via (PDU 3).

// Tree to record: transport (another transport text gives unspec), sent-by
// (port: low 16 bits, 0 when absent) and the five known parameters (a second
// one gives Already; branch 128, maddr and received 64 characters at most);
// generic parameters are skipped.
SipRtn sipMsgFS_ViaValue2SipViaValue(const FS_ViaValue* fsValue, SipViaValue* pSipValue);
// Record to tree: "SIP/2.0", the transport (unspec: UnknownType), a port
// other than 0 (0 keeps the tree's), the host, and the parameter list edit;
// a received text that is neither IPv6 nor IPv4 gives InvalParam.
SipRtn sipMsgSipViaValue2FS_ViaValue(const SipViaValue* sipValue, char* slist,
                                     FS_ViaValue* fsValue);
// For a tree that `was` was laid onto last: true when laying `now` onto it
// would change the rport value alone (every field the laying reads is equal
// except mRPort, and both carry rport), with *arenaBytes the bytes the
// laying would take from the arena (its text copies, each rounded to 8).
// False for any other difference, or a text without NUL within its member.
bool sipMsgViaRportOnly(const SipViaValue* was, const SipViaValue* now, xui32* arenaBytes);
// Writes rport (0: without value) into the one rport parameter of a tree
// that a record was laid onto; false, tree untouched, when it has none or
// more than one.
bool sipMsgViaSetRport(FS_ViaValue* fsValue, xui16 rport);
// The transport maps alone.
SipRtn sipMsgFS_ViaTrsp2SipProtocol(const FS_ViaTrsp* fsTrsp, SipProtocol* pProtocol);
SipRtn sipMsgSipProtocol2FS_ViaTrsp(SipProtocol protocol, FS_ViaTrsp* fsTrsp);

#endif  // SIPMSGCNVT_H
