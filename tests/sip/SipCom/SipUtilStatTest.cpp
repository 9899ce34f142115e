// Message statistics: a scripted sequence lands at exact byte offsets of
// the record that goes out unchanged as the statistics response body.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "SipStat.h"

namespace {

// Reads one 32-bit counter at a raw byte offset. memcpy keeps the read free of alignment rules,
// and the offsets pin down the record's layout.
xui32 sAt(const SipStatValue& v, size_t offset) {
  xui32 x;
  memcpy(&x, reinterpret_cast<const char*>(&v) + offset, sizeof(x));
  return x;
}
// The received table starts after a 24-byte general block and has rows of 54 four-byte columns. 18
// rows take 3888 bytes, so the sent table starts at 3912. The class tables follow at 7800 and
// 8232, with 6 columns per row.
size_t sRx(int row, int col) { return 24 + (row * 54 + col) * 4; }
size_t sTx(int row, int col) { return 3912 + (row * 54 + col) * 4; }
size_t sClsRx(int row, int col) { return 7800 + (row * 6 + col) * 4; }
size_t sClsTx(int row, int col) { return 8232 + (row * 6 + col) * 4; }

// One static record is cleared and refilled on each call, so the pointer is valid only until the
// next call. A code of 0 makes a request, and any other code a response.
SipTrsMsgInfo* sInfo(SipMethod method, xui16 code) {
  static SipTrsMsgInfo info;
  memset(&info, 0, sizeof(info));
  info.mMethod = method;
  if (code == 0) {
    info.mMsgType = sipMsgType_Request;
    info.mStartLine.choice = SipStartLineValue_mRequest_chosen;
  } else {
    info.mMsgType = sipMsgType_Response;
    info.mStartLine.choice = SipStartLineValue_mResponse_chosen;
    info.mStartLine.u.mResponse.mStatusCode = code;
  }
  return &info;
}

TEST(SipUtilStat, ScriptedSequenceAtExactOffsets) {
  auto v = std::make_unique<SipStatValue>();
  memset(v.get(), 0, sizeof(*v));
  // Received INVITE, sent 180 and a retransmitted 180, received 503 and 504
  // to a BYE, sent 202 to a SUBSCRIBE, sent 422 to an UPDATE.
  ASSERT_EQ(sipUtilStatUpdate(0, v.get(), uTrue, uFalse, sInfo(sipMethod_INVITE, 0)),
            sipRtn_OK);
  // The third argument marks received and the fourth a retransmission, as the general counters
  // below show.
  ASSERT_EQ(sipUtilStatUpdate(0, v.get(), uFalse, uFalse, sInfo(sipMethod_INVITE, 180)),
            sipRtn_OK);
  ASSERT_EQ(sipUtilStatUpdate(0, v.get(), uFalse, uTrue, sInfo(sipMethod_INVITE, 180)),
            sipRtn_OK);
  ASSERT_EQ(sipUtilStatUpdate(0, v.get(), uTrue, uFalse, sInfo(sipMethod_BYE, 503)), sipRtn_OK);
  ASSERT_EQ(sipUtilStatUpdate(0, v.get(), uTrue, uTrue, sInfo(sipMethod_BYE, 504)), sipRtn_OK);
  ASSERT_EQ(sipUtilStatUpdate(0, v.get(), uFalse, uFalse, sInfo(sipMethod_SUBSCRIBE, 202)),
            sipRtn_OK);
  ASSERT_EQ(sipUtilStatUpdate(0, v.get(), uFalse, uFalse, sInfo(sipMethod_UPDATE, 422)),
            sipRtn_OK);
  // Value 17 lands in row 16, column 0, of the sent table only.
  ASSERT_EQ(sipUtilStatUpdateRegNew(17, v.get()), sipRtn_OK);

  // Responses count in their code's column and in their class table at column class minus one.
  // Both 180s give sTx(1,2) = 2 and sClsTx(1,0) = 2. 503 and 504 share column 45, and 202 and 422
  // fall to column 53.
  std::map<size_t, xui32> expect = {
      {0, 3},  // general received
      {4, 4},  // general sent (the registration counter is not a message)
      {16, 1},  // retransmissions received
      {20, 1},  // retransmissions sent
      {sRx(1, 0), 1},      {sTx(1, 2), 2},  {sClsTx(1, 0), 2}, {sRx(3, 45), 2},
      {sClsRx(3, 4), 2},   {sTx(6, 53), 1}, {sClsTx(6, 1), 1}, {sTx(12, 53), 1},
      {sClsTx(12, 3), 1},  {sTx(16, 0), 1},
  };
  // Every 4-byte word is checked, so a count at any other offset also fails.
  for (size_t off = 0; off < sizeof(SipStatValue); off += 4) {
    auto it = expect.find(off);
    EXPECT_EQ(sAt(*v, off), it == expect.end() ? 0u : it->second) << "offset " << off;
  }
}

TEST(SipUtilStat, ColumnsOfStatusCodes) {
  const struct {
    xui16 mCode;
    xui32 mCol;
  } kRows[] = {{100, 1},  {180, 2},  {183, 5},  {200, 6},  {202, 53}, {300, 8},  {305, 11},
               {380, 12}, {400, 13}, {408, 21}, {410, 22}, {416, 26}, {420, 27}, {421, 28},
               {422, 53}, {423, 30}, {480, 31}, {488, 39}, {489, 53}, {491, 40}, {493, 41},
               {500, 42}, {503, 45}, {504, 45}, {505, 47}, {513, 48}, {600, 49}, {603, 50},
               {604, 51}, {606, 52}, {699, 53}};
  // Codes without a column of their own go to column 53, for example 202, 422, 489 and 699.
  for (const auto& r : kRows) EXPECT_EQ(sipUtilStatColumn(r.mCode), r.mCol) << r.mCode;
}

TEST(SipUtilStat, RefusalsLeaveTheRecordAlone) {
  auto v = std::make_unique<SipStatValue>();
  memset(v.get(), 0, sizeof(*v));
  auto zero = std::make_unique<SipStatValue>();
  memset(zero.get(), 0, sizeof(*zero));
  EXPECT_EQ(sipUtilStatUpdate(0, nullptr, uTrue, uFalse, sInfo(sipMethod_INVITE, 0)),
            sipRtn_BadArg);
  EXPECT_EQ(sipUtilStatUpdate(0, v.get(), uTrue, uFalse, nullptr), sipRtn_BadArg);
  // A request with method 0 is refused as an internal error.
  EXPECT_EQ(sipUtilStatUpdate(0, v.get(), uTrue, uFalse, sInfo(SipMethod(0), 0)),
            sipRtn_InternalErr);
  // A response with method 0 or a method beyond the rows is refused too.
  EXPECT_EQ(sipUtilStatUpdate(0, v.get(), uTrue, uFalse, sInfo(SipMethod(0), 200)),
            sipRtn_InternalErr);
  EXPECT_EQ(sipUtilStatUpdate(0, v.get(), uFalse, uFalse, sInfo(SipMethod(19), 200)),
            sipRtn_InternalErr);
  EXPECT_EQ(sipUtilStatUpdate(0, v.get(), uFalse, uFalse, sInfo(SipMethod(0xffffffffu), 0)),
            sipRtn_InternalErr);
  // A status code without a class.
  EXPECT_EQ(sipUtilStatUpdate(0, v.get(), uTrue, uFalse, sInfo(sipMethod_INVITE, 99)),
            sipRtn_BadArg);
  // A value of 1 is refused, and a null record is refused too.
  EXPECT_EQ(sipUtilStatUpdateRegNew(1, v.get()), sipRtn_BadArg);
  EXPECT_EQ(sipUtilStatUpdateRegNew(16, nullptr), sipRtn_BadArg);
  // None of the refused calls above changed a byte.
  EXPECT_EQ(memcmp(v.get(), zero.get(), sizeof(SipStatValue)), 0);

  // A class outside 1..6 counts the code's column but not the rest.
  EXPECT_EQ(sipUtilStatCount(v.get(), sipMethod_INVITE, 200, sipRspCls_none, uTrue, uFalse),
            sipRtn_InternalErr);
  // Column 6 of the INVITE row was counted before the class was refused, while the general count
  // stayed at 0.
  EXPECT_EQ(v->mReceived[1][6], 1u);
  EXPECT_EQ(v->mGeneral.mReceived, 0u);
}

}  // namespace

#include "SipMsgApi.h"
#include "SipMsgFactory.h"

namespace {

// The message-id form asks the message model for method, class and code.
TEST(SipUtilStat, CountsDecodedMessages) {
  xui32 holdBefore = 0, maxNum = 0;
  // The message hold count is taken before and after, to show that every decoded message was
  // deleted, including after the failing call.
  ASSERT_EQ(sipMsgGetHoldNum(&holdBefore, &maxNum), sipRtn_OK);
  std::string rsp =
      "SIP/2.0 503 Service Unavailable\r\n"
      "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bK1\r\n"
      "From: <sip:a@x.com>;tag=1\r\nTo: <sip:b@x.com>;tag=2\r\n"
      "Call-ID: c1\r\nCSeq: 7 SUBSCRIBE\r\nContent-Length: 0\r\n\r\n";
  std::string req =
      "OPTIONS sip:b@x.com SIP/2.0\r\n"
      "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bK2\r\n"
      "From: <sip:a@x.com>;tag=1\r\nTo: <sip:b@x.com>\r\n"
      "Call-ID: c2\r\nCSeq: 1 OPTIONS\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
  auto v = std::make_unique<SipStatValue>();
  memset(v.get(), 0, sizeof(*v));
  SipMsgId id = 0;
  ASSERT_EQ(sipMsgDecode(&id, &rsp[0], static_cast<xui32>(rsp.size())), sipRtn_OK);
  // With an id and no info, the method, class and code come from the decoded message. The response
  // takes SUBSCRIBE from its CSeq.
  EXPECT_EQ(sipUtilStatUpdate(id, v.get(), uTrue, uFalse, nullptr), sipRtn_OK);
  EXPECT_EQ(sipMsgDelete(id), sipRtn_OK);
  ASSERT_EQ(sipMsgDecode(&id, &req[0], static_cast<xui32>(req.size())), sipRtn_OK);
  EXPECT_EQ(sipUtilStatUpdate(id, v.get(), uFalse, uTrue, nullptr), sipRtn_OK);
  EXPECT_EQ(sipMsgDelete(id), sipRtn_OK);
  // SUBSCRIBE row 6, column 45 for 503, and class 5 at class column 4.
  EXPECT_EQ(sAt(*v, sRx(6, 45)), 1u);
  EXPECT_EQ(sAt(*v, sClsRx(6, 4)), 1u);
  // The OPTIONS request counts in row 5, column 0, of the sent table, and it was flagged as a
  // retransmission.
  EXPECT_EQ(sAt(*v, sTx(5, 0)), 1u);
  EXPECT_EQ(v->mGeneral.mReceived, 1u);
  EXPECT_EQ(v->mGeneral.mRetransS, 1u);
  // A message id that names nothing gives the model's failure, nothing counted.
  EXPECT_NE(sipUtilStatUpdate(id, v.get(), uTrue, uFalse, nullptr), sipRtn_OK);
  EXPECT_EQ(v->mGeneral.mReceived, 1u);
  xui32 holdAfter = 0;
  ASSERT_EQ(sipMsgGetHoldNum(&holdAfter, &maxNum), sipRtn_OK);
  EXPECT_EQ(holdAfter, holdBefore);
}

}  // namespace
