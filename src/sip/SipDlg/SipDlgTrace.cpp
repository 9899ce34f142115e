// Message trace of dialog transactions: what the transaction layer sends,
// resends or absorbs in a transaction of the Dialog user reaches the trace
// callback of its usage; what no usage can take goes to the stack's
// unusual-message trace. A first reception is traced by the receive path.
//
// A dialog transaction's trace pointer names its record while the record
// lives (then it equals the user pointer) and, once the record was let go,
// the context that let it go (the user pointer still names the released
// record, whose fields but mTrsId stay until its row is taken again). The
// two cases are told apart by comparing the pointers.
#include <cstring>

#include "SipApi.h"
#include "SipDlgDataMgr.h"
#include "SipDlgEntity.h"
#include "SipDlgUtil.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipDlgEntity";

}  // namespace

void sipDlgTraceFn(SipEntity*, SipTrsId trsId, SipTraceInfo trcInfo, SipMsgId msgId) {
  SIP_DLG_DEB0(kSrc, "[TRACE] : trsID(%lu)", static_cast<unsigned long>(trsId));
  SipDlgEntity::sGetInstance()->mProcTrcMsg(trsId, trcInfo, msgId);
}

void SipDlgEntity::mProcTrcMsg(SipTrsId trsId, SipTraceInfo trcInfo, SipMsgId msgId) {
  static const char* const fn = "SipDlgEntity::mProcTrcMsg";
  if (trcInfo.mEncMsg == nullptr || trcInfo.mEncMsgLen == 0) {
    SIP_DLG_MIN(kSrc, "<%s> : invalid trace info.", fn);
    return;
  }
  if (trcInfo.mIsSend != uTrue && trcInfo.mIsRetrans != uTrue) return;
  auto unusual = [&]() { sipDlgUnusualTrace(mSipEntity, trcInfo, nullptr); };
  void* userPtr = nullptr;
  if (sipTrsGetTrUserPtr(mSipEntity, trsId, &userPtr) != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s>: get trans user pointer fail. trsId(%lu)", fn, static_cast<unsigned long>(trsId));
    unusual();
    return;
  }
  SipDlgId dlgId = 0;
  if (userPtr == trcInfo.mUserPtr) {
    if (userPtr == nullptr) {
      SIP_DLG_INFO(kSrc, "<%s> : no user information. trsID(%lu)", fn, static_cast<unsigned long>(trsId));
      unusual();
      return;
    }
    dlgId = static_cast<const SipDlgTrs*>(userPtr)->mGetDlgId(0);
  } else {
    if (trcInfo.mUserPtr == nullptr) {
      SIP_DLG_INFO(kSrc, "<%s> : no user information. trsID(%lu)", fn, static_cast<unsigned long>(trsId));
      unusual();
      return;
    }
    dlgId = static_cast<const SipDlgTCtx*>(trcInfo.mUserPtr)->mDlgId;
  }
  if (dlgId == 0) {
    SIP_DLG_DEB0(kSrc, "<%s> : invalid dlgId", fn);
    unusual();
    return;
  }
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  SipDlgCTX* row = nullptr;
  SipRtn rtn = mgr != nullptr ? mgr->mFindDlg(dlgId, &row) : sipRtn_NotInit;
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : find dialog(%lu) context fail. err(%u:%s)", fn, static_cast<unsigned long>(dlgId), rtn,
                STR_SipRtn(rtn));
    unusual();
    return;
  }
  if (row == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : invalid dialog context.", fn);
    unusual();
    return;
  }
  // The usage is the one of the record the transaction names.
  const SipDlgUsage usage = userPtr != nullptr ? static_cast<const SipDlgTrs*>(userPtr)->mUsage : sipDlgUsage_None;
  if (usage == sipDlgUsage_None || usage >= sipDlgUsage_Max || mUsage[usage].mIsUsed != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> : usage is '%s'  but no callback", fn, STR_SipDlgUsage(usage));
    unusual();
    return;
  }
  if (mUsage[usage].mTraceFn == nullptr) return;
  void* info = nullptr;
  sipDlgGetUsageInfo(row, usage, nullptr, &info);
  SIP_DLG_INFO(kSrc, "<%s> : Callback to %s Dialog(%lu) usageInfo(%p)", fn, STR_SipDlgUsage(usage),
               static_cast<unsigned long>(dlgId), info);
  mUsage[usage].mTraceFn(mSipEntity, dlgId, trcInfo, info, msgId);
}

void sipDlgUnusualTrace(SipEntity* pEntity, SipTraceInfo trcInfo, const SipDlgEvt* pEVT) {
  static const char* const fn = "sipDlgUnusualTrace";
  SipUnusualTraceFn traceFn = nullptr;
  SipRtn rtn = sipGetUnusualTraceFn(pEntity, &traceFn);
  if (rtn == sipRtn_NotExist) return;
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : get unusal trace fn fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
    return;
  }
  if (traceFn == nullptr) return;
  if (pEVT != nullptr) {
    trcInfo.mEncMsg = pEVT->mEncMsg;
    trcInfo.mEncMsgLen = pEVT->mEncMsgLen;
    trcInfo.mTpInfo = pEVT->mTpInfo;
    trcInfo.mIsSend = uFalse;
    trcInfo.mIsRetrans = uFalse;
  }
  trcInfo.mUserPtr = nullptr;
  SIP_DLG_INFO(kSrc, "<%s> : %s %s length(%u)\n%.*s", fn, trcInfo.mIsSend == uTrue ? "Send" : "Receive",
               trcInfo.mIsRetrans == uTrue ? "retransmit" : "", trcInfo.mEncMsgLen,
               trcInfo.mEncMsg != nullptr ? static_cast<int>(trcInfo.mEncMsgLen) : 0,
               trcInfo.mEncMsg != nullptr ? trcInfo.mEncMsg : "");
  traceFn(pEntity, trcInfo);
}
