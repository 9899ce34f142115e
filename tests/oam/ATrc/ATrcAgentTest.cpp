// The trace manager's messages handled in-process. Without an IPC entity
// every answer's send fails and the answer stays in the agent's mAnsMsg,
// where the tests read it byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ATrcAgent.h"
#include "ATrcTestUtil.h"
#include "OamTestUtil.h"

using oamtest::LogCapture;
using trctest::Agent;

namespace {

// The agent addresses every answer to this stored value, and expectHead checks that the answer's
// mDestID equals it rather than the request's source.
constexpr xui32 kMgr = 0x0F040506;    // the trace manager's address stored at set-up
// This value differs from kMgr on purpose, so an answer that went back to the sender would fail
// the destination check.
constexpr xui32 kOther = 0x0F070809;  // where a request came from

struct AgentFixture : ::testing::Test {
  Agent a{16, 2, 3, 1};
  IpcEntity* ent = reinterpret_cast<IpcEntity*>(&entStorage);  // only checked for null
  alignas(8) unsigned char entStorage[8] = {};
  AgentFixture() {
    // expectHead expects these two values as the answer's source and destination.
    a->mMyIpcID.value = 0x0F010203;
    a->mDestIpcID.value = kMgr;
  }

  // A request with its head: the body given, mUserParm and a source that is
  // not the trace manager's stored address.
  static IpcMsg* request(IpcMsgID id, const void* body, xui32 len, xui32 userParm) {
    // One static message serves every call, so each request overwrites the last and a returned
    // pointer is good only until the next call. Only the head is cleared, so body bytes past len
    // keep whatever an earlier request left there.
    static IpcMsg m;
    memset(&m.mHead, 0, sizeof(m.mHead));
    m.mHead.mMsgID = id;
    m.mHead.mSrcID.value = kOther;
    // This is a non-zero sequence number, so expectHead's check that mSeqNum is 0 shows the answer
    // does not copy the request's value.
    m.mHead.mSeqNum = 0xAAAAAAAA;
    // The agent must echo mUserParm unchanged in its answer, and expectHead compares it.
    m.mHead.mUserParm = userParm;
    m.mHead.mBodyLen = len;
    // len must fit in mBody. The short-body test copies at most 259 bytes out of a 300-byte
    // buffer.
    memcpy(m.mBody, body, len);
    return &m;
  }
  IpcMsg* setReq(xui32 jobId, const char* pttId, xi32 jobIdx, xui32 userParm) {
    MA_rqSetTrcStruct rq;
    memset(&rq, 0, sizeof(rq));
    rq.jobId = jobId;
    // The condition comes from a SIP job built by trctest::job; jobIdx is the value the agent logs
    // on the JOBIDX line.
    rq.trcCond = trctest::job(jobId, pttId, PROTO_SIP, jobIdx).mData;
    return request(MA_rqSetTrc, &rq, sizeof(rq), userParm);
  }
  IpcMsg* resetReq(xui32 jobId, xui32 userParm) {
    MA_rqResetTrcStruct rq;
    memset(&rq, 0, sizeof(rq));
    rq.jobId = jobId;
    // The pttId is fixed here, which is why the reset test expects "sip:alice" in the TRC_RST log.
    snprintf(rq.trcCond.pttId, sizeof(rq.trcCond.pttId), "sip:alice");
    return request(MA_rqResetTrc, &rq, sizeof(rq), userParm);
  }
  // Dispatch as the IPC entity does: through the unknown-message slot.
  void deliver(IpcMsg* m) { trcUnknownMsgHandlerFn(ent, nullptr, m, nullptr); }

  const IpcMsgHead& ans() const { return a->mAnsMsg.mHead; }
  // The fields are copied out of the raw body instead of read through a cast on mAnsMsg.
  MA_rsSetTrcStruct setAns() const {
    MA_rsSetTrcStruct rs;
    memcpy(&rs, a->mAnsMsg.mBody, sizeof(rs));
    return rs;
  }
  MA_rsResetTrcStruct resetAns() const {
    MA_rsResetTrcStruct rs;
    memcpy(&rs, a->mAnsMsg.mBody, sizeof(rs));
    return rs;
  }
  // This is true when any stored job matches a SIP condition with this pttId. Matching is by
  // case-insensitive prefix, so "sip:alice@x" matches a job set for "sip:alice".
  bool matches(const char* pttId) {
    AS_TRC_COND c = trctest::cond(pttId, PROTO_SIP);
    ATrcData* d = nullptr;
    return a->mFind(&c, &d) == uTrue;
  }
  // An accepted answer byte by byte: jobId at 0, uTrue at resultAt, every
  // other byte (reason, regSys) zero.
  void expectAcceptedBody(xui32 jobId, size_t resultAt, size_t len) const {
    // The expected image starts all zero. Combined with the tests' 0xEE fill, any byte the agent
    // leaves unwritten fails the comparison. A set answer is 136 bytes with its result at offset
    // 4; a reset answer is 140 bytes with its result at offset 8 and regSys at offset 4.
    std::vector<unsigned char> want(len, 0);
    xui32 one = uTrue;
    memcpy(want.data(), &jobId, 4);
    memcpy(want.data() + resultAt, &one, 4);
    EXPECT_EQ(0, memcmp(a->mAnsMsg.mBody, want.data(), len));
  }
  // The answer head the agent must build: its own fields, the rest zero.
  void expectHead(IpcMsgID id, xui32 len, xui32 userParm) const {
    EXPECT_EQ(ans().mMsgID, id);
    EXPECT_EQ(ans().mSrcID.value, 0x0F010203u);
    EXPECT_EQ(ans().mDestID.value, kMgr);
    EXPECT_EQ(ans().mSeqNum, 0u);
    EXPECT_EQ(ans().mUserParm, userParm);
    EXPECT_EQ(ans().mBodyLen, len);
  }
};

TEST_F(AgentFixture, SetStoresAndAnswersWithEchoes) {
  LogCapture log;
  // Any byte the agent does not clear stays 0xEE and breaks expectAcceptedBody.
  memset(a->mAnsMsg.mBody, 0xEE, 200);  // stale bytes must not reach the answer
  deliver(setReq(5080000, "sip:alice", 77, 0x12345678));
  expectHead(MA_rsSetTrc, 136, 0x12345678);
  expectAcceptedBody(5080000, 4, 136);
  // 5080000 splits into 5 × 1,000,000 plus index 80,000, which is the highest index the table
  // accepts.
  EXPECT_EQ(a->mJobID[80000] != 0, true);  // stored under index 80,000
  EXPECT_TRUE(matches("sip:alice@x"));
  // Job ids and indexes are logged in decimal and then hex: 5080000 is 4d83c0, and 77 is 4d.
  EXPECT_TRUE(log.has("<TRC_SET> JOBID       (5080000, 4d83c0)"));
  EXPECT_TRUE(log.has("<TRC_SET> JOBIDX      (77, 4d)"));
  EXPECT_TRUE(log.has("<TRC_SET> METHOD      (2:METHOD_COUNT)"));
  EXPECT_TRUE(log.has("<TRC_SET> value|proto (10|1)"));
  EXPECT_TRUE(log.has("<TRC_SET> PttId       (sip:alice)"));
  EXPECT_TRUE(log.has(std::string(53, '-')));
  // With no IPC entity the send fails, and the answer stays in mAnsMsg for the checks above.
  EXPECT_TRUE(log.has("<trc_rqSetTrc> ipcSend() fail. head["));
  EXPECT_TRUE(log.has("<trc_rqSetTrc> JOBID(5080000), Msg Sending Fail"));
}

// 5080001 gives index 80,001, one past the limit. The agent still answers, with uFalse and a
// reason, and holds no uid.
TEST_F(AgentFixture, SetRefusesIndexAboveRange) {
  LogCapture log;
  deliver(setReq(5080001, "sip:bob", 1, 9));
  expectHead(MA_rsSetTrc, 136, 9);
  MA_rsSetTrcStruct rs = setAns();
  EXPECT_EQ(rs.jobId, 5080001u);
  EXPECT_EQ(rs.result, uFalse);
  EXPECT_STREQ(rs.reason, "JobId(5080001) is out of range");
  EXPECT_TRUE(log.has("<TRC_SET> JobId(5080001, 4d83c1) is out of range"));
  EXPECT_TRUE(a->mHeldUids.empty());
}

// The conversion logs Invalid Param for job id 0 and returns index 0. The set still succeeds and
// stores the job at that index.
TEST_F(AgentFixture, SetJobIdZeroIsStoredUnderIndexZero) {
  LogCapture log;
  deliver(setReq(0, "tel:1", 3, 0));
  EXPECT_EQ(setAns().result, uTrue);
  EXPECT_NE(a->mJobID[0], 0u);
  EXPECT_TRUE(log.has("<trcTrcJobId2JobIdx> Invalid Param"));
}

// Both sets use index 5. The second replaces the first, so only one uid is held, and after the
// reset neither pttId matches.
TEST_F(AgentFixture, ReSetReplacesTheOlderJob) {
  deliver(setReq(1000005, "sip:old", 5, 1));
  deliver(setReq(1000005, "sip:new", 5, 2));
  EXPECT_EQ(a->mHeldUids.size(), 1u);
  EXPECT_FALSE(matches("sip:old"));
  EXPECT_TRUE(matches("sip:new"));
  deliver(resetReq(1000005, 3));
  EXPECT_EQ(resetAns().result, uTrue);
  EXPECT_FALSE(matches("sip:new"));
  EXPECT_FALSE(matches("sip:old"));  // no stale record left behind
}

TEST_F(AgentFixture, SetRefusedWhenTableCannotTakeIt) {
  // A table that cannot take a job: refused, nothing stored.
  delete a->mJobList;
  // Setting the pointer to null leaves the agent with no job table at all, so the set is refused
  // with this reason.
  a->mJobList = nullptr;
  deliver(setReq(1000001, "sip:a", 1, 4));
  MA_rsSetTrcStruct rs = setAns();
  EXPECT_EQ(rs.result, uFalse);
  EXPECT_STREQ(rs.reason, "Too Many Trace Jobs");
  EXPECT_EQ(rs.jobId, 1000001u);
}

TEST_F(AgentFixture, ResetAnswersAndEchoes) {
  LogCapture log;
  deliver(setReq(2000010, "sip:alice", 10, 0));
  // The set's answer is overwritten with 0xEE, so the reset answer must clear every byte itself.
  memset(a->mAnsMsg.mBody, 0xEE, 200);
  deliver(resetReq(2000010, 0xCAFE));
  expectHead(MA_rsResetTrc, 140, 0xCAFE);
  expectAcceptedBody(2000010, 8, 140);  // regSys at 4 zero
  EXPECT_FALSE(matches("sip:alice"));
  EXPECT_TRUE(log.has("<TRC_RST> JOBID   (2000010, 1e848a)"));
  EXPECT_TRUE(log.has("<TRC_RST> pttId       (sip:alice)"));
  EXPECT_TRUE(log.has("<TRC_RST> scval1   ()"));
  EXPECT_TRUE(log.has("<trc_rqResetTrc> JOBID(2000010), Msg Sending Fail"));
}

// 3000042 converts cleanly but names no stored job. 5080001 is out of range. In both cases the
// answer carries regSys 0, even though 3000042 would give regSys 3.
TEST_F(AgentFixture, ResetRefusals) {
  struct Case {
    xui32 jobId;
    const char* reason;
  } cases[] = {
      {3000042, "Invalid Trace JobID"},             // never set
      {5080001, "JobId(5080001) is out of range"},  // index 80,001
  };
  // This job is kept to show that refused resets leave the table untouched.
  deliver(setReq(1000001, "sip:keep", 1, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jobId);
    deliver(resetReq(c.jobId, 7));
    expectHead(MA_rsResetTrc, 140, 7);
    MA_rsResetTrcStruct rs = resetAns();
    EXPECT_EQ(rs.jobId, c.jobId);
    EXPECT_EQ(rs.regSys, 0u);
    EXPECT_EQ(rs.result, uFalse);
    EXPECT_STREQ(rs.reason, c.reason);
  }
  EXPECT_TRUE(matches("sip:keep"));  // the table is unchanged
}

// Job id 0 in a reset clears every job instead of naming one.
TEST_F(AgentFixture, ResetZeroRemovesEveryJob) {
  LogCapture log;
  deliver(setReq(1000001, "sip:a", 1, 0));
  deliver(setReq(1000002, "sip:b", 2, 0));
  deliver(resetReq(0, 5));
  EXPECT_EQ(resetAns().result, uTrue);
  EXPECT_TRUE(a->mHeldUids.empty());
  EXPECT_FALSE(matches("sip:a"));
  EXPECT_TRUE(log.has("<TRC_RSTALL> All Entries Reset"));
}

TEST_F(AgentFixture, RegistrationAnswer) {
  MA_rsRegElemStruct rs{uFalse, 7};
  LogCapture log;
  deliver(request(MA_rsRegElem, &rs, sizeof(rs), 0));
  EXPECT_EQ(a->mRegStatus, uFalse);
  // 1 is the index the fixture's Agent starts with. A refusing answer leaves it as it is.
  EXPECT_EQ(a->mTrcIndex, 1);  // unchanged by a refusal
  EXPECT_TRUE(log.has("TRACE REGISTRATION FAIL !!!"));
  rs.result = uTrue;
  deliver(request(MA_rsRegElem, &rs, sizeof(rs), 0));
  EXPECT_EQ(a->mRegStatus, uTrue);
  EXPECT_EQ(a->mTrcIndex, 7);
  EXPECT_TRUE(log.has("TRACE REGISTRATION SUCCESS !!!"));
  // Four banner lines in all across the two answers.
  EXPECT_EQ(log.count(std::string(36, '=')), 4);
}

// need is each handler's minimum body length. Every case sends one byte less, which must be logged
// and dropped without an answer.
TEST_F(AgentFixture, ShortBodiesAreDropped) {
  struct Case {
    IpcMsgID id;
    xui32 need;
    const char* fn;
  } cases[] = {
      {MA_rsRegElem, 8, "trc_rsRegElem"},
      {MA_rqSetTrc, 196, "trc_rqSetTrc"},
      {MA_rqResetTrc, 260, "trc_rqResetTrc"},
  };
  deliver(setReq(1000001, "sip:keep", 1, 0));
  std::vector<unsigned char> body(300, 0);
  MA_rsRegElemStruct ok{uTrue, 9};
  // If a short registration body were read anyway, mRegStatus would become uTrue, and the check
  // after the loop would catch it.
  memcpy(body.data(), &ok, sizeof(ok));  // an accepting answer, if it were read
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fn);
    LogCapture log;
    // The head is cleared on each pass, including the answer to the set at the top of the test, so
    // a zero mMsgID shows that this pass built nothing.
    memset(&a->mAnsMsg.mHead, 0, sizeof(IpcMsgHead));
    deliver(request(c.id, body.data(), c.need - 1, 0));
    EXPECT_TRUE(log.has("<" + std::string(c.fn) + "> short body(" + std::to_string(c.need - 1) + " < " +
                        std::to_string(c.need) + ")"));
    EXPECT_EQ(ans().mMsgID, 0u);  // nothing answered
  }
  EXPECT_EQ(a->mRegStatus, uFalse);
  EXPECT_TRUE(matches("sip:keep"));
}

// The direct handlers answer to the address given, not the stored one.
TEST_F(AgentFixture, DirectHandlersAnswerToTheGivenAddress) {
  IpcAddrID to;
  to.value = 0x0F0A0B0C;
  // The direct handlers take the destination as an argument, so the answer goes to 0x0F0A0B0C
  // instead of kMgr.
  trc_rqSetTrc(setReq(1000003, "sip:x", 3, 1), ent, to);
  EXPECT_EQ(ans().mDestID.value, 0x0F0A0B0Cu);
  trc_rqResetTrc(resetReq(1000003, 2), ent, to);
  EXPECT_EQ(ans().mDestID.value, 0x0F0A0B0Cu);
  EXPECT_EQ(resetAns().result, uTrue);
}

TEST_F(AgentFixture, NullArgumentsAreRefused) {
  LogCapture log;
  IpcAddrID to{};
  trc_rsRegElem(nullptr, ent, to);
  trc_rqSetTrc(setReq(1, "", 0, 0), nullptr, to);
  trc_rqResetTrc(nullptr, ent, to);
  trcUnknownMsgHandlerFn(nullptr, nullptr, resetReq(0, 0), nullptr);
  for (const char* fn : {"trc_rsRegElem", "trc_rqSetTrc", "trc_rqResetTrc", "trcUnknownMsgHandlerFn"}) {
    EXPECT_TRUE(log.has("<" + std::string(fn) + "> param is NULL")) << fn;
  }
  // No refused call may leave an answer behind.
  EXPECT_EQ(ans().mMsgID, 0u);
}

struct Seen {
  int calls = 0;
  IpcEntity* entity = nullptr;
  IpcConn* conn = nullptr;
  IpcMsg* msg = nullptr;
  void* user = nullptr;
};
Seen g_seen;
// Every field is replaced on each call, so the checks see only the latest call's arguments.
void sOldHandler(IpcEntity* e, IpcConn* c, IpcMsg* m, void* u) { g_seen = {g_seen.calls + 1, e, c, m, u}; }

TEST_F(AgentFixture, ForeignMessagesGoToTheOldHandler) {
  g_seen = {};
  a->mUnknownMsgHandleFn = sOldHandler;
  // The agent only passes this pointer along, and the test only compares it, so a made-up address
  // is enough.
  IpcConn* conn = reinterpret_cast<IpcConn*>(0x1000);
  int user = 0;
  xui32 x = 1;
  // This message id is not one of the agent's, so the message must go to the stored handler with
  // all four arguments unchanged.
  IpcMsg* m = request(0x01234567, &x, 4, 0);
  trcUnknownMsgHandlerFn(ent, conn, m, &user);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.entity, ent);
  EXPECT_EQ(g_seen.conn, conn);
  EXPECT_EQ(g_seen.msg, m);
  EXPECT_EQ(g_seen.user, &user);
  // The agent's own messages never reach it.
  deliver(setReq(1000001, "sip:a", 1, 0));
  // The set request was handled by the agent itself, so the count stays at 1.
  EXPECT_EQ(g_seen.calls, 1);
  // A slot that held the agent itself (a repeated hook) hands nothing back.
  a->mUnknownMsgHandleFn = trcUnknownMsgHandlerFn;
  trcUnknownMsgHandlerFn(ent, conn, m, &user);
  a->mUnknownMsgHandleFn = nullptr;
  trcUnknownMsgHandlerFn(ent, conn, m, &user);
  EXPECT_EQ(g_seen.calls, 1);
}

TEST(AgentNotSetUp, MessagesAreDropped) {
  LogCapture log;
  IpcMsg* m = new IpcMsg;
  memset(&m->mHead, 0, sizeof(m->mHead));
  m->mHead.mMsgID = MA_rqSetTrc;
  // 196 bytes is the set request's minimum, so the message is dropped only because no agent is set
  // up, not because the body is short.
  m->mHead.mBodyLen = 196;
  unsigned char e[8] = {};
  trcUnknownMsgHandlerFn(reinterpret_cast<IpcEntity*>(e), nullptr, m, nullptr);
  trc_rqSetTrc(m, reinterpret_cast<IpcEntity*>(e), IpcAddrID{});
  EXPECT_TRUE(log.has("<trcUnknownMsgHandlerFn> trace agent not set up"));
  EXPECT_TRUE(log.has("<trc_rqSetTrc> trace agent not set up"));
  delete m;
}

}  // namespace
