// The session table (see cmmSession.h for the page life).
#include "cmmSession.h"

#include <cerrno>

#include "acpMem.h"
#include "cmbError.h"

// Pages of slots addressed by session id (page number times CMM_SESSION_SLOT_COUNT plus slot
// number); free pages and free slots are each chained through ids, and every change happens under
// mMutex.
cmmPageTable gPageTable;

namespace {

constexpr const acp_char_t* sSource = "src/cm/cmm/cmmSession";

// Lock and unlock failures are asserted rather than returned, so callers have no failure path for
// them.
void sLock() {
  CM_ASSERT(sSource, acpThrMutexLock(&gPageTable.mMutex) == ACP_RC_SUCCESS,
            "acpThrMutexLock(&gPageTable.mMutex) == ACP_RC_SUCCESS");
}

void sUnlock() {
  CM_ASSERT(sSource, acpThrMutexUnlock(&gPageTable.mMutex) == ACP_RC_SUCCESS,
            "acpThrMutexUnlock(&gPageTable.mMutex) == ACP_RC_SUCCESS");
}

// Gives the page a slot array with every slot free and chained in order.
ACI_RC sAllocSlots(cmmPage* aPage) {
  void* sMemory = nullptr;
  // A page's slot array is allocated only when the page is first used.
  const acp_rc_t sRC = acpMemAlloc(&sMemory, sizeof(cmmSlot) * CMM_SESSION_SLOT_COUNT);
  if (sRC != ACP_RC_SUCCESS) {
    // The acp result code is left in errno for the caller.
    errno = sRC;
    return ACI_FAILURE;
  }
  aPage->mSlot = static_cast<cmmSlot*>(sMemory);
  for (acp_uint16_t i = 0; i < CMM_SESSION_SLOT_COUNT; i++) {
    aPage->mSlot[i].mSlotID = i;
    // Slot i points to i + 1, so slots are handed out in ascending order.
    aPage->mSlot[i].mNextFreeSlotID = static_cast<acp_uint16_t>(i + 1);
    aPage->mSlot[i].mSession = nullptr;
  }
  aPage->mSlotUseCount = 0;
  aPage->mFirstFreeSlotID = 0;
  return ACI_SUCCESS;
}

// Releases the slot array of an empty page other than page 0.
void sReleaseIfIdle(cmmPage* aPage) {
  // Page 0 is excluded because its reserved slot 0 lives there.
  if (aPage->mPageID != 0 && aPage->mSlotUseCount == 0 && aPage->mSlot != nullptr) {
    acpMemFree(aPage->mSlot);
    aPage->mSlot = nullptr;
    aPage->mFirstFreeSlotID = 0;
  }
}

}  // namespace

ACI_RC cmmSessionInitializeStatic() {
  gPageTable.mFirstFreePageID = 0;
  if (acpThrMutexCreate(&gPageTable.mMutex, ACP_THR_MUTEX_DEFAULT) != ACP_RC_SUCCESS) {
    return ACI_FAILURE;
  }
  for (acp_uint16_t i = 0; i < CMM_SESSION_PAGE_COUNT; i++) {
    cmmPage* sPage = &gPageTable.mPage[i];
    sPage->mPageID = i;
    sPage->mSlotUseCount = 0;
    sPage->mFirstFreeSlotID = 0;
    // Pages are chained in order, so ids are handed out from page 0 upward.
    sPage->mNextFreePageID = static_cast<acp_uint16_t>(i + 1);
    sPage->mSlot = nullptr;
  }
  if (sAllocSlots(&gPageTable.mPage[0]) != ACI_SUCCESS) {
    (void)acpThrMutexDestroy(&gPageTable.mMutex);
    return ACI_FAILURE;
  }
  // Slot 0 of page 0 stays reserved: id 0 means "not registered".
  gPageTable.mPage[0].mSlotUseCount = 1;
  // The free chain starts at slot 1, so the first session gets id 1.
  gPageTable.mPage[0].mFirstFreeSlotID = 1;
  return ACI_SUCCESS;
}

ACI_RC cmmSessionFinalizeStatic() {
  for (acp_uint16_t i = 0; i < CMM_SESSION_PAGE_COUNT; i++) {
    cmmPage* sPage = &gPageTable.mPage[i];
    if (sPage->mSlot != nullptr) {
      acpMemFree(sPage->mSlot);
      sPage->mSlot = nullptr;
    }
    sPage->mSlotUseCount = 0;
    sPage->mFirstFreeSlotID = 0;
    sPage->mNextFreePageID = 0;
  }
  gPageTable.mFirstFreePageID = 0;
  return acpThrMutexDestroy(&gPageTable.mMutex) == ACP_RC_SUCCESS ? ACI_SUCCESS : ACI_FAILURE;
}

ACI_RC cmmSessionAdd(cmiSession* aSession) {
  sLock();
  // No free page means every slot of every page is taken.
  if (gPageTable.mFirstFreePageID == CMM_SESSION_PAGE_NONE) {
    CM_SET_ERROR(sSource, cmERR_SESSION_LIMIT_REACHED);
    sUnlock();
    return ACI_FAILURE;
  }
  cmmPage* sPage = &gPageTable.mPage[gPageTable.mFirstFreePageID];
  // A page whose slots were released, or never allocated, gets a freshly chained array on reuse.
  if (sPage->mSlot == nullptr && sAllocSlots(sPage) != ACI_SUCCESS) {
    sUnlock();
    return ACI_FAILURE;
  }
  cmmSlot* sSlot = &sPage->mSlot[sPage->mFirstFreeSlotID];
  CM_ASSERT(sSource, sSlot->mSession == nullptr, "sSlot->mSession == NULL");
  sSlot->mSession = aSession;
  // Example: the first free slot 5 of page 2 gives id 2 * CMM_SESSION_SLOT_COUNT + 5.
  aSession->mSessionID = static_cast<acp_uint16_t>(sPage->mPageID * CMM_SESSION_SLOT_COUNT + sSlot->mSlotID);
  sPage->mSlotUseCount++;
  sPage->mFirstFreeSlotID = sSlot->mNextFreeSlotID;
  sSlot->mNextFreeSlotID = CMM_SESSION_SLOT_NONE;
  // A page with no free slot leaves the free-page list, and the next free page becomes the head.
  if (sPage->mFirstFreeSlotID == CMM_SESSION_SLOT_NONE) {
    gPageTable.mFirstFreePageID = sPage->mNextFreePageID;
    sPage->mNextFreePageID = CMM_SESSION_PAGE_NONE;
  }
  sUnlock();
  return ACI_SUCCESS;
}

ACI_RC cmmSessionRemove(cmiSession* aSession) {
  sLock();
  // The id is decoded the same way cmmSessionAdd built it.
  const acp_uint16_t sPageID = static_cast<acp_uint16_t>(aSession->mSessionID / CMM_SESSION_SLOT_COUNT);
  const acp_uint16_t sSlotID = static_cast<acp_uint16_t>(aSession->mSessionID % CMM_SESSION_SLOT_COUNT);
  cmmPage* sPage = &gPageTable.mPage[sPageID];
  if (sPage->mSlot == nullptr) {
    CM_SET_ERROR(sSource, cmERR_SESSION_DOES_NOT_EXIST);
    sUnlock();
    return ACI_FAILURE;
  }
  cmmSlot* sSlot = &sPage->mSlot[sSlotID];
  // A slot holding another session, or none, refuses the removal and leaves the table unchanged.
  if (sSlot->mSession != aSession) {
    CM_SET_ERROR(sSource, cmERR_INVALID_SESSION);
    sUnlock();
    return ACI_FAILURE;
  }
  sSlot->mSession = nullptr;
  aSession->mSessionID = 0;
  // The freed slot heads the page's free chain, so it is the next one reused.
  sSlot->mNextFreeSlotID = sPage->mFirstFreeSlotID;
  sPage->mFirstFreeSlotID = sSlotID;
  sPage->mSlotUseCount--;

  if (sPage->mSlotUseCount == CMM_SESSION_SLOT_COUNT - 1) {
    // The page was full: it heads the free-page list again. The page it
    // pushes down may be empty and now loses its slots.
    const acp_uint16_t sOldHead = gPageTable.mFirstFreePageID;
    sPage->mNextFreePageID = sOldHead;
    gPageTable.mFirstFreePageID = sPageID;
    if (sOldHead != CMM_SESSION_PAGE_NONE) {
      sReleaseIfIdle(&gPageTable.mPage[sOldHead]);
    }
  }
  // A page left empty behind the head frees its array; the head keeps its slots, so the next add
  // uses them without allocating.
  if (sPageID != gPageTable.mFirstFreePageID) {
    sReleaseIfIdle(sPage);
  }
  sUnlock();
  return ACI_SUCCESS;
}

ACI_RC cmmSessionFind(cmiSession** aSession, acp_uint16_t aSessionID) {
  sLock();
  // The page and slot come from the id as in cmmSessionRemove, read under the lock.
  const cmmPage* sPage = &gPageTable.mPage[aSessionID / CMM_SESSION_SLOT_COUNT];
  if (sPage->mSlot == nullptr || sPage->mSlot[aSessionID % CMM_SESSION_SLOT_COUNT].mSession == nullptr) {
    CM_SET_ERROR(sSource, cmERR_SESSION_DOES_NOT_EXIST);
    sUnlock();
    return ACI_FAILURE;
  }
  *aSession = sPage->mSlot[aSessionID % CMM_SESSION_SLOT_COUNT].mSession;
  sUnlock();
  return ACI_SUCCESS;
}
