// Subscription groups: up to three subscriptions that share one dialog (a
// notifier that received SUBSCRIBE requests for several event ids on it),
// kept per virtual cluster in a process-local growable id table. Groups are
// never replicated; a new active instance puts them back at their old ids
// from the replicated subscription rows.
#ifndef SIPMULTISUBSCTX_H
#define SIPMULTISUBSCTX_H

#include <cstddef>
#include <cstdint>

#include "GenUId.h"
#include "UType.h"

// Subscription id: cluster id in bits 56-63, instance id in 48-55 (255 for a
// group), the low 16 bits of the creation second in 32-47, the row uid in
// 0-31. 0 is never a valid id.
typedef xui64 SipSubsId;

// One group; its owner zeroes a new element and sets its id, whose low 32
// bits are the group's id in its table.
constexpr xui32 SIP_MULTI_SUBS_MAX = 3;
struct SipMultiSubsCtx {
  SipSubsId multiSubsId;               // the group id
  uint8_t subsCnt;                     // members
  SipSubsId subsId[SIP_MULTI_SUBS_MAX];  // 0: empty slot
};
static_assert(offsetof(SipMultiSubsCtx, subsCnt) == 8 && offsetof(SipMultiSubsCtx, subsId) == 16,
              "SipMultiSubsCtx layout");
static_assert(sizeof(SipMultiSubsCtx) == 40, "SipMultiSubsCtx is 40 bytes");

// The group table of one cluster; ids run from 1.
typedef GenUId<SipMultiSubsCtx> MultiSubsUId;
typedef GenUIdEntry<SipMultiSubsCtx> MultiSubsUIdEntry;
static_assert(sizeof(MultiSubsUIdEntry) == 56, "MultiSubsUIdEntry is 56 bytes");

// Group tables are kept for the first two clusters of the process.
constexpr xui32 SIP_MULTI_SUBS_UID_MAX_CLUST = 2;

// Grow notice of a group table: one CRIT line with the old and the new
// number of entries.
void sipMultiSubsCtxUIdGrowFn(void* table, int oldSize);

// Entries (and growth step) of a group table for a subscription capacity:
// one per thousand subscriptions, at least 10 when that gives none.
xui32 sipSubsMultiSubsUIdSize(xui32 elementCnt);

// One group table for each of the first clustCnt clusters, at most two, into
// tables[0] and tables[1] (the rest null), labelled "MULTI-SUBS-LIST" with
// the subscription manager as user pointer. uFalse, with nothing left
// created and the reason in errorData.string, when a table cannot be made.
Boolean sipSubsNewMultiSubsUIds(MultiSubsUId* tables[SIP_MULTI_SUBS_UID_MAX_CLUST], xui32 clustCnt,
                                xui32 elementCnt, void* subsMgr);

#endif  // SIPMULTISUBSCTX_H
