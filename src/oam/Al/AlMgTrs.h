// Message transfer to the OAM managers: one transfer entity per manager
// (AlMgTrsEntity), kept in the transfer manager's list (AlMgTrs). An
// outgoing message is sent at once in a pack of its own (bundling None) or
// copied into one of three priority queues and bundled into numbered packs
// (Queue: when the queued bytes reach mQSize; Time: every mMsec). A pack is
// built in place in the link layer's transmit buffer and handed over
// through the agent manager's hand-over callback (oalLib_Max,
// alNtfySndAppMsg), whose result is the link layer's.
//
// Pack room: at most 65,495 bytes of messages (65,511 - 16), the most one
// IPC body or TCP frame carries, whatever the transmit buffer's length; the
// largest message (24 + 65,024 bytes) still fits alone. mSendMsg refuses a
// body above 65,024 bytes with oaRtnInvalidParm.
//
// Flush timer of a Queue or Time entity (a None entity never arms it):
//
//   event                                        | timer   | action                    | after
//   ---------------------------------------------+---------+---------------------------+--------
//   message appended (below the threshold/Time)  | stopped | arm (mMsec or 10,000 ms)  | armed
//   message appended (below the threshold/Time)  | armed   | none                      | armed
//   Queue: threshold reached, drain empties      | either  | cancel                    | stopped
//   Queue: threshold reached, a pack fails       | stopped | arm 10,000 ms             | armed
//   timer expires (sSndTimerFn)                  | armed   | drain; re-arm while left  | either
//   entity destroyed                             | armed   | cancel                    | stopped
//
// A failed hand-over keeps the pack's messages queued, in order, and gives
// the next pack the same sequence number. Sequence numbers run 1 ... 65,535,
// 0, 1 per manager.
//
// The process's one thread; the flush timer runs on the world's 100 ms
// wheel. Logging: source "AlMgTrs", library bit LIBOAMA.
#ifndef ALMGTRS_H
#define ALMGTRS_H

#include "AlType.h"
#include "BkTTm.h"
#include "GenList.h"
#include "GenPool.h"

class AlMg;

// Largest pack body (messages) that every link type carries.
constexpr xui32 AL_TRS_PACK_ROOM = 65511 - OA_MSG_PACK_HEAD_LEN;  // 65,495
// Flush period of a Queue entity.
constexpr xui32 AL_TRS_QUEUE_MSEC = 10000;

struct AlTrsTimerInfo {
  xui32 mId;
  Boolean mEnabled;
};

struct AlTrsMsgPackInfo {
  OaMsgPackHeader* mHeader;  // start of the transmit buffer
  xui32 mHeaderSize;         // 16
  uint8_t* mBody;            // transmit buffer + 16
  xui32 mBodySize;           // room for the messages of one pack
};

// The three priority queues of one entity.
class AlMgTrsMsg {
 public:
  Boolean mIsValid;
  GenPool* mMsgQueue[oalPriLvlMax];

  // Queues of qSize bytes growing by growSize; *pRetCode (when not null)
  // oaRtnSuccess or oaRtnAllocErr ("create genpool fail").
  AlMgTrsMsg(xui32 qSize, xui32 growSize, OaRtn* pRetCode);
  ~AlMgTrsMsg();
  AlMgTrsMsg(const AlMgTrsMsg&) = delete;
  AlMgTrsMsg& operator=(const AlMgTrsMsg&) = delete;

  // Appends a copy of the message's 24 + mBodySize bytes.
  OaRtn mAddMsg(const OaMsgFmt* pMsg, OalPriLvl priLvl);
  // The oldest message of the highest non-empty queue into pRetBuff (room
  // *pRetLen on entry, the message's length on success), not removed.
  OaRtn mGetMsg(uint8_t* pRetBuff, xui32* pRetLen);
  // As many consecutive messages of the highest non-empty queue as fit, back
  // to back, not removed; their total length and number.
  OaRtn mGetMsg(uint8_t* pRetBuff, xui32* pRetLen, xui32* pRetCnt);
  // Removes msgCnt messages, oldest first, from the highest non-empty
  // queues; returns the number removed.
  xui32 mCleanMsg(xui32 msgCnt);
  xui32 mGetUsedCount();
  // Bytes in use as the pools count them (record heads and padding included).
  xui32 mGetUsedSize();
  static void sQueueGrowNotifyFn(void* gen, int oldMaxEleNum);
};

class AlMgTrsEntity {
 public:
  Boolean mIsValid;
  AlMg* mMg;
  AlNtfyCbInfo mHandOver;  // the agent manager's dispatcher (mAppNtfy)
  AlDmId mDmId;
  AlMgTrsMsg* mMsgMnt;
  AlMsgBdlInfo mBdlInfo;
  xui32 mMakeSeqId;
  AlTrsTimerInfo mSndTimer;
  AlTrsMsgPackInfo mMsgPack;

  // *pRetCode: oaRtnSuccess; oaRtnInvalidParm for a null pMg, handOver
  // callback, pDmInfo or pAppTx (or a transmit buffer of 16 bytes or less);
  // oaRtnAllocErr when the queues cannot be built.
  AlMgTrsEntity(AlMg* pMg, AlNtfyCbInfo handOver, const AlDmInfo* pDmInfo, const AlAppTxInfo* pAppTx,
                OaRtn* pRetCode);
  // Cancels an armed timer; queued messages are dropped unsent.
  ~AlMgTrsEntity();
  AlMgTrsEntity(const AlMgTrsEntity&) = delete;
  AlMgTrsEntity& operator=(const AlMgTrsEntity&) = delete;

  // Sends or queues one message whose header and body the caller filled;
  // the message is copied before the call returns. None: the hand-over's
  // result. Queue and Time: oaRtnSuccess once queued (oaRtnFail when it
  // cannot be). oaRtnInvalidParm for a null message or a body above
  // 65,024 bytes; oaRtnFail for an unknown bundling type.
  OaRtn mSendMsg(const OaMsgFmt* pMsg, OalPriLvl priLvl);
  // Drains the queues pack by pack; oaRtnFail when messages remain.
  OaRtn mPrcMsgSendDo();
  // One pack from the queues, handed over; its messages removed on success.
  OaRtn mPrcMsgSend();
  // One message at once, in a pack of its own.
  OaRtn mPrcMsgSend(const OaMsgFmt* pMsg, OalPriLvl priLvl);
  // Completes the pack header and hands the pack over.
  OaRtn mPrcMsgSendCb(xui32 msgCnt, xui32 msgLen);
  OaRtn mPrcMsgTimer();
  OaRtn mSetTimer(Boolean enabled, xui32 msec);
  static Boolean sSndTimerFn(BkTTm* ttm);
  xui32 mGetSeqId();
};

typedef GenPList<AlMgTrsEntity> AlTrsEntList;
typedef GenPCons<AlMgTrsEntity> AlTrsEntCons;

class AlMgTrs {
 public:
  Boolean mIsValid;
  AlMg* mMg;
  AlTrsEntList* mTrsList;
  OaMsgFmt mComMsg;  // the one outgoing message every library builds in

  // One entity per manager of pDmList, newest at the list head.
  // *pRetCode: oaRtnSuccess; oaRtnInvalidParm for a null argument or an
  // empty list; oaRtnAllocErr when an entity cannot be built; oaRtnFail
  // when the list refuses it.
  AlMgTrs(AlMg* pMg, AlNtfyCbInfo handOver, const AlAppTxInfo* pAppTx, const AlDmList* pDmList, OaRtn* pRetCode);
  ~AlMgTrs();
  AlMgTrs(const AlMgTrs&) = delete;
  AlMgTrs& operator=(const AlMgTrs&) = delete;

  // The entity of that manager address, or null.
  AlMgTrsEntity* mGetTrsEntity(const AlDmId* pDmId);
};

#endif  // ALMGTRS_H
