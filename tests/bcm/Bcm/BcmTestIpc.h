// An IPC entity of this process for framework tests: host 1, block 7,
// instance 0, with only a loop-back link, made the process's entity while it
// lives. Every message sent to the own address comes back through the
// world and, without a row of its own, lands at the unknown-message monitor,
// which records it.
#ifndef BCMTESTIPC_H
#define BCMTESTIPC_H

#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "BkLoopConn.h"
#include "Ipc.h"

class BcmTestIpc {
 public:
  explicit BcmTestIpc(BkWorld* world) : mConns(8, 8), mRdm(1, 1), mApp(4, 4), mRows(8, 8) {
    sHeads().clear();
    sBodies().clear();
    e.mWorld = world;
    e.mChoice = IpcEntityChoice_App;
    e.mMyBState = IpcBlkState_INIT;
    e.mMyPhID.mHostID = 1;
    e.mMyPhID.mBlkID = 7;
    e.mMyPhID.mInstID = 0;
    e.mBlkIdIPCRDM = 2;
    e.mBlkIdIPCSM = 1;
    e.mRdmConnMaxNum = 1;
    e.mLoopConnQLen = 655360;
    e.mConnArray = &mConns;
    e.mRdmConnArray = &mRdm;
    e.mAppConnArray = &mApp;
    e.mMsgHandlerArray = &mRows;
    e.mEventHandlerFn = sEvent;
    e.mUnknownMsgHandleFn = sKeep;
    IpcMsgHandler none[] = {{nullptr, 0, nullptr, nullptr}};
    e.mRegisterMsgHandler(none);
    IpcConn tmpl;
    xui32 idx = 0;
    IpcConn* loop = mConns.mSet(&tmpl, nullptr, &idx);
    loop->mConnInit(&e, e.mMyPhID, IpcConnChoice_Loop, IpcConnClass_DontCare, IpcConnWith_App, uFalse, idx, 0);
    e.mLoopConn = loop;
    bkt::runFor(e.mWorld, 10);
    g_IpcEntity = &e;
  }
  ~BcmTestIpc() {
    if (e.mLoopConn != nullptr && e.mLoopConn->uc.mLoop != nullptr) bkLoopConnTerm(e.mLoopConn->uc.mLoop);
    bkt::runFor(e.mWorld, 10);
    if (g_IpcEntity == &e) g_IpcEntity = nullptr;
  }
  BcmTestIpc(const BcmTestIpc&) = delete;
  BcmTestIpc& operator=(const BcmTestIpc&) = delete;

  // The own physical address (relay 15).
  IpcAddrID mSelf() const {
    IpcAddrID a;
    a.value = ipcPhAddr(1, 7, 0, 15).value;
    return a;
  }
  // Lets the loop-back link deliver what is queued.
  void mDeliver() { bkt::runFor(e.mWorld, 20); }

  // What came back, in order.
  static std::vector<IpcMsgHead>& sHeads() {
    static std::vector<IpcMsgHead> v;
    return v;
  }
  static std::vector<std::string>& sBodies() {
    static std::vector<std::string> v;
    return v;
  }

  IpcEntity e;

 private:
  static void sKeep(IpcEntity*, IpcConn*, IpcMsg* m, void*) {
    sHeads().push_back(m->mHead);
    sBodies().emplace_back(reinterpret_cast<char*>(m->mBody), m->mHead.mBodyLen);
  }
  static void sEvent(IpcEntity*, IpcConn*, IpcConnState) {}

  IpcConnArray mConns;
  IpcConnPtrArray mRdm;
  IpcConnPtrArray mApp;
  IpcMsgHandlerArray mRows;
};

#endif  // BCMTESTIPC_H
