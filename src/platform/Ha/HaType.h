// Values and records of the HA client: results, event types and mode
// commands, the event record handed to handlers, and the 720-byte message of
// the HA manager link.
//
// Wire format of the link: each message is a TPKT packet, the 4-byte TPKT
// head (version 3, reserved 0, big-endian total length 724) and one HaMsg
// of 720 bytes in the host's byte order (the HA manager runs on the same
// host). Padding and bytes a message does not use carry no meaning. The
// offsets below count from the first byte of HaMsg, the fifth of the packet.
#ifndef HATYPE_H
#define HATYPE_H

#include <cstddef>
#include <type_traits>

#include "BkType.h"
#include "HaRec.h"
#include "ScfgId.h"
#include "UType.h"

// Result of the ha interface functions; haRtn2Str gives its text.
enum HaRtn : xi32 {
  haRtn_SUCCESS = 0,
  haRtn_BADARG = 1,       // a null argument, or no client is open
  haRtn_BADVAL = 2,       // what was asked for is not in the HA segment
  haRtn_BADCFG = 3,       // a lookup that an earlier one promised failed
  haRtn_NOTCONN = 4,      // no link to the HA manager
  haRtn_SENDFAIL = 5,     // the link refused the message
  haRtn_ALREADY = 6,
  haRtn_NOTEXIST = 7,     // a pair without a partner
  haRtn_OTHER_STATUS = 8  // a status or mode forbids the request
};

// Type of an HA event.
enum HaEventType : xi32 {
  haEventType_HA_STATUS_CHANGED = 1,
  haEventType_IP_INTERFACE_CHANGED = 2,
  haEventType_MANAGEMENT = 3,
  haEventType_SERVICE = 4,
  haEventType_MONITOR = 5,
  haEventType_MODE_CHANGED = 6,
  haEventType_MaxCount = 7
};

// Commands that change the node's mode.
enum HaModeCmd : xi32 {
  haModeCmd_Lock = 1,
  haModeCmd_UnLock = 2,
  haModeCmd_Shutdown = 3,
  haModeCmd_NoShutdown = 4
};

// State of the link in a SERVICE event.
enum HaConnState : xi32 { haConnState_CONNECTED = 1, haConnState_CLOSED = 2 };

// What happened to a virtual server in a MANAGEMENT event.
enum HaAct : xi32 { haAct_Created = 1, haAct_Deleted = 2 };

// A VIP as handed to applications and carried in status events.
struct HaVClustIp {
  xui32 mID;
  BkIPvMode mIPvMode;
  char mIP[HA_IP_LEN];
  char mName[HA_NAME_LEN];
  xuc8 mPad;
};

// Body of HA_STATUS_CHANGED and MONITOR events.
struct HaEventStatus {
  xVServerID mVServerID;
  char mVServerName[HA_NAME_LEN];
  xuc8 mPad1[3];
  HaStatus mCurStatus;
  HaStatus mOldStatus;
  xVClustID mVClustID;
  char mVClustName[HA_NAME_LEN];
  char mVClustType[HA_NAME_LEN];
  xuc8 mPad2[3];
  xui32 mVClustIpNum;  // used entries of mVClustIp, at most 4
  HaVClustIp mVClustIp[HA_MAX_VIP_PER_VCLUST];
};
typedef HaEventStatus HaEventMonitor;

// Body of MANAGEMENT events.
struct HaEventMgmt {
  HaAct mAct;
  HaVServer mVServer;
};

// Body of IP_INTERFACE_CHANGED events.
struct HaEventIf {
  char mIP[HA_IP_LEN];
};

// Body of SERVICE events.
struct HaEventConn {
  HaConnState mState;
};

// Body of MODE_CHANGED events.
struct HaEventMode {
  HaMode mOldMode;
  HaMode mCurrMode;
};

constexpr xui32 HA_EVENT_BODY_LEN = 692;

// An HA event: the body of a NOTIFY and the record a handler receives.
struct HaEvent {
  HaEventType mType;
  xuc8 mPad1[4];
  void* mUserPtr;  // no meaning on the wire; set to the registration's user pointer on delivery
  union {
    HaEventStatus mStatus;
    HaEventMonitor mMonitor;
    HaEventMgmt mMgmt;
    HaEventIf mIf;
    HaEventConn mConn;
    HaEventMode mMode;
    char mRaw[HA_EVENT_BODY_LEN];
  } u;
  xuc8 mPad2[4];
};

// A registered event handler. It runs on the world's thread, synchronously
// from the link callback that received or raised the event, and must not
// keep the event pointer after it returns nor call haClose.
typedef void (*HaEventHandle)(HaEvent* event);

// Message ids of the link.
enum HaMsgID : xi32 {
  haMsgID_REGISTER = 1,          // client to manager, HaReg
  haMsgID_NOTIFY = 2,            // manager to client, HaEvent
  haMsgID_SWITCHOVER = 3,        // client to manager, HaSwitch
  haMsgID_SWITCHOVER_FORCE = 4,  // client to manager, HaSwitch
  haMsgID_CHANGE_MODE = 5,       // client to manager, HaModeCmd
  haMsgID_SET_MC_FD = 6          // neither sent nor handled here, HaSetMcFd
};

struct HaReg {
  IpcID mID;         // the process's identity: instance, block, host, padding
  Boolean mMonitor;  // uTrue once a MONITOR handler was registered
};

struct HaSwitch {
  Boolean mIsAll;  // every cluster (the two ids are then 0)
  xVClustID mVClustID;
  xVServerID mVServerID;  // the local (active) server of that cluster
};

struct HaSetMcFd {
  xi32 mMcFd;
};

constexpr xui32 HA_MSG_LEN = 720;
constexpr xui32 HA_PKT_LEN = 724;  // with the TPKT head

// One message of the link.
struct HaMsg {
  HaMsgID mMsgID;
  xuc8 mPad[4];
  union {
    HaReg mReg;
    HaEvent mNotify;
    HaSwitch mSwitch;
    HaModeCmd mModeCmd;
    HaSetMcFd mSetMcFd;
  } u;
};

// ---------------------------------------------------------------------------
// Layout pinned: the HA manager is built separately.
#define HA_MSG_AT(T, f, off) static_assert(offsetof(T, f) == (off), #T "::" #f " offset")
static_assert(sizeof(HaVClustIp) == 120, "HaVClustIp is 120 bytes");
HA_MSG_AT(HaVClustIp, mIPvMode, 4);
HA_MSG_AT(HaVClustIp, mIP, 8);
HA_MSG_AT(HaVClustIp, mName, 55);
static_assert(sizeof(HaEventStatus) == HA_EVENT_BODY_LEN, "status body fills the event body");
HA_MSG_AT(HaEventStatus, mVServerName, 1);
HA_MSG_AT(HaEventStatus, mCurStatus, 68);
HA_MSG_AT(HaEventStatus, mOldStatus, 72);
HA_MSG_AT(HaEventStatus, mVClustID, 76);
HA_MSG_AT(HaEventStatus, mVClustName, 77);
HA_MSG_AT(HaEventStatus, mVClustType, 141);
HA_MSG_AT(HaEventStatus, mVClustIpNum, 208);
HA_MSG_AT(HaEventStatus, mVClustIp, 212);
HA_MSG_AT(HaEventMgmt, mVServer, 4);
static_assert(sizeof(HaEvent) == 712, "HaEvent is 712 bytes");
HA_MSG_AT(HaEvent, mUserPtr, 8);
HA_MSG_AT(HaEvent, u, 16);
static_assert(sizeof(HaMsg) == HA_MSG_LEN, "HaMsg is 720 bytes");
HA_MSG_AT(HaMsg, u, 8);
// Offsets inside the message, as the manager sees them.
static_assert(offsetof(HaMsg, u) + offsetof(HaReg, mMonitor) == 12, "REGISTER mMonitor at 12");
static_assert(offsetof(HaMsg, u) + offsetof(HaSwitch, mVClustID) == 12, "SWITCHOVER mVClustID at 12");
static_assert(offsetof(HaMsg, u) + offsetof(HaSwitch, mVServerID) == 13, "SWITCHOVER mVServerID at 13");
static_assert(offsetof(HaMsg, u) + offsetof(HaEvent, u) == 24, "event body at 24");
static_assert(offsetof(HaMsg, u) + offsetof(HaEvent, u) + offsetof(HaEventStatus, mVClustIpNum) == 232,
              "mVClustIpNum at 232");
static_assert(offsetof(HaMsg, u) + offsetof(HaEvent, u) + offsetof(HaEventStatus, mVClustIp) == 236,
              "mVClustIp at 236");
static_assert(offsetof(HaMsg, u) + offsetof(HaEvent, u) + offsetof(HaEventMgmt, mVServer) == 28,
              "management mVServer at 28");
static_assert(offsetof(HaMsg, u) + offsetof(HaEvent, u) + offsetof(HaEventMode, mCurrMode) == 28,
              "mode mCurrMode at 28");
#undef HA_MSG_AT
static_assert(std::is_trivially_copyable<HaMsg>::value, "messages are plain bytes");

#endif  // HATYPE_H
