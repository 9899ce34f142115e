// The OAM link over IPC: every OAM pack is the body of one IPC message
// (default id "OAMA_rqGenMsg") addressed to the manager's IPC physical id on
// the own host. Its only user is the interface manager (OaIf.h). The link
// keeps no connections: it asks the IPC library whether managers can be
// reached, on a timer.
//
// Modes, fixed at construction:
//   own entity (isInit uTrue)    mInit opens an IPC entity with the link's
//                                receive handler; usable at once
//   handed-in (isInit uFalse)    mInit leaves the link Init; usable once an
//                                entity is given by mSetIpcEntity
//
// Status of the link as a whole:
//   status        entered by                          sends     events
//   Disconnected  construction, mTerm, failed init    refused   none
//   Init          mInit in the handed-in mode         refused   none
//   Connected     own-entity mInit, mSetIpcEntity     yes       Init+Connected per
//                                                               reachable manager
//
// Reachability: the first check runs 100 ms after the link became usable,
// then every 5,000 ms while a manager is unreachable; once all are reachable
// checking stops for good. The link never reports Disconnected.
//
// Limits: a pack is at most OA_IF_IPC_BODY_MAX (65,511) bytes, the largest
// body an IPC message carries over TCP; the transmit buffer is the whole
// 65,536-byte body of the link's one IpcMsg.
//
// Context: the world's one thread. Logging: source "OaIfIpc", LIBOAMA.
#ifndef OAIFIPC_H
#define OAIFIPC_H

#include "BkTTm.h"
#include "IpcEntity.h"
#include "IpcMsg.h"
#include "OaIfTcp.h"
#include "OaIfType.h"
#include "OaType.h"

// The OAM message ids over IPC.
constexpr xui32 OA_IF_IPC_RQ_REG_MSG = 0x01920DF2;
constexpr xui32 OA_IF_IPC_RQ_GEN_MSG = 0x01920DF3;
constexpr xui32 OA_IF_IPC_RS_REG_MSG = 0x02920DF2;
constexpr xui32 OA_IF_IPC_RS_GEN_MSG = 0x02920DF3;
constexpr xui32 OA_IF_IPC_NF_REG_MSG = 0x03920DF2;
constexpr xui32 OA_IF_IPC_NF_GEN_MSG = 0x03920DF3;
// Largest pack the link sends.
constexpr xui32 OA_IF_IPC_BODY_MAX = IPC_MSG_TCP_BODY_MAX;
// Handler rows given to ipcInit.
constexpr xui32 OA_IF_IPC_MSG_TABLE_SIZE = 10;
// Reachability check delays (ms, 100 ms wheel).
constexpr xui32 OA_IF_IPC_CHK_FIRST_MSEC = 100;
constexpr xui32 OA_IF_IPC_CHK_AGAIN_MSEC = 5000;
// Largest sequence number; the next one is 0.
constexpr xui32 OA_IF_IPC_SEQ_MAX = 65535;
// Relay instance of the first message's destination: none chosen yet.
constexpr xi32 OA_IF_IPC_RDM_NOT_SPEC = 15;

// Name of an OAM IPC message id, or null for an id not in the table.
const char* T_OAMAOaIfIpcMsgName(int msgId);

// The managers the link watches.
struct OaIfIpcConnList {
  xui32 mNum;
  OaConnId* mConnId;  // owned; mNum ids, null while mNum is 0
};

class OaIfIpc {
 public:
  Boolean mIsValid;
  BkWorld* mBk;
  Boolean mIsInit;  // uTrue: own entity; uFalse: handed in
  IpcEntity* mIpc;  // owned in the own-entity mode, borrowed otherwise
  IpcMsg mMsg;      // the only transmit buffer
  IpcMsgHandler mMsgTable[OA_IF_IPC_MSG_TABLE_SIZE];
  xi32 mIpcRdmId;  // relay instance for the next destination
  OaIfStatus mStatus;
  OaIfMgrCbInfo mCbInfo;
  xui32 mMakeSeqId;   // sequence number of the last message
  xui32 mMsgBodyMax;  // largest pack sent
  OaBlkPhy mMyBlkPhy;
  OaIfTimerInfo mTimer;  // reachability timer
  OaIfIpcConnList mConnList;

  // An empty link, Disconnected. oaRtnInvalidParm for a null world,
  // callback record or callback ("invalid parameter(pBk=null)", "pCbInfo",
  // "pCbInfo->mEventCb", "pCbInfo->mRecvCb"). *pRetCode when not null.
  OaIfIpc(BkWorld* pBk, const OaIfMgrCbInfo* pCbInfo, Boolean isInit, OaRtn* pRetCode);
  ~OaIfIpc();
  OaIfIpc(const OaIfIpc&) = delete;
  OaIfIpc& operator=(const OaIfIpc&) = delete;

  // Own address, manager ids (own host, mHostId ignored), then the own
  // entity or Init. oaRtnInvalidParm for null arguments; oaRtnFail when
  // ipcInit fails ("Ipc init fail(%s)").
  OaRtn mInit(const OaIfBlkInfo* pBlkInfo, const OaIfConnList* pConnList);
  // Stops the timer, closes an own entity, releases the ids; always success.
  OaRtn mTerm();
  // One pack as one IPC message. oaRtnInvalidState unless Connected;
  // oaRtnInvalidParm for a null destination or buffer, or a length of 0 or
  // above mMsgBodyMax; oaRtnFail when the IPC library fails (the sequence
  // number is given back).
  OaRtn mSend(const OaConnId* pConnId, xui32 msgId, const uint8_t* pBuff, xui32 buffLen);
  OaRtn mGetTxBuffer(OaIfTxBuffer* pRet);
  Boolean mIsDestOk(const OaConnId* pConnId);
  OaRtn mSetIpcEntity(IpcEntity* pEntity);
  OaRtn mGetIpcEntity(IpcEntity** ppEntity);
  OaRtn mAddMsgId(const char* pMsgName, xui32 msgId);
  OaRtn mSetMsgTable(IpcMsgHandler* pMsgHandler, const char* pMsgName, xui32 msgId, IpcMsgHandleFn msgFn);
  OaRtn mSetStatus(OaIfStatus sts);
  xui32 mGetMakeSeqId();
  OaRtn mSetTimer(Boolean enabled, xui32 interval);
  // Reports Init and Connected for every reachable manager; oaRtnSuccess
  // when all are reachable.
  OaRtn mChkConnList();

  static Boolean sChkDestOkFn(BkTTm* ttm);
  static void sIpcMsgHandleFn(IpcEntity* entity, IpcConn* conn, IpcMsg* msg, void* userPtr);

 private:
  void mFreeConnList();
};

#endif  // OAIFIPC_H
