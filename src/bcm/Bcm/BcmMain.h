// The process frame: one BcmMain per process, reached through
// BcmMain::sInstance by every framework function and by the application.
//
// This header holds the record, the application's callback list, the
// framework's own IPC rows and the small operations other parts call on
// the frame (table ids, cluster lookups, the in-service test, creation of
// state machines). The frame is one plain object of fixed layout: its
// constructor zero-fills it first, so a member no step sets reads 0, NULL,
// uFalse or an empty text; every member is trivially copyable for that.
//
// One thread: every entry into the frame comes from the event loop, so the
// singleton, the table-id sequence and the one-entry cluster cache are used
// without locks.
#ifndef BCMMAIN_H
#define BCMMAIN_H

#include "BcmType.h"
#include "HaRec.h"
#include "HaType.h"
#include "IpcEntity.h"
#include "IpcMsg.h"
#include "ScfgId.h"
#include "SipCallTypes.h"
#include "SipEntity.h"
#include "SipRegTypes.h"
#include "SipSubsTypes.h"
#include "SipTpTypes.h"
#include "SipTrsTypes.h"
#include "SldcEntity.h"
#include "USched.h"
#include "UType.h"

class BcmBcsm;
class BcmOptMgr;
class BcmPaMgr;
class BkWorld;
class GssEntity;
class SldcEntity;
struct MimeEntity;
struct DbmEvent;

// Application callbacks the framework defines the form of.
typedef void (*BcmHaAct2SbyFn)(HaEventStatus* status);
typedef void (*BcmHaSby2ActFn)(HaEventStatus* status);
typedef void (*BcmUserInitFn)();
typedef void (*BcmNrcHandle)(xui32 msgId, void* msgBody);
typedef void (*BcmInitShadowFn)();

// The application's callback list, copied whole into the frame. A NULL slot
// means no callback; its caller then does what it does without one.
struct BcmCBList {
  IpcMsgHandler* mIpcMsgHandler;      // the application's IPC rows, ended by id 0
  BcmHaAct2SbyFn mHaAct2SbyFn;        // a served cluster left active
  BcmHaSby2ActFn mHaSby2ActFn;        // a served cluster became active
  SipUserSelectFn mSelectFn;          // owner of a new request
  SipTrsRecvMsgFn mTrsRecvHandler;    // transaction receive
  SipTrsEventFn mTrsEventFn;          // transaction events
  SipTrsTraceFn mTrsTraceFn;          // transaction trace
  SipUnusualTraceFn mUnusalTraceFn;   // messages outside any transaction
  SipRegEvtRecvFn mRegEvtRecvFn;      // registrar core events (S-CSCF only)
  SipRegTraceFn mRegTraceFn;
  SipCallEvtRecvFn mCallEvtRecvFn;    // call-manager events
  SipCallTraceFn mCallTraceFn;
  SipSubsEvtRecvFn mSubsEvtRecvFn;    // subscription-manager events
  SipSubsTraceFn mSubsTraceFn;
  BcmUserInitFn mUserInitFn;          // builds the application's context store, once
  BcmNrcHandle mNrcRecvFn;            // routing-controller answers
  BcmInitShadowFn mInitShadowFn;      // present: bindings go through the replication manager
  SipRegCtxRemoveFn mRegCtxRemoveFn;  // registrar context removal
};

// One served virtual cluster.
struct BcmClustInfo {
  xui8 mVClustID;
  HaStatus mHaStatus;     // haStatus_UNKNOWN until the HA handler reports one
  SipTpInfo mTpInfo[2];   // local transports: 0 originating, 1 terminating
  SipTpId mTpID[2];
  void* mUserPtr;         // stays NULL
};

// Extension information of the message the load distributor handed last.
struct BcmSldExtInfo {
  Boolean mIsWCardMatched;
  char mVDN[128];
};

class BcmMain {
 public:
  BkWorld* mWorld;
  IpcID mMyIpcID;      // instance, block and host id from the low byte up
  xui8 mBlkID;
  IpcAddrID mMyPhyID;  // own physical address
  IpcAddrID mLCSH;     // block "LCSH" on this host
  IpcAddrID mNRSH;     // active side of the cluster of block "NRSH"
  char mMyDomain[64];
  char mMyIP[47];
  B_ipVer mMyIPVer;    // ipVer_none in dual-stack mode
  char mMyIP4URI[47];
  char mMyDomain_V6[64];
  char mMyIP6[47];
  char mMyIP6URI[47];  // the IPv6 address in square brackets
  xui16 mMyOrigPort;
  xui16 mMyTermPort;
  char mBlkName[64];
  xui8 mInstID;
  B_sysType mSysType;
  xui32 mSystemID;
  GssEntity* mGssEntity;
  SipEntity* mSipEntity;
  SldcEntity* mSldcEntity;
  MimeEntity* mMimeEntity;
  IpcMsg mIpcMsg;      // the one send buffer of every sender
  xui32 mClustNum;     // served clusters, 0 to 2
  BcmClustInfo mClustInfo[2];
  SipCapaInfo mCapaInfo;
  SipRegParm mRegParm;
  SipCallParm mCallParm;
  SipSubsParm mSubsParm;
  SipTrsCfgTime mCfgTime;
  Boolean mSldcService;
  Boolean mNrcService;
  void* mUserPtr;
  Boolean mIsValid;
  BcmCBList mCBList;
  BcmSldExtInfo mSldExtInfo;
  BcmBcsm* mBcsm[BCSM_TYPE_max];  // engines by B_bcsmType
  BcmOptMgr* mOptMgr;
  Boolean mSvcFeatPref;
  Boolean mIsSequentialFork;
  xui32 mSeqForkIntv;  // seconds
  char mAnnmPrefix[64];
  BcmPaMgr* mPaMgr;
  xui8 mDSCP;          // DSCP << 2, a TOS byte
  xui32 mRetryAfter;
  char mBriefBuff[128];
  Boolean mWithDBRM;
  Boolean mSvcGruu;
  Boolean mSvcTempGruu;
  char mGruuEncryptKey[32];

  // The process singleton; set at the very start of construction and never
  // cleared.
  static BcmMain* sInstance;
  // Table-id sequence: advanced by mAssignTblID and by the capacity step of
  // construction, never reset.
  static xui16 seqID;
  // One-entry cache of the last cluster looked up (id 0 = empty, so a query
  // for cluster 0 always answers NULL).
  static xui32 sClustID;
  static BcmClustInfo* pInfo;

  // A new shared-memory table id: block id in the top byte, 0xFF below it,
  // seqID in the low half; seqID then advances (wrapping after 65,535).
  xi32 mAssignTblID();
  // Id of the first served cluster whose active host is this host; when
  // none is, the id of the last cluster tried; 0 without a served cluster.
  xui8 mGetClustId();
  // The served cluster with that id, or NULL, through the one-entry cache;
  // every cluster question of the framework goes through it.
  BcmClustInfo* mGetClustInfo(xui32 clustID);
  // uTrue when the cluster is served here and its HA status has its lowest
  // bit set (ACTIVE, ACT_ALONE). A cluster not served here: MIN line, uFalse.
  Boolean mIsInService(xui32 vcID);
  // Creates the engine of that type once and binds it to the table (picNum
  // entries). uFalse for a NULL table or a failed creation or mInit (the
  // engine then stays in its slot); uTrue, nothing changed, when the engine
  // exists already.
  Boolean mInitBcsm(B_bcsmType bcsmType, BcsmPicFunc* pPicFuncTbl, xui32 picNum = BCSM_PIC_max);

  // Load-distributor link (BcmMainLd.cpp).
  // Installs (sldCtrlTypeInsert) or removes (sldCtrlTypeDelete) the URIs of
  // assocList as routing keys of this process in cluster clustID. A wildcard
  // URI carries vdn (may be NULL: empty); other keys carry no VDN. Keys and
  // VDNs are cut at 127 characters. uFalse, with its line, for a NULL list,
  // the client or the IPC service not in service, more than 10 URIs, another
  // type, or a refused send; uTrue when the client accepted the message.
  Boolean mCtrlLDtbl(SldCtrlType type, xui8 clustID, SipRegAssocUriList* assocList, const char* vdn);
  // Stores the extension information of the message being received (VDN cut
  // at 127 characters; NULL or empty leaves it empty).
  void mSetSldExtInfo(Boolean isWCardMatched, const char* vdn);
  // Copies mSldExtInfo to *pExtInfo; NULL: DEB2 line, nothing copied.
  void mGetSldExtInfo(BcmSldExtInfo* pExtInfo);
  // The id of the served cluster's transport (index 0, then 1) whose local
  // port and host text equal localAddr's into *pTpId, uTrue; an unknown
  // cluster or no such transport: MIN line, uFalse, *pTpId untouched.
  Boolean mFindTp(xui32 vcID, SldTpAddr localAddr, SipTpId* pTpId);

  // --- SIP stack start and its parameters (BcmMainSipInit.cpp, BcmMainSipCfg.cpp) ---
  // Which managers run is fixed by mCapaInfo (a non-zero maximum is
  // "sized"); the registration core belongs to the S-CSCF role only.
  //
  // Starts the stack on mWorld with the framework's callbacks, relay mode
  // towards the load distributor, the checks and trace hooks, the sized
  // managers, the application's user selection, T1/T2/T4, the UDP limit,
  // "P-Profile-Key" and the acknowledgement of stray final responses.
  // uFalse at the first refused step (one MIN line); what was started stays.
  Boolean mInitSip();
  // Refills mRegParm/mCallParm/mSubsParm of the sized managers from their
  // defaults and the system timer table, and mSeqForkIntv. uFalse only
  // when a manager gives no defaults (the records keep what was written).
  Boolean mInitSipParm();
  // Hands the records to the running sized managers; a refusal is logged
  // and the others still go. Always uTrue.
  Boolean mUpdateSipParm();
  // mCfgTime = the stack's table with T1, T2, T4 from the system timer
  // table, written back. uFalse without a stack or when its table cannot be
  // read; uTrue otherwise, also when the write is refused.
  Boolean mUpdateSipTrsTimer();
  // UDP limit and change of transport from the system information: "yes"
  // and a non-zero size set both; otherwise 65,536 and off; either value
  // missing changes nothing. uFalse when the stack refuses a setting.
  Boolean mUpdateTCPParm();

  // --- Construction and run (BcmMainInit.cpp) ---
  // Builds the process in its fixed order (see BcmMainInit.cpp): the
  // object is cleared, becomes sInstance and copies *cbList (NULL: no
  // callbacks) before anything else. mIsValid is uTrue only when every step
  // succeeded; a failed step leaves what earlier steps did in place. A
  // failed memory lock ends the process with -1. One frame per process.
  BcmMain(char* blkName, xui32 instID, BcmCBList* cbList);
  // Logs only: entities, tables, connections and segments stay until exit.
  ~BcmMain();
  // Announces the process to the configuration store (liveness timestamp,
  // release label and build time), then runs the event loop until the world
  // stops. A refused announcement returns at once without the loop.
  void mRun();
  // Construction steps: uTrue on success, one MIN line at the failure.
  Boolean mInitWorld(xui32 argc, char** argv);
  Boolean mInitComWare();
  // The framework's side of IPC once the process's entity exists (part of
  // mInitComWare): its own rows after an application table (appTable
  // uTrue; without one they are the entity's table already), then the
  // unknown-message, connection-event and init-complete monitors. uFalse
  // with a MIN line when a monitor is refused.
  Boolean mInitIpcHandlers(Boolean appTable);
  Boolean mInitDbm();
  Boolean mInitCscfWare();
  Boolean mInitConfig();
  Boolean mInitClustInfo();
  void mInitCapaInfo();
  Boolean mInitSldc();
  Boolean mInitMime();
  Boolean mInitContext();
  Boolean mInitOpt();
  Boolean mInitPA();
  Boolean mInitEtc();

  // --- Run-time settings from the system information (BcmMainReconf.cpp) ---
  // Reloads what depends on the changed part: the system information
  // (UDP limit, prefix, forking, DSCP, GRUU) or the timer table (manager
  // parameters and transaction timers); any other type reloads nothing.
  void mHandleChgShmInfo(B_sysParaType type);
  // mAnnmPrefix = the prefix padded with '0' to 8 characters. uFalse (kept)
  // when the parameter is missing.
  Boolean mUpdatePA();
  // mIsSequentialFork and mSvcFeatPref. uFalse when either is missing (a
  // forking method read before a missing feature preference stays set).
  Boolean mUpdateCP();
  // mDSCP = low byte of (the configured DSCP x 4). uFalse (kept) when
  // missing.
  Boolean mUpdateParm();
  // mSvcGruu, mSvcTempGruu and mGruuEncryptKey (default "kivotra.qqz" when
  // missing or longer than 31). uFalse, nothing changed, when the GRUU
  // switch is missing.
  Boolean mUpdateGRUU();

 protected:
  // The cleared frame: zero-filled, sInstance = this, no construction step.
  BcmMain();

 private:
  // Memory lock and real-time priority (construction steps 5 and 6).
  void mInitRealTime();
};

#ifdef TORQ_TEST_SEAMS
// Builds with tests only: the memory lock and the priority change go through
// this hook (default: mlockall and uSetSchedPri), which a test application
// replaces to record or to fail on demand; TORQ_TEST_NO_RT=1 in the
// environment skips both with a CRIT line.
struct BcmRtHook {
  int (*mMlockall)(int flags);
  Boolean (*mSetSchedPri)(xi32 pid, uSchedAlgorithmType type, xi32 priority);
};
extern BcmRtHook g_bcmRtHook;
#endif

// The framework's own IPC rows (ended by a row with message id 0), given to
// the IPC library after the application's table.
extern IpcMsgHandler defaultIpcMsgHandler[9];
void bcmDefaultMsgHandler(IpcEntity* entity, IpcConn* conn, IpcMsg* msg, void* userPtr);
void bcmNrcMsgHandler(IpcEntity* entity, IpcConn* conn, IpcMsg* msg, void* userPtr);
// Monitor of messages no handler row takes: one MIN line, dropped.
void bcmUnknownMsgHandler(IpcEntity* entity, IpcConn* conn, IpcMsg* msg, void* userPtr);
// Connection-event monitor (world thread): logs every event; on the direct
// link to the database replication manager (the monitor client's mDbrmDstId,
// relay nibble not compared; none without a client) CONNECTED calls the
// application's mInitShadowFn, ABORT asks for the link again, others log.
void bcmIpcEventHandler(IpcEntity* entity, IpcConn* conn, IpcConnState state);
// End of IPC initialisation: mNrcService becomes uTrue, once for good.
void bcmIpcInitCompleteFn(IpcEntity* entity);
// HA events: a status change of a served cluster reloads the framework's
// parameters when the new status is active, then calls mHaSby2ActFn or
// (after releasing the cluster's OPTIONS contexts) mHaAct2SbyFn and stores
// the new status on a real change between active and not active only; see
// the table in BcmMainHa.cpp. SERVICE events are logged only.
void bcmHaEventHandler(HaEvent* event);
// Database-state events: status changes go to the monitor client
// (dbmHndEvent); other types are logged. NULL: MAJ line.
void handleDbm(DbmEvent* event);
// Handler counter: messages bcmDefaultMsgHandler received (wraps at 2^32);
// the sequence number of the next statistics answer is one more.
extern xui32 g_bcmDefaultMsgCnt;

// Load-distributor link (BcmMainLd.cpp); world thread only.
// Relay function of the SIP stack: every encoded outgoing text becomes one
// out-SIP message through the frame's client. Dropped with MIN lines while
// the client is out of service, above 131072 bytes, or when the send fails.
void bcmSipTpRelayFn(SipEntity* pEntity, SipTpId tpId, SipTpInfo tpInfo, char* text, xui32 len);
// Client message handler: an in-SIP message for a cluster in service here is
// pushed into the stack (its text ended with a NUL in the client's buffer,
// which keeps a spare byte); the extension information is overwritten first.
void bcmSldcMsgHandler(SldcEntity* pEntity, SldMsg* pMsg, void* userPtr);
// Client event handler: ends every TCP transport of the stack, then follows
// the service state in mSldcService.
void bcmSldcEventHandler(SldcEntity* pEntity, SldcEventType eventType, void* userPtr);

// SIP-layer callbacks (BcmMainSip.cpp), handed to the stack and managers at
// start-up; each reads the frame afresh (they re-enter the stack).
void bcmSipTrsRecvMsgFn(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char* encMsg,
                        xui32 encMsgLen, void* pUserPtr);
void bcmSipTrsEventFn(SipEntity* pEntity, SipTrsId trsId, SipTpInfo tpInfo, SipTrsEvent trsEvent,
                      SipTrsState trsState, void* pUserPtr);
void bcmRegEventHandler(SipRegBindId bindId, SipRegBindEvt evt, SipMsgId msgId, SipTpInfo* pTpInfo, char* encMsg,
                        xui32 encMsgLen);
void bcmRegCtxRemoveFn(SipRegBindId bindId);
void bcmCallEventHandler(SipCallId callId, SipCallEvt callEvt, SipMsgId msgId, SipTpInfo* pTpInfo, char* encMsg,
                         xui32 encMsgLen);
void bcmSubsEventHandler(SipSubsId subsId, SipSubsEvt subsEvt, SipMsgId msgId, SipTpInfo* pTpInfo, char* encMsg,
                         xui32 encMsgLen);
void bcmSipTpDecodeFailEvent(SipEntity* pEntity, SipTpId tpId, SipTpInfo tpInfo, char* pEncMsg, xui32 encMsgLen);

// Body of CSCF_nfShmInfo (0x03950E3E): the part of the system parameters
// the configuration-data process changed, in the sender's byte order.
struct CSCF_nfShmInfoType {
  xui32 mSysParaType;  // B_sysParaType
};
static_assert(sizeof(CSCF_nfShmInfoType) == 4, "CSCF_nfShmInfo body is 4 bytes");

// The change-notice case of bcmDefaultMsgHandler (world thread): a body of
// exactly 4 bytes is printed (DEB2) and its type handed to the frame's
// mHandleChgShmInfo; a type above 11 reloads nothing. A body of another
// length is dropped with a MIN line before any byte is read. Nothing is
// answered; msg stays the caller's.
void bcmHandleNfShmInfo(IpcMsg* msg);

#endif  // BCMMAIN_H
