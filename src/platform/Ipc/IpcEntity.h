// The process's IPC entity (IpcEntity) and one IPC connection (IpcConn):
// their records, and the delivery decisions taken on them.
//
// This header declares the fields of both records and the operations that
// decide where a message goes:
//   - routing of an application entity (IpcRoute.cpp): which relay-channel
//     connection carries a head, with unspecified host, server, cluster and
//     instance fields resolved by rotation and written back into the head;
//     the destination count;
//   - receiver selection of a relay entity (IpcRelay.cpp): the connections
//     that get a copy of a message.
// The reachability checks they rely on are in IpcDest.h, the segment view in
// IpcShm.h, the topology in IpcConfig.h.
//
// All of this runs on the one thread of the process's event world. Nothing
// here allocates; lists are read into stack buffers of the topology's
// maxima (IpcConfig.h).
#ifndef IPCENTITY_H
#define IPCENTITY_H

#include <vector>

#include "BkType.h"
#include "GenArray.h"
#include "IpcMsg.h"
#include "IpcShmRec.h"
#include "UType.h"

class BkWorld;
class BkCTCPEntity;
class BkCTCPConn;
class BkMcUDP;
class BkLoopConn;
struct BkTTm;
class IpcEntity;
class IpcConn;
class IpcShm;

typedef void (*IpcMsgHandleFn)(IpcEntity* entity, IpcConn* conn, IpcMsg* msg, void* userPtr);
typedef void (*IpcEventHandlerFn)(IpcEntity* entity, IpcConn* conn, IpcConnState state);
typedef void (*IpcNotifyHostStateFn)(IpcEntity* entity, xHostID host, IpcHostState state);
typedef void (*IpcNotifyInitCompleteFn)(IpcEntity* entity);
// uTrue admits an authenticated peer of the given address.
typedef Boolean (*IpcNotifyBlkInfoFromAppFn)(IpcEntity* entity, IpcConn* conn, IpcPhysicalID phid);

// One row of a handler table; a null mMsgName ends a table given as an array.
struct IpcMsgHandler {
  const char* mMsgName;
  xui32 mMsgID;
  IpcMsgHandleFn mMsgHandleFn;
  void* mUserPtr;
};

// Counters of one connection for one statistics period.
struct IpcConnStatistics {
  xui32 mTxByte;
  xui32 mTxPkt;
  xui32 mTxQCurByte;
  xui32 mTxQMaxByte;
  xui32 mTxQCurPkt;
  xui32 mTxQMaxPkt;
  xui32 mRxByte;
  xui32 mRxPkt;
};

// One link of the entity to a peer.
class IpcConn {
 public:
  IpcEntity* mEntity;  // null once released
  xi32 mArrayID;       // slot in mRdmConnArray or mAppConnArray, -1 when in neither
  IpcPhysicalID mPhID; // the peer; for a relay connection the inst byte is the channel
  IpcConnPrimitive mPrimitive;
  xui32 mRetryMaxNum;
  xui16 mPort;
  union {
    BkCTCPConn* mTCP;
    BkMcUDP* mMcUDP;
    BkLoopConn* mLoop;
  } uc;
  Boolean mReConnect;
  void* mUserPtr;
  IpcConnStatistics mStatCur;
  IpcConnStatistics mStatPrev;
  xui32 mRetryTmID;
  Boolean mNeedStatistics;
  IpcLBlkInfo* mShmLBlkInfo;
  Boolean mBottleNeck;
  xui32 mConnArrayID;
  // This record's handshake added +1 to the entity's readiness counters; a
  // loss subtracts only then (a link lost before its handshake never counted).
  Boolean mReadyCounted;

  // All zero, except the relay field of mPhID: 15, not specified.
  IpcConn();

  // ---- Routing of an application entity (IpcRoute.cpp).
  //
  // The relay-channel connection for the head's destination, or null (a
  // log line says why). On success unspecified fields of head->mDestID are
  // resolved and written back as the routing table says (IpcRoute.cpp);
  // on failure the head is left as it was. entity->mShm must be attached.
  static IpcConn* sGetConnByMsgHead(IpcEntity* entity, IpcMsgHead* head);
  static IpcConn* sGetPConnByMsgHead(IpcEntity* entity, IpcMsgHead* head);
  static IpcConn* sGetVSConnByMsgHead(IpcEntity* entity, IpcMsgHead* head);
  static IpcConn* sGetVCConnByMsgHead(IpcEntity* entity, IpcMsgHead* head);
  // The relay-channel connection through which the physical destination
  // *phid is reachable, or null. An inst of 255 resolved here is written
  // back into *phid; nothing else of *phid changes.
  static IpcConn* sGetPConnByPhAddr(IpcEntity* entity, IpcPhysicalID* phid);

  // uTrue when mPrimitive.mState is CONNECTED (read once).
  Boolean mIsConnected() const;

  // ---- Creation (IpcConn.cpp). Initialises a record just taken from
  // mConnArray: address, peer kind, class, state INIT, reconnect flag,
  // port, the slot id, mArrayID -1 (mRetryMaxNum and uc are kept). A
  // loop-back record also gets its transport ("%d_%04X_%d.loop", queue
  // mLoopConnQLen, no growth, delivery to dispatch); uFalse (logged) when
  // it cannot be created.
  Boolean mConnInit(IpcEntity* entity, IpcPhysicalID phid, IpcConnChoice choice, IpcConnClass cls, IpcConnWith with,
                    Boolean reconnect, xui32 connArrayID, xui16 port);

  // ---- TCP links (IpcConnTcp.cpp).
  // Builds and sends the authentication request on this record.
  Boolean mSendAuth();
  // Enlarges the transport's outgoing queue to size (kept when it is at
  // least that big, unless forced); queued payloads move along.
  Boolean mResizeOutBuff(xui32 size, Boolean forced);
  // Read path of one complete message on this record (steps after the
  // engine callback): drop in INIT, convert, count, handshake in AUTH_ING,
  // else relay field of the source and dispatch.
  Boolean mHandleRead(char* buff, xui32 len);
  // Releases the transport (disconnecting a live TCP link), the
  // reconnection timer and the references; the caller frees the slot.
  void mConnClean();

  // ---- Sending (IpcSend.cpp). One complete message of len bytes (head in
  // host order, mBodyLen set) on a TCP record: the head and a known control
  // body are converted to network order in place, queued on the engine and
  // converted back, so the caller's buffer is in host order on return,
  // whatever the result. uFalse (logged) without transport, on a record that
  // is not TCP, or when the engine refuses; then nothing is counted.
  // Moves the back-pressure mark mBottleNeck (above 100 queued packets it is
  // entered, below 100 left).
  Boolean mSend(char* buff, xui32 len);
  // The mark rule alone, for a queue holding `packets` packets.
  void mUpdateBottleNeck(xui32 packets, xui32 remSpace, xui32 queueSize);
  // Closes a statistics period: mStatPrev = mStatCur, mStatCur zeroed; the
  // finished counters are logged for a record without send counters.
  void mSwitchStat();
  // The relay channel of a relay connection, else 0xFFFFFFFF.
  xui32 mGetRdmInst() const;
  // "TCP,<class>,<state>,with(<peer>) local(..) remote(..) fd(..)", "Loop"
  // or "Invalid Conn choice(%d)", then " phid[..] aidx=%d". One shared
  // 256-byte buffer: use the text before the next call.
  const char* mPrintInfo();
};

typedef GenArray<IpcConn> IpcConnArray;
typedef GenArray<IpcConn*> IpcConnPtrArray;
typedef GenArray<IpcMsgHandler> IpcMsgHandlerArray;

class IpcEntity {
 public:
  BkWorld* mWorld;
  BkCTCPEntity* mCTCPEntity;
  IpcEntityChoice mChoice;
  IpcBlkState mMyBState;
  IpcPhysicalID mMyPhID;        // own instance, block and host; relay 15, choice physical
  char mMyHostName[64];
  char mMyBlkName[64];
  xui16 mMyPort;
  xui32 mRDMIdx;
  Boolean mRegRdmInfoOK[IPC_SHM_MAX_RDM];
  IpcConnArray* mConnArray;
  IpcMsgHandlerArray* mMsgHandlerArray;
  IpcMsgHandleFn mUnknownMsgHandleFn;
  IpcEventHandlerFn mEventHandlerFn;
  IpcNotifyInitCompleteFn mNotifyInitCompleteFn;
  IpcNotifyHostStateFn mNotifyHostStateFn;
  IpcNotifyBlkInfoFromAppFn mNotifyBlkInfoFromAppFn;
  IpcShm* mShm;                 // null until the segment is attached
  IpcConn* mLocalSvConn;
  IpcConn* mRemoteSvConn;
  IpcConn* mEtcSvConn;
  BkMcUDP* mMcUDP;
  xui32 mStatReportTmrID;
  IpcConn* mSmConn;
  IpcConn* mLoopConn;           // application entity only
  // Relay connections: by channel in an application entity, by peer host
  // id in a relay entity.
  IpcConnPtrArray* mRdmConnArray;
  xui32 mRdmCurrentIdx;         // rotation cursors of the routing, 0 at construction
  xui32 mHostCurrentIdx;
  xui32 mInstCurrentIdx;
  xui32 mVClustCurrentIdx;
  xui32 mVServerCurrentIdx;
  // Direct application connections: lowest free slot in an application
  // entity, block id x 256 + inst in a relay entity.
  IpcConnPtrArray* mAppConnArray;
  xui16 mRdmConnMaxNum;         // relay channels of the host (at most 15)
  xui16 mRdmConnOkNum;
  xui16 mAppDConnMaxNum;
  xui16 mAppDConnOkNum;
  void* mUserPtr;
  Boolean mIsValid;
  Boolean mIsComplete;
  xBlockID mBlkIdIPCRDM;
  xBlockID mBlkIdIPCSM;
  xBlockID mBlkIdCEPH;
  xui32 mOutBuffSize;
  xui32 mLoopConnQLen;
  xui32 mOpRcvNum;
  BkIPvMode mIpMode;
  // Built by the full constructor: the destructor releases the sets, the
  // segment view and the engine (a zeroed shell owns nothing).
  Boolean mOwnsParts;
  // Running control timers that name this entity (relay-channel reports,
  // host-state retries); cancelled at destruction. Null in a shell.
  std::vector<xui32>* mCtlTimers;

  // All zero: no sets, no segment, cursors 0; mMyPhID relay 15.
  IpcEntity();

  // ---- Handler table (IpcDispatch.cpp).
  // Appends every row of a table ended by a row with a null mMsgName, with
  // no duplicate check; an application entity then appends the library's
  // own rows. uFalse (logged) when a row cannot be appended or there is no
  // table.
  Boolean mRegisterMsgHandler(IpcMsgHandler* msgHandler);
  // The first used row (lowest slot) with msgID in *handler; uFalse when
  // none.
  Boolean mFindMsgHandleFnFromHandleArray(xui32 msgID, IpcMsgHandler** handler);

  // ---- Start-up and release (IpcEntityInit.cpp). Builds the entity: the
  // configuration, the segment, the TCP engine, the sets, the handler rows,
  // the servers, loop-back and the client requests; success is mIsValid.
  // Block names over 63 characters are refused.
  IpcEntity(BkWorld* world, const char* blkName, xInstID instID, IpcMsgHandler* msgHandler, void* userPtr,
            IpcEntityChoice choice, Boolean initSvConnLater, xui32 connQLen, xui32 interConnNum, xui32 intraConnNum,
            xui32 oprcvNum, xui32 loopConnQLen, xui32 outBuffSize);
  ~IpcEntity();
  IpcEntity(const IpcEntity&) = delete;
  IpcEntity& operator=(const IpcEntity&) = delete;
  Boolean mInitAfterShm(Boolean initSvConnLater);
  Boolean mInitSvConns();
  Boolean mInitLocalSvConn();
  Boolean mInitRemoteSvConn();
  Boolean mInitLoopConn();
  Boolean mInitConnWithIPCSM();
  Boolean mInitConnWithLocalIPCRDM();
  Boolean mInitConnWithEachLocalIPCRDM(int chId);
  // The extra server mEtcSvConn (port 0: mMyPort); uFalse when it exists.
  Boolean mInitializeSvConn(BkIPvMode ipmode, const char* hName, xui16 port);
  void mRegisterNotifyBlkInfoFromAppFn(IpcNotifyBlkInfoFromAppFn fn) { mNotifyBlkInfoFromAppFn = fn; }

  // ---- Connection requests and sets (IpcEntityConn.cpp).
  // A zeroed record in the lowest free slot of mConnArray, initialised by
  // mConnInit; null (CRIT `what` lines) when no slot or the init fails.
  IpcConn* mTakeRecord(const char* what, IpcPhysicalID phid, IpcConnChoice choice, IpcConnClass cls, IpcConnWith with,
                       Boolean reconnect, xui16 port);
  // mConnClean and the record's slot freed.
  void mGiveBack(IpcConn* conn);
  // A client connection to phid on port; placed by peer kind. Null
  // (logged, nothing left behind) on failure. Returns at once.
  IpcConn* mRequestConnection(IpcPhysicalID phid, const char* localHostName, void* userPtr, Boolean rcnt, xui16 port,
                              xui32 retryTout, xui32 retryNum, IpcConnWith with, BkIPvMode ipmode,
                              const char* remoteHostName);
  IpcConn* mRequestConnection(xHostID sysID, xBlockID blkID, xui32 instID, const char* localHostName, void* userPtr,
                              Boolean rcnt, xui32 retryTout, xui32 retryNum, IpcConnWith with, BkIPvMode ipmode,
                              const char* remoteHostName);
  // A direct connection to a physical address (own host: configured port).
  IpcConn* mRequestDirectConn(IpcAddrID addr, const char* localHostName, void* userPtr, Boolean rcnt, xui32 retryTout,
                              xui32 retryNum, IpcConnWith with, BkIPvMode ipmode, const char* remoteHostName,
                              xui16 port);
  Boolean mRequestDisConn(IpcConn* conn);
  // Finds (as mFindConn) and releases; instances 254 and 255 are refused.
  Boolean mRequestDisConn(xHostID sysID, xBlockID blkID, xui32 instID);
  Boolean mSet2RdmArray(IpcConn* conn);
  Boolean mSet2AppArray(IpcConn* conn);
  Boolean mSet2AppArray4Rdm(IpcConn* conn);
  Boolean mSet2AppArray4Etc(IpcConn* conn);
  IpcConn* mFindDirectConn(IpcAddrID addr);
  // The manager link, a relay link (slot sysID in a relay entity, instID
  // elsewhere), the loop-back record for the own address, else the first
  // application connection mFindAppConn yields. Null (logged) when none.
  IpcConn* mFindConn(xHostID sysID, xBlockID blkID, xui32 instID);

  // ---- Readiness (IpcReady.cpp). offset +1 after a handshake, -1 on a
  // loss: counts by peer kind, moves the block state and evaluates init
  // completion, calling the init-complete monitor on each return to
  // complete. A -1 applies only to a record whose +1 was counted.
  void mCheckEntityState(IpcConn* conn, int offset);
  // The block-state rule alone.
  void mSetEntityState(IpcConn* conn, int offset);
  // The completion rule alone (DEB3 progress lines).
  Boolean mIsAllConnOK();
  // The 60-second statistics period: closes the period of mSmConn,
  // mLoopConn and every relay and application link that is not a
  // listening server. Always uTrue (the timer keeps running).
  Boolean mStatisticsReportCb(BkTTm* tm);
  // Evaluates completion: not complete clears mIsComplete; the first
  // evaluation that finds it holding sets it and calls the monitor.
  void mEvalComplete(const char* who);

  // ---- Sending (IpcSend.cpp). The send entry of every ipc send: loop-back
  // first, else routing (application entity) or the given connection.
  // Result: the relay channel used, 0 for a direct connection, the
  // destination's relay field (1 for 15) for loop-back, -1 on failure
  // (logged). The caller's buffer is in host order on return.
  int mSend(IpcMsg* msg, IpcConn* conn);
  // Hands 24 + mBodyLen bytes to the loop-back connection, unconverted.
  int mSendLoop(IpcMsg* msg);

  // ---- Destination count (IpcRoute.cpp). Adds to *num the number of block
  // instances the address denotes; uFalse (logged) when a lookup fails or
  // the address cannot be counted (255 in the host, server or cluster
  // field, choice 5 to 15). *num keeps what was added before a failure.
  Boolean mGetDestBlkNum(IpcAddrID dest, xui32* num);
  Boolean mGetDestBlkNumByPhy(IpcPhysicalID dest, xui32* num);
  Boolean mGetDestBlkNumByVS(IpcVirServerID dest, xui32* num);
  Boolean mGetDestBlkNumByVC(IpcVirClustID dest, xui32* num);
  Boolean mGetDestBlkNumByHostID(xui8 host, xui32 blk, xui32 inst, xui32* num);
  Boolean mGetDestBlkNumByVirServerID(xui8 vserver, xui32 blk, xui32 inst, xui32* num);

  // ---- Receiver selection of a relay entity (IpcRelay.cpp). Each appends
  // to conns[*num..cap-1] and advances *num; cap is the room of conns (a
  // full list ends the collection with a CRIT line). `from` is the peer kind
  // of the connection the message came on. uFalse when the address cannot
  // be served or, where the rules say so, nothing was found.
  Boolean mCtrlGetConn4Msg(IpcMsgHead* head, IpcConn** conns, xui16* num, xui16 cap, IpcConnWith from);
  Boolean mCtrlGetPConn4Msg(IpcMsgHead* head, IpcConn** conns, xui16* num, xui16 cap, IpcConnWith from);
  Boolean mCtrlGetVSConn4Msg(IpcMsgHead* head, IpcConn** conns, xui16* num, xui16 cap, IpcConnWith from);
  Boolean mCtrlGetVCConn4Msg(IpcMsgHead* head, IpcConn** conns, xui16* num, xui16 cap, IpcConnWith from);
  Boolean mFindAppConn(IpcPhysicalID phid, IpcConn** conns, xui16* num, xui16 cap);
  // The instance rules of mFindAppConn: 255 one connected instance after a
  // random start, 254 every connected one, another the relay's slot (when
  // connected) or, in other entities, the first record with that address.
  Boolean mFindAppConnInstNotSpec(IpcPhysicalID phid, IpcConn** conns, xui16* num, xui16 cap);
  Boolean mFindAppConnInstToAll(IpcPhysicalID phid, IpcConn** conns, xui16* num, xui16 cap);
  Boolean mFindAppConnInstSpec(IpcPhysicalID phid, IpcConn** conns, xui16* num, xui16 cap);
  Boolean mFindAppConnInstSpec4Rdm(IpcPhysicalID phid, IpcConn** conns, xui16* num, xui16 cap);
  Boolean mFindAppConnInstSpec4Etc(IpcPhysicalID phid, IpcConn** conns, xui16* num, xui16 cap);
  Boolean mCtrlGetLBConn4Msg(IpcMsgHead* head, IpcConn** conns, xui16* num, xui16 cap);
  Boolean mCtrlGetLBallConn4Msg(IpcMsgHead* head, IpcConn** conns, xui16* num, xui16 cap);
  Boolean mCtrlGetRBConn4Msg(IpcMsgHead* head, IpcConn** conns, xui16* num, xui16 cap);
  Boolean mCtrlGetRConn4Msg(xui8 host, IpcConn** conns, xui16* num, xui16 cap);
  Boolean mCtrlGetRBallConn4Msg(IpcMsgHead* head, IpcConn** conns, xui16* num, xui16 cap);
  Boolean mCtrlGetLVSConn4MsgSpec(IpcVirServerID vs, IpcConn** conns, xui16* num, xui16 cap);
  Boolean mCtrlGetGVSConn4MsgSpec(IpcVirServerID vs, IpcConn** conns, xui16* num, xui16 cap);
  Boolean mCtrlGetLVSallConn4Msg(IpcVirServerID vs, IpcConn** conns, xui16* num, xui16 cap);
  Boolean mCtrlGetLVCConn4MsgSpec(IpcVirClustID vc, IpcConn** conns, xui16* num, xui16 cap);
  Boolean mCtrlGetGVCConn4MsgSpec(IpcVirClustID vc, IpcConn** conns, xui16* num, xui16 cap);
};

// Sets *num to 0, then entity->mGetDestBlkNum. uFalse for a null entity or
// num.
Boolean ipcUtilGetDestBlkNum(IpcEntity* entity, IpcAddrID dest, xui32* num);

#endif  // IPCENTITY_H
