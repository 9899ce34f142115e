// Process-local companions of the dialog rows: the transaction context of a
// dialog (SipDlgTCtx) and the record of each transaction that runs inside
// one or more dialogs (SipDlgTrs), with the two growable id tables that hold
// them. Neither is placed in shared memory nor replicated; a dialog row names
// its context by the context's id.
//
// The tables allocate every entry on its own and grow only their pointer
// arrays, so the address of a context or record never changes while its
// table lives: the transaction layer keeps a record's address as the
// transaction's user pointer, and records and contexts point at each other.
#ifndef SIPDLGTRS_H
#define SIPDLGTRS_H

#include <cstddef>

#include "GenUId.h"
#include "SipDlgStackTypes.h"
#include "UType.h"

// Dialog id: cluster id in bits 56-63, instance id in 48-55, the low 16 bits
// of the creation second in 32-47, the row uid in 0-31.
typedef xui64 SipDlgId;

enum SipDlgUsage : xui32 {
  sipDlgUsage_None = 0,
  sipDlgUsage_Call = 1,
  sipDlgUsage_Subscription = 2,
  sipDlgUsage_Max = 3,  // count
};

struct SipDlgTrs;
struct SipDlgTCtx;

// A context's records, in the order they were added.
struct SipDlgTrsList {
  xui32 mCount;
  SipDlgTrs* mHead;
  SipDlgTrs* mTail;

  SipDlgTrsList() : mCount(0), mHead(nullptr), mTail(nullptr) {}
};

// The contexts that share one record (the dialogs of one forked INVITE).
constexpr xui32 SIP_DLG_TCTX_LIST_MAX = 5;
struct SipDlgTCtxList {
  xui32 mCount;
  SipDlgTCtx* mArray[SIP_DLG_TCTX_LIST_MAX];

  SipDlgTCtxList() : mCount(0), mArray() {}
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
  SipDlgTrs* mPrev;        // links inside a context's mTrsList
  SipDlgTrs* mNext;

  SipDlgTrs() : mDlgList() {}
};

// The transaction context of one dialog. Construction empties only the
// record list.
struct SipDlgTCtx {
  xui32 mID;                      // row in SipDlgTCtxUId; the dialog's mTDlgId
  SipDlgId mDlgId;                // the dialog served
  SipDlgTrsList mTrsList;
  SipTpInfo mTpInfo;              // the dialog's addressing
  Boolean mTpChgFlag;             // every send passes mTpInfo explicitly
  xui32 mProvRetransTmrId;        // next reliable 1xx retransmission, 0: none
  xui32 mProvRetransTmOutTmrId;   // overall retransmission time-out, 0: none
  SipMsgId m1xxMsg;               // the reliable 1xx being retransmitted
  SipDlgTrs* m1xxTrs;             // the server record it is sent in
  SipDlgTCtx* mPrev;
  SipDlgTCtx* mNext;

  SipDlgTCtx() : mTrsList() {}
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

// The two id tables of the dialog store; ids run from 1.
typedef GenUId<SipDlgTCtx> SipDlgTCtxUId;
typedef GenUIdEntry<SipDlgTCtx> SipDlgTCtxUIdEntry;
typedef GenUId<SipDlgTrs> SipDlgTrsUId;
typedef GenUIdEntry<SipDlgTrs> SipDlgTrsUIdEntry;
static_assert(sizeof(SipDlgTCtxUIdEntry) == 264 && sizeof(SipDlgTrsUIdEntry) == 120, "entry sizes");

// Size of a dialog table asked for 0 entries.
constexpr xui32 SIP_DLG_UID_DEFAULT_NUM = 128;

// Grow notices of the two tables: one CRIT line with the old and the new
// number of entries.
void sipDlgTCtxUIdGrowFn(void* table, int oldSize);
void sipDlgTrsUIdGrowFn(void* table, int oldSize);

// The context table of a dialog store sized for maxCallNum + maxSubsNum
// dialogs (128 when both are 0), growing by its first size each time it is
// full, with the store as user pointer. Null when the table cannot be made
// (the reason in errorData.string).
SipDlgTCtxUId* sipDlgNewTCtxUId(xui32 maxCallNum, xui32 maxSubsNum, void* dataMgr);
// The record table, sized for initTrsNum transactions (128 when 0), likewise.
SipDlgTrsUId* sipDlgNewTrsUId(xui32 initTrsNum, void* dataMgr);

#endif  // SIPDLGTRS_H
