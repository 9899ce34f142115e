// The exchange with the server stand-in as a real process: handshake and
// its faults, split transfers, compression, the sequence wrap and the
// pending queue of a would-block link.
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <random>

#include "CmiTestUtil.h"
#include "cmbError.h"
#include "cmnLinkPeerTCP.h"

namespace {

std::vector<acp_uint8_t> sPattern(size_t aSize, bool aRandom) {
  std::vector<acp_uint8_t> v(aSize);
  std::mt19937 sGen(7);
  for (size_t i = 0; i < aSize; i++) v[i] = aRandom ? static_cast<acp_uint8_t>(sGen()) : static_cast<acp_uint8_t>(i % 61);
  return v;
}

// Sends aData as one message and reads the echo back.
void sRoundTrip(ClientContext* aClient, const std::vector<acp_uint8_t>& aData) {
  ASSERT_EQ(ACI_SUCCESS, cmiSplitWrite(&aClient->mCtx, aData.size(), aData.data()));
  ASSERT_EQ(ACI_SUCCESS, cmiSend(&aClient->mCtx, ACP_TRUE));
  EXPECT_EQ(16, aClient->mCtx.mWriteBlock->mCursor);
  ASSERT_EQ(ACI_SUCCESS, cmiRecvNext(&aClient->mCtx, 5000000));
  std::vector<acp_uint8_t> sBack(aData.size());
  ASSERT_EQ(ACI_SUCCESS, cmiSplitRead(&aClient->mCtx, sBack.size(), sBack.data(), 5000000));
  EXPECT_TRUE(sBack == aData);
  EXPECT_NE(0u, aClient->mCtx.mReadHeader.mSequenceNo & CMP_HEADER_LAST_BLOCK);
}

TEST(CmiServer, HandshakeAndSplitTransferOverTcpAndUnix) {
  DbsrvProcess sServer;
  ASSERT_TRUE(sServer.start({}));
  for (acp_uint32_t sImpl : {CMN_LINK_IMPL_TCP, CMN_LINK_IMPL_UNIX}) {
    ClientContext sClient;
    ASSERT_TRUE(sClient.open(sImpl));
    ASSERT_EQ(ACI_SUCCESS, sClient.connect(sServer, sImpl)) << aciGetErrorMsg(aciGetErrorCode());
    EXPECT_EQ(1u, sClient.mLink->mHeaderKind);
    // 100000 bytes: three full blocks leave 1744 bytes in the write block.
    const std::vector<acp_uint8_t> sData = sPattern(100000, false);
    ASSERT_EQ(ACI_SUCCESS, cmiSplitWrite(&sClient.mCtx, sData.size(), sData.data()));
    EXPECT_EQ(16 + 100000 - 3 * 32752, sClient.mCtx.mWriteBlock->mCursor);
    EXPECT_EQ(4u, sClient.mCtx.mWriteHeader.mSequenceNo);  // handshake 0, then 1, 2, 3
    ASSERT_EQ(ACI_SUCCESS, cmiSend(&sClient.mCtx, ACP_TRUE));
    ASSERT_EQ(ACI_SUCCESS, cmiRecvNext(&sClient.mCtx, 5000000));
    std::vector<acp_uint8_t> sBack(sData.size());
    ASSERT_EQ(ACI_SUCCESS, cmiSplitRead(&sClient.mCtx, 60000, sBack.data(), 5000000));
    ASSERT_EQ(ACI_SUCCESS, cmiSplitSkipRead(&sClient.mCtx, 10000, 5000000));
    ASSERT_EQ(ACI_SUCCESS, cmiSplitRead(&sClient.mCtx, 30000, sBack.data() + 70000, 5000000));
    EXPECT_TRUE(std::equal(sData.begin(), sData.begin() + 60000, sBack.begin()));
    EXPECT_TRUE(std::equal(sData.begin() + 70000, sData.end(), sBack.begin() + 70000));
    EXPECT_EQ(5u, sClient.mCtx.mCmSeqNo);  // handshake answer and four echo blocks
  }
}

TEST(CmiServer, IPv6LiteralWhereThereIsOne) {
  DbsrvProcess sServer;
  // dbsrv ends at once when it cannot listen on an address it was given.
  if (!sServer.start({"-a", "::1"})) GTEST_SKIP() << "no ::1 on this host";
  ClientContext sClient;
  ASSERT_TRUE(sClient.open(CMN_LINK_IMPL_TCP));
  cmnLinkConnectArg sArg = {};
  sArg.mTarget = "::1";
  sArg.mPort = static_cast<acp_uint16_t>(sServer.mPort);
  ASSERT_EQ(ACI_SUCCESS, cmiConnect(&sClient.mCtx, &sArg, 5000000, 13));
  sRoundTrip(&sClient, sPattern(100, false));
}

TEST(CmiServer, SplitDeliveryCompressionAndIncompressiblePayloads) {
  for (const char* sFault : {"", "split"}) {
    DbsrvProcess sServer;
    std::vector<std::string> sArgs{"-z"};
    if (sFault[0] != '\0') sArgs.insert(sArgs.end(), {"-F", sFault});
    ASSERT_TRUE(sServer.start(sArgs));
    ClientContext sClient;
    ASSERT_TRUE(sClient.open(CMN_LINK_IMPL_UNIX));
    ASSERT_EQ(ACI_SUCCESS, sClient.connect(sServer, CMN_LINK_IMPL_UNIX));
    ASSERT_EQ(ACI_SUCCESS, cmiEnableCompress(&sClient.mCtx));
    // Compressed continuation blocks reach cmiSplitRead decoded.
    sRoundTrip(&sClient, sPattern(100000, false));
    // Random bytes do not shrink: they travel plain, with the flag clear.
    sRoundTrip(&sClient, sPattern(70000, true));
    sRoundTrip(&sClient, sPattern(1, true));
  }
}

TEST(CmiServer, SequencesWrapAfter0x7FFFFFFF) {
  DbsrvProcess sServer;
  ASSERT_TRUE(sServer.start({"-s", "0x7FFFFFFE"}));
  ClientContext sClient;
  ASSERT_TRUE(sClient.open(CMN_LINK_IMPL_TCP));
  ASSERT_EQ(ACI_SUCCESS, sClient.connect(sServer, CMN_LINK_IMPL_TCP));
  sClient.mCtx.mWriteHeader.mSequenceNo = 0x7FFFFFFE;
  sClient.mCtx.mCmSeqNo = 0x7FFFFFFE;
  sRoundTrip(&sClient, sPattern(80000, false));  // three blocks each way: ...FE, ...FF, 0
  EXPECT_EQ(1u, sClient.mCtx.mWriteHeader.mSequenceNo);
  EXPECT_EQ(1u, sClient.mCtx.mCmSeqNo);
  EXPECT_EQ(0x80000000u, sClient.mCtx.mReadHeader.mSequenceNo);
}

TEST(CmiServer, HandshakeErrorsAndFaults) {
  {
    // The server's own error: its code, the message cut to 2047 characters.
    DbsrvProcess sServer;
    ASSERT_TRUE(sServer.start({"-e", "0x51234567:3000"}));
    ClientContext sClient;
    ASSERT_TRUE(sClient.open(CMN_LINK_IMPL_TCP));
    EXPECT_EQ(ACI_FAILURE, sClient.connect(sServer, CMN_LINK_IMPL_TCP));
    EXPECT_EQ(0x51234567u, aciGetErrorCode());
    const std::string sMessage = aciGetErrorMsg(aciGetErrorCode());
    EXPECT_EQ(2047u, sMessage.size());
    EXPECT_EQ("abcdefghij", sMessage.substr(0, 10));
    acp_sock_t* sSock = nullptr;
    sClient.mLink->mOp->mGetSock(sClient.mLink, &sSock);
    EXPECT_EQ(-1, sSock->mHandle);  // shut down and closed
  }
  struct {
    std::vector<std::string> mArgs;
    acp_uint32_t mCode;
    acp_time_t mTimeout;
  } sCases[] = {
      {{"-F", "reply=5"}, cmERR_PROTOCOL_ERROR, 5000000},
      {{"-e", "0x51234567:10", "-F", "short"}, cmERR_PROTOCOL_ERROR, 5000000},
      {{"-F", "v6"}, cmERR_MARSHAL_ERROR, 5000000},
      {{"-F", "badseq"}, cmERR_INVALID_PROTOCOL_SEQUENCE, 5000000},
      {{"-F", "silence"}, cmERR_TIMED_OUT, 20000},
  };
  for (const auto& c : sCases) {
    DbsrvProcess sServer;
    ASSERT_TRUE(sServer.start(c.mArgs));
    ClientContext sClient;
    ASSERT_TRUE(sClient.open(CMN_LINK_IMPL_UNIX));
    EXPECT_EQ(ACI_FAILURE, sClient.connect(sServer, CMN_LINK_IMPL_UNIX, c.mTimeout)) << c.mArgs[1];
    EXPECT_EQ(c.mCode, aciGetErrorCode()) << c.mArgs[1];
  }
  {
    // A module other than db is refused before the link is touched.
    ClientContext sClient;
    ASSERT_TRUE(sClient.open(CMN_LINK_IMPL_TCP));
    sClient.mCtx.mModule = &gCmpModuleClientRP;
    cmnLinkConnectArg sArg = {};
    sArg.mTarget = "127.0.0.1";
    EXPECT_EQ(ACI_FAILURE, cmiConnect(&sClient.mCtx, &sArg, 1000, 13));
    EXPECT_EQ(cmERR_PROTOCOL_ERROR, aciGetErrorCode());
  }
}

TEST(CmiServer, FaultsDuringTheExchange) {
  {
    DbsrvProcess sServer;
    ASSERT_TRUE(sServer.start({"-F", "closemid"}));
    ClientContext sClient;
    ASSERT_TRUE(sClient.open(CMN_LINK_IMPL_TCP));
    ASSERT_EQ(ACI_SUCCESS, sClient.connect(sServer, CMN_LINK_IMPL_TCP));
    const std::vector<acp_uint8_t> sData = sPattern(50000, false);
    ASSERT_EQ(ACI_SUCCESS, cmiSplitWrite(&sClient.mCtx, sData.size(), sData.data()));
    ASSERT_EQ(ACI_SUCCESS, cmiSend(&sClient.mCtx, ACP_TRUE));
    EXPECT_EQ(ACI_FAILURE, cmiRecvNext(&sClient.mCtx, 5000000));
    EXPECT_EQ(cmERR_CONNECTION_CLOSED, aciGetErrorCode());
  }
  {
    // A compressed block that would unpack beyond the block is refused.
    DbsrvProcess sServer;
    ASSERT_TRUE(sServer.start({"-F", "inflate"}));
    ClientContext sClient;
    ASSERT_TRUE(sClient.open(CMN_LINK_IMPL_UNIX));
    ASSERT_EQ(ACI_SUCCESS, sClient.connect(sServer, CMN_LINK_IMPL_UNIX));
    const acp_uint8_t sByte = 1;
    ASSERT_EQ(ACI_SUCCESS, cmiSplitWrite(&sClient.mCtx, 1, &sByte));
    ASSERT_EQ(ACI_SUCCESS, cmiSend(&sClient.mCtx, ACP_TRUE));
    EXPECT_EQ(ACI_FAILURE, cmiRecvNext(&sClient.mCtx, 5000000));
    EXPECT_EQ(cmERR_DECOMPRESS_FAIL, aciGetErrorCode());
  }
  {
    // A closed context reads nothing.
    DbsrvProcess sServer;
    ASSERT_TRUE(sServer.start({}));
    ClientContext sClient;
    ASSERT_TRUE(sClient.open(CMN_LINK_IMPL_TCP));
    ASSERT_EQ(ACI_SUCCESS, sClient.connect(sServer, CMN_LINK_IMPL_TCP));
    sClient.mCtx.mIsDisconnect = ACP_TRUE;
    EXPECT_EQ(ACI_FAILURE, cmiRecv(&sClient.mCtx, nullptr, 1000));
    EXPECT_EQ(cmERR_CONNECTION_CLOSED, aciGetErrorCode());
  }
}

// cmiRecv hands each operation to its callback; an operation nobody
// handles fails the receive.
struct Seen {
  std::vector<acp_uint8_t> mOps;
};
ACI_RC sRecordOp(cmiProtocolContext* aCtx, cmiProtocol* aProtocol, void*, void* aUser) {
  static_cast<Seen*>(aUser)->mOps.push_back(aProtocol->mOpID);
  aCtx->mReadBlock->mCursor = static_cast<acp_uint16_t>(aCtx->mReadBlock->mCursor + 1);  // one field byte
  return ACI_SUCCESS;
}

TEST(CmiServer, ReceivedOperationsGoToTheirCallbacks) {
  DbsrvProcess sServer;
  ASSERT_TRUE(sServer.start({}));
  ClientContext sClient;
  ASSERT_TRUE(sClient.open(CMN_LINK_IMPL_TCP));
  ASSERT_EQ(ACI_SUCCESS, sClient.connect(sServer, CMN_LINK_IMPL_TCP));
  ASSERT_EQ(ACI_SUCCESS, cmiSetCallback(CMP_MODULE_DB, CMP_OP_DB_FreeResult, sRecordOp));
  ASSERT_EQ(ACI_SUCCESS, cmiSetCallback(CMP_MODULE_DB, CMP_OP_DB_CancelResult, sRecordOp));
  // Two operations of one field byte each; the echo brings them back.
  const acp_uint8_t sOps[] = {CMP_OP_DB_FreeResult, 9, CMP_OP_DB_CancelResult, 8};
  ASSERT_EQ(ACI_SUCCESS, cmiSplitWrite(&sClient.mCtx, sizeof(sOps), sOps));
  ASSERT_EQ(ACI_SUCCESS, cmiSend(&sClient.mCtx, ACP_TRUE));
  Seen sSeen;
  ASSERT_EQ(ACI_SUCCESS, cmiRecv(&sClient.mCtx, &sSeen, 5000000));
  EXPECT_EQ((std::vector<acp_uint8_t>{CMP_OP_DB_FreeResult, CMP_OP_DB_CancelResult}), sSeen.mOps);
  // Without a callback the operation fails the receive.
  ASSERT_EQ(ACI_SUCCESS, cmiSetCallback(CMP_MODULE_DB, CMP_OP_DB_CancelResult, nullptr));
  ASSERT_EQ(ACI_SUCCESS, cmiSplitWrite(&sClient.mCtx, sizeof(sOps), sOps));
  ASSERT_EQ(ACI_SUCCESS, cmiSend(&sClient.mCtx, ACP_TRUE));
  EXPECT_EQ(ACI_FAILURE, cmiRecv(&sClient.mCtx, &sSeen, 5000000));
  EXPECT_EQ(cmERR_CALLBACK_DOES_NOT_EXIST, aciGetErrorCode());
  ASSERT_EQ(ACI_SUCCESS, cmiSetCallback(CMP_MODULE_DB, CMP_OP_DB_FreeResult, nullptr));
}

// The pending queue of a non-blocking link against a server that stops
// reading after the handshake. Runs in a child: the limit is process-wide.
// The child reports "full" before a send that finds the socket full; the
// parent then lets the server read again.
int sPendingChild(const DbsrvProcess& aServer, acp_uint32_t aLimit, int aReport) {
  if (cmiFinalize() != ACI_SUCCESS || cmiInitialize(aLimit) != ACI_SUCCESS) return 10;
  int sResult = 0;
  {
    ClientContext sClient;
    if (!sClient.open(CMN_LINK_IMPL_TCP) || sClient.connect(aServer, CMN_LINK_IMPL_TCP) != ACI_SUCCESS) return 11;
    cmnLinkPeer* sPeer = reinterpret_cast<cmnLinkPeer*>(sClient.mLink);
    if (sPeer->mPeerOp->mSetBlockingMode(sPeer, ACP_FALSE) != ACI_SUCCESS) return 12;
    acp_sock_t* sSock = nullptr;
    sClient.mLink->mOp->mGetSock(sClient.mLink, &sSock);
    // A small send buffer, so that the socket fills within the 40 blocks
    // whatever the kernel's autotuning would otherwise allow on loopback.
    const int sSndBuf = 65536;
    if (setsockopt(sSock->mHandle, SOL_SOCKET, SO_SNDBUF, &sSndBuf, sizeof(sSndBuf)) != 0) return 21;
    const std::vector<acp_uint8_t> sBlock = sPattern(32752, false);
    bool sFilled = false;
    const int sBlocks = 40;
    acp_uint32_t sMaxQueued = 0;
    bool sReported = false;
    for (int i = 0; i < sBlocks && sResult == 0; i++) {
      memcpy(sClient.mCtx.mWriteBlock->mData + 16, sBlock.data(), sBlock.size());
      sClient.mCtx.mWriteBlock->mCursor = sClient.mCtx.mWriteBlock->mDataSize = 32768;
      pollfd sPoll = {sSock->mHandle, POLLOUT, 0};
      const bool sFull = poll(&sPoll, 1, 0) == 0;
      if (sFull) sFilled = true;
      // The last send flushes and so needs a reading server: report before
      // it in any case, or the parent would never let the server read.
      if (!sReported && ((sFull && sClient.mCtx.mListLength >= aLimit) || i + 1 == sBlocks)) {
        (void)!write(aReport, "full", 4);
        sReported = true;
      }
      if (cmiSend(&sClient.mCtx, i + 1 == sBlocks ? ACP_TRUE : ACP_FALSE) != ACI_SUCCESS) sResult = 13;
      if (sClient.mCtx.mListLength > sMaxQueued) sMaxQueued = sClient.mCtx.mListLength;
    }
    if (sResult == 0 && !sFilled) sResult = 14;  // the socket never filled: nothing was tested
    if (sResult == 0 && aLimit == 0 && sMaxQueued != 0) sResult = 15;
    if (sResult == 0 && aLimit == 2 && sMaxQueued != 2) sResult = 16;
    if (sResult == 0 && aLimit == 0xFFFFFFFFu && sMaxQueued <= 2) sResult = 17;
    if (sResult == 0 && sClient.mCtx.mListLength != 0) sResult = 18;  // the last send drains the queue
    if (sResult == 0) {
      // The whole message comes back intact.
      if (cmiRecvNext(&sClient.mCtx, 10000000) != ACI_SUCCESS) return 19;
      std::vector<acp_uint8_t> sBack(32752);
      for (int i = 0; i < sBlocks && sResult == 0; i++) {
        if (cmiSplitRead(&sClient.mCtx, sBack.size(), sBack.data(), 10000000) != ACI_SUCCESS || sBack != sBlock) {
          sResult = 20;
        }
      }
    }
  }
  return sResult;
}

TEST(CmiServer, PendingQueueAgainstANonReadingServer) {
  for (acp_uint32_t sLimit : {0u, 2u, 0xFFFFFFFFu}) {
    DbsrvProcess sServer;
    ASSERT_TRUE(sServer.start({"-F", "stopread", "-r", "65536"}));
    int sPipe[2];
    ASSERT_EQ(0, pipe(sPipe));
    const pid_t sChild = fork();
    if (sChild == 0) {
      close(sPipe[0]);
      _exit(sPendingChild(sServer, sLimit, sPipe[1]));
    }
    close(sPipe[1]);
    char sWord[8] = {};
    EXPECT_EQ(4, read(sPipe[0], sWord, 4)) << sLimit;
    sServer.resume();
    int sStatus = 0;
    ASSERT_EQ(sChild, waitpid(sChild, &sStatus, 0));
    ASSERT_TRUE(WIFEXITED(sStatus));
    EXPECT_EQ(0, WEXITSTATUS(sStatus)) << "limit " << sLimit;
    close(sPipe[0]);
  }
}

}  // namespace
