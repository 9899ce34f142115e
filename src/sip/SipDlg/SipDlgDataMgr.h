// The dialog store: the process-wide owner of the dialog segment and of the
// process-local transaction contexts and records. It creates, copies, finds,
// counts and deletes dialogs; every other part of the dialog layer reaches
// dialogs only through it.
//
// A row is free, then taken (genShmOp_Set to the replication client),
// filled and synced (genShmOp_Update after every change), and finally freed
// (genShmOp_Reset). Its key enters the key hash when the row inserts it
// (SipDlgCTX::mInsertToHash) and leaves it on delete, or when a lookup finds
// the entry stale.
//
// A row and its transaction context name each other (row mTDlgId, context
// mDlgId). Context ids are process-local while rows are shared: a row
// replicated from another process, or left behind by a cluster clear, may
// carry the id of a context that now serves another dialog of this process.
// A context therefore belongs to a row only when its mDlgId is the row's;
// otherwise the row counts as having none (and a find by id clears its
// mTDlgId).
//
// Pointers into rows must not be kept across a delete. Every operation
// checks mIsValid first ("<%s> SipDlgEntity is not allocated",
// sipRtn_NotAlloc) and its pointer arguments ("<%s> %s is null",
// sipRtn_BadArg); before mInit made the segment holder, operations that
// need it give sipRtn_NotInit ("<%s> : Not initialized."). Event thread only.
#ifndef SIPDLGDATAMGR_H
#define SIPDLGDATAMGR_H

#include <cstdint>

#include "SipDlgCtx.h"
#include "SipDlgShm.h"
#include "SipDlgTrs.h"
#include "SipDlgTypes.h"
#include "SipEntity.h"
#include "SipRtn.h"
#include "UType.h"

class SipDlgDataMgr {
 public:
  Boolean mIsValid;
  SipCapaInfo mCapa;              // copy of the capacity record given to mInit
  xui32 mMaxDialog;               // rows per cluster: mMaxCallNum + mMaxSubsNum
  SipDlgTrsUId* mTrsUId;          // owned
  SipDlgTCtxUId* mTCtxUId;        // owned
  SipDlgTrsCellUId* mTrsCellUId;  // owned; the cells of the contexts' record lists
  SipDlgShm* mShm;                // the dialog segment; kept when the store goes

  static SipDlgDataMgr* sInstance;
  // The store, made on first use.
  static SipDlgDataMgr* sGetInstance();

  SipDlgDataMgr();
  // Deletes the process-local tables and leaves the segment attached (mShm
  // stays with whoever holds it).
  ~SipDlgDataMgr();
  SipDlgDataMgr(const SipDlgDataMgr&) = delete;
  SipDlgDataMgr& operator=(const SipDlgDataMgr&) = delete;

  // Copies the capacity record and makes, once each, the local tables and
  // the segment (created when mCreateShm is uTrue). A later call only
  // refreshes mCapa and mMaxDialog. sipRtn_NotAlloc when a table or the
  // holder cannot be made, or the segment's result.
  SipRtn mInit(const SipCapaInfo* capaInfo);

  // A dialog this side originates: state Null, type orig, bound to the usage,
  // in the cluster of tpInfo, with a new transaction context; texts from
  // info when given. sipRtn_ResourceLimit when no row or context can be had
  // (nothing left allocated).
  SipRtn mCreateDlg(SipDlgUsage usage, void* usageInfo, const SipTpInfo* tpInfo, const SipDlgCreateInfo* info,
                    SipDlgCTX** ppCtx);
  // A dialog from a received dialog-creating request: state Null, type term,
  // Request-URI, Call-ID, From (remote URI and tag), To URI, CSeq, Contact
  // and route set read from the request. A failing read ends the creation
  // with its result and frees the row.
  SipRtn mCreateDlg(SipMsgId msgId, const SipTpInfo* tpInfo, SipDlgCTX** ppCTX);
  // A new row copied from ctx in its cluster (forked early dialogs): state
  // Null, not in the key hash, new transaction context that shares the
  // source's first record. orig: route set emptied, remote tag := toTag
  // (required, sipRtn_BadArg without); term: rec-route set emptied, local
  // tag := toTag. Without keepBind both usages are unbound. A source record
  // already shared by five dialogs refuses the copy (sipRtn_ResourceLimit).
  SipRtn mCopyDlg(SipDlgCTX* ctx, SipDlgCTX** ppCTX, const char* toTag, Boolean keepBind);
  // The dialog of a message's key in cluster clustId: the whole key first,
  // then the key without its route set, which the caller's key keeps. A hit
  // whose row is gone or reused deletes the stale entry and gives
  // sipRtn_NotExist; no hit gives sipRtn_NotExist. isForced logs misses at
  // MIN instead of DEB0. ppCTX may be null.
  SipRtn mFindDlg(SipDlgKey* key, SipDlgCTX** ppCTX, uint8_t clustId, Boolean isForced);
  // The dialog of an id (all 64 bits compared); ppCTX may be null.
  SipRtn mFindDlg(SipDlgId id, SipDlgCTX** ppCTX);
  // The context of id: sipRtn_BadArg for null ppTCTX, sipRtn_NotInit
  // without table, sipRtn_NotExist when none.
  SipRtn mFindTCTX(xui32 id, SipDlgTCtx** ppTCTX);
  // The context of a row: as above, and sipRtn_NotExist when the context
  // named by the row serves another dialog.
  SipRtn mFindTCTX(const SipDlgCTX* pCTX, SipDlgTCtx** ppTCTX);
  // Finds the dialog (its failure returned) and deletes it.
  SipRtn mDeleteDlg(SipDlgId dlgId);
  // Ends the row's context, removes its key from the hash and frees the
  // row (a failure to free is only logged); sipRtn_OK.
  SipRtn mDeleteDlg(SipDlgCTX* pCTX);
  // Rows of this instance in the cluster into *pNum (when given).
  SipRtn mGetDlgNum(uint8_t clustID, xui32* pNum);

  // Switch-over of one cluster (SipDlgSwitch.cpp); only rows whose id
  // carries this instance are touched. sipRtn_NotInit without segment.
  //
  // Takeover, first: the id table recounts the cluster's rows, and this
  // instance's entries leave the key hash (other instances' stay).
  SipRtn mRebuild(uint8_t clustID);
  // Takeover, second: every row of this instance loses the context id of
  // the process that wrote it; a row without SIP_DLG_CONFIRMED is deleted
  // (replicated Reset); a kept one gets a new, empty context and, when it
  // was in the key hash, its key again. A row whose context cannot be had
  // is deleted.
  SipRtn mProcData(uint8_t clustID);
  // Takeover, last: each kept dialog is announced (sipDlgEvent_NeedSync)
  // to its call usage, then to its subscription usage, when this process
  // registered them; a callback may delete the dialog (its other usage is
  // then not told).
  SipRtn mSyncData(uint8_t clustID);
  // Giving the cluster up: each row's own context (its records, the
  // reliable provisional retransmission) ends; rows, keys and mTDlgId stay.
  SipRtn mClearData(uint8_t clustID);

 private:
  // Takes a free row of the cluster, zeroed, with its new id.
  SipRtn mAllocRow(const char* fn, uint8_t clustId, SipDlgCTX** ppCTX);
  // Frees a row taken by a create or copy that failed.
  void mFreeRow(SipDlgCTX* pCTX);
  // Takes a new context for the row (mTDlgId) and initialises it.
  SipRtn mAllocTCtx(const char* fn, SipDlgCTX* pCTX, const SipTpInfo* tpInfo, SipDlgTCtx** ppTCTX);
  // Hands a new row out: INFO line, sync.
  SipRtn mHandOut(const char* fn, const char* what, SipDlgCTX* pCTX, SipDlgCTX** ppCTX);
  // Fills a term row from its request.
  SipRtn mReadRequest(SipMsgId msgId, SipDlgCTX* pCTX);
};

// Row-filling steps of the create operations.
// Texts of info into the row (remote target := Request-URI, mLocalCSeq).
void sipDlgSetCreateInfo(SipDlgCTX* pDLG, const SipDlgCreateInfo* info);
// The whole transport record into mTpInfo.
void sipDlgSetTpInfo(SipDlgCTX* pDLG, const SipTpInfo* tpInfo);
// Binds Call or Subscription with its pointer (no sync); another usage is
// only logged.
void sipDlgSetUsage(SipDlgCTX* pDLG, SipDlgUsage usage, void* usageInfo);

#endif  // SIPDLGDATAMGR_H
