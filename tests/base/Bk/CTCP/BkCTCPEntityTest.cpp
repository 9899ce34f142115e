// The engine's spine: entity options and slot buffers, magic keys and
// lookups, slot reuse and growth, accessors and texts.
#include <gtest/gtest.h>

#include <string>

#include "BkCTCPTestUtil.h"
#include "BkTestLog.h"
#include "BkTTm.h"

using namespace bkt;

namespace {

// Reads the message record stored in slot i's mPtr directly, so i must be below the array's
// mMaxEleNum. The record belongs to the slot, not to a connection:
// ClosedSlotKeepsItsGrownBuffersZeroed finds it still there after the connection has ended.
BkCTCPMsg* slotMsg(BkCTCPEntity* e, unsigned i) {
  return static_cast<BkCTCPMsg*>(e->mConnArray->mArray[i]->mPtr);
}

// A client connection that stays in INIT: its peer port refuses, and the
// first retry comes one second later at the earliest.
BkCTCPConn* pendingClient(BkCTCPEntity* e, unsigned short port, void* user = nullptr) {
  BkCTCPReqConnOpt ro;
  bkCTCPReqConnOptSetDefault(&ro);
  BkCTCPConn* c = nullptr;
  // Any refusal from bkCTCPRequestConnection comes back as null, so callers can simply ASSERT_NE
  // against nullptr. The user argument becomes the connection's user pointer.
  if (bkCTCPRequestConnection(e, bkIPvModeV4, "127.0.0.1", port, nullptr, 0, user, &ro, &c) !=
      bkRtn_SUCCESS)
    return nullptr;
  return c;
}

// Checks the default option values first, then that an entity built from them has 20 slots, each
// already holding a message record sized from those options.
TEST(BkTcpEntity, DefaultsGiveTwentySlotsWithTheirBuffers) {
  BkCTCPInitOpt opt;
  ASSERT_EQ(bkCTCPInitOptSetDefault(&opt), bkRtn_SUCCESS);
  EXPECT_EQ(opt.mMaxEleNum, 20u);
  EXPECT_EQ(opt.mGrowNum, 20u);
  EXPECT_EQ(opt.mBuffLen, 1024u);
  EXPECT_EQ(opt.mQueueLen, 65536u);
  EXPECT_EQ(opt.mPoolGrowNum, 65536u);
  EXPECT_EQ(opt.mMaxReadHandleBufSize, 65000u);
  EXPECT_EQ(opt.mSockBuffLen, 256000u);
  EXPECT_EQ(opt.mOnePollRcvNum, 1u);
  EXPECT_EQ(opt.mSoftClose, uTrue);
  EXPECT_EQ(bkCTCPInitOptSetDefault(nullptr), bkRtn_BADARG);

  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT, &opt));
  EXPECT_EQ(ep.ent->mConnArray->mMaxEleNum, 20u);
  // TPKT framing gives a four-byte head whatever mHeadLen says.
  EXPECT_EQ(ep.ent->mHeadLen, 4u);
  // The soft-close grace time in milliseconds: 2000 ms is 200 ticks of the 10 ms wheel used by the
  // close tests.
  EXPECT_EQ(ep.ent->mSoftIntv, 2000u);
  for (unsigned i = 0; i < 20; ++i) {
    BkCTCPMsg* m = slotMsg(ep.ent, i);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->mReadBuffLen, 1024u);
    EXPECT_EQ(m->mWriteBuffLen, 1024u);
    EXPECT_EQ(m->mOutgoingMsg->mQueueSize, 65536u);
    EXPECT_EQ(m->mOutgoingMsg->mPoolGrowSize, 65536u);
    EXPECT_EQ(m->mOutgoingMsg->mGrowNotifyFn, bkCTCPOutBuffGrowNotifyFn);
    // The slot's object and its mPtr point at the same message record, so both ways of reaching a
    // slot see one set of buffers.
    EXPECT_EQ(ep.ent->mConnArray->mArray[i]->mObj.mMsg, m);
  }
  // Starts at 99 so the check proves that bkCTCPGetHoldConnNum really wrote 0.
  unsigned hold = 99;
  EXPECT_EQ(bkCTCPGetHoldConnNum(ep.ent, &hold), bkRtn_SUCCESS);
  EXPECT_EQ(hold, 0u);
}

// The opt fields are fed into the init options; headLen and buffLen are what the entity is
// expected to end up with.
struct FramingCase {
  BkCTCPEntityType type;
  unsigned optBuffLen, optMaxRead, optHeadLen;
  unsigned headLen, buffLen;
};

TEST(BkTcpEntity, HeadAndBufferLengthsFollowTheFraming) {
  // A worked case: Head with buffer 65536 and read limit 65000 gives 65000, because the buffer is
  // capped by the read limit. Head with buffer 8 is raised to the 24-byte head. A buffer of 1024
  // with read limit 10 also ends at 24, so the head floor wins over the cap.
  const FramingCase cases[] = {
      {bkCTCPEntityTPKT, 1024, 65000, 24, 4, 1024},
      {bkCTCPEntityNoHead, 1024, 65000, 24, 0, 1024},
      {bkCTCPEntityHead, 1024, 65000, 24, 24, 1024},
      {bkCTCPEntityHead, 65536, 65000, 24, 24, 65000},
      {bkCTCPEntityNoHead, 655360, 65000, 0, 0, 65000},
      // A buffer smaller than the head would let the head read run past it.
      {bkCTCPEntityHead, 8, 65000, 24, 24, 24},
      {bkCTCPEntityHead, 1024, 10, 24, 24, 24},
      // An empty raw buffer would make every read look like the peer's close.
      {bkCTCPEntityNoHead, 0, 65000, 0, 0, 1},
  };
  for (const auto& c : cases) {
    BkCTCPInitOpt opt;
    bkCTCPInitOptSetDefault(&opt);
    opt.mMaxEleNum = 2;
    opt.mBuffLen = c.optBuffLen;
    opt.mMaxReadHandleBufSize = c.optMaxRead;
    opt.mHeadLen = c.optHeadLen;
    // head24Len is set in every case, but the check below expects it to be kept only for
    // bkCTCPEntityHead.
    opt.mHandleHead = head24Len;
    BkCTCPEntity* e = nullptr;
    ASSERT_EQ(bkCTCPInit(bkTestMainWorld(), c.type, Recorder::sRead, nullptr, nullptr, &opt, &e),
              bkRtn_SUCCESS);
    SCOPED_TRACE(testing::Message() << "type " << c.type << " buff " << c.optBuffLen);
    EXPECT_EQ(e->mHeadLen, c.headLen);
    EXPECT_EQ(e->mBuffLen, c.buffLen);
    // The write-side limit is taken from the read-limit option.
    EXPECT_EQ(e->mMaxWriteHandleBufSize, c.optMaxRead);
    EXPECT_EQ(e->mHandleHead, c.type == bkCTCPEntityHead ? head24Len : nullptr);
    // With mMaxEleNum 2, slot 1 is the last slot, and it carries the same lengths as the entity.
    EXPECT_EQ(slotMsg(e, 1)->mReadBuffLen, c.buffLen);
    EXPECT_EQ(slotMsg(e, 1)->mHeadLen, c.headLen);
    // Each pass builds a new entity on the shared main world, so each one is destroyed before the
    // next pass.
    bkCTCPDestroy(e);
  }
}

TEST(BkTcpEntity, RefusesNullInputAndOversizedHeads) {
  BkCTCPEntity* e = nullptr;
  BkCTCPInitOpt opt;
  bkCTCPInitOptSetDefault(&opt);
  EXPECT_EQ(bkCTCPInit(nullptr, bkCTCPEntityTPKT, nullptr, nullptr, nullptr, &opt, &e),
            bkRtn_BADARG);
  EXPECT_EQ(bkCTCPInit(bkTestMainWorld(), bkCTCPEntityTPKT, nullptr, nullptr, nullptr, &opt,
                       nullptr),
            bkRtn_BADARG);
  // A 70000-byte head is refused for Head framing, and the output pointer stays null.
  opt.mHeadLen = 70000;
  EXPECT_EQ(bkCTCPInit(bkTestMainWorld(), bkCTCPEntityHead, nullptr, nullptr, nullptr, &opt, &e),
            bkRtn_BADARG);
  EXPECT_EQ(e, nullptr);
  // No options: the defaults.
  ASSERT_EQ(bkCTCPInit(bkTestMainWorld(), bkCTCPEntityTPKT, nullptr, nullptr, nullptr, nullptr, &e),
            bkRtn_SUCCESS);
  EXPECT_EQ(e->mConnArray->mMaxEleNum, 20u);
  EXPECT_EQ(bkCTCPDestroy(e), bkRtn_SUCCESS);
  EXPECT_EQ(bkCTCPDestroy(nullptr), bkRtn_BADARG);

  void* p = nullptr;
  unsigned n = 0;
  BkCTCPConn* c = nullptr;
  BkCTCPMagicKey k = 0;
  BkCTCPConnInfo info;
  EXPECT_EQ(bkCTCPGetUserPtr(nullptr, &p), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPGetHoldConnNum(nullptr, &n), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPFindConn(nullptr, 0, &c), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPConnGetMagicKey(nullptr, &k), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPConnGetInfo(nullptr, &info), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPConnGetUserPtr(nullptr, &p), bkRtn_BADARG);
  EXPECT_EQ(bkCTCPConnSetUserPtr(nullptr, &n), bkRtn_BADARG);
  // A null connection gives an empty string, not a null pointer.
  EXPECT_STREQ(bkCTCPConnPrintInfo(nullptr, nullptr, 0), "");
}

// Each setting gets a fresh world, so the wheel's presence afterwards can only come from this
// entity's init.
TEST(BkTcpEntity, SoftCloseMakesSureOfTheTenMillisecondWheel) {
  // Fresh worlds, so that no earlier entity made the wheel.
  for (Boolean soft : {uFalse, uTrue}) {
    BkWorld* w = bkTestNewWorld();
    ASSERT_NE(w, nullptr);
    BkCTCPInitOpt opt;
    bkCTCPInitOptSetDefault(&opt);
    opt.mSoftClose = soft;
    opt.mMaxEleNum = 1;
    BkCTCPEntity* e = nullptr;
    ASSERT_EQ(bkCTCPInit(w, bkCTCPEntityTPKT, nullptr, nullptr, nullptr, &opt, &e), bkRtn_SUCCESS);
    // The wheel is reached through mMTmEntity, so both pointers are checked; either may be absent.
    bool wheel = w->mMTmEntity != nullptr && w->mMTmEntity->mTTmEnt10Msec != nullptr;
    EXPECT_EQ(wheel, soft == uTrue);
    EXPECT_EQ(e->mIsSoftClose, soft);
    bkCTCPDestroy(e);
  }
}

TEST(BkTcpEntity, KeysFindTheirConnectionUntilTheSlotIsReused) {
  EnginePeer ep;
  ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
  unsigned short port = freePort();
  // Six clients on a refusing port take slots 0 to 5 in order, as the mArrId check shows.
  BkCTCPConn* conns[6];
  for (int i = 0; i < 6; ++i) {
    conns[i] = pendingClient(ep.ent, port);
    ASSERT_NE(conns[i], nullptr);
    EXPECT_EQ(conns[i]->mArrId, static_cast<unsigned>(i));
  }
  BkCTCPMagicKey old = 0;
  ASSERT_EQ(bkCTCPConnGetMagicKey(conns[3], &old), bkRtn_SUCCESS);
  BkCTCPConn* found = nullptr;
  EXPECT_EQ(bkCTCPFindConn(ep.ent, old, &found), bkRtn_SUCCESS);
  EXPECT_EQ(found, conns[3]);

  // Ended before any outcome: released at once and silently.
  ASSERT_EQ(bkCTCPRequestDisConn(ep.ent, conns[3]), bkRtn_SUCCESS);
  // Six held connections minus the one released leaves 5.
  EXPECT_EQ(ep.hold(), 5u);
  found = nullptr;
  // The stale key fails with BADVAL, and the error text names slot 3 as unused.
  EXPECT_EQ(bkCTCPFindConn(ep.ent, old, &found), bkRtn_BADVAL);
  EXPECT_NE(std::string(errorData.string).find("mArray[3] is not used"), std::string::npos);

  BkCTCPConn* again = pendingClient(ep.ent, port);
  ASSERT_EQ(again, conns[3]);  // the lowest free slot
  BkCTCPMagicKey now = 0;
  bkCTCPConnGetMagicKey(again, &now);
  // The low 32 bits stay the same for a reused slot and the upper 32 change, which is how an old
  // key is told apart from the slot's new connection.
  EXPECT_EQ(now & 0xFFFFFFFFull, old & 0xFFFFFFFFull);
  EXPECT_NE(now >> 32, old >> 32);
  {
    BkTestLog log(L_MIN);
    found = nullptr;
    EXPECT_EQ(bkCTCPFindConn(ep.ent, old, &found), bkRtn_BADVAL);
    EXPECT_EQ(found, again);  // names the slot's present connection
    EXPECT_TRUE(log.has("have different magic key"));
  }
  EXPECT_EQ(bkCTCPFindConn(ep.ent, now, &found), bkRtn_SUCCESS);
  // Key 20 has index 20 in its low half, one past the last of 20 slots, so the lookup refuses it
  // as too big.
  EXPECT_EQ(bkCTCPFindConn(ep.ent, 20, &found), bkRtn_BADVAL);
  EXPECT_NE(std::string(errorData.string).find("Too big idx (20)/(20)"), std::string::npos);
  // Disconnect requests on pending connections raised no events at all.
  EXPECT_TRUE(ep.rec.events.empty());
}

TEST(BkTcpEntity, FullArrayGrowsByItsStepOrRefuses) {
  unsigned short port = freePort();
  {
    EnginePeer ep;
    ASSERT_TRUE(ep.init(bkCTCPEntityTPKT));
    // 21 clients on 20 slots force one growth by the default step of 20, giving 40 slots.
    for (int i = 0; i < 21; ++i) ASSERT_NE(pendingClient(ep.ent, port), nullptr);
    EXPECT_EQ(ep.ent->mConnArray->mMaxEleNum, 40u);
    EXPECT_EQ(ep.hold(), 21u);
    // The new slots came with their buffers.
    EXPECT_NE(slotMsg(ep.ent, 39), nullptr);
  }
  {
    BkCTCPInitOpt opt;
    bkCTCPInitOptSetDefault(&opt);
    opt.mMaxEleNum = 2;
    // With a grow step of 0 the array cannot grow: the third request gets BADVAL and a null
    // connection, and the size stays at 2.
    opt.mGrowNum = 0;
    EnginePeer ep;
    ASSERT_TRUE(ep.init(bkCTCPEntityTPKT, &opt));
    ASSERT_NE(pendingClient(ep.ent, port), nullptr);
    ASSERT_NE(pendingClient(ep.ent, port), nullptr);
    BkCTCPReqConnOpt ro;
    bkCTCPReqConnOptSetDefault(&ro);
    BkCTCPConn* c = nullptr;
    EXPECT_EQ(bkCTCPRequestConnection(ep.ent, bkIPvModeV4, "127.0.0.1", port, nullptr, 0, nullptr,
                                      &ro, &c),
              bkRtn_BADVAL);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(ep.hold(), 2u);
    EXPECT_EQ(ep.ent->mConnArray->mMaxEleNum, 2u);
  }
}

TEST(BkTcpEntity, AccessorsAndDescriptions) {
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityTPKT));
  int mine = 0;
  int other = 0;
  void* p = nullptr;
  ASSERT_EQ(bkCTCPGetUserPtr(ep.ent, &p), bkRtn_SUCCESS);
  EXPECT_EQ(p, &ep.rec);
  ASSERT_EQ(bkCTCPConnSetUserPtr(ep.conn, &mine), bkRtn_SUCCESS);
  // A null user pointer is refused, and the earlier &mine is kept, as the read-back shows.
  EXPECT_EQ(bkCTCPConnSetUserPtr(ep.conn, nullptr), bkRtn_BADARG);
  ASSERT_EQ(bkCTCPConnGetUserPtr(ep.conn, &p), bkRtn_SUCCESS);
  EXPECT_EQ(p, &mine);
  (void)other;

  BkCTCPConnInfo info;
  ASSERT_EQ(bkCTCPConnGetInfo(ep.conn, &info), bkRtn_SUCCESS);
  EXPECT_EQ(info.mChoice, bkCTCPChoiceClient);
  EXPECT_EQ(info.mState, bkCTCPStateCONNECTED);
  EXPECT_EQ(info.mType, bkCTCPConnTypeTCP);
  EXPECT_EQ(info.mIPvMode, bkIPvModeV4);
  EXPECT_EQ(info.mPortNum, portOf(ep.lst.fd));
  EXPECT_STREQ(info.mHostName, "127.0.0.1");
  // The info shares the connection's host-name pointer instead of holding its own text.
  EXPECT_EQ(info.mHostName, ep.conn->mHostName);
  EXPECT_EQ(info.mLocAddr.mBkAddr.mGetPort(), portOf(ep.conn->mFd));
  EXPECT_EQ(info.mPeerAddr.mBkAddr.mGetPort(), portOf(ep.lst.fd));
  EXPECT_GE(info.mFd, 0);

  std::string full = bkCTCPConnPrintInfo(ep.conn, nullptr, 0);
  EXPECT_EQ(full.rfind("TY(TCP) ipmode(MODE_V4) choice(Client) state(bkCTCPStateCONNECTED) local(127.0.0.1/", 0),
            0u)
      << full;
  EXPECT_NE(full.find("peer(127.0.0.1/" + std::to_string(portOf(ep.lst.fd)) + ")"),
            std::string::npos);
  char small[16];
  // With a 16-byte buffer the text is cut to 15 characters plus the terminator, and the call
  // returns the caller's buffer.
  EXPECT_EQ(bkCTCPConnPrintInfo(ep.conn, small, sizeof(small)), small);
  EXPECT_EQ(std::string(small), full.substr(0, 15));
  EXPECT_EQ(bkCTCPConnGetSize(), static_cast<int>(sizeof(BkCTCPConn)));

  BkTestLog log(L_INFO);
  // The L_INFO log capture catches the line mPrintConn logs for the used slot 0.
  ep.ent->mPrintConn();
  EXPECT_TRUE(log.has("idx[0] ipmode(MODE_V4),state(bkCTCPStateCONNECTED),choice(Client)"));
}

TEST(BkTcpEntity, StateAndChoiceTexts) {
  // The numbering has a gap: 8 gives "Unknown" while 9 is BADDATA. Values above 9 and negative
  // values also give "Unknown".
  const std::pair<int, const char*> states[] = {
      {0, "bkCTCPStateINIT"},  {1, "bkCTCPStateCONNECTED"}, {2, "bkCTCPStateLISTEN"},
      {3, "bkCTCPStateCLOSE"}, {4, "bkCTCPStateABORT"},     {5, "bkCTCPStateCANCEL"},
      {6, "bkCTCPStateOVERFLOW"}, {7, "bkCTCPStateFDMAX"},  {8, "Unknown"},
      {9, "bkCTCPStateBADDATA"},  {10, "Unknown"},          {-1, "Unknown"}};
  for (const auto& s : states) {
    BkCTCPText room;
    EXPECT_STREQ(bkCTCPState2Str(static_cast<BkCTCPState>(s.first), nullptr), s.second);
    // When room is given, the text is written into room.mText and that pointer is returned.
    EXPECT_EQ(bkCTCPState2Str(static_cast<BkCTCPState>(s.first), &room), room.mText);
    EXPECT_STREQ(room.mText, s.second);
  }
  const std::pair<int, const char*> choices[] = {
      {0, "Unknown"}, {1, "Server"}, {2, "GClient"}, {3, "Client"}, {4, "Unknown"}};
  for (const auto& c : choices) {
    BkCTCPText room;
    EXPECT_STREQ(bkCTCPChoice2Str(static_cast<BkCTCPChoice>(c.first), nullptr), c.second);
    EXPECT_STREQ(bkCTCPChoice2Str(static_cast<BkCTCPChoice>(c.first), &room), c.second);
  }
}

TEST(BkTcpEntity, ClosedSlotKeepsItsGrownBuffersZeroed) {
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityTPKT));
  std::string body = pattern(10000, 1);
  ASSERT_TRUE(writeAll(ep.peer.fd, tpktFrame(body)));
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.frames.size() == 1; }, 3000));
  BkCTCPMsg* m = slotMsg(ep.ent, ep.conn->mArrId);
  // A 10000-byte body plus its 4-byte TPKT head grew the read buffer from 1024 to 10004 bytes,
  // enough for the whole frame.
  EXPECT_EQ(m->mReadBuffLen, 10004u);
  ep.peer.reset();
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateCLOSE) == 1; }, 3000));
  // The close detaches the record from the connection, but the slot keeps it with its grown
  // length, every byte zeroed and no outgoing messages pending.
  EXPECT_EQ(ep.conn->mMsg, nullptr);
  EXPECT_EQ(m->mReadBuffLen, 10004u);
  for (unsigned i = 0; i < m->mReadBuffLen; ++i) ASSERT_EQ(m->mReadBuff[i], 0) << i;
  EXPECT_EQ(m->mOutgoingMsg->mCurPCount, 0u);
}

}  // namespace
