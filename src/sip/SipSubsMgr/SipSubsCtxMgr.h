// The subscription context store: one row (SipSubsCtx) per subscription in a
// shared-memory id table with one part per virtual cluster, every change of
// a row reported to the replication client so that the standby holds the
// same rows; and, per process, a group table (SipMultiSubsCtx) for each of
// the first two clusters. Groups are never replicated: a new active
// instance rebuilds them from the rows' multiSubsId (SipSubsData.h).
//
// Segment (behind the handler's 32-byte head): exactly the id table, i.e.
// GenTableInfo, then per cluster the part head, one 64-bit index word per
// row and the rows, each piece on 8 bytes (GenShmUId.h). The process that
// creates the segment formats it; every other opener waits for the format.
//
// The free functions below are the only way the rest of the manager reaches
// rows and groups. They find the store through the manager entity
// (SipSubsEntity::sInstance, its data manager, its store): without one they
// fail (logged "no subscription store") and touch nothing, so a timer or a
// dialog callback that outlives the manager does no harm. A pointer handed
// out points into the segment and is valid until the row is removed.
// Event thread only; the table's own lock guards each operation.
#ifndef SIPSUBSCTXMGR_H
#define SIPSUBSCTXMGR_H

#include <sys/types.h>

#include <cstddef>

#include "GenShm.h"
#include "GenShmUId.h"
#include "GssEntity.h"
#include "SipEntity.h"
#include "SipSubsTypes.h"
#include "UShmHandler.h"
#include "UType.h"

GEN_SHM_UID_DECLARE(SubsShmUId, SipSubsCtx);

// The replication functions of the row table: by default the replication
// client's (gssAppAddTblVoid, gssAppSync). Tests put recorders in their
// place; set before SipSubsCtxMgr::mOpen.
struct SipSubsShmGssFns {
  GenShmAddTblFn mAddTblFn;
  GenShmChgdNotifyFn mSyncFn;
};
extern SipSubsShmGssFns g_sipSubsShmGssFns;

// Builds an id: cluster in bits 56-63, instance in 48-55, the low 16 bits of
// `sec` in 32-47, uid in 0-31.
inline SipSubsId sipSubsMakeId(xui32 clustId, xui32 instId, xui64 sec, xui32 uid) {
  return (static_cast<xui64>(clustId & 0xFFu) << 56) | (static_cast<xui64>(instId & 0xFFu) << 48) |
         ((sec & 0xFFFFu) << 32) | uid;
}
inline xui32 sipSubsIdClust(SipSubsId id) { return static_cast<xui32>(id >> 56) & 0xFFu; }
inline xui32 sipSubsIdInst(SipSubsId id) { return static_cast<xui32>(id >> 48) & 0xFFu; }
inline xui32 sipSubsIdUid(SipSubsId id) { return static_cast<xui32>(id & 0xFFFFFFFFu); }
inline bool sipSubsIsMultiId(SipSubsId id) { return sipSubsIdInst(id) == SIP_SUBS_MULTI_INST_ID; }

// Who a row holds: a callback of the user may end a subscription and make
// another that takes the same row, with the same id when it happens within
// the same second; the time of initialisation tells them apart.
struct SipSubsMark {
  SipSubsId mId;
  struct timeval mInit;
};
inline SipSubsMark sipSubsMarkOf(const SipSubsCtx* pSubsCtx) {
  return SipSubsMark{pSubsCtx->subsId, pSubsCtx->timeInfo.initSubsTime};
}
inline bool sipSubsHolds(const SipSubsCtx* pSubsCtx, const SipSubsMark& mark) {
  return pSubsCtx->subsId == mark.mId && pSubsCtx->subsId != 0 &&
         pSubsCtx->timeInfo.initSubsTime.tv_sec == mark.mInit.tv_sec &&
         pSubsCtx->timeInfo.initSubsTime.tv_usec == mark.mInit.tv_usec;
}

class SipSubsCtxMgr {
 public:
  UShmHandler mShm;
  GssEntity* mGssEntity;  // replication client, null: not replicated
  xi32 mShmKey;
  size_t mTableSize;      // bytes of the segment's user area, set by mOpen
  xi32 mTableId;          // -1: any (a reader), or not replicated
  ptrdiff_t mOffset;      // of the table in the segment: 0
  xui32 mClustCnt;
  xui32* mClustIds;       // owned, mClustCnt entries
  xui32 mElementCnt;      // rows per cluster
  SubsShmUId* mSubsShmUId;
  MultiSubsUId* mMultiSubsCtxUId[SIP_MULTI_SUBS_UID_MAX_CLUST];

  // Wait of an opener for the creator's format: one check, then up to
  // sPollCnt more, sPollMsec apart (10 and 1000; tests shorten them).
  static xui32 sPollCnt;
  static xui32 sPollMsec;

  SipSubsCtxMgr();
  // Releases what mInit and mOpen set up (as mTerm).
  ~SipSubsCtxMgr();
  SipSubsCtxMgr(const SipSubsCtxMgr&) = delete;
  SipSubsCtxMgr& operator=(const SipSubsCtxMgr&) = delete;

  // Takes key, table id, rows, clusters (at most two kept: the groups and
  // the HA table know no more) and the replication client from the stack's
  // capacity record. uFalse for null.
  Boolean mInit(const SipCapaInfo* pCapaInfo);
  // Sizes and opens the segment (created when isShmMaster), formats the
  // table (its creator) or waits for the format and attaches (any other
  // opener), registers it for replication when a client is set, and with
  // openMultiSubsUId makes the group tables. uFalse, with the segment
  // closed again, on any failure (logged).
  Boolean mOpen(Boolean isShmMaster, Boolean openMultiSubsUId);
  // Closes the segment (its creator removes it) and frees the tables.
  void mTerm();
  // Index (0 or 1) of the cluster's group table, or -1.
  int mGetMultiSubsIdx(xui32 clustId) const;

 private:
  Boolean mOpenSubsShmUId();
  Boolean mOpenMultiSubsUId();
  void mFreeTables();
};

// ---------------------------------------------------------------------------
// Rows. Results: uTrue on success.

// Takes a free row of the cluster (round robin), zeroes it and gives it a new
// id for instance instId; *ppSubsCtx points at it.
Boolean sipSubsGetCtx(xui32 clustId, xui32 instId, SipSubsCtx** ppSubsCtx);
// First filling of a taken row: type, state, dialog, event id (null: "null"),
// time of initialisation, the manager's parameters; a subscriber's expires
// from the default. Not queued for the standby.
Boolean sipSubsInitCtx(SipSubsCtx* pSubsCtx, SipSubsType subsType, SipDlgId dlgId, SipSubsState subsState,
                       const char* evtId);
// Copies a prepared row (its subsId not 0) into row uid of the cluster.
Boolean sipSubsSetCtx(xui32 clustId, xi32 uid, const SipSubsCtx* pSubsCtx);
// Stores the state (logged); Unsubscribing and Rejected also mark the row
// terminating. Not queued for the standby.
void sipSubsSetState(SipSubsCtx* pSubsCtx, SipSubsState state);
// The row of an id; a row reused since (other stored id) is refused.
Boolean sipSubsFindCtx(SipSubsId subsId, SipSubsCtx** ppSubsCtx);
// The member of a group with this event id (exact text).
Boolean sipSubsFindCtx(SipSubsId multiSubsId, const char* evtId, SipSubsCtx** ppSubsCtx);
// The member of a group whose latest SUBSCRIBE (subsCSeq) or NOTIFY (cseq)
// has this CSeq number; another method fails at the first member.
Boolean sipSubsFindCtx(SipSubsId multiSubsId, SipMethod method, xui32 cseq, SipSubsCtx** ppSubsCtx);
// Removes a row: its timers (with stopTimer), its group membership, the
// subscription usage of its dialog unless other members of its group remain
// on it, and the row itself (its subsId becomes 0). A failed unbind is only
// logged.
Boolean sipSubsRemoveCtx(SipSubsCtx* pSubsCtx, Boolean stopTimer);
Boolean sipSubsRemoveCtx(SipSubsId subsId, Boolean stopTimer);
// The same without touching the dialog (it is gone or belongs to another).
Boolean sipSubsRemoveCtxNoDlgUnbind(SipSubsCtx* pSubsCtx, Boolean stopTimer);
// Queues the row for the standby (reported as updated).
Boolean sipSubsSyncCtx(SipSubsCtx* pSubsCtx);

// ---------------------------------------------------------------------------
// Groups (process-local).

// An empty group with a new id (instance byte 255) in the cluster's table.
Boolean sipSubsGetMultiSubsCtx(xui32 clustId, SipMultiSubsCtx** ppMultiSubsCtx);
// Stores a group record at entry uid of the cluster's table (the table grows
// to reach it); uid must lie in 1 .. rows per cluster.
Boolean sipSubsSetMultiSubsCtx(xui32 clustId, xi32 uid, const SipMultiSubsCtx* pMultiSubsCtx);
Boolean sipSubsFindMultiSubsCtx(SipSubsId multiSubsId, SipMultiSubsCtx** ppMultiSubsCtx);
// Frees the group's entry (its multiSubsId becomes 0); members untouched.
Boolean sipSubsRemoveMultiSubsCtx(SipMultiSubsCtx* pMultiSubsCtx);
// Adds a member into the first empty slot; a member already in is no
// change; a fourth is refused.
Boolean sipSubsUpdateMultiSubsCtxAddSubs(SipMultiSubsCtx* pMultiSubsCtx, SipSubsId subsId);
// Takes a member out. *pIsRemoved (when given) tells whether the group is
// now empty, so that its caller unbinds the dialog and frees the group;
// uFalse when subsId is no member.
Boolean sipSubsUpdateMultiSubsCtxDelSubs(SipMultiSubsCtx* pMultiSubsCtx, SipSubsId subsId, Boolean* pIsRemoved);

// The store of the running manager, or null (logged) when there is none.
SipSubsCtxMgr* sipSubsGetCtxMgr();

// The first checks of a function handed a row or a group: given (DEB2 "%s
// is NULL" with "pSubsCtx" or "pMultiSubsCtx") and with its id (MIN
// "SipSubsId is invalid"); the lines carry the caller's source name.
bool sipSubsChkCtx(const char* src, const SipSubsCtx* pSubsCtx);
bool sipSubsChkGroup(const char* src, const SipMultiSubsCtx* pMultiSubsCtx);

#endif  // SIPSUBSCTXMGR_H
