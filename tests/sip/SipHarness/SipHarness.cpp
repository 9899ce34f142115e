// Shared in-process harness of the SIP tests.
#include "SipHarness.h"

#include <gtest/gtest.h>

#include <cstring>

#include "SipApi.h"
#include "SipMsgApi.h"
#include "SipMsgFactory.h"
#include "SipTpEntity.h"

std::vector<SipHarnessTextCall> g_sipHarnessRelayed;
std::vector<SipHarnessTextCall> g_sipHarnessDecodeFailed;
std::vector<SipHarnessTpEvent> g_sipHarnessTpEvents;
std::vector<SipHarnessRecv> g_sipHarnessReceived;
void (*g_sipHarnessOnRecv)(const SipHarnessRecv& recv) = nullptr;
bool g_sipHarnessValidate = false;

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
  if (g_sipHarnessValidate && pEntity != nullptr && pEntity->mMsgValEntity != nullptr) {
    SipMsgType type = sipMsgType_Response;
    EXPECT_EQ(sipMsgGetMsgType(msgId, &type), sipRtn_OK);
    if (type == sipMsgType_Request) {
      (void)sipUtilStatUpdate(msgId, &pEntity->mStatValue, uTrue, uFalse, nullptr);
      Boolean answered = uFalse;
      SipRtn rtn = pEntity->mMsgValEntity->mMsgValCheck(msgId, tpInfo, &answered, text, len);
      if (rtn != sipRtn_OK || answered == uTrue) {
        sipMsgDelete(msgId);
        return;
      }
    }
  }
  g_sipHarnessReceived.push_back(
      SipHarnessRecv{pEntity, msgId, tpInfo, text != nullptr ? std::string(text, len) : ""});
  if (g_sipHarnessOnRecv != nullptr) g_sipHarnessOnRecv(g_sipHarnessReceived.back());
  if (pEntity != nullptr) sipMsgDelete(msgId);
}

void sipHarnessResetRecorders() {
  g_sipHarnessRelayed.clear();
  g_sipHarnessDecodeFailed.clear();
  g_sipHarnessTpEvents.clear();
  g_sipHarnessReceived.clear();
  g_sipHarnessOnRecv = nullptr;
  g_sipHarnessValidate = false;
}

SipHarnessStack::SipHarnessStack(Boolean relay, xui32 tpNum) : mEntity(nullptr), mRelayTpId(0) {
  sipHarnessResetRecorders();
  BkWorld* world = sipHarnessWorld();
  SipEntity* e = new SipEntity();
  e->mWorld = world;
  e->mStatGenValue = &e->mStatValue.mGeneral;
  sipTrsUtilFillDftReason(e->mDftReason);
  e->mTpEntity = new SipTpEntity(e, world, tpNum);
  EXPECT_EQ(e->mTpEntity->mIsValid, uTrue);
  e->mMsgValEntity = new SipMsgValEntity(e);
  e->mTpEntity->mTpRecvFn = sipHarnessRecvFn;
  e->mTpEntity->mTpEventFn = sipHarnessTpEventFn;
  e->mIsValid = uTrue;
  mEntity = e;
  if (relay != uTrue) return;
  EXPECT_EQ(sipSetRelay(e, sipHarnessRelayFn, 2), sipRtn_OK);
  EXPECT_EQ(sipMakeRelayTp(e, &mRelayTpId), sipRtn_OK);
  EXPECT_EQ(sipTpRegCbForDF(e, sipHarnessDecodeFailFn), sipRtn_OK);
}

SipHarnessStack::~SipHarnessStack() {
  if (mEntity == nullptr) return;
  delete mEntity->mTpEntity;
  delete mEntity->mMsgValEntity;
  delete mEntity;
  mEntity = nullptr;
}

namespace {

void sLinkAddr(BkIPvMode ipver, const char* ip, xui16 port, SipAddress* out) {
  memset(out, 0, sizeof(*out));
  out->mPort = port;
  strncpy(out->mHost.mValue, ip, sizeof(out->mHost.mValue) - 1);
  out->mHost.mType = ipver == bkIPvModeV6 ? sipHostType_IPv6 : sipHostType_IPv4;
}

}  // namespace

SipTpInfo sipHarnessLinkTpInfo(const SipHarnessLinkIn& in) {
  SipTpInfo info;
  memset(&info, 0, sizeof(info));
  switch (in.mProt) {
    case sldTpProtTCP:
      info.mProtocol = sipProtocol_tcp;
      break;
    case sldTpProtTLS:
      info.mProtocol = sipProtocol_tls;
      break;
    default:
      info.mProtocol = sipProtocol_udp;
      break;
  }
  sLinkAddr(in.mIPver, in.mDestIp, in.mDestPort, &info.mLocalAddr);
  sLinkAddr(in.mIPver, in.mSrcIp, in.mSrcPort, &info.mRemoteAddr);
  info.mClusterId = in.mVC;
  info.mIsSigComp = in.mIsSigComp;
  return info;
}

SipRtn sipHarnessPush(SipEntity* pEntity, const std::string& text, const SipTpInfo& tpInfo) {
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  return sipTpPushMsg(pEntity, tpInfo, buf.data(), static_cast<xui32>(text.size()));
}

SipRtn sipHarnessPush(SipEntity* pEntity, const std::string& text, const SipHarnessLinkIn& in) {
  return sipHarnessPush(pEntity, text, sipHarnessLinkTpInfo(in));
}
