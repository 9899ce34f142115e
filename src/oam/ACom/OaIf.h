// The OAM interface manager: the one object through which the OAM agent
// manager reaches its OAM managers over the IPC link and/or the TCP link
// (OaIfTcp.h). It keeps a table of peers with one status per link, turns the
// links' reports into the user's three events (Init, Connected,
// Disconnected), hands received packs to the user unchanged and sends a pack
// over the links in the order the interface type gives:
//   oaIfTypeIpc      IPC                         transmit buffer: IPC link's
//   oaIfTypeTcp      TCP                         TCP link's
//   oaIfTypeIpc_Tcp  IPC, then TCP if IPC fails  IPC link's
//   oaIfTypeTcp_Ipc  TCP, then IPC if TCP fails  TCP link's
//
// The calls the manager makes of the IPC link (OaIfIpc.h) are gathered in
// OaIf.cpp (sIpc*).
//
// Events reach the user synchronously: from inside oaIfInit (the TCP link's
// Init for every manager it starts), oaIfSend (a peer the IPC layer reaches
// for the first time) and the links' socket, IPC and timer handlers. The
// status rule (mSetStatus) is the only caller of the user's event callback.
//
// Context: the world's one thread. Logging: source "OaIf", LIBOAMA.
#ifndef OAIF_H
#define OAIF_H

#include "GenArray.h"
#include "OaIfTcp.h"
#include "OaIfType.h"

class OaIfIpc;  // the IPC link (OaIfIpc.h)
class IpcEntity;

// One peer: its id and the status of each link towards it.
struct OaIfEntity {
  OaConnId mConnId;
  struct {
    OaIfStatus mIpc;  // read and written for oaIfTypeIpc
    OaIfStatus mTcp;  // for every other type value
  } mStatus;
};

// The peer table: 20 slots, growing by 2; every element is allocated on its
// own, so an entity keeps its address while the table grows. Entities are
// never removed while the manager lives.
using OaIfEntityList = GenArray<OaIfEntity>;
using OaIfEntityListEle = GenArrayEle<OaIfEntity>;
constexpr xui32 OA_IF_ENTITY_LIST_SIZE = 20;
constexpr xui32 OA_IF_ENTITY_LIST_GROW = 2;

class OaIf {
 public:
  Boolean mIsValid;
  BkWorld* mBk;
  OaIfIpc* mIpc;  // owned
  OaIfTcp* mTcp;  // owned
  OaIfType mIfType;
  OaIfEntityList* mEntityList;  // owned
  OaIfCbInfo mCbInfo;

  // Creates the TCP link, the IPC link (own entity when isIpcComm) and the peer table and makes sure the world's
  // 100 ms wheel exists. oaRtnInvalidParm for a null world, callback record
  // or callback ("invalid parameter(pBk=null)", "pCbInfo",
  // "pCbInfo->mEventCb", "pCbInfo->mRecvCb"); oaRtnAllocErr when a part
  // cannot be made ("create mTcp fail(%s)", "create mIpc fail(%s)",
  // "create mEntityList fail(%s)"). *pRetCode when not null.
  OaIf(BkWorld* pBk, OaIfType ifType, const OaIfCbInfo* pCbInfo, Boolean isIpcComm, OaRtn* pRetCode);
  // Releases the peer table, the TCP link and the IPC link, in this order.
  ~OaIf();
  OaIf(const OaIf&) = delete;
  OaIf& operator=(const OaIf&) = delete;

  // Starts the links the type names (IPC unless oaIfTypeTcp, TCP unless
  // oaIfTypeIpc). oaRtnInvalidParm for a null pBlkInfo or pTcpInfo;
  // oaRtnFail when a link fails ("init mIpc fail(%s)", "init mTcp fail(%s)").
  OaRtn mInit(const OaIfBlkInfo* pBlkInfo, const OaIfConnList* pConnList, const OaIfTcpInfo* pTcpInfo);
  OaRtn mTerm();
  OaRtn mSend(const OaConnId* pDstId, xui32 msgId, const uint8_t* pBuff, xui32 buffLen);
  OaRtn mSendByIpc(const OaConnId* pDstId, xui32 msgId, const uint8_t* pBuff, xui32 buffLen);
  OaRtn mSendByTcp(const OaConnId* pDstId, const uint8_t* pBuff, xui32 buffLen);
  OaRtn mGetTxBuffer(OaIfTxBuffer* pRet);
  // The peer's entry (its address stays valid while the manager lives), or null.
  OaIfEntity* mFindEntity(const OaConnId* pConnId);
  // Adds a peer with status Init for the link of ifType (oaIfEventInit to
  // the user). oaRtnFail ("add entity fail") when the table cannot grow.
  OaRtn mAddEntity(OaIfType ifType, const OaConnId* pConnId);
  // The status rule; oaRtnFail ("same status(%s)") when nothing changed.
  OaRtn mSetStatus(OaIfEntity* pEntity, OaIfType ifType, OaIfStatus ifStatus);

  // The IPC link's entity calls, forwarded unchanged.
  OaRtn mSetIpcEntity(IpcEntity* pEntity);
  OaRtn mGetIpcEntity(IpcEntity** ppEntity);
  OaRtn mAddIpcMsgId(const char* pMsgName, xui32 msgId);

  static OaRtn sEntityEventCb(OaIfType ifType, OaConnId* pSrcId, OaIfEvent event, void* pUserPtr);
  static OaRtn sEntityRecvCb(OaIfType ifType, OaConnId* pSrcId, xui32 msgId, uint8_t* pBuff, xui32 buffLen,
                             void* pUserPtr);
};

// Builds and starts a manager from *pOpt and stores it in *ppNewEntity.
// oaRtnSuccess; oaRtnInvalidParm for a null pOpt or ppNewEntity;
// oaRtnAllocErr when construction fails; the failure of mInit otherwise
// (the manager is then destroyed and *ppNewEntity not written).
OaRtn oaIfInit(OaIfInitOpt* pOpt, OaIf** ppNewEntity);
// Destroys the manager and both links. oaRtnInvalidParm for null.
OaRtn oaIfTerm(OaIf* pEnt);
// Sends buffLen bytes to the peer pDstId (msgId goes only to the IPC link):
// the result of the last link tried, oaRtnNotExist for a peer the TCP type
// does not know, oaRtnFail for one the IPC layer cannot reach;
// oaRtnInvalidParm for a null pEnt or pDstId.
OaRtn oaIfSend(OaIf* pEnt, OaConnId* pDstId, uint8_t* pBuff, xui32 buffLen, xui32 msgId);
// The transmit buffer of the link the type names (oaIfTypeTcp and
// oaIfTypeTcp_Ipc: the TCP link's 65,536 bytes). oaRtnInvalidParm for null.
OaRtn oaIfGetTxBuffer(OaIf* pEnt, OaIfTxBuffer* pRet);
// IPC-only functions: oaRtnInvalidParm for null arguments; Get and Add give
// oaRtnInvalidState ("invaid state(only ipc mode)") for oaIfTypeTcp; Set
// succeeds without effect for a type other than oaIfTypeIpc; otherwise the
// IPC link's result.
OaRtn oaIfSetIpcEntity(OaIf* pEnt, IpcEntity* pEntity);
OaRtn oaIfGetIpcEntity(OaIf* pEnt, IpcEntity** ppEntity);
OaRtn oaIfAddIpcMsgId(OaIf* pEnt, char* pMsgName, xui32 msgId);
// Replaces bits 0-7 (host id) of the peer's id, in the table and in the TCP
// link's peer, with the low 8 bits of hostId. oaRtnNotExist when either is
// unknown (a table change already made stays); oaRtnInvalidParm for null.
OaRtn oaIfChgHostId(OaIf* oaIf, OaConnId* pSrcId, xui32 hostId);
// Closes the TCP link's listener and every connection it accepted.
OaRtn oaIfDisconnGClient(OaIf* oaIf);

#endif  // OAIF_H
