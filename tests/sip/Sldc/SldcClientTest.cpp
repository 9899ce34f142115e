// The client against the in-process fake distributor: announcing, refusals,
// the wire form of what it sends, the choice of link, framing of what it
// receives, and the service state.
#include "SldcTestUtil.h"

namespace sldctest {
namespace {

// Adds nothing to SldcFixture; it only gives these tests their own group name.
class SldcClient : public SldcFixture {};

TEST_F(SldcClient, AnnouncesOnEveryLinkAndGoesInService) {
  startInService(3);
  // One PrcInfo per link, 100 bytes each; LP ones carry the own block address.
  std::vector<Frame> infos = mFake.frames(sldMsgTypePrcInfo);
  // Three LP links plus the hub make four PrcInfo frames, so one frame too many or too few here
  // means a link announced twice or not at all.
  ASSERT_EQ(infos.size(), 4u);
  for (const Frame& f : infos) {
    EXPECT_EQ(f.wireLen(), 100u);
    // Six bytes are compared against the five-letter mark, so the terminating NUL on the wire is
    // checked too.
    EXPECT_EQ(memcmp(f.mHead.mMsgVer.mMark, "SldC2", 6), 0);
    EXPECT_EQ(f.mHead.mMsgVer.mVerNum, 1);
    EXPECT_EQ(f.mHead.mMsgVer.mPatch, 2);
    EXPECT_EQ(f.mHead.mDest.mVC, 2);
    EXPECT_EQ(f.mHead.mDest.mInst, 0);
    EXPECT_EQ(f.mHead.mUserIdx, 0u);
    SldPrcInfo info;
    // The body is copied into a local SldPrcInfo before its fields are read, so no field is read
    // straight out of the string's buffer.
    memcpy(&info, f.mBody.data(), sizeof(info));
    EXPECT_EQ(sldRawInt(info.mPrcType), sldPrcTypeSIPFS);
    EXPECT_EQ(sldRawInt(info.mIMSEntType), sldIMSEntityPCSCF);
    EXPECT_EQ(info.mHostID, 1);
    EXPECT_STREQ(f.mBody.c_str() + 9, "TORQ");  // unaligned at body offset 9
    // Only the frames on LP slots are checked for source 0/1; the hub frame's source is left
    // unchecked.
    if (f.mLink >= 0) {
      EXPECT_EQ(f.mHead.mSrc.mVC, 0);
      EXPECT_EQ(f.mHead.mSrc.mInst, 1);
    }
  }
  ASSERT_EQ(mSeen.mEvents.size(), 1u);
  EXPECT_EQ(mSeen.mEvents[0], sldcEventTypeInService);
  // Going in service must have armed both the hub timer and the LP timer.
  EXPECT_NE(mClient->mTmrId, 0u);
  EXPECT_NE(mClient->mLpTmrId, 0u);
  // LP ports are consecutive from mLpBase, one per configured instance, and every slot above the
  // instance count stays 0 up to SLDC_MAX_LP.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mClient->mSLP_Port[i], mLpBase + i);
  for (xui32 i = 3; i < SLDC_MAX_LP; ++i) EXPECT_EQ(mClient->mSLP_Port[i], 0);
}

TEST_F(SldcClient, RefusalsBeforeConnectAndBeforePrcInfoRes) {
  startSite(2);
  makeClient();
  auto m = outMsg(sldTpProtTCP, 10);
  // No hub connection requested yet.
  EXPECT_EQ(sldcSend(mClient, m.get()), bkRtn_BADARG);
  // Only a fragment of the log line is matched, because the pointer value printed after it differs
  // from run to run.
  EXPECT_TRUE(mLog.has("mSend] invalid para (SldMsg*="));
  EXPECT_EQ(sldcSend(nullptr, m.get()), bkRtn_BADARG);
  EXPECT_TRUE(mLog.has("sldcSend] invalid para (SldcEntity*=(nil), SldMsg*="));
  EXPECT_EQ(sldcSend(mClient, nullptr), bkRtn_BADARG);
  EXPECT_EQ(sldcConnect(nullptr), bkRtn_BADARG);
  EXPECT_TRUE(mLog.has("sldcConnect] invalid para (SldcEntity*=(nil))"));
  EXPECT_EQ(sldcDisconnect(nullptr), bkRtn_BADARG);
  EXPECT_TRUE(mLog.has("sldcDisconnect] invalid para (SldcEntity*=(nil))"));
  EXPECT_EQ(sldcInit(nullptr), nullptr);
  EXPECT_TRUE(mLog.has("sldcInit] invalid para(SldcInitInfo*=(nil))"));

  mFake.mAnswerPrcInfo = false;
  ASSERT_EQ(sldcConnect(mClient), bkRtn_SUCCESS);
  // Requested, not connected yet.
  EXPECT_EQ(sldcSend(mClient, m.get()), bkRtn_BADARG);
  // Either spelling of the connection state in the log is accepted.
  EXPECT_TRUE(mLog.has("mSend] ConnState(bkCTCPStateINIT) isn't CONNECTED") ||
              mLog.has("mSend] ConnState(INIT) isn't CONNECTED"));
  // The test waits for the hub to connect and for both LP links to become usable, so the next
  // refusal can only come from the out-of-service state.
  ASSERT_TRUE(run([&] { return mClient->mConnState == bkCTCPStateCONNECTED && usable() == 2; }));
  EXPECT_EQ(sldcSend(mClient, m.get()), bkRtn_BADARG);
  EXPECT_TRUE(mLog.has("mSend] FSState is OUT-OF-SERVICE"));
  // PrcInfo passes while out of service.
  SldMsg* info = new SldMsg;
  memset(info, 0, sizeof(*info));
  info->mHead.mMsgType = sldMsgTypePrcInfo;
  info->mHead.mLen = SLD_PRC_INFO_LEN;
  EXPECT_EQ(sldcSend(mClient, info), bkRtn_SUCCESS);
  delete info;
  // No event is raised, because no PrcInfoRes ever arrived.
  EXPECT_TRUE(mSeen.mEvents.empty());
}

TEST_F(SldcClient, WireLengthsOfWhatItSends) {
  startInService(1);
  // Frames the fake received before this point, such as the announcements, are left out of the
  // comparison below.
  const size_t before = mFake.mFrames.size();
  auto m = outMsg(sldTpProtTCP, 1000);
  // The wrong mLen is harmless: the first expected length, 1140 = 24 head + 116 fixed part + 1000
  // text, shows the length is rebuilt from mSIPMsgLen.
  m->mHead.mLen = 7;  // recomputed
  ASSERT_EQ(sldcSend(mClient, m.get()), bkRtn_SUCCESS);
  // One byte over the limit, 131073 > 131072, is refused, and nothing is sent.
  m->u.mOutMsg.mSIPMsgLen = SLD_MAX_SIP_MSG_LEN + 1;
  EXPECT_EQ(sldcSend(mClient, m.get()), bkRtn_BADARG);
  EXPECT_TRUE(mLog.has("mSend] too long (SIP msg len:131073 > max:131072)"));
  // The longest text leaves whole (131212 bytes on the link).
  auto longest = outMsg(sldTpProtTCP, SLD_MAX_SIP_MSG_LEN, 'L');
  longest->u.mOutMsg.mSIPMsg[SLD_MAX_SIP_MSG_LEN - 1] = 'E';
  ASSERT_EQ(sldcSend(mClient, longest.get()), bkRtn_SUCCESS);

  std::unique_ptr<SldMsg> t(new SldMsg);
  memset(t.get(), 0, sizeof(SldMsg));
  t->mHead.mMsgType = sldMsgTypeCtrlTbl;
  t->mHead.mSrc = {1, 1};
  t->mHead.mLen = 1;
  // mLen 1 does not decide the size: CtrlTbl goes out as 36 bytes with no keys and as 2636 bytes
  // with 10 keys, which is 260 bytes per key.
  ASSERT_EQ(sldcSend(mClient, t.get()), bkRtn_SUCCESS);
  t->u.mCtrlTbl.mKeyNum = 10;
  ASSERT_EQ(sldcSend(mClient, t.get()), bkRtn_SUCCESS);
  t->u.mCtrlTbl.mKeyNum = 11;
  EXPECT_EQ(sldcSend(mClient, t.get()), bkRtn_BADARG);
  EXPECT_TRUE(mLog.has("mSend] too many (key num:11 > max:10)"));
  t->mHead.mMsgType = sldMsgTypeCtrlAllowIP;
  t->u.mCtrlAllowIP.mNum = 33;
  EXPECT_EQ(sldcSend(mClient, t.get()), bkRtn_BADARG);
  EXPECT_TRUE(mLog.has("mSend] too many (CtrlAllowIP.mNum:33 > max:32)"));
  t->u.mCtrlAllowIP.mNum = 2;
  ASSERT_EQ(sldcSend(mClient, t.get()), bkRtn_SUCCESS);
  t->mHead.mMsgType = sldMsgTypeReg;
  t->mHead.mLen = SLD_REG_LEN;
  snprintf(t->u.mReg.mSubs, sizeof(t->u.mReg.mSubs), "10.1.1.1/5060");
  ASSERT_EQ(sldcSend(mClient, t.get()), bkRtn_SUCCESS);

  ASSERT_TRUE(run([&] { return mFake.mFrames.size() >= before + 6; }));
  std::vector<Frame> got(mFake.mFrames.begin() + static_cast<long>(before), mFake.mFrames.end());
  std::vector<std::pair<xi32, xui32>> want = {{sldMsgTypeOutSIPMsg, 1140},
                                              {sldMsgTypeOutSIPMsg, 131212},
                                              {sldMsgTypeCtrlTbl, 36},
                                              {sldMsgTypeCtrlTbl, 2636},
                                              {sldMsgTypeCtrlAllowIP, 24 + 16 + 92},
                                              {sldMsgTypeReg, 152}};
  std::vector<Frame> mine;
  for (const Frame& f : got)
    if (f.type() != sldMsgTypeWatchdog) mine.push_back(f);
  ASSERT_EQ(mine.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(mine[i].type(), want[i].first) << i;
    EXPECT_EQ(mine[i].wireLen(), want[i].second) << i;
    // TCP SIP messages and the control and Reg messages all go out on the hub link, never on an LP
    // slot.
    EXPECT_EQ(mine[i].mLink, -1) << i;
    EXPECT_EQ(mine[i].mHead.mSrc.mVC, 1) << i;  // the caller's source stays
    EXPECT_EQ(memcmp(mine[i].mHead.mMsgVer.mMark, "SldC2", 6), 0);
  }
  ASSERT_EQ(mine[1].mBody.size(), SLD_OUT_SIP_FIX + SLD_MAX_SIP_MSG_LEN);
  EXPECT_EQ(mine[1].mBody.substr(SLD_OUT_SIP_FIX),
            std::string(SLD_MAX_SIP_MSG_LEN - 1, 'L') + "E");
}

TEST_F(SldcClient, UdpGoesRoundRobinOverUsableLpLinksAndTcpOverTheHub) {
  startInService(3);
  // Sends one 20-byte message and returns the slot of the newest OutSIPMsg frame the fake
  // received, or -1 for the hub.
  auto sendAndSlot = [&](SldTpProt prot) {
    size_t n = mFake.frames(sldMsgTypeOutSIPMsg).size();
    auto m = outMsg(prot, 20);
    EXPECT_EQ(sldcSend(mClient, m.get()), bkRtn_SUCCESS);
    EXPECT_TRUE(run([&] { return mFake.frames(sldMsgTypeOutSIPMsg).size() > n; }));
    return mFake.frames(sldMsgTypeOutSIPMsg).back().mLink;
  };
  std::vector<int> slots;
  for (int i = 0; i < 6; ++i) slots.push_back(sendAndSlot(sldTpProtUDP));
  // UDP goes over the three LP slots in turn, 0,1,2,0,1,2, while TCP and TLS below stay on the
  // hub.
  EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(sendAndSlot(sldTpProtTCP), -1);
  EXPECT_EQ(sendAndSlot(sldTpProtTLS), -1);

  // Slot 1 is marked unusable, and the static round-robin index, which is shared through the
  // class, is reset so the sequence starts again from slot 0.
  mClient->mLpConnected[1] = uFalse;
  SldcEntity::sLpRRIdx = 0;
  slots.clear();
  for (int i = 0; i < 6; ++i) slots.push_back(sendAndSlot(sldTpProtUDP));
  // The round robin skips slot 1 and alternates between slots 0 and 2.
  EXPECT_EQ(slots, (std::vector<int>{0, 2, 0, 2, 0, 2}));

  // With every LP slot down, UDP is refused rather than sent over the hub.
  for (xui32 i = 0; i < SLDC_MAX_LP; ++i) mClient->mLpConnected[i] = uFalse;
  auto m = outMsg(sldTpProtUDP, 20);
  EXPECT_EQ(sldcSend(mClient, m.get()), bkRtn_BADARG);
  EXPECT_TRUE(mLog.has("mSend] LP conn's are out of service"));
}

TEST_F(SldcClient, OtherProcessTypesOpenNoLpLinks) {
  startSite(2);
  makeClient(sldPrcTypeApp);
  ASSERT_EQ(sldcConnect(mClient), bkRtn_SUCCESS);
  ASSERT_TRUE(run([&] { return mClient->mFSState == sldcEventTypeInService; }));
  // Waiting here gives any LP connect attempt time to happen, so an accepted count of zero means
  // none was made.
  settle(100);
  EXPECT_EQ(mFake.accepted(0) + mFake.accepted(1), 0);
  auto m = outMsg(sldTpProtUDP, 20);
  EXPECT_EQ(sldcSend(mClient, m.get()), bkRtn_BADARG);
  EXPECT_TRUE(mLog.has("mSend] LP conn's are out of service"));
}

TEST_F(SldcClient, FramesAreCutByTheirHeadAlone) {
  startInService(1);
  Link* hub = mFake.link(-1);
  ASSERT_NE(hub, nullptr);
  std::string a = mFake.head(sldMsgTypeInSIPMsg, inBody("INVITE a"));
  std::string b = mFake.head(sldMsgTypeCtrlTblRes, std::string(20, 'r'));
  std::string c = mFake.head(sldMsgTypeInSIPMsg, inBody("BYE c"));
  // Two messages in one segment, then one split byte by byte.
  ASSERT_TRUE(FakeSld::send(*hub, a + b));
  ASSERT_TRUE(run([&] { return mSeen.mMsgs.size() == 2; }));
  // Writing one byte at a time, with a pause between bytes, makes the client buffer a partial head
  // and body before it can cut the third frame.
  for (char ch : c) {
    ASSERT_TRUE(FakeSld::send(*hub, std::string(1, ch)));
    settle(2);
  }
  ASSERT_TRUE(run([&] { return mSeen.mMsgs.size() == 3; }));
  // mSeen holds each frame whole, head included, so whole frames are compared here.
  EXPECT_EQ(mSeen.mMsgs[0], a);
  EXPECT_EQ(mSeen.mMsgs[1], b);
  EXPECT_EQ(mSeen.mMsgs[2], c);
}

TEST_F(SldcClient, VersionAndLengthChecksOfReceivedMessages) {
  startInService(1);
  Link* hub = mFake.link(-1);
  ASSERT_NE(hub, nullptr);
  // Patch 3 is dropped; a foreign mark with version 1.2 passes.
  ASSERT_TRUE(FakeSld::send(*hub, mFake.head(sldMsgTypeCtrlTblRes, "x", 3)));
  std::string foreign = mFake.head(sldMsgTypeCtrlTblRes, "y");
  memcpy(&foreign[0], "ABCDE", 5);
  ASSERT_TRUE(FakeSld::send(*hub, foreign));
  ASSERT_TRUE(run([&] { return mSeen.mMsgs.size() == 1; }));
  EXPECT_EQ(mSeen.mMsgs[0], foreign);
  EXPECT_TRUE(mLog.has("SldMsg version is different [Ver=0x1][Patch=3]"));

  // A frame shorter than its head claims never reaches the client through
  // the engine; the read callback drops one handed to it directly.
  std::string shortFrame = mFake.head(sldMsgTypeCtrlTblRes, "abc");
  // Handing over 25 bytes, one past the head, while the head claims a 3-byte body gives 25 < 27,
  // so the frame is dropped.
  sldcTCPReadHandle(mClient->mCTCPEnt, mClient->mConn, &shortFrame[0], SLD_HEAD_LEN + 1);
  EXPECT_TRUE(mLog.has("sldcTCPReadHandle] readPktLen(25) < msgLen(bodylen:3 + header:24)"));
  sldcTCPReadHandle(mClient->mCTCPEnt, mClient->mConn, nullptr, 0);
  EXPECT_TRUE(mLog.has("sldcTCPReadHandle] invalid para(BkCTCPEntity*="));
  // Neither of the frames handed over directly reached the message handler.
  EXPECT_EQ(mSeen.mMsgs.size(), 1u);
}

TEST_F(SldcClient, LargestInSipMsgIsDeliveredAndMalformedOnesDropped) {
  startInService(1);
  Link* lp = mFake.link(0);
  ASSERT_NE(lp, nullptr);
  std::string text(SLD_MAX_SIP_MSG_LEN, 'a');
  std::string big = mFake.head(sldMsgTypeInSIPMsg, inBody(text));
  // 24 head + 256 fixed part + 131072 text is the largest InSIPMsg the client must deliver.
  ASSERT_EQ(big.size(), 24u + 256u + 131072u);
  ASSERT_TRUE(FakeSld::send(*lp, big));
  ASSERT_TRUE(run([&] { return mSeen.mMsgs.size() == 1; }));
  EXPECT_EQ(mSeen.mMsgs[0].size(), big.size());

  // Body below the fixed part, and a text length beyond the body.
  ASSERT_TRUE(FakeSld::send(*lp, mFake.head(sldMsgTypeInSIPMsg, std::string(100, '\0'))));
  std::string lying = inBody("REGISTER");
  xui32 len = 9;
  // The length field is set to 9, one more than the 8 letters of "REGISTER", so the text is
  // claimed to run past the body.
  memcpy(&lying[offsetof(SldInSIPMsg, mSIPMsgLen)], &len, sizeof(len));
  ASSERT_TRUE(FakeSld::send(*lp, mFake.head(sldMsgTypeInSIPMsg, lying)));
  ASSERT_TRUE(FakeSld::send(*lp, mFake.head(sldMsgTypeInSIPMsg, inBody("OPTIONS"))));
  // Only the big message and OPTIONS arrive; the two malformed messages in between are dropped
  // without blocking what follows.
  ASSERT_TRUE(run([&] { return mSeen.mMsgs.size() == 2; }));
  EXPECT_EQ(mLog.count("bad InSIPMsg dropped"), 2);
  // A dropped message does not close the LP link: it stays connected on its first accepted
  // connection.
  EXPECT_EQ(mClient->mLpConnected[0], uTrue);
  EXPECT_EQ(mFake.accepted(0), 1);
}

TEST_F(SldcClient, HubLossGivesOneOutOfServiceAndPrcInfoResTheNextInService) {
  startInService(2);
  // With PrcInfo unanswered, the reconnected hub leaves the client out of service.
  mFake.mAnswerPrcInfo = false;
  mFake.drop(-1);
  // One OutOfService event follows the hub loss, and the hub is accepted a second time on
  // reconnect.
  ASSERT_TRUE(run([&] { return mSeen.mEvents.size() == 2 && mFake.accepted(-1) == 2; }));
  EXPECT_EQ(mSeen.mEvents[1], sldcEventTypeOutOfService);
  EXPECT_EQ(mClient->mTmrId, 0u);
  // LP links stay up and usable; sends are refused until the answer.
  EXPECT_EQ(usable(), 2);
  EXPECT_EQ(mFake.accepted(0), 1);
  auto m = outMsg(sldTpProtUDP, 10);
  // The test waits for the hub to reconnect so the refusal comes from the service state alone.
  ASSERT_TRUE(run([&] { return mClient->mConnState == bkCTCPStateCONNECTED; }));
  EXPECT_EQ(sldcSend(mClient, m.get()), bkRtn_BADARG);
  // A PrcInfoRes from 3/1 (on an LP link): in service, later dest 3/1.
  mFake.mResSrc = {3, 1};
  // A PrcInfoRes counts even when it arrives on an LP link rather than the hub.
  ASSERT_TRUE(FakeSld::send(*mFake.link(1), mFake.head(sldMsgTypePrcInfoRes, std::string(76, '\0'))));
  ASSERT_TRUE(run([&] { return mSeen.mEvents.size() == 3; }));
  EXPECT_EQ(mSeen.mEvents[2], sldcEventTypeInService);
  // The client takes the responder's source 3/1 as its distributor address, and later sends are
  // addressed to it.
  EXPECT_EQ(mClient->mInfo.mSIPLD.mVCID, 3);
  EXPECT_EQ(mClient->mInfo.mSIPLD.mInstID, 1);
  ASSERT_EQ(sldcSend(mClient, m.get()), bkRtn_SUCCESS);
  ASSERT_TRUE(run([&] { return !mFake.frames(sldMsgTypeOutSIPMsg).empty(); }));
  EXPECT_EQ(mFake.frames(sldMsgTypeOutSIPMsg).back().mHead.mDest.mVC, 3);
  EXPECT_EQ(mFake.frames(sldMsgTypeOutSIPMsg).back().mHead.mDest.mInst, 1);
  // A second PrcInfoRes while in service gives no event.
  ASSERT_TRUE(FakeSld::send(*mFake.link(-1), mFake.head(sldMsgTypePrcInfoRes, std::string(76, '\0'))));
  settle(100);
  EXPECT_EQ(mSeen.mEvents.size(), 3u);
}

TEST_F(SldcClient, DisconnectOnRequestReconnectsTheHub) {
  startInService(1);
  EXPECT_EQ(sldcDisconnect(mClient), bkRtn_SUCCESS);
  // The state drops to out of service at once, inside the call, before any event is delivered.
  EXPECT_EQ(mClient->mFSState, sldcEventTypeOutOfService);
  ASSERT_TRUE(run([&] { return mSeen.mEvents.size() == 3; }));
  EXPECT_EQ(mSeen.mEvents[1], sldcEventTypeOutOfService);
  EXPECT_EQ(mSeen.mEvents[2], sldcEventTypeInService);
  // The hub is reconnected, and because the fake answers PrcInfo, InService follows the
  // OutOfService event.
  EXPECT_EQ(mFake.accepted(-1), 2);
}

TEST_F(SldcClient, LostLpLinkIsRequestedAgainWithoutTouchingTheHub) {
  startInService(2);
  mFake.drop(1);
  // The slot let go of the ended connection and holds a new one.
  ASSERT_TRUE(run([&] { return mFake.accepted(1) == 2 && usable() == 2; }));
  // Losing an LP link raises no service event.
  EXPECT_EQ(mSeen.mEvents.size(), 1u);
  // The refilled slot holds a connection distinct from the hub's.
  EXPECT_NE(mClient->mLpConn[1], mClient->mConn);
  EXPECT_EQ(mClient->mConnState, bkCTCPStateCONNECTED);
  // Losing the hub now must not touch the LP slots.
  mFake.drop(-1);
  ASSERT_TRUE(run([&] { return mFake.accepted(-1) == 2 && mSeen.mEvents.size() == 3; }));
  // The hub reconnect leaves LP slot 0 at its first accept and slot 1 at its second accept.
  EXPECT_EQ(mFake.accepted(0), 1);
  EXPECT_EQ(mFake.accepted(1), 2);
}

}  // namespace
}  // namespace sldctest
