// Shared in-process harness of the SIP tests.
#include "SipHarness.h"

#include <gtest/gtest.h>

#include <cstring>

#include "SipApi.h"
#include "SipMsgApi.h"
#include "SipMsgFactory.h"
#include "SipTpEntity.h"

// Each recorder below gets one entry per call of its hook, in call order. sipHarnessResetRecorders
// empties them all and puts back the default callbacks and answers.
std::vector<SipHarnessTextCall> g_sipHarnessRelayed;
std::vector<SipHarnessTextCall> g_sipHarnessDecodeFailed;
std::vector<SipHarnessTpEvent> g_sipHarnessTpEvents;
std::vector<SipHarnessRecv> g_sipHarnessReceived;
void (*g_sipHarnessOnRecv)(const SipHarnessRecv& recv) = nullptr;
bool g_sipHarnessValidate = false;
// A clock made up by the harness, not wall time. Only sipHarnessTick advances it, and every text
// call, transaction record and trace is stamped with it.
xui64 g_sipHarnessNowMs = 0;
std::vector<SipHarnessTrsRecv> g_sipHarnessTrsReceived;
std::vector<SipHarnessTrsEvent> g_sipHarnessTrsEvents;
std::vector<SipHarnessTrace> g_sipHarnessTraces;
void (*g_sipHarnessOnTrsRecv)(const SipHarnessTrsRecv& recv) = nullptr;
void (*g_sipHarnessOnTrsEvent)(const SipHarnessTrsEvent& ev) = nullptr;
void (*g_sipHarnessOnTrace)(const SipHarnessTrace& tr) = nullptr;
// Every call of sipHarnessPlugIn returns this user type. A reset sets it back to sipUserType_App.
SipUserType g_sipHarnessPlugInAnswer = sipUserType_App;
std::vector<SipTrsId> g_sipHarnessPlugInAsked;

// Builds one select-mode world per process, with its signal handler off and a 100 ms timer set.
// Once the static pointer is set, later calls return that world without building it again.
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

// Moves the harness clock forward by 100 ms before each unit tick, so timers that fire during that
// tick see the new time. For example, 3 ticks raise g_sipHarnessNowMs by 300 and run the 100 ms
// tick handler three times.
void sipHarnessTick(xui32 ticks) {
  BkMTmEntity* set = nullptr;
  ASSERT_EQ(bkWorldGetMTmEntity(sipHarnessWorld(), &set), bkRtn_SUCCESS);
  ASSERT_NE(set, nullptr);
  ASSERT_NE(set->mTTmEnt100Msec, nullptr);
  for (xui32 i = 0; i < ticks; ++i) {
    g_sipHarnessNowMs += 100;
    set->mTTmEnt100Msec->mUnitTickHandle();
  }
}

// Rounds up to whole 100 ms ticks: 250 ms gives 3 ticks, 100 ms gives 1 and 0 gives none.
void sipHarnessAdvanceMs(xui32 ms) { sipHarnessTick((ms + 99) / 100); }

// The number of messages the stack holds right now; the pool's maximum is read and then dropped.
xui32 sipHarnessHeld() {
  xui32 held = 0, maxNum = 0;
  EXPECT_EQ(sipMsgGetHoldNum(&held, &maxNum), sipRtn_OK);
  return held;
}

// Records the held-message count at construction, so that the destructor can check that a case
// gives back every message it took.
SipHarnessHoldBaseline::SipHarnessHoldBaseline() : mBase(sipHarnessHeld()) {}

SipHarnessHoldBaseline::~SipHarnessHoldBaseline() { mCheck("end of case"); }

void SipHarnessHoldBaseline::mCheck(const char* where) const {
  EXPECT_EQ(sipHarnessHeld(), mBase) << "messages held after " << where;
}

namespace {

// Copies exactly len bytes, so the text needs no terminating NUL and any NULs inside it are kept.
// A null text is recorded as an empty string.
SipHarnessTextCall sTextCall(SipEntity* e, SipTpId id, const SipTpInfo& info, const char* text,
                             xui32 len) {
  return SipHarnessTextCall{e, id, info, text != nullptr ? std::string(text, len) : std::string(), g_sipHarnessNowMs};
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

// When validation is on and the entity has a validator, requests first update the statistics and
// then pass the validity check. Responses skip both steps.
void sipHarnessRecvFn(SipEntity* pEntity, SipMsgId msgId, SipTpInfo tpInfo, char* text,
                      xui32 len) {
  if (g_sipHarnessValidate && pEntity != nullptr && pEntity->mMsgValEntity != nullptr) {
    SipMsgType type = sipMsgType_Response;
    EXPECT_EQ(sipMsgGetMsgType(msgId, &type), sipRtn_OK);
    if (type == sipMsgType_Request) {
      (void)sipUtilStatUpdate(msgId, &pEntity->mStatValue, uTrue, uFalse, nullptr);
      Boolean answered = uFalse;
      SipRtn rtn = pEntity->mMsgValEntity->mMsgValCheck(msgId, tpInfo, &answered, text, len);
      // A request that fails the check, or that the validator has already answered, is deleted
      // here and is never recorded.
      if (rtn != sipRtn_OK || answered == uTrue) {
        sipMsgDelete(msgId);
        return;
      }
    }
  }
  g_sipHarnessReceived.push_back(
      SipHarnessRecv{pEntity, msgId, tpInfo, text != nullptr ? std::string(text, len) : ""});
  // The callback runs before the message is deleted, so it can still read msgId.
  if (g_sipHarnessOnRecv != nullptr) g_sipHarnessOnRecv(g_sipHarnessReceived.back());
  // With a null entity the message is not deleted here.
  if (pEntity != nullptr) sipMsgDelete(msgId);
}

// Called from mMake, so each new stack starts with empty recorders, validation off and the plug-in
// answering sipUserType_App.
void sipHarnessResetRecorders() {
  g_sipHarnessRelayed.clear();
  g_sipHarnessDecodeFailed.clear();
  g_sipHarnessTpEvents.clear();
  g_sipHarnessReceived.clear();
  g_sipHarnessOnRecv = nullptr;
  g_sipHarnessValidate = false;
  g_sipHarnessTrsReceived.clear();
  g_sipHarnessTrsEvents.clear();
  g_sipHarnessTraces.clear();
  g_sipHarnessOnTrsRecv = nullptr;
  g_sipHarnessOnTrsEvent = nullptr;
  g_sipHarnessOnTrace = nullptr;
  g_sipHarnessPlugInAnswer = sipUserType_App;
  g_sipHarnessPlugInAsked.clear();
}

// Unlike sipHarnessRecvFn, this hook deletes nothing and runs no validation: it records the
// transaction, the message and the user pointer, with the clock.
void sipHarnessTrsRecvFn(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char* text, xui32 len,
                         void* userPtr) {
  g_sipHarnessTrsReceived.push_back(SipHarnessTrsRecv{pEntity, trsId, msgId, tpInfo, text != nullptr ? std::string(text, len) : "",
                                                      userPtr, g_sipHarnessNowMs});
  if (g_sipHarnessOnTrsRecv != nullptr) g_sipHarnessOnTrsRecv(g_sipHarnessTrsReceived.back());
}

void sipHarnessTrsEventFn(SipEntity* pEntity, SipTrsId trsId, SipTpInfo, SipTrsEvent event, SipTrsState state,
                          void* userPtr) {
  g_sipHarnessTrsEvents.push_back(SipHarnessTrsEvent{pEntity, trsId, event, state, userPtr, g_sipHarnessNowMs});
  if (g_sipHarnessOnTrsEvent != nullptr) g_sipHarnessOnTrsEvent(g_sipHarnessTrsEvents.back());
}

// The trace keeps the encoded bytes using their given length, or an empty string when there are
// none.
void sipHarnessTraceFn(SipEntity* pEntity, SipTrsId trsId, SipTraceInfo info, SipMsgId msgId) {
  g_sipHarnessTraces.push_back(SipHarnessTrace{pEntity, trsId, msgId, info.mIsSend, info.mIsRetrans,
                                               info.mEncMsg != nullptr ? std::string(info.mEncMsg, info.mEncMsgLen) : "",
                                               info.mTpInfo, info.mUserPtr, g_sipHarnessNowMs});
  if (g_sipHarnessOnTrace != nullptr) g_sipHarnessOnTrace(g_sipHarnessTraces.back());
}

// Records every transaction the stack asks about, then gives the configured answer.
SipUserType sipHarnessPlugIn(SipEntity*, SipTrsId trsId, SipTpInfo, SipMsgId) {
  g_sipHarnessPlugInAsked.push_back(trsId);
  return g_sipHarnessPlugInAnswer;
}

SipHarnessStack::SipHarnessStack(Boolean relay, xui32 tpNum) : mEntity(nullptr), mRelayTpId(0) {
  SipHarnessStackOpt opt;
  opt.mRelay = relay;
  opt.mTpNum = tpNum;
  opt.mTpHooks = true;
  mMake(opt);
}

SipHarnessStack::SipHarnessStack(const SipHarnessStackOpt& opt) : mEntity(nullptr), mRelayTpId(0) { mMake(opt); }

// Every stack serves a single cluster, with id 1. If sipInit fails, the ASSERT leaves mEntity
// null, and the destructor then skips sipTerm.
void SipHarnessStack::mMake(const SipHarnessStackOpt& opt) {
  sipHarnessResetRecorders();
  SipCapaInfo capa;
  memset(&capa, 0, sizeof(capa));
  capa.mInitTpNum = opt.mTpNum;
  capa.mInitTrsNum = opt.mTrsNum;
  capa.mClustNum = 1;
  capa.mClustIDs[0] = 1;
  SipEntity* e = nullptr;
  ASSERT_EQ(sipInit(sipHarnessWorld(), sipHarnessTrsRecvFn, sipHarnessTrsEventFn, &capa, nullptr, &e), sipRtn_OK);
  mEntity = e;
  EXPECT_EQ(sipTrsSetTraceFn(e, sipHarnessTraceFn, sipUserType_App), sipRtn_OK);
  // The transport hooks replace the entity's receive and event callbacks after init, so raw
  // messages and transport states reach the recorders.
  if (opt.mTpHooks) {
    e->mTpEntity->mTpRecvFn = sipHarnessRecvFn;
    e->mTpEntity->mTpEventFn = sipHarnessTpEventFn;
  }
  // Only a relay stack gets the relay function, a relay transport whose id is stored in
  // mRelayTpId, and the decode-failure callback.
  if (opt.mRelay != uTrue) return;
  EXPECT_EQ(sipSetRelay(e, sipHarnessRelayFn, 2), sipRtn_OK);
  EXPECT_EQ(sipMakeRelayTp(e, &mRelayTpId), sipRtn_OK);
  EXPECT_EQ(sipTpRegCbForDF(e, sipHarnessDecodeFailFn), sipRtn_OK);
}

SipHarnessStack::~SipHarnessStack() {
  if (mEntity == nullptr) return;
  EXPECT_EQ(sipTerm(mEntity), sipRtn_OK);
  mEntity = nullptr;
}

// The number of transactions the entity holds; the maximum is read and then dropped.
xui32 sipHarnessTrsHeld(SipEntity* pEntity) {
  xui32 maxNum = 0, held = 0;
  EXPECT_EQ(sipTrsGetTrsNum(pEntity, &maxNum, &held, nullptr), sipRtn_OK);
  return held;
}

// Takes both baselines at once: transactions directly, and held messages through mMsgs, which
// takes its count when it is constructed. mCheck later compares both.
SipHarnessTrsBaseline::SipHarnessTrsBaseline(SipEntity* pEntity)
    : mEntity(pEntity), mTrs(sipHarnessTrsHeld(pEntity)), mMsgs() {}

SipHarnessTrsBaseline::~SipHarnessTrsBaseline() { mCheck("end of case"); }

void SipHarnessTrsBaseline::mCheck(const char* where) const {
  EXPECT_EQ(sipHarnessTrsHeld(mEntity), mTrs) << "transactions held after " << where;
  mMsgs.mCheck(where);
}

namespace {

// Zeroes the whole address and copies at most size minus one bytes, so the host always ends with a
// NUL. Any IP version other than V6 is typed IPv4.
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
  // TCP and TLS map to their own protocols; every other link protocol is taken as UDP.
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
  // The link record describes a packet that arrives here, so its destination becomes the local
  // address and its source the remote one.
  sLinkAddr(in.mIPver, in.mDestIp, in.mDestPort, &info.mLocalAddr);
  sLinkAddr(in.mIPver, in.mSrcIp, in.mSrcPort, &info.mRemoteAddr);
  info.mClusterId = in.mVC;
  info.mIsSigComp = in.mIsSigComp;
  return info;
}

// The buffer gets a trailing NUL, but the length passed leaves it out: "ABC" gives a 4-byte buffer
// pushed with length 3.
SipRtn sipHarnessPush(SipEntity* pEntity, const std::string& text, const SipTpInfo& tpInfo) {
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  return sipTpPushMsg(pEntity, tpInfo, buf.data(), static_cast<xui32>(text.size()));
}

SipRtn sipHarnessPush(SipEntity* pEntity, const std::string& text, const SipHarnessLinkIn& in) {
  return sipHarnessPush(pEntity, text, sipHarnessLinkTpInfo(in));
}

namespace {

// Names the members of one address that differ, each with a leading space.
std::string sAddrDiff(const char* which, const SipAddress& want, const SipAddress& got) {
  // Each difference is added as " <which>.<member> want/got", for example " mLocalAddr.mPort
  // 5060/5070". An empty result means the addresses match.
  std::string out;
  if (want.mHost.mType != got.mHost.mType) {
    out += std::string(" ") + which + ".mHost.mType " + std::to_string(want.mHost.mType) + "/" +
           std::to_string(got.mHost.mType);
  }
  // The whole host buffer is compared, so bytes after the NUL count as a difference. The printed
  // text stops at the NUL, which is why the message adds that note.
  if (memcmp(want.mHost.mValue, got.mHost.mValue, sizeof(want.mHost.mValue)) != 0) {
    const auto text = [](const SipHost& h) { return std::string(h.mValue, strnlen(h.mValue, sizeof(h.mValue))); };
    out += std::string(" ") + which + ".mHost.mValue \"" + text(want.mHost) + "\"/\"" + text(got.mHost) +
           "\" (or bytes after the NUL)";
  }
  if (want.mPort != got.mPort) {
    out += std::string(" ") + which + ".mPort " + std::to_string(want.mPort) + "/" + std::to_string(got.mPort);
  }
  return out;
}

}  // namespace

::testing::AssertionResult sipHarnessSameTpInfo(const SipTpInfo& want, const SipTpInfo& got) {
  // Collects every differing member rather than stopping at the first one, so a single failure
  // lists them all.
  std::string diff;
  if (want.mProtocol != got.mProtocol) {
    diff += " mProtocol " + std::to_string(want.mProtocol) + "/" + std::to_string(got.mProtocol);
  }
  diff += sAddrDiff("mLocalAddr", want.mLocalAddr, got.mLocalAddr);
  diff += sAddrDiff("mRemoteAddr", want.mRemoteAddr, got.mRemoteAddr);
  if (want.mClusterId != got.mClusterId) {
    diff += " mClusterId " + std::to_string(want.mClusterId) + "/" + std::to_string(got.mClusterId);
  }
  if (want.mIsSigComp != got.mIsSigComp) {
    diff += " mIsSigComp " + std::to_string(want.mIsSigComp) + "/" + std::to_string(got.mIsSigComp);
  }
  if (diff.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "transport records differ (want/got):" << diff;
}
