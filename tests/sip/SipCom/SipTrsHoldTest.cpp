// Holding: outside relay mode a request sent on a
// TCP transport that is still connecting is held, with the hold timer
// running; the transport's connect sends it, once, from the kept text, and
// its answer finds the transaction (two mends below).
#include <gtest/gtest.h>

#include <cstring>

#include "BkCTCPTestUtil.h"
#include "SipTrsTestUtil.h"

namespace {

TEST(TrsHold, HeldUntilConnectedThenSentOnce) {
  SipHarnessStackOpt opt;
  opt.mRelay = uFalse;
  opt.mTpHooks = false;  // the transaction layer takes the transport events
  SipHarnessStack stack(opt);
  SipEntity* e = stack.mEntity;
  SipHarnessTrsBaseline base(e);
  BkWorld* w = sipHarnessWorld();
  bkt::Fd server = bkt::rawListen();
  ASSERT_TRUE(server.ok());
  SipTpInfo to;
  memset(&to, 0, sizeof(to));
  to.mProtocol = sipProtocol_tcp;
  // The local host without port: the connect gives the transport its port.
  // The held text goes with the event's record (sending it
  // with the former one would no longer find the transport).
  to.mLocalAddr.mHost.mType = sipHostType_IPv4;
  strcpy(to.mLocalAddr.mHost.mValue, "127.0.0.1");
  to.mRemoteAddr.mHost.mType = sipHostType_IPv4;
  strcpy(to.mRemoteAddr.mHost.mValue, "127.0.0.1");
  to.mRemoteAddr.mPort = bkt::portOf(server.fd);
  SipTrsId id = 0;
  ASSERT_EQ(sipCreateTrs(e, to, nullptr, &id, sipUserType_App), sipRtn_OK);
  SipTrs* t = e->mTrsEntity->mFindTrs(id);
  ASSERT_NE(t, nullptr);
  SipTrsTpData* data = e->mTrsEntity->mFindTpData(t->mTpId);
  ASSERT_NE(data, nullptr);
  ASSERT_NE(data->mTpState, sipTpStateConnect);  // the world has not run: still connecting
  SipMsgId msg = sipt::decode(sipt::stackRequest("OPTIONS"));
  ASSERT_EQ(sipTrsSend(e, id, msg, nullptr, nullptr, nullptr), sipRtn_OK);
  EXPECT_EQ(t->mIsHold, uTrue);
  EXPECT_NE(t->mTmrId[sipTrsTimerHoldMsg], 0u);
  EXPECT_EQ(t->mTrsState, sipTrsStateTrying);
  // A held message is saved, its key registered and the message
  // deleted as after a send (not kept with the caller, unkeyed).
  SipMsgType type = sipMsgType_Request;
  EXPECT_NE(sipMsgGetMsgType(msg, &type), sipRtn_OK);
  EXPECT_EQ(t->mMsgInfo.mMethod, sipMethod_OPTIONS);
  EXPECT_NE(t->mTrsPIDEntry, nullptr);
  EXPECT_TRUE(g_sipHarnessTraces.empty());  // nothing went yet
  bkt::Fd peer = bkt::rawAccept(server.fd);
  ASSERT_TRUE(peer.ok());
  std::string got;
  ASSERT_TRUE(bkt::runUntil(
      w,
      [&] {
        got += bkt::readSome(peer.fd, 5);
        return got.find("\r\n\r\n") != std::string::npos;
      },
      3000));
  EXPECT_EQ(got.compare(0, 8, "OPTIONS "), 0) << got;
  EXPECT_EQ(sipt::line(got, "Via").substr(0, 16), "Via: SIP/2.0/TCP");
  EXPECT_EQ(sipt::line(got, "Content-Length"), "Content-Length: 0");
  t = e->mTrsEntity->mFindTrs(id);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->mIsHold, uFalse);
  EXPECT_EQ(t->mTmrId[sipTrsTimerHoldMsg], 0u);
  ASSERT_EQ(g_sipHarnessTraces.size(), 1u);  // the connect's resend, as a retransmission
  EXPECT_EQ(g_sipHarnessTraces[0].mIsRetrans, uTrue);
  // Sent once: nothing more comes while the world runs on.
  std::string more;
  bkt::runUntil(
      w,
      [&] {
        more += bkt::readSome(peer.fd, 5);
        return false;
      },
      300);
  EXPECT_EQ(more, "");
  // The answer finds the transaction by the key registered at the hold.
  // (Outside relay mode the stack does not read TCP streams:
  // the answer enters where the transport would hand it over.)
  std::string ok = sipt::answer(got, "200 OK");
  SipMsgId rsp = sipt::decode(ok);
  SipTrsEntity::mTpRecvFn(e, rsp, t->mTpInfo, &ok[0], static_cast<xui32>(ok.size()));
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 1u);
  EXPECT_EQ(g_sipHarnessTrsReceived.back().mTrsId, id);
  EXPECT_EQ(g_sipHarnessTrsReceived.back().mText.compare(0, 14, "SIP/2.0 200 OK"), 0);
  // Non-INVITE Completed on TCP: an unforced deletion goes at once.
  EXPECT_EQ(sipTermTrs(e, id, uFalse), sipRtn_OK);
  EXPECT_EQ(e->mTrsEntity->mFindTrs(id), nullptr);
}

}  // namespace
