// BlkEntity: what a process built on the block skeleton knows about itself
// once its event world and its IPC entity are up. Libraries that set
// themselves up for such a process (the call-trace agent's trcInit, the
// database client's block form of its open) take the record instead of a
// list of loose arguments and only read it.
//
// Who fills it: the process's own start-up, once, after ipcInit succeeded
// (the block name and instance from its command line, the ids from the
// configuration store), and sets mIsValid last. The record owns nothing:
// the world, the IPC entity and the name text belong to the process and
// must outlive every library that was handed the record. A plain record of
// the process's one thread; it never travels and is never shared.
#ifndef BLKENTITY_H
#define BLKENTITY_H

#include "IpcMsg.h"
#include "ScfgId.h"
#include "UType.h"

class BkWorld;
class IpcEntity;

struct BlkEntity {
  Boolean mIsValid;         // uTrue once every field below is filled; readers refuse a record without it
  BkWorld* mBkWorld;        // the process's event world
  IpcEntity* mIpcEntity;    // the process's IPC entity (what ipcInit gave)
  const char* mBlkName;     // the block's name as the configuration store knows it, e.g. "TORQ"
  xInstID mInstId;          // this process's instance of the block
  xBlockID mBlkId;          // the block's id in the configuration store
  xHostID mHostId;          // the id of the host the process runs on
  IpcPhysicalID mMyIpcId;   // this process's own physical IPC address (relay 15, choice physical)
};

#endif  // BLKENTITY_H
