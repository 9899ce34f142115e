// A whole call through the dialog layer's interface on the harness's stack,
// both sides, and the interface's own argument and state rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SipDlgUsageUtil.h"

namespace {

using dlgtest::peerInvite;
using sippeer::lastSent;
using sippeer::response;
using sippeer::value;
using sippeer::values;

class SipDlgCallTest : public dlgtest::ApiFixture {};

// A pushed INVITE (through proxies P1, P2) makes a terminating dialog the
// usage binds; its 180, 200 and BYE leave with the right tags, CSeq, Route
// and Contact; the peer's ACK, the answer to the BYE, and a BYE of the peer
// in a second call reach the usage.
TEST_F(SipDlgCallTest, TerminatingCall) {
  // The peer's INVITE uses CSeq 7 and carries two Record-Route entries, which both the responses
  // and the later BYE must reflect.
  const std::string invite = peerInvite("uetag", 7, "Record-Route: <sip:P1;lr>\r\nRecord-Route: <sip:P2;lr>\r\n");
  ASSERT_EQ(push(invite), sipRtn_OK);
  ASSERT_EQ(call().mCreated.size(), 1u);
  const SipDlgId id = call().mCreated[0].mDlgId;
  // The local tag and target are set before answering, so both responses carry tag=pctag and this
  // Contact.
  ASSERT_EQ(sipDlgSetLocalTag(id, "pctag"), sipRtn_OK);
  ASSERT_EQ(sipDlgSetLocalTargetURI(id, "<sip:pcscf@198.51.100.1:5060>"), sipRtn_OK);

  ASSERT_EQ(answer(id, sipMethod_INVITE, 180), sipRtn_OK);
  ASSERT_EQ(answer(id, sipMethod_INVITE, 200), sipRtn_OK);
  // Only the 180 and the 200 have been sent, in that order; sent[1] is the 200.
  const std::vector<std::string> sent = sippeer::sent("SIP/2.0");
  ASSERT_EQ(sent.size(), 2u);
  for (const std::string& r : sent) {
    SCOPED_TRACE(sippeer::startLine(r));
    EXPECT_EQ(value(r, "To"), "<sip:pcscf@ims.example.net>;tag=pctag");
    EXPECT_EQ(value(r, "From"), "<sip:ue@ims.example.net>;tag=uetag");
    EXPECT_EQ(value(r, "CSeq"), "7 INVITE");
    EXPECT_EQ(sippeer::uriOf(value(r, "Contact")), "sip:pcscf@198.51.100.1:5060");
    // Record-Route is copied into each response unchanged and in its original order.
    EXPECT_EQ(values(r, "Record-Route"), (std::vector<std::string>{"<sip:P1;lr>", "<sip:P2;lr>"}));
  }
  SipDlgInfo info;
  ASSERT_EQ(sipDlgGetInfo(id, &info), sipRtn_OK);
  EXPECT_EQ(info.mState, sipDlgState_Completed);
  EXPECT_EQ(info.mInitInvCSeq, 7u);

  // The peer side is built from the INVITE and the 200, so its ACK carries both tags and CSeq 7.
  sippeer::PeerDialog peer = sippeer::PeerDialog::sAsking(invite, sent[1], 7);
  ASSERT_EQ(push(peer.mRequest("ACK", "", 7)), sipRtn_OK);
  ASSERT_EQ(call().mStarts().back(), "ACK sip:pcs");
  EXPECT_EQ(call().mMsgs.back().mDlgId, id);
  // Once the ACK arrives, no INVITE transaction record is left in the dialog.
  EXPECT_EQ(tctx(find(id))->mFindTrs(sipMethod_INVITE, 0, uFalse), nullptr) << "the ACK ends the INVITE record";

  ASSERT_EQ(request(id, sipMethod_BYE), sipRtn_OK);
  const std::string bye = lastSent("BYE ");
  EXPECT_EQ(sippeer::startLine(bye), "BYE sip:ue@192.0.2.7:5070 SIP/2.0");
  // The BYE's Route takes the Record-Route entries in the order they were received.
  EXPECT_EQ(values(bye, "Route"), (std::vector<std::string>{"<sip:P1;lr>", "<sip:P2;lr>"}));
  EXPECT_EQ(value(bye, "From"), "sip:pcscf@ims.example.net;tag=pctag");
  EXPECT_EQ(value(bye, "To"), "sip:ue@ims.example.net;tag=uetag");
  // From now holds the local tag, and the local CSeq starts at 1, independent of the peer's 7.
  EXPECT_EQ(value(bye, "CSeq"), "1 BYE");
  EXPECT_EQ(value(bye, "Call-ID"), "ue-call-1@192.0.2.7");
  ASSERT_EQ(push(response(bye, "200 OK")), sipRtn_OK);
  EXPECT_EQ(sippeer::status(call().mMsgs.back().mText), 200);
  EXPECT_EQ(call().mMsgs.back().mDlgId, id);
  ASSERT_EQ(sipDlgGetInfo(id, &info), sipRtn_OK);
  EXPECT_EQ(info.mLocalCSeq, 1u);
  // Answering the BYE with 200 clears the confirmed bit and leaves no transaction records.
  EXPECT_TRUE((find(id)->bit_mask & SIP_DLG_CONFIRMED) == 0) << "the BYE ends the confirmed state";
  EXPECT_EQ(tctx(find(id))->mTrsList.mCount, 0u) << "every record of the call has ended";
  ASSERT_EQ(sipDlgUnbindUsage(id, sipDlgUsage_Call), sipRtn_OK);
  // The call usage was the only one bound, so unbinding it deletes the dialog.
  EXPECT_EQ(sipDlgGetInfo(id, &info), sipRtn_NotExist) << "the last unbind deletes the dialog";

  // A second call, ended by the peer: its BYE reaches the usage and is
  // answered in the dialog.
  const std::string invite2 = peerInvite("uetag2", 1, "", "call-2@192.0.2.7");
  // The second call uses a new From tag and Call-ID, so it makes a second dialog.
  ASSERT_EQ(push(invite2), sipRtn_OK);
  const SipDlgId id2 = call().mCreated.back().mDlgId;
  ASSERT_EQ(sipDlgSetLocalTag(id2, "pctag2"), sipRtn_OK);
  ASSERT_EQ(sipDlgSetLocalTargetURI(id2, "<sip:pcscf@198.51.100.1:5060>"), sipRtn_OK);
  ASSERT_EQ(answer(id2, sipMethod_INVITE, 200), sipRtn_OK);
  sippeer::PeerDialog peer2 = sippeer::PeerDialog::sAsking(invite2, lastSent("SIP/2.0 200"), 1);
  ASSERT_EQ(push(peer2.mRequest("ACK", "", 1)), sipRtn_OK);
  ASSERT_EQ(push(peer2.mRequest("BYE")), sipRtn_OK);
  EXPECT_EQ(sippeer::method(call().mMsgs.back().mText), "BYE");
  EXPECT_EQ(call().mMsgs.back().mDlgId, id2);
  ASSERT_EQ(answer(id2, sipMethod_BYE, 200), sipRtn_OK);
  // The answer echoes the peer's BYE CSeq of 2, after its ACK used 1.
  EXPECT_EQ(value(lastSent("SIP/2.0 200"), "CSeq"), "2 BYE");
  // After the BYE is answered, the second dialog has no transaction records left either.
  EXPECT_EQ(tctx(find(id2))->mTrsList.mCount, 0u);
}

// An originating call: INVITE built and sent in a new dialog, the UE's
// answers, the ACK and a re-INVITE through the UE's Record-Route.
TEST_F(SipDlgCallTest, OriginatingCall) {
  // The new originating dialog sends its first INVITE with CSeq 1 and this Contact.
  const SipDlgId id = createOrig();
  ASSERT_EQ(request(id, sipMethod_INVITE), sipRtn_OK);
  const std::string invite = lastSent("INVITE ");
  EXPECT_EQ(sippeer::startLine(invite), "INVITE sip:ue@192.0.2.7:5070 SIP/2.0");
  EXPECT_EQ(value(invite, "CSeq"), "1 INVITE");
  EXPECT_EQ(value(invite, "Contact"), "<sip:pcscf@198.51.100.1:5060>");
  EXPECT_FALSE(value(invite, "Via").empty()) << "the transaction layer adds the Via";
  // The 200 carries tag uetag, a Record-Route and a new Contact. The ACK and the re-INVITE below
  // are sent to that Contact's port 5080, the re-INVITE routed through the Record-Route.
  ASSERT_EQ(push(response(invite, "200 OK", "uetag",
                          "Record-Route: <sip:edge;lr>\r\nContact: <sip:ue@192.0.2.7:5080>\r\n")),
            sipRtn_OK);
  EXPECT_EQ(sippeer::status(call().mMsgs.back().mText), 200);
  ASSERT_EQ(request(id, sipMethod_ACK), sipRtn_OK);
  EXPECT_EQ(sippeer::startLine(lastSent("ACK ")), "ACK sip:ue@192.0.2.7:5080 SIP/2.0");
  ASSERT_EQ(request(id, sipMethod_INVITE), sipRtn_OK);
  const std::string reinvite = lastSent("INVITE ");
  EXPECT_EQ(sippeer::startLine(reinvite), "INVITE sip:ue@192.0.2.7:5080 SIP/2.0");
  EXPECT_EQ(values(reinvite, "Route"), (std::vector<std::string>{"<sip:edge;lr>"}));
  // The ACK did not advance the local count, so the re-INVITE takes CSeq 2.
  EXPECT_EQ(value(reinvite, "CSeq"), "2 INVITE");
}

TEST_F(SipDlgCallTest, InterfaceRules) {
  SipDlgId id = 0;
  SipTpInfo tp = ueTp();
  EXPECT_EQ(sipDlgCreate(nullptr, sipDlgUsage_Call, nullptr, tp, nullptr), sipRtn_BadArg);
  EXPECT_EQ(sipDlgCreate(&id, sipDlgUsage_None, nullptr, tp, nullptr), sipRtn_BadArg);
  // A fresh originating dialog has state Null, no Call-ID and CSeq 0.
  ASSERT_EQ(sipDlgCreate(&id, sipDlgUsage_Call, call().usagePtr(), tp, nullptr), sipRtn_OK);
  SipDlgInfo info;
  ASSERT_EQ(sipDlgGetInfo(id, &info), sipRtn_OK);
  EXPECT_EQ(info.mState, sipDlgState_Null);
  EXPECT_EQ(info.mType, sipDlgType_orig);
  EXPECT_STREQ(info.mCallID, "");
  EXPECT_EQ(info.mLocalCSeq, 0u);

  SipDlgId copy = 0;
  // The failed copy adds no dialog, so the count stays at 1.
  EXPECT_EQ(sipDlgCopy(id, &copy, nullptr), sipRtn_BadArg) << "an orig copy needs the tag";
  EXPECT_EQ(dialogs(), 1u);
  ASSERT_EQ(sipDlgCopy(id, &copy, "B"), sipRtn_OK);
  ASSERT_EQ(sipDlgGetInfo(copy, &info), sipRtn_OK);
  EXPECT_STREQ(info.mRemoteTag, "B");
  // The copy keeps the original's call binding, so binding it again returns Already.
  EXPECT_EQ(sipDlgBindUsage(copy, sipDlgUsage_Call, nullptr), sipRtn_Already) << "the copy keeps the binding";

  int other = 0;
  EXPECT_EQ(sipDlgBindUsage(id, sipDlgUsage_Call, &other), sipRtn_Already);
  // Bind refuses a usage kind that is already bound, while Rebind replaces the usage pointer.
  EXPECT_EQ(sipDlgRebindUsage(id, sipDlgUsage_Call, &other), sipRtn_OK);
  EXPECT_EQ(find(id)->mCallUsage, &other);
  EXPECT_EQ(sipDlgBindUsage(id, sipDlgUsage_Subscription, &other), sipRtn_OK);
  EXPECT_EQ(sipDlgUnbindUsage(id, sipDlgUsage_Call), sipRtn_OK);
  EXPECT_EQ(sipDlgUnbindUsage(id, sipDlgUsage_Call), sipRtn_Already);
  // A dialog lives while any usage is bound; only unbinding the subscription deletes it.
  EXPECT_EQ(sipDlgGetInfo(id, &info), sipRtn_OK) << "the subscription keeps it";
  EXPECT_EQ(sipDlgUnbindUsage(id, sipDlgUsage_Subscription), sipRtn_OK);
  EXPECT_EQ(sipDlgGetInfo(id, &info), sipRtn_NotExist);
  // The deleted id is gone, but the copy lives until it is terminated itself, leaving no dialogs.
  EXPECT_EQ(sipDlgTerm(id), sipRtn_NotExist);
  EXPECT_EQ(sipDlgTerm(copy), sipRtn_OK);
  EXPECT_EQ(dialogs(), 0u);

  // BadArg for a dialog that no longer exists shows that arguments are checked before the lookup.
  EXPECT_EQ(sipDlgGetInfo(id, nullptr), sipRtn_BadArg);
  EXPECT_EQ(sipDlgSetLocalTag(id, nullptr), sipRtn_BadArg);
  EXPECT_EQ(sipDlgSend(id, 1), sipRtn_NotExist);
}

// Before any usage registered, every function is refused with
// sipRtn_NotInit.
TEST(SipDlgNotInitTest, EveryFunctionNeedsARegistration) {
  // Deleting the entity and the store leaves no usage registered.
  delete SipDlgEntity::sInstance;
  dlgtest::dropStore();
  SipDlgId id = 0;
  SipTpInfo tp;
  memset(&tp, 0, sizeof(tp));
  SipDlgInfo info;
  SipMsgId msg = 0;
  // Each call returns NotInit before its arguments are looked at, even for the never-created id 1.
  EXPECT_EQ(sipDlgCreate(&id, sipDlgUsage_Call, nullptr, tp, nullptr), sipRtn_NotInit);
  EXPECT_EQ(sipDlgGetInfo(1, &info), sipRtn_NotInit);
  EXPECT_EQ(sipDlgTerm(1), sipRtn_NotInit);
  EXPECT_EQ(sipDlgSend(1, 1), sipRtn_NotInit);
  EXPECT_EQ(sipDlgMakeReq(1, sipMethod_BYE, &msg), sipRtn_NotInit);
  EXPECT_EQ(sipDlgMgrTerm(sipDlgUsage_Call), sipRtn_NotInit);
}

}  // namespace
