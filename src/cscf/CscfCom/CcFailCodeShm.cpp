/*
 * Holds the process's single failure-code segment object and the free functions that read and
 * change its four tables. ccInitFailCodeShm drives T_GenShm's start-up order: key, cluster list,
 * table registration, open, then the per-table steps that fill the four typed members. Every
 * accessor and conversion reaches the tables through gFailCodeShm's members via the ccAcc helpers,
 * so they depend on that set-up having run. Three tables are indexed by a numeric uid and the
 * announcement table is a hash keyed by a fixed-length id. mRebuild walks all four for one
 * cluster.
 */
#include "CcFailCodeShm.h"

#include "CcCfgApp.h"
#include "CcShmAcc.h"
#include "CcSysParaShm.h"

namespace {

const char kSrc[] = "CcFailCodeShm";

// Read afresh on every call, so accessors see gFailCodeShm as ccInitFailCodeShm left it rather
// than a copy taken earlier.
T_FailCodeShm* sSeg() { return gFailCodeShm; }

// Skips a member that is still null, as it is before mInitTables or when a per-table step stopped
// before making its object; the other tables are rebuilt regardless.
template <class T>
void sRebuild(T* table, xui8 clusterId) {
  if (table != nullptr) table->mRebuild(clusterId);
}

}  // namespace

T_FailCodeShm* gFailCodeShm = nullptr;

// The four members start null so that mRebuild can tell a table that never got an object from one
// that did.
T_FailCodeShm::T_FailCodeShm(BkWorld* pWorld, GssEntity* pGssEntity, Boolean master)
    : T_GenShm(),
      mR_FAIL_CODEUId(nullptr),
      mR_Q850_CAUSEUId(nullptr),
      mR_SIP_STATUS_CODEUId(nullptr),
      mR_CSCF_ANNM_CODEHash(nullptr) {
  InitEnv(pWorld, pGssEntity, master);
}

// These steps only fix the table class for T_GenShm's shared step; tblId must name a table that
// mAddTables registered, else the step returns uFalse and *member is left untouched.
Boolean T_FailCodeShm::mInit_R_CSCF_FAIL_CODEShmUId(xui32 tblId, void** member) {
  return mInitUIdTbl<R_CSCF_FAIL_CODEShmUId>(tblId, member);
}
Boolean T_FailCodeShm::mInit_R_CSCF_Q850_CAUSEShmUId(xui32 tblId, void** member) {
  return mInitUIdTbl<R_CSCF_Q850_CAUSEShmUId>(tblId, member);
}
Boolean T_FailCodeShm::mInit_R_CSCF_SIP_STATUS_CODEShmUId(xui32 tblId, void** member) {
  return mInitUIdTbl<R_CSCF_SIP_STATUS_CODEShmUId>(tblId, member);
}
Boolean T_FailCodeShm::mInit_R_CSCF_ANNM_CODEShmHash(xui32 tblId, void** member) {
  return mInitHashTbl<R_CSCF_ANNM_CODEShmHash>(tblId, member);
}

// Sizes are computed from mClustCnt, so registration must come after chkCluster; AttachShm places
// each area right after the previous one in this order.
void T_FailCodeShm::mAddTables() {
  AddTable(ccSysParaTblId(CC_TBL_FAIL_CODE), uTrue, CC_FAIL_CODE_MAX,
           mUIdTblSize<R_CSCF_FAIL_CODEShmUId>(CC_FAIL_CODE_MAX));
  AddTable(ccSysParaTblId(CC_TBL_Q850_CAUSE), uTrue, CC_Q850_CAUSE_MAX,
           mUIdTblSize<R_CSCF_Q850_CAUSEShmUId>(CC_Q850_CAUSE_MAX));
  AddTable(ccSysParaTblId(CC_TBL_SIP_STATUS_CODE), uTrue, CC_SIP_STATUS_CODE_MAX,
           mUIdTblSize<R_CSCF_SIP_STATUS_CODEShmUId>(CC_SIP_STATUS_CODE_MAX));
  // The hash form takes the area size third and derives TuMax itself from buckets times entries
  // per bucket, whereas the id form passes capacity before size.
  AddTable(ccSysParaTblId(CC_TBL_ANNM_CODE), uTrue,
           mHashTblSize<R_CSCF_ANNM_CODEShmHash>(CC_ANNM_KEY_LEN, CC_ANNM_BUCKETS, CC_ANNM_PER_BUCKET),
           CC_ANNM_KEY_LEN, genKeyMethodChoiceUnDetermined, CC_ANNM_BUCKETS, CC_ANNM_PER_BUCKET);
}

// Must follow a successful AttachShm, because each step returns uFalse without making an object
// while shmPtr is null. The results are dropped, and a member can be non-null even when formatting
// or attaching its table failed, since the object is stored before that point.
void T_FailCodeShm::mInitTables() {
  // The step writes the new object's address through this void** into the typed member.
  mInit_R_CSCF_FAIL_CODEShmUId(ccSysParaTblId(CC_TBL_FAIL_CODE), reinterpret_cast<void**>(&mR_FAIL_CODEUId));
  mInit_R_CSCF_Q850_CAUSEShmUId(ccSysParaTblId(CC_TBL_Q850_CAUSE), reinterpret_cast<void**>(&mR_Q850_CAUSEUId));
  mInit_R_CSCF_SIP_STATUS_CODEShmUId(ccSysParaTblId(CC_TBL_SIP_STATUS_CODE),
                                     reinterpret_cast<void**>(&mR_SIP_STATUS_CODEUId));
  mInit_R_CSCF_ANNM_CODEShmHash(ccSysParaTblId(CC_TBL_ANNM_CODE), reinterpret_cast<void**>(&mR_CSCF_ANNM_CODEHash));
}

// Each table is handled on its own, in registration order.
void T_FailCodeShm::mRebuild(xui8 clusterId) {
  sRebuild(mR_FAIL_CODEUId, clusterId);
  sRebuild(mR_Q850_CAUSEUId, clusterId);
  sRebuild(mR_SIP_STATUS_CODEUId, clusterId);
  sRebuild(mR_CSCF_ANNM_CODEHash, clusterId);
}

Boolean ccInitFailCodeShm(BkWorld* pWorld, GssEntity* pGssEntity, Boolean isMaster) {
  (void)pGssEntity;  // this segment always runs without a replication client
  ULOG(L_DEB3, APP, kSrc, "ENTER ccInitFailCodeShm.........");
  // gFailCodeShm is assigned before the open, so it stays non-null, with all four members null,
  // when this function returns uFalse.
  gFailCodeShm = new T_FailCodeShm(pWorld, nullptr, isMaster);
  gFailCodeShm->SetKey(static_cast<key_t>(ccGetShmFromSysParam("CSCF_FAIL_CODE_SHMKEY", CC_FAIL_CODE_SHMKEY_DEF)));
  gFailCodeShm->chkCluster("LCDH");  // no cluster: every accessor fails for cluster 0
  // Registration reads mClustCnt, so it must come after chkCluster.
  gFailCodeShm->mAddTables();
  if (gFailCodeShm->AttachShm() != uTrue) return uFalse;
  gFailCodeShm->mInitTables();
  return uTrue;
}

// -- Accessors.
R_CSCF_FAIL_CODE* cscfDHGetFailCode(B_failCode uid) {
  return ccAccFind(sSeg(), &T_FailCodeShm::mR_FAIL_CODEUId, static_cast<xi32>(uid));
}
R_CSCF_Q850_CAUSE* cscfDHGetQ850Cause(B_q850Cause uid) {
  return ccAccFind(sSeg(), &T_FailCodeShm::mR_Q850_CAUSEUId, static_cast<xi32>(uid));
}
R_CSCF_SIP_STATUS_CODE* cscfDHGetSipStatusCode(B_sipStatusCode uid) {
  return ccAccFind(sSeg(), &T_FailCodeShm::mR_SIP_STATUS_CODEUId, static_cast<xi32>(uid));
}
R_CSCF_ANNM_CODE* cscfDHGetAnnmCode(const char* annmId) {
  if (annmId == nullptr) return nullptr;
  // The caller's buffer must hold CC_ANNM_KEY_LEN bytes, since that fixed length, not the string's
  // own length, is passed as the key length.
  return ccAccLookup(sSeg(), &T_FailCodeShm::mR_CSCF_ANNM_CODEHash, annmId, CC_ANNM_KEY_LEN);
}

Boolean cscfDHSetFailCode(R_CSCF_FAIL_CODE* row) {
  // The uid comes from the row's own C_FAIL_CODE field through ccAccKeyOf, so callers pass no
  // separate uid, unlike the Del and Chg forms.
  return ccAccSet(sSeg(), &T_FailCodeShm::mR_FAIL_CODEUId, ccAccKeyOf(row, &R_CSCF_FAIL_CODE::C_FAIL_CODE), row);
}
Boolean cscfDHSetQ850Cause(R_CSCF_Q850_CAUSE* row) {
  return ccAccSet(sSeg(), &T_FailCodeShm::mR_Q850_CAUSEUId, ccAccKeyOf(row, &R_CSCF_Q850_CAUSE::C_Q850_CAUSE), row);
}
Boolean cscfDHSetSipStatusCode(R_CSCF_SIP_STATUS_CODE* row) {
  return ccAccSet(sSeg(), &T_FailCodeShm::mR_SIP_STATUS_CODEUId,
                  ccAccKeyOf(row, &R_CSCF_SIP_STATUS_CODE::C_SIP_STATUS_CODE), row);
}
Boolean cscfDHSetAnnmCode(R_CSCF_ANNM_CODE* row) {
  if (row == nullptr) return uFalse;
  // The key is the field's first 16 bytes as they stand.
  return ccAccInsert(sSeg(), &T_FailCodeShm::mR_CSCF_ANNM_CODEHash, row->C_ANNM_ID, CC_ANNM_KEY_LEN, row);
}

Boolean cscfDHDelFailCode(B_failCode uid) {
  return ccAccReset(sSeg(), &T_FailCodeShm::mR_FAIL_CODEUId, static_cast<xi32>(uid));
}
Boolean cscfDHDelQ850Cause(B_q850Cause uid) {
  return ccAccReset(sSeg(), &T_FailCodeShm::mR_Q850_CAUSEUId, static_cast<xi32>(uid));
}
Boolean cscfDHDelSipStatusCode(B_sipStatusCode uid) {
  return ccAccReset(sSeg(), &T_FailCodeShm::mR_SIP_STATUS_CODEUId, static_cast<xi32>(uid));
}
Boolean cscfDHDelAnnmCode(const char* annmId) {
  if (annmId == nullptr) return uFalse;
  return ccAccDelete(sSeg(), &T_FailCodeShm::mR_CSCF_ANNM_CODEHash, annmId, CC_ANNM_KEY_LEN);
}

Boolean cscfDHChgFailCode(B_failCode uid, R_CSCF_FAIL_CODE* row) {
  return ccAccModify(sSeg(), &T_FailCodeShm::mR_FAIL_CODEUId, static_cast<xi32>(uid), row);
}
Boolean cscfDHChgQ850Cause(B_q850Cause uid, R_CSCF_Q850_CAUSE* row) {
  return ccAccModify(sSeg(), &T_FailCodeShm::mR_Q850_CAUSEUId, static_cast<xi32>(uid), row);
}
Boolean cscfDHChgSipStatusCode(B_sipStatusCode uid, R_CSCF_SIP_STATUS_CODE* row) {
  return ccAccModify(sSeg(), &T_FailCodeShm::mR_SIP_STATUS_CODEUId, static_cast<xi32>(uid), row);
}
Boolean cscfDHChgAnnmCode(R_CSCF_ANNM_CODE* row) {
  if (row == nullptr) return uFalse;
  // Both the key and the new record come from row, as in the Set form.
  return ccAccUpdate(sSeg(), &T_FailCodeShm::mR_CSCF_ANNM_CODEHash, row->C_ANNM_ID, CC_ANNM_KEY_LEN, row);
}

// -- Conversions.
B_sipStatusCode ccFailCode2SipCode(B_failCode failCode) {
  // Forward conversions read the failure-code table, while the reverse ones read the SIP and Q.850
  // tables, so a forward row and a reverse row need not agree with each other.
  const R_CSCF_FAIL_CODE* row = cscfDHGetFailCode(failCode);
  return row != nullptr ? row->C_SIP_STATUS_CODE : SC_undefined;
}
B_q850Cause ccFailCode2Q850Cause(B_failCode failcode) {
  const R_CSCF_FAIL_CODE* row = cscfDHGetFailCode(failcode);
  return row != nullptr ? row->C_Q850_CAUSE : CS_UNDEFINED_CAUSE;
}
B_failCode ccSipCode2FailCode(B_sipStatusCode sipCode) {
  const R_CSCF_SIP_STATUS_CODE* row = cscfDHGetSipStatusCode(sipCode);
  return row != nullptr ? row->C_FAIL_CODE : FC_none;
}
B_failCode ccQ850Cause2FailCode(B_q850Cause cause) {
  const R_CSCF_Q850_CAUSE* row = cscfDHGetQ850Cause(cause);
  return row != nullptr ? row->C_FAIL_CODE : FC_none;
}
