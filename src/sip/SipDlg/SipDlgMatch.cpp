// Matching: the dialog of every message the receive path accepts.
//
//   message                                  dialog                          failure
//   INVITE, SUBSCRIBE, REFER without To tag  new term dialog (no lookup)     the creation's code
//   CANCEL                                   first dialog of the record of   sipFindCanceledTrs's code,
//                                            the INVITE it cancels           sipRtn_InternalErr (no record),
//                                                                            the find's code
//   ACK on a transaction                     first dialog of its record      as for CANCEL
//   other requests                           by key, then by key without     sipRtn_NotExist
//                                            its route set
//   response to INVITE without transaction   none, dropped                   sipRtn_BadState
//   response                                 first dialog of its client      sipRtn_InternalErr (no record;
//                                            transaction's record            transaction ended), find's code
//   response to INVITE with a To tag other   the record's dialog with that   the copy's code
//   than the first dialog's (already         tag or none yet, else a copy
//   tagged)                                  of the first under the new tag
//
// A fork copy is bound to no usage but keeps the usage pointers of the
// dialog it was copied from, and joins the INVITE's record.
//
// The credential match reads the dialog id out of the nonce of the layer's
// own digest challenge (8 bytes); the dialog must have the request's Call-ID
// and, as remote tag, its From tag.
#include <cstring>

#include "SipApi.h"
#include "SipDlgDataMgr.h"
#include "SipDlgEntity.h"
#include "SipDlgUtil.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipDlgEntity";

// Length of the AKA authentication data (RAND and AUTN) in front of an RFC
// 3310 nonce.
constexpr xui16 SIP_DLG_AKA_AUTH_LEN = 32;

}  // namespace

namespace {

// The record of a transaction while it is that transaction's (a released
// record, or its row serving another transaction, is none).
SipDlgTrs* sRecordOf(SipEntity* e, SipTrsId trsId) {
  void* ptr = nullptr;
  if (trsId == 0 || sipTrsGetTrUserPtr(e, trsId, &ptr) != sipRtn_OK) return nullptr;
  SipDlgTrs* trs = static_cast<SipDlgTrs*>(ptr);
  return trs != nullptr && trs->mTrsId == trsId ? trs : nullptr;
}

}  // namespace

SipRtn SipDlgEntity::mMatchDlgCtx(SipDlgEvt* pEVT, SipDlgCTX** ppCTX, SipDlgId* pForkCopyId) {
  static const char* const fn = "SipDlgEntity::mMatchDlgCtx";
  if (mIsValid != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> SipDlgEntity is not allocated", fn);
    return sipRtn_NotAlloc;
  }
  if (pForkCopyId != nullptr) *pForkCopyId = 0;
  SIP_DLG_DEB3(kSrc, "<%s> : trsID(%lu) msgID(%lu) %s %s %s respCode(%u)", fn, static_cast<unsigned long>(pEVT->mTrsId),
               static_cast<unsigned long>(pEVT->mMsgId), STR_SipMsgType(pEVT->mMsgType),
               STR_SipMethod(pEVT->mMethod, uTrue), STR_SipRspCls(pEVT->mRspCls), pEVT->mRspCode);
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  if (mgr == nullptr) return sipRtn_NotInit;
  SipDlgCTX* row = nullptr;
  SipRtn rtn = sipRtn_OK;

  // The first dialog of the record of trsId.
  auto firstOfRecord = [&](SipTrsId trsId, SipDlgTrs** ppTrs) {
    SipDlgTrs* trs = sRecordOf(mSipEntity, trsId);
    if (ppTrs != nullptr) *ppTrs = trs;
    if (trs == nullptr) return sipRtn_InternalErr;
    const SipDlgId id = trs->mGetDlgId(0);
    SipRtn r = mgr->mFindDlg(id, &row);
    if (r != sipRtn_OK)
      SIP_DLG_MIN(kSrc, "<%s> : find dialog(%lu) fail. err(%u:%s)", fn, static_cast<unsigned long>(id), r,
                  STR_SipRtn(r));
    return r;
  };

  if (pEVT->mMsgType == sipMsgType_Request) {
    const SipMethod m = pEVT->mMethod;
    if ((m == sipMethod_INVITE || m == sipMethod_SUBSCRIBE || m == sipMethod_REFER) &&
        pEVT->mDlgKey.mLocalTag[0] == '\0') {
      rtn = mgr->mCreateDlg(pEVT->mMsgId, &pEVT->mTpInfo, &row);
      if (rtn != sipRtn_OK) {
        if (SIP_DLG_ON(L_MIN, SIP_DLG_ERR_MASK))
          SIP_DLG_MIN(kSrc, "<%s> : create dialog by key(%s) fail. err(%u:%s)", fn,
                      STR_SipDlgKey(&pEVT->mDlgKey, nullptr, 0), rtn, STR_SipRtn(rtn));
        return rtn;
      }
    } else if (m == sipMethod_CANCEL) {
      SipTrsId invTrs = 0;
      rtn = sipFindCanceledTrs(mSipEntity, pEVT->mMsgId, &invTrs);
      if (rtn != sipRtn_OK) {
        SIP_DLG_MIN(kSrc, "<%s> : find canceled transaction fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
        return rtn;
      }
      if ((rtn = firstOfRecord(invTrs, nullptr)) != sipRtn_OK) return rtn;
    } else if (m == sipMethod_ACK && pEVT->mTrsId != 0) {
      if ((rtn = firstOfRecord(pEVT->mTrsId, nullptr)) != sipRtn_OK) return rtn;
    } else {
      rtn = mgr->mFindDlg(&pEVT->mDlgKey, &row, pEVT->mTpInfo.mClusterId, uFalse);
      if (rtn != sipRtn_OK) {
        if (SIP_DLG_ON(L_MIN, SIP_DLG_ERR_MASK))
          SIP_DLG_MIN(kSrc, "<%s> : find dialog by key(%s) fail. err(%u:%s)", fn,
                      STR_SipDlgKey(&pEVT->mDlgKey, nullptr, 0), rtn, STR_SipRtn(rtn));
        return rtn;
      }
    }
  } else if (pEVT->mMsgType == sipMsgType_Response) {
    if (pEVT->mTrsId == 0 && pEVT->mMethod == sipMethod_INVITE) {
      SIP_DLG_MIN(kSrc, "<%s> : receive null transaction %s response(%u). silently discard", fn,
                  STR_SipMethod(pEVT->mMethod, uTrue), pEVT->mRspCode);
      return sipRtn_BadState;
    }
    SipDlgTrs* trs = nullptr;
    rtn = firstOfRecord(pEVT->mTrsId, &trs);
    if (trs == nullptr) {
      SIP_DLG_MIN(kSrc, "<%s> : sipTermTrs(%lu)", fn, static_cast<unsigned long>(pEVT->mTrsId));
      if (pEVT->mTrsId != 0) (void)sipTermTrs(mSipEntity, pEVT->mTrsId, uTrue);
      return sipRtn_InternalErr;
    }
    if (rtn != sipRtn_OK) return rtn;
    const char* toTag = pEVT->mDlgKey.mRemoteTag;
    if (pEVT->mMethod == sipMethod_INVITE && toTag[0] != '\0' && row->mRemoteTag[0] != '\0' &&
        strncmp(row->mRemoteTag, toTag, SIP_DLG_TAG_LEN) != 0) {
      SipDlgCTX* fork = nullptr;
      if (mMatchDlgByRemoteTag(trs, &pEVT->mDlgKey, &fork) == sipRtn_OK) {
        SIP_DLG_DEB0(kSrc, "<%s> : receive forked response to INVITE. already have dialog", fn);
        row = fork;
      } else {
        SIP_DLG_DEB0(kSrc, "<%s> : receive forked response to INVITE. but have no dialog", fn);
        rtn = mgr->mCopyDlg(row, &fork, toTag, uFalse);
        if (rtn != sipRtn_OK) {
          SIP_DLG_MIN(kSrc, "<%s> : receive forked response to INVITE. but cannot create dialog. ignore", fn);
          return rtn;
        }
        if (pForkCopyId != nullptr) *pForkCopyId = fork->mDlgId;
        row = fork;
      }
    }
  } else {
    SIP_DLG_MIN(kSrc, "<%s> %s ingored", fn, STR_SipMsgType(pEVT->mMsgType));
    return sipRtn_InternalErr;
  }
  if (ppCTX != nullptr) *ppCTX = row;
  return sipRtn_OK;
}

SipRtn SipDlgEntity::mMatchDlgByRemoteTag(SipDlgTrs* pTrs, SipDlgKey* pKey, SipDlgCTX** ppCTX) {
  static const char* const fn = "SipDlgEntity::mMatchDlgByRemoteTag";
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  if (pTrs == nullptr || pKey == nullptr || mgr == nullptr) return sipRtn_NotExist;
  const xui32 n = pTrs->mGetDlgNum();
  for (xui32 i = 0; i < n; ++i) {
    SipDlgCTX* row = nullptr;
    if (mgr->mFindDlg(pTrs->mGetDlgId(i), &row) != sipRtn_OK) continue;
    if (row->mRemoteTag[0] == '\0' || strncmp(row->mRemoteTag, pKey->mRemoteTag, SIP_DLG_TAG_LEN) == 0) {
      SIP_DLG_DEB0(kSrc, "<%s> : have dialog. remoteTag(%s)", fn, pKey->mRemoteTag);
      if (ppCTX != nullptr) *ppCTX = row;
      return sipRtn_OK;
    }
  }
  SIP_DLG_DEB0(kSrc, "<%s> : have no dialog. remoteTag(%s)", fn, pKey->mRemoteTag);
  return sipRtn_NotExist;
}

SipRtn SipDlgEntity::mMatchDlgCtx4Auth(SipDlgEvt* pEVT, SipDlgCTX** ppCTX) {
  static const char* const fn = "SipDlgEntity::mMatchDlgCtx4Auth";
  // The key read out of a nonce; one area reused by every call.
  static unsigned char sKeyVal[128];
  if (mIsValid != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> SipDlgEntity is not allocated", fn);
    return sipRtn_NotAlloc;
  }
  SipDigestCredential dc;
  memset(&dc, 0, sizeof(dc));
  if (sipMsgGetValue(pEVT->mMsgId, sipMsgPDU_Authorization, &dc, sizeof(dc), 0) != sipRtn_OK &&
      sipMsgGetValue(pEVT->mMsgId, sipMsgPDU_ProxyAuthorization, &dc, sizeof(dc), 0) != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : get Digest credential fail", fn);
    return sipRtn_InvalidMsg;
  }
  if ((dc.bit_mask & SipDigestCredential_algorithm_present) == 0) {
    SIP_DLG_MIN(kSrc, "<%s> : no algorithm", fn);
    return sipRtn_InvalidMsg;
  }
  char nonce[sizeof(dc.mNonce)];
  sipCopyText(nonce, sizeof(nonce), dc.mNonce, sizeof(dc.mNonce));
  xui16 keyLen = 0;
  SipRtn rtn = sipRtn_InvalidMsg;
  switch (dc.mAlgorithm) {
    case digestAlg_MD5:
    case digestAlg_MD5_sess:
      rtn = sipUtilGetKeyValFrom2617Nonce(nonce, sKeyVal, sizeof(sKeyVal), &keyLen);
      if (rtn != sipRtn_OK) SIP_DLG_MIN(kSrc, "<%s> : sipUtilGetKeyValFrom2617Nonce fail. nonce(%s)", fn, nonce);
      break;
    case digestAlg_AKAv1_MD5:
    case digestAlg_AKAv1_MD5_sess:
      rtn = sipUtilGetKeyValFrom3310Nonce(nonce, SIP_DLG_AKA_AUTH_LEN, sKeyVal, sizeof(sKeyVal), &keyLen);
      if (rtn != sipRtn_OK) SIP_DLG_MIN(kSrc, "<%s> : sipUtilGetKeyValFrom3310Nonce fail. nonce(%s)", fn, nonce);
      break;
    default:
      break;
  }
  if (rtn != sipRtn_OK) return sipRtn_InvalidMsg;
  if (keyLen != sizeof(SipDlgId)) {
    SIP_DLG_MIN(kSrc, "<%s> : invalid nonce value(%s) len(%u) != (%u)", fn, nonce, keyLen,
                static_cast<unsigned>(sizeof(SipDlgId)));
    return sipRtn_InvalidMsg;
  }
  SipDlgId dlgId = 0;
  memcpy(&dlgId, sKeyVal, sizeof(dlgId));
  SIP_DLG_DEB3(kSrc, "<%s> : nonce(%s) dialog(%lu)", fn, nonce, static_cast<unsigned long>(dlgId));
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  SipDlgCTX* row = nullptr;
  rtn = mgr != nullptr ? mgr->mFindDlg(dlgId, &row) : sipRtn_NotInit;
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : find dialog(%lu) fail. err(%u:%s)", fn, static_cast<unsigned long>(dlgId), rtn,
                STR_SipRtn(rtn));
    return sipRtn_InvalidMsg;
  }
  if (strncmp(row->mCallID, pEVT->mDlgKey.mCallID, SIP_DLG_CALLID_LEN) != 0) {
    SIP_DLG_MIN(kSrc, "<%s> : Call-ID not macthing. (%.*s) != (%s).", fn, SIP_FLD(row->mCallID),
                pEVT->mDlgKey.mCallID);
    return sipRtn_AuthErr;
  }
  if (strncmp(row->mRemoteTag, pEVT->mDlgKey.mRemoteTag, SIP_DLG_TAG_LEN) != 0) {
    SIP_DLG_MIN(kSrc, "<%s> : Remote-Tag not macthing. (%.*s) != (%s).", fn, SIP_FLD(row->mRemoteTag),
                pEVT->mDlgKey.mRemoteTag);
    return sipRtn_AuthErr;
  }
  row->mDlgState = sipDlgState_Null;
  SIP_DLG_DEB0(kSrc, "<%s> : dialog(%lu) clear state to  %s", fn, static_cast<unsigned long>(dlgId),
               STR_SipDlgState(sipDlgState_Null));
  if (ppCTX != nullptr) *ppCTX = row;
  return sipRtn_OK;
}
