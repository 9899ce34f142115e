// The dialog segment: one System V segment holding the dialog id table (the
// rows, replicated when a replication client is given) and the dialog key
// hash (SipDlgKey -> SipDlgId, never replicated).
//
// Layout of the user area (behind the segment handler's 32-byte head):
//
//   0    SipDlgShmUId   per cluster mMaxEleNum rows of SipDlgCTX, uids 1..n
//   S1   SipDlgShmHash  per cluster P buckets of 4 entries, P the smallest
//                       prime >= (mMaxEleNum + 4) / 4; key 1540 bytes
//                       (SipDlgKey compared as raw bytes), key method 3
//
// (1000 rows per cluster: 251 buckets, 1004 hash entries per cluster.)
//
// The creator (the master that made the segment) formats both tables; every
// other opener (the restarted process, other instances, readers such as the
// S-CSCF store) waits for each table's complete mark, one second per try up
// to the handler's retry count, and attaches. Both tables lock with the
// process-shared mutex in their part heads; finds, lookups and walks take no
// lock. The waits block the process and happen only at start-up.
#ifndef SIPDLGSHM_H
#define SIPDLGSHM_H

#include <sys/types.h>

#include <cstddef>

#include "GenShm.h"
#include "GenShmHash.h"
#include "GenShmUId.h"
#include "SipDlgCtx.h"
#include "SipRtn.h"
#include "UShmHandler.h"
#include "UType.h"

GEN_SHM_UID_DECLARE(SipDlgShmUId, SipDlgCTX);
GEN_SHM_HASH_DECLARE(SipDlgShmHash, SipDlgId);

// Entries per bucket of the key hash.
constexpr xui32 SIP_DLG_HASH_ENTRY_PER_BUCKET = 4;
// Bucket number asked for maxEleNum rows (the table rounds it up to a prime).
inline xui32 sipDlgShmHashBucketNum(xui32 maxEleNum) { return (maxEleNum + 4) / 4; }

struct SipDlgShmParam {
  key_t mShmKey;
  xui32 mMaxEleNum;       // rows per virtual cluster
  xi32 mUIdTableId;       // replication table id; -1: not replicated (creator) / any table (reader)
  xi32 mHashTableId;      // table id of the key hash; -1 for a reader: any
  xui32 mClustNum;        // at most 2
  xui32 mClustIDs[2];
  void* mGssEntity;       // GssEntity, or null: nothing replicated
};

// The replication functions the id table uses: by default the replication
// client's (gssAppAddTblVoid, gssAppSync). Tests put recorders in their
// place; set before SipDlgShm::mInit.
struct SipDlgShmGssFns {
  GenShmAddTblFn mAddTblFn;
  GenShmChgdNotifyFn mSyncFn;
};
extern SipDlgShmGssFns g_sipDlgShmGssFns;

class SipDlgShm {
 public:
  UShmHandler* mShmHandler;  // owned; retry count 60 (set mMaxRetryCnt before mInit to wait less)
  SipDlgShmUId* mShmUId;     // bound to the start of the user area
  SipDlgShmHash* mShmHash;   // bound right behind the id table
  size_t mShmUIdSize;
  size_t mShmHashSize;
  ptrdiff_t mShmUIdOffset;   // 0
  ptrdiff_t mShmHashOffset;  // mShmUIdSize
  SipDlgShmParam mParam;
  Boolean mIsValid;          // cleared by construction and destruction

  SipDlgShm();
  // Closes the segment (a creator also removes it) and clears the members.
  ~SipDlgShm();
  SipDlgShm(const SipDlgShm&) = delete;
  SipDlgShm& operator=(const SipDlgShm&) = delete;

  // Copies *param (a null param reuses the stored one), opens the segment
  // (isMaster uTrue may create it) and formats or waits for both tables.
  // sipRtn_OK; sipRtn_ResourceLimit when the segment cannot be opened or has
  // another size; sipRtn_BadState when no segment is open; sipRtn_NotInit
  // when a table object cannot be made; sipRtn_InternalErr when a table
  // cannot be formatted, registered or waited for.
  SipRtn mInit(const SipDlgShmParam* param, Boolean isMaster);
  // The steps of mInit.
  SipRtn mOpenShm(Boolean isMaster);
  SipRtn mInitShm(Boolean isMaster);
  SipRtn mInitShmUId(Boolean isCreated);
  SipRtn mInitShmHash(Boolean isCreated);

  // Bytes of the two tables for the stored parameters.
  size_t mUIdRequiredSize() const;
  size_t mHashRequiredSize() const;

 private:
  // Waits for the table's complete mark (tblId -1: any table); uFalse
  // after the handler's retry count of failed checks.
  template <class Table>
  Boolean mWaitComplete(Table* table, xi32 tblId, const char* what);
};

#endif  // SIPDLGSHM_H
