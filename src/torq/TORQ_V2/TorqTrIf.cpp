// Transaction entry and user selection (TorqTrIf.h).
#include "TorqTrIf.h"

#include <cstdint>
#include <cstring>

#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmMain.h"
#include "BcmSipSnd.h"
#include "SipMsgApi.h"
#include "SipMsgPrint.h"
#include "SipMsgText.h"
#include "SipTrsApi.h"
#include "SipUtil.h"
#include "TorqCtx.h"
#include "TorqCtxInit.h"
#include "TorqLog.h"
#include "TorqSipMsg.h"
#include "TorqTrc.h"

namespace {

const char kSrc[] = "TorqTrIf.cpp";

inline unsigned long sUL(xui64 v) { return static_cast<unsigned long>(v); }
// Transaction user pointers carry the context id as an integer value, never an address; sPtrId
// undoes sIdPtr exactly, so id 0 and a null pointer stand for each other.
inline void* sIdPtr(BcmBcsmId id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }
inline BcmBcsmId sPtrId(void* p) { return static_cast<BcmBcsmId>(reinterpret_cast<uintptr_t>(p)); }

// Null when the frame has no instance; sAnswer falls back to this entity only when its caller
// passed none.
SipEntity* sEntity() { return BcmMain::sInstance != nullptr ? BcmMain::sInstance->mSipEntity : nullptr; }

// Answers a request of server transaction trsId with a final status; a
// failure is logged only.
void sAnswer(SipEntity* pEntity, SipTrsId trsId, xui16 code) {
  if (bcmSndSipFinalRsp(pEntity != nullptr ? pEntity : sEntity(), trsId, code, nullptr) != uTrue)
    TORQ_LOG(L_MIN, kSrc, "FAIL bcmSndSipFinalRsp(trsId:0x%lx)", sUL(trsId));
}

// The refusal of a request: answered with code, then ended.
void sRefuse(SipEntity* pEntity, SipTrsId trsId, xui16 code) {
  // The final response is sent while the transaction still exists; ending it first would leave
  // nothing to answer on.
  sAnswer(pEntity, trsId, code);
  torqTermTrs(trsId);
}

// Runs an event on the engine of the context's type.
void sRun(void* ctx, BcmBcsmId ctxId, BcmEvtId evt, BcmEvtInfo_* info) {
  const B_bcsmType type = bcmUtilGetBcsmType(ctxId);
  // The type indexes mBcsm only when it is below BCSM_TYPE_max; any other type, a missing frame or
  // an empty slot drops the event after one log line.
  BcmBcsm* engine = BcmMain::sInstance != nullptr && type < BCSM_TYPE_max ? BcmMain::sInstance->mBcsm[type] : nullptr;
  if (engine == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) no state machine of %s", sUL(ctxId), STR_B_bcsmType(type));
    return;
  }
  // The PIC handlers run only when the engine accepted the event; a refused event is dropped
  // without a log line here.
  if (engine->mSetEvent(ctx, evt, info)) engine->mProcPic();
}

// The Request-URI host of a NOTIFY is this node (exact text; an empty own
// value never matches).
bool sIsOwnHost(const char* host) {
  const BcmMain* m = BcmMain::sInstance;
  // An empty Request-URI host is never this node, so the comparison never runs on it.
  if (m == nullptr || host[0] == '\0') return false;
  return strcmp(host, m->mMyIP) == 0 || strcmp(host, m->mMyDomain) == 0;
}

// A new request's context: steps from allocation to the recorded request.
// nullptr when a step failed; the transaction has then been answered and
// ended and nothing stays allocated.
BcmPTrCTX_* sNewCtx(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, SipTpInfo* tpInfo, SipMethod method,
                    char* pEncMsg, xui32 encMsgLen) {
  const Boolean isReg = method == sipMethod_REGISTER ? uTrue : uFalse;
  // Only a REGISTER is checked against its packet source, and it is refused before anything is
  // allocated, so no context needs freeing.
  if (isReg && torqUtilIsDiffContactNRmtAddr(msgId, tpInfo)) {
    char host[128];
    TORQ_LOG(L_MIN, kSrc, "INVALID ACCESS(remote addr:%s)", STR_SipAddress(&tpInfo->mRemoteAddr, host, sizeof(host)));
    sRefuse(pEntity, trsId, 400);
    return nullptr;
  }
  BcmPTrCTX_* ctx = nullptr;
  // The context is taken in the packet's cluster and the frame's instance; isReg selects the
  // registration context type.
  if (!torqAllocTrCtx(tpInfo->mClusterId, BcmMain::sInstance->mInstID, &ctx, isReg)) {
    TORQ_LOG(L_MIN, kSrc, "FAIL torqAllocTrCtx");
    sRefuse(pEntity, trsId, 500);
    return nullptr;
  }
  const BcmBcsmId id = ctx->mBcsm.mCtxId;
  // From here on every failure frees the context before refusing, so the refusal never leaves a
  // context behind.
  SipRtn rtn = sipTrsSetTrUserPtr(pEntity, trsId, sIdPtr(id));
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL sipTrsSetTrUserPtr(trsId:0x%lx) rtn(%s)", sUL(id), sUL(trsId),
             STR_SipRtn(rtn));
    torqFreeTrCtx(ctx);
    sRefuse(pEntity, trsId, 500);
    return nullptr;
  }
  Boolean isTerm = uFalse;
  if (!torqUtilCheckMsgDir(method, msgId, &isTerm)) {
    TORQ_LOG(L_MIN, kSrc, "FAIL torqUtilCheckMsgDir");
    torqFreeTrCtx(ctx);
    sRefuse(pEntity, trsId, 500);
    return nullptr;
  }
  // The direction decides both the side recorded in the context and the PIC it starts in:
  // terminating starts in T_Null, originating in O_Null.
  const B_bcsmDir dir = isTerm ? BCSM_DIR_terminate : BCSM_DIR_originate;
  // A From or To that does not decode (a display name with a bare CR or
  // LF included) fails here: such a request is refused, never relayed.
  if (!torqInitTrCtx(ctx, dir, isTerm ? BCSM_PIC_T_Null : BCSM_PIC_O_Null, msgId, tpInfo)) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL torqInitTrCtx", sUL(id));
    torqFreeTrCtx(ctx);
    sRefuse(pEntity, trsId, 500);
    return nullptr;
  }
  // Tracing is set up only when the raw text came with the message; mIsTrc is set only when set-up
  // reports success.
  if (pEncMsg != nullptr &&
      torqTrcSetup("torqTrsRcvHdlr", dir, ctx->mCallingURI, ctx->mCalledURI, trsId, tpInfo, pEncMsg, encMsgLen,
                   &ctx->mTrcJobs))
    ctx->mFlags.mIsTrc = 1;
  // The received server transaction becomes the term leg; the orig leg stays empty until the
  // request is forwarded.
  ctx->mLegId[LEG_TYPE_term] = trsId;
  ctx->mSipMethod = method;
  SipMsgId copy = 0;
  // The context keeps its own copy in mSipMsgId, which the Null PICs read and torqTrClear deletes.
  rtn = sipMsgCopy(msgId, &copy);
  if (rtn != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL sipMsgCopy(msgId:0x%lx) rtn(%s)", sUL(id), sUL(msgId),
             STR_SipRtn(rtn));
    torqFreeTrCtx(ctx);
    sRefuse(pEntity, trsId, 500);
    return nullptr;
  }
  ctx->mSipMsgId = copy;
  BcmSldExtInfo ext;
  // Zeroed first, so fields the frame leaves unset read as no wildcard match and an empty VDN.
  memset(&ext, 0, sizeof(ext));
  BcmMain::sInstance->mGetSldExtInfo(&ext);
  if (ext.mIsWCardMatched == uTrue && ext.mVDN[0] != '\0') {
    // The VDN is cut to fit mVDN and stays terminated.
    snprintf(ctx->mVDN, sizeof(ctx->mVDN), "%.*s", static_cast<int>(sizeof(ctx->mVDN) - 1), ext.mVDN);
    TORQ_LOG(L_INFO, kSrc, "trCtxId:0x%lx) A NEW TRANSACTION RECEIVED FROM TRUNK(VDN:%s)", sUL(id), ctx->mVDN);
  }
  return ctx;
}

}  // namespace

// Only the message decides; the entity, transaction and transport arguments are ignored.
SipUserType torqSipUserSelectFn(SipEntity* /*pEntity*/, SipTrsId /*trsId*/, SipTpInfo /*tpInfo*/, SipMsgId msgId) {
  TorqFnLog fl(kSrc, "torqSipUserSelectFn");
  if (msgId == 0) {
    TORQ_LOG(L_MIN, kSrc, "FAIL invalild msgId");
    return sipUserType_None;
  }
  SipMethod method = static_cast<SipMethod>(0);
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  if (sipMsgGetType(msgId, &method, &cls, &code) != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetType(msgId:0x%lx)", sUL(msgId));
    return sipUserType_None;
  }
  // Any nonzero status code marks a response.
  if (code != 0) {
    TORQ_LOG(L_MIN, kSrc, "SIP-FS disoperated!!! --> a user-plugin can handle only SIP request message");
    return sipUserType_None;
  }
  switch (method) {
    case sipMethod_INVITE:
    case sipMethod_ACK:
    case sipMethod_BYE:
    case sipMethod_CANCEL:
    case sipMethod_PRACK:
    case sipMethod_REFER:
    case sipMethod_INFO:
    case sipMethod_UPDATE: return sipUserType_Dialog;
    case sipMethod_NOTIFY: break;
    default: return sipUserType_App;  // REGISTER, OPTIONS, SUBSCRIBE, ..., and unknown values
  }
  static const char kTelEvt[] = "telephone-event";
  SipMsgHdrValue evt = {nullptr, 0};
  // Only the first Event value is read, and its length must match exactly: "telephone-event;id=1"
  // is longer and falls through to the host test.
  if (sipMsgGetHdrValue(msgId, "Event", &evt, 0) == sipRtn_OK && evt.mValue != nullptr &&
      evt.mLength == sizeof(kTelEvt) - 1 && memcmp(evt.mValue, kTelEvt, evt.mLength) == 0)
    return sipUserType_Dialog;
  SipStartLineValue line;
  memset(&line, 0, sizeof(line));
  // A start line that is not of choice 1 (a request) counts as unreadable.
  if (sipMsgGetValue(msgId, sipMsgPDU_StartLine, &line, sizeof(line), 0) != sipRtn_OK || line.choice != 1) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetValue(msgId:0x%lx) or no", sUL(msgId));
    return sipUserType_None;
  }
  return sIsOwnHost(line.u.mRequest.mUri.mAddress.mHost.mValue) ? sipUserType_Dialog : sipUserType_App;
}

void torqTrsRcvHdlr(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char* pEncMsg,
                    xui32 encMsgLen, void* /*pUserPtr*/) {
  TorqFnLog fl(kSrc, "torqTrsRcvHdlr");
  // A zero transaction or message id, or no frame, returns without ending the transaction.
  if (trsId == 0) {
    TORQ_LOG(L_MIN, kSrc, "SipTrsId is invalid");
    return;
  }
  if (msgId == 0) {
    TORQ_LOG(L_MIN, kSrc, "SipMsgId is invalid");
    return;
  }
  if (BcmMain::sInstance == nullptr) return;
  SipMethod method = static_cast<SipMethod>(0);
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  if (sipMsgGetType(msgId, &method, &cls, &code) != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgGetType(msgId:0x%lx)", sUL(msgId));
    // An unreadable message is not answered; the transaction is only ended.
    torqTermTrs(trsId);
    return;
  }
  // The addresses are formatted only when INFO lines for APP would be written.
  if ((g_logLev & L_INFO) && (g_procMask & APP)) {
    char rmt[128];
    char loc[128];
    TORQ_LOG(L_INFO, kSrc, "[SIP TRS MESSAGE] %s/%s/%d received (%s --> %s) cluster(%u)", STR_SipMethod(method, uTrue),
             STR_SipRspCls(cls), code, STR_SipAddress(&tpInfo.mRemoteAddr, rmt, sizeof(rmt)),
             STR_SipAddress(&tpInfo.mLocalAddr, loc, sizeof(loc)), static_cast<xui32>(tpInfo.mClusterId));
  }
  // A message without a response class is a request.
  const bool isReq = cls == sipRspCls_none;
  void* user = nullptr;
  if (sipTrsGetTrUserPtr(pEntity, trsId, &user) != sipRtn_OK) {
    if (isReq) {
      TORQ_LOG(L_MIN, kSrc, "FAIL sipTrsGetTrUserPtr(trsId:0x%lx)", sUL(trsId));
      // Only a request gets the 500; a response has nothing to answer.
      sAnswer(pEntity, trsId, 500);
    }
    torqTermTrs(trsId);
    return;
  }
  const BcmBcsmId userId = sPtrId(user);
  BcmPTrCTX_* ctx = nullptr;
  BcmEvtId evt = bcmTrEvtId_RecvReq;
  if (userId == 0) {
    if (!isReq) {
      TORQ_LOG(L_MIN, kSrc, "NO userPtr of transaction(trsId:0x%lx)", sUL(trsId));
      torqTermTrs(trsId);
      return;
    }
    ctx = sNewCtx(pEntity, trsId, msgId, &tpInfo, method, pEncMsg, encMsgLen);
    // sNewCtx has already answered and ended the transaction on failure.
    if (ctx == nullptr) return;
  } else {
    if (isReq) {
      TORQ_LOG(L_MIN, kSrc, "invalid SIP request(trsId:0x%lx)", sUL(trsId));
      // A request on a transaction that already has a context is refused and ended; the existing
      // context gets no event.
      sRefuse(pEntity, trsId, 500);
      return;
    }
    switch (cls) {
      case sipRspCls_1xx:
        if (code == 100) return;  // the next hop took it: nothing for the machine
        evt = bcmTrEvtId_RecvProvRsp;
        break;
      case sipRspCls_2xx: evt = bcmTrEvtId_RecvSuccRsp; break;
      case sipRspCls_3xx:
      case sipRspCls_4xx:
      case sipRspCls_5xx:
      case sipRspCls_6xx: evt = bcmTrEvtId_RecvFailRsp; break;
      // An unknown response class is logged and dropped; the transaction is not ended.
      default:
        TORQ_LOG(L_MIN, kSrc, "invalid SIP message(trsId:0x%lx)", sUL(trsId));
        return;
    }
    // A context that is gone leaves the transaction to the stack; only a line is logged.
    if (!torqFindTrCtx(userId, &ctx)) {
      TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL torqFindTrCtx", sUL(userId));
      return;
    }
  }
  const BcmBcsmId id = ctx->mBcsm.mCtxId;
  TORQ_LOG(L_DEB0, kSrc, "trCtxId:0x%lx) SIP event(%s) occurred. (trsId:0x%lx msgId:0x%lx)", sUL(id),
           STR_BcmEvtId(evt), sUL(trsId), sUL(msgId));
  BcmEvtInfo_ info;
  // Zeroed so fields left unset read as 0; mTpInfo points at this callback's by-value parameter
  // and is valid only until sRun returns.
  memset(&info, 0, sizeof(info));
  info.mChosen = bcmEvtInfo_SipTr_Chosen;
  info.u.mSipTr.mTrsId = trsId;
  info.u.mSipTr.mMsgId = msgId;
  info.u.mSipTr.mTpInfo = &tpInfo;
  info.u.mSipTr.mMethod = method;
  info.u.mSipTr.mRspCode = code;
  info.u.mSipTr.mRspCls = cls;
  sRun(ctx, id, evt, &info);
}

void torqTrsEvtHdlr(SipEntity* pEntity, SipTrsId trsId, SipTpInfo tpInfo, SipTrsEvent trsEvent,
                    SipTrsState trsState, void* /*pUserPtr*/) {
  TorqFnLog fl(kSrc, "torqTrsEvtHdlr");
  if (trsId == 0) {
    TORQ_LOG(L_MIN, kSrc, "SipTrsId is invalid");
    return;
  }
  TORQ_LOG(L_INFO, kSrc, "[SIP TRS EVENT] event(%s) state(%s) trsId(0x%lx) tp(%s)", STR_SipTrsEvent(trsEvent),
           STR_SipTrsState(trsState), sUL(trsId), STR_SipTpInfo(&tpInfo));
  void* user = nullptr;
  // An unreadable or null user pointer means no context owns the transaction, so it is ended.
  if (sipTrsGetTrUserPtr(pEntity, trsId, &user) != sipRtn_OK || user == nullptr) {
    torqTermTrs(trsId);
    return;
  }
  const BcmBcsmId userId = sPtrId(user);
  BcmPTrCTX_* ctx = nullptr;
  if (!torqFindTrCtx(userId, &ctx)) {
    TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL torqFindTrCtx", sUL(userId));
    torqTermTrs(trsId);
    return;
  }
  const BcmEvtId evt = bcmEvtMake(TR_EVT, static_cast<xui32>(trsEvent));
  const BcmBcsmId id = ctx->mBcsm.mCtxId;
  TORQ_LOG(L_DEB0, kSrc, "trCtxId:0x%lx) SIP TRS event(%s) occurred. (trsId:0x%lx)", sUL(id), STR_BcmEvtId(evt),
           sUL(trsId));
  BcmEvtInfo_ info;
  // Unlike a received message, only the transaction and transport are set; message id, method and
  // response fields stay 0.
  memset(&info, 0, sizeof(info));
  info.mChosen = bcmEvtInfo_SipTr_Chosen;
  info.u.mSipTr.mTrsId = trsId;
  info.u.mSipTr.mTpInfo = &tpInfo;
  sRun(ctx, id, evt, &info);
}

void torqTermTrs(SipTrsId trsId) {
  TorqFnLog fl(kSrc, "torqTermTrs");
  if (trsId == 0) {
    TORQ_LOG(L_MIN, kSrc, "SipTrsId is invalid");
    return;
  }
  SipEntity* e = sEntity();
  // A successful unforced end returns at once; the forced attempt runs only after a refusal, and
  // only its failure is logged.
  if (sipTermTrs(e, trsId, uFalse) == sipRtn_OK) return;
  const SipRtn rtn = sipTermTrs(e, trsId, uTrue);
  if (rtn != sipRtn_OK) TORQ_LOG(L_MIN, kSrc, "FAIL sipTermTrs(trsId:0x%lx) rtn(%s)", sUL(trsId), STR_SipRtn(rtn));
}

void torqTrsTermLeg(BcmPTrCTX_* pTrCtx, B_legType legType) {
  TorqFnLog fl(kSrc, "torqTrsTermLeg");
  if (pTrCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pTrCtx");
    return;
  }
  if (legType != LEG_TYPE_term && legType != LEG_TYPE_orig) return;
  if (pTrCtx->mLegId[legType] != 0) torqTermTrs(pTrCtx->mLegId[legType]);
  // The entry is cleared even when it was already 0 or the end failed, so later lookups by that id
  // no longer find the leg.
  pTrCtx->mLegId[legType] = 0;
}

B_legType torqTrGetLegType(BcmPTrCTX_* pTrCtx, SipTrsId trsId) {
  if (pTrCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pTrCtx");
    return LEG_TYPE_max;
  }
  // The term leg is tested first; with an empty term leg, trsId 0 matches it and gives
  // LEG_TYPE_term.
  if (pTrCtx->mLegId[LEG_TYPE_term] == trsId) return LEG_TYPE_term;
  if (pTrCtx->mLegId[LEG_TYPE_orig] == trsId) return LEG_TYPE_orig;
  return LEG_TYPE_max;
}

B_legType torqTrGetOppLegType(BcmPTrCTX_* pTrCtx, SipTrsId trsId) {
  if (pTrCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pTrCtx");
    return LEG_TYPE_max;
  }
  // Any trsId that is not the term leg, an unknown one included, gives LEG_TYPE_term.
  return pTrCtx->mLegId[LEG_TYPE_term] == trsId ? LEG_TYPE_orig : LEG_TYPE_term;
}

SipTrsId torqTrGetOppTrsId(BcmPTrCTX_* pTrCtx, SipTrsId trsId) {
  if (pTrCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pTrCtx");
    return 0;
  }
  // The same rule as torqTrGetOppLegType: an unknown trsId returns the term leg's id.
  return pTrCtx->mLegId[pTrCtx->mLegId[LEG_TYPE_term] == trsId ? LEG_TYPE_orig : LEG_TYPE_term];
}

void torqTrClear(BcmPTrCTX_* pTrCtx) {
  TorqFnLog fl(kSrc, "torqTrClear");
  if (pTrCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pTrCtx");
    return;
  }
  if (pTrCtx->mSipMsgId != 0) {
    // The copy is deleted before the context is freed, since its id lives only in the context.
    const SipRtn rtn = sipMsgDelete(pTrCtx->mSipMsgId);
    if (rtn != sipRtn_OK)
      TORQ_LOG(L_MIN, kSrc, "trCtxId:0x%lx) FAIL sipMsgDelete(msgId:0x%lx) rtn(%s)", sUL(pTrCtx->mBcsm.mCtxId),
               sUL(pTrCtx->mSipMsgId), STR_SipRtn(rtn));
    pTrCtx->mSipMsgId = 0;
  }
  torqFreeTrCtx(pTrCtx);
}
