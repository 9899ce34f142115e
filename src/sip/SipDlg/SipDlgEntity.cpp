// The dialog entity's record and the event record's helpers.
#include "SipDlgEntity.h"

#include <cstring>

#include "SipApi.h"
#include "SipDlgDataMgr.h"
#include "SipDlgTrs.h"
#include "SipDlgUtil.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"

namespace {

const char* const kSrc = "SipDlgEntity";

// Packages whose NOTIFY is not the subscription usage's by itself.
const char kTelephoneEvent[] = "telephone-event";
const char kRefer[] = "refer";

// A whole, case-sensitive compare, so parameters defeat a match. Example: "refer;id=5" has length
// 10, not 5, so it is not "refer" and the NOTIFY falls to Subscription. A null value never
// matches.
bool sIsValue(const SipMsgHdrValue& v, const char* text, size_t len) {
  return v.mValue != nullptr && v.mLength == len && memcmp(v.mValue, text, len) == 0;
}

}  // namespace

SipDlgEntity* SipDlgEntity::sInstance = nullptr;

// The entity is created with new on first use. The destructor resets sInstance, so a call after
// deletion creates a fresh entity.
SipDlgEntity* SipDlgEntity::sGetInstance() {
  if (sInstance == nullptr) sInstance = new SipDlgEntity();
  return sInstance;
}

SipDlgEntity::SipDlgEntity() {
  SIP_DLG_DEB1(kSrc, "<%s> begin ", "SipDlgEntity");
  mStatus = static_cast<SipHaStatus>(0);
  // Every usage entry starts cleared, so no usage counts as registered until mInit fills its
  // entry.
  memset(static_cast<void*>(mUsage), 0, sizeof(mUsage));
  mSipEntity = nullptr;
  mIsValid = uTrue;
  SIP_DLG_DEB1(kSrc, "<%s> end ", "SipDlgEntity");
}

SipDlgEntity::~SipDlgEntity() {
  SIP_DLG_DEB1(kSrc, "<%s> begin ", "~SipDlgEntity");
  mStatus = static_cast<SipHaStatus>(0);
  memset(static_cast<void*>(mUsage), 0, sizeof(mUsage));
  mSipEntity = nullptr;
  mIsValid = uFalse;
  // A later sGetInstance must not hand out a deleted entity.
  if (sInstance == this) sInstance = nullptr;
  SIP_DLG_DEB1(kSrc, "<%s> end ", "~SipDlgEntity");
}

SipRtn SipDlgEntity::mInit(SipEntity* pSipEntity, SipDlgUsageInfo usageInfo) {
  static const char* const fn = "SipDlgEntity::mInit";
  if (mIsValid != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> SipDlgEntity is not allocated", fn);
    return sipRtn_NotAlloc;
  }
  // Attachment to the stack is tried only while mSipEntity is still null. mSipEntity is set only
  // after all three calls succeed, so a failure here is tried again in full by the next
  // registration.
  if (mSipEntity == nullptr) {
    SipRtn rtn = sipAdpSetUser(pSipEntity, sipUserType_Dialog, sipTrsRecvMsgFn, sipTrsEventFn, this);
    if (rtn != sipRtn_OK) {
      SIP_DLG_MIN(kSrc, "<%s> : set user(%s) to sipEntity(%p) fail", fn, STR_SipUserType(sipUserType_Dialog),
                  static_cast<void*>(pSipEntity));
      return rtn;
    }
    SIP_DLG_INFO(kSrc, "<%s> : set user(%s) OK", fn, STR_SipUserType(sipUserType_Dialog));
    rtn = sipTrsSetAutoResend(pSipEntity, uTrue, uTrue);
    if (rtn != sipRtn_OK) {
      SIP_DLG_MIN(kSrc, "<%s> : set auto retransmission for 2xx & ack fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
      return rtn;
    }
    rtn = sipTrsSetTraceFn(pSipEntity, sipDlgTraceFn, sipUserType_Dialog);
    if (rtn != sipRtn_OK) {
      SIP_DLG_MIN(kSrc, "<%s> : sipTrsSetTraceFn fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
      return rtn;
    }
  } else if (mSipEntity != pSipEntity) {
    SIP_DLG_MIN(kSrc, "<%s> : I have already SipEntity(%p). Argument is other SipEntity(%p)", fn,
                static_cast<void*>(mSipEntity), static_cast<void*>(pSipEntity));
    return sipRtn_InvalParam;
  }
  mSipEntity = pSipEntity;
  SipCapaInfo capa;
  memset(&capa, 0, sizeof(capa));
  // The capacity record is read, and the store's mInit is run, on every registration. This happens
  // before the usage is checked, so a registration that is then refused still refreshes the store.
  SipRtn rtn = sipGetCapaInfo(mSipEntity, &capa);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : getCapaInfo() fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
    return rtn;
  }
  rtn = SipDlgDataMgr::sGetInstance()->mInit(&capa);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s>: data manager initialize fail. (%u:%s)", fn, rtn, STR_SipRtn(rtn));
    return rtn;
  }
  const SipDlgUsage usage = usageInfo.mUsage;
  if (usage == sipDlgUsage_None || usage >= sipDlgUsage_Max) {
    SIP_DLG_MIN(kSrc, "<%s> : invalid %s", fn, STR_SipDlgUsage(usage));
    return sipRtn_BadArg;
  }
  if (mUsage[usage].mIsUsed == uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> : %s is already used", fn, STR_SipDlgUsage(usage));
    return sipRtn_Already;
  }
  // The caller's whole record is copied and mIsUsed is then forced, so whatever flag value the
  // caller passed does not matter.
  mUsage[usage] = usageInfo;
  mUsage[usage].mIsUsed = uTrue;
  SIP_DLG_INFO(kSrc, "<%s> : %s OK", fn, STR_SipDlgUsage(usage));
  return sipRtn_OK;
}

void SipDlgEntity::mTerm(SipDlgUsage usage) {
  // Values past the table are ignored. sipDlgUsage_None is accepted and only clears the unused
  // entry 0.
  if (usage >= sipDlgUsage_Max) return;
  mUsage[usage].mIsUsed = uFalse;
  SIP_DLG_INFO(kSrc, "<%s> : %s OK", "SipDlgEntity::mTerm", STR_SipDlgUsage(usage));
}

Boolean SIP_DLG_HAVE_AUTH_HEADER(SipMsgId msgId) {
  xui32 n = 0;
  // A count query that fails is treated the same as having no value, and the next header is tried.
  if (sipMsgGetValueCount(msgId, sipMsgPDU_Authorization, &n) == sipRtn_OK && n > 0) return uTrue;
  n = 0;
  if (sipMsgGetValueCount(msgId, sipMsgPDU_ProxyAuthorization, &n) == sipRtn_OK && n > 0) return uTrue;
  return uFalse;
}

SipDlgUsage sipDlgGetUsage(SipMethod method, SipMsgId msgId) {
  switch (method) {
    case sipMethod_REFER:
      return sipDlgUsage_None;
    case sipMethod_SUBSCRIBE:
      return sipDlgUsage_Subscription;
    case sipMethod_NOTIFY: {
      SipMsgHdrValue v = {nullptr, 0};
      if (sipMsgGetHdrValue(msgId, "Event", &v, 0) != sipRtn_OK &&
          sipMsgGetHdrValue(msgId, "event", &v, 0) != sipRtn_OK)
        return sipDlgUsage_Call;
      // The length comes from the array size minus its terminator, so for this package the value
      // must be exactly 15 bytes.
      if (sIsValue(v, kTelephoneEvent, sizeof(kTelephoneEvent) - 1)) return sipDlgUsage_Call;
      if (sIsValue(v, kRefer, sizeof(kRefer) - 1)) return sipDlgUsage_None;
      return sipDlgUsage_Subscription;
    }
    default:
      return sipDlgUsage_Call;
  }
}

SipRtn sipDlgMakeEvent(SipDlgEvt* pEVT, SipMsgId msgId, Boolean isSend, SipTrsId trsId, const SipTpInfo* pTpInfo,
                       char* encMsg, xui32 encMsgLen) {
  static const char* const fn = "sipDlgMakeEvent";
  if (pEVT == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, "pEVT");
    return sipRtn_BadArg;
  }
  pEVT->mMsgId = msgId;
  pEVT->mTrsId = trsId;
  if (pTpInfo != nullptr)
    memcpy(&pEVT->mTpInfo, pTpInfo, sizeof(SipTpInfo));
  else
    memset(&pEVT->mTpInfo, 0, sizeof(SipTpInfo));
  // Method, class and code are read only when the message type was read; either failure stops the
  // fill at that point.
  SipRtn rtn = sipMsgGetMsgType(msgId, &pEVT->mMsgType);
  if (rtn == sipRtn_OK) rtn = sipMsgGetType(msgId, &pEVT->mMethod, &pEVT->mRspCls, &pEVT->mRspCode);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> get message(%lu) type fail. err(%u:%s)", fn, static_cast<unsigned long>(msgId), rtn,
                STR_SipRtn(rtn));
    return rtn;
  }
  SipCSeqValue cseq;
  memset(&cseq, 0, sizeof(cseq));
  rtn = sipMsgGetValue(msgId, sipMsgPDU_CSeq, &cseq, sizeof(cseq), 0);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> get %s fail from message(%lu). err(%u:%s)", fn, "CSeq", static_cast<unsigned long>(msgId),
                rtn, STR_SipRtn(rtn));
    return rtn;
  }
  pEVT->mCSeq = cseq.mCount;
  // For a received response, the method rule cannot place a REFER or NOTIFY "refer" response. The
  // client transaction's record already holds the usage chosen when the request was sent.
  if (pEVT->mMsgType == sipMsgType_Response && trsId != 0) {
    void* ptr = nullptr;
    // A transaction without a user pointer is refused outright rather than falling back to the
    // method rule.
    if (sipTrsGetTrUserPtr(sipDlgSipEntity(), trsId, &ptr) != sipRtn_OK || ptr == nullptr) {
      SIP_DLG_MIN(kSrc, "<%s> get user pointer from trsId(%lu)", fn, static_cast<unsigned long>(trsId));
      return sipRtn_InternalErr;
    }
    pEVT->mUsage = static_cast<SipDlgTrs*>(ptr)->mUsage;
  } else {
    pEVT->mUsage = sipDlgGetUsage(pEVT->mMethod, msgId);
  }
  rtn = sipDlgUtilGetDlgKey(msgId, &pEVT->mDlgKey, isSend);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> get dialog key fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
    return rtn;
  }
  // Only the pointer is stored, so the record's text is valid only as long as the caller's buffer
  // is.
  pEVT->mEncMsg = encMsg;
  pEVT->mEncMsgLen = encMsgLen;
  if (SIP_DLG_ON(L_DEB3, SIP_DLG_TRC_MASK)) SIP_DLG_DEB3(kSrc, "<%s> : %s", fn, STR_SipDlgEvt(pEVT, nullptr, 0));
  return sipRtn_OK;
}

char* STR_SipDlgEvt(const SipDlgEvt* pEVT, char* buff, xui32 buffLen) {
  // Calls that give no buffer share this static one, so each such call overwrites the text of the
  // previous one.
  static char sBuf[1024];
  char* out = sipDlgPrintBuf(buff, &buffLen, sBuf, sizeof(sBuf));
  SipDlgTextBuf t(out, buffLen);
  if (pEVT == nullptr) {
    t.mAdd("invalid null SipDlgEvt");
    return out;
  }
  t.mAdd("trsID(%lu) msgId(%lu) TP(%s) %s %s %s rsp(%u) cseq(%u) %s\n", static_cast<unsigned long>(pEVT->mTrsId),
         static_cast<unsigned long>(pEVT->mMsgId), STR_SipTpInfo(&pEVT->mTpInfo), STR_SipMsgType(pEVT->mMsgType),
         STR_SipMethod(pEVT->mMethod, uFalse), STR_SipRspCls(pEVT->mRspCls), pEVT->mRspCode, pEVT->mCSeq,
         STR_SipDlgUsage(pEVT->mUsage));
  return out;
}
