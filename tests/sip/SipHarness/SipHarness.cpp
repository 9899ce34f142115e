// Shared in-process harness of the SIP tests.
#include "SipHarness.h"

#include <gtest/gtest.h>

#include "SipMsgFactory.h"

std::vector<SipHarnessTextCall> g_sipHarnessRelayed;
std::vector<SipHarnessTextCall> g_sipHarnessDecodeFailed;
std::vector<SipHarnessTpEvent> g_sipHarnessTpEvents;
std::vector<SipHarnessRecv> g_sipHarnessReceived;
void (*g_sipHarnessOnRecv)(const SipHarnessRecv& recv) = nullptr;

BkWorld* sipHarnessWorld() {
  static BkWorld* sWorld = nullptr;
  if (sWorld != nullptr) return sWorld;
  BkWorldOpt opt;
  bkWorldOptSetDefault(bkWorld_Select, &opt);
  opt.mIsUseSignalHandler = uFalse;
  static char arg0[] = "/bin/sip_harness";
  static char* argv[] = {arg0, nullptr};
  EXPECT_EQ(bkWorldInit(bkWorld_Select, 1, argv, opt, &sWorld), bkRtn_SUCCESS);
  EXPECT_EQ(bkMTmInit(sWorld, TTM_100Msec), bkRtn_SUCCESS);
  return sWorld;
}

void sipHarnessTick(xui32 ticks) {
  BkMTmEntity* set = nullptr;
  ASSERT_EQ(bkWorldGetMTmEntity(sipHarnessWorld(), &set), bkRtn_SUCCESS);
  ASSERT_NE(set, nullptr);
  ASSERT_NE(set->mTTmEnt100Msec, nullptr);
  for (xui32 i = 0; i < ticks; ++i) set->mTTmEnt100Msec->mUnitTickHandle();
}

void sipHarnessAdvanceMs(xui32 ms) { sipHarnessTick((ms + 99) / 100); }

xui32 sipHarnessHeld() {
  xui32 held = 0, maxNum = 0;
  EXPECT_EQ(sipMsgGetHoldNum(&held, &maxNum), sipRtn_OK);
  return held;
}

SipHarnessHoldBaseline::SipHarnessHoldBaseline() : mBase(sipHarnessHeld()) {}

SipHarnessHoldBaseline::~SipHarnessHoldBaseline() { mCheck("end of case"); }

void SipHarnessHoldBaseline::mCheck(const char* where) const {
  EXPECT_EQ(sipHarnessHeld(), mBase) << "messages held after " << where;
}

namespace {

SipHarnessTextCall sTextCall(SipEntity* e, SipTpId id, const SipTpInfo& info, const char* text,
                             xui32 len) {
  return SipHarnessTextCall{e, id, info, text != nullptr ? std::string(text, len) : std::string()};
}

}  // namespace

void sipHarnessRelayFn(SipEntity* pEntity, SipTpId tpId, SipTpInfo tpInfo, char* text,
                       xui32 len) {
  g_sipHarnessRelayed.push_back(sTextCall(pEntity, tpId, tpInfo, text, len));
}

void sipHarnessDecodeFailFn(SipEntity* pEntity, SipTpId tpId, SipTpInfo tpInfo, char* text,
                            xui32 len) {
  g_sipHarnessDecodeFailed.push_back(sTextCall(pEntity, tpId, tpInfo, text, len));
}

void sipHarnessTpEventFn(SipEntity* pEntity, SipTpId tpId, SipTpState state, SipTpInfo tpInfo) {
  g_sipHarnessTpEvents.push_back(SipHarnessTpEvent{pEntity, tpId, state, tpInfo});
}

void sipHarnessRecvFn(SipEntity* pEntity, SipMsgId msgId, SipTpInfo tpInfo, char* text,
                      xui32 len) {
  g_sipHarnessReceived.push_back(
      SipHarnessRecv{pEntity, msgId, tpInfo, text != nullptr ? std::string(text, len) : ""});
  if (g_sipHarnessOnRecv != nullptr) g_sipHarnessOnRecv(g_sipHarnessReceived.back());
}

void sipHarnessResetRecorders() {
  g_sipHarnessRelayed.clear();
  g_sipHarnessDecodeFailed.clear();
  g_sipHarnessTpEvents.clear();
  g_sipHarnessReceived.clear();
  g_sipHarnessOnRecv = nullptr;
}
