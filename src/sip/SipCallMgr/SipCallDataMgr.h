// The call table: one System V segment per process holding the id table
// CallShmUId, one part per virtual cluster of mMaxCallNum rows (uids from
// 1), each part locked by the process-shared mutex of its head.
//
//   size = table head + for each cluster [part head + 8 x rows + rows x row]
//   (every piece rounded up to 8 bytes)
//
// SipCallCtxMgr opens the segment: the process that creates it lays the
// table out; any other opener (the restarted or standby process) waits for
// the creator's complete mark, checking at once and after each of 10 pauses
// of one second, and attaches. Allocations, frees and syncs of rows go to
// the replication client when one is given. SipCallDataMgr owns the
// context manager and walks the table at a switch-over.
#ifndef SIPCALLDATAMGR_H
#define SIPCALLDATAMGR_H

#include <cstddef>
#include <cstdint>

#include "SipCallCtx.h"
#include "SipDlgShm.h"
#include "SipEntity.h"
#include "UShmHandler.h"
#include "UType.h"

// The replication functions of the call table: by default the replication
// client's (gssAppAddTblVoid, gssAppSync). Tests put recorders in their
// place before the table is opened.
typedef SipDlgShmGssFns SipCallShmGssFns;
extern SipCallShmGssFns g_sipCallShmGssFns;

class SipCallCtxMgr {
 public:
  UShmHandler mShm;
  void* mGssEntity;  // replication client (GssEntity), null when none
  xi32 mShmKey;
  size_t mTableSize;
  xi32 mTableId;
  ptrdiff_t mOffset;  // always 0
  xui32 mClstCnt;
  xui32* mClstIds;      // owned
  xui32 mElementCnt;    // rows per cluster
  CallShmUId* mShmUId;  // owned; null until mOpen opened the segment

  SipCallCtxMgr();
  ~SipCallCtxMgr();  // mTerm
  SipCallCtxMgr(const SipCallCtxMgr&) = delete;
  SipCallCtxMgr& operator=(const SipCallCtxMgr&) = delete;

  // Takes the table's settings from the capacity record (key, first table
  // id, clusters, rows, replication client).
  Boolean mInit(const SipCapaInfo* pCapaInfo);
  // Opens the segment, lays the table out or waits for it and attaches, and
  // registers it for replication. Failures are logged at MAJ; the manager
  // is then unusable.
  Boolean mOpen(Boolean isShmMaster);
  // Closes the segment (removing it when this process made it) and forgets
  // the table.
  void mTerm();
};

class SipCallDataMgr {
 public:
  SipCallCtxMgr* mCallCtxMgr;  // owned

  SipCallDataMgr();
  ~SipCallDataMgr();
  SipCallDataMgr(const SipCallDataMgr&) = delete;
  SipCallDataMgr& operator=(const SipCallDataMgr&) = delete;

  // Creates the context manager when there is none, then mInit and mOpen
  // (master: mCreateShm). The context manager stays after a failure.
  Boolean mInitialize(const SipCapaInfo* pCapaInfo);
  // Closes the table and deletes the context manager.
  void mTerminate();

  // The walks of the switch-over over the rows of instance instId in
  // cluster clustId (other instances' rows are never touched): takeover,
  // step 1 (Confirmed calls flagged needSyncWithDlg, the others removed
  // with their dialog bindings), and giving up (timers cancelled, rows
  // kept).
  void mLoadCallCtx(uint8_t clustId, uint8_t instId);
  void mUnloadCallCtx(uint8_t clustId, uint8_t instId);
};

#endif  // SIPCALLDATAMGR_H
