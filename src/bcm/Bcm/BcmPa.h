// Play-announcement service: code of the process asks for an announcement
// (chosen by a failure code) on a call it serves; the service sets up a SIP
// leg of its own to a media resource function (MRF) and drives it with the
// BCSM_TYPE_pa machine.
//
//   bcmPaRqPlayAnn --CSCF_rqPlayAnn (to self)--> bcmPaIpcHandler
//   O_Null ------------ rqPlayAnn -------------> O_SelectRoute
//   O_SelectRoute (entry): CSCF_rqTran to the routing controller, 5 s timer
//     rsTran with a route --> O_SendCall   (entry: INVITE to the MRF)
//     TodoNrc_fail, timer, request not sent --> O_Disconnect
//   O_SendCall: Answered --> O_Active; Rejected, NoRespond, NoAnswer,
//     INVITE not sent --> O_Disconnect
//   O_Active (entry): CSCF_nfSessEstablished, ACK, INFO "application/AUPkg"
//     INFO "os..." from the MRF: 200, stay
//     INFO "oc..." from the MRF: 200 --> O_Disconnect
//     other body or request, INFO answer failed, Released, ReqTimeout,
//     failed notification/ACK/INFO --> O_Disconnect
//   cancel (CSCF_rqCancelAnn) at O_SelectRoute, O_SendCall, O_Active
//     --> O_Abandon (no CSCF_nfOperComplete)
//   O_Disconnect (entry): CSCF_nfOperComplete, release of the leg
//   O_Abandon, O_Disconnect: wait for the leg's end (Terminated,
//     SubFailRsp, ReqTimeout) or end at once when the release is refused
//
// Contexts live in their own shared-memory id table (BcmPaMgr below), one
// element per served call slot: an announcement context takes the cluster
// and uid of the call it serves, so a new request for the slot replaces the
// context standing there. The table is not replicated and raises no change
// records.
//
// World thread only. The request handler's event record, the frame's IPC
// send buffer and the routing send buffer g_IpcMsg are shared, process-wide
// buffers filled and used within one call.
#ifndef BCMPA_H
#define BCMPA_H

#include <cstddef>
#include <type_traits>

#include "ATrcType.h"
#include "BcmType.h"
#include "BcmPaMgr.h"
#include "IpcEntity.h"
#include "IpcMsg.h"
#include "SipCallTypes.h"
#include "UType.h"

// Message ids and body lengths.
constexpr xui32 CSCF_rqPlayAnn = 0x01950E26;
constexpr xui32 CSCF_rqCancelAnn = 0x01950E27;
constexpr xui32 CSCF_nfSessEstablished = 0x03950E28;
constexpr xui32 CSCF_nfOperComplete = 0x03950E29;
constexpr xui32 CSCF_PA_PLAYANN_LEN = 32;
constexpr xui32 CSCF_PA_CANCELANN_LEN = 16;
constexpr xui32 CSCF_PA_SESSESTAB_LEN = 4112;
constexpr xui32 CSCF_PA_OPERCOMP_LEN = 16;

// Bodies (host byte order; they travel only inside the process).
struct CSCF_PA_PlayAnn {
  BcmBcsmId mCallID;   // the served call's context id
  B_failCode mFC;      // failure code whose announcement is played
  Boolean mIsTrc;
  AS_TRC_CALL_ID mTrcJobs;  // zero unless mIsTrc
};
struct CSCF_PA_CancelAnn {
  BcmBcsmId mCallID;
  BcmBcsmId mPaID;  // 0: find the context by mCallID
};
struct CSCF_PA_SessEstablished {
  BcmBcsmId mCallID;
  BcmBcsmId mPaID;
  char mSDP[4096];  // the MRF's 2xx body, NUL-terminated
};
struct CSCF_PA_OperComplete {
  BcmBcsmId mCallID;
  Boolean mResult;  // uTrue when the release cause carries Q.850 16
  xui32 mPad;
};

static_assert(std::is_trivially_copyable<CSCF_PA_PlayAnn>::value && sizeof(CSCF_PA_PlayAnn) == 32 &&
                  offsetof(CSCF_PA_PlayAnn, mFC) == 8 && offsetof(CSCF_PA_PlayAnn, mIsTrc) == 12 &&
                  offsetof(CSCF_PA_PlayAnn, mTrcJobs) == 16,
              "CSCF_PA_PlayAnn layout");
static_assert(sizeof(CSCF_PA_CancelAnn) == 16 && offsetof(CSCF_PA_CancelAnn, mPaID) == 8, "CSCF_PA_CancelAnn");
static_assert(sizeof(CSCF_PA_SessEstablished) == 4112 && offsetof(CSCF_PA_SessEstablished, mSDP) == 16,
              "CSCF_PA_SessEstablished layout");
static_assert(sizeof(CSCF_PA_OperComplete) == 16 && offsetof(CSCF_PA_OperComplete, mResult) == 8,
              "CSCF_PA_OperComplete layout");
// Classification of an INFO body of the MRF.
enum BcmPaBody : xi32 { bcmPaBody_OS = 1, bcmPaBody_OC = 2, bcmPaBody_max = 3 };
// "bcmPaBody_OS", "bcmPaBody_OC", else "BcmPaBody".
const char* STR_BcmPaBody(BcmPaBody b);

// The PIC table of the BCSM_TYPE_pa engine and the service's IPC rows.
extern BcsmPicFunc paPICFunc[BCSM_PIC_max];
extern IpcMsgHandler bcmPaIpc[2];

// Builds the service once: the table in the segment of
// "CSCF_BCM_PA_CONTEXT_SHMKEY" (instance 0 creates and formats it, the
// others wait for the format and attach), the two IPC rows and the engine.
// uFalse with a MIN line without a frame, on a second call (nothing
// changes) and when any step fails.
Boolean bcmPaInit();

// Asks for an announcement of failure code fc on the served call callId:
// CSCF_rqPlayAnn to the process itself. With isTrc, pTrcJob must be given
// (else uFalse, nothing sent). uTrue when sent.
Boolean bcmPaRqPlayAnn(BcmBcsmId callId, B_failCode fc, Boolean isTrc, AS_TRC_CALL_ID* pTrcJob);
// Asks to abandon the announcement of callId (or of context paId when not
// 0): CSCF_rqCancelAnn to the process itself. uTrue when sent.
Boolean bcmPaRqCancelAnn(BcmBcsmId callId, BcmBcsmId paId);

// The context of an announcement id: the element at its cluster and uid,
// in use, holding exactly that id, of this instance; else NULL.
BcmPaCTX* bcmPaFindCTX(BcmBcsmId paId);
// The context standing at the served call's cluster and uid (ids not
// compared), NULL when none or when callId names another instance.
BcmPaCTX* bcmPaFindCTXByCallID(BcmBcsmId callId);

// Context operations (used inside the service).
BcmPaCTX* bcmPaAssignCTX(BcmBcsmId callId);
void bcmPaTermCTX(BcmPaCTX* pCTX);
void bcmPaSaveInfo(BcmPaCTX* pCTX, CSCF_PA_PlayAnn* pPA);

// Steps of the machine.
Boolean bcmPaQueryMrfAddr(BcsmCtx* pBCSM, AS_TRC_CALL_ID* pTrcJobs);
SipCallId bcmPaSendMsg_INVITE(BcsmCtx* pBCSM, BcmBcsmId ctxId, T_domainAddr* pMRF);
Boolean bcmPaSendMsg_ACK(SipCallId callId);
Boolean bcmPaSendMsg_INFO(SipCallId callId, B_failCode fc);
Boolean bcmPaSendResp(SipCallId callId, SipMethod method, xui16 rspCode);
Boolean bcmPaNotifySessEstab(BcmPaCTX* pCTX, SipMsgId msgId);
Boolean bcmPaNotifyOperComp(BcmPaCTX* pCTX);
Boolean bcmPaGetMsgBody(SipMsgId msgId, BcmPaBody* pBody);

// The point-in-call functions.
void bcmPa_Null(BcsmEvent_* evt);
void bcmPa_AuthAttempt(BcsmEvent_* evt);
void bcmPa_EvaliFC(BcsmEvent_* evt);
void bcmPa_AnalyzeNumber(BcsmEvent_* evt);
void bcmPa_SelectRoute(BcsmEvent_* evt);
void bcmPa_SendCall(BcsmEvent_* evt);
void bcmPa_Alerting(BcsmEvent_* evt);
void bcmPa_Active(BcsmEvent_* evt);
void bcmPa_Abandon(BcsmEvent_* evt);
void bcmPa_Disconnect(BcsmEvent_* evt);

#endif  // BCMPA_H
