// The subscription manager of the process (SipSubsEntity) and its data
// manager (SipSubsDataMgr), which owns the context store and moves a
// cluster's rows across a switch-over.
//
// Life of the entity:
//
//   state          sInstance  mIsValid  made by
//   not started    null       -         -
//   constructed    this       uFalse    constructor
//   initialised    this       uTrue     mInitialize (usage registered with
//                                       the dialog layer, store open)
//   terminated     this       uFalse    mTerminate (callbacks, store stay)
//   destroyed      null       -         destructor (sipSubsMgrTerm)
//
// A failed mInitialize keeps what it had set (callbacks, the registered
// usage, the data manager). Event thread only.
#ifndef SIPSUBSENTITY_H
#define SIPSUBSENTITY_H

#include "SipEntity.h"
#include "SipSubsCtxMgr.h"
#include "SipSubsTypes.h"
#include "UType.h"

class SipSubsDataMgr {
 public:
  SipSubsCtxMgr* mSubsCtxMgr;  // owned

  SipSubsDataMgr();
  // Terminates the store when mTerminate has not.
  ~SipSubsDataMgr();
  SipSubsDataMgr(const SipSubsDataMgr&) = delete;
  SipSubsDataMgr& operator=(const SipSubsDataMgr&) = delete;

  // Makes (once), initialises and opens the store: the segment created when
  // the record's mCreateShm is set, the group tables made. uFalse (logged)
  // for null or a failing step.
  Boolean mInitialize(const SipCapaInfo* pCapaInfo);
  // Terminates and deletes the store.
  void mTerminate();

  // Switch-over steps on the rows of instance instId in the cluster (rows of
  // other instances are never touched); SipSubsData.cpp.
  // Going active, first step: the table recounted from the replicated rows;
  // Subscribed rows kept and flagged for the dialog check, the others
  // removed.
  void mLoadSubsCtx(xui32 clustId, xui32 instId);
  // Going standby: every timer of the rows stopped; the rows stay.
  void mUnloadSubsCtx(xui32 clustId, xui32 instId);
  // The cluster's group table emptied and built again from the rows'
  // multiSubsId, each group at the entry of its own id.
  Boolean mRebuildMultiSubsUId(xui32 clustId, xui32 instId);
};

class SipSubsEntity {
 public:
  SipEntity* mSipEntity;
  SipSubsEvtRecvFn mSubsEvtHandler;
  SipSubsTraceFn mSubsTrcHandler;  // null until sipSubsSetTraceFn
  xi32 mMaxSubsCnt;                // left 0: the store's capacity comes from the stack
  SipSubsParm mScParm;
  SipSubsDataMgr* mSubsDataMgr;    // owned
  char mEvtPkgList[512];           // accepted event packages, comma-separated
  uint8_t mInstId;
  uint8_t mClustCnt;
  uint8_t mClustInfo[SIP_MULTI_SUBS_UID_MAX_CLUST];
  Boolean mIsValid;

  static SipSubsEntity* sInstance;

  // Zeroes every member and becomes sInstance.
  SipSubsEntity();
  // Deletes the data manager (and so the store) and clears sInstance when it
  // is this entity.
  ~SipSubsEntity();
  SipSubsEntity(const SipSubsEntity&) = delete;
  SipSubsEntity& operator=(const SipSubsEntity&) = delete;

  // Stores the callbacks, the package list (511 characters kept) and the
  // parameters, registers the Subscription usage with the dialog layer,
  // reads the stack's capacity record (at most two clusters: more are
  // refused) and makes and opens the store. uFalse (logged) at the first
  // failing step.
  Boolean mInitialize(SipEntity* pEntity, SipSubsEvtRecvFn subsEvtHandler, const char* evtPkgList,
                      SipSubsParm scParm);
  void mTerminate();
  // uTrue when clustId is one of the entity's clusters, else MIN "unknwon
  // cluster ID (clustId:%d)".
  Boolean mCheckClustId(xui32 clustId) const;

  // Switch-over steps of one cluster (SipSubsData.cpp). Each fails at once
  // without a data manager or for another cluster.
  // Going active, before the dialogs are loaded: the rows are loaded when
  // the stack says the cluster is Init or Standby; uFalse when it cannot say.
  Boolean mLoadSubsData(xui32 clustId);
  // Going active, after the dialogs were synchronised: rows no dialog
  // confirmed and rows of Expires 0 removed, timers restarted, NeedSync
  // raised for each kept row, groups rebuilt.
  Boolean mSyncWithUser(xui32 clustId);
  // Going standby: timers stopped.
  Boolean mClearAllSubs(xui32 clustId);
};

// Hands an upward event to the user's callback of the running manager
// (nothing without one).
void sipSubsRaiseEvt(SipSubsId subsId, const SipSubsEvt& evt, SipMsgId msgId, SipTpInfo* pTpInfo, char* encMsg,
                     xui32 encMsgLen);

#endif  // SIPSUBSENTITY_H
