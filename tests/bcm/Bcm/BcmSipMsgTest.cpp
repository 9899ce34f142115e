// The message accessors over a corpus of real messages: one table of
// accessor, message, result and text; changes re-encoded whole; the
// single-header getters' copy rule and the raw setters; Reason written and
// read back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ApTestLog.h"
#include "BcmSipMsg.h"
#include "BcmSipSdp.h"
#include "BcmTestMsg.h"

namespace {

// One accessor call on a message: its result and the text it produced.
struct Out {
  // The value the accessor returned.
  Boolean mResult;
  // The contents of the output buffer after the call, or a text built from the output fields.
  std::string mText;
};
// Wraps one accessor call behind one signature, so that accessors with different arguments can
// share a single table.
typedef std::function<Out(SipMsgId)> Accessor;

// The buffer starts as "keep", so a call that writes nothing shows up in the row text. canonical
// is passed through unchanged.
Accessor sUri(Boolean (*fn)(SipMsgId, char*, xui32, Boolean), Boolean canonical) {
  return [=](SipMsgId id) {
    char buf[256] = "keep";
    Boolean r = fn(id, buf, sizeof(buf), canonical);
    return Out{r, buf};
  };
}
Accessor sBuf(Boolean (*fn)(SipMsgId, char*, xui32)) {
  return [=](SipMsgId id) {
    char buf[256] = "keep";
    Boolean r = fn(id, buf, sizeof(buf));
    return Out{r, buf};
  };
}
// A 32-byte buffer, so long parameter values would be cut by the copy rule. The corpus rows stay
// below that size.
Accessor sExt(const char* name) {
  return [=](SipMsgId id) {
    char buf[32] = "keep";
    Boolean r = bcmSipMsgStartLineGetEXT(id, name, sizeof(buf), buf);
    return Out{r, buf};
  };
}
// Presets the domain to "d?", the ip to "ip?" and the port to 1, so the row text shows which
// fields the call wrote. In the domain row, "scscf.ims.example.com ip? 0" shows that the ip stays
// untouched and a missing port becomes 0.
Accessor sVia() {
  return [](SipMsgId id) {
    T_domainAddr a;
    memset(&a, 0, sizeof(a));
    snprintf(a.mDomain, sizeof(a.mDomain), "d?");
    snprintf(a.mIP, sizeof(a.mIP), "ip?");
    a.mPort = 1;
    Boolean r = bcmSipMsgGetViaDomain(id, &a);
    return Out{r, std::string(a.mDomain) + " " + a.mIP + " " + std::to_string(a.mPort)};
  };
}
Accessor sQ850() {
  return [](SipMsgId id) {
    // 999 is used only as a marker: a failed call that leaves the cause alone reads back as "999".
    B_q850Cause c = static_cast<B_q850Cause>(999);
    Boolean r = bcmSipMsgGetQ850Cause(id, &c);
    return Out{r, std::to_string(static_cast<int>(c))};
  };
}
Accessor sReason() {
  return [](SipMsgId id) {
    SipReasonValue v;
    memset(&v, 0, sizeof(v));
    Boolean r = bcmSipMsgGetReason(id, &v);
    // Text layout is bit_mask, protocol choice, basic protocol, cause and reason text. For the
    // Q.850 row that gives "3 1 1 17 User busy".
    return Out{r, std::to_string(v.bit_mask) + " " + std::to_string(v.mReasonProtocol.choice) +
                      " " + std::to_string(v.mReasonProtocol.u.mBasicProtocol) + " " +
                      std::to_string(v.mProtocolCause) + " " + v.mReasonText};
  };
}
// len goes to the getter as the buffer length. With 10 the copy keeps 9 characters, "urn:urn-7".
Accessor sPAsserted(xui32 len) {
  return [=](SipMsgId id) {
    char buf[256] = "keep";
    Boolean r = bcmSipMsgGetPAssertedService(id, len, buf);
    return Out{r, buf};
  };
}
Accessor sAsst() {
  return [](SipMsgId id) {
    CscfURI u = "keep";
    Boolean r = bcmSipMsgGetAsstURI(id, &u);
    return Out{r, u};
  };
}
Accessor sSdp() {
  return [](SipMsgId id) {
    char buf[1024] = "keep";
    xui32 real = 0;
    Boolean r = bcmSipMsgGetSdpBody(id, buf, sizeof(buf), &real);
    std::string t(buf);
    // The reported length must equal the strlen of the copy. Otherwise the text is replaced, so
    // the row fails on its text.
    if (r == uTrue && real != t.size()) t = "<length differs>";
    return Out{r, t};
  };
}
Accessor sIsSdp() {
  // The text is left empty, because only the result is compared.
  return [](SipMsgId id) { return Out{bcmSipMsgIsSdpBody(id), ""}; };
}

struct Row {
  const char* mName;
  const char* mFile;
  Accessor mCall;
  Boolean mResult;
  std::string mText;
};

TEST(BcmSipMsg, CorpusAccessorTable) {
  // The expected body is everything after the first blank line, where the "\r\n\r\n" separator
  // ends.
  const std::string sdp = bcmTestData("invite_tel_rn.sip")
                              .substr(bcmTestData("invite_tel_rn.sip").find("\r\n\r\n") + 4);
  const std::string multi = bcmTestData("invite_multipart.sip")
                                .substr(bcmTestData("invite_multipart.sip").find("\r\n\r\n") + 4);
  // Absence is reported differently per accessor. A missing P-Asserted-Service or body returns
  // uFalse with the buffer untouched. A missing P-Asserted-Identity, User-Agent or UE IP returns
  // uTrue with an empty text. A missing rn extension returns uFalse with the buffer emptied.
  const Row rows[] = {
      {"ReqURI canonical", "invite_tel_rn.sip", sUri(bcmSipMsgGetReqURI, uTrue), uTrue,
       "tel:+821012345678"},
      {"ReqURI as Request-URI", "options_domain.sip", sUri(bcmSipMsgGetReqURI, uFalse), uTrue,
       "sip:pcscf.ims.example.com"},
      {"ReqURI of a response", "busy_q850.sip", sUri(bcmSipMsgGetReqURI, uTrue), uFalse, "keep"},
      {"To canonical", "invite_tel_rn.sip", sUri(bcmSipMsgGetToURI, uTrue), uTrue,
       "tel:+821012345678"},
      {"From canonical", "invite_tel_rn.sip", sUri(bcmSipMsgGetFromURI, uTrue), uTrue,
       "sip:+821055551234@ims.example.com"},
      {"From as Request-URI", "invite_tel_rn.sip", sUri(bcmSipMsgGetFromURI, uFalse), uTrue,
       "sip:+821055551234@ims.example.com;user=phone"},
      {"To of a response", "busy_q850.sip", sUri(bcmSipMsgGetToURI, uTrue), uTrue,
       "sip:bob@ims.example.com"},
      {"Via IPv4 with port", "invite_tel_rn.sip", sVia(), uTrue, "d? 192.0.2.10 5060"},
      {"Via IPv6", "register_contact.sip", sVia(), uTrue, "d? 2001:db8::1 5060"},
      {"Via domain without port", "options_domain.sip", sVia(), uTrue,
       "scscf.ims.example.com ip? 0"},
      {"UE IP from the header", "invite_tel_rn.sip", sBuf(bcmSipMsgGetUEIP), uTrue, "192.0.2.99"},
      {"UE IP from Contact", "register_contact.sip", sBuf(bcmSipMsgGetUEIP), uTrue, "2001:db8::1"},
      {"UE IP from neither", "options_domain.sip", sBuf(bcmSipMsgGetUEIP), uTrue, ""},
      {"KT UE IP", "invite_tel_rn.sip", sBuf(bcmSipMsgGetKTUEIP), uTrue, "192.0.2.99"},
      {"KT UE IP absent", "register_contact.sip", sBuf(bcmSipMsgGetKTUEIP), uFalse, ""},
      {"P-Asserted-Service", "invite_tel_rn.sip", sPAsserted(64), uTrue,
       "urn:urn-7:3gpp-service.ims.icsi.mmtel"},
      {"P-Asserted-Service cut", "invite_tel_rn.sip", sPAsserted(10), uTrue, "urn:urn-7"},
      {"P-Asserted-Service absent", "options_domain.sip", sPAsserted(64), uFalse, "keep"},
      {"rn", "invite_tel_rn.sip", sExt("rn"), uTrue, "+82109990000"},
      {"parameter without value", "invite_tel_rn.sip", sExt("npdi"), uTrue, ""},
      {"rn absent", "options_domain.sip", sExt("rn"), uFalse, ""},
      {"P-Asserted-Identity", "invite_tel_rn.sip", sAsst(), uTrue,
       "<sip:+821055551234@ims.example.com>"},
      {"P-Asserted-Identity absent", "options_domain.sip", sAsst(), uTrue, ""},
      {"P-Profile-Key", "invite_tel_rn.sip", sBuf(bcmSipMsgGetPProfileKey), uTrue,
       "<sip:profile@ims.example.com>"},
      {"User-Agent", "invite_tel_rn.sip", sBuf(bcmSipMsgGetUAInfo), uTrue, "TestUA/1.0"},
      {"User-Agent absent", "options_domain.sip", sBuf(bcmSipMsgGetUAInfo), uTrue, ""},
      {"Q.850 cause", "busy_q850.sip", sQ850(), uTrue, "17"},
      {"Q.850 without cause", "bye_q850_nocause.sip", sQ850(), uFalse, "999"},
      {"SIP Reason is no Q.850 cause", "unavail_sip_reason.sip", sQ850(), uFalse, "999"},
      {"no Reason", "invite_tel_rn.sip", sQ850(), uFalse, "999"},
      {"Reason whole", "busy_q850.sip", sReason(), uTrue, "3 1 1 17 User busy"},
      {"SIP Reason whole", "unavail_sip_reason.sip", sReason(), uTrue, "3 1 0 480 Unavailable"},
      {"SDP body", "invite_tel_rn.sip", sSdp(), uTrue, sdp},
      {"multipart body whole", "invite_multipart.sip", sSdp(), uTrue, multi},
      {"mcptt body", "message_mcptt.sip", sSdp(), uTrue, "<mcpttinfo/>\r\n"},
      {"no body", "options_domain.sip", sSdp(), uFalse, "keep"},
      {"SDP is a session description", "invite_tel_rn.sip", sIsSdp(), uTrue, ""},
      {"multipart is a session description", "invite_multipart.sip", sIsSdp(), uTrue, ""},
      {"mcptt is not", "message_mcptt.sip", sIsSdp(), uFalse, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.mName) + " / " + r.mFile);
    // Each row parses its file afresh, so no row sees changes made by another.
    BcmMsg m(bcmTestData(r.mFile));
    Out o = r.mCall(m.mId);
    EXPECT_EQ(o.mResult, r.mResult);
    EXPECT_EQ(o.mText, r.mText);
  }
}

// The top Via's host goes into its field cut to the field's 63 characters
// and terminated; the bytes after the terminator and the other field stay
// as the caller left them.
TEST(BcmSipMsg, TopViaHostIsCutToItsField) {
  // 1 + 59 + 4 makes 64 characters, one more than the field keeps.
  const std::string longHost = "h" + std::string(59, 'x') + ".com";  // 64 characters
  struct Case {
    std::string mVia;
    bool mDomain;
    std::string mHost;
    xui16 mPort;
  };
  const Case cases[] = {
      {"SIP/2.0/UDP " + longHost + ":5090;branch=z9hG4bK-7", true, longHost.substr(0, 63), 5090},
      {"SIP/2.0/UDP 192.0.2.77;branch=z9hG4bK-7", false, "192.0.2.77", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mVia);
    std::string text = bcmReq("");
    // The + 5 skips "Via: ", so only the header's value is replaced.
    const size_t at = text.find("Via: ") + 5;
    text.replace(at, text.find("\r\n", at) - at, c.mVia);
    BcmMsg m(text);
    ASSERT_EQ(m.mRtn, sipRtn_OK);
    T_domainAddr a;
    // Filling the whole structure with 'q' exposes every byte the call writes.
    memset(&a, 'q', sizeof(a));
    ASSERT_EQ(bcmSipMsgGetViaDomain(m.mId, &a), uTrue);
    char* field = c.mDomain ? a.mDomain : a.mIP;
    const char* other = c.mDomain ? a.mIP : a.mDomain;
    EXPECT_EQ(std::string(field), c.mHost);
    // After the terminator, field bytes up to the size of mIP must still be 'q'. This shows that
    // the copy wrote only the host and one terminator.
    for (size_t i = c.mHost.size() + 1; i < sizeof(a.mIP); ++i) EXPECT_EQ(field[i], 'q') << i;
    EXPECT_EQ(std::string(other, sizeof(a.mIP)), std::string(sizeof(a.mIP), 'q'));
    // A Via without a port leaves mPort at 0, which replaces the 'q' bytes.
    EXPECT_EQ(a.mPort, c.mPort);
  }
}

TEST(BcmSipMsg, ChangedMessagesEncodeWhole) {
  BcmMsg inv(bcmTestData("invite_tel_rn.sip"));
  const std::string before = inv.mEncode();
  ASSERT_EQ(bcmSipMsgChgReqURI(inv.mId, "sip:bob@ims.example.com;transport=tcp"), uTrue);
  ASSERT_EQ(bcmSipMsgChgFromToURI(inv.mId, "\"Bob\" <sip:bob@ims.example.com>", uTrue), uTrue);
  ASSERT_EQ(bcmSipMsgChgFromToURI(inv.mId, "sip:carol@ims.example.com", uFalse), uTrue);
  std::string after = inv.mEncode();
  std::string want = before;
  // Replaces one whole line, from start up to its CRLF, in the expected encoding. Every line it
  // does not touch must re-encode unchanged.
  auto replaceLine = [&](const std::string& start, const std::string& line) {
    size_t at = want.find(start);
    ASSERT_NE(at, std::string::npos) << start;
    want.replace(at, want.find("\r\n", at) - at, line);
  };
  replaceLine("INVITE ", "INVITE sip:bob@ims.example.com;transport=tcp SIP/2.0");
  // The To value re-encodes with no space between the display name and the angle bracket.
  replaceLine("To: ", "To: \"Bob\"<sip:bob@ims.example.com>");
  // A bare From URI gains angle brackets and keeps the old tag.
  replaceLine("From: ", "From: <sip:carol@ims.example.com>;tag=9fxced76sl");
  EXPECT_EQ(after, want);
  char buf[128];
  ASSERT_EQ(bcmSipMsgGetReqURI(inv.mId, buf, sizeof(buf), uFalse), uTrue);
  EXPECT_STREQ(buf, "sip:bob@ims.example.com;transport=tcp");

  BcmMsg rsp(bcmTestData("busy_q850.sip"));
  const std::string rspBefore = rsp.mEncode();
  ApTestLog log(L_MIN | L_DEB2);
  // A response has no Request-URI to change. The log names its kind as 2.
  EXPECT_EQ(bcmSipMsgChgReqURI(rsp.mId, "sip:x@y"), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgChgReqURI> This message(")) << log.mText();
  EXPECT_TRUE(log.mHas("is not request(2)"));
  EXPECT_EQ(bcmSipMsgChgReqURI(inv.mId, "not a uri"), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgChgReqURI> : Request-URI(not a uri) decode fail."));
  EXPECT_EQ(bcmSipMsgChgFromToURI(rsp.mId, "<<", uTrue), uFalse);
  EXPECT_EQ(bcmSipMsgChgReqURI(0, "sip:x@y"), uFalse);
  EXPECT_EQ(bcmSipMsgChgReqURI(inv.mId, nullptr), uFalse);
  EXPECT_EQ(bcmSipMsgChgFromToURI(inv.mId, nullptr, uTrue), uFalse);
  EXPECT_TRUE(log.mHas("reqURI is NULL"));
  EXPECT_TRUE(log.mHas("uri is NULL"));
  // None of the refused changes above may alter either message's encoding.
  EXPECT_EQ(rsp.mEncode(), rspBefore);
  EXPECT_EQ(inv.mEncode(), after);
}

TEST(BcmSipMsg, AFailedRequestUriChangeKeepsTheStartLine) {
  BcmMsg m(bcmTestData("options_domain.sip"));
  // Fill the message's arena until the model refuses another write.
  std::string big(4000, 'x');
  SipMsgHdrValue v = {&big[0], static_cast<xui32>(big.size())};
  int added = 0;
  // Alternates 4000-byte Subject and Warning values until the model refuses both. The limit of 100
  // stops the loop if refusal never comes.
  while (sipMsgAddHdrValue(m.mId, "Subject", v, uTrue) == sipRtn_OK ||
         sipMsgAddHdrValue(m.mId, "Warning", v, uTrue) == sipRtn_OK) {
    ASSERT_LT(++added, 100);
  }
  // Then halves the value size, 2000, 1000 and so on down to 1, filling whatever space remains.
  // The loop ends when n / 2 reaches 0.
  for (xui32 n = 2000; n > 0; n /= 2) {
    SipMsgHdrValue s = {&big[0], n};
    while (sipMsgAddHdrValue(m.mId, "Warning", s, uTrue) == sipRtn_OK) {
    }
  }
  ApTestLog log(L_MIN);
  // With the arena full, the change fails inside sipMsgChgValue. The start line must still read
  // back, and encode, as before.
  EXPECT_EQ(bcmSipMsgChgReqURI(m.mId, "sip:another-long-host-name.visited.example.net"), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgChgReqURI> : sipMsgChgValue(")) << log.mText();
  char buf[128];
  ASSERT_EQ(bcmSipMsgGetReqURI(m.mId, buf, sizeof(buf), uTrue), uTrue);
  EXPECT_STREQ(buf, "sip:pcscf.ims.example.com");
  EXPECT_EQ(m.mEncode().rfind("OPTIONS sip:pcscf.ims.example.com SIP/2.0\r\n", 0), 0u);
}

TEST(BcmSipMsg, UriGettersNeverCut) {
  BcmMsg m(bcmTestData("invite_tel_rn.sip"));
  // 33 characters, so the buffer below holds 34 bytes.
  const std::string full = "sip:+821055551234@ims.example.com";
  std::vector<char> buf(full.size() + 1);
  EXPECT_EQ(bcmSipMsgGetFromURI(m.mId, buf.data(), static_cast<xui32>(buf.size()), uTrue), uTrue);
  EXPECT_EQ(std::string(buf.data()), full);
  ApTestLog log(L_MIN);
  // A buffer length of 33 leaves no room for the terminator. The getter fails instead of cutting.
  EXPECT_EQ(bcmSipMsgGetFromURI(m.mId, buf.data(), static_cast<xui32>(full.size()), uTrue), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgGetFromURI> sipMsgEncodeSipUri2Canonical("));
  EXPECT_EQ(bcmSipMsgGetToURI(m.mId, nullptr, 10, uTrue), uFalse);
  EXPECT_EQ(bcmSipMsgGetReqURI(0, buf.data(), 10, uTrue), uFalse);
  // Id 0 fails when the start line is fetched.
  EXPECT_TRUE(log.mHas("<bcmSipMsgGetReqURI> GetValue(0) StartLine fail."));
}

TEST(BcmSipMsg, ExtensionParameterArguments) {
  BcmMsg m(bcmTestData("invite_tel_rn.sip"));
  char ext[8] = "keep";
  EXPECT_EQ(bcmSipMsgStartLineGetEXT(m.mId, nullptr, sizeof(ext), ext), uFalse);
  EXPECT_EQ(bcmSipMsgStartLineGetEXT(m.mId, "rn", sizeof(ext), nullptr), uFalse);
  // A null name, a null buffer or a zero length each fails without touching ext.
  EXPECT_EQ(bcmSipMsgStartLineGetEXT(m.mId, "rn", 0, ext), uFalse);
  EXPECT_STREQ(ext, "keep");
  // The copy rule cuts to buffLen - 1.
  EXPECT_EQ(bcmSipMsgStartLineGetEXT(m.mId, "rn", sizeof(ext), ext), uTrue);
  // ext holds 8 bytes, so the copy keeps 7 characters of the rn value.
  EXPECT_STREQ(ext, "+821099");
  ApTestLog log(L_MIN);
  EXPECT_EQ(bcmSipMsgStartLineGetEXT(m.mId, "cic", sizeof(ext), ext), uFalse);
  // A parameter that is not present empties ext and logs error kind 1.
  EXPECT_STREQ(ext, "");
  EXPECT_TRUE(log.mHas("get extension parameter(cic) fail Err(1:")) << log.mText();
}

TEST(BcmSipMsg, ReasonWrittenAndReadBack) {
  BcmMsg m(bcmTestData("busy_q850.sip"));
  // The new Q.850 value goes in front, so it is the one read back first. The original busy value
  // moves to second place.
  ASSERT_EQ(bcmSipMsgSetReason(m.mId, CS_NORMAL_RELEASE, nullptr), uTrue);
  B_q850Cause c = CS_UNDEFINED_CAUSE;
  ASSERT_EQ(bcmSipMsgGetQ850Cause(m.mId, &c), uTrue);
  EXPECT_EQ(c, CS_NORMAL_RELEASE);
  std::vector<std::string> v = m.mValues("Reason");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1], "Q.850;cause=17;text=\"User busy\"");

  // The 200-character text comes back cut to 127 characters.
  ASSERT_EQ(bcmSipMsgSetReason(m.mId, SC_503_Service_Unavailable, std::string(200, 't').c_str()),
            uTrue);
  SipReasonValue r;
  ASSERT_EQ(bcmSipMsgGetReason(m.mId, &r), uTrue);
  EXPECT_EQ(r.bit_mask, SipReasonValue_cause_present | SipReasonValue_text_present);
  EXPECT_EQ(r.mReasonProtocol.u.mBasicProtocol, sipReasonBasicProt_SIP);
  EXPECT_EQ(r.mProtocolCause, 503u);
  EXPECT_EQ(std::string(r.mReasonText), std::string(127, 't'));
  // With a SIP Reason in front, no Q.850 cause is found.
  EXPECT_EQ(bcmSipMsgGetQ850Cause(m.mId, &c), uFalse);

  // Reuses the structure just read, switching it to Q.850 cause 41, and writes it back through the
  // structure form of the setter.
  r.mProtocolCause = 41;
  r.mReasonProtocol.u.mBasicProtocol = sipReasonBasicProt_Q850;
  snprintf(r.mReasonText, sizeof(r.mReasonText), "record");
  ASSERT_EQ(bcmSipMsgSetReason(m.mId, &r), uTrue);
  EXPECT_EQ(m.mValues("Reason")[0], "Q.850;cause=41;text=\"record\"");

  const std::string before = m.mEncode();
  ApTestLog log(L_MIN | L_DEB2);
  // A quote and a CRLF in the text are both refused and logged, giving the count of 2 below. A
  // null structure is refused with its own log line.
  EXPECT_EQ(bcmSipMsgSetReason(m.mId, CS_USER_BUSY, "a\"b"), uFalse);
  EXPECT_EQ(bcmSipMsgSetReason(m.mId, CS_USER_BUSY, "a\r\nX: y"), uFalse);
  EXPECT_EQ(bcmSipMsgSetReason(0, CS_USER_BUSY, nullptr), uFalse);
  EXPECT_EQ(bcmSipMsgSetReason(m.mId, static_cast<const SipReasonValue*>(nullptr)), uFalse);
  EXPECT_TRUE(log.mHas("pReason is NULL"));
  EXPECT_EQ(log.mCount("text holds CR, LF or a stray double quote"), 2);
  // None of the refused calls may alter the encoding.
  EXPECT_EQ(m.mEncode(), before);
}

TEST(BcmSipMsg, RawSettersAndTheirOrder) {
  BcmMsg m(bcmTestData("invite_tel_rn.sip"));
  // P-Asserted-Identity is appended after the existing value, while P-Profile-Key is put in front.
  // So the getter reads the new key.
  ASSERT_EQ(bcmSipMsgSetAsstURI(m.mId, "<tel:+821055551234>"), uTrue);
  ASSERT_EQ(bcmSipMsgSetPProfileKey(m.mId, "<sip:new-key@ims.example.com>"), uTrue);
  ASSERT_EQ(bcmSipMsgSetRetryAfter(m.mId, 120), uTrue);
  std::vector<std::string> pai = m.mValues("P-Asserted-Identity");
  ASSERT_EQ(pai.size(), 2u);
  EXPECT_EQ(pai[1], "<tel:+821055551234>");  // added last
  std::vector<std::string> ppk = m.mValues("P-Profile-Key");
  ASSERT_EQ(ppk.size(), 2u);
  EXPECT_EQ(ppk[0], "<sip:new-key@ims.example.com>");  // added first
  EXPECT_EQ(m.mValues("Retry-After"), std::vector<std::string>{"120"});
  char key[64];
  ASSERT_EQ(bcmSipMsgGetPProfileKey(m.mId, key, sizeof(key)), uTrue);
  EXPECT_STREQ(key, "<sip:new-key@ims.example.com>");

  ApTestLog log(L_MIN | L_DEB2);
  // Retry-After is a single header; a line break cannot make a header.
  EXPECT_EQ(bcmSipMsgSetRetryAfter(m.mId, 60), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgSetRetryAfter> : MsgId("));
  EXPECT_EQ(bcmSipMsgSetAsstURI(m.mId, "<sip:a@b>\r\nX-Injected: 1"), uFalse);
  EXPECT_EQ(bcmSipMsgSetPProfileKey(m.mId, "k\nX: 1"), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgSetPProfileKey>:  MsgId("));
  EXPECT_EQ(bcmSipMsgSetAsstURI(0, "x"), uFalse);
  EXPECT_EQ(bcmSipMsgSetPProfileKey(m.mId, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("key is NULL"));
  // Neither line-break value reached the message.
  EXPECT_EQ(m.mEncode().find("X-Injected"), std::string::npos);
  // A length of 0 writes nothing.
  char none[1] = {'z'};
  // Length 0 returns uTrue and leaves the only byte as 'z'.
  EXPECT_EQ(bcmSipMsgGetUAInfo(m.mId, none, 0), uTrue);
  EXPECT_EQ(none[0], 'z');
}

}  // namespace
