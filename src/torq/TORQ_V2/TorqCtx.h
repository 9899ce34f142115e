// Session contexts and user indexes of the P-CSCF application, over the
// context store (BcmPcscfCtxMgr::sInstance).
//
// Contexts: transactions live in the process's own growable table (one for
// all clusters, never replicated); bindings, calls and subscriptions in the
// shared tables of the store, one part per virtual cluster, replicated to
// the standby by the tables themselves at every allocation, release and
// explicit sync. A context id carries type, cluster, instance and slot
// (bcmUtilMakeBcmBcsmId); tables are indexed by cluster and slot only.
//
// Stale ids: a slot is reused after its context is freed, so a kept id (a
// late peer answer, a timer, a token in a replicated record) may name a slot
// that another context holds now. Every find compares the id stored in the
// found record with the id asked for and refuses a mismatch with
// "...) FAIL stale id(0x%lx)" (MIN, the stored id), so callers always pass
// whole stored ids, never rebuilt ones.
//
// Indexes: the public-user-id index maps an identity (cut to 127
// characters, no NUL in the key) to at most five binding ids; the
// IP-association index maps (UE address, remote address) texts, each cut to
// 63 characters in a 128-byte key, to a copy of the binding's addresses and
// associated URIs. Inserts and deletes of entries reach the mate through the
// hashes; entries changed in place are queued explicitly (mSync), so the
// standby never keeps ids the active removed.
//
// Pointers handed out point into the tables (shared memory for all but
// transactions) and are valid only while the current event is handled.
// World thread only; each table operation locks its part inside.
#ifndef TORQCTX_H
#define TORQCTX_H

#include "BcmPcscfCTX.h"
#include "UType.h"

// --- Transactions (BCSM_TYPE_reg for a REGISTER, BCSM_TYPE_tr otherwise).
// Allocate: a zeroed context with its id and mUsed set in *ppTrCtx, uTrue;
// uFalse (MAJ line with the table's error text) when the table is full and
// cannot grow, or without a store; *ppTrCtx is then not written.
Boolean torqAllocTrCtx(xui8 clustId, xui8 instId, BcmPTrCTX_** ppTrCtx, Boolean isREGISTER);
// Find: uTrue with the context whose stored id equals ctxId; uFalse (id 0,
// null out pointer, unused or stale slot) leaves *ppTrCtx untouched.
Boolean torqFindTrCtx(BcmBcsmId ctxId, BcmPTrCTX_** ppTrCtx);
// Free: releases the slot and clears mUsed and the id; nothing for NULL or
// an unused context. The id form finds first and frees only what it found.
void torqFreeTrCtx(BcmPTrCTX_* pTrCtx);
void torqFreeTrCtx(BcmBcsmId ctxId);

// --- Bindings (BCSM_TYPE_reg), same contracts per cluster.
Boolean torqAllocBindCtx(xui8 clustId, xui8 instId, BcmPBindCTX_** ppBindCtx);
Boolean torqFindBindCtx(BcmBcsmId bindId, BcmPBindCTX_** ppBindCtx);
void torqFreeBindCtx(BcmPBindCTX_* pBindCtx);
void torqFreeBindCtx(BcmBcsmId bindId);
// Copies a whole binding into the free slot its mBindId names (restore from
// the database). uFalse for NULL, id 0 or a slot in use ("Already Used"),
// the slot then unchanged.
Boolean torqSetBindCtx(BcmPBindCTX_* pBindCtx);

// --- Calls (BCSM_TYPE_call).
Boolean torqAllocCallCtx(xui8 clustId, xui8 instId, BcmPCallCTX_** ppCallCtx);
Boolean torqFindCallCtx(BcmBcsmId ctxId, BcmPCallCTX_** ppCallCtx);
void torqFreeCallCtx(BcmPCallCTX_* pCallCtx);
void torqFreeCallCtx(BcmBcsmId ctxId);
// Queues the context's element for the mate as an update; silent for id 0,
// MAJ line for a slot not in use.
void torqSyncCallCtx(BcmPCallCTX_* pCallCtx);

// --- Subscriptions (BCSM_TYPE_subs).
Boolean torqAllocSubsCtx(xui8 clustId, xui8 instId, BcmPSubsCTX_** ppSubsCtx);
Boolean torqFindSubsCtx(BcmBcsmId ctxId, BcmPSubsCTX_** ppSubsCtx);
void torqFreeSubsCtx(BcmPSubsCTX_* pSubsCtx);
void torqFreeSubsCtx(BcmBcsmId ctxId);
void torqSyncSubsCtx(BcmPSubsCTX_* pSubsCtx);

// --- Public-user-id index.
// Files bindId under puid: uTrue when it is listed (also when it was
// already); uFalse when five others are listed, the insert is refused, or
// for a NULL/empty puid or id 0.
Boolean torqInsertPuidHash(const char* puid, xui8 clustId, BcmBcsmId bindId);
// Removes bindId from puid's list and the entry with its last id; uTrue
// unless an argument is missing.
Boolean torqDeletePuidHash(const char* puid, xui8 clustId, BcmBcsmId bindId);
// The entry of puid in *ppPuid2Bind (shared memory), uTrue; uFalse on a miss.
Boolean torqGetPuid2Bind(const char* puid, xui8 clustId, BcmPPuid2Bind_** ppPuid2Bind);

// --- IP-association index.
// Records the binding bindId (found as torqFindBindCtx) under the address
// pair, overwriting an older binding's entry. uFalse for a missing binding
// or a refused insert or sync.
Boolean torqInsertIPAssocHash(const char* ueAddr, const char* rmtAddr, xui8 clustId, BcmBcsmId bindId);
// The entry of the pair in *ppIPAssocInfo (shared memory), uTrue; uFalse
// on a miss (MIN line).
Boolean torqGetIPAssocInfo(const char* ueAddr, const char* rmtAddr, xui8 clustId, BcmPIPAssocInfo_** ppIPAssocInfo);
// Removes the pair's entry if there is one; uTrue unless an argument is
// missing. The entry's binding id is not compared.
Boolean torqDeleteIPAssocHash(const char* ueAddr, const char* rmtAddr, xui8 clustId, BcmBcsmId bindId);


// --- Binding persistence (rows of TBL_PREG_BINDING_<vcid>).
// Sync modes of torqSyncBindCtx.
constexpr xui8 TORQ_SYNC_INSERT = 1;
constexpr xui8 TORQ_SYNC_DELETE = 2;
constexpr xui8 TORQ_SYNC_UPDATE = 3;
// Mode 1 writes the row, queues the binding's element for the mate and sets
// mIsSynced; mode 2 deletes the row, queues the element and clears
// mIsSynced; mode 3 rewrites the row of a synced binding only (nothing
// queued). mIsSynced follows the mode, not the database's answer: failures
// are logged, never retried. Rows go as shadow copies to "DBRM" when the
// framework works with it (mWithDBRM), else straight to the database. NULL
// or id 0 does nothing; another mode logs "unknown sync mode".
void torqSyncBindCtx(BcmPBindCTX_* pBindCtx, xui8 syncMode);
// The row operations alone. uFalse only for NULL or id 0; a database
// failure is logged at MIN and still gives uTrue.
Boolean torqInsertBindTbl(BcmPBindCTX_* pBindCtx);
Boolean torqUpdateBindTbl(BcmPBindCTX_* pBindCtx);
Boolean torqDeleteBindTbl(BcmBcsmId bindId);
// A binding restored from a row of its table (HA take-over): zeroed, then
// mUsed, id, texts (cut to their fields), numbers and records from the row;
// the joined P-Associated-URIs split at "," into at most 16 entries (empty
// pieces skipped; mPAssocURICnt stays the row's count); the row's flags with
// mIsSynced and mLoadFromBackup set; mQmimAddr the default address (relay
// 15). Timer, subscription, IPsec and policy fields stay zero. NULL
// arguments do nothing.
class TBL_PREG_BINDING;
void torqBindCtxFromRow(const TBL_PREG_BINDING* pRow, BcmPBindCTX_* pBindCtx);
// The framework's mInitShadowFn: announces the shadow table of every served
// cluster with room for the store's bindings; a failure is logged at MAJ and
// the next cluster still served.
void torqInitShadowFn();
// Longest joined P-Associated-URI text of a row; the join stops at the last
// whole URI that fits.
constexpr size_t TORQ_ASSOC_URI_TEXT_MAX = 1024;

#endif  // TORQCTX_H
