// The OAM link over TCP: one OAM pack per TPKT frame between the OAM agent
// and its OAM managers, on the TCP engine (BkCTCP.h). Its only user is the
// interface manager (OaIf.h).
//
// Client side: one peer (OaIfTcpEntity) per configured manager. It connects
// to the manager, sends the 44-byte IfRegister frame on every connect and
// requests a new connection at once whenever its connection drops or is
// cancelled. Its connection id is the manager's address from the
// configuration.
// Server side (optional): a listener; every accepted connection gets a peer
// whose connection id stays 0 until the remote side sends an IfRegister pack
// (the pack's source address becomes the id); a peer that has not
// registered 10,000 ms after the accept is closed and discarded.
//
// The link reports peers (Init, Connected, Disconnected) and received packs
// through the manager's OaIfMgrCbInfo with interface type oaIfTypeTcp and the
// message id 0xFFFFFFFF. Every call into the manager is synchronous; a peer
// may be destroyed inside the engine's event callback and inside the
// registration timer's callback.
//
// Limits: a pack is at most OA_IF_TCP_PACK_MAX (65,531) bytes, so that it
// fits one TPKT frame; longer packs are refused with oaRtnInvalidParm. The
// engine's read and send limit is raised to 65,535 so that every legal frame
// passes. The link's one transmit buffer (65,536 bytes) is shared by every
// peer and by the manager (mGetTxBuffer); an IfRegister overwrites it.
//
// Context: the world's one thread. Logging: source "OaIfTcp", LIBOAMA.
#ifndef OAIFTCP_H
#define OAIFTCP_H

#include "BkCTCP.h"
#include "BkTTm.h"
#include "GenList.h"
#include "OaIfType.h"
#include "OaType.h"

// Largest pack the link carries: the 16-bit TPKT length counts its 4-byte head.
constexpr xui32 OA_IF_TCP_PACK_MAX = 65531;
// Length of the IfRegister pack (payload) and its frame.
constexpr xui32 OA_IF_TCP_REG_LEN = 40;
// Registration time limit of an accepted connection (ms, 100 ms wheel).
constexpr xui32 OA_IF_TCP_REG_TOUT_MSEC = 10000;
// Engine read and send limit of the link: a whole TPKT frame.
constexpr xui32 OA_IF_TCP_FRAME_MAX = 65535;
// Message id of packs handed up by the TCP link (no IPC message id exists).
constexpr xui32 OA_IF_NO_MSG_ID = 0xFFFFFFFF;

// How a peer got its connection id.
enum OaIfTcpConnGet : xi32 {
  oaIfTcpConnGetInternal = 0,  // client side: from the configuration
  oaIfTcpConnGetExternal = 1,  // server side: from the peer's registration
  oaIfTcpConnGetMax = 2,
};

// One timer of a link object.
struct OaIfTimerInfo {
  xui32 mId;         // timing-wheel timer id
  Boolean mEnabled;  // uTrue while armed
};

class OaIfTcpEntity;
typedef void (*oaIfTcpEntityTermCb)(OaIfTcpEntity* pEntity, void* pUserPtr);

// Termination callback of a peer: called when its registration times out;
// the link's callback removes and destroys the peer.
struct OaIfTcpEntityCbInfo {
  oaIfTcpEntityTermCb mCb;
  void* mUserPtr;
};

// One peer: one TCP connection, requested (client side) or accepted (server
// side).
//
// Client-side peer (mConnGetMode oaIfTcpConnGetInternal), driven by OaIfTcp::sTcpEventFn:
//   state         mIsInit  event                      action                                   next
//   requested     uFalse   CONNECTED                  mSetConnected, IfRegister, Connected     connected
//   requested     uFalse   CLOSE/ABORT/BADDATA        Disconnected, mReconnect                 requested
//   requested/    any      CANCEL                     mReconnect, nothing reported             unchanged
//   reconnecting
//   connected     uTrue    CLOSE/ABORT/BADDATA        Disconnected, mReconnect                 reconnecting
//   reconnecting  uTrue    CONNECTED                  IfRegister again, Connected              connected
//   any           any      mReconnect fails           "reconnect fail", peer destroyed         gone
// Server-side peer (oaIfTcpConnGetExternal):
//   (none)        -        CONNECTED (accepted)       peer listed, timer armed (mInit)         accepted
//   accepted      uFalse   frame of type 6            timer stopped, id, Init then Connected   registered
//   accepted      uFalse   other or short frame       dropped                                  accepted
//   accepted      uFalse   timer expiry               mTerm, destroyed, nothing reported       gone
//   any           any      CLOSE/ABORT/BADDATA        Disconnected (id 0 if unregistered),     gone
//                                                     destroyed
//   registered    uTrue    frame                      handed to the manager                    registered
class OaIfTcpEntity {
 public:
  Boolean mIsValid;
  OaIfTcpConnGet mConnGetMode;
  BkWorld* mBk;
  BkCTCPEntity* mTcpEntity;  // borrowed from the link
  BkCTCPConn* mTcpConn;      // null when the peer has no connection
  BkCTCPParamsTPKT* mMsg;    // the link's transmit buffer, borrowed
  OaConnId mConnId;          // 0 until a server-side peer registers
  Boolean mIsInit;           // uTrue once the peer may be sent to
  OaIfTimerInfo mTimer;      // registration timer (server side only)
  OaIfTcpEntityCbInfo mCbInfo;
  OaIfHostInfo mDstHostInfo;  // the manager (client side); empty otherwise

  // Stores the arguments; a null argument is refused ("invalid
  // parameter(pBk=null)", "termCb", "pUserPtr", "pMsg"; MIN) with
  // oaRtnInvalidParm and the peer stays invalid. *pRetCode when not null.
  OaIfTcpEntity(BkWorld* pBk, oaIfTcpEntityTermCb termCb, void* pUserPtr, BkCTCPParamsTPKT* pMsg,
                OaRtn* pRetCode);
  // mTerm when the peer still has a connection.
  ~OaIfTcpEntity();
  OaIfTcpEntity(const OaIfTcpEntity&) = delete;
  OaIfTcpEntity& operator=(const OaIfTcpEntity&) = delete;

  // Client start: id from the manager's block, system and host ids, then a
  // connection requested to pDstHost. oaRtnInvalidState when already in
  // service; oaRtnFail when the engine refuses the request.
  OaRtn mInit(BkCTCPEntity* pTcpEntity, const OaIfHostInfo* pDstHost, const OaIfBlkInfo* pDstBlk, xui8 hostId,
              xui32 dstSysId, const OaIfHostInfo* pLocalHost);
  // Server start: takes the accepted connection and arms the registration
  // timer. Always oaRtnSuccess.
  OaRtn mInit(BkCTCPEntity* pTcpEntity, BkCTCPConn* pTcpConn);
  // Requests a new connection to mDstHostInfo (the old one is released when
  // it is closed). oaRtnSuccess or oaRtnFail.
  OaRtn mReconnect();
  // Client connect: timer stopped, mIsInit uTrue; oaRtnInvalidState for a
  // server-side peer.
  OaRtn mSetConnected();
  // Server registration: timer stopped, mConnId = *pConnId, mIsInit uTrue;
  // oaRtnInvalidState (nothing else changed) for a client-side peer.
  OaRtn mSetConnected(const OaConnId* pConnId);
  // Timer stopped, disconnection requested, mTcpConn null, mIsInit uFalse.
  OaRtn mTerm();
  // Sends buffLen bytes from pBuff (copied into the transmit buffer unless
  // they are already there) in one frame. oaRtnInvalidState before the
  // peer is usable; oaRtnInvalidParm for a null buffer or more than
  // OA_IF_TCP_PACK_MAX bytes; oaRtnFail when the engine refuses.
  OaRtn mSend(const uint8_t* pBuff, xui32 buffLen);
  // Arms (restarting an armed one) or stops the registration timer.
  OaRtn mSetTimer(Boolean enable);
  static Boolean sConnTimeoutFn(BkTTm* pTTm);
};

using OaIfTcpEntityList = GenPList<OaIfTcpEntity>;
using OaIfTcpEntityCons = GenPCons<OaIfTcpEntity>;

class OaIfTcp {
 public:
  Boolean mIsValid;
  BkWorld* mBk;
  OaIfTcpEntityList* mEntityList;  // owned; newest peer at the head
  BkCTCPEntity* mTcpEntity;        // owned; from mInit to mTerm
  BkCTCPConn* mTcpServer;          // the listener, or null
  BkCTCPParamsTPKT mMsg;           // the one transmit buffer
  OaIfMgrCbInfo mCbInfo;
  OaBlkPhy mMyBlkPhy;  // own address, the source of every IfRegister

  // An empty link. oaRtnInvalidParm for a null world, callback record or
  // callback ("invalid parameter(pBk=null)", "pCbInfo",
  // "pCbInfo->mEventCb", "pCbInfo->mRecvCb"); oaRtnAllocErr when the list
  // cannot be made. *pRetCode when not null.
  OaIfTcp(BkWorld* pBk, const OaIfMgrCbInfo* pCbInfo, OaRtn* pRetCode);
  // mTerm, then every peer and the list are freed.
  ~OaIfTcp();
  OaIfTcp(const OaIfTcp&) = delete;
  OaIfTcp& operator=(const OaIfTcp&) = delete;

  // Own address (system 255, host 0), the engine, the listener when
  // pTcpInfo->mIsListen, and one client peer per entry of pConnList (each
  // reported oaIfEventInit from inside this call). A peer that cannot be
  // started is dropped and the call still succeeds. oaRtnInvalidParm for a
  // null pTcpInfo or pConnList; oaRtnFail when the engine or the listener
  // cannot be made (the manager then destroys the link).
  OaRtn mInit(const OaIfBlkInfo* pBlkInfo, const OaIfConnList* pConnList, const OaIfTcpInfo* pTcpInfo);
  OaRtn mInitTcpEntity();
  OaRtn mInitTcpServer(const OaIfHostInfo* pLocalHost);
  // oaRtnAllocErr when the peer cannot be built, oaRtnFail when it cannot
  // be started; the peer is then destroyed.
  OaRtn mInitTcpConn(const OaIfConnInfo* pConnInfo, xui8 hostId, const OaIfHostInfo* pLocalHost);
  // Terminates every peer (they stay listed), releases the listener and
  // destroys the engine. Always oaRtnSuccess; safe to repeat.
  OaRtn mTerm();
  // One pack to the newest peer with that id. oaRtnInvalidParm (null
  // argument, more than OA_IF_TCP_PACK_MAX bytes), oaRtnNotExist (no such
  // peer), oaRtnInvalidState (peer not yet usable), oaRtnFail (engine).
  OaRtn mSend(const OaConnId* pConnId, const uint8_t* pBuff, xui32 buffLen);
  // mBuffLen 65,536 and mBuff the transmit buffer's body.
  OaRtn mGetTxBuffer(OaIfTxBuffer* pRet);
  OaIfTcpEntity* mFindEntity(const BkCTCPConn* pTcpConn);
  OaIfTcpEntity* mFindEntity(const OaConnId* pConnId);
  // Requests the disconnection of the listener and of every accepted
  // connection; peers stay listed until the engine reports the close.
  OaRtn mDisconnAllGClientConn();
  // Writes the 40-byte IfRegister pack into the transmit buffer and sends it.
  OaRtn mSendRegMsg(OaIfTcpEntity* pTcpEntity);
  OaRtn mGetMsgId2ConnId(const OaMsgId* pMsgId, OaConnId* pConnId);

  static void sTcpReadFn(BkCTCPEntity* pEntity, BkCTCPConn* pConn, char* readBuff, unsigned int readPktLen);
  static void sTcpEventFn(BkCTCPEntity* pEntity, BkCTCPConn* pConn, BkCTCPState state);
  static void sTcpEntityTermFn(OaIfTcpEntity* pEntity, void* pUserPtr);

 private:
  void mReport(OaIfTcpEntity* pEnt, OaIfEvent event);
  void mAccept(BkCTCPConn* pConn);
  void mRemove(OaIfTcpEntity* pEnt);
};

#endif  // OAIFTCP_H
