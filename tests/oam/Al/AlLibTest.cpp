// The request-handling libraries with the real codec: local ids (lowest
// free, growth by 5, reuse), the request and response messages byte by byte,
// the last-response rule, failures that take or release nothing, the trace
// library's protocol reports, and the argument checks of every member.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AlLib.h"
#include "AlMsgCodec.h"
#include "CodecBytes.h"
#include "OaUtil.h"
#include "OamTestUtil.h"

using codectest::Bytes;
using oamtest::LogCapture;

namespace {

// The libraries keep the world without using it.
BkWorld* fakeWorld() {
  static int w;
  return reinterpret_cast<BkWorld*>(&w);
}

// What the notification callback saw.
struct Seen {
  struct Call {
    OalLib mLib;
    AlNtfy mNtfy;
    OalReqId mLocalId = 0;
    xui32 mReserved = 0;
    xui32 mRecordWord = 0;  // first word of the decoded request record
    std::vector<uint8_t> mSent;  // head and body of a message handed on
    OalPriLvl mPriLvl = oalPriLvlMax;
  };
  std::vector<Call> mCalls;
  OaRtn mAnswer = oaRtnSuccess;
  // When set, every request is answered at once, from inside the
  // notification, with a last response.
  AlTst* mAnswerInside = nullptr;
};

OaRtn record(OalLib lib, AlNtfy ntfy, AlNtfyParm* parm, void* user) {
  Seen* s = static_cast<Seen*>(user);
  Seen::Call c;
  c.mLib = lib;
  c.mNtfy = ntfy;
  if (ntfy == alNtfyReqRpt) {
    c.mLocalId = parm->mReqRpt->mId;
    c.mReserved = parm->mReqRpt->mReserved;
    memcpy(&c.mRecordWord, &parm->mReqRpt->u, 4);
  } else if (ntfy == alNtfySndMgMsg) {
    const OaMsgFmt* m = parm->mSndMgMsg.mMsg;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(m);
    c.mSent.assign(b, b + OA_MSG_HEAD_LEN + m->mHeader.mBodySize);
    c.mPriLvl = parm->mSndMgMsg.mPriLvl;
  }
  s->mCalls.push_back(c);
  if (ntfy == alNtfyReqRpt && s->mAnswerInside != nullptr) {
    OalRes res;
    memset(&res, 0, sizeof(res));
    res.mId = parm->mReqRpt->mId;
    res.mIsLast = uTrue;
    AlTst* lib = s->mAnswerInside;
    s->mAnswerInside = nullptr;  // one answer; the report notifies again
    alTstReport(lib, &res, oalPriLvlHigh);
  }
  return s->mAnswer;
}

// A request message whose encoded record is `rec`, aimed as the dispatcher
// aims it.
std::unique_ptr<OaMsgFmt> request(xui32 mgrId, xui32 reserved, const Bytes& rec) {
  std::unique_ptr<OaMsgFmt> m(new OaMsgFmt);
  memset(m.get(), 0, sizeof(OaMsgFmt));
  m->mHeader.mType = oaMsgTypeRequest;
  m->mHeader.mBodySize = OA_MSG_BD_AM_REQ_HEAD_LEN + static_cast<xui32>(rec.size());
  m->mBody.mAmReq.mId = mgrId;
  m->mBody.mAmReq.mReserved = reserved;
  m->mBody.mAmReq.mRptFmt.mLen = static_cast<xui32>(rec.size());
  memcpy(m->mBody.mBuff + OA_MSG_BD_AM_REQ_HEAD_LEN, rec.get().data(), rec.size());
  m->mBody.mAmReq.mRptFmt.mData = reinterpret_cast<uintptr_t>(m->mBody.mBuff + OA_MSG_BD_AM_REQ_HEAD_LEN);
  return m;
}

Bytes testImage(xui32 choice) {
  std::vector<uint8_t> img(232, 0);
  memcpy(img.data(), &choice, 4);
  Bytes b;
  b.item(img.data(), 232);
  return b;
}

Bytes traceImage(xui32 choice, xui32 jobId, size_t len = 548) {
  std::vector<uint8_t> img(len, 0);
  memcpy(img.data(), &choice, 4);
  memcpy(img.data() + 4, &jobId, 4);
  Bytes b;
  b.item(img.data(), static_cast<uint32_t>(len));
  return b;
}

template <class T>
T bodyField(const std::vector<uint8_t>& sent, size_t bodyOff) {
  T v;
  memcpy(&v, sent.data() + OA_MSG_HEAD_LEN + bodyOff, sizeof(T));
  return v;
}

class AlLib : public ::testing::Test {
 protected:
  void SetUp() override {
    mOut.reset(new OaMsgFmt);
    memset(mOut.get(), 0, sizeof(OaMsgFmt));
    // A stale reference in the shared buffer must never leave.
    mOut->mBody.mAmRes.mRptFmt.mData = 0x1234567890ULL;
    ASSERT_EQ(alTstInit(fakeWorld(), record, &mSeen, mOut.get(), &mTst), oaRtnSuccess);
    ASSERT_EQ(alTrcInit(fakeWorld(), record, &mSeen, mOut.get(), &mTrc), oaRtnSuccess);
  }
  void TearDown() override {
    EXPECT_EQ(alTstTerm(mTst), oaRtnSuccess);
    EXPECT_EQ(alTrcTerm(mTrc), oaRtnSuccess);
  }
  // One test request; the local id the application saw.
  OalReqId tstRequest(xui32 mgrId, xui32 reserved = 0) {
    auto m = request(mgrId, reserved, testImage(OalTestChoice_Entity));
    OaBlkPhy dm{};
    EXPECT_EQ(alTstRecvMsg(mTst, &dm, m.get()), oaRtnSuccess);
    return mSeen.mCalls.back().mLocalId;
  }
  OaRtn tstAnswer(OalReqId id, Boolean isLast, xui32 reserved = 0, OalPriLvl pri = oalPriLvlLow) {
    OalRes res;
    memset(&res, 0, sizeof(res));
    res.mId = id;
    res.mReserved = reserved;
    res.mIsLast = isLast;
    res.u.mTestResInfo.mTestChoice = OalTestChoice_Entity;
    res.u.mTestResInfo.u.mEntity.mIsAnswered = uTrue;
    return alTstReport(mTst, &res, pri);
  }
  Seen mSeen;
  std::unique_ptr<OaMsgFmt> mOut;
  AlTst* mTst = nullptr;
  AlTrc* mTrc = nullptr;
};

TEST_F(AlLib, LocalIdsStartAtZeroGrowByFiveAndReuseTheLowest) {
  for (xui32 i = 0; i < 20; ++i) EXPECT_EQ(tstRequest(1000 + i), i);
  EXPECT_EQ(mTst->mIdList->mMaxEleNum, 20u);
  EXPECT_EQ(tstRequest(1020), 20u);
  EXPECT_EQ(mTst->mIdList->mMaxEleNum, 25u);
  ASSERT_EQ(tstAnswer(3, uTrue), oaRtnSuccess);
  EXPECT_EQ(tstRequest(2000), 3u);
  // The answer for 3 now goes out under the new manager id.
  ASSERT_EQ(tstAnswer(3, uFalse), oaRtnSuccess);
  EXPECT_EQ(bodyField<xui32>(mSeen.mCalls.back().mSent, 0), 2000u);
}

TEST_F(AlLib, RequestReachesTheApplicationAndTheResponseLeavesByteForByte) {
  OalReqId id = tstRequest(77, 0xA5A5A5A5u);
  const Seen::Call& req = mSeen.mCalls.back();
  EXPECT_EQ(req.mLib, oalLib_Test);
  EXPECT_EQ(req.mNtfy, alNtfyReqRpt);
  EXPECT_EQ(req.mReserved, 0xA5A5A5A5u);
  EXPECT_EQ(req.mRecordWord, static_cast<xui32>(OalTestChoice_Entity));

  ASSERT_EQ(tstAnswer(id, uTrue, 0x5A5A5A5Au, oalPriLvlMiddle), oaRtnSuccess);
  const Seen::Call& out = mSeen.mCalls.back();
  EXPECT_EQ(out.mNtfy, alNtfySndMgMsg);
  EXPECT_EQ(out.mPriLvl, oalPriLvlMiddle);
  OaMsgHeader h;
  memcpy(&h, out.mSent.data(), sizeof(h));
  EXPECT_EQ(h.mType, oaMsgTypeResponse);
  EXPECT_EQ(h.mDstId.mMod, oaModIdAmTst);
  EXPECT_EQ(h.mSrcId.mMod, oaModIdAlTst);
  EXPECT_EQ(bodyField<xui32>(out.mSent, 0), 77u);
  EXPECT_EQ(bodyField<xui32>(out.mSent, 4), 0x5A5A5A5Au);
  EXPECT_EQ(bodyField<xi32>(out.mSent, 8), uTrue);
  EXPECT_EQ(bodyField<xui64>(out.mSent, 24), 0u);
  // The record as the codec encodes it, right behind the 32-byte head.
  OalTestResInfo r{};
  r.mTestChoice = OalTestChoice_Entity;
  r.u.mEntity.mIsAnswered = uTrue;
  uint8_t want[64];
  xui32 len = sizeof(want);
  ASSERT_EQ(alMsgEncode(&r, want, &len), oaRtnSuccess);
  EXPECT_EQ(bodyField<xui32>(out.mSent, 16), len);
  EXPECT_EQ(h.mBodySize, len + 32);
  ASSERT_EQ(out.mSent.size(), OA_MSG_HEAD_LEN + 32 + len);
  EXPECT_EQ(memcmp(out.mSent.data() + OA_MSG_HEAD_LEN + 32, want, len), 0);
}

TEST_F(AlLib, OnlyALastResponseOfExactlyTrueReleasesItsId) {
  OalReqId id = tstRequest(5);
  EXPECT_EQ(tstAnswer(id, uFalse), oaRtnSuccess);
  EXPECT_EQ(tstAnswer(id, uFalse), oaRtnSuccess);  // a second partial answer
  EXPECT_EQ(tstAnswer(id, static_cast<Boolean>(2)), oaRtnSuccess);
  EXPECT_EQ(bodyField<xi32>(mSeen.mCalls.back().mSent, 8), 2);  // copied unchanged
  EXPECT_EQ(mTst->mIdList->mHoldNum, 1u);
  EXPECT_EQ(tstAnswer(id, uTrue), oaRtnSuccess);
  EXPECT_EQ(mTst->mIdList->mHoldNum, 0u);

  // Never given, already released, beyond the list: nothing is sent.
  LogCapture log;
  const size_t calls = mSeen.mCalls.size();
  for (OalReqId bad : {id, 7u, 4000000u}) EXPECT_EQ(tstAnswer(bad, uTrue), oaRtnInvalidParm) << bad;
  EXPECT_EQ(mSeen.mCalls.size(), calls);
  EXPECT_TRUE(log.has("invalid id(4000000)"));
}

TEST_F(AlLib, FailuresBeforeTheApplicationTakeNoId) {
  LogCapture log;
  OaBlkPhy dm{};
  // Not a request.
  auto m = request(1, 0, testImage(OalTestChoice_Call));
  m->mHeader.mType = oaMsgTypeResponse;
  EXPECT_EQ(alTstRecvMsg(mTst, &dm, m.get()), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid msgtype("));
  // A trace image one byte too long for its record.
  auto big = request(2, 0, traceImage(OalTraceReqChoice_Reg, 9, 549));
  EXPECT_EQ(alTrcRecvMsg(mTrc, &dm, big.get()), oaRtnNotEnoughtMemory);
  EXPECT_TRUE(log.has("decode fail("));
  // A record reference that is not inside the body, or runs past it.
  auto away = request(3, 0, testImage(OalTestChoice_Call));
  away->mBody.mAmReq.mRptFmt.mData = 0;
  EXPECT_EQ(alTstRecvMsg(mTst, &dm, away.get()), oaRtnInvalidParm);
  auto longer = request(4, 0, testImage(OalTestChoice_Call));
  longer->mBody.mAmReq.mRptFmt.mLen = OA_MSG_BODY_MAX;
  EXPECT_EQ(alTstRecvMsg(mTst, &dm, longer.get()), oaRtnInvalidParm);
  EXPECT_TRUE(mSeen.mCalls.empty());
  EXPECT_EQ(mTst->mIdList->mHoldNum, 0u);
  EXPECT_EQ(mTrc->mIdList->mHoldNum, 0u);
}

TEST_F(AlLib, CallbackFailuresAreReturnedAndIdsFollowTheirOwnRules) {
  mSeen.mAnswer = oaRtnFail;
  OaBlkPhy dm{};
  auto m = request(9, 0, testImage(OalTestChoice_Call));
  EXPECT_EQ(alTstRecvMsg(mTst, &dm, m.get()), oaRtnFail);
  EXPECT_EQ(mTst->mIdList->mHoldNum, 1u);  // the id stays taken
  // A last response whose queueing fails still releases its id.
  EXPECT_EQ(tstAnswer(0, uTrue), oaRtnFail);
  EXPECT_EQ(mTst->mIdList->mHoldNum, 0u);
}

TEST_F(AlLib, TheApplicationMayAnswerFromInsideTheNotification) {
  mSeen.mAnswerInside = mTst;
  OaBlkPhy dm{};
  auto m = request(31, 0, testImage(OalTestChoice_Entity));
  ASSERT_EQ(alTstRecvMsg(mTst, &dm, m.get()), oaRtnSuccess);
  ASSERT_EQ(mSeen.mCalls.size(), 2u);
  EXPECT_EQ(mSeen.mCalls[0].mNtfy, alNtfyReqRpt);
  EXPECT_EQ(mSeen.mCalls[0].mLocalId, 0u);
  // The last response, sent from inside, already carries the manager's id
  // and has released the local one.
  ASSERT_EQ(mSeen.mCalls[1].mNtfy, alNtfySndMgMsg);
  EXPECT_EQ(bodyField<xui32>(mSeen.mCalls[1].mSent, 0), 31u);
  EXPECT_EQ(mTst->mIdList->mHoldNum, 0u);
}

TEST_F(AlLib, EncodingThatDoesNotFitSendsNothingAndKeepsTheId) {
  OaMsgFmt* out = new OaMsgFmt;
  Seen seen;
  AlRsc* rsc = nullptr;
  ASSERT_EQ(alRscInit(fakeWorld(), record, &seen, out, &rsc), oaRtnSuccess);
  Bytes req;
  req.byte(0).num(1).word(4).word(7).text("20261212");
  auto m = request(50, 0, req);
  OaBlkPhy dm{};
  ASSERT_EQ(alRscRecvMsg(rsc, &dm, m.get()), oaRtnSuccess);
  ASSERT_EQ(seen.mCalls.size(), 1u);
  OalRes res;
  memset(&res, 0, sizeof(res));
  res.mIsLast = uTrue;
  std::string chunk(4000, 'r');
  res.u.mRscmtResInfo.mNum = 20;
  for (auto& d : res.u.mRscmtResInfo.mData) {
    d.mLen = static_cast<xui32>(chunk.size());
    d.mData = &chunk[0];
  }
  EXPECT_EQ(alRscReport(rsc, &res, oalPriLvlLow), oaRtnNotEnoughtMemory);
  EXPECT_EQ(seen.mCalls.size(), 1u);
  EXPECT_EQ(rsc->mIdList->mHoldNum, 1u);
  // A fitting answer then goes out under the resource modules.
  res.u.mRscmtResInfo.mNum = 2;
  ASSERT_EQ(alRscReport(rsc, &res, oalPriLvlLow), oaRtnSuccess);
  OaMsgHeader h;
  memcpy(&h, seen.mCalls.back().mSent.data(), sizeof(h));
  EXPECT_EQ(seen.mCalls.back().mLib, oalLib_Rscmt);
  EXPECT_EQ(h.mDstId.mMod, oaModIdAmRscmt);
  EXPECT_EQ(h.mSrcId.mMod, oaModIdAlRscmt);
  EXPECT_EQ(rsc->mIdList->mHoldNum, 0u);
  EXPECT_EQ(alRscTerm(rsc), oaRtnSuccess);
  delete out;
}

TEST_F(AlLib, TraceProtocolReportsNeedNoIdAndReleaseNone) {
  OaBlkPhy dm{};
  auto m = request(600, 0, traceImage(OalTraceReqChoice_Reg, 2000017));
  ASSERT_EQ(alTrcRecvMsg(mTrc, &dm, m.get()), oaRtnSuccess);
  EXPECT_EQ(mSeen.mCalls.back().mLib, oalLib_Trace);
  EXPECT_EQ(mTrc->mIdList->mHoldNum, 1u);
  LogCapture log;
  OalRes* res = new OalRes;
  memset(res, 0, sizeof(*res));
  res->mId = 0;  // as the report helpers give it
  res->mIsLast = uTrue;
  res->u.mTraceResInfo.mTraceChoice = OalTraceResChoice_Protocol;
  for (OalReqId any : {0u, 12345u}) {
    res->mId = any;
    ASSERT_EQ(alTrcReport(mTrc, res, oalPriLvlLow), oaRtnSuccess);
    EXPECT_EQ(bodyField<xui32>(mSeen.mCalls.back().mSent, 0), any);
  }
  EXPECT_EQ(mTrc->mIdList->mHoldNum, 1u);
  OaMsgHeader h;
  memcpy(&h, mSeen.mCalls.back().mSent.data(), sizeof(h));
  EXPECT_EQ(h.mDstId.mMod, oaModIdAmTrc);
  EXPECT_EQ(h.mSrcId.mMod, oaModIdAlTrc);
  EXPECT_TRUE(log.has("msgHeader"));
  EXPECT_TRUE(log.has("msgBody"));
  EXPECT_TRUE(log.has("callback"));
  // An answer to the registration is looked up and releases its id.
  res->mId = 0;
  res->u.mTraceResInfo.mTraceChoice = OalTraceResChoice_Reg;
  ASSERT_EQ(alTrcReport(mTrc, res, oalPriLvlLow), oaRtnSuccess);
  EXPECT_EQ(bodyField<xui32>(mSeen.mCalls.back().mSent, 0), 600u);
  EXPECT_EQ(mTrc->mIdList->mHoldNum, 0u);
  delete res;
}

TEST(AlLibArgs, EveryMemberChecksItsArguments) {
  LogCapture log;
  Seen seen;
  OaMsgFmt* out = new OaMsgFmt;
  OaBlkPhy dm{};
  OalRes res{};
  AlCfg* cfg = reinterpret_cast<AlCfg*>(0x1);
  // Creation: each missing argument, in order, gives no object.
  EXPECT_EQ(alCfgInit(nullptr, record, &seen, out, &cfg), oaRtnAllocErr);
  EXPECT_TRUE(log.has("invalid parameter(pBk=null)"));
  EXPECT_TRUE(log.has(std::string("create AlCfg fail(") + oaUtilOaRtn2Str(oaRtnInvalidParm) + ")"));
  EXPECT_EQ(alCfgInit(fakeWorld(), nullptr, &seen, out, &cfg), oaRtnAllocErr);
  EXPECT_TRUE(log.has("invalid parameter(ntfyCb=null)"));
  EXPECT_EQ(alCfgInit(fakeWorld(), record, &seen, nullptr, &cfg), oaRtnAllocErr);
  EXPECT_TRUE(log.has("invalid parameter(pComMsg=null)"));
  EXPECT_EQ(cfg, reinterpret_cast<AlCfg*>(0x1));  // untouched
  ASSERT_EQ(alCfgInit(fakeWorld(), record, &seen, out, &cfg), oaRtnSuccess);
  auto m = request(1, 0, Bytes().num(1).num(0).num(0));
  EXPECT_EQ(alCfgRecvMsg(nullptr, &dm, m.get()), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pEntity=null)"));
  EXPECT_EQ(alCfgRecvMsg(cfg, nullptr, m.get()), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pDmId=null)"));
  EXPECT_EQ(alCfgRecvMsg(cfg, &dm, nullptr), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pMsg=null)"));
  EXPECT_EQ(alCfgReport(nullptr, &res, oalPriLvlLow), oaRtnInvalidParm);
  EXPECT_EQ(alCfgReport(cfg, nullptr, oalPriLvlLow), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid parameter(pResInfo=null)"));
  EXPECT_TRUE(seen.mCalls.empty());
  // A configuration request reaches the application as the configuration kind.
  ASSERT_EQ(alCfgRecvMsg(cfg, &dm, m.get()), oaRtnSuccess);
  EXPECT_EQ(seen.mCalls.back().mLib, oalLib_Conf);
  EXPECT_EQ(alCfgTerm(cfg), oaRtnSuccess);
  EXPECT_EQ(alCfgTerm(nullptr), oaRtnInvalidParm);
  EXPECT_EQ(alTrcTerm(nullptr), oaRtnInvalidParm);
  EXPECT_EQ(alTstTerm(nullptr), oaRtnInvalidParm);
  EXPECT_EQ(alRscTerm(nullptr), oaRtnInvalidParm);
  EXPECT_EQ(alMsrTerm(nullptr), oaRtnInvalidParm);
  delete out;
}

}  // namespace
