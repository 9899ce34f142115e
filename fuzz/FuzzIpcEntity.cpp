#include "FuzzIpcEntity.h"

#include <cstring>
#include <memory>

#include "BkTTm.h"
#include "FuzzWorld.h"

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
  mRelay->mEntity = &e;
  mRelay->mPrimitive.mState = IpcConnState_CONNECTED;
  (void)mRelay->mHandleRead(frame.get(), len);
}
