// The SIP stack instance and the records it shares with the SIP managers:
// capacity record, HA status per cluster, trace record. One entity per
// process, made by sipInit; every stack function takes it first and reaches
// the transport entity, transaction entity and validator through it.
#ifndef SIPENTITY_H
#define SIPENTITY_H

#include <cstdint>

#include "BkWorld.h"
#include "SipStat.h"
#include "SipTpTypes.h"
#include "SipTrsTypes.h"
#include "SipUtil.h"
#include "UType.h"

// Capacity record; the stack reads the sizes and cluster list, the other
// fields are carried for the SIP managers (sipGetCapaInfo).
struct SipCapaInfo {
  xui32 mInitTpNum;   // transport objects at start
  xui32 mInitTrsNum;  // transactions at start
  xui32 mInitMsgNum;  // message store growth at start; 0 none
  xui32 mMaxBindNum;
  xi32 mRegShmKey;
  xi32 mRegTableId[1];
  xui32 mMaxCallNum;
  xi32 mCallShmKey;
  xi32 mCallTableId[1];
  xui32 mMaxSubsNum;
  xi32 mSubsShmKey;
  xi32 mSubsTableId[1];
  xi32 mDlgShmKey;
  xi32 mDlgTableId[3];
  uint8_t mInstID;
  void* mCsmHandler;  // opaque, handed on
  void* mGssHandler;  // replication client, handed on
  xui32 mClustNum;    // at most 2 accepted
  xui32 mClustIDs[2];  // low 8 bits used
  Boolean mCreateShm;
};

constexpr xui32 SIP_HA_CLUST_MAX = 2;

struct SipClustHa {
  uint8_t mClustId;
  SipHaStatus mStatus;
};

// HA status of the clusters this instance serves, in registration order.
// An entry is never removed; an id is present at most once.
//
//   state             by              to
//   (absent)          mRegClust       sipHaStatus_Init
//   Init/Active/Stby  mSetHaStatus    sipHaStatus_Active or _Standby
struct SipHaTable {
  xui32 mClustNum;
  SipClustHa mClusts[SIP_HA_CLUST_MAX];

  // Appends {id, Init}: sipRtn_ResourceLimit when full, sipRtn_Already
  // when present.
  SipRtn mRegClust(uint8_t id);
  // Status of a registered cluster into *sts; sipRtn_BadArg for null sts,
  // sipRtn_NotExist for an unregistered id (sts untouched).
  SipRtn mGetHaStatus(uint8_t id, SipHaStatus* sts) const;
  // Status 0: sipRtn_BadArg; other than Active/Standby: sipRtn_InvalParam;
  // unregistered id: sipRtn_NotExist. The status is unchanged on failure.
  SipRtn mSetHaStatus(uint8_t id, SipHaStatus sts);
  ~SipHaTable();
};

// Record handed to every trace callback, by value; mEncMsg is valid only
// during the call.
struct SipTraceInfo {
  char* mEncMsg;
  xui32 mEncMsgLen;
  SipTpInfo mTpInfo;
  Boolean mIsSend;
  Boolean mIsRetrans;
  void* mUserPtr;
};

struct SipEntity;
class SipTpEntity;
class SipTrsEntity;
class SipMsgValEntity;

// Application transaction user's functions, handed on to the transaction
// entity.
typedef void (*SipTrsRecvMsgFn)(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId,
                                SipTpInfo tpInfo, char* encMsg, xui32 encLen, void* userPtr);
typedef void (*SipTrsEventFn)(SipEntity* pEntity, SipTrsId trsId, SipTpInfo tpInfo,
                              SipTrsEvent event, SipTrsState state, void* userPtr);
// Chooses the user of a new server transaction.
typedef SipUserType (*SipUserSelectFn)(SipEntity* pEntity, SipTrsId trsId, SipTpInfo tpInfo,
                                       SipMsgId msgId);
// Unusual-message trace hook.
typedef void (*SipUnusualTraceFn)(SipEntity* pEntity, SipTraceInfo info);

// The stack instance; fields in this order.
struct SipEntity {
  SipTpEntity* mTpEntity;          // owned
  SipTrsEntity* mTrsEntity;        // owned
  SipMsgValEntity* mMsgValEntity;  // owned
  SipCapaInfo mCapaInfo;
  SipHaTable mHaTable;
  Boolean mIsValid;
  void* mUserPtr;
  BkWorld* mWorld;
  uint8_t mInstNum;  // relay-mode instance number
  Boolean mIsRelay;
  SipUserSelectFn mPlugInFn;
  SipUnusualTraceFn mUnusualTraceFn;
  SipDftReasonTable mDftReason;  // row = code - 100
  SipStatValue mStatValue;
  SipStatGenValue* mStatGenValue;  // -> mStatValue.mGeneral
  xui32 mDebugTmId;
};

#endif  // SIPENTITY_H
