/*
 * Turns one reported event into a current-alarm change and an encoded notification. mNfEvent
 * builds a working AlEventInfo on the stack and fills it through mInitEventInfo: the event profile
 * by id, the texts, the alarm mode and threshold value, this host's ids from the host
 * configuration and the HA virtual cluster, and the occurrence time. An alarm-type profile then
 * goes through AlEvtAlarm::mAlarmProcess. Only after that step succeeds does mSendNfEvent encode
 * the caller's event into the library's message mComMsg and pass it to AlEvt::mSendMsg.
 */
#include "AlEvtEvent.h"

#include <cstring>

#include "AlMsgCodec.h"
#include "Ha.h"
#include "OaTrace.h"
#include "OaUtil.h"
#include "Scfg.h"

namespace {

constexpr const char* kSrc = "AlEvt";

class Trace : public OaFnTrace {
 public:
  explicit Trace(const char* fn) : OaFnTrace(kSrc, fn) {}
};

// Copies at most len bytes of text (stopping at a NUL) into a record field
// of ALEVT_TEXT_MAX + 1 bytes; always terminated.
void sCopyText(char* dst, const char* src, xui32 len) {
  // For example, a len of 2000 still copies at most 1,024 characters, and "ab" with len 5 stops at
  // its NUL to give "ab". A null src gives an empty field, and dst must hold ALEVT_TEXT_MAX + 1
  // bytes.
  if (len > ALEVT_TEXT_MAX) len = ALEVT_TEXT_MAX;
  xui32 n = 0;
  if (src != nullptr)
    while (n < len && src[n] != '\0') {
      dst[n] = src[n];
      ++n;
    }
  dst[n] = '\0';
}

// Characters of a counted text up to its first NUL, at most 1,024.
xui32 sTextLen(const char* p, xui32 len) {
  // A null text counts as 0 characters, so it goes out with length 0; "ab" given length 9 counts
  // 2.
  if (p == nullptr) return 0;
  if (len > ALEVT_TEXT_MAX) len = ALEVT_TEXT_MAX;
  return static_cast<xui32>(strnlen(p, len));
}

}  // namespace

AlEvtEvent::AlEvtEvent(AlEvt* pAlEvt, OaRtn* pRetCode) : mAlEvt(pAlEvt), mIsValid(uFalse) {
  alEvtPartInit(pAlEvt, &mIsValid, pRetCode);
}

AlEvtEvent::~AlEvtEvent() { ULOG(L_DEB3, LIBOAMA, kSrc, "delete AlEvtEvent"); }

OaRtn AlEvtEvent::mGetNeInfo(unsigned vClusterId, AlEventNeId* pRetNeId) {
  Trace t("mGetNeInfo");
  ScfgHostInfo host;
  memset(&host, 0, sizeof(host));
  if (scfgGetMyHostInfo(&host) != scfgRtnSucc) {
    ULOG(L_MIN, LIBOAMA, kSrc, "scfgGetMyHostInfo() is fail");
    return oaRtnFail;
  }
  // The host id is written first, so a later failure leaves it set and the cluster fields
  // untouched.
  pRetNeId->mHostId = host.mID;
  if (vClusterId == 0) {
    pRetNeId->mVClusterId = 0;
    pRetNeId->mVServerId = 0;
    return t.end(oaRtnSuccess);
  }
  HaVClust vc;
  memset(&vc, 0, sizeof(vc));
  // Only the low byte of vClusterId selects the cluster, while the full value is what gets stored
  // in the record.
  if (haGetVClust(static_cast<xVClustID>(vClusterId & 0xFF), &vc) != haRtn_SUCCESS) {
    ULOG(L_MIN, LIBOAMA, kSrc, "haGetVClust(vc=%u) is fail", vClusterId);
    return oaRtnFail;
  }
  // The server count from HA is clamped, so mVServerID is never read past its capacity.
  const xui32 servers = vc.mVServerNum < HA_MAX_VSERVER_PER_VCLUST ? vc.mVServerNum : HA_MAX_VSERVER_PER_VCLUST;
  for (xui32 i = 0; i < servers; ++i) {
    xHostID hostId = 0;
    if (haGetHostID(vc.mVServerID[i], &hostId) != haRtn_SUCCESS) {
      ULOG(L_MIN, LIBOAMA, kSrc, "haGetHostID(vs=%u) is fail... continue.", static_cast<unsigned>(vc.mVServerID[i]));
      continue;
    }
    // The first virtual server whose host is this host wins; a failed host lookup for one server
    // only skips that server.
    if (hostId == host.mID) {
      pRetNeId->mVClusterId = vClusterId;
      pRetNeId->mVServerId = vc.mVServerID[i];
      return t.end(oaRtnSuccess);
    }
  }
  ULOG(L_MIN, LIBOAMA, kSrc, "not found vServerID(vc=%u)", vClusterId);
  return oaRtnFail;
}

OaRtn AlEvtEvent::mInitEventInfo(OalEventResInfo* pResInfo, AlEventInfo* pRetEventInfo) {
  Trace t("mInitEventInfo");
  // The profile is loaded first, so an unknown event id stops before anything else is filled.
  if (pRetEventInfo->mInitEventPf(pResInfo->mEventId) != oaRtnSuccess) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "init eventPf fail(id:%d)", static_cast<int>(pResInfo->mEventId));
    return oaRtnFail;
  }
  sCopyText(pRetEventInfo->mInfo, pResInfo->mInfo, pResInfo->mInfoLen);
  sCopyText(pRetEventInfo->mProcKey, pResInfo->mProcKey, pResInfo->mProcKeyLen);
  pRetEventInfo->mAlarm.mOnOff = pResInfo->mIsAlarmOn == uTrue ? fltAlarmModeOn : fltAlarmModeOff;
  pRetEventInfo->mAlarm.mThresholdVal = static_cast<xui32>(pResInfo->mThresholdVal);
  if (mGetNeInfo(pResInfo->mVClusterId, &pRetEventInfo->mNeId) != oaRtnSuccess) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "get neInfo fail");
    return oaRtnFail;
  }
  unsigned long long now = 0;
  if (alEvtUtilGetTime(&now) != oaRtnSuccess) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "get occurTime fail");
    return oaRtnFail;
  }
  pRetEventInfo->mOccurTime = now;
  // The time is also written back into the caller's event, so the encoded message and the debug
  // print carry it.
  pResInfo->mOccurTime = now;
  return t.end(oaRtnSuccess);
}

void AlEvtEvent::mPrintNfEvent(const OalEventResInfo* e) {
  // Returns before formatting anything unless both the DEB3 level and the LIBOAMA bit are set.
  if (!((g_logLev & L_DEB3) && (g_procMask & LIBOAMA))) return;
  char when[20] = "";
  oaUtilTime2Str(e->mOccurTime, when, sizeof(when));
  ULOG(L_DEB3, LIBOAMA, kSrc, "> eventId:0x%x", static_cast<unsigned>(e->mEventId));
  ULOG(L_DEB3, LIBOAMA, kSrc, "> thresholdVal:%d", static_cast<int>(e->mThresholdVal));
  ULOG(L_DEB3, LIBOAMA, kSrc, "> isAlarmOn:%d", static_cast<int>(e->mIsAlarmOn));
  // The precision is the caller's length, so a text is printed only up to that length or its NUL.
  ULOG(L_DEB3, LIBOAMA, kSrc, "> info:%.*s", static_cast<int>(e->mInfo != nullptr ? e->mInfoLen : 0),
       e->mInfo != nullptr ? e->mInfo : "");
  ULOG(L_DEB3, LIBOAMA, kSrc, "> porcKey:%.*s", static_cast<int>(e->mProcKey != nullptr ? e->mProcKeyLen : 0),
       e->mProcKey != nullptr ? e->mProcKey : "");
  ULOG(L_DEB3, LIBOAMA, kSrc, "> occurTime:%s(%ld)", when, static_cast<long>(e->mOccurTime));
  ULOG(L_DEB3, LIBOAMA, kSrc, "> vClusterId:%d", static_cast<int>(e->mVClusterId));
}

OaRtn AlEvtEvent::mSendNfEvent(OalEventResInfo* pEvtInfo, OalPriLvl priLvl) {
  Trace t("mSendNfEvent");
  if (pEvtInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pEvtInfo=null)");
    return oaRtnInvalidParm;
  }
  OaMsgFmt* msg = mAlEvt->mAlMgInfo.mComMsg;
  OaMsgBdAmRes& body = msg->mBody.mAmRes;
  // len goes to the encoder as the room available and comes back as the bytes written; the
  // encoding starts after the response head.
  xui32 len = OA_MSG_BD_AM_RES_ROOM;
  body.mRptFmt.mLen = len;
  // The texts go out as far as they really reach (at most 1,024 characters):
  // a length beyond its text is never read past.
  OalEventResInfo out = *pEvtInfo;
  out.mInfoLen = sTextLen(out.mInfo, out.mInfoLen);
  out.mProcKeyLen = sTextLen(out.mProcKey, out.mProcKeyLen);
  const OaRtn enc = alMsgEncode(&out, msg->mBody.mBuff + OA_MSG_BD_AM_RES_HEAD_LEN, &len);
  if (enc != oaRtnSuccess) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "encode fail(%s)", oaUtilOaRtn2Str(enc));
    return enc;
  }
  body.mRptFmt.mLen = len;
  body.mRptFmt.mData = 0;  // never send an address
  // The print uses the caller's event, with its lengths as given.
  mPrintNfEvent(pEvtInfo);
  body.mId = 0;
  body.mReserved = 0;
  body.mIsLast = uTrue;
  if (mAlEvt->mSendMsg(msg, priLvl) != oaRtnSuccess) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "send msg fail");
    return oaRtnFail;
  }
  return t.end(oaRtnSuccess);
}

OaRtn AlEvtEvent::mNfEvent(OalEventResInfo* pEvtResInfo, OalPriLvl priLvl) {
  Trace t("mNfEvent");
  if (pEvtResInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pEvtResInfo=null)");
    return oaRtnInvalidParm;
  }
  // No return code is asked for; the record lives on the stack for this one event.
  AlEventInfo info(mAlEvt, nullptr);
  if (mInitEventInfo(pEvtResInfo, &info) != oaRtnSuccess) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "init eventInfo fail");
    return oaRtnFail;
  }
  const int type = info.mShmEventPf.eventType;
  switch (type) {
    case fltEventTypeAlarm: {
      const OaRtn rtn = mAlEvt->mEvtAlarm->mAlarmProcess(&info);
      // Any result other than oaRtnSuccess, oaRtnAlreadyExist included, is returned as it is and
      // nothing is sent.
      if (rtn != oaRtnSuccess) {
        ULOG(L_DEB0, LIBOAMA, kSrc, "process(event:%d) fail", type);
        return rtn;
      }
      break;
    }
    // Fault and status events skip the alarm step but are still sent; an unknown type is not sent.
    case fltEventTypeFault:
      ULOG(L_DEB0, LIBOAMA, kSrc, "fault event : not process");
      break;
    case fltEventTypeStatus:
      ULOG(L_DEB0, LIBOAMA, kSrc, "staus event : not process");
      break;
    default:
      ULOG(L_DEB0, LIBOAMA, kSrc, "unknown event-type(%d)", type);
      return oaRtnFail;
  }
  if (mSendNfEvent(pEvtResInfo, priLvl) != oaRtnSuccess) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "send nfEvent fail");
    return oaRtnFail;
  }
  return t.end(oaRtnSuccess);
}
