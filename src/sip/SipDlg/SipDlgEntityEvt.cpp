// Transaction events of dialog transactions: the dialog's record of the
// transaction ends and the transaction's usage is told.
//
//   event                     record                                usage callback
//   TimeOut, NoACK,           ended (forced) before the callback    called
//   TransportErr
//   ServerTimeOut             kept during the callback, then ended  called
//                             (forced) when still there
//   ProvRetransTimeOut        kept during the callback, then ended  called
//                             (forced) when still there and no
//                             final response went out on it
//
// The INVITE whose reliable provisional response was never acknowledged
// must still get its final response (the usage rejects it from the
// callback, RFC 3262): its transaction stays for that answer, and for the
// ACK and retransmissions that follow it.
//
// The dialog itself and its usage bindings are never ended here: what a
// failed transaction means for them is the usage's decision.
#include <cstring>

#include "SipApi.h"
#include "SipDlgDataMgr.h"
#include "SipDlgEntity.h"
#include "SipDlgTrs.h"
#include "SipDlgUtil.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipDlgEntity";

}  // namespace

void sipTrsEventFn(SipEntity*, SipTrsId trsId, SipTpInfo tpInfo, SipTrsEvent event, SipTrsState state,
                   void* userPtr) {
  SIP_DLG_DEB0(kSrc, "[EVENT] : trsID(%lu) event(%s) state(%s) tp(%s)", static_cast<unsigned long>(trsId),
               STR_SipTrsEvent(event), STR_SipTrsState(state), STR_SipTpInfo(&tpInfo));
  SipDlgEntity* e = static_cast<SipDlgEntity*>(userPtr);
  if (e == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", "sipTrsEventFn", "userPtr");
    return;
  }
  e->mProcTrsEvent(trsId, event, state, tpInfo);
}

void SipDlgEntity::mProcTrsEvent(SipTrsId trsId, SipTrsEvent event, SipTrsState state, SipTpInfo tpInfo) {
  static const char* const fn = "SipDlgEntity::mProcTrsEvent";
  (void)tpInfo;
  if (mIsValid != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> SipDlgEntity is not allocated", fn);
    return;
  }
  SIP_DLG_INFO(kSrc, "<%s> : trsID(%lu) event(%s) state(%s) ", fn, static_cast<unsigned long>(trsId),
               STR_SipTrsEvent(event), STR_SipTrsState(state));
  auto termInStack = [&]() {
    SIP_DLG_MIN(kSrc, "<%s> : sipTermTrs(%lu)", fn, static_cast<unsigned long>(trsId));
    (void)sipTermTrs(mSipEntity, trsId, uTrue);
  };
  void* ptr = nullptr;
  (void)sipTrsGetTrUserPtr(mSipEntity, trsId, &ptr);
  SipDlgTrs* trs = static_cast<SipDlgTrs*>(ptr);
  // A released record (or its row taken by another transaction since)
  // belongs to no dialog of this transaction.
  if (trs == nullptr || trs->mTrsId != trsId || trs->mGetDlgId(0) == 0) {
    termInStack();
    return;
  }
  const SipDlgId dlgId = trs->mGetDlgId(0);
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  SipDlgCTX* row = nullptr;
  SipRtn rtn = mgr != nullptr ? mgr->mFindDlg(dlgId, &row) : sipRtn_NotAlloc;
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : find dialog(%lu) context fail. err(%u:%s)", fn, static_cast<unsigned long>(dlgId), rtn,
                STR_SipRtn(rtn));
    return;
  }
  SipDlgTCtx* tctx = nullptr;
  rtn = mgr->mFindTCTX(row, &tctx);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : find transaction context(%u) fail. err(%u:%s)", fn, row->mTDlgId, rtn, STR_SipRtn(rtn));
    return;
  }
  const SipDlgUsage usage = trs->mUsage;
  const SipMethod method = trs->mMethod;
  const xui32 cseq = trs->mCSeq;
  const bool keep = event == sipTrsEventServerTimeOut || event == sipTrsEventProvRetransTimeOut;
  if (!keep) tctx->mTermTrs(trs, uTrue);

  if (usage >= sipDlgUsage_Max || mUsage[usage].mIsUsed != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> : %s event(%s). but no callback", fn, STR_SipDlgUsage(usage), STR_SipTrsEvent(event));
    // The record kept for a server time-out goes with its transaction: a
    // record naming a deleted transaction could later end another one that
    // got its id.
    if (keep) tctx->mTermTrs(trs, uTrue);
    termInStack();
    return;
  }
  void* usageInfo = nullptr;
  sipDlgGetUsageInfo(row, usage, nullptr, &usageInfo);
  SipDlgTrsEvent trsEvent;
  trsEvent.mEvent = event;
  trsEvent.mMethod = method;
  trsEvent.mCSeq = cseq;
  SIP_DLG_INFO(kSrc, "<%s> : Callback to %s Dialog(%lu) event(%s) %s usageInfo(%p)", fn, STR_SipDlgUsage(usage),
               static_cast<unsigned long>(dlgId), STR_SipTrsEvent(event), STR_SipMethod(method, uTrue), usageInfo);
  if (mUsage[usage].mTrsEventFn != nullptr) mUsage[usage].mTrsEventFn(mSipEntity, dlgId, trsEvent, usageInfo);
  if (!keep) return;

  // The callback may have ended the dialog, its context or the record.
  if (mgr->mFindDlg(dlgId, &row) != sipRtn_OK) {
    SIP_DLG_DEB0(kSrc, "<%s> : find dialog(%lu) context fail.", fn, static_cast<unsigned long>(dlgId));
    return;
  }
  if (mgr->mFindTCTX(row, &tctx) != sipRtn_OK) {
    SIP_DLG_DEB0(kSrc, "<%s> : find transaction context(%u) fail.", fn, row->mTDlgId);
    return;
  }
  if (row == nullptr || tctx == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : invalid dialog context.", fn);
    return;
  }
  SipDlgTrs* left = tctx->mFindTrs(method, cseq, uFalse);
  if (left == nullptr) return;
  const bool answered = left->mRspCls != sipRspCls_none && left->mRspCls != sipRspCls_1xx;
  if (event == sipTrsEventProvRetransTimeOut && answered) return;
  tctx->mTermTrs(left, uTrue);
}
