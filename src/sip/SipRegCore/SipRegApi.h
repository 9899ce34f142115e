// The registration core's interface: start, stop and parameters, the user's
// commands on a binding, the switch-over entry points, and the read side
// (binding information, lookups, associated URIs, backups, counts) with the
// text functions. The framework starts the core only in the S-CSCF role;
// the P-CSCF builds it and never starts it.
//
// Common rules. Results are SipRtn (sipRtn_OK on success). A binding id 0
// is refused with "SipRegBindId is invalid" and sipRtn_BadArg; an id that
// names no binding gives "FAIL sipRegFindBindCtx(bindId:0x%lx)" and
// sipRtn_NotExist; null outputs give "%s is NULL" with the parameter's name
// and sipRtn_BadArg. Every function but sipRegCoreInit, sipRegGetDefaultParm,
// the text functions and sipRegGetClustId/sipRegGetUId needs a running core:
// without one (never started, failed start, terminated) it gives
// sipRtn_NotExist. Refusals never change a binding.
//
// Per binding the user answers each upward event (SipRegEvtRecvFn) with
// the commands: after Registering it accepts, rejects or challenges; after
// Authenticated it accepts or rejects; after a de-registration or a refresh
// it answers with sipRegRespond or sipRegAcceptBinding. The four event
// commands refuse a binding of another instance (sipRtn_Unexpected).
//
// Context: the event loop only. The upward callbacks may call the commands.
#ifndef SIPREGAPI_H
#define SIPREGAPI_H

#include <cstdint>

#include "SipEntity.h"
#include "SipMsgTypes.h"
#include "SipRegTypes.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Start, stop, parameters.

// Starts the core on the stack: transaction user RegCore, binding store
// (shared memory of the stack's capacity record), GRUU key schedule.
// sipRtn_BadArg for a null entity or handler; sipRtn_InvalParam for
// mMaxAuthCnt 0 or an expiry parameter below 90; sipRtn_InternalErr when
// the start fails (the half-started core stays the instance: its callbacks
// and commands then find no tables). An existing core is replaced.
SipRtn sipRegCoreInit(SipEntity* pEntity, SipRegEvtRecvFn regEvtHandler, SipRegParm rcParm);
// Ends the core: the store is closed and the object deleted.
// sipRtn_NotExist without a core or without its stack.
SipRtn sipRegCoreTerm();
// Zeroes *rcParm and writes the defaults (3600/90/7200 s, Path,
// Service-Route and P-Associated-URI on, 3 challenges, key "kivotra.qqz").
SipRtn sipRegGetDefaultParm(SipRegParm* rcParm);
// Copy of the running parameters.
SipRtn sipRegGetRegParm(SipRegParm* pRcParm);
// Takes exactly the three expiry limits, mApplyExpiresOfUE, mAuthReRegi,
// mSend100Trying and mMaxAuthCnt into the running core, all or nothing: an
// expiry limit below 90 gives sipRtn_InvalParam and changes nothing. The
// other fields keep their start-up values; existing bindings keep the
// limits they were created with.
SipRtn sipRegSetRegParm(const SipRegParm* pRcParm);
// GRUU switches and the key text (cut to 31 characters); later temporary
// GRUUs use the new key.
SipRtn sipRegSetGruuParm(Boolean useGruu, Boolean useTempGruu, const char* encryptKey);
SipRtn sipRegSetTraceFn(SipRegTraceFn regTraceFn);
SipRtn sipRegSetCtxRemoveFn(SipRegCtxRemoveFn regCtxRemoveFn);

// ---------------------------------------------------------------------------
// Commands on one binding.

// Accept: without a message only rspCode 200 (the core builds the 200);
// msgId, when given, must be a 2xx response to REGISTER (else
// sipRtn_InvalidMsg, checked first).
SipRtn sipRegAcceptBinding(SipRegBindId bindId, xui16 rspCode, SipMsgId msgId);
// Reject with rspCode, or with msgId: a response to REGISTER of 300 or
// above (else sipRtn_InvalidMsg); the binding is removed.
SipRtn sipRegRejectBinding(SipRegBindId bindId, xui16 rspCode, SipMsgId msgId);
// Challenge: the caller's 401 or one the core builds (msgId 0).
SipRtn sipRegReqAuth(SipRegBindId bindId, SipMsgId msgId);
// Answers the pending REGISTER with rspCode or msgId; no message check.
SipRtn sipRegRespond(SipRegBindId bindId, xui16 rspCode, SipMsgId msgId);
// Builds a response on the binding's pending transaction for the caller,
// who owns it. sipRtn_InternalErr when it cannot be built.
SipRtn sipRegMakeRsp(SipRegBindId bindId, xui16 rspCode, SipMsgId* pMsgId);
// Removes the binding (timers, pending transaction, hashes, row) without
// calling the removal callback. sipRtn_DbErr when the removal fails.
SipRtn sipRegRemoveBinding(SipRegBindId bindId);
// Deregistered and both timers stopped; no event, the binding stays.
SipRtn sipRegSetDeregBinding(SipRegBindId bindId);
// A Registered binding now expires remainSec from now (refresh timer
// restarted; expires unchanged). sipRtn_BadArg for 0, sipRtn_BadState in
// another state.
SipRtn sipRegAdjustExpiresTime(SipRegBindId bindId, xui32 remainSec);
// Stores vector nNumItem of nNumberAuthItem. sipRtn_BadArg for a null
// vector; sipRtn_InvalParam for an empty PRID or a vector the store refuses
// (index or count beyond 5 places, missing parts, lengths beyond fields).
SipRtn sipRegSetAuth(SipRegBindId bindId, const SipAuthInfo* pAuthInfo, int nNumItem, int nNumberAuthItem);
// Moves to the next stored vector; sipRtn_InternalErr when there is none.
SipRtn sipRegCheckMultiAuth(SipRegBindId bindId);
// Removes every binding listed for the PRID in the cluster.
SipRtn sipRegRemoveBindingByPrid(const char* prid, uint8_t clustId);

// ---------------------------------------------------------------------------
// Switch-over of one cluster. sipRtn_NotExist without a core,
// sipRtn_InternalErr when the step fails.

SipRtn sipRegLoadData(uint8_t clustId);
SipRtn sipRegSyncWithUser(uint8_t clustId);
SipRtn sipRegClearData(uint8_t clustId);

// ---------------------------------------------------------------------------
// Read side.

// Zeroes *pBindInfo and copies the binding (optional fields with their
// bit_mask bits).
SipRtn sipRegGetBindingInfo(SipRegBindId bindId, SipRegBindInfo* pBindInfo);
// The copy sipRegGetBindingInfo makes, from a binding row at hand (also one
// another process wrote): zeroes *pBindInfo, cuts every text to its field,
// sets the optional fields with their bit_mask bits; the quality value is
// left 0, sipRegGetBindingInfo adds it.
void sipRegFillBindInfo(const SipRegBindCtx* pBinding, SipRegBindInfo* pBindInfo);
SipRtn sipRegGetBindingState(SipRegBindId bindId, SipRegBindState* pBindState);
SipRtn sipRegGetDeRegRsn(SipRegBindId bindId, SipRegDeRegRsn* pReason);
SipRtn sipRegGetUserPtr(SipRegBindId bindId, void** ppUserPtr);
// Stores the user's pointer (null allowed); meaningful only in this process.
SipRtn sipRegSetUserPtr(SipRegBindId bindId, void* pUserPtr);
// The existing bindings listed for an AOR (canonicalised, port ignored) or a
// PRID, in slot order; sipRtn_NotExist when none exists; sipRtn_InternalErr
// when the AOR cannot be canonicalised. The caller's key text is returned.
SipRtn sipRegFindBindingByAor(const char* aor, uint8_t clustId, SipRegAor2Bind* pAor2Bind);
SipRtn sipRegFindBindingByPrid(const char* prid, uint8_t clustId, SipRegPrid2Bind* pPrid2Bind);
SipRtn sipRegGetAssocUriList(SipRegBindId bindId, SipRegAssocUriList* pAssocUriList);
// Replaces the list (Registering, Authenticated; in Registered the AOR hash
// follows the change). sipRtn_BadState in other states, sipRtn_InvalParam
// for a count above 10 or a default index of 10 or more (beyond the list).
SipRtn sipRegSetAssocUriList(SipRegBindId bindId, const SipRegAssocUriList* pAssocUriList);
// Bits 56-63 and 0-31 of an id; no check.
uint8_t sipRegGetClustId(SipRegBindId bindId);
xui32 sipRegGetUId(SipRegBindId bindId);
// Writes a backup back into row (bits 0-31 of its id) of the cluster.
SipRtn sipRegPushBinding(uint8_t clustId, const SipRegBkpBinding* pBkpBinding);
SipRtn sipRegGetBkpBinding(SipRegBindId bindId, SipRegBkpBinding* pBkpBinding);
SipRtn sipRegGetBindingCnt(uint8_t clustId, xui32* pBindCnt);

// Texts. The record dumps write into their own 40960-byte buffers (the
// next call overwrites); a null record gives "".
const char* STR_SipRegBindInfo(const SipRegBindInfo* pBindInfo);
const char* STR_SipRegBkpBinding(const SipRegBkpBinding* pBkpBinding);
const char* STR_SipRegBindEvt(SipRegBindEvt evt);
const char* STR_SipRegDeRegRsn(SipRegDeRegRsn rsn);
const char* STR_SipRegBindState(SipRegBindState state);

#endif  // SIPREGAPI_H
