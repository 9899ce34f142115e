// Records of the IPC segment and the four containers that hold them.
//
// The IPC system manager keeps one record per host (IpcHostInfo, array slot =
// host id), one per relay channel of its own host (IpcRdmInfo, slot =
// channel), one per block instance of its host (IpcLBlkInfo, flat hash keyed
// by IpcLBlkInfoKey {block, inst}) and one per block instance anywhere in the
// network (IpcGBlkInfo, flat hash keyed by the 4 bytes of the instance's
// physical address word with relay 15 and choice physical, least significant
// byte first). Every process attaches the segment and reads these records in
// place without a lock (IpcShm.h gives the layout of the segment).
//
// The layouts below are shared with processes built elsewhere: sizes and
// offsets are fixed by static_assert. State words are written by other
// processes while this one reads them: read them with ipcShmLoad, never as
// plain fields, and never trust their value to lie inside the enumeration.
#ifndef IPCSHMREC_H
#define IPCSHMREC_H

#include <cstddef>

#include "GenShmArray.h"
#include "GenShmFlatHash.h"
#include "IpcMsg.h"
#include "UType.h"

constexpr xui32 IPC_SHM_MAX_HOST = 253;       // host ids 0..252 (253 is "this host")
constexpr xui32 IPC_SHM_MAX_RDM = 15;         // relay channels 0..14
constexpr xui32 IPC_SHM_MAX_LBLK = 256;       // block instances of one host
constexpr xui32 IPC_SHM_MAX_GBLK = 64768;     // 253 x 256
constexpr xui32 IPC_SHM_HOST_NAME_LEN = 17;   // host name with its NUL
constexpr xui32 IPC_SHM_HOST_ADDR_LEN = 65;   // host address text with its NUL

// Counters of one connection, all unsigned 32-bit (64 bytes).
struct IpcConnStat {
  xui32 mTxByte;
  xui32 mTxPkt;
  xui32 mTxQCurByte;
  xui32 mTxQMaxByte;
  xui32 mTxQCurPkt;
  xui32 mTxQMaxPkt;
  xui32 mRxByte;
  xui32 mRxPkt;
  xui32 mSendFailNum;
  xui32 mSumTxByte;
  xui32 mSumTxPkt;
  xui32 mSumTxQMaxByte;
  xui32 mSumTxQMaxPkt;
  xui32 mSumRxByte;
  xui32 mSumRxPkt;
  xui32 mSumSendFailNum;
};
static_assert(sizeof(IpcConnStat) == 64 && offsetof(IpcConnStat, mRxByte) == 24 &&
                  offsetof(IpcConnStat, mSendFailNum) == 32 && offsetof(IpcConnStat, mSumTxByte) == 36 &&
                  offsetof(IpcConnStat, mSumSendFailNum) == 60,
              "IpcConnStat layout");

// One host (152 bytes).
struct IpcHostInfo {
  xHostID mHostID;                         // equal to the slot
  xui8 mMaxRdmNum;                         // meaningful entries of mRdmPort (clamp to 15 when reading)
  char mHostName[IPC_SHM_HOST_NAME_LEN];   // NUL-terminated, never trusted to be
  char mHostIPAddr[IPC_SHM_HOST_ADDR_LEN];
  IpcHostState mState;
  xui16 mSmPort;                           // the host's IPC system manager
  xui16 mRdmPort[IPC_SHM_MAX_RDM];         // one per relay channel
  xui32 mTxByte;
  xui32 mTxPkt;
  xui32 mRxByte;
  xui32 mRxPkt;
  xui32 mSumTxByte;
  xui32 mSumTxPkt;
  xui32 mSumRxByte;
  xui32 mSumRxPkt;
};
static_assert(sizeof(IpcHostInfo) == 152, "IpcHostInfo size");
static_assert(offsetof(IpcHostInfo, mMaxRdmNum) == 1 && offsetof(IpcHostInfo, mHostName) == 2 &&
                  offsetof(IpcHostInfo, mHostIPAddr) == 19 && offsetof(IpcHostInfo, mState) == 84 &&
                  offsetof(IpcHostInfo, mSmPort) == 88 && offsetof(IpcHostInfo, mRdmPort) == 90 &&
                  offsetof(IpcHostInfo, mTxByte) == 120 && offsetof(IpcHostInfo, mTxPkt) == 124 &&
                  offsetof(IpcHostInfo, mRxByte) == 128 && offsetof(IpcHostInfo, mRxPkt) == 132 &&
                  offsetof(IpcHostInfo, mSumTxByte) == 136 && offsetof(IpcHostInfo, mSumTxPkt) == 140 &&
                  offsetof(IpcHostInfo, mSumRxByte) == 144 && offsetof(IpcHostInfo, mSumRxPkt) == 148,
              "IpcHostInfo layout");

// One relay channel of this host (18224 bytes); the per-peer tables are
// indexed by peer host id.
struct IpcRdmInfo {
  xHostID mHostID;
  xui8 mChID;  // equal to the slot
  xui16 mPad;
  IpcBlkState mState;
  IpcConnState mPeerHostRdmConnState[IPC_SHM_MAX_HOST];
  IpcBlkState mPeerHostRdmBlkState[IPC_SHM_MAX_HOST];
  IpcConnStat mStat[IPC_SHM_MAX_HOST];
};
static_assert(sizeof(IpcRdmInfo) == 18224, "IpcRdmInfo size");
static_assert(offsetof(IpcRdmInfo, mChID) == 1 && offsetof(IpcRdmInfo, mState) == 4 &&
                  offsetof(IpcRdmInfo, mPeerHostRdmConnState) == 8 &&
                  offsetof(IpcRdmInfo, mPeerHostRdmBlkState) == 1020 && offsetof(IpcRdmInfo, mStat) == 2032,
              "IpcRdmInfo layout");

// One block instance of this host (136 bytes).
struct IpcLBlkInfo {
  IpcPhysicalID mPhID;
  xui16 mPort;
  xui16 mPad;
  IpcBlkState mState;
  IpcConnState mRdmChState[IPC_SHM_MAX_RDM];  // the instance's link to each relay channel
  IpcConnStat mStat;
};
static_assert(sizeof(IpcLBlkInfo) == 136, "IpcLBlkInfo size");
static_assert(offsetof(IpcLBlkInfo, mPort) == 4 && offsetof(IpcLBlkInfo, mState) == 8 &&
                  offsetof(IpcLBlkInfo, mRdmChState) == 12 && offsetof(IpcLBlkInfo, mStat) == 72,
              "IpcLBlkInfo layout");

// One block instance anywhere in the network (72 bytes).
struct IpcGBlkInfo {
  IpcPhysicalID mPhID;
  xui16 mPort;
  xui16 mPad;
  IpcBlkState mState;
  IpcConnState mRdmChState[IPC_SHM_MAX_RDM];
};
static_assert(sizeof(IpcGBlkInfo) == 72, "IpcGBlkInfo size");
static_assert(offsetof(IpcGBlkInfo, mPort) == 4 && offsetof(IpcGBlkInfo, mState) == 8 &&
                  offsetof(IpcGBlkInfo, mRdmChState) == 12,
              "IpcGBlkInfo layout");

// Key of the local block hash.
struct IpcLBlkInfoKey {
  xBlockID mBlkID;
  xInstID mInstID;
};
static_assert(sizeof(IpcLBlkInfoKey) == 2, "local block key");

constexpr xui32 IPC_LBLK_KEY_LEN = 2;
constexpr xui32 IPC_GBLK_KEY_LEN = 4;

// The global key of an instance: its address word with relay 15 and choice
// physical (what every lookup and every writer uses).
inline xui32 ipcShmGBlkKey(IpcPhysicalID ph) { return (ph.value & 0x00FFFFFFu) | 0x0F000000u; }
inline IpcLBlkInfoKey ipcShmLBlkKey(xBlockID blk, xInstID inst) { return IpcLBlkInfoKey{blk, inst}; }

// Atomic read of a state word another process writes (as an int: the value
// may lie outside the enumeration).
template <typename E>
inline int ipcShmLoad(const E* word) {
  static_assert(sizeof(E) == 4, "state words are 4 bytes");
  return __atomic_load_n(reinterpret_cast<const int*>(word), __ATOMIC_ACQUIRE);
}
template <typename E>
inline void ipcShmStore(E* word, int value) {
  static_assert(sizeof(E) == 4, "state words are 4 bytes");
  __atomic_store_n(reinterpret_cast<int*>(word), value, __ATOMIC_RELEASE);
}

// The containers of the segment.
GEN_SHM_ARRAY_DECLARE(IpcHostInfoShmArray, IpcHostInfo);
GEN_SHM_ARRAY_DECLARE(IpcRdmInfoShmArray, IpcRdmInfo);
GEN_SHM_FLAT_HASH_DECLARE(IpcLBlkInfoShmHash, IpcLBlkInfo);
GEN_SHM_FLAT_HASH_DECLARE(IpcGBlkInfoShmHash, IpcGBlkInfo);

static_assert(sizeof(IpcHostInfoShmArrayEle) == 160 && IpcHostInfoShmArray::sEleStride == 160, "host slot");
static_assert(sizeof(IpcRdmInfoShmArrayEle) == 18232 && IpcRdmInfoShmArray::sEleStride == 18232, "relay slot");
static_assert(sizeof(IpcLBlkInfoShmHashEntry) == 168, "local block entry");
static_assert(sizeof(IpcGBlkInfoShmHashEntry) == 104, "global block entry");
static_assert(IpcHostInfoShmArray::mGetRequiredSize(IPC_SHM_MAX_HOST) == 42672, "host part");
static_assert(IpcRdmInfoShmArray::mGetRequiredSize(IPC_SHM_MAX_RDM) == 273768, "relay part");

#endif  // IPCSHMREC_H
