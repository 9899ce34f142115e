// Request validation: each check's verdict and the whole text of the
// automatic answer at the relay function, under the two switches the
// framework sets and under all of them; the answer builder, the start-line
// and Via check, and the configuration functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SipApi.h"
#include "SipHarness.h"
#include "SipMsgApi.h"
#include "SipTpTestMsg.h"

namespace {

// One validation case: mName labels failures through SCOPED_TRACE, mText is the raw request,
// mAnswer is the exact expected relayed text, and mAck marks an ACK row, where a failing check
// sets answered but nothing is relayed.
struct ValRow {
  const char* mName;
  std::string mText;
  std::string mAnswer;  // empty: passes (or, for an ACK, silently dropped)
  bool mAck = false;
};

// Holds one entry per traced message: a direction prefix plus the first seven bytes of the encoded
// text. sRun clears it before each row.
std::vector<std::string> g_traced;

// Builds each entry from exactly seven bytes of info.mEncMsg, so every traced message must be at
// least that long. An answer always gives "out:SIP/2.0", since "SIP/2.0" is seven characters.
void sTraceHook(SipEntity*, SipTraceInfo info) {
  g_traced.push_back(std::string(info.mIsSend == uTrue ? "out:" : "in:") + std::string(info.mEncMsg, 7));
}

// Runs one row on a decoded copy of its text; a test failure names the row.
void sRun(SipEntity* e, const ValRow& row, const SipTpInfo& info) {
  SCOPED_TRACE(row.mName);
  // Clears the relay recorder and the trace list so that only this row's output is compared;
  // otherwise an answer from an earlier row would still be at index 0.
  sipHarnessResetRecorders();
  g_traced.clear();
  // Copies the text into a mutable buffer without a trailing NUL. The decoder and the check both
  // see exactly mText.size() bytes.
  std::vector<char> text(row.mText.begin(), row.mText.end());
  SipMsgId id = 0;
  // If the decode fails, this ASSERT leaves sRun only, and the remaining rows still run.
  ASSERT_EQ(sipMsgDecode(&id, text.data(), static_cast<xui32>(text.size())), sipRtn_OK);
  // Snapshots the sent counter, so that an answer can be shown to add exactly one and a pass to
  // add none.
  xui32 sentBefore = e->mStatValue.mGeneral.mSent;
  Boolean answered = uFalse;
  // The check returns sipRtn_OK whether or not it rejects; the verdict comes back only through
  // answered.
  EXPECT_EQ(e->mMsgValEntity->mMsgValCheck(id, info, &answered, text.data(), static_cast<xui32>(text.size())),
            sipRtn_OK);
  bool expectAnswer = !row.mAnswer.empty();
  EXPECT_EQ(answered == uTrue, expectAnswer || row.mAck);
  // ASSERT rather than EXPECT, because index 0 is read below only when exactly one answer was
  // relayed.
  ASSERT_EQ(g_sipHarnessRelayed.size(), expectAnswer ? 1u : 0u);
  // Traces are compared only when a trace function is installed. Tests that never call
  // sipSetUnusualTraceFn skip these expectations.
  bool traced = e->mUnusualTraceFn != nullptr;
  if (expectAnswer) {
    EXPECT_EQ(g_sipHarnessRelayed[0].mText, row.mAnswer);
    EXPECT_EQ(e->mStatValue.mGeneral.mSent, sentBefore + 1);
    if (traced) {
      // For an INVITE, the first seven bytes are "INVITE " (with the trailing space), so the
      // expected list is {"in:INVITE ", "out:SIP/2.0"}.
      EXPECT_EQ(g_traced, (std::vector<std::string>{"in:" + row.mText.substr(0, 7), "out:SIP/2.0"}));
    }
  } else {
    EXPECT_EQ(e->mStatValue.mGeneral.mSent, sentBefore);
    // A failing ACK is traced as received, and nothing goes out.
    if (traced) {
      EXPECT_EQ(g_traced.size(), row.mAck ? 1u : 0u);
    }
  }
  EXPECT_EQ(sipMsgDelete(id), sipRtn_OK);
}

// Removes the 18-byte line "Max-Forwards: 70\r\n" (13 + 1 + 2 + 2 bytes). If sipTestRequest ever
// omitted it, find would return npos and erase would throw std::out_of_range.
std::string sNoMaxForwards(const std::string& method) {
  std::string s = sipTestRequest(method);
  s.erase(s.find("Max-Forwards: 70\r\n"), 18);
  return s;
}

TEST(SipMsgVal, FrameworkSwitches) {
  SipHarnessStack stack;
  SipEntity* e = stack.mEntity;
  // The hook is installed before any row runs, so every sRun in this test also checks the trace
  // entries.
  ASSERT_EQ(sipSetUnusualTraceFn(e, sTraceHook), sipRtn_OK);
  SipHarnessHoldBaseline base;
  SipTpInfo info = sipHarnessLinkTpInfo();
  // All switches off: nothing is checked.
  sRun(e, {"all off", sipTestRequest("INVITE", "Max-Forwards: 0\r\n"), ""}, info);
  // From here on, only the Max-Forwards and URI-scheme checks are on. The rows show that
  // Content-Length stays unchecked.
  ASSERT_EQ(sipCheckMaxForwards(e, uTrue), sipRtn_OK);
  ASSERT_EQ(sipCheckURIScheme(e, uTrue), sipRtn_OK);
  // The rows pin down parsing and order. OPTIONS is exempt from Max-Forwards. "0 1" is read as
  // zero and rejected, while "00" passes. A missing header passes. When one request has both a bad
  // scheme and Max-Forwards 0, it gets 416, so the scheme is checked first.
  const ValRow rows[] = {
      {"OPTIONS exempt", sipTestRequest("OPTIONS", "Max-Forwards: 0\r\n"), ""},
      {"INVITE 0", sipTestRequest("INVITE", "Max-Forwards: 0\r\n"),
       sipTestAnswer("483 Too Many Hops", "INVITE", "", false)},
      {"zero, blank, more", sipTestRequest("INVITE", "Max-Forwards: 0 1\r\n"),
       sipTestAnswer("483 Too Many Hops", "INVITE", "", false)},
      {"two zeros pass", sipTestRequest("INVITE", "Max-Forwards: 00\r\n"), ""},
      {"none passes", sNoMaxForwards("INVITE"), ""},
      {"unknown scheme", sipTestRequest("MESSAGE", "", "", "foo:bar"),
       sipTestAnswer("416 Unsupported URI Scheme", "MESSAGE", "", false)},
      {"tel passes", sipTestRequest("MESSAGE", "", "", "tel:+4930123"), ""},
      {"scheme before Max-Forwards", sipTestRequest("INFO", "Max-Forwards: 0\r\n", "", "foo:bar"),
       sipTestAnswer("416 Unsupported URI Scheme", "INFO", "", false)},
      {"wrong length unchecked", sipTestRequest("MESSAGE", "Content-Length: 5\r\n", "0123456789abcde"), ""},
      {"ACK not answered", sipTestRequest("ACK", "Max-Forwards: 0\r\n"), "", true},
  };
  // Every row reuses the same entity, so the switches set above stay in force across rows.
  for (const ValRow& row : rows) sRun(e, row, info);
}

TEST(SipMsgVal, AllSwitches) {
  SipHarnessStack stack;
  SipEntity* e = stack.mEntity;
  ASSERT_EQ(sipSetUnusualTraceFn(e, sTraceHook), sipRtn_OK);
  ASSERT_EQ(sipCheckMaxForwards(e, uTrue), sipRtn_OK);
  ASSERT_EQ(sipCheckURIScheme(e, uTrue), sipRtn_OK);
  ASSERT_EQ(sipCheckContentLength(e, uTrue), sipRtn_OK);
  ASSERT_EQ(sipCheckRequire(e, "100rel", uTrue), sipRtn_OK);
  // Configures five allowed methods. The 405 answer below lists them in reverse order: "MESSAGE,
  // OPTIONS, BYE, ACK, INVITE".
  ASSERT_EQ(sipCheckAllowMethod(e, "INVITE,ACK,BYE,OPTIONS,MESSAGE", uTrue), sipRtn_OK);
  ASSERT_EQ(sipCheckProxyRequire(e, "sec-agree", uTrue), sipRtn_OK);
  SipContTypeValue sdp;
  // Zeroes the struct before strcpy, so every byte outside the copied strings is zero.
  memset(&sdp, 0, sizeof(sdp));
  strcpy(sdp.mType, "application");
  strcpy(sdp.mSubType, "sdp");
  ASSERT_EQ(sipCheckContentType(e, &sdp, 1, uTrue), sipRtn_OK);
  ASSERT_EQ(sipCheckContentLanguage(e, "en", uTrue), sipRtn_OK);
  ASSERT_EQ(sipCheckContentEncoding(e, "gzip", uTrue), sipRtn_OK);
  SipHarnessHoldBaseline base;
  const std::string body = "v=0\r\no=- 1 1 IN";  // 15 bytes
  const std::string sdpType = "Content-Type: application/sdp\r\n";
  const std::string allow = "Allow: MESSAGE, OPTIONS, BYE, ACK, INVITE\r\n";
  // The row pairs fix the order of checks: Content-Length before Max-Forwards, Max-Forwards before
  // the method check, and Require before the method check. Unsupported tags are listed last-seen
  // first, so "foo, bar" is answered as "bar, foo". "100" does not match the supported "100rel".
  const ValRow rows[] = {
      {"length 5 of 15", sipTestRequest("MESSAGE", sdpType + "Content-Length: 5\r\n", body),
       sipTestAnswer("400 Bad Request", "MESSAGE", "", false)},
      {"length 1 of 15", sipTestRequest("MESSAGE", sdpType + "Content-Length: 1\r\n", body),
       sipTestAnswer("400 Bad Request", "MESSAGE", "", false)},
      {"length 15 passes", sipTestRequest("MESSAGE", sdpType, body), ""},
      {"no length passes", sipTestRequest("MESSAGE", sdpType, body, "sip:bob@ims.example.net", true), ""},
      {"length before Max-Forwards", sipTestRequest("MESSAGE", "Max-Forwards: 0\r\nContent-Length: 3\r\n"),
       sipTestAnswer("400 Bad Request", "MESSAGE", "", false)},
      {"Max-Forwards before method", sipTestRequest("SUBSCRIBE", "Max-Forwards: 0\r\n"),
       sipTestAnswer("483 Too Many Hops", "SUBSCRIBE", "", false)},
      {"one unsupported tag", sipTestRequest("INVITE", "Require: 100rel, foo\r\n"),
       sipTestAnswer("420 Bad Extension", "INVITE", "Unsupported: foo\r\n", false)},
      {"prefix is no match", sipTestRequest("INVITE", "Require: 100\r\n"),
       sipTestAnswer("420 Bad Extension", "INVITE", "Unsupported: 100\r\n", false)},
      {"unsupported in reverse", sipTestRequest("INVITE", "Require: foo, bar\r\n"),
       sipTestAnswer("420 Bad Extension", "INVITE", "Unsupported: bar, foo\r\n", false)},
      {"supported tag passes", sipTestRequest("INVITE", "Require: 100rel\r\n"), ""},
      {"method not allowed", sipTestRequest("SUBSCRIBE"), sipTestAnswer("405 Method Not Allowed", "SUBSCRIBE", allow, false)},
      {"Require before method", sipTestRequest("PUBLISH", "Require: x\r\n"),
       sipTestAnswer("420 Bad Extension", "PUBLISH", "Unsupported: x\r\n", false)},
      {"proxy tag passes", sipTestRequest("BYE", "Proxy-Require: sec-agree\r\n"), ""},
      {"proxy tag unsupported", sipTestRequest("BYE", "Proxy-Require: foo\r\n"),
       sipTestAnswer("420 Bad Extension", "BYE", "Unsupported: foo\r\n", false)},
      {"wrong type", sipTestRequest("MESSAGE", "Content-Type: text/plain\r\n", body),
       sipTestAnswer("415 Unsupported Media Type", "MESSAGE", "Accept: application/sdp\r\n", false)},
      {"wrong language", sipTestRequest("MESSAGE", sdpType + "Content-Language: fr\r\n", body),
       sipTestAnswer("415 Unsupported Media Type", "MESSAGE", "Accept-Language: en\r\n", false)},
      {"wrong encoding", sipTestRequest("MESSAGE", sdpType + "Content-Encoding: br\r\n", body),
       sipTestAnswer("415 Unsupported Media Type", "MESSAGE", "Accept-Encoding: gzip\r\n", false)},
      {"all body lists pass",
       sipTestRequest("MESSAGE", sdpType + "Content-Language: en\r\nContent-Encoding: gzip\r\n", body), ""},
      {"failing ACK dropped", sipTestRequest("ACK", "Require: foo\r\n"), "", true},
  };
  // Each row gets fresh default link info; only the last case below changes the transport.
  for (const ValRow& row : rows) sRun(e, row, sipHarnessLinkTpInfo());
  // Over TCP the answer carries Content-Length, as a stream needs it.
  SipHarnessLinkIn tcp;
  // Only the protocol differs from the default link fields. The extra true passed to sipTestAnswer
  // expects the framed form.
  tcp.mProt = sldTpProtTCP;
  sRun(e,
       {"tcp answer framed", sipTestRequest("INVITE", "Require: foo\r\n"),
        sipTestAnswer("420 Bad Extension", "INVITE", "Unsupported: foo\r\n", false, true)},
       sipHarnessLinkTpInfo(tcp));
}

// The answer names at most the 16 tags the collecting array holds.
TEST(SipMsgVal, UnsupportedTagsCapped) {
  SipHarnessStack stack;
  SipEntity* e = stack.mEntity;
  ASSERT_EQ(sipCheckRequire(e, "100rel", uTrue), sipRtn_OK);
  SipHarnessHoldBaseline base;
  std::string tags, listed;
  // Builds "t0, t1, ..., t19": twenty tags, none of them the supported "100rel".
  for (int i = 0; i < 20; ++i) tags += (i ? ", t" : "t") + std::to_string(i);
  // The expected list is "t15, t14, ..., t0": the first sixteen tags in reverse order, with t16 to
  // t19 dropped.
  for (int i = 15; i >= 0; --i) listed += "t" + std::to_string(i) + (i ? ", " : "");
  sRun(e,
       {"twenty tags", sipTestRequest("INVITE", "Require: " + tags + "\r\n"),
        sipTestAnswer("420 Bad Extension", "INVITE", "Unsupported: " + listed + "\r\n", false)},
       sipHarnessLinkTpInfo());
}

// Answers built for requests the decoder would refuse: built by hand.
TEST(SipMsgVal, AnswerOfIncompleteRequest) {
  SipHarnessStack stack;
  SipEntity* e = stack.mEntity;
  SipHarnessHoldBaseline base;
  SipMsgId req = 0, rsp = 0;
  // A freshly created message has no headers. The answer below shows the default From, To, Call-ID
  // and CSeq that mMakeResponse fills in.
  ASSERT_EQ(sipMsgCreate(&req), sipRtn_OK);
  ASSERT_EQ(e->mMsgValEntity->mMakeResponse(req, 400, &rsp, nullptr), sipRtn_OK);
  // 2048 bytes holds the answer even with the 600-character user in To.
  char buf[2048];
  xui32 n = 0;
  ASSERT_EQ(sipMsgEncode(rsp, buf, sizeof(buf), &n), sipRtn_OK);
  EXPECT_EQ(std::string(buf, n),
            "SIP/2.0 400 Bad Request\r\n"
            "From: <sip:anonymous@anonymous.invalid>\r\n"
            "To: <sip:anonymous@anonymous.invalid>;tag=00000001\r\n"
            "Call-ID: invalidcallID\r\n"
            "CSeq: 1 UnknownMethod\r\n\r\n");
  EXPECT_EQ(sipMsgDelete(rsp), sipRtn_OK);
  // A tagged To is kept; a given reason replaces the default phrase; a
  // To longer than any fixed work area is completed whole.
  std::string longUser(600, 'u');
  std::string to = "<sip:" + longUser + "@x.example>";
  // The value is given as a pointer and a length, so the string needs no terminator.
  SipMsgHdrValue v{&to[0], static_cast<xui32>(to.size())};
  ASSERT_EQ(sipMsgAddHdrValue(req, "To", v, uTrue), sipRtn_OK);
  char reason[] = "Nope";
  ASSERT_EQ(e->mMsgValEntity->mMakeResponse(req, 403, &rsp, reason), sipRtn_OK);
  ASSERT_EQ(sipMsgEncode(rsp, buf, sizeof(buf), &n), sipRtn_OK);
  std::string out(buf, n);
  EXPECT_EQ(out.substr(0, out.find("\r\n")), "SIP/2.0 403 Nope");
  // The given To appears unchanged with ";tag=00000001" appended, all 600 user characters
  // included.
  EXPECT_NE(out.find("To: " + to + ";tag=00000001\r\n"), std::string::npos);
  EXPECT_EQ(sipMsgDelete(rsp), sipRtn_OK);
  // Status 0 is refused as a bad argument, while 199 is reported as not existing; neither yields a
  // response.
  EXPECT_EQ(e->mMsgValEntity->mMakeResponse(req, 0, &rsp, nullptr), sipRtn_BadArg);
  EXPECT_EQ(e->mMsgValEntity->mMakeResponse(req, 199, &rsp, nullptr), sipRtn_NotExist);
  EXPECT_EQ(sipMsgDelete(req), sipRtn_OK);
}

// A message without start line of its own: the decision is taken on the
// received text's first line, never past its length.
TEST(SipMsgVal, StartLineAndViaCheck) {
  SipHarnessStack stack;
  SipEntity* e = stack.mEntity;
  SipHarnessHoldBaseline base;
  // Each row: the received first line, the expected return code, and whether a 400 must be
  // relayed. Unknown methods FOO and BAR get an answer. ACK, a status line, a short line and a
  // bare number are refused without one.
  struct Row {
    const char* mText;
    SipRtn mRtn;
    bool mAnswered;
  } rows[] = {
      {"FOO sip:bob@ims.example.net SIP/2.0", sipRtn_OK, true},
      {"BAR sip:x", sipRtn_OK, true},
      {"ACK sip:bob@ims.example.net SIP/2.0", sipRtn_DecodeErr, false},
      {"SIP/2.0 200 OK", sipRtn_DecodeErr, false},
      {"SHORT\r\nmore text after the line", sipRtn_DecodeErr, false},
      {"12345678", sipRtn_DecodeErr, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mText);
    sipHarnessResetRecorders();
    SipMsgId req = 0;
    ASSERT_EQ(sipMsgCreate(&req), sipRtn_OK);
    // "1 FOO" is exactly 5 bytes, which matches the hard-coded length on the next line.
    std::string cseq = "1 FOO";
    ASSERT_EQ(sipMsgAddHdrValue(req, "CSeq", SipMsgHdrValue{&cseq[0], 5}, uTrue), sipRtn_OK);
    std::vector<char> text(r.mText, r.mText + strlen(r.mText));  // no NUL after the text
    Boolean answered = uFalse;
    xui32 sent = e->mStatValue.mGeneral.mSent;
    EXPECT_EQ(e->mMsgValEntity->mMsgViaCheck(req, sipHarnessLinkTpInfo(), text.data(),
                                             static_cast<xui32>(text.size()), &answered),
              r.mRtn);
    EXPECT_EQ(answered == uTrue, r.mAnswered);
    ASSERT_EQ(g_sipHarnessRelayed.size(), r.mAnswered ? 1u : 0u);
    if (r.mAnswered) {
      // 25 is the length of "SIP/2.0 400 Bad Request\r\n": 7 + 1 + 3 + 1 + 11 + 2.
      EXPECT_EQ(g_sipHarnessRelayed[0].mText.substr(0, 25), "SIP/2.0 400 Bad Request\r\n");
      // The CSeq of the answer comes from the message's own header, not from the received text.
      EXPECT_NE(g_sipHarnessRelayed[0].mText.find("CSeq: 1 FOO\r\n"), std::string::npos);
    }
    EXPECT_EQ(e->mStatValue.mGeneral.mSent, sent);  // this 400 is not counted
    EXPECT_EQ(sipMsgDelete(req), sipRtn_OK);
  }
}

TEST(SipMsgVal, RunSearch) {
  struct Row {
    const char* mText;
    xui32 mLen;
    const char* mWant;
    bool mFound;
  } rows[] = {
      {"ACK sip:x", 5, "ACK ", true},        {"xACK sip:x", 5, "ACK ", true},
      {"AACK sip:x", 5, "ACK ", false},      {"ACK", 3, "ACK ", false},
      {"<sip:a@b>;tag=1", 15, "tag=", true}, {"<sip:a@b>;ttag=1", 16, "tag=", false},
      {"", 0, "tag=", false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(SipMsgValEntity::mFindString(r.mText, r.mLen, r.mWant) == uTrue, r.mFound) << r.mText;
  }
  // A null text gives uFalse even with a nonzero length.
  EXPECT_EQ(SipMsgValEntity::mFindString(nullptr, 4, "ACK "), uFalse);
}

TEST(SipMsgVal, Configuration) {
  SipHarnessStack stack;
  SipEntity* e = stack.mEntity;
  SipMsgValEntity* v = e->mMsgValEntity;
  EXPECT_EQ(sipCheckMaxForwards(nullptr, uTrue), sipRtn_InternalErr);
  SipMsgValEntity* keep = e->mMsgValEntity;
  // The entity pointer is detached to get InternalErr from a configuration call, then restored
  // before any later call uses it.
  e->mMsgValEntity = nullptr;
  EXPECT_EQ(sipCheckAllowMethod(e, "INVITE", uTrue), sipRtn_InternalErr);
  e->mMsgValEntity = keep;

  std::string many;
  // Builds "M0,M1,...,M32", a list of 33 method names; the first row expects it to be refused.
  for (int i = 0; i < 33; ++i) many += (i ? ",M" : "M") + std::to_string(i);
  std::string tooMany;
  // Builds "e0,...,e100", a list of 101 values, for the language list.
  for (int i = 0; i < 101; ++i) tooMany += (i ? ",e" : "e") + std::to_string(i);
  // Starts from two allowed methods, so a refused list can be seen to leave the count at 2.
  ASSERT_EQ(sipCheckAllowMethod(e, "INVITE,BYE", uTrue), sipRtn_OK);
  struct Row {
    const char* mName;
    SipRtn (*mFn)(SipEntity*, const char*, Boolean);
    std::string mList;
    SipRtn mRtn;
  } rows[] = {
      {"33 methods", sipCheckAllowMethod, many, sipRtn_InvalidMsgSize},
      {"method of 32", sipCheckAllowMethod, "OPTIONS," + std::string(32, 'M'), sipRtn_InvalidMsgSize},
      {"method of 31", sipCheckAllowMethod, std::string(31, 'M'), sipRtn_OK},
      {"tag of 16", sipCheckRequire, std::string(16, 't'), sipRtn_InvalidMsgSize},
      {"tag of 15", sipCheckProxyRequire, std::string(15, 't'), sipRtn_OK},
      {"encoding of 10", sipCheckContentEncoding, std::string(10, 'e'), sipRtn_InvalidMsgSize},
      {"encoding of 9", sipCheckContentEncoding, std::string(9, 'e'), sipRtn_OK},
      {"101 values", sipCheckContentLanguage, tooMany, sipRtn_InvalidMsgSize},
      {"11 languages", sipCheckContentLanguage, "a,b,c,d,e,f,g,h,i,j,k", sipRtn_InvalidMsgSize},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mName);
    // Snapshots the count before the call, for comparison after a refused allow list.
    xui32 methods = v->mMethodCount;
    EXPECT_EQ(r.mFn(e, r.mList.c_str(), uTrue), r.mRtn);
    if (r.mRtn != sipRtn_OK && r.mFn == sipCheckAllowMethod) {
      EXPECT_EQ(v->mMethodCount, methods);  // the previous count stays in force
      EXPECT_EQ(v->mMethodChecking, uTrue);
    }
    // A list refused at its second value has its first copied already.
    if (std::string(r.mName) == "method of 32") {
      EXPECT_STREQ(v->mMethod[0], "OPTIONS");
    }
  }
  // The last allow list accepted was the single 31-character name, so the count is 1.
  EXPECT_EQ(v->mMethodCount, 1u);

  // The body check stays on while any body list holds values.
  EXPECT_EQ(v->mBodyChecking, uTrue);  // the encoding list above
  // Turning off the language list keeps the body check on, because the 9-byte encoding accepted
  // above is still configured.
  EXPECT_EQ(sipCheckContentLanguage(e, nullptr, uFalse), sipRtn_OK);
  EXPECT_EQ(v->mBodyChecking, uTrue);
  EXPECT_EQ(sipCheckContentEncoding(e, nullptr, uFalse), sipRtn_OK);
  EXPECT_EQ(v->mBodyChecking, uFalse);
  SipContTypeValue types[11];
  memset(types, 0, sizeof(types));
  // Eleven content types are refused and ten are accepted, which turns the body check back on.
  EXPECT_EQ(sipCheckContentType(e, types, 11, uTrue), sipRtn_InvalidMsgSize);
  EXPECT_EQ(sipCheckContentType(e, types, 10, uTrue), sipRtn_OK);
  EXPECT_EQ(v->mBodyChecking, uTrue);
  EXPECT_EQ(sipCheckContentType(e, types, 0, uFalse), sipRtn_OK);
  EXPECT_EQ(v->mBodyChecking, uFalse);
  // With uFalse a null list is accepted: it turns method checking off and leaves no methods
  // stored.
  EXPECT_EQ(sipCheckAllowMethod(e, nullptr, uFalse), sipRtn_OK);
  EXPECT_EQ(v->mMethodChecking, uFalse);
  EXPECT_EQ(v->mMethodCount, 0u);
}

}  // namespace
