// Ending transactions: the unforced deletion by state (refused, deferred,
// at once), the reliable-transport states nothing else ends, users that
// delete the transaction inside each kind of callback, transport ends,
// cluster clean-up, the garbage sweep, the CANCEL transaction and a key
// table rebuilt under many live transactions.
#include <gtest/gtest.h>

#include <cstring>

#include "SipTrsTestUtil.h"

namespace {

using sipt::answer;
using sipt::lastServerTrs;
using sipt::state;

class Del : public ::testing::Test {
 protected:
  void SetUp() override { mMake(32); }
  void mMake(xui32 trsNum) {
    delete mBase;
    delete mStack;
    SipHarnessStackOpt opt;
    opt.mTrsNum = trsNum;
    mStack = new SipHarnessStack(opt);
    mE = mStack->mEntity;
    mBase = new SipHarnessTrsBaseline(mE);
  }
  void TearDown() override {
    sipHarnessAdvanceMs(40000);
    SipTrs* trs = nullptr;
    xi32 uid = 0;
    SipTrsUID* t = mE->mTrsEntity->mTrsUID;
    t->mRewind();
    while (t->mNext(&trs, &uid, nullptr) == uTrue) EXPECT_EQ(sipTermTrs(mE, uid, uTrue), sipRtn_OK);
    delete mBase;
    delete mStack;
  }
  SipTrs* mTrs(SipTrsId id) { return mE->mTrsEntity->mFindTrs(id); }
  bool mGone(SipTrsId id) {
    SipTrsState s;
    return sipTrsGetState(mE, id, &s) == sipRtn_NotExist;
  }

  SipHarnessStack* mStack = nullptr;
  SipEntity* mE = nullptr;
  SipHarnessTrsBaseline* mBase = nullptr;
};

// Unforced deletion in each state: refused, deferred (mDoDelete, never
// cleared) or at once.
TEST_F(Del, UnforcedDeletionByState) {
  SipHarnessLinkIn tcp;
  tcp.mProt = sldTpProtTCP;
  // Refused: server in Trying and Proceeding, server INVITE in Completed,
  // client INVITE in Calling and Proceeding.
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE", "z9hG4bKa")), sipRtn_OK);
  SipTrsId trying = lastServerTrs();
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("INVITE", "z9hG4bKb")), sipRtn_OK);
  SipTrsId invSrv = lastServerTrs();
  ASSERT_EQ(sipt::respond(mE, invSrv, 180), sipRtn_OK);
  EXPECT_EQ(sipTermTrs(mE, trying, uFalse), sipRtn_Unexpected);
  EXPECT_EQ(sipTermTrs(mE, invSrv, uFalse), sipRtn_Unexpected);
  ASSERT_EQ(sipt::respond(mE, invSrv, 486), sipRtn_OK);
  EXPECT_EQ(sipTermTrs(mE, invSrv, uFalse), sipRtn_Unexpected);
  SipTrsId calling = sipt::sendRequest(mE, "INVITE");
  EXPECT_EQ(sipTermTrs(mE, calling, uFalse), sipRtn_Unexpected);
  EXPECT_EQ(mTrs(calling)->mDoDelete, uFalse);
  // Deferred: a client non-INVITE in Trying, a transaction in Idle. The
  // mark deletes it when F ends it.
  SipTrsId cli = sipt::sendRequest(mE, "OPTIONS");
  EXPECT_EQ(sipTermTrs(mE, cli, uFalse), sipRtn_OK);
  EXPECT_EQ(mTrs(cli)->mDoDelete, uTrue);
  SipTrsId idle = 0;
  ASSERT_EQ(sipCreateTrs(mE, sipt::ueInfo(), nullptr, &idle, sipUserType_App), sipRtn_OK);
  EXPECT_EQ(sipTermTrs(mE, idle, uFalse), sipRtn_OK);
  EXPECT_EQ(mTrs(idle)->mDoDelete, uTrue);
  EXPECT_EQ(sipTermTrs(mE, idle, uTrue), sipRtn_OK);
  // A marked transaction reports no events.
  sipHarnessAdvanceMs(32500);
  EXPECT_TRUE(mGone(cli));
  for (const SipHarnessTrsEvent& ev : g_sipHarnessTrsEvents) EXPECT_NE(ev.mTrsId, cli);
  // Terminated: deleted at once.
  EXPECT_EQ(state(mE, calling), sipTrsStateTerminated);  // B
  EXPECT_EQ(sipTermTrs(mE, calling, uFalse), sipRtn_OK);
  EXPECT_TRUE(mGone(calling));
  EXPECT_EQ(sipTermTrs(mE, 0, uFalse), sipRtn_BadArg);
  EXPECT_EQ(sipTermTrs(mE, 999, uFalse), sipRtn_NotExist);
  ASSERT_EQ(sipTermTrs(mE, trying, uTrue), sipRtn_OK);
}

// On a reliable transport nothing ends a non-INVITE in Completed or an
// INVITE server in Confirmed: an unforced deletion takes it at once. On UDP
// it is marked and its timer deletes it.
TEST_F(Del, ReliableTransportStatesGoAtOnce) {
  SipHarnessLinkIn tcp;
  tcp.mProt = sldTpProtTCP;
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE", "z9hG4bKt1"), tcp), sipRtn_OK);
  SipTrsId srv = lastServerTrs();
  ASSERT_EQ(sipt::respond(mE, srv, 200), sipRtn_OK);
  EXPECT_EQ(state(mE, srv), sipTrsStateCompleted);
  EXPECT_EQ(sipTermTrs(mE, srv, uFalse), sipRtn_OK);
  EXPECT_TRUE(mGone(srv));

  SipTrsId cli = sipt::sendRequest(mE, "OPTIONS", sipProtocol_tcp);
  std::string sent = g_sipHarnessRelayed.back().mText;
  ASSERT_EQ(sipHarnessPush(mE, answer(sent, "200 OK"), tcp), sipRtn_OK);
  EXPECT_EQ(state(mE, cli), sipTrsStateCompleted);
  EXPECT_EQ(sipTermTrs(mE, cli, uFalse), sipRtn_OK);
  EXPECT_TRUE(mGone(cli));

  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("INVITE", "z9hG4bKt2"), tcp), sipRtn_OK);
  SipTrsId inv = lastServerTrs();
  ASSERT_EQ(sipt::respond(mE, inv, 486), sipRtn_OK);
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("ACK", "z9hG4bKt2", "", "ACK"), tcp), sipRtn_OK);
  EXPECT_EQ(state(mE, inv), sipTrsStateConfirmed);
  EXPECT_EQ(sipTermTrs(mE, inv, uFalse), sipRtn_OK);
  EXPECT_TRUE(mGone(inv));

  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE", "z9hG4bKu1")), sipRtn_OK);
  SipTrsId udp = lastServerTrs();
  ASSERT_EQ(sipt::respond(mE, udp, 200), sipRtn_OK);
  EXPECT_EQ(sipTermTrs(mE, udp, uFalse), sipRtn_OK);
  EXPECT_FALSE(mGone(udp));
  sipHarnessAdvanceMs(32200);  // J
  EXPECT_TRUE(mGone(udp));
}

// Users that delete the transaction inside their own callbacks: nothing
// after the callback touches the freed record (ASan watches).
TEST_F(Del, UserDeletesInsideEachCallback) {
  auto killRecv = [](const SipHarnessTrsRecv& r) {
    if (r.mTrsId != 0) {
      EXPECT_EQ(sipTermTrs(r.mEntity, r.mTrsId, uTrue), sipRtn_OK);
    }
  };
  auto killEvent = [](const SipHarnessTrsEvent& ev) { EXPECT_EQ(sipTermTrs(ev.mEntity, ev.mTrsId, uTrue), sipRtn_OK); };
  auto killTrace = [](const SipHarnessTrace& tr) { EXPECT_EQ(sipTermTrs(tr.mEntity, tr.mTrsId, uTrue), sipRtn_OK); };
  // Receive: a new request and a matched response.
  g_sipHarnessOnTrsRecv = killRecv;
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE", "z9hG4bKk1")), sipRtn_OK);
  g_sipHarnessOnTrsRecv = nullptr;
  SipTrsId cli = sipt::sendRequest(mE, "INVITE");
  std::string inv = g_sipHarnessRelayed.back().mText;
  g_sipHarnessOnTrsRecv = killRecv;
  ASSERT_EQ(sipHarnessPush(mE, answer(inv, "200 OK")), sipRtn_OK);
  EXPECT_TRUE(mGone(cli));
  g_sipHarnessOnTrsRecv = nullptr;
  // Events: B (client INVITE), F (client non-INVITE), H, server time-out,
  // no-ACK of a 2xx and the provisional give-up.
  g_sipHarnessOnTrsEvent = killEvent;
  SipTrsId b = sipt::sendRequest(mE, "INVITE");
  SipTrsId f = sipt::sendRequest(mE, "OPTIONS");
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("INVITE", "z9hG4bKh")), sipRtn_OK);
  SipTrsId h = lastServerTrs();
  ASSERT_EQ(sipt::respond(mE, h, 486), sipRtn_OK);
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE", "z9hG4bKst")), sipRtn_OK);
  SipTrsId st = lastServerTrs();
  ASSERT_EQ(sipTrsSetAutoResend(mE, uFalse, uTrue), sipRtn_OK);
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("INVITE", "z9hG4bKna")), sipRtn_OK);
  SipTrsId na = lastServerTrs();
  ASSERT_EQ(sipt::respond(mE, na, 200), sipRtn_OK);
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("INVITE", "z9hG4bKpr")), sipRtn_OK);
  SipTrsId pr = lastServerTrs();
  ASSERT_EQ(sipt::respond(mE, pr, 183), sipRtn_OK);
  ASSERT_EQ(sipTrsSetProvRetrans(mE, pr), sipRtn_OK);
  sipHarnessAdvanceMs(33000);
  for (SipTrsId id : {b, f, h, st, na, pr}) EXPECT_TRUE(mGone(id)) << id;
  g_sipHarnessOnTrsEvent = nullptr;
  // Trace: of a send, of a retransmission, of a received message.
  g_sipHarnessOnTrace = killTrace;
  SipTrsId t1 = sipt::sendRequest(mE, "MESSAGE");
  EXPECT_TRUE(mGone(t1));
  g_sipHarnessOnTrace = nullptr;
  SipTrsId t2 = sipt::sendRequest(mE, "MESSAGE");
  g_sipHarnessOnTrace = killTrace;
  sipHarnessAdvanceMs(600);  // E resends, traced
  EXPECT_TRUE(mGone(t2));
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE", "z9hG4bKtr")), sipRtn_OK);
  g_sipHarnessOnTrace = nullptr;
  EXPECT_EQ(sipHarnessTrsHeld(mE), 0u);
}

// A transport that ends terminates its transactions without events; they
// stay until their users delete them, which works without their list.
TEST_F(Del, TransportEndTerminatesWithoutEvents) {
  SipTrsId a = sipt::sendRequest(mE, "OPTIONS");
  SipTrsId b = sipt::sendRequest(mE, "INVITE");
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE", "z9hG4bKx")), sipRtn_OK);
  SipTrsId c = lastServerTrs();
  SipTrsTpData* data = mE->mTrsEntity->mFindTpData(mStack->mRelayTpId);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->mListNum, 3u);
  // Deleting the middle one links the other two.
  ASSERT_EQ(sipTermTrs(mE, b, uTrue), sipRtn_OK);
  EXPECT_EQ(data->mListNum, 2u);
  EXPECT_EQ(mTrs(a)->mNextTrsId, c);
  EXPECT_EQ(mTrs(c)->mPreTrsId, a);
  ASSERT_EQ(sipTermTp(mE, mStack->mRelayTpId), sipRtn_OK);
  EXPECT_EQ(state(mE, a), sipTrsStateTerminated);
  EXPECT_EQ(state(mE, c), sipTrsStateTerminated);
  EXPECT_EQ(mE->mTrsEntity->mFindTpData(mStack->mRelayTpId), nullptr);
  sipHarnessAdvanceMs(40000);
  EXPECT_TRUE(g_sipHarnessTrsEvents.empty());
  EXPECT_EQ(sipTermTrs(mE, a, uFalse), sipRtn_OK);
  EXPECT_EQ(sipTermTrs(mE, c, uFalse), sipRtn_OK);
  EXPECT_EQ(sipHarnessTrsHeld(mE), 0u);
}

// Every transaction of one cluster is deleted by force; an unknown cluster
// changes nothing.
TEST_F(Del, ClusterCleanUp) {
  SipHarnessLinkIn c2;
  c2.mVC = 2;
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE", "z9hG4bKc1")), sipRtn_OK);
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE", "z9hG4bKc2"), c2), sipRtn_OK);
  SipTrsId two = lastServerTrs();
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("INVITE", "z9hG4bKc3"), c2), sipRtn_OK);
  EXPECT_EQ(sipTermTrsCID(mE, 9), sipRtn_OK);
  EXPECT_EQ(sipHarnessTrsHeld(mE), 3u);
  EXPECT_EQ(sipTermTrsCID(mE, 2), sipRtn_OK);
  EXPECT_EQ(sipHarnessTrsHeld(mE), 1u);
  EXPECT_TRUE(mGone(two));
}

// The sweep: every checkTmr / 100 ms a share of the id table; a transaction
// used ttl ms ago or longer is deleted by force.
TEST_F(Del, GarbageSweep) {
  SipTrsEntity* te = mE->mTrsEntity;
  EXPECT_EQ(sipSetGarbageCollection(mE, uTrue, 600000, 50), sipRtn_InvalParam);
  ASSERT_EQ(sipSetGarbageCollection(mE, uTrue, 600000, 1000), sipRtn_OK);
  xui32 first = te->mGarbageTmrId;
  EXPECT_NE(first, 0u);
  EXPECT_EQ(te->mSearchCnt, 32u / 10u);
  ASSERT_EQ(sipSetGarbageCollection(mE, uTrue, 600000, 1000), sipRtn_OK);  // one sweep timer
  EXPECT_NE(te->mGarbageTmrId, first);
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE", "z9hG4bKg1")), sipRtn_OK);
  SipTrsId young = lastServerTrs();
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE", "z9hG4bKg2")), sipRtn_OK);
  SipTrsId old = lastServerTrs();
  timeval now;
  gettimeofday(&now, nullptr);
  mTrs(young)->mUsedTime.tv_sec = now.tv_sec - 598;
  mTrs(old)->mUsedTime.tv_sec = now.tv_sec - 600;
  sipHarnessAdvanceMs(2000);  // a full round of the 32 slots
  EXPECT_FALSE(mGone(young));
  EXPECT_TRUE(mGone(old));
  ASSERT_EQ(sipSetGarbageCollection(mE, uFalse, 0, 0), sipRtn_OK);
  EXPECT_EQ(te->mGarbageTmrId, 0u);
  ASSERT_EQ(sipTermTrs(mE, young, uTrue), sipRtn_OK);
}

// The CANCEL transaction of an INVITE client transaction: empty Via list,
// CANCEL in request line and CSeq, the INVITE's user type; the CANCEL goes
// out with the INVITE's Via, Max-Forwards 70 and the INVITE's routes.
TEST_F(Del, CancelTransaction) {
  SipTrsId inv = 0;
  ASSERT_EQ(sipCreateTrs(mE, sipt::ueInfo(), nullptr, &inv, sipUserType_App), sipRtn_OK);
  SipMsgId m = sipt::decode(sipt::stackRequest("INVITE", "Route: <sip:p1.example.net;lr>\r\nRoute: <sip:p2.example.net;lr>\r\n"));
  ASSERT_EQ(sipTrsSend(mE, inv, m, nullptr, nullptr, nullptr), sipRtn_OK);
  std::string invite = g_sipHarnessRelayed.back().mText;
  SipTrsId can = 0;
  ASSERT_EQ(sipCreateCancelTrs(mE, inv, nullptr, &can), sipRtn_OK);
  SipTrs* c = mTrs(can);
  EXPECT_EQ(c->mMsgInfo.mViaCnt, 0u);
  EXPECT_EQ(c->mMsgInfo.mStartLine.u.mRequest.mMethod, sipMethod_CANCEL);
  EXPECT_EQ(c->mMsgInfo.mCSeq.mMethod, sipMethod_CANCEL);
  EXPECT_EQ(c->mUserType, sipUserType_App);
  EXPECT_EQ(c->mOrigReq, inv);
  SipMsgId cm = 0;
  ASSERT_EQ(sipTrsMakeCancel(mE, can, &cm), sipRtn_OK);
  ASSERT_EQ(sipTrsSend(mE, can, cm, nullptr, nullptr, nullptr), sipRtn_OK);
  std::string cancel = g_sipHarnessRelayed.back().mText;
  EXPECT_EQ(cancel.substr(0, cancel.find("\r\n")), "CANCEL sip:ue@192.0.2.7:5070 SIP/2.0");
  EXPECT_EQ(sipt::line(cancel, "Via"), sipt::line(invite, "Via"));
  EXPECT_EQ(sipt::line(cancel, "CSeq"), "CSeq: 9 CANCEL");
  EXPECT_EQ(sipt::line(cancel, "Max-Forwards"), "Max-Forwards: 70");
  EXPECT_NE(cancel.find("Route: <sip:p1.example.net;lr>\r\nRoute: <sip:p2.example.net;lr>\r\n"), std::string::npos);
  EXPECT_EQ(sipCreateCancelTrs(mE, 999, nullptr, &can), sipRtn_NotExist);
  // The 200 of the CANCEL finds the CANCEL transaction, not the INVITE.
  ASSERT_EQ(sipHarnessPush(mE, answer(cancel, "200 OK")), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 1u);
  EXPECT_EQ(g_sipHarnessTrsReceived[0].mTrsId, can);
}

// A key table rebuilt under many live transactions: every key is found
// again and every transaction's key entry points into the new buckets.
TEST_F(Del, KeyTableRebuildKeepsEveryKey) {
  mMake(30);  // 2 buckets of 15 keys
  SipTrsEntity* te = mE->mTrsEntity;
  xui32 buckets = te->mTrsPID->mMaxBucketNum;
  std::vector<SipTrsId> ids;
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE", "z9hG4bKmany" + std::to_string(i))), sipRtn_OK);
    ids.push_back(lastServerTrs());
  }
  // Buckets that grow one by one rarely fill all at once: the rebuild is
  // run here as the key table runs it when its total is reached.
  SipTrsPID* pid = te->mTrsPID;
  SipTrsPID::BEntry** old = pid->mBEntry;
  ASSERT_EQ(pid->mGrowBucket(), uTrue);
  ASSERT_EQ(pid->mRearrangeBEntry(old, buckets), uTrue);
  EXPECT_GT(pid->mMaxBucketNum, buckets);
  EXPECT_EQ(pid->mGetHoldEntryNum(), 200u);
  for (SipTrsId id : ids) {
    SipTrs* t = mTrs(id);
    ASSERT_NE(t->mTrsPIDEntry, nullptr);
    EXPECT_EQ(t->mTrsPIDEntry->mBase, id);
    EXPECT_EQ(t->mTrsPIDEntry->mIsUsed, 1);
  }
  size_t seen = g_sipHarnessTrsReceived.size();
  for (int i = 0; i < 200; ++i)
    ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE", "z9hG4bKmany" + std::to_string(i))), sipRtn_OK);
  EXPECT_EQ(g_sipHarnessTrsReceived.size(), seen);  // every one a retransmission
  for (SipTrsId id : ids) ASSERT_EQ(sipTermTrs(mE, id, uTrue), sipRtn_OK);
  EXPECT_EQ(te->mTrsPID->mGetHoldEntryNum(), 0u);
}

}  // namespace
