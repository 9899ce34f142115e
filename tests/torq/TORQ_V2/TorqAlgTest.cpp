// Gateway messages handed to the ALG handler in-process: short bodies and
// other ids dropped unread, the kept message's SDP replaced, the event on
// the call machine with the body, the sender's address learned.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ApTestLog.h"
#include "BcmEvt.h"
#include "BcmTestFrame.h"
#include "BcmTestMsg.h"
#include "TorqAlgIf.h"
#include "TorqCtx.h"
#include "TorqTestStore.h"

namespace {

// Each case builds one message in mMsg and hands it to torqAlgRecvHdlr against one call context
// that sits at O_Null, where the installed action records what the event carried.
class TorqAlgRecv : public TorqStoreTest {
 protected:
  void SetUp() override {
    bcmTestWorld();
    BcmTestFrame* f = bcmTestFrame();
    BcmTestPics::sReset();
    mSeenSdp.clear();
    // The call machine gets its test table before the store is set up and before the call context
    // is allocated in cluster kClust and started originating at O_Null.
    ASSERT_EQ(f->mInitBcsm(BCSM_TYPE_call, BcmTestPics::sTable), uTrue);
    TorqStoreTest::SetUp();
    ASSERT_EQ(torqAllocCallCtx(kClust, 0, &mCall), uTrue);
    bcmBcsmInitCtx(mCall, BCSM_DIR_originate, BCSM_PIC_O_Null);
    // What the call machine sees of the body during the run.
    BcmTestPics::sAct[BCSM_PIC_O_Null] = [this](BcsmEvent_* e) {
      // The event info points at the received body. The SDP is read only up to its first NUL or
      // the field's size, so an unterminated field is not read past.
      const auto* b = static_cast<const CSCF_MGCO_Ctrl*>(e->mEvtInfo->u.mAlg.mMsg);
      mSeenChosen = e->mEvtInfo->mChosen;
      mSeenSdp = std::string(b->mSDP, strnlen(b->mSDP, sizeof(b->mSDP)));
      // After recording, the action still takes the basic transition, so the call machine moves as
      // it would without the test.
      BcmBcsm::mIsBasicTransition(e);
    };
    mMsg.reset(new IpcMsg());
  }
  void TearDown() override {
    TorqStoreTest::TearDown();
    bcmTestFrame();
  }
  IpcMsg* msg(IpcMsgID id, xui32 len, xui64 callId, const char* sdp) {
    // The whole message is cleared, so any field not set here, such as the direction word, is
    // zero.
    memset(mMsg.get(), 0, sizeof(IpcMsg));
    mMsg->mHead.mMsgID = id;
    mMsg->mHead.mSrcID.value = 0x2F030C01u;
    mMsg->mHead.mSeqNum = 9;
    // The body length is set apart from the record, so a case can claim fewer bytes than
    // CSCF_MGCO_Ctrl holds.
    mMsg->mHead.mBodyLen = len;
    auto* b = reinterpret_cast<CSCF_MGCO_Ctrl*>(mMsg->mBody);
    b->mCallID = callId;
    // snprintf cuts an over-long SDP to the field and always leaves a NUL.
    snprintf(b->mSDP, sizeof(b->mSDP), "%s", sdp);
    return mMsg.get();
  }
  BcmPCallCTX_* mCall = nullptr;
  std::unique_ptr<IpcMsg> mMsg;
  xui32 mSeenChosen = 0;
  std::string mSeenSdp;
};

TEST_F(TorqAlgRecv, ControlAnswerReplacesTheKeptSdpThenRaisesTheEvent) {
  BcmMsg kept(bcmReq("Content-Type: application/sdp\r\n", "v=0\r\no=old\r\n"));
  mCall->mSipEvt.mSipMsgId = kept.mId;
  // The length is the whole record (2304), and the call id is this call's context id, so the
  // handler finds mCall.
  torqAlgRecvHdlr(nullptr, nullptr, msg(CSCF_rsMgco_CtrlTerm, 2304, mCall->mBcsm.mCtxId, "v=0"), nullptr);
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  EXPECT_EQ(BcmTestPics::sCalls[0].mEvtId, static_cast<BcmEvtId>(bcmAlgEvtId_rsCtrlTerm));
  EXPECT_EQ(BcmTestPics::sCalls[0].mCtx, mCall);
  EXPECT_EQ(mSeenChosen, 10u);
  EXPECT_EQ(mSeenSdp, "v=0");
  // The sender's address is learned from the header's source, which msg() fixes.
  EXPECT_EQ(mCall->mMGFMAddr.value, 0x2F030C01u);
  SipMsgBody body{};
  ASSERT_EQ(sipMsgGetBody(kept.mId, &body), sipRtn_OK);
  EXPECT_EQ(std::string(body.mValue, body.mLength), "v=0");

  // No SDP: the kept message stays, the event still runs.
  ApTestLog log(L_MIN);
  // With an empty SDP, the body from the first run ("v=0") stays on the kept message.
  torqAlgRecvHdlr(nullptr, nullptr, msg(CSCF_rsMgco_CtrlTerm, 2304, mCall->mBcsm.mCtxId, ""), nullptr);
  EXPECT_TRUE(log.mHas("CSCF_rsMgco_CtrlTerm no SDP error")) << log.mText();
  ASSERT_EQ(BcmTestPics::sCalls.size(), 2u);
  ASSERT_EQ(sipMsgGetBody(kept.mId, &body), sipRtn_OK);
  EXPECT_EQ(std::string(body.mValue, body.mLength), "v=0");
  // Unlinks the kept message from the call before the case ends.
  mCall->mSipEvt.mSipMsgId = 0;
}

// The gateway's direction word may hold any value: the body's print shows it
// as a number and the message is handled as any other.
TEST_F(TorqAlgRecv, DirectionWordOutsideTheEnumerationIsPrintedAsANumber) {
  IpcMsg* m = msg(CSCF_rqMgco_Notify, 2304, mCall->mBcsm.mCtxId, "v=0");
  const xui32 dir = 774910001u;
  // The direction is written straight into the body at its field's offset, because msg() leaves it
  // zero.
  memcpy(m->mBody + offsetof(CSCF_MGCO_Ctrl, mBcsmDir), &dir, sizeof(dir));
  ApTestLog log(L_DEB1);
  torqAlgRecvHdlr(nullptr, nullptr, m, nullptr);
  EXPECT_TRUE(log.mHas("SetRemoteSDP(0) mBcsmDir(774910001) mMyUID(")) << log.mText();
  ASSERT_EQ(BcmTestPics::sCalls.size(), 1u);
  EXPECT_EQ(BcmTestPics::sCalls[0].mEvtId, bcmEvtMake(ALG_EVT, CSCF_rqMgco_Notify));
}

TEST_F(TorqAlgRecv, MessagesNobodyTakesAreDropped) {
  const xui64 id = mCall->mBcsm.mCtxId;
  struct Case {
    const char* mWhat;
    IpcMsgID mId;
    xui32 mLen;
    xui64 mCallId;
    const char* mLine;
  } cases[] = {
      {"our own request id", CSCF_rqMgco_CtrlTerm, 2304, id, "unexpected ALG message(0x1950fb6)"},
      {"answer to the gateway's audit", CSCF_rsMgco_Audit, 2304, id, "unexpected ALG message(0x2950fb8)"},
      {"short notice", CSCF_rqMgco_Notify, 2303, id, "bodyLen(2303) shorter than its record(2304): dropped"},
      {"header only", CSCF_rsMgco_SubTerm, 0, id, "bodyLen(0) shorter than its record(2304): dropped"},
      {"unknown call", CSCF_rqMgco_Notify, 2304, id + 1, "FAIL torqFindCallCtx(ctxId:0x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mWhat);
    ApTestLog log(L_MIN);
    torqAlgRecvHdlr(nullptr, nullptr, msg(c.mId, c.mLen, c.mCallId, "v=0"), nullptr);
    EXPECT_TRUE(log.mHas(c.mLine)) << log.mText();
    EXPECT_TRUE(BcmTestPics::sCalls.empty());
    // No case reaches the call, so the address is never learned and stays at the zero the fresh
    // context holds.
    EXPECT_EQ(mCall->mMGFMAddr.value, 0u);
  }
  // The gateway's own requests each reach the call.
  for (IpcMsgID g : {CSCF_rqMgco_Audit, CSCF_rqMgco_AuditCapa, CSCF_rqMgco_Notify, CSCF_rsMgco_SubTerm}) {
    BcmTestPics::sCalls.clear();
    // An empty SDP does not stop these ids: each raises one ALG event built from its own id.
    torqAlgRecvHdlr(nullptr, nullptr, msg(g, 2304, id, ""), nullptr);
    ASSERT_EQ(BcmTestPics::sCalls.size(), 1u) << std::hex << g;
    EXPECT_EQ(BcmTestPics::sCalls[0].mEvtId, bcmEvtMake(ALG_EVT, g));
  }
}

}  // namespace
