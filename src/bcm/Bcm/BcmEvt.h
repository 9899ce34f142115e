// Context ids and framework event ids.
//
// A context id (`BcmBcsmId`, BcmType.h) names one state-machine context in
// every table, log line, IPC message and SIP user part:
//
//   bit  63     always 0
//   bits 60-62  B_bcsmType of the context
//   bits 57-59  low 3 bits of the process instance id
//   bits 49-56  virtual cluster id
//   bits 32-48  low 17 bits of the wall-clock second the id was made
//   bits 0-31   slot of the context in its table (the uid)
//
// The creation second makes the id of a re-used slot differ from that of
// the slot's previous occupant (it wraps every 131,072 s), so a lookup that
// compares the whole stored id refuses a stale one.
//
// A framework event id (`BcmEvtId`) is class << 32 | code. The classes are
// single bits of the high word except ALG_EVT, which is OPT_EVT | IPSEC_EVT:
// a single-bit test for either of those also holds for every ALG event, so
// users of the message classes compare the whole class word.
//
// Everything here runs on the world thread. The printers return one static
// buffer each, valid until the next call of the same printer (STR_BcsmCtx
// also reuses the buffer of STR_BcmBcsmId).
#ifndef BCMEVT_H
#define BCMEVT_H

#include "BcmType.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Event classes (the high word of an event id).
constexpr xui64 TR_EVT = 0x1;       // code: SipTrsEvent (0-4) or a receive kind (5-8)
constexpr xui64 REG_EVT = 0x2;      // code: SipRegBindEvt
constexpr xui64 SUBS_EVT = 0x4;     // code: SipSubsEvtId or a framework action
constexpr xui64 CALL_EVT = 0x8;     // code: SipCallEvtId or a framework action
constexpr xui64 NRC_EVT = 0x10;     // code: routing-controller IPC message id
constexpr xui64 TIMER_EVT = 0x20;   // code: B_bcsmTimer of the expired timer
constexpr xui64 CX_EVT = 0x40;      // code: Cx IPC message id
constexpr xui64 QM_EVT = 0x80;      // code: policy IPC message id
constexpr xui64 OPT_EVT = 0x100;    // code: domain-status IPC message id
constexpr xui64 PA_EVT = 0x200;     // code: announcement IPC message id
constexpr xui64 IPSEC_EVT = 0x400;  // code: IPsec-manager answer id
constexpr xui64 ALG_EVT = 0x500;    // code: media-gateway IPC message id
constexpr xui64 SIP_EVT = 0xF;      // any of the four SIP classes

// Class word and code of an event id; an id from class and code.
constexpr xui32 bcmEvtClass(BcmEvtId id) { return static_cast<xui32>(id >> 32); }
constexpr xui32 bcmEvtCode(BcmEvtId id) { return static_cast<xui32>(id); }
constexpr BcmEvtId bcmEvtMake(xui64 cls, xui32 code) { return cls << 32 | code; }

// ---------------------------------------------------------------------------
// The named events, one list per class: X(class, name, code). The lists make
// both the enumerations below and the name table of STR_BcmEvtId.
#define BCM_TR_EVT_LIST(X)                        \
  X(TR_EVT, bcmTrEvtId_TimeOut, 0x0)              \
  X(TR_EVT, bcmTrEvtId_NoACK, 0x1)                \
  X(TR_EVT, bcmTrEvtId_TransportErr, 0x2)         \
  X(TR_EVT, bcmTrEvtId_ProvRetransTimeOut, 0x3)   \
  X(TR_EVT, bcmTrEvtId_ServerTimeOut, 0x4)        \
  X(TR_EVT, bcmTrEvtId_RecvReq, 0x5)              \
  X(TR_EVT, bcmTrEvtId_RecvProvRsp, 0x6)          \
  X(TR_EVT, bcmTrEvtId_RecvSuccRsp, 0x7)          \
  X(TR_EVT, bcmTrEvtId_RecvFailRsp, 0x8)

#define BCM_REG_EVT_LIST(X)                          \
  X(REG_EVT, bcmRegEvtId_Unknown, 0x0)               \
  X(REG_EVT, bcmRegEvtId_Registering, 0x1)           \
  X(REG_EVT, bcmRegEvtId_Deregistered, 0x2)          \
  X(REG_EVT, bcmRegEvtId_Refreshed, 0x3)             \
  X(REG_EVT, bcmRegEvtId_Authenticated, 0x4)         \
  X(REG_EVT, bcmRegEvtId_AuthFailed, 0x5)            \
  X(REG_EVT, bcmRegEvtId_InvalidReg, 0x6)            \
  X(REG_EVT, bcmRegEvtId_RegisteringCanceled, 0x7)   \
  X(REG_EVT, bcmRegEvtId_MaxAuthCntReached, 0x8)     \
  X(REG_EVT, bcmRegEvtId_NeedSync, 0x9)              \
  X(REG_EVT, bcmRegEvtId_ServerTrTimeOut, 0xA)       \
  X(REG_EVT, bcmRegEvtId_Max, 0xB)

#define BCM_SUBS_EVT_LIST(X)                          \
  X(SUBS_EVT, bcmSubsEvtId_Unknown, 0x0)              \
  X(SUBS_EVT, bcmSubsEvtId_SubsAccepted, 0x1)         \
  X(SUBS_EVT, bcmSubsEvtId_SubsRejected, 0x2)         \
  X(SUBS_EVT, bcmSubsEvtId_UnsubsAccepted, 0x3)       \
  X(SUBS_EVT, bcmSubsEvtId_UnsubsRejected, 0x4)       \
  X(SUBS_EVT, bcmSubsEvtId_Notified, 0x5)             \
  X(SUBS_EVT, bcmSubsEvtId_Subscribing, 0x6)          \
  X(SUBS_EVT, bcmSubsEvtId_Refreshed, 0x7)            \
  X(SUBS_EVT, bcmSubsEvtId_Unsubscribing, 0x8)        \
  X(SUBS_EVT, bcmSubsEvtId_NotifyAccepted, 0x9)       \
  X(SUBS_EVT, bcmSubsEvtId_NotifyRejected, 0xA)       \
  X(SUBS_EVT, bcmSubsEvtId_Authenticated, 0xB)        \
  X(SUBS_EVT, bcmSubsEvtId_AuthFailed, 0xC)           \
  X(SUBS_EVT, bcmSubsEvtId_Terminated, 0xD)           \
  X(SUBS_EVT, bcmSubsEvtId_NeedSync, 0xE)             \
  X(SUBS_EVT, bcmSubsEvtId_ServerTrsTimeout, 0xF)     \
  X(SUBS_EVT, bcmSubsEvtId_RefreshSubsExpired, 0x10)  \
  X(SUBS_EVT, bcmSubsEvtId_InitiateSubs, 0x13)        \
  X(SUBS_EVT, bcmSubsEvtId_ReleaseSubs, 0x14)         \
  X(SUBS_EVT, bcmSubsEvtId_Max, 0x1C)

#define BCM_CALL_EVT_LIST(X)                          \
  X(CALL_EVT, bcmCallEvtId_Unknown, 0x0)              \
  X(CALL_EVT, bcmCallEvtId_Initiated, 0x1)            \
  X(CALL_EVT, bcmCallEvtId_Accepted, 0x2)             \
  X(CALL_EVT, bcmCallEvtId_Rejected, 0x3)             \
  X(CALL_EVT, bcmCallEvtId_Answered, 0x4)             \
  X(CALL_EVT, bcmCallEvtId_Ack, 0x5)                  \
  X(CALL_EVT, bcmCallEvtId_Canceled, 0x6)             \
  X(CALL_EVT, bcmCallEvtId_Released, 0x7)             \
  X(CALL_EVT, bcmCallEvtId_SubReq, 0x8)               \
  X(CALL_EVT, bcmCallEvtId_SubProvRsp, 0x9)           \
  X(CALL_EVT, bcmCallEvtId_SubSuccRsp, 0xA)           \
  X(CALL_EVT, bcmCallEvtId_SubFailRsp, 0xB)           \
  X(CALL_EVT, bcmCallEvtId_ReqTimeout, 0xC)           \
  X(CALL_EVT, bcmCallEvtId_InvalidStateReq, 0xD)      \
  X(CALL_EVT, bcmCallEvtId_Authenticated, 0xE)        \
  X(CALL_EVT, bcmCallEvtId_AuthFailed, 0xF)           \
  X(CALL_EVT, bcmCallEvtId_Terminated, 0x10)          \
  X(CALL_EVT, bcmCallEvtId_No2xxAck, 0x11)            \
  X(CALL_EVT, bcmCallEvtId_NeedSync, 0x12)            \
  X(CALL_EVT, bcmCallEvtId_GlareAnswered, 0x13)       \
  X(CALL_EVT, bcmCallEvtId_NoRespond, 0x14)           \
  X(CALL_EVT, bcmCallEvtId_NoAnswer, 0x15)            \
  X(CALL_EVT, bcmCallEvtId_SessExpired, 0x16)         \
  X(CALL_EVT, bcmCallEvtId_UpdateSess, 0x17)          \
  X(CALL_EVT, bcmCallEvtId_ServerTrsTimeout, 0x18)    \
  X(CALL_EVT, bcmCallEvtId_ReleaseCall, 0x1A)         \
  X(CALL_EVT, bcmCallEvtId_ReleaseCallByOper, 0x1B)   \
  X(CALL_EVT, bcmCallEvtId_Max, 0x23)

#define BCM_NRC_EVT_LIST(X)                      \
  X(NRC_EVT, bcmNrcEvtId_rqTran, 0x01950E2E)     \
  X(NRC_EVT, bcmNrcEvtId_rqDomSts, 0x01950E32)   \
  X(NRC_EVT, bcmNrcEvtId_rsTran, 0x02950E2E)     \
  X(NRC_EVT, bcmNrcEvtId_rsDomSts, 0x02950E32)

#define BCM_TIMER_EVT_LIST(X)                  \
  X(TIMER_EVT, bcmTimerEvtId_CxQuery, 0x1)     \
  X(TIMER_EVT, bcmTimerEvtId_NrcQuery, 0x2)    \
  X(TIMER_EVT, bcmTimerEvtId_RxQuery, 0x3)     \
  X(TIMER_EVT, bcmTimerEvtId_AlgQuery, 0x7)

#define BCM_CX_EVT_LIST(X)                                  \
  X(CX_EVT, bcmCxEvtId_rqCxNetworkDereg, 0x01950BCC)        \
  X(CX_EVT, bcmCxEvtId_rqCxUserProfileUpdate, 0x01950BCE)   \
  X(CX_EVT, bcmCxEvtId_rsCxUserRegStatus, 0x02950BC9)       \
  X(CX_EVT, bcmCxEvtId_rsCxRegNotify, 0x02950BCA)           \
  X(CX_EVT, bcmCxEvtId_rsCxDeRegNotify, 0x02950BCB)         \
  X(CX_EVT, bcmCxEvtId_rsCxUserLocation, 0x02950BCD)        \
  X(CX_EVT, bcmCxEvtId_rsCxAuthentication, 0x02950BCF)

#define BCM_QM_EVT_LIST(X)                                      \
  X(QM_EVT, bcmQmEvtId_rqRxAuth, 0x01950E48)                    \
  X(QM_EVT, bcmQmEvtId_rqRxSessionTermination, 0x01950E49)      \
  X(QM_EVT, bcmQmEvtId_rqRxAbortSession, 0x01950E4A)            \
  X(QM_EVT, bcmQmEvtId_rqRxReleaseSession, 0x01950E4B)          \
  X(QM_EVT, bcmQmEvtId_rqRxGetSessionInfo, 0x01950E4C)          \
  X(QM_EVT, bcmQmEvtId_rqSbiSessionTermination, 0x01950FA3)     \
  X(QM_EVT, bcmQmEvtId_rsRxAuth, 0x02950E48)                    \
  X(QM_EVT, bcmQmEvtId_rsRxSessionTermination, 0x02950E49)      \
  X(QM_EVT, bcmQmEvtId_rsRxAbortSession, 0x02950E4A)            \
  X(QM_EVT, bcmQmEvtId_rsRxReleaseSession, 0x02950E4B)          \
  X(QM_EVT, bcmQmEvtId_rsRxGetSessionInfo, 0x02950E4C)          \
  X(QM_EVT, bcmQmEvtId_rsSbiReleaseSession, 0x02950F5E)         \
  X(QM_EVT, bcmQmEvtId_rsSbiAbortSession, 0x02950F5F)           \
  X(QM_EVT, bcmQmEvtId_rsSbiSessionTermination, 0x02950FA3)     \
  X(QM_EVT, bcmQmEvtId_rqSbiReleaseSession, 0x03950F5E)         \
  X(QM_EVT, bcmQmEvtId_rqSbiAbortSession, 0x03950F5F)

#define BCM_OPT_EVT_LIST(X)                      \
  X(OPT_EVT, bcmOptEvtId_rqDomSts, 0x01950E32)   \
  X(OPT_EVT, bcmOptEvtId_rsDomSts, 0x02950E32)

#define BCM_PA_EVT_LIST(X)                             \
  X(PA_EVT, bcmPaEvtId_rqPlayAnn, 0x01950E26)          \
  X(PA_EVT, bcmPaEvtId_rqCancelAnn, 0x01950E27)        \
  X(PA_EVT, bcmPaEvtId_nfSessEstablished, 0x03950E28)  \
  X(PA_EVT, bcmPaEvtId_nfOperComplete, 0x03950E29)

#define BCM_IPSEC_EVT_LIST(X) X(IPSEC_EVT, bcmIPSecEvtId_rsCtrlSa, 0x02950E25)

#define BCM_ALG_EVT_LIST(X)                            \
  X(ALG_EVT, bcmAlgEvtId_rqCtrlTerm, 0x01950FB6)       \
  X(ALG_EVT, bcmAlgEvtId_rqSubTerm, 0x01950FB7)        \
  X(ALG_EVT, bcmAlgEvtId_rqAudit, 0x01950FB8)          \
  X(ALG_EVT, bcmAlgEvtId_rqAuditCapa, 0x01950FB9)      \
  X(ALG_EVT, bcmAlgEvtId_rqNotify, 0x01950FBA)         \
  X(ALG_EVT, bcmAlgEvtId_rsCtrlTerm, 0x02950FB6)       \
  X(ALG_EVT, bcmAlgEvtId_rsSubTerm, 0x02950FB7)        \
  X(ALG_EVT, bcmAlgEvtId_rsAudit, 0x02950FB8)          \
  X(ALG_EVT, bcmAlgEvtId_rsAuditCapa, 0x02950FB9)      \
  X(ALG_EVT, bcmAlgEvtId_rsNotify, 0x02950FBA)

#define BCM_EVT_ALL_LISTS(X) \
  BCM_TR_EVT_LIST(X)         \
  BCM_REG_EVT_LIST(X)        \
  BCM_SUBS_EVT_LIST(X)       \
  BCM_CALL_EVT_LIST(X)       \
  BCM_NRC_EVT_LIST(X)        \
  BCM_TIMER_EVT_LIST(X)      \
  BCM_CX_EVT_LIST(X)         \
  BCM_QM_EVT_LIST(X)         \
  BCM_OPT_EVT_LIST(X)        \
  BCM_PA_EVT_LIST(X)         \
  BCM_IPSEC_EVT_LIST(X)      \
  BCM_ALG_EVT_LIST(X)

// Enumerators hold the full 64-bit ids (bcmCallEvtId_Ack is 0x800000005).
#define BCM_EVT_ENUMERATOR(cls, name, code) name = (cls) << 32 | (code),
enum BcmTrEvtId : BcmEvtId { BCM_TR_EVT_LIST(BCM_EVT_ENUMERATOR) };
enum BcmRegEvtId : BcmEvtId { BCM_REG_EVT_LIST(BCM_EVT_ENUMERATOR) };
enum BcmSubsEvtId : BcmEvtId { BCM_SUBS_EVT_LIST(BCM_EVT_ENUMERATOR) };
enum BcmCallEvtId : BcmEvtId { BCM_CALL_EVT_LIST(BCM_EVT_ENUMERATOR) };
enum BcmNrcEvtId : BcmEvtId { BCM_NRC_EVT_LIST(BCM_EVT_ENUMERATOR) };
enum BcmTimerEvtId : BcmEvtId { BCM_TIMER_EVT_LIST(BCM_EVT_ENUMERATOR) };
enum BcmCxEvtId : BcmEvtId { BCM_CX_EVT_LIST(BCM_EVT_ENUMERATOR) };
enum BcmQmEvtId : BcmEvtId { BCM_QM_EVT_LIST(BCM_EVT_ENUMERATOR) };
enum BcmOptEvtId : BcmEvtId { BCM_OPT_EVT_LIST(BCM_EVT_ENUMERATOR) };
enum BcmPaEvtId : BcmEvtId { BCM_PA_EVT_LIST(BCM_EVT_ENUMERATOR) };
enum BcmIPSecEvtId : BcmEvtId { BCM_IPSEC_EVT_LIST(BCM_EVT_ENUMERATOR) };
enum BcmAlgEvtId : BcmEvtId { BCM_ALG_EVT_LIST(BCM_EVT_ENUMERATOR) };
#undef BCM_EVT_ENUMERATOR

// Number of named events (the name table of STR_BcmEvtId).
extern const xui32 g_BcmEvtNameNum;

// ---------------------------------------------------------------------------
// Context ids.

// A new context id for the given type, cluster, instance and slot, stamped
// with the current wall-clock second (low 17 bits). Arguments are not
// checked: an instance above 7 or a type above 7 loses its high bits. Logs
// the new id at DEB3.
BcmBcsmId bcmUtilMakeBcmBcsmId(B_bcsmType type, uint8_t clustID, uint8_t instID, xi32 uid);
// The same with the creation second given (only its low 17 bits are kept);
// the clock-free form behind bcmUtilMakeBcmBcsmId, for tests.
BcmBcsmId bcmUtilMakeBcmBcsmIdAt(B_bcsmType type, uint8_t clustID, uint8_t instID, xi32 uid, xui64 sec);

// Fields of an id.
inline xi32 bcmUtilGetUId(BcmBcsmId id) { return static_cast<xi32>(static_cast<xui32>(id)); }
inline uint8_t bcmUtilGetClustId(BcmBcsmId id) { return static_cast<uint8_t>(id >> 49); }
inline uint8_t bcmUtilGetInstId(BcmBcsmId id) { return static_cast<uint8_t>((id >> 57) & 7); }
inline B_bcsmType bcmUtilGetBcsmType(BcmBcsmId id) { return static_cast<B_bcsmType>((id >> 60) & 7); }
// The id with its instance field replaced by the low 3 bits of instID.
inline BcmBcsmId bcmUtilChgInstId(BcmBcsmId id, uint8_t instID) {
  return (id & ~(static_cast<BcmBcsmId>(7) << 57)) | (static_cast<BcmBcsmId>(instID & 7) << 57);
}

// ---------------------------------------------------------------------------
// Texts.

// "0x%lx(%lu, clustId:%u isntId:%u bcsmType:%s uid:%u)"; static 128 bytes.
const char* STR_BcmBcsmId(BcmBcsmId id);
// "mCtxId:%s mBcsmDir:%s mBcsmPic:%s mTimerId:0x%x" of a context header
// (static 512 bytes; overwrites the STR_BcmBcsmId buffer); "" for NULL.
const char* STR_BcsmCtx(const void* ctx);
// Name of a named event; any other id as "0x%016lx" (static 32 bytes).
const char* STR_BcmEvtId(BcmEvtId id);

// Enumerator names; "unknown B_bcsmType" (and so on) for other values.
const char* STR_B_bcsmType(B_bcsmType type);
const char* STR_B_bcsmDir(B_bcsmDir dir);
const char* STR_B_bcsmPic(B_bcsmPic pic);
const char* STR_B_bcsmTimer(B_bcsmTimer kind);

#endif  // BCMEVT_H
