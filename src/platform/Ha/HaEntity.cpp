// The HA client: construction, the link to the HA manager and its events,
// the handler table and the delivery of events.
//
// Link states (mCTCPEntity, mClient and the connection's engine state):
//
//   state        entered by                              what holds
//   -----------  --------------------------------------  ------------------------------------------
//   NOT_STARTED  constructor                             mCTCPEntity null; no traffic, no events
//   CONNECTING   mInitClient (first haRegEvent, a loss)  mClient set, not connected; mSend gives
//                                                        SENDFAIL; the engine retries every 1 s
//   CONNECTED    haCTCPHandleEvent(CONNECTED)            REGISTER sent, then SERVICE CONNECTED;
//                                                        NOTIFY delivered; requests sendable
//   LOST         haCTCPHandleEvent(closing state)        SERVICE CLOSED raised, mClient null, a new
//                                                        request made at once (-> CONNECTING); a
//                                                        refused request stays here (NOTCONN)
//
// Transitions:
//   NOT_STARTED --haRegEvent: mInitCTCP, mInitClient--> CONNECTING
//   CONNECTING  --CONNECTED: mSendInit ok, SERVICE CONNECTED--> CONNECTED
//               (a REGISTER that cannot be sent leaves the connection up
//               without the SERVICE event)
//   CONNECTED   --CLOSE/ABORT/CANCEL/FDMAX/RSVD/BADDATA: SERVICE CLOSED,
//               mInitClient--> CONNECTING (or LOST when refused)
//   INIT, LISTEN and OVERFLOW events are logged and change nothing.
#include "HaEntity.h"

#include <cstring>
#include <new>

#include "BkUtil.h"
#include "GenUtil.h"
#include "HaConfig.h"
#include "HaPriv.h"
#include "HaText.h"
#include "HaUtil.h"

namespace {

constexpr const char* SRC = "HaEntity";

// Recovers the client from the engine's user pointer, which mInitCTCP sets to `this`; answers null
// for a null entity or a failed lookup, and both handlers then stop early.
HaEntity* entityOf(BkCTCPEntity* entity) {
  void* user = nullptr;
  if (entity == nullptr || bkCTCPGetUserPtr(entity, &user) != bkRtn_SUCCESS) return nullptr;
  return static_cast<HaEntity*>(user);
}

// The text lives in one static buffer that each call overwrites, so only one result can be in use
// at a time.
const char* stateText(BkCTCPState state) {
  static BkCTCPText text;
  return bkCTCPState2Str(state, &text);
}

// A zeroed event carries only its type and state, and it goes through mCallback like a received
// event, so it reaches a handler only if SERVICE was registered.
void raiseService(HaEntity* e, HaConnState state) {
  HaEvent ev;
  memset(&ev, 0, sizeof(ev));
  ev.mType = haEventType_SERVICE;
  ev.u.mConn.mState = state;
  e->mCallback(&ev);
}

// A received event is a copy: texts end within their fields and counts stay
// within their arrays, whatever the sender wrote.
void sanitize(HaEvent* ev) {
  switch (ev->mType) {
    case haEventType_HA_STATUS_CHANGED:
    case haEventType_MONITOR: {
      HaEventStatus& s = ev->u.mStatus;
      // Forcing the last byte of each text field to NUL ends the text inside its field even when
      // the sender filled every byte.
      s.mVServerName[HA_NAME_LEN - 1] = '\0';
      s.mVClustName[HA_NAME_LEN - 1] = '\0';
      s.mVClustType[HA_NAME_LEN - 1] = '\0';
      // A count above the array is cut to the array's size, so handlers walking mVClustIp by this
      // count stay inside it; HA_MAX_VIP_PER_VCLUST + 1 becomes HA_MAX_VIP_PER_VCLUST.
      if (s.mVClustIpNum > HA_MAX_VIP_PER_VCLUST) {
        ULOG(L_MIN, LIBHA, SRC, "haCTCPHandleRead : VIP number[%u] over %u. cut", s.mVClustIpNum,
             HA_MAX_VIP_PER_VCLUST);
        s.mVClustIpNum = HA_MAX_VIP_PER_VCLUST;
      }
      // Every slot is terminated, not only the counted ones, so no entry can carry an unterminated
      // text.
      for (HaVClustIp& ip : s.mVClustIp) {
        ip.mIP[HA_IP_LEN - 1] = '\0';
        ip.mName[HA_NAME_LEN - 1] = '\0';
      }
      break;
    }
    case haEventType_MANAGEMENT: {
      HaVServer& vs = ev->u.mMgmt.mVServer;
      vs.mName[HA_NAME_LEN - 1] = '\0';
      // The block count is cut to its array silently, unlike the VIP count above.
      if (vs.mBlockNum > HA_MAX_BLOCK_PER_VSERVER) vs.mBlockNum = HA_MAX_BLOCK_PER_VSERVER;
      break;
    }
    case haEventType_IP_INTERFACE_CHANGED: ev->u.mIf.mIP[HA_IP_LEN - 1] = '\0'; break;
    // Other event types are delivered as copied, without checks.
    default: break;
  }
}

void haCTCPHandleRead(BkCTCPEntity* entity, BkCTCPConn* conn, char* readBuff, unsigned int readPktLen) {
  HaEntity* e = entityOf(entity);
  // Without a client or a buffer the packet is dropped unlogged.
  if (e == nullptr || readBuff == nullptr) return;
  ULOG(L_DEB3, LIBHA, SRC, "Conn[%s] RECV%s", bkCTCPConnPrintInfo(conn, nullptr, 0),
       genUtilGetHexDump(readBuff, readPktLen, uTrue));
  // The engine hands the whole packet, TPKT head included; anything shorter
  // than one message would be read past its end.
  if (readPktLen < HA_PKT_LEN) {
    ULOG(L_MIN, LIBHA, SRC, "haCTCPHandleRead : short packet len(%u) < %u. dropped", readPktLen, HA_PKT_LEN);
    return;
  }
  HaMsgID id;
  // The message ID follows the 4-byte TPKT head, and memcpy reads it without assuming alignment.
  memcpy(&id, readBuff + 4, sizeof(id));
  // Only NOTIFY is handled; any other ID is logged at INFO and dropped.
  if (id != haMsgID_NOTIFY) {
    ULOG(L_INFO, LIBHA, SRC, "this message[%s] is not implemented", haMsgID2Str(id));
    return;
  }
  // The event sits at packet offset 12, not aligned for the record: it is
  // delivered from an aligned copy that lives for the handler call.
  HaEvent ev;
  memcpy(&ev, readBuff + 4 + offsetof(HaMsg, u), sizeof(ev));
  sanitize(&ev);
  // The handler runs synchronously, so the stack copy `ev` lives for the whole call.
  e->mCallback(&ev);
}

void haCTCPHandleEvent(BkCTCPEntity* entity, BkCTCPConn* conn, BkCTCPState state) {
  HaEntity* e = entityOf(entity);
  ULOG(L_INFO, LIBHA, SRC, "Conn[%s] State[%s] occurs", bkCTCPConnPrintInfo(conn, nullptr, 0), stateText(state));
  if (e == nullptr) return;
  switch (state) {
    case bkCTCPStateCONNECTED:
      // mClient must be set before mSendInit, which sends on mClient.
      e->mClient = conn;
      // When REGISTER cannot be sent, the connection and mClient stay, but no SERVICE CONNECTED is
      // raised.
      if (e->mSendInit() != uTrue) {
        ULOG(L_MIN, LIBHA, SRC, "haCTCPHandleEvent : send initial message");
        return;
      }
      raiseService(e, haConnState_CONNECTED);
      return;
    case bkCTCPStateCLOSE:
    case bkCTCPStateABORT:
    case bkCTCPStateCANCEL:
    case bkCTCPStateFDMAX:
    case bkCTCPStateRSVD:
    case bkCTCPStateBADDATA:
      // mClient is cleared before SERVICE CLOSED is raised, so a handler that calls mSend during
      // that event gets haRtn_NOTCONN instead of sending on the closing connection.
      e->mClient = nullptr;
      raiseService(e, haConnState_CLOSED);
      // A new connection is requested at once; when the request is refused, mClient stays null and
      // nothing retries from here.
      if (e->mInitClient() != uTrue) ULOG(L_MIN, LIBHA, SRC, "haCTCPHandleEvent : mInitClient Fail");
      return;
    default:
      ULOG(L_MIN, LIBHA, SRC, "haCTCPHandleEvent  : conn[%s] is not implemented event[%s]",
           bkCTCPConnPrintInfo(conn, nullptr, 0), stateText(state));
      return;
  }
}

}  // namespace

HaEntity* g_HaEntity = nullptr;

// Only logs the growth, from oldSize to the table's new mMaxEleNum (0 when no table is given).
void haMsgArrayGrowFn(void* container, int oldSize) {
  HaMsgArray* a = static_cast<HaMsgArray*>(container);
  ULOG(L_MIN, LIBHA, SRC, "HaMsgArrayGrow : (%u) = > (%u)", static_cast<unsigned>(oldSize),
       a != nullptr ? a->mMaxEleNum : 0u);
}

// ---------------------------------------------------------------------------
// Construction.

HaEntity::HaEntity(BkWorld* world, const char* blkName, xui8 instID) {
  // Each step returns on failure with mIsValid still uFalse; anything already made is freed by the
  // destructor.
  HaConfigBase* config = haUtilConfig();
  if (config->Open() != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "HaEntity() : config.Open() fail");
    return;
  }
  // mWorld is set only after the segment attaches, so a failed attach leaves mWorld null and a
  // later mInitCTCP fails.
  if (mAttachShm() != uTrue) return;
  mWorld = world;
  if (config->GetMyIpcID(blkName, instID, &mMyIpcID) != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "HaEntity() : get MyIpcID(%s: %u) Fail", blkName != nullptr ? blkName : "", instID);
    return;
  }
  ULOG(L_DEB0, LIBHA, SRC, "HaEntity : blkName[%s] instID[%u] IpcID[0x%08x:%s]", blkName, instID,
       mMyIpcID.ipcid_i, ipcID2Str(mMyIpcID));
  if (mMakeTable() != uTrue) return;
  mIsValid = uTrue;
}

// No world is set here, so mInitCTCP fails for this form.
HaEntity::HaEntity() {
  if (mAttachShm() != uTrue || mMakeTable() != uTrue) return;
  mIsValid = uTrue;
}

Boolean HaEntity::mAttachShm() {
  key_t key = HA_DEFAULT_SHMKEY;
  // The key starts at HA_DEFAULT_SHMKEY and haUtilGetShmKey may replace it.
  haUtilGetShmKey(&key);
  mShmManager = new (std::nothrow) HaShm(uFalse, key);
  // Both a failed allocation (nothrow gives null) and an invalid object count as failure; an
  // invalid object stays in mShmManager until the destructor deletes it.
  if (mShmManager == nullptr || mShmManager->mIsValid != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "HaEntity() : new HaShm(%p) Fail", reinterpret_cast<void*>(static_cast<intptr_t>(key)));
    return uFalse;
  }
  return uTrue;
}

Boolean HaEntity::mMakeTable() {
  // The table starts with HA_MSG_ARRAY_INIT (7) slots and grows by HA_MSG_ARRAY_GROW (1), with
  // each growth logged by haMsgArrayGrowFn.
  mMsgArray = new (std::nothrow) HaMsgArray(HA_MSG_ARRAY_INIT, HA_MSG_ARRAY_GROW, nullptr, nullptr, haMsgArrayGrowFn);
  if (mMsgArray == nullptr || mMsgArray->mIsValid != uTrue) {
    ULOG(L_MIN, LIBHA, SRC, "HaEntity() : new HaMsgArray(%u) Fail. err(%s)", HA_MSG_ARRAY_INIT, errorData.string);
    return uFalse;
  }
  return uTrue;
}

HaEntity::~HaEntity() {
  if (mCTCPEntity != nullptr) {
    // The connection is disconnected before its engine is destroyed.
    if (mClient != nullptr) bkCTCPRequestDisConn(mCTCPEntity, mClient);
    bkCTCPDestroy(mCTCPEntity);
  }
  mCTCPEntity = nullptr;
  mClient = nullptr;
  delete mShmManager;
  mShmManager = nullptr;
  delete mMsgArray;
  mMsgArray = nullptr;
  mWorld = nullptr;
  mIsValid = uFalse;
}

// ---------------------------------------------------------------------------
// The link.

Boolean HaEntity::mInitCTCP() {
  BkCTCPInitOpt opt;
  bkCTCPInitOptSetDefault(&opt);
  opt.mMaxEleNum = HA_CTCP_CONN_NUM;
  BkCTCPEntity* ent = nullptr;
  if (mWorld == nullptr ||
      bkCTCPInit(mWorld, bkCTCPEntityTPKT, haCTCPHandleRead, haCTCPHandleEvent, this, &opt, &ent) != bkRtn_SUCCESS ||
      ent == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "mInitConn : CTCPEntity init fail");
    return uFalse;
  }
  mCTCPEntity = ent;
  ULOG(L_INFO, LIBHA, SRC, "mInitCTCP : CTCPInit OK");
  return uTrue;
}

Boolean HaEntity::mInitClient() {
  char host[HA_HOST_NAME_LEN];
  // With the host preset to empty, a lookup that writes nothing is caught by the check below.
  host[0] = '\0';
  BkIPvMode mode = bkIPvModeV4;
  xui16 port = 0;
  haUtilGetConnInfo(&mode, host, &port, nullptr);
  // The call also fails before mInitCTCP has made the engine.
  if (host[0] == '\0' || mCTCPEntity == nullptr) return uFalse;
  BkCTCPReqConnOpt opt;
  bkCTCPReqConnOptSetDefault(&opt);
  BkCTCPConn* conn = nullptr;
  if (bkCTCPRequestConnection(mCTCPEntity, mode, host, port, nullptr, 0, nullptr, &opt, &conn) != bkRtn_SUCCESS ||
      conn == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "mInitClient : request connection(%s:%u) Fail", host, port);
    return uFalse;
  }
  // mClient is set while the connection is still only requested, so mIsConnected, not a non-null
  // mClient, tells whether the link is up.
  mClient = conn;
  ULOG(L_INFO, LIBHA, SRC, "mInitClient : Conn(%s)", bkCTCPConnPrintInfo(conn, nullptr, 0));
  return uTrue;
}

Boolean HaEntity::mSendInit() {
  if (mClient == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "mSendInit : I have no client connection");
    return uFalse;
  }
  HaMsg msg;
  // The message is zeroed first, so REGISTER fields not set below go out as zero; mMonitor is read
  // at this moment.
  memset(&msg, 0, sizeof(msg));
  msg.mMsgID = haMsgID_REGISTER;
  msg.u.mReg.mID = mMyIpcID;
  msg.u.mReg.mMonitor = mMonitor;
  // mTPKT is the one send buffer that mSendInit and mSend share; its body is overwritten on each
  // send, which relies on everything running on one thread.
  memcpy(mTPKT.mBody, &msg, sizeof(msg));
  if (bkCTCPConnSendTPKT(mClient, &mTPKT, HA_MSG_LEN, uFalse) != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBHA, SRC, "mSendInit : Send initial message Fail");
    return uFalse;
  }
  ULOG(L_DEB3, LIBHA, SRC, "mSendInit : send initial message. IpcID[%s], %s", ipcID2Str(mMyIpcID),
       genUtilGetHexDump(&mTPKT, HA_PKT_LEN, uTrue));
  return uTrue;
}

HaRtn HaEntity::mSend(const HaMsg& msg) {
  if (mClient == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "mSend : I have no client connection");
    return haRtn_NOTCONN;
  }
  // Only HA_MSG_LEN bytes of the copied message are sent.
  memcpy(mTPKT.mBody, &msg, sizeof(msg));
  if (bkCTCPConnSendTPKT(mClient, &mTPKT, HA_MSG_LEN, uFalse) != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBHA, SRC, "mSend : Send %s message Fail", haMsgID2Str(msg.mMsgID));
    return haRtn_SENDFAIL;
  }
  ULOG(L_MIN, LIBHA, SRC, " mSend : %s OK", haMsg2Str(&msg));
  ULOG(L_DEB0, LIBHA, SRC, "mSend : HA message. IpcID[%s], %s", ipcID2Str(mMyIpcID),
       genUtilGetHexDump(&mTPKT, HA_PKT_LEN, uTrue));
  return haRtn_SUCCESS;
}

Boolean HaEntity::mIsConnected() {
  // Asks the engine for the connection's live state rather than trusting mClient.
  if (mClient == nullptr) return uFalse;
  BkCTCPConnInfo info;
  if (bkCTCPConnGetInfo(mClient, &info) != bkRtn_SUCCESS) return uFalse;
  return info.mState == bkCTCPStateCONNECTED ? uTrue : uFalse;
}

// ---------------------------------------------------------------------------
// Handlers.

Boolean HaEntity::mRegEvent(HaEventType type, HaEventHandle handler, void* userPtr) {
  if (mMsgArray == nullptr) return uFalse;
  // The scan stops at whichever is smaller, mMaxEleId or mMaxEleNum, so it never indexes past the
  // allocated slots.
  const xui32 end = mMsgArray->mMaxEleId < mMsgArray->mMaxEleNum ? mMsgArray->mMaxEleId : mMsgArray->mMaxEleNum;
  for (xui32 i = 0; i < end; ++i) {
    HaMsgArrayEle* slot = mMsgArray->mArray[i];
    // A type already present keeps its slot and its first user pointer; only the handler is
    // replaced, so each type has one row.
    if (slot->mIsUsed == uTrue && slot->mObj.mType == type) {
      slot->mObj.mHandleFn = handler;
      ULOG(L_DEB0, LIBHA, SRC, "mRegEvent : event[%s] update handle[%p]", haEventType2Str(type),
           reinterpret_cast<void*>(handler));
      return uTrue;
    }
  }
  HaMsgHandler row = {type, userPtr, handler};
  // mSet places the new row; a failure is logged with the table's error text.
  if (mMsgArray->mSet(&row, nullptr, nullptr) == nullptr) {
    ULOG(L_MIN, LIBHA, SRC, "mRegEvent : event[%s] registration fail. err(%s)", haEventType2Str(type),
         errorData.string);
    return uFalse;
  }
  ULOG(L_DEB0, LIBHA, SRC, "mRegEvent : event[%s] registartion handle[%p]", haEventType2Str(type),
       reinterpret_cast<void*>(handler));
  return uTrue;
}

void HaEntity::mCallback(HaEvent* event) {
  if (event == nullptr || mMsgArray == nullptr) return;
  const xui32 end = mMsgArray->mMaxEleId < mMsgArray->mMaxEleNum ? mMsgArray->mMaxEleId : mMsgArray->mMaxEleNum;
  for (xui32 i = 0; i < end; ++i) {
    HaMsgArrayEle* slot = mMsgArray->mArray[i];
    if (slot->mIsUsed != uTrue || slot->mObj.mType != event->mType) continue;
    // The registration's user pointer is written into the event before the handler sees it.
    event->mUserPtr = slot->mObj.mUserPtr;
    ULOG(L_CRIT, APP, SRC, "<%s> : HA EVENT\n%s", "mCallback", haEvent2Str(event));
    // A row with a null handler stops the search, so the event is logged but reaches no handler.
    if (slot->mObj.mHandleFn != nullptr) slot->mObj.mHandleFn(event);
    return;
  }
  // Reached only when no used row has the event's type.
  ULOG(L_DEB3, LIBHA, SRC, "Event[%s] is not registered", haEventType2Str(event->mType));
}
