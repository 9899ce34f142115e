// The dialog layer's header readers over real decoded messages: values and
// their forms, cut texts, absent and refused headers, route-list limits,
// the status-code impact table, the Require check and the message dump.
#include <gtest/gtest.h>

#include <string>

#include "SipDlgMsg.h"
#include "SipDlgTestUtil.h"

namespace {

using dlgtest::core;
using dlgtest::operator+;
using dlgtest::Lines;
using dlgtest::Msgs;
using dlgtest::sipText;

TEST(SipDlgMsgTest, ReadsTheDialogFieldsOfARequest) {
  Msgs msgs;
  SipMsgId inv = msgs.mDecode(sipText("INVITE sip:bob@10.0.0.9:5062;transport=udp SIP/2.0",
                                      core("a1", "", 41, "INVITE") +
                                          Lines{"Contact: \"Al\" <sip:alice@10.0.0.1:5070;transport=tcp>;expires=60"}));
  // Both buffers start as "x", so the empty To tag expected below shows the call wrote an empty
  // terminated string and did not just leave the buffer alone.
  char uri[128] = "x", tag[64] = "x";
  ASSERT_EQ(sipDlgMsgGetFrom(inv, uri, sizeof(uri), tag, sizeof(tag)), sipRtn_OK);
  EXPECT_STREQ(uri, "sip:alice@example.com");
  EXPECT_STREQ(tag, "a1");
  ASSERT_EQ(sipDlgMsgGetTo(inv, uri, sizeof(uri), tag, sizeof(tag)), sipRtn_OK);
  EXPECT_STREQ(uri, "sip:bob@example.com");
  EXPECT_STREQ(tag, "") << "a To without tag gives the empty tag";
  char callId[128];
  ASSERT_EQ(sipDlgMsgGetCallID(inv, callId, sizeof(callId)), sipRtn_OK);
  EXPECT_STREQ(callId, "dlg-call-1@ue.example.com");
  xui32 cseq = 0;
  // The expected 41 is the CSeq number given as the third argument to core() when the INVITE was
  // built.
  ASSERT_EQ(sipDlgMsgGetCSeq(inv, &cseq), sipRtn_OK);
  EXPECT_EQ(cseq, 41u);
  // Contact and Request-URI in Request-URI form: no display name, no
  // header parameters, URI parameters kept.
  ASSERT_EQ(sipDlgMsgGetContact(inv, uri, sizeof(uri)), sipRtn_OK);
  EXPECT_STREQ(uri, "sip:alice@10.0.0.1:5070;transport=tcp");
  ASSERT_EQ(sipDlgMsgGetReqURI(inv, uri, sizeof(uri)), sipRtn_OK);
  EXPECT_STREQ(uri, "sip:bob@10.0.0.9:5062;transport=udp");
}

TEST(SipDlgMsgTest, AbsentAndRefusedHeadersLeaveTheBuffersAlone) {
  Msgs msgs;
  SipMsgId rsp = msgs.mDecode(sipText("SIP/2.0 180 Ringing", core("a1", "b1", 41, "INVITE")));
  // The buffer is preset to "keep" so that each failing call below can be seen to leave it
  // untouched.
  char uri[128] = "keep";
  EXPECT_EQ(sipDlgMsgGetContact(rsp, uri, sizeof(uri)), sipRtn_NotExist);
  EXPECT_STREQ(uri, "keep");
  EXPECT_EQ(sipDlgMsgGetReqURI(rsp, uri, sizeof(uri)), sipRtn_BadArg) << "a status line has no Request-URI";
  EXPECT_STREQ(uri, "keep");
  // A null buffer with zero room is refused as a bad argument, not reported as an absent header.
  EXPECT_EQ(sipDlgMsgGetContact(rsp, nullptr, 0), sipRtn_BadArg);
  // The doubled '@' and '>' make this Contact undecodable, so the reader returns DecodeErr, which
  // is kept apart from NotExist.
  SipMsgId bad = msgs.mDecode(sipText("INVITE sip:bob@example.com SIP/2.0",
                                      core("a1", "", 1, "INVITE") + Lines{"Contact: <sip:alice@@x>>"}));
  EXPECT_EQ(sipDlgMsgGetContact(bad, uri, sizeof(uri)), sipRtn_DecodeErr);
  EXPECT_STREQ(uri, "keep");
}

// Texts are cut to the caller's field, never refused; a Call-ID beyond what
// the typed read takes is read raw.
TEST(SipDlgMsgTest, LongTextsAreCutToTheField) {
  Msgs msgs;
  const std::string longCallId(300, 'c');
  // The longest tag the message model reads (64 characters) is one more
  // than the dialog layer keeps.
  const std::string longTag(64, 't');
  SipMsgId m = msgs.mDecode(sipText("BYE sip:bob@example.com SIP/2.0", core(longTag, "b", 7, "BYE", longCallId)));
  char callId[128];
  ASSERT_EQ(sipDlgMsgGetCallID(m, callId, sizeof(callId)), sipRtn_OK);
  // A 128-byte field holds 127 characters plus the terminator, so the 300-character Call-ID comes
  // back as its first 127 characters.
  EXPECT_EQ(std::string(callId), longCallId.substr(0, 127));
  char tag[64];
  char uri[10];
  ASSERT_EQ(sipDlgMsgGetFrom(m, uri, sizeof(uri), tag, sizeof(tag)), sipRtn_OK);
  // The 64-character tag in a 64-byte buffer keeps 63 characters.
  EXPECT_EQ(std::string(tag), longTag.substr(0, 63));
  // The 10-byte URI buffer holds the 9 characters "sip:alice" and the terminator; the rest of the
  // URI is cut.
  EXPECT_STREQ(uri, "sip:alice");
}

TEST(SipDlgMsgTest, RouteListsUpToTheCallersRoom) {
  Msgs msgs;
  struct Case {
    int count;
    SipRtn rtn;
    xui32 expect;
  } cases[] = {{0, sipRtn_OK, 0}, {1, sipRtn_OK, 1}, {10, sipRtn_OK, 10}, {11, sipRtn_ResourceLimit, 99}};
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (int i = 0; i < c.count; ++i) names.push_back("p" + std::to_string(i) + ".example.com");
    SipMsgId rr = msgs.mDecode(sipText("SIP/2.0 200 OK", core("a", "b", 1, "INVITE") + dlgtest::recRoutes(names)));
    SipMsgId r = msgs.mDecode(sipText("BYE sip:b@x SIP/2.0", core("a", "b", 2, "BYE") + dlgtest::routes(names)));
    SipDlgURI list[10];
    // The preset 99 lets the over-limit case show that the count was not written.
    xui32 num = 99;
    EXPECT_EQ(sipDlgMsgGetRecRouteURI(rr, list, &num, 10), c.rtn) << c.count;
    EXPECT_EQ(num, c.expect) << c.count;
    // The first and last entries are only compared when something was read, since list[num - 1]
    // would be out of range when num is 0.
    if (c.count > 0 && c.rtn == sipRtn_OK) {
      EXPECT_EQ(std::string(list[0]), dlgtest::uriText(names[0]));
      EXPECT_EQ(std::string(list[num - 1]), dlgtest::uriText(names[num - 1]));
    }
    // The count is reset so that the Route result cannot pass on the value left by the
    // Record-Route read.
    num = 99;
    EXPECT_EQ(sipDlgMsgGetRoute(r, list, &num, 10), c.rtn) << c.count;
    EXPECT_EQ(num, c.expect) << c.count;
  }
  // Values split from one header line keep their order.
  SipMsgId one = msgs.mDecode(
      sipText("SIP/2.0 200 OK", core("a", "b", 1, "INVITE") + Lines{"Record-Route: <sip:x;lr>, <sip:y;lr>"}));
  SipDlgURI list[10];
  xui32 num = 0;
  ASSERT_EQ(sipDlgMsgGetRecRouteURI(one, list, &num, 10), sipRtn_OK);
  ASSERT_EQ(num, 2u);
  // Each split value keeps its angle brackets and its lr parameter as written.
  EXPECT_STREQ(list[0], "<sip:x;lr>");
  EXPECT_STREQ(list[1], "<sip:y;lr>");
}

TEST(SipDlgMsgTest, ImpactOfStatusCodes) {
  struct Case {
    xui16 code;
    SipDlgTrsImpact impact;
  } cases[] = {{404, sipDlgTrsImpact_Dialog},      {410, sipDlgTrsImpact_Dialog},      {416, sipDlgTrsImpact_Dialog},
               {482, sipDlgTrsImpact_Dialog},      {483, sipDlgTrsImpact_Dialog},      {484, sipDlgTrsImpact_Dialog},
               {485, sipDlgTrsImpact_Dialog},      {502, sipDlgTrsImpact_Dialog},      {604, sipDlgTrsImpact_Dialog},
               {405, sipDlgTrsImpact_Usage},       {480, sipDlgTrsImpact_Usage},       {481, sipDlgTrsImpact_Usage},
               {489, sipDlgTrsImpact_Usage},       {501, sipDlgTrsImpact_Usage},       {408, sipDlgTrsImpact_Transaction},
               {486, sipDlgTrsImpact_Transaction}, {491, sipDlgTrsImpact_Transaction}, {200, sipDlgTrsImpact_Transaction},
               {603, sipDlgTrsImpact_Transaction}, {0, sipDlgTrsImpact_Transaction}};
  // Codes in neither the Dialog group nor the Usage group, including 200, 603 and 0, are expected
  // to fall to Transaction impact.
  for (const Case& c : cases) EXPECT_EQ(sipDlgMsgGetImpact(c.code), c.impact) << c.code;
}

TEST(SipDlgMsgTest, RequireMatchesWholeCaseSensitiveValues) {
  Msgs msgs;
  struct Case {
    const char* require;  // null: no Require header
    SipRtn rtn;
  } cases[] = {{nullptr, sipRtn_NotExist},       {"100rel", sipRtn_OK},         {"timer, 100rel", sipRtn_OK},
               {"100REL", sipRtn_NotExist},      {"100rel2", sipRtn_NotExist},  {"precondition", sipRtn_NotExist}};
  for (const Case& c : cases) {
    Lines extra;
    // A null Require value adds no header line at all, which gives the NotExist row.
    if (c.require != nullptr) extra.push_back(std::string("Require: ") + c.require);
    SipMsgId m = msgs.mDecode(sipText("SIP/2.0 183 Session Progress", core("a", "b", 1, "INVITE") + extra));
    // "100REL" fails because the match is case sensitive. "100rel2" fails because only a whole
    // value matches. "timer, 100rel" passes because each comma-separated value is checked.
    EXPECT_EQ(sipDlgMsgIsRequire(m, "100rel"), c.rtn) << (c.require ? c.require : "(none)");
  }
  SipMsgId m = msgs.mDecode(sipText("SIP/2.0 183 Session Progress", core("a", "b", 1, "INVITE")));
  // A null option tag is refused as a bad argument, even though the message has no Require header.
  EXPECT_EQ(sipDlgMsgIsRequire(m, nullptr), sipRtn_BadArg);
}

TEST(SipDlgMsgTest, TraceDumpsTheMessageOrNothing) {
  Msgs msgs;
  SipMsgId m = msgs.mDecode(sipText("BYE sip:bob@example.com SIP/2.0", core("a", "b", 3, "BYE")));
  char buff[4096];
  sipDlgMsgTrace(m, buff, sizeof(buff));
  // rfind with position 0 only matches at the start, so this checks that the dump begins with the
  // request line.
  EXPECT_EQ(std::string(buff).rfind("BYE sip:bob@example.com SIP/2.0\r\n", 0), 0u) << buff;
  EXPECT_NE(std::string(buff).find("CSeq: 3 BYE\r\n"), std::string::npos);
  shmtest::LogCapture log;
  // The log mask is set before the two failing calls, whose log lines are checked below.
  g_procMask = LIBPS;
  char small[16];
  // Sixteen bytes cannot hold the encoded BYE, so the trace leaves an empty string and logs the
  // encode failure.
  sipDlgMsgTrace(m, small, sizeof(small));
  EXPECT_STREQ(small, "");
  EXPECT_TRUE(log.mHas("<sipDlgMsgTrace> : encode msg(")) << log.mText();
  // A null buffer with a nonzero size writes nothing and only logs.
  sipDlgMsgTrace(m, nullptr, 10);
  EXPECT_TRUE(log.mHas("<sipDlgMsgTrace> buff is null"));
}

}  // namespace
