// Shared in-process harness of the SIP tests (test code only, never linked
// into torq): one event world with its 100 ms wheel driven tick by tick,
// recorders for the stack's callbacks, and the message-hold baseline check.
// The relay-mode stack and the push helper join it with the transport side.
//
// One world per process: the first SipHarnessWorld makes it, later ones
// reuse it. Everything runs on the test's thread; nothing sleeps.
#ifndef SIPHARNESS_H
#define SIPHARNESS_H

#include <string>
#include <vector>

#include "BkTTm.h"
#include "BkWorld.h"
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
// empties them all. The receive hook runs `g_sipHarnessOnRecv` (when set)
// while the message still exists, so a test can read it.
extern std::vector<SipHarnessTextCall> g_sipHarnessRelayed;
extern std::vector<SipHarnessTextCall> g_sipHarnessDecodeFailed;
extern std::vector<SipHarnessTpEvent> g_sipHarnessTpEvents;
extern std::vector<SipHarnessRecv> g_sipHarnessReceived;
extern void (*g_sipHarnessOnRecv)(const SipHarnessRecv& recv);

void sipHarnessRelayFn(SipEntity* pEntity, SipTpId tpId, SipTpInfo tpInfo, char* text, xui32 len);
void sipHarnessDecodeFailFn(SipEntity* pEntity, SipTpId tpId, SipTpInfo tpInfo, char* text,
                            xui32 len);
void sipHarnessTpEventFn(SipEntity* pEntity, SipTpId tpId, SipTpState state, SipTpInfo tpInfo);
void sipHarnessRecvFn(SipEntity* pEntity, SipMsgId msgId, SipTpInfo tpInfo, char* text,
                      xui32 len);
void sipHarnessResetRecorders();

#endif  // SIPHARNESS_H
