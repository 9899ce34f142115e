// Records of the OAM interface layer: the connection id of a link to an OAM
// manager, the interface type, the link statuses and events, the managers
// to reach, the callbacks in both directions and the transmit buffer.
//
// Plain records without behaviour. A pointer inside one is borrowed from
// whoever filled it; nothing here owns memory. All run on the process's one
// thread.
#ifndef OAIFTYPE_H
#define OAIFTYPE_H

#include <cstdint>

#include "OaType.h"
#include "ScfgId.h"
#include "UType.h"

class BkWorld;

// The OAM address of a link's peer. Two ids name the same peer when their
// mValue are equal.
typedef OaBlkPhy OaConnId;

// Which links oaIfInit starts and in which order a pack is sent:
//   oaIfTypeIpc      IPC only                         IPC link's transmit buffer
//   oaIfTypeTcp      TCP only                         TCP link's
//   oaIfTypeIpc_Tcp  IPC, TCP when IPC fails          IPC link's
//   oaIfTypeTcp_Ipc  TCP, IPC when TCP fails          TCP link's
// Both link objects exist for every type; the type decides which are used.
enum OaIfType : xi32 {
  oaIfTypeIpc = 0,
  oaIfTypeTcp = 1,
  oaIfTypeIpc_Tcp = 2,
  oaIfTypeTcp_Ipc = 3,
  oaIfTypeMax = 4,
};

// Status of one link towards one peer.
enum OaIfStatus : xi32 {
  oaIfStatusDisconnected = 0,
  oaIfStatusInit = 1,
  oaIfStatusConnected = 2,
  oaIfStatusMax = 3,
};

// What a link reports and what the user is told.
enum OaIfEvent : xi32 {
  oaIfEventInit = 0,
  oaIfEventDisconnected = 1,
  oaIfEventConnected = 2,
  oaIfEventMax = 3,
};

// A block instance named by text.
struct OaIfBlkInfo {
  char mName[64];  // block (process type) name, NUL-terminated
  xui32 mInstId;
};

// A TCP end point.
struct OaIfHostInfo {
  char mName[64];  // host name or address text, NUL-terminated
  xui16 mPort;
};

// One configured OAM manager.
struct OaIfConnInfo {
  OaIfBlkInfo mBlkInfo;    // the manager's block name and instance
  OaIfHostInfo mHostInfo;  // where its TCP server listens
  xui32 mSysId;            // its system id; 255: the own system
};

// The configured managers. mHostId may be null: host 0 (the own host) for
// every entry.
struct OaIfConnList {
  xui32 mConnNum;
  OaIfConnInfo* mConnInfo;  // mConnNum entries
  xHostID* mHostId;         // mConnNum host ids, or null
};

// The local side of the TCP link.
struct OaIfTcpInfo {
  OaIfHostInfo mLocalHost;  // host and port of the local server
  Boolean mIsListen;        // uTrue: open a listening server at initialisation
};

struct OaIfIpcInfo {
  // uTrue: the IPC link opens an IPC entity of its own (and refuses one
  // handed in later); uFalse: it works with the entity given by
  // oaIfSetIpcEntity.
  Boolean mIsInit;
};

// The user's callbacks; their results are ignored.
typedef OaRtn (*OaIfEventCb)(OaConnId* connId, OaIfEvent event, void* userPtr);
typedef OaRtn (*OaIfRecvCb)(OaConnId* srcId, xui32 msgId, uint8_t* buff, xui32 len, void* userPtr);

struct OaIfCbInfo {
  OaIfEventCb mEventCb;
  OaIfRecvCb mRecvCb;
  void* mUserPtr;  // handed back on every call
};

// The interface manager's callbacks that each link receives at construction;
// the IPC link passes oaIfTypeIpc as interface type, the TCP link oaIfTypeTcp.
typedef OaRtn (*OaIfMgrEventCb)(OaIfType ifType, OaConnId* connId, OaIfEvent event, void* userPtr);
typedef OaRtn (*OaIfMgrRecvCb)(OaIfType ifType, OaConnId* srcId, xui32 msgId, uint8_t* buff, xui32 len,
                               void* userPtr);

struct OaIfMgrCbInfo {
  OaIfMgrEventCb mEventCb;
  OaIfMgrRecvCb mRecvCb;
  void* mUserPtr;  // the interface manager itself
};

// A transmit buffer owned by a link.
struct OaIfTxBuffer {
  xui32 mBuffLen;  // capacity in bytes
  uint8_t* mBuff;
};

// Everything oaIfInit needs.
struct OaIfInitOpt {
  BkWorld* mBk;
  OaIfCbInfo mCbInfo;
  OaIfBlkInfo mBlkInfo;  // the own block name and instance
  OaIfConnList mConnList;
  OaIfType mIfType;
  OaIfTcpInfo mTcpInfo;
  OaIfIpcInfo mIpcInfo;
};

#endif  // OAIFTYPE_H
