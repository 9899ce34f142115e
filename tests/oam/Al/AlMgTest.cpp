// The agent manager on the site of AlSiteTestUtil.h: start-up checks, all
// six libraries registering from injected link states and answering,
// crafted packs, and the registration machine's transitions on a driven
// 100 ms wheel. Packs leave through the application-side callback, where
// the agent interface would write them to the manager's link.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>

#include <cstring>
#include <memory>
#include <vector>

#include "AlMgReg.h"
#include "AlMsr.h"
#include "AlSiteTestUtil.h"
#include "OamTestUtil.h"

using oamtest::LogCapture;

namespace {

struct Seen {
  struct Pack {
    AlDmId mDmId;
    std::vector<uint8_t> mBytes;
    // The messages' headers, in order.
    std::vector<OaMsgHeader> heads() const {
      std::vector<OaMsgHeader> out;
      size_t off = OA_MSG_PACK_HEAD_LEN;
      while (off + OA_MSG_HEAD_LEN <= mBytes.size()) {
        OaMsgHeader h;
        memcpy(&h, mBytes.data() + off, sizeof(h));
        out.push_back(h);
        off += OA_MSG_HEAD_LEN + h.mBodySize;
      }
      return out;
    }
  };
  std::vector<Pack> mPacks;
  std::vector<std::pair<OalLib, AlRegSt>> mRegSt;
  std::vector<std::pair<OalLib, AlSvcSt>> mSvcSt;
  std::vector<std::pair<OalLib, OalReqId>> mRequests;
  AlMg* mAnswerWith = nullptr;  // answer every request at once through it
};

OaRtn appSide(OalLib lib, AlNtfy ntfy, AlNtfyParm* parm, void* user) {
  Seen* s = static_cast<Seen*>(user);
  switch (ntfy) {
    case alNtfySndAppMsg: {
      Seen::Pack p;
      p.mDmId = parm->mSndAppMsg.mDmId;
      p.mBytes.assign(parm->mSndAppMsg.mBuff, parm->mSndAppMsg.mBuff + parm->mSndAppMsg.mBuffLen);
      s->mPacks.push_back(p);
      return oaRtnSuccess;
    }
    case alNtfyRegSt: s->mRegSt.emplace_back(lib, parm->mRegSt); return oaRtnSuccess;
    case alNtfySvcSt: s->mSvcSt.emplace_back(lib, parm->mSvcSt); return oaRtnSuccess;
    case alNtfyReqRpt:
      s->mRequests.emplace_back(lib, parm->mReqRpt->mId);
      if (s->mAnswerWith != nullptr) {
        OalRes res;
        memset(&res, 0, sizeof(res));
        res.mId = parm->mReqRpt->mId;
        res.mIsLast = uTrue;
        res.u.mTestResInfo.mTestChoice = OalTestChoice_Entity;
        alMgReport(s->mAnswerWith, lib, &res, oalPriLvlHigh);
      }
      return oaRtnSuccess;
    default: return oaRtnFail;
  }
}

// A pack builder: messages of a header and a body each.
class PackOut {
 public:
  PackOut& msg(OaMsgType type, OaModId dst, const std::vector<uint8_t>& body) {
    OaMsgHeader h{};
    h.mType = type;
    h.mDstId.mMod = dst;
    h.mSrcId.mMod = oaModIdAmApp;
    h.mBodySize = static_cast<xui32>(body.size());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&h);
    mMsgs.insert(mMsgs.end(), p, p + sizeof(h));
    mMsgs.insert(mMsgs.end(), body.begin(), body.end());
    ++mCount;
    return *this;
  }
  PackOut& code(OaMsgType type, OaModId dst, xi32 code) {
    std::vector<uint8_t> b(4);
    memcpy(b.data(), &code, 4);
    return msg(type, dst, b);
  }
  std::vector<uint8_t> bytes(xui32 announced = 0) const {
    OaMsgPackHeader ph{announced != 0 ? announced : mCount, static_cast<xui32>(mMsgs.size()), {1, 0}};
    std::vector<uint8_t> b(sizeof(ph));
    memcpy(b.data(), &ph, sizeof(ph));
    b.insert(b.end(), mMsgs.begin(), mMsgs.end());
    return b;
  }

 private:
  std::vector<uint8_t> mMsgs;
  xui32 mCount = 0;
};

// A test request body: the 24-byte head and a 232-byte test image.
std::vector<uint8_t> testRequest(xui32 mgrId) {
  std::vector<uint8_t> b(24 + 4 + 232, 0);
  memcpy(b.data(), &mgrId, 4);
  const xui32 len = 4 + 232;
  memcpy(b.data() + 8, &len, 4);
  const xui32 itemLen = 232;
  memcpy(b.data() + 24, &itemLen, 4);
  return b;
}

class AlMgSite : public alsitetest::SiteTest {
 protected:
  void SetUp() override {
    mTx.reset(new uint8_t[65536]());
    mDms[0].mDmId.mValue = 0x0A;
    mDms[0].mBdlInfo.mType = alMsgBdlTypeNone;
    mDms[1].mDmId.mValue = 0x0B;
    mDms[1].mBdlInfo.mType = alMsgBdlTypeNone;
    memset(&mOpt, 0, sizeof(mOpt));
    mOpt.mBk = bkTestMainWorld();
    mOpt.mBlkInfo = {mName, 0};
    mOpt.mNtfyCb = {appSide, &mSeen};
    mOpt.mAppTx = {mTx.get(), 65536};
    mOpt.mDmList = {2, mDms};
    for (auto& l : mOpt.mLibInfo) l.mDmId = mDms[0].mDmId;
    mOpt.mLibInfo[oalLib_Trace].mDmId = mDms[1].mDmId;
    mOpt.mLibInfo[oalLib_Test].mDmId = mDms[1].mDmId;
    mTables[0] = {1, mTableName, SPT_SHM, 2, uFalse, mFields};
    mTables[1] = {0, nullptr, SPT_MSG, 0, uFalse, nullptr};
    mStat = {mVersion, mTables};
    mOpt.mStatTableInfo = &mStat;
  }
  void TearDown() override {
    if (mMg != nullptr) alMgTerm(mMg);
    // The measurement library's segment and semaphore outlive it by design.
    const key_t shm = static_cast<key_t>((alsitetest::shmPrefix() << 16) + 7 * 256);
    const key_t sem = static_cast<key_t>((alsitetest::semPrefix() << 16) + 7 * 256);
    int id = shmget(shm, 0, 0);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    id = semget(sem, 0, 0);
    if (id >= 0) semctl(id, 0, IPC_RMID);
  }
  void start(xui32 mask) {
    mOpt.mLibMask = mask;
    ASSERT_EQ(alMgInit(&mOpt, &mMg), oaRtnSuccess);
    BkMTmEntity* set = nullptr;
    ASSERT_EQ(bkWorldGetMTmEntity(bkTestMainWorld(), &set), bkRtn_SUCCESS);
    mTick = set->mTTmEnt100Msec;
    bkSensorTimerDisable(mTick->mSensorTimer);
  }
  OaRtn in(const std::vector<uint8_t>& pack) {
    std::vector<uint8_t> copy = pack;
    OaBlkPhy src{};
    return alMgRecvMsg(mMg, &src, copy.data(), static_cast<xui32>(copy.size()));
  }
  OaRtn link(xui32 dm, AlConnSt st) {
    OaBlkPhy id{};
    id.mValue = dm;
    return alMgRecvConnSt(mMg, &id, st);
  }
  void tick(int n) {
    for (int i = 0; i < n; ++i) mTick->mUnitTickHandle();
  }
  char mName[8] = "TORQ";
  std::unique_ptr<uint8_t[]> mTx;
  AlDmInfo mDms[2] = {};
  AlInitOpt mOpt;
  StatField mFields[2] = {{SDT_XUI32, uFalse, 0}, {SDT_DATA_TYPE_NOUSE, uFalse, 0}};
  char mTableName[8] = "T";
  char mVersion[4] = "v1";
  StatTable mTables[2];
  StatTableInfo mStat;
  Seen mSeen;
  AlMg* mMg = nullptr;
  BkTTmEntity* mTick = nullptr;
};

TEST_F(AlMgSite, StartUpChecks) {
  LogCapture log;
  AlMg* mg = nullptr;
  mOpt.mLibMask = 0;
  EXPECT_EQ(alMgInit(&mOpt, &mg), oaRtnFail);
  EXPECT_EQ(mg, nullptr);
  mOpt.mLibMask = g_LibMask[oalLib_Trace];
  mOpt.mLibInfo[oalLib_Trace].mDmId.mValue = 0x0C;
  EXPECT_EQ(alMgInit(&mOpt, &mg), oaRtnNotExist);
  EXPECT_TRUE(log.has("not found TrsEntity(lib:oalLib_Trace, dmId:"));
  // A measurement library that cannot lay out its statistics fails the start.
  mOpt.mLibInfo[oalLib_Trace].mDmId = mDms[1].mDmId;
  mOpt.mLibMask = g_LibMask[oalLib_Msrmt] | g_LibMask[oalLib_Trace];
  mFields[0].mType = SDT_DATA_TYPE_MAX;
  EXPECT_EQ(alMgInit(&mOpt, &mg), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("create lib(oalLib_Msrmt) fail"));
  mFields[0].mType = SDT_XUI32;
  EXPECT_EQ(alMgInit(nullptr, &mg), oaRtnInvalidParm);
  EXPECT_EQ(alMgInit(&mOpt, nullptr), oaRtnInvalidParm);
  EXPECT_EQ(mg, nullptr);
}

TEST_F(AlMgSite, AllSixLibrariesRegisterFromLinkStatesAndAnswer) {
  start(0x3F);
  // Manager A serves event, measurement, configuration and resource, in
  // that order; its registration requests leave one pack each.
  ASSERT_EQ(link(0x0A, alConnStConnected), oaRtnSuccess);
  ASSERT_EQ(mSeen.mPacks.size(), 4u);
  const OaModId modsA[] = {oaModIdAlEvt, oaModIdAlMsrmt, oaModIdAlCfg, oaModIdAlRscmt};
  for (size_t i = 0; i < 4; ++i) {
    std::vector<OaMsgHeader> h = mSeen.mPacks[i].heads();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].mType, oaMsgTypeAlRegister);
    EXPECT_EQ(h[0].mSrcId.mMod, modsA[i]);
    EXPECT_EQ(h[0].mDstId.mMod, oaModIdAmApp);
    EXPECT_EQ(h[0].mDstId.mBlk.mValue, 0x0Au);
    EXPECT_EQ(h[0].mSrcId.mBlk.u.mBlkId, 7u);
    EXPECT_EQ(h[0].mSrcId.mBlk.u.mSysId, 3u);
    EXPECT_EQ(h[0].mBodySize, 0u);
  }
  // Manager B: trace before test.
  ASSERT_EQ(link(0x0B, alConnStConnected), oaRtnSuccess);
  ASSERT_EQ(mSeen.mPacks.size(), 6u);
  EXPECT_EQ(mSeen.mPacks[4].heads()[0].mSrcId.mMod, oaModIdAlTrc);
  EXPECT_EQ(mSeen.mPacks[5].heads()[0].mSrcId.mMod, oaModIdAlTst);
  // The answers, all in one pack, then service In for every library.
  PackOut answers;
  for (OaModId m : {oaModIdAlEvt, oaModIdAlMsrmt, oaModIdAlCfg, oaModIdAlRscmt, oaModIdAlTrc, oaModIdAlTst})
    answers.code(oaMsgTypeAlRegister, m, oaMsgBdRetSuccess);
  ASSERT_EQ(in(answers.bytes()), oaRtnSuccess);
  ASSERT_EQ(mSeen.mRegSt.size(), 6u);
  for (const auto& r : mSeen.mRegSt) EXPECT_EQ(r.second, alRegStRegisterd);
  PackOut svc;
  for (OaModId m : {oaModIdAlEvt, oaModIdAlMsrmt, oaModIdAlCfg, oaModIdAlRscmt, oaModIdAlTrc, oaModIdAlTst})
    svc.code(oaMsgTypeAlService, m, oaMsgBdSvcIn);
  ASSERT_EQ(in(svc.bytes()), oaRtnSuccess);
  ASSERT_EQ(mSeen.mSvcSt.size(), 6u);
  EXPECT_EQ(mSeen.mSvcSt[0].first, oalLib_Event);
  EXPECT_EQ(mSeen.mSvcSt[5].first, oalLib_Test);
  EXPECT_EQ(mMg->mLibMnt[oalLib_Test]->mRegMnt->mSvcSt, alSvcStIn);
  // A test request, answered inside its notification: the response leaves
  // for manager B with both block addresses filled in.
  mSeen.mAnswerWith = mMg;
  const size_t before = mSeen.mPacks.size();
  ASSERT_EQ(in(PackOut().msg(oaMsgTypeRequest, oaModIdAlTst, testRequest(4242)).bytes()), oaRtnSuccess);
  ASSERT_EQ(mSeen.mRequests.size(), 1u);
  EXPECT_EQ(mSeen.mRequests[0].first, oalLib_Test);
  ASSERT_EQ(mSeen.mPacks.size(), before + 1);
  const Seen::Pack& p = mSeen.mPacks.back();
  EXPECT_EQ(p.mDmId.mValue, 0x0Bu);
  OaMsgHeader h = p.heads()[0];
  EXPECT_EQ(h.mType, oaMsgTypeResponse);
  EXPECT_EQ(h.mDstId.mBlk.mValue, 0x0Bu);
  EXPECT_EQ(h.mSrcId.mBlk.mValue, mMg->mMyBlkPhy.mValue);
  xui32 mgrId = 0;
  memcpy(&mgrId, p.mBytes.data() + OA_MSG_PACK_HEAD_LEN + OA_MSG_HEAD_LEN, 4);
  EXPECT_EQ(mgrId, 4242u);
  // Reports to a library that is not enabled, and the measurement library
  // made its statistics segment.
  OalRes res{};
  EXPECT_EQ(alMgReport(mMg, static_cast<OalLib>(6), &res, oalPriLvlLow), oaRtnNotExist);
  ASSERT_NE(mMg->mLibMnt[oalLib_Msrmt]->mEntity, nullptr);
  EXPECT_NE(static_cast<AlMsr*>(mMg->mLibMnt[oalLib_Msrmt]->mEntity)->mShmPtr, nullptr);
}

TEST_F(AlMgSite, CraftedPacks) {
  start(g_LibMask[oalLib_Trace] | g_LibMask[oalLib_Test]);
  LogCapture log;
  std::vector<uint8_t> good = PackOut().msg(oaMsgTypeRequest, oaModIdAlTst, testRequest(1)).bytes();
  EXPECT_EQ(in(std::vector<uint8_t>(good.begin(), good.begin() + 15)), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invlaid parameter(buffLen:15)"));
  std::vector<uint8_t> none = good;
  memset(none.data(), 0, 4);
  EXPECT_EQ(in(none), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid msg count(0)"));
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_EQ(in(longer), oaRtnInvalidParm);
  EXPECT_TRUE(log.has("invalid msg size(pack:"));
  EXPECT_TRUE(mSeen.mRequests.empty());
  // Three announced, two present: both routed, then the short tail.
  PackOut two;
  two.msg(oaMsgTypeRequest, oaModIdAlTst, testRequest(2)).msg(oaMsgTypeRequest, oaModIdAlTst, testRequest(3));
  EXPECT_EQ(in(two.bytes(3)), oaRtnSuccess);
  EXPECT_EQ(mSeen.mRequests.size(), 2u);
  EXPECT_TRUE(log.has("not enougnt msg-len(bufflen:0<msgheader:24)"));
  // Modules outside the agent, a response, and the event library of a
  // trace-and-test agent.
  mSeen.mRequests.clear();
  PackOut odd;
  odd.msg(oaMsgTypeRequest, static_cast<OaModId>(0x300), testRequest(3))
      .msg(oaMsgTypeRequest, static_cast<OaModId>(0x106), testRequest(3))
      .msg(oaMsgTypeResponse, oaModIdAlTst, testRequest(3))
      .msg(oaMsgTypeRequest, oaModIdAlEvt, testRequest(3));
  EXPECT_EQ(in(odd.bytes()), oaRtnSuccess);
  EXPECT_TRUE(mSeen.mRequests.empty());
  EXPECT_TRUE(log.has("invalid id(mDstId.mMod:"));
  // A body size that wraps a 32-bit sum, a request body shorter than its
  // head, and a record that runs past the body: dropped one by one.
  PackOut bad;
  bad.msg(oaMsgTypeRequest, oaModIdAlTst, std::vector<uint8_t>(10, 0));
  std::vector<uint8_t> over = testRequest(5);
  const xui32 tooLong = 100000;
  memcpy(over.data() + 8, &tooLong, 4);
  bad.msg(oaMsgTypeRequest, oaModIdAlTst, over).msg(oaMsgTypeRequest, oaModIdAlTst, testRequest(6));
  EXPECT_EQ(in(bad.bytes()), oaRtnSuccess);
  ASSERT_EQ(mSeen.mRequests.size(), 1u);  // only the sound one
  EXPECT_TRUE(log.has("invalid request body(bodySize:10, rptLen:0)"));
  std::vector<uint8_t> wrap = PackOut().msg(oaMsgTypeRequest, oaModIdAlTst, testRequest(7)).bytes();
  const xui32 huge = 0xFFFFFFF0u;
  memcpy(wrap.data() + OA_MSG_PACK_HEAD_LEN + 20, &huge, 4);
  EXPECT_EQ(in(wrap), oaRtnSuccess);
  EXPECT_EQ(mSeen.mRequests.size(), 1u);
}

TEST_F(AlMgSite, RegistrationMachineOnADrivenWheel) {
  start(g_LibMask[oalLib_Trace] | g_LibMask[oalLib_Test]);
  AlMgReg* trc = mMg->mLibMnt[oalLib_Trace]->mRegMnt;
  AlMgReg* tst = mMg->mLibMnt[oalLib_Test]->mRegMnt;
  LogCapture log;
  // A service message before any registration is refused.
  EXPECT_EQ(in(PackOut().code(oaMsgTypeAlService, oaModIdAlTrc, oaMsgBdSvcIn).bytes()), oaRtnSuccess);
  EXPECT_TRUE(log.has("lib(oalLib_Trace): invalid mRegSt(alRegStIdle)"));
  // Whatever another library left in the shared buffer, requests go out empty.
  mMg->mTrsMnt->mComMsg.mHeader.mBodySize = 100;
  ASSERT_EQ(link(0x0B, alConnStConnected), oaRtnSuccess);
  ASSERT_EQ(mSeen.mPacks.size(), 2u);
  EXPECT_EQ(mSeen.mPacks[0].heads()[0].mBodySize, 0u);
  EXPECT_EQ(trc->mProcSt, alRegProcStReqReg);
  // A second link-up while the requests wait is refused and sends nothing.
  EXPECT_EQ(link(0x0B, alConnStConnected), oaRtnInvalidState);
  EXPECT_EQ(mSeen.mPacks.size(), 2u);
  // No answer: after 10,000 ms the state falls back, the request stays.
  tick(100);
  EXPECT_TRUE(mSeen.mRegSt.empty());
  tick(1);
  ASSERT_EQ(mSeen.mRegSt.size(), 2u);
  EXPECT_EQ(mSeen.mRegSt[0], std::make_pair(oalLib_Trace, alRegStIdle));
  EXPECT_TRUE(log.has("lib(oalLib_Trace): time out(mProcSt:alRegProcStReqReg)"));
  EXPECT_EQ(trc->mProcSt, alRegProcStReqReg);
  // The late answer still counts; a refusal leaves the test library idle.
  ASSERT_EQ(in(PackOut().code(oaMsgTypeAlRegister, oaModIdAlTrc, oaMsgBdRetSuccess).code(oaMsgTypeAlRegister,
                                                                                    oaModIdAlTst, 1).bytes()),
            oaRtnSuccess);
  ASSERT_EQ(mSeen.mRegSt.size(), 4u);
  EXPECT_EQ(mSeen.mRegSt[2], std::make_pair(oalLib_Trace, alRegStRegisterd));
  EXPECT_EQ(mSeen.mRegSt[3], std::make_pair(oalLib_Test, alRegStIdle));
  EXPECT_EQ(trc->mProcSt, alRegProcStIdle);
  EXPECT_EQ(tst->mProcSt, alRegProcStIdle);
  // An answer nobody waits for.
  EXPECT_EQ(trc->mRecvMsg(reinterpret_cast<OaMsgFmt*>(PackOut().code(oaMsgTypeAlUnregister, oaModIdAlTrc, 0)
                                                          .bytes()
                                                          .data())),
            oaRtnInvalidState);
  // Service: two In give two notifications; code 2 changes nothing.
  PackOut svc;
  svc.code(oaMsgTypeAlService, oaModIdAlTrc, oaMsgBdSvcIn).code(oaMsgTypeAlService, oaModIdAlTrc, oaMsgBdSvcIn);
  ASSERT_EQ(in(svc.bytes()), oaRtnSuccess);
  ASSERT_EQ(mSeen.mSvcSt.size(), 2u);
  EXPECT_EQ(mSeen.mSvcSt[1], std::make_pair(oalLib_Trace, alSvcStIn));
  ASSERT_EQ(in(PackOut().code(oaMsgTypeAlService, oaModIdAlTrc, 2).bytes()), oaRtnSuccess);
  EXPECT_TRUE(log.has("lib(oalLib_Trace): invalid service-code(2)"));
  EXPECT_EQ(mSeen.mSvcSt.size(), 2u);
  EXPECT_EQ(trc->mSvcSt, alSvcStIn);
  // Taking the link down deregisters the registered library.
  ASSERT_EQ(link(0x0B, alConnStDisconnecting), oaRtnSuccess);
  EXPECT_EQ(trc->mProcSt, alRegProcStReqUnreg);
  EXPECT_EQ(mSeen.mPacks.back().heads()[0].mType, oaMsgTypeAlUnregister);
  ASSERT_EQ(in(PackOut().code(oaMsgTypeAlUnregister, oaModIdAlTrc, oaMsgBdRetSuccess).bytes()), oaRtnSuccess);
  EXPECT_EQ(trc->mRegSt, alRegStUnregisterd);
  EXPECT_EQ(trc->mSvcSt, alSvcStIn);  // deregistration leaves the service state
  // Losing the link resets everything without a word to the application.
  const size_t regs = mSeen.mRegSt.size();
  ASSERT_EQ(link(0x0B, alConnStDisconnected), oaRtnSuccess);
  EXPECT_EQ(trc->mProcSt, alRegProcStIdle);
  EXPECT_EQ(trc->mRegSt, alRegStIdle);
  EXPECT_EQ(trc->mSvcSt, alSvcStOut);
  EXPECT_EQ(tst->mTimer.mEnabled, uFalse);
  EXPECT_EQ(mSeen.mRegSt.size(), regs);
  // And a link that comes back registers afresh.
  const size_t packs = mSeen.mPacks.size();
  ASSERT_EQ(link(0x0B, alConnStConnected), oaRtnSuccess);
  EXPECT_EQ(mSeen.mPacks.size(), packs + 2);
  EXPECT_EQ(link(0x0B, static_cast<AlConnSt>(7)), oaRtnInvalidParm);
}

}  // namespace
