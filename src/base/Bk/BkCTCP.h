// TCP connection engine: every stream link of the process (TCP over IPv4 or
// IPv6, and Unix-domain stream sockets) runs through one BkCTCPEntity on the
// event world.
//
// An entity owns a fixed framing for all its connections (TPKT, none, or a
// head of the user's own length whose body length a callback reads), a
// connection array whose preallocated slots carry each connection record and
// its message buffers, and two callbacks: the read callback receives whole
// frames, the event callback every outcome of a connection after the call
// that started it (LISTEN, CONNECTED, CLOSE, ABORT, CANCEL, OVERFLOW, FDMAX,
// BADDATA). Slots are recycled, so a connection is found again by its 64-bit
// magic key (generation << 32 | slot index) rather than by its address.
//
// Everything runs on the world's one thread; callbacks are called
// synchronously from the handler or call that detects the outcome and may
// call back into the engine (send, close, request a new connection).
#ifndef BKCTCP_H
#define BKCTCP_H

#include <netdb.h>
#include <sys/un.h>

#include "BkType.h"
#include "BkWorld.h"
#include "GenArray.h"
#include "GenPool.h"
#include "UText.h"

class BkCTCPEntity;
class BkCTCPConn;
class BkCTCPMsg;
struct BkTTm;

// ---------------------------------------------------------------------------
// Enumerations

// Framing of all connections of an entity.
enum BkCTCPEntityType {
  bkCTCPEntityTPKT = 0,    // 4-byte TPKT head, big-endian total length
  bkCTCPEntityNoHead = 1,  // raw stream: each read is delivered as it comes
  bkCTCPEntityHead = 2     // head of mHeadLen bytes; mHandleHead gives the body length
};

// State of a connection and, at the same time, the code of an event.
enum BkCTCPState {
  bkCTCPStateINIT = 0,
  bkCTCPStateCONNECTED = 1,
  bkCTCPStateLISTEN = 2,
  bkCTCPStateCLOSE = 3,
  bkCTCPStateABORT = 4,
  bkCTCPStateCANCEL = 5,
  bkCTCPStateOVERFLOW = 6,
  bkCTCPStateFDMAX = 7,
  bkCTCPStateRSVD = 8,  // never set or reported
  bkCTCPStateBADDATA = 9
};

// Role of a connection.
enum BkCTCPChoice {
  bkCTCPChoiceServer = 1,   // listening socket
  bkCTCPChoiceGClient = 2,  // accepted by a listener
  bkCTCPChoiceClient = 3    // outgoing
};

enum BkCTCPConnType { bkCTCPConnTypeTCP = 1, bkCTCPConnTypeUnTCP = 2 };

// Address of a TCP connection or path of a Unix-domain connection.
union BkCTCPAddr {
  BkAddr mBkAddr;
  sockaddr_un mUnAddr;
};

// Generation (bits 32-63) and slot index (bits 0-31) of a connection.
typedef xui64 BkCTCPMagicKey;

// ---------------------------------------------------------------------------
// Callbacks

// One received frame, head included; the buffer belongs to the connection and
// is valid until the callback returns.
typedef void (*BkCTCPHandleRead)(BkCTCPEntity*, BkCTCPConn*, char*, unsigned int);
// One event of a connection (see BkCTCPState).
typedef void (*BkCTCPHandleEvent)(BkCTCPEntity*, BkCTCPConn*, BkCTCPState);
// Custom-head framing: the body length announced by a complete head (taken
// as a signed 32-bit number; negative lengths end the connection).
typedef unsigned int (*BkCTCPHandleHead)(char*);
// A connection's outgoing queue grew; the size in bytes before the growth.
typedef void (*BkCTCPConnOutBuffGrowNotifyFn)(BkCTCPEntity*, BkCTCPConn*, int);

// ---------------------------------------------------------------------------
// Wire records of the TPKT framing

// 4-byte TPKT head (RFC 1006): version, reserved, total length in network
// order. A received head is handed to the read callback with mPayLoadLen
// rewritten in host order.
struct BkCTCPHeadTPKT {
  unsigned char mVrsn;
  unsigned char mResv;
  xui16 mPayLoadLen;
};
static_assert(sizeof(BkCTCPHeadTPKT) == 4, "TPKT head is 4 bytes");

constexpr xui32 BK_CTCP_TPKT_BODY_MAX = 65536;

// Sender's TPKT message: head and body, contiguous.
struct BkCTCPParamsTPKT {
  BkCTCPHeadTPKT mHead;
  char mBody[BK_CTCP_TPKT_BODY_MAX];
};
static_assert(sizeof(BkCTCPParamsTPKT) == 4 + BK_CTCP_TPKT_BODY_MAX, "TPKT record is contiguous");

// ---------------------------------------------------------------------------
// Limits and constants

constexpr xui32 BK_CTCP_NAME_LEN = 48;     // host name and path fields, with the NUL
constexpr xui32 BK_CTCP_NAME_MAX = 47;     // longest name or path an entity takes
constexpr int BK_CTCP_LISTEN_BACKLOG = 1024;
constexpr xui32 BK_CTCP_SOFT_INTV = 2000;  // ms between the shutdown and the close of a soft close
constexpr xui32 BK_CTCP_SEND_MAX = 65535;  // a TPKT message, head included (16-bit length)
constexpr xui32 BK_CTCP_SRV_RETRY_TCP = 2000;
constexpr xui32 BK_CTCP_SRV_RETRY_UN = 200;
constexpr xui32 BK_CTCP_SOCKBUF_MAX = 256000;  // buffer sizes below it are applied
// Every option bit of bkUtilSetTCPFd / bkUtilSetUnTCPFd.
constexpr xui32 BK_CTCP_FD_ALL = 0x7F;

// Waits (ms) of a TCP client whose connect stays pending, in order of use.
extern const xui32 g_BkCTCPInprogressToutList[];
extern const xui32 g_BkCTCPInprogressToutListSize;

// ---------------------------------------------------------------------------
// Message buffers of one slot: read buffer, write buffer, outgoing queue.

class BkCTCPMsg {
 public:
  xui32 mHeadLen;
  xui32 mReadBuffLen;
  xui32 mWriteBuffLen;
  BkCTCPHeadTPKT* mReadHeadTPKT;
  char* mReadBuff;
  xui32 mReadPktLen;
  uint8_t mDoingRead;
  uint8_t mDoingWrite;
  xui16 mReadRestHeadLen;
  xi32 mReadBodyLen;
  xui32 mReadRestLen;
  xui32 mWriteRestLen;
  xui32 mWritePktLen;
  char* mWriteBuff;
  GenPool* mOutgoingMsg;

  BkCTCPMsg(xui32 headLen, xui32 buffLen, xui32 queueLen, xui16 ttl, xui32 poolGrowNum);
  ~BkCTCPMsg();
  BkCTCPMsg(const BkCTCPMsg&) = delete;
  BkCTCPMsg& operator=(const BkCTCPMsg&) = delete;

  // Counters cleared, both buffers zeroed, the queue emptied; sizes kept.
  void mInitMsg();
  // uTrue when both buffers and a valid queue exist.
  Boolean mIsValid() const;
};

// Grow notification of every outgoing queue (gen is the GenPool).
void bkCTCPOutBuffGrowNotifyFn(void* gen, int oldMaxEleNum);

// ---------------------------------------------------------------------------
// One connection. Lives inside a slot of its entity's connection array and is
// never allocated or freed by itself; a plain record so that the array can
// copy it.

class BkCTCPConn {
 public:
  BkCTCPEntity* mEntity;  // NULL once cleaned
  xi32 mFd;
  char mHostName[BK_CTCP_NAME_LEN];
  char mLocalHostName[BK_CTCP_NAME_LEN];
  xui16 mPortNum;
  char mPortStr[6];
  addrinfo mHints;
  char mPri;
  char mIsFromDPass;
  xui32 mRetryNum;
  xui32 mRetryTout;             // ms
  xui32 mInprogressRetryTout;   // ms
  xui32 mInprogressRetryCount;
  xui32 mInprogressRetryVal;
  xi32 mRtnConnect;
  xui32 mArrId;
  BkCTCPConnType mConnType;
  BkCTCPChoice mChoice;
  BkCTCPState mState;
  BkCTCPAddr mLocAddr;
  BkCTCPAddr mPeerAddr;
  BkIPvMode mIPvMode;
  void* mUserPtr;
  xui32 mOnePollRcvNum;
  void* mCopyPtr;
  Boolean mIsEnable;
  Boolean mIsSoftClose;
  xui32 mSoftTmID;
  Boolean mForced;
  BkSensorRdFd* mSensorRdFd;
  BkSensorWrFd* mSensorWrFd;
  BkSensorTimer* mSensorTimer;
  BkCTCPMsg* mMsg;
  BkCTCPMagicKey mMagicKey;
  BkWorld* mWorld;

  // Resets the record for a new connection on the world.
  void mInitConn(BkWorld* world);
  // Records the slot index and gives the connection a new magic key.
  void mSetIndex(unsigned int idx);
  // One-line description in the shared static text.
  char* mPrintInfo();

  // Close (see bkCTCPRequestDisConn): soft or hard as the connection allows.
  void mClean();
  void mCleanSoft();
  void mCleanHard();
  // Last step of every close: releases descriptor number, buffers, sensors
  // and slot without closing the socket.
  void mCleanData();

  // Receive: keep the bytes from offset on and collect moreLen more
  // (no-head framing only).
  Boolean mGetMorePkt(unsigned int offset, unsigned int moreLen);

  // Send one message (written at once or queued, in pieces above 65535
  // bytes).
  Boolean mSend(char* sendBuff, xui32 sendLen);
  Boolean mSend(BkCTCPParamsTPKT* pkt, xui16 bodyLen);
  Boolean mWriteMsgToSock(char* msg, unsigned int msglen);
  Boolean mSetBlockingMode(Boolean isBlocking);
};

typedef GenArray<BkCTCPConn> BkCTCPConnArray;
typedef GenArrayEle<BkCTCPConn> BkCTCPConnArrayEle;

// New-fn of the connection array: creates the slot's message buffers.
void bkCTCPConnArrayNewFn(void* cArrayEle, void* userArg);

// ---------------------------------------------------------------------------
// Options and snapshots

struct BkCTCPInitOpt {
  xui32 mMaxEleNum;
  xui32 mGrowNum;
  xui32 mBuffLen;
  xui32 mQueueLen;
  BkCTCPHandleHead mHandleHead;
  xui32 mHeadLen;
  xui32 mPoolGrowNum;
  xui32 mMaxReadHandleBufSize;
  xui32 mSockBuffLen;
  xui32 mOnePollRcvNum;
  BkCTCPConnOutBuffGrowNotifyFn mOutBuffGorwNotifyFn;  // the field's name is spelled so
  Boolean mSoftClose;
};

struct BkCTCPInitServerOpt {
  char mPri;
  Boolean mIsRetry;
  Boolean mIsSoftClose;
  Boolean mForced;
  xui32 mOnePollRcvNum;
};

// Waits are in units of 10 ms.
struct BkCTCPReqConnOpt {
  char mPri;
  xui32 mRetryNum;
  xui32 mRetryTout;
  xui32 mInprogressRetryTout;
  Boolean mIsSoftClose;
  Boolean mForced;
  xui32 mOnePollRcvNum;
};

struct BkCTCPConnInfo {
  BkCTCPAddr mLocAddr;
  BkCTCPAddr mPeerAddr;
  BkCTCPChoice mChoice;
  BkCTCPState mState;
  BkCTCPConnType mType;
  void* mUserPtr;
  xi32 mFd;
  char* mHostName;       // into the connection's own field
  char* mLocalHostName;  // into the connection's own field
  xui16 mPortNum;
  BkIPvMode mIPvMode;
};

// A live socket handed from one entity to another.
struct BkCTCPConnSpec {
  xi32 mFd;
  BkCTCPAddr mLocAddr;
  BkCTCPAddr mPeerAddr;
  BkCTCPChoice mChoice;
  BkCTCPState mState;
  BkCTCPConnType mType;
};

// ---------------------------------------------------------------------------
// The entity

class BkCTCPEntity {
 public:
  BkWorld* mWorld;
  BkCTCPEntityType mEntType;
  BkCTCPHandleRead mHandleRead;
  BkCTCPHandleEvent mHandleEvent;
  void* mUserPtr;
  BkCTCPConnArray* mConnArray;
  xui32 mBuffLen;
  xui32 mQueueLen;
  xui32 mTTL;
  xui32 mPoolGrowNum;
  xui32 mMaxReadHandleBufSize;
  xui32 mMaxWriteHandleBufSize;
  xui32 mHeadLen;
  BkCTCPHandleHead mHandleHead;
  xui32 mSoftIntv;
  xui32 mSockBuffLen;
  xui32 mOnePollRcvNum;
  Boolean mIsValid;
  BkCTCPConnOutBuffGrowNotifyFn mOutBuffGrowNotifyFn;
  Boolean mIsSoftClose;

  BkCTCPEntity(BkWorld* world, BkCTCPEntityType entType, BkCTCPHandleRead handleRead,
               BkCTCPHandleEvent handleEvent, void* userPtr, BkCTCPInitOpt* opt);
  ~BkCTCPEntity();
  BkCTCPEntity(const BkCTCPEntity&) = delete;
  BkCTCPEntity& operator=(const BkCTCPEntity&) = delete;

  void mPrintConn();
  void mRequestDisConn(BkCTCPConn* conn);

  BkCTCPConn* mRequestConnection(const char* hostName, xui16 portNum, const char* localHostName,
                                 char pri, void* userPtr, xui32 retryNum, xui32 retryTout,
                                 xui32 inprogressRetryTout, xui16 localPortNum,
                                 Boolean isSoftClose, xui32 onePollRcvNum, BkIPvMode IPvMode);
  BkCTCPConn* mRequestConnection(const char* peerName, const char* localName, char pri,
                                 void* userPtr, xui32 retryNum, xui32 retryTout,
                                 xui32 inprogressRetryTout, Boolean forced, xui32 onePollRcvNum);

  BkCTCPConn* mInitializeServer(const char* hostName, unsigned short port, char pri,
                                void* userPtr, Boolean isRetry, Boolean isSoftClose,
                                unsigned onePollRcvNum, BkIPvMode ipmode);
  BkCTCPConn* mInitializeServer(const char* path, char pri, void* userPtr, Boolean isRetry,
                                Boolean forced, unsigned onePollRcvNum);

  BkCTCPConn* mPushIn(BkCTCPConnSpec* connSpec);

  // Places a connection that has just taken slot idx (user pointer ptr):
  // owning entity, slot index and new magic key, the slot's buffers reset
  // and its queue's user pointer on the connection. uFalse when the slot has
  // no usable buffers (the connection then holds the slot without them).
  Boolean mAttachSlot(BkCTCPConn* conn, xui32 idx, void* ptr);
};

// ---------------------------------------------------------------------------
// Entity and connection operations

BkRtn bkCTCPInitOptSetDefault(BkCTCPInitOpt* opt);
BkRtn bkCTCPInit(BkWorld* world, BkCTCPEntityType entType, BkCTCPHandleRead handleRead,
                 BkCTCPHandleEvent handleEvent, void* userPtr, BkCTCPInitOpt* opt,
                 BkCTCPEntity** newEntity);
BkRtn bkCTCPDestroy(BkCTCPEntity* pEntity);
BkRtn bkCTCPGetUserPtr(BkCTCPEntity* pEntity, void** ppUserPtr);
BkRtn bkCTCPGetHoldConnNum(BkCTCPEntity* pEntity, unsigned int* pHoldNum);
BkRtn bkCTCPFindConn(BkCTCPEntity* pEntity, BkCTCPMagicKey key, BkCTCPConn** ppConn);

BkRtn bkCTCPConnGetMagicKey(BkCTCPConn* pConn, BkCTCPMagicKey* key);
BkRtn bkCTCPConnGetInfo(BkCTCPConn* pConn, BkCTCPConnInfo* info);
BkRtn bkCTCPConnGetUserPtr(BkCTCPConn* pConn, void** ppUserPtr);
BkRtn bkCTCPConnSetUserPtr(BkCTCPConn* pConn, void* pUserPtr);
char* bkCTCPConnPrintInfo(BkCTCPConn* pConn, char* buffer, unsigned int buffLen);
int bkCTCPConnGetSize();

// Text of a state ("bkCTCPStateINIT", ...) or a choice ("Server", "GClient",
// "Client"), "Unknown" for other values: copied into the caller's buffer and
// returned, or the constant text itself when the buffer is NULL.
using BkCTCPText = UText<24>;
char* bkCTCPState2Str(BkCTCPState state, BkCTCPText* strState);
char* bkCTCPChoice2Str(BkCTCPChoice choice, BkCTCPText* strChoice);

// Server side.
BkRtn bkCTCPInitServerOptSetDefault(BkCTCPInitServerOpt* opt);
BkRtn bkCTCPInitializeServer(BkCTCPEntity* pEntity, BkIPvMode ipmode, const char* localHost,
                             unsigned short port, void* userPtr, BkCTCPInitServerOpt* opt,
                             BkCTCPConn** srvConn);
BkRtn bkCTCPInitializeServer(BkCTCPEntity* pEntity, const char* localHost, void* userPtr,
                             BkCTCPInitServerOpt* opt, BkCTCPConn** srvConn);
Boolean bkCTCPInitializeServerFn(BkCTCPConn* conn);
Boolean bkCTCPListen(BkCTCPConn* conn);
void bkCTCPInitializeServerRetryFn(BkWorld* pWorld, BkSensorTimer* sensor);
void bkCTCPHandleAcceptFn(BkWorld* pWorld, BkSensorRdFd* sensor);

// Client side.
BkRtn bkCTCPReqConnOptSetDefault(BkCTCPReqConnOpt* opt);
BkRtn bkCTCPRequestConnection(BkCTCPEntity* pEntity, BkIPvMode ipmode, const char* remoteHost,
                              xui16 rport, const char* localHost, xui16 lport, void* userPtr,
                              BkCTCPReqConnOpt* opt, BkCTCPConn** cliConn);
BkRtn bkCTCPRequestConnection(BkCTCPEntity* pEntity, const char* remoteHost,
                              const char* localHost, void* userPtr, BkCTCPReqConnOpt* opt,
                              BkCTCPConn** cliConn);
void bkCTCPEstablishClientRetryFn(BkWorld* pWorld, BkSensorTimer* sensor);
Boolean bkCTCPConnectRetryNet(BkSensorTimer* sensor, BkCTCPConn* conn);
Boolean bkCTCPConnectRetryUn(BkSensorTimer* sensor, BkCTCPConn* conn);
void bkCTCPMakeConnected(BkCTCPEntity* entity, BkCTCPConn* conn);
Boolean bkCTCPSetSockBuffLen(BkCTCPEntity* entity, int fd);

// Receive.
void bkCTCPHandleRdFdFn(BkWorld* pWorld, BkSensorRdFd* sensor);
BkRtn bkCTCPConnGetMorePkt(BkCTCPConn* pConn, unsigned offset, unsigned moreLen);

// Send. bkCTCPConnSend writes 1 to the entity's write limit
// (mMaxReadHandleBufSize) bytes at once, or copies what the socket does not
// take; the caller's buffer is free again on return. A message above 65535
// bytes counts as one queued message per 65528 bytes in
// bkCTCPConnGetMsgCount while it waits. bkCTCPConnSendTPKT sends at most
// BK_CTCP_SEND_MAX bytes, head included.
BkRtn bkCTCPConnSend(BkCTCPConn* pConn, char* sendBuff, unsigned int sendLen,
                     Boolean immediateFlag);
BkRtn bkCTCPConnSendTPKT(BkCTCPConn* pConn, BkCTCPParamsTPKT* pkt, unsigned int bodyLen,
                         Boolean immediateFlag);
void bkCTCPHandleWrFdFn(BkWorld* pWorld, BkSensorWrFd* sensor);
BkRtn bkCTCPConnIsWriting(BkCTCPConn* pConn, Boolean* isWriting);
BkRtn bkCTCPConnGetOutgoingQ(BkCTCPConn* pConn, GenPool** ppOutgoingQ);
BkRtn bkCTCPConnSetOutgoingQ(BkCTCPConn* pConn, GenPool* pOutgoingQ);
BkRtn bkCTCPConnGetRemSpace(BkCTCPConn* pConn, unsigned int* remSpace);
BkRtn bkCTCPConnGetMsgCount(BkCTCPConn* pConn, unsigned int* curMsgCount);
BkRtn bkCTCPConnSetBlock(BkCTCPConn* pConn, Boolean isBlocking);

// Close.
BkRtn bkCTCPRequestDisConn(BkCTCPEntity* pEntity, BkCTCPConn* pConn);
void bkCTCPMakeAbort(BkCTCPEntity* entity, BkCTCPConn* conn, BkCTCPState state);
void bkCTCPMakeClose(int fd);
Boolean bkPTmConnCleanSoftFn(BkTTm* ptm);
void bkCTCPHandleCleanRdFd(BkWorld* pWorld, BkSensorRdFd* sensor);

// Hand-over between entities.
BkRtn bkCTCPEntityTakeOut(BkCTCPEntity* pEntity, BkCTCPConn* pConn, BkCTCPConnSpec* connSpec);
BkRtn bkCTCPEntityPushIn(BkCTCPEntity* pEntity, BkCTCPConnSpec* connSpec, BkCTCPConn** ppConn);
BkRtn bkCTCPEntitySetConn(BkCTCPEntity* pEntity, BkCTCPConn* pConn, int objFd,
                          BkCTCPConn** ppNewConn);
char* bkCTCPConnSpec2Str(BkCTCPConnSpec* connSpec);

#endif  // BKCTCP_H
