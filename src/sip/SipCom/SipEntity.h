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
// A transaction user's trace of every message its transactions receive or
// send (the text in the record is valid only during the call).
typedef void (*SipTrsTraceFn)(SipEntity* pEntity, SipTrsId trsId, SipTraceInfo info, SipMsgId msgId);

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

  // An entity without working parts: every field cleared, invalid.
  SipEntity();
  // Creation as sipInit does it (the steps of sipInit); mIsValid tells.
  SipEntity(BkWorld* pWorld, SipTrsRecvMsgFn recvFn, SipTrsEventFn eventFn, SipCapaInfo* pCapaInfo, void* pUserPtr);
  // With sizes only: the working parts and the debug timer, no timer
  // records, message growth or clusters.
  SipEntity(BkWorld* pWorld, SipTrsRecvMsgFn recvFn, SipTrsEventFn eventFn, xui32 tpNum, xui32 trsNum,
            void* pUserPtr);
  // Destroys the transaction entity, the transport entity and the validator
  // (in that order), cancels the debug timer and clears the HA table.
  ~SipEntity();
  SipEntity(const SipEntity&) = delete;
  SipEntity& operator=(const SipEntity&) = delete;

  // Builds the transport entity, the transaction entity (wired to the
  // transport entity's receive and event functions), the validator and the
  // 10 s debug timer: sipRtn_OK, sipRtn_NotAlloc or sipRtn_InternalErr.
  SipRtn mInitEntity(SipTrsRecvMsgFn recvFn, SipTrsEventFn eventFn, xui32 tpNum, xui32 trsNum);
};

// Period of the debug report, ms.
constexpr xui32 SIP_ENTITY_DEBUG_MSEC = 10000;

#endif  // SIPENTITY_H
