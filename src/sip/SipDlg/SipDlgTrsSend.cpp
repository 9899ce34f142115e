// Transaction records against the transaction layer: saving and creating
// records, finding one by its transaction, letting it go, sending in it,
// and the two message-driven operations of a context.
//
// A record's normal end (not forced unless said):
//
//   record               ended by
//   client non-INVITE    its final response received   (mHandleForRecv)
//   client INVITE        its ACK sent                   (mHandleForSend)
//   server non-INVITE    its final response sent        (mHandleForSend)
//   server INVITE        its ACK received               (mHandleForRecv)
//   new client record    its first send failed          (mHandleForSend, forced)
//   any                  a failure event of its transaction (the entity, forced)
//   all of a context     the context ends               (mTermAll, forced)
//
// A record shared by the early dialogs of a forked INVITE ends in the
// transaction layer only when the last of them lets it go.
#include <cstring>

#include "GenErr.h"
#include "SipApi.h"
#include "SipDlgDataMgr.h"
#include "SipDlgEntity.h"
#include "SipDlgMsg.h"
#include "SipDlgTrs.h"
#include "SipDlgUtil.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipDlgTrs";

SipDlgTrsUId* sRecords() {
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  return mgr != nullptr ? mgr->mTrsUId : nullptr;
}

// A free record row, or null (logged).
SipDlgTrs* sTakeRecord(const char* fn) {
  SipDlgTrsUId* table = sRecords();
  xi32 id = 0;
  SipDlgTrs* trs = nullptr;
  if (table == nullptr) {
    genErrSet("no SipDlgTrsUId");
  } else if (table->mPreSet(&id, &trs, nullptr, nullptr) == uTrue) {
    trs->mID = static_cast<xui32>(id);
    return trs;
  }
  SIP_DLG_MIN(kSrc, "<%s> : TCtxUId->mPreSet() fail. err(%s)", fn, errorData.string);
  return nullptr;
}

// Gives a record row back; the record keeps its fields but its transaction.
void sGiveBack(SipDlgTrs* trs) {
  trs->mTrsId = 0;
  SipDlgTrsUId* table = sRecords();
  if (table != nullptr) table->mReset(static_cast<xi32>(trs->mID));
}

// A final response (3xx..6xx or 2xx) to a request other than INVITE; a
// class outside 1xx..6xx is logged and counts as not final.
bool sIsFinal(SipRspCls cls) {
  switch (cls) {
    case sipRspCls_1xx:
      return false;
    case sipRspCls_2xx:
    case sipRspCls_3xx:
    case sipRspCls_4xx:
    case sipRspCls_5xx:
    case sipRspCls_6xx:
      return true;
    default:
      ULOG(L_MIN, SIP_DLG_ERR_MASK, "SipDlgUtil", "<%s> invalid %s", "SIP_DLG_IS_FINAL_RESP", STR_SipRspCls(cls));
      return false;
  }
}

}  // namespace

SipEntity* sipDlgSipEntity() {
  SipDlgEntity* e = SipDlgEntity::sInstance;
  return e != nullptr ? e->mSipEntity : nullptr;
}

SipDlgTrs* SipDlgTCtx::mFindTrs(SipTrsId trsId) {
  static const char* const fn = "SipDlgTCtx::mFindTrs";
  void* ptr = nullptr;
  SipRtn rtn = sipTrsGetTrUserPtr(sipDlgSipEntity(), trsId, &ptr);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> get user information from trs(%lu) fail. err(%u:%s)", fn,
                static_cast<unsigned long>(trsId), rtn, STR_SipRtn(rtn));
    return nullptr;
  }
  SipDlgTrs* trs = static_cast<SipDlgTrs*>(ptr);
  if (trs != nullptr && SIP_DLG_ON(L_DEB3, SIP_DLG_TRC_MASK))
    SIP_DLG_DEB3(kSrc, "<%s> found trs(%s)", fn, STR_SipDlgTrs(trs, nullptr, 0));
  return trs;
}

SipDlgTrs* SipDlgTCtx::mSaveTrs(SipTrsId trsId, SipDlgUsage usage, SipMethod method, xui32 cseq) {
  static const char* const fn = "SipDlgTCtx::mSaveTrs";
  SipDlgTrs* trs = sTakeRecord(fn);
  if (trs == nullptr) return nullptr;
  trs->mInit(trs->mID, trsId, this, usage, method, cseq, uFalse);
  if (mTrsList.mInsert(trs) != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> : list cell for trs(%lu) fail. err(%s)", fn, static_cast<unsigned long>(trsId),
                errorData.string);
    sGiveBack(trs);
    return nullptr;
  }
  SipRtn rtn = sipTrsSetTrUserPtr(sipDlgSipEntity(), trsId, trs);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : trs(%lu) set user pointer fail. err(%u:%s)", fn, static_cast<unsigned long>(trsId), rtn,
                STR_SipRtn(rtn));
    mTrsList.mDelete(trs);
    sGiveBack(trs);
    return nullptr;
  }
  if (SIP_DLG_ON(L_DEB3, SIP_DLG_TRC_MASK))
    SIP_DLG_DEB3(kSrc, "<%s> : save trs OK. %s", fn, STR_SipDlgTrs(trs, nullptr, 0));
  return trs;
}

SipDlgTrs* SipDlgTCtx::mCreateTrs(SipDlgUsage usage, SipMethod method, xui32 cseq) {
  static const char* const fn = "SipDlgTCtx::mCreateTrs";
  SipDlgTrs* trs = sTakeRecord(fn);
  if (trs == nullptr) return nullptr;
  // The record is the new transaction's user pointer from its creation on,
  // so it is complete (but its transaction id) and listed before.
  trs->mInit(trs->mID, 0, this, usage, method, cseq, uTrue);
  if (mTrsList.mInsert(trs) != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> : list cell for %s fail. err(%s)", fn, STR_SipMethod(method, uTrue), errorData.string);
    sGiveBack(trs);
    return nullptr;
  }
  SipEntity* e = sipDlgSipEntity();
  SipTrsId trsId = 0;
  SipRtn rtn = sipRtn_OK;
  if (method == sipMethod_CANCEL) {
    SipDlgTrs* inv = mFindTrs(sipMethod_INVITE, cseq, uTrue);
    if (inv == nullptr) {
      SIP_DLG_MIN(kSrc, "<%s> : findTrs(INVITE. cseq(%u)) fail", fn, cseq);
      rtn = sipRtn_NotExist;
    } else {
      rtn = sipCreateCancelTrs(e, inv->mTrsId, trs, &trsId);
      if (rtn != sipRtn_OK)
        SIP_DLG_MIN(kSrc, "<%s> : create cancel transaction(%lu) fail. err(%u:%s)", fn,
                    static_cast<unsigned long>(inv->mTrsId), rtn, STR_SipRtn(rtn));
    }
  } else {
    rtn = sipCreateTrs(e, mTpInfo, trs, &trsId, sipUserType_Dialog);
    if (rtn != sipRtn_OK)
      SIP_DLG_MIN(kSrc, "<%s> : create transaction(%s,%s)  fail. err(%u:%s)", fn, STR_SipTpInfo(&mTpInfo),
                  STR_SipUserType(sipUserType_Dialog), rtn, STR_SipRtn(rtn));
  }
  if (rtn != sipRtn_OK) {
    mTrsList.mDelete(trs);
    sGiveBack(trs);
    return nullptr;
  }
  trs->mTrsId = trsId;
  if (SIP_DLG_ON(L_DEB3, SIP_DLG_TRC_MASK))
    SIP_DLG_DEB3(kSrc, "<%s> : create trs OK. %s", fn, STR_SipDlgTrs(trs, nullptr, 0));
  return trs;
}

void SipDlgTCtx::mTermTrs(SipDlgTrs* pTrs, Boolean isForced) {
  static const char* const fn = "SipDlgTCtx::mTermTrs";
  if (pTrs == nullptr) return;
  // Only a record this context holds is this context's to let go: the
  // transaction layer may still name a record that was released (and whose
  // row may serve another transaction by now).
  if (mTrsList.mFind(pTrs) == nullptr) {
    SIP_DLG_DEB3(kSrc, "<%s> : trs(%u) is not in TCtx(%u)", fn, pTrs->mID, mID);
    return;
  }
  // Retransmission in a record that is gone would send in another
  // transaction, or in none.
  if (pTrs == m1xxTrs) mClear100rel();
  pTrs->mDlgList.mDelete(this);
  mTrsList.mDelete(pTrs);
  if (pTrs->mDlgList.mCount > 0) {
    SIP_DLG_DEB3(kSrc, "<%s> : term trs(%lu). but trs have other dialog(%lu)", fn, static_cast<unsigned long>(pTrs->mID),
                 static_cast<unsigned long>(pTrs->mDlgList.mCount));
    return;
  }
  SipEntity* e = sipDlgSipEntity();
  const SipTrsId trsId = pTrs->mTrsId;
  SipRtn rtn = sipTrsSetTrUserPtr4Trace(e, trsId, this);
  if (rtn != sipRtn_OK)
    SIP_DLG_MIN(kSrc, "<%s> : transaction(%lu) change user pointer for trace fail. err(%u:%s) %s", fn,
                static_cast<unsigned long>(trsId), rtn, STR_SipRtn(rtn), STR_SipMethod(pTrs->mMethod, uTrue));
  rtn = sipTermTrs(e, trsId, isForced);
  if (rtn != sipRtn_OK)
    SIP_DLG_MIN(kSrc, "<%s> : transaction(%lu) term fail. err(%u:%s)", fn, static_cast<unsigned long>(trsId), rtn,
                STR_SipRtn(rtn));
  sGiveBack(pTrs);
  SIP_DLG_DEB3(kSrc, "<%s> : term trs(%lu) OK", fn, static_cast<unsigned long>(pTrs->mID));
}

SipRtn SipDlgTCtx::mSendMsg(SipDlgTrs* pTrs, SipMsgId msgId, Boolean is2xxACK) {
  static const char* const fn = "SipDlgTCtx::mSendMsg";
  if (pTrs == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, "pTrs");
    return sipRtn_BadArg;
  }
  SipEntity* e = sipDlgSipEntity();
  SipRtn rtn = is2xxACK == uTrue
                   ? sipTrsSend2XXACK(e, pTrs->mTrsId, msgId, mTpInfo, nullptr, nullptr)
                   : sipTrsSend(e, pTrs->mTrsId, msgId, nullptr, nullptr, mTpChgFlag == uTrue ? &mTpInfo : nullptr);
  if (rtn == sipRtn_OK) sipDlgMsgDropKept(msgId);
  return rtn;
}

SipRtn SipDlgTCtx::mHandleForSend(SipDlgEvt* pEVT) {
  static const char* const fn = "SipDlgTCtx::mHandleForSend";
  if (pEVT == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, "pEVT");
    return sipRtn_BadArg;
  }
  const SipMsgId msgId = pEVT->mMsgId;
  SIP_DLG_DEB3(kSrc, "<%s> : %s msgId(%lu) %s %s ", fn, STR_SipMsgType(pEVT->mMsgType),
               static_cast<unsigned long>(msgId), STR_SipMethod(pEVT->mMethod, uTrue), STR_SipRspCls(pEVT->mRspCls));
  auto sendFailed = [&](const char* form, const SipDlgTrs* trs, SipRtn rtn) {
    SIP_DLG_MIN(kSrc, form, fn, static_cast<unsigned long>(msgId), STR_SipMethod(pEVT->mMethod, uTrue),
                STR_SipRspCls(pEVT->mRspCls), static_cast<unsigned long>(trs->mTrsId), rtn, STR_SipRtn(rtn));
    return rtn;
  };

  if (pEVT->mMsgType == sipMsgType_Request) {
    if (pEVT->mMethod == sipMethod_ACK) {
      SipDlgTrs* inv = mFindTrs(sipMethod_INVITE, pEVT->mCSeq, uTrue);
      if (inv == nullptr) {
        SIP_DLG_MIN(kSrc, "<%s> : find  transaction(%s, %u) fail.", fn, STR_SipMethod(sipMethod_INVITE, uTrue),
                    pEVT->mCSeq);
        return sipRtn_BadArg;
      }
      const SipTrsId trsId = inv->mTrsId;
      SipRtn rtn = mSendMsg(inv, msgId, inv->mRspCls == sipRspCls_2xx ? uTrue : uFalse);
      if (rtn != sipRtn_OK) return sendFailed("<%s> send msg(%lu.%s,%s) in trsId(%lu) fail. err(%u:%s)", inv, rtn);
      mTermTrs(inv, uFalse);
      pEVT->mTrsId = trsId;
      return sipRtn_OK;
    }
    SipDlgTrs* trs = mCreateTrs(pEVT->mUsage, pEVT->mMethod, pEVT->mCSeq);
    if (trs == nullptr) {
      SIP_DLG_MIN(kSrc, "<%s> : create transaction fail.", fn);
      return sipRtn_BadArg;
    }
    SipRtn rtn = mSendMsg(trs, msgId, uFalse);
    if (rtn != sipRtn_OK) {
      sendFailed("<%s> send msg(%lu,%s,%s) in trsId(%lu) fail. err(%u:%s)", trs, rtn);
      mTermTrs(trs, uTrue);
      return rtn;
    }
    pEVT->mTrsId = trs->mTrsId;
    return sipRtn_OK;
  }

  SipDlgTrs* trs = mFindTrs(pEVT->mMethod, pEVT->mCSeq, uFalse);
  if (trs == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : find  transaction(%s, %u) fail.", fn, STR_SipMethod(pEVT->mMethod, uTrue), pEVT->mCSeq);
    return sipRtn_BadArg;
  }
  if (pEVT->mRspCls == sipRspCls_1xx && sipDlgMsgIsRequire(msgId, "100rel") == sipRtn_OK)
    (void)mSetRetrans(trs, msgId);
  const SipTrsId trsId = trs->mTrsId;
  SipRtn rtn = mSendMsg(trs, msgId, uFalse);
  if (rtn != sipRtn_OK) return sendFailed("<%s> send msg(%lu.%s,%s) in trsId(%lu) fail. err(%u:%s)", trs, rtn);
  trs->mRspCode = pEVT->mRspCode;
  trs->mRspCls = pEVT->mRspCls;
  if (pEVT->mMethod != sipMethod_INVITE && sIsFinal(pEVT->mRspCls)) mTermTrs(trs, uFalse);
  pEVT->mTrsId = trsId;
  return sipRtn_OK;
}

SipRtn SipDlgTCtx::mHandleForRecv(SipDlgEvt* pEVT) {
  static const char* const fn = "SipDlgTCtx::mHandleForRecv";
  if (pEVT == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, "pEVT");
    return sipRtn_OK;
  }
  SIP_DLG_DEB3(kSrc, "<%s> : %s msgId(%lu) %s %s trsId(%lu)", fn, STR_SipMsgType(pEVT->mMsgType),
               static_cast<unsigned long>(pEVT->mMsgId), STR_SipMethod(pEVT->mMethod, uTrue),
               STR_SipRspCls(pEVT->mRspCls), static_cast<unsigned long>(pEVT->mTrsId));
  if (pEVT->mMsgType == sipMsgType_Request) {
    if (pEVT->mMethod == sipMethod_ACK) {
      SipDlgTrs* inv = pEVT->mTrsId != 0 ? mFindTrs(pEVT->mTrsId) : mFindTrs(sipMethod_INVITE, pEVT->mCSeq, uFalse);
      mTermTrs(inv, uFalse);
      return sipRtn_OK;
    }
    (void)mSaveTrs(pEVT->mTrsId, pEVT->mUsage, pEVT->mMethod, pEVT->mCSeq);
    if (pEVT->mMethod == sipMethod_PRACK) mStopRetrans(pEVT);
    return sipRtn_OK;
  }
  SipDlgTrs* trs = mFindTrs(pEVT->mTrsId);
  if (trs == nullptr) return sipRtn_OK;
  if (pEVT->mMethod != sipMethod_INVITE && sIsFinal(pEVT->mRspCls)) {
    mTermTrs(trs, uFalse);
    return sipRtn_OK;
  }
  // A 2xx already received stays: a late 1xx must not turn the ACK into one
  // of a failure.
  if (trs->mRspCls == sipRspCls_2xx && pEVT->mRspCls == sipRspCls_1xx) {
    SIP_DLG_DEB3(kSrc, "<%s> Dialog has already received a final response", fn);
    return sipRtn_OK;
  }
  trs->mRspCls = pEVT->mRspCls;
  trs->mRspCode = pEVT->mRspCode;
  return sipRtn_OK;
}
