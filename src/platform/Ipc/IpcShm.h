// A process's view of the IPC segment (IpcShm).
//
// The IPC system manager creates the segment under the key named
// "IPC_SHMKEY" in the configuration store (61441 when absent), formats it
// and keeps its records current; relays and applications attach it and read
// it in place, without a lock. Layout (offsets from the segment start; the
// records and containers are in IpcShmRec.h):
//
//   offset   size     container
//   0        42672    IpcHostInfoShmArray  253 slots of 160 bytes (slot = host id)
//   42672    273768   IpcRdmInfoShmArray   15 slots of 18232 bytes (slot = channel)
//   316440   49800    IpcLBlkInfoShmHash   key 2, 67 buckets x 4, entries of 168
//   366240   7837632  IpcGBlkInfoShmHash   key 4, 16193 buckets x 4, entries of 104
//            8203872  total
//
// Both hashes use the light key hash; every container's lock is the mutex in
// its head. Only a view built for an entity of kind IpcEntityChoice_IPCSM
// creates and formats the segment: host records NULL but its own host's
// INIT, no slot in use, empty hashes. Every other view attaches, creating a
// zero-filled segment of the full size when none exists, and is valid as
// soon as the attach succeeds; its lookups fail until the manager has
// formatted the segment, and then succeed through the same mapping. An
// existing segment smaller than the total fails the attach.
//
// Nothing read from the segment is trusted: the lookups below check that a
// container's head is formatted and agrees with its part before they follow
// an offset. The view is used by one thread of its process.
#ifndef IPCSHM_H
#define IPCSHM_H

#include <sys/types.h>

#include "IpcShmRec.h"
#include "UType.h"

class IpcEntity;

constexpr xui32 IPC_DEFAULT_SHMKEY = 61441;  // 0xF001
constexpr xui32 IPC_SHM_LBLK_BUCKETS = IPC_SHM_MAX_LBLK / 4 + 1;  // 65 wanted, 67 made
constexpr xui32 IPC_SHM_GBLK_BUCKETS = IPC_SHM_MAX_GBLK / 4 + 1;  // 16193, a prime
constexpr xui32 IPC_SHM_PER_BUCKET = 4;

class IpcShm {
 public:
  IpcEntity* mEntity;  // null for the attach-only form
  char* mShm;          // the attached segment
  IpcHostInfoShmArray* mShmHostInfoArray;
  IpcRdmInfoShmArray* mShmRdmInfoArray;
  IpcLBlkInfoShmHash* mShmLBlkInfoHash;
  IpcGBlkInfoShmHash* mShmGBlkInfoHash;
  xui32 mKey;
  xi32 mShmID;  // or the failure code of the last segment call
  xui32 mMaxENumOfHostInfoArray;
  xui32 mMaxENumOfRdmInfoArray;
  xui32 mMaxENumOfLBlkInfoHash;
  xui32 mMaxENumOfGBlkInfoHash;
  xui64 mTotalShmSize;
  xui64 mSizeShmHostInfo;
  xui64 mSizeShmRdmInfo;
  xui64 mSizeShmLBlkInfo;
  xui64 mSizeShmGBlkInfo;
  Boolean mAllOpenOK;  // attached
  Boolean mIsValid;    // attached and located (and formatted, for the creator)

  // The view of an entity; its kind decides whether the segment is created
  // and formatted, its mMyPhID gives the own host. Usable only when
  // mIsValid is uTrue afterwards (failures are logged).
  explicit IpcShm(IpcEntity* entity);
  // The attach-only form: never creates, never formats.
  IpcShm();
  // Detaches when attached; the segment stays.
  ~IpcShm();
  IpcShm(const IpcShm&) = delete;
  IpcShm& operator=(const IpcShm&) = delete;

  // The construction steps, each uTrue on success.
  Boolean mReadShmKeys();     // key from "IPC_SHMKEY", else 61441 (two MIN lines)
  Boolean mGetShmMaxENums();  // 253, 15, 256, 64768
  Boolean mGetShmSizes();     // part sizes and their sum
  Boolean mCreateShms();      // creator only; an existing segment is no failure
  Boolean mOpenShms();        // attach (uTrue at once when attached)
  Boolean mInitShms();        // locate the parts; the creator formats them
  // Removes the segment by its id (the segment lives until the last
  // detach); uTrue on success.
  Boolean mDeleteShms();

  // Lookups without a lock. The record in place, or null with the reason
  // in errorData ("out of boundary (%d)/(%d)" for an unformatted part, a
  // slot outside the array or not in use). Records are read while their
  // owner writes them: read state words with ipcShmLoad.
  IpcHostInfo* mFindHost(xui32 hostID);
  IpcRdmInfo* mFindRdm(xui32 ch);
  IpcLBlkInfo* mLookupLBlk(xBlockID blk, xInstID inst);
  IpcGBlkInfo* mLookupGBlk(IpcPhysicalID ph);
  // Slots a scan of the host (relay) array visits: its high-water mark
  // bounded by its capacity; 0 when the head is not usable.
  xui32 mHostScanEnd();
  xui32 mRdmScanEnd();

 private:
  void mConstruct(IpcEntity* entity);
  Boolean mInitHostInfoArray();
  Boolean mInitRdmInfoArray();
  Boolean mInitLBlkInfoHash();
  Boolean mInitGBlkInfoHash();
};

// The shared-memory key of that name from the configuration store; 0 (with a
// MIN line) for a null name or a failed lookup: the caller uses its default.
xui32 ipcUtilReadShmKey(const char* keyName);

#endif  // IPCSHM_H
