// HA role changes: unload on going standby, load and resynchronise on going
// active (see TorqHa.h for the table of what happens).
//
// Walks use the tables' cursors (walkOwn: mRewind, then mNext until it
// fails). A context ended during a walk only frees its own slot; the cursor
// has already moved past it, so the walk goes on safely.
#include "TorqHa.h"

#include <cstring>

#include "BcmBcsm.h"
#include "BcmEvt.h"
#include "BcmMain.h"
#include "BcmPcscfCTX.h"
#include "BcmProxy.h"
#include "SipCallApi.h"
#include "SipHa.h"
#include "SipSubsApi.h"
#include "TBL_PREG_BINDING.h"
#include "TorqCallLib.h"
#include "TorqCtx.h"
#include "TorqLog.h"
#include "TorqMain.h"
#include "TorqRegBindCtrl.h"
#include "TorqRegTimer.h"
#include "TorqSubsLib.h"
#include "TorqTrIf.h"
#include "XdiUtil.h"

namespace {

// Source name used by every log line from this file.
const char kSrc[] = "TorqHa.cpp";

// Bits tested against the cluster's recorded HaStatus; when the target role's bit is already set,
// the role change does nothing.
constexpr xui32 kHaStandbyBit = 2;
constexpr xui32 kHaActiveBit = 1;
// A restored binding without an expiry still gets a refresh window.
constexpr xi32 kDefaultRestoredExpires = 60;

// The store singleton may be null; every caller checks it before use.
BcmPcscfCtxMgr* store() { return BcmPcscfCtxMgr::sInstance; }

// Instance id 0 when BcmMain is not set up.
xui8 ownInst() { return static_cast<xui8>(BcmMain::sInstance != nullptr ? BcmMain::sInstance->mInstID : 0); }

// Stable means active at either the originating or the terminating starting point.
Boolean isStableCall(const BcmPCallCTX_* c) {
  return (c->mBcsm.mBcsmPic == BCSM_PIC_O_Active || c->mBcsm.mBcsmPic == BCSM_PIC_T_Active) ? uTrue : uFalse;
}

// A subscription counts as stable only when originating-active.
Boolean isStableSubs(const BcmPSubsCTX_* s) { return s->mBcsm.mBcsmPic == BCSM_PIC_O_Active ? uTrue : uFalse; }

// Q.850 41 with the given first location; the second follows the
// context's direction inside the setter.
template <typename Ctx>
void setHaCause(Ctx* c, B_causeLoc1 loc1) {
  // loc1 differs by caller: localSys when unloading or ending subscriptions, abnCall for calls
  // that fail the sync check.
  bcmSetQ850Cause(c, CS_TEMPORARY_FAILURE, loc1, uFalse);
}

// haStatus_UNKNOWN when BcmMain or the cluster's info is missing.
HaStatus recordedStatus(xui8 clustId) {
  BcmMain* bcm = BcmMain::sInstance;
  if (bcm == nullptr) return haStatus_UNKNOWN;
  BcmClustInfo* info = bcm->mGetClustInfo(clustId);
  return info != nullptr ? info->mHaStatus : haStatus_UNKNOWN;
}

// A binding's instance is read from its bind id, other contexts' from their context id.
BcmBcsmId ctxIdOf(const BcmPCallCTX_* c) { return c->mBcsm.mCtxId; }
BcmBcsmId ctxIdOf(const BcmPSubsCTX_* c) { return c->mBcsm.mCtxId; }
BcmBcsmId ctxIdOf(const BcmPBindCTX_* b) { return b->mBindId; }

// Runs fn on every context of the cluster's part that this instance owns.
template <class Ctx, class Table, class Fn>
void walkOwn(Table* t, xui8 clustId, xui8 instId, Fn fn) {
  // Only used contexts whose id carries instId are passed to fn; the cluster is chosen by the
  // table part being walked.
  Ctx* c = nullptr;
  xi32 uid = 0;
  typename Table::Ele* ele = nullptr;
  t->mRewind(clustId);
  while (t->mNext(clustId, &c, &uid, &ele) == uTrue)
    if (c->mUsed == uTrue && bcmUtilGetInstId(ctxIdOf(c)) == instId) fn(c);
}

// --- going standby ---------------------------------------------------------

void unloadCallCtx(xui8 clustId, xui8 instId) {
  // Every own call loses its timers and kept message; stable calls stay for the peer, the others
  // are terminated with cause 41. An empty part skips the walk and its log lines.
  TorqFnLog fl(kSrc, "unloadCallCtx");
  BcmPcscfCtxMgr* s = store();
  if (s == nullptr || s->mCallCtxMgr == nullptr || s->mCallCtxMgr->mGetHoldEleNum(clustId) == 0) return;
  BcmPCallCtxMgr* t = s->mCallCtxMgr;
  xui32 total = 0, stable = 0, ended = 0;
  walkOwn<BcmPCallCTX_>(t, clustId, instId, [&](BcmPCallCTX_* c) {
    ++total;
    bcmBcsmCancelTimer(c, BCSM_TIMER_Unspecfied);
    torqCallClrKeepMsg(c, uTrue);
    if (isStableCall(c) == uTrue) {
      ++stable;
      return;
    }
    setHaCause(c, causeLoc1_localSys);
    torqCallTerminate(c, bcmCallEvtId_ReleaseCall);
    ++ended;
  });
  TORQ_LOG(L_MAJ, kSrc, "@@@ CALLs:%u (STABLE CALLs:%u UNSTABLE CALLs:%u) unloaded. (clustId:%u instId:%u)", total,
           stable, ended, clustId, instId);
  TORQ_LOG(L_MAJ, kSrc, "@@@ TORQ_CALL_CTX_MGR->mGetHoldEleNum(%u)=%u", clustId, t->mGetHoldEleNum(clustId));
}

void unloadSubsCtx(xui8 clustId, xui8 instId) {
  // As for calls, but subscriptions keep no message to clear.
  TorqFnLog fl(kSrc, "unloadSubsCtx");
  BcmPcscfCtxMgr* s = store();
  if (s == nullptr || s->mSubsCtxMgr == nullptr || s->mSubsCtxMgr->mGetHoldEleNum(clustId) == 0) return;
  BcmPSubsCtxMgr* t = s->mSubsCtxMgr;
  xui32 total = 0, stable = 0, ended = 0;
  walkOwn<BcmPSubsCTX_>(t, clustId, instId, [&](BcmPSubsCTX_* c) {
    ++total;
    bcmBcsmCancelTimer(c, BCSM_TIMER_Unspecfied);
    if (isStableSubs(c) == uTrue) {
      ++stable;
      return;
    }
    setHaCause(c, causeLoc1_localSys);
    torqSubsTerminate(c, bcmSubsEvtId_ReleaseSubs);
    ++ended;
  });
  TORQ_LOG(L_MAJ, kSrc, "@@@ SUBSs:%u (STABLE SUBSs:%u UNSTABLE SUBSs:%u) unloaded. (clustId:%u instId:%u)", total,
           stable, ended, clustId, instId);
  TORQ_LOG(L_MAJ, kSrc, "@@@ TORQ_SUBS_CTX_MGR->mGetHoldEleNum(%u)=%u", clustId, t->mGetHoldEleNum(clustId));
}

void unloadBindCtx(xui8 clustId, xui8 instId) {
  // Bindings are never ended here: only their timers are cancelled, and registered and
  // unregistered ones are counted.
  TorqFnLog fl(kSrc, "unloadBindCtx");
  BcmPcscfCtxMgr* s = store();
  if (s == nullptr || s->mBindCtxMgr == nullptr || s->mBindCtxMgr->mGetHoldEleNum(clustId) == 0) return;
  BcmPBindCtxMgr* t = s->mBindCtxMgr;
  xui32 stable = 0, unstable = 0;
  walkOwn<BcmPBindCTX_>(t, clustId, instId, [&](BcmPBindCTX_* b) {
    torqRegCancelTimer(b);
    if (b->mFlags.mRegistered)
      ++stable;
    else
      ++unstable;
  });
  TORQ_LOG(L_MAJ, kSrc, "@@@ BINDINGs:%u (STABLE BINDINGs:%u UNSTABLE BINDINGs:%u) UNLOADED. (clustId:%u instId:%u)",
           stable + unstable, stable, unstable, clustId, instId);
  TORQ_LOG(L_MAJ, kSrc, "@@@ TORQ_BIND_CTX_MGR->mGetHoldEleNum(%u)=%u", clustId, t->mGetHoldEleNum(clustId));
}

void unloadTrCtx(xui8 clustId) {
  // Transactions are cleared for the whole cluster whatever their instance. The cursor takes no
  // cluster, so each context id's cluster is compared instead.
  TorqFnLog fl(kSrc, "unloadTrCtx");
  BcmPcscfCtxMgr* s = store();
  if (s == nullptr || s->mTrCtxMgr == nullptr || s->mTrCtxMgr->mGetHoldEntryNum() == 0) return;
  BcmPTrCtxMgr* t = s->mTrCtxMgr;
  xui32 released = 0;
  BcmPTrCTX_* c = nullptr;
  xi32 uid = 0;
  BcmPTrCtxMgr::Entry* entry = nullptr;
  t->mRewind();
  while (t->mNext(&c, &uid, &entry) == uTrue) {
    if (c == nullptr || c->mUsed != uTrue || bcmUtilGetClustId(c->mBcsm.mCtxId) != clustId) continue;
    bcmBcsmCancelTimer(c, BCSM_TIMER_Unspecfied);
    torqTrClear(c);
    ++released;
  }
  TORQ_LOG(L_MAJ, kSrc, "@@@ TRANSACTIONs(%u) unloaded. (clustId:%u)", released, clustId);
  TORQ_LOG(L_MAJ, kSrc, "@@@ TORQ_TR_CTX_MGR->mGetHoldEntryNum()=%u", t->mGetHoldEntryNum());
}

// --- going active ----------------------------------------------------------

void loadCallCtx(xui8 clustId, xui8 instId) {
  // The cluster's part is rebuilt before the walk; a failed rebuild stops here. Each own call gets
  // mNeedSyncFS, and unstable calls are cleared rather than terminated.
  TorqFnLog fl(kSrc, "loadCallCtx");
  BcmPcscfCtxMgr* s = store();
  if (s == nullptr || s->mCallCtxMgr == nullptr) return;
  BcmPCallCtxMgr* t = s->mCallCtxMgr;
  if (t->mRebuild(clustId) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "FAIL TORQ_CALL_CTX_MGR->mRebuild(clustId:%u) err(%s)", clustId, errorData.string);
    return;
  }
  if (t->mGetHoldEleNum(clustId) == 0) return;
  xui32 total = 0, stable = 0, released = 0;
  walkOwn<BcmPCallCTX_>(t, clustId, instId, [&](BcmPCallCTX_* c) {
    ++total;
    // completeSyncCall ends any stable call that still carries this flag.
    c->mFlags.mNeedSyncFS = 1;
    if (isStableCall(c) == uTrue) {
      ++stable;
      return;
    }
    torqCallClear(c);
    ++released;
  });
  TORQ_LOG(L_MAJ, kSrc, "@@@ CALLs:%u (STABLE CALLs:%u UNSTABLE CALLs:%u) LOADED. (clustId:%u instId:%u)", total,
           stable, released, clustId, instId);
  TORQ_LOG(L_MAJ, kSrc, "@@@ TORQ_CALL_CTX_MGR->mGetHoldEleNum(%u)=%u", clustId, t->mGetHoldEleNum(clustId));
}

void loadSubsCtx(xui8 clustId, xui8 instId) {
  // Unlike calls, unstable subscriptions survive this pass; completeSyncSubs clears them.
  TorqFnLog fl(kSrc, "loadSubsCtx");
  BcmPcscfCtxMgr* s = store();
  if (s == nullptr || s->mSubsCtxMgr == nullptr) return;
  BcmPSubsCtxMgr* t = s->mSubsCtxMgr;
  if (t->mRebuild(clustId) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "FAIL TORQ_SUBS_CTX_MGR->mRebuild(clustId:%u) err(%s)", clustId, errorData.string);
    return;
  }
  if (t->mGetHoldEleNum(clustId) == 0) return;
  xui32 total = 0, stable = 0;
  walkOwn<BcmPSubsCTX_>(t, clustId, instId, [&](BcmPSubsCTX_* c) {
    ++total;
    c->mFlags.mNeedSyncFS = 1;
    if (isStableSubs(c) == uTrue) ++stable;
  });
  TORQ_LOG(L_MAJ, kSrc, "@@@ SUBSs:%u (STABLE SUBSs:%u UNSTABLE SUBSs:%u) LOADED. (clustId:%u instId:%u)", total,
           stable, total - stable, clustId, instId);
  TORQ_LOG(L_MAJ, kSrc, "@@@ TORQ_SUBS_CTX_MGR->mGetHoldEleNum(%u)=%u", clustId, t->mGetHoldEleNum(clustId));
}

// Both legs confirmed and acknowledged in the SIP layer.
Boolean legsConfirmed(const BcmPCallCTX_* c) {
  // Every leg up to LEG_TYPE_max must be both confirmed and acked; a failed query counts as
  // unconfirmed, and the first failing leg ends the check.
  for (xui32 leg = 0; leg < LEG_TYPE_max; ++leg) {
    SipCallState st = sipCallState_Null;
    Boolean acked = uFalse;
    if (sipCallGetState(c->mLegId[leg], &st) != sipRtn_OK || st != sipCallState_Confirmed) return uFalse;
    if (sipCallIsAcked(c->mLegId[leg], &acked) != sipRtn_OK || acked != uTrue) return uFalse;
  }
  return uTrue;
}

void completeSyncCall(xui8 clustId, xui8 instId) {
  // Runs after sipHaSetActive. Unstable calls are cleared; a stable call is kept only if
  // mNeedSyncFS is clear and both legs are confirmed, otherwise it is terminated with an
  // abnormal-call cause.
  TorqFnLog fl(kSrc, "completeSyncCall");
  BcmPcscfCtxMgr* s = store();
  if (s == nullptr || s->mCallCtxMgr == nullptr || s->mCallCtxMgr->mGetHoldEleNum(clustId) == 0) return;
  BcmPCallCtxMgr* t = s->mCallCtxMgr;
  xui32 kept = 0;
  walkOwn<BcmPCallCTX_>(t, clustId, instId, [&](BcmPCallCTX_* c) {
    // The kept copy belonged to the old active's process.
    torqCallClrKeepMsg(c, uFalse);
    if (isStableCall(c) != uTrue) {
      torqCallClear(c);
      return;
    }
    if (c->mFlags.mNeedSyncFS == 0 && legsConfirmed(c) == uTrue) {
      ++kept;
      return;
    }
    setHaCause(c, causeLoc1_abnCall);
    torqCallTerminate(c, bcmCallEvtId_ReleaseCall);
  });
  TORQ_LOG(L_MAJ, kSrc, "@@@ CALLs(%u) SYNC COMPLETED. (clustId:%u instId:%u)", kept, clustId, instId);
  TORQ_LOG(L_MAJ, kSrc, "@@@ TORQ_CALL_CTX_MGR->mGetHoldEleNum(%u)=%u", clustId, t->mGetHoldEleNum(clustId));
}

void completeSyncSubs(xui8 clustId, xui8 instId) {
  // A stable subscription ends when mNeedSyncFS is set, its SIP state is not Subscribed, or its
  // binding is gone; unstable ones are cleared.
  TorqFnLog fl(kSrc, "completeSyncSubs");
  BcmPcscfCtxMgr* s = store();
  if (s == nullptr || s->mSubsCtxMgr == nullptr || s->mSubsCtxMgr->mGetHoldEleNum(clustId) == 0) return;
  BcmPSubsCtxMgr* t = s->mSubsCtxMgr;
  xui32 kept = 0;
  walkOwn<BcmPSubsCTX_>(t, clustId, instId, [&](BcmPSubsCTX_* c) {
    if (isStableSubs(c) != uTrue) {
      torqSubsClear(c);
      return;
    }
    Boolean end = c->mFlags.mNeedSyncFS ? uTrue : uFalse;
    if (end != uTrue) {
      SipSubsState st = sipSubsState_Null;
      if (sipSubsGetState(c->mLegId, &st) != sipRtn_OK || st != sipSubsState_Subscribed) end = uTrue;
    }
    BcmPBindCTX_* b = nullptr;
    if (torqFindBindCtx(c->mUserBindId, &b) != uTrue) {
      end = uTrue;
    } else {
      // Relinks the binding to this subscription, even one about to end, so completeSyncBindNSubs
      // finds it with torqFindSubsCtx.
      b->mSubsCtxId = c->mBcsm.mCtxId;
      if (end != uTrue) ++kept;
    }
    if (end == uTrue) {
      setHaCause(c, causeLoc1_localSys);
      torqSubsTerminate(c, bcmSubsEvtId_ReleaseSubs);
    }
  });
  TORQ_LOG(L_MAJ, kSrc, "@@@ SUBSs(%u) SYNC COMPLETED. (clustId:%u instId:%u)", kept, clustId, instId);
  TORQ_LOG(L_MAJ, kSrc, "@@@ TORQ_SUBS_CTX_MGR->mGetHoldEleNum(%u)=%u", clustId, t->mGetHoldEleNum(clustId));
}

void completeSyncBindNSubs(xui8 clustId, xui8 instId) {
  // Runs last, so a VDN binding whose subscription survived completeSyncSubs is skipped; the
  // others get a new "reg" subscription whose id lands in mSubsCtxId.
  TorqFnLog fl(kSrc, "completeSyncBindNSubs");
  BcmPcscfCtxMgr* s = store();
  if (s == nullptr || s->mBindCtxMgr == nullptr) return;
  BcmPBindCtxMgr* t = s->mBindCtxMgr;
  xui32 vdn = 0;
  walkOwn<BcmPBindCTX_>(t, clustId, instId, [&](BcmPBindCTX_* b) {
    if (!b->mFlags.mIsVDNRegi) return;
    ++vdn;
    BcmPSubsCTX_* subs = nullptr;
    if (torqFindSubsCtx(b->mSubsCtxId, &subs) == uTrue) return;
    if (torqSubsInitiate(b->mBindId, "reg", &b->mSubsCtxId) != uTrue)
      TORQ_LOG(L_MIN, kSrc, "bindId:0x%lx) FAIL torqSubsInitiate(\"%s\")", static_cast<unsigned long>(b->mBindId),
               "reg");
  });
  TORQ_LOG(L_MAJ, kSrc, "@@@ VDN BINDINGs(%u) SYNC COMPLETED. (clustId:%u instId:%u)", vdn, clustId, instId);
}

// --- bindings from the database --------------------------------------------

// Reads the instance's rows back into the cluster's binding table. The
// IP-association index is emptied first: it is refilled from the rows.
void loadBindCtxFromXDI(xui8 clustId, xui8 instId) {
  // Rows are selected by instance: instId 3 gives the condition "mInstId = 3". NO_DATA returns
  // before the IP-association index is emptied.
  TorqFnLog fl(kSrc, "loadBindCtxFromXDI");
  TBL_PREG_BINDING* tbl = g_TorqMain.mBindTbl;
  if (tbl == nullptr) {
    TORQ_LOG(L_MIN, kSrc, "%s is NULL", "TORQ_BIND_TBL");
    return;
  }
  char where[128];
  snprintf(where, sizeof(where), "mInstId = %d", static_cast<int>(instId));
  // The condition goes through "%s" so its text is never read as a format.
  XdiRtn rtn = tbl->mSelect(clustId, "%s", where);
  if (rtn == xdiRtn_NO_DATA) return;
  if (rtn != xdiRtn_SUCCESS) {
    TORQ_LOG(L_MIN, kSrc, "FAIL TORQ_BIND_TBL->mSelect(whereDef:%s) rtn(%s)", where, STR_XdiRtn(rtn));
    return;
  }
  BcmPcscfCtxMgr* s = store();
  if (s != nullptr && s->mIPAssocHashMgr != nullptr) s->mIPAssocHashMgr->mClean(clustId);
  xui32 loaded = 0;
  // do-while because a successful mSelect is already on the first row.
  do {
    BcmPBindCTX_ b;
    torqBindCtxFromRow(tbl, &b);
    if (torqSetBindCtx(&b) == uTrue) {
      // The association is added only after torqSetBindCtx succeeds, because torqInsertIPAssocHash
      // finds the binding by id; its cluster comes from the bind id.
      torqInsertIPAssocHash(b.mUEAddr.mHost.mValue, b.mRmtAddr.mHost.mValue, bcmUtilGetClustId(b.mBindId),
                            b.mBindId);
      ++loaded;
    } else {
      TORQ_LOG(L_MIN, kSrc, "bindCtxId:0x%lx) FAIL torqSetBindCtx", static_cast<unsigned long>(b.mBindId));
    }
  } while (tbl->mSelectNext() == xdiRtn_SUCCESS);
  TORQ_LOG(L_MAJ, kSrc, "@@@ BINDINGs:%u LOADED. (clustId:%u instId:%u)", loaded, clustId, instId);
}

// The first other binding filed under the AOR with the same canonical
// contact, or null.
BcmPBindCTX_* findDuplicate(const BcmPBindCTX_* b) {
  // Empty slots and the binding's own id are skipped, as are ids whose context cannot be found.
  BcmPPuid2Bind_* entry = nullptr;
  if (torqGetPuid2Bind(b->mAor, bcmUtilGetClustId(b->mBindId), &entry) != uTrue) return nullptr;
  for (xui32 i = 0; i < BCM_P_PUID_BIND_MAX; ++i) {
    const BcmBcsmId other = entry->mBindIdList[i];
    if (other == 0 || other == b->mBindId) continue;
    BcmPBindCTX_* o = nullptr;
    if (torqFindBindCtx(other, &o) == uTrue && strcmp(o->mCanContact, b->mCanContact) == 0) return o;
  }
  return nullptr;
}

}  // namespace

Boolean loadBindCtx(xui8 clustId, xui8 instId) {
  // Order: rebuild, count, read the database only if nothing registered came through, then one
  // pass that drops unregistered bindings, settles duplicates, refills the puid index and restarts
  // refresh timers. uFalse only for a missing store or a failed rebuild.
  TorqFnLog fl(kSrc, "loadBindCtx");
  BcmPcscfCtxMgr* s = store();
  if (s == nullptr || s->mBindCtxMgr == nullptr) return uFalse;
  BcmPBindCtxMgr* t = s->mBindCtxMgr;
  if (t->mRebuild(clustId) != uTrue) {
    TORQ_LOG(L_MIN, kSrc, "FAIL TORQ_BIND_CTX_MGR->mRebuild(clustId:%u) err(%s)", clustId, errorData.string);
    return uFalse;
  }
  xui32 stable = 0, unstable = 0;
  walkOwn<BcmPBindCTX_>(t, clustId, instId, [&](BcmPBindCTX_* b) {
    // The backup-load flag is cleared on every own binding.
    b->mFlags.mLoadFromBackup = 0;
    if (b->mFlags.mRegistered)
      ++stable;
    else
      ++unstable;
  });
  TORQ_LOG(L_MAJ, kSrc, "@@@ STABLE BINDINGs:%u UNSTABLE BINDINGs:%u LOADED. (clustId:%u instId:%u)", stable,
           unstable, clustId, instId);
  // Rows read here join the same second pass as rebuilt bindings.
  if (stable == 0) loadBindCtxFromXDI(clustId, instId);

  xui32 kept = 0, removed = 0;
  walkOwn<BcmPBindCTX_>(t, clustId, instId, [&](BcmPBindCTX_* b) {
    if (!b->mFlags.mRegistered) {
      // A deregistration notice goes out only for flagged bindings, before the binding is deleted.
      if (b->mFlags.mNotiReg2Sld) torqNotiDeReg2Sld(bcmUtilGetClustId(b->mBindId), &b->mRmtAddr);
      torqRegDelBind(b, uFalse);
      ++removed;
      return;
    }
    BcmPBindCTX_* dup = findDuplicate(b);
    if (dup != nullptr) {
      // Both printers share one buffer per type: copy the first text.
      char first[2048];
      snprintf(first, sizeof(first), "%s", STR_BcmPBindCTX(b));
      TORQ_LOG(L_MIN, kSrc, "@@@ FIND a same binding(bindId:0x%lx VS bindId:0x%lx)\n%s\n\n%s\n",
               static_cast<unsigned long>(b->mBindId), static_cast<unsigned long>(dup->mBindId), first,
               STR_BcmPBindCTX(dup));
      // The binding with the earlier first registration is dropped: b at 100 s against dup at 200
      // s drops b; at equal times dup is dropped and b goes on.
      if (b->mBindTime.mInitRegiTime.tv_sec < dup->mBindTime.mInitRegiTime.tv_sec) {
        torqRegDelBind(b, uFalse);
        return;
      }
      torqRegDelBind(dup, uFalse);
    }
    const xui8 cid = bcmUtilGetClustId(b->mBindId);
    // Every associated URI is filed, and also the AOR unless it is already among them; failures
    // are logged and the binding is kept.
    const xui32 n = b->mPAssocURICnt < BCM_P_ASSOC_URI_MAX ? b->mPAssocURICnt : BCM_P_ASSOC_URI_MAX;
    for (xui32 i = 0; i < n; ++i)
      if (torqInsertPuidHash(b->mPAssocURI[i], cid, b->mBindId) != uTrue)
        TORQ_LOG(L_MIN, kSrc, "bindCtxId:0x%lx) FAIL torqInsertPuidHash(%s)", static_cast<unsigned long>(b->mBindId),
                 b->mPAssocURI[i]);
    if (!b->mFlags.mAorInAssocURI && torqInsertPuidHash(b->mAor, cid, b->mBindId) != uTrue)
      TORQ_LOG(L_MIN, kSrc, "bindCtxId:0x%lx) FAIL torqInsertPuidHash(%s)", static_cast<unsigned long>(b->mBindId),
               b->mAor);
    b->mBindState = bcmPRegState_Registered;
    // A zero expiry becomes kDefaultRestoredExpires (60), and the refresh-await timer is started
    // for the full mExpires, not for any time left.
    b->mTimer = 0;
    if (b->mExpires == 0) b->mExpires = kDefaultRestoredExpires;
    torqRegSetTimer(b, torqRegTimerId_refresh_await, static_cast<xui32>(b->mExpires));
    ++kept;
  });
  TORQ_LOG(L_MAJ, kSrc, "@@@ STALBE BINDINGs:%u (UNSTABLE BINDINGs:%u REMOVED). (clustId:%u instId:%u)", kept, removed,
           clustId, instId);
  TORQ_LOG(L_MAJ, kSrc, "@@@ TORQ_BIND_CTX_MGR->mGetHoldEleNum(%u)=%u", clustId, t->mGetHoldEleNum(clustId));
  return uTrue;
}

void torqHaAct2Sby(HaEventStatus* status) {
  // Skipped when the recorded status already has the standby bit. Calls, subscriptions, bindings
  // and transactions are unloaded before the SIP layer goes standby.
  TorqFnLog fl(kSrc, "torqHaAct2Sby");
  if (status == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "status");
    return;
  }
  const xui8 clustId = static_cast<xui8>(status->mVClustID);
  if ((static_cast<xui32>(recordedStatus(clustId)) & kHaStandbyBit) != 0) {
    TORQ_LOG(L_INFO, kSrc, "HA STATUS ALREADY STANDBY (clustId:%u)", clustId);
    return;
  }
  const xui8 instId = ownInst();
  {
    TorqFnLog step(kSrc, "unloadData");
    unloadCallCtx(clustId, instId);
    unloadSubsCtx(clustId, instId);
    unloadBindCtx(clustId, instId);
    unloadTrCtx(clustId);
  }
  sipHaSetStandby(clustId);
}

void torqHaSby2Act(HaEventStatus* status) {
  // Skipped when the recorded status already has the active bit. Bindings load first, and the SIP
  // layer goes active before the completeSync steps, which query SIP call and subscription state
  // and look up bindings.
  TorqFnLog fl(kSrc, "torqHaSby2Act");
  if (status == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "status");
    return;
  }
  const xui8 clustId = static_cast<xui8>(status->mVClustID);
  if ((static_cast<xui32>(recordedStatus(clustId)) & kHaActiveBit) != 0) {
    TORQ_LOG(L_INFO, kSrc, "HA STATUS ALREADY ACTIVE (clustId:%u)", clustId);
    return;
  }
  const xui8 instId = ownInst();
  {
    TorqFnLog step(kSrc, "loadData");
    loadBindCtx(clustId, instId);
    loadCallCtx(clustId, instId);
    loadSubsCtx(clustId, instId);
  }
  sipHaSetActive(clustId);
  {
    TorqFnLog step(kSrc, "completeSync");
    completeSyncCall(clustId, instId);
    completeSyncSubs(clustId, instId);
    completeSyncBindNSubs(clustId, instId);
  }
}
