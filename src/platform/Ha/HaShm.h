// The HA segment and the per-process view of it, HaShm.
//
// The HA segment is the node-wide picture of the HA topology and state:
// every virtual cluster, every virtual server with its current HaStatus,
// every VIP, the node's HA mode and the multicast interface index. The HA
// manager creates it, formats it, loads it from its topology and keeps the
// statuses, the mode and the index current; every other process attaches it
// and reads it in place. HaShm serves both roles: with the create flag it
// creates and formats the segment and mInitLoading fills it; without, it
// attaches and only reads. The HA client of this process (HaEntity.h)
// always attaches.
//
// Layout (integers little-endian, offsets from the segment start):
//   0    4   node HA mode (HaMode), 0 until the owner writes one
//   8    4   multicast interface index
//   16   S_vc   HaShmVClustArray  of HaVClust  (slot 168 bytes)
//   ..   S_vs   HaShmVServerArray of HaVServer (slot 344 bytes)
//   ..   S_vip  HaShmVIPArray     of HaVIP     (slot 192 bytes)
// Each region is a GenShmArray region of 168 + 8N + N x slot bytes for the
// capacities N of the process's HA topology (GetMaxCapa). With 512, 1024
// and 1024 the regions start at 16, 90296 and 450912 and the segment has
// 655880 bytes. Every attacher must use the creator's capacities. A record
// sits in the slot equal to its id; cluster and server ids are 8 bits, so
// only slots 0 to 255 of those arrays can hold records.
//
// Readers take no lock. Nothing read from the segment is trusted: each
// lookup first checks that the array head is formatted and lies within its
// region (an unformatted or corrupt head answers "not found"), counts read
// from records are bounded by their arrays, texts by their fields, and the
// status, mode and index words are read with atomic loads. An attacher that
// comes before the creator creates the segment zero-filled and sees the
// records once the creator has formatted and loaded it.
//
// One thread uses a view. Results that point into the scratch arrays
// mVClust and mVServer stay valid until the next call that fills the same
// array. Log lines go under LIBHA; operations trace entry and exit at DEB1.
#ifndef HASHM_H
#define HASHM_H

#include <sys/types.h>

#include "GenShmArray.h"
#include "HaRec.h"
#include "ScfgId.h"
#include "UType.h"

GEN_SHM_ARRAY_DECLARE(HaShmVClustArray, HaVClust);
GEN_SHM_ARRAY_DECLARE(HaShmVServerArray, HaVServer);
GEN_SHM_ARRAY_DECLARE(HaShmVIPArray, HaVIP);

static_assert(sizeof(HaShmVClustArrayEle) == 168 && HaShmVClustArray::sEleStride == 168, "vcluster slot");
static_assert(sizeof(HaShmVServerArrayEle) == 344 && HaShmVServerArray::sEleStride == 344, "vserver slot");
static_assert(sizeof(HaShmVIPArrayEle) == 192 && HaShmVIPArray::sEleStride == 192, "VIP slot");
static_assert(offsetof(HaShmVClustArrayEle, mObj) == 4 && offsetof(HaShmVClustArrayEle, mUserIdx) == 164,
              "vcluster slot layout");
static_assert(offsetof(HaShmVServerArrayEle, mObj) == 4 && offsetof(HaShmVServerArrayEle, mUserIdx) == 340,
              "vserver slot layout");
static_assert(offsetof(HaShmVIPArrayEle, mObj) == 4 && offsetof(HaShmVIPArrayEle, mUserIdx) == 188,
              "VIP slot layout");

constexpr key_t HA_DEFAULT_SHMKEY = 12289;     // 0x3001, when "HA_SHMKEY" is not configured
constexpr xui32 HA_SHM_SCRATCH_VCLUST = 512;   // room of HaShm::mVClust
constexpr xui32 HA_SHM_SCRATCH_VSERVER = 1024; // room of HaShm::mVServer
constexpr xui32 HA_SHM_MAX_ID8 = 256;          // slots a cluster or server id can name

class HaShm {
 public:
  size_t mShmSize;
  char* mShm;  // the attached segment, null when not attached
  xi32 mShmID;
  Boolean mIsCreated;
  xHostID mMyHostID;
  HaVClust mVClust[HA_SHM_SCRATCH_VCLUST];     // scratch for multi-cluster answers
  HaVServer mVServer[HA_SHM_SCRATCH_VSERVER];  // scratch for server scans
  xui32 mMaxVClustNum;
  xui32 mMaxVServerNum;
  xui32 mMaxVIPNum;
  xi64 mMcIfIdxOffset;
  xi64 mVClustArrayOffset;
  xi64 mVServerArrayOffset;
  xi64 mVIPArrayOffset;
  size_t mVClustArraySize;
  size_t mVServerArraySize;
  size_t mVIPArraySize;
  Boolean mIsValid;  // attached and bound
  HaMode* mMode;
  xui32* mMcIfIdx;
  HaShmVClustArray* mVClustArray;
  HaShmVServerArray* mVServerArray;
  HaShmVIPArray* mVIPArray;

  // Capacities from haUtilConfig(); with isCreate, creates the segment (an
  // existing one is reused) and formats it; then attaches. mIsValid tells
  // the outcome; failures are logged.
  HaShm(Boolean isCreate, key_t key);
  // An attaching view with the key of haUtilGetShmKey ("HA_SHMKEY", 12289).
  HaShm();
  // Detaches; a creating view also removes the segment.
  ~HaShm();
  HaShm(const HaShm&) = delete;
  HaShm& operator=(const HaShm&) = delete;

  // Creates the segment exclusively (logged either way); always uTrue.
  Boolean mCreate(key_t key);
  // Gets (creating zero-filled when absent) and attaches mShmSize bytes;
  // uFalse when the segment cannot be had with that size.
  Boolean mOpen(key_t key);
  // Computes offsets, region sizes and mShmSize from the capacities.
  Boolean mInitShmInfo();
  // Binds the pointers; a creating view formats the three regions.
  Boolean mInitShm();
  // Creating role: fills the segment from the HA topology. A cluster that
  // cannot be stored is logged and skipped (the pair's second host offers
  // it again); a server or VIP that cannot be stored ends the loading with
  // uFalse, keeping what was stored. A server whose cluster was not stored
  // is left out; a cluster keeps its first 4 VIPs.
  Boolean mInitLoading();

  // Record by id: copied into the output and the output returned, or, with
  // a null output, the live record inside the segment; null when absent
  // (reason in errorData).
  HaVClust* mGetVClust(xVClustID id, HaVClust* out);
  HaVServer* mGetVServer(xVServerID id, HaVServer* out);
  HaVIP* mGetVIP(xui32 id, HaVIP* out);

  // Scans in slot order. Output arrays hold 256 entries (servers and
  // clusters); *count gets the number written.
  // Servers on the IpcID's host whose blocks hold its block (instance ignored).
  Boolean mGetVServerByIpcID(const IpcID* ipcID, HaVServer* out, xui32* count);
  // The clusters of those servers in server order, duplicates kept.
  Boolean mGetVClustByIpcID(const IpcID* ipcID, HaVClust* out, xui32* count);
  // Distinct clusters of the servers that run the block; uFalse when one is
  // missing (count not written).
  Boolean mGetVClustByBlockID(xBlockID blockID, HaVClust* out, xui32* count);
  Boolean mGetVClustIDByBlockID(xBlockID blockID, xVClustID* out, xui32* count);
  Boolean mGetVServerByBlockID(xBlockID blockID, HaVServer* out, xui32* count);
  Boolean mGetVServerIDByBlockID(xBlockID blockID, xVServerID* out, xui32* count);
  Boolean mGetVClustByHostID(xHostID hostID, HaVClust* out, xui32* count);
  Boolean mGetVServerByHostID(xHostID hostID, HaVServer* out, xui32* count);
  Boolean mGetVClustIDByHostID(xHostID hostID, xVClustID* out, xui32* count);
  Boolean mGetVServerIDByHostID(xHostID hostID, xVServerID* out, xui32* count);

  // Lookups by text (exact comparison) and by relation.
  Boolean mGetVClustIDByVIP(const char* ip, xVClustID* id);
  // The first server of the cluster that stands on this process's host.
  Boolean mGetMyVServerIDByVClust(xVClustID vcID, xVServerID* vsID);
  Boolean mGetVServerIDByName(const char* name, xVServerID* id);
  Boolean mGetVClustIDByName(const char* name, xVClustID* id);
  // Every cluster of the type (room for 256); uFalse and 0 when none.
  Boolean mGetVClustIDByType(const char* type, xVClustID* out, xui32* count);
  Boolean mGetVClustIDByVServerID(xVServerID vsID, xVClustID* vcID);
  // Name into buffer (64 bytes).
  Boolean mGetVClustNameByID(xVClustID id, char* name);

  // Status, mode and index words (single aligned words, no lock).
  Boolean mGetHaStatus(xVServerID id, HaStatus* status);
  Boolean mSetHaStatus(xVServerID id, HaStatus status);
  Boolean mSetHaMode(HaMode mode);
  Boolean mGetHaMode(HaMode* mode);
  Boolean mSetMcIfIdx(xui32 ifidx);
  Boolean mGetMcIfIdx(xui32* ifidx);

  // Slots a scan of each array visits: the array's high-water mark bounded
  // by its capacity (and by 256 for clusters and servers); 0 when the head
  // is not usable.
  xui32 mScanEnd(HaShmVClustArray* a);
  xui32 mScanEnd(HaShmVServerArray* a);
  xui32 mScanEnd(HaShmVIPArray* a);

 private:
  void mConstruct(Boolean isCreate, key_t key);
  // Servers matching pred into mVServer; their number.
  template <typename Pred>
  xui32 mCollect(Pred pred);
  Boolean mDistinctVClust(xui32 vsNum, HaVClust* out, xui32* count, const char* fn);
};

// uTrue when one of the first num records (ids) has the cluster id.
Boolean haShmIsInList(const HaVClust* list, xui32 num, xVClustID id);
Boolean haShmIsInList(const xVClustID* list, xui32 num, xVClustID id);

#endif  // HASHM_H
