// The call store: rows of the call table taken, initialised, found,
// placed, removed and replicated, and the setters of state, release cause
// and milestones.
#include "SipCallCtx.h"

#include <sys/time.h>

#include "GenErr.h"
#include "SipCallDataMgr.h"
#include "SipCallEntity.h"
#include "SipCallTimer.h"
#include "SipCallUtil.h"
#include "SipDlgApi.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipCallCtx";

// The parts of an id.
SipCallIdType sSplit(SipCallId id) {
  // The id is read through the union's val member so callers can take the cluster, instance and
  // row index from its s fields. No check is made here; the callers refuse id 0 before splitting.
  SipCallIdType t;
  t.val = id;
  return t;
}

// This is the common guard of the record operations. A null pointer and a freed record (callId 0)
// both give uFalse, so a record already freed by sFreeRow is refused by every later call,
// including a second remove.
Boolean sCheckCtx(const SipCallCtx* pCallCtx, const char* name) {
  if (pCallCtx == nullptr) {
    SIP_CALL_NULL(kSrc, name);
    return uFalse;
  }
  if (pCallCtx->callId == 0) {
    SIP_CALL_BAD_ID(kSrc);
    return uFalse;
  }
  return uTrue;
}

// Unbinds the call usage from every dialog of the list and clears the ids.
void sUnbindAll(SipCallCtx* pCallCtx) {
  // The walk is bounded by sipCallDlgWalkNum, so at most five slots are visited even when mDlgCnt
  // read from the row is larger.
  const uint8_t n = sipCallDlgWalkNum(pCallCtx);
  for (uint8_t i = 0; i < n; ++i) {
    SipCallDlgSlot& slot = pCallCtx->dlgInfo.dlgList[i];
    // A free or already let-go slot is skipped, so a second pass over the same list unbinds
    // nothing.
    if (slot.mDlgId == 0) continue;
    SipRtn rtn = sipDlgUnbindUsage(slot.mDlgId, sipDlgUsage_Call);
    if (rtn != sipRtn_OK)
      SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipDlgUnbindUsage(rtn:%s dlgId:0x%lx)",
                   static_cast<unsigned long>(pCallCtx->callId), STR_SipRtn(rtn),
                   static_cast<unsigned long>(slot.mDlgId));
    else
      SIP_CALL_INFO(kSrc, "callId:0x%lx) OK sipDlgUnbindUsage(dlgId:0x%lx)",
                    static_cast<unsigned long>(pCallCtx->callId), static_cast<unsigned long>(slot.mDlgId));
    // The id is cleared whether or not the unbinding succeeded. After a failure the dialog may
    // still carry the call usage, but the row no longer refers to it.
    slot.mDlgId = 0;
  }
}

// The free of the row after the common steps of both removes.
Boolean sFreeRow(SipCallCtx* pCallCtx, bool withErrText) {
  // Only the cluster and index parts of the id locate the row for the reset; the instance and
  // sequence parts play no part in the free.
  const SipCallIdType id = sSplit(pCallCtx->callId);
  CallShmUId* table = sipCallTable();
  // A missing table and a failed reset are reported alike. callId then stays set, so the record
  // still passes sCheckCtx and can be removed again.
  if (table == nullptr ||
      table->mReset(static_cast<xui32>(id.s.clustId), static_cast<xi32>(id.s.idx)) != uTrue) {
    // withErrText chooses whether the table's error text goes into the line; the remove that
    // unbinds passes true and the one that keeps the dialogs passes false.
    if (withErrText)
      SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL CALL_CTX_UID->mReset err(%s)", static_cast<unsigned long>(pCallCtx->callId),
                   errorData.string);
    else
      SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL CALL_CTX_UID->mReset", static_cast<unsigned long>(pCallCtx->callId));
    return uFalse;
  }
  // Zeroing the id after a successful reset marks the record as freed. sCheckCtx refuses it from
  // now on, and sipCallFindCtx's comparison fails for the old id.
  pCallCtx->callId = 0;
  return uTrue;
}

time_t sRealTime() { return time(nullptr); }

}  // namespace

// This is a function pointer, so the source of seconds can be swapped; it starts at sRealTime,
// which returns time(nullptr). The ids and milestones of this file read gettimeofday instead.
time_t (*g_sipCallTimeFn)() = sRealTime;

Boolean sipCallIsWaiting(const SipCallFlags& f) {
  // Only the twelve wait flags (bits 7-18) count. A call with isTerminating or mustBeTerminated
  // set but no wait pending gives uFalse.
  return f.waitRsp2BYE || f.waitRsp2CANCEL || f.waitFinalRsp4Rel || f.waitACK4Rel || f.waitSndFinalRsp4Rel ||
                 f.waitSndRsp2BYE || f.waitSndACK4Rel || f.waitSndRsp2CANCEL || f.waitTermNOTIFY ||
                 f.waitSndTermNOTIFY || f.waitRsp2TermNOTIFY || f.waitSndRsp2TermNOTIFY
             ? uTrue
             : uFalse;
}

// It clears exactly the flags sipCallIsWaiting tests and leaves the others, so sipCallIsWaiting
// gives uFalse right afterwards.
void sipCallClearWaits(SipCallFlags* f) {
  f->waitRsp2BYE = 0;
  f->waitRsp2CANCEL = 0;
  f->waitFinalRsp4Rel = 0;
  f->waitACK4Rel = 0;
  f->waitSndFinalRsp4Rel = 0;
  f->waitSndRsp2BYE = 0;
  f->waitSndACK4Rel = 0;
  f->waitSndRsp2CANCEL = 0;
  f->waitTermNOTIFY = 0;
  f->waitSndTermNOTIFY = 0;
  f->waitRsp2TermNOTIFY = 0;
  f->waitSndRsp2TermNOTIFY = 0;
}

CallShmUId* sipCallTable() {
  // Each link from the singleton down to the table object is checked. A call made before mOpen
  // built the table, or after mTerm dropped it, gets null and one MIN line rather than a
  // dereference of null.
  SipCallEntity* e = SipCallEntity::sInstance;
  if (e == nullptr || e->mCallDataMgr == nullptr || e->mCallDataMgr->mCallCtxMgr == nullptr ||
      e->mCallDataMgr->mCallCtxMgr->mShmUId == nullptr) {
    SIP_CALL_MIN(kSrc, "no call table (manager %p)", static_cast<void*>(e));
    return nullptr;
  }
  return e->mCallDataMgr->mCallCtxMgr->mShmUId;
}

Boolean sipCallGetCtx(uint8_t clustId, uint8_t instId, SipCallCtx** ppCallCtx) {
  SIP_CALL_FN(kSrc);
  if (ppCallCtx == nullptr) {
    SIP_CALL_NULL(kSrc, "ppCallCtx");
    return uFalse;
  }
  CallShmUId* table = sipCallTable();
  xi32 uid = 0;
  SipCallCtx* row = nullptr;
  // mPreSet reserves a free row of the cluster's part and returns its uid and its address. The uid
  // becomes the idx field of the new id, which later locates the row for find, reset and sync.
  if (table == nullptr || table->mPreSet(clustId, &uid, &row, nullptr) != uTrue) {
    SIP_CALL_MIN(kSrc, "FAIL CALL_CTX_UID->mPreSet err(%s)", errorData.string);
    return uFalse;
  }
  // The row is zeroed first, so every field not set below (state, flags, slots, stamps, release
  // cause, timers) starts at 0 whatever the row held for an earlier call.
  memset(static_cast<void*>(row), 0, sizeof(*row));
  row->clustId = clustId;
  row->instId = instId;
  struct timeval now;
  gettimeofday(&now, nullptr);
  SipCallIdType id;
  // val is zeroed first so that union bits not covered by the four fields are 0 in the stored id.
  id.val = 0;
  id.s.idx = static_cast<xui32>(uid);
  // seq keeps the low 16 bits of the current second; for example, tv_sec 0x12345678 gives seq
  // 0x5678. A uid reused in another second therefore gets a different id, and a pointer or id kept
  // from the earlier call fails sipCallFindCtx. Two uses within the same second, or 65536 seconds
  // apart, share the id.
  id.s.seq = static_cast<xui64>(now.tv_sec) & 0xFFFFu;
  id.s.instId = instId;
  id.s.clustId = clustId;
  row->callId = id.val;
  SIP_CALL_DEB1(kSrc, "callId:0x%lx) new SipCallCtx created.(clustId:%d instId:%d uid:%d)",
                static_cast<unsigned long>(row->callId), clustId, instId, uid);
  *ppCallCtx = row;
  return uTrue;
}

Boolean sipCallInitCtx(SipCallCtx* pCallCtx, SipCallType callType, SipDlgId dlgId, SipCallState callState,
                       const char* toTag, const char* fromTag) {
  SIP_CALL_FN(kSrc);
  if (!sCheckCtx(pCallCtx, "pCallCtx")) return uFalse;
  // dlgId 0 is refused because an id 0 in a slot marks the slot as free.
  if (dlgId == 0) {
    SIP_CALL_MIN(kSrc, "SipDlgId is invalid");
    return uFalse;
  }
  SipCallEntity* e = SipCallEntity::sInstance;
  if (e == nullptr) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) no call manager", static_cast<unsigned long>(pCallCtx->callId));
    return uFalse;
  }
  SIP_CALL_INFO(kSrc, "==================== CALL INIT DATA(callId:%lu) ========================",
                static_cast<unsigned long>(pCallCtx->callId));
  SIP_CALL_INFO(kSrc, "-callType(%s)", STR_SipCallType(callType));
  SIP_CALL_INFO(kSrc, "-dlgId(%lu)", static_cast<unsigned long>(dlgId));
  SIP_CALL_INFO(kSrc, "-callState(%s)", STR_SipCallState(callState));
  pCallCtx->callType = callType;
  pCallCtx->callState = callState;
  // A count of 1 makes slot 0 part of every walk bounded by mDlgCnt.
  pCallCtx->dlgInfo.mDlgCnt = 1;
  (void)sipCallSetDlgInfo(pCallCtx, DFLT_SIP_DLG_IDX, dlgId, toTag, fromTag);
  sipCallSetTime(pCallCtx, sipCallTimeId_Attempt, uFalse);
  // The row takes its own value copy of the manager's call parameters at init time.
  pCallCtx->ccParm = e->mCcParm;
  return uTrue;
}

Boolean sipCallFindCtx(SipCallId callId, SipCallCtx** ppCallCtx) {
  SIP_CALL_FN(kSrc);
  if (callId == 0) {
    SIP_CALL_BAD_ID(kSrc);
    return uFalse;
  }
  if (ppCallCtx == nullptr) {
    SIP_CALL_NULL(kSrc, "ppCallCtx");
    return uFalse;
  }
  const SipCallIdType id = sSplit(callId);
  CallShmUId* table = sipCallTable();
  SipCallCtx* row = nullptr;
  if (table == nullptr ||
      table->mFind(static_cast<xui32>(id.s.clustId), static_cast<xi32>(id.s.idx), &row, nullptr) != uTrue) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL CALL_CTX_UID->mFind", static_cast<unsigned long>(callId));
    return uFalse;
  }
  *ppCallCtx = row;
  // Suppose the row was freed (callId 0) or taken by a later call with the same idx but another
  // seq. The ids then differ and the stale id is refused.
  if (row->callId != callId) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) the row holds callId:0x%lx", static_cast<unsigned long>(callId),
                 static_cast<unsigned long>(row->callId));
    return uFalse;
  }
  return uTrue;
}

Boolean sipCallSetCtx(uint8_t clustId, xi32 uid, SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sCheckCtx(pCallCtx, "pCallCtx")) return uFalse;
  CallShmUId* table = sipCallTable();
  // mISet writes the given record into row uid as it stands. The record's callId is kept, not
  // rebuilt from clustId and uid, and the row must be free for the call to succeed.
  if (table == nullptr || table->mISet(clustId, uid, pCallCtx, nullptr, uFalse) != uTrue) {
    SIP_CALL_MIN(kSrc, "FAIL CALL_CTX_UID->mISet(clustId:%d uid:%d callId:0x%lx) err(%s)", clustId, uid,
                 static_cast<unsigned long>(pCallCtx->callId), errorData.string);
    return uFalse;
  }
  SIP_CALL_DEB1(kSrc, "callId:0x%lx) new SipCallCtx set.(clustId:%d uid:%d)",
                static_cast<unsigned long>(pCallCtx->callId), clustId, uid);
  return uTrue;
}

Boolean sipCallRemoveCtx(SipCallCtx* pCallCtx, Boolean stopTimer) {
  SIP_CALL_FN(kSrc);
  if (!sCheckCtx(pCallCtx, "pCallCtx")) return uFalse;
  const SipCallIdType id = sSplit(pCallCtx->callId);
  SIP_CALL_DEB1(kSrc, "callId:0x%lx) sipCallRemoveCtx::clustId(%d) instId(%d) uid(%d)",
                static_cast<unsigned long>(pCallCtx->callId), static_cast<int>(id.s.clustId),
                static_cast<int>(id.s.instId), static_cast<int>(id.s.idx));
  // The timers go first, while the record still passes sCheckCtx; they are gone even if the free
  // below fails.
  if (stopTimer == uTrue) sipCallCancelTimer(pCallCtx, sipCallTimerId_Max);
  // An unbinding may delete a dialog, whose layer never calls back into
  // this row: the row stays ours until it is freed below.
  sUnbindAll(pCallCtx);
  return sFreeRow(pCallCtx, true);
}

Boolean sipCallRemoveCtx(SipCallId callId, Boolean stopTimer) {
  SIP_CALL_FN(kSrc);
  if (callId == 0) {
    SIP_CALL_BAD_ID(kSrc);
    return uFalse;
  }
  SipCallCtx* ctx = nullptr;
  // The lookup compares the full id before anything is unbound, so a stale or reused id removes
  // nothing.
  if (sipCallFindCtx(callId, &ctx) != uTrue) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL sipCallFindCtx", static_cast<unsigned long>(callId));
    return uFalse;
  }
  return sipCallRemoveCtx(ctx, stopTimer);
}

Boolean sipCallRemoveCtxNoDlgUnbind(SipCallCtx* pCallCtx, Boolean stopTimer) {
  SIP_CALL_FN(kSrc);
  if (!sCheckCtx(pCallCtx, "pCallCtx")) return uFalse;
  const SipCallIdType id = sSplit(pCallCtx->callId);
  SIP_CALL_DEB1(kSrc, "callId:0x%lx) sipCallRemoveCtxNoDlgUnbind::clustId(%d) instId(%d) uid(%d)",
                static_cast<unsigned long>(pCallCtx->callId), static_cast<int>(id.s.clustId),
                static_cast<int>(id.s.instId), static_cast<int>(id.s.idx));
  if (stopTimer == uTrue) sipCallCancelTimer(pCallCtx, sipCallTimerId_Max);
  // The slots keep their dialog ids and no unbinding is made, so the dialogs stay bound to the
  // call usage after the row is freed.
  return sFreeRow(pCallCtx, false);
}

Boolean sipCallSyncCtx(SipCallCtx* pCallCtx) {
  SIP_CALL_FN(kSrc);
  if (!sCheckCtx(pCallCtx, "pCallCtx")) return uFalse;
  const SipCallIdType id = sSplit(pCallCtx->callId);
  CallShmUId* table = sipCallTable();
  // Only the row's place (cluster and index) is handed over; what is replicated is the row as it
  // is at this moment.
  if (table == nullptr || table->mSync(static_cast<xui32>(id.s.clustId), static_cast<xi32>(id.s.idx)) != uTrue) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) FAIL CALL_CTX_UID->mSync err(%s)", static_cast<unsigned long>(pCallCtx->callId),
                 errorData.string);
    return uFalse;
  }
  return uTrue;
}

void sipCallSetState(SipCallCtx* pCallCtx, SipCallState state) {
  if (!sCheckCtx(pCallCtx, "pCallCtx")) return;
  // Setting the current state again neither logs nor touches isTerminating.
  if (pCallCtx->callState == state) return;
  SIP_CALL_DEB1(kSrc, "callId:%lu) call state changed(%s ---> %s)", static_cast<unsigned long>(pCallCtx->callId),
                STR_SipCallState(pCallCtx->callState), STR_SipCallState(state));
  pCallCtx->callState = state;
  // For example, Released followed by another state later still leaves isTerminating at 1.
  if (state == sipCallState_Rejected || state == sipCallState_Canceled || state == sipCallState_Released)
    pCallCtx->flags.isTerminating = 1;
}

void sipCallSetRelCause(SipCallCtx* pCallCtx, SipCallRelLoc loc, SipCallRelCause cause) {
  if (!sCheckCtx(pCallCtx, "pCallCtx")) return;
  // The test is on relCause alone. A cause of sipCallRelCause_Unknown stored here leaves the slot
  // open, and the next call records its own cause and location.
  if (pCallCtx->relCause != sipCallRelCause_Unknown) {
    SIP_CALL_INFO(kSrc, "callId:0x%lx) already set(relCause:%s relLoc:%s)",
                  static_cast<unsigned long>(pCallCtx->callId), STR_SipCallRelCause(pCallCtx->relCause),
                  STR_SipCallRelLoc(pCallCtx->relLoc));
    return;
  }
  pCallCtx->relLoc = loc;
  pCallCtx->relCause = cause;
  SIP_CALL_INFO(kSrc, "callId:0x%lx) relCause:%s relLoc:%s", static_cast<unsigned long>(pCallCtx->callId),
                STR_SipCallRelCause(cause), STR_SipCallRelLoc(loc));
}

void sipCallSetTime(SipCallCtx* pCallCtx, SipCallTimeId id, Boolean isForced) {
  if (!sCheckCtx(pCallCtx, "pCallCtx")) return;
  // id indexes callTime.time, which holds sipCallTimeId_Max entries, so larger ids are refused
  // before any write.
  if (id >= sipCallTimeId_Max) {
    SIP_CALL_MIN(kSrc, "callId:0x%lx) invalid SipCallTime(%s-%d)", static_cast<unsigned long>(pCallCtx->callId),
                 STR_SipCallTimeId(id), static_cast<int>(id));
    return;
  }
  struct timeval now;
  gettimeofday(&now, nullptr);
  struct timeval& stamp = pCallCtx->callTime.time[id];
  // tv_sec 0 marks an unset milestone. For example, an Attempt stamped at second 100 stays 100 on
  // a later unforced call, and is replaced by the current time only with isForced uTrue.
  if (stamp.tv_sec == 0 || isForced == uTrue) stamp = now;
}
