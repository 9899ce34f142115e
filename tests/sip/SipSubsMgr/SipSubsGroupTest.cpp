// Several subscriptions on one dialog: SUBSCRIBE requests for other event
// ids turn the dialog's value into a group of up to three notifier
// subscriptions; answers and traces are routed to members by CSeq; the
// group goes with its last member. Also the subscriptions a user callback
// ends and replaces inside a dispatch.
#include <gtest/gtest.h>

#include "SipSubsTestUtil.h"

namespace {

using substest::Rec;
using substest::row;
using substest::SubsFixture;

typedef std::vector<std::string> Names;

class GroupTest : public SubsFixture {
 protected:
  void SetUp() override {
    SubsFixture::SetUp();
    mSub = peerSubscribe("Event: reg;id=1\r\nExpires: 600\r\n");
    ASSERT_EQ(push(mSub), sipRtn_OK);
    mA = lastId(sipSubsEvtId_Subscribing);
    ASSERT_NE(mA, 0u);
    localInfo(mA);
    ASSERT_EQ(sipSubsAccept(mA, 200, 0), sipRtn_OK);
    mPeer = sippeer::PeerDialog::sAsking(mSub, sippeer::lastSent("SIP/2.0 200"), 1);
  }
  // The peer's SUBSCRIBE for event id `evtId` in the dialog; the new member
  // the user is told of (0 when none).
  SipSubsId join(const std::string& evtId) {
    Rec::sGet().mEvents.clear();
    EXPECT_EQ(push(mPeer.mRequest("SUBSCRIBE", "Event: reg;id=" + evtId + "\r\nExpires: 600\r\n")), sipRtn_OK);
    return lastId(sipSubsEvtId_Subscribing);
  }
  SipRtn notify(SipSubsId id) {
    SipMsgId msg = 0;
    EXPECT_EQ(sipSubsMakeReq(id, sipMethod_NOTIFY, &msg), sipRtn_OK);
    EXPECT_EQ(sipSubsAddSubsStateHdr(id, msg, sipSubsStateVal_Active, sipSubsEventRsnVal_Unknown, 0), sipRtn_OK);
    return sipSubsNotify(id, msg);
  }

  std::string mSub;
  sippeer::PeerDialog mPeer;
  SipSubsId mA = 0;
};

// Up to three event ids on one dialog; a fourth is answered 500; answers
// to NOTIFY go to the member whose NOTIFY had that CSeq; a member's refresh
// records its CSeq; the last member takes the group and the dialog with it.
TEST_F(GroupTest, MembersJoinAreRoutedByCSeqAndLeave) {
  const SipSubsId b = join("2");
  ASSERT_NE(b, 0u);
  EXPECT_NE(b, mA);
  const SipSubsId group = row(mA)->multiSubsId;
  EXPECT_NE(group, 0u);
  EXPECT_EQ(row(b)->multiSubsId, group);
  EXPECT_TRUE(sipSubsIsMultiId(group));
  EXPECT_EQ(sipSubsIdClust(group), 1u);
  EXPECT_STREQ(row(b)->evtId, "2");
  EXPECT_EQ(row(b)->dlgId, row(mA)->dlgId);
  EXPECT_EQ(row(b)->subsCSeq, mPeer.mCSeq);
  ASSERT_EQ(sipSubsAccept(b, 200, 0), sipRtn_OK);
  const SipSubsId c = join("3");
  ASSERT_NE(c, 0u);
  ASSERT_EQ(sipSubsAccept(c, 200, 0), sipRtn_OK);

  EXPECT_EQ(join("4"), 0u);
  EXPECT_EQ(sippeer::status(sippeer::lastSent("SIP/2.0 ")), 500);
  EXPECT_TRUE(names().empty());
  EXPECT_EQ(rowsHeld(), 3u);

  // A refresh of a member: found by its event id, its CSeq recorded.
  ASSERT_EQ(join("2"), 0u);
  EXPECT_EQ(names(), (Names{"Refreshed"}));
  EXPECT_EQ(Rec::sGet().mEvents[0].mId, b);
  EXPECT_EQ(row(b)->subsCSeq, mPeer.mCSeq);
  ASSERT_EQ(sipSubsAccept(b, 200, 0), sipRtn_OK);
  EXPECT_EQ(sippeer::cseqOf(sippeer::lastSent("SIP/2.0 200")), mPeer.mCSeq);

  substest::tick10(3);
  Rec::sGet().mEvents.clear();
  Rec::sGet().mTraces.clear();
  ASSERT_EQ(notify(mA), sipRtn_OK);
  const std::string notifyA = sippeer::lastSent("NOTIFY ");
  ASSERT_EQ(notify(b), sipRtn_OK);
  const std::string notifyB = sippeer::lastSent("NOTIFY ");
  EXPECT_NE(sippeer::cseqOf(notifyA), sippeer::cseqOf(notifyB));
  EXPECT_EQ(sippeer::value(notifyB, "Event"), "reg;id=2");
  // The traces of the sent NOTIFYs reach their own members.
  ASSERT_EQ(Rec::sGet().mTraces.size(), 2u);
  EXPECT_EQ(Rec::sGet().mTraces[0].mId, mA);
  EXPECT_EQ(Rec::sGet().mTraces[1].mId, b);

  ASSERT_EQ(push(sippeer::response(notifyB, "200 OK")), sipRtn_OK);
  ASSERT_EQ(names(), (Names{"NotifyAccepted"}));
  EXPECT_EQ(Rec::sGet().mEvents[0].mId, b);
  ASSERT_EQ(push(sippeer::response(notifyA, "481 Call/Transaction Does Not Exist")), sipRtn_OK);
  ASSERT_EQ(names(), (Names{"NotifyAccepted", "NotifyRejected", "Terminated"}));
  EXPECT_EQ(Rec::sGet().mEvents[1].mId, mA);
  EXPECT_EQ(Rec::sGet().mEvents[2].mId, mA);
  EXPECT_EQ(row(mA), nullptr);
  EXPECT_EQ(dialogs(), 1u) << "the dialog still carries two members";

  // A NOTIFY request on a group's dialog has no subscription: 500.
  ASSERT_EQ(push(mPeer.mRequest("NOTIFY", "Event: reg;id=2\r\nSubscription-State: active\r\n")), sipRtn_OK);
  EXPECT_EQ(sippeer::status(sippeer::lastSent("SIP/2.0 ")), 500);

  // The last member leaving empties the group: the group is freed and the
  // dialog's usage unbound, so the dialog goes too.
  ASSERT_EQ(sipSubsTerm(b), sipRtn_OK);
  EXPECT_EQ(dialogs(), 1u);
  SipMultiSubsCtx* g = nullptr;
  ASSERT_EQ(sipSubsFindMultiSubsCtx(group, &g), uTrue);
  EXPECT_EQ(g->subsCnt, 1u);
  ASSERT_EQ(sipSubsTerm(c), sipRtn_OK);
  EXPECT_EQ(sipSubsFindMultiSubsCtx(group, &g), uFalse);
  EXPECT_EQ(dialogs(), 0u);
  EXPECT_EQ(rowsHeld(), 0u);
}

// The dialog of a group ends: every member hears Terminated with
// DialogDestroyed, and the group goes.
TEST_F(GroupTest, DialogEndTerminatesEveryMember) {
  const SipSubsId b = join("2");
  ASSERT_NE(b, 0u);
  const SipSubsId group = row(mA)->multiSubsId;
  const SipDlgId dlg = row(mA)->dlgId;
  Rec::sGet().mEvents.clear();
  sipSubsHandleDlgEvt(mE, dlg, sipDlgEvent_Terminated, ueTp(), reinterpret_cast<void*>(static_cast<uintptr_t>(group)),
                      nullptr, nullptr);
  ASSERT_EQ(names(), (Names{"Terminated", "Terminated"}));
  EXPECT_EQ(Rec::sGet().mEvents[0].mId, mA);
  EXPECT_EQ(Rec::sGet().mEvents[1].mId, b);
  EXPECT_EQ(Rec::sGet().mEvents[0].mEvt.evtInfo.subsTerminated.rsn, sipSubsUnsubsRsn_DialogDestroyed);
  SipMultiSubsCtx* g = nullptr;
  EXPECT_EQ(sipSubsFindMultiSubsCtx(group, &g), uFalse);
  EXPECT_EQ(rowsHeld(), 0u);
}

// Traces of sent messages on a group's dialog go to the member whose CSeq
// the text's "CSeq:" names, read within the record's length (the text has
// no terminator); anything else goes to the unusual trace, except a text
// without "CSeq:", which is dropped.
TEST_F(GroupTest, TraceOfAGroupIsRoutedByTheCSeqOfItsText) {
  const SipSubsId b = join("2");
  ASSERT_NE(b, 0u);
  row(b)->cseq = 41;
  const SipSubsId group = row(mA)->multiSubsId;
  const SipDlgId dlg = row(mA)->dlgId;
  struct Case {
    std::string text;
    SipSubsId to;  // 0: not traced to a member
    bool unusual;
  } cases[] = {{"NOTIFY x SIP/2.0\r\nCSeq: 41 NOTIFY\r\n", b, false},
               {"NOTIFY x SIP/2.0\r\nCSeq: 41\tNOTIFY", b, false},
               {"SIP/2.0 200 OK\r\nCSeq: " + std::to_string(mPeer.mCSeq) + " SUBSCRIBE\r\n", b, false},
               {"NOTIFY x SIP/2.0\r\nCSeq: 99 NOTIFY\r\n", 0, true},
               {"NOTIFY x SIP/2.0\r\nCSeq: 41 INFO\r\n", 0, true},
               {"NOTIFY x SIP/2.0\r\nCSeq:41NOTIFY\r\n", 0, true},
               {"NOTIFY x SIP/2.0\r\nCSeq: 41", 0, true},
               {"NOTIFY x SIP/2.0\r\nCSeq:", 0, true},
               {"NOTIFY x SIP/2.0\r\nCseq: 41 NOTIFY\r\n", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Rec::sGet().mTraces.clear();
    dlgtest::unusual().clear();
    // Exactly the text's bytes: a read past them is caught.
    std::vector<char> bytes(c.text.begin(), c.text.end());
    SipTraceInfo info;
    memset(&info, 0, sizeof(info));
    info.mEncMsg = bytes.data();
    info.mEncMsgLen = static_cast<xui32>(bytes.size());
    info.mIsSend = uTrue;
    sipSubsHandleTrc(mE, dlg, info, reinterpret_cast<void*>(static_cast<uintptr_t>(group)), 0);
    if (c.to != 0) {
      ASSERT_EQ(Rec::sGet().mTraces.size(), 1u);
      EXPECT_EQ(Rec::sGet().mTraces[0].mId, c.to);
    } else {
      EXPECT_TRUE(Rec::sGet().mTraces.empty());
    }
    EXPECT_EQ(dlgtest::unusual().size(), c.unusual ? 1u : 0u);
  }
}

// A user callback that ends its subscription and makes a new one, which
// takes the very row (the table has no other free row).
class ReplacementTest : public SubsFixture {
 protected:
  // A subscription in the table's last free row.
  SipSubsId inTheLastFreeRow() {
    for (xui32 i = 0; i + 1 < mSubsRows; ++i) (void)create("filler-" + std::to_string(i) + "@pc");
    const SipSubsId id = create("subject@pc");
    EXPECT_EQ(rowsHeld(), mSubsRows);
    return id;
  }
  // On the first `evt`, the callback ends the subscription and makes the
  // replacement, whose id goes to *pReplacement.
  void replaceOn(SipSubsEvtId evt, SipSubsId* pReplacement) {
    Rec::sGet().mOnEvent = [this, evt, pReplacement](const substest::Up& u) {
      if (u.mEvt.evtId != evt || *pReplacement != 0) return;
      EXPECT_EQ(sipSubsTerm(u.mId), sipRtn_OK);
      *pReplacement = create("replacement@pc");
    };
  }
};

// The dispatch that was ending the first must leave the second alone.
TEST_F(ReplacementTest, MadeInsideACallbackSurvivesTheDispatch) {
  const SipSubsId id = inTheLastFreeRow();
  ASSERT_NE(id, 0u);
  ASSERT_EQ(sipSubsSubscribe(id, 0), sipRtn_OK);
  SipSubsId replacement = 0;
  replaceOn(sipSubsEvtId_SubsRejected, &replacement);
  ASSERT_EQ(peerAnswer("SUBSCRIBE", "403 Forbidden"), sipRtn_OK);
  ASSERT_NE(replacement, 0u);
  EXPECT_EQ(sipSubsIdUid(replacement), sipSubsIdUid(id)) << "the row was reused";
  EXPECT_EQ(names(), (Names{"SubsRejected"})) << "no Terminated for either";
  ASSERT_NE(row(replacement), nullptr);
  EXPECT_EQ(row(replacement)->subsState, sipSubsState_Null);
}

// The same when the dialog ends: the Terminated callback ends the
// subscription and makes another in its row (mostly within the same second,
// so even with the same id); the end of the dialog leaves the new one alone.
TEST_F(ReplacementTest, MadeWhileTheDialogEndsSurvives) {
  const SipSubsId id = inTheLastFreeRow();
  ASSERT_NE(id, 0u);
  const SipDlgId dlg = row(id)->dlgId;
  SipSubsId replacement = 0;
  replaceOn(sipSubsEvtId_Terminated, &replacement);
  sipSubsHandleDlgEvt(mE, dlg, sipDlgEvent_Terminated, ueTp(), reinterpret_cast<void*>(static_cast<uintptr_t>(id)),
                      nullptr, nullptr);
  ASSERT_EQ(names(), (Names{"Terminated"}));
  EXPECT_EQ(Rec::sGet().mEvents[0].mEvt.evtInfo.subsTerminated.rsn, sipSubsUnsubsRsn_DialogDestroyed);
  ASSERT_NE(replacement, 0u);
  EXPECT_EQ(sipSubsIdUid(replacement), sipSubsIdUid(id)) << "the row was reused";
  ASSERT_NE(row(replacement), nullptr) << "the new subscription was not ended with the old dialog";
  EXPECT_NE(row(replacement)->dlgId, dlg);
  EXPECT_EQ(row(replacement)->subsState, sipSubsState_Null);
  EXPECT_EQ(rowsHeld(), mSubsRows);
}

}  // namespace
