// Loop-back connection: a process sends messages to itself through the event
// loop. A send copies the message into a byte queue; a timer sensor of the
// world first establishes the connection (about 10 ms after the request) and
// then hands the queued messages to the read callback, one per pass, in send
// order, never inside the send call. Connected, aborted and overflow events
// reach the owner through an event callback, as on a network link.
#ifndef BKLOOPCONN_H
#define BKLOOPCONN_H

#include "BkType.h"
#include "BkWorld.h"
#include "GenPool.h"

class BkLoopConn;

// State of a connection and code of an event.
enum BkLoopConnState {
  bkLoopConnState_INIT = 0,       // establishment timer running; never reported
  bkLoopConnState_CONNECTED = 1,  // messages are delivered
  bkLoopConnState_ABORT = 2,      // released or being released
  bkLoopConnState_OVERFLOW = 3    // event only: a message was refused by the full queue
};

// One message; the bytes are valid until the callback returns.
typedef void (*BkLoopConnHandleRead)(BkLoopConn*, char*, unsigned int);
typedef void (*BkLoopConnHandleEvent)(BkLoopConn*, BkLoopConnState);

constexpr xui32 BK_LOOP_NAME_MAX = 32;
// The queue keeps message lengths in 16 bits.
constexpr xui32 BK_LOOP_MSG_MAX = 65535;

struct BkLoopOpt {
  void* userPtr;
  char* mName;          // NULL: "bkLoopConn"; cut to 32 characters
  unsigned int mQueueLen;
  unsigned int mGrow;   // bytes added to a full queue; 0: the queue never grows
};

class BkLoopConn {
 public:
  char mName[BK_LOOP_NAME_MAX + 1];
  BkSensorTimer* mSensorTimer;  // establishment timer while INIT, delivery timer afterwards
  GenPool* mGenPool;
  BkLoopConnState mState;
  BkLoopConnHandleRead mHandleRead;
  BkLoopConnHandleEvent mHandleEvent;
  Boolean mIsValid;
  void* mUserPtr;
  BkWorld* mWorld;
  // The message being delivered, copied out of the queue so that sends from
  // the read callback may grow or reuse the queue.
  char* mReadBuff;
  xui32 mReadBuffLen;
  // Callbacks running on this record, and a release asked for inside one.
  xui32 mInCallback;
  Boolean mIsFreePending;

  BkLoopConn(BkLoopConnHandleRead handleRead, BkLoopConnHandleEvent handleEvent, const char* name,
             unsigned int queueLen, unsigned int grow);
  ~BkLoopConn();
  BkLoopConn(const BkLoopConn&) = delete;
  BkLoopConn& operator=(const BkLoopConn&) = delete;

  static BkRtn sRequestConnection(BkWorld* pWorld, BkLoopConnHandleRead handleRead,
                                  BkLoopConnHandleEvent handleEvent, BkLoopConn** ppConn,
                                  BkLoopOpt* opt);
  Boolean mInit(BkLoopConnHandleRead handleRead, BkLoopConnHandleEvent handleEvent,
                const char* name, unsigned int queueLen, unsigned int grow);
  BkRtn mEstablish();
  // Switches to the delivery timer and reports CONNECTED. uFalse when the
  // record was released (the caller must not touch it).
  Boolean mMakeConnected();
  BkRtn mSend(char* ptr, unsigned int length);
  BkRtn mTerm();
  BkRtn mDestroy();
  char* mPrintf();

  enum ReadResult { readOk, readFail, readGone, readStopped };
  ReadResult mReadMsg();

  // Callback bracket: mLeaveCallback is true when the record must be freed
  // now (a release was asked for inside the callback).
  void mEnterCallback() { ++mInCallback; }
  bool mLeaveCallback() {
    if (mInCallback > 0) --mInCallback;
    return mInCallback == 0 && mIsFreePending == uTrue;
  }
  void mReportEvent(BkLoopConnState state);
};

BkRtn bkLoopSetDefault(BkLoopOpt* opt);
BkRtn bkLoopConnRequestConnection(BkWorld* pWorld, BkLoopConnHandleRead handleRead,
                                  BkLoopConnHandleEvent handleEvent, BkLoopConn** ppConn,
                                  BkLoopOpt* opt);
BkRtn bkLoopConnSend(BkLoopConn* conn, char* ptr, unsigned int length);
BkRtn bkLoopConnTerm(BkLoopConn* conn);
BkRtn bkLoopConnDestroy(BkLoopConn* conn);
BkRtn bkLoopConnGetUserPtr(BkLoopConn* conn, void** userPtr);
BkRtn bkLoopConnGetOutgoingQ(BkLoopConn* pConn, GenPool** ppOutgoingQ);
BkRtn bkLoopConnSetOutgoingQ(BkLoopConn* pConn, GenPool* pOutgoingQ);
char* bkLoopGetConnName(BkLoopConn* conn);
char* bkLoopConnPrintf(BkLoopConnState state);

// Timer handlers: establishment and delivery.
void bkLoopConnEstablish(BkWorld* pWorld, BkSensorTimer* sensor);
void bkLoopConnHandleRdFn(BkWorld* pWorld, BkSensorTimer* sensor);

#endif  // BKLOOPCONN_H
