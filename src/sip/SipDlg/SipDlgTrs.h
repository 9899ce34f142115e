// Process-local companions of the dialog rows: the transaction context of a
// dialog (SipDlgTCtx) and the record of each transaction that runs inside
// one or more dialogs (SipDlgTrs), with the id tables that hold them.
// Neither is placed in shared memory nor replicated; a dialog row names its
// context by the context's id (mTDlgId), the context names its row by
// mDlgId.
//
// The tables allocate every entry on its own and grow only their pointer
// arrays, so the address of a context, record or list cell never changes
// while its table lives: the transaction layer keeps a record's address as
// the transaction's user pointer, and records and contexts point at each
// other. A released record keeps its fields (apart from mTrsId) until its
// row is taken again; the trace path reads them.
//
// Sharing. The early dialogs of a forked INVITE share its record: the record
// lists up to five contexts (mDlgList), and each of those contexts lists the
// record in its own mTrsList. A record may thus sit in several lists at
// once, so a list does not link records directly but through cells of its
// own (SipDlgTrsCell, from the store's cell table); the record's own
// mPrev/mNext stay none. A sixth fork of one record is refused: a context
// the record does not list could never let the record go without ending the
// transaction under the other five.
//
// Event thread only; nothing here locks.
#ifndef SIPDLGTRS_H
#define SIPDLGTRS_H

#include <cstddef>

#include "GenUId.h"
#include "SipDlgTypes.h"
#include "SipMsgTypes.h"
#include "SipRtn.h"
#include "SipTpTypes.h"
#include "SipTrsTypes.h"
#include "UType.h"

struct SipDlgEvt;
struct SipDlgTrs;
struct SipDlgTCtx;

// One record in one context's list.
struct SipDlgTrsCell {
  xui32 mID;               // row in the store's cell table
  SipDlgTrs* mTrs;
  SipDlgTrsCell* mPrev;
  SipDlgTrsCell* mNext;
};

// A context's records, in the order they were added.
struct SipDlgTrsList {
  xui32 mCount;
  SipDlgTrsCell* mHead;
  SipDlgTrsCell* mTail;

  SipDlgTrsList() : mCount(0), mHead(nullptr), mTail(nullptr) {}
  // Appends the record at the tail; uFalse (list unchanged, reason in
  // errorData.string) when no cell can be had.
  Boolean mInsert(SipDlgTrs* pTrs);
  // Unlinks the record from this list; a record not in it changes nothing.
  void mDelete(SipDlgTrs* pTrs);
  // Empties the list, giving its cells back.
  void mClean();
  // The cell of the record in this list, or null.
  SipDlgTrsCell* mFind(const SipDlgTrs* pTrs) const;
};

// The contexts that share one record (the dialogs of one forked INVITE).
constexpr xui32 SIP_DLG_TCTX_LIST_MAX = 5;
struct SipDlgTCtxList {
  xui32 mCount;
  SipDlgTCtx* mArray[SIP_DLG_TCTX_LIST_MAX];

  SipDlgTCtxList() : mCount(0), mArray() {}
  // Appends while the count is below 5; a full list is left as it is.
  void mInsert(SipDlgTCtx* pCtx);
  // Removes the first entry equal to pCtx, moving the later ones down.
  void mDelete(SipDlgTCtx* pCtx);
  void mClean() { mCount = 0; }
};

// One transaction of the transaction layer that runs inside a dialog.
// Construction empties only the dialog list: a table entry's record is
// filled by its owner when the entry is taken.
struct SipDlgTrs {
  xui32 mID;               // row in SipDlgTrsUId
  SipTrsId mTrsId;         // 0 once the record is released
  SipMethod mMethod;       // of the request that opened the transaction
  xui16 mRspCode;          // last response sent or received, 0 until then
  SipRspCls mRspCls;
  xui32 mCSeq;
  SipDlgUsage mUsage;
  Boolean mIsClient;       // uTrue: the dialog layer sent the request
  SipDlgTCtxList mDlgList;
  SipDlgTrs* mPrev;        // none: lists link records through their cells
  SipDlgTrs* mNext;

  SipDlgTrs() : mDlgList() {}
  // Sets every field: the record of transaction trsId for context pTCTX
  // alone, no response yet.
  void mInit(xui32 id, SipTrsId trsId, SipDlgTCtx* pTCTX, SipDlgUsage usage, SipMethod method, xui32 cseq,
             Boolean isClient);
  xui32 mGetDlgNum() const { return mDlgList.mCount; }
  // The dialog of the i-th context of mDlgList; 0 when i is not below the
  // count.
  SipDlgId mGetDlgId(xui32 i) const;
};

// The transaction context of one dialog. Construction empties only the
// record list.
//
// Reliable provisional retransmission (m1xx*, the two timer ids):
//
//   state           fields                         entered by      left by
//   idle            none / 0                       mInit,          a retransmission
//                                                  mClear100rel    being started
//   retransmitting  record, copy and timers set    start completed PRACK, time-out,
//                                                                  mTermAll; each
//                                                                  through mClear100rel
struct SipDlgTCtx {
  xui32 mID;                      // row in SipDlgTCtxUId; the dialog's mTDlgId
  SipDlgId mDlgId;                // the dialog served
  SipDlgTrsList mTrsList;
  SipTpInfo mTpInfo;              // the dialog's addressing
  Boolean mTpChgFlag;             // every send passes mTpInfo explicitly
  xui32 mProvRetransTmrId;        // next reliable 1xx retransmission, 0: none
  xui32 mProvRetransTmOutTmrId;   // overall retransmission time-out, 0: none
  SipMsgId m1xxMsg;               // the context's copy of the reliable 1xx
  SipDlgTrs* m1xxTrs;             // the server record it is sent in
  SipDlgTCtx* mPrev;              // never set by the dialog layer
  SipDlgTCtx* mNext;

  SipDlgTCtx() : mTrsList() {}

  // Row id and dialog, empty record list, addressing copied (zero without
  // one), links none, nothing retransmitted, mTpChgFlag uFalse.
  void mInit(xui32 id, SipDlgId dlgId, const SipTpInfo* pTpInfo);
  // Takes over the first record of a forked dialog's list (the INVITE client
  // record of the dialog-creating request) as the only record of this
  // context's (emptied) list, and lists this context in the record.
  // sipRtn_ResourceLimit when the record already lists 5 contexts or no
  // list cell can be had (both lists unchanged). An empty source gives
  // sipRtn_OK with an empty list.
  SipRtn mCopyTrs(const SipDlgTrsList& trsList);
  // First record of the list with this method and direction and, unless
  // cseq is 0, this CSeq number; null when none.
  SipDlgTrs* mFindTrs(SipMethod method, xui32 cseq, Boolean isClient);
  // The record the transaction layer keeps as trsId's user pointer, or null
  // (also when the lookup fails). Whether it is in this context's list is
  // not checked.
  SipDlgTrs* mFindTrs(SipTrsId trsId);

  // Records the server transaction trsId of a received request: a new
  // record listing this context, appended to mTrsList and made the
  // transaction's user pointer. Null (nothing taken) on any failure.
  SipDlgTrs* mSaveTrs(SipTrsId trsId, SipDlgUsage usage, SipMethod method, xui32 cseq);
  // Creates a client transaction of the Dialog user with this context's
  // addressing (a CANCEL: the CANCEL transaction of the INVITE client record
  // of that CSeq) and records it, the record being the transaction's user
  // and trace pointer. Null (nothing taken, no transaction left) on failure.
  SipDlgTrs* mCreateTrs(SipDlgUsage usage, SipMethod method, xui32 cseq);
  // Lets the record go for this context: it leaves the record's dialog list
  // and this context's list. The last context to let go ends the record: the
  // transaction's trace pointer becomes this context (later sends are still
  // traced to this dialog), the transaction is ended (sipTermTrs with
  // isForced; a refusal is only logged), the record's row goes back and its
  // mTrsId becomes 0. A record this context does not hold, or null, changes
  // nothing. Letting go of the record a reliable provisional response is
  // retransmitted in stops that retransmission first.
  void mTermTrs(SipDlgTrs* pTrs, Boolean isForced);
  // Sends msgId in the record's transaction: the ACK of a 2xx with this
  // context's addressing, anything else with mTpInfo only when mTpChgFlag is
  // set. The transaction layer's result; sipRtn_BadArg for a null record.
  // On success the message is gone (sent, or absorbed by the transaction's
  // machine and deleted here); on failure it stays the caller's.
  SipRtn mSendMsg(SipDlgTrs* pTrs, SipMsgId msgId, Boolean is2xxACK);
  // The send path's part: picks or creates the transaction of an outgoing
  // message, starts the retransmission of a reliable 1xx, sends, and updates
  // or ends the records (see SipDlgTrsSend.cpp). On success pEVT->mTrsId is
  // the transaction used. sipRtn_BadArg when no transaction can be had.
  SipRtn mHandleForSend(SipDlgEvt* pEVT);
  // The receive path's part: saves the server record of a request, ends the
  // INVITE server record on its ACK and a non-INVITE client record on its
  // final response, keeps the last response of the others, stops the
  // retransmission a PRACK acknowledges. Always sipRtn_OK.
  SipRtn mHandleForRecv(SipDlgEvt* pEVT);

  // Starts retransmitting reliable provisional response msgId in server
  // record pTrs (a running retransmission is cleared first): a copy of the
  // message is kept, the first resend is due after T1 and each further one
  // after twice the last interval, the whole ends after the provisional
  // retransmission limit (both read from the transaction layer now). A
  // failure is returned, what was set up to then is left for mClear100rel.
  SipRtn mSetRetrans(SipDlgTrs* pTrs, SipMsgId msgId);
  // For a received PRACK: stops the retransmission when its RAck names the
  // record being retransmitted (method and CSeq; RSeq is not compared).
  void mStopRetrans(SipDlgEvt* pEVT);
  // Stops the reliable provisional response: the copy is deleted and both
  // timers cancelled. Safe in any state, also from its own timer's handler.
  void mClear100rel();
  // Ends the context: stops the reliable provisional response, lets every
  // record go forced and gives the context's row back; mID and mDlgId
  // become 0.
  void mTermAll();
};

static_assert(sizeof(SipDlgTrsList) == 24 && sizeof(SipDlgTCtxList) == 48, "dialog list sizes");
static_assert(offsetof(SipDlgTrs, mTrsId) == 8 && offsetof(SipDlgTrs, mRspCode) == 20 &&
                  offsetof(SipDlgTrs, mDlgList) == 40 && offsetof(SipDlgTrs, mNext) == 96,
              "SipDlgTrs layout");
static_assert(sizeof(SipDlgTrs) == 104, "SipDlgTrs is 104 bytes");
static_assert(offsetof(SipDlgTCtx, mTrsList) == 16 && offsetof(SipDlgTCtx, mTpInfo) == 40 &&
                  offsetof(SipDlgTCtx, mTpChgFlag) == 204 && offsetof(SipDlgTCtx, m1xxMsg) == 216 &&
                  offsetof(SipDlgTCtx, mNext) == 240,
              "SipDlgTCtx layout");
static_assert(sizeof(SipDlgTCtx) == 248, "SipDlgTCtx is 248 bytes");

// The id tables of the dialog store; ids run from 1.
typedef GenUId<SipDlgTCtx> SipDlgTCtxUId;
typedef GenUIdEntry<SipDlgTCtx> SipDlgTCtxUIdEntry;
typedef GenUId<SipDlgTrs> SipDlgTrsUId;
typedef GenUIdEntry<SipDlgTrs> SipDlgTrsUIdEntry;
typedef GenUId<SipDlgTrsCell> SipDlgTrsCellUId;
static_assert(sizeof(SipDlgTCtxUIdEntry) == 264 && sizeof(SipDlgTrsUIdEntry) == 120, "entry sizes");

// Size of a dialog table asked for 0 entries.
constexpr xui32 SIP_DLG_UID_DEFAULT_NUM = 128;

// Grow notices of the tables: one CRIT line with the old and the new number
// of entries.
void sipDlgTCtxUIdGrowFn(void* table, int oldSize);
void sipDlgTrsUIdGrowFn(void* table, int oldSize);
void sipDlgTrsCellUIdGrowFn(void* table, int oldSize);

// The context table of a dialog store sized for maxCallNum + maxSubsNum
// dialogs (128 when both are 0), growing by its first size each time it is
// full, with the store as user pointer. Null when the table cannot be made
// (the reason in errorData.string).
SipDlgTCtxUId* sipDlgNewTCtxUId(xui32 maxCallNum, xui32 maxSubsNum, void* dataMgr);
// The record table, sized for initTrsNum transactions (128 when 0), likewise.
SipDlgTrsUId* sipDlgNewTrsUId(xui32 initTrsNum, void* dataMgr);
// The list-cell table, sized like the record table (most records are in one
// list), likewise.
SipDlgTrsCellUId* sipDlgNewTrsCellUId(xui32 initTrsNum, void* dataMgr);

// The SIP stack the dialog layer is attached to (the dialog entity's), or
// null before the first registration.
SipEntity* sipDlgSipEntity();

// Texts (512-byte static buffer when buff is null or buffLen 0):
//   record   "ID(%u) trsID(%lu) %s cseq(%u) %s dlgListNum(%u) respCode(%u:%s)"
//   context  "TCtxID(%u) dialogID(%lu) trsListNum(%u) TP(%s)"
// A null record gives "invalid null SipDlgTrs" / "invalid null SipDlgTCtx".
char* STR_SipDlgTrs(const SipDlgTrs* pTrs, char* buff, xui32 buffLen);
char* STR_SipDlgTCtx(const SipDlgTCtx* pTCtx, char* buff, xui32 buffLen);

#endif  // SIPDLGTRS_H
