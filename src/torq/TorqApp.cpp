// The application's IPC rows, its callback list and the binding of its
// state machines (TorqApp.h).
#include "TorqApp.h"

#include <new>

#include "BcmBcsm.h"
#include "BcmPcscfCTX.h"
#include "TorqAlgIf.h"
#include "TorqCallIf.h"
#include "TorqCtx.h"
#include "TorqHa.h"
#include "TorqLog.h"
#include "TorqMain.h"
#include "TorqNrcIf.h"
#include "TorqPicTbl.h"
#include "TorqQmIf.h"
#include "TorqSubsIf.h"
#include "TorqTrIf.h"
#include "TorqTrc.h"
#include "TorqUtil.h"

namespace {
const char kSrc[] = "TorqProc.cpp";

// One setup row: the engine's slot in bcm->mBcsm, its point-in-call table, and the table's slot
// count handed to mInit.
struct BcsmStep {
  B_bcsmType mType;
  BcsmPicFunc* mTable;
  xui32 mSlots;
};

}  // namespace

// Messages the application handles; the framework adds its own rows.
IpcMsgHandler g_IpcMsgTable[] = {
    {"CSCF_rsRxAuth", CSCF_rsRxAuth, torqQmMsgHandler, nullptr},
    {"CSCF_rsRxSessionTermination", CSCF_rsRxSessionTermination, torqQmMsgHandler, nullptr},
    {"CSCF_rqRxAbortSession", CSCF_rqRxAbortSession, torqQmMsgHandler, nullptr},
    {"CSCF_rqRxReleaseSession", CSCF_rqRxReleaseSession, torqQmMsgHandler, nullptr},
    {"CSCF_rqRxGetSessionInfo", CSCF_rqRxGetSessionInfo, torqQmMsgHandler, nullptr},
    {"CSCF_nfHttpNotifyEvent", CSCF_nfHttpNotifyEvent, torqQmMsgHandler, nullptr},
    {"CSCF_rsHttpNotifyEvent", CSCF_rsHttpNotifyEvent, torqQmMsgHandler, nullptr},
    {"CSCF_nfHttpNotifyTerminate", CSCF_nfHttpNotifyTerminate, torqQmMsgHandler, nullptr},
    {"CSCF_rsHttpNotifyTerminate", CSCF_rsHttpNotifyTerminate, torqQmMsgHandler, nullptr},
    {"CSCF_rsSbiSessionTermination", CSCF_rsSbiSessionTermination, torqQmMsgHandler, nullptr},
    {"CSCF_nfRelCall", CSCF_nfRelCall, torqCallIpcMsgHdlr, nullptr},
    {"CSCF_rsMgco_CtrlTerm", CSCF_rsMgco_CtrlTerm, torqAlgRecvHdlr, nullptr},
    {"CSCF_rsMgco_SubTerm", CSCF_rsMgco_SubTerm, torqAlgRecvHdlr, nullptr},
    {"CSCF_rqMgco_Audit", CSCF_rqMgco_Audit, torqAlgRecvHdlr, nullptr},
    {"CSCF_rqMgco_AuditCapa", CSCF_rqMgco_AuditCapa, torqAlgRecvHdlr, nullptr},
    {"CSCF_rqMgco_Notify", CSCF_rqMgco_Notify, torqAlgRecvHdlr, nullptr},
    {"MA_rqRegElem", MA_rqRegElem, RcvIpcTRCB, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

// The initializer is positional, so each entry must stay at the place of its BcmCBList field, as
// the trailing comments name them. nullptr fills the callbacks the application does not give.
BcmCBList g_BcmCBList = {
    g_IpcMsgTable,        // mIpcMsgHandler
    torqHaAct2Sby,        // mHaAct2SbyFn
    torqHaSby2Act,        // mHaSby2ActFn
    torqSipUserSelectFn,  // mSelectFn
    torqTrsRcvHdlr,       // mTrsRecvHandler
    torqTrsEvtHdlr,       // mTrsEventFn
    torqTrsTrcHdlr,       // mTrsTraceFn
    torqUnusalTrcHdlr,    // mUnusalTraceFn
    nullptr,              // mRegEvtRecvFn
    nullptr,              // mRegTraceFn
    torqCallEvtRcvHdlr,   // mCallEvtRecvFn
    torqCallTrcHdlr,      // mCallTraceFn
    torqSubsEvtRcvHdlr,   // mSubsEvtRecvFn
    torqSubsTrcHdlr,      // mSubsTraceFn
    torqUserInit,         // mUserInitFn
    torqNrcRecvHdlr,      // mNrcRecvFn
    torqInitShadowFn,     // mInitShadowFn
    nullptr,              // mRegCtxRemoveFn
};

Boolean torqInitBcsm(BcmMain* bcm) {
  // The order of these rows is the order the engines are made and bound in; a failure stops before
  // the later rows.
  const BcsmStep steps[] = {
      {BCSM_TYPE_tr, g_TrPicFunc, TORQ_TR_PIC_NUM},
      {BCSM_TYPE_reg, g_RegPicFunc, TORQ_REG_PIC_NUM},
      {BCSM_TYPE_call, g_CallPicFunc, TORQ_CALL_PIC_NUM},
      {BCSM_TYPE_subs, g_SubsPicFunc, TORQ_SUBS_PIC_NUM},
  };
  for (const BcsmStep& st : steps) {
    BcmBcsm* bcsm = new (std::nothrow) BcmBcsm();
    // The pointer is stored before the check, so a failed allocation leaves nullptr in that slot.
    // Engines made by earlier rows stay in bcm->mBcsm.
    bcm->mBcsm[st.mType] = bcsm;
    if (bcsm == nullptr) {
      TORQ_LOG(L_MAJ, kSrc, "FAIL BcmBcsm()");
      return uFalse;
    }
    // An engine that fails mInit stays in its slot, and no later engine is made.
    if (bcsm->mInit(st.mType, st.mTable, st.mSlots) != uTrue) {
      TORQ_LOG(L_MAJ, kSrc, "FAIL BcmBcsm->mInit()");
      return uFalse;
    }
  }
  // uTrue is reached only after all four engines were made and bound.
  return uTrue;
}
