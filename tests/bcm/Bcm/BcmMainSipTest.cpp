// The SIP-layer side of the framework: the Max-Forwards check and
// decrement on decoded messages.
#include <gtest/gtest.h>

#include <string>

#include "ApTestLog.h"
#include "BcmUtil.h"
#include "SipMsgFactory.h"
#include "SipTrsTestUtil.h"

namespace {

std::string sRequest(const std::string& maxFwd) {
  std::string extra = maxFwd.empty() ? "" : "Max-Forwards: " + maxFwd + "\r\n";
  return "MESSAGE sip:pcscf@198.51.100.1 SIP/2.0\r\n"
         "Via: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bKmf\r\n" +
         extra +
         "From: <sip:ue@ims.example.net>;tag=uetag\r\n"
         "To: <sip:pcscf@ims.example.net>\r\n"
         "Call-ID: mf-1@192.0.2.7\r\n"
         "CSeq: 7 MESSAGE\r\n"
         "Content-Length: 0\r\n\r\n";
}

std::string sMaxFwd(SipMsgId id) {
  SipMsgHdrValue v = {nullptr, 0};
  if (sipMsgGetHdrValue(id, "Max-Forwards", &v, 0) != sipRtn_OK) return "(none)";
  return std::string(v.mValue, v.mLength);
}

TEST(BcmMaxForwards, CheckAndDecrement) {
  SipHarnessHoldBaseline base;
  struct Case {
    const char* mIn;        // "" for no header
    Boolean mResult;
    Boolean mZero;
    const char* mAfter;
  } cases[] = {
      {"70", uTrue, uFalse, "69"},       {"1", uTrue, uFalse, "0"},
      {"0", uTrue, uTrue, "0"},          {"abc", uTrue, uTrue, "abc"},  // no digits read 0
      {"12ab", uTrue, uFalse, "11"},     {"", uFalse, uFalse, "(none)"},
      {"4294967296", uTrue, uTrue, "4294967296"},  // only the low 32 bits count
      {"-1", uTrue, uFalse, "4294967294"},
  };
  for (const Case& c : cases) {
    SipMsgId id = sipt::decode(sRequest(c.mIn));
    Boolean zero = uFalse;
    EXPECT_EQ(bcmUtilChkNDecMaxForwards(id, &zero), c.mResult) << c.mIn;
    if (c.mResult == uTrue) EXPECT_EQ(zero, c.mZero) << c.mIn;
    EXPECT_EQ(sMaxFwd(id), c.mAfter) << c.mIn;
    // Without an out-parameter the header changes the same way.
    EXPECT_EQ(bcmUtilChkNDecMaxForwards(id, nullptr), c.mResult) << c.mIn;
    EXPECT_EQ(sipMsgDelete(id), sipRtn_OK);
  }
  // A response is never touched.
  SipMsgId rsp = sipt::decode(
      "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bKmf\r\nMax-Forwards: 5\r\n"
      "From: <sip:ue@ims.example.net>;tag=uetag\r\nTo: <sip:pcscf@ims.example.net>;tag=x\r\n"
      "Call-ID: mf-1@192.0.2.7\r\nCSeq: 7 MESSAGE\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(bcmUtilChkNDecMaxForwards(rsp, nullptr), uFalse);
  EXPECT_EQ(sMaxFwd(rsp), "5");
  EXPECT_EQ(sipMsgDelete(rsp), sipRtn_OK);
  ApTestLog log(L_MIN);
  EXPECT_EQ(bcmUtilChkNDecMaxForwards(0, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("<bcmUtilChkNDecMaxForwards> : sipMsgGetMsgType(0) fail. err("));
}

}  // namespace
