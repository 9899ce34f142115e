// Play-announcement service, its frame: set-up of the context table in its
// own segment, the request messages and their handler, the context
// operations, the notifications to the requester and the classification of
// the MRF's INFO bodies. The machine and the SIP leg are in BcmPaLeg.cpp.
#include "BcmPa.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmLog.h"
#include "BcmMain.h"
#include "BcmSipSdp.h"
#include "BcmUtil.h"
#include "Ipc.h"
#include "IpcUtil.h"
#include "SipMsgApi.h"
#include "SipUtil.h"
#include "SipCallApi.h"

// The handler of both request rows (file-local: only the rows name it).
static void bcmPaIpcHandler(IpcEntity* entity, IpcConn* conn, IpcMsg* msg, void* userPtr);

namespace {

// Source tag for the service's operational log lines. The message dumps below use their own tag,
// so the two can be filtered apart.
const char kSrc[] = "BcmPa";
const char kMsgSrc[] = "MSG_FORMAT_BCM_PA";

// Both macros pass a level and printf-style arguments to BCM_LOG under their tag. Being macros,
// they stay usable outside the anonymous namespace.
#define PA_LOG(lev, ...) BCM_LOG((lev), kSrc, __VA_ARGS__)
#define PA_MSG_LOG(lev, ...) BCM_LOG((lev), kMsgSrc, __VA_ARGS__)

// The one event record the request handler raises its events with.
BcmEvtInfo_ s_paEvtInfo;

// The frame singleton is read afresh by every entry point, and a NULL frame is treated as "not
// initialised".
BcmMain* sFrame() { return BcmMain::sInstance; }

// The part of a cluster and the element at uid, without the table lock;
// NULL with the family's text in the error text.
BcmPaCTX* sSlot(BcmMain* f, xui32 clustId, xi32 uid) {
  // The manager is checked before use, so a call made before bcmPaInit fails here rather than
  // dereferencing NULL.
  if (f == nullptr || f->mPaMgr == nullptr) {
    genErrSet("%s> mGetVClusterIdx(%d) fail.", "mFind", static_cast<int>(clustId));
    return nullptr;
  }
  BcmPaCTX* ctx = nullptr;
  // The fourth argument of mFind is passed as NULL. Any result other than uTrue counts as "no
  // element", and whatever the out pointer holds is discarded.
  if (f->mPaMgr->mFind(clustId, uid, &ctx, nullptr) != uTrue) return nullptr;
  return ctx;
}

// A context id names this process's instance when its 3-bit field equals
// the low 3 bits of the instance id (the id cannot hold more).
bool sIsMyInst(BcmMain* f, BcmBcsmId id) { return bcmUtilGetInstId(id) == (f->mInstID & 7); }

// Sends the frame's single shared message buffer, so the caller must have filled both head and
// body first. rdm receives the value ipcSend reports, which callers only log. On failure the head
// is logged and uFalse is returned.
Boolean sSelfSend(const char* fn, int* rdm) {
  BcmMain* f = sFrame();
  IpcRtn r = ipcSend(&f->mIpcMsg, rdm);
  if (r != ipcRtn_SUCCESS) {
    PA_LOG(L_MIN, "<%s> : ipcSend(%s) fail. err(%u)", fn, ipcUtilMsgHead2Str(&f->mIpcMsg.mHead),
           static_cast<unsigned>(r));
    return uFalse;
  }
  return uTrue;
}

// Source and destination are both this process's physical id, so the request comes back through
// bcmPaIpcHandler. len must equal the record size that the handler checks, or the message is
// dropped there.
void sSelfHead(BcmMain* f, xui32 msgId, xui32 len) {
  f->mIpcMsg.mHead.mMsgID = msgId;
  f->mIpcMsg.mHead.mBodyLen = len;
  f->mIpcMsg.mHead.mSrcID = f->mMyPhyID;
  f->mIpcMsg.mHead.mDestID = f->mMyPhyID;
}

// Dumps a play request at DEB1 under the message tag. It is called both after sending and on
// receipt, so one request shows up twice.
void sPutPlayAnn(const CSCF_PA_PlayAnn* pa) {
  PA_MSG_LOG(L_DEB1, "\n CSCF_PA_PlayAnn : mCallID(%lx)\n\t FC : %s\n\t Trc : %s", pa->mCallID,
             STR_B_failCode(pa->mFC), pa->mIsTrc == uTrue ? "true" : "false");
}

void sPutCancelAnn(const CSCF_PA_CancelAnn* ca) {
  PA_MSG_LOG(L_DEB1, "\n CSCF_PA_CancelAnn : mCalID(%lx) PaID(%lx)", ca->mCallID, ca->mPaID);
}

}  // namespace

// Both rows point at one handler, which dispatches on mMsgID. A further message id needs its own
// branch there, or it is logged as NOT IMPLEMENTED and dropped.
IpcMsgHandler bcmPaIpc[2] = {
    {"CSCF_rqPlayAnn", CSCF_rqPlayAnn, bcmPaIpcHandler, nullptr},
    {"CSCF_rqCancelAnn", CSCF_rqCancelAnn, bcmPaIpcHandler, nullptr},
};

// bcmPaBody_max and any unlisted value fall through to the generic text.
const char* STR_BcmPaBody(BcmPaBody b) {
  switch (b) {
    case bcmPaBody_OS: return "bcmPaBody_OS";
    case bcmPaBody_OC: return "bcmPaBody_OC";
    default: return "BcmPaBody";
  }
}

// ---------------------------------------------------------------------------
// Start-up.

Boolean bcmPaInit() {
  const char* fn = "bcmPaInit";
  BcmMain* f = sFrame();
  if (f == nullptr) {
    PA_LOG(L_MIN, "<%s> : First, initialize BCM_INSTANCE", fn);
    return uFalse;
  }
  // A second call is refused before any step runs, so the table and the rows are never opened
  // twice.
  if (f->mPaMgr != nullptr) {
    PA_LOG(L_MIN, "<%s> : Already PaMgr initialized", fn);
    return uFalse;
  }
  // Order: the table, then the rows, then the engine. A failure returns uFalse, and the steps
  // already done stay in place.
  if (bcmPaMgrOpen(f) != uTrue) return uFalse;
  // Rows are registered in array order, and the first refusal ends the loop.
  for (IpcMsgHandler& row : bcmPaIpc) {
    if (ipcRegMsgHandler(&row) != ipcRtn_SUCCESS) {
      PA_LOG(L_MIN, "<%s> : ipcRegMsgHandler(%s:%08x) fail", fn, row.mMsgName, row.mMsgID);
      return uFalse;
    }
    PA_LOG(L_INFO, "<%s> : ipcRegMsgHandler(%s:%08x) OK", fn, row.mMsgName, row.mMsgID);
  }
  // Binds paPICFunc to the pa machine type. The handler later fetches that machine from
  // mBcsm[BCSM_TYPE_pa].
  if (f->mInitBcsm(BCSM_TYPE_pa, paPICFunc) != uTrue) {
    PA_LOG(L_MIN, "<%s> : BCM_INSTANCE->mInitBcsm(BCSM_TYPE_pa) fail", fn);
    return uFalse;
  }
  return uTrue;
}

// ---------------------------------------------------------------------------
// Requests.

Boolean bcmPaRqPlayAnn(BcmBcsmId callId, B_failCode fc, Boolean isTrc, AS_TRC_CALL_ID* pTrcJob) {
  const char* fn = "bcmPaRqPlayAnn";
  BcmMain* f = sFrame();
  if (!bcmChkNull(kSrc, f, "BCM_INSTANCE")) return uFalse;
  // The body is built in place in the frame's shared send buffer. The memset leaves mTrcJobs zero
  // whenever isTrc is false, as the record requires.
  CSCF_PA_PlayAnn* pa = reinterpret_cast<CSCF_PA_PlayAnn*>(f->mIpcMsg.mBody);
  memset(static_cast<void*>(pa), 0, sizeof(*pa));
  sSelfHead(f, CSCF_rqPlayAnn, CSCF_PA_PLAYANN_LEN);
  pa->mCallID = callId;
  pa->mFC = fc;
  pa->mIsTrc = isTrc;
  // Any value other than uFalse means trace. A missing pTrcJob returns uFalse after the head is
  // written but before anything is sent.
  if (isTrc != uFalse) {
    if (!bcmChkNull(kSrc, pTrcJob, "pTrcJob")) return uFalse;
    pa->mTrcJobs = *pTrcJob;
  }
  int rdm = 0;
  if (sSelfSend(fn, &rdm) != uTrue) return uFalse;
  // The body is dumped after the send, still read through pa from the shared buffer.
  sPutPlayAnn(pa);
  PA_LOG(L_DEB0, "<%s> : ipcSend OK. rdmId(%u) %s. %s %s", fn, static_cast<unsigned>(rdm),
         ipcUtilMsgHead2Str(&f->mIpcMsg.mHead), STR_BcmBcsmId(callId), STR_B_failCode(fc));
  return uTrue;
}

Boolean bcmPaRqCancelAnn(BcmBcsmId callId, BcmBcsmId paId) {
  const char* fn = "bcmPaRqCancelAnn";
  BcmMain* f = sFrame();
  if (!bcmChkNull(kSrc, f, "BCM_INSTANCE")) return uFalse;
  // Built in the same shared buffer as the play request, so either request overwrites the other's
  // body.
  CSCF_PA_CancelAnn* ca = reinterpret_cast<CSCF_PA_CancelAnn*>(f->mIpcMsg.mBody);
  memset(static_cast<void*>(ca), 0, sizeof(*ca));
  sSelfHead(f, CSCF_rqCancelAnn, CSCF_PA_CANCELANN_LEN);
  ca->mCallID = callId;
  ca->mPaID = paId;
  int rdm = 0;
  if (sSelfSend(fn, &rdm) != uTrue) return uFalse;
  sPutCancelAnn(ca);
  PA_LOG(L_DEB0, "<%s> : ipcSend OK. rdmId(%u) %s. %s", fn, static_cast<unsigned>(rdm),
         ipcUtilMsgHead2Str(&f->mIpcMsg.mHead), STR_BcmBcsmId(callId));
  return uTrue;
}

static void bcmPaIpcHandler(IpcEntity* entity, IpcConn* conn, IpcMsg* msg, void* userPtr) {
  (void)entity;
  (void)conn;
  (void)userPtr;
  const char* fn = "bcmPaIpcHandler";
  if (!bcmChkNull(kSrc, msg, "msg")) return;
  BcmMain* f = sFrame();
  if (!bcmChkNull(kSrc, f, "BCM_INSTANCE")) return;
  PA_LOG(L_DEB3, "<%s> : message(%s) receive", fn, ipcUtilMsgHead2Str(&msg->mHead));
  // Only the two request ids are handled. Each branch checks the length, casts the body and finds
  // or makes the context before the common event dispatch.
  const xui32 id = msg->mHead.mMsgID;
  BcmPaCTX* ctx = nullptr;
  if (id == CSCF_rqPlayAnn) {
    // Only a body of the record's exact length is read.
    if (msg->mHead.mBodyLen != CSCF_PA_PLAYANN_LEN) {
      PA_LOG(L_MIN, "<%s> : invalid body length(%u) of %s, expected (%u): dropped", fn,
             static_cast<unsigned>(msg->mHead.mBodyLen), "CSCF_rqPlayAnn", CSCF_PA_PLAYANN_LEN);
      return;
    }
    // The body is read in place. Once its length equals CSCF_PA_PLAYANN_LEN (32, the record size
    // fixed by the header's assertions), every field lies inside it.
    CSCF_PA_PlayAnn* pa = reinterpret_cast<CSCF_PA_PlayAnn*>(msg->mBody);
    sPutPlayAnn(pa);
    // Assigning ends any context already standing on the served call's cluster and uid, so a
    // repeated request starts over.
    ctx = bcmPaAssignCTX(pa->mCallID);
    if (ctx == nullptr) {
      PA_LOG(L_MIN, "<%s> : bcmPaAssignCTX() fail", fn);
      return;
    }
  } else if (id == CSCF_rqCancelAnn) {
    if (msg->mHead.mBodyLen != CSCF_PA_CANCELANN_LEN) {
      PA_LOG(L_MIN, "<%s> : invalid body length(%u) of %s, expected (%u): dropped", fn,
             static_cast<unsigned>(msg->mHead.mBodyLen), "CSCF_rqCancelAnn", CSCF_PA_CANCELANN_LEN);
      return;
    }
    CSCF_PA_CancelAnn* ca = reinterpret_cast<CSCF_PA_CancelAnn*>(msg->mBody);
    sPutCancelAnn(ca);
    // A nonzero mPaID uses the exact lookup, which also compares the stored id. Zero falls back to
    // the served call's slot, where ids are not compared.
    ctx = ca->mPaID != 0 ? bcmPaFindCTX(ca->mPaID) : bcmPaFindCTXByCallID(ca->mCallID);
    if (ctx == nullptr) {
      PA_LOG(L_MIN, "<%s> : Find Context fail", fn);
      return;
    }
  } else {
    PA_LOG(L_MIN, "<%s> : NOT IMPLEMENTED msgId(0x%08x)", fn, id);
    return;
  }
  BcmBcsm* bcsm = f->mBcsm[BCSM_TYPE_pa];
  if (!bcmChkNull(kSrc, bcsm, "BCM_INSTANCE->mBcsm[BCSM_TYPE_pa]")) return;
  // One static record is reset and reused for every message. Its mMsg points into msg's body, so
  // it is valid only during this call.
  memset(&s_paEvtInfo, 0, sizeof(s_paEvtInfo));
  s_paEvtInfo.mChosen = bcmEvtInfo_Pa_Chosen;
  s_paEvtInfo.u.mPa.mMsg = msg->mBody;
  // The event id is built from PA_EVT and the IPC message id. mProcPic then runs the point-in-call
  // function before the handler returns, while msg's body is still alive.
  bcsm->mSetEvent(ctx, bcmEvtMake(PA_EVT, id), &s_paEvtInfo);
  bcsm->mProcPic();
}

// ---------------------------------------------------------------------------
// Contexts.

BcmPaCTX* bcmPaFindCTXByCallID(BcmBcsmId callId) {
  const char* fn = "bcmPaFindCTXByCallID";
  BcmMain* f = sFrame();
  if (!bcmChkNull(kSrc, f, "BCM_INSTANCE")) return nullptr;
  // Cluster and uid come from the served call's id, the same slot bcmPaAssignCTX fills.
  const xui32 clust = bcmUtilGetClustId(callId);
  const xi32 uid = bcmUtilGetUId(callId);
  BcmPaCTX* ctx = sSlot(f, clust, uid);
  if (ctx == nullptr) {
    PA_LOG(L_DEB0, "<%s> : BCM_PA_MGR->mFind(%u:%u) fail. err(%s)", fn, clust, static_cast<unsigned>(uid),
           errorData.string);
    return nullptr;
  }
  // The instance check runs only after the slot is found. For example, with mInstID 9 the low bits
  // are 1, so only ids whose 3-bit field is 1 pass.
  if (!sIsMyInst(f, callId)) {
    PA_LOG(L_MIN, "<%s> : InstID(%u) != MyInstID(%u) BcmBcsmID(%lx) %s", fn,
           static_cast<unsigned>(bcmUtilGetInstId(callId)), static_cast<unsigned>(f->mInstID), callId,
           STR_BcmBcsmId(callId));
    return nullptr;
  }
  PA_LOG(L_DEB0, "<%s> : Find %s context OK", fn, STR_BcmBcsmId(ctx->mBcsm.mCtxId));
  return ctx;
}

BcmPaCTX* bcmPaFindCTX(BcmBcsmId paId) {
  const char* fn = "bcmPaFindCTX";
  BcmMain* f = sFrame();
  if (!bcmChkNull(kSrc, f, "BCM_INSTANCE")) return nullptr;
  // The announcement id carries the served call's cluster and uid, so this lookup reaches the same
  // element as the by-call search.
  const xui32 clust = bcmUtilGetClustId(paId);
  const xi32 uid = bcmUtilGetUId(paId);
  BcmPaCTX* ctx = sSlot(f, clust, uid);
  if (ctx == nullptr) {
    PA_LOG(L_DEB0, "<%s> : BCM_PA_MGR->mFind(%u:%u) fail. err(%s)", fn, clust, static_cast<unsigned>(uid),
           errorData.string);
    return nullptr;
  }
  // After a replacement, the slot may hold a newer context for the same call. Comparing the full
  // stored id rejects an older paId.
  if (ctx->mBcsm.mCtxId != paId) {
    PA_LOG(L_MIN, "<%s> :BcmBcsmId(%lx) is not equal. input(%lx)", fn, ctx->mBcsm.mCtxId, paId);
    return nullptr;
  }
  if (!sIsMyInst(f, paId)) {
    PA_LOG(L_MIN, "<%s> : InstID(%u) != MyInstID(%u) BcmBcsmID(%lx) %s", fn,
           static_cast<unsigned>(bcmUtilGetInstId(paId)), static_cast<unsigned>(f->mInstID), paId,
           STR_BcmBcsmId(paId));
    return nullptr;
  }
  PA_LOG(L_DEB0, "<%s> : Find %s context OK", fn, STR_BcmBcsmId(paId));
  return ctx;
}

BcmPaCTX* bcmPaAssignCTX(BcmBcsmId callId) {
  const char* fn = "bcmPaAssignCTX";
  BcmMain* f = sFrame();
  if (!bcmChkNull(kSrc, f, "BCM_INSTANCE") || !bcmChkNull(kSrc, f->mPaMgr, "BCM_PA_MGR")) return nullptr;
  const xui8 clust = bcmUtilGetClustId(callId);
  const xi32 uid = bcmUtilGetUId(callId);
  // An existing context at the slot is ended first: its leg is terminated and its timer cancelled.
  // This frees the element for mPreISet.
  BcmPaCTX* old = bcmPaFindCTXByCallID(callId);
  if (old != nullptr) {
    PA_LOG(L_MIN, "<%s> : old %s context exist", fn, STR_BcmBcsmId(callId));
    bcmPaTermCTX(old);
  }
  BcmPaCTX* ctx = nullptr;
  // Both a refused mPreISet and a NULL out pointer count as failure.
  if (f->mPaMgr->mPreISet(clust, uid, &ctx, nullptr, uFalse) != uTrue || ctx == nullptr) {
    PA_LOG(L_MIN, "<%s> : BCM_PA_MGR->mISet(%u:%u) fail. err(%s)", fn, static_cast<unsigned>(clust),
           static_cast<unsigned>(uid), errorData.string);
    return nullptr;
  }
  // The whole element is zeroed, so mIvrLeg, the flags and the trace jobs start at 0. Only then
  // does bcmBcsmInitCtx set the machine part to O_Null.
  memset(static_cast<void*>(ctx), 0, sizeof(*ctx));
  if (bcmBcsmInitCtx(ctx, BCSM_DIR_originate, BCSM_PIC_O_Null) != uTrue) {
    PA_LOG(L_MIN, "<%s> : bcmBcsmInitCtx(%s,%s) fail", fn, "BCSM_DIR_originate", "BCSM_PIC_O_Null");
    // On init failure the element is given back to the table, so no half-built context remains.
    f->mPaMgr->mReset(clust, uid);
    return nullptr;
  }
  // The new id takes the pa type and this process's instance id, but keeps the served call's
  // cluster and uid. Both lookups therefore land on this element.
  ctx->mBcsm.mCtxId = bcmUtilMakeBcmBcsmId(BCSM_TYPE_pa, clust, f->mInstID, uid);
  ctx->mCallID = callId;
  PA_LOG(L_DEB0, "<%s> : %s context assign OK", fn, STR_BcmBcsmId(ctx->mBcsm.mCtxId));
  return ctx;
}

void bcmPaTermCTX(BcmPaCTX* pCTX) {
  const char* fn = "bcmPaTermCTX";
  if (!bcmChkNull(kSrc, pCTX, "pCTX")) return;
  const BcmBcsmId id = pCTX->mBcsm.mCtxId;
  // The leg is terminated only when set. Callers that already saw it end clear mIvrLeg first so it
  // is not terminated twice.
  if (pCTX->mIvrLeg != 0) {
    PA_LOG(L_DEB0, "<%s> : %s context. IvrLeg(%lx) forced terminate", fn, STR_BcmBcsmId(id), pCTX->mIvrLeg);
    sipCallTerm(pCTX->mIvrLeg);
  }
  pCTX->mIvrLeg = 0;
  // The routing timer is cancelled on every end, whatever state the context is in.
  bcmBcsmCancelTimer(pCTX, BCSM_TIMER_NrcQeury);
  BcmMain* f = sFrame();
  const xui32 clust = bcmUtilGetClustId(id);
  const xi32 uid = bcmUtilGetUId(id);
  // When mReset fails, the function returns early and mCtxId keeps its value.
  if (f == nullptr || f->mPaMgr == nullptr || f->mPaMgr->mReset(clust, uid) != uTrue) {
    PA_LOG(L_MIN, "<%s> : BCM_PA_MGR->mReset(%u,%u) fail. err(%s)", fn, clust, static_cast<unsigned>(uid),
           errorData.string);
    return;
  }
  PA_LOG(L_DEB0, "<%s> : Term %s context OK", fn, STR_BcmBcsmId(id));
  // Clearing the id after the reset means a pointer still held to the element no longer matches
  // the old announcement id in bcmPaFindCTX.
  pCTX->mBcsm.mCtxId = 0;
}

void bcmPaSaveInfo(BcmPaCTX* pCTX, CSCF_PA_PlayAnn* pPA) {
  if (!bcmChkNull(kSrc, pCTX, "pCTX") || !bcmChkNull(kSrc, pPA, "pPA")) return;
  pCTX->mFC = pPA->mFC;
  // Only the low bit of mIsTrc is kept in the flag; for example, 1 gives 1 and 2 gives 0. The
  // trace jobs are copied only when the flag is set, otherwise they stay zeroed from assignment.
  pCTX->mFlags.mIsTrc = static_cast<xui32>(pPA->mIsTrc) & 1u;
  if (pCTX->mFlags.mIsTrc) pCTX->mTrcJobs = pPA->mTrcJobs;
  PA_LOG(L_DEB3, "<%s> : %s context.. CallId(%lx) FC(%s) IsTrc(%u)", "bcmPaSaveInfo",
         STR_BcmBcsmId(pCTX->mBcsm.mCtxId), pCTX->mCallID, STR_B_failCode(pCTX->mFC),
         static_cast<unsigned>(pCTX->mFlags.mIsTrc));
}

// ---------------------------------------------------------------------------
// Notifications to the requester.

Boolean bcmPaNotifySessEstab(BcmPaCTX* pCTX, SipMsgId msgId) {
  const char* fn = "bcmPaNotifySessEstab";
  if (!bcmChkNull(kSrc, pCTX, "pCTX")) return uFalse;
  BcmMain* f = sFrame();
  if (!bcmChkNull(kSrc, f, "BCM_INSTANCE")) return uFalse;
  CSCF_PA_SessEstablished* se = reinterpret_cast<CSCF_PA_SessEstablished*>(f->mIpcMsg.mBody);
  memset(static_cast<void*>(se), 0, sizeof(*se));
  sSelfHead(f, CSCF_nfSessEstablished, CSCF_PA_SESSESTAB_LEN);
  // The notification names both the served call and this announcement's id, which the requester
  // can later pass back in a cancel request.
  se->mCallID = pCTX->mCallID;
  se->mPaID = pCTX->mBcsm.mCtxId;
  // The answering message's SDP is copied into the 4096-byte field. A failure returns uFalse
  // before anything is sent.
  if (bcmSipMsgGetSdpBody(msgId, se->mSDP, sizeof(se->mSDP), nullptr) != uTrue) {
    PA_LOG(L_MIN, "<%s> : bcmSipMsgGetSdpBody(%lx, size(%u))", fn, msgId, static_cast<unsigned>(sizeof(se->mSDP)));
    return uFalse;
  }
  int rdm = 0;
  if (sSelfSend(fn, &rdm) != uTrue) return uFalse;
  PA_MSG_LOG(L_DEB1, "\n CSCF_PA_SessEstablished : mCallID(%lx) PaID(%lx)\n\t SDP : %s", se->mCallID, se->mPaID,
             se->mSDP);
  PA_LOG(L_DEB0, "<%s> : ipcSend OK. rdmId(%u) %s. CallId(%lx) PaId(%lx)", fn, static_cast<unsigned>(rdm),
         ipcUtilMsgHead2Str(&f->mIpcMsg.mHead), se->mCallID, se->mPaID);
  return uTrue;
}

Boolean bcmPaNotifyOperComp(BcmPaCTX* pCTX) {
  const char* fn = "bcmPaNotifyOperComp";
  if (!bcmChkNull(kSrc, pCTX, "pCTX")) return uFalse;
  BcmMain* f = sFrame();
  if (!bcmChkNull(kSrc, f, "BCM_INSTANCE")) return uFalse;
  CSCF_PA_OperComplete* oc = reinterpret_cast<CSCF_PA_OperComplete*>(f->mIpcMsg.mBody);
  memset(static_cast<void*>(oc), 0, sizeof(*oc));
  sSelfHead(f, CSCF_nfOperComplete, CSCF_PA_OPERCOMP_LEN);
  oc->mCallID = pCTX->mCallID;
  // The result is uTrue only when the stored Q.850 cause is CS_NORMAL_RELEASE, as set when an "oc"
  // INFO arrives. Any other stored cause yields uFalse.
  oc->mResult = pCTX->mRelCauseInd.mQ850 == CS_NORMAL_RELEASE ? uTrue : uFalse;
  int rdm = 0;
  if (sSelfSend(fn, &rdm) != uTrue) return uFalse;
  PA_MSG_LOG(L_DEB1, "\n\tCSCF_PA_OperComplete : mCallID(%lx) Result(%s)", oc->mCallID,
             oc->mResult == uTrue ? "Success" : "Fail");
  PA_LOG(L_DEB0, "<%s> : ipcSend OK. rdmId(%u) %s. CallId(%lx)) %s", fn, static_cast<unsigned>(rdm),
         ipcUtilMsgHead2Str(&f->mIpcMsg.mHead), oc->mCallID, STR_B_q850Cause(pCTX->mRelCauseInd.mQ850));
  return uTrue;
}

// ---------------------------------------------------------------------------
// INFO bodies of the MRF.

Boolean bcmPaGetMsgBody(SipMsgId msgId, BcmPaBody* pBody) {
  const char* fn = "bcmPaGetMsgBody";
  if (!bcmChkNull(kSrc, pBody, "pBody") || !bcmChkMsgId(kSrc, msgId)) return uFalse;
  SipMsgBody body = {nullptr, 0};
  SipRtn r = sipMsgGetBody(msgId, &body);
  if (r != sipRtn_OK) {
    PA_LOG(L_MIN, "<%s> : sipMsgGetBody(%lx) fail. err(%u:%s)", fn, msgId, static_cast<unsigned>(r), STR_SipRtn(r));
    return uFalse;
  }
  // A NULL body value is read as empty with length 0. Then no key matches and uFalse is returned.
  const int len = body.mValue != nullptr ? static_cast<int>(body.mLength) : 0;
  const char* text = body.mValue != nullptr ? body.mValue : "";
  PA_LOG(L_DEB3, "<%s> : msgBody[%u]\n%.*s", fn, static_cast<unsigned>(len), len, text);
  static const struct {
    const char* mKey;
    BcmPaBody mBody;
  } kKeys[] = {{"os", bcmPaBody_OS}, {"oc", bcmPaBody_OC}};
  // Keys are matched as case-sensitive prefixes. For example, "oc;x" gives bcmPaBody_OC, "OC" is
  // unknown, and a one-byte "o" fails the length test of both keys.
  for (const auto& k : kKeys) {
    const int klen = static_cast<int>(strlen(k.mKey));
    // The length guard keeps strncmp inside the body, which need not end in NUL.
    if (len >= klen && strncmp(text, k.mKey, static_cast<size_t>(klen)) == 0) {
      *pBody = k.mBody;
      PA_LOG(L_DEB3, "<%s> : %s[%u]", fn, STR_BcmPaBody(k.mBody), static_cast<unsigned>(k.mBody));
      return uTrue;
    }
  }
  PA_LOG(L_MIN, "<%s> : unknown msgBody[%.*s]", fn, len, text);
  return uFalse;
}
