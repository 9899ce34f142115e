// The receive path of the dialog layer (the step table is in
// SipDlgEntity.h): from the transaction layer's receive handler to the
// usage's callbacks, or to a refusal.
#include <cstring>

#include "SipApi.h"
#include "SipDlgDataMgr.h"
#include "SipDlgEntity.h"
#include "SipDlgUtil.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipDlgEntity";

}  // namespace

// Entry point the transaction layer calls with each received message; userPtr carries the
// SipDlgEntity. A null userPtr drops the message without ending its transaction.
void sipTrsRecvMsgFn(SipEntity*, SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char* encMsg, xui32 encMsgLen,
                     void* userPtr) {
  // When encMsg is null the length given to %.*s is 0, so the log prints an empty text rather than
  // reading through a null pointer.
  SIP_DLG_DEB0(kSrc, "[RECV] : trsID(%lu) msgId(%lu) tp(%s) msg(%u)\n%.*s", static_cast<unsigned long>(trsId),
               static_cast<unsigned long>(msgId), STR_SipTpInfo(&tpInfo), encMsgLen,
               encMsg != nullptr ? static_cast<int>(encMsgLen) : 0, encMsg != nullptr ? encMsg : "");
  SipDlgEntity* e = static_cast<SipDlgEntity*>(userPtr);
  if (e == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", "sipTrsRecvMsgFn", "userPtr");
    return;
  }
  e->mProcRecvMsg(trsId, msgId, tpInfo, encMsg, encMsgLen);
}

// Steps run in a fixed order: build the event, refuse an unregistered usage, find the dialog,
// resolve a REFER or NOTIFY usage, make sure the usage is bound, update the dialog state, run
// transaction handling, trace, then deliver. Every refusal goes through mHandleErr with its answer
// code, and forkCopy is passed once matching may have made a fork copy.
void SipDlgEntity::mProcRecvMsg(SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char* encMsg, xui32 encMsgLen) {
  static const char* const fn = "SipDlgEntity::mProcRecvMsg";
  if (mIsValid != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> SipDlgEntity is not allocated", fn);
    return;
  }
  SipDlgEvt ev;
  // Zeroed so that fields sipDlgMakeEvent leaves unset read as zero or empty, for example an empty
  // local tag.
  memset(&ev, 0, sizeof(ev));
  SipRtn rtn = sipDlgMakeEvent(&ev, msgId, uFalse, trsId, &tpInfo, encMsg, encMsgLen);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> make event() fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
    SIP_DLG_MIN(kSrc, "<%s> : sipTermTrs(%lu)", fn, static_cast<unsigned long>(trsId));
    // A trsId of 0 means there is no transaction to end.
    if (trsId != 0) (void)sipTermTrs(mSipEntity, trsId, uTrue);
    return;
  }
  auto registered = [this](SipDlgUsage u) { return u < sipDlgUsage_Max && mUsage[u].mIsUsed == uTrue; };
  // A usage of None means the method alone does not decide it; that case is resolved against the
  // dialog after matching.
  if (ev.mUsage != sipDlgUsage_None && !registered(ev.mUsage)) {
    SIP_DLG_MIN(kSrc, "<%s> : %s is not support", fn, STR_SipDlgUsage(ev.mUsage));
    mHandleErr(&ev, 0, 501);
    return;
  }

  const bool isReq = ev.mMsgType == sipMsgType_Request;
  SipDlgCTX* row = nullptr;
  SipDlgId forkCopy = 0;
  // An INVITE with credentials is first matched through its nonce. A Call-ID or remote-tag
  // mismatch is refused with 403, and any other failure falls back to the ordinary match.
  if (isReq && ev.mMethod == sipMethod_INVITE && SIP_DLG_HAVE_AUTH_HEADER(msgId) == uTrue) {
    rtn = mMatchDlgCtx4Auth(&ev, &row);
    if (rtn == sipRtn_AuthErr) {
      SIP_DLG_MIN(kSrc, "<%s>: invalid dialog context", fn);
      mHandleErr(&ev, 0, 403);
      return;
    }
    if (rtn != sipRtn_OK) row = nullptr;
  }
  if (row == nullptr) {
    rtn = mMatchDlgCtx(&ev, &row, &forkCopy);
    if (rtn != sipRtn_OK) {
      SIP_DLG_MIN(kSrc, "<%s>: invalid dialog context", fn);
      if (SIP_DLG_ON(L_MIN, SIP_DLG_ERR_MASK)) SIP_DLG_MIN(kSrc, "<%s>: event\n%s", fn, STR_SipDlgEvt(&ev, nullptr, 0));
      mHandleErr(&ev, 0, 481);
      return;
    }
    // A success that still leaves no row is refused with 500 instead of being dereferenced below.
    if (row == nullptr) {
      SIP_DLG_MIN(kSrc, "<%s>: invalid dialog context", fn);
      mHandleErr(&ev, 0, 500, forkCopy);
      return;
    }
  }
  // Callbacks below may delete the row and reuse it for another dialog:
  // from here on the dialog is named by its id.
  const SipDlgId dlgId = row->mDlgId;

  if (ev.mUsage == sipDlgUsage_None) {
    // For a REFER or NOTIFY the usage is chosen from the dialog's state or flags, and the result
    // must still be a registered usage.
    mUpdateForREFER(&ev, row);
    if (!registered(ev.mUsage)) {
      SIP_DLG_MIN(kSrc, "<%s> : %s is not support", fn, STR_SipDlgUsage(ev.mUsage));
      mHandleErr(&ev, dlgId, 501, forkCopy);
      return;
    }
  }
  // The usage may be told here that the dialog was created, and the row pointer is re-read by id
  // because that callback can move or delete it.
  if (mCheckUsage(&ev, &row) != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : usage check fail", fn);
    mHandleErr(&ev, dlgId, 500, forkCopy);
    return;
  }
  // Only sipRtn_BadState refuses the message; any other result of the update lets delivery go on.
  if (row->mUpdateDlgCtx(&ev, uFalse) == sipRtn_BadState) {
    SIP_DLG_MIN(kSrc, "<%s> : Context Update fail", fn);
    mHandleErr(&ev, dlgId, 500, forkCopy);
    return;
  }
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  SipDlgTCtx* tctx = nullptr;
  if (mgr->mFindTCTX(row, &tctx) != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : Find Transaction Context fail", fn);
    mHandleErr(&ev, dlgId, 500, forkCopy);
    return;
  }
  (void)tctx->mHandleForRecv(&ev);

  const SipDlgUsageInfo& u = mUsage[ev.mUsage];
  if (u.mTraceFn != nullptr) {
    void* info = nullptr;
    sipDlgGetUsageInfo(row, ev.mUsage, nullptr, &info);
    SipTraceInfo ti;
    memset(&ti, 0, sizeof(ti));
    ti.mEncMsg = encMsg;
    ti.mEncMsgLen = encMsgLen;
    ti.mTpInfo = ev.mTpInfo;
    ti.mIsSend = uFalse;
    ti.mIsRetrans = uFalse;
    ti.mUserPtr = nullptr;
    SIP_DLG_INFO(kSrc, "<%s> : Callback to %s Dialog(%lu) usageInfo(%p)", fn, STR_SipDlgUsage(ev.mUsage),
                 static_cast<unsigned long>(dlgId), info);
    // The trace callback runs before the message callback, and row is refreshed by the id lookup
    // that follows it.
    u.mTraceFn(mSipEntity, dlgId, ti, info, msgId);
    // The trace callback may have ended the dialog.
    if (mgr->mFindDlg(dlgId, &row) != sipRtn_OK) {
      SIP_DLG_MIN(kSrc, "<%s> : dialog(%lu) is gone. msgId(%lu) not delivered", fn, static_cast<unsigned long>(dlgId),
                  static_cast<unsigned long>(msgId));
      return;
    }
  }
  // Delivery uses the row found again after tracing, never the one from matching.
  mNotifyMsg(&ev, row, encMsg, encMsgLen);
}

// Only acts when the usage is still None. A REFER in a dialog whose state is Null goes to
// Subscription, otherwise to Call. A NOTIFY in a dialog with the REFER flag goes to Call,
// otherwise to Subscription. Other methods keep None.
void SipDlgEntity::mUpdateForREFER(SipDlgEvt* pEVT, const SipDlgCTX* pCTX) {
  static const char* const fn = "SipDlgEntity::mUpdateForREFER";
  if (pEVT == nullptr || pCTX == nullptr || pEVT->mUsage != sipDlgUsage_None) return;
  if (pEVT->mMethod == sipMethod_REFER) {
    pEVT->mUsage = pCTX->mDlgState == sipDlgState_Null ? sipDlgUsage_Subscription : sipDlgUsage_Call;
    SIP_DLG_DEB0(kSrc, "<%s> REFER is to %s", fn, STR_SipDlgUsage(pEVT->mUsage));
  } else if (pEVT->mMethod == sipMethod_NOTIFY) {
    pEVT->mUsage = (pCTX->bit_mask & SIP_DLG_REFER_DIALOG) != 0 ? sipDlgUsage_Call : sipDlgUsage_Subscription;
    SIP_DLG_DEB0(kSrc, "<%s> NOTIFY is to %s", fn, STR_SipDlgUsage(pEVT->mUsage));
  }
}

// Returns OK at once when the dialog is already bound to the usage. Otherwise the usage's event
// callback gets sipDlgEvent_Created. The dialog is then looked up again by id and must now be
// bound; if not, sipRtn_NotSupport is returned, which the caller answers with 500.
SipRtn SipDlgEntity::mCheckUsage(SipDlgEvt* pEVT, SipDlgCTX** ppCTX) {
  static const char* const fn = "SipDlgEntity::mCheckUsage";
  SipDlgCTX* row = *ppCTX;
  const SipDlgUsage usage = pEVT->mUsage;
  Boolean bind = uFalse;
  void* info = nullptr;
  sipDlgGetUsageInfo(row, usage, &bind, &info);
  if (bind == uTrue) return sipRtn_OK;
  const SipDlgId id = row->mDlgId;
  // The callback gets texts of its own: the row may be gone when it returns.
  char localTag[SIP_DLG_TAG_LEN];
  char remoteTag[SIP_DLG_TAG_LEN];
  sipCopyText(localTag, sizeof(localTag), row->mLocalTag, sizeof(row->mLocalTag));
  sipCopyText(remoteTag, sizeof(remoteTag), row->mRemoteTag, sizeof(row->mRemoteTag));
  SIP_DLG_INFO(kSrc, "EVENT : %s dlgId(%lu) TP(%s) usageInfo(%p)", STR_SipDlgEvent(sipDlgEvent_Created),
               static_cast<unsigned long>(id), STR_SipTpInfo(&pEVT->mTpInfo), info);
  if (mUsage[usage].mEventFn != nullptr)
    mUsage[usage].mEventFn(mSipEntity, id, sipDlgEvent_Created, pEVT->mTpInfo, info, localTag, remoteTag);
  SipRtn rtn = SipDlgDataMgr::sInstance->mFindDlg(id, &row);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : find dialog(%lu) fail. rtn(%u:%s)", fn, static_cast<unsigned long>(id), rtn,
                STR_SipRtn(rtn));
    return rtn;
  }
  *ppCTX = row;
  // Binding is read again from the re-found row, since the callback is what binds it.
  sipDlgGetUsageInfo(row, usage, &bind, nullptr);
  if (bind != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> : dialog(%lu) have no %s binding", fn, static_cast<unsigned long>(id),
                STR_SipDlgUsage(usage));
    return sipRtn_NotSupport;
  }
  return sipRtn_OK;
}

// A usage value at or past sipDlgUsage_Max falls back to the None entry instead of indexing past
// the table. Nothing is called unless that entry is in use and has a receive callback.
void SipDlgEntity::mNotifyMsg(SipDlgEvt* pEVT, const SipDlgCTX* pCTX, char* encMsg, xui32 encMsgLen) {
  const SipDlgUsageInfo& u = mUsage[pEVT->mUsage < sipDlgUsage_Max ? pEVT->mUsage : sipDlgUsage_None];
  void* info = nullptr;
  sipDlgGetUsageInfo(pCTX, pEVT->mUsage, nullptr, &info);
  SIP_DLG_INFO(kSrc, "RECV MSG : dlgId(%lu) msgId(%lu) TP(%s) usageInfo(%p)", static_cast<unsigned long>(pCTX->mDlgId),
               static_cast<unsigned long>(pEVT->mMsgId), STR_SipTpInfo(&pEVT->mTpInfo), info);
  if (u.mIsUsed == uTrue && u.mMsgRecvFn != nullptr)
    u.mMsgRecvFn(mSipEntity, pCTX->mDlgId, pEVT->mMsgId, pEVT->mTpInfo, info, encMsg, encMsgLen);
}
