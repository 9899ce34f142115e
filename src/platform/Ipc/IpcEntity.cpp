// The zeroed records of the entity and of a connection. Building a working
// entity (configuration, segment, servers, connections) is the entity's
// start-up; these are the states it starts from.
#include "IpcEntity.h"

#include <cstring>

IpcConn::IpcConn() {
  memset(static_cast<void*>(this), 0, sizeof(*this));
  mPhID.mRdmID = IPC_ADDR_RDM_NOT_SPEC;
}

Boolean IpcConn::mIsConnected() const {
  return mPrimitive.mState == IpcConnState_CONNECTED ? uTrue : uFalse;
}

IpcEntity::IpcEntity() {
  memset(static_cast<void*>(this), 0, sizeof(*this));
  mMyPhID.mRdmID = IPC_ADDR_RDM_NOT_SPEC;
}
