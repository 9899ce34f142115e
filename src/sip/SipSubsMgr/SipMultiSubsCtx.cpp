/*
 * Builds the per-cluster tables that hold subscription groups and reports when one of them grows.
 * sipSubsNewMultiSubsUIds sizes every table with sipSubsMultiSubsUIdSize and gives it
 * sipMultiSubsCtxUIdGrowFn as its grow callback. If any table fails, it frees the tables made
 * before it, so the caller gets either every requested table or none.
 */
#include "SipMultiSubsCtx.h"

#include <new>

void sipMultiSubsCtxUIdGrowFn(void* table, int oldSize) {
  const MultiSubsUId* uid = static_cast<const MultiSubsUId*>(table);
  // The new size is read from the table after growth; a null table logs 0 as the new size.
  ULOG(L_CRIT, LIBPS, "SipSubsCtxMgr", "[GROW] MultiSubsUId (%u) -> (%u)", static_cast<unsigned>(oldSize),
       uid != nullptr ? uid->mMaxBucketNum : 0u);
}

xui32 sipSubsMultiSubsUIdSize(xui32 elementCnt) {
  // Example: 25000 subscriptions give 25 entries and 500 give 10. 1500 give only 1, because the
  // floor of 10 applies only when the quotient is zero.
  const xui32 num = elementCnt / 1000;
  return num == 0 ? 10 : num;
}

Boolean sipSubsNewMultiSubsUIds(MultiSubsUId* tables[SIP_MULTI_SUBS_UID_MAX_CLUST], xui32 clustCnt,
                                xui32 elementCnt, void* subsMgr) {
  if (tables == nullptr) {
    genErrSet("Invalid NULL Input for sipSubsNewMultiSubsUIds()");
    return uFalse;
  }
  // All slots are nulled first, so slots beyond cnt, and all slots after a failure, read null.
  for (xui32 i = 0; i < SIP_MULTI_SUBS_UID_MAX_CLUST; ++i) tables[i] = nullptr;
  const xui32 num = sipSubsMultiSubsUIdSize(elementCnt);
  const xui32 cnt = clustCnt < SIP_MULTI_SUBS_UID_MAX_CLUST ? clustCnt : SIP_MULTI_SUBS_UID_MAX_CLUST;
  for (xui32 i = 0; i < cnt; ++i) {
    MultiSubsUId* uid = new (std::nothrow)
        MultiSubsUId(1, num, "MULTI-SUBS-LIST", static_cast<xi32>(num), nullptr, subsMgr, sipMultiSubsCtxUIdGrowFn);
    // A table that was allocated but reports itself invalid is deleted along with the earlier
    // ones. genErrSet is called here only when the allocation itself failed.
    if (uid == nullptr || uid->mIsValid != uTrue) {
      if (uid == nullptr) genErrSet("new MultiSubsUId(1,%u) Fail", num);
      delete uid;
      for (xui32 j = 0; j < i; ++j) {
        delete tables[j];
        tables[j] = nullptr;
      }
      return uFalse;
    }
    tables[i] = uid;
  }
  return uTrue;
}
