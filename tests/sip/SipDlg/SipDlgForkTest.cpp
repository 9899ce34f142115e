// Forked answers to an INVITE sent in an originating dialog: early dialogs
// per To tag sharing the INVITE transaction, the responses each reaching
// its own dialog, and the refused forks that must not end the transaction
// the others share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SipDlgUsageUtil.h"

namespace {

using dlgtest::UsageRec;
using sippeer::lastSent;
using sippeer::response;

class SipDlgForkTest : public dlgtest::ApiFixture {
 protected:
  void SetUp() override {
    ApiFixture::SetUp();
    mDlg = createOrig();
    ASSERT_EQ(request(mDlg, sipMethod_INVITE), sipRtn_OK);
    mInvite = lastSent("INVITE ");
    ASSERT_FALSE(mInvite.empty());
    mInvTrs = tctx(find(mDlg))->mFindTrs(sipMethod_INVITE, 1, uTrue)->mTrsId;
  }
  // The answer of the fork with To tag `tag` (its own Contact).
  SipRtn fork(const std::string& status, const std::string& tag) {
    return push(response(mInvite, status, tag, "Contact: <sip:ue" + tag + "@192.0.2.7:5070>\r\n"));
  }
  // The dialog a message was delivered to, by its To tag.
  SipDlgId deliveredTo(const std::string& tag) {
    for (const UsageRec::Msg& m : call().mMsgs)
      if (sippeer::tagOf(sippeer::value(m.mText, "To")) == tag) return m.mDlgId;
    return 0;
  }

  SipDlgId mDlg = 0;
  std::string mInvite;
  SipTrsId mInvTrs = 0;
};

// 180 A, 180 B, then 200 B and 200 A: the first dialog takes A, B makes one
// copy (offered with the first dialog's pointer), the 200s reach their own
// dialogs without further copies, and each dialog's ACK goes to its own
// target with its own tag. (The transaction layer keeps an INVITE client
// transaction ended by a 2xx and takes every later 2xx on it for a
// retransmission; the second fork's 200 is therefore handed to the dialog
// layer here as the transaction layer hands up a response.)
TEST_F(SipDlgForkTest, TwoForksAnsweredInTurn) {
  ASSERT_EQ(fork("180 Ringing", "A"), sipRtn_OK);
  ASSERT_EQ(fork("180 Ringing", "B"), sipRtn_OK);
  ASSERT_EQ(fork("200 OK", "B"), sipRtn_OK);
  std::string okA = response(mInvite, "200 OK", "A", "Contact: <sip:ueA@192.0.2.7:5070>\r\n");
  SipMsgId okAId = 0;
  ASSERT_EQ(sipMsgDecode(&okAId, &okA[0], static_cast<xui32>(okA.size())), sipRtn_OK);
  SipDlgEntity::sInstance->mProcRecvMsg(mInvTrs, okAId, ueTp(), &okA[0], static_cast<xui32>(okA.size()));
  sipMsgDelete(okAId);
  ASSERT_EQ(call().mCreated.size(), 1u);
  const UsageRec::Created& copy = call().mCreated[0];
  EXPECT_EQ(copy.mUsageInfo, call().usagePtr()) << "the copy keeps the pointer of its source";
  EXPECT_EQ(copy.mLocalTag, "pcorig");
  EXPECT_EQ(copy.mRemoteTag, "B");
  EXPECT_EQ(dialogs(), 2u);
  ASSERT_EQ(call().mStarts(),
            (std::vector<std::string>{"SIP/2.0 180", "SIP/2.0 180", "SIP/2.0 200", "SIP/2.0 200"}));
  EXPECT_EQ(call().mMsgs[0].mDlgId, mDlg);
  EXPECT_EQ(call().mMsgs[1].mDlgId, copy.mDlgId);
  EXPECT_EQ(call().mMsgs[2].mDlgId, copy.mDlgId);
  EXPECT_EQ(call().mMsgs[3].mDlgId, mDlg);
  SipDlgTrs* rec = tctx(find(mDlg))->mFindTrs(sipMethod_INVITE, 1, uTrue);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->mGetDlgNum(), 2u);
  for (SipDlgId id : {mDlg, copy.mDlgId}) {
    SipDlgInfo info;
    ASSERT_EQ(sipDlgGetInfo(id, &info), sipRtn_OK);
    EXPECT_EQ(info.mState, sipDlgState_Completed);
    EXPECT_TRUE((find(id)->bit_mask & SIP_DLG_CONFIRMED) != 0);
  }

  for (const char* tag : {"B", "A"}) {
    const SipDlgId id = std::string(tag) == "A" ? mDlg : copy.mDlgId;
    ASSERT_EQ(request(id, sipMethod_ACK), sipRtn_OK) << tag;
    const std::string ack = lastSent("ACK ");
    EXPECT_EQ(sippeer::startLine(ack), "ACK sip:ue" + std::string(tag) + "@192.0.2.7:5070 SIP/2.0");
    EXPECT_EQ(sippeer::tagOf(sippeer::value(ack, "To")), tag);
    EXPECT_EQ(sippeer::value(ack, "CSeq"), "1 ACK");
  }
  EXPECT_EQ(rec->mTrsId, 0u) << "both dialogs let the INVITE record go";
}

// Fault mended: with five dialogs on the INVITE record a sixth To tag is
// refused, and its refusal does not end the transaction the five share: a
// later 200 still reaches its dialog.
TEST_F(SipDlgForkTest, ASixthForkLeavesTheTransactionToTheOthers) {
  for (const char* tag : {"A", "B", "C", "D", "E"}) ASSERT_EQ(fork("180 Ringing", tag), sipRtn_OK);
  EXPECT_EQ(dialogs(), 5u);
  const size_t delivered = call().mMsgs.size();
  ASSERT_EQ(fork("180 Ringing", "F"), sipRtn_OK);
  EXPECT_EQ(call().mMsgs.size(), delivered) << "the sixth fork is dropped";
  EXPECT_EQ(dialogs(), 5u);
  EXPECT_EQ(trsState(mInvTrs), sipTrsStateProceeding);
  ASSERT_EQ(fork("200 OK", "C"), sipRtn_OK);
  ASSERT_EQ(call().mMsgs.size(), delivered + 1);
  EXPECT_EQ(sippeer::status(call().mMsgs.back().mText), 200);
  EXPECT_EQ(call().mMsgs.back().mDlgId, deliveredTo("C"));
}

// Fault mended: a fork copy the usage does not bind is refused; the copy is
// deleted (nothing else would free its row) and the transaction stays with
// the dialog that holds it.
TEST_F(SipDlgForkTest, AnUnboundForkIsDeletedAndTheTransactionKept) {
  ASSERT_EQ(fork("180 Ringing", "A"), sipRtn_OK);
  call().mBind = false;
  ASSERT_EQ(fork("180 Ringing", "B"), sipRtn_OK);
  EXPECT_EQ(call().mCreated.size(), 1u);
  EXPECT_EQ(dialogs(), 1u) << "the unbound copy is gone";
  EXPECT_EQ(trsState(mInvTrs), sipTrsStateProceeding);
  EXPECT_EQ(tctx(find(mDlg))->mFindTrs(sipMethod_INVITE, 1, uTrue)->mGetDlgNum(), 1u);
  call().mBind = true;
  ASSERT_EQ(fork("200 OK", "A"), sipRtn_OK);
  EXPECT_EQ(call().mMsgs.back().mDlgId, mDlg);
  EXPECT_EQ(sippeer::status(call().mMsgs.back().mText), 200);
}

// Without To tag, or to a request other than INVITE, a response goes to the
// transaction's dialog whatever the tags.
TEST_F(SipDlgForkTest, UntaggedAndNonInviteResponsesGoToTheFirstDialog) {
  ASSERT_EQ(fork("180 Ringing", "A"), sipRtn_OK);
  ASSERT_EQ(push(response(mInvite, "183 Session Progress")), sipRtn_OK);
  EXPECT_EQ(call().mMsgs.back().mDlgId, mDlg);
  ASSERT_EQ(request(mDlg, sipMethod_INFO), sipRtn_OK);
  const std::string info = lastSent("INFO ");
  std::string rsp = response(info, "200 OK");
  rsp.replace(rsp.find(";tag=A"), 6, ";tag=Z");
  ASSERT_EQ(push(rsp), sipRtn_OK);
  EXPECT_EQ(call().mMsgs.back().mDlgId, mDlg);
  EXPECT_EQ(dialogs(), 1u);
}

}  // namespace
