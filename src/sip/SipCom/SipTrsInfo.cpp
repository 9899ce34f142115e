// A transaction record's initialisation and the summary it keeps of its
// messages (what responses, CANCELs, matching and retransmission need).
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "SipMsgApi.h"
#include "SipStkLog.h"
#include "SipTrs.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipTrs";

constexpr xui32 SIP_MAX_VIA_COUNT = 10;
constexpr xui32 SIP_TRS_MAX_ROUTE_NUM = 10;

// Copies the raw values of a header into fixed entries, at most `maxCnt`
// of them and each shorter than `width`. *pCnt ends at the number copied
// (never above maxCnt). More values: sipRtn_ResourceLimit after the first
// maxCnt; a value too long: sipRtn_InternalErr.
SipRtn sCopyRaw(SipMsgId msgId, SipMsgPDU kind, char* table, xui32 width, xui32 maxCnt, xui32* pCnt,
                const char* tooMany, const char* tooLong) {
  *pCnt = 0;
  xui32 n = 0;
  SipRtn rtn = sipMsgGetHdrValueCount(msgId, kind, &n);
  if (rtn != sipRtn_OK) return rtn;
  xui32 take = n > maxCnt ? maxCnt : n;
  for (xui32 i = 0; i < take; ++i) {
    SipMsgHdrValue v;
    rtn = sipMsgGetHdrValue(msgId, kind, &v, i);
    if (rtn != sipRtn_OK) return rtn;
    if (v.mLength >= width) {
      SIP_STK_MIN(kSrc, tooLong, static_cast<int>(v.mLength), static_cast<int>(width));
      return sipRtn_InternalErr;
    }
    char* entry = table + static_cast<size_t>(i) * width;
    memcpy(entry, v.mValue, v.mLength);
    entry[v.mLength] = '\0';
    *pCnt = i + 1;
  }
  if (n > maxCnt) {
    SIP_STK_MIN(kSrc, tooMany, static_cast<int>(n), static_cast<int>(maxCnt));
    return sipRtn_ResourceLimit;
  }
  return sipRtn_OK;
}

}  // namespace

// mInit clears everything in front of the rows of the saved Via and route
// texts, which with the send buffer end the record.
static_assert(offsetof(SipTrsMsgInfo, mViaList) + sizeof(SipTrsMsgInfo::mViaList) == offsetof(SipTrsMsgInfo, mRoute) &&
                  offsetof(SipTrsMsgInfo, mRoute) + sizeof(SipTrsMsgInfo::mRoute) == sizeof(SipTrsMsgInfo) &&
                  offsetof(SipTrs, mMsgInfo) + sizeof(SipTrsMsgInfo) == offsetof(SipTrs, mEncBuffer) &&
                  offsetof(SipTrs, mEncBuffer) + sizeof(SipTrs::mEncBuffer) + alignof(SipTrs) > sizeof(SipTrs),
              "rows and send buffer end SipTrs");

SipRtn SipTrs::mInit(xui32 trsIdx, SipTrsEntity* pTrsEntity, SipTpId tpId, Boolean isClientTrs, SipTpInfo* pTpInfo,
                     void* pUserPtr) {
  // Everything but the send buffer and the rows of the saved Via and route
  // texts is zeroed: the buffer is read only up to mEncMsgLen and a row only
  // below its count, each written whole with its NUL before the count
  // grows. Clearing those 24 KB of a record last used long ago cost more
  // than the rest of taking a transaction, and so would touching the first
  // byte of every row (a cache line each). Only the top Via row starts
  // empty: a response's destination is read from it by length alone.
  memset(static_cast<void*>(this), 0, offsetof(SipTrs, mMsgInfo) + offsetof(SipTrsMsgInfo, mViaList));
  mMsgInfo.mViaList[0][0] = '\0';
  mEncBuffer[0] = '\0';
  mTrsIdx = trsIdx;
  mTrsEntity = pTrsEntity;
  mTpId = tpId;
  mIsClientTrs = isClientTrs;
  if (pTpInfo != nullptr) mTpInfo = *pTpInfo;
  mTrsState = sipTrsStateIdle;
  mIsChgTp = uFalse;
  if (gettimeofday(&mStartTime, nullptr) != 0) {
    SIP_STK_MIN(kSrc, "SipTrs::mInit] gettimeofday() Fail(%s)", strerror(errno));
    return sipRtn_InternalErr;
  }
  mIsUsed = uFalse;
  mUserPtr = pUserPtr;
  mUserPtr4Trace = pUserPtr;
  return sipRtn_OK;
}

SipRtn SipTrs::mSaveMsgInfo(SipMsgId msgId, Boolean isRecv) {
  if (msgId == 0) {
    SIP_STK_MIN(kSrc, "SipTrs::mSaveMsgInfo] msgId is NULL");
    return sipRtn_BadArg;
  }
  SipMethod method = sipMethod_EXTENSION;
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  SipRtn rtn = sipMsgGetType(msgId, &method, &cls, &code);
  auto fail = [&](const char* what, SipRtn r) {
    SIP_STK_MIN(kSrc, "SipTrs::mSaveMsgInfo] %s Fail(%s)", what, STR_SipRtn(r));
    return r;
  };
  if (rtn != sipRtn_OK) return fail("sipMsgGetType()", rtn);
  SipTrsMsgInfo& mi = mMsgInfo;
  mi.mMethod = method;
  mi.mMsgType = code != 0 ? sipMsgType_Response : sipMsgType_Request;
  rtn = sipMsgGetValue(msgId, sipMsgPDU_StartLine, &mi.mStartLine, sizeof(mi.mStartLine), 0);
  if (rtn != sipRtn_OK) return fail("sipMsgGetValue(StartLine)", rtn);
  if (code != 0) return sipRtn_OK;
  rtn = sipMsgGetValue(msgId, sipMsgPDU_From, &mi.mFrom, sizeof(mi.mFrom), 0);
  if (rtn != sipRtn_OK) return fail("sipMsgGetValue(From)", rtn);
  rtn = sipMsgGetValue(msgId, sipMsgPDU_To, &mi.mTo, sizeof(mi.mTo), 0);
  if (rtn != sipRtn_OK) return fail("sipMsgGetValue(To)", rtn);
  rtn = sipMsgGetValue(msgId, sipMsgPDU_CallId, &mi.mCallId, sizeof(mi.mCallId), 0);
  if (rtn != sipRtn_OK) return fail("sipMsgGetValue(CallId)", rtn);
  rtn = sipMsgGetValue(msgId, sipMsgPDU_CSeq, &mi.mCSeq, sizeof(mi.mCSeq), 0);
  if (rtn != sipRtn_OK) return fail("sipMsgGetValue(CSeq)", rtn);
  rtn = sCopyRaw(msgId, sipMsgPDU_Via, &mi.mViaList[0][0], sizeof(mi.mViaList[0]), SIP_MAX_VIA_COUNT, &mi.mViaCnt,
                 "SipTrs::mSaveMsgInfo] mMsgInfo.mViaCnt(%d) > SIP_MAX_VIA_COUNT(%d)",
                 "SipTrs::mSaveMsgInfo] Via len(%d) >= max(%d)");
  if (rtn != sipRtn_OK) return rtn;
  SipMsgHdrValue trc;
  if (sipMsgGetHdrValue(msgId, "P-Trc-Info", &trc, 0) == sipRtn_OK) {
    // A longer text is not kept: it would not fit the field.
    if (trc.mLength < sizeof(mi.mPTrcInfo)) {
      memcpy(mi.mPTrcInfo, trc.mValue, trc.mLength);
      mi.mPTrcInfo[trc.mLength] = '\0';
    } else {
      SIP_STK_MIN(kSrc, "SipTrs::mSaveMsgInfo] P-Trc-Info len(%u) too long, not kept", trc.mLength);
    }
  }
  SipMsgPDU routes;
  if (isRecv == uTrue)
    routes = sipMsgPDU_RecRoute;
  else if (method == sipMethod_INVITE)
    routes = sipMsgPDU_Route;
  else
    return sipRtn_OK;
  return sCopyRaw(msgId, routes, &mi.mRoute[0][0], sizeof(mi.mRoute[0]), SIP_TRS_MAX_ROUTE_NUM, &mi.mRouteCnt,
                  "SipTrs::mSaveMsgInfo] route Cnt(%d) > SIP_TRS_MAX_ROUTE_NUM(%d)",
                  "SipTrs::mSaveMsgInfo] hdrValue.mLength(%d) >= SIP_TRS_MAX_ROUTE_LEN(%d)");
}
