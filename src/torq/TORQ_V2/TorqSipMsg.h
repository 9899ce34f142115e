// What the proxy asks of a new SIP request and how it stays on the path:
// direction and user of a request, identification of the registered
// binding, the node's own Path and Record-Route entries (each carrying the
// context token that names its binding or context) and the Service-Route
// kept with a binding.
//
// Identities are compared in canonical form (scheme, user and host),
// exactly and case-sensitively, in 128-byte buffers: a form longer than 127
// characters is a failure, never a silent cut. Own-host comparisons are
// exact too: a Route naming the node in other letter case is not the
// node's. Out parameters are written only on success.
//
// One thread: the token buffer is rewritten by every builder.
#ifndef TORQSIPMSG_H
#define TORQSIPMSG_H

#include "BcmPcscfCTX.h"
#include "BcmSipAbnf.h"
#include "BcmType.h"
#include "SipMsgTypes.h"
#include "SipTpTypes.h"
#include "UType.h"

// Width of every identity and route value here (127 characters and NUL).
constexpr xui32 TORQ_URI_BUFF_LEN = 128;

// --- Classification and identification.
// *isTerm uTrue for a request towards a UE: NOTIFY always; REGISTER and
// SUBSCRIBE never; others when the top Route names one of the node's four
// addresses and carries a token of the terminating direction. uFalse only
// for id 0 or a NULL isTerm.
Boolean torqUtilCheckMsgDir(SipMethod method, SipMsgId msgId, Boolean* isTerm);
// Canonical asserted user: the To URI towards a UE; from a UE the first
// P-Preferred-Identity, else the first P-Asserted-Identity, else From.
Boolean torqUtilGetAssertedUser(SipMsgId msgId, B_bcsmDir bcsmDir, char* assrtedUser);
// uTrue when the system information says users are found by IP association.
Boolean torqUtilUesIPAssoc();
// The user of a request from the IP association of (top Via host, packet
// source host): the first associated URI without P-Preferred-Identity, else
// the last P-Preferred-Identity value that is associated. *ppIPAssocInfo is
// the entry (NULL towards a UE and when no value is associated).
Boolean torqUtilGetAssertedUserByIPAssoc(SipMsgId msgId, B_bcsmDir bcsmDir, xui8 clustId, SipAddress* pRmtAddr,
                                         char* assrtedUser, BcmPIPAssocInfo_** ppIPAssocInfo);
// The first registered binding of puid's five index slots (all five are
// visited); with pRmtAddr, only a binding registered from the same host
// text.
Boolean torqUtilIdentifyUser(const char* puid, xui8 clustId, BcmBcsmId* pBindId, SipAddress* pRmtAddr = nullptr);
// The binding named by the token of the top Route (the node's Path entry).
Boolean torqUtilIdentifyUser(SipMsgId msgId, BcmBcsmId* pBindId);
// The To header carries a tag.
Boolean torqUtilIsReqInDlg(SipMsgId msgId);
Boolean torqUtilIsPBX(BcmBcsmId bindId);
// The binding's expiry when it is 0 or more.
Boolean torqUtilGetBindExpires(BcmBcsmId bindId, xui32* pExpires);
// puid (canonical form) is one of the binding's P-Associated-URIs.
Boolean torqUtilCheckPUIDBelong2Bind(BcmBcsmId bindId, const char* puid);
// Every P-Preferred-Identity of the request belongs to the binding (also
// when there is none).
Boolean torqUtilCheckOrigReqByUE(BcmBcsmId bindId, SipMsgId msgId);
// Whether a REGISTER's Contact host is to be refused against its packet
// source: never (UEs behind NAT register private Contact addresses), so the
// answer is uFalse in every case.
Boolean torqUtilIsDiffContactNRmtAddr(SipMsgId msgId, SipTpInfo* pTpInfo);

// --- Route, Path and Record-Route values (each at most 127 characters).
// "<sip:TOKEN@HOST:TERMPORT;lr>" (";lr;iotl=homeB-visitedB>" when roaming),
// the token of the terminating direction, the IPv6 URI host for an IPv6
// access. Nothing is written for id 0 or a NULL buffer.
void torqUtilMakePath(BcmBcsmId bindId, char* pathUri, SipHostType tmpType, Boolean mRoamingCallFlag);
// "<sip:TOKEN@HOST:PORT;lr>": the terminating port for the network side
// (port4NE), the originating port for the UE side.
void torqUtilMakeRecordRoute(BcmBcsmId ctxId, B_bcsmDir dir, char* rrUri, Boolean port4NE);
void torqUtilMakeRecordRoute_V6(BcmBcsmId ctxId, B_bcsmDir dir, char* rrUri, Boolean port4NE);
// Index of the first Record-Route value holding both key and the context's
// token.
Boolean torqUtilSearchMyIdxInRR(BcsmCtx_* pCTX, SipMsgId msgId, const char* key, xui32* pIdx);
// Replaces the node's own Record-Route entry by newRR; uTrue also when the
// message has none.
Boolean torqUtilChgRecordRoute(BcsmCtx_* pCTX, SipMsgId msgId, const char* newRR);
// Deletes the first Route value when it holds the node's IP.
void torqMsgDelTopMostRte(SipMsgId msgId);
// The Service-Route of the first of puid's bindings that has one, and its
// address when pAddr is given.
Boolean torqUtilGetServiceRte(const char* puid, xui8 clustId, char* uri, SipAddress* pAddr = nullptr);

// --- Transport records of outgoing messages. uFalse (nothing written) for
// a NULL record or address. Remote only: the node's own address (IPv6 by
// tmpType for _Dual, by the remote type for _Send_Orig, else mMyIP) with the
// remote address's host type, the originating port for BCSM_DIR_originate
// and the terminating port otherwise. Both addresses: copies of the two.
Boolean torqUtilMakeTp(SipTpInfo* pTpInfo, xui8 clustId, SipAddress* pRmtAddr, SipProtocol trpt, B_bcsmDir dir,
                       Boolean isSigComp);
Boolean torqUtilMakeTp_Dual(SipTpInfo* pTpInfo, xui8 clustId, SipAddress* pRmtAddr, SipProtocol trpt,
                            B_bcsmDir dir, SipHostType tmpType, Boolean isSigComp);
Boolean torqUtilMakeTp_Send_Orig(SipTpInfo* pTpInfo, xui8 clustId, SipAddress* pRmtAddr, SipProtocol trpt,
                                 B_bcsmDir dir, Boolean isSigComp);
Boolean torqUtilMakeTp(SipTpInfo* pTpInfo, xui8 clustId, SipAddress* pLocAddr, SipAddress* pRmtAddr,
                       SipProtocol trpt, Boolean isSigComp);

// --- Media addresses.
// Work buffer of one P-UE-Flow-Info address and the bound of its value.
constexpr xui32 TORQ_FLOW_BUFF_LEN = 256;
constexpr xui32 TORQ_FLOW_VALUE_LEN = 128;
// Arena of the proxy's own P-UE-Flow-Info decodings.
constexpr xui32 TORQ_FLOW_SLIST_LEN = 32768;
// Working copy of a multipart body.
constexpr xui32 TORQ_MULTIPART_BUFF_LEN = 10240;
// The src, msrc and dst addresses of the flows of media kind prm (the last
// entry's value of each kind wins), split into IP text and port text. uTrue
// when an entry of kind prm exists; an address kind not present leaves its
// two outputs untouched.
Boolean pcscfSipMsgGetLOUEIP(SipMsgId msgId, char* src, char* msrc, char* dst, CscfURI* srcPort,
                             CscfURI* msrcPort, CscfURI* dstPort, BCM_UEValTypePrm prm);
// The SDP of an application/sdp (or application/vnd.3gpp.mcptt-info+xml)
// body or the first application/sdp part of a multipart/mixed body,
// terminated in pBuff. A body or part of maxBuffLen characters or more is
// refused, and so is a multipart body that does not fit the working copy.
Boolean pcscfSipMsgGetSdpBody(SipMsgId msgId, char* pBuff, xui32 maxBuffLen, xui32* pRealSize);
// RTCP flows are authorised too ("suppRtcp" is "yes" in any case).
Boolean pcscfUtilIsSuppRTCP();

#endif  // TORQSIPMSG_H
