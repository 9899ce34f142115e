// Shared in-process harness of the SIP tests (test code only, never linked
// into torq): one event world with its 100 ms wheel driven tick by tick,
// recorders for the stack's callbacks, the message-hold baseline check, a
// stack assembled from the real parts (relay mode, or with its own sockets)
// and a push helper that addresses pushed text as the framework does.
//
// One world per process: the first SipHarnessWorld makes it, later ones
// reuse it. Everything runs on the test's thread; nothing sleeps.
#ifndef SIPHARNESS_H
#define SIPHARNESS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BkTTm.h"
#include "BkWorld.h"
#include "SldMsg.h"
#include "SipEntity.h"
#include "SipTpTypes.h"

// The process's world, made on first use with the 100 ms wheel.
BkWorld* sipHarnessWorld();

// Drives the 100 ms wheel: each tick runs the timers due in it and adds
// 100 to the harness clock.
void sipHarnessTick(xui32 ticks = 1);
// The harness clock: milliseconds of driven ticks since the process began.
extern xui64 g_sipHarnessNowMs;
// Ticks enough for `ms` milliseconds (rounded up to whole ticks).
void sipHarnessAdvanceMs(xui32 ms);

// Messages held by the store now (sipMsgGetHoldNum); a failure fails the
// running test and gives 0.
xui32 sipHarnessHeld();

// Records the held count at construction; `mCheck` (and the destructor)
// expect the count to be back at it.
class SipHarnessHoldBaseline {
 public:
  SipHarnessHoldBaseline();
  ~SipHarnessHoldBaseline();
  // Adds a test failure naming `where` when the count differs.
  void mCheck(const char* where) const;

 private:
  xui32 mBase;
};

// One call of a callback that carries a text.
struct SipHarnessTextCall {
  SipEntity* mEntity;
  SipTpId mTpId;
  SipTpInfo mTpInfo;
  std::string mText;
  xui64 mAtMs;  // harness clock at the call
};

// One call of a transport-state callback.
struct SipHarnessTpEvent {
  SipEntity* mEntity;
  SipTpId mTpId;
  SipTpState mState;
  SipTpInfo mTpInfo;
};

// One message handed to the receive hook (standing in for the transaction
// layer).
struct SipHarnessRecv {
  SipEntity* mEntity;
  SipMsgId mMsgId;
  SipTpInfo mTpInfo;
  std::string mText;
};

// Recorders. Each keeps every call in order; `sipHarnessResetRecorders`
// empties them all (and the switches below). The receive hook stands in for
// the transaction layer, which owns every message it is handed: with
// `g_sipHarnessValidate` set it first counts a request and runs the stack's
// request validation on it, as the transaction layer does (an answered or
// failed request is dropped unrecorded); it then records the message, runs
// `g_sipHarnessOnRecv` (when set) while the message still exists, so a test
// can read it, and deletes the message.
extern std::vector<SipHarnessTextCall> g_sipHarnessRelayed;
extern std::vector<SipHarnessTextCall> g_sipHarnessDecodeFailed;
extern std::vector<SipHarnessTpEvent> g_sipHarnessTpEvents;
extern std::vector<SipHarnessRecv> g_sipHarnessReceived;
extern void (*g_sipHarnessOnRecv)(const SipHarnessRecv& recv);
extern bool g_sipHarnessValidate;

void sipHarnessRelayFn(SipEntity* pEntity, SipTpId tpId, SipTpInfo tpInfo, char* text, xui32 len);
void sipHarnessDecodeFailFn(SipEntity* pEntity, SipTpId tpId, SipTpInfo tpInfo, char* text,
                            xui32 len);
void sipHarnessTpEventFn(SipEntity* pEntity, SipTpId tpId, SipTpState state, SipTpInfo tpInfo);
void sipHarnessRecvFn(SipEntity* pEntity, SipMsgId msgId, SipTpInfo tpInfo, char* text,
                      xui32 len);
void sipHarnessResetRecorders();

// Recorders of the transaction users. The App user of every harness stack
// is sipHarnessTrsRecvFn/sipHarnessTrsEventFn; the same recorders serve as
// the RegCore and Dialog users when a test registers them. The receive
// recorder runs g_sipHarnessOnTrsRecv (when set) while the message exists;
// the event and trace recorders run g_sipHarnessOnTrsEvent and
// g_sipHarnessOnTrace (when set).
struct SipHarnessTrsRecv {
  SipEntity* mEntity;
  SipTrsId mTrsId;
  SipMsgId mMsgId;
  SipTpInfo mTpInfo;
  std::string mText;  // the received text as it came in
  void* mUserPtr;
  xui64 mAtMs;
};
struct SipHarnessTrsEvent {
  SipEntity* mEntity;
  SipTrsId mTrsId;
  SipTrsEvent mEvent;
  SipTrsState mState;
  void* mUserPtr;
  xui64 mAtMs;
};
struct SipHarnessTrace {
  SipEntity* mEntity;
  SipTrsId mTrsId;
  SipMsgId mMsgId;
  Boolean mIsSend;
  Boolean mIsRetrans;
  std::string mText;
  SipTpInfo mTpInfo;
  void* mUserPtr;
  xui64 mAtMs;
};
extern std::vector<SipHarnessTrsRecv> g_sipHarnessTrsReceived;
extern std::vector<SipHarnessTrsEvent> g_sipHarnessTrsEvents;
extern std::vector<SipHarnessTrace> g_sipHarnessTraces;
extern void (*g_sipHarnessOnTrsRecv)(const SipHarnessTrsRecv& recv);
extern void (*g_sipHarnessOnTrsEvent)(const SipHarnessTrsEvent& ev);
extern void (*g_sipHarnessOnTrace)(const SipHarnessTrace& tr);
// The plug-in's answer (sipHarnessPlugIn) and the ids it was asked with.
extern SipUserType g_sipHarnessPlugInAnswer;
extern std::vector<SipTrsId> g_sipHarnessPlugInAsked;

void sipHarnessTrsRecvFn(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char* text,
                         xui32 len, void* userPtr);
void sipHarnessTrsEventFn(SipEntity* pEntity, SipTrsId trsId, SipTpInfo tpInfo, SipTrsEvent event,
                          SipTrsState state, void* userPtr);
void sipHarnessTraceFn(SipEntity* pEntity, SipTrsId trsId, SipTraceInfo info, SipMsgId msgId);
SipUserType sipHarnessPlugIn(SipEntity* pEntity, SipTrsId trsId, SipTpInfo tpInfo, SipMsgId msgId);

// A stack made by sipInit. relay uTrue: relay mode with sipHarnessRelayFn
// and instance number 2, the relay transport made, the decode-failure
// recorder registered; uFalse: the stack's own sockets. tpHooks: the
// transport layer's receive and state functions go to the recorders above
// instead of the transaction layer (a stack of the transport side alone).
// trsNum: mInitTrsNum. Recorders are reset first; the App trace function is
// sipHarnessTraceFn.
struct SipHarnessStackOpt {
  Boolean mRelay = uTrue;
  xui32 mTpNum = 10;
  xui32 mTrsNum = 32;
  bool mTpHooks = false;
};
class SipHarnessStack {
 public:
  // The transport side alone (tpHooks on).
  explicit SipHarnessStack(Boolean relay = uTrue, xui32 tpNum = 10);
  explicit SipHarnessStack(const SipHarnessStackOpt& opt);
  ~SipHarnessStack();
  SipHarnessStack(const SipHarnessStack&) = delete;
  SipHarnessStack& operator=(const SipHarnessStack&) = delete;

  SipEntity* mEntity;
  SipTpId mRelayTpId;  // 0 outside relay mode

 private:
  void mMake(const SipHarnessStackOpt& opt);
};

// Transactions held now (sipTrsGetTrsNum); a failure fails the test.
xui32 sipHarnessTrsHeld(SipEntity* pEntity);
// Records messages and transactions held at construction; mCheck (and the
// destructor) expect both back at it.
class SipHarnessTrsBaseline {
 public:
  explicit SipHarnessTrsBaseline(SipEntity* pEntity);
  ~SipHarnessTrsBaseline();
  void mCheck(const char* where) const;

 private:
  SipEntity* mEntity;
  xui32 mTrs;
  SipHarnessHoldBaseline mMsgs;
};

// What the distributor tells of a received message (defaults: UDP over
// IPv4 from 192.0.2.7:5070 to 198.51.100.1:5060, cluster 1, no SigComp).
struct SipHarnessLinkIn {
  SldTpProt mProt = sldTpProtUDP;
  BkIPvMode mIPver = bkIPvModeV4;
  const char* mSrcIp = "192.0.2.7";
  xui16 mSrcPort = 5070;
  const char* mDestIp = "198.51.100.1";
  xui16 mDestPort = 5060;
  uint8_t mVC = 1;
  Boolean mIsSigComp = uFalse;
};

// The SipTpInfo the framework builds from it: local = the distributor's
// destination, remote = the source, both with the message's IP version;
// protocol 1/2/3 as UDP/TCP/TLS (any other value as UDP).
SipTpInfo sipHarnessLinkTpInfo(const SipHarnessLinkIn& in = SipHarnessLinkIn());
// Pushes `text` (CR LF line ends as written) into the stack with that
// record; the stack's result.
SipRtn sipHarnessPush(SipEntity* pEntity, const std::string& text,
                      const SipHarnessLinkIn& in = SipHarnessLinkIn());
SipRtn sipHarnessPush(SipEntity* pEntity, const std::string& text, const SipTpInfo& tpInfo);

// Transport records compared member by member, each host text over its
// whole array (bytes after the NUL count too). The record has padding after
// each host text, after each port and after the cluster id that neither
// brace initialisation nor a copy is bound to carry, so two records that
// agree in every member may still differ as bytes.
::testing::AssertionResult sipHarnessSameTpInfo(const SipTpInfo& want, const SipTpInfo& got);

#endif  // SIPHARNESS_H
