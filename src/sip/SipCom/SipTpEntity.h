// The transport layer of one stack instance: the table of transports, the
// lookup by addressing record, creation and deletion of records, the stack's
// TCP connection engine and the engine's and UDP endpoints' callbacks, and
// the `received` parameter of every received request.
//
// Table: requested + 1 slots, slot 0 reserved, so ids start at 1; a full
// table grows by max(1, requested * 20 / 100) slots and the lowest free slot
// is handed out. Records are looked up by id or by SipTpInfo under the
// matching rule of SipTpMatch.h, by ascending id, first match.
//
// Notifying a state (every transport event): the application's callback
// first (when registered), then the transaction layer's, each with the
// record's id, its current state and a copy of its SipTpInfo. The engine's
// events map onto records as the table at sipCTCPHandleEventFn says; a
// record is notified once per end (Close, Abort, Cancel) and deleted after
// the notice; a deleted record is detached from its connection, so late
// events of that connection reach nobody.
//
// Single event thread; callbacks run inside the engine event or stack call
// that causes them and may call back into the stack.
#ifndef SIPTPENTITY_H
#define SIPTPENTITY_H

#include "SipEntity.h"
#include "SipTp.h"

class SipTpEntity {
 public:
  xui32 mMaxTpNum;  // table capacity with slot 0
  BkWorld* mBkWorld;
  BkCTCPEntity* mBkCTCPEntity;
  SipEntity* mEntity;
  Boolean mIsValid;
  Boolean mIsRelay;
  SipTpId mRelayTpId;  // 0 until the relay transport exists
  SipTpArray* mTpArray;
  xui32 mReadBuffLen;  // new endpoints; 0 means 65536
  xui32 mReceiveNum;   // datagrams per readiness of a new UDP endpoint; 0 means 1
  Boolean mTraceOn, mTcpTraceOn, mUdpTraceOn, mTlsTraceOn;
  xui32 mTermTimerValue;  // idle terminate timer, ms
  Boolean mIsUsedTerminateTimer;
  SipStatValue* mStatValue;
  void* mUserPtr;
  SipTpRecvMsgFn mTpRecvFn;    // transaction layer
  SipTpEventFn mTpEventFn;     // transaction layer
  SipTpRelayFn mRelayFn;
  SipTpEventFn mTpEventFnForApp;
  SipTpEventFnForDF mTpEventFnForDF;

  // Builds the table (maxTpNum + 1 slots), the 100 ms wheel and the TCP
  // engine (no framing). A null entity or world or maxTpNum 0 leaves the
  // entity invalid, as does any failure; mIsValid tells.
  SipTpEntity(SipEntity* pEntity, BkWorld* pWorld, xui32 maxTpNum);
  // Destroys the engine, then the table; records are not ended one by one.
  ~SipTpEntity();
  SipTpEntity(const SipTpEntity&) = delete;
  SipTpEntity& operator=(const SipTpEntity&) = delete;

  SipRtn mInitTpEntity();
  SipRtn mInitTpArray();

  // Lookup by addressing record; normalises *pTpInfo first (it is changed).
  SipTp* mFindTp(SipTpInfo* pTpInfo);
  // Lookup by id; null for 0 or a free slot.
  SipTp* mFindTp(SipTpId tpId);
  // Takes a fresh record (state Init), or with isRelay the relay record
  // (made once, state Connect). Without isRelay an existing match is
  // returned with sipRtn_Already. sipRtn_NotGenSet when the table cannot
  // give a slot; sipRtn_BadArg for null arguments or isRelay outside relay
  // mode. The record's SipTpInfo is filled by SipTp::mInitTp afterwards.
  SipRtn mCreateTp(SipTpInfo* pTpInfo, SipTp** ppTp, Boolean isRelay);
  // Frees the record's slot, after stopping its idle timers and detaching
  // it from its connection; sipRtn_BadArg for null or a free slot.
  SipRtn mDeleteTp(SipTp* pTp);
  // The record of a connection accepted by a listener (the connection is
  // dropped when no record can be made).
  SipRtn mCreateTcpGClient(BkCTCPEntity* pCTCPEntity, BkCTCPConn* pConn, SipTpInfo* pTpInfo,
                           SipTp** ppTp);
  // Writes pRemoteAddr (at most 64 characters) into `received` of the top
  // Via of msgId, replacing an earlier one.
  SipRtn mSetViaReceived(SipMsgId msgId, char* pRemoteAddr);

  // Reports the record's state: the application's callback, then the
  // transaction layer's.
  void mNotify(SipTp* pTp);
};

// Callbacks given to the TCP engine and to every UDP endpoint.
void sipCTCPHandleRecvFn(BkCTCPEntity* pCTCPEntity, BkCTCPConn* pConn, char* pPkt, unsigned int len);
void sipCTCPHandleEventFn(BkCTCPEntity* pCTCPEntity, BkCTCPConn* pConn, BkCTCPState state);
void sipUDPHandleRecvFn(BkUDP* pUDP, BkUDPRecvInfo* pInfo);
void sipUDPHandleEventFn(BkUDP* pUDP, BkUDPState state);
// Grow notice of the transport table (CRIT line).
void tpGrowNotifyFn(void* table, int oldNum);

#endif  // SIPTPENTITY_H
