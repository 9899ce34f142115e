// The system-parameter segment: the eight provisioned tables of a CSCF
// (system information, timers, authentication data, load-distribution
// addresses, overload configuration, number plans, home domains, Diameter
// peers), one part per virtual cluster of block "LCDH" on this host.
//
// A configuration-data process creates and fills the segment; every CSCF
// process attaches as a reader at start-up (ccInitSysParaShm(null, null,
// uFalse)), waits until the segment is complete and reads the rows in place,
// without a lock, through the table objects below, always in the part of
// mClustIds[0]. Readers never write the segment.
//
// Tables in registration (= segment) order; table id = ("GCDH" block id <<
// 16) + the value shown, the block id asked afresh before each table:
//   SYSTEM_INFO 0x1E01 (50 rows), TIMER_INFO 0x1E02 (50), AUTH_DATA 0x1E03
//   (20), LD_INFO 0x1E05 (5), OVLD_CONF 0x1E07 (50), NUM_PLAN 0x1E08 (10),
//   HOME_DOMAIN 0x1E04 (hash, key 66, 10 buckets asked, 5 per bucket),
//   DIA_PEER 0x1E06 (hash, key 68, 50 buckets asked, 5 per bucket).
// With one cluster the user area is 138792 bytes, the tables at 0, 7232,
// 13264, 15616, 17648, 24480, 25712, 39976; with two, 275472 bytes.
#ifndef CCSYSPARASHM_H
#define CCSYSPARASHM_H

#include "CcGenShm.h"
#include "CcSysParaRec.h"

// Table ids without the block id part.
constexpr xui32 CC_TBL_SYSTEM_INFO = 0x1E01;
constexpr xui32 CC_TBL_TIMER_INFO = 0x1E02;
constexpr xui32 CC_TBL_AUTH_DATA = 0x1E03;
constexpr xui32 CC_TBL_HOME_DOMAIN = 0x1E04;
constexpr xui32 CC_TBL_LD_INFO = 0x1E05;
constexpr xui32 CC_TBL_DIA_PEER = 0x1E06;
constexpr xui32 CC_TBL_OVLD_CONF = 0x1E07;
constexpr xui32 CC_TBL_NUM_PLAN = 0x1E08;

// Capacities per cluster part.
constexpr xui32 CC_SYSTEM_INFO_MAX = 50;
constexpr xui32 CC_TIMER_INFO_MAX = 50;
constexpr xui32 CC_AUTH_DATA_MAX = 20;
constexpr xui32 CC_LD_INFO_MAX = 5;
constexpr xui32 CC_OVLD_CONF_MAX = 50;
constexpr xui32 CC_NUM_PLAN_MAX = 10;
constexpr xui32 CC_HOME_DOMAIN_BUCKETS = 10;
constexpr xui32 CC_DIA_PEER_BUCKETS = 50;
constexpr xui32 CC_SYS_PARA_PER_BUCKET = 5;

// Key of the segment when the configuration store names none.
constexpr xui32 CC_SYS_PARAM_SHMKEY_DEF = 0x3000;

class T_SysParaShm : public T_GenShm {
 public:
  R_CSCF_SYSTEM_INFOShmUId* mR_SYSTEM_INFOUId;
  R_CSCF_TIMER_INFOShmUId* mR_TIMER_INFOUId;
  R_CSCF_AUTH_DATAShmUId* mR_AUTH_DATAUId;
  R_CSCF_LD_INFOShmUId* mR_LD_INFOUId;
  R_CSCF_OVLD_CONFShmUId* mR_OVLD_CONFUId;
  R_CSCF_NUM_PLANShmUId* mR_NUM_PLANUId;
  R_CSCF_DIA_PEERShmHash* mR_DIA_PEERHash;
  R_CSCF_HOME_DOMAINShmHash* mR_HOME_DOMAINHash;

  // T_GenShm's constructor, then InitEnv with the three arguments; the
  // eight members stay null until the per-table steps.
  T_SysParaShm(BkWorld* pWorld, GssEntity* pGssEntity, Boolean master);

  // Per-table attach steps (T_GenShm::mInitUIdTbl / mInitHashTbl); member is
  // the address of the matching member above.
  Boolean mInit_R_CSCF_SYSTEM_INFOShmUId(xui32 tblId, void** member);
  Boolean mInit_R_CSCF_TIMER_INFOShmUId(xui32 tblId, void** member);
  Boolean mInit_R_CSCF_AUTH_DATAShmUId(xui32 tblId, void** member);
  Boolean mInit_R_CSCF_LD_INFOShmUId(xui32 tblId, void** member);
  Boolean mInit_R_CSCF_OVLD_CONFShmUId(xui32 tblId, void** member);
  Boolean mInit_R_CSCF_NUM_PLANShmUId(xui32 tblId, void** member);
  Boolean mInit_R_CSCF_HOME_DOMAINShmHash(xui32 tblId, void** member);
  Boolean mInit_R_CSCF_DIA_PEERShmHash(xui32 tblId, void** member);

  // Registers the eight tables (AddTable, registration order) for the
  // current mClustCnt; the steps of ccInitSysParaShm between chkCluster and
  // AttachShm.
  void mAddTables();
  // Runs the eight per-table steps in registration order; their results are
  // not checked (a failed table leaves its reason in errorData.string).
  void mInitTables();
  // Recounts the parts of that cluster marked for rebuild in all eight
  // tables; an unknown cluster writes "%s> mGetVClusterIdx(%d) fail." with
  // "mRebuild" and the next table follows. Needs the table objects.
  void mRebuild(xui8 clusterId);
};

// The process's segment object: null until ccInitSysParaShm, then for the
// life of the process.
extern T_SysParaShm* gSysParaShm;

// ("GCDH" block id << 16) + the table's low id; the block id is 0 when the
// configuration store does not know "GCDH".
xui32 ccSysParaTblId(xui32 lowId);

// Builds gSysParaShm: key "CSCF_SYS_PARAM_SHMKEY" (0x3000 when the store has
// none), clusters of block "LCDH", the eight tables, the open, the per-table
// steps. pGssEntity is not used. uTrue, or uFalse when the segment cannot be
// opened (no per-table step then). Start-up only; the HA client must be open.
Boolean ccInitSysParaShm(BkWorld* pWorld, GssEntity* pGssEntity, Boolean isMaster);

#endif  // CCSYSPARASHM_H
