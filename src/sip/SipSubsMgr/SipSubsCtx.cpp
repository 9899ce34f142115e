// Rows and groups of the subscription store: take, initialise, find, remove
// and queue rows; make, store, find, change and free groups.
#include <sys/time.h>

#include <cstring>

#include "GenErr.h"
#include "SipDlgApi.h"
#include "SipMsgText.h"
#include "SipSubsCtxMgr.h"
#include "SipSubsEntity.h"
#include "SipSubsLog.h"
#include "SipSubsTimer.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipSubsCtx";

// Wall-clock seconds, passed to sipSubsMakeId when a row or group id is made.
xui64 sNowSec() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<xui64>(tv.tv_sec);
}

// The group table of the cluster of a group id (no message when none).
MultiSubsUId* sGroupTable(SipSubsCtxMgr* mgr, xui32 clustId) {
  // A negative index from mGetMultiSubsIdx means the cluster has no group table; null comes back
  // and callers fail without a message of their own.
  const int idx = mgr->mGetMultiSubsIdx(clustId);
  return idx < 0 ? nullptr : mgr->mMultiSubsCtxUId[idx];
}

// Step 3 of a removal: out of its group. uTrue when the dialog carries no
// other member any more (the group emptied and freed, or gone already).
bool sLeaveGroup(SipSubsCtx* pSubsCtx) {
  // A row in no group returns true, as does a row whose group cannot be found, so the caller may
  // unbind. Otherwise it returns true only when this member emptied the group, which is then
  // freed. Example: in a group of two, the first removal takes subsCnt from 2 to 1 and returns
  // false, keeping the dialog bound. The second takes it to 0, frees the group and returns true. A
  // row not listed in its group also returns false.
  if (pSubsCtx->multiSubsId == 0) return true;
  SipMultiSubsCtx* group = nullptr;
  if (sipSubsFindMultiSubsCtx(pSubsCtx->multiSubsId, &group) != uTrue) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) multiSubsId(0x%lx) not existed", pSubsCtx->subsId, pSubsCtx->multiSubsId);
    return true;
  }
  Boolean emptied = uFalse;
  (void)sipSubsUpdateMultiSubsCtxDelSubs(group, pSubsCtx->subsId, &emptied);
  if (emptied != uTrue) return false;
  (void)sipSubsRemoveMultiSubsCtx(group);
  return true;
}

// Step 5: the row freed.
Boolean sFreeRow(SipSubsCtxMgr* mgr, SipSubsCtx* pSubsCtx, bool withErr) {
  // The slot is reset by the cluster and uid packed in the id. subsId is zeroed only on success,
  // so after a failed reset the row still carries its id. withErr only chooses whether errorData's
  // text is logged.
  const SipSubsId id = pSubsCtx->subsId;
  if (mgr->mSubsShmUId->mReset(sipSubsIdClust(id), static_cast<xi32>(sipSubsIdUid(id))) != uTrue) {
    if (withErr)
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL SUBS_SHM_UID->mReset err(%s)", id, errorData.string);
    else
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL SUBS_SHM_UID->mReset", id);
    return uFalse;
  }
  pSubsCtx->subsId = 0;
  return uTrue;
}

Boolean sRemove(SipSubsCtx* pSubsCtx, Boolean stopTimer, bool unbind) {
  // The order is: check the row, cancel with sipSubsTimerId_Max when stopTimer is uTrue, leave the
  // group, unbind the dialog's subscription usage when asked and no other member remains on the
  // dialog, then free the row. The result is that of the free alone; a failed unbind is only
  // logged.
  if (!sipSubsChkCtx(kSrc, pSubsCtx)) return uFalse;
  const SipSubsId id = pSubsCtx->subsId;
  SipSubsCtxMgr* mgr = sipSubsGetCtxMgr();
  if (mgr == nullptr) return uFalse;
  SIP_SUBS_DEB1(kSrc, "subsId:0x%lx) sipSubsRemoveCtx::clustId(%d) instId(%d) uid(%d)", id,
                static_cast<int>(sipSubsIdClust(id)), static_cast<int>(sipSubsIdInst(id)),
                static_cast<int>(sipSubsIdUid(id)));
  if (stopTimer == uTrue) (void)sipSubsCancelTimer(pSubsCtx, sipSubsTimerId_Max);
  const bool lastOnDialog = sLeaveGroup(pSubsCtx);
  if (unbind && lastOnDialog) {
    const SipRtn rtn = sipDlgUnbindUsage(pSubsCtx->dlgId, sipDlgUsage_Subscription);
    if (rtn != sipRtn_OK)
      SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipDlgUnbindUsage(rtn:%s dlgId:0x%lx)", id, STR_SipRtn(rtn),
                   pSubsCtx->dlgId);
    else
      SIP_SUBS_INFO(kSrc, "subsId:0x%lx) OK sipDlgUnbindUsage(dlgId:0x%lx)", id, pSubsCtx->dlgId);
  }
  return sFreeRow(mgr, pSubsCtx, unbind);
}

void sLogGroupFind(const char* what, SipSubsId multiSubsId) {
  SIP_SUBS_DEB1(kSrc, "multiSubsId:0x%lx) %s::clustId(%d) instId(%d) uid(%d)", multiSubsId, what,
                static_cast<int>(sipSubsIdClust(multiSubsId)), static_cast<int>(sipSubsIdInst(multiSubsId)),
                static_cast<int>(sipSubsIdUid(multiSubsId)));
}

// The group of a search by member: found and not empty.
Boolean sSearchGroup(SipSubsId multiSubsId, SipMultiSubsCtx** ppGroup) {
  // An empty group counts as not found, the same as a missing one.
  if (sipSubsFindMultiSubsCtx(multiSubsId, ppGroup) != uTrue) {
    SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) FAIL sipSubsFindMultiSubsCtx", multiSubsId);
    return uFalse;
  }
  if ((*ppGroup)->subsCnt == 0) {
    SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) no subscription", multiSubsId);
    return uFalse;
  }
  return uTrue;
}

// The first member of a group, in slot order, that `match` takes (members
// that cannot be found are passed over); kRefused stops the search. Logs
// the group search.
enum { kMatch, kNoMatch, kRefused };
template <class Match>
int sFindMember(SipSubsId multiSubsId, SipSubsCtx** ppSubsCtx, Match match) {
  // A missing or empty group gives kRefused, so callers log NOT FOUND only for kNoMatch. Example:
  // slots [0, A, B], with A's lookup failing and B matching, yield kMatch with B.
  sLogGroupFind("sipSubsFindCtx", multiSubsId);
  SipMultiSubsCtx* group = nullptr;
  if (sSearchGroup(multiSubsId, &group) != uTrue) return kRefused;
  for (SipSubsId member : group->subsId) {
    SipSubsCtx* row = nullptr;
    if (member == 0 || sipSubsFindCtx(member, &row) != uTrue) continue;
    const int m = match(row);
    if (m == kNoMatch) continue;
    if (m == kMatch) *ppSubsCtx = row;
    return m;
  }
  return kNoMatch;
}

}  // namespace

// ---------------------------------------------------------------------------
// Rows.

Boolean sipSubsGetCtx(xui32 clustId, xui32 instId, SipSubsCtx** ppSubsCtx) {
  if (ppSubsCtx == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "ppSubsCtx");
    return uFalse;
  }
  SipSubsCtxMgr* mgr = sipSubsGetCtxMgr();
  if (mgr == nullptr) return uFalse;
  xi32 uid = 0;
  SipSubsCtx* row = nullptr;
  // mPreSet hands out a free uid and its row in the cluster's table. The row is zeroed so that
  // nothing of an earlier occupant remains, then cluster, instance and id are set.
  if (mgr->mSubsShmUId->mPreSet(clustId, &uid, &row, nullptr) != uTrue) {
    SIP_SUBS_MIN(kSrc, "FAIL SUBS_SHM_UID->mPreSet err(%s)", errorData.string);
    return uFalse;
  }
  SIP_SUBS_DEB3(kSrc, "SUBS_SHM_UID->mGetHoldEleNum(%d) = %d", static_cast<int>(clustId),
                static_cast<int>(mgr->mSubsShmUId->mGetHoldEleNum(clustId)));
  memset(static_cast<void*>(row), 0, sizeof(*row));
  row->clustId = static_cast<uint8_t>(clustId);
  row->instId = static_cast<uint8_t>(instId);
  // The id is made from cluster, instance, the current second and the uid; later lookups take
  // cluster and uid back out of it with sipSubsIdClust and sipSubsIdUid.
  row->subsId = sipSubsMakeId(clustId, instId, sNowSec(), static_cast<xui32>(uid));
  SIP_SUBS_DEB1(kSrc, "subsId:0x%lx) new SipSubsCtx created.(clustId:%d instId:%d uid:%d)", row->subsId,
                static_cast<int>(clustId), static_cast<int>(instId), static_cast<int>(uid));
  *ppSubsCtx = row;
  return uTrue;
}

Boolean sipSubsInitCtx(SipSubsCtx* pSubsCtx, SipSubsType subsType, SipDlgId dlgId, SipSubsState subsState,
                       const char* evtId) {
  // Fails when sipSubsChkCtx rejects the row, when the dialog id is 0, or when no entity exists. A
  // null or empty evtId is stored as SIP_SUBS_NULL_EVTID, though the log shows the raw value. The
  // entity's parameters are copied into the row, so handlers read scParm rather than the entity.
  // Subscriber rows start with the default Expires; notifier rows leave expires as it was.
  if (!sipSubsChkCtx(kSrc, pSubsCtx)) return uFalse;
  if (dlgId == 0) {
    SIP_SUBS_MIN(kSrc, "SipDlgId is invalid");
    return uFalse;
  }
  SipSubsEntity* e = SipSubsEntity::sInstance;
  if (e == nullptr) {
    SIP_SUBS_MIN(kSrc, "no subscription manager");
    return uFalse;
  }
  const char* id = evtId != nullptr && evtId[0] != '\0' ? evtId : SIP_SUBS_NULL_EVTID;
  SIP_SUBS_INFO(kSrc, "==================== SUBSCRIPTION INIT DATA(subsId:0x%lx) ========================",
                pSubsCtx->subsId);
  SIP_SUBS_INFO(kSrc, "-subsId(0x%lx)", pSubsCtx->subsId);
  SIP_SUBS_INFO(kSrc, "-instId(%d)", static_cast<int>(pSubsCtx->instId));
  SIP_SUBS_INFO(kSrc, "-clustId(%d)", static_cast<int>(pSubsCtx->clustId));
  SIP_SUBS_INFO(kSrc, "-subsType(%s)", STR_SipSubsType(subsType));
  SIP_SUBS_INFO(kSrc, "-dlgId(0x%lx)", dlgId);
  SIP_SUBS_INFO(kSrc, "-subsState(%s)", STR_SipSubsState(subsState));
  SIP_SUBS_INFO(kSrc, "-evtId(%s)", evtId != nullptr ? evtId : "null");
  pSubsCtx->subsType = subsType;
  pSubsCtx->subsState = subsState;
  pSubsCtx->dlgId = dlgId;
  sipCopyTo(pSubsCtx->evtId, id);
  gettimeofday(&pSubsCtx->timeInfo.initSubsTime, nullptr);
  pSubsCtx->scParm = e->mScParm;
  if (subsType == sipSubsType_Subscriber) pSubsCtx->expires = e->mScParm.mDefaultSubsExpires;
  return uTrue;
}

Boolean sipSubsSetCtx(xui32 clustId, xi32 uid, const SipSubsCtx* pSubsCtx) {
  if (!sipSubsChkCtx(kSrc, pSubsCtx)) return uFalse;
  SipSubsCtxMgr* mgr = sipSubsGetCtxMgr();
  if (mgr == nullptr) return uFalse;
  // Stores the row at the given cluster and uid with mISet; a failure is logged with errorData's
  // text.
  if (mgr->mSubsShmUId->mISet(clustId, uid, pSubsCtx, nullptr, uFalse) != uTrue) {
    SIP_SUBS_MIN(kSrc, "FAIL SUBS_SHM_UID->mISet(clustId:%d uid:%d subsId:0x%lx) err(%s)", static_cast<int>(clustId),
                 uid, pSubsCtx->subsId, errorData.string);
    return uFalse;
  }
  SIP_SUBS_DEB1(kSrc, "subsId:0x%lx) new SipSubsCtx set.(clustId:%d uid:%d)", pSubsCtx->subsId,
                static_cast<int>(clustId), uid);
  return uTrue;
}

void sipSubsSetState(SipSubsCtx* pSubsCtx, SipSubsState state) {
  if (!sipSubsChkCtx(kSrc, pSubsCtx)) return;
  SIP_SUBS_DEB1(kSrc, "subsId:0x%lx) subscription state changed(%s ---> %s)", pSubsCtx->subsId,
                STR_SipSubsState(pSubsCtx->subsState), STR_SipSubsState(state));
  pSubsCtx->subsState = state;
  // Entering Unsubscribing or Rejected also sets isTerminating; nothing in this function clears it
  // again.
  if (state == sipSubsState_Unsubscribing || state == sipSubsState_Rejected) pSubsCtx->flags.isTerminating = 1;
}

Boolean sipSubsFindCtx(SipSubsId subsId, SipSubsCtx** ppSubsCtx) {
  if (subsId == 0) {
    SIP_SUBS_MIN(kSrc, "SipSubsId is invalid");
    return uFalse;
  }
  if (ppSubsCtx == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "ppSubsCtx");
    return uFalse;
  }
  SIP_SUBS_DEB1(kSrc, "subsId:0x%lx) sipSubsFindCtx::clustId(%d) instId(%d) uid(%d)", subsId,
                static_cast<int>(sipSubsIdClust(subsId)), static_cast<int>(sipSubsIdInst(subsId)),
                static_cast<int>(sipSubsIdUid(subsId)));
  SipSubsCtxMgr* mgr = sipSubsGetCtxMgr();
  if (mgr == nullptr) return uFalse;
  SipSubsCtx* row = nullptr;
  // Finds the slot by the cluster and uid in the id, then compares the whole id. A row freed by
  // sFreeRow has subsId 0 and fails, as does a slot now holding a row with another id.
  if (mgr->mSubsShmUId->mFind(sipSubsIdClust(subsId), static_cast<xi32>(sipSubsIdUid(subsId)), &row, nullptr) !=
      uTrue) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL SUBS_SHM_UID->mFind", subsId);
    return uFalse;
  }
  if (row->subsId != subsId) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) different subsId(0x%lx VS 0x%lx)", subsId, subsId, row->subsId);
    return uFalse;
  }
  *ppSubsCtx = row;
  return uTrue;
}

Boolean sipSubsFindCtx(SipSubsId multiSubsId, const char* evtId, SipSubsCtx** ppSubsCtx) {
  if (multiSubsId == 0) {
    SIP_SUBS_MIN(kSrc, "SipSubsId is invalid");
    return uFalse;
  }
  if (evtId == nullptr || evtId[0] == '\0') {
    SIP_SUBS_DEB2(kSrc, "%s is NULL or null value", "evtId");
    return uFalse;
  }
  if (ppSubsCtx == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "ppSubsCtx");
    return uFalse;
  }
  // Returns the first group member, in slot order, whose evtId equals the given one. A missing or
  // empty group fails without the NOT FOUND message.
  const int found = sFindMember(multiSubsId, ppSubsCtx, [evtId](const SipSubsCtx* row) {
    return SIP_SUBS_FIELD_EQ(row->evtId, evtId) ? kMatch : kNoMatch;
  });
  if (found == kNoMatch)
    SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) NOT FOUND any subscription(evtId:%s)", multiSubsId, evtId);
  return found == kMatch ? uTrue : uFalse;
}

Boolean sipSubsFindCtx(SipSubsId multiSubsId, SipMethod method, xui32 cseq, SipSubsCtx** ppSubsCtx) {
  if (multiSubsId == 0) {
    SIP_SUBS_MIN(kSrc, "SipSubsId is invalid");
    return uFalse;
  }
  if (cseq == 0) {
    SIP_SUBS_DEB2(kSrc, "%s is zero", "cseq");
    return uFalse;
  }
  if (ppSubsCtx == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "ppSubsCtx");
    return uFalse;
  }
  // A SUBSCRIBE is matched on subsCSeq and a NOTIFY on cseq, which procNotifyEvt records before
  // the NOTIFY is sent. Any other method refuses at the first member found. In a group whose
  // members all fail lookup the lambda never runs, and the result is NOT FOUND instead.
  const int found = sFindMember(multiSubsId, ppSubsCtx, [multiSubsId, method, cseq](const SipSubsCtx* row) {
    if (method == sipMethod_SUBSCRIBE) return row->subsCSeq == cseq ? kMatch : kNoMatch;
    if (method == sipMethod_NOTIFY) return row->cseq == cseq ? kMatch : kNoMatch;
    SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) invalid SIP method(%s)", multiSubsId, STR_SipMethod(method, uFalse));
    return kRefused;
  });
  if (found == kNoMatch)
    SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) NOT FOUND any subscription(method:%s cseq:%u)", multiSubsId,
                 STR_SipMethod(method, uFalse), cseq);
  return found == kMatch ? uTrue : uFalse;
}

// Removes the row, and unbinds the dialog usage when the row is the last on its dialog.
Boolean sipSubsRemoveCtx(SipSubsCtx* pSubsCtx, Boolean stopTimer) { return sRemove(pSubsCtx, stopTimer, true); }

Boolean sipSubsRemoveCtx(SipSubsId subsId, Boolean stopTimer) {
  // The row is found by id first, so a zero or stale id fails before anything is touched.
  if (subsId == 0) {
    SIP_SUBS_MIN(kSrc, "SipSubsId is invalid");
    return uFalse;
  }
  SipSubsCtx* row = nullptr;
  if (sipSubsFindCtx(subsId, &row) != uTrue) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL sipSubsFindCtx", subsId);
    return uFalse;
  }
  return sRemove(row, stopTimer, true);
}

Boolean sipSubsRemoveCtxNoDlgUnbind(SipSubsCtx* pSubsCtx, Boolean stopTimer) {
  // Like sipSubsRemoveCtx, but the dialog usage is never unbound and a failed slot reset is logged
  // without errorData.
  return sRemove(pSubsCtx, stopTimer, false);
}

Boolean sipSubsSyncCtx(SipSubsCtx* pSubsCtx) {
  if (!sipSubsChkCtx(kSrc, pSubsCtx)) return uFalse;
  const SipSubsId id = pSubsCtx->subsId;
  SipSubsCtxMgr* mgr = sipSubsGetCtxMgr();
  if (mgr == nullptr) return uFalse;
  // Calls mSync on the row's slot, found by the cluster and uid in its id.
  if (mgr->mSubsShmUId->mSync(sipSubsIdClust(id), static_cast<xi32>(sipSubsIdUid(id))) != uTrue) {
    SIP_SUBS_MIN(kSrc, "subsId:0x%lx) FAIL SUBS_SHM_UID->mSync(clustId:%u uid:%u)", id, sipSubsIdClust(id),
                 sipSubsIdUid(id));
    return uFalse;
  }
  return uTrue;
}

// ---------------------------------------------------------------------------
// Groups.

Boolean sipSubsGetMultiSubsCtx(xui32 clustId, SipMultiSubsCtx** ppMultiSubsCtx) {
  if (ppMultiSubsCtx == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "ppMultiSubsCtx");
    return uFalse;
  }
  SipSubsCtxMgr* mgr = sipSubsGetCtxMgr();
  if (mgr == nullptr) return uFalse;
  MultiSubsUId* table = sGroupTable(mgr, clustId);
  if (table == nullptr) return uFalse;
  xi32 uid = 0;
  SipMultiSubsCtx* group = nullptr;
  // Reserves a group slot in the cluster's table. The group is zeroed, so it starts with no
  // members and subsCnt 0, and its id takes SIP_SUBS_MULTI_INST_ID as the instance.
  if (table->mPreSet(&uid, &group, nullptr, nullptr) != uTrue) {
    SIP_SUBS_MIN(kSrc, "FAIL MULTI_SUBS_UID(%d)->mPreSet", static_cast<int>(clustId));
    return uFalse;
  }
  SIP_SUBS_DEB3(kSrc, "MULTI_SUBS_UID(%d)->mGetHoldEntryNum() = %d", static_cast<int>(clustId),
                static_cast<int>(table->mGetHoldEntryNum()));
  memset(static_cast<void*>(group), 0, sizeof(*group));
  group->multiSubsId = sipSubsMakeId(clustId, SIP_SUBS_MULTI_INST_ID, sNowSec(), static_cast<xui32>(uid));
  SIP_SUBS_DEB1(kSrc, "multiSubsId:0x%lx) new SipMultiSubsCtx created.(clustId:%d instId:%d uid:%d)",
                group->multiSubsId, static_cast<int>(clustId), static_cast<int>(SIP_SUBS_MULTI_INST_ID),
                static_cast<int>(uid));
  *ppMultiSubsCtx = group;
  return uTrue;
}

Boolean sipSubsSetMultiSubsCtx(xui32 clustId, xi32 uid, const SipMultiSubsCtx* pMultiSubsCtx) {
  if (!sipSubsChkGroup(kSrc, pMultiSubsCtx)) return uFalse;
  SipSubsCtxMgr* mgr = sipSubsGetCtxMgr();
  if (mgr == nullptr) return uFalse;
  MultiSubsUId* table = sGroupTable(mgr, clustId);
  // Example: with mElementCnt 1000, a uid of 0, a negative uid or 1001 is refused before mISet is
  // called, while 1 to 1000 are passed on.
  if (table == nullptr) return uFalse;
  // The table grows to reach uid; an index no group of this capacity can
  // have (the id came from replicated memory) must not make it grow.
  if (uid < 1 || static_cast<xui32>(uid) > mgr->mElementCnt ||
      table->mISet(uid, const_cast<SipMultiSubsCtx*>(pMultiSubsCtx), nullptr, nullptr, uFalse) != uTrue) {
    SIP_SUBS_MIN(kSrc, "FAIL MULTI_SUBS_UID(%d)->mISet(uid:%d multiSubsId:0x%lx)", static_cast<int>(clustId), uid,
                 pMultiSubsCtx->multiSubsId);
    return uFalse;
  }
  SIP_SUBS_DEB1(kSrc, "multiSubsId:0x%lx) new SipMultiSubsCtx set.(uid:%d)", pMultiSubsCtx->multiSubsId, uid);
  return uTrue;
}

Boolean sipSubsFindMultiSubsCtx(SipSubsId multiSubsId, SipMultiSubsCtx** ppMultiSubsCtx) {
  if (multiSubsId == 0) {
    SIP_SUBS_MIN(kSrc, "SipSubsId is invalid");
    return uFalse;
  }
  if (ppMultiSubsCtx == nullptr) {
    SIP_SUBS_DEB2(kSrc, "%s is NULL", "ppMultiSubsCtx");
    return uFalse;
  }
  sLogGroupFind("sipSubsFindMultiSubsCtx", multiSubsId);
  SipSubsCtxMgr* mgr = sipSubsGetCtxMgr();
  if (mgr == nullptr) return uFalse;
  // The cluster in the id selects the table and the uid selects the slot; unlike sipSubsFindCtx,
  // the stored id is not compared.
  const xui32 clustId = sipSubsIdClust(multiSubsId);
  MultiSubsUId* table = sGroupTable(mgr, clustId);
  if (table == nullptr) return uFalse;
  SipMultiSubsCtx* group = nullptr;
  if (table->mFind(static_cast<xi32>(sipSubsIdUid(multiSubsId)), &group, nullptr) != uTrue) {
    SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) FAIL MULTI_SUBS_UID(%d)->mFind", multiSubsId, static_cast<int>(clustId));
    return uFalse;
  }
  *ppMultiSubsCtx = group;
  return uTrue;
}

Boolean sipSubsRemoveMultiSubsCtx(SipMultiSubsCtx* pMultiSubsCtx) {
  if (!sipSubsChkGroup(kSrc, pMultiSubsCtx)) return uFalse;
  const SipSubsId id = pMultiSubsCtx->multiSubsId;
  SipSubsCtxMgr* mgr = sipSubsGetCtxMgr();
  if (mgr == nullptr) return uFalse;
  MultiSubsUId* table = sGroupTable(mgr, sipSubsIdClust(id));
  if (table == nullptr) return uFalse;
  sLogGroupFind("sipSubsRemoveMultiSubsCtx", id);
  // Resets the group's slot; multiSubsId is zeroed only on success. Member rows are not touched
  // here; a group reached from sLeaveGroup is already empty.
  if (table->mReset(static_cast<xi32>(sipSubsIdUid(id))) != uTrue) {
    SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) FAIL MULTI_SUBS_UID(%d)->mReset", id,
                 static_cast<int>(sipSubsIdClust(id)));
    return uFalse;
  }
  pMultiSubsCtx->multiSubsId = 0;
  return uTrue;
}

Boolean sipSubsUpdateMultiSubsCtxAddSubs(SipMultiSubsCtx* pMultiSubsCtx, SipSubsId subsId) {
  if (!sipSubsChkGroup(kSrc, pMultiSubsCtx)) return uFalse;
  if (subsId == 0) {
    SIP_SUBS_MIN(kSrc, "SipSubsId is invalid");
    return uFalse;
  }
  // An id already present returns uTrue without being counted again. This check runs before the
  // capacity check, so re-adding to a full group succeeds. A new id takes the first zero slot.
  // Example: slots [A, 0, B] with subsCnt 2 become [A, C, B] and 3 when C is added.
  for (SipSubsId member : pMultiSubsCtx->subsId) {
    if (member == subsId) return uTrue;
  }
  if (pMultiSubsCtx->subsCnt >= SIP_MULTI_SUBS_MAX) {
    SIP_SUBS_MIN(kSrc, "multiSubsId:0x%lx) no resource for multi-subscription", pMultiSubsCtx->multiSubsId);
    return uFalse;
  }
  for (SipSubsId& slot : pMultiSubsCtx->subsId) {
    if (slot == 0) {
      slot = subsId;
      ++pMultiSubsCtx->subsCnt;
      return uTrue;
    }
  }
  return uFalse;
}

Boolean sipSubsUpdateMultiSubsCtxDelSubs(SipMultiSubsCtx* pMultiSubsCtx, SipSubsId subsId, Boolean* pIsRemoved) {
  if (!sipSubsChkGroup(kSrc, pMultiSubsCtx)) return uFalse;
  if (subsId == 0) {
    SIP_SUBS_MIN(kSrc, "SipSubsId is invalid");
    return uFalse;
  }
  // With subsCnt 0 it fails without writing *pIsRemoved, so the caller's initial value stands;
  // sLeaveGroup starts it at uFalse. Otherwise the first slot equal to subsId is cleared and
  // counted off, and *pIsRemoved reports whether the group is now empty. An id not in the group
  // fails with *pIsRemoved set to uFalse.
  if (pMultiSubsCtx->subsCnt == 0) {
    SIP_SUBS_INFO(kSrc, "multiSubsId:0x%lx) no subscription", pMultiSubsCtx->multiSubsId);
    return uFalse;
  }
  for (SipSubsId& slot : pMultiSubsCtx->subsId) {
    if (slot != subsId) continue;
    slot = 0;
    // The last member leaving empties the group: its caller unbinds the
    // dialog's usage and frees the group, which would leak otherwise.
    --pMultiSubsCtx->subsCnt;
    if (pIsRemoved != nullptr) *pIsRemoved = pMultiSubsCtx->subsCnt == 0 ? uTrue : uFalse;
    return uTrue;
  }
  if (pIsRemoved != nullptr) *pIsRemoved = uFalse;
  return uFalse;
}
