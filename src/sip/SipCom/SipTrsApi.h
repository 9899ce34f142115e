// Transaction interface of the stack: what the dialog layer, the
// registration core, the framework and the application use to create,
// find, use and end SIP transactions, register as transaction users and
// tune the transaction layer.
//
// Common rules. Every function takes the entity sipInit gave first; a null
// entity is refused with sipRtn_BadArg; a stack without transaction entity
// gives sipRtn_InternalErr ("%s] pTrsEntity is NULL"); a transaction id the
// id table does not hold gives sipRtn_NotExist; the other argument checks
// give sipRtn_BadArg. A delegated failure is logged and returned unchanged.
// Ids (SipTrsId) stay valid until the transaction is deleted; afterwards
// the same id may name a later transaction.
//
// Context: the stack's event thread only; every function may be called
// from inside the layer's own callbacks (receive, event, trace, plug-in),
// where the transaction in hand may be deleted before the callback returns.
// Messages: a message handed to sipTrsSend or sipTrsSend2XXACK belongs to
// the stack once it has been sent or held for a transport still connecting
// (deleted then; the held text goes when the transport connects); one the
// machine absorbs stays with the caller, as on every failure.
#ifndef SIPTRSAPI_H
#define SIPTRSAPI_H

#include "SipEntity.h"

// --- users (registration) ---
// The user-select plug-in of new server transactions (asked with id 0);
// replaces an earlier one; cannot be removed.
SipRtn sipAdpSetPlugIn(SipEntity* pEntity, SipUserSelectFn plugIn);
// The receive and event functions and user pointer of the RegCore or Dialog
// user (the App user's come with sipInit): sipRtn_BadArg for None or a null
// function, sipRtn_InvalParam for App or another value.
SipRtn sipAdpSetUser(SipEntity* pEntity, SipUserType type, SipTrsRecvMsgFn msgHandler, SipTrsEventFn eventHandler,
                     void* userPtr);
// A user's trace function (App, RegCore or Dialog). A null entity:
// sipRtn_InternalErr.
SipRtn sipTrsSetTraceFn(SipEntity* pEntity, SipTrsTraceFn traceFn, SipUserType type);
// The pointer trace functions get for this transaction (null refused).
SipRtn sipTrsSetTrUserPtr4Trace(SipEntity* pEntity, SipTrsId trsId, void* pUserPtr);

// --- creating and finding ---
// A client transaction for userType (App, RegCore or Dialog, with both its
// functions registered: else sipRtn_InternalErr; other types
// sipRtn_InvalParam). Outside relay mode its transport is found or opened
// first (as sipMakeTp). It stays Idle until its request is sent.
SipRtn sipCreateTrs(SipEntity* pEntity, SipTpInfo tpInfo, void* pUserPtr, SipTrsId* pTrsId, SipUserType userType);
// The CANCEL client transaction of INVITE client transaction canceledTrsId
// (same transport, its saved request with CANCEL, its user type).
SipRtn sipCreateCancelTrs(SipEntity* pEntity, SipTrsId canceledTrsId, void* pUserPtr, SipTrsId* pTrsId);
// The transaction of message msgId by its matching key, client side when
// isClient; sipRtn_NotExist when none.
SipRtn sipFindTrs(SipEntity* pEntity, SipMsgId msgId, SipTrsId* pTrsId, Boolean isClient);
// For a received CANCEL: the INVITE server transaction it cancels;
// sipRtn_NotExist when none, or when it already ended with a 2xx.
SipRtn sipFindCanceledTrs(SipEntity* pEntity, SipMsgId msgId, SipTrsId* pTrsId);
// Moves the transaction to the transport of tpInfo; its responses then
// follow tpInfo instead of the Via.
SipRtn sipTrsChgTpInfo(SipEntity* pEntity, SipTrsId trsId, SipTpInfo tpInfo);

// --- ending ---
// Forced: deleted at once. Unforced: refused (sipRtn_Unexpected) for a
// server transaction in Trying or Proceeding, a server INVITE in Completed,
// a client in Calling or Proceeding; deleted at once when Terminated (no
// ACK wait) or, on a transport other than UDP, a non-INVITE in Completed or
// an INVITE server in Confirmed; otherwise marked to go when it terminates.
SipRtn sipTermTrs(SipEntity* pEntity, SipTrsId trsId, Boolean isForce);
// Deletes by force every transaction of the cluster; stops at the first
// failure.
SipRtn sipTermTrsCID(SipEntity* pEntity, uint8_t clusterId);

// --- messages ---
// The top Via of a message the transaction is about to send, with the
// caller's branch (or a generated one) and generic parameter.
SipRtn sipTrsSetTopVia(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, char* pBranch, char* pGenPrmName,
                       char* pGenPrmValue);
// The instance UUID of the "sigcomp-id" Via parameter (at most 45
// characters).
SipRtn sipSetUUID(SipEntity* pEntity, const char* uuid);
SipRtn sipTrsGetTpInfo(SipEntity* pEntity, SipTrsId trsId, SipTpInfo* pTpInfo);
// A response of server transaction trsId from its saved request, with
// pReason (at most 128 characters) or the default phrase; *pMsgId is the
// caller's to send or delete.
SipRtn sipTrsMakeResponse(SipEntity* pEntity, xui32 respCode, SipTrsId trsId, SipMsgId* pMsgId, char* pReason);
// The CANCEL request of a transaction made by sipCreateCancelTrs.
SipRtn sipTrsMakeCancel(SipEntity* pEntity, SipTrsId trsId, SipMsgId* pMsgId);
// Sends msgId on the transaction (see the message rule above). ppEncMsg and
// pEncLen (both) receive the text kept in the transaction; pTpInfo, when
// given, is the addressing to send to, adopted by the transaction. Every
// failure after the entity checks, but a missing transaction entity, adds
// one send failure to the statistics.
SipRtn sipTrsSend(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, char** ppEncMsg, xui32* pEncLen,
                  SipTpInfo* pTpInfo);
// The ACK of a 2xx on the INVITE transaction that received it, to tpInfo.
// A message other than ACK: sipRtn_InvalidMsg.
SipRtn sipTrsSend2XXACK(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char** ppEncMsg,
                        xui32* pEncLen);

// --- switches and timers ---
// inv2xxACK: wait 64 * T1 after the ACK of a 2xx (resending it for each
// retransmitted 2xx); inv2xx: retransmit a sent 2xx to INVITE until its ACK.
SipRtn sipTrsSetAutoResend(SipEntity* pEntity, Boolean inv2xxACK, Boolean inv2xx);
// Reliable provisional retransmission of the last response sent on trsId
// (a running one is restarted); its stop (sipRtn_BadState when none runs).
SipRtn sipTrsSetProvRetrans(SipEntity* pEntity, SipTrsId trsId);
SipRtn sipTrsResetProvRetrans(SipEntity* pEntity, SipTrsId trsId);
SipRtn sipTrsGetMethod(SipEntity* pEntity, SipTrsId trsId, SipMethod* pMethod);
SipRtn sipTrsGetState(SipEntity* pEntity, SipTrsId trsId, SipTrsState* pState);
// The address of the layer's own timer configuration (not a copy): live,
// valid while the stack exists; a value written through it applies to the
// timers started afterwards.
SipRtn sipTrsGetCfgTime(SipEntity* pEntity, SipTrsCfgTime** ppCfgTime);
SipRtn sipTrsSetCfgTime(SipEntity* pEntity, SipTrsCfgTime* pCfgTime);  // all 18 values
// One timer value, types 1..17 (else sipRtn_InvalParam).
SipRtn sipTrsGetTimeVal(SipEntity* pEntity, SipTrsTimerType timerType, xui32* pTimerValue);
SipRtn sipTrsSetTimeVal(SipEntity* pEntity, SipTrsTimerType timerType, xui32 timerValue);
// The transaction's user pointer (null refused); set also as its trace
// pointer while that is still null.
SipRtn sipTrsSetTrUserPtr(SipEntity* pEntity, SipTrsId trsId, void* pUserPtr);
SipRtn sipTrsGetTrUserPtr(SipEntity* pEntity, SipTrsId trsId, void** ppUserPtr);
// Id table capacity and transactions held; keys held when pHoldTrsPNum is
// given.
SipRtn sipTrsGetTrsNum(SipEntity* pEntity, xui32* pMaxTrsNum, xui32* pHoldTrsNum, xui32* pHoldTrsPNum);
// The ids in use as "%d  " each ("%d" for the table's highest index) and a
// NUL; sipRtn_ResourceLimit when the text would not fit below buffLen.
SipRtn sipGetRemainTrs(SipEntity* pEntity, char* pBuff, xui32 buffLen, xui32* pUsedLen);
SipRtn sipTrsSetViaControl(SipEntity* pEntity, Boolean doViaControl);
SipRtn sipTrsSetChgProtocol(SipEntity* pEntity, Boolean chgProtocol);
SipRtn sipTrsSetUDPMaxMsgLen(SipEntity* pEntity, xui32 maxLen);
// Acknowledge a stray 300..699 answer to INVITE (no transaction).
SipRtn sipSetSendNon2XXACK4NoTrs(SipEntity* pEntity, Boolean isSet);

#endif  // SIPTRSAPI_H
