// Earlier-format exchange with a raw peer: the base module answers a
// handshake with the agreed versions or with a base Error, replies go back
// with the session ids swapped, and an operation that can never fit a
// block fails instead of looping.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CmiTestUtil.h"
#include "cmbEndian.h"
#include "cmbError.h"

namespace {

bool sReadAll(int aFd, void* aData, size_t aCount) {
  char* p = static_cast<char*>(aData);
  while (aCount > 0) {
    const ssize_t n = recv(aFd, p, aCount, 0);
    if (n <= 0) return false;
    p += n;
    aCount -= static_cast<size_t>(n);
  }
  return true;
}

// A version 6 block: header with module id, version and session ids.
std::vector<acp_uint8_t> sV6Block(acp_uint8_t aModule, acp_uint32_t aSequence, acp_uint16_t aSource,
                                  acp_uint16_t aTarget, const std::vector<acp_uint8_t>& aPayload) {
  std::vector<acp_uint8_t> b(16, 0);
  b[0] = 6;
  cmbPutU16(&b[2], static_cast<acp_uint16_t>(aPayload.size()));
  cmbPutU32(&b[4], aSequence);
  b[10] = aModule;
  b[11] = 1;
  cmbPutU16(&b[12], aSource);
  cmbPutU16(&b[14], aTarget);
  b.insert(b.end(), aPayload.begin(), aPayload.end());
  return b;
}

struct RawPeer : ::testing::Test {
  std::string mDir;
  std::string mPath;
  int mListen = -1;
  int mPeer = -1;
  ClientContext mClient;

  void SetUp() override {
    char sTemplate[64];
    snprintf(sTemplate, sizeof(sTemplate), "/tmp/cmi_base_%d_XXXXXX", getpid());
    ASSERT_NE(nullptr, mkdtemp(sTemplate));
    mDir = sTemplate;
    mPath = mDir + "/peer";
    mListen = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sAddr = {};
    sAddr.sun_family = AF_UNIX;
    strcpy(sAddr.sun_path, mPath.c_str());
    ASSERT_EQ(0, bind(mListen, reinterpret_cast<sockaddr*>(&sAddr), sizeof(sAddr)));
    ASSERT_EQ(0, listen(mListen, 1));
    ASSERT_TRUE(mClient.open(CMN_LINK_IMPL_UNIX));
    cmnLinkConnectArg sArg = {};
    sArg.mTarget = mPath.c_str();
    cmnLinkPeer* sPeer = reinterpret_cast<cmnLinkPeer*>(mClient.mLink);
    ASSERT_EQ(ACI_SUCCESS, sPeer->mPeerOp->mConnect(sPeer, &sArg, 1000000, 0));
    mPeer = accept(mListen, nullptr, nullptr);
    ASSERT_GE(mPeer, 0);
  }
  void TearDown() override {
    // The socket file goes first, so that nothing is left even if the
    // client's release stops the process.
    unlink(mPath.c_str());
    rmdir(mDir.c_str());
    if (mPeer >= 0) close(mPeer);
    if (mListen >= 0) close(mListen);
    mClient.close();
  }
  void send(const std::vector<acp_uint8_t>& aBytes) {
    ASSERT_EQ(static_cast<ssize_t>(aBytes.size()), ::send(mPeer, aBytes.data(), aBytes.size(), 0));
  }
  // One block from the client: header and payload.
  std::vector<acp_uint8_t> receive() {
    std::vector<acp_uint8_t> b(16);
    if (!sReadAll(mPeer, b.data(), 16)) return {};
    b.resize(16 + cmbGetU16(&b[2]));
    if (!sReadAll(mPeer, b.data() + 16, b.size() - 16)) return {};
    return b;
  }
};

TEST_F(RawPeer, HandshakeIsAnsweredWithTheAgreedVersions) {
  // Base version 5 and db version 9 asked: 1 and 2 agreed.
  send(sV6Block(CMP_MODULE_BASE, 0x80000000, 11, 22, {CMP_OP_BASE_Handshake, 5, CMP_MODULE_DB, 9}));
  send(sV6Block(CMP_MODULE_DB, 0x80000000, 11, 22, {CMP_OP_DB_FreeResult}));
  cmiProtocol sProtocol;
  ASSERT_EQ(ACI_SUCCESS, cmiReadProtocol(&mClient.mCtx, &sProtocol, 1000000)) << aciGetErrorMsg(aciGetErrorCode());
  EXPECT_EQ(CMP_OP_DB_FreeResult, sProtocol.mOpID);
  EXPECT_EQ(&gCmpModuleClientDB, mClient.mCtx.mModule);
  const std::vector<acp_uint8_t> sAnswer = receive();
  ASSERT_EQ(20u, sAnswer.size());
  EXPECT_EQ(6, sAnswer[0]);
  EXPECT_EQ(0x80000000u, cmbGetU32(&sAnswer[4]));  // one block, the last
  EXPECT_EQ(CMP_MODULE_BASE, sAnswer[10]);
  EXPECT_EQ(22, cmbGetU16(&sAnswer[12]));  // the ids swap: the reply goes back
  EXPECT_EQ(11, cmbGetU16(&sAnswer[14]));
  EXPECT_EQ((std::vector<acp_uint8_t>{CMP_OP_BASE_Handshake, 1, CMP_MODULE_DB, 2}),
            std::vector<acp_uint8_t>(sAnswer.begin() + 16, sAnswer.end()));
  EXPECT_EQ(ACI_SUCCESS, cmiFinalizeProtocol(&sProtocol));

  // With a session the module must be the session's; the versions go into it.
  cmiSession sSession = {};
  sSession.mModuleID = CMP_MODULE_RP;
  mClient.mCtx.mSession = &sSession;
  send(sV6Block(CMP_MODULE_BASE, 0x80000000, 11, 22, {CMP_OP_BASE_Handshake, 1, CMP_MODULE_RP, 7}));
  send(sV6Block(CMP_MODULE_DB, 0x80000000, 11, 22, {CMP_OP_DB_FreeResult}));
  ASSERT_EQ(ACI_SUCCESS, cmiReadProtocol(&mClient.mCtx, &sProtocol, 1000000));
  EXPECT_EQ(1, sSession.mBaseVersion);
  EXPECT_EQ(1, sSession.mModuleVersion);
  const std::vector<acp_uint8_t> sSecond = receive();
  ASSERT_EQ(20u, sSecond.size());
  EXPECT_EQ((std::vector<acp_uint8_t>{CMP_OP_BASE_Handshake, 1, CMP_MODULE_RP, 1}),
            std::vector<acp_uint8_t>(sSecond.begin() + 16, sSecond.end()));
  mClient.mCtx.mSession = nullptr;
}

TEST_F(RawPeer, UnknownModuleIsAnsweredWithABaseError) {
  send(sV6Block(CMP_MODULE_BASE, 0x80000000, 1, 2, {CMP_OP_BASE_Handshake, 1, 3, 1}));
  send(sV6Block(CMP_MODULE_DB, 0x80000000, 1, 2, {CMP_OP_DB_FreeResult}));
  cmiProtocol sProtocol;
  ASSERT_EQ(ACI_SUCCESS, cmiReadProtocol(&mClient.mCtx, &sProtocol, 1000000));
  const std::vector<acp_uint8_t> sAnswer = receive();
  ASSERT_GE(sAnswer.size(), 21u);
  EXPECT_EQ(CMP_OP_BASE_Error, sAnswer[16]);
  EXPECT_EQ(cmERR_INVALID_MODULE, cmbGetU32(&sAnswer[17]));
  // The message text follows in the variable's piece.
  const std::string sTail(sAnswer.begin() + 21, sAnswer.end());
  EXPECT_NE(std::string::npos, sTail.find("Invalid module")) << sTail.size();
}

// An operation whose first field never fits: the write fails instead of
// sending empty blocks for ever, and the argument is finalized once.
int gFinalized = 0;
ACI_RC sCountFinalize(cmiProtocol*) {
  gFinalized++;
  return ACI_SUCCESS;
}
ACI_RC sNeverFits(cmbBlock*, cmiProtocol*, cmpMarshalState* aState) {
  if (aState->mStep == 0) aState->mStep = 1;
  return ACI_SUCCESS;  // nothing written, nothing completed
}
cmpArgFunction gNullArgs[1] = {cmpArgNULL};
cmpMarshalFunction gNever[1] = {sNeverFits};
cmpCallbackFunction gNoCallback[1] = {cmpCallbackNULL};
cmpModule gStuckModule = {"stuck", 1, 1, 1, gNullArgs, gNullArgs, gNever, gNever, gNoCallback};

TEST_F(RawPeer, AFieldThatNeverFitsFailsTheWrite) {
  mClient.mCtx.mModule = &gStuckModule;
  (void)cmiFreeCmBlock(&mClient.mCtx);  // the earlier format takes blocks as it needs them
  mClient.mCtx.mLink = reinterpret_cast<cmnLinkPeer*>(mClient.mLink);
  cmiProtocol sProtocol;
  sProtocol.mOpID = 0;
  sProtocol.mFinalizeFunction = sCountFinalize;
  gFinalized = 0;
  EXPECT_EQ(ACI_FAILURE, cmiWriteProtocol(&mClient.mCtx, &sProtocol));
  EXPECT_EQ(cmERR_MARSHAL_ERROR, aciGetErrorCode());
  EXPECT_EQ(1, gFinalized);
  EXPECT_EQ(cmpArgNULL, sProtocol.mFinalizeFunction);
  if (mClient.mCtx.mWriteBlock != nullptr) {
    cmnLinkPeer* sPeer = reinterpret_cast<cmnLinkPeer*>(mClient.mLink);
    EXPECT_EQ(ACI_SUCCESS, sPeer->mPeerOp->mFreeBlock(sPeer, mClient.mCtx.mWriteBlock));
    mClient.mCtx.mWriteBlock = nullptr;
  }
}

}  // namespace

namespace {

int gCalls = 0;
ACI_RC sCountCall(cmiProtocolContext*, cmiProtocol*, void*, void* aUser) {
  gCalls++;
  EXPECT_EQ(&gCalls, aUser);
  return ACI_SUCCESS;
}

TEST_F(RawPeer, EarlierFormatMessagesGoToTheirCallbacks) {
  ASSERT_EQ(ACI_SUCCESS, cmiSetCallback(CMP_MODULE_DB, CMP_OP_DB_FreeResult, sCountCall));
  ASSERT_EQ(ACI_SUCCESS, cmiSetCallback(CMP_MODULE_DB, CMP_OP_DB_CancelResult, sCountCall));
  // Two blocks of one message, then a second message: the expected
  // sequence restarts at 0 after a last block.
  send(sV6Block(CMP_MODULE_DB, 0, 3, 4, {CMP_OP_DB_FreeResult, CMP_OP_DB_CancelResult}));
  send(sV6Block(CMP_MODULE_DB, 0x80000001, 3, 4, {CMP_OP_DB_FreeResult}));
  send(sV6Block(CMP_MODULE_DB, 0x80000000, 3, 4, {CMP_OP_DB_CancelResult}));
  gCalls = 0;
  ASSERT_EQ(ACI_SUCCESS, cmiReadProtocolAndCallback(&mClient.mCtx, &gCalls, 1000000))
      << aciGetErrorMsg(aciGetErrorCode());
  EXPECT_EQ(3, gCalls);
  EXPECT_EQ(0u, mClient.mCtx.mCmSeqNo);
  ASSERT_EQ(ACI_SUCCESS, cmiReadProtocolAndCallback(&mClient.mCtx, &gCalls, 1000000));
  EXPECT_EQ(4, gCalls);
  // A block out of sequence, and an operation this client cannot read.
  send(sV6Block(CMP_MODULE_DB, 0x80000002, 3, 4, {CMP_OP_DB_FreeResult}));
  EXPECT_EQ(ACI_FAILURE, cmiReadProtocolAndCallback(&mClient.mCtx, &gCalls, 1000000));
  EXPECT_EQ(cmERR_INVALID_PROTOCOL_SEQUENCE, aciGetErrorCode());
  EXPECT_EQ(ACI_SUCCESS, cmiSetCallback(CMP_MODULE_DB, CMP_OP_DB_FreeResult, nullptr));
  EXPECT_EQ(ACI_SUCCESS, cmiSetCallback(CMP_MODULE_DB, CMP_OP_DB_CancelResult, nullptr));

  // The reply: an empty last block closes a message whose blocks were sent.
  mClient.mCtx.mWriteHeader.mSequenceNo = 1;
  ASSERT_EQ(ACI_SUCCESS, cmiFlushProtocol(&mClient.mCtx, ACP_TRUE));
  const std::vector<acp_uint8_t> sEnd = receive();
  ASSERT_EQ(16u, sEnd.size());
  EXPECT_EQ(6, sEnd[0]);
  EXPECT_EQ(0x80000001u, cmbGetU32(&sEnd[4]));
  EXPECT_EQ(0u, mClient.mCtx.mWriteHeader.mSequenceNo);
  EXPECT_EQ(nullptr, mClient.mCtx.mWriteBlock);
  // Nothing to end: no block is sent.
  EXPECT_EQ(ACI_SUCCESS, cmiFlushProtocol(&mClient.mCtx, ACP_TRUE));
}

}  // namespace
