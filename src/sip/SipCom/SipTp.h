// One transport of the SIP stack: a UDP endpoint, a TCP connection (client,
// listener or accepted), or in relay mode the relay transport through which
// every message of the stack passes. A transport lives in a slot of its
// entity's table (SipTpArray); its id is the slot number.
//
// States (values in SipTpTypes.h) and who moves them:
//
//   state      entered by
//   Init       SipTpEntity::mCreateTp (a fresh record)
//   Connect    mMoveToConnectState (relay record at creation, a TCP connect,
//              a listening UDP endpoint, sipTpSetTpState)
//   Listen     the entity on the engine's LISTEN event
//   Close      mTermTp and mMoveToCloseState; the engine's CLOSE event
//   Abort      the engine's ABORT event
//   Cancel     mMoveToCancelState (the engine's CANCEL event)
//   Overflow   mMoveToOverflowState (the engine's OVERFLOW event)
//   FdMax, BadData  the engine's events of those names
//
// A closed transport keeps its slot until the entity deletes it
// (SipTpEntity::mDeleteTp). Everything runs on the stack's event thread.
#ifndef SIPTP_H
#define SIPTP_H

#include "BkCTCP.h"
#include "BkTTm.h"
#include "BkUDP.h"
#include "GenArray.h"
#include "SipTpTypes.h"

class SipTpEntity;

// Receive buffer of a transport (cleared at initialisation, otherwise unused).
constexpr xui32 SIP_TP_BUFF_LEN = 65536;
// Period of the idle check of a transport, ms.
constexpr xui32 SIP_TP_IDLE_CHECK_MSEC = 32000;
// Longest host text of an address (its field holds a NUL more).
constexpr size_t SIP_TP_HOST_MAX = 64;
// Port of a UDP send to a record without one.
constexpr xui16 SIP_TP_DEFAULT_PORT = 5060;

class SipTp {
 public:
  xui32 mUid;  // slot in the transport table: the transport's id
  SipTpEntity* mTpEntity;
  BkCTCPEntity* mBkCTCPEntity;
  BkWorld* mWorld;
  SipTpState mTpState;
  SipTpInfo mTpInfo;
  SipProtocol mProtocol;
  char mBuffer[SIP_TP_BUFF_LEN];
  xui32 mBuffUsedLen;
  union {
    BkCTCPConn* mTCPConn;
    BkUDP* mUDPConn;
  } u;  // null in relay mode and after closing
  xui32 mTerminateTmrId;   // one-shot terminate timer, 0 none
  xui32 mGlobalTermTmrId;  // repeating idle check, 0 none
  Boolean mIsUsedTp;       // traffic since the last idle check
  void* mUserPtr;
  Boolean mTracOn;
  Boolean mIsPermanent;

  // Fills the transport from *pTpInfo (normalised into mTpInfo), the
  // entity's world and engine and the user pointer; clears the traffic
  // flag, the buffer and the permanent flag. The state is the entity's to
  // set. sipRtn_BadArg for a null entity or record.
  SipRtn mInitTp(SipTpEntity* pTpEntity, SipTpInfo* pTpInfo, void* pUserPtr);

  // Socket paths (not used in relay mode). mInitServer opens a UDP endpoint
  // or a TCP listener by mTpInfo's protocol (TLS: sipRtn_NotSupport, other:
  // sipRtn_InvalParam); mInitTCPClient starts the connection to the remote
  // address, whose outcome comes later as an engine event to the entity.
  SipRtn mInitServer();
  SipRtn mInitUDP();
  SipRtn mInitTCPServer();
  SipRtn mInitTCPClient();

  // One received packet (a whole SIP message). srcAddr: the socket source
  // (socket paths); pTpInfo: the pushed record (relay mode, required there).
  // Decodes, checks the top Via, sets `received` on a request and hands the
  // message to the transaction layer, which then owns it. A message the Via
  // check drops or answers is deleted here. Undecodable text goes to the
  // decode-failure callback and is counted; the decoder's result returns.
  // Packets other than UDP (TCP and TLS only in relay mode) give sipRtn_OK
  // without being read.
  SipRtn mReadPkt(char* pReadPkt, xui32 readPktLen, BkAddr* srcAddr, SipTpInfo* pTpInfo);

  // Sends one encoded message: in relay mode through the relay function
  // with *pTpInfo (required); otherwise a datagram to pTpInfo's remote
  // address (port 0: 5060; IPv4 or IPv6 hosts only) or the bytes on the TCP
  // connection. TLS only logs. The text is not copied.
  SipRtn mSendEncMsg(char* pEncMsg, xui32 encMsgLen, SipTpInfo* pTpInfo);
  SipRtn mSendTLS(char* pEncMsg, xui32 encMsgLen);

  // Closes the socket (outside relay mode), stops the idle timers, enters
  // Close and reports it to the application's callback, then to the
  // transaction layer. The record stays in the table.
  SipRtn mTermTp();

  // Connect: starts the idle check when terminate timers are on; with a
  // record, the caller's record receives this transport's cluster id and
  // the transport takes protocol, addresses and SigComp flag from it.
  SipRtn mMoveToConnectState(SipTpInfo* pTpInfo);
  SipRtn mMoveToCancelState();
  SipRtn mMoveToCloseState();
  SipRtn mMoveToOverflowState();

  // Idle timers: global uTrue the repeating idle check, uFalse the one-shot
  // terminate timer (at most one runs). mCancelTimer: sipRtn_InternalErr
  // when terminate timers are off or the id is 0.
  SipRtn mSetTimer(Boolean global);
  SipRtn mCancelTimer(Boolean global);
  // Cancels whichever idle timer runs, whatever the entity's switch says
  // (deletion of the record).
  void mStopTimers();
  // Points the TCP connection that names this record as its user pointer at
  // the detached marker, so that its later events find no record (the
  // engine refuses a null user pointer). Relay and UDP records: nothing.
  void mDetachConn();
  // The marker a detached connection carries.
  static void* sDetached();
};

// Timer handlers of the idle termination (user pointer: the transport).
Boolean globalTermTimerCallBk(BkTTm* pTTm);
Boolean termTimerCallBk(BkTTm* pTTm);

// The transport table; slot objects never move.
typedef GenArray<SipTp> SipTpArray;
typedef GenArrayEle<SipTp> SipTpArrayEle;

// IP version of an address for a socket: IPv4 or IPv6 by the host type,
// any version otherwise.
BkIPvMode sipTpAddrIPvMode(const SipAddress& addr);

#endif  // SIPTP_H
