// Types of the OAM agent manager and its libraries: the notifications by
// which the libraries, the message transfer and the registration machines
// reach the dispatcher, the link, bundling, registration and service states,
// a library's start information, and the destinations and bundling settings
// the agent interface hands to the agent manager.
//
// These are process-memory records (they hold pointers) and never travel;
// the wire records the agent sends and receives are in OaType.h.
#ifndef ALTYPE_H
#define ALTYPE_H

#include <cstdint>

#include "OaType.h"
#include "OamShmRow.h"
#include "UType.h"

class BkWorld;

// What a library, the transfer or a registration machine tells the dispatcher.
enum AlNtfy : xi32 {
  alNtfyRegSt = 0,      // registration state of a library changed
  alNtfySvcSt = 1,      // service state of a library changed
  alNtfyReqRpt = 2,     // a request for the application
  alNtfySndAppMsg = 3,  // send a ready pack over the link layer
  alNtfySndMgMsg = 4,   // queue one message for the library's manager
  alNtfyMax = 5,
};

// State of the link to a manager.
enum AlConnSt : xi32 {
  alConnStDisconnected = 0,
  alConnStDisconnecting = 1,
  alConnStConnected = 2,
  alConnStMax = 3,
};

// How outgoing messages are bundled into packs.
enum AlMsgBdlType : xi32 {
  alMsgBdlTypeNone = 0,   // every message leaves at once, alone
  alMsgBdlTypeQueue = 1,  // queued until the used size reaches mQSize
  alMsgBdlTypeTime = 2,   // queued and flushed every mMsec milliseconds
  alMsgBdlTypeMax = 3,
};

// Registration state of a library with its manager.
enum AlRegSt : xi32 {
  alRegStIdle = 0,
  alRegStUnregisterd = 1,
  alRegStRegisterd = 2,
  alRegStMax = 3,
};

// Service state of a library.
enum AlSvcSt : xi32 { alSvcStOut = 0, alSvcStIn = 1, alSvcStMax = 2 };

// Procedure a registration machine is waiting on.
enum AlRegProcSt : xi32 {
  alRegProcStIdle = 0,
  alRegProcStReqReg = 1,
  alRegProcStReqUnreg = 2,
  alRegProcMax = 3,
};

typedef void* AlUserPtr;
// A destination manager is named by its OAM address.
typedef OaBlkPhy AlDmId;

// A finished pack for the link layer: mBuffLen bytes at mBuff, for mDmId.
struct AlSendAppMsg {
  AlDmId mDmId;
  xui32 mBuffLen;
  uint8_t* mBuff;
};

// One message for the library's manager, queued at mPriLvl.
struct AlSendMgMsg {
  OaMsgFmt* mMsg;
  OalPriLvl mPriLvl;
};

// Parameter of a notification, chosen by the AlNtfy.
union AlNtfyParm {
  AlRegSt mRegSt;            // alNtfyRegSt
  AlSvcSt mSvcSt;            // alNtfySvcSt
  AlSendAppMsg mSndAppMsg;   // alNtfySndAppMsg
  AlSendMgMsg mSndMgMsg;     // alNtfySndMgMsg
  OalReq* mReqRpt;           // alNtfyReqRpt
};

typedef OaRtn (*AlNotifyCb)(OalLib lib, AlNtfy ntfy, AlNtfyParm* parm, void* userPtr);

struct AlNtfyCbInfo {
  AlNotifyCb mCb;
  AlUserPtr mUserPtr;
};

// Start information of a library, built by the agent manager.
struct AlMgInfo {
  BkWorld* mBk;
  AlNtfyCbInfo mCbInfo;  // the dispatcher's library callback and the dispatcher
  OaMsgFmt* mComMsg;     // the transfer's one outgoing message, shared by every library
  OaBlkPhy mBlkInfo;     // the agent's own address
  BaseTYPE mShmInfo;     // handle of the OAM common segment
  AlSvcSt* mSvcSt;       // service state of the library's registration machine
};

// Bundling setting; uOpt is read as mQSize for Queue and as mMsec for Time.
struct AlMsgBdlInfo {
  AlMsgBdlType mType;
  union {
    xui32 mQSize;  // used-size threshold in bytes (MSG_BDL_OPT_QSIZE)
    xui32 mMsec;   // flush period in milliseconds (MSG_BDL_OPT_MSEC)
  } uOpt;
};

// One destination manager and its bundling.
struct AlDmInfo {
  AlDmId mDmId;
  AlMsgBdlInfo mBdlInfo;
};

// The managers of the configuration file, one entry per manager line.
struct AlDmList {
  xui32 mDmInfoNum;
  AlDmInfo* mDmInfo;
};

// The link layer's transmit buffer (owned by the link layer), in which every
// transfer entity builds its pack just before handing it over.
struct AlAppTxInfo {
  uint8_t* mBuff;
  xui32 mBuffLen;
};

#endif  // ALTYPE_H
