// The send helpers on the shared SIP harness: a relay-mode stack made by
// sipInit whose relay function records every text sent, with the
// transaction users' recorders. Time is driven on the harness's wheel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "BcmSipSnd.h"
#include "SipTrsEntity.h"
#include "SipTrsTestUtil.h"

namespace {

using sipt::answer;

// A 64-bit context id that the send helper stores as the transaction's user pointer.
constexpr BcmBcsmId kCtx = 0x4402123400000005ull;

// Widens through uintptr_t so a context id can be compared with a stored void* user pointer.
inline void* sPtr(xui64 v) { return reinterpret_cast<void*>(static_cast<uintptr_t>(v)); }

// What the App user's callbacks find as the transaction's user pointer (the
// framework reads it there with sipTrsGetTrUserPtr).
SipEntity* g_entity = nullptr;
// The user pointers found by the callbacks, in call order, compared whole against the expected
// list.
std::vector<void*> g_seen;
// Reads the pointer through g_entity, so SetUp must set g_entity before any callback can fire.
void sSeen(SipTrsId id) {
  void* p = nullptr;
  EXPECT_EQ(sipTrsGetTrUserPtr(g_entity, id, &p), sipRtn_OK);
  g_seen.push_back(p);
}
void sOnRecv(const SipHarnessTrsRecv& r) { sSeen(r.mTrsId); }
void sOnEvent(const SipHarnessTrsEvent& e) { sSeen(e.mTrsId); }

// SetUp builds the stack with mTrsNum transactions and a baseline on its entity, then installs the
// receive and event hooks. TearDown lets the timers run out, terminates every transaction still
// held, and then deletes the baseline before the stack.
class BcmSipSnd : public ::testing::Test {
 protected:
  void SetUp() override {
    SipHarnessStackOpt opt;
    opt.mTrsNum = mTrsNum;
    mStack = new SipHarnessStack(opt);
    mE = mStack->mEntity;
    mBase = new SipHarnessTrsBaseline(mE);
    g_entity = mE;
    g_seen.clear();
    g_sipHarnessOnTrsRecv = sOnRecv;
    g_sipHarnessOnTrsEvent = sOnEvent;
  }
  void TearDown() override {
    // 40000 ms is longer than the 33000 ms the time-out case needs, so no timer can fire after the
    // stack is gone.
    sipHarnessAdvanceMs(40000);  // every timer of the case runs out
    // Transactions that ended are the user's to delete.
    SipTrs* trs = nullptr;
    xi32 uid = 0;
    SipTrsUID* t = mE->mTrsEntity->mTrsUID;
    // Iteration starts from the first slot only after the rewind.
    t->mRewind();
    while (t->mNext(&trs, &uid, nullptr) == uTrue) EXPECT_EQ(sipTermTrs(mE, uid, uTrue), sipRtn_OK);
    delete mBase;
    delete mStack;
  }
  // A request of the framework (the stack adds the Via).
  SipMsgId mRequest(const std::string& method = "OPTIONS") {
    return sipt::decode(sipt::stackRequest(method));
  }
  // A request whose text no encode buffer of the stack holds.
  SipMsgId mHugeRequest() {
    // The 20000-byte body lives in mBody so the bytes outlive the call. The request is too large
    // to encode, so sipTrsSend fails.
    SipMsgId id = mRequest("MESSAGE");
    mBody.assign(20000, 'b');
    SipMsgBody body = {&mBody[0], static_cast<xui32>(mBody.size())};
    EXPECT_EQ(sipMsgSetBody(id, body), sipRtn_OK);
    return id;
  }
  // A message counts as existing as long as its type can still be read.
  bool mExists(SipMsgId id) {
    SipMsgType t;
    return sipMsgGetMsgType(id, &t) == sipRtn_OK;
  }

  xui32 mTrsNum = 32;
  SipHarnessStack* mStack = nullptr;
  SipEntity* mE = nullptr;
  SipHarnessTrsBaseline* mBase = nullptr;
  std::string mBody;
};

// A successful send gives a nonzero id and relays text that starts with the request line. The
// transaction's user pointer is the context id, the trace sees the caller's pointer, and the App
// user receives the answer with the context id.
TEST_F(BcmSipSnd, RequestGoesOutAndItsCallbacksGetTheContextId) {
  SipTpInfo to = sipt::ueInfo();
  SipTrsId id = 0;
  int traceMark = 0;
  ASSERT_EQ(bcmSndSipReq(mE, mRequest(), &to, &id, kCtx, uTrue, &traceMark), uTrue);
  EXPECT_NE(id, 0u);
  ASSERT_FALSE(g_sipHarnessRelayed.empty());
  const std::string sent = g_sipHarnessRelayed.back().mText;
  EXPECT_EQ(sent.rfind("OPTIONS sip:ue@192.0.2.7:5070 SIP/2.0\r\n", 0), 0u);
  void* user = nullptr;
  ASSERT_EQ(sipTrsGetTrUserPtr(mE, id, &user), sipRtn_OK);
  EXPECT_EQ(user, sPtr(kCtx));
  // The trace function got the caller's pointer.
  ASSERT_FALSE(g_sipHarnessTraces.empty());
  EXPECT_EQ(g_sipHarnessTraces.back().mUserPtr, &traceMark);
  // The answer reaches the App user, whose transaction holds the context id.
  ASSERT_EQ(sipHarnessPush(mE, answer(sent, "200 OK")), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessTrsReceived.size(), 1u);
  EXPECT_EQ(g_sipHarnessTrsReceived[0].mTrsId, id);
  EXPECT_EQ(g_seen, std::vector<void*>{sPtr(kCtx)});
}

// A MESSAGE that is never answered ends in a single time-out event after 33000 ms, carrying the
// context id.
TEST_F(BcmSipSnd, TimeOutReachesTheUserWithTheContextId) {
  SipTpInfo to = sipt::ueInfo();
  SipTrsId id = 0;
  ASSERT_EQ(bcmSndSipReq(mE, mRequest("MESSAGE"), &to, &id, kCtx, uFalse, nullptr), uTrue);
  sipHarnessAdvanceMs(33000);
  ASSERT_EQ(g_sipHarnessTrsEvents.size(), 1u);
  EXPECT_EQ(g_sipHarnessTrsEvents[0].mEvent, sipTrsEventTimeOut);
  EXPECT_EQ(g_seen, std::vector<void*>{sPtr(kCtx)});
  // Without a pointer of the caller the trace pointer is the context id too.
  ASSERT_FALSE(g_sipHarnessTraces.empty());
  EXPECT_EQ(g_sipHarnessTraces.front().mUserPtr, sPtr(kCtx));
}

// A context id of 0 leaves the caller's pointer as the user pointer, and the helper logs a line
// naming sipTrsSetTrUserPtr.
TEST_F(BcmSipSnd, AZeroContextIdLeavesTheCallersPointer) {
  SipTpInfo to = sipt::ueInfo();
  SipTrsId id = 0;
  int mark = 0;
  ApTestLog log(L_MIN);
  ASSERT_EQ(bcmSndSipReq(mE, mRequest(), &to, &id, 0, uTrue, &mark), uTrue);
  void* user = nullptr;
  ASSERT_EQ(sipTrsGetTrUserPtr(mE, id, &user), sipRtn_OK);
  EXPECT_EQ(user, &mark);
  EXPECT_TRUE(log.mHas("<bcmSndSipReq> : sipTrsSetTrUserPtr(")) << log.mText();
}

// Each refusal leaves the message alive and id at 77, even when deletion was asked for with uTrue.
TEST_F(BcmSipSnd, RequestOfTheWrongKindOrArgumentsStayWithTheCaller) {
  SipTpInfo to = sipt::ueInfo();
  SipTrsId id = 77;
  SipMsgId rsp = sipt::decode(answer(sipt::ueRequest("OPTIONS"), "200 OK"));
  ApTestLog log(L_MIN | L_DEB2);
  EXPECT_EQ(bcmSndSipReq(mE, rsp, &to, &id, kCtx, uTrue, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("INVALID SIP MESSAGE(msgId:0x")) << log.mText();
  EXPECT_TRUE(log.mHas("only SIP request allowed"));
  EXPECT_TRUE(mExists(rsp));
  EXPECT_EQ(id, 77u);
  SipMsgId req = mRequest();
  EXPECT_EQ(bcmSndSipReq(mE, 0, &to, &id, kCtx, uTrue, nullptr), uFalse);
  EXPECT_EQ(bcmSndSipReq(nullptr, req, &to, &id, kCtx, uTrue, nullptr), uFalse);
  EXPECT_EQ(bcmSndSipReq(mE, req, nullptr, &id, kCtx, uTrue, nullptr), uFalse);
  EXPECT_EQ(bcmSndSipReq(mE, req, &to, nullptr, kCtx, uTrue, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("SipMsgId is invalid"));
  EXPECT_TRUE(log.mHas("pEntity is NULL"));
  EXPECT_TRUE(log.mHas("pTpInfo is NULL"));
  EXPECT_TRUE(log.mHas("pTrsId is NULL"));
  EXPECT_TRUE(mExists(req));
  // An id 1000 past a live one names no message, so the send fails at sipMsgGetType.
  const SipMsgId gone = req + 1000;
  EXPECT_EQ(bcmSndSipReq(mE, gone, &to, &id, kCtx, uTrue, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("FAIL sipMsgGetType(msgId:0x"));
  EXPECT_EQ(id, 77u);
  sipMsgDelete(rsp);
  sipMsgDelete(req);
}

// A failed send leaves no transaction and does not change id. The message is deleted only when
// uTrue was passed.
TEST_F(BcmSipSnd, AFailedSendLeavesNoTransactionAndDeletesOnlyWhenAsked) {
  SipTpInfo to = sipt::ueInfo();
  SipTrsId id = 77;
  const xui32 trsBefore = sipHarnessTrsHeld(mE);
  ApTestLog log(L_MIN);
  SipMsgId kept = mHugeRequest();
  EXPECT_EQ(bcmSndSipReq(mE, kept, &to, &id, kCtx, uFalse, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("FAIL sipTrsSend() rtn(")) << log.mText();
  EXPECT_TRUE(mExists(kept));
  EXPECT_EQ(id, 77u);
  EXPECT_EQ(sipHarnessTrsHeld(mE), trsBefore);
  SipMsgId dropped = mHugeRequest();
  EXPECT_EQ(bcmSndSipReq(mE, dropped, &to, &id, kCtx, uTrue, nullptr), uFalse);
  EXPECT_FALSE(mExists(dropped));
  EXPECT_EQ(sipHarnessTrsHeld(mE), trsBefore);
  sipMsgDelete(kept);
}

// A request is refused on a server transaction and kept. Zero or null arguments are refused. A
// response to another method is refused and deleted only with uTrue, and the response made on the
// transaction goes out.
TEST_F(BcmSipSnd, ResponsesOnServerTransactions) {
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("MESSAGE")), sipRtn_OK);
  SipTrsId srv = sipt::lastServerTrs();
  ASSERT_NE(srv, 0u);
  SipMsgId req = sipt::decode(sipt::stackRequest("OPTIONS"));
  ApTestLog log(L_MIN | L_DEB2);
  EXPECT_EQ(bcmSndSipRsp(mE, req, srv, uTrue, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("only SIP response allowed"));
  EXPECT_TRUE(mExists(req));
  sipMsgDelete(req);
  // req was deleted just above, so these calls depend only on the null entity, the zero message id
  // and the zero transaction id.
  EXPECT_EQ(bcmSndSipRsp(nullptr, req, srv, uTrue, nullptr), uFalse);
  EXPECT_EQ(bcmSndSipRsp(mE, 0, srv, uTrue, nullptr), uFalse);
  EXPECT_EQ(bcmSndSipRsp(mE, req, 0, uTrue, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("SipTrsId is invalid"));

  // A response to another method is refused by the transaction.
  SipMsgId other = 0;
  // The 200 is made on srv itself, so it answers the MESSAGE the transaction holds.
  ASSERT_EQ(sipTrsMakeResponse(mE, 200, srv, &other, nullptr), sipRtn_OK);
  SipMsgId wrong = sipt::decode(answer(sipt::ueRequest("INFO"), "200 OK"));
  EXPECT_EQ(bcmSndSipRsp(mE, wrong, srv, uFalse, nullptr), uFalse);
  EXPECT_TRUE(mExists(wrong));
  EXPECT_EQ(bcmSndSipRsp(mE, wrong, srv, uTrue, nullptr), uFalse);
  EXPECT_FALSE(mExists(wrong));
  // The response made on the transaction goes out.
  ASSERT_EQ(bcmSndSipRsp(mE, other, srv, uTrue, nullptr), uTrue);
  EXPECT_EQ(g_sipHarnessRelayed.back().mText.rfind("SIP/2.0 200 OK\r\n", 0), 0u);
}

// A zero status code, a zero transaction or a null entity is refused before any response is made.
// An unknown transaction fails in sipTrsMakeResponse, and 483 goes out with its reason phrase.
TEST_F(BcmSipSnd, FinalResponseFromAStatusCode) {
  ASSERT_EQ(sipHarnessPush(mE, sipt::ueRequest("OPTIONS")), sipRtn_OK);
  SipTrsId srv = sipt::lastServerTrs();
  ASSERT_NE(srv, 0u);
  // The count of messages the harness holds shows that refused calls made none and that the sent
  // response left none behind.
  const xui32 held = sipHarnessHeld();
  ApTestLog log(L_MIN | L_DEB2);
  EXPECT_EQ(bcmSndSipFinalRsp(mE, srv, 0, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("statusCode is zero"));
  EXPECT_EQ(bcmSndSipFinalRsp(mE, 0, 500, nullptr), uFalse);
  EXPECT_EQ(bcmSndSipFinalRsp(nullptr, srv, 500, nullptr), uFalse);
  EXPECT_EQ(sipHarnessHeld(), held);  // no response was made
  EXPECT_EQ(bcmSndSipFinalRsp(mE, srv + 1000, 500, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("FAIL sipTrsMakeResponse(trsId:0x"));
  ASSERT_EQ(bcmSndSipFinalRsp(mE, srv, 483, nullptr), uTrue);
  EXPECT_EQ(g_sipHarnessRelayed.back().mText.rfind("SIP/2.0 483 Too Many Hops\r\n", 0), 0u)
      << g_sipHarnessRelayed.back().mText;
  // The response went to the transaction: nothing else is held.
  EXPECT_EQ(sipHarnessHeld(), held);
}

}  // namespace
