// Policy messages handed to the handler in-process: bodies shorter than
// their record dropped unread, peer counts cut, the event on the call or
// registration machine with its information, the sender's address learned.
// (No IPC entity here: the answers the handler sends are not seen.)
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmTestFrame.h"
#include "TorqCtx.h"
#include "TorqQmIf.h"
#include "TorqTestStore.h"

namespace {

class TorqQmRecv : public TorqStoreTest {
 protected:
  // The frame and both machines are set up with the recording table, and the recorded events are
  // reset, before the base class builds the context store, so each case starts with an empty
  // BcmTestPics::sCalls.
  void SetUp() override {
    bcmTestWorld();
    mFrame = bcmTestFrame();
    BcmTestPics::sReset();
    ASSERT_EQ(mFrame->mInitBcsm(BCSM_TYPE_call, BcmTestPics::sTable), uTrue);
    ASSERT_EQ(mFrame->mInitBcsm(BCSM_TYPE_reg, BcmTestPics::sTable), uTrue);
    TorqStoreTest::SetUp();
    mMsg.reset(new IpcMsg());
  }
  void TearDown() override {
    TorqStoreTest::TearDown();
    bcmTestFrame();
  }
  // A message of id with a zeroed body of len bytes for mCallId.
  IpcMsg* msg(IpcMsgID id, xui32 len, xui64 callId, xui32 seq = 33) {
    // Only the header and the first len bytes are zeroed, so len must fit the IpcMsg body; one
    // buffer is reused by every call to msg().
    memset(mMsg.get(), 0, sizeof(IpcMsgHead) + len);
    mMsg->mHead.mMsgID = id;
    mMsg->mHead.mSrcID.value = 0x2F032803u;
    mMsg->mHead.mSeqNum = seq;
    mMsg->mHead.mBodyLen = len;
    // The first 8 body bytes carry the context id the handler looks up: a call, or a binding for
    // registration-level messages.
    memcpy(mMsg->mBody, &callId, 8);
    return mMsg.get();
  }
  BcmTestFrame* mFrame = nullptr;
  std::unique_ptr<IpcMsg> mMsg;
};

TEST_F(TorqQmRecv, AuthorizationAnswerBecomesTheCallsEvent) {
  BcmPCallCTX_* call = nullptr;
  ASSERT_EQ(torqAllocCallCtx(kClust, 0, &call), uTrue);
  bcmBcsmInitCtx(call, BCSM_DIR_originate, BCSM_PIC_O_Null);
  // The body is given its full record length, so the length check passes and the body is read.
  IpcMsg* m = msg(CSCF_rsRxAuth, sizeof(CSCF_rsSbiAuthStruct), call->mBcsm.mCtxId);
  auto* rs = reinterpret_cast<CSCF_rsSbiAuthStruct*>(m->mBody);
  rs->mANCIDNum = 17;  // more than the arrays hold
  rs->mANCID[0].mFlowsNum = 17;
  snprintf(rs->mIndAscUri, sizeof(rs->mIndAscUri), "%s", "http://qm/1");
  ApTestLog log(L_MIN);
  torqQmMsgHandler(nullptr, nullptr, m, nullptr);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  const BcmTestPicCall& pc = BcmTestPics::sCalls[0];
  EXPECT_EQ(pc.mEvtId, bcmQmEvtId_rsRxAuth);
  EXPECT_EQ(pc.mCtx, call);
  ASSERT_TRUE(pc.mEvtInfo.has_value());
  EXPECT_EQ(pc.mEvtInfo->mChosen, 6u);
  EXPECT_EQ(pc.mEvtInfo->u.mQm.mSeqNum, 33u);
  EXPECT_EQ(pc.mEvtInfo->u.mQm.isCallforReg, uFalse);
  EXPECT_EQ(call->mANCIDNum, 16u);
  EXPECT_EQ(call->mANCID[0].mFlowsNum, 16u);
  EXPECT_STREQ(call->mIndAscUri, "http://qm/1");
  // The source address written by msg() becomes the call's policy address.
  EXPECT_EQ(call->mQmimAddr.value, 0x2F032803u);
  EXPECT_TRUE(log.mHas("ANCID count(17) over 16")) << log.mText();
}

TEST_F(TorqQmRecv, ShortBodiesAreDroppedUnread) {
  BcmPCallCTX_* call = nullptr;
  ASSERT_EQ(torqAllocCallCtx(kClust, 0, &call), uTrue);
  struct {
    IpcMsgID id;
    xui32 record;
  } rows[] = {{CSCF_rsRxAuth, 21344},          {CSCF_rsRxSessionTermination, 760}, {CSCF_rsSbiSessionTermination, 160},
              {CSCF_rqRxAbortSession, 176},    {CSCF_rqRxReleaseSession, 21056},   {CSCF_rqRxGetSessionInfo, 21096},
              {CSCF_nfHttpNotifyEvent, 952},   {CSCF_nfHttpNotifyTerminate, 140}};
  // Each row is a message id with its record size, sent one byte short; for example, the
  // termination notice goes out with 139 bytes against its 140-byte record.
  for (auto& r : rows) {
    SCOPED_TRACE(r.id);
    ApTestLog log(L_MIN);
    torqQmMsgHandler(nullptr, nullptr, msg(r.id, r.record - 1, call->mBcsm.mCtxId), nullptr);
    EXPECT_TRUE(log.mHas("shorter than its record(" + std::to_string(r.record) + ")")) << log.mText();
    EXPECT_TRUE(BcmTestPics::sCalls.empty());
    // The address stays zero, so nothing was learned from the dropped body.
    EXPECT_EQ(call->mQmimAddr.value, 0u);
  }
  // The notice of exactly 140 bytes is read.
  IpcMsg* m = msg(CSCF_nfHttpNotifyTerminate, 140, call->mBcsm.mCtxId);
  const xui32 cause = TC_DIAMETER_USER_MOVED;
  // Bytes 136 to 139 are the last four of the 140-byte notice, where the termination cause is read
  // from.
  memcpy(m->mBody + 136, &cause, 4);
  torqQmMsgHandler(nullptr, nullptr, m, nullptr);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  EXPECT_EQ(BcmTestPics::sCalls[0].mEvtId, bcmQmEvtId_rqSbiAbortSession);
  EXPECT_EQ(call->mRxAbortCause_PCF, TC_DIAMETER_USER_MOVED);

  ApTestLog log(L_MIN);
  // A QM answer the handler does not take is logged with its id and raises no event.
  torqQmMsgHandler(nullptr, nullptr, msg(CSCF_rsHttpNotifyEvent, 0, 0), nullptr);
  EXPECT_TRUE(log.mHas("unexpected QM message(0x2950f5e)"));
}

TEST_F(TorqQmRecv, RegistrationLevelAnswerGoesToTheRunningTransaction) {
  BcmPBindCTX_* b = nullptr;
  ASSERT_EQ(torqAllocBindCtx(kClust, 0, &b), uTrue);
  // With mUeMsgType set to REGISTER, the id is treated as a binding and the event goes to that
  // binding's running transaction.
  IpcMsg* m = msg(CSCF_rsRxAuth, sizeof(CSCF_rsSbiAuthStruct), b->mBindId);
  reinterpret_cast<CSCF_rsSbiAuthStruct*>(m->mBody)->mUeMsgType = UE_MSG_REGISTER;
  {
    ApTestLog log(L_MIN);
    torqQmMsgHandler(nullptr, nullptr, m, nullptr);
    // The binding names no transaction yet, so the lookup fails and the message is dropped.
    EXPECT_TRUE(log.mHas("FAIL torqFindTrCtx")) << log.mText();
    EXPECT_TRUE(BcmTestPics::sCalls.empty());
  }
  BcmPTrCTX_* tr = nullptr;
  ASSERT_EQ(torqAllocTrCtx(kClust, 0, &tr, uTrue), uTrue);
  bcmBcsmInitCtx(tr, BCSM_DIR_originate, BCSM_PIC_O_Null);
  // This link lets the same unchanged message find the transaction the second time.
  b->mTrBcsm = tr->mBcsm.mCtxId;
  torqQmMsgHandler(nullptr, nullptr, m, nullptr);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  EXPECT_EQ(BcmTestPics::sCalls[0].mCtx, tr);
  EXPECT_EQ(BcmTestPics::sCalls[0].mEvtId, bcmQmEvtId_rsRxAuth);
  EXPECT_EQ(tr->mQmimAddr.value, 0x2F032803u);
}

TEST_F(TorqQmRecv, UnknownCallRaisesNoEvent) {
  ApTestLog log(L_MIN);
  // 176 is the abort record's full length, so only the call lookup fails.
  torqQmMsgHandler(nullptr, nullptr, msg(CSCF_rqRxAbortSession, 176, 0x1234), nullptr);
  EXPECT_TRUE(log.mHas("FAIL torqFindCallCtx(ctxId:0x1234)")) << log.mText();
  EXPECT_TRUE(BcmTestPics::sCalls.empty());
}

}  // namespace
