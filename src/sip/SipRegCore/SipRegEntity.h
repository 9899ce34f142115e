// The registration core's process singleton and its data manager.
//
// SipRegEntity holds the SIP stack it serves, the user's callbacks, the
// parameters, the instance and cluster ids, the AES key schedule of the
// temporary GRUUs and the data manager, which owns the binding store
// (SipRegCtxMgr). Every function of the core reaches the tables as
// sInstance -> mRegDataMgr -> mRegCtxMgr -> the three table handles;
// sipRegTables() below does that walk and answers null when any link is
// missing (no core, a failed start, a terminated core), so that callbacks
// the stack still holds after a termination find nothing instead of a
// deleted object.
//
// Per cluster, on this node (the switch-over steps):
//
//   state      step                      by                     to
//   Standby    rows arrive by            replication            Standby
//              replication, hashes and
//              timers idle
//   Standby    load: rows of this        mLoadBindData          (loaded)
//              instance cleaned, hashes  (mLoadBindCtx,
//              emptied of its ids        mCleanAorHash,
//                                        mCleanPridHash)
//   (loaded)   hashes refilled, refresh  mSyncWithUser          Active
//              timers restarted, user
//              told (NeedSync)
//   Active     timers stopped, rows and  mClearAllBinds         Standby
//              hashes kept               (mUnloadBindCtx)
//
// One thread: everything runs on the event loop.
#ifndef SIPREGENTITY_H
#define SIPREGENTITY_H

#include <cstdint>

#include "SecAES.h"
#include "SipEntity.h"
#include "SipRegCtxMgr.h"
#include "SipRegTypes.h"
#include "UType.h"

class SipRegDataMgr {
 public:
  SipRegCtxMgr* mRegCtxMgr;  // owned; null after construction

  SipRegDataMgr();
  ~SipRegDataMgr();
  SipRegDataMgr(const SipRegDataMgr&) = delete;
  SipRegDataMgr& operator=(const SipRegDataMgr&) = delete;

  // Creates the store manager when there is none, then mInit and mOpen with
  // mCreateShm as creator flag. uFalse (MAJ line) when either fails.
  Boolean mInitialize(const SipCapaInfo* pCapaInfo);
  // mTerm and delete the store manager.
  void mTerminate();

  // Takeover of a cluster: the rows of instance instId below Registered go,
  // the Registered and Deregistered ones stay without pending transaction
  // and without the two transient flags.
  void mLoadBindCtx(uint8_t clustId, uint8_t instId);
  // Standby: stops the timers of the instance's rows; rows and hashes stay.
  void mUnloadBindCtx(uint8_t clustId, uint8_t instId);
  // Drops every id of instId from the cluster's AOR (PRID) hash; entries
  // left empty are deleted.
  void mCleanAorHash(uint8_t clustId, uint8_t instId);
  void mCleanPridHash(uint8_t clustId, uint8_t instId);
};

struct SipRegClustInfo {
  uint8_t mId;
};

class SipRegEntity {
 public:
  static SipRegEntity* sInstance;

  SipEntity* mSipEntity;
  SipRegEvtRecvFn mRegEvtHandler;
  SipRegTraceFn mRegTrcHandler;  // null until installed
  int mMaxBindCnt;
  SipRegParm mRcParm;
  SipRegDataMgr* mRegDataMgr;  // owned
  uint8_t mInstId;
  uint8_t mClustCnt;  // at most 2
  SipRegClustInfo mClustInfo[2];
  Boolean mIsValid;   // start passed the transaction-layer registrations
  AesKS mAesKS;       // encryption schedule of the GRUU key
  SipRegCtxRemoveFn mRegCtxRemoveHandler;  // null until installed

  // Clears every field and becomes sInstance.
  SipRegEntity();
  // Stops the timers of the instance's bindings, deletes the data manager
  // (if still there) and clears sInstance when it is this object.
  ~SipRegEntity();
  SipRegEntity(const SipRegEntity&) = delete;
  SipRegEntity& operator=(const SipRegEntity&) = delete;

  // Start: capacity, clusters, binding store, the RegCore transaction user
  // and its trace function, the GRUU key schedule. uFalse (MAJ line) at the
  // first failure; what was made stays in place.
  Boolean mInitialize(SipEntity* pEntity, SipRegEvtRecvFn regEvtHandler, SipRegParm rcParm);
  // Stops the timers of this instance's bindings, deletes the data manager
  // and marks the entity invalid. The stack keeps
  // the core's transaction callbacks (it cannot release a user); they find
  // no core from then on and end the transactions they are given.
  void mTerminate();
  // uTrue for one of this entity's clusters; else MIN "unknown cluster ID".
  Boolean mCheckClustId(uint8_t clustId);
  // The switch-over steps of one cluster (state table above). uFalse
  // without data manager or for another cluster.
  Boolean mLoadBindData(uint8_t clustId);
  Boolean mSyncWithUser(uint8_t clustId);
  Boolean mClearAllBinds(uint8_t clustId);
  // (Re)builds mAesKS from the first 16 bytes of mRcParm.mGruuEncryptKey.
  Boolean mSetGruuKey();

 private:
  // Stops the timers of the instance's bindings and deletes the data
  // manager (the store closes with it).
  void mReleaseData();
};

// The store of the running core, or null when there is no core, no data
// manager, no store manager or a table handle is missing.
SipRegCtxMgr* sipRegTables();

#endif  // SIPREGENTITY_H
