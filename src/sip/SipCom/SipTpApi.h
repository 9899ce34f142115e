// Procedural transport interface of the stack and relay mode.
//
// Common rules: every function returns SipRtn and logs a MIN line before
// each error. A null entity, out pointer or text, a zero length or a zero
// transport id gives sipRtn_BadArg unless said otherwise; a stack without
// transport entity sipRtn_InternalErr. The address check of a function:
// the named address must have an IPv4 or IPv6 host, else sipRtn_BadArg.
// SipTpInfo and SipServerInfo arguments are taken by value: lookups
// normalise the function's own copy, never the caller's.
//
// Relay mode (this system's way of running the stack): the framework
// switches it on with sipSetRelay, makes the relay transport with
// sipMakeRelayTp, registers its decode-failure callback, and pushes every
// received SIP text with sipTpPushMsg. Every send that takes a SipTpInfo
// then ends in the relay function, called once per message with the
// SipTpInfo given to the send, unchanged. Relay mode is never switched off.
//
// Every callback runs synchronously inside the call that causes it, on the
// stack's single thread, and may call back into the stack.
#ifndef SIPTPAPI_H
#define SIPTPAPI_H

#include "SipEntity.h"

// Finds or makes the transport of tpInfo and writes its id. UDP: the local
// address is checked and the remote cleared (one transport per local
// address); TCP: the remote address is checked and, in relay mode, the local
// cleared. An existing match is returned unchanged. A new record: outside
// relay mode UDP opens its endpoint and TCP starts connecting (a failure
// deletes the record); a new UDP record is reported once to the transaction
// layer's transport-state function (in relay mode in state Init).
SipRtn sipMakeTp(SipEntity* pEntity, SipTpInfo tpInfo, SipTpId* pTpId, Boolean isPermanent);
// Id of the transport that serves tpInfo; sipRtn_NotExist when none.
SipRtn sipFindTp(SipEntity* pEntity, SipTpInfo tpInfo, SipTpId* pTpId);
// Ends one transport (closes its socket outside relay mode, reports Close
// to the application's callback and to the transaction layer) and deletes
// it. sipRtn_NotExist for an unknown id, sipRtn_NotFree when the deletion
// fails.
SipRtn sipTermTp(SipEntity* pEntity, SipTpId tpId);

// Sends msgLen bytes of encoded text for tpInfo: in relay mode through the
// relay transport (sipRtn_NotAlloc when it was not made), otherwise on the
// matching transport (sipRtn_NotAlloc when none; nothing is created).
// pTpId is neither read nor written.
SipRtn sipTpSend(SipEntity* pEntity, SipTpInfo tpInfo, char* pMsg, xui32 msgLen, SipTpId* pTpId);
// Encodes message msgId (over TCP after adding Content-Length with the body
// length when it has none) into an 18432-byte buffer and sends it as above;
// every failure after the checks is sipRtn_InternalErr. pEncBuff (18432
// bytes) receives a copy of the text, *pEncLen its length, when given. The
// message stays stored.
SipRtn sipTpSend(SipEntity* pEntity, SipMsgId msgId, SipTpInfo tpInfo, char* pEncBuff,
                 xui32* pEncLen);
// Sends on a named transport to remoteAddr; refused in relay mode.
SipRtn sipTpSend(SipEntity* pEntity, SipTpId tpId, SipAddress remoteAddr, char* pMsg,
                 xui32 msgLen);

// Makes a listening transport (UDP endpoint or TCP listener) on the
// server's address; an existing record with the same addresses gives
// sipRtn_Already and no id.
SipRtn sipOpenServer(SipEntity* pEntity, SipServerInfo serverInfo, void* pUserPtr,
                     SipTpId* pTpId);
// Read buffer (capped at 65536) and datagrams per readiness (0: 1) of UDP
// endpoints opened afterwards; buffLen 0 is refused.
SipRtn sipTpSetBuffLen(SipEntity* pEntity, xui32 buffLen, xui32 recvNum);
// Idle terminate timer in ms; 0 switches the idle termination off.
SipRtn sipTpSetTermTmrValue(SipEntity* pEntity, xui32 timerValue);
SipRtn sipTpGetTermTmrValue(SipEntity* pEntity, xui32* pTimerValue);
// Table capacity and records held, both without the reserved slot 0.
SipRtn sipTpGetTpNum(SipEntity* pEntity, xui32* pMaxTpObjNum, xui32* pHoldTpObjNum);
// Record queries by id (sipRtn_NotExist for an unknown id).
SipRtn sipGetTpInfo(SipEntity* pEntity, SipTpId tpId, SipTpInfo* pTpInfo);
SipRtn sipTpGetUserPtr(SipEntity* pEntity, SipTpId tpId, void** ppUserPtr);
SipRtn sipTpSetUserPtr(SipEntity* pEntity, SipTpId tpId, void* pUserPtr);  // null refused

// Relay mode only: marks a TCP transport connected (made when missing,
// nobody notified) or closed (as sipTermTp). Other states: sipRtn_BadArg;
// outside relay mode: sipRtn_InternalErr.
SipRtn sipTpSetTpState(SipEntity* pEntity, SipTpInfo tpInfo, SipTpState state);
// Relay mode only: ends every TCP transport as sipTermTp does, by
// ascending id, never stopping at a failing one. UDP records and the relay
// transport stay.
SipRtn sipTpTermAllTcp(SipEntity* pEntity);

// Switches relay mode on with the relay function and the process's instance
// number (written into Via branches); a second call replaces both.
SipRtn sipSetRelay(SipEntity* pEntity, SipTpRelayFn relayFn, uint8_t instNum);
// Makes the relay transport once (a second call gives the same id);
// sipRtn_NotExist outside relay mode.
SipRtn sipMakeRelayTp(SipEntity* pEntity, SipTpId* pTpId);
// Id of the relay transport; sipRtn_NotExist before sipMakeRelayTp or
// outside relay mode.
SipRtn sipGetRelayTp(SipEntity* pEntity, SipTpId* pTpId);
// Hands one received SIP text to the stack (relay mode): only UDP, TCP and
// TLS texts are read (others give sipRtn_OK untouched); the text is
// decoded, Via-checked, a request gets `received` = the host text of
// tpInfo.mRemoteAddr, and the message goes to the transaction layer.
// Undecodable text: the decode-failure callback with the relay id and the
// unchanged record and text, one decoding failure counted, the decoder's
// result returned. The text must stay unchanged until the call returns.
// sipRtn_BadState outside relay mode, sipRtn_NotExist before
// sipMakeRelayTp.
SipRtn sipTpPushMsg(SipEntity* pEntity, SipTpInfo tpInfo, char* pMsg, xui32 msgLen);
// The application's transport-state callback (called before the
// transaction layer's) and the decode-failure callback; a later call
// replaces the earlier function.
SipRtn sipTpRegCb(SipEntity* pEntity, SipTpEventFn tpEventFn);
SipRtn sipTpRegCbForDF(SipEntity* pEntity, SipTpEventFnForDF tpEventFnForDF);

#endif  // SIPTPAPI_H
