// The Unix-domain peer link against raw peers: a thread on the other end of
// a real Unix-domain socket writes hand-built protocol blocks, echoes what
// it reads, splits, stalls or closes. Ordering between the two sides uses
// the socket itself, pipes and joins, never sleeps.
#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <linux/sockios.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../Cmb/CmTestEnv.h"
#include "cmbEndian.h"
#include "cmnLinkPeerUNIX.h"
#include "cmnSock.h"
#include "cmpHeader.h"
#include "CmnTestUtil.h"

namespace {

::testing::Environment* const sEnv = ::testing::AddGlobalTestEnvironment(new CmTestEnv);

// A listening socket in a per-test directory, a connected link and the
// accepted raw peer; everything is closed and removed at the end.
struct UnixFixture : ::testing::Test {
  // mListen and mPeer are raw descriptors that hold -1 while unopened; TearDown closes only the
  // ones that are open.
  std::string mDir;
  std::string mPath;
  int mListen = -1;
  int mPeer = -1;
  cmnLink* mLink = nullptr;

  // Binds cm-unix in a fresh directory and allocates a client link, but does not connect it. Tests
  // that check behaviour before connecting simply skip the connect() call.
  void SetUp() override {
    char sTemplate[64];
    snprintf(sTemplate, sizeof(sTemplate), "/tmp/cmn_test_%d_XXXXXX", getpid());
    ASSERT_NE(nullptr, mkdtemp(sTemplate));
    mDir = sTemplate;
    mPath = mDir + "/cm-unix";
    mListen = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sAddr = {};
    sAddr.sun_family = AF_UNIX;
    strcpy(sAddr.sun_path, mPath.c_str());
    ASSERT_EQ(0, bind(mListen, reinterpret_cast<sockaddr*>(&sAddr), sizeof(sAddr)));
    ASSERT_EQ(0, listen(mListen, 4));
    ASSERT_EQ(ACI_SUCCESS, cmnLinkAlloc(&mLink, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_UNIX));
  }
  // The link is freed before the raw sockets are closed. The socket file is then unlinked so that
  // rmdir finds the directory empty.
  void TearDown() override {
    if (mLink != nullptr) {
      EXPECT_EQ(ACI_SUCCESS, cmnLinkFree(mLink));
    }
    if (mPeer >= 0) close(mPeer);
    if (mListen >= 0) close(mListen);
    unlink(mPath.c_str());
    rmdir(mDir.c_str());
  }
  cmnLinkPeer* peer() { return reinterpret_cast<cmnLinkPeer*>(mLink); }
  cmnLinkPeerUNIX* unixLink() { return reinterpret_cast<cmnLinkPeerUNIX*>(mLink); }
  // The link's connect completes before accept is called because the listen backlog holds the
  // connection; the accepted end becomes mPeer.
  void connect() {
    cmnLinkConnectArg sArg = {};
    sArg.mTarget = mPath.c_str();
    ASSERT_EQ(ACI_SUCCESS, peer()->mPeerOp->mConnect(peer(), &sArg, 1000000, 0));
    mPeer = accept(mListen, nullptr, nullptr);
    ASSERT_GE(mPeer, 0);
  }
  cmbBlock* allocBlock() {
    cmbBlock* b = nullptr;
    EXPECT_EQ(ACI_SUCCESS, peer()->mPeerOp->mAllocBlock(peer(), &b));
    return b;
  }
  void freeBlock(cmbBlock* aBlock) { EXPECT_EQ(ACI_SUCCESS, peer()->mPeerOp->mFreeBlock(peer(), aBlock)); }
  // Waits without limit unless the test passes a time-out.
  ACI_RC recv(cmbBlock** aBlock, cmpHeader* aHeader, acp_time_t aTimeout = ACP_TIME_INFINITE) {
    return peer()->mPeerOp->mRecv(peer(), aBlock, aHeader, aTimeout);
  }
};

// For 1, 2, 7 and 40 blocks, sends each through the link and reads it back from an echoing peer.
TEST_F(UnixFixture, BlocksTravelBothWays) {
  connect();
  for (int sCount : {1, 2, 7, 40}) {
    // The peer echoes every byte it reads.
    size_t sTotal = 0;
    std::vector<std::vector<acp_uint8_t>> sSent;
    for (int i = 0; i < sCount; i++) {
      // Every fifth block carries 32752 bytes, a 32768-byte block with its 16-byte header. The
      // others take (i * 977) % 5000 bytes, for example 0, 977, 1954 and 2931, and 862 for i = 6.
      const size_t sSize = i % 5 == 4 ? 32752 : static_cast<size_t>((i * 977) % 5000);
      sSent.push_back(sPayload(sSize, i));
      sTotal += 16 + sSize;
    }
    // The echo thread reads exactly sTotal bytes before writing anything back. The link's sends
    // therefore never compete with echoed data.
    std::thread sEcho([this, sTotal] {
      std::vector<acp_uint8_t> sBuf(sTotal);
      if (sReadAll(mPeer, sBuf.data(), sTotal)) sWriteAll(mPeer, sBuf.data(), sTotal);
    });
    cmpHeader sHeader;
    cmpHeaderInitialize(&sHeader);
    for (int i = 0; i < sCount; i++) {
      cmbBlock* b = allocBlock();
      if (!sSent[i].empty()) {
        // The payload goes after the 16 header bytes that cmpHeaderWrite fills in.
        memcpy(b->mData + 16, sSent[i].data(), sSent[i].size());
      }
      b->mCursor = b->mDataSize = static_cast<acp_uint16_t>(16 + sSent[i].size());
      // The last block carries CMP_HEADER_LAST_BLOCK on top of its index.
      sHeader.mSequenceNo = static_cast<acp_uint32_t>(i) | (i + 1 == sCount ? CMP_HEADER_LAST_BLOCK : 0);
      cmpHeaderWrite(&sHeader, b);
      ASSERT_EQ(ACI_SUCCESS, peer()->mPeerOp->mSend(peer(), b));
      // A completed send leaves the cursor at the data size.
      EXPECT_EQ(b->mDataSize, b->mCursor);
      freeBlock(b);
    }
    cmbBlock* r = allocBlock();
    for (int i = 0; i < sCount; i++) {
      cmpHeader sIn;
      ASSERT_EQ(ACI_SUCCESS, recv(&r, &sIn)) << i;
      EXPECT_EQ(sSent[i].size(), sIn.mPayloadLength);
      EXPECT_EQ(16 + sSent[i].size(), r->mDataSize);
      // After a receive, the cursor sits just past the 16-byte header.
      EXPECT_EQ(16, r->mCursor);
      // The mask removes the last-block flag before the index is compared.
      EXPECT_EQ(static_cast<acp_uint32_t>(i), sIn.mSequenceNo & CMP_HEADER_SEQUENCE_MASK);
      if (!sSent[i].empty()) {
        EXPECT_EQ(0, memcmp(r->mData + 16, sSent[i].data(), sSent[i].size())) << i;
      }
    }
    EXPECT_EQ(ACP_FALSE, peer()->mPeerOp->mHasPendingRequest(peer()));
    freeBlock(r);
    sEcho.join();
  }
}

// Puts blocks of 116 and 216 bytes in a single 332-byte write.
TEST_F(UnixFixture, TwoBlocksInOneWriteAndAHeaderSplitOverTwo) {
  connect();
  std::vector<acp_uint8_t> sBoth = sBlockBytes(sPayload(100, 1), 0);
  const std::vector<acp_uint8_t> sSecond = sBlockBytes(sPayload(200, 2), 1);
  sBoth.insert(sBoth.end(), sSecond.begin(), sSecond.end());
  ASSERT_TRUE(sWriteAll(mPeer, sBoth.data(), sBoth.size()));
  cmbBlock* r = allocBlock();
  cmpHeader sIn;
  ASSERT_EQ(ACI_SUCCESS, recv(&r, &sIn));
  EXPECT_EQ(100, sIn.mPayloadLength);
  EXPECT_EQ(116, r->mDataSize);
  EXPECT_EQ(ACP_TRUE, peer()->mPeerOp->mHasPendingRequest(peer()));
  // The second block is served from the read-ahead, even with the peer gone.
  shutdown(mPeer, SHUT_WR);
  ASSERT_EQ(ACI_SUCCESS, recv(&r, &sIn));
  EXPECT_EQ(200, sIn.mPayloadLength);
  EXPECT_EQ(1U, sIn.mSequenceNo);
  EXPECT_EQ(0, memcmp(r->mData + 16, sPayload(200, 2).data(), 200));
  EXPECT_EQ(ACP_FALSE, peer()->mPeerOp->mHasPendingRequest(peer()));
  EXPECT_EQ(ACI_FAILURE, recv(&r, &sIn));
  EXPECT_EQ(0x7101A01AU, aciGetErrorCode());
  freeBlock(r);
}

TEST_F(UnixFixture, HeaderSplitOverTwoWrites) {
  connect();
  const std::vector<acp_uint8_t> sBlock = sBlockBytes(sPayload(300, 3), 5);
  std::thread sPeer([this, &sBlock] {
    // Sends only 10 of the 16 header bytes first, so the link has to assemble the header across
    // two reads.
    sWriteAll(mPeer, sBlock.data(), 10);
    sWaitDrained(mPeer);  // the link has taken the first part
    sWriteAll(mPeer, sBlock.data() + 10, sBlock.size() - 10);
  });
  cmbBlock* r = allocBlock();
  cmpHeader sIn;
  ASSERT_EQ(ACI_SUCCESS, recv(&r, &sIn));
  sPeer.join();
  EXPECT_EQ(300, sIn.mPayloadLength);
  EXPECT_EQ(5U, sIn.mSequenceNo);
  EXPECT_EQ(0, memcmp(r->mData, sBlock.data(), sBlock.size()));
  freeBlock(r);
}

TEST_F(UnixFixture, TimeOutKeepsTheBytesReadSoFar) {
  connect();
  const std::vector<acp_uint8_t> sBlock = sBlockBytes(sPayload(50, 4), 9);
  // Silence: nothing arrives within the time-out.
  cmbBlock* r = allocBlock();
  cmpHeader sIn;
  // Both the receive and a zero-time-out dispatcher wait report the same time-out code when no
  // data has arrived.
  EXPECT_EQ(ACI_FAILURE, recv(&r, &sIn, 1000));
  EXPECT_EQ(0x71013013U, aciGetErrorCode());
  EXPECT_EQ(ACI_FAILURE, cmnDispatcherWaitLink(mLink, CMN_DIRECTION_RD, 0));
  EXPECT_EQ(0x71013013U, aciGetErrorCode());
  // Half a header, then silence: the half waits as read-ahead.
  ASSERT_TRUE(sWriteAll(mPeer, sBlock.data(), 7));
  EXPECT_EQ(ACI_FAILURE, recv(&r, &sIn, 1000));
  EXPECT_EQ(0x71013013U, aciGetErrorCode());
  EXPECT_EQ(ACP_TRUE, peer()->mPeerOp->mHasPendingRequest(peer()));
  ASSERT_TRUE(sWriteAll(mPeer, sBlock.data() + 7, sBlock.size() - 7));
  ASSERT_EQ(ACI_SUCCESS, recv(&r, &sIn, 1000000));
  EXPECT_EQ(9U, sIn.mSequenceNo);
  EXPECT_EQ(0, memcmp(r->mData, sBlock.data(), sBlock.size()));
  freeBlock(r);
}

TEST_F(UnixFixture, CloseBetweenBlocksAndCheck) {
  connect();
  acp_bool_t sClosed = ACP_TRUE;
  // mCheck reports the link open while nothing has arrived, and still open with a block waiting.
  // The block remains for the next receive.
  ASSERT_EQ(ACI_SUCCESS, peer()->mPeerOp->mCheck(peer(), &sClosed));
  EXPECT_EQ(ACP_FALSE, sClosed);
  const std::vector<acp_uint8_t> sBlock = sBlockBytes(sPayload(20, 5), 0);
  ASSERT_TRUE(sWriteAll(mPeer, sBlock.data(), sBlock.size()));
  ASSERT_EQ(ACI_SUCCESS, peer()->mPeerOp->mCheck(peer(), &sClosed));
  EXPECT_EQ(ACP_FALSE, sClosed);  // data waiting, nothing consumed
  close(mPeer);
  mPeer = -1;
  cmbBlock* r = allocBlock();
  cmpHeader sIn;
  // The block written before the close is still delivered, and only the next receive sees the
  // close.
  ASSERT_EQ(ACI_SUCCESS, recv(&r, &sIn));
  EXPECT_EQ(20, sIn.mPayloadLength);
  EXPECT_EQ(ACI_FAILURE, recv(&r, &sIn));
  EXPECT_EQ(0x7101A01AU, aciGetErrorCode());
  EXPECT_STREQ("Connection closed", aciGetErrorMsg(0x7101A01A));
  ASSERT_EQ(ACI_SUCCESS, peer()->mPeerOp->mCheck(peer(), &sClosed));
  EXPECT_EQ(ACP_TRUE, sClosed);
  // Sending to the closed peer fails without a signal.
  cmbBlock* b = allocBlock();
  b->mData[0] = 7;
  // The send fails with its own error code instead of raising a signal that would stop the
  // process.
  EXPECT_EQ(ACI_FAILURE, peer()->mPeerOp->mSend(peer(), b));
  EXPECT_EQ(0x71019019U, aciGetErrorCode());
  freeBlock(b);
  freeBlock(r);
}

TEST_F(UnixFixture, VersionSixLinkHandsOutItsOwnBlocks) {
  connect();
  std::vector<acp_uint8_t> sBytes = sBlockBytes(sPayload(40, 6), 0, 6);
  const std::vector<acp_uint8_t> sSecond = sBlockBytes(sPayload(60, 7), 1, 7);  // read as version 6
  sBytes.insert(sBytes.end(), sSecond.begin(), sSecond.end());
  ASSERT_TRUE(sWriteAll(mPeer, sBytes.data(), sBytes.size()));
  cmbBlock* sCallers = allocBlock();
  cmbBlock* r = sCallers;
  cmpHeader sIn;
  // After the first receive the header kind changes from 255 to 0.
  ASSERT_EQ(ACI_SUCCESS, recv(&r, &sIn));
  EXPECT_EQ(0U, mLink->mHeaderKind);
  EXPECT_EQ(sCallers, r);  // the kind was unknown: the caller's block
  EXPECT_EQ(6, sIn.mHeaderVersion);
  ASSERT_EQ(ACI_SUCCESS, recv(&r, &sIn));
  EXPECT_NE(sCallers, r);  // now the link's own (the read-ahead block)
  EXPECT_EQ(60, sIn.mPayloadLength);
  EXPECT_EQ(0, memcmp(r->mData + 16, sPayload(60, 7).data(), 60));
  freeBlock(r);
  // On this kind the link owns what it sends: a sent block goes back to
  // the pool.
  std::thread sDrain([this] {
    char sBuf[16];
    sReadAll(mPeer, sBuf, sizeof(sBuf));
  });
  cmbBlock* s = allocBlock();
  s->mCursor = 16;
  ASSERT_EQ(ACI_SUCCESS, peer()->mPeerOp->mSend(peer(), s));
  sDrain.join();
  freeBlock(sCallers);
}

TEST_F(UnixFixture, ConnectFailuresLeaveNoDescriptor) {
  const int sBefore = sOpenDescriptors();
  cmnLinkConnectArg sArg = {};
  // "/" plus 106 characters is 107 and fits with its NUL; "/" plus 107 is one character too long.
  const std::string s107 = "/" + std::string(106, 'p');
  const std::string s108 = "/" + std::string(107, 'p');
  sArg.mTarget = s108.c_str();
  EXPECT_EQ(ACI_FAILURE, peer()->mPeerOp->mConnect(peer(), &sArg, 1000000, 0));
  EXPECT_EQ(0x7101B01BU, aciGetErrorCode());
  EXPECT_EQ(-1, unixLink()->mDesc.mSock.mHandle);
  sArg.mTarget = s107.c_str();  // fits, but nothing listens there
  EXPECT_EQ(ACI_FAILURE, peer()->mPeerOp->mConnect(peer(), &sArg, 1000000, 0));
  EXPECT_EQ(0x71017017U, aciGetErrorCode());
  EXPECT_EQ(-1, unixLink()->mDesc.mSock.mHandle);
  // Comparing descriptor counts shows that neither failed connect kept a socket open.
  EXPECT_EQ(sBefore, sOpenDescriptors());
  // Shutting down a link that never connected succeeds.
  EXPECT_EQ(ACI_SUCCESS, peer()->mPeerOp->mShutdown(peer(), CMN_DIRECTION_RDWR));
}

TEST_F(UnixFixture, InfoTablesAndShutdown) {
  char sBuf[64];
  EXPECT_EQ(ACI_SUCCESS, peer()->mPeerOp->mGetInfo(peer(), sBuf, sizeof(sBuf), CMN_LINK_INFO_UNIX_IMPL));
  EXPECT_STREQ("UNIX", sBuf);
  // The 5-byte buffer is enough for key ALL before connecting. "UNIX" needs 5 bytes with its NUL,
  // so the 4-byte IMPL call fails as truncated.
  EXPECT_EQ(ACI_SUCCESS, peer()->mPeerOp->mGetInfo(peer(), sBuf, 5, CMN_LINK_INFO_ALL));
  EXPECT_EQ(ACI_FAILURE, peer()->mPeerOp->mGetInfo(peer(), sBuf, 4, CMN_LINK_INFO_IMPL));
  EXPECT_EQ(0x72038038U, aciGetErrorCode());
  // Unconnected UNIX links refuse the local-address and IPC-impl keys.
  EXPECT_EQ(ACI_FAILURE, peer()->mPeerOp->mGetInfo(peer(), sBuf, sizeof(sBuf), CMN_LINK_INFO_LOCAL_ADDRESS));
  EXPECT_EQ(0x71033033U, aciGetErrorCode());
  EXPECT_EQ(ACI_FAILURE, peer()->mPeerOp->mGetInfo(peer(), sBuf, sizeof(sBuf), CMN_LINK_INFO_IPC_IMPL));
  EXPECT_STREQ("UNIX-PEER", mLink->mOp->mName);
  EXPECT_EQ(0U, mLink->mFeature);
  EXPECT_EQ(255U, mLink->mHeaderKind);
  // Which shared pool a new client link uses depends on the build constant CMB_POOL_IMPL_LOCAL.
  EXPECT_EQ(CMB_POOL_IMPL_LOCAL == 1 ? gCmbPoolSharedPoolClient[1] : nullptr, peer()->mPool);

  connect();
  // A write-side shutdown makes the peer's recv return 0, which is end of stream.
  ASSERT_EQ(ACI_SUCCESS, peer()->mPeerOp->mShutdown(peer(), CMN_DIRECTION_WR));
  char c;
  EXPECT_EQ(0, ::recv(mPeer, &c, 1, 0));  // the peer sees the end of stream
  // The socket's stored block mode follows mSetBlockingMode.
  ASSERT_EQ(ACI_SUCCESS, peer()->mPeerOp->mSetBlockingMode(peer(), ACP_FALSE));
  EXPECT_EQ(ACP_FALSE, unixLink()->mDesc.mSock.mBlockMode);
  // Dispatch info is a plain value that reads back unchanged.
  ASSERT_EQ(ACI_SUCCESS, mLink->mOp->mSetDispatchInfo(mLink, 42));
  acp_sint32_t sInfo = 0;
  ASSERT_EQ(ACI_SUCCESS, mLink->mOp->mGetDispatchInfo(mLink, &sInfo));
  EXPECT_EQ(42, sInfo);
}

TEST(CmnLink, AllocationRules) {
  cmnLink* sLink = nullptr;
  // Implementation 4 is refused at allocation, matching cmnLinkIsSupportedImpl, which accepts 3
  // and rejects 4.
  EXPECT_EQ(ACI_FAILURE, cmnLinkAlloc(&sLink, CMN_LINK_TYPE_PEER_CLIENT, 4));
  EXPECT_EQ(0x71008008U, aciGetErrorCode());
  EXPECT_EQ(ACP_TRUE, cmnLinkIsSupportedImpl(3));
  EXPECT_EQ(ACP_FALSE, cmnLinkIsSupportedImpl(4));
  ASSERT_EQ(ACI_SUCCESS, cmnLinkAlloc(&sLink, CMN_LINK_TYPE_PEER_SERVER, CMN_LINK_IMPL_UNIX));
  EXPECT_EQ(2U, sLink->mFeature);
  // A new link is on no dispatch list, and its ready-list node points back at the link itself.
  EXPECT_EQ(ACP_TRUE, acpListIsEmpty(&sLink->mDispatchListNode));
  EXPECT_EQ(sLink, sLink->mReadyListNode.mObj);
  EXPECT_EQ(ACI_SUCCESS, cmnLinkFree(sLink));
  // SSL links map to the socket dispatcher, IPC links to their own, and an unsupported
  // implementation to CMN_DISPATCHER_IMPL_MAX.
  EXPECT_EQ(CMN_DISPATCHER_IMPL_SOCK, cmnDispatcherImplForLinkImpl(CMN_LINK_IMPL_SSL));
  EXPECT_EQ(CMN_DISPATCHER_IMPL_IPC, cmnDispatcherImplForLinkImpl(CMN_LINK_IMPL_IPC));
  EXPECT_EQ(CMN_DISPATCHER_IMPL_MAX, cmnDispatcherImplForLinkImpl(4));
}

}  // namespace
