// Status-descriptor sensors: registration into the disabled set, exchanges
// between the sets, watching and dispatch on a select world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../BkTestLog.h"
#include "../BkTestWorld.h"
#include "BkPollTestUtil.h"

namespace {

// Descriptor of each status callback, in call order; pass() clears it so each check sees one pass
// only.
std::vector<int> g_st;  // status callbacks by descriptor
std::vector<int> g_rd;  // read callbacks by descriptor
// Both callbacks only record the sensor's descriptor, so tests compare whole vectors of
// descriptors.
void onSt(BkWorld*, BkSensorStFd* s) { g_st.push_back(s->mFd); }
void onRd(BkWorld*, BkSensorRdFd* s) { g_rd.push_back(s->mFd); }

// Builds a select world with status handling on; slots and grow set both pairs of capacity and
// growth counts, so statusWorld(2, 2) and statusWorld(1, 0) drive the growth cases below.
std::unique_ptr<BkTestOwnedWorld> statusWorld(xui32 slots = 256, xui32 grow = 10) {
  auto w = std::make_unique<BkTestOwnedWorld>(bkWorld_Select, [&](BkWorldOpt& o) {
    o.mIsUseStFdHandler = uTrue;
    o.mMaxEleNum0 = o.mMaxEleNum1 = slots;
    o.mGrowNum0 = o.mGrowNum1 = grow;
  });
  // EXPECT rather than ASSERT, since ASSERT cannot return from a function that returns a value.
  EXPECT_EQ(bkRtn_SUCCESS, w->mRtn);
  return w;
}

// A fresh status sensor lands in the disabled set of its priority; on failure the gtest check
// fails and nullptr comes back.
BkSensorStFd* addSt(BkWorld* w, int fd, uint8_t pri = 1) {
  BkSensorStFdOpt o;
  bkSensorStFdOptSetDefault(&o);
  o.mHandleStFd = onSt;
  o.mFd = fd;
  o.mPri = pri;
  BkSensorStFd* s = nullptr;
  EXPECT_EQ(bkRtn_SUCCESS, bkWorldRegister(w, &o, &s));
  return s;
}

// Select passes only look at their cached sets: one pass without blocking.
unsigned pass(BkWorld* w) {
  // Clears both records first, so what follows reflects this pass alone.
  g_st.clear();
  g_rd.clear();
  return bkTestOnePass(w);
}

// Checks the option defaults, then that a world without status handling refuses registration and
// that null arguments give BADARG with a log line.
TEST(BkStFd, DefaultsAndWorldsWithoutStatusHandling) {
  BkTestLog log;
  BkSensorStFdOpt o;
  // A non-zero fill means each checked default must have been written by the call.
  memset(&o, 0x5A, sizeof(o));
  ASSERT_EQ(bkRtn_SUCCESS, bkSensorStFdOptSetDefault(&o));
  EXPECT_EQ(nullptr, o.mHandleStFd);
  EXPECT_EQ(-1, o.mFd);
  EXPECT_EQ(1, o.mPri);
  EXPECT_EQ(nullptr, o.mUserPtr);
  EXPECT_EQ(bkRtn_BADARG, bkSensorStFdOptSetDefault(nullptr));
  EXPECT_TRUE(log.has("bkSensorStFdOptSetDefault : null input"));

  BkTestOwnedWorld plain(bkWorld_Select);
  ASSERT_EQ(bkRtn_SUCCESS, plain.mRtn);
  // A non-negative descriptor, so only the missing set array causes the refusal.
  o.mFd = 0;
  BkSensorStFd* s = nullptr;
  EXPECT_EQ(bkRtn_RLIMIT, bkWorldRegister(plain.get(), &o, &s));
  EXPECT_TRUE(log.has("Invalid NULL stFdArray[1] isEnable(0)"));
  EXPECT_TRUE(log.has("bkWorldRegister : register fail"));
  EXPECT_EQ(nullptr, s);

  EXPECT_EQ(bkRtn_BADARG, bkWorldRegister(plain.get(), &o, nullptr));
  EXPECT_EQ(bkRtn_BADARG, bkWorldUnregister(plain.get(), static_cast<BkSensorStFd*>(nullptr)));
  EXPECT_EQ(bkRtn_BADARG, bkWorldExchange(plain.get(), nullptr, &s));
  EXPECT_TRUE(log.has("bkWorldExchange : invalid input("));
  EXPECT_EQ(bkRtn_BADARG, bkSensorStFdEnable(nullptr));
  EXPECT_EQ(bkRtn_BADARG, bkSensorStFdDisable(nullptr));
  EXPECT_TRUE(log.has("bkSensorStFdDisable : invalid input("));
  void* up = nullptr;
  xi32 fd = 0;
  EXPECT_EQ(bkRtn_BADARG, bkSensorStFdGetUserPtr(nullptr, &up));
  EXPECT_EQ(bkRtn_BADARG, bkSensorStFdGetFd(nullptr, &fd));
  EXPECT_TRUE(log.has("bkSensorStFdGetFd : invalid input("));
}

// The poked byte is never read, so sp.a stays readable for every later pass; only set membership
// decides whether the status callback runs.
TEST(BkStFd, ExchangeRoundTripKeepsTheSlotAndMovesTheBits) {
  auto w = statusWorld();
  BkWorld* W = w->get();
  BkTestSockPair sp;
  BkSensorStFd* s1 = addSt(W, sp.a);
  ASSERT_NE(nullptr, s1);
  EXPECT_EQ(uFalse, s1->mIsEnable);
  EXPECT_EQ(0u, s1->mId);
  EXPECT_EQ(1u, W->sStDiFdArray[1]->mHoldNum);
  EXPECT_FALSE(FD_ISSET(sp.a, &W->sStEnFdBits));
  EXPECT_FALSE(FD_ISSET(sp.a, &W->sRdFdBits));
  sp.poke();
  pass(W);
  EXPECT_TRUE(g_st.empty()) << "a disabled-set sensor is neither watched nor dispatched";

  BkSensorStFd* s2 = nullptr;
  // Exchange returns a new sensor object in the other set at the same id; s1 is not used after
  // this.
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldExchange(W, s1, &s2));
  EXPECT_NE(s1, s2);
  EXPECT_EQ(0u, s2->mId);
  EXPECT_EQ(uTrue, s2->mIsEnable);
  EXPECT_EQ(&W->sStEnFdArray[1]->mArray[0]->mObj, s2);
  EXPECT_EQ(0u, W->sStDiFdArray[1]->mHoldNum);
  EXPECT_TRUE(FD_ISSET(sp.a, &W->sStEnFdBits));
  EXPECT_TRUE(FD_ISSET(sp.a, &W->sRdFdBits));
  EXPECT_EQ(sp.a, W->sStEnFdMaxFd);
  pass(W);
  EXPECT_EQ((std::vector<int>{sp.a}), g_st);

  BkSensorStFd* s3 = nullptr;
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldExchange(W, s2, &s3));
  EXPECT_NE(s2, s3);
  EXPECT_EQ(0u, s3->mId);
  EXPECT_EQ(uFalse, s3->mIsEnable);
  EXPECT_FALSE(FD_ISSET(sp.a, &W->sStEnFdBits));
  EXPECT_FALSE(FD_ISSET(sp.a, &W->sRdFdBits));
  // The max fd tracks only what the enabled set has raised it to.
  EXPECT_EQ(sp.a, W->sStEnFdMaxFd) << "never lowered on the way to the disabled set";
  pass(W);
  EXPECT_TRUE(g_st.empty());

  // up starts non-null so a nullptr result proves the getter wrote it.
  void* up = &sp;
  xi32 fd = -1;
  EXPECT_EQ(bkRtn_SUCCESS, bkSensorStFdGetUserPtr(s3, &up));
  EXPECT_EQ(nullptr, up);
  EXPECT_EQ(bkRtn_SUCCESS, bkSensorStFdGetFd(s3, &fd));
  EXPECT_EQ(sp.a, fd);
  EXPECT_EQ(bkRtn_SUCCESS, bkWorldUnregister(W, s3));
  EXPECT_EQ(0u, W->sStDiFdArray[1]->mHoldNum);
}

// After sa moves to enabled slot 0, disabled slot 0 is free for sb; exchanging sb would need
// enabled slot 0, which is taken, so nothing may move.
TEST(BkStFd, ExchangeIntoAUsedSlotIsRefused) {
  BkTestLog log;
  auto w = statusWorld();
  BkWorld* W = w->get();
  BkTestSockPair a, b;
  BkSensorStFd* sa = addSt(W, a.a);
  BkSensorStFd* ea = nullptr;
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldExchange(W, sa, &ea));
  BkSensorStFd* sb = addSt(W, b.a);  // takes the free slot 0 of the disabled set
  ASSERT_EQ(0u, sb->mId);
  BkSensorStFd* out = nullptr;
  EXPECT_EQ(bkRtn_RLIMIT, bkWorldExchange(W, sb, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_TRUE(log.has("sStEnFdArray[1]->mISet(0) Fail. err(Already Used idx(0))")) << log.text();
  EXPECT_TRUE(log.has("bkWorldExchange : exchange fail"));
  EXPECT_EQ(1u, W->sStEnFdArray[1]->mHoldNum);
  EXPECT_EQ(1u, W->sStDiFdArray[1]->mHoldNum);
  EXPECT_EQ(ea, &W->sStEnFdArray[1]->mArray[0]->mObj);
  EXPECT_EQ(a.a, ea->mFd);
  EXPECT_EQ(b.a, sb->mFd);
  EXPECT_FALSE(FD_ISSET(b.a, &W->sStEnFdBits));

  // A priority the world has no sets for.
  sb->mPri = 2;
  // Only priorities with set arrays are accepted; the test world has sets at indices 0 and 1.
  EXPECT_EQ(bkRtn_RLIMIT, bkWorldExchange(W, sb, &out));
  EXPECT_TRUE(log.has("sensor pri(2) Invalid"));
  sb->mPri = 1;
  bkWorldUnregister(W, sb);
  bkWorldUnregister(W, ea);
  EXPECT_FALSE(FD_ISSET(a.a, &W->sStEnFdBits));
  EXPECT_EQ(uTrue, W->sRdFdRedoFds);
  // A second unregistration only logs.
  log.clear();
  EXPECT_EQ(bkRtn_SUCCESS, bkWorldUnregister(W, ea));
  EXPECT_TRUE(log.has("ERROR:BkSensorStFd[")) << log.text();
  EXPECT_TRUE(log.has("sUnregister err(mArray[0] is not used)"));
}

// With 2 slots and growth 2, the third sensor gets id 2 and the disabled set grows from 2 to 4;
// the exchange keeps id 2, so the enabled set must grow to 4 as well.
TEST(BkStFd, ExchangeGrowsATargetThatIsTooShort) {
  auto w = statusWorld(2, 2);
  BkWorld* W = w->get();
  BkTestSockPair s0, s1, s2;
  addSt(W, s0.a);
  addSt(W, s1.a);
  BkSensorStFd* third = addSt(W, s2.a);
  ASSERT_EQ(2u, third->mId);
  EXPECT_EQ(4u, W->sStDiFdArray[1]->mMaxEleNum);
  EXPECT_EQ(2u, W->sStEnFdArray[1]->mMaxEleNum);
  BkSensorStFd* moved = nullptr;
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldExchange(W, third, &moved));
  EXPECT_EQ(2u, moved->mId);
  EXPECT_EQ(4u, W->sStEnFdArray[1]->mMaxEleNum);
  // Registration refused when the disabled set cannot grow.
  auto fixed = statusWorld(1, 0);
  BkSensorStFd* f0 = addSt(fixed->get(), s0.a);
  ASSERT_NE(nullptr, f0);
  BkTestLog log;
  BkSensorStFdOpt o;
  bkSensorStFdOptSetDefault(&o);
  o.mFd = s1.a;
  BkSensorStFd* f1 = nullptr;
  EXPECT_EQ(bkRtn_RLIMIT, bkWorldRegister(fixed->get(), &o, &f1));
  EXPECT_TRUE(log.has("ERROR:BkSensorStFd[0,0] sRegister err(mMinEmptyId(1)==mMaxEleNum(1) but mGrowNum(0))"))
      << log.text();
}

// Priority 0 routes the sensor into set array index 0 on exchange.
TEST(BkStFd, DisableKeepsTheSensorButStopsWatchingFromTheNextPass) {
  auto w = statusWorld();
  BkWorld* W = w->get();
  BkTestSockPair sp;
  BkSensorStFd* s = nullptr;
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldExchange(W, addSt(W, sp.a, 0), &s));
  sp.poke();
  pass(W);
  EXPECT_EQ((std::vector<int>{sp.a}), g_st);
  // Disabling only flags a rebuild; the sensor stays held in the enabled set and the bits are
  // cleared on the next pass.
  EXPECT_EQ(bkRtn_SUCCESS, bkSensorStFdDisable(s));
  EXPECT_EQ(0, s->mEnabled);
  EXPECT_EQ(uTrue, W->sStEnFdRedoFds);
  pass(W);
  EXPECT_TRUE(g_st.empty());
  EXPECT_FALSE(FD_ISSET(sp.a, &W->sStEnFdBits));
  // The rebuild recomputes the max fd, which drops to -1 with no enabled descriptor watched.
  EXPECT_EQ(-1, W->sStEnFdMaxFd);
  EXPECT_EQ(1u, W->sStEnFdArray[0]->mHoldNum);
  EXPECT_EQ(bkRtn_SUCCESS, bkSensorStFdEnable(s));
  // pass() clears the record each time, so the check covers only the second pass after enabling.
  pass(W);
  pass(W);
  EXPECT_EQ((std::vector<int>{sp.a}), g_st);
  bkWorldUnregister(W, s);
}

// A read sensor and a status sensor on one descriptor: moving the status
// sensor back to the disabled set must not silence the read sensor.
TEST(BkStFd, ReadSensorOnTheSameDescriptorKeepsItsReads) {
  // Both sensors watch the same descriptor through the shared read bits, so clearing the status
  // sensor's bit must keep the read sensor's.
  auto w = statusWorld();
  BkWorld* W = w->get();
  BkTestSockPair sp;
  BkSensorRdFdOpt ro;
  bkSensorRdFdOptSetDefault(&ro);
  ro.mHandleRdFd = onRd;
  ro.mFd = sp.a;
  BkSensorRdFd* rd = nullptr;
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldRegister(W, &ro, &rd));
  BkSensorStFd* en = nullptr;
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldExchange(W, addSt(W, sp.a), &en));
  BkSensorStFd* di = nullptr;
  ASSERT_EQ(bkRtn_SUCCESS, bkWorldExchange(W, en, &di));
  sp.poke();
  pass(W);
  // The read callback still fires and the disabled status sensor stays silent.
  EXPECT_EQ((std::vector<int>{sp.a}), g_rd);
  EXPECT_TRUE(g_st.empty());
  bkWorldUnregister(W, di);
  bkWorldUnregister(W, rd);
}

}  // namespace
