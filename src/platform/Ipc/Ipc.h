// The interface of the IPC library for the rest of the system: start and
// stop of the process's entity, its monitors and handler rows, sends with a
// head filled by the caller or by the function, direct connections and
// queries.
//
// Every function takes an optional entity as its last argument; null means
// the process-wide g_IpcEntity. Every function returns IpcRtn and logs its
// failures (MIN lines under LIBIPCA); none throws. All of them run on the
// event world's thread; handlers and monitors may call them re-entrantly.
//
// Sends: the message is handed over before the function returns, so the
// caller may reuse the buffer at once; its head is back in host order.
// *rdmID receives the relay channel used: 0 for a direct connection, the
// destination's relay field (1 for 15) for loop-back.
#ifndef IPC_H
#define IPC_H

#include "BkType.h"
#include "BkWorld.h"
#include "IpcEntity.h"
#include "IpcMsg.h"

// The entity of the last successful ipcInit; null before and after ipcTerm.
extern IpcEntity* g_IpcEntity;
// One scratch message, made by the first successful ipcInit and never
// freed; its addresses start as 0x0F000000.
extern IpcMsg* g_IpcMsg;
// The sequence counter: a send given seqNo 0 takes its value, then it is
// incremented (the first automatic number is 0; wraps at 2^32).
extern xui32 g_IpcSeqNum;

// Options of ipcInit.
struct IpcInitOpt {
  xui32 mConnQLen;      // buffer and queue length of every TCP connection (0: 655360)
  xui32 mLoopConnQLen;  // queue length of the loop-back connection
  xui32 mInterConnNum;  // inter-host connections (sizes the engine table)
  xui32 mIntraConnNum;  // intra-host connections
  xui32 mOpRcvNum;      // stored and logged only
  xui32 mOutBuffSize;   // socket buffer (0: 8388608) and size announced to peers
};
constexpr xui32 IPC_DEF_CONN_QLEN = 655360;

// Options of a direct connection.
struct IpcConnOpt {
  BkIPvMode mIpMode;
  char mLocalHostName[64];
  Boolean mReconnect;
  xui32 mRetryTout;  // ms
  xui32 mRetryNum;   // 0: without limit
  char mRemoteHostName[64];
  xui16 mRemotePort;  // 0: the configured port
};

// Defaults: 655360, 655360, 1, 4, 1, 655360. BADVAL for null.
IpcRtn ipcInitOptSetDefault(IpcInitOpt* opt);
// Defaults: all IP versions, no local name, reconnect, 500 ms, no limit,
// no remote name, port 0. BADVAL for null.
IpcRtn ipcSetDefault(IpcConnOpt* opt);

// Builds the process's entity (IpcEntity's constructor) and makes it
// g_IpcEntity; allocates g_IpcMsg on first success. BADVAL for a choice
// above 2 (checked first), a null argument or a failed construction (the
// entity is destroyed, g_IpcEntity null). The short form picks the options
// by kind (relay: 4 / 80 connections, others 1 / 4).
IpcRtn ipcInit(BkWorld* world, char* blkName, xInstID instID, IpcMsgHandler* msgHandler, void* userPtr,
               IpcInitOpt* opt, IpcEntityChoice choice, IpcEntity** ppEntity);
IpcRtn ipcInit(BkWorld* world, char* blkName, xInstID instID, IpcMsgHandler* msgHandler, void* userPtr,
               IpcEntityChoice choice, IpcEntity** ppEntity);
// Destroys the entity (or the global one); g_IpcEntity becomes null.
IpcRtn ipcTerm(IpcEntity* pEntity = nullptr);

// A direct connection (usable once CONNECTED reaches the event monitor).
// pEntity must be given, yet the global entity is used. Virtual addresses
// are refused.
IpcRtn ipcReqConnection(IpcAddrID addrID, void* userPtr, IpcConn** ppConn, IpcConnOpt* pOpt, IpcEntity* pEntity);
IpcRtn ipcReqConnection(xHostID hostID, char* blkName, xInstID instID, void* userPtr, IpcConn** ppConn,
                        IpcConnOpt* pOpt, IpcEntity* pEntity);
IpcRtn ipcReqDisConn(IpcConn* pConn, IpcEntity* pEntity = nullptr);
// By address: nothing is released (no caller needs it); logged, BADVAL.
IpcRtn ipcReqDisConn(IpcAddrID addrID, IpcEntity* pEntity = nullptr);
IpcRtn ipcReqDisConn(xHostID hostID, char* blkName, xInstID instID, IpcEntity* pEntity = nullptr);
// Neither name nor port: the extra server and every direct connection;
// else those whose local address is name:port (BADVAL when none).
IpcRtn ipcReqDisAllAppConn(char* localHostName, xui16 port, IpcEntity* pEntity = nullptr);
// The extra server (port 0: the own block port) in *ppConn.
IpcRtn ipcInitServer(BkIPvMode ipmode, char* hname, IpcConn** ppConn, xui16 port, IpcEntity* pEntity = nullptr);
// Enlarges a connection's outgoing queue to queueLen when smaller.
IpcRtn ipcResizeOutBuff(IpcConn* conn, xui32 queueLen, Boolean forced);

// Monitors: stored (null switches one off); BADVAL without an entity.
IpcRtn ipcSetUnknownMsgMon(IpcMsgHandleFn fn, IpcEntity* pEntity = nullptr);
IpcRtn ipcSetEventMon(IpcEventHandlerFn fn, IpcEntity* pEntity = nullptr);
IpcRtn ipcSetHostStateMon(IpcNotifyHostStateFn fn, IpcEntity* pEntity = nullptr);
IpcRtn ipcSetInitCompleteMon(IpcNotifyInitCompleteFn fn, IpcEntity* pEntity = nullptr);

// Adds one row at the lowest free slot. ALREADY when a used row carries the
// id (the table is unchanged) or the append is refused; BADVAL without an
// entity, table or row.
IpcRtn ipcRegMsgHandler(IpcMsgHandler* handler, IpcEntity* pEntity = nullptr);
IpcRtn ipcGetUserPtr(void** ppUserPtr, IpcEntity* pEntity = nullptr);
IpcRtn ipcGetUserPtr(IpcConn* pConn, void** ppUserPtr);

// Sends a message whose whole head the caller filled, on pConn when given,
// else by loop-back or routing.
IpcRtn ipcSend(IpcMsg* pMsg, int* rdmID, IpcConn* pConn = nullptr, IpcEntity* pEntity = nullptr);
// Fill mMsgID, mBodyLen, the addresses (source: own physical address for
// ipcSend2Phy, srcID for the others) and mSeqNum (seqNo, or the counter when
// 0), keep mUserParm, and send by routing. pMsg null means g_IpcMsg.
IpcRtn ipcSend2Phy(xui32 msgID, xui16 msgSize, IpcPhysicalID destID, int* rdmID, IpcMsg* pMsg = nullptr,
                   xui32 seqNo = 0, IpcEntity* pEntity = nullptr);
IpcRtn ipcSend2VC(xui32 msgID, xui16 msgSize, IpcVirClustID destID, IpcVirClustID srcID, int* rdmID,
                  IpcMsg* pMsg = nullptr, xui32 seqNo = 0, IpcEntity* pEntity = nullptr);
IpcRtn ipcSend2VS(xui32 msgID, xui16 msgSize, IpcVirServerID destID, IpcVirServerID srcID, int* rdmID,
                  IpcMsg* pMsg = nullptr, xui32 seqNo = 0, IpcEntity* pEntity = nullptr);
// Fills mMsgID, mBodyLen and mSeqNum only and sends on pDirectConn.
IpcRtn ipcDirectSend(xui32 msgID, xui16 msgSize, IpcConn* pDirectConn, IpcMsg* pMsg = nullptr, xui32 seqNo = 0,
                     IpcEntity* pEntity = nullptr);

// Reachability now (the destination checks of IpcDest.h).
IpcRtn ipcIsDestOK(xHostID hostID, xBlockID blkID, xInstID instID, IpcEntity* pEntity = nullptr);
IpcRtn ipcIsDestOK(IpcAddrID dest, IpcEntity* pEntity = nullptr);
// Number of block instances the address denotes, in *num.
IpcRtn ipcGetDestBlkNum(IpcAddrID dest, xui32* num, IpcEntity* pEntity = nullptr);
IpcRtn ipcGetIPvMode(BkIPvMode* ipmode, IpcEntity* pEntity = nullptr);
// The socket of a TCP connection; -1 (logged) for a loop-back record or
// when the engine has no information on it.
int ipcUtilGetConnFd(IpcConn* conn);

// Never find anything (no caller looks connections up this way): BADVAL.
IpcRtn ipcFindConn(IpcAddrID addrID, IpcConn** ppConn, IpcEntity* pEntity = nullptr);
IpcRtn ipcFindConn(xHostID hostID, char* blkName, xInstID instID, IpcConn** ppConn, IpcEntity* pEntity = nullptr);

#endif  // IPC_H
