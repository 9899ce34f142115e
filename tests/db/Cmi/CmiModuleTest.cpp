// Module start and stop, callbacks, sessions, contexts and capacity checks.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CmiTestUtil.h"
#include "cmbError.h"
#include "cmi.h"

namespace {

// One start for the whole program, as the client core does it.
struct CmiEnv : ::testing::Environment {
  // Starts the modules once, with a pending limit of 5, before any test runs; every test below
  // sees an init count of 1.
  void SetUp() override { ASSERT_EQ(ACI_SUCCESS, cmiInitialize(5)); }
  void TearDown() override { EXPECT_EQ(ACI_SUCCESS, cmiFinalize()); }
};
::testing::Environment* const sEnv = ::testing::AddGlobalTestEnvironment(new CmiEnv);

// A second start only raises the count, from 1 to 2, and keeps the limit of 5 rather than taking
// 99; the matching stop brings the count back to 1 and leaves both shared pools allocated.
TEST(CmiModule, SecondStartKeepsTheLimitAndRegistersTheMessages) {
  ASSERT_EQ(ACI_SUCCESS, cmiInitialize(99));
  EXPECT_EQ(5u, gMaxPendingList);
  EXPECT_EQ(2, gCMInitCountClient);
  EXPECT_EQ(ACI_SUCCESS, cmiFinalize());
  EXPECT_EQ(1, gCMInitCountClient);
  EXPECT_NE(nullptr, gCmbPoolSharedPoolClient[CMB_POOL_IMPL_LOCAL]);
  EXPECT_NE(nullptr, gCmbPoolSharedPoolClient[CMB_POOL_IMPL_IPC]);
  // Module 0 is rejected, and the error code maps to the message "Invalid module".
  EXPECT_EQ(ACI_FAILURE, cmiSetCallback(0, 0, nullptr));
  EXPECT_EQ(cmERR_INVALID_MODULE, aciGetErrorCode());
  EXPECT_STREQ("Invalid module", aciGetErrorMsg(aciGetErrorCode()));
}

TEST(CmiModule, AStopTooManyBreaksTheModuleForGood) {
  // Breaking the module is permanent, so it runs in a forked child: the parent's environment keeps
  // its count of 1. The child exits with the number of checks that failed, so 0 means every step
  // matched.
  const pid_t sChild = fork();
  if (sChild == 0) {
    int sFaults = 0;
    // The child inherits the environment's count of 1, so one stop brings it to 0 and the next
    // finds nothing left to stop.
    sFaults += cmiFinalize() != ACI_SUCCESS;             // 1 -> 0: layers stopped
    sFaults += cmiFinalize() != ACI_FAILURE;             // at 0: broken
    sFaults += gCMInitCountClient != -1;
    sFaults += cmiInitialize(1) != ACI_FAILURE;          // never again
    sFaults += gCMInitCountClient != -1;
    _exit(sFaults);
  }
  int sStatus = 0;
  ASSERT_EQ(sChild, waitpid(sChild, &sStatus, 0));
  ASSERT_TRUE(WIFEXITED(sStatus));
  EXPECT_EQ(0, WEXITSTATUS(sStatus));
}

TEST(CmiModule, CallbacksAndOperationNames) {
  // Modules 0 and 3 are rejected. Module 1 takes operation 81 but not 82, and module 2 takes 43
  // but not 44.
  struct {
    acp_uint8_t mModule;
    acp_uint8_t mOp;
    ACI_RC mResult;
    acp_uint32_t mCode;
  } sCases[] = {{0, 0, ACI_FAILURE, cmERR_INVALID_MODULE}, {3, 0, ACI_FAILURE, cmERR_INVALID_MODULE},
                {1, 82, ACI_FAILURE, cmERR_INVALID_OPERATION}, {2, 44, ACI_FAILURE, cmERR_INVALID_OPERATION},
                {1, 81, ACI_SUCCESS, 0}, {2, 43, ACI_SUCCESS, 0}};
  // Each case clears a callback by passing nullptr; the error code is checked only when a failure
  // is expected.
  for (const auto& c : sCases) {
    EXPECT_EQ(c.mResult, cmiSetCallback(c.mModule, c.mOp, nullptr)) << int(c.mModule) << "/" << int(c.mOp);
    if (c.mResult == ACI_FAILURE) {
      EXPECT_EQ(c.mCode, aciGetErrorCode());
    }
  }
  // Clearing with nullptr stores cmpCallbackNULL in the table. Module 1 names its operations from
  // the DB map and module 0 from the base map.
  EXPECT_EQ(cmpCallbackNULL, gCmpCallbackFunctionDBClient[81]);
  EXPECT_STREQ(gCmpOpDBMapClient[72], cmiGetOpName(1, 72));
  EXPECT_STREQ(gCmpOpBaseMapClient[1], cmiGetOpName(0, 1));
  EXPECT_EQ(cmpCallbackBASEHandshake, gCmpCallbackFunctionBASEClient[CMP_OP_BASE_Handshake]);
}

TEST(CmiSession, RegistrationAndLinks) {
  cmiSession sSession = {};
  sSession.mCounterpartID = 7;
  // Adding a session gives it a nonzero id, makes the second argument its owner, resets the
  // counterpart id from 7 to 0 and records the module.
  ASSERT_EQ(ACI_SUCCESS, cmiAddSession(&sSession, &sSession, CMP_MODULE_DB));
  EXPECT_NE(0, sSession.mSessionID);
  EXPECT_EQ(&sSession, sSession.mOwner);
  EXPECT_EQ(0, sSession.mCounterpartID);
  EXPECT_EQ(CMP_MODULE_DB, sSession.mModuleID);
  cmiSession sBad = {};
  EXPECT_EQ(ACI_FAILURE, cmiAddSession(&sBad, nullptr, 3));
  EXPECT_EQ(cmERR_UNKNOWN_MODULE, aciGetErrorCode());

  cmnLink* sListen = nullptr;
  cmnLink* sPeer = nullptr;
  ASSERT_EQ(ACI_SUCCESS, cmiAllocLink(&sListen, CMN_LINK_TYPE_LISTEN, CMN_LINK_IMPL_TCP));
  ASSERT_EQ(ACI_SUCCESS, cmiAllocLink(&sPeer, CMN_LINK_TYPE_PEER_CLIENT, CMN_LINK_IMPL_TCP));
  // Only a peer link can join a session. The same link cannot be set twice, and nullptr detaches
  // it.
  EXPECT_EQ(ACI_FAILURE, cmiSetLinkForSession(&sSession, sListen));
  EXPECT_EQ(cmERR_INVALID_LINK_TYPE, aciGetErrorCode());
  ASSERT_EQ(ACI_SUCCESS, cmiSetLinkForSession(&sSession, sPeer));
  EXPECT_EQ(ACI_FAILURE, cmiSetLinkForSession(&sSession, sPeer));
  EXPECT_EQ(cmERR_LINK_ALREADY_REGISTERED, aciGetErrorCode());
  cmnLink* sGot = nullptr;
  EXPECT_EQ(ACI_SUCCESS, cmiGetLinkForSession(&sSession, &sGot));
  EXPECT_EQ(sPeer, sGot);
  EXPECT_EQ(ACI_SUCCESS, cmiSetLinkForSession(&sSession, nullptr));
  EXPECT_EQ(nullptr, sSession.mLink);

  EXPECT_EQ(ACI_SUCCESS, cmiRemoveSession(&sSession));
  // A second removal fails because the session is no longer added.
  EXPECT_EQ(ACI_FAILURE, cmiRemoveSession(&sSession));
  EXPECT_EQ(cmERR_SESSION_NOT_ADDED, aciGetErrorCode());
  EXPECT_EQ(ACI_SUCCESS, cmiFreeLink(sListen));
  EXPECT_EQ(ACI_SUCCESS, cmiFreeLink(sPeer));
  EXPECT_EQ(ACP_TRUE, cmiIsSupportedLinkImpl(3));
  EXPECT_EQ(ACP_FALSE, cmiIsSupportedLinkImpl(4));
}

TEST(CmiContext, CapacityChecksAndProtocolRecords) {
  cmiProtocolContext sCtx;
  cmiMakeCmBlockNull(&sCtx);
  // Without a write block the cursor counts as 16: 16 + 31889 + 6 + 856 = 32767.
  EXPECT_EQ(ACP_TRUE, cmiCheckInVariable(&sCtx, 31889));
  EXPECT_EQ(ACP_FALSE, cmiCheckInVariable(&sCtx, 31890));
  EXPECT_EQ(ACP_TRUE, cmiCheckInBinary(&sCtx, 31889));
  EXPECT_EQ(ACP_TRUE, cmiCheckInBit(&sCtx, 31886));
  EXPECT_EQ(ACP_FALSE, cmiCheckInNibble(&sCtx, 31887));
  // Sizes near 2^32 never wrap into "fits".
  EXPECT_EQ(ACP_FALSE, cmiCheckInVariable(&sCtx, 0xFFFFFFFFu - 100));
  EXPECT_EQ(ACP_FALSE, cmiCheckInBit(&sCtx, 0xFFFFFFFFu));

  ClientContext sClient;
  ASSERT_TRUE(sClient.open(CMN_LINK_IMPL_TCP));
  // The client context already holds blocks, so allocation fails; its write cursor stands at 16,
  // just past the header.
  EXPECT_EQ(ACI_FAILURE, cmiAllocCmBlock(&sClient.mCtx, CMP_MODULE_DB, sClient.mLink, nullptr));  // has blocks
  EXPECT_EQ(16, sClient.mCtx.mWriteBlock->mCursor);
  // A cursor of 1000 is 984 past the header, so the limit drops by 984: 30905 fits and 30906 does
  // not.
  sClient.mCtx.mWriteBlock->mCursor = 1000;
  EXPECT_EQ(ACP_TRUE, cmiCheckInVariable(&sClient.mCtx, 31889 - 984));
  EXPECT_EQ(ACP_FALSE, cmiCheckInVariable(&sClient.mCtx, 31890 - 984));
  sClient.mCtx.mWriteBlock->mCursor = 16;
  // A header-only write block is not sent.
  EXPECT_EQ(ACI_SUCCESS, cmiSend(&sClient.mCtx, ACP_TRUE));
  // The sequence number stays 0 because no block went out.
  EXPECT_EQ(0u, sClient.mCtx.mWriteHeader.mSequenceNo);

  cmiProtocol sProtocol;
  // A base Error record gets its own finalizer. Finalizing resets it to cmpArgNULL, so a second
  // call has nothing to run.
  ASSERT_EQ(ACI_SUCCESS, cmiInitializeProtocol(&sProtocol, &gCmpModuleClientBASE, CMP_OP_BASE_Error));
  EXPECT_EQ(cmpArgFinalizeBASEError, sProtocol.mFinalizeFunction);
  EXPECT_EQ(ACI_SUCCESS, cmiFinalizeProtocol(&sProtocol));
  EXPECT_EQ(cmpArgNULL, sProtocol.mFinalizeFunction);
  EXPECT_EQ(ACI_SUCCESS, cmiFinalizeProtocol(&sProtocol));  // nothing left to do
  // Enabling and disabling compression only flips the context's flag.
  EXPECT_EQ(ACI_SUCCESS, cmiEnableCompress(&sClient.mCtx));
  EXPECT_EQ(ACP_TRUE, sClient.mCtx.mCompressFlag);
  EXPECT_EQ(ACI_SUCCESS, cmiDisableCompress(&sClient.mCtx));
  EXPECT_EQ(ACP_FALSE, sClient.mCtx.mCompressFlag);
}

}  // namespace
