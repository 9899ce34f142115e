/*
 * Builds and attaches the process's system-parameter shared-memory segment, and builds the keys of
 * its two hash tables. ccInitSysParaShm creates the T_SysParaShm object, sets its key from the
 * configuration store, reads the clusters of block "LCDH", registers the eight tables, attaches,
 * and only then runs mInitTables, which binds each member pointer to its table object. Every table
 * id comes from ccSysParaTblId, so registration and binding must use the same low id. mRebuild
 * walks the member pointers in registration order and skips any still null.
 */
#include "CcSysParaShm.h"

#include <cstring>

#include "CcCfgApp.h"
#include "Scfg.h"

namespace {

const char kSrc[] = "CcSysParaShm";

}  // namespace

// Stays null until ccInitSysParaShm runs; after a failed attach it is set but its eight table
// members are still null.
T_SysParaShm* gSysParaShm = nullptr;

// The "GCDH" block id is asked afresh on each call. For example, block 3 with lowId 0x1E01 gives
// (3 << 16) + 0x1E01 = 0x31E01; an unknown block gives just 0x1E01.
xui32 ccSysParaTblId(xui32 lowId) {
  xBlockID blk = 0;
  if (scfgGetBlkID("GCDH", &blk) != scfgRtnSucc) blk = 0;
  return (static_cast<xui32>(blk) << 16) + lowId;
}

T_SysParaShm::T_SysParaShm(BkWorld* pWorld, GssEntity* pGssEntity, Boolean master)
    : T_GenShm(),
      mR_SYSTEM_INFOUId(nullptr),
      mR_TIMER_INFOUId(nullptr),
      mR_AUTH_DATAUId(nullptr),
      mR_LD_INFOUId(nullptr),
      mR_OVLD_CONFUId(nullptr),
      mR_NUM_PLANUId(nullptr),
      mR_DIA_PEERHash(nullptr),
      mR_HOME_DOMAINHash(nullptr) {
  InitEnv(pWorld, pGssEntity, master);
}

// Each wrapper instantiates T_GenShm's template for its record type and writes the table object's
// address through member.
Boolean T_SysParaShm::mInit_R_CSCF_SYSTEM_INFOShmUId(xui32 tblId, void** member) {
  return mInitUIdTbl<R_CSCF_SYSTEM_INFOShmUId>(tblId, member);
}
Boolean T_SysParaShm::mInit_R_CSCF_TIMER_INFOShmUId(xui32 tblId, void** member) {
  return mInitUIdTbl<R_CSCF_TIMER_INFOShmUId>(tblId, member);
}
Boolean T_SysParaShm::mInit_R_CSCF_AUTH_DATAShmUId(xui32 tblId, void** member) {
  return mInitUIdTbl<R_CSCF_AUTH_DATAShmUId>(tblId, member);
}
Boolean T_SysParaShm::mInit_R_CSCF_LD_INFOShmUId(xui32 tblId, void** member) {
  return mInitUIdTbl<R_CSCF_LD_INFOShmUId>(tblId, member);
}
Boolean T_SysParaShm::mInit_R_CSCF_OVLD_CONFShmUId(xui32 tblId, void** member) {
  return mInitUIdTbl<R_CSCF_OVLD_CONFShmUId>(tblId, member);
}
Boolean T_SysParaShm::mInit_R_CSCF_NUM_PLANShmUId(xui32 tblId, void** member) {
  return mInitUIdTbl<R_CSCF_NUM_PLANShmUId>(tblId, member);
}
Boolean T_SysParaShm::mInit_R_CSCF_HOME_DOMAINShmHash(xui32 tblId, void** member) {
  return mInitHashTbl<R_CSCF_HOME_DOMAINShmHash>(tblId, member);
}
Boolean T_SysParaShm::mInit_R_CSCF_DIA_PEERShmHash(xui32 tblId, void** member) {
  return mInitHashTbl<R_CSCF_DIA_PEERShmHash>(tblId, member);
}

// The order of these calls is the order of the tables in the segment. Id tables pass the capacity
// and then the byte size; hash tables pass the byte size third, then the key size, key method,
// bucket count and entries per bucket.
void T_SysParaShm::mAddTables() {
  AddTable(ccSysParaTblId(CC_TBL_SYSTEM_INFO), uTrue, CC_SYSTEM_INFO_MAX,
           mUIdTblSize<R_CSCF_SYSTEM_INFOShmUId>(CC_SYSTEM_INFO_MAX));
  AddTable(ccSysParaTblId(CC_TBL_TIMER_INFO), uTrue, CC_TIMER_INFO_MAX,
           mUIdTblSize<R_CSCF_TIMER_INFOShmUId>(CC_TIMER_INFO_MAX));
  AddTable(ccSysParaTblId(CC_TBL_AUTH_DATA), uTrue, CC_AUTH_DATA_MAX,
           mUIdTblSize<R_CSCF_AUTH_DATAShmUId>(CC_AUTH_DATA_MAX));
  AddTable(ccSysParaTblId(CC_TBL_LD_INFO), uTrue, CC_LD_INFO_MAX, mUIdTblSize<R_CSCF_LD_INFOShmUId>(CC_LD_INFO_MAX));
  AddTable(ccSysParaTblId(CC_TBL_OVLD_CONF), uTrue, CC_OVLD_CONF_MAX,
           mUIdTblSize<R_CSCF_OVLD_CONFShmUId>(CC_OVLD_CONF_MAX));
  AddTable(ccSysParaTblId(CC_TBL_NUM_PLAN), uTrue, CC_NUM_PLAN_MAX,
           mUIdTblSize<R_CSCF_NUM_PLANShmUId>(CC_NUM_PLAN_MAX));
  // The key size here must equal the size that ccMakeHomeDomainKey fills, because hash keys are
  // compared over their full size.
  AddTable(ccSysParaTblId(CC_TBL_HOME_DOMAIN), uTrue,
           mHashTblSize<R_CSCF_HOME_DOMAINShmHash>(sizeof(T_homeDomainKey), CC_HOME_DOMAIN_BUCKETS,
                                                   CC_SYS_PARA_PER_BUCKET),
           sizeof(T_homeDomainKey), genKeyMethodChoiceUnDetermined, CC_HOME_DOMAIN_BUCKETS, CC_SYS_PARA_PER_BUCKET);
  AddTable(ccSysParaTblId(CC_TBL_DIA_PEER), uTrue,
           mHashTblSize<R_CSCF_DIA_PEERShmHash>(sizeof(T_diaPeerKey), CC_DIA_PEER_BUCKETS, CC_SYS_PARA_PER_BUCKET),
           sizeof(T_diaPeerKey), genKeyMethodChoiceUnDetermined, CC_DIA_PEER_BUCKETS, CC_SYS_PARA_PER_BUCKET);
}

// Needs a completed AttachShm. Each table id must match the one registered in mAddTables, and the
// per-table results are ignored.
void T_SysParaShm::mInitTables() {
  mInit_R_CSCF_SYSTEM_INFOShmUId(ccSysParaTblId(CC_TBL_SYSTEM_INFO), reinterpret_cast<void**>(&mR_SYSTEM_INFOUId));
  mInit_R_CSCF_TIMER_INFOShmUId(ccSysParaTblId(CC_TBL_TIMER_INFO), reinterpret_cast<void**>(&mR_TIMER_INFOUId));
  mInit_R_CSCF_AUTH_DATAShmUId(ccSysParaTblId(CC_TBL_AUTH_DATA), reinterpret_cast<void**>(&mR_AUTH_DATAUId));
  mInit_R_CSCF_LD_INFOShmUId(ccSysParaTblId(CC_TBL_LD_INFO), reinterpret_cast<void**>(&mR_LD_INFOUId));
  mInit_R_CSCF_OVLD_CONFShmUId(ccSysParaTblId(CC_TBL_OVLD_CONF), reinterpret_cast<void**>(&mR_OVLD_CONFUId));
  mInit_R_CSCF_NUM_PLANShmUId(ccSysParaTblId(CC_TBL_NUM_PLAN), reinterpret_cast<void**>(&mR_NUM_PLANUId));
  mInit_R_CSCF_HOME_DOMAINShmHash(ccSysParaTblId(CC_TBL_HOME_DOMAIN), reinterpret_cast<void**>(&mR_HOME_DOMAINHash));
  mInit_R_CSCF_DIA_PEERShmHash(ccSysParaTblId(CC_TBL_DIA_PEER), reinterpret_cast<void**>(&mR_DIA_PEERHash));
}

namespace {

// One table's part of the rebuild: the front's mRebuild finds the cluster
// (or leaves its text) and recounts a part marked for it.
template <class T>
void sRebuild(T* table, xui8 clusterId) {
  // The null check lets a rebuild run before, or after a failed, table binding without touching an
  // unbound table.
  if (table != nullptr) table->mRebuild(clusterId);
}

}  // namespace

void T_SysParaShm::mRebuild(xui8 clusterId) {
  sRebuild(mR_SYSTEM_INFOUId, clusterId);
  sRebuild(mR_TIMER_INFOUId, clusterId);
  sRebuild(mR_AUTH_DATAUId, clusterId);
  sRebuild(mR_LD_INFOUId, clusterId);
  sRebuild(mR_OVLD_CONFUId, clusterId);
  sRebuild(mR_NUM_PLANUId, clusterId);
  sRebuild(mR_HOME_DOMAINHash, clusterId);
  sRebuild(mR_DIA_PEERHash, clusterId);
}

Boolean ccInitSysParaShm(BkWorld* pWorld, GssEntity* pGssEntity, Boolean isMaster) {
  (void)pGssEntity;  // this segment always runs without a replication client
  ULOG(L_DEB3, APP, kSrc, "ENTER ccInitSysParaShm.........");
  gSysParaShm = new T_SysParaShm(pWorld, nullptr, isMaster);
  gSysParaShm->SetKey(static_cast<key_t>(ccGetShmFromSysParam("CSCF_SYS_PARAM_SHMKEY", CC_SYS_PARAM_SHMKEY_DEF)));
  // Runs before mAddTables because the table sizes registered there depend on the cluster count
  // found here.
  gSysParaShm->chkCluster("LCDH");
  gSysParaShm->mAddTables();
  // On failure the per-table steps are skipped, so every table member stays null.
  if (gSysParaShm->AttachShm() != uTrue) return uFalse;
  gSysParaShm->mInitTables();
  return uTrue;
}

void ccMakeHomeDomainKey(const R_CSCF_HOME_DOMAIN* rec, T_homeDomainKey* key) {
  // Zero-filling the whole key, padding included, makes equal texts give byte-identical keys for
  // the full-size compare.
  memset(key, 0, sizeof(*key));
  // At most the key field's size is copied. A text that long or longer is cut and has no
  // terminator inside the key, so a 70-byte domain keeps its first 64 bytes.
  memcpy(key->mDomain, rec->C_DOMAIN, strnlen(rec->C_DOMAIN, sizeof(key->mDomain)));
  key->mDomainShmIdx = rec->C_DOMAIN_SHM_IDX;
}

void ccMakeDiaPeerKey(const R_CSCF_DIA_PEER* rec, T_diaPeerKey* key) {
  memset(key, 0, sizeof(*key));
  memcpy(key->mIdentity, rec->C_IDENTITY, strnlen(rec->C_IDENTITY, sizeof(key->mIdentity)));
  key->mSysType = static_cast<xui32>(rec->C_SYS_TYPE);
}

// Fills the same layout as the record version, so a lookup key built from a text and a type
// matches the key stored at insert.
void ccMakeDiaPeerKey(const char* identity, B_sysType sysType, T_diaPeerKey* key) {
  memset(key, 0, sizeof(*key));
  memcpy(key->mIdentity, identity, strnlen(identity, sizeof(key->mIdentity)));
  key->mSysType = static_cast<xui32>(sysType);
}
