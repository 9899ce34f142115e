// Transaction records against real transactions of the harness's stack:
// the records a dialog keeps while the peer answers, the INVITE record shared
// by forked early dialogs, the addressing of ACKs, and the reliable
// provisional retransmission on the tick-driven wheel.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "SipDlgStackUtil.h"

namespace {

using sippeer::lastSent;
using sippeer::response;

class SipDlgTrsStackTest : public dlgtest::StackFixture {
 protected:
  // An orig dialog of cluster 1 towards the UE, bound to the call usage.
  SipDlgCTX* orig(void* usage = nullptr) {
    SipTpInfo tp = ueTp();
    SipDlgCTX* row = nullptr;
    EXPECT_EQ(mMgr->mCreateDlg(sipDlgUsage_Call, usage, &tp, nullptr, &row), sipRtn_OK);
    return row;
  }

  SipRtn send(SipDlgId dlgId, const std::string& text, SipTrsId* pTrsId = nullptr) {
    return sendInDialog(dlgId, text, pTrsId);
  }

  // Applies each received message to the dialog `pick` chooses.
  void applyReceived(std::function<SipDlgCTX*(SipDlgEvt&)> pick) {
    dlgtest::onDialogRecv() = [this, pick](const SipHarnessTrsRecv& r) {
      SipDlgEvt ev;
      memset(&ev, 0, sizeof(ev));
      ASSERT_EQ(sipDlgMakeEvent(&ev, r.mMsgId, uFalse, r.mTrsId, &r.mTpInfo, nullptr, 0), sipRtn_OK);
      SipDlgCTX* row = pick(ev);
      ASSERT_NE(row, nullptr);
      SipRtn rtn = row->mUpdateDlgCtx(&ev, uFalse);
      EXPECT_TRUE(rtn == sipRtn_OK || rtn == sipRtn_BadState) << STR_SipRtn(rtn);
      tctx(row)->mHandleForRecv(&ev);
    };
  }

  static SipMsgId decode(const std::string& text) {
    static std::deque<std::vector<char>> keep;  // decoded values point into their text
    keep.emplace_back(text.begin(), text.end());
    SipMsgId id = 0;
    EXPECT_EQ(sipMsgDecode(&id, keep.back().data(), static_cast<xui32>(keep.back().size())), sipRtn_OK) << text;
    return id;
  }
};

// The INVITE record of a forked call is shared by its early dialogs: the
// transaction runs until the last of them lets it go.
TEST_F(SipDlgTrsStackTest, ForkedDialogsShareTheInviteTransaction) {
  SipDlgCTX* first = orig();
  const SipDlgId firstId = first->mDlgId;
  SipTrsId invTrs = 0;
  ASSERT_EQ(send(firstId, dlgtest::uacRequest("INVITE", "pc1", "", 1), &invTrs), sipRtn_OK);
  ASSERT_NE(invTrs, 0u);
  const std::string invite = lastSent("INVITE ");
  ASSERT_FALSE(invite.empty());

  // Tag A goes to the first dialog; B and C each make a copy.
  std::vector<SipDlgId> ids{firstId};
  applyReceived([&](SipDlgEvt& ev) -> SipDlgCTX* {
    SipDlgCTX* row = find(firstId);
    if (row->mRemoteTag[0] == '\0' || strcmp(row->mRemoteTag, ev.mDlgKey.mRemoteTag) == 0) return row;
    SipDlgCTX* copy = nullptr;
    EXPECT_EQ(mMgr->mCopyDlg(row, &copy, ev.mDlgKey.mRemoteTag, uFalse), sipRtn_OK);
    ids.push_back(copy->mDlgId);
    return copy;
  });
  for (const char* tag : {"A", "B", "C"})
    ASSERT_EQ(push(response(invite, "180 Ringing", tag, "Contact: <sip:ue@192.0.2.7:5070>\r\n")), sipRtn_OK);
  ASSERT_EQ(ids.size(), 3u);
  SipDlgTrs* rec = tctx(find(firstId))->mFindTrs(sipMethod_INVITE, 1, uTrue);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->mTrsId, invTrs);
  ASSERT_EQ(rec->mGetDlgNum(), 3u);
  for (xui32 i = 0; i < 3; ++i) {
    EXPECT_EQ(rec->mGetDlgId(i), ids[i]);
    EXPECT_EQ(find(ids[i])->mDlgState, sipDlgState_Completed) << i;
    EXPECT_EQ(tctx(find(ids[i]))->mFindTrs(sipMethod_INVITE, 1, uTrue), rec) << i;
  }
  EXPECT_EQ(rec->mRspCode, 180);

  ASSERT_EQ(mMgr->mDeleteDlg(ids[0]), sipRtn_OK);
  ASSERT_EQ(mMgr->mDeleteDlg(ids[2]), sipRtn_OK);
  EXPECT_EQ(trsState(invTrs), sipTrsStateProceeding) << "two dialogs gone, the third keeps the transaction";
  EXPECT_EQ(rec->mGetDlgNum(), 1u);
  EXPECT_EQ(rec->mGetDlgId(0), ids[1]);
  const xui32 records = mMgr->mTrsUId->mGetHoldEntryNum();
  ASSERT_EQ(mMgr->mDeleteDlg(ids[1]), sipRtn_OK);
  EXPECT_EQ(trsState(invTrs), 0u) << "the last dialog ends it";
  EXPECT_EQ(mMgr->mTrsUId->mGetHoldEntryNum(), records - 1);
  EXPECT_EQ(rec->mTrsId, 0u);
}

// The ACK of a 2xx goes with the dialog's addressing, whatever the
// transaction had; a 180 after the 200 does not turn it into the ACK of a
// failure. The ACK of a failure is an ordinary send in the INVITE
// transaction. Each ACK lets the INVITE record go.
TEST_F(SipDlgTrsStackTest, AckAddressing) {
  struct Case {
    const char* final;
    bool lateRinging;
    bool to2xxAddress;
  } cases[] = {{"200 OK", false, true}, {"200 OK", true, true}, {"486 Busy Here", false, false}};
  unsigned n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.final);
    SipDlgCTX* row = orig();
    const SipDlgId id = row->mDlgId;
    applyReceived([&](SipDlgEvt&) { return find(id); });
    const std::string fromTag = "pc" + std::to_string(++n);
    SipTrsId invTrs = 0;
    ASSERT_EQ(send(id, dlgtest::uacRequest("INVITE", fromTag, "", 1, "", "ack-" + fromTag), &invTrs), sipRtn_OK);
    const std::string invite = lastSent("INVITE ");
    const std::string contact = "Contact: <sip:ue@192.0.2.7:5070>\r\n";
    ASSERT_EQ(push(response(invite, c.final, "ue" + fromTag, contact)), sipRtn_OK);
    SipDlgTrs* rec = tctx(find(id))->mFindTrs(sipMethod_INVITE, 1, uTrue);
    ASSERT_NE(rec, nullptr);
    if (c.lateRinging) {
      // The stack may absorb a 1xx after the 2xx; the record's rule is
      // checked on the event itself.
      SipMsgId ringing = decode(response(invite, "180 Ringing", "ue" + fromTag, contact));
      SipDlgEvt ev;
      memset(&ev, 0, sizeof(ev));
      ASSERT_EQ(sipDlgMakeEvent(&ev, ringing, uFalse, invTrs, nullptr, nullptr, 0), sipRtn_OK);
      tctx(find(id))->mHandleForRecv(&ev);
      sipMsgDelete(ringing);
    }
    EXPECT_EQ(rec->mRspCls, c.to2xxAddress ? sipRspCls_2xx : sipRspCls_4xx);

    // The dialog's next hop moves without the flag that would pass it on.
    SipTpInfo moved = ueTp();
    strcpy(moved.mRemoteAddr.mHost.mValue, "192.0.2.99");
    moved.mRemoteAddr.mPort = 5999;
    ASSERT_EQ(find(id)->mChgNextHop(moved, uFalse), sipRtn_OK);
    const size_t before = g_sipHarnessRelayed.size();
    ASSERT_EQ(send(id, dlgtest::uacRequest("ACK", fromTag, "ue" + fromTag, 1, "", "ack-" + fromTag)), sipRtn_OK);
    ASSERT_EQ(g_sipHarnessRelayed.size(), before + 1);
    const SipHarnessTextCall& ack = g_sipHarnessRelayed.back();
    ASSERT_EQ(ack.mText.compare(0, 4, "ACK "), 0);
    EXPECT_EQ(std::string(ack.mTpInfo.mRemoteAddr.mHost.mValue), c.to2xxAddress ? "192.0.2.99" : "192.0.2.7");
    if (!c.to2xxAddress) {
      EXPECT_EQ(sippeer::value(ack.mText, "Via"), sippeer::value(invite, "Via")) << "the INVITE transaction's ACK";
    }
    EXPECT_EQ(tctx(find(id))->mFindTrs(sipMethod_INVITE, 1, uTrue), nullptr) << "the ACK lets the record go";
    ASSERT_EQ(mMgr->mDeleteDlg(id), sipRtn_OK);
  }
}

// A response for which the dialog holds no server record is refused and not
// sent; a failed first send of a request leaves no record behind.
TEST_F(SipDlgTrsStackTest, NothingToSendIn) {
  SipDlgCTX* row = orig();
  const SipDlgId id = row->mDlgId;
  const xui32 records = mMgr->mTrsUId->mGetHoldEntryNum();
  const size_t relayed = g_sipHarnessRelayed.size();
  EXPECT_EQ(send(id, response(dlgtest::peerInvite("uex", 9, "", "resp-call"), "200 OK", "x",
                              "Contact: <sip:pcscf@198.51.100.1:5060>\r\n")),
            sipRtn_BadArg);
  EXPECT_EQ(g_sipHarnessRelayed.size(), relayed);
  // A request too long for the transaction's send buffer: the stack refuses
  // the send, and neither the record nor the new transaction stays.
  const xui32 trs = sipHarnessTrsHeld(mE);
  EXPECT_NE(send(id, dlgtest::uacRequest("MESSAGE", "pc1", "", 2, "Content-Type: text/plain\r\n", "big-call",
                                         std::string(20000, 'x'))),
            sipRtn_OK);
  EXPECT_EQ(mMgr->mTrsUId->mGetHoldEntryNum(), records);
  EXPECT_EQ(tctx(find(id))->mTrsList.mCount, 0u);
  EXPECT_EQ(sipHarnessTrsHeld(mE), trs);
  EXPECT_EQ(g_sipHarnessRelayed.size(), relayed);
}

}  // namespace
