// Session table: gives every registered session a 16-bit id and finds the
// session again by that id.
//
// The table is a two-level page table of 128 pages of 512 slots; an id is
// page x 512 + slot. Page 0 keeps its slot array for the life of the table
// and its slot 0 is never handed out, so id 0 means "not registered". Other
// pages get their slot array with the first add that reaches them and give
// it back when they empty, unless they head the free-page list. Free slots
// of a page and pages with a free slot form intrusive lists, so adding and
// removing take constant time.
//
//   page state      event                         next state
//   -------------   ---------------------------   ----------------------------
//   no slots        add reaches the page          slots (on the free-page list)
//   slots           add takes its last free slot  full (off the free-page list)
//   full            remove                        slots (pushed as list head)
//   slots, empty    remove, page not 0, not head  no slots (array freed)
//
// Every operation runs under the table's mutex; the sessions themselves are
// not locked. A failed lock or unlock is an assertion failure. Operations
// return ACI_SUCCESS, or ACI_FAILURE with the error in the calling thread's
// error manager (source "src/cm/cmm/cmmSession").
#ifndef CMM_SESSION_H
#define CMM_SESSION_H

#include "aciErrorMgr.h"
#include "acpThr.h"
#include "acpTypes.h"
#include "cmnLink.h"

// A session of the communication interface. The table reads and writes only
// mSessionID; the interface (cmi.h) owns the rest.
struct cmiSession {
  cmnLink* mLink;               // the peer link serving the session, null while none
  void* mOwner;                 // the caller's object
  acp_uint16_t mSessionID;      // 0 = not registered
  acp_uint16_t mCounterpartID;  // kept for the caller; cleared at registration
  acp_uint8_t mBaseVersion;     // agreed base-module version (handshake answer)
  acp_uint8_t mModuleID;        // the protocol module the session speaks
  acp_uint8_t mModuleVersion;   // agreed module version (handshake answer)
};

constexpr acp_uint16_t CMM_SESSION_PAGE_COUNT = 128;
constexpr acp_uint16_t CMM_SESSION_SLOT_COUNT = 512;
constexpr acp_uint16_t CMM_SESSION_PAGE_NONE = CMM_SESSION_PAGE_COUNT;  // ends the free-page list
constexpr acp_uint16_t CMM_SESSION_SLOT_NONE = CMM_SESSION_SLOT_COUNT;  // ends a free list; marks a taken slot

struct cmmSlot {
  acp_uint16_t mSlotID;
  acp_uint16_t mNextFreeSlotID;
  cmiSession* mSession;  // null when free
};

struct cmmPage {
  acp_uint16_t mPageID;
  acp_uint16_t mSlotUseCount;
  acp_uint16_t mFirstFreeSlotID;
  acp_uint16_t mNextFreePageID;
  cmmSlot* mSlot;  // CMM_SESSION_SLOT_COUNT slots, one allocation; null while none
};

struct cmmPageTable {
  acp_uint16_t mFirstFreePageID;
  acp_thr_mutex_t mMutex;
  cmmPage mPage[CMM_SESSION_PAGE_COUNT];
};

extern cmmPageTable gPageTable;

// Starts the table: every page empty and chained on the free-page list,
// page 0 with its slot array and slot 0 reserved. -1 when the mutex or the
// page-0 array cannot be had.
ACI_RC cmmSessionInitializeStatic();
// Frees every slot array and destroys the mutex; -1 when the destroy fails.
ACI_RC cmmSessionFinalizeStatic();
// Gives aSession the next free id (the first add after start gets 1, the
// 512th gets 512). cmERR_SESSION_LIMIT_REACHED when all 65535 ids are
// taken; -1 (errno) when a slot array cannot be allocated.
ACI_RC cmmSessionAdd(cmiSession* aSession);
// Frees aSession's slot and sets its id to 0. cmERR_SESSION_DOES_NOT_EXIST
// when the id's page has no slots, cmERR_INVALID_SESSION when the slot holds
// another session (a second remove: the id is 0 by then).
ACI_RC cmmSessionRemove(cmiSession* aSession);
// Stores the session registered under aSessionID in *aSession;
// cmERR_SESSION_DOES_NOT_EXIST for a page without slots or an empty slot
// (*aSession untouched).
ACI_RC cmmSessionFind(cmiSession** aSession, acp_uint16_t aSessionID);

#endif  // CMM_SESSION_H
