// Switch-over steps of one cluster: load the replicated bindings on
// takeover, bring hashes, timers and the user up to date, stop the timers
// on the way to standby.
#include <sys/time.h>

#include <cstring>

#include "GenErr.h"
#include "SipApi.h"
#include "SipRegData.h"
#include "SipRegEntity.h"
#include "SipRegLog.h"
#include "SipRegTimer.h"
#include "SipRegUtil.h"

namespace {

// Uses the same log tag as SipRegEntity.cpp.
const char* const kSrc = "SipRegEntity";

// Both hashes are cleaned the same way.
template <class Hash, class Value>
void sCleanHash(Hash* hash, uint8_t clustId, uint8_t instId, const char* tbl, const char* keyName) {
  // A null hash or a failed rewind cleans nothing and logs nothing.
  if (hash == nullptr || hash->mRewind(clustId, nullptr, 0) != uTrue) return;
  char* key = nullptr;
  xui32 keySize = 0;
  Value* v = nullptr;
  // v points into the shared entry, so the slot and count changes below are made in place.
  while (hash->mNext(clustId, &key, &keySize, &v, nullptr, nullptr) == uTrue) {
    if (v == nullptr || v->mBindCnt == 0) continue;
    xui32 seen = 0;
    // The count is taken before any slot is cleared, so the scan stops after the original number
    // of nonzero slots even as mBindCnt falls; for slots {0,A,0,B,0} with count 2 it stops at
    // index 3.
    const xui32 occupied = v->mBindCnt;
    for (xui32 i = 0; i < SIP_REG_MAX_BIND_PER_KEY && seen < occupied; ++i) {
      const SipRegBindId id = v->mBindList[i];
      if (id == 0) continue;
      ++seen;
      if (sipRegIdInst(id) != instId) continue;
      v->mBindList[i] = 0;
      // The check keeps a count that disagrees with the slots from wrapping below zero.
      if (v->mBindCnt > 0) --v->mBindCnt;
    }
    if (v->mBindCnt != 0) continue;
    // The stored key need not end in NUL; it is cut to 127 bytes and terminated, matching the
    // length used when it was inserted.
    char text[SIP_REG_HASH_KEY_LEN + 1];
    const xui32 n = keySize < SIP_REG_HASH_KEY_LEN ? keySize : SIP_REG_HASH_KEY_LEN;
    memcpy(text, key, n);
    text[n] = '\0';
    // A failed delete is logged and the scan goes on to the next entry.
    if (hash->mDelete(clustId, text, n, nullptr) != uTrue)
      SIP_REG_MIN(kSrc, "FAIL %s->mDelete(%s:%s clustId:%u err:%s)", tbl, keyName, text, clustId, errorData.string);
  }
}

// Every used row of the instance in the cluster, in index order; fn may free
// the row it is given.
template <class Fn>
void sEachRow(BindShmUId* t, uint8_t clustId, uint8_t instId, Fn fn) {
  t->mRewind(clustId);
  SipRegBindCtx* b = nullptr;
  xi32 uid = 0;
  // Rows with bindId 0 are skipped because a freed row has bindId 0.
  while (t->mNext(clustId, &b, &uid, nullptr) == uTrue)
    if (b != nullptr && b->instId == instId && b->bindId != 0) fn(b);
}

// Only these two states survive a takeover; every other state belongs to a registration that was
// still in progress.
bool sStable(SipRegBindState s) { return s == sipRegBindState_Registered || s == sipRegBindState_Deregistered; }

}  // namespace

// ---------------------------------------------------------------------------
// Data manager steps.

void SipRegDataMgr::mLoadBindCtx(uint8_t clustId, uint8_t instId) {
  SipRegCtxMgr* m = mRegCtxMgr;
  if (m == nullptr || m->mBindShmUId == nullptr) return;
  BindShmUId* t = m->mBindShmUId;
  // A failed rebuild stops the load before any row is touched.
  if (t->mRebuild(clustId) != uTrue) {
    SIP_REG_MAJ(kSrc, "FAIL REG_BIND_UID->mRebuild(clustId:%u)", clustId);
    return;
  }
  if (t->mGetHoldEleNum(clustId) == 0) return;
  SIP_REG_MAJ(kSrc, "@@@ BEFORE :: clusterId(%d) REG_BIND_UID->mGetHoldEleNum(%lu)", clustId,
              static_cast<unsigned long>(t->mGetHoldEleNum(clustId)));
  xui32 kept = 0, dereg = 0, removed = 0;
  sEachRow(t, clustId, instId, [&](SipRegBindCtx* b) {
    if (!sStable(b->bindState)) {
      // Timers are not stopped because standby rows never had them running; the removal also takes
      // the row out of both hashes and frees it.
      sipRegRemoveBindCtx(b, uFalse);
      ++removed;
      return;
    }
    // Pending transactions belonged to the former active side and are not known on this node.
    b->reqTrsId = 0;
    b->flags.isSameUERegistering = 0;
    b->flags.isChallengingInRegistered = 0;
    ++kept;
    if (b->bindState == sipRegBindState_Deregistered) ++dereg;
  });
  SIP_REG_MAJ(kSrc, "@@@ stable binding cnt:%u(dereg cnt:%u) unstable binding cnt:%u (clusterId:%d instId:%d) ", kept,
              dereg, removed, clustId, instId);
  SIP_REG_MAJ(kSrc, "@@@ AFTER :: clusterId(%d) REG_BIND_UID->mGetHoldEleNum(%lu)", clustId,
              static_cast<unsigned long>(t->mGetHoldEleNum(clustId)));
}

void SipRegDataMgr::mUnloadBindCtx(uint8_t clustId, uint8_t instId) {
  SipRegCtxMgr* m = mRegCtxMgr;
  if (m == nullptr || m->mBindShmUId == nullptr) return;
  BindShmUId* t = m->mBindShmUId;
  if (t->mGetHoldEleNum(clustId) == 0) return;
  SIP_REG_MAJ(kSrc, "@@@ BEFORE :: clusterId(%d) REG_BIND_UID->mGetHoldEleNum(%lu)", clustId,
              static_cast<unsigned long>(t->mGetHoldEleNum(clustId)));
  xui32 kept = 0, dereg = 0, unstable = 0;
  sEachRow(t, clustId, instId, [&](SipRegBindCtx* b) {
    // Every timer of the instance's rows is cancelled, whatever the state; unstable rows are only
    // counted, not removed.
    sipRegCancelTimer(b, sipRegTimerId_all);
    if (!sStable(b->bindState)) {
      ++unstable;
      return;
    }
    ++kept;
    if (b->bindState == sipRegBindState_Deregistered) ++dereg;
  });
  SIP_REG_MAJ(kSrc, "@@@ stable bind cnt:%u(dereg cnt:%u) unstable bind cnt:%u (clusterId:%d instId:%d) ", kept, dereg,
              unstable, clustId, instId);
  SIP_REG_MAJ(kSrc, "@@@ AFTER :: clusterId(%d) REG_BIND_UID->mGetHoldEleNum(%u)", clustId, t->mGetHoldEleNum(clustId));
}

void SipRegDataMgr::mCleanAorHash(uint8_t clustId, uint8_t instId) {
  if (mRegCtxMgr == nullptr) return;
  sCleanHash<AorShmHash, SipRegAor2Bind>(mRegCtxMgr->mAorShmHash, clustId, instId, "REG_AOR_HASH", "aor");
}

void SipRegDataMgr::mCleanPridHash(uint8_t clustId, uint8_t instId) {
  if (mRegCtxMgr == nullptr) return;
  sCleanHash<PridShmHash, SipRegPrid2Bind>(mRegCtxMgr->mPridShmHash, clustId, instId, "REG_PRID_HASH", "prid");
}

// ---------------------------------------------------------------------------
// Entity steps.

Boolean SipRegEntity::mLoadBindData(uint8_t clustId) {
  if (mRegDataMgr == nullptr) return uFalse;
  if (mCheckClustId(clustId) != uTrue) return uFalse;
  SipHaStatus status = sipHaStatus_Init;
  // If the HA status cannot be read, the call returns uFalse with nothing loaded.
  if (sipGetHaStatus(mSipEntity, clustId, &status) != sipRtn_OK) return uFalse;
  // Once the stack calls the cluster Active the load has been done.
  if (status == sipHaStatus_Init || status == sipHaStatus_Standby) {
    // Rows come first so that removing unstable bindings also drops their hash ids; the two
    // cleanings then clear what is left of this instance's ids, and mSyncWithUser enters them
    // again.
    mRegDataMgr->mLoadBindCtx(clustId, mInstId);
    mRegDataMgr->mCleanAorHash(clustId, mInstId);
    mRegDataMgr->mCleanPridHash(clustId, mInstId);
  }
  // An Active cluster also answers uTrue, with nothing done.
  return uTrue;
}

Boolean SipRegEntity::mSyncWithUser(uint8_t clustId) {
  if (mRegDataMgr == nullptr) return uFalse;
  if (mCheckClustId(clustId) != uTrue) return uFalse;
  // All three tables are required here because both hashes are written.
  SipRegCtxMgr* m = sipRegTables();
  if (m == nullptr) return uFalse;
  BindShmUId* t = m->mBindShmUId;
  // An empty cluster sends no NeedSync events.
  if (t->mGetHoldEleNum(clustId) == 0) return uTrue;
  struct timeval now;
  // One time is taken for the whole pass, so every expiry is measured from the same moment.
  gettimeofday(&now, nullptr);
  xui32 synced = 0;
  sEachRow(t, clustId, mInstId, [&](SipRegBindCtx* b) {
    char aor[SIP_REG_URI_LEN];
    sipCopyField(aor, b->aor);
    // Two bindings of one contact (both copied before the switch-over): the
    // one created later stays. Every slot is looked at; the slots are not
    // kept compact.
    bool dropped = false;
    SipRegAor2Bind* v = nullptr;
    if (sipRegGetAor2Bind(aor, clustId, &v) == uTrue) {
      SipRegBindId slots[SIP_REG_MAX_BIND_PER_KEY];
      // The slots are copied because removing either binding rewrites v->mBindList in place while
      // the loop is running.
      memcpy(slots, v->mBindList, sizeof(slots));
      for (SipRegBindId id : slots) {
        if (id == 0 || id == b->bindId) continue;
        SipRegBindCtx* o = nullptr;
        if (sipRegFindBindCtx(id, &o) != uTrue) continue;
        // Only a binding with the same canonical contact counts as a duplicate.
        if (!sipFieldEq(o->canContact, sizeof(o->canContact), b->canContact)) continue;
        if (SIP_REG_ON(L_MIN)) {
          // The dump's buffer is shared: the first one is copied.
          static char first[10240];
          sipCopyText(first, sizeof(first), STR_SipRegBindCtx(b));
          SIP_REG_MIN(kSrc, "@@@ FIND a same binding(bindId:0x%lx VS bindId:0x%lx)\n%s\n\n%s\n", b->bindId, id, first,
                      STR_SipRegBindCtx(o));
        }
        // The earlier-created binding is dropped; with b at 100 s and o at 200 s, b goes and is
        // not entered in the hashes. On equal times, o goes, with its timers stopped, since this
        // pass may already have started them.
        if (b->timeInfo.initRegiTime.tv_sec < o->timeInfo.initRegiTime.tv_sec) {
          sipRegRemoveBindCtx(b, uFalse);
          dropped = true;
          // Only the first duplicate found is resolved.
          break;
        }
        SIP_REG_DEB3(kSrc, "sipRegRemoveBindCtx");
        sipRegRemoveBindCtx(o, uTrue);
        break;
      }
    }
    if (dropped) return;
    // If b cannot be entered under its AOR, it is removed so that no row stays unreachable by AOR.
    if (sipRegInsertAorsInHash(b, uTrue) != uTrue) {
      SIP_REG_MIN(kSrc, "FAIL sipRegInsertAorsInHash(bindId:0x%lx aor:%s)", b->bindId, aor);
      sipRegRemoveBindCtx(b, uFalse);
      return;
    }
    if (b->flags.usePrid) {
      char prid[SIP_REG_URI_LEN];
      sipCopyField(prid, b->prid);
      if (sipRegInsertPridHash(b->bindId, prid, clustId) != uTrue) {
        SIP_REG_MIN(kSrc, "FAIL sipRegInsertPridHash(bindId:0x%lx prid:%s)", b->bindId, prid);
        sipRegRemoveBindCtx(b, uFalse);
        return;
      }
    }
    if (b->bindState == sipRegBindState_Registered) {
      // A stored expiry of 0 is replaced by 90 seconds.
      if (b->expires == 0) b->expires = 90;
      b->refresh_await_timer = 0;
      // The refreshes of the bindings taken over are spread by their row.
      long long secs = static_cast<long long>(b->expires) - static_cast<long long>(sipRegIdUid(b->bindId) % 90) + 3;
      // With expires 1 and uid 89 the formula gives -85, which is clamped to 1 second.
      if (secs < 1) secs = 1;
      sipRegSetTimer(b, sipRegTimerId_refresh_await, static_cast<xui32>(secs));
      b->timeInfo.expireTime = now;
      b->timeInfo.expireTime.tv_sec += secs;
    }
    // Every binding still present, Deregistered ones included, is reported; no event is sent
    // without a handler.
    if (mRegEvtHandler != nullptr) mRegEvtHandler(b->bindId, sipRegBindEvt_NeedSync, 0, nullptr, nullptr, 0);
    ++synced;
  });
  SIP_REG_MAJ(kSrc, "total sync binding count(%u)", synced);
  return uTrue;
}

Boolean SipRegEntity::mClearAllBinds(uint8_t clustId) {
  if (mRegDataMgr == nullptr) return uFalse;
  if (mCheckClustId(clustId) != uTrue) return uFalse;
  // Rows and hashes stay in place for a later takeover; only the timers stop.
  mRegDataMgr->mUnloadBindCtx(clustId, mInstId);
  return uTrue;
}
