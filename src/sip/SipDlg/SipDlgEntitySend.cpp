// The send path of the dialog layer, and the refusal of received messages
// with its automatic answers:
//
//   answer  sent when
//   501     the usage of the request (by method and Event) is not
//           registered, also after a REFER or NOTIFY was resolved against
//           its dialog
//   403     an INVITE's credentials name a dialog of another Call-ID or
//           remote tag
//   481     no dialog matches (or none can be created or forked)
//   500     the dialog was found but the usage did not bind it, the state
//           update refused the request, or its context is missing
// None is sent for an ACK or a response. The request's transaction is ended
// in every case; a refused response's transaction only when no dialog
// holds its record any more, since a response refused for one early dialog
// (a sixth fork, an unbound copy) must not end the INVITE the others share.
#include <cstring>

#include "SipApi.h"
#include "SipDlgDataMgr.h"
#include "SipDlgEntity.h"
#include "SipDlgMsg.h"
#include "SipDlgUtil.h"
#include "SipMsgFactory.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipDlgEntity";

}  // namespace

SipRtn SipDlgEntity::mProcSendMsg(SipDlgId dlgId, SipMsgId msgId) {
  static const char* const fn = "SipDlgEntity::mProcSendMsg";
  if (mIsValid != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> SipDlgEntity is not allocated", fn);
    return sipRtn_NotAlloc;
  }
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  SipDlgCTX* row = nullptr;
  SipRtn rtn = mgr != nullptr ? mgr->mFindDlg(dlgId, &row) : sipRtn_NotInit;
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : find dialog(%lu) context fail. err(%u:%s)", fn, static_cast<unsigned long>(dlgId), rtn,
                STR_SipRtn(rtn));
    return rtn;
  }
  SipDlgTCtx* tctx = nullptr;
  if (mgr->mFindTCTX(row, &tctx) != sipRtn_OK || tctx == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : invalid dialog context", fn);
    return sipRtn_InternalErr;
  }
  SipDlgEvt ev;
  memset(&ev, 0, sizeof(ev));
  rtn = sipDlgMakeEvent(&ev, msgId, uTrue, 0, &tctx->mTpInfo, nullptr, 0);
  if (rtn != sipRtn_OK) return rtn;
  if (ev.mUsage == sipDlgUsage_None) mUpdateForREFER(&ev, row);
  rtn = row->mUpdateDlgCtx(&ev, uTrue);
  if (rtn != sipRtn_OK) return rtn;
  return tctx->mHandleForSend(&ev);
}

void SipDlgEntity::mHandleErr(SipDlgEvt* pEVT, SipDlgId dlgId, xui16 respCode, SipDlgId forkCopyId) {
  static const char* const fn = "SipDlgEntity::mHandleErr";
  SipTraceInfo none;
  memset(&none, 0, sizeof(none));
  sipDlgUnusualTrace(mSipEntity, none, pEVT);
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  const bool isReq = pEVT->mMsgType == sipMsgType_Request;
  const SipTrsId trsId = pEVT->mTrsId;

  if (!isReq && forkCopyId != 0 && mgr != nullptr) {
    // Nothing else would ever free a copy no usage took.
    SipDlgCTX* copy = nullptr;
    if (mgr->mFindDlg(forkCopyId, &copy) == sipRtn_OK && copy->mCallBind != uTrue && copy->mSubsBind != uTrue) {
      SIP_DLG_MIN(kSrc, "<%s> : delete unbound fork dialog(%lu)", fn, static_cast<unsigned long>(forkCopyId));
      (void)mgr->mDeleteDlg(forkCopyId);
    }
  }
  if (trsId != 0) {
    bool end = true;
    if (isReq) {
      if (pEVT->mMethod != sipMethod_ACK) (void)mSendResp(respCode, trsId);
    } else {
      void* ptr = nullptr;
      (void)sipTrsGetTrUserPtr(mSipEntity, trsId, &ptr);
      const SipDlgTrs* trs = static_cast<const SipDlgTrs*>(ptr);
      if (trs != nullptr && trs->mTrsId == trsId && trs->mGetDlgNum() > 0) {
        end = false;
        SIP_DLG_MIN(kSrc, "<%s> : trs(%lu) kept for its %u dialog(s). response(%u) dropped", fn,
                    static_cast<unsigned long>(trsId), trs->mGetDlgNum(), pEVT->mRspCode);
      }
    }
    if (end) {
      SIP_DLG_MIN(kSrc, "<%s> : sipTermTrs(%lu)", fn, static_cast<unsigned long>(trsId));
      (void)sipTermTrs(mSipEntity, trsId, uTrue);
    }
  }
  const SipMethod m = pEVT->mMethod;
  if (isReq && (m == sipMethod_INVITE || m == sipMethod_SUBSCRIBE || m == sipMethod_REFER) &&
      pEVT->mDlgKey.mLocalTag[0] == '\0' && dlgId != 0 && mgr != nullptr)
    (void)mgr->mDeleteDlg(dlgId);
}

SipRtn SipDlgEntity::mSendResp(xui16 respCode, SipTrsId trsId) {
  static const char* const fn = "SipDlgEntity::mSendResp";
  SipMsgId rsp = 0;
  SipRtn rtn = sipTrsMakeResponse(mSipEntity, respCode, trsId, &rsp, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : make response(%u) by trsId(%lu) fail. err(%u:%s)", fn, respCode,
                static_cast<unsigned long>(trsId), rtn, STR_SipRtn(rtn));
    return rtn;
  }
  rtn = sipTrsSend(mSipEntity, trsId, rsp, nullptr, nullptr, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : send msg(%lu) fail. err(%u:%s)", fn, static_cast<unsigned long>(rsp), rtn,
                STR_SipRtn(rtn));
    sipMsgDelete(rsp);
    return rtn;
  }
  sipDlgMsgDropKept(rsp);
  SIP_DLG_DEB0(kSrc, "<%s> : response(%u) trsID(%lu) OK", fn, respCode, static_cast<unsigned long>(trsId));
  return sipRtn_OK;
}
