// The HA client of the process, HaEntity: the process's side of the HA
// manager arrangement. It holds
//   - the view of the HA segment (HaShm, always as a reader), through which
//     the ha interface functions (Ha.h) answer every topology and status
//     question;
//   - the process's own IPC identity from the HA topology;
//   - a TPKT-framed TCP link to the HA manager ("localhost6" or "localhost",
//     port "HA_PORT"), over which it registers (REGISTER), receives events
//     (NOTIFY) and sends switch-over and mode requests;
//   - the table of handlers registered per event type, to which it hands
//     every received event and the SERVICE events it raises itself when the
//     link comes up (after its REGISTER went out) or goes down.
// The link is started by the first registration (haRegEvent); from then on
// it reconnects by itself. One client per process, g_HaEntity, made and
// destroyed by haOpen/haClose. Everything runs on the world's thread; the
// client's lines go under LIBHA, the "HA EVENT" line under APP.
#ifndef HAENTITY_H
#define HAENTITY_H

#include "BkCTCP.h"
#include "BkWorld.h"
#include "GenArray.h"
#include "HaShm.h"
#include "HaType.h"
#include "ScfgId.h"
#include "UType.h"

// One row of the handler table.
struct HaMsgHandler {
  HaEventType mType;
  void* mUserPtr;  // the user pointer of the type's first registration
  HaEventHandle mHandleFn;
};
typedef GenArray<HaMsgHandler> HaMsgArray;
typedef GenArrayEle<HaMsgHandler> HaMsgArrayEle;

constexpr xui32 HA_MSG_ARRAY_INIT = 7;  // slots at first
constexpr xui32 HA_MSG_ARRAY_GROW = 1;  // slots added when all are used
constexpr xui32 HA_CTCP_CONN_NUM = 2;   // connection slots of the link's engine

// Grow notifier of the handler table: "HaMsgArrayGrow : (%u) = > (%u)".
void haMsgArrayGrowFn(void* container, int oldSize);

class HaEntity {
 public:
  IpcID mMyIpcID = {0};                 // sent in REGISTER
  Boolean mMonitor = uFalse;            // a MONITOR handler was registered; sent in REGISTER
  Boolean mIsValid = uFalse;            // construction completed
  HaShm* mShmManager = nullptr;         // the segment view (reader)
  BkWorld* mWorld = nullptr;            // null for a client built without one
  BkCTCPEntity* mCTCPEntity = nullptr;  // null until the link is started
  BkCTCPConn* mClient = nullptr;        // the connection to the manager, null when none
  BkCTCPParamsTPKT mTPKT{};             // send buffer: TPKT head and the 720-byte message
  HaMsgArray* mMsgArray = nullptr;      // the handler table

  // The full client: opens the HA topology (Open), attaches the segment,
  // finds its own identity (blkName, instID) and makes the handler table.
  // The link does not start here. mIsValid tells the outcome; the first
  // failing step is logged at MIN.
  HaEntity(BkWorld* world, const char* blkName, xui8 instID);
  // A client for segment queries only: no topology Open, no world, no
  // identity (mMyIpcID 0), no link until one is bound.
  HaEntity();
  // Closes the link, destroys its engine, detaches the segment view and
  // frees the handler table.
  ~HaEntity();
  HaEntity(const HaEntity&) = delete;
  HaEntity& operator=(const HaEntity&) = delete;

  // Creates the link's TPKT engine on mWorld (2 connection slots).
  Boolean mInitCTCP();
  // Requests the connection to the manager (haUtilGetConnInfo); the outcome
  // arrives as a link event. uFalse when the request is refused or neither
  // loopback name resolves.
  Boolean mInitClient();
  // Sends REGISTER {mMyIpcID, mMonitor} on mClient.
  Boolean mSendInit();
  // Sends the message (720 bytes, unused bytes as given) on mClient:
  // haRtn_SUCCESS, haRtn_NOTCONN without a connection, haRtn_SENDFAIL when
  // the engine refuses it (also while the connection is still connecting).
  HaRtn mSend(const HaMsg& msg);
  // Registers the handler for the type: a type registered before keeps its
  // one slot and its first user pointer and takes the new handler.
  Boolean mRegEvent(HaEventType type, HaEventHandle handler, void* userPtr);
  // Hands the event to the first handler registered for its type, with
  // mUserPtr set to that registration's user pointer; logs and drops it
  // when none is.
  void mCallback(HaEvent* event);
  // uTrue when the link's connection is CONNECTED.
  Boolean mIsConnected();

 private:
  // Construction steps shared by both forms: the segment view (reader) and
  // the handler table; each logs its failure.
  Boolean mAttachShm();
  Boolean mMakeTable();
};

// The process's client, null when none is open.
extern HaEntity* g_HaEntity;

#endif  // HAENTITY_H
