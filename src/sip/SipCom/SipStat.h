// Message statistics of the stack. The record's bytes are sent unchanged
// as the body of the framework's statistics response, so its layout is an
// external interface: all counters u32, little-endian, no padding.
#ifndef SIPSTAT_H
#define SIPSTAT_H

#include <cstddef>

#include "SipMsgTypes.h"
#include "SipRtn.h"
#include "SipTrsTypes.h"
#include "UType.h"

struct SipStatGenValue {
  xui32 mReceived;      // messages received
  xui32 mSent;          // messages sent
  xui32 mDecodingFail;  // received texts that failed to decode
  xui32 mSendFail;      // failed sends
  xui32 mRetransR;      // retransmissions received
  xui32 mRetransS;      // retransmissions sent
};

constexpr xui32 SIP_STAT_ROWS = 18;  // method - 1
constexpr xui32 SIP_STAT_COLS = 54;  // 0 requests, then status codes
constexpr xui32 SIP_STAT_CLS = 6;    // response class - 1

struct SipStatValue {
  SipStatGenValue mGeneral;
  xui32 mReceived[SIP_STAT_ROWS][SIP_STAT_COLS];
  xui32 mSent[SIP_STAT_ROWS][SIP_STAT_COLS];
  xui32 mClsReceived[SIP_STAT_ROWS][SIP_STAT_CLS];
  xui32 mClsSent[SIP_STAT_ROWS][SIP_STAT_CLS];
};
static_assert(sizeof(SipStatGenValue) == 24, "SipStatGenValue is 24 bytes");
static_assert(offsetof(SipStatValue, mReceived) == 24 && offsetof(SipStatValue, mSent) == 3912 &&
                  offsetof(SipStatValue, mClsReceived) == 7800 &&
                  offsetof(SipStatValue, mClsSent) == 8232,
              "SipStatValue layout");
static_assert(sizeof(SipStatValue) == 8664, "SipStatValue is 8664 bytes");

// Column of mReceived/mSent for a status code (53 for codes without their
// own column; 503 and 504 share 45).
xui32 sipUtilStatColumn(xui16 statusCode);

// Counts one message described by its method, status code (0 for a
// request) and response class, in the received or sent tables.
//  - pStatValue null: sipRtn_BadArg.
//  - method 0 or above 18 (outside the rows): sipRtn_InternalErr,
//    nothing counted.
//  - a response class outside 1..6: sipRtn_InternalErr after the code's
//    column was counted, general counters untouched.
// Otherwise the general mReceived/mSent (and mRetransR/mRetransS when
// isRetrans) grow by one and sipRtn_OK is returned. Counters wrap at 2^32.
SipRtn sipUtilStatCount(SipStatValue* pStatValue, SipMethod method, xui16 statusCode,
                        SipRspCls rspCls, Boolean isReceived, Boolean isRetrans);

// Counts one message: with msgId its method, class and code come from the
// message model (sipMsgGetType, whose failure is returned); with msgId 0
// from pMsgInfo: mMethod and the start line (a status line gives the code,
// whose class comes from sipMsgUtilRspCode2RspCls; a request line code 0).
// msgId 0 with pMsgInfo null: sipRtn_BadArg. Then as sipUtilStatCount.
SipRtn sipUtilStatUpdate(SipMsgId msgId, SipStatValue* pStatValue, Boolean isReceived,
                         Boolean isRetrans, const SipTrsMsgInfo* pMsgInfo);

// Adds one to column 0 of mSent row method - 1, for method 16 or 17 only
// (else, or with a null record, sipRtn_BadArg).
SipRtn sipUtilStatUpdateRegNew(int method, SipStatValue* pStatValue);

#endif  // SIPSTAT_H
