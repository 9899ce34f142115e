// In-dialog requests and responses built by the dialog layer, decoded again
// and read header by header: order and texts, Request-URI choice, CSeq,
// Contact by method and class, the route set, tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SipDlgUsageUtil.h"
#include "SipMsgText.h"

namespace {

using dlgtest::peerInvite;
using sippeer::lastSent;
using sippeer::response;

class SipDlgMakeTest : public dlgtest::ApiFixture {
 protected:
  // The text of a built message (the message is deleted).
  static std::string text(SipMsgId msg) {
    static char buf[8192];
    xui32 len = 0;
    EXPECT_EQ(sipMsgEncode(msg, buf, sizeof(buf), &len), sipRtn_OK);
    sipMsgDelete(msg);
    return std::string(buf, len);
  }
  std::string makeReq(SipDlgId id, SipMethod m) {
    SipMsgId msg = 0;
    EXPECT_EQ(sipDlgMakeReq(id, m, &msg), sipRtn_OK) << STR_SipMethod(m, uTrue);
    return msg != 0 ? text(msg) : std::string();
  }
  std::string makeResp(SipDlgId id, SipMethod m, xui16 code) {
    SipMsgId msg = 0;
    EXPECT_EQ(sipDlgMakeResp(id, m, code, &msg, 0, nullptr), sipRtn_OK) << code;
    return msg != 0 ? text(msg) : std::string();
  }
  // Header names of a text in order, the start line first as "start".
  static std::vector<std::string> names(const std::string& t) {
    std::vector<std::string> v{"start"};
    size_t p = t.find("\r\n");
    while (p != std::string::npos) {
      size_t b = p + 2, e = t.find("\r\n", b);
      if (e == std::string::npos || e == b) break;
      v.push_back(t.substr(b, t.find(':', b) - b));
      p = e;
    }
    return v;
  }
  // An orig dialog after its INVITE and the 200 of the UE (Record-Route
  // B, A on the way back: route set A, B).
  SipDlgId answeredOrig() {
    const SipDlgId id = createOrig();
    EXPECT_EQ(request(id, sipMethod_INVITE), sipRtn_OK);
    mInvite = lastSent("INVITE ");
    EXPECT_EQ(push(response(mInvite, "200 OK", "uetag",
                            "Record-Route: <sip:B;lr>\r\nRecord-Route: <sip:A;lr>\r\n"
                            "Contact: <sip:ue-target@192.0.2.7:5070>\r\n")),
              sipRtn_OK);
    return id;
  }
  std::string mInvite;
};

TEST_F(SipDlgMakeTest, RequestHeadersCSeqAndContact) {
  const SipDlgId id = createOrig();
  ASSERT_EQ(sipDlgSetLocalSeq(id, 5), sipRtn_OK);
  const std::string bye = makeReq(id, sipMethod_BYE);
  EXPECT_EQ(names(bye), (std::vector<std::string>{"start", "From", "To", "Call-ID", "CSeq", "Max-Forwards"}));
  EXPECT_EQ(sippeer::startLine(bye), "BYE sip:ue@192.0.2.7:5070 SIP/2.0");
  EXPECT_EQ(sippeer::value(bye, "From"), "<sip:pcscf@ims.example.net>;tag=pcorig");
  EXPECT_EQ(sippeer::value(bye, "To"), "<sip:ue@ims.example.net>") << "no remote tag yet";
  EXPECT_EQ(sippeer::value(bye, "Call-ID"), "orig-call-1@198.51.100.1");
  EXPECT_EQ(sippeer::value(bye, "CSeq"), "6 BYE");
  EXPECT_EQ(sippeer::value(bye, "Max-Forwards"), "70");
  EXPECT_EQ(sippeer::value(makeReq(id, sipMethod_BYE), "CSeq"), "6 BYE") << "building does not advance the CSeq";
  EXPECT_EQ(sippeer::value(makeReq(id, sipMethod_OPTIONS), "Contact"), "");
  for (SipMethod m : {sipMethod_INVITE, sipMethod_UPDATE, sipMethod_SUBSCRIBE, sipMethod_REFER}) {
    const std::string t = makeReq(id, m);
    EXPECT_EQ(names(t), (std::vector<std::string>{"start", "From", "To", "Call-ID", "CSeq", "Contact", "Max-Forwards"}))
        << STR_SipMethod(m, uTrue);
    EXPECT_EQ(sippeer::value(t, "Contact"), "<sip:pcscf@198.51.100.1:5060>");
  }
  // The dialog of its dialog-creating request only, no remote target: to
  // mReqURI.
  SipDlgCTX* row = find(id);
  row->mRemoteTargetURI[0] = '\0';
  strcpy(row->mReqURI, "sip:first@192.0.2.7");
  EXPECT_EQ(sippeer::startLine(makeReq(id, sipMethod_INFO)), "INFO sip:first@192.0.2.7 SIP/2.0");
}

// After the 200: Route A then B with the remote target as Request-URI (no
// loose-routing rewrite), both tags; the ACK of the 2xx takes the INVITE's
// CSeq and goes to the remote target, an ACK while the INVITE still runs
// goes to the dialog's first Request-URI.
TEST_F(SipDlgMakeTest, RouteSetTargetAndAck) {
  const SipDlgId id = answeredOrig();
  const std::string bye = makeReq(id, sipMethod_BYE);
  EXPECT_EQ(names(bye), (std::vector<std::string>{"start", "From", "To", "Call-ID", "CSeq", "Route", "Route",
                                                  "Max-Forwards"}));
  EXPECT_EQ(sippeer::startLine(bye), "BYE sip:ue-target@192.0.2.7:5070 SIP/2.0");
  EXPECT_EQ(sippeer::values(bye, "Route"), (std::vector<std::string>{"<sip:A;lr>", "<sip:B;lr>"}));
  // The remote URI as learned from the INVITE sent (header-value form).
  EXPECT_EQ(sippeer::value(bye, "To"), "sip:ue@ims.example.net;tag=uetag");
  EXPECT_EQ(sippeer::value(bye, "CSeq"), "2 BYE");
  const std::string ack = makeReq(id, sipMethod_ACK);
  EXPECT_EQ(sippeer::startLine(ack), "ACK sip:ue-target@192.0.2.7:5070 SIP/2.0");
  EXPECT_EQ(sippeer::value(ack, "CSeq"), "1 ACK");

  const SipDlgId early = createOrig("early-call", "pcearly");
  ASSERT_EQ(request(early, sipMethod_INVITE), sipRtn_OK);
  const std::string invite = lastSent("INVITE ");
  ASSERT_EQ(push(response(invite, "180 Ringing", "ue2", "Contact: <sip:ringing@192.0.2.7>\r\n")), sipRtn_OK);
  EXPECT_EQ(sippeer::startLine(makeReq(early, sipMethod_ACK)), "ACK sip:ue@192.0.2.7:5070 SIP/2.0");
  EXPECT_EQ(sippeer::startLine(makeReq(early, sipMethod_PRACK)), "PRACK sip:ringing@192.0.2.7 SIP/2.0");
  // The CANCEL is the transaction layer's, from the INVITE it cancels, and
  // goes in the CANCEL transaction of that INVITE.
  ASSERT_EQ(request(early, sipMethod_CANCEL), sipRtn_OK);
  const std::string cancel = lastSent("CANCEL ");
  EXPECT_EQ(sippeer::startLine(cancel), "CANCEL sip:ue@192.0.2.7:5070 SIP/2.0");
  EXPECT_EQ(sippeer::value(cancel, "CSeq"), "1 CANCEL");
  EXPECT_EQ(sippeer::value(cancel, "Via"), sippeer::value(invite, "Via"));
  EXPECT_NE(tctx(find(early))->mFindTrs(sipMethod_CANCEL, 1, uTrue), nullptr);
}

TEST_F(SipDlgMakeTest, NothingToBuildFrom) {
  const SipDlgId id = createOrig();
  SipMsgId msg = 0;
  EXPECT_EQ(sipDlgMakeReq(id, sipMethod_CANCEL, &msg), sipRtn_NotExist);
  EXPECT_EQ(sipDlgMakeReq(id, sipMethod_ACK, &msg), sipRtn_NotExist);
  EXPECT_EQ(sipDlgMakeResp(id, sipMethod_INVITE, 200, &msg, 0, nullptr), sipRtn_BadArg);
  EXPECT_EQ(sipDlgMakeReq(id, sipMethod_BYE, nullptr), sipRtn_BadArg);
  EXPECT_EQ(sipDlgMakeReq(id + 1, sipMethod_BYE, &msg), sipRtn_NotExist);
  EXPECT_EQ(msg, 0u);
}

// Responses of a term dialog: the local tag added to a To without one and
// kept when the To has one; the Contact for INVITE and UPDATE 1xx/2xx (100
// included) and SUBSCRIBE or REFER 2xx, never for NOTIFY; the Record-Route
// of the request once, in its order.
TEST_F(SipDlgMakeTest, Responses) {
  ASSERT_EQ(push(peerInvite("uetag", 1, "Record-Route: <sip:P1;lr>\r\nRecord-Route: <sip:P2;lr>\r\n")), sipRtn_OK);
  const SipDlgId id = call().mCreated.back().mDlgId;
  const std::string noTag = makeResp(id, sipMethod_INVITE, 180);
  EXPECT_EQ(sippeer::tagOf(sippeer::value(noTag, "To")), "") << "no local tag yet: none added";
  ASSERT_EQ(sipDlgSetLocalTag(id, "pctag"), sipRtn_OK);
  ASSERT_EQ(sipDlgSetLocalTargetURI(id, "<sip:pcscf@198.51.100.1:5060>"), sipRtn_OK);
  struct Case {
    xui16 code;
    bool contact;
  } cases[] = {{100, true}, {180, true}, {200, true}, {486, false}};
  for (const Case& c : cases) {
    const std::string t = makeResp(id, sipMethod_INVITE, c.code);
    EXPECT_EQ(sippeer::tagOf(sippeer::value(t, "To")), "pctag") << c.code;
    EXPECT_EQ(sippeer::value(t, "Contact"), c.contact ? "<sip:pcscf@198.51.100.1:5060>" : "") << c.code;
    const std::vector<std::string> rr{"<sip:P1;lr>", "<sip:P2;lr>"};
    const bool withRr = c.code >= 180 && c.code < 300;
    EXPECT_EQ(sippeer::values(t, "Record-Route"), withRr ? rr : std::vector<std::string>()) << c.code;
  }
  ASSERT_EQ(answer(id, sipMethod_INVITE, 200), sipRtn_OK);
  sippeer::PeerDialog peer = sippeer::PeerDialog::sAsking(peerInvite(), lastSent("SIP/2.0 200"), 1);
  ASSERT_EQ(push(peer.mRequest("ACK", "", 1)), sipRtn_OK);
  // In-dialog requests carry the local tag in their To already: kept.
  ASSERT_EQ(sipDlgSetLocalTag(id, "changed"), sipRtn_OK);
  for (const char* m : {"NOTIFY", "UPDATE", "INFO"}) {
    ASSERT_EQ(push(peer.mRequest(m)), sipRtn_OK) << m;
  }
  EXPECT_EQ(sippeer::value(makeResp(id, sipMethod_NOTIFY, 200), "Contact"), "");
  // The local target as the 200 to the INVITE refreshed it (Request-URI
  // form).
  const std::string upd = makeResp(id, sipMethod_UPDATE, 200);
  EXPECT_EQ(sippeer::value(upd, "Contact"), "sip:pcscf@198.51.100.1:5060");
  EXPECT_EQ(sippeer::tagOf(sippeer::value(upd, "To")), "pctag");
  EXPECT_EQ(sippeer::value(makeResp(id, sipMethod_INFO, 200), "Contact"), "");
}

}  // namespace
