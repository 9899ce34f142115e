// Helpers of the monitor client's tests: the test world's 100 ms wheel
// driven tick by tick, DB_rsDbmOp bodies laid out by byte offset (not
// through the client's record), and an application entity shell whose
// handler table dbmOpen can fill.
#ifndef DBMTESTUTIL_H
#define DBMTESTUTIL_H

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BkTTm.h"
#include "BkTestWorld.h"
#include "BkWorld.h"
#include "Dbm.h"
#include "Ipc.h"

namespace dbmtest {

// The wheel whose timers the client uses; its own sensor is off, so only
// tick() moves time.
class Wheel {
 public:
  Wheel() {
    mWorld = bkTestMainWorld();
    bkTTmInit(mWorld, TTM_100Msec);
    BkMTmEntity* set = nullptr;
    bkWorldGetMTmEntity(mWorld, &set);
    mEnt = set != nullptr ? set->mTTmEnt100Msec : nullptr;
    if (mEnt != nullptr) bkSensorTimerDisable(mEnt->mSensorTimer);
  }
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) mEnt->mUnitTickHandle();
  }
  BkWorld* mWorld = nullptr;
  BkTTmEntity* mEnt = nullptr;
};

// A DB_rsDbmOp of bodyLen bytes: event type at 0, the word at 16 (for a
// status event the host index, 16 bits), new state at 20, old state at 24;
// padding and the pointer field filled with 0xAB to show they are not read.
inline std::unique_ptr<IpcMsg> rsDbmOp(xui32 type, xui32 at16, xui32 cur, xui32 old, xui32 bodyLen = 32,
                                       xui32 msgId = DB_rsDbmOp) {
  auto m = std::make_unique<IpcMsg>();
  memset(&m->mHead, 0, sizeof(m->mHead));
  memset(m->mBody, 0xAB, 32);
  m->mHead.mMsgID = msgId;
  m->mHead.mBodyLen = static_cast<xui16>(bodyLen);
  memcpy(m->mBody + 0, &type, 4);
  if (type == dbmEventType_DB_STATUS_CHANGED) {
    xui16 idx = static_cast<xui16>(at16);
    memcpy(m->mBody + 16, &idx, 2);
  } else {
    memcpy(m->mBody + 16, &at16, 4);
  }
  memcpy(m->mBody + 20, &cur, 4);
  memcpy(m->mBody + 24, &old, 4);
  return m;
}

// An application entity of host 1, block 7 (TORQ) instance 0 with a handler
// table and nothing else: enough for the client's IPC set-up short of
// sending.
class Shell {
 public:
  Shell() : mRows(16, 16) {
    e.mChoice = IpcEntityChoice_App;
    e.mMyPhID = ipcPhAddr(1, 7, 0);
    e.mMsgHandlerArray = &mRows;
  }
  // The row of a message id, or NULL.
  IpcMsgHandler* row(xui32 id) {
    IpcMsgHandler* r = nullptr;
    return e.mFindMsgHandleFnFromHandleArray(id, &r) == uTrue ? r : nullptr;
  }
  IpcEntity e;
  IpcMsgHandlerArray mRows;
};

// Where the events the registered handler got went.
struct Seen {
  std::vector<DbmEvent> events;
  std::vector<std::string> who;
};

}  // namespace dbmtest

#endif  // DBMTESTUTIL_H
