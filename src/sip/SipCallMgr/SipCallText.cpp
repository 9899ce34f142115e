// Texts of the call manager's enumerations and records.
#include <sys/time.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "SipCallCtx.h"
#include "SipCallUtil.h"
#include "SipDlgUtil.h"
#include "SipUtil.h"

namespace {

// Maps an enumerator to its text by using the value as an index into a table whose size N is
// deduced from the array, so adding a name needs no separate count. Any value at or past N gives
// the fallback. For example, the three-entry call-type table turns 2 into "sipCallType_Max" and 3
// into "unknown_SipCallType".
template <size_t N>
const char* sName(const char* const (&names)[N], xui32 v, const char* fallback) {
  return v < N ? names[v] : fallback;
}

// Integer overload: any nonzero value, not only 1, prints "T".
const char* sTF(xui32 bit) { return bit ? "T" : "F"; }
// Boolean overload: only uTrue prints "T", so any other stored value prints "F", not just uFalse.
const char* sTF(Boolean b) { return b == uTrue ? "T" : "F"; }

typedef SipDlgTextBuf TextBuf;

// Local time of a stamp, with milliseconds ("-" when unset).
void sAddStamp(TextBuf* b, const struct timeval& tv) {
  // Zero seconds is taken as "never stamped" and the microseconds are not checked, so a stamp
  // exactly at the epoch also prints "-".
  if (tv.tv_sec == 0) {
    b->mAdd("-");
    return;
  }
  struct tm t;
  time_t s = tv.tv_sec;
  // localtime_r fills the caller's struct instead of a shared one, and converts the stamp in the
  // process's local zone.
  localtime_r(&s, &t);
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets. Microseconds are cut to
  // milliseconds, not rounded: tv_usec 123999 prints ".123".
  b->mAdd("%04d-%02d-%02d %02d:%02d:%02d.%03d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
          t.tm_sec, static_cast<int>(tv.tv_usec / 1000));
}

// Local time of seconds, or nothing for 0.
void sAddTime(TextBuf* b, time_t s) {
  // Appends nothing for 0, so callers that wrap this in parentheses show "()" for an unset time.
  if (s == 0) return;
  struct tm t;
  localtime_r(&s, &t);
  b->mAdd("%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

}  // namespace

// Each table is indexed by the enumerator's value, so its order must follow the enumeration
// exactly; an inserted or reordered enumerator silently shifts every later name.
const char* STR_SipCallType(SipCallType v) {
  static const char* const k[] = {"sipCallType_Orig", "sipCallType_Term", "sipCallType_Max"};
  return sName(k, v, "unknown_SipCallType");
}

const char* STR_SipCallState(SipCallState v) {
  static const char* const k[] = {"sipCallState_Null",      "sipCallState_Trying",   "sipCallState_Proceeding",
                                  "sipCallState_Early",     "sipCallState_Confirmed", "sipCallState_Rejected",
                                  "sipCallState_Canceled",  "sipCallState_Challenging", "sipCallState_Released",
                                  "sipCallState_Terminated", "sipCallState_Max"};
  return sName(k, v, "unknown_SipCallState");
}

const char* STR_SipCallMgrType(SipCallMgrType v) {
  static const char* const k[] = {"sipCallMgrType_Message", "sipCallMgrType_CallInfo", "sipCallMgrType_Max"};
  return sName(k, v, "unknown_SipCallMgrType");
}

// Unlike the other tables this one has no "_Max" entry, so any value past ServerTrsTimeout prints
// the unknown text.
const char* STR_SipCallEvtId(SipCallEvtId v) {
  static const char* const k[] = {
      "sipCallEvtId_Unknown",       "sipCallEvtId_Initiated",       "sipCallEvtId_Accepted",
      "sipCallEvtId_Rejected",      "sipCallEvtId_Answered",        "sipCallEvtId_Ack",
      "sipCallEvtId_Canceled",      "sipCallEvtId_Released",        "sipCallEvtId_SubReq",
      "sipCallEvtId_SubProvRsp",    "sipCallEvtId_SubSuccRsp",      "sipCallEvtId_SubFailRsp",
      "sipCallEvtId_ReqTimeout",    "sipCallEvtId_InvalidStateReq", "sipCallEvtId_Authenticated",
      "sipCallEvtId_AuthFailed",    "sipCallEvtId_Terminated",      "sipCallEvtId_No2xxAck",
      "sipCallEvtId_NeedSync",      "sipCallEvtId_GlareAnswered",   "sipCallEvtId_NoRespond",
      "sipCallEvtId_NoAnswer",      "sipCallEvtId_SessExpired",     "sipCallEvtId_UpdateSess",
      "sipCallEvtId_ServerTrsTimeout"};
  return sName(k, v, "unknown_SipCallEvtId");
}

const char* STR_SipCallRelLoc(SipCallRelLoc v) {
  static const char* const k[] = {"sipCallRelLoc_Unknown", "sipCallRelLoc_Local", "sipCallRelLoc_Remote",
                                  "sipCallRelLoc_Max"};
  return sName(k, v, "unknown_SipCallRelLoc");
}

const char* STR_SipCallRelCause(SipCallRelCause v) {
  static const char* const k[] = {"sipCallRelCause_Unknown",
                                  "sipCallRelCause_Bye",
                                  "sipCallRelCause_Cancel",
                                  "sipCallRelCause_Error_response",
                                  "sipCallRelCause_No_respond",
                                  "sipCallRelCause_No_answer",
                                  "sipCallRelCause_No_prack",
                                  "sipCallRelCause_Auth_await_timer_expired",
                                  "sipCallRelCause_Dialog_destroyed",
                                  "sipCallRelCause_MaxAuthCntReached",
                                  "sipCallRelCause_SessExpired",
                                  "sipCallRelCause_Max"};
  return sName(k, v, "unknown_SipCallRelCause");
}

const char* STR_SipCallTimeId(SipCallTimeId v) {
  static const char* const k[] = {"sipCallTimeId_Attempt", "sipCallTimeId_Setup",   "sipCallTimeId_Alert",
                                  "sipCallTimeId_Answer",  "sipCallTimeId_Release", "sipCallTimeId_Max"};
  return sName(k, v, "unknown_SipCallTimeId");
}

const char* STR_SipCallTimerId(SipCallTimerId v) {
  static const char* const k[] = {"sipCallTimerId_Respond_await",        "sipCallTimerId_Answer_await",
                                  "sipCallTimerId_Call_auth_await",      "sipCallTimerId_Call_complete_await",
                                  "sipCallTimerId_Sess_refresh_await",   "sipCallTimerId_Sess_expiration_await",
                                  "sipCallTimerId_Max"};
  return sName(k, v, "unknown_SipCallTimerId");
}

const char* STR_SipCallSessRefresher(SipCallSessRefresher v) {
  static const char* const k[] = {"sipCallSessRefresher_None", "sipCallSessRefresher_Local",
                                  "sipCallSessRefresher_Remote", "sipCallSessRefresher_Max"};
  return sName(k, v, "unknown_SipCallSessRefresher");
}

const char* STR_SipCallSessRefresherParm(SipCallSessRefresherParm v) {
  static const char* const k[] = {"sipCallSessRefresherParm_None", "sipCallSessRefresherParm_Uac",
                                  "sipCallSessRefresherParm_Uas", "sipCallSessRefresherParm_Max"};
  return sName(k, v, "unknown_SipCallSessRefresherParm");
}

const char* STR_SipCallSessExpiredRsn(SipCallSessExpiredRsn v) {
  static const char* const k[] = {"sipCallSessExpiredRsn_Unknown", "sipCallSessExpiredRsn_No_refresh",
                                  "sipCallSessExpiredRsn_Error_response", "sipCallSessExpiredRsn_Trs_timeout",
                                  "sipCallSessExpiredRsn_Max"};
  return sName(k, v, "unknown_SipCallSessExpiredRsn");
}

// Formats into a function-static buffer: every call overwrites the previous result, and concurrent
// callers share that same storage. A null record yields the buffer's text with nothing added.
const char* STR_SipCallParm(const SipCallParm* p) {
  static char sBuf[1024];
  TextBuf b(sBuf, sizeof(sBuf));
  if (p == nullptr) return b.mText();
  // mMaxAuthCnt is cast to unsigned so it matches %u whatever its declared width.
  b.mAdd("mNoRespondTimer(%u) mNoAnswerTimer(%u) mSendTrying2INVITE(%s) mSendACK2Non2xx(%s) mSend2xx2CANCEL(%s) "
         "mMaxAuthCnt(%u) mSupportSessTimer(%s) mActUAOnSessTimer(%s) mMinSE(%u)",
         p->mNoRespondTimer, p->mNoAnswerTimer, sTF(p->mSendTrying2INVITE), sTF(p->mSendACK2Non2xx),
         sTF(p->mSend2xx2CANCEL), static_cast<unsigned>(p->mMaxAuthCnt), sTF(p->mSupportSessTimer),
         sTF(p->mActUAOnSessTimer), p->mMinSE);
  return b.mText();
}

// The buffer is larger than the others because each dialog slot adds a full line.
const char* STR_SipCallDlgInfo(const SipCallDlgInfo* p) {
  static char sBuf[10240];
  TextBuf b(sBuf, sizeof(sBuf));
  if (p == nullptr) return b.mText();
  // The header prints the raw mDlgCnt even when it is larger than the number of slots actually
  // listed below.
  b.mAdd("mDlgCnt(%u) mDetDlgIdx(%u)\n", p->mDlgCnt, p->mDetDlgIdx);
  // The count is capped at SIP_CALL_MAX_DLG so a corrupt or oversized mDlgCnt cannot index past
  // dlgList; for example, a count of MAX+3 lists only MAX slots.
  const xui32 n = p->mDlgCnt < SIP_CALL_MAX_DLG ? p->mDlgCnt : SIP_CALL_MAX_DLG;
  for (xui32 i = 0; i < n; ++i) {
    const SipCallDlgSlot& s = p->dlgList[i];
    // Each SIP_FLD feeds one %.*s. mDlgId is passed twice so it prints both in hex and in decimal.
    b.mAdd("\t\tdlgList[%u](mTag(%.*s) mServeTag(%.*s) mDlgId(0x%lx-%lu) mLocSupportedTagBit(0x%x) "
           "mLocRequireTagBit(0x%x) mRmtSupportedTagBit(0x%x) mRmtRequireTagBit(0x%x) mRequiredPRACK(%s) mRSeq(%u)\n",
           i, SIP_FLD(s.mTag), SIP_FLD(s.mServeTag), static_cast<unsigned long>(s.mDlgId),
           static_cast<unsigned long>(s.mDlgId), s.mLocSupportedTagBit, s.mLocRequireTagBit, s.mRmtSupportedTagBit,
           s.mRmtRequireTagBit, sTF(s.mRequiredPRACK), s.mRSeq);
  }
  return b.mText();
}

// Lists every SipCallTimeId kind on its own tab-indented line, printing "-" for kinds never
// stamped.
const char* STR_SipCallTime(const SipCallTime* p) {
  static char sBuf[1024];
  TextBuf b(sBuf, sizeof(sBuf));
  if (p == nullptr) return b.mText();
  // Bounded by sipCallTimeId_Max, so p->time must hold at least that many entries.
  for (xui32 i = 0; i < sipCallTimeId_Max; ++i) {
    b.mAdd("\n\t\t%s:", STR_SipCallTimeId(static_cast<SipCallTimeId>(i)));
    sAddStamp(&b, p->time[i]);
  }
  return b.mText();
}

// Prints the raw wheel id held for each timer kind in hex; 0x0 means that kind has nothing armed,
// which matches the empty-slot rule in the timer code.
const char* STR_SipCallTimer(const SipCallTimer* p) {
  static char sBuf[1024];
  TextBuf b(sBuf, sizeof(sBuf));
  if (p == nullptr) return b.mText();
  for (xui32 i = 0; i < sipCallTimerId_Max; ++i)
    b.mAdd("%s:0x%x ", STR_SipCallTimerId(static_cast<SipCallTimerId>(i)), p->tmVal[i]);
  return b.mText();
}

// Prints each flag as T or F in a fixed order; the format's placeholders and the argument list
// must stay in step when a flag is added.
const char* STR_SipCallFlags(const SipCallFlags* f) {
  static char sBuf[1024];
  TextBuf b(sBuf, sizeof(sBuf));
  if (f == nullptr) return b.mText();
  b.mAdd("isAck2InitialINVITE(%s) isTerminating(%s) mustBeTerminated(%s) isNotAckPR(%s)isNoPrack(%s) isSndRefer(%s) "
         "isRcvRefer(%s) waitRsp2BYE(%s)waitRsp2CANCEL(%s) waitFinalRsp4Rel(%s) waitACK4Rel(%s) "
         "waitSndFinalRsp4Rel(%s)waitSndRsp2BYE(%s) waitSndACK4Rel(%s) waitSndRsp2CANCEL(%s) "
         "waitTermNOTIFY(%s)waitSndTermNOTIFY(%s) waitRsp2TermNOTIFY(%s) waitSndRsp2TermNOTIFY(%s) "
         "isAuthed(%s)needSyncWithDlg(%s) isGlareAnswered(%s) isSessTimer(%s)",
         sTF(f->isAck2InitialINVITE), sTF(f->isTerminating), sTF(f->mustBeTerminated), sTF(f->isNotAckPR),
         sTF(f->isNoPrack), sTF(f->isSndRefer), sTF(f->isRcvRefer), sTF(f->waitRsp2BYE), sTF(f->waitRsp2CANCEL),
         sTF(f->waitFinalRsp4Rel), sTF(f->waitACK4Rel), sTF(f->waitSndFinalRsp4Rel), sTF(f->waitSndRsp2BYE),
         sTF(f->waitSndACK4Rel), sTF(f->waitSndRsp2CANCEL), sTF(f->waitTermNOTIFY), sTF(f->waitSndTermNOTIFY),
         sTF(f->waitRsp2TermNOTIFY), sTF(f->waitSndRsp2TermNOTIFY), sTF(f->isAuthed), sTF(f->needSyncWithDlg),
         sTF(f->isGlareAnswered), sTF(f->isSessTimer));
  return b.mText();
}

// A context whose callId is 0 is treated as unused and prints as empty text.
const char* STR_SipCallCtx(const SipCallCtx* c) {
  static char sBuf[20480];
  TextBuf b(sBuf, sizeof(sBuf));
  if (c == nullptr || c->callId == 0) return b.mText();
  // Nested STR_ helpers each use their own static buffer and are all evaluated before mAdd copies
  // their text, so the results do not clash. Calling the same helper twice in one mAdd would print
  // its last result twice.
  b.mAdd("CALL INFO :: callId(0x%lx-%lu) instId(%u) clustId(%u)\n\n\tcallType(%s) callState(%s)\n\tdlgInfo(%s)\n\t"
         "origReqUri(%.*s) fromCanUri(%.*s) toCanUri(%.*s)\n\tinvCSeq(%u) authCnt(%u) userPtr(0x%lx)\n\t"
         "callTime(%s)\n\trelLoc(%s) relCause(%s)\n\t",
         static_cast<unsigned long>(c->callId), static_cast<unsigned long>(c->callId), c->instId, c->clustId,
         STR_SipCallType(c->callType), STR_SipCallState(c->callState), STR_SipCallDlgInfo(&c->dlgInfo),
         SIP_FLD(c->origReqUri), SIP_FLD(c->fromCanUri), SIP_FLD(c->toCanUri), c->invCSeq, c->authCnt,
         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(c->userPtr)), STR_SipCallTime(&c->callTime),
         STR_SipCallRelLoc(c->relLoc), STR_SipCallRelCause(c->relCause));
  // Kept as a separate mAdd from the first call; the timer, flags and parameter texts each come
  // from their own buffers.
  b.mAdd("timer(%s)\n\tflags(%s)\n\tccParm(%s)\n\tcseqOfTermNOTIFY(%u)\n", STR_SipCallTimer(&c->timer),
         STR_SipCallFlags(&c->flags), STR_SipCallParm(&c->ccParm), c->cseqOfTermNOTIFY);
  // The refer expiry prints as wall-clock time, with empty parentheses when it is 0.
  b.mAdd("\texpireTimeOfReferEvt(");
  sAddTime(&b, c->expireTimeOfReferEvt);
  b.mAdd(")\n");
  // Both values are cast to int so they match %d whatever their declared type.
  b.mAdd("\tsessExpiresVal(%d) detSessRefresher(%s) reqSessRefresherParm(%s) cseqOfSessRefreshReq(%d)\n",
         static_cast<int>(c->sessExpiresVal), STR_SipCallSessRefresher(c->detSessRefresher),
         STR_SipCallSessRefresherParm(c->reqSessRefresherParm), static_cast<int>(c->cseqOfSessRefreshReq));
  b.mAdd("\tsessExpirationTime(");
  sAddTime(&b, c->sessExpirationTime);
  b.mAdd(")\n\tsessUpdateTime(");
  sAddTime(&b, c->sessUpdateTime);
  b.mAdd(")\n");
  return b.mText();
}

// Unlike STR_SipCallCtx, a record with a zero mCallId is still printed in full.
const char* STR_SipCallInfo(const SipCallInfo* p) {
  static char sBuf[20480];
  TextBuf b(sBuf, sizeof(sBuf));
  if (p == nullptr) return b.mText();
  b.mAdd("\n\tmCallId(0x%lx) \n\tmType(%s) \n\tmState(%s) \n\tmIsMultiDialog(%s) \n\tmLocalUri(%.*s) \n\tmLocalTag(%.*s) "
         "\n\tmRemoteUri(%.*s) \n\tmRemoteTag(%.*s) \n\tmSipCallId(%.*s) \n\tmLocalTarget(%.*s) \n\tmRemoteTarget(%.*s) "
         "\n\tmLocalSeq(%d) \n\tmRemoteSeq(%d) \n\tmNextHop(%s) \n\tmOrigReqUri(%.*s) ",
         static_cast<unsigned long>(p->mCallId), STR_SipCallType(p->mType), STR_SipCallState(p->mState),
         p->mIsMultiDialog == uTrue ? "true" : "false", SIP_FLD(p->mLocalUri), SIP_FLD(p->mLocalTag),
         SIP_FLD(p->mRemoteUri), SIP_FLD(p->mRemoteTag), SIP_FLD(p->mSipCallId),
         SIP_FLD(p->mLocalTarget), SIP_FLD(p->mRemoteTarget), static_cast<int>(p->mLocalSeq),
         static_cast<int>(p->mRemoteSeq), STR_SipTpInfo(&p->mNextHop), SIP_FLD(p->mOrigReqUri));
  // The raw count is printed first, even when fewer routes are listed.
  b.mAdd("mRouteSetNum(%d) ", p->mRouteSetNum);
  // At most ten routes are listed: mRouteSetNum 12 prints "mRouteSetNum(12)" but only mRouteSet[0]
  // to mRouteSet[9].
  const xui32 routes = p->mRouteSetNum < 10 ? p->mRouteSetNum : 10;
  // With no routes the mRouteSet section is left out entirely rather than printed empty.
  if (routes > 0) {
    b.mAdd("\n\tmRouteSet( ");
    for (xui32 i = 0; i < routes; ++i) b.mAdd("%.*s ", SIP_FLD(p->mRouteSet[i]));
    b.mAdd(") ");
  }
  b.mAdd("\n\tmCallTime ( ");
  // Same time kinds as STR_SipCallTime, but on one line separated by spaces, with "-" for any kind
  // never stamped.
  for (xui32 i = 0; i < sipCallTimeId_Max; ++i) {
    b.mAdd("%s:", STR_SipCallTimeId(static_cast<SipCallTimeId>(i)));
    sAddStamp(&b, p->mCallTime[i]);
    b.mAdd(" ");
  }
  return b.mText();
}
