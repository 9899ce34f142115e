// Load-distributor client: the process's TCP links to the SIP load
// distributor, over which every SIP message enters and leaves the process.
//
// The client keeps one hub link to the distributor's main block and, for a
// SIP function process (sldPrcTypeSIPFS), up to 16 LP links, one to each
// instance of the distributor's LP block. On every link it announces the
// process with a PrcInfo, watches the links with Watchdog messages once the
// distributor has answered (PrcInfoRes), and reconnects links that fail. It
// reports the service state of the hub link to its user, hands every
// received message to the user's message handler, and sends the user's
// messages: SIP for UDP over the usable LP links in turn, the rest over the
// hub. Link format: SldMsg.h. The procedural interface: SldcApp.h.
//
// Everything runs on the event world's one thread: the engine's callbacks,
// the watchdog timers and the callers of sldcSend. The user's handlers are
// called from inside those callbacks and may call sldcSend. Every log line
// is guarded by LIBPS.
#ifndef SLDCENTITY_H
#define SLDCENTITY_H

#include "BkCTCP.h"
#include "BkTTm.h"
#include "BkWorld.h"
#include "ScfgId.h"
#include "SldMsg.h"
#include "UType.h"

class SldcEntity;

constexpr xui32 SLDC_MAX_LP = 16;                 // LP slots
constexpr xui32 SLDC_WATCHDOG_MSEC = 1000;        // both watchdog timers, 100 ms wheel
constexpr xui32 SLDC_WATCHDOG_MAX = 3;            // silent ticks before a link is dropped
constexpr xui16 SLDC_DEF_HUB_PORT = 30009;        // "LDDH_PORT" missing
constexpr xui16 SLDC_DEF_LP_PORT = 30010;         // "LDSH_PORT" missing
constexpr xui32 SLDC_QUEUE_LEN = 1048576;         // output queue of each link
constexpr xui32 SLDC_CONN_ARRAY = 2;              // engine slots to start with
constexpr xui32 SLDC_OVERFLOW_TRACE_STEP = 500;   // OVERFLOW events traced 1st, 501st, ...
constexpr xui32 SLDC_IP_LEN = 47;

// The service state of the client and the events of its handler.
enum SldcEventType : xi32 { sldcEventTypeInService = 0, sldcEventTypeOutOfService = 1 };

// Called with every received message except PrcInfoRes and Watchdog. The
// message points into the link's receive buffer, valid only during the call
// (one byte past the frame may be written: the buffer holds it).
typedef void (*SldcMsgHandler)(SldcEntity*, SldMsg*, void*);
typedef void (*SldcEventHandler)(SldcEntity*, SldcEventType, void*);

// A block on the link.
struct SldcBlkInfo {
  char mBlkName[SLD_NAME_LEN];
  xui8 mVCID;
  xui8 mInstID;
};

// Creation record, copied into the client.
struct SldcInitInfo {
  BkWorld* mWorld;
  SldPrcType mType;  // sldPrcTypeSIPFS enables the LP links
  SldIMSEntityType mIMSEntType;
  SldcBlkInfo mMyBlk;
  SldcBlkInfo mSIPLD;  // mVCID, mInstID replaced by the source of every PrcInfoRes
  SldcMsgHandler mMsgHandler;
  SldcEventHandler mEventHandler;
  void* mUserPtr;
};

// The client's prepared message: PrcInfo and Watchdog are built in it.
struct SldcMsg {
  SldMsgHeader mHead;
  SldPrcInfo mPrcInfo;
};
static_assert(sizeof(SldcMsg) == 100, "prepared message is a whole PrcInfo");

class SldcEntity {
 public:
  SldcInitInfo mInfo;
  BkCTCPEntity* mCTCPEnt;
  BkCTCPConn* mConn;                  // hub link; null while none is requested
  BkCTCPState mConnState;             // INIT, CONNECTED, CLOSE or CANCEL
  SldcEventType mFSState;             // service state
  BkCTCPConn* mLpConn[SLDC_MAX_LP];   // LP links; null when none is requested
  Boolean mLpConnected[SLDC_MAX_LP];  // usable: PrcInfo was sent on it
  xui32 mMsgCnt;                      // hub messages since the last tick
  xui32 mTmrId;                       // hub watchdog timer, 0 = none
  xui32 mWatchdogCnt;                 // consecutive hub ticks that sent a watchdog
  xui32 mLpMsgCnt[SLDC_MAX_LP];
  xui32 mLpTmrId;                     // LP watchdog timer, 0 = none
  xui32 mLpWatchdogCnt[SLDC_MAX_LP];
  Boolean mIsValid;
  xui8 mHostID;
  char mHostName[SLD_NAME_LEN];  // never filled
  BkIPvMode mLocalIPVer;
  char mLocalIP[SLDC_IP_LEN];
  xui16 mLocalPort;  // always 0 (any)
  xui16 mSLD_Port;   // hub port
  IpcID mSLD_IpcID;  // not used
  char mSLD_IP[SLDC_IP_LEN];
  BkIPvMode mSLD_IPVer;
  xui16 mSLP_Port[SLDC_MAX_LP];  // 0 = no LP instance in that slot
  SldcMsg mMsg;

  // Process-wide: the slot after the last one chosen for UDP SIP, and the
  // count of OVERFLOW link events.
  static xui32 sLpRRIdx;
  static xui32 sOverflowCnt;

  // Builds the client from a copy of *info: the engine (24-byte head,
  // sldcTCPHeadHandle, 1 MiB output queue per link, receive limit of the
  // largest body), the 100 ms wheel, the distributor's address and ports
  // (mGetSLDInfo) and the own host address. The first failing step is logged
  // and leaves mIsValid uFalse. Nothing is connected yet.
  explicit SldcEntity(const SldcInitInfo* info);
  // Stops both timers and destroys the engine with every link. The system
  // keeps its client for the life of the process; tests end theirs.
  ~SldcEntity();
  SldcEntity(const SldcEntity&) = delete;
  SldcEntity& operator=(const SldcEntity&) = delete;

  // Distributor address (HA view) and ports (configuration store); uFalse
  // with the failure logged.
  Boolean mGetSLDInfo();
  // Requests the hub link (unless it is CONNECTED) and sweeps the LP slots.
  // 0, 1 for a missing address or port, else the engine's refusal.
  BkRtn mConnect();
  // Requests a new link in every LP slot with a port whose slot is empty or
  // whose connection is CLOSE, ABORT or CANCEL.
  void mLpConnect();
  // Drops the hub link (asking the engine to close it when `request`),
  // stops the hub watchdog, goes out of service (event when it was in) and
  // connects again. The engine's result of the close request, 0 when not asked.
  BkRtn mDisconnect(Boolean request);
  // Closes the slot's link (when it has one) and requests a new one.
  void mLpReConnect(xui32 idx);
  // Closes every LP link and empties the slots; 1.
  BkRtn mLpDisconnect();

  // Sends one user message (sldcSend). 0, 1 for a refusal of the client,
  // else the engine's code. The message's head is rewritten (mark, version,
  // patch, mDest; mLen for OutSIPMsg, CtrlTbl and CtrlAllowIP).
  BkRtn mSend(SldMsg* msg);
  // PrcInfo on the hub link through mSend; uFalse on failure.
  Boolean mSendPrcInfo();
  // PrcInfo straight to an LP connection (no hub checks); uFalse on failure.
  Boolean mSendPrcInfo2Lp(BkCTCPConn* conn);
  // A Watchdog on the hub (lpIdx < 0) or on that LP slot; uFalse on failure.
  Boolean mSendWatchdog(xi32 lpIdx);

  // (Re)starts the repeating hub / LP watchdog timer and clears its counters.
  void mStartWatchdog();
  void mStartLpWatchdog();
  // One tick of each timer; uTrue keeps the timer.
  Boolean mWatchdogTick();
  void mLpWatchdogTick();

  // One whole frame of a link and one event of a link.
  void mRecv(BkCTCPConn* conn, char* buff, xui32 len);
  void mEvent(BkCTCPConn* conn, BkCTCPState state);

  // DEB3 trace of a message of which `len` bytes (head included) are there;
  // texts are bounded by both their own length fields and `len`.
  void mSldMsgPrint(const SldMsg* msg, xui32 len);

  // The first slot holding conn (usable only when `usable`); -1 when none.
  xi32 mFindLpSlot(const BkCTCPConn* conn, Boolean usable) const;

 private:
  // The checked, head-rewriting send of every message but the PrcInfo to an
  // LP link: lpIdx >= 0 sends on that slot (LP watchdog, not counted).
  BkRtn mSendHead(SldMsgHeader* head, xi32 lpIdx);
  void mFillPrcInfo();
  Boolean mRequestLp(xui32 idx, const char* failText);
};

// Engine and timer callbacks of the client (the client is the engine's and
// the timers' user pointer).
void sldcTCPReadHandle(BkCTCPEntity* ent, BkCTCPConn* conn, char* buff, unsigned int len);
void sldcTCPEventHandle(BkCTCPEntity* ent, BkCTCPConn* conn, BkCTCPState state);
Boolean sldcTTmHandle(BkTTm* tm);
Boolean sldcLpTTmHandle(BkTTm* tm);

// LP block of a distributor block: GAXL gives FYRD, MIRP HOLQ, DOBE QUIB,
// anything else "LDSH". Constant text.
const char* sldcGetLpBlkName(const char* sldBlkName);

#endif  // SLDCENTITY_H
