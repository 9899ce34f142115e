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

#include <string>
#include <vector>

#include "BkTTm.h"
#include "BkWorld.h"
#include "SldMsg.h"
#include "SipEntity.h"
#include "SipTpTypes.h"

// The process's world, made on first use with the 100 ms wheel.
BkWorld* sipHarnessWorld();

// Drives the 100 ms wheel: each tick runs the timers due in it.
void sipHarnessTick(xui32 ticks = 1);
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

// A stack assembled from the real parts: entity, transport entity and
// validator, the transport layer's receive and state functions going to the
// recorders above. relay uTrue: relay mode with sipHarnessRelayFn and
// instance number 2, the relay transport made, the decode-failure recorder
// registered. uFalse: the stack's own sockets. Recorders are reset first.
class SipHarnessStack {
 public:
  explicit SipHarnessStack(Boolean relay = uTrue, xui32 tpNum = 10);
  ~SipHarnessStack();
  SipHarnessStack(const SipHarnessStack&) = delete;
  SipHarnessStack& operator=(const SipHarnessStack&) = delete;

  SipEntity* mEntity;
  SipTpId mRelayTpId;  // 0 outside relay mode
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

#endif  // SIPHARNESS_H
