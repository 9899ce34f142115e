// Counting of received and sent messages into the statistics record.
#include "SipMsgApi.h"
#include "SipStat.h"

namespace {

const char* const kSrc = "SipUtil";
#define SIP_STAT_MIN(...) ULOG(L_MIN, APP, kSrc, __VA_ARGS__)

// Columns of the codes that have one; every other code counts in column 53.
struct CodeCol {
  xui16 mFirst, mLast;
  xui32 mCol;  // column of mFirst; the range runs on consecutively
};
// Searched in order by sipUtilStatColumn; the first entry whose range holds the code decides the
// column.
const CodeCol kCols[] = {
    {100, 100, 1},  {180, 183, 2},  {200, 200, 6},  {300, 300, 8},  {301, 301, 9},
    {302, 302, 10}, {305, 305, 11}, {380, 380, 12}, {400, 408, 13}, {410, 410, 22},
    {413, 413, 23}, {414, 414, 24}, {415, 415, 25}, {416, 416, 26}, {420, 420, 27},
    {421, 421, 28}, {423, 423, 30}, {480, 488, 31}, {491, 491, 40}, {493, 493, 41},
    {500, 500, 42}, {501, 501, 43}, {502, 502, 44}, {503, 503, 45}, {504, 504, 45},
    {505, 505, 47}, {513, 513, 48}, {600, 600, 49}, {603, 603, 50}, {604, 604, 51},
    {606, 606, 52},
};

}  // namespace

// Maps a status code to its column in the per-code counters by a linear scan. For example, 404
// falls in {400,408,13} and gives 13 + (404 - 400) = 17, 183 gives 2 + 3 = 5, and 200 gives 6.
xui32 sipUtilStatColumn(xui16 statusCode) {
  for (const CodeCol& c : kCols) {
    if (statusCode >= c.mFirst && statusCode <= c.mLast) return c.mCol + (statusCode - c.mFirst);
  }
  // Codes in no range, such as 202 or 489, share this last column.
  return 53;
}

// Counts one message into its method's row. A request (statusCode 0) goes in column 0 of the
// received or sent table, and a response goes in its code's column and its class's column. Then
// the general total for the direction is counted, and its retransmission counter too when
// isRetrans is uTrue.
SipRtn sipUtilStatCount(SipStatValue* pStatValue, SipMethod method, xui16 statusCode,
                        SipRspCls rspCls, Boolean isReceived, Boolean isRetrans) {
  if (pStatValue == nullptr) {
    SIP_STAT_MIN("sipUtilStatUpdate ]pStatValue(%p) is NULL", static_cast<void*>(pStatValue));
    return sipRtn_BadArg;
  }
  if (method == 0) {
    SIP_STAT_MIN("sipUtilStatUpdate] Method is NULL ");
    return sipRtn_InternalErr;
  }
  // Method values 1 to SIP_STAT_ROWS pass, giving rows 0 to SIP_STAT_ROWS - 1.
  if (static_cast<xui32>(method) > SIP_STAT_ROWS) {
    SIP_STAT_MIN("sipUtilStatUpdate] Invalid method(%u)", static_cast<xui32>(method));
    return sipRtn_InternalErr;
  }
  xui32 row = method - 1;
  bool rx = isReceived == uTrue;
  if (statusCode != 0) {
    (rx ? pStatValue->mReceived : pStatValue->mSent)[row][sipUtilStatColumn(statusCode)]++;
    // The per-code cell is already counted when this check fails; the class and general counters
    // then stay unchanged.
    if (rspCls < sipRspCls_1xx || rspCls > sipRspCls_6xx) {
      SIP_STAT_MIN("sipUtilStatUpdate] Invalid statusClass(%d)", static_cast<int>(rspCls));
      return sipRtn_InternalErr;
    }
    (rx ? pStatValue->mClsReceived : pStatValue->mClsSent)[row][rspCls - 1]++;
  } else {
    (rx ? pStatValue->mReceived : pStatValue->mSent)[row][0]++;
  }
  // Retransmissions count in the direction's total as well as in their own counter.
  SipStatGenValue& gen = pStatValue->mGeneral;
  if (rx) {
    gen.mReceived++;
    if (isRetrans == uTrue) gen.mRetransR++;
  } else {
    gen.mSent++;
    if (isRetrans == uTrue) gen.mRetransS++;
  }
  return sipRtn_OK;
}

// Reads method, code and class from the message when msgId is nonzero, else from pMsgInfo. A
// request keeps code 0 and class none, so sipUtilStatCount puts it in column 0.
SipRtn sipUtilStatUpdate(SipMsgId msgId, SipStatValue* pStatValue, Boolean isReceived,
                         Boolean isRetrans, const SipTrsMsgInfo* pMsgInfo) {
  if (pStatValue == nullptr) {
    SIP_STAT_MIN("sipUtilStatUpdate ]pStatValue(%p) is NULL", static_cast<void*>(pStatValue));
    return sipRtn_BadArg;
  }
  SipMethod method = SipMethod(0);
  xui16 code = 0;
  SipRspCls cls = sipRspCls_none;
  if (msgId != 0) {
    SipRtn rtn = sipMsgGetType(msgId, &method, &cls, &code);
    if (rtn != sipRtn_OK) return rtn;
  } else {
    if (pMsgInfo == nullptr) {
      SIP_STAT_MIN("sipUtilStatUpdate] pMsgInfo is NULL");
      return sipRtn_BadArg;
    }
    method = pMsgInfo->mMethod;
    if (pMsgInfo->mStartLine.choice == SipStartLineValue_mResponse_chosen) {
      code = pMsgInfo->mStartLine.u.mResponse.mStatusCode;
      SipRtn rtn = sipMsgUtilRspCode2RspCls(code, &cls);
      if (rtn != sipRtn_OK) return rtn;
    }
  }
  return sipUtilStatCount(pStatValue, method, code, cls, isReceived, isRetrans);
}

// Counts one sent request of method 16 or 17 in column 0 of row method - 1 (rows 15 and 16),
// without touching the general totals.
SipRtn sipUtilStatUpdateRegNew(int method, SipStatValue* pStatValue) {
  if (pStatValue == nullptr || (method != 16 && method != 17)) {
    SIP_STAT_MIN("sipUtilStatUpdateRegNew] pStatValue(%p) or method(%d) is invalid",
                 static_cast<void*>(pStatValue), method);
    return sipRtn_BadArg;
  }
  pStatValue->mSent[method - 1][0]++;
  return sipRtn_OK;
}
