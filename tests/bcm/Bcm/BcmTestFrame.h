// Test frame of the call-model framework: the cleared frame singleton
// without any construction step, a world whose 100 ms wheel runs only when
// the test ticks it, and a recording point-in-call table.
//
// Tests set ids, addresses, clusters and engines on the frame directly (its
// members are public). The frame is one per process; bcmTestFrame() clears
// it again (engines made through mInitBcsm are deleted, the table-id
// sequence and the cluster cache are reset).
#ifndef BCMTESTFRAME_H
#define BCMTESTFRAME_H

#include <functional>
#include <optional>
#include <vector>

#include "BcmBcsm.h"
#include "BcmMain.h"
#include "BkTTm.h"
#include "BkWorld.h"

class BcmTestFrame : public BcmMain {
 public:
  // The cleared singleton (made on first use, cleared on every call).
  static BcmTestFrame* sGet();
  // Serves a cluster at index idx (0 or 1) with that HA status; mClustNum
  // grows to cover idx.
  void mSetClust(xui32 idx, xui8 vclustID, HaStatus status);

 private:
  BcmTestFrame() : BcmMain() {}
  void mClear();
};

inline BcmTestFrame* bcmTestFrame() { return BcmTestFrame::sGet(); }

// The process's world (made once) with the 100 ms timing wheel whose
// sensor is disabled: timers run only through bcmTestTick100.
BkWorld* bcmTestWorld();
// n unit ticks of the 100 ms wheel. A timer of k ticks runs at the (k+1)th
// tick after it was set.
void bcmTestTick100(int n);

// One call of a recorded PIC function. The event information a function is
// handed belongs to whoever raised the event (most often a record on the
// raiser's stack) and is gone once the run ends, so the call keeps its own
// byte copy of it, and of the SIP addressing it points to, taken during the
// call. The other pointers in the copy (message bodies, the call and
// subscription details) keep the addresses the function saw: compare them,
// never read through them; an action (BcmTestPics::sAct) reads what they
// point to while the call runs.
struct BcmTestPicCall {
  B_bcsmPic mPic;           // the PIC whose function ran
  B_picResult mResultIn;    // mPicResult on entry
  B_bcsmPic mPicPrev;       // mPicPrev on entry
  B_bcsmDir mDir;
  BcmEvtId mEvtId;
  std::optional<BcmEvtInfo_> mEvtInfo;  // empty: the event carried none
  std::optional<SipTpInfo> mTpInfo;     // a SIP event's addressing; empty: none
  void* mCtx;
  xui32 mTimerIdIn;         // the context's mTimerId on entry
};

// A 21-entry PIC table whose every function records its call and then runs
// the action set for its PIC (none: clear the transition flag and wait for
// the next event). Entries can
// be cleared to make a PIC without a function.
struct BcmTestPics {
  static std::vector<BcmTestPicCall> sCalls;
  static std::function<void(BcsmEvent_*)> sAct[BCSM_PIC_max];
  static BcsmPicFunc sTable[BCSM_PIC_max];
  // Forgets calls and actions and restores every table entry.
  static void sReset();
  // Action: move on to pic.
  static std::function<void(BcsmEvent_*)> sGoTo(B_bcsmPic pic);
};

#endif  // BCMTESTFRAME_H
