// Header readers, message edits and conversions on messages decoded from
// text; edits are checked on the re-encoded message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "ATrcAgent.h"
#include "BcmTestMsg.h"
#include "TorqMain.h"
#include "TorqUtil.h"

namespace {

typedef std::vector<std::string> Vals;

// The 200-character value comes back as its first 127 characters with a terminator, while the log
// line still shows the whole value followed by its length 200.
TEST(TorqUtilRead, ReadersCopyTheFirstValueCutToTheFieldAndTerminated) {
  const std::string longAni(200, 'a');
  BcmMsg m(bcmReq("P-Access-Network-Info: " + longAni +
                  "\r\n"
                  "P-Preferred-Service: urn:urn-7:3gpp-service.ims.icsi.mmtel\r\n"
                  "Resource-Priority: wps.0\r\n"
                  "P-KT-UE-IP: 10.1.2.3\r\n"
                  "Subject: first, second\r\n"));
  ApTestLog log(L_MIN | L_DEB1);
  char field[TORQ_HDR_FIELD_LEN];
  // Filling the field with 'z' first makes a missing terminator show up as trailing 'z' characters
  // in the compared string.
  memset(field, 'z', sizeof(field));
  ASSERT_EQ(torqUtilGetPPAccessNetworkInfo(m.mId, field), uTrue);
  EXPECT_EQ(std::string(field), longAni.substr(0, 127));
  EXPECT_TRUE(log.mHas("mPAccessNetworkInfo(" + longAni + "|200|")) << log.mText();

  ASSERT_EQ(torqUtilGetPPreferredSVC(m.mId, field), uTrue);
  EXPECT_STREQ(field, "urn:urn-7:3gpp-service.ims.icsi.mmtel");

  // A shorter value leaves nothing of the earlier content of the field.
  char prio[TORQ_RES_PRIORITY_LEN];
  // The buffer is pre-filled with a longer text so the check proves the reader writes its own
  // terminator rather than relying on earlier bytes.
  snprintf(prio, sizeof(prio), "%s", "ets.4-previous-longer-value");
  ASSERT_EQ(torqUtilGetResourcePriority(m.mId, prio), uTrue);
  EXPECT_STREQ(prio, "wps.0");
  EXPECT_TRUE(log.mHas("Resource-Priority(wps.0)"));

  // The raw first value of a header that the model does not split.
  ASSERT_EQ(torqUtilGetHeader(m.mId, "Subject", field), uTrue);
  EXPECT_STREQ(field, "first, second");

  char ip[8];
  memset(ip, 'z', sizeof(ip));
  torqMsgGetPKTUEIP(m.mId, ip, sizeof(ip));
  EXPECT_STREQ(ip, "10.1.2.");
}

// Each failure path is driven once: an absent header, message id 0, a null buffer and a zero
// buffer length. The field must still read "keep" afterwards, and each failure leaves its own log
// line.
TEST(TorqUtilRead, FailuresLeaveTheDestinationUntouched) {
  BcmMsg m(bcmReq(""));
  ApTestLog log(L_MIN | L_DEB2);
  char field[TORQ_HDR_FIELD_LEN] = "keep";
  EXPECT_EQ(torqUtilGetPPAccessNetworkInfo(m.mId, field), uFalse);
  EXPECT_EQ(torqUtilGetPPreferredSVC(m.mId, field), uFalse);
  EXPECT_EQ(torqUtilGetResourcePriority(m.mId, field), uFalse);
  EXPECT_EQ(torqUtilGetHeader(m.mId, "X-Own", field), uFalse);
  EXPECT_EQ(torqUtilGetPPAccessNetworkInfo(0, field), uFalse);
  EXPECT_EQ(torqUtilGetResourcePriority(m.mId, nullptr), uFalse);
  torqMsgGetPKTUEIP(m.mId, field, sizeof(field));
  // A zero length must write nothing at all, not even a terminator at index 0.
  torqMsgGetPKTUEIP(m.mId, field, 0);
  EXPECT_STREQ(field, "keep");
  EXPECT_TRUE(log.mHas("FAIL sipMsgGetValue(P-Access-Network-Info)"));
  EXPECT_TRUE(log.mHas("FAIL sipMsgGetValue(P-Preferred-Service)"));
  EXPECT_TRUE(log.mHas("FAIL sipMsgGetValue(Resource-Priority)"));
  EXPECT_TRUE(log.mHas("FAIL sipMsgGetValue(X-Own)"));
  EXPECT_TRUE(log.mHas("SipMsgId is invalid"));
  EXPECT_TRUE(log.mHas("buff is NULL"));
  EXPECT_TRUE(log.mHas("buffLen is zero"));
}

// Each case gives the extra header text, the user argument and the expected values of both
// identity headers. noPpiLine is whether the log must report that no P-Preferred-Identity was
// found.
TEST(TorqUtilEdit, AssertUserTakesTheGivenUserOrTheFirstPreferredIdentity) {
  struct Case {
    const char* name;
    std::string extra;
    const char* user;
    Vals pai;
    Vals ppi;
    bool noPpiLine;
  } cases[] = {
      {"first PPI asserted, tel kept", "P-Preferred-Identity: <sip:u1@ims.example.com>, <tel:+8210>\r\n", nullptr,
       {"<sip:u1@ims.example.com>"}, {"<tel:+8210>"}, false},
      {"given user before existing PAI",
       "P-Asserted-Identity: <sip:old@ims.example.com>\r\n", "<sip:given@ims.example.com>",
       {"<sip:given@ims.example.com>", "<sip:old@ims.example.com>"}, {}, true},
      {"empty given user drops first PPI only",
       "P-Preferred-Identity: <sip:u1@ims.example.com>, <tel:+8210>\r\n", "", {}, {"<tel:+8210>"}, false},
      {"nothing to assert", "", nullptr, {}, {}, true},
  };
  // A fresh message and log per case keep one case's headers and log lines out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BcmMsg m(bcmReq(c.extra));
    ApTestLog log(L_MIN | L_DEB3);
    EXPECT_EQ(torqMsgAssertUserOnMsg(m.mId, c.user), uTrue);
    EXPECT_EQ(m.mValues("P-Asserted-Identity"), c.pai);
    EXPECT_EQ(m.mValues("P-Preferred-Identity"), c.ppi);
    // In the second case a user is given and the line is still expected, so the line depends on
    // the header being absent, not on the user argument.
    EXPECT_EQ(log.mHas("no P-Preferred-Identity"), c.noPpiLine);
    // The change reaches the encoded text, first value first.
    if (!c.pai.empty()) {
      // Checking the encoded text, not only the decoded values, proves that the edit is written
      // back into the message text and that the asserted value is the first one.
      EXPECT_NE(m.mEncode().find("P-Asserted-Identity: " + c.pai[0]), std::string::npos) << m.mEncode();
    }
  }
}

// A user of 300 'u' characters plus its wrapper is stored as one value holding only its first 127
// characters.
TEST(TorqUtilEdit, AssertUserCutsAnOverlongUserTo127) {
  BcmMsg m(bcmReq(""));
  std::string user = "<sip:" + std::string(300, 'u') + "@x>";
  ASSERT_EQ(torqMsgAssertUserOnMsg(m.mId, user.c_str()), uTrue);
  EXPECT_EQ(m.mValues("P-Asserted-Identity"), Vals{user.substr(0, 127)});
}

// start is the expected first line of the encoded message, and pai is the expected first
// P-Asserted-Identity value. On success the SIP number becomes a bare tel URI with its host and
// parameters dropped, and the VDN is asserted inside angle brackets.
TEST(TorqUtilEdit, SipConnectRewritesToTelAndAssertsTheVdn) {
  struct Case {
    const char* name;
    const char* line;
    const char* vdn;
    Boolean result;
    const char* start;
    const char* pai;
  } cases[] = {
      {"sip number, bare vdn", "INVITE sip:+82215551234@ims.example.com;user=phone SIP/2.0", "sip:pbx@ims.example.com",
       uTrue, "INVITE tel:+82215551234 SIP/2.0\r\n", "<sip:pbx@ims.example.com>"},
      {"bracketed vdn kept", "INVITE sip:0215551234@ims.example.com SIP/2.0", "<sip:pbx@ims.example.com>", uTrue,
       "INVITE tel:0215551234 SIP/2.0\r\n", "<sip:pbx@ims.example.com>"},
      {"other scheme refused", "INVITE urn:service:sos SIP/2.0", "sip:pbx@ims.example.com", uFalse,
       "INVITE urn:service:sos SIP/2.0\r\n", "<sip:old@ims.example.com>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts with two P-Asserted-Identity values, so on success the single remaining
    // value shows that both old values were replaced.
    BcmMsg m(bcmReq("P-Asserted-Identity: <sip:old@ims.example.com>, <tel:+1>\r\n", "", c.line));
    ASSERT_NE(m.mId, 0u);
    EXPECT_EQ(torqUtilSIPConnectOnMsg(m.mId, c.vdn), c.result);
    const std::string enc = m.mEncode();
    // rfind with position 0 only matches at the start, so this is a prefix test on the encoded
    // text.
    EXPECT_EQ(enc.rfind(c.start, 0), 0u) << enc;
    EXPECT_EQ(m.mValues("P-Asserted-Identity")[0], c.pai);
    if (c.result) {
      EXPECT_EQ(m.mValues("P-Asserted-Identity").size(), 1u);
      const std::string to = m.mValues("To")[0];
      // "INVITE " is 7 characters, so the substring runs from index 7 to the next space. For the
      // first case that is "tel:+82215551234", which must also appear in the To header.
      EXPECT_NE(to.find(std::string(c.start).substr(7, std::string(c.start).find(' ', 7) - 7)), std::string::npos)
          << to;
    } else {
      // A refused rewrite leaves the To header exactly as bcmReq built it.
      EXPECT_EQ(m.mValues("To"), Vals{"<sip:bob@example.com>"});
    }
  }
  // An empty or null VDN and message id 0 are refused before anything is changed.
  BcmMsg m(bcmReq(""));
  EXPECT_EQ(torqUtilSIPConnectOnMsg(m.mId, ""), uFalse);
  EXPECT_EQ(torqUtilSIPConnectOnMsg(m.mId, nullptr), uFalse);
  EXPECT_EQ(torqUtilSIPConnectOnMsg(0, "sip:pbx@x"), uFalse);
}

TEST(TorqUtilEdit, SipConnectKeepsTheToTag) {
  BcmMsg m(bcmRsp("", "", "SIP/2.0 200 OK"));
  std::string t = bcmReq("", "", "INVITE sip:5551234@ims.example.com SIP/2.0");
  t.replace(t.find("To: <sip:bob@example.com>"), 25, "To: <sip:bob@example.com>;tag=t9");
  BcmMsg tagged(t);
  ASSERT_EQ(torqUtilSIPConnectOnMsg(tagged.mId, "sip:pbx@x"), uTrue);
  EXPECT_NE(tagged.mValues("To")[0].find("tel:5551234"), std::string::npos) << tagged.mValues("To")[0];
  EXPECT_NE(tagged.mValues("To")[0].find("tag=t9"), std::string::npos) << tagged.mValues("To")[0];
  // A response has no Request-URI to rewrite.
  EXPECT_EQ(torqUtilSIPConnectOnMsg(m.mId, "sip:pbx@x"), uFalse);
}

// The 300 added Supported values make the removal go well past a small fixed number of values.
TEST(TorqUtilEdit, RemovalsTakeEveryValue) {
  BcmMsg m(bcmReq("P-Charging-Vector: icid-value=1\r\n"
                  "P-Charging-Function-Addresses: ccf=1.1.1.1, ecf=2.2.2.2\r\n"
                  "P-Profile-Key: <sip:a@x>, <sip:b@x>, <sip:c@x>\r\n"));
  for (int i = 0; i < 300; ++i) {
    std::string v = "v" + std::to_string(i);
    ASSERT_EQ(sipMsgAddHdrValue(m.mId, "Supported", SipMsgHdrValue{&v[0], static_cast<xui32>(v.size())}, uTrue),
              sipRtn_OK);
  }
  ASSERT_EQ(m.mValues("Supported").size(), 300u);
  torqMsgRemoveHdrVal(m.mId, "Supported");
  EXPECT_TRUE(m.mValues("Supported").empty());
  // Only the ccf entry of P-Charging-Function-Addresses is dropped, while P-Charging-Vector and
  // P-Profile-Key lose every value.
  torqUtilRemovePHdr(m.mId);
  EXPECT_TRUE(m.mValues("P-Charging-Vector").empty());
  EXPECT_EQ(m.mValues("P-Charging-Function-Addresses"), Vals{"ecf=2.2.2.2"});
  EXPECT_TRUE(m.mValues("P-Profile-Key").empty());
  const std::string enc = m.mEncode();
  EXPECT_EQ(enc.find("Supported:"), std::string::npos);
  EXPECT_EQ(enc.find("P-Profile-Key"), std::string::npos);
  // Bad arguments do nothing.
  torqMsgRemoveHdrVal(m.mId, "");
  torqMsgRemoveHdrVal(m.mId, nullptr);
  torqMsgRemoveHdrVal(0, "Via");
  // After the three bad calls, the single Via value bcmReq put in must still be there.
  EXPECT_EQ(m.mValues("Via").size(), 1u);
}

// Stripping drops one leading '<' and ends at the first '>' or at the end of the text, so anything
// after '>' such as ";tag=1" is lost.
TEST(TorqUtilConv, StripAngleQuote) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<sip:u@x>;tag=1", "sip:u@x"},
      {"sip:u@x", "sip:u@x"},
      {"<sip:u@x", "sip:u@x"},
      {"<sip:a@x>, <sip:b@y>", "sip:a@x>, <sip:b@y"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(torqUtilStripAngleQuote(c.in), c.out) << c.in;
  EXPECT_STREQ(torqUtilStripAngleQuote(nullptr), "");
  std::string longUri = "<sip:" + std::string(200, 'l') + ">";
  // For a 200-character body the result holds only the 126 characters after '<'.
  EXPECT_EQ(std::string(torqUtilStripAngleQuote(longUri.c_str())), longUri.substr(1, 126));
  // One static buffer: the next call overwrites the previous answer.
  char* first = torqUtilStripAngleQuote("<sip:one@x>");
  torqUtilStripAngleQuote("sip:two@y");
  // The pointer kept from the first call now reads text written by the second call.
  EXPECT_STREQ(first, "ip:two@y");
}

TEST(TorqUtilConv, MapsAndSwitches) {
  // Only the exact lowercase key "reg" maps, and any other key or null gives null.
  EXPECT_STREQ(torqUtilGetContType("reg"), "application/reginfo+xml");
  EXPECT_EQ(torqUtilGetContType("Reg"), nullptr);
  EXPECT_EQ(torqUtilGetContType("presence"), nullptr);
  EXPECT_EQ(torqUtilGetContType(nullptr), nullptr);

  struct {
    xui32 cause;
    B_failCode fc;
  } rel[] = {{0, FC_bearer_not_presently_avail},
             {3, FC_bearer_not_presently_avail},
             {2, FC_bearer_capability_not_implted},
             {4, FC_only_restricted_digital_bearer_avail},
             {1, FC_resource_unavailable},
             {9, FC_resource_unavailable}};
  // Causes 0 and 3 share one code, 2 and 4 each have their own, and every other cause, here 1 and
  // 9, falls back to FC_resource_unavailable.
  for (auto& r : rel) EXPECT_EQ(torqQmReleaseCode(static_cast<CscfRxACause>(r.cause)), r.fc) << r.cause;
  // The numeric value of the fallback code is pinned here as well as its name.
  EXPECT_EQ(static_cast<int>(torqQmReleaseCode(static_cast<CscfRxACause>(1))), 53);

  EXPECT_EQ(getBlkSysType(SysType_pcscf), blkSysType_PCSCF);
  EXPECT_EQ(getBlkSysType(SysType_icscf), blkSysType_ICSCF);
  EXPECT_EQ(getBlkSysType(SysType_scscf), blkSysType_SCSCF);
  {
    ApTestLog log(L_MIN);
    // An unlisted value maps to blkSysType_UNKNOWN, and the log must name the value 77.
    EXPECT_EQ(getBlkSysType(static_cast<B_sysType>(77)), blkSysType_UNKNOWN);
    EXPECT_TRUE(log.mHas("77")) << log.mText();
  }

  timeval tv{0, 0};
  torqUtilSetCurrTime(&tv);
  // The seconds must be filled from the clock rather than left at zero; the following null call
  // must simply return.
  EXPECT_GT(tv.tv_sec, 1600000000);
  torqUtilSetCurrTime(nullptr);

  // The match ignores case but must cover the whole word: "YeS" counts, while "ye" and the empty
  // text do not.
  const char* alg[][2] = {{"yes", "1"}, {"YeS", "1"}, {"no", "0"}, {"", "0"}, {"ye", "0"}};
  for (auto& a : alg) {
    snprintf(g_TorqMain.mUseAlg, sizeof(g_TorqMain.mUseAlg), "%s", a[0]);
    EXPECT_EQ(bcmUtilIsUseALG(), a[1][0] == '1' ? uTrue : uFalse) << a[0];
  }
  // The global flag is cleared so that later tests see no setting left over from this loop.
  g_TorqMain.mUseAlg[0] = '\0';
}

}  // namespace
