// Procedural interface of the SIP stack: entity-level services (capacity
// record, user pointers, HA status, unusual-trace hook), the message
// statistics, and (through the headers it includes) the transport
// interface with relay mode and the validator's switches. All run on the process's event thread; none blocks.
#ifndef SIPAPI_H
#define SIPAPI_H

#include "SipEntity.h"
#include "SipMsgValCheck.h"
#include "SipTpApi.h"
#include "SipTrsApi.h"

// Creates the stack: the entity with its transport entity, transaction
// entity (the App user's recvHandler and eventHandler) and validator, the
// 100 ms wheel, timer records for the transactions and the binding, call
// and subscription maxima, the message store grown by mInitMsgNum, the
// clusters of pCapaInfo (at most 2, low 8 bits) in the HA table as Init and
// the 10 s debug report. sipRtn_BadArg for a null world, handler, capacity
// record or ppEntity; sipRtn_NotAlloc (nothing kept, *ppEntity unchanged)
// when any step fails. One stack per process, on the world's thread.
SipRtn sipInit(BkWorld* pWorld, SipTrsRecvMsgFn recvHandler, SipTrsEventFn eventHandler, SipCapaInfo* pCapaInfo,
               void* pUserPtr, SipEntity** ppEntity);
// Destroys and frees the stack (every transaction by force, the transports
// that carried transactions, the timers). sipRtn_BadArg for null.
SipRtn sipTerm(SipEntity* pEntity);
// Switches the transaction sweep (every checkTmr / 100 ms a share of the id
// table; a transaction idle for ttl ms is deleted by force) and then the
// message sweep with the same values. sipRtn_InternalErr without entity or
// transaction entity; a failure of either switch as it came.
SipRtn sipSetGarbageCollection(SipEntity* pEntity, Boolean on, xui32 ttl, xui32 checkTmr);

// Seven lines, each "-...\n", in a static 10240-byte buffer overwritten by
// the next call; a null record gives the empty text.
const char* STR_SipCapaInfo(const SipCapaInfo* pInfo);
// Capacity check: sipRtn_BadArg for null, sipRtn_OK for any record.
SipRtn sipUtilIsValidCapaInfo(const SipCapaInfo* pCapaInfo);

// Copies the entity's capacity record whole into *pCapaInfo; sipRtn_BadArg
// when either is null.
SipRtn sipGetCapaInfo(SipEntity* pEntity, SipCapaInfo* pCapaInfo);
// The creator's pointer. sipRtn_BadArg for a null entity, a null out
// pointer or a null new value (the pointer cannot be set to null; the old
// one stays).
SipRtn sipGetUserPtr(SipEntity* pEntity, void** ppUserPtr);
SipRtn sipSetUserPtr(SipEntity* pEntity, void* pUserPtr);

// The transport entity's user pointer (the transaction entity keeps itself
// there). sipRtn_BadArg for a null entity, out pointer or new value;
// sipRtn_InternalErr without transport entity.
SipRtn sipGetTpEntityUserPtr(SipEntity* pEntity, void** ppUserPtr);
SipRtn sipSetTpEntityUserPtr(SipEntity* pEntity, void* pUserPtr);

// HA status of a registered cluster (SipHaTable): sipRtn_BadArg for a null
// entity or out pointer, sipRtn_NotExist for an unregistered id.
SipRtn sipGetHaStatus(SipEntity* pEntity, uint8_t clustId, SipHaStatus* pStatus);
// sipRtn_BadArg for a null entity or status 0; sipRtn_InvalParam for a
// status other than Active or Standby; sipRtn_NotExist for an unregistered id.
SipRtn sipSetHaStatus(SipEntity* pEntity, uint8_t clustId, SipHaStatus status);

// Stores the unusual-message trace hook; sipRtn_BadArg when either is null.
SipRtn sipSetUnusualTraceFn(SipEntity* pEntity, SipUnusualTraceFn fn);
// The hook into *pFn: sipRtn_InternalErr for a null entity, sipRtn_BadArg
// for a null out pointer, sipRtn_NotExist (INFO line, *pFn untouched) when
// none is set.
SipRtn sipGetUnusualTraceFn(SipEntity* pEntity, SipUnusualTraceFn* pFn);

// Statistics. A null entity: sipRtn_InternalErr; a null pVal: sipRtn_BadArg.
// With doClean uTrue the copied counters are then set to zero.
SipRtn sipGetMsgStat(SipEntity* pEntity, SipStatValue* pVal, Boolean doClean);
SipRtn sipGetMsgStatGen(SipEntity* pEntity, SipStatGenValue* pVal, Boolean doClean);
SipRtn sipClrMsgStat(SipEntity* pEntity);
SipRtn sipClrMsgStatGen(SipEntity* pEntity);

// Default reason phrases of the entity (filled at construction with
// sipTrsUtilFillDftReason).
// Copies the phrase of statusCode and its NUL into pReason (buffLen bytes).
// Null entity or buffer, code 0 or buffLen 0: sipRtn_BadArg; buffLen below
// 64, or below the phrase and its NUL: sipRtn_BadArg; code outside 100..699:
// sipRtn_InvalParam; no phrase for the code: sipRtn_NotExist. The buffer is
// untouched on failure.
SipRtn sipTrsUtilSetDftReason(SipEntity* pEntity, xui16 statusCode, char* pReason, xui32 buffLen);
// Replaces the phrase of one code (an empty phrase removes it) for every
// response built afterwards. Null entity or phrase, code 0: sipRtn_BadArg;
// code outside 100..699 or a phrase above 64 characters: sipRtn_InvalParam.
SipRtn sipSetDftRspReason(SipEntity* pEntity, xui16 statusCode, const char* pReason);

#endif  // SIPAPI_H
