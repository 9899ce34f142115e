// The IPC link against the server stand-in in IPC mode, a real process
// with a real segment and real semaphore sets under keys of this test.
// Every wait is watched (IpcFixture); the processes are ordered through
// the semaphores themselves, the server's output and pipes.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../Cmb/CmTestEnv.h"
#include "CmnIpcTestUtil.h"
#include "cmbError.h"

namespace {

constexpr acp_uint32_t sLast = CMP_HEADER_LAST_BLOCK;

// Receives one block and compares it with aPayload and aSequence.
void sExpectBlock(IpcLink* aLink, cmbBlock** aBlock, const std::vector<acp_uint8_t>& aPayload,
                  acp_uint32_t aSequence) {
  cmpHeader sHeader;
  ASSERT_EQ(ACI_SUCCESS, aLink->recv(aBlock, &sHeader)) << aciGetErrorMgr()->LastErrorMsg;
  EXPECT_EQ(aSequence, sHeader.mSequenceNo);
  ASSERT_EQ(aPayload.size(), sHeader.mPayloadLength);
  EXPECT_EQ(16 + aPayload.size(), (*aBlock)->mDataSize);
  EXPECT_EQ(16, (*aBlock)->mCursor);
  EXPECT_EQ(0, memcmp((*aBlock)->mData + 16, aPayload.data(), aPayload.size()));
}

// One final block of aSize bytes out and its echo back.
void sEchoOne(IpcLink* aLink, size_t aSize, int aSeed) {
  cmbBlock* x = aLink->block();
  IpcLink::fill(x, sPayload(aSize, aSeed), sLast);
  EXPECT_EQ(ACI_SUCCESS, aLink->send(x)) << aciGetErrorMgr()->LastErrorMsg;
  sExpectBlock(aLink, &x, sPayload(aSize, aSeed), sLast);
  aLink->freeBlock(x);
}

TEST_F(IpcFixture, MultiBlockMessagesBothWays) {
  IpcServer* s = server(2, 3);
  IpcLink l;
  ASSERT_EQ(ACI_SUCCESS, l.open(*s));
  // The client holds 1, 2 and 5; the server's first post on 3 is taken.
  for (int sNum : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(0, s->value(sNum)) << "semaphore " << sNum;
  EXPECT_EQ(-1, l.ipc()->mDesc.mSock.mHandle);
  acp_bool_t sClosed = ACP_TRUE;
  EXPECT_EQ(ACI_SUCCESS, l.check(&sClosed));
  EXPECT_EQ(ACP_FALSE, sClosed);
  for (acp_uint32_t sKey : {0U, 1U, 10U}) {
    char sInfo[8] = {};
    ASSERT_EQ(ACI_SUCCESS, l.peer()->mPeerOp->mGetInfo(l.peer(), sInfo, sizeof(sInfo), sKey));
    EXPECT_STREQ("IPC", sInfo);
  }
  char sInfo[8];
  EXPECT_EQ(ACI_FAILURE, l.peer()->mPeerOp->mGetInfo(l.peer(), sInfo, sizeof(sInfo), 2));
  EXPECT_EQ(0x71033033U, aciGetErrorCode());

  // Three blocks out: each block after a non-final one waits for the
  // server's token. The echo comes back as two full blocks and the rest.
  const std::vector<std::vector<acp_uint8_t>> sOut = {sPayload(32752, 1), sPayload(32752, 2), sPayload(1000, 3)};
  cmbBlock* b = l.block();
  for (acp_uint32_t i = 0; i < 3; i++) {
    IpcLink::fill(b, sOut[i], i | (i == 2 ? sLast : 0));
    ASSERT_EQ(ACI_SUCCESS, l.sendWaiting(b)) << aciGetErrorMgr()->LastErrorMsg;
    EXPECT_EQ(b->mDataSize, b->mCursor);
  }
  std::vector<acp_uint8_t> sAll;
  for (const auto& p : sOut) sAll.insert(sAll.end(), p.begin(), p.end());
  cmbBlock* r = l.block();
  sExpectBlock(&l, &r, std::vector<acp_uint8_t>(sAll.begin(), sAll.begin() + 32752), 0);
  sExpectBlock(&l, &r, std::vector<acp_uint8_t>(sAll.begin() + 32752, sAll.begin() + 65504), 1);
  sExpectBlock(&l, &r, std::vector<acp_uint8_t>(sAll.begin() + 65504, sAll.end()), 2 | sLast);
  ASSERT_EQ(ACI_SUCCESS, l.peer()->mPeerOp->mResComplete(l.peer()));
  // The final block took the last token; the client posted 5 twice and
  // the server took both.
  EXPECT_EQ(0, s->value(4));
  EXPECT_EQ(0, s->value(5));

  // Until the request is marked complete the token stays owed, also after
  // a final block; then the next request's first block goes at once.
  IpcLink::fill(b, sPayload(10, 4), 3 | sLast);
  EXPECT_EQ(ACI_FAILURE, l.send(b));
  EXPECT_EQ(0x73031031U, aciGetErrorCode());
  ASSERT_EQ(ACI_SUCCESS, l.peer()->mPeerOp->mReqComplete(l.peer()));
  ASSERT_EQ(ACI_SUCCESS, l.send(b)) << aciGetErrorMgr()->LastErrorMsg;
  sExpectBlock(&l, &r, sPayload(10, 4), 3 | sLast);
  l.freeBlock(b);
  l.freeBlock(r);

  // Shutdown gives semaphore 1 back; the server lets the channel go.
  ASSERT_EQ(ACI_SUCCESS, l.peer()->mPeerOp->mShutdown(l.peer(), CMN_DIRECTION_RDWR));
  EXPECT_TRUE(s->waitReleased(0));
}

TEST_F(IpcFixture, SameKeyHandshakesShareOneAttachment) {
  IpcServer* s = server(2);
  IpcLink a, b;
  ASSERT_EQ(ACI_SUCCESS, a.open(*s));
  EXPECT_EQ(2, s->attachments());
  void* sBuffer = gIpcShmBuffer;
  EXPECT_EQ(s->mKey, gIpcShmKey);
  ASSERT_EQ(ACI_SUCCESS, b.open(*s));
  EXPECT_EQ(2, s->attachments());
  EXPECT_EQ(sBuffer, gIpcShmBuffer);
  EXPECT_NE(a.ipc()->mDesc.mChannelID, b.ipc()->mDesc.mChannelID);
  for (IpcLink* l : {&a, &b}) sEchoOne(l, 64, 5);
  // The same link again, after close: a new channel, the same attachment.
  const acp_sint32_t sChannel = a.ipc()->mDesc.mChannelID;
  ASSERT_EQ(ACI_SUCCESS, a.mLink->mOp->mClose(a.mLink));
  EXPECT_TRUE(s->waitReleased(sChannel));
  ASSERT_EQ(ACI_SUCCESS, a.open(*s));
  EXPECT_EQ(2, s->attachments());
  a.free();
  b.free();
  // The segment stays attached for later links of the process.
  EXPECT_EQ(2, s->attachments());
  EXPECT_EQ(sBuffer, gIpcShmBuffer);
}

TEST_F(IpcFixture, AnotherSegmentLeavesLiveLinksTheirs) {
  IpcServer* s1 = server();
  IpcServer* s2 = server();
  IpcLink a, b;
  ASSERT_EQ(ACI_SUCCESS, a.open(*s1));
  ASSERT_EQ(ACI_SUCCESS, b.open(*s2));
  EXPECT_EQ(s2->mKey, gIpcShmKey);
  // The process moved to the second segment; the first link keeps its own.
  EXPECT_EQ(2, s1->attachments());
  EXPECT_EQ(2, s2->attachments());
  for (IpcLink* l : {&a, &b}) sEchoOne(l, 300, 6);
  a.free();
  EXPECT_EQ(1, s1->attachments());  // nobody uses it any more
  b.free();
  EXPECT_EQ(2, s2->attachments());  // the current segment stays
}

TEST_F(IpcFixture, RestartedServerWithTheSameKeyGetsItsNewSegment) {
  IpcServer* s1 = server();
  const key_t sKey = s1->mKey;
  IpcLink a;
  ASSERT_EQ(ACI_SUCCESS, a.open(*s1));
  s1->stop();  // the segment goes; this process still holds the old one
  IpcServer* s2 = server(1, 1, "", sKey);
  IpcLink b;
  ASSERT_EQ(ACI_SUCCESS, b.open(*s2));
  EXPECT_EQ(2, s2->attachments());
  sEchoOne(&b, 40, 7);
}

TEST_F(IpcFixture, WithheldTokenThenWaitAndResend) {
  IpcServer* s = server(1, 2, "withhold");
  IpcLink l;
  ASSERT_EQ(ACI_SUCCESS, l.open(*s));
  cmbBlock* b = l.block();
  IpcLink::fill(b, sPayload(100, 8), 0);
  ASSERT_EQ(ACI_SUCCESS, l.send(b));
  IpcLink::fill(b, sPayload(200, 9), 1 | sLast);
  std::vector<acp_uint8_t> sBefore(b->mData, b->mData + b->mDataSize);
  EXPECT_EQ(ACI_FAILURE, l.send(b));
  EXPECT_EQ(0x73031031U, aciGetErrorCode());
  // Nothing moved: the block as it was, nothing new for the server.
  EXPECT_EQ(b->mDataSize, b->mCursor);
  EXPECT_EQ(sBefore, std::vector<acp_uint8_t>(b->mData, b->mData + b->mDataSize));
  EXPECT_NE(nullptr, l.ipc()->mDesc.mPrevWriteBuffer);
  EXPECT_LE(s->value(2), 1);  // at most block 1, if not yet taken
  s->resume();
  ASSERT_EQ(ACI_SUCCESS, cmnDispatcherWaitLink(l.mLink, CMN_DIRECTION_WR, ACP_TIME_INFINITE));
  EXPECT_EQ(1, s->value(4));  // the wait leaves the token for the send
  ASSERT_EQ(ACI_SUCCESS, l.send(b)) << aciGetErrorMgr()->LastErrorMsg;
  EXPECT_EQ(0, s->value(4));
  std::vector<acp_uint8_t> sEcho = sPayload(100, 8);
  const std::vector<acp_uint8_t> sSecond = sPayload(200, 9);
  sEcho.insert(sEcho.end(), sSecond.begin(), sSecond.end());
  sExpectBlock(&l, &b, sEcho, sLast);
  l.freeBlock(b);
  // A timed write wait only pauses.
  EXPECT_EQ(ACI_SUCCESS, cmnDispatcherWaitLink(l.mLink, CMN_DIRECTION_WR, 5));
  EXPECT_EQ(ACI_SUCCESS, cmnDispatcherWaitLink(l.mLink, CMN_DIRECTION_RD, 5));
}

TEST_F(IpcFixture, KilledServerIsNoticed) {
  IpcServer* s = server(1, 4);
  IpcLink l;
  ASSERT_EQ(ACI_SUCCESS, l.open(*s));
  s->kill9();
  EXPECT_EQ(1, s->value(0));  // the kernel undid the server's hold
  acp_bool_t sClosed = ACP_FALSE;
  EXPECT_EQ(ACI_FAILURE, l.check(&sClosed));
  EXPECT_EQ(ACP_TRUE, sClosed);
  EXPECT_EQ(0x7101A01AU, aciGetErrorCode());
  EXPECT_EQ(1, s->value(0));
  cmbBlock* b = l.block();
  cmpHeader sHeader;
  EXPECT_EQ(ACI_FAILURE, l.recv(&b, &sHeader));
  EXPECT_EQ(0x7101A01AU, aciGetErrorCode());
  EXPECT_STREQ("Connection closed", aciGetErrorMgr()->LastErrorMsg);
  EXPECT_EQ(2, s->value(0));  // raised once more for every later waiter
  EXPECT_EQ(ACI_FAILURE, cmnLinkPeerWaitSendClientIPC(l.peer()));
  EXPECT_EQ(0x7101A01AU, aciGetErrorCode());
  l.freeBlock(b);
  // With the set gone as well (as the fixture removes it), the link still
  // closes and frees.
  s->removeKeys();
  EXPECT_EQ(ACI_SUCCESS, cmnLinkFree(l.mLink));
  l.mLink = nullptr;
}

TEST_F(IpcFixture, ReceiveWaitingWhenTheServerDiesEnds) {
  IpcServer* s = server(1, 2);
  IpcLink l;
  ASSERT_EQ(ACI_SUCCESS, l.open(*s));
  std::thread sKiller([s] {
    while (s->waiters(3) < 1) std::this_thread::yield();  // the client waits for a block
    s->kill9();
  });
  cmbBlock* b = l.block();
  cmpHeader sHeader;
  EXPECT_EQ(ACI_FAILURE, l.recv(&b, &sHeader));
  sKiller.join();
  EXPECT_EQ(0x7101A01AU, aciGetErrorCode());
  EXPECT_EQ(2, s->value(0));
  l.freeBlock(b);
}

TEST_F(IpcFixture, NoFreeChannel) {
  // The server says so, or its only channel is taken.
  IpcServer* s = server(1, 1, "nochannel");
  IpcLink l;
  ASSERT_EQ(ACI_SUCCESS, l.connect(*s));
  const key_t sKey = gIpcShmKey;
  EXPECT_EQ(ACI_FAILURE, l.peer()->mPeerOp->mHandshake(l.peer()));
  EXPECT_EQ(0x7108B04FU, aciGetErrorCode());
  EXPECT_STREQ("No more IPC channels (MAX=0, USED=0, BUFSIZE=32768)", aciGetErrorMgr()->LastErrorMsg);
  EXPECT_EQ(1, s->attachments());
  EXPECT_EQ(sKey, gIpcShmKey);
  EXPECT_EQ(0, s->value(0));  // still held by the server

  IpcServer* t = server(1);
  IpcLink a, b;
  ASSERT_EQ(ACI_SUCCESS, a.open(*t));
  ASSERT_EQ(ACI_SUCCESS, b.connect(*t));
  EXPECT_EQ(ACI_FAILURE, b.peer()->mPeerOp->mHandshake(b.peer()));
  EXPECT_EQ(0x7108B04FU, aciGetErrorCode());
  // Closing a link that never got a channel only closes its socket.
  ASSERT_EQ(ACI_SUCCESS, b.mLink->mOp->mClose(b.mLink));
  EXPECT_EQ(-1, b.ipc()->mDesc.mSock.mHandle);
  EXPECT_EQ(0, t->value(1));  // still the first link's
}

TEST_F(IpcFixture, ChannelTakenBackByTheServer) {
  IpcServer* s = server(1, 3, "ticket");
  IpcLink l;
  ASSERT_EQ(ACI_SUCCESS, l.open(*s));
  cmbBlock* b = l.block();
  IpcLink::fill(b, sPayload(20, 10), sLast);
  EXPECT_EQ(ACI_FAILURE, l.send(b));
  EXPECT_EQ(0x7101A01AU, aciGetErrorCode());
  cmpHeader sHeader;
  EXPECT_EQ(ACI_FAILURE, l.recv(&b, &sHeader));
  EXPECT_EQ(0x7101A01AU, aciGetErrorCode());
  // Shutdown and close post nothing on a channel that is not the link's.
  ASSERT_EQ(ACI_SUCCESS, l.peer()->mPeerOp->mShutdown(l.peer(), CMN_DIRECTION_RDWR));
  ASSERT_EQ(ACI_SUCCESS, l.mLink->mOp->mClose(l.mLink));
  for (int sNum : {1, 2, 5}) EXPECT_EQ(0, s->value(sNum)) << "semaphore " << sNum;
  l.freeBlock(b);
}

TEST_F(IpcFixture, SetRemovedDuringWaitSend) {
  IpcServer* s = server(1, 1, "rmid");
  IpcLink l;
  ASSERT_EQ(ACI_SUCCESS, l.open(*s));
  cmbBlock* b = l.block();
  IpcLink::fill(b, sPayload(30, 11), 0);
  ASSERT_EQ(ACI_SUCCESS, l.send(b));
  IpcLink::fill(b, sPayload(30, 12), 1 | sLast);
  EXPECT_EQ(ACI_FAILURE, l.send(b));
  EXPECT_EQ(0x73031031U, aciGetErrorCode());
  // The server removes the set once the client waits for the token.
  EXPECT_EQ(ACI_FAILURE, cmnDispatcherWaitLink(l.mLink, CMN_DIRECTION_WR, ACP_TIME_INFINITE));
  EXPECT_EQ(0x7101A01AU, aciGetErrorCode());
  acp_bool_t sClosed = ACP_FALSE;
  EXPECT_EQ(ACI_FAILURE, l.check(&sClosed));
  EXPECT_EQ(ACP_TRUE, sClosed);
  l.freeBlock(b);
}

TEST_F(IpcFixture, ServerThatEndedIsClosed) {
  IpcServer* s = server();
  IpcLink l;
  ASSERT_EQ(ACI_SUCCESS, l.open(*s));
  s->stop();  // a normal end removes the sets
  acp_bool_t sClosed = ACP_FALSE;
  EXPECT_EQ(ACI_FAILURE, l.check(&sClosed));
  EXPECT_EQ(ACP_TRUE, sClosed);
  EXPECT_EQ(0x7101A01AU, aciGetErrorCode());
}

TEST_F(IpcFixture, RepliesThatCannotBeTrustedAreRefused) {
  // Each would lead outside the segment or to a wait for ever.
  for (const char* sFault : {"hostile=channel", "hostile=count", "hostile=small", "hostile=undo0",
                             "hostile=undobig"}) {
    SCOPED_TRACE(sFault);
    IpcServer* s = server(2, 5, sFault);
    const cmbShmInfo sInfo = gIpcShmInfo;
    const key_t sKey = gIpcShmKey;
    IpcLink l;
    ASSERT_EQ(ACI_SUCCESS, l.connect(*s));
    EXPECT_EQ(ACI_FAILURE, l.peer()->mPeerOp->mHandshake(l.peer()));
    EXPECT_EQ(ACP_FALSE, l.ipc()->mDesc.mHandshakeFlag);
    EXPECT_EQ(1, s->attachments());
    EXPECT_EQ(sKey, gIpcShmKey);
    EXPECT_EQ(sInfo.mChannelCount, gIpcShmInfo.mChannelCount);
    EXPECT_EQ(sInfo.mUndoCount, gIpcShmInfo.mUndoCount);
    // Nothing taken from the channel's semaphores.
    EXPECT_EQ(1, s->value(1));
    EXPECT_EQ(5, s->value(2));
    EXPECT_EQ(5, s->value(5));
    ASSERT_EQ(ACI_SUCCESS, l.mLink->mOp->mClose(l.mLink));
    EXPECT_TRUE(s->waitReleased(0));
  }
}

TEST_F(IpcFixture, DeadClientsChannelGoesBackToTheServer) {
  IpcServer* s = server(1, 2);
  int sPipe[2];
  ASSERT_EQ(0, pipe(sPipe));
  const pid_t sChild = fork();
  if (sChild == 0) {
    // Takes the only channel and dies without closing.
    IpcLink l;
    const char sDone = l.open(*s) == ACI_SUCCESS ? 'y' : 'n';
    (void)!write(sPipe[1], &sDone, 1);
    _exit(0);
  }
  close(sPipe[1]);
  char sDone = 0;
  ASSERT_EQ(1, read(sPipe[0], &sDone, 1));
  close(sPipe[0]);
  waitpid(sChild, nullptr, 0);
  ASSERT_EQ('y', sDone);
  // The kernel gave back what the child held, which the server saw.
  EXPECT_TRUE(s->waitReleased(0));
  IpcLink l;
  ASSERT_EQ(ACI_SUCCESS, l.open(*s));
}

TEST_F(IpcFixture, ConnectAndExchangeThroughTheProtocolLayer) {
  IpcServer* s = server(2, 2);
  ClientContext sClient;
  ASSERT_TRUE(sClient.open(CMN_LINK_IMPL_IPC));
  cmnLinkConnectArg sArg = {};
  sArg.mTarget = s->mIpcPath.c_str();
  ASSERT_EQ(ACI_SUCCESS, cmiConnect(&sClient.mCtx, &sArg, 5000000, 13)) << aciGetErrorMgr()->LastErrorMsg;
  EXPECT_EQ(1u, sClient.mLink->mHeaderKind);
  for (size_t sSize : {100000U, 20U, 70000U}) {
    SCOPED_TRACE(sSize);
    const std::vector<acp_uint8_t> sData = sPayload(sSize, static_cast<int>(sSize % 50));
    ASSERT_EQ(ACI_SUCCESS, cmiSplitWrite(&sClient.mCtx, sData.size(), sData.data()));
    ASSERT_EQ(ACI_SUCCESS, cmiSend(&sClient.mCtx, ACP_TRUE)) << aciGetErrorMgr()->LastErrorMsg;
    ASSERT_EQ(ACI_SUCCESS, cmiRecvNext(&sClient.mCtx, 5000000));
    std::vector<acp_uint8_t> sBack(sData.size());
    ASSERT_EQ(ACI_SUCCESS, cmiSplitRead(&sClient.mCtx, sBack.size(), sBack.data(), 5000000));
    EXPECT_TRUE(sBack == sData);
  }
  const acp_sint32_t sChannel = reinterpret_cast<cmnLinkPeerIPC*>(sClient.mLink)->mDesc.mChannelID;
  sClient.close();
  EXPECT_TRUE(s->waitReleased(sChannel));
}

}  // namespace
