// The call manager itself: one object per process (SipCallEntity::sInstance)
// holding the SIP stack, the upward and trace callbacks, the mode, the
// global parameters, the instance id and the clusters, and the data manager
// of the call table. It registers the manager as the dialog layer's usage
// Call and opens the table; at a switch-over it sorts the calls of a
// cluster (SipCallEntity.cpp).
//
//   entity state         reached by                          left by
//   constructed invalid  constructor (sipCallMgrInit)        mInitialize
//   valid                mInitialize: usage registered,      mTerminate
//                        table open
//   invalid after        a failed step of mInitialize        deletion (sipCallMgrTerm, or
//   failure              (what it did before stays)          the next sipCallMgrInit)
//   terminated           mTerminate                          deletion
//
// Event thread only.
#ifndef SIPCALLENTITY_H
#define SIPCALLENTITY_H

#include <cstdint>

#include "SipCallDataMgr.h"
#include "SipCallTypes.h"
#include "SipEntity.h"
#include "UType.h"

// Clusters one manager serves.
constexpr xui32 SIP_CALL_MAX_CLUST = 2;

struct SipCallClustInfo {
  uint8_t mId;
};

class SipCallEntity {
 public:
  SipEntity* mSipEntity;
  SipCallEvtRecvFn mCallEvtHandler;
  SipCallTraceFn mCallTrcHandler;  // set by sipCallSetTraceFn
  SipCallMgrType mMgrType;
  SipCallParm mCcParm;             // copied into every new call
  SipCallDataMgr* mCallDataMgr;    // owned
  uint8_t mInstId;
  uint8_t mClustCnt;
  SipCallClustInfo mClustInfo[SIP_CALL_MAX_CLUST];
  Boolean mIsValid;

  static SipCallEntity* sInstance;

  // Zeroes every member and makes the object sInstance.
  SipCallEntity();
  // Clears sInstance; the data manager is the owner's to end (mTerminate).
  ~SipCallEntity();
  SipCallEntity(const SipCallEntity&) = delete;
  SipCallEntity& operator=(const SipCallEntity&) = delete;

  // Keeps the arguments, registers the usage Call with the dialog layer,
  // reads the stack's capacity record and opens the call table. A capacity
  // record naming more than 2 clusters is refused (mClustInfo holds 2).
  // uFalse (logged at MAJ) on any failure; what was done stays.
  Boolean mInitialize(SipEntity* pEntity, SipCallEvtRecvFn callEvtHandler, SipCallMgrType mgrType,
                      SipCallParm ccParm);
  // Unregisters the usage and closes the table.
  void mTerminate();
  // uTrue when clustId is one of the manager's ("unknwon cluster ID
  // (clustId:%d)" otherwise).
  Boolean mCheckClustId(uint8_t clustId);

  // Switch-over of one cluster (SipCallSwitch.cpp), rows of this instance
  // only. uFalse without data manager or for a cluster not the manager's.
  //
  // Takeover, step 1 (before the dialog layer loads): from Init or Standby
  // the Confirmed calls are flagged needSyncWithDlg, the others removed
  // with their dialog bindings; a cluster already Active is left alone.
  Boolean mLoadCallData(uint8_t clustId);
  // Takeover, step 2 (after the dialog layer's NeedSync): calls still
  // flagged are removed (their dialogs did not survive); the others get
  // their session timers armed again from the row's times and are announced
  // with sipCallEvtId_NeedSync. Nothing here is replicated.
  Boolean mSyncWithUser(uint8_t clustId);
  // Giving the cluster up: the timers of its calls are cancelled, the rows
  // stay.
  Boolean mClearAllCalls(uint8_t clustId);
};

// The valid manager, or null (logged at MIN with fn) when there is none or
// it is not valid.
SipCallEntity* sipCallEntity(const char* fn);

#endif  // SIPCALLENTITY_H
