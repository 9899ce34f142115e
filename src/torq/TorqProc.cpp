// The P-CSCF process "TORQ": `torq -i <instance>`.
//
// main reads the command line, opens the log, has the framework build the
// process with the application's callback list (torqUserInit runs inside
// that construction), binds the four state machines to the application's
// point-in-call tables, starts the IPsec-manager client and runs the event
// loop. The callback list and the IPC handler table are defined here only:
// they name every application entry point, and only the process links them.
//
// Exit statuses: 0 after the loop ends or for the release label; 1 for the
// detail lines and the usage; -1 (255) when the framework or the IPsec
// client cannot start, or from inside torqUserInit; -2 (254) when a state
// machine cannot be built.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "BcmBcsm.h"
#include "BcmMain.h"
#include "BcmPcscfCTX.h"
#include "IpscApp.h"
#include "TorqAlgIf.h"
#include "TorqCallIf.h"
#include "TorqCtx.h"
#include "TorqHa.h"
#include "TorqIpscIf.h"
#include "TorqLog.h"
#include "TorqMain.h"
#include "TorqNrcIf.h"
#include "TorqPicTbl.h"
#include "TorqQmIf.h"
#include "TorqSubsIf.h"
#include "TorqTrIf.h"
#include "TorqTrc.h"
#include "TorqUtil.h"
#include "ULogCtl.h"

namespace {
const char kSrc[] = "TorqProc.cpp";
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

namespace {

struct BcsmStep {
  B_bcsmType mType;
  BcsmPicFunc* mTable;
  xui32 mSlots;
};

}  // namespace

int main(int argc, char** argv) {
  xi32 instId = 0;
  switch (torqParseCmdLine(argc, argv, &instId)) {
    case torqCmdAction_exit0:
      exit(0);
    case torqCmdAction_exit1:
      exit(1);
    case torqCmdAction_run:
      break;
  }

  uLogOpen(TORQ_BLOCK_NAME, instId, nullptr, nullptr);

  static char blkName[] = TORQ_BLOCK_NAME;
  g_TorqMain.mBCM = new (std::nothrow) BcmMain(blkName, static_cast<xui32>(instId), &g_BcmCBList);
  BcmMain* bcm = g_TorqMain.mBCM;
  if (bcm == nullptr || bcm->mIsValid != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "<%s> : new BcmMain(%s:%u) fail", "main", TORQ_BLOCK_NAME, static_cast<xui32>(instId));
    exit(-1);
  }

  const BcsmStep steps[] = {
      {BCSM_TYPE_tr, g_TrPicFunc, TORQ_TR_PIC_NUM},
      {BCSM_TYPE_reg, g_RegPicFunc, TORQ_REG_PIC_NUM},
      {BCSM_TYPE_call, g_CallPicFunc, TORQ_CALL_PIC_NUM},
      {BCSM_TYPE_subs, g_SubsPicFunc, TORQ_SUBS_PIC_NUM},
  };
  for (const BcsmStep& st : steps) {
    BcmBcsm* bcsm = new (std::nothrow) BcmBcsm();
    bcm->mBcsm[st.mType] = bcsm;
    if (bcsm == nullptr) {
      TORQ_LOG(L_MAJ, kSrc, "FAIL BcmBcsm()");
      exit(-2);
    }
    if (bcsm->mInit(st.mType, st.mTable, st.mSlots) != uTrue) {
      TORQ_LOG(L_MAJ, kSrc, "FAIL BcmBcsm->mInit()");
      exit(-2);
    }
  }

  if (ipscInit(bcm->mWorld, g_IpcEntity, torqIpscHandler, &g_TorqMain.mIpscEntity) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "<%s> : FAIL ipscInit() ", "main");
    exit(-1);
  }

  bcm->mRun();

  delete g_TorqMain.mBCM;
  g_TorqMain.mBCM = nullptr;
  delete g_TorqMain.mCtxMgr;
  g_TorqMain.mCtxMgr = nullptr;
  return 0;
}
