// Transports on real sockets (the stack outside relay mode): datagrams from
// and to raw peers on 127.0.0.1, the TCP engine's events turned into
// transport states, and the idle termination driven tick by tick.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "SipApi.h"
#include "SipHarness.h"
#include "SipMsgApi.h"
#include "SipTpEntity.h"
#include "SipTpTestMsg.h"

namespace {

SipAddress sLoop(xui16 port) {
  SipAddress a;
  memset(&a, 0, sizeof(a));
  a.mHost.mType = sipHostType_IPv4;
  strcpy(a.mHost.mValue, "127.0.0.1");
  a.mPort = port;
  return a;
}

SipTpInfo sInfo(SipProtocol p, SipAddress local, SipAddress remote) {
  SipTpInfo t;
  memset(&t, 0, sizeof(t));
  t.mProtocol = p;
  t.mLocalAddr = local;
  t.mRemoteAddr = remote;
  return t;
}

// A raw UDP socket on 127.0.0.1 (port 0: any).
bkt::Fd sRawUdp(xui16 port = 0) {
  bkt::Fd s(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_storage ss;
  socklen_t len;
  bkt::fillLoopback(AF_INET, port, &ss, &len);
  if (bind(s.fd, reinterpret_cast<sockaddr*>(&ss), len) != 0) return bkt::Fd();
  return s;
}

// A port of the loopback for a socket of the stack: one of the test ports
// this process holds (bkt::freePort), not one the kernel just handed out and
// may hand to the next socket of any process.
xui16 sFreeUdpPort() { return bkt::freePort(); }

std::string sRecvDatagram(int fd, int waitMs = 2000) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, waitMs) <= 0) return "";
  char buf[65536];
  ssize_t n = recv(fd, buf, sizeof(buf), 0);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

size_t sEvents(SipTpId id, SipTpState state) {
  size_t n = 0;
  for (const SipHarnessTpEvent& ev : g_sipHarnessTpEvents) n += ev.mTpId == id && ev.mState == state;
  return n;
}

SipViaValue g_via;
void sReadVia(const SipHarnessRecv& r) {
  memset(&g_via, 0, sizeof(g_via));
  EXPECT_EQ(sipMsgGetValue(r.mMsgId, sipMsgPDU_Via, &g_via, sizeof(g_via), 0), sipRtn_OK);
}

TEST(SipTpSock, UdpDatagramsBothWays) {
  SipHarnessStack stack(uFalse);
  SipEntity* e = stack.mEntity;
  BkWorld* w = sipHarnessWorld();
  SipHarnessHoldBaseline base;
  xui16 port = sFreeUdpPort();
  SipTpId id = 0;
  ASSERT_EQ(sipMakeTp(e, sInfo(sipProtocol_udp, sLoop(port), sLoop(0)), &id, uFalse), sipRtn_OK);
  // Listening: the endpoint's event, then the new record's own notice.
  EXPECT_EQ(sEvents(id, sipTpStateConnect), 2u);

  bkt::Fd peer = sRawUdp();
  xui16 peerPort = bkt::portOf(peer.fd);
  std::string reg = sipTestRequest("REGISTER");
  sockaddr_storage to;
  socklen_t toLen;
  bkt::fillLoopback(AF_INET, port, &to, &toLen);
  g_sipHarnessOnRecv = sReadVia;
  ASSERT_EQ(sendto(peer.fd, reg.data(), reg.size(), 0, reinterpret_cast<sockaddr*>(&to), toLen),
            static_cast<ssize_t>(reg.size()));
  ASSERT_TRUE(bkt::runUntil(w, [] { return !g_sipHarnessReceived.empty(); }, 3000));
  const SipHarnessRecv& r = g_sipHarnessReceived[0];
  EXPECT_EQ(r.mText, reg);
  EXPECT_EQ(r.mTpInfo.mProtocol, sipProtocol_udp);
  EXPECT_EQ(r.mTpInfo.mLocalAddr.mPort, port);
  EXPECT_EQ(r.mTpInfo.mRemoteAddr.mHost.mType, sipHostType_IPv4);
  EXPECT_STREQ(r.mTpInfo.mRemoteAddr.mHost.mValue, "127.0.0.1");
  EXPECT_EQ(r.mTpInfo.mRemoteAddr.mPort, peerPort);
  EXPECT_STREQ(g_via.mReceived, "127.0.0.1");
  EXPECT_EQ(e->mTpEntity->mFindTp(id)->mIsUsedTp, uTrue);

  // A send for the endpoint's local address reaches the peer.
  std::string answer = "SIP/2.0 200 OK\r\n\r\n";
  ASSERT_EQ(sipTpSend(e, sInfo(sipProtocol_udp, sLoop(port), sLoop(peerPort)), &answer[0],
                      static_cast<xui32>(answer.size()), nullptr),
            sipRtn_OK);
  EXPECT_EQ(sRecvDatagram(peer.fd), answer);
  // So does one named by transport id and remote address.
  ASSERT_EQ(sipTpSend(e, id, sLoop(peerPort), &answer[0], static_cast<xui32>(answer.size())), sipRtn_OK);
  EXPECT_EQ(sRecvDatagram(peer.fd), answer);
  // No record for another local address: nothing is created.
  EXPECT_EQ(sipTpSend(e, sInfo(sipProtocol_udp, sLoop(port + 1), sLoop(peerPort)), &answer[0],
                      static_cast<xui32>(answer.size()), nullptr),
            sipRtn_NotAlloc);

  sipHarnessResetRecorders();
  ASSERT_EQ(sipTermTp(e, id), sipRtn_OK);
  EXPECT_EQ(sEvents(id, sipTpStateClose), 1u);
  // The endpoint is gone: the port can be bound again.
  EXPECT_TRUE(sRawUdp(port).ok());
}

TEST(SipTpSock, TcpListenerAcceptsAndReportsTheEnd) {
  SipHarnessStack stack(uFalse);
  SipEntity* e = stack.mEntity;
  BkWorld* w = sipHarnessWorld();
  SipHarnessHoldBaseline base;
  xui16 port = bkt::freePort();
  SipServerInfo srv;
  memset(&srv, 0, sizeof(srv));
  srv.mProtocol = sipProtocol_tcp;
  srv.mAddr = sLoop(port);
  srv.mClusterId = 5;
  int mark = 0;
  SipTpId lid = 0;
  ASSERT_EQ(sipOpenServer(e, srv, &mark, &lid), sipRtn_OK);
  EXPECT_EQ(sEvents(lid, sipTpStateListen), 1u);
  SipTpId again = 0;
  EXPECT_EQ(sipOpenServer(e, srv, &mark, &again), sipRtn_Already);

  bkt::Fd client = bkt::rawConnect(AF_INET, port);
  ASSERT_TRUE(client.ok());
  xui16 clientPort = bkt::portOf(client.fd);
  ASSERT_TRUE(bkt::runUntil(w, [] { return g_sipHarnessTpEvents.size() >= 2; }, 3000));
  const SipHarnessTpEvent& up = g_sipHarnessTpEvents[1];
  SipTpId aid = up.mTpId;
  EXPECT_NE(aid, lid);
  EXPECT_EQ(up.mState, sipTpStateConnect);
  EXPECT_EQ(up.mTpInfo.mProtocol, sipProtocol_tcp);
  EXPECT_EQ(up.mTpInfo.mLocalAddr.mPort, port);
  EXPECT_STREQ(up.mTpInfo.mRemoteAddr.mHost.mValue, "127.0.0.1");
  EXPECT_EQ(up.mTpInfo.mRemoteAddr.mPort, clientPort);
  EXPECT_EQ(up.mTpInfo.mClusterId, 5);
  // Outside relay mode a TCP stream is not read as SIP.
  ASSERT_TRUE(bkt::writeAll(client.fd, sipTestRequest("OPTIONS")));
  bkt::runFor(w, 60);
  EXPECT_TRUE(g_sipHarnessReceived.empty());
  // The peer's close ends the accepted record, once.
  client.reset();
  ASSERT_TRUE(bkt::runUntil(w, [&] { return sEvents(aid, sipTpStateClose) > 0; }, 3000));
  bkt::runFor(w, 30);
  EXPECT_EQ(sEvents(aid, sipTpStateClose), 1u);
  EXPECT_EQ(e->mTpEntity->mFindTp(aid), nullptr);
  ASSERT_EQ(sipTermTp(e, lid), sipRtn_OK);
  EXPECT_EQ(sEvents(lid, sipTpStateClose), 1u);
}

// Events straight from the engine's callback, on real accepted
// connections: an end is reported once, Overflow never, and a deleted
// record's connection no longer reaches the slot's next owner.
TEST(SipTpSock, TcpEventEdges) {
  SipHarnessStack stack(uFalse);
  SipEntity* e = stack.mEntity;
  SipTpEntity* te = e->mTpEntity;
  BkWorld* w = sipHarnessWorld();
  xui16 port = bkt::freePort();
  SipServerInfo srv;
  memset(&srv, 0, sizeof(srv));
  srv.mProtocol = sipProtocol_tcp;
  srv.mAddr = sLoop(port);
  SipTpId lid = 0;
  ASSERT_EQ(sipOpenServer(e, srv, nullptr, &lid), sipRtn_OK);
  auto accept = [&](bkt::Fd& client) -> SipTp* {
    size_t before = g_sipHarnessTpEvents.size();
    client = bkt::rawConnect(AF_INET, port);
    EXPECT_TRUE(bkt::runUntil(w, [&] { return g_sipHarnessTpEvents.size() > before; }, 3000));
    return te->mFindTp(g_sipHarnessTpEvents.back().mTpId);
  };
  bkt::Fd c1, c2;
  SipTp* r1 = accept(c1);
  ASSERT_NE(r1, nullptr);
  SipTpId id1 = r1->mUid;
  BkCTCPConn* conn1 = r1->u.mTCPConn;
  ASSERT_NE(conn1, nullptr);
  sipHarnessResetRecorders();

  sipCTCPHandleEventFn(te->mBkCTCPEntity, conn1, bkCTCPStateOVERFLOW);
  EXPECT_EQ(r1->mTpState, sipTpStateOverflow);
  EXPECT_TRUE(g_sipHarnessTpEvents.empty());
  sipCTCPHandleEventFn(te->mBkCTCPEntity, conn1, bkCTCPStateFDMAX);
  sipCTCPHandleEventFn(te->mBkCTCPEntity, conn1, bkCTCPStateFDMAX);
  EXPECT_EQ(sEvents(id1, sipTpStateFdMax), 1u);
  sipCTCPHandleEventFn(te->mBkCTCPEntity, conn1, bkCTCPStateRSVD);
  EXPECT_EQ(g_sipHarnessTpEvents.size(), 1u);
  sipCTCPHandleEventFn(te->mBkCTCPEntity, conn1, bkCTCPStateABORT);
  EXPECT_EQ(sEvents(id1, sipTpStateAbort), 1u);
  EXPECT_EQ(te->mFindTp(id1), nullptr);
  sipCTCPHandleEventFn(te->mBkCTCPEntity, conn1, bkCTCPStateCANCEL);
  sipCTCPHandleEventFn(te->mBkCTCPEntity, conn1, bkCTCPStateCLOSE);
  EXPECT_EQ(g_sipHarnessTpEvents.size(), 2u);

  // The freed slot goes to the next connection; the old connection's events
  // do not reach it.
  SipTp* r2 = accept(c2);
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(r2->mUid, id1);
  sipHarnessResetRecorders();
  sipCTCPHandleEventFn(te->mBkCTCPEntity, conn1, bkCTCPStateCLOSE);
  EXPECT_TRUE(g_sipHarnessTpEvents.empty());
  EXPECT_EQ(r2->mTpState, sipTpStateConnect);
  c1.reset();
  bkt::runFor(w, 50);
  EXPECT_TRUE(g_sipHarnessTpEvents.empty());
  c2.reset();
  ASSERT_TRUE(bkt::runUntil(w, [&] { return sEvents(id1, sipTpStateClose) > 0; }, 3000));
  EXPECT_EQ(te->mFindTp(id1), nullptr);
}

// A TCP client transport: its connection comes up through the engine, it
// sends to the raw server, and the server's close ends it.
TEST(SipTpSock, TcpClientConnectsSendsAndEnds) {
  SipHarnessStack stack(uFalse);
  SipEntity* e = stack.mEntity;
  BkWorld* w = sipHarnessWorld();
  bkt::Fd server = bkt::rawListen();
  ASSERT_TRUE(server.ok());
  xui16 port = bkt::portOf(server.fd);
  SipTpInfo want = sInfo(sipProtocol_tcp, sLoop(0), sLoop(port));
  memset(&want.mLocalAddr, 0, sizeof(want.mLocalAddr));
  want.mClusterId = 3;
  SipTpId id = 0;
  ASSERT_EQ(sipMakeTp(e, want, &id, uFalse), sipRtn_OK);
  EXPECT_EQ(e->mTpEntity->mFindTp(id)->mTpState, sipTpStateInit);
  bkt::Fd peer;
  ASSERT_TRUE(bkt::runUntil(w, [&] { return sEvents(id, sipTpStateConnect) > 0; }, 3000));
  peer = bkt::rawAccept(server.fd);
  ASSERT_TRUE(peer.ok());
  SipTp* tp = e->mTpEntity->mFindTp(id);
  EXPECT_STREQ(tp->mTpInfo.mLocalAddr.mHost.mValue, "127.0.0.1");
  EXPECT_NE(tp->mTpInfo.mLocalAddr.mPort, 0);
  EXPECT_EQ(tp->mTpInfo.mRemoteAddr.mPort, port);
  EXPECT_EQ(tp->mTpInfo.mClusterId, 3);
  std::string text = sipTestRequest("OPTIONS");
  ASSERT_EQ(sipTpSend(e, want, &text[0], static_cast<xui32>(text.size()), nullptr), sipRtn_OK);
  EXPECT_EQ(bkt::readSome(peer.fd, 200), text);
  peer.reset();
  ASSERT_TRUE(bkt::runUntil(w, [&] { return sEvents(id, sipTpStateClose) > 0; }, 3000));
  EXPECT_EQ(e->mTpEntity->mFindTp(id), nullptr);
}

// Idle termination: a transport that receives nothing for a 32 s window is
// terminated the terminate-timer value after it, once.
TEST(SipTpSock, IdleTerminationOnce) {
  SipHarnessStack stack(uFalse);
  SipEntity* e = stack.mEntity;
  SipTpEntity* te = e->mTpEntity;
  ASSERT_EQ(sipTpSetTermTmrValue(e, 40000), sipRtn_OK);
  SipServerInfo srv;
  memset(&srv, 0, sizeof(srv));
  srv.mProtocol = sipProtocol_udp;
  srv.mAddr = sLoop(sFreeUdpPort());
  SipTpId id = 0;
  ASSERT_EQ(sipOpenServer(e, srv, nullptr, &id), sipRtn_OK);
  SipTp* tp = te->mFindTp(id);
  EXPECT_NE(tp->mGlobalTermTmrId, 0u);
  sipHarnessAdvanceMs(32100);  // first idle window: the terminate timer starts
  EXPECT_NE(tp->mTerminateTmrId, 0u);
  xui32 pending = tp->mTerminateTmrId;
  sipHarnessAdvanceMs(32000);  // second window meanwhile: no second timer
  EXPECT_EQ(tp->mTerminateTmrId, pending);
  EXPECT_EQ(sEvents(id, sipTpStateClose), 0u);
  sipHarnessAdvanceMs(8500);
  EXPECT_EQ(sEvents(id, sipTpStateClose), 1u);
  EXPECT_EQ(te->mFindTp(id), nullptr);
  sipHarnessAdvanceMs(70000);  // nothing of the deleted transport runs on
  EXPECT_EQ(sEvents(id, sipTpStateClose), 1u);
  // Traffic within a window keeps a transport.
  sipHarnessResetRecorders();
  ASSERT_EQ(sipTpSetTermTmrValue(e, 1000), sipRtn_OK);
  srv.mAddr = sLoop(sFreeUdpPort());
  ASSERT_EQ(sipOpenServer(e, srv, nullptr, &id), sipRtn_OK);
  tp = te->mFindTp(id);
  sipHarnessAdvanceMs(20000);
  tp->mIsUsedTp = uTrue;  // as a received datagram sets it
  sipHarnessAdvanceMs(13000);
  EXPECT_EQ(tp->mTerminateTmrId, 0u);
  sipHarnessAdvanceMs(32000);
  EXPECT_NE(tp->mTerminateTmrId, 0u);
  sipHarnessAdvanceMs(1100);
  EXPECT_EQ(sEvents(id, sipTpStateClose), 1u);
  EXPECT_EQ(te->mFindTp(id), nullptr);
}


// A datagram carries its whole message: Content-Length bounds the body, and
// a Content-Length beyond the octets after the header section means the
// message was cut, which is a decode failure (counted, offered to the
// decode-failure callback, never answered). Every row runs over a UDP
// endpoint of the stack and over the distributor's link (pushed as UDP);
// a stream's message is handed over by its framing whole, so its text is
// not bounded again.
std::string g_body;
void sReadBody(const SipHarnessRecv& r) {
  SipMsgBody b;
  ASSERT_EQ(sipMsgGetBody(r.mMsgId, &b), sipRtn_OK);
  g_body = b.mLength > 0 ? std::string(b.mValue, b.mLength) : std::string();
}

TEST(SipTpSock, DatagramBodyIsWhatContentLengthCounts) {
  const std::string body(135, 'v');
  const std::string trailing = "\r\n\r\nOPTIONS sip:x SIP/2.0\r\n";
  struct Row {
    const char* mName;
    std::string mText;
    bool mDelivered;
    std::string mBody;  // delivered: the message's body
  };
  auto req = [&](const std::string& length, const std::string& tail) {
    return sipTestRequest("MESSAGE", "Content-Type: text/plain\r\nContent-Length: " + length + "\r\n", body + tail);
  };
  std::string rsp = "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 198.51.100.1:5060;branch=z9hG4bKv01\r\n"
                    "To: <sip:bob@ims.example.net>;tag=a6\r\nFrom: <sip:alice@ims.example.net>;tag=19\r\n"
                    "Call-ID: a84b4c76e66710@192.0.2.7\r\nCSeq: 314159 MESSAGE\r\n";
  const std::vector<Row> rows = {
      {"equal", req("135", ""), true, body},
      {"one less", req("134", ""), true, body.substr(0, 134)},
      {"one more", req("136", ""), false, ""},
      {"far beyond", req("9999", ""), false, ""},
      {"trailing octets", req("135", trailing), true, body},
      {"zero with octets after", req("0", trailing), true, ""},
      {"compact form beyond", sipTestRequest("MESSAGE", "l: 200\r\n", body), false, ""},
      {"no Content-Length", sipTestRequest("MESSAGE", "", body + trailing, "sip:bob@ims.example.net", true), true,
       body + trailing},
      {"response one more", rsp + "Content-Length: 4\r\n\r\nabc", false, ""},
      {"response one less", rsp + "Content-Length: 2\r\n\r\nabc", true, "ab"},
  };
  for (bool link : {true, false}) {
    SipHarnessStack stack(link ? uTrue : uFalse);
    SipEntity* e = stack.mEntity;
    BkWorld* w = sipHarnessWorld();
    SipHarnessHoldBaseline base;
    SipTpId id = 0;
    xui16 port = 0;
    bkt::Fd peer;
    sockaddr_storage to;
    socklen_t toLen = 0;
    if (!link) {
      ASSERT_EQ(sipTpRegCbForDF(e, sipHarnessDecodeFailFn), sipRtn_OK);
      port = sFreeUdpPort();
      ASSERT_EQ(sipMakeTp(e, sInfo(sipProtocol_udp, sLoop(port), sLoop(0)), &id, uFalse), sipRtn_OK);
      peer = sRawUdp();
      bkt::fillLoopback(AF_INET, port, &to, &toLen);
    }
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(link ? "link: " : "socket: ") + row.mName);
      sipHarnessResetRecorders();
      g_sipHarnessOnRecv = sReadBody;
      g_body = "unread";
      const xui32 failedBefore = e->mStatValue.mGeneral.mDecodingFail;
      if (link) {
        EXPECT_EQ(sipHarnessPush(e, row.mText, SipHarnessLinkIn()), row.mDelivered ? sipRtn_OK : sipRtn_DecodeErr);
      } else {
        ASSERT_EQ(sendto(peer.fd, row.mText.data(), row.mText.size(), 0, reinterpret_cast<sockaddr*>(&to), toLen),
                  static_cast<ssize_t>(row.mText.size()));
        ASSERT_TRUE(bkt::runUntil(
            w, [] { return !g_sipHarnessReceived.empty() || !g_sipHarnessDecodeFailed.empty(); }, 3000));
      }
      ASSERT_EQ(g_sipHarnessReceived.size(), row.mDelivered ? 1u : 0u);
      EXPECT_EQ(g_sipHarnessDecodeFailed.size(), row.mDelivered ? 0u : 1u);
      EXPECT_EQ(e->mStatValue.mGeneral.mDecodingFail - failedBefore, row.mDelivered ? 0u : 1u);
      EXPECT_TRUE(g_sipHarnessRelayed.empty());  // nothing is answered
      if (row.mDelivered) {
        EXPECT_EQ(g_body, row.mBody);
        EXPECT_EQ(g_sipHarnessReceived[0].mText, row.mText);  // the text as it arrived
      } else {
        EXPECT_EQ(g_sipHarnessDecodeFailed[0].mText, row.mText);
      }
      base.mCheck(row.mName);
    }
    if (!link) {
      ASSERT_EQ(sipTermTp(e, id), sipRtn_OK);
    }
  }
  // A stream's framing waits for every octet Content-Length counts before
  // the distributor hands the message over: a pushed TCP text is taken as
  // it comes, never refused for its length.
  SipHarnessStack stack;
  SipHarnessHoldBaseline base;
  sipHarnessResetRecorders();
  g_sipHarnessOnRecv = sReadBody;
  SipHarnessLinkIn tcp;
  tcp.mProt = sldTpProtTCP;
  const std::string text = req("136", "");
  ASSERT_EQ(sipHarnessPush(stack.mEntity, text, tcp), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessReceived.size(), 1u);
  EXPECT_EQ(g_body, body);
}

}  // namespace
