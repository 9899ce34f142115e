/*
 * Builds an IPC application entity with no segment or sockets. The constructor sets up bkTTm on
 * the fuzz world, registers the caller's rows and adds two client connection records: a relay
 * channel to block 2, stored at index 0 of the relay pointer array, and a manager link to block 1
 * marked connected. mRead copies each frame into a block of exactly its length and passes it to
 * the relay's read path. The log helpers name per-process files once and remove them after each
 * input.
 */
#include "FuzzIpcEntity.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "BkTTm.h"
#include "FuzzWorld.h"
#include "ULog.h"

FuzzIpcEntity::FuzzIpcEntity(xBlockID blk, IpcMsgHandler* rows) {
  BkWorld* w = fuzzWorld();
  bkTTmInit(w, TTM_100Msec);
  e.mWorld = w;
  e.mChoice = IpcEntityChoice_App;
  e.mMyBState = IpcBlkState_INIT;
  e.mMyPhID.mHostID = 1;
  e.mMyPhID.mBlkID = blk;
  e.mMyPhID.mInstID = 0;
  e.mBlkIdIPCRDM = 2;
  e.mBlkIdIPCSM = 1;
  e.mRdmConnMaxNum = 1;
  e.mConnArray = &mConns;
  e.mRdmConnArray = &mRdm;
  e.mAppConnArray = &mApp;
  e.mMsgHandlerArray = &mRows;
  // A lone null-named row ends the list, so null rows register none.
  IpcMsgHandler none[] = {{nullptr, 0, nullptr, nullptr}};
  e.mRegisterMsgHandler(rows != nullptr ? rows : none);
  IpcConn tmpl;
  xui32 idx = 0;
  mRelay = mConns.mSet(&tmpl, nullptr, &idx);
  IpcPhysicalID ph = e.mMyPhID;
  ph.mBlkID = 2;
  ph.mInstID = 0;
  mRelay->mConnInit(&e, ph, IpcConnChoice_TCP, IpcConnClass_Client, IpcConnWith_IPCRDM, uTrue, idx, 0);
  mRdm.mISet(&mRelay, 0, nullptr, uTrue);
  mRelay->mArrayID = 0;
  IpcConn* sm = mConns.mSet(&tmpl, nullptr, &idx);
  IpcPhysicalID smId = e.mMyPhID;
  smId.mBlkID = 1;
  sm->mConnInit(&e, smId, IpcConnChoice_TCP, IpcConnClass_Client, IpcConnWith_IPCSM, uTrue, idx, 0);
  sm->mPrimitive.mState = IpcConnState_CONNECTED;
  e.mSmConn = sm;
}

void FuzzIpcEntity::mRead(const uint8_t* p, xui32 len) {
  std::unique_ptr<char[]> frame(new char[len]);
  memcpy(frame.get(), p, len);
  // Reset before every frame, so each read starts on a connected relay.
  mRelay->mEntity = &e;
  mRelay->mPrimitive.mState = IpcConnState_CONNECTED;
  (void)mRelay->mHandleRead(frame.get(), len);
}

void fuzzIpcLogFiles() {
  static bool sNamed = false;
  if (sNamed) return;
  snprintf(g_destFile, sizeof(g_destFile), "/tmp/torq_fuzz_ipc_%d.log", static_cast<int>(getpid()));
  snprintf(m_msgFile, sizeof(m_msgFile), "/tmp/torq_fuzz_ipc_%d.msg", static_cast<int>(getpid()));
  sNamed = true;
}

void fuzzIpcLogDone() {
  for (int* fd : {&m_destFd, &m_msgFd}) {
    // Resetting to -1 stops a later call from closing them again.
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  for (const char* f : {g_destFile, m_msgFile}) {
    // Eight spare bytes leave room for the ".old" suffix.
    char old[sizeof(g_destFile) + 8];
    snprintf(old, sizeof(old), "%s.old", f);
    unlink(f);
    unlink(old);
  }
}
