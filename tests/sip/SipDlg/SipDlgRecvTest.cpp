// The receive path with the dialog layer registered as the stack's Dialog
// user: pushed texts checked on the wire (the automatic answers with the
// stack's default phrases), in the usages' callbacks and in the dialogs
// left behind; registration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SipDlgUsageUtil.h"

namespace {

using dlgtest::peerInvite;
using dlgtest::UsageRec;
using sippeer::lastSent;
using sippeer::response;

class SipDlgRecvTest : public dlgtest::ApiFixture {
 protected:
  std::string phrase(xui16 code) {
    char buf[65] = "";
    EXPECT_EQ(sipTrsUtilSetDftReason(mE, code, buf, sizeof(buf)), sipRtn_OK);
    return std::to_string(code) + " " + buf;
  }
  // The answers relayed since `from`.
  std::vector<std::string> answersSince(size_t from) {
    std::vector<std::string> v;
    for (size_t i = from; i < g_sipHarnessRelayed.size(); ++i) v.push_back(sippeer::startLine(g_sipHarnessRelayed[i].mText));
    return v;
  }
  // A confirmed term dialog of the peer's INVITE (CSeq 5): 200 sent, ACK
  // received. The peer's side of it in mPeer.
  SipDlgId confirmed() {
    const size_t before = call().mCreated.size();
    EXPECT_EQ(push(peerInvite("uetag", 5, "", "conf-call@192.0.2.7")), sipRtn_OK);
    EXPECT_EQ(call().mCreated.size(), before + 1);
    const SipDlgId id = call().mCreated.back().mDlgId;
    const std::string invite = call().mMsgs.back().mText;
    EXPECT_EQ(sipDlgSetLocalTag(id, "pctag"), sipRtn_OK);
    EXPECT_EQ(sipDlgSetLocalTargetURI(id, "<sip:pcscf@198.51.100.1:5060>"), sipRtn_OK);
    EXPECT_EQ(answer(id, sipMethod_INVITE, 200), sipRtn_OK);
    mPeer = sippeer::PeerDialog::sAsking(invite, lastSent("SIP/2.0 200"), 5);
    EXPECT_EQ(push(mPeer.mRequest("ACK", "", 5)), sipRtn_OK);
    return id;
  }
  sippeer::PeerDialog mPeer;
};

TEST_F(SipDlgRecvTest, AnInviteBoundByTheUsageIsDelivered) {
  const xui32 trs = sipHarnessTrsHeld(mE);
  ASSERT_EQ(push(peerInvite()), sipRtn_OK);
  EXPECT_EQ(call().mOrder, (std::vector<std::string>{"created", "trace", "msg"}));
  ASSERT_EQ(call().mCreated.size(), 1u);
  const UsageRec::Created& c = call().mCreated[0];
  EXPECT_EQ(c.mUsageInfo, nullptr) << "a new dialog has no pointer yet";
  EXPECT_EQ(c.mLocalTag, "");
  EXPECT_EQ(c.mRemoteTag, "uetag");
  EXPECT_EQ(c.mTpInfo.mClusterId, 1);
  ASSERT_EQ(call().mMsgs.size(), 1u);
  EXPECT_EQ(call().mMsgs[0].mDlgId, c.mDlgId);
  EXPECT_EQ(call().mMsgs[0].mUsageInfo, call().usagePtr()) << "the pointer bound in the Created callback";
  EXPECT_EQ(call().mMsgs[0].mText, peerInvite());
  ASSERT_EQ(call().mTraces.size(), 1u);
  EXPECT_EQ(call().mTraces[0].mIsSend, uFalse);
  EXPECT_EQ(call().mTraces[0].mIsRetrans, uFalse);
  EXPECT_EQ(call().mTraces[0].mUserPtr, nullptr);
  EXPECT_EQ(call().mTraces[0].mText, peerInvite());
  SipDlgInfo info;
  ASSERT_EQ(sipDlgGetInfo(c.mDlgId, &info), sipRtn_OK);
  EXPECT_EQ(info.mState, sipDlgState_Trying);
  EXPECT_EQ(info.mType, sipDlgType_term);
  EXPECT_EQ(info.mRemoteCSeq, 1u);
  EXPECT_EQ(info.mInitInvCSeq, 1u);
  EXPECT_STREQ(info.mRemoteTargetURI, "sip:ue@192.0.2.7:5070");
  EXPECT_TRUE(g_sipHarnessRelayed.empty()) << "nothing is answered for the usage";
  EXPECT_EQ(sipHarnessTrsHeld(mE), trs + 1) << "the INVITE's transaction waits for the usage";
  EXPECT_TRUE(dlgtest::unusual().empty());
}

// Requests refused before or while their dialog is placed: the answer with
// the stack's default phrase, the transaction ended, the unusual trace, and
// no dialog left.
TEST_F(SipDlgRecvTest, RefusedOpeningRequests) {
  struct Case {
    const char* name;
    std::string text;
    bool bind;
    xui16 code;
    size_t created;
  } cases[] = {
      {"INVITE the usage does not bind", peerInvite("t1", 1, "", "c1"), false, 500, 1},
      {"SUBSCRIBE with only Call registered", peerInvite("t2", 1, "Event: reg\r\n", "c2", "SUBSCRIBE"), true, 501, 0},
      {"REFER out of a dialog", peerInvite("t3", 1, "Refer-To: <sip:x@y>\r\n", "c3", "REFER"), true, 501, 0},
      {"INVITE with a To tag of no dialog", std::string(), true, 481, 0},
  };
  cases[3].text = peerInvite("t4", 1, "", "c4");
  cases[3].text.replace(cases[3].text.find("To: <sip:pcscf@ims.example.net>"), 31,
                        "To: <sip:pcscf@ims.example.net>;tag=nosuch");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    call().mClear();
    call().mBind = c.bind;
    dlgtest::unusual().clear();
    const size_t from = g_sipHarnessRelayed.size();
    const xui32 trs = sipHarnessTrsHeld(mE);
    ASSERT_EQ(push(c.text), sipRtn_OK);
    EXPECT_EQ(answersSince(from), (std::vector<std::string>{"SIP/2.0 " + phrase(c.code)}));
    EXPECT_EQ(call().mCreated.size(), c.created);
    EXPECT_TRUE(call().mMsgs.empty());
    EXPECT_EQ(dialogs(), 0u);
    EXPECT_EQ(sipHarnessTrsHeld(mE), trs) << "its transaction is ended";
    // The refused request as received, then the answer the stack sent on a
    // transaction no dialog record names.
    ASSERT_EQ(dlgtest::unusual().size(), 2u);
    EXPECT_EQ(dlgtest::unusual()[0].mIsSend, uFalse);
    EXPECT_EQ(dlgtest::unusual()[0].mIsRetrans, uFalse);
    EXPECT_EQ(dlgtest::unusual()[0].mUserPtr, nullptr);
    EXPECT_EQ(dlgtest::unusual()[0].mText, c.text);
    EXPECT_EQ(dlgtest::unusual()[1].mIsSend, uTrue);
    EXPECT_EQ(sippeer::status(dlgtest::unusual()[1].mText), c.code);
  }
}

// Fault mended: a usage whose Created callback deletes the offered dialog
// and makes another one in the same row: the refusal deletes by id, so the
// new dialog lives on. (A row reused within the same second by the same
// instance would carry the same id; the new dialog here is made under
// another instance id to stand for a later second.)
TEST_F(SipDlgRecvTest, ARefusalLeavesADialogMadeInTheCallback) {
  mRows = 1;
  TearDown();
  SetUp();
  SipDlgId made = 0;
  call().mOnCreated = [&](const UsageRec::Created& c) {
    EXPECT_EQ(sipDlgTerm(c.mDlgId), sipRtn_OK);
    mMgr->mCapa.mInstID = 2;
    made = createOrig();
    mMgr->mCapa.mInstID = 1;
    EXPECT_EQ(sipDlgUtilGetUID(made), sipDlgUtilGetUID(c.mDlgId)) << "the same row";
  };
  ASSERT_EQ(push(peerInvite()), sipRtn_OK);
  ASSERT_NE(made, 0u);
  EXPECT_EQ(sippeer::startLine(lastSent("SIP/2.0")), "SIP/2.0 " + phrase(500));
  SipDlgInfo info;
  EXPECT_EQ(sipDlgGetInfo(made, &info), sipRtn_OK) << "the dialog made in the callback is not deleted";
  EXPECT_EQ(dialogs(), 1u);
}

// In an established dialog: a BYE with a lower CSeq is refused and the
// dialog kept; an ACK that does not fit is not answered; NOTIFYs go by
// their Event value, "refer" by whether a REFER was seen in the dialog.
TEST_F(SipDlgRecvTest, InDialogRequests) {
  const SipDlgId id = confirmed();
  ASSERT_EQ(call().mStarts(), (std::vector<std::string>{"INVITE sip:", "ACK sip:pcs"}));

  size_t from = g_sipHarnessRelayed.size();
  ASSERT_EQ(push(mPeer.mRequest("BYE", "", 3)), sipRtn_OK);
  EXPECT_EQ(answersSince(from), (std::vector<std::string>{"SIP/2.0 " + phrase(500)}));
  EXPECT_EQ(call().mMsgs.size(), 2u);
  SipDlgInfo info;
  ASSERT_EQ(sipDlgGetInfo(id, &info), sipRtn_OK) << "a refused BYE leaves its dialog";

  from = g_sipHarnessRelayed.size();
  ASSERT_EQ(push(mPeer.mRequest("ACK", "", 9)), sipRtn_OK);
  EXPECT_EQ(answersSince(from), std::vector<std::string>()) << "an ACK is never answered";
  EXPECT_EQ(call().mMsgs.size(), 2u);

  struct Case {
    const char* method;
    const char* extra;
    SipDlgUsage to;  // None: refused with 501
  } cases[] = {
      {"NOTIFY", "Event: refer\r\n", sipDlgUsage_None},  // no REFER yet: Subscription
      {"NOTIFY", "Event: telephone-event\r\n", sipDlgUsage_Call},
      {"NOTIFY", "", sipDlgUsage_Call},
      {"REFER", "Refer-To: <sip:carol@ims.example.net>\r\n", sipDlgUsage_Call},
      {"NOTIFY", "Event: refer\r\n", sipDlgUsage_Call},
      {"NOTIFY", "Event: refer;id=3\r\n", sipDlgUsage_None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.extra);
    const size_t msgs = call().mMsgs.size();
    from = g_sipHarnessRelayed.size();
    ASSERT_EQ(push(mPeer.mRequest(c.method, c.extra)), sipRtn_OK);
    if (c.to == sipDlgUsage_Call) {
      ASSERT_EQ(call().mMsgs.size(), msgs + 1);
      EXPECT_EQ(call().mMsgs.back().mDlgId, id);
      EXPECT_TRUE(answersSince(from).empty());
      const bool refer = c.method == std::string("REFER");
      ASSERT_EQ(answer(id, refer ? sipMethod_REFER : sipMethod_NOTIFY, refer ? 202 : 200), sipRtn_OK);
    } else {
      EXPECT_EQ(call().mMsgs.size(), msgs);
      EXPECT_EQ(answersSince(from), (std::vector<std::string>{"SIP/2.0 " + phrase(501)}));
    }
  }
  ASSERT_EQ(sipDlgGetInfo(id, &info), sipRtn_OK) << "refused in-dialog requests leave the dialog";
}

TEST_F(SipDlgRecvTest, AResponseOfNoDialogIsDroppedAndItsTransactionEnded) {
  const SipDlgId id = createOrig();
  ASSERT_EQ(request(id, sipMethod_INVITE), sipRtn_OK);
  const std::string invite = lastSent("INVITE ");
  ASSERT_EQ(sipDlgTerm(id), sipRtn_OK);
  const xui32 trs = sipHarnessTrsHeld(mE);
  const size_t from = g_sipHarnessRelayed.size();
  ASSERT_EQ(push(response(invite, "180 Ringing", "uetag", "Contact: <sip:ue@192.0.2.7:5070>\r\n")), sipRtn_OK);
  EXPECT_TRUE(call().mMsgs.empty());
  EXPECT_EQ(g_sipHarnessRelayed.size(), from);
  EXPECT_EQ(sipHarnessTrsHeld(mE), trs) << "the INVITE transaction ended with its dialog already";
}

TEST_F(SipDlgRecvTest, Registration) {
  // The layer is registered by the fixture for Call.
  EXPECT_EQ(registerUsage(sipDlgUsage_Call), sipRtn_Already);
  EXPECT_EQ(sipDlgMgrInit(mE, sipDlgUsage_None, dlgtest::usageMsgFn<sipDlgUsage_Call>,
                          dlgtest::usageEventFn<sipDlgUsage_Call>, dlgtest::usageTrsEventFn<sipDlgUsage_Call>, nullptr),
            sipRtn_BadArg);
  EXPECT_EQ(sipDlgMgrInit(mE, sipDlgUsage_Max, dlgtest::usageMsgFn<sipDlgUsage_Call>,
                          dlgtest::usageEventFn<sipDlgUsage_Call>, dlgtest::usageTrsEventFn<sipDlgUsage_Call>, nullptr),
            sipRtn_BadArg);
  EXPECT_EQ(sipDlgMgrInit(mE, sipDlgUsage_Subscription, dlgtest::usageMsgFn<sipDlgUsage_Subscription>, nullptr,
                          dlgtest::usageTrsEventFn<sipDlgUsage_Subscription>, nullptr),
            sipRtn_BadArg);
  SipEntity other;
  EXPECT_EQ(sipDlgMgrInit(&other, sipDlgUsage_Subscription, dlgtest::usageMsgFn<sipDlgUsage_Subscription>,
                          dlgtest::usageEventFn<sipDlgUsage_Subscription>,
                          dlgtest::usageTrsEventFn<sipDlgUsage_Subscription>, nullptr),
            sipRtn_InvalParam);
  // Subscription without a trace callback; its SUBSCRIBE is now taken.
  ASSERT_EQ(sipDlgMgrInit(mE, sipDlgUsage_Subscription, dlgtest::usageMsgFn<sipDlgUsage_Subscription>,
                          dlgtest::usageEventFn<sipDlgUsage_Subscription>,
                          dlgtest::usageTrsEventFn<sipDlgUsage_Subscription>, nullptr),
            sipRtn_OK);
  ASSERT_EQ(push(peerInvite("s1", 1, "Event: reg\r\n", "subs-call", "SUBSCRIBE")), sipRtn_OK);
  EXPECT_EQ(subs().mOrder, (std::vector<std::string>{"created", "msg"}));
  EXPECT_TRUE(call().mOrder.empty());
  // Unregistered, the usage's requests are refused again; registered anew,
  // it gets its callbacks back.
  ASSERT_EQ(sipDlgMgrTerm(sipDlgUsage_Subscription), sipRtn_OK);
  const size_t from = g_sipHarnessRelayed.size();
  ASSERT_EQ(push(peerInvite("s2", 1, "Event: reg\r\n", "subs-call-2", "SUBSCRIBE")), sipRtn_OK);
  EXPECT_EQ(answersSince(from), (std::vector<std::string>{"SIP/2.0 " + phrase(501)}));
  ASSERT_EQ(registerUsage(sipDlgUsage_Subscription), sipRtn_OK);
  subs().mClear();
  ASSERT_EQ(push(peerInvite("s3", 1, "Event: reg\r\n", "subs-call-3", "SUBSCRIBE")), sipRtn_OK);
  EXPECT_EQ(subs().mOrder, (std::vector<std::string>{"created", "trace", "msg"}));
}

// A first registration whose attachment to the stack fails leaves the layer
// unattached; the next registration attaches it.
TEST_F(SipDlgRecvTest, AFailedAttachmentIsRepeated) {
  delete SipDlgEntity::sInstance;
  SipEntity partless;  // no transaction layer: the Dialog user cannot be set
  EXPECT_EQ(sipDlgMgrInit(&partless, sipDlgUsage_Call, dlgtest::usageMsgFn<sipDlgUsage_Call>,
                          dlgtest::usageEventFn<sipDlgUsage_Call>, dlgtest::usageTrsEventFn<sipDlgUsage_Call>, nullptr),
            sipRtn_InternalErr);
  EXPECT_EQ(SipDlgEntity::sInstance->mSipEntity, nullptr);
  ASSERT_EQ(registerUsage(sipDlgUsage_Call), sipRtn_OK);
  EXPECT_EQ(SipDlgEntity::sInstance->mSipEntity, mE);
  ASSERT_EQ(push(peerInvite()), sipRtn_OK);
  EXPECT_EQ(call().mOrder, (std::vector<std::string>{"created", "trace", "msg"}));
}

}  // namespace
