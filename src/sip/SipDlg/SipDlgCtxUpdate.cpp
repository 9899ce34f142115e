// Dialog state from messages: SipDlgCTX::mUpdateDlgCtx, the route-set rules
// (mConstructRoute), the public copy (mGetInfo) and the setters.
//
// mUpdateDlgCtx, once per message that passes a dialog:
//   1. the dialog's transaction context must exist (else sipRtn_InternalErr)
//   2. received requests: CSeq check (ACK and CANCEL against the first INVITE
//      server record, others as a signed 32-bit step from mRemoteCSeq;
//      sipRtn_BadState)
//   3. target refresh (2xx and 18x to a dialog-creating method, INVITE)
//   4. state step, by the state before the message:
//
//   state      message                     condition                 done                                 after
//   Null       request sent                                          texts, CSeq, Contact, route sets     Trying
//   Null       request received                                      mInitInvCSeq := mRemoteCSeq          Trying
//   Null       response                    both key tags             route sets, key inserted             Completed
//   Null       response                    a key tag empty           sipRtn_BadState                      Null
//   Trying     3xx-6xx                     impact Usage/Dialog, or   route sets (result ignored), To tag  Terminated
//                                          dialog-creating method
//   Trying     3xx-6xx                     other                     route sets (ignored), To tag         Trying
//   Trying     2xx or 180-189              both key tags             To tag, route sets, key inserted     Completed
//   Completed  3xx-6xx                     impact Usage/Dialog       To tag unless in the key hash        Terminated
//   Completed  3xx-6xx                     other impact              To tag unless in the key hash        Completed
//   Completed  2xx to INVITE               route set still open      old key out, To tag, route sets,     Completed
//                                                                    key inserted (re-keyed)
//   Terminated anything                                              nothing                              Terminated
//   (any other message leaves the state as it is)
//
//   5. requests: mLocalCSeq (sent) / mRemoteCSeq (received) := CSeq
//   6. flags: REFER sets SIP_DLG_REFER_DIALOG; a 2xx to INVITE or SUBSCRIBE
//      sets SIP_DLG_CONFIRMED; a BYE clears it
//   7. mSync, sipRtn_OK
// An early return in steps 1 to 4 skips 5 to 7; what was changed stays in
// this process unsynced.
//
// Route sets (mConstructRoute): mRouteSet is what this side sends requests
// along, mRecRouteSet this side's part of the Record-Route (the Route that
// the peer's requests carry when they reach this node, part of the key):
//
//   type  message          skipped when            rule (n Record-Route values, top first)
//   orig  request (sent)   REC_ROUTE_SET_FIXED     mRecRouteSet := values; fixed
//   orig  response         ROUTE_SET_FIXED         mRouteSet := first n - mRecRouteNum values reversed;
//                                                  fixed by a 2xx
//   term  request (recv)   ROUTE_SET_FIXED         mRouteSet := values; fixed
//   term  response (sent)  REC_ROUTE_SET_FIXED     n 0 and 4xx-6xx: mRecRouteSet := mRouteSet reversed;
//                                                  else first n - mRouteNum values reversed; fixed by a 2xx
#include <cstring>

#include "SipDlgCtx.h"
#include "SipDlgDataMgr.h"
#include "SipDlgEntity.h"
#include "SipDlgMsg.h"
#include "SipDlgTrs.h"
#include "SipDlgUtil.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipDlgCtx";

bool sIsDialogCreating(SipMethod m) {
  return m == sipMethod_INVITE || m == sipMethod_SUBSCRIBE || m == sipMethod_REFER;
}

const char* sDir(Boolean isSend) { return isSend == uTrue ? "SEND" : "RECV"; }

// The "update Route" lines of the route-set rules.
void sLogSet(const char* fn, SipDlgId id, const char* name, xui32 num, const SipDlgURI* set) {
  if (!SIP_DLG_ON(L_DEB3, SIP_DLG_TRC_MASK)) return;
  char text[1280];
  sipDlgUtilMakeStr(num, set, text, sizeof(text));
  SIP_DLG_DEB3(kSrc, "<%s> : dialog(%lu) update %s[%u:%s]", fn, static_cast<unsigned long>(id), name, num, text);
}

void sLogText(const char* fn, SipDlgId id, const char* name, const char* value) {
  SIP_DLG_DEB2(kSrc, "<%s> : dialog(%lu) save %s(%s)", fn, static_cast<unsigned long>(id), name, value);
}

void sLogNum(const char* fn, SipDlgId id, const char* name, xui32 value) {
  SIP_DLG_DEB2(kSrc, "<%s> : dialog(%lu) save %s(%u)", fn, static_cast<unsigned long>(id), name, value);
}

}  // namespace

// uTrue for 3xx to 6xx; another class than 1xx to 6xx is logged.
static Boolean SIP_DLG_IS_NON_2xx_FINAL(SipRspCls cls) {
  switch (cls) {
    case sipRspCls_1xx:
    case sipRspCls_2xx:
      return uFalse;
    case sipRspCls_3xx:
    case sipRspCls_4xx:
    case sipRspCls_5xx:
    case sipRspCls_6xx:
      return uTrue;
    default:
      SIP_DLG_MIN(kSrc, "<%s> : invalid %s", "SIP_DLG_IS_NON_2xx_FINAL", STR_SipRspCls(cls));
      return uFalse;
  }
}

void SipDlgCTX::mSaveToTag(const SipDlgEvt* pEVT, Boolean isSend) {
  // A response's To tag is the answering side's: this side's when sending.
  if (isSend == uTrue) {
    sipCopyText(mLocalTag, sizeof(mLocalTag), pEVT->mDlgKey.mLocalTag, sizeof(pEVT->mDlgKey.mLocalTag));
    sLogText("SipDlgCTX::mUpdateDlgCtx", mDlgId, "LocalTag", mLocalTag);
  } else {
    sipCopyText(mRemoteTag, sizeof(mRemoteTag), pEVT->mDlgKey.mRemoteTag, sizeof(pEVT->mDlgKey.mRemoteTag));
    sLogText("SipDlgCTX::mUpdateDlgCtx", mDlgId, "RemoteTag", mRemoteTag);
  }
}

Boolean SipDlgCTX::mRefreshTarget(const SipDlgEvt* pEVT, Boolean isSend, SipRtn* rtn) {
  static const char* const fn = "SipDlgCTX::mUpdateDlgCtx";
  const bool isReq = pEVT->mMsgType == sipMsgType_Request;
  const bool refresh = isReq ? pEVT->mMethod == sipMethod_INVITE
                             : sIsDialogCreating(pEVT->mMethod) &&
                                   (pEVT->mRspCls == sipRspCls_2xx ||
                                    (pEVT->mRspCls == sipRspCls_1xx && pEVT->mRspCode != 100));
  if (!refresh) return uTrue;
  SipDlgURI target;
  target[0] = '\0';
  SipRtn r = sipDlgMsgGetContact(pEVT->mMsgId, target, sizeof(target));
  if (r != sipRtn_OK) {
    if (!isReq && pEVT->mRspCls == sipRspCls_1xx) {
      SIP_DLG_DEB0(kSrc, "<%s> : dialog(%lu) 18x response have no Contact", fn, static_cast<unsigned long>(mDlgId));
      return uTrue;
    }
    SIP_DLG_MIN(kSrc, "<%s> : dialog(%lu) 2xx response or INVITE have no Contact. rspCls(%s)", fn,
                static_cast<unsigned long>(mDlgId), STR_SipRspCls(pEVT->mRspCls));
    *rtn = r;
    return uFalse;
  }
  char* field = isSend == uTrue ? mLocalTargetURI : mRemoteTargetURI;
  if (target[0] != '\0' && strncmp(field, target, SIP_DLG_URI_LEN) != 0) {
    sipCopyText(field, SIP_DLG_URI_LEN, target);
    SIP_DLG_DEB2(kSrc, "<%s> : dialog(%lu) save %s(%s)", fn, static_cast<unsigned long>(mDlgId),
                 isSend == uTrue ? "LocalTargetURI" : "RemoteTargetURI", field);
  }
  return uTrue;
}

SipRtn SipDlgCTX::mApplySentRequest(SipDlgEvt* pEVT) {
  static const char* const fn = "SipDlgCTX::mUpdateDlgCtx";
  const SipMsgId msgId = pEVT->mMsgId;
  SipRtn rtn = sipDlgMsgGetReqURI(msgId, mReqURI, sizeof(mReqURI));
  if (rtn != sipRtn_OK) return rtn;
  sLogText(fn, mDlgId, "ReqURI", mReqURI);
  sipCopyText(mRemoteTargetURI, sizeof(mRemoteTargetURI), mReqURI, sizeof(mReqURI));
  sLogText(fn, mDlgId, "RemoteTargetURI", mRemoteTargetURI);
  if ((rtn = sipDlgMsgGetCallID(msgId, mCallID, sizeof(mCallID))) != sipRtn_OK) return rtn;
  sLogText(fn, mDlgId, "CallID", mCallID);
  if ((rtn = sipDlgMsgGetTo(msgId, mRemoteURI, sizeof(mRemoteURI), nullptr, 0)) != sipRtn_OK) return rtn;
  sLogText(fn, mDlgId, "RemoteURI", mRemoteURI);
  if ((rtn = sipDlgMsgGetFrom(msgId, mLocalURI, sizeof(mLocalURI), mLocalTag, sizeof(mLocalTag))) != sipRtn_OK)
    return rtn;
  sLogText(fn, mDlgId, "LocalURI", mLocalURI);
  sLogText(fn, mDlgId, "LocalTag", mLocalTag);
  if ((rtn = sipDlgMsgGetCSeq(msgId, &mLocalCSeq)) != sipRtn_OK) return rtn;
  sLogNum(fn, mDlgId, "LocalCSeq", mLocalCSeq);
  if ((rtn = sipDlgMsgGetContact(msgId, mLocalTargetURI, sizeof(mLocalTargetURI))) != sipRtn_OK) return rtn;
  sLogText(fn, mDlgId, "LocalTargetURI", mLocalTargetURI);
  if ((rtn = mConstructRoute(msgId, sipMsgType_Request, sipRspCls_none)) != sipRtn_OK) return rtn;
  mInitInvCSeq = mLocalCSeq;
  return sipRtn_OK;
}

SipRtn SipDlgCTX::mApplyCompleted(SipDlgEvt* pEVT, Boolean isSend) {
  static const char* const fn = "SipDlgCTX::mUpdateDlgCtx";
  if (pEVT->mMsgType != sipMsgType_Response) return sipRtn_OK;
  const uint8_t clust = pEVT->mTpInfo.mClusterId;
  if (SIP_DLG_IS_NON_2xx_FINAL(pEVT->mRspCls) == uTrue) {
    // A row already keyed keeps the tags its key was made of.
    if ((bit_mask & SIP_DLG_IN_KEY_HASH) == 0) mSaveToTag(pEVT, isSend);
    const SipDlgTrsImpact impact = sipDlgMsgGetImpact(pEVT->mRspCode);
    if (impact == sipDlgTrsImpact_Usage || impact == sipDlgTrsImpact_Dialog) {
      SIP_DLG_INFO(kSrc, "<%s> : dialog(%lu) %s change to %s", fn, static_cast<unsigned long>(mDlgId),
                   STR_SipDlgState(mDlgState), STR_SipDlgState(sipDlgState_Terminated));
      mDlgState = sipDlgState_Terminated;
    }
    return sipRtn_OK;
  }
  if (pEVT->mRspCls != sipRspCls_2xx || pEVT->mMethod != sipMethod_INVITE ||
      (bit_mask & SIP_DLG_ROUTE_SET_FIXED) != 0)
    return sipRtn_OK;
  // The route set is fixed by this 2xx: the key changes, the old one goes
  // first while the row still holds the fields it was made of.
  if (mDeleteInHash(clust) != sipRtn_OK) SIP_DLG_MIN(kSrc, "<%s> : mDeleteInHash() Fail", fn);
  mSaveToTag(pEVT, isSend);
  SipRtn rtn = mConstructRoute(pEVT->mMsgId, pEVT->mMsgType, pEVT->mRspCls);
  if (rtn != sipRtn_OK) return rtn;
  rtn = mInsertToHash(clust);
  if (rtn != sipRtn_OK) SIP_DLG_MIN(kSrc, "<%s> : insertToHash() Fail", fn);
  return rtn;
}

SipRtn SipDlgCTX::mStepState(SipDlgEvt* pEVT, Boolean isSend) {
  static const char* const fn = "SipDlgCTX::mUpdateDlgCtx";
  const bool isReq = pEVT->mMsgType == sipMsgType_Request;
  const bool bothTags = pEVT->mDlgKey.mLocalTag[0] != '\0' && pEVT->mDlgKey.mRemoteTag[0] != '\0';
  const uint8_t clust = pEVT->mTpInfo.mClusterId;
  SipRtn rtn = sipRtn_OK;
  auto change = [&](SipDlgState to) {
    SIP_DLG_INFO(kSrc, "<%s> : dialog(%lu) %s change to %s", fn, static_cast<unsigned long>(mDlgId),
                 STR_SipDlgState(mDlgState), STR_SipDlgState(to));
    mDlgState = to;
  };
  auto insert = [&]() {
    SipRtn r = mInsertToHash(clust);
    if (r != sipRtn_OK) SIP_DLG_MIN(kSrc, "<%s> : insertToHash() Fail", fn);
    return r;
  };

  switch (mDlgState) {
    case sipDlgState_Null:
      if (isReq && isSend == uTrue) {
        change(sipDlgState_Trying);
        return mApplySentRequest(pEVT);
      }
      if (isReq) {
        // The creation of the term dialog stored the request's CSeq; step 5
        // stores this request's, which differs only for a dialog that the
        // credential match set back to Null.
        mInitInvCSeq = mRemoteCSeq;
        change(sipDlgState_Trying);
        return sipRtn_OK;
      }
      if (!bothTags) {
        SIP_DLG_MIN(kSrc, "<%s> :dialog(%lu) invalid %s %s", fn, static_cast<unsigned long>(mDlgId),
                    STR_SipMsgType(pEVT->mMsgType), STR_SipRspCls(pEVT->mRspCls));
        return sipRtn_BadState;
      }
      change(sipDlgState_Completed);
      if ((rtn = mConstructRoute(pEVT->mMsgId, pEVT->mMsgType, pEVT->mRspCls)) != sipRtn_OK) return rtn;
      return insert();

    case sipDlgState_Trying:
      if (isReq) return sipRtn_OK;
      if (SIP_DLG_IS_NON_2xx_FINAL(pEVT->mRspCls) == uTrue) {
        const SipDlgTrsImpact impact = sipDlgMsgGetImpact(pEVT->mRspCode);
        const bool ends = impact == sipDlgTrsImpact_Usage || impact == sipDlgTrsImpact_Dialog ||
                          sIsDialogCreating(pEVT->mMethod);
        if (!ends)
          SIP_DLG_MIN(kSrc, "<%s> : dialog(%lu) %s response(%u) is non-2xx final. but state(%s) not changed", fn,
                      static_cast<unsigned long>(mDlgId), STR_SipMethod(pEVT->mMethod, uTrue), pEVT->mRspCode,
                      STR_SipDlgState(mDlgState));
        (void)mConstructRoute(pEVT->mMsgId, pEVT->mMsgType, pEVT->mRspCls);
        mSaveToTag(pEVT, isSend);
        if (ends) change(sipDlgState_Terminated);
        return sipRtn_OK;
      }
      if (bothTags && (pEVT->mRspCls == sipRspCls_2xx || (pEVT->mRspCode >= 180 && pEVT->mRspCode <= 189))) {
        mSaveToTag(pEVT, isSend);
        change(sipDlgState_Completed);
        if ((rtn = mConstructRoute(pEVT->mMsgId, pEVT->mMsgType, pEVT->mRspCls)) != sipRtn_OK) return rtn;
        return insert();
      }
      return sipRtn_OK;

    case sipDlgState_Completed:
      return mApplyCompleted(pEVT, isSend);

    case sipDlgState_Terminated:
      return sipRtn_OK;
  }
  SIP_DLG_MIN(kSrc, "<%s> : invalid %s", fn, STR_SipDlgState(mDlgState));
  return sipRtn_InternalErr;
}

SipRtn SipDlgCTX::mUpdateDlgCtx(SipDlgEvt* pEVT, Boolean isSend) {
  static const char* const fn = "SipDlgCTX::mUpdateDlgCtx";
  if (pEVT == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, "pEVT");
    return sipRtn_BadArg;
  }
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  SipDlgTCtx* tctx = nullptr;
  if (mgr == nullptr || mgr->mFindTCTX(this, &tctx) != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : dialog(%lu) is not loaded TCtx", fn, static_cast<unsigned long>(mDlgId));
    return sipRtn_InternalErr;
  }
  SIP_DLG_DEB3(kSrc, "<%s> : dialog(%lu) %s %s %s %s %s", fn, static_cast<unsigned long>(mDlgId),
               STR_SipDlgState(mDlgState), STR_SipMsgType(pEVT->mMsgType), STR_SipMethod(pEVT->mMethod, uTrue),
               STR_SipRspCls(pEVT->mRspCls), sDir(isSend));
  if (SIP_DLG_ON(L_DEB2, SIP_DLG_TRC_MASK)) SIP_DLG_DEB2(kSrc, "%s", STR_SipDlgCTX(this, nullptr, 0));

  const bool isReq = pEVT->mMsgType == sipMsgType_Request;
  if (isReq && isSend != uTrue) {
    if (pEVT->mMethod == sipMethod_ACK || pEVT->mMethod == sipMethod_CANCEL) {
      SipDlgTrs* inv = tctx->mFindTrs(sipMethod_INVITE, 0, uFalse);
      if (inv == nullptr) {
        SIP_DLG_MIN(kSrc, "<%s> : dialog(%lu) find INVITE transaction fail", fn, static_cast<unsigned long>(mDlgId));
        return sipRtn_BadState;
      }
      if (inv->mCSeq != pEVT->mCSeq) {
        SIP_DLG_MIN(kSrc, "<%s> : dialog(%lu) cseq mismatch. dialog(%s:%u) msg(%s:%u)", fn,
                    static_cast<unsigned long>(mDlgId), "INVITE", inv->mCSeq, STR_SipMethod(pEVT->mMethod, uTrue),
                    pEVT->mCSeq);
        return sipRtn_BadState;
      }
    } else if (static_cast<xi32>(pEVT->mCSeq - mRemoteCSeq) < 0) {
      SIP_DLG_MIN(kSrc, "<%s> : dialog(%lu) invalid %s remote cseq number. dialog(%u) < msg(%u)", fn,
                  static_cast<unsigned long>(mDlgId), STR_SipMethod(pEVT->mMethod, uTrue), mRemoteCSeq, pEVT->mCSeq);
      return sipRtn_BadState;
    }
  }

  SipRtn rtn = sipRtn_OK;
  if (mRefreshTarget(pEVT, isSend, &rtn) != uTrue) return rtn;
  if ((rtn = mStepState(pEVT, isSend)) != sipRtn_OK) return rtn;

  if (isReq) {
    if (isSend == uTrue) {
      mLocalCSeq = pEVT->mCSeq;
      sLogNum(fn, mDlgId, "LocalCSeq", mLocalCSeq);
    } else {
      mRemoteCSeq = pEVT->mCSeq;
      sLogNum(fn, mDlgId, "RemoteCSeq", mRemoteCSeq);
    }
    if (pEVT->mMethod == sipMethod_REFER) {
      bit_mask |= SIP_DLG_REFER_DIALOG;
      SIP_DLG_DEB0(kSrc, "<%s> : dialog(%lu) set isDialog REFER", fn, static_cast<unsigned long>(mDlgId));
    } else if (pEVT->mMethod == sipMethod_BYE) {
      bit_mask &= ~SIP_DLG_CONFIRMED;
    }
  } else if (pEVT->mRspCls == sipRspCls_2xx &&
             (pEVT->mMethod == sipMethod_INVITE || pEVT->mMethod == sipMethod_SUBSCRIBE)) {
    bit_mask |= SIP_DLG_CONFIRMED;
  }
  mSync();
  return sipRtn_OK;
}

SipRtn SipDlgCTX::mConstructRoute(SipMsgId msgId, SipMsgType msgType, SipRspCls rspCls) {
  static const char* const fn = "SipDlgCTX::mConstructRoute";
  const bool isReq = msgType == sipMsgType_Request;
  const bool orig = mDlgType == sipDlgType_orig;
  // Which set this message may teach, and whether it is fixed already.
  const bool learnsRoute = orig != isReq;  // orig response, term request
  const xui32 fixedBit = learnsRoute ? SIP_DLG_ROUTE_SET_FIXED : SIP_DLG_REC_ROUTE_SET_FIXED;
  if ((bit_mask & fixedBit) != 0) return sipRtn_OK;

  SipDlgURI values[SIP_DLG_MAX_ROUTE];
  xui32 n = 0;
  SipRtn rtn = sipDlgMsgGetRecRouteURI(msgId, values, &n, SIP_DLG_MAX_ROUTE);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : get rec-route from msgId(%lu) fail. err(%u:%s)", fn, static_cast<unsigned long>(msgId),
                rtn, STR_SipRtn(rtn));
    return rtn;
  }

  if (isReq) {
    // The dialog-creating request: its Record-Route in message order.
    SipDlgURI* set = orig ? mRecRouteSet : mRouteSet;
    for (xui32 i = 0; i < n; ++i) sipCopyText(set[i], SIP_DLG_URI_LEN, values[i], SIP_DLG_URI_LEN);
    if (orig) {
      mRecRouteNum = n;
      sLogSet(fn, mDlgId, "RecRoute", mRecRouteNum, mRecRouteSet);
    } else {
      mRouteNum = n;
      sLogSet(fn, mDlgId, "Route", mRouteNum, mRouteSet);
    }
    bit_mask |= fixedBit;
    return sipRtn_OK;
  }

  const Boolean fix = rspCls == sipRspCls_2xx ? uTrue : uFalse;
  if (!orig && n == 0 &&
      (rspCls == sipRspCls_4xx || rspCls == sipRspCls_5xx || rspCls == sipRspCls_6xx)) {
    // A refusal built here carries no Record-Route: the peer's route set is
    // this side's, in reverse.
    SIP_DLG_DEB3(kSrc, "routeNum[0] & rspCls is Fail");
    const xui32 num = mRouteNum <= SIP_DLG_MAX_ROUTE ? mRouteNum : SIP_DLG_MAX_ROUTE;
    for (xui32 i = 0; i < num; ++i)
      sipCopyText(mRecRouteSet[i], SIP_DLG_URI_LEN, mRouteSet[num - 1 - i], SIP_DLG_URI_LEN);
    mRecRouteNum = num;
    sLogSet(fn, mDlgId, "Rec-Route", mRecRouteNum, mRecRouteSet);
    if (fix == uTrue) bit_mask |= fixedBit;
    return sipRtn_OK;
  }
  // The values this node's own part does not account for, top first.
  const xui32 own = orig ? mRecRouteNum : mRouteNum;
  if (n < own) {
    SIP_DLG_MIN(kSrc, "<%s> : rec-route(%u) in request is larger than rec-route(%u) in response", fn, own, n);
    return sipRtn_InvalidMsg;
  }
  const xui32 num = n - own;
  if (num > SIP_DLG_MAX_ROUTE) {
    SIP_DLG_MIN(kSrc, "<%s> : routeNum(%u) > maxRouteNum(%u)", fn, num, SIP_DLG_MAX_ROUTE);
    return sipRtn_InternalErr;
  }
  SipDlgURI* set = orig ? mRouteSet : mRecRouteSet;
  for (xui32 i = 0; i < num; ++i) sipCopyText(set[i], SIP_DLG_URI_LEN, values[num - 1 - i], SIP_DLG_URI_LEN);
  if (orig) {
    mRouteNum = num;
    sLogSet(fn, mDlgId, "Route", mRouteNum, mRouteSet);
  } else {
    mRecRouteNum = num;
    sLogSet(fn, mDlgId, "Rec-Route", mRecRouteNum, mRecRouteSet);
  }
  if (fix == uTrue) bit_mask |= fixedBit;
  return sipRtn_OK;
}

SipRtn SipDlgCTX::mGetInfo(SipDlgInfo* info) {
  static const char* const fn = "SipDlgCTX::mGetInfo";
  if (info == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, "info");
    return sipRtn_BadArg;
  }
  info->mState = mDlgState;
  info->mType = mDlgType;
  sipCopyText(info->mCallID, sizeof(info->mCallID), mCallID, sizeof(mCallID));
  sipCopyText(info->mLocalTag, sizeof(info->mLocalTag), mLocalTag, sizeof(mLocalTag));
  sipCopyText(info->mRemoteTag, sizeof(info->mRemoteTag), mRemoteTag, sizeof(mRemoteTag));
  sipCopyText(info->mLocalURI, sizeof(info->mLocalURI), mLocalURI, sizeof(mLocalURI));
  sipCopyText(info->mRemoteURI, sizeof(info->mRemoteURI), mRemoteURI, sizeof(mRemoteURI));
  sipCopyText(info->mLocalTargetURI, sizeof(info->mLocalTargetURI), mLocalTargetURI, sizeof(mLocalTargetURI));
  sipCopyText(info->mRemoteTargetURI, sizeof(info->mRemoteTargetURI), mRemoteTargetURI, sizeof(mRemoteTargetURI));
  memcpy(&info->mNextHop, &mTpInfo, sizeof(SipTpInfo));
  info->mLocalCSeq = mLocalCSeq;
  info->mRemoteCSeq = mRemoteCSeq;
  info->mInitInvCSeq = mInitInvCSeq;
  if (mRouteNum > SIP_DLG_MAX_ROUTE) {
    SIP_DLG_MIN(kSrc, "<%s> : mRouteNum(%u) > max(%u)", fn, mRouteNum, SIP_DLG_MAX_ROUTE);
    return sipRtn_InternalErr;
  }
  for (xui32 i = 0; i < mRouteNum; ++i)
    sipCopyText(info->mRouteSet[i], SIP_DLG_URI_LEN, mRouteSet[i], SIP_DLG_URI_LEN);
  info->mRouteSetNum = mRouteNum;
  return sipRtn_OK;
}

SipRtn SipDlgCTX::mChgNextHop(SipTpInfo tpInfo, Boolean chgFlag) {
  static const char* const fn = "SipDlgCTX::mChgNextHop";
  memcpy(&mTpInfo, &tpInfo, sizeof(SipTpInfo));
  mSync();
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  SipDlgTCtx* tctx = nullptr;
  SipRtn rtn = mgr != nullptr ? mgr->mFindTCTX(this, &tctx) : sipRtn_NotAlloc;
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : Find transaction conext(%u) fail.dlgId(%lu)", fn, mTDlgId,
                static_cast<unsigned long>(mDlgId));
    return rtn;
  }
  memcpy(&tctx->mTpInfo, &tpInfo, sizeof(SipTpInfo));
  if (chgFlag == uTrue) tctx->mTpChgFlag = uTrue;
  return sipRtn_OK;
}

SipRtn SipDlgCTX::mSetLocalTargetURI(const char* targetURI) {
  static const char* const fn = "SipDlgCTX::mSetLocalTargetURI";
  if (targetURI == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, "targetURI");
    return sipRtn_BadArg;
  }
  SipUri uri;
  memset(static_cast<void*>(&uri), 0, sizeof(uri));
  SipRtn rtn = sipMsgDecode2SipUri(targetURI, static_cast<xui32>(strlen(targetURI)), &uri);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : invalid targetURI(%s) err(%u:%s)", fn, targetURI, rtn, STR_SipRtn(rtn));
    return rtn;
  }
  sipCopyText(mLocalTargetURI, sizeof(mLocalTargetURI), targetURI);
  mSync();
  SIP_DLG_DEB3(kSrc, "<%s> : dialog(%lu) localtargetURI(%s)", fn, static_cast<unsigned long>(mDlgId), mLocalTargetURI);
  return sipRtn_OK;
}

SipRtn SipDlgCTX::mSetLocalTag(const char* tag) {
  static const char* const fn = "SipDlgCTX::mSetLocalTag";
  if (tag == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, "tag");
    return sipRtn_BadArg;
  }
  sipCopyText(mLocalTag, sizeof(mLocalTag), tag);
  mSync();
  SIP_DLG_DEB3(kSrc, "<%s> : dialog(%lu) localtag(%s)", fn, static_cast<unsigned long>(mDlgId), mLocalTag);
  return sipRtn_OK;
}

SipRtn SipDlgCTX::mSetLocalSeq(xui32 cseq) {
  mLocalCSeq = cseq;
  mSync();
  SIP_DLG_DEB3(kSrc, "<%s> : dialog(%lu) localseq(%d)", "SipDlgCTX::mSetLocalSeq", static_cast<unsigned long>(mDlgId),
               static_cast<int>(cseq));
  return sipRtn_OK;
}
