// The call row (SipCallCtx) with its parts (dialog list, flags, milestones,
// timer slots), the call table instance, and the operations on rows: the
// store (take, initialise, find, place, remove, replicate, state, release
// cause, milestones), the dialog list with its option-tag masks, and the
// record printers.
//
// A row lives in the call table (SipCallDataMgr.h), one part per virtual
// cluster, and is written in place by the active process of its cluster.
// It is plain data but for userPtr, an address in the process that set it.
//
// Row life:
//
//   from   event                                          to
//   free   sipCallGetCtx (replication: Set)               taken: zeroed, id, cluster, instance
//   taken  sipCallInitCtx                                 live: type, state, slot 0, Attempt, parameters
//   taken  creation failed: sipCallRemoveCtx              free (replication: Reset)
//   live   state machine events                           live; Update after each event that
//                                                         involves Confirmed (SipCallBsm.cpp)
//   live   sipCallRemoveCtx / ...NoDlgUnbind (Reset)      free; the record's callId is 0
//   free   sipCallSetCtx (Set)                            live with the given record
//
// Replication: a row reaches the standby when it is taken and freed, and
// when sipCallSyncCtx is called; changes in place are not replicated
// otherwise.
//
// The dialog list: slot 0 holds the dialog the call was created with, slots
// 1-4 the dialogs of forks. A slot is in use while its mDlgId is set.
// mDlgCnt counts the slots taken since the call began and never goes down;
// it is kept at most 5, and every walk over the list is bounded by
// min(mDlgCnt, 5) so that a damaged count read from shared memory never
// leads past the five slots.
//
// Every operation checks its arguments first: a null pointer logs "%s is
// NULL" at DEB2, a record or call id 0 "SipCallId is invalid" at MIN; the
// result is then uFalse (or nothing). Nothing works before sipCallMgrInit
// made the manager: the table is reached through the manager, and a manager
// without table makes every store operation fail with a MIN line. Event
// thread only.
#ifndef SIPCALLCTX_H
#define SIPCALLCTX_H

#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "GenShmUId.h"
#include "SipCallTypes.h"
#include "SipDlgTypes.h"
#include "UType.h"

// The slot of the dialog the call was created with.
constexpr uint8_t DFLT_SIP_DLG_IDX = 0;
// Dialogs of one call at most.
constexpr uint8_t SIP_CALL_MAX_DLG = 5;

// One dialog of a call.
struct SipCallDlgSlot {
  char mTag[64];        // local tag
  char mServeTag[64];   // remote tag
  SipDlgId mDlgId;      // 0: free, or let go
  xui32 mLocSupportedTagBit;
  xui32 mLocRequireTagBit;
  xui32 mRmtSupportedTagBit;
  xui32 mRmtRequireTagBit;
  Boolean mRequiredPRACK;  // a reliable provisional response is outstanding
  xui32 mRSeq;             // its RSeq
};
static_assert(sizeof(SipCallDlgSlot) == 160, "a dialog slot is 160 bytes");

struct SipCallDlgInfo {
  uint8_t mDlgCnt;     // slots taken so far, at most 5
  uint8_t mDetDlgIdx;  // the determined dialog; 0 until determined
  SipCallDlgSlot dlgList[SIP_CALL_MAX_DLG];
};
static_assert(offsetof(SipCallDlgInfo, dlgList) == 8 && sizeof(SipCallDlgInfo) == 808, "SipCallDlgInfo layout");

struct SipCallTime {
  struct timeval time[sipCallTimeId_Max];  // seconds 0: unset
};

struct SipCallTimer {
  xui32 tmVal[sipCallTimerId_Max];  // timer ids; 0: not armed
};

// One 32-bit word, bit 0 the least significant.
struct SipCallFlags {
  xui32 isAck2InitialINVITE : 1;    // 0
  xui32 isTerminating : 1;          // 1
  xui32 mustBeTerminated : 1;       // 2
  xui32 isNotAckPR : 1;             // 3
  xui32 isNoPrack : 1;              // 4 kept and printed only
  xui32 isSndRefer : 1;             // 5 kept and printed only
  xui32 isRcvRefer : 1;             // 6 kept and printed only
  xui32 waitRsp2BYE : 1;            // 7
  xui32 waitRsp2CANCEL : 1;         // 8
  xui32 waitFinalRsp4Rel : 1;       // 9
  xui32 waitACK4Rel : 1;            // 10
  xui32 waitSndFinalRsp4Rel : 1;    // 11
  xui32 waitSndRsp2BYE : 1;         // 12
  xui32 waitSndACK4Rel : 1;         // 13
  xui32 waitSndRsp2CANCEL : 1;      // 14
  xui32 waitTermNOTIFY : 1;         // 15
  xui32 waitSndTermNOTIFY : 1;      // 16
  xui32 waitRsp2TermNOTIFY : 1;     // 17
  xui32 waitSndRsp2TermNOTIFY : 1;  // 18
  xui32 isAuthed : 1;               // 19
  xui32 needSyncWithDlg : 1;        // 20
  xui32 isGlareAnswered : 1;        // 21
  xui32 isSessTimer : 1;            // 22
  xui32 reserved : 9;               // 23-31, always 0
};
static_assert(sizeof(SipCallFlags) == 4, "SipCallFlags is one 32-bit word");

// The call row.
struct SipCallCtx {
  uint8_t clustId;
  uint8_t instId;
  SipCallId callId;  // 0 once freed
  SipCallType callType;
  SipCallState callState;
  SipCallDlgInfo dlgInfo;
  char origReqUri[128];
  char fromCanUri[128];
  char toCanUri[128];
  xui32 invCSeq;
  SipCallTime callTime;
  uint8_t authCnt;
  SipCallRelLoc relLoc;
  SipCallRelCause relCause;
  SipCallTimer timer;
  void* userPtr;
  SipCallParm ccParm;
  SipCallFlags flags;
  xui32 cseqOfTermNOTIFY;
  time_t expireTimeOfReferEvt;
  xui32 sessExpiresVal;
  SipCallSessRefresher detSessRefresher;
  SipCallSessRefresherParm reqSessRefresherParm;
  xui32 cseqOfSessRefreshReq;
  time_t sessExpirationTime;
  time_t sessUpdateTime;
};
static_assert(offsetof(SipCallCtx, callId) == 8 && offsetof(SipCallCtx, dlgInfo) == 24 &&
                  offsetof(SipCallCtx, origReqUri) == 832 && offsetof(SipCallCtx, callTime) == 1224 &&
                  offsetof(SipCallCtx, timer) == 1316 && offsetof(SipCallCtx, ccParm) == 1352 &&
                  offsetof(SipCallCtx, flags) == 1388 && offsetof(SipCallCtx, sessExpirationTime) == 1424,
              "SipCallCtx layout");
static_assert(sizeof(SipCallCtx) == 1440, "SipCallCtx is 1440 bytes");

GEN_SHM_UID_DECLARE(CallShmUId, SipCallCtx);

// The flag word as one value (for logs and checks).
inline xui32 sipCallFlagsWord(const SipCallFlags& f) {
  xui32 w;
  static_assert(sizeof(w) == sizeof(f), "flag word");
  memcpy(&w, &f, sizeof(w));
  return w;
}
// uTrue while one of the twelve wait flags of the release holds the call.
Boolean sipCallIsWaiting(const SipCallFlags& f);
// Clears the twelve wait flags.
void sipCallClearWaits(SipCallFlags* f);

// ---------------------------------------------------------------------------
// Store.

// The call table of the manager, or null (logged at MIN) when the manager,
// its data manager or its table does not exist.
CallShmUId* sipCallTable();

// Takes a free row of cluster clustId: zeroed, with clustId, instId and a
// new callId (row uid, low 16 bits of the second, instance, cluster).
// uFalse when the part is full or the cluster unknown.
Boolean sipCallGetCtx(uint8_t clustId, uint8_t instId, SipCallCtx** ppCallCtx);
// Makes a taken row a call on dialog dlgId: type and state stored as given,
// slot 0 = {dlgId, toTag as local, fromTag as remote} (tags optional, cut at
// 63), mDlgCnt 1, the Attempt stamp, the manager's parameters copied.
Boolean sipCallInitCtx(SipCallCtx* pCallCtx, SipCallType callType, SipDlgId dlgId, SipCallState callState,
                       const char* toTag, const char* fromTag);
// The live row of the call (all 64 bits compared). On a different id the
// result is uFalse and *ppCallCtx still points at the row: do not use it.
Boolean sipCallFindCtx(SipCallId callId, SipCallCtx** ppCallCtx);
// Copies a whole record into free row uid of the cluster (replication:
// Set). Offered; nothing here calls it.
Boolean sipCallSetCtx(uint8_t clustId, xi32 uid, SipCallCtx* pCallCtx);
// Ends the call's bindings to its dialogs (a dialog left without usage is
// deleted by the dialog layer), cancels its timers with stopTimer, frees the
// row (Reset) and sets the record's callId to 0. The timers and bindings
// are gone even when the free fails.
Boolean sipCallRemoveCtx(SipCallCtx* pCallCtx, Boolean stopTimer);
Boolean sipCallRemoveCtx(SipCallId callId, Boolean stopTimer);
// As sipCallRemoveCtx without touching the dialogs.
Boolean sipCallRemoveCtxNoDlgUnbind(SipCallCtx* pCallCtx, Boolean stopTimer);
// Hands the row to replication as changed (Update).
Boolean sipCallSyncCtx(SipCallCtx* pCallCtx);
// Moves the call to state (nothing for the current one); entering Rejected,
// Canceled or Released sets isTerminating, which nothing clears.
void sipCallSetState(SipCallCtx* pCallCtx, SipCallState state);
// Records the first release cause; later ones are only logged.
void sipCallSetRelCause(SipCallCtx* pCallCtx, SipCallRelLoc loc, SipCallRelCause cause);
// Stamps a milestone with the time of day; an earlier stamp stays unless
// isForced.
void sipCallSetTime(SipCallCtx* pCallCtx, SipCallTimeId id, Boolean isForced);

// ---------------------------------------------------------------------------
// Dialog list (SipCallDlgList.cpp).

// The walk bound of the list: min(mDlgCnt, 5).
inline uint8_t sipCallDlgWalkNum(const SipCallCtx* pCallCtx) {
  return pCallCtx->dlgInfo.mDlgCnt < SIP_CALL_MAX_DLG ? pCallCtx->dlgInfo.mDlgCnt : SIP_CALL_MAX_DLG;
}
// The dialog of the determined slot (0 for an index beyond the slots).
inline SipDlgId sipCallDetDlgId(const SipCallCtx* pCallCtx) {
  const uint8_t idx = pCallCtx->dlgInfo.mDetDlgIdx;
  return idx < SIP_CALL_MAX_DLG ? pCallCtx->dlgInfo.dlgList[idx].mDlgId : 0;
}

// *ppDlgTag: the local tag of the slot holding dlgId. uFalse (no log) when
// no slot does.
Boolean sipCalllGetDlgTag(SipCallCtx* pCallCtx, SipDlgId dlgId, char** ppDlgTag);
// The dialog of the slot whose local tag is toTag; among several, the one
// whose remote tag is fromTag, else the first.
Boolean sipCallGetDlgId(SipCallCtx* pCallCtx, const char* toTag, const char* fromTag, SipDlgId* pDlgId);
// The slot holding dlgId, looking at all five; for dlgId 0 the first free
// slot, counted as taken (mDlgCnt + 1, at most 5).
Boolean sipCallGetDlgIdx(SipCallCtx* pCallCtx, uint8_t* pDlgIdx, SipDlgId dlgId);
// Fills slot dlgIdx with the id and the given tags (cut at 63).
Boolean sipCallSetDlgInfo(SipCallCtx* pCallCtx, uint8_t dlgIdx, SipDlgId dlgId, const char* toTag,
                          const char* fromTag);
// Zeroes slot dlgIdx.
Boolean sipCallClrDlgInfo(SipCallCtx* pCallCtx, uint8_t dlgIdx);
// Makes slot dlgIdx the call's dialog: every other dialog is unbound from
// the call usage and its id cleared (a failed unbinding only logged).
Boolean sipCallDetermineDlg(SipCallCtx* pCallCtx, uint8_t dlgIdx);

// Option-tag bits of a "Supported" or "Require" header (exact, case-
// sensitive comparison of each whole value). The mask is only added to
// (Get) or only cleared (Clr); a header the message lacks leaves it.
constexpr xui32 SIP_CALL_TAG_100REL = 0x1;
constexpr xui32 SIP_CALL_TAG_TIMER = 0x2;
void sipCallUtilGetTagBit(SipMsgId msgId, const char* header, xui32* pTagBit);
void sipCallUtilClrTagBit(SipMsgId msgId, const char* header, xui32* pTagBit);
// The bit of one option tag text, 0 for an unknown one.
xui32 sipCallUtilTagBit(const char* tag, xui32 len);
// The canonical form (scheme, user information, host) of uri into canUri.
Boolean sipCallUtilMakeCanonicalUri(const char* uri, char* canUri, xui16 canUriSize);

// ---------------------------------------------------------------------------
// Record printers (SipCallText.cpp): static buffers of their own,
// overwritten by the next call; "" for null.
const char* STR_SipCallDlgInfo(const SipCallDlgInfo* pInfo);
const char* STR_SipCallTime(const SipCallTime* pTime);
const char* STR_SipCallTimer(const SipCallTimer* pTimer);
const char* STR_SipCallFlags(const SipCallFlags* pFlags);
// "" also for a record whose callId is 0.
const char* STR_SipCallCtx(const SipCallCtx* pCallCtx);

#endif  // SIPCALLCTX_H
