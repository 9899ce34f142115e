// Texts of the subscription manager's enums and records.
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "SipMsgText.h"
#include "SipSubsBsm.h"
#include "SipSubsLog.h"
#include "SipSubsTypes.h"
#include "SipUtil.h"

namespace {

template <size_t N>
const char* sName(const char* const (&names)[N], xui32 v, const char* fallback) {
  // Any value at or past the table size gets the fallback instead of reading past the array. For
  // example, STR_SipSubsType(2) gives "unknown_SipSubsType".
  return v < N ? names[v] : fallback;
}

// Appends to a text buffer, cut at its end (always terminated).
class TextBuf {
 public:
  // The buffer is terminated at once, so an object with no mAdd still yields "". len must be at
  // least 1.
  TextBuf(char* buff, size_t len) : mBuff(buff), mLen(len), mUsed(0) { mBuff[0] = '\0'; }
  void mAdd(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    // Once the buffer is full, every later add is ignored.
    if (mUsed + 1 >= mLen) return;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(mBuff + mUsed, mLen - mUsed, fmt, ap);
    va_end(ap);
    // On an encoding error nothing is counted.
    if (n < 0) return;
    // vsnprintf returns the length it would have written, so mUsed is clamped. Example: len 16,
    // used 10, a 9-character text writes 5 characters, and used becomes 19, then 15. The next call
    // then returns at the check above.
    mUsed += static_cast<size_t>(n);
    if (mUsed >= mLen) mUsed = mLen - 1;
  }

 private:
  char* mBuff;
  size_t mLen;
  size_t mUsed;
};

// A time as local "YYYY-MM-DD hh:mm:ss.mmm", or "-" while its seconds are 0.
const char* sTimeText(const struct timeval& tv, char* buff, size_t len) {
  // A time of 0 seconds means the time was never set.
  if (tv.tv_sec == 0) {
    snprintf(buff, len, "-");
    return buff;
  }
  struct tm tmv;
  time_t sec = tv.tv_sec;
  localtime_r(&sec, &tmv);
  snprintf(buff, len, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday,
           tmv.tm_hour, tmv.tm_min, tmv.tm_sec, static_cast<int>(tv.tv_usec / 1000));
  return buff;
}

}  // namespace

const char* STR_SipSubsType(xui32 type) {
  // The table is indexed by the enum value, so its entries must follow the enum's order. The same
  // holds for every table below.
  static const char* const kNames[] = {"sipSubsType_Subscriber", "sipSubsType_Notifier"};
  return sName(kNames, type, "unknown_SipSubsType");
}

const char* STR_SipSubsState(xui32 state) {
  static const char* const kNames[] = {"sipSubsState_Null",          "sipSubsState_Subscribing",
                                       "sipSubsState_Subscribed",    "sipSubsState_Unsubscribing",
                                       "sipSubsState_Rejected",      "sipSubsState_Challenging",
                                       "sipSubsState_Terminated"};
  return sName(kNames, state, "unknown_SipSubsState");
}

const char* STR_SipSubsEvtId(xui32 evtId) {
  static const char* const kNames[] = {
      "sipSubsEvtId_Unknown",          "sipSubsEvtId_SubsAccepted",     "sipSubsEvtId_SubsRejected",
      "sipSubsEvtId_UnsubsAccepted",   "sipSubsEvtId_UnsubsRejected",   "sipSubsEvtId_Notified",
      "sipSubsEvtId_Subscribing",      "sipSubsEvtId_Refreshed",        "sipSubsEvtId_Unsubscribing",
      "sipSubsEvtId_NotifyAccepted",   "sipSubsEvtId_NotifyRejected",   "sipSubsEvtId_Authenticated",
      "sipSubsEvtId_AuthFailed",       "sipSubsEvtId_Terminated",       "sipSubsEvtId_NeedSync",
      "sipSubsEvtId_ServerTrsTimeout", "sipSubsEvtId_RefreshSubsExpired", "sipSubsEvtId_Subscribed"};
  return sName(kNames, evtId, "unknown_SipSubsEvtId");
}

const char* STR_SipSubsUnsubsRsn(xui32 rsn) {
  static const char* const kNames[] = {"sipSubsUnsubsRsn_Unknown",
                                       "sipSubsUnsubsRsn_Subscriber",
                                       "sipSubsUnsubsRsn_Notifier",
                                       "sipSubsUnsubsRsn_RejectByNotifier",
                                       "sipSubsUnsubsRsn_Protocol_error_response",
                                       "sipSubsUnsubsRsn_Protocol_timeout",
                                       "sipSubsUnsubsRsn_Subs_refresh_timeout",
                                       "sipSubsUnsubsRsn_Auth_await_timer_expired",
                                       "sipSubsUnsubsRsn_MaxAuthCntReached",
                                       "sipSubsUnsubsRsn_DialogDestroyed"};
  return sName(kNames, rsn, "unknown_SipSubsUnsubsRsn");
}

const char* STR_SipSubsStateVal(xui32 val) {
  static const char* const kNames[] = {"sipSubsStateVal_Unknown", "sipSubsStateVal_Active",
                                       "sipSubsStateVal_Pending", "sipSubsStateVal_Terminated"};
  return sName(kNames, val, "unknown_SipSubsStateVal");
}

const char* STR_SipSubsEventRsnVal(xui32 rsn) {
  static const char* const kNames[] = {"sipSubsEventRsnVal_Unknown", "sipSubsEventRsnVal_Deactivated",
                                       "sipSubsEventRsnVal_Probation", "sipSubsEventRsnVal_Rejected",
                                       "sipSubsEventRsnVal_Timeout",   "sipSubsEventRsnVal_Giveup",
                                       "sipSubsEventRsnVal_Noresource"};
  return sName(kNames, rsn, "unknown_SipSubsEventRsnVal");
}

const char* STR_SipSubsTimerId(xui32 id) {
  static const char* const kNames[] = {"sipSubsTimerId_Subs_refresh", "sipSubsTimerId_Refresh_await",
                                       "sipSubsTimerId_Term_await", "sipSubsTimerId_Auth_await"};
  return sName(kNames, id, "unknown_SipSubsTimerId");
}

const char* STR_SipSubsBsmEvt(xui32 evtId) {
  static const char* const kCmd[] = {"sipSubsCmdEvt_Unknown",      "sipSubsCmdEvt_Subscribe",
                                     "sipSubsCmdEvt_Unsubscribe",  "sipSubsCmdEvt_AcceptNotify",
                                     "sipSubsCmdEvt_RejectNotify", "sipSubsCmdEvt_Accept",
                                     "sipSubsCmdEvt_Reject",       "sipSubsCmdEvt_Notify",
                                     "sipSubsCmdEvt_ReqAuth"};
  static const char* const kTimer[] = {"sipSubsTimerEvt_Unknown",
                                       "sipSubsTimerEvt_Subs_refresh",
                                       "sipSubsTimerEvt_Refresh_await_expired",
                                       "sipSubsTimerEvt_Term_await_expired",
                                       "sipSubsTimerEvt_Auth_await_expired",
                                       "sipSubsTimerEvt_Notify_await"};
  // Command and timer events carry their kind in the masked bits. The kind's base is subtracted to
  // index the table, so SIP_SUBS_EVT_KIND_CMD + 2 gives "sipSubsCmdEvt_Unsubscribe". Any other
  // event goes to the stack's own text.
  const xui32 kind = evtId & SIP_SUBS_EVT_KIND_MASK;
  if (kind == SIP_SUBS_EVT_KIND_CMD) return sName(kCmd, evtId - SIP_SUBS_EVT_KIND_CMD, "unknown_SipSubsCdmEvt");
  if (kind == SIP_SUBS_EVT_KIND_TIMER)
    return sName(kTimer, evtId - SIP_SUBS_EVT_KIND_TIMER, "unknown_SipSubsTimerEvt");
  return STR_SipEvt(evtId);
}

const char* STR_SipSubsTime(const SipSubsTime* pTime) {
  // Each formatter has its own static buffer, which its next call overwrites. Because the buffers
  // are separate, STR_SipSubsCtx can nest several of them in one line.
  static char sBuff[512];
  sBuff[0] = '\0';
  if (pTime == nullptr) return sBuff;
  // Three buffers are needed because all three texts are arguments of a single snprintf. One
  // shared buffer would show only the last time, three times over.
  char t[3][64];
  snprintf(sBuff, sizeof(sBuff), "\n\t\t%s:%s\n\t\t%s:%s\n\t\t%s:%s", "initSubsTime",
           sTimeText(pTime->initSubsTime, t[0], sizeof(t[0])), "lastSubsTime",
           sTimeText(pTime->lastSubsTime, t[1], sizeof(t[1])), "expireTime",
           sTimeText(pTime->expireTime, t[2], sizeof(t[2])));
  return sBuff;
}

const char* STR_SipSubsTimer(const SipSubsTimer* pTimer) {
  static char sBuff[512];
  if (pTimer == nullptr) {
    sBuff[0] = '\0';
    return sBuff;
  }
  TextBuf b(sBuff, sizeof(sBuff));
  // Prints one entry per timer id, each tmVal in hex.
  for (xui32 i = 0; i < sipSubsTimerId_Max; ++i) b.mAdd("%s:0x%x ", STR_SipSubsTimerId(i), pTimer->tmVal[i]);
  return sBuff;
}

const char* STR_SipSubsParm(const SipSubsParm* pParm) {
  static char sBuff[512];
  sBuff[0] = '\0';
  if (pParm == nullptr) return sBuff;
  snprintf(sBuff, sizeof(sBuff),
           "mDefaultSubsExpires(%u) mMinSubsExpires(%u) mMaxSubsExpires(%u)mApplyExpiresOfMsg(%s) "
           "mSendTrying2SUBSCRIBE(%s) mMaxAuthCnt(%u)",
           pParm->mDefaultSubsExpires, pParm->mMinSubsExpires, pParm->mMaxSubsExpires,
           sipSubsTF(pParm->mApplyExpiresOfMsg == uTrue), sipSubsTF(pParm->mSendTrying2SUBSCRIBE == uTrue),
           static_cast<unsigned>(pParm->mMaxAuthCnt));
  return sBuff;
}

const char* STR_SipSubsFlags(const SipSubsFlags* pFlags) {
  static char sBuff[512];
  sBuff[0] = '\0';
  if (pFlags == nullptr) return sBuff;
  const SipSubsFlags& f = *pFlags;
  snprintf(sBuff, sizeof(sBuff),
           "isAuthed(%s) dontRefresh(%s) isTerminating(%s) mustBeTerminated(%s) isInitSubsOfZeroExpires(%s) "
           "waitSndNOTIFY4Term(%s) waitRsp2NOTIFY4Term(%s) waitNOTIFY4Term(%s) waitRsp2SUBSCRIBE4Term(%s) "
           "waitRsp2UnSUBSCRIBE4Term(%s) waitSndRsp2NOTIFY4Term(%s) waitSndRsp2UnSUBSCRIBE4Term(%s) "
           "needSyncWithDlg(%s)",
           sipSubsTF(f.isAuthed), sipSubsTF(f.dontRefresh), sipSubsTF(f.isTerminating),
           sipSubsTF(f.mustBeTerminated), sipSubsTF(f.isInitSubsOfZeroExpires), sipSubsTF(f.waitSndNOTIFY4Term),
           sipSubsTF(f.waitRsp2NOTIFY4Term), sipSubsTF(f.waitNOTIFY4Term), sipSubsTF(f.waitRsp2SUBSCRIBE4Term),
           sipSubsTF(f.waitRsp2UnSUBSCRIBE4Term), sipSubsTF(f.waitSndRsp2NOTIFY4Term),
           sipSubsTF(f.waitSndRsp2UnSUBSCRIBE4Term), sipSubsTF(f.needSyncWithDlg));
  return sBuff;
}

const char* STR_SipSubsCtx(const SipSubsCtx* pCtx) {
  // Output longer than this buffer is cut by snprintf.
  static char sBuff[10240];
  sBuff[0] = '\0';
  if (pCtx == nullptr) return sBuff;
  // The nested STR_ helpers each fill their own static buffer, so every text is still intact when
  // the snprintf below reads it.
  const SipSubsCtx& c = *pCtx;
  // Texts of a row another process wrote are read within their widths.
  snprintf(sBuff, sizeof(sBuff),
           "SUBSCRIPTION INFO :: subsId(0x%lx-%lu) clustId(%u) instId(%u)\n\n\tsubsType(%s) subsState(%s) "
           "dlgId(0x%lx-%lu)\n\torigReqUri(%.*s) fromCanUri(%.*s) toCanUri(%.*s)\n\tevent(%.*s) "
           "evtId(%.*s)\n\tcseq(%u) subsCSeq(%u) expires(%u)\n\tmultiSubsId(0x%lx-%lu)\n\trmtAllowEvts(%.*s) "
           "acceptCont(%.*s) paid(%.*s)\n\tdefaultSubsExpires(%u) minSubsExpires(%u) "
           "maxSubsExpires(%u)\n\ttimeInfo(%s)\n\tauthCnt(%u) timer(%s) userPtr(0x%lx)\n\tscParm(%s)\n\tflags(%s)"
           "\n\ttermRsn(%s) termRetryAfter(%u) unsubsRsn(%s)\n",
           c.subsId, c.subsId, c.clustId, c.instId, STR_SipSubsType(c.subsType), STR_SipSubsState(c.subsState),
           c.dlgId, c.dlgId, SIP_FLD(c.origReqUri), SIP_FLD(c.fromCanUri), SIP_FLD(c.toCanUri),
           SIP_FLD(c.event), SIP_FLD(c.evtId), c.cseq, c.subsCSeq, c.expires, c.multiSubsId,
           c.multiSubsId, SIP_FLD(c.rmtAllowEvts), SIP_FLD(c.acceptCont), SIP_FLD(c.paid),
           c.defaultSubsExpires, c.minSubsExpires, c.maxSubsExpires, STR_SipSubsTime(&c.timeInfo),
           static_cast<unsigned>(c.authCnt), STR_SipSubsTimer(&c.timer),
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(c.userPtr)), STR_SipSubsParm(&c.scParm),
           STR_SipSubsFlags(&c.flags), STR_SipSubsEventRsnVal(c.termRsn), c.termRetryAfter,
           STR_SipSubsUnsubsRsn(c.unsubsRsn));
  return sBuff;
}

const char* STR_SipSubsInfo(const SipSubsInfo* pInfo) {
  static char sBuff[20480];
  // One time buffer serves all three lines. Each mAdd copies the text before the next sTimeText
  // overwrites it.
  static char sTime[64];
  if (pInfo == nullptr) {
    sBuff[0] = '\0';
    return sBuff;
  }
  const SipSubsInfo& i = *pInfo;
  TextBuf b(sBuff, sizeof(sBuff));
  b.mAdd("\n\tmSubsId(0x%lx) \n\tmType(%s) \n\tmState(%s) \n\tmEvtPkg(%.*s) \n\tmLocalUri(%.*s) \n\tmLocalTag(%.*s) "
         "\n\tmRemoteUri(%.*s) \n\tmRemoteTag(%.*s) \n\tmSipCallId(%.*s) \n\tmLocalTarget(%.*s) "
         "\n\tmRemoteTarget(%.*s) \n\tmLocalSeq(%d) \n\tmRemoteSeq(%d) \n\tmNextHop(%s) ",
         i.mSubsId, STR_SipSubsType(i.mType), STR_SipSubsState(i.mState), SIP_FLD(i.mEvtPkg),
         SIP_FLD(i.mLocalUri), SIP_FLD(i.mLocalTag), SIP_FLD(i.mRemoteUri), SIP_FLD(i.mRemoteTag),
         SIP_FLD(i.mSipCallId), SIP_FLD(i.mLocalTarget), SIP_FLD(i.mRemoteTarget),
         static_cast<int>(i.mLocalSeq), static_cast<int>(i.mRemoteSeq), STR_SipTpInfo(&i.mNextHop));
  // The route count is printed even when it is 0. The list itself is printed only for a nonzero
  // count.
  b.mAdd("mRouteSetNum(%d) ", static_cast<int>(i.mRouteSetNum));
  if (i.mRouteSetNum != 0) {
    b.mAdd("\n\tmRouteSet( ");
    // The count is clamped to the array size, so a larger mRouteSetNum never indexes past
    // mRouteSet.
    const xui32 n = i.mRouteSetNum < SIP_DLG_MAX_ROUTE ? i.mRouteSetNum : SIP_DLG_MAX_ROUTE;
    for (xui32 k = 0; k < n; ++k) b.mAdd("%.*s ", SIP_FLD(i.mRouteSet[k]));
    b.mAdd(") ");
  }
  b.mAdd("\n\t%s(%s) ", "mInitSubsTime", sTimeText(i.mInitSubsTime, sTime, sizeof(sTime)));
  b.mAdd("\n\t%s(%s) ", "mLastSubsTime", sTimeText(i.mLastSubsTime, sTime, sizeof(sTime)));
  b.mAdd("\n\t%s(%s) ", "mExpireTime", sTimeText(i.mExpireTime, sTime, sizeof(sTime)));
  return sBuff;
}
