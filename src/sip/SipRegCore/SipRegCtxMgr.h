// The registration segment: one System V segment that holds, for every
// virtual cluster of the process, the binding table and the two hashes that
// find bindings by address of record and by private user identity.
//
// Layout of the user area (behind the segment handler's 32-byte head), n
// bindings per cluster, K clusters:
//
//   0    BindShmUId   K regions of n SipRegBindCtx rows, uids 1..n
//   S0   AorShmHash   K parts of prime(n/2 + 1) buckets x 4 entries,
//                     key 128 bytes (the AOR text), key method 3
//   S0+S1 PridShmHash K parts of prime(n/4 + 1) buckets x 4 entries,
//                     key 128 bytes (the PRID text), key method 3
//
// (n = 1: 2 buckets and 8 entries in both hashes; n = 1000: 503/2012 and
// 251/1004.) Every size is the table family's required size for these
// parameters, so the family's formatting finds exactly the room it expects.
//
// The creator (the process whose open made the segment) formats the three
// tables; every other opener (the S-CSCF context store as reader, a
// restarted registrar) checks each table at once and then up to 10 more
// times one second apart, and attaches. Only the binding table has a
// replication id: its rows go to the standby node and the hashes are
// rebuilt from them when the node takes a cluster over. Changes lock the
// table's part (the process-shared mutex in its head); lookups take no lock.
// The waits block the process and happen only at start-up.
#ifndef SIPREGCTXMGR_H
#define SIPREGCTXMGR_H

#include <sys/types.h>

#include <cstddef>

#include "GenShm.h"
#include "GenShmHash.h"
#include "GenShmUId.h"
#include "SipEntity.h"
#include "SipRegTypes.h"
#include "UShmHandler.h"
#include "UType.h"

GEN_SHM_UID_DECLARE(BindShmUId, SipRegBindCtx);
GEN_SHM_HASH_DECLARE(AorShmHash, SipRegAor2Bind);
GEN_SHM_HASH_DECLARE(PridShmHash, SipRegPrid2Bind);

class GssEntity;

// Table order in the segment and in the arrays of SipRegCtxMgr.
enum SipRegTbl : xui32 { sipRegTbl_Bind = 0, sipRegTbl_Aor = 1, sipRegTbl_Prid = 2, sipRegTbl_Max = 3 };

constexpr xui32 SIP_REG_HASH_KEY_LEN = 128;
constexpr xui32 SIP_REG_HASH_ENTRY_PER_BUCKET = 4;
// Buckets asked for n bindings (the table raises them to a prime).
inline xui32 sipRegAorBucketNum(xui32 n) { return n / 2 + 1; }
inline xui32 sipRegPridBucketNum(xui32 n) { return n / 4 + 1; }

// The replication functions: by default the replication client's. Tests put
// recorders in their place before mOpen.
struct SipRegShmGssFns {
  GenShmAddTblFn mAddTblFn;
  GenShmChgdNotifyFn mSyncFn;
};
extern SipRegShmGssFns g_sipRegShmGssFns;
// One pause between two readiness checks of an attaching opener: sleeps the
// given seconds by default. Tests count the pauses instead of sleeping.
extern void (*g_sipRegShmPauseFn)(unsigned seconds);

class SipRegCtxMgr {
 public:
  UShmHandler mShm;
  GssEntity* mGssEntity;  // null: nothing is replicated
  int mShmKey;
  size_t mTableSize;      // sum of mShmSize
  int mTableId[sipRegTbl_Max];  // -1: the table is not replicated
  ptrdiff_t mOffset;      // always 0
  xui32 mClustCnt;
  xui32* mClustIds;       // owned
  xui32 mElementCnt;      // bindings per cluster
  size_t mShmSize[sipRegTbl_Max];
  ptrdiff_t mShmOffset[sipRegTbl_Max];
  BindShmUId* mBindShmUId;
  AorShmHash* mAorShmHash;
  PridShmHash* mPridShmHash;

  // The segment handle only; no tables.
  SipRegCtxMgr();
  // mTerm, then the handle goes (a creator's segment is removed).
  ~SipRegCtxMgr();
  SipRegCtxMgr(const SipRegCtxMgr&) = delete;
  SipRegCtxMgr& operator=(const SipRegCtxMgr&) = delete;

  // Takes key, binding table id (the hashes get -1), bindings per cluster,
  // clusters and replication client from the capacity record, after
  // resetting everything (an open manager is closed first; the handle's
  // retry count becomes 0, that is the handle's fallback of 10 waits).
  // uFalse for a null record ("%s is NULL") or more than 2 clusters.
  Boolean mInit(const SipCapaInfo* pCapaInfo);
  // Sizes and opens the segment (creating it when isShmMaster), then the
  // binding table, the AOR hash and the PRID hash in that order, each
  // formatted by the creator or waited for and attached, and registered for
  // replication when a client is set and its id is not -1. uTrue when all
  // three are ready; on any failure the segment is closed again.
  Boolean mOpen(Boolean isShmMaster);
  // Releases the table objects, closes the segment (a creator removes it),
  // frees the cluster list and clears the sizes, ids and counts.
  void mTerm();

  // The steps of mOpen.
  Boolean mOpenBindShmUId();
  Boolean mOpenAorShmHash(xui32 numBucket, xui32 numEntryPerB);
  Boolean mOpenPridShmHash(xui32 numBucket, xui32 numEntryPerB);

 private:
  // Readiness of an attached table: at once, then up to 10 more checks one
  // pause apart. uFalse with the family's reason in errorData.string.
  template <class Table>
  Boolean mWaitTable(Table* table, int tblId);
  // Announces table t to the replication client when it has a client and an
  // id; uFalse when the client refuses.
  Boolean mAddTbl(SipRegTbl t);
  template <class Hash>
  Boolean mOpenHash(Hash** ppHash, SipRegTbl t, xui32 numBucket, xui32 numEntryPerB, const char* fnName,
                    const char* member);
  void mFreeTables();
};

#endif  // SIPREGCTXMGR_H
