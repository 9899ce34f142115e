// Texts of the registration core: enum names and record dumps. Record
// fields come from shared memory and are printed within their widths.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "SipRegApi.h"
#include "SipRegData.h"
#include "SipRegLog.h"
#include "SipRegUtil.h"
#include "SipUtil.h"

namespace {

// Appends to a fixed buffer; everything past its end is cut, the buffer
// stays terminated.
class TextBuf {
 public:
  // The buffer is terminated right away, so a caller that returns early, for example on a null
  // record, hands back an empty text. len must be at least 1.
  TextBuf(char* buff, xui32 len) : mBuff(buff), mLen(len), mUsed(0) { mBuff[0] = '\0'; }
  // The format attribute lets the compiler check each call's arguments against its format.
  void mAdd(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    // Once only the terminator's place is left, further appends do nothing.
    if (mUsed + 1 >= mLen) return;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(mBuff + mUsed, mLen - mUsed, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    // vsnprintf returns the full length it wanted, so mUsed moves by n only if that fit; otherwise
    // it moves to the terminator. With mLen 10, mUsed 4 and n 8, five characters are written and
    // mUsed becomes 9, after which the guard above stops every later append.
    mUsed += static_cast<xui32>(n) < mLen - mUsed ? static_cast<xui32>(n) : mLen - mUsed - 1;
  }
  const char* mText() const { return mBuff; }

 private:
  char* mBuff;
  xui32 mLen;
  xui32 mUsed;
};

// Any non-zero flag value prints "T".
const char* sTF(xui32 bit) { return bit ? "T" : "F"; }

// The three times of a record, each "name(time)" or "\n\t\tname:time".
void sAddTimes(TextBuf* tb, const char* fmt, const char* const names[3], const struct timeval* tv[3]) {
  for (int i = 0; i < 3; ++i) {
    char t[32];
    tb->mAdd(fmt, names[i], sipRegTimeText(tv[i], t, sizeof(t)));
  }
}

// The first lines of both binding copies (their fields share the names).
template <class T>
void sAddHead(TextBuf* tb, const T* p) {
  tb->mAdd("\n\tmContact(%.*s) \n\tmContactInfoFlag(0x%x/%d) \n\tmCanContact(%.*s) \n\tmAor(%.*s) \n\tmBindState(%s) "
           "\n\tmExpires(%d) ",
           SIP_FLD(p->mContact), p->mContactInfoFlag, static_cast<int>(p->mContactInfoFlag),
           SIP_FLD(p->mCanContact), SIP_FLD(p->mAor), STR_SipRegBindState(p->mBindState),
           static_cast<int>(p->mExpires));
}

}  // namespace

// A null or empty buffer gives a literal empty string, not buf. A null time or zero seconds prints
// "-". Otherwise the local date and time are printed, with milliseconds from tv_usec / 1000 (for
// example, 123456 µs prints as .123).
const char* sipRegTimeText(const struct timeval* tv, char* buf, xui32 bufLen) {
  if (buf == nullptr || bufLen == 0) return "";
  if (tv == nullptr || tv->tv_sec == 0) {
    snprintf(buf, bufLen, "-");
    return buf;
  }
  struct tm tmv;
  memset(&tmv, 0, sizeof(tmv));
  time_t sec = tv->tv_sec;
  localtime_r(&sec, &tmv);
  snprintf(buf, bufLen, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday,
           tmv.tm_hour, tmv.tm_min, tmv.tm_sec, static_cast<int>(tv->tv_usec / 1000));
  return buf;
}

// Values outside the enum get a fixed unknown text instead of an index into a table.
const char* STR_SipRegBindState(SipRegBindState state) {
  switch (state) {
    case sipRegBindState_Null:
      return "sipRegBindState_Null";
    case sipRegBindState_Registering:
      return "sipRegBindState_Registering";
    case sipRegBindState_Challenging:
      return "sipRegBindState_Challenging";
    case sipRegBindState_Authenticated:
      return "sipRegBindState_Authenticated";
    case sipRegBindState_Registered:
      return "sipRegBindState_Registered";
    case sipRegBindState_Deregistered:
      return "sipRegBindState_Deregistered";
    default:
      return "unknown_SipRegBindState";
  }
}

const char* STR_SipRegBindEvt(SipRegBindEvt evt) {
  static const char* const kText[sipRegBindEvt_Max] = {
      "sipRegBindEvt_Unknown",           "sipRegBindEvt_Registering",      "sipRegBindEvt_Deregistered",
      "sipRegBindEvt_Refreshed",         "sipRegBindEvt_Authenticated",    "sipRegBindEvt_AuthFailed",
      "sipRegBindEvt_InvalidReg",        "sipRegBindEvt_RegisteringCanceled", "sipRegBindEvt_MaxAuthCntReached",
      "sipRegBindEvt_NeedSync",          "sipRegBindEvt_ServerTrTimeOut"};
  // Values at or above sipRegBindEvt_Max get the unknown text, so the table is never indexed past
  // its size.
  return evt < sipRegBindEvt_Max ? kText[evt] : "unknown_SipRegBindEvt";
}

const char* STR_SipRegDeRegRsn(SipRegDeRegRsn rsn) {
  static const char* const kText[sipRegDeRegRsn_Max] = {
      "sipRegDeRegRsn_Unknown", "sipRegDeRegRsn_UE_deregistration", "sipRegDeRegRsn_Refresh_timer_expired",
      "sipRegDeRegRsn_New_registration_same_ue"};
  return rsn < sipRegDeRegRsn_Max ? kText[rsn] : "unknown_SipRegDeRegRsn";
}

// The text lives in a static buffer: each call overwrites the previous result, so callers must
// copy it before calling again. A null record gives an empty text.
const char* STR_SipRegTime(const SipRegTime* p) {
  static char buf[1024];
  TextBuf tb(buf, sizeof(buf));
  if (p == nullptr) return buf;
  static const char* const names[3] = {"initRegiTime", "lastRegiTime", "expireTime"};
  const struct timeval* tv[3] = {&p->initRegiTime, &p->lastRegiTime, &p->expireTime};
  sAddTimes(&tb, "\n\t\t%s:%s", names, tv);
  return buf;
}

const char* STR_SipRegFlags(const SipRegFlags* p) {
  static char buf[512];
  TextBuf tb(buf, sizeof(buf));
  if (p == nullptr) return buf;
  tb.mAdd("isAuthed(%s) isDeregistering(%s) usePrid(%s) isSameUERegistering(%s) isChallengingInRegistered(%s) "
          "isGruuSupport(%s)",
          sTF(p->isAuthed), sTF(p->isDeregistering), sTF(p->usePrid), sTF(p->isSameUERegistering),
          sTF(p->isChallengingInRegistered), sTF(p->isGruuSupport));
  return buf;
}

const char* STR_SipRegAssocUriList(const SipRegAssocUriList* p) {
  static char buf[2048];
  TextBuf tb(buf, sizeof(buf));
  if (p == nullptr) return buf;
  tb.mAdd("mAssocUriCnt(%u) mDefaultAorIdx(%u) mAssocUriList(", p->mAssocUriCnt, p->mDefaultAorIdx);
  // Only the used entries are printed, each within its field width.
  const xui32 cnt = sipRegAssocUriCnt(p);
  for (xui32 i = 0; i < cnt; ++i) tb.mAdd("%.*s ", SIP_FLD(p->mAssocUriList[i]));
  tb.mAdd(")");
  return buf;
}

namespace {

// Shared by both hash records. The key is printed within keyWidth, and a null record returns an
// empty text before the key is touched.
template <class V>
const char* sHashValueText(const V* p, const char* key, xui32 keyWidth, char* buf, xui32 len, const char* name) {
  TextBuf tb(buf, len);
  if (p == nullptr) return buf;
  tb.mAdd("%s(%.*s) mBindCnt(%u) mBindList(", name, static_cast<int>(sipFieldLen(key, keyWidth)), key,
          p->mBindCnt);
  // Every slot is printed, empty ones as 0x0, so the slot positions can be seen.
  for (SipRegBindId id : p->mBindList) tb.mAdd(" 0x%lx", id);
  tb.mAdd(" )");
  return buf;
}

}  // namespace

const char* STR_SipRegAor2Bind(const SipRegAor2Bind* p) {
  static char buf[1024];
  // For a null record the key passed is null, but sHashValueText returns before reading it.
  return sHashValueText(p, p != nullptr ? p->mAor : nullptr, SIP_REG_URI_LEN, buf, sizeof(buf), "mAor");
}

const char* STR_SipRegPrid2Bind(const SipRegPrid2Bind* p) {
  static char buf[1024];
  return sHashValueText(p, p != nullptr ? p->mPrid : nullptr, SIP_REG_URI_LEN, buf, sizeof(buf), "mPrid");
}

const char* STR_SipRegBindCtx(const SipRegBindCtx* p) {
  static char buf[10240];
  TextBuf tb(buf, sizeof(buf));
  // A record whose bindId is 0 prints as an empty text.
  if (p == nullptr || p->bindId == 0) return buf;
  // The nested texts use their own buffers: copy each before the next.
  char timeText[1024], flagText[512], assocText[2048], authText[1024];
  sipCopyText(timeText, sizeof(timeText), STR_SipRegTime(&p->timeInfo));
  sipCopyText(flagText, sizeof(flagText), STR_SipRegFlags(&p->flags));
  sipCopyText(assocText, sizeof(assocText), STR_SipRegAssocUriList(&p->assocUriList));
  // The vector text is added only when the current index names a valid vector; otherwise it is
  // empty.
  const SipAuthInfo* auth = sipRegCurrAuthInfo(p);
  if (auth != nullptr)
    STR_SipAuthInfo(auth, authText, sizeof(authText));
  else
    authText[0] = '\0';
  // bindId and replaceBindId are printed both in hex and in decimal.
  tb.mAdd("BINDING INFO :: bindId(0x%lx-%lu) clustId(%u) instId(%u)\n\n\tcanContact(%.*s) aor(%.*s) contact(%.*s)"
          "\n\tcontactInfoFlag(0x%x) fromUri(%.*s) sipCallId(%.*s)\n\tcseq(%u) uaInfo(%.*s) prid(%.*s)"
          "\n\tdefaultRegiExpires(%u) minRegiExpires(%u) maxRegiExpires(%u)\n\ttimeInfo(%s)",
          p->bindId, p->bindId, p->clustId, p->instId, SIP_FLD(p->canContact), SIP_FLD(p->aor),
          SIP_FLD(p->contact), p->contactInfoFlag, SIP_FLD(p->fromUri), SIP_FLD(p->sipCallId), p->cseq,
          SIP_FLD(p->uaInfo), SIP_FLD(p->prid), p->defaultRegiExpires, p->minRegiExpires,
          p->maxRegiExpires, timeText);
  // userPtr is printed as an unsigned long to match %lx.
  tb.mAdd("\n\tqval(%3.2f) expires(%u) reg_await_timer(0x%x) refresh_await_timer(0x%x)\n\tbindState(%s) "
          "reqTrsId(0x%lx) userPtr(0x%lx)\n\tdeRegRsn(%s) authCnt(%u) flags(%s)",
          static_cast<double>(p->qval), p->expires, p->reg_await_timer, p->refresh_await_timer,
          STR_SipRegBindState(p->bindState), p->reqTrsId, reinterpret_cast<unsigned long>(p->userPtr),
          STR_SipRegDeRegRsn(p->deRegRsn), p->authCnt, flagText);
  tb.mAdd("\n\tassocUriList(%s) pathList(%.*s)\n\tauthInfo(%s|%d/%d) nonce(%.*s) nonceCnt(%u) opaque(%.*s)"
          "\n\treplaceBindId(0x%lx-%lu)\n",
          assocText, SIP_FLD(p->pathList), authText, p->multiAuthInfo.mCurrAuthItem,
          p->multiAuthInfo.mAuthItemNum, SIP_FLD(p->nonce), p->nonceCnt, SIP_FLD(p->opaque),
          p->replaceBindId, p->replaceBindId);
  return buf;
}

const char* STR_SipRegBindInfo(const SipRegBindInfo* p) {
  static char buf[40960];
  TextBuf tb(buf, sizeof(buf));
  if (p == nullptr) return buf;
  // The optional fields of the binding info are printed only when their present bit is set.
  sAddHead(&tb, p);
  if (p->bit_mask & SipRegBindInfo_prid_present) tb.mAdd("\n\tmPrid(%.*s) ", SIP_FLD(p->mPrid));
  if (p->bit_mask & SipRegBindInfo_pathList_present) tb.mAdd("\n\tmPathList(%.*s) ", SIP_FLD(p->mPathList));
  if (p->bit_mask & SipRegBindInfo_uaInfo_present) tb.mAdd("\n\tmUaInfo(%.*s) ", SIP_FLD(p->mUaInfo));
  if (p->bit_mask & SipRegBindInfo_qval_present) tb.mAdd("\n\tmQval(%3.2f) ", static_cast<double>(p->mQval));
  static const char* const names[3] = {"mInitRegiTime", "mLastRegiTime", "mExpireTime"};
  const struct timeval* tv[3] = {&p->mInitRegiTime, &p->mLastRegiTime, &p->mExpireTime};
  sAddTimes(&tb, "\n\t%s(%s) ", names, tv);
  return buf;
}

const char* STR_SipRegBkpBinding(const SipRegBkpBinding* p) {
  static char buf[40960];
  TextBuf tb(buf, sizeof(buf));
  if (p == nullptr) return buf;
  sAddHead(&tb, p);
  // The backup copy has no present bits, so an empty first character counts as absent.
  if (p->mPrid[0] != '\0') tb.mAdd("\n\tmPrid(%.*s) ", SIP_FLD(p->mPrid));
  if (p->mPathList[0] != '\0') tb.mAdd("\n\tmPathList(%.*s) ", SIP_FLD(p->mPathList));
  if (p->mUaInfo[0] != '\0') tb.mAdd("\n\tmUaInfo(%.*s) ", SIP_FLD(p->mUaInfo));
  static const char* const names[3] = {"mTimeInfo.initRegiTime", "mTimeInfo.lastRegiTime", "mTimeInfo.expireTime"};
  const struct timeval* tv[3] = {&p->mTimeInfo.initRegiTime, &p->mTimeInfo.lastRegiTime, &p->mTimeInfo.expireTime};
  sAddTimes(&tb, "\n\t%s(%s) ", names, tv);
  return buf;
}
