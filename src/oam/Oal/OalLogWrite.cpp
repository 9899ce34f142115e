/*
 * Turns received packs, requests and responses into text records for the agent's message log. Each
 * writer builds a Record on the one static buffer, appends lines with add, and passes the finished
 * record to sWrite, which calls text() once and writes it to file index 0 with the time stamp.
 * Every Record constructor clears that shared buffer, so a record must be written before the next
 * one is begun. The helpers bound every count with sClamp and every text with sLen or sWidth, so a
 * record that comes from a caller or another process is never read past its arrays or fields.
 */
#include "OalLogWrite.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "AlUtil.h"
#include "BkUtil.h"
#include "OaUtil.h"
#include "OalText.h"

namespace {

constexpr const char* kSrc = "OalLogWrite";
// This marker is 28 characters plus its NUL, which fits within the 32 bytes kept free behind the
// body, so text() can always append it.
constexpr const char* kCutLine = "(record cut at 65535 bytes)\n";

// One record in the static buffer; appends stop at the first that does not
// fit, and the record then ends with kCutLine.
class Record {
 public:
  Record() : mLen(0), mCut(false) { sLogStr[0] = '\0'; }
  void add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    // Once an append has failed, every later one is dropped as well, so a record never has a gap
    // followed by later lines.
    if (mCut) return;
    // room includes the NUL; for example at mLen 65,400 of kBody 65,503 the room is 103, and a
    // 103-character line needs 104 bytes, so it is cut.
    const size_t room = kBody - mLen;
    va_list ap;
    va_start(ap, fmt);
    const int n = vsnprintf(sLogStr + mLen, room, fmt, ap);
    va_end(ap);
    if (n < 0 || static_cast<size_t>(n) >= room) {
      // vsnprintf may already have written a truncated piece of the line; putting the NUL back at
      // the old end drops that piece, so the record ends at the last whole line.
      sLogStr[mLen] = '\0';
      mCut = true;
      return;
    }
    mLen += static_cast<size_t>(n);
  }
  const char* text() {
    if (mCut) {
      // The marker and its NUL go at mLen, which stays below kBody, so they land inside the 32
      // reserved bytes; sWrite calls text() once per record.
      memcpy(sLogStr + mLen, kCutLine, strlen(kCutLine) + 1);
      mLen += strlen(kCutLine);
    }
    return sLogStr;
  }

 private:
  static constexpr size_t kBody = OAL_LOG_RECORD_MAX - 32;  // the cut line always fits behind
  static char sLogStr[OAL_LOG_RECORD_MAX];
  size_t mLen;
  bool mCut;
};
char Record::sLogStr[OAL_LOG_RECORD_MAX];

// A count from a record, no larger than its array.
xui32 sClamp(xui32 n, xui32 max, const char* what) {
  // For example, a parameter count of 120 against 96 logs one MIN line and yields 96.
  if (n <= max) return n;
  ULOG(L_MIN, LIBOAMA, kSrc, "%s(%u) too big(<=%u)", what, n, max);
  return max;
}

// Text of a counted field that may be null or unterminated.
int sLen(const char* p, xui32 len) {
  if (p == nullptr) return 0;
  // memchr looks at no more than len bytes, so a field filled to its width without a NUL yields
  // len; "abc" followed by a NUL in an 8-byte field yields 3.
  const void* nul = memchr(p, '\0', len);
  return nul != nullptr ? static_cast<int>(static_cast<const char*>(nul) - p) : static_cast<int>(len);
}

template <size_t N>
int sWidth(const char (&field)[N]) {
  // N is the declared size taken from the array type, so passing a pointer instead of an array
  // field does not compile.
  return sLen(field, N);
}

// The result of mWriteStr is not looked at; the writers report success whatever the write gave.
void sWrite(Record& r, OaLog* log) { log->mWriteStr(0, r.text(), uTrue); }

void sParas(Record& r, xui32 num, const OalPara* para) {
  r.add("- para num:%d\n", static_cast<int>(num));
  // The count line is appended before the clamp, so the record shows the count as received while
  // the loop visits only the clamped number of entries.
  num = sClamp(num, OAL_MAX_PARA_NUM, "para num");
  for (xui32 i = 0; i < num; ++i) {
    r.add("- para name :[%.*s]\n", sWidth(para[i].mName), para[i].mName);
    r.add("- para value:[%.*s]\n", sWidth(para[i].mVal), para[i].mVal);
  }
}

// The message in an aligned place for the process-log printer.
void sPrintMsg(const uint8_t* bytes, xui32 msgLen) {
  // Allocated once, on the first call; if that allocation fails, unaligned messages are not
  // printed to the process log.
  static OaMsgFmt* sAligned = new (std::nothrow) OaMsgFmt;
  // An aligned message is printed in place with its full length; an unaligned one is copied, at
  // most sizeof(OaMsgFmt) bytes, and printed with that copied length.
  if (reinterpret_cast<uintptr_t>(bytes) % alignof(OaMsgFmt) == 0) {
    oaUtilPrintMsgFmt(reinterpret_cast<const OaMsgFmt*>(bytes), uTrue, msgLen);
  } else if (sAligned != nullptr) {
    const xui32 n = msgLen < sizeof(OaMsgFmt) ? msgLen : static_cast<xui32>(sizeof(OaMsgFmt));
    memcpy(sAligned, bytes, n);
    oaUtilPrintMsgFmt(sAligned, uTrue, n);
  }
}

}  // namespace

OalRtn oalRecvMsgLogWrite(const uint8_t* buff, xui32 len, OaLog* log) {
  if (buff == nullptr || log == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "Invalid NULL input");
    return oalRtn_NullPointer;
  }
  if (len < OA_MSG_PACK_HEAD_LEN) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invlaid parameter(buffLen:%d)", static_cast<int>(len));
    return oalRtn_Fail;
  }
  OaMsgPackHeader ph;
  // The header is copied out rather than cast, so it is read correctly whatever the alignment of
  // the buffer.
  memcpy(&ph, buff, sizeof(ph));
  if (ph.mMsgNum == 0) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid msg count(0)");
    return oalRtn_Fail;
  }
  Record r;
  r.add("IN>\n");
  r.add("pack.mMsgNum:%d\n", static_cast<int>(ph.mMsgNum));
  r.add("pack.mMsgSize:%d\n", static_cast<int>(ph.mMsgSize));
  r.add("pack.mSeqId:fsn(%d), bsn(%d)\n", static_cast<int>(ph.mSeqId.mFsn), static_cast<int>(ph.mSeqId.mBsn));
  // The sum is widened to 64 bits so that an mMsgSize near the 32-bit top cannot wrap; for example
  // mMsgSize 100 needs len 116. The header lines already appended are discarded, because the
  // return comes before sWrite.
  if (static_cast<uint64_t>(ph.mMsgSize) + OA_MSG_PACK_HEAD_LEN != len) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid msg size(pack:%d!=recv:%d)", static_cast<int>(ph.mMsgSize),
         static_cast<int>(len - OA_MSG_PACK_HEAD_LEN));
    return oalRtn_Fail;
  }
  alUtilWalkPack(buff, len, [&](const OaMsgHeader& h, const uint8_t* bytes, xui32 msgLen) {
    // Each message also goes to the process log, separately from the record built here.
    sPrintMsg(bytes, msgLen);
    r.add("msg.mType:%s\n", oaUtilMsgType2Str(h.mType));
    // The address texts share one buffer: take each before the next.
    char blk[64];
    snprintf(blk, sizeof(blk), "%s", oaUtilBlkPhy2Str(&h.mSrcId.mBlk));
    r.add("msg.mSrcId(blk:%s, mod:%s)\n", blk, oaUtilModId2Str(h.mSrcId.mMod));
    snprintf(blk, sizeof(blk), "%s", oaUtilBlkPhy2Str(&h.mDstId.mBlk));
    r.add("msg.mDstId(blk:%s, mod:%s)\n", blk, oaUtilModId2Str(h.mDstId.mMod));
    r.add("msg.mBodySize:%d\n", static_cast<int>(h.mBodySize));
    // The dump starts OA_MSG_HEAD_LEN bytes into the message and covers mBodySize bytes.
    r.add("msg.mBody(Dump):%s\n", bkUtilGetHexDump(bytes + OA_MSG_HEAD_LEN, h.mBodySize, uTrue));
  });
  sWrite(r, log);
  return oalRtn_Success;
}

OalRtn oalReqLogWrite(OalLib lib, const OalReq* req, OaLog* log) {
  if (req == nullptr || log == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "Invalid NULL input");
    return oalRtn_NullPointer;
  }
  Record r;
  r.add("IN>\n");
  r.add("- request Id:%d\n", static_cast<int>(req->mId));
  // Only measurement and configuration requests get lines after the request id; any other library
  // is noted at INFO and its two lines are still written.
  if (lib == oalLib_Msrmt) {
    const OalMsrmtReqInfo& m = req->u.mMsrmtReqInfo;
    r.add("- key num:%d\n", static_cast<int>(m.mKeyList.mNum));
    const xui32 n = sClamp(m.mKeyList.mNum, OAL_MAX_KEY_NUM, "key num");
    // Keys are clamped to 20, so a larger count logs only the first 20.
    for (xui32 i = 0; i < n; ++i) r.add("- key data[%d]\n", static_cast<int>(m.mKeyList.mKey[i]));
    r.add("- stime:%.*s\n", sWidth(m.mStime), m.mStime);
  } else if (lib == oalLib_Conf) {
    const OalConfReqInfo& c = req->u.mConfReqInfo;
    r.add("- cmd num:%d\n", static_cast<int>(c.mCmdNum));
    r.add("- src flag:%s\n", oalConfSrc2Str(c.mSrcFlag));
    sParas(r, c.mParaList.mNum, c.mParaList.mPara);
  } else {
    ULOG(L_INFO, LIBOAMA, kSrc, "no log libType(%s)", oalLib2Str(lib));
  }
  sWrite(r, log);
  return oalRtn_Success;
}

namespace {

void sEvent(Record& r, const OalEventResInfo& e) {
  r.add("- event id:  %d\n", static_cast<int>(e.mEventId));
  r.add("- threshold: %d\n", static_cast<int>(e.mThresholdVal));
  r.add("- isAlarmOn: %d\n", static_cast<int>(e.mIsAlarmOn));
  r.add("- info len:  %d\n", static_cast<int>(e.mInfoLen));
  // The info text stops at the first NUL within mInfoLen; a null pointer prints as empty brackets
  // whatever length it claims.
  r.add("- info:[%.*s]\n", sLen(e.mInfo, e.mInfoLen), e.mInfo != nullptr ? e.mInfo : "");
  r.add("- proc key len:%d\n", static_cast<int>(e.mProcKeyLen));
  r.add("- proc key:[%.*s]\n", sLen(e.mProcKey, e.mProcKeyLen), e.mProcKey != nullptr ? e.mProcKey : "");
  char when[20] = "";
  oaUtilTime2Str(e.mOccurTime, when, sizeof(when));
  r.add("- occurTime: %ld (%s)\n", static_cast<long>(e.mOccurTime), when);
  r.add("- vCluster id: %d\n", static_cast<int>(e.mVClusterId));
}

void sError(Record& r, xui32 code, xui32 len, const char* info) {
  r.add("- errorCode:%d\n", static_cast<int>(code));
  r.add("- errorInfoLen:%d\n", static_cast<int>(len));
  // The error text line appears only when a nonzero length is given.
  if (len != 0) r.add("- errorInfo:%.*s\n", sLen(info, len), info != nullptr ? info : "");
}

void sTrace(Record& r, const OalTraceResInfo& t) {
  r.add("- trace choice:%d\n", static_cast<int>(t.mTraceChoice));
  // Registration and unregistration results share one record layout.
  if (t.mTraceChoice == OalTraceResChoice_Reg || t.mTraceChoice == OalTraceResChoice_Unreg) {
    const OalTraceResData& d = t.u.mRes;
    r.add("- jobId:%d\n", static_cast<int>(d.mJobId));
    r.add("- result:%d\n", static_cast<int>(d.mResult));
    sError(r, d.mErrorCode, d.mErrorInfoLen, d.mErrorInfo);
  } else if (t.mTraceChoice == OalTraceResChoice_Protocol) {
    const OalTraceResProtocol& p = t.u.mProtocol;
    // Job ids are clamped to 10, matching the refusal in oalReport.
    const xui32 jobs = sClamp(p.mJobIdList.mCount, OAL_MAX_TRC_JOB_ID, "job id count");
    for (xui32 i = 0; i < jobs; ++i) r.add("- jobId:%d\n", static_cast<int>(p.mJobIdList.mIds[i]));
    r.add("- protocolType:%d\n", static_cast<int>(p.mProtocolType));
    r.add("- cgDn:%.*s\n", sWidth(p.mItem.mCgDn), p.mItem.mCgDn);
    r.add("- cdDn:%.*s\n", sWidth(p.mItem.mCdDn), p.mItem.mCdDn);
    r.add("- srcIP:%.*s\n", sWidth(p.mItem.mSrcIP), p.mItem.mSrcIP);
    r.add("- destIP:%.*s\n", sWidth(p.mItem.mDestIP), p.mItem.mDestIP);
    r.add("- prId:%.*s\n", sWidth(p.mItem.mPrId), p.mItem.mPrId);
    r.add("- puId:%.*s\n", sWidth(p.mItem.mPuId), p.mItem.mPuId);
    r.add("- cgSvc:%.*s\n", sWidth(p.mItem.mCgSvc), p.mItem.mCgSvc);
    r.add("- cdSvc:%.*s\n", sWidth(p.mItem.mCdSvc), p.mItem.mCdSvc);
    r.add("- msg time sec:%d\n", static_cast<int>(p.mMsgTimeSec));
    r.add("- msg time usec:%d\n", static_cast<int>(p.mMsgTimeMcr));
    r.add("- msg brief:%.*s\n", sWidth(p.mMsgBrief), p.mMsgBrief);
    // Only the detail length is logged, not the detail itself.
    r.add("- msg detail len:%d\n", static_cast<int>(p.mMsgDetailLen));
    r.add("- result:%s\n", p.mResult == uTrue ? "success" : "fail");
    r.add("- result msg:%.*s\n", sWidth(p.mResultMsg), p.mResultMsg);
  } else {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid mTraceChoice(%d)", static_cast<int>(t.mTraceChoice));
  }
}

}  // namespace

OalRtn oalResLogWrite(OalLib lib, const OalRes* res, OaLog* log) {
  if (res == nullptr || log == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "Invalid NULL input");
    return oalRtn_NullPointer;
  }
  Record r;
  r.add("OUT>\n");
  // Event reports carry no response id or last flag, so those two lines are left out.
  if (lib != oalLib_Event) {
    r.add("- response Id:%d\n", static_cast<int>(res->mId));
    r.add("- isLast:%d\n", static_cast<int>(res->mIsLast));
  }
  if (lib == oalLib_Event) {
    sEvent(r, res->u.mEventResInfo);
  } else if (lib == oalLib_Msrmt) {
    const OalMsrmtResInfo& m = res->u.mMsrmtResInfo;
    r.add("- data num:%d\n", static_cast<int>(m.mNum));
    const xui32 n = sClamp(m.mNum, OAL_MAX_DATA_NUM, "data num");
    for (xui32 i = 0; i < n; ++i)
      r.add("- data[%.*s]\n", sLen(m.mData[i].mData, m.mData[i].mLen), m.mData[i].mData != nullptr ? m.mData[i].mData : "");
  } else if (lib == oalLib_Conf) {
    const OalConfResInfo& c = res->u.mConfResInfo;
    r.add("- result:%d\n", static_cast<int>(c.mResult));
    // The error lines appear only for a failed result, but the parameter list is logged in either
    // case.
    if (c.mResult == uFalse) sError(r, c.mErrorCode, c.mErrorInfoLen, c.mErrorInfo);
    sParas(r, c.mParaList.mNum, c.mParaList.mPara);
  } else if (lib == oalLib_Trace) {
    sTrace(r, res->u.mTraceResInfo);
  } else {
    ULOG(L_INFO, LIBOAMA, kSrc, "no log libType(%s)", oalLib2Str(lib));
  }
  sWrite(r, log);
  return oalRtn_Success;
}
