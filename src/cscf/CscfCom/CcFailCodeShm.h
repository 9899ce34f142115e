// The failure-code segment: the provisioned translation of failure codes
// into Q.850 causes, SIP status codes and announcements, one part per
// virtual cluster of block "LCDH" on this host.
//
// A configuration-data process creates and fills the segment; every CSCF
// process attaches as a reader at start-up (ccInitFailCodeShm(null, null,
// uFalse), after the system-parameter segment) and reads the rows in place,
// without a lock, always in the part of mClustIds[0].
//
// Tables in registration (= segment) order; table id = ("GCDH" block id <<
// 16) + the value shown, the block id asked afresh before each table:
//   FAIL_CODE 0x6301 (300 rows, uid = B_failCode), Q850_CAUSE 0x6302 (150,
//   uid = B_q850Cause), SIP_STATUS_CODE 0x6303 (700, uid =
//   B_sipStatusCode), ANNM_CODE 0x6304 (hash, key 16 bytes, 100 buckets
//   asked -> 101, 5 per bucket).
// With one cluster the user area is 112000 bytes, the tables at 0, 17232,
// 22464, 45296; with two, 222944 bytes.
#ifndef CCFAILCODESHM_H
#define CCFAILCODESHM_H

#include "CcFailCode.h"
#include "CcGenShm.h"

// Table ids without the block id part.
constexpr xui32 CC_TBL_FAIL_CODE = 0x6301;
constexpr xui32 CC_TBL_Q850_CAUSE = 0x6302;
constexpr xui32 CC_TBL_SIP_STATUS_CODE = 0x6303;
constexpr xui32 CC_TBL_ANNM_CODE = 0x6304;

// Key of the segment when the configuration store names none.
constexpr xui32 CC_FAIL_CODE_SHMKEY_DEF = 0xB000;

class T_FailCodeShm : public T_GenShm {
 public:
  R_CSCF_FAIL_CODEShmUId* mR_FAIL_CODEUId;
  R_CSCF_Q850_CAUSEShmUId* mR_Q850_CAUSEUId;
  R_CSCF_SIP_STATUS_CODEShmUId* mR_SIP_STATUS_CODEUId;
  R_CSCF_ANNM_CODEShmHash* mR_CSCF_ANNM_CODEHash;

  // T_GenShm's constructor, then InitEnv with the three arguments; the four
  // members stay null until the per-table steps.
  T_FailCodeShm(BkWorld* pWorld, GssEntity* pGssEntity, Boolean master);

  // Per-table attach steps (T_GenShm::mInitUIdTbl / mInitHashTbl).
  Boolean mInit_R_CSCF_FAIL_CODEShmUId(xui32 tblId, void** member);
  Boolean mInit_R_CSCF_Q850_CAUSEShmUId(xui32 tblId, void** member);
  Boolean mInit_R_CSCF_SIP_STATUS_CODEShmUId(xui32 tblId, void** member);
  Boolean mInit_R_CSCF_ANNM_CODEShmHash(xui32 tblId, void** member);

  // Registers the four tables for the current mClustCnt.
  void mAddTables();
  // Runs the four per-table steps in order; results not checked.
  void mInitTables();
  // Recounts (id tables) or relinks (announcements) the parts of that
  // cluster marked for rebuild; an unknown cluster leaves "%s>
  // mGetVClusterIdx(%d) fail." with "mRebuild" and the next table follows.
  void mRebuild(xui8 clusterId);
};

// The process's segment object: null until ccInitFailCodeShm, then for the
// life of the process.
extern T_FailCodeShm* gFailCodeShm;

// Builds gFailCodeShm: key "CSCF_FAIL_CODE_SHMKEY" (0xB000 when the store
// has none), clusters of block "LCDH" (an empty list is not refused: every
// accessor then fails for cluster 0), the four tables, the open, the
// per-table steps. pGssEntity is not used. uFalse only when the segment
// cannot be opened (no table object then). Start-up only; HA client open.
Boolean ccInitFailCodeShm(BkWorld* pWorld, GssEntity* pGssEntity, Boolean isMaster);

// -- Accessors. Each works on the part of gFailCodeShm's first cluster and
// behaves as the cscfDH accessors of the system-parameter segment do
// (CcSysParaShm.h): Gets without a lock, returning the row in the segment
// or null ("Out of Range uid(%d)/(%d,%d)", "ele(%d) is Not Used"); Set,
// Del and Chg under the part's lock with the family's texts. An accessor on
// a table that got no per-cluster objects fails with the cluster text and
// touches nothing.
R_CSCF_FAIL_CODE* cscfDHGetFailCode(B_failCode uid);
R_CSCF_Q850_CAUSE* cscfDHGetQ850Cause(B_q850Cause uid);
R_CSCF_SIP_STATUS_CODE* cscfDHGetSipStatusCode(B_sipStatusCode uid);
// The announcement of a 16-byte id, compared byte for byte over all 16
// bytes (bytes after a NUL count); null without a text when absent.
R_CSCF_ANNM_CODE* cscfDHGetAnnmCode(const char* annmId);

// Set at the uid of the row's own key field, which must be free.
Boolean cscfDHSetFailCode(R_CSCF_FAIL_CODE* row);
Boolean cscfDHSetQ850Cause(R_CSCF_Q850_CAUSE* row);
Boolean cscfDHSetSipStatusCode(R_CSCF_SIP_STATUS_CODE* row);
// Insert under the first 16 bytes of the row's C_ANNM_ID, which must be new.
Boolean cscfDHSetAnnmCode(R_CSCF_ANNM_CODE* row);

Boolean cscfDHDelFailCode(B_failCode uid);
Boolean cscfDHDelQ850Cause(B_q850Cause uid);
Boolean cscfDHDelSipStatusCode(B_sipStatusCode uid);
// Deletes the entry of the 16-byte id.
Boolean cscfDHDelAnnmCode(const char* annmId);

// Overwrites the used row of uid with the whole row; the row's own key
// field is not compared with uid.
Boolean cscfDHChgFailCode(B_failCode uid, R_CSCF_FAIL_CODE* row);
Boolean cscfDHChgQ850Cause(B_q850Cause uid, R_CSCF_Q850_CAUSE* row);
Boolean cscfDHChgSipStatusCode(B_sipStatusCode uid, R_CSCF_SIP_STATUS_CODE* row);
// Overwrites the record of the entry whose key is the row's C_ANNM_ID.
Boolean cscfDHChgAnnmCode(R_CSCF_ANNM_CODE* row);

// -- Conversions over the same rows (no lock; the segment must be set up).
// A missing row gives the default: SC_undefined (0), CS_UNDEFINED_CAUSE
// (0) and FC_none (211) for the two reverse ones. A row whose field holds
// 0 gives 0 as well.
B_sipStatusCode ccFailCode2SipCode(B_failCode failCode);
B_q850Cause ccFailCode2Q850Cause(B_failCode failcode);
B_failCode ccSipCode2FailCode(B_sipStatusCode sipCode);
B_failCode ccQ850Cause2FailCode(B_q850Cause cause);

#endif  // CCFAILCODESHM_H
