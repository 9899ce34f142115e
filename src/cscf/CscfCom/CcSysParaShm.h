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

// ---------------------------------------------------------------------------
// The cscfDH accessors: the flat interface over the rows of the segment.
//
// Every accessor works on the part of the segment's first cluster,
// mClustIds[0] of gSysParaShm; rows of other clusters are never reached.
// They call the table objects' operations (src/base/Gen) and log nothing
// (the one exception is the DEB3 trace of cscfDHGetDiaPeerDefRoute): a
// failure is a null or uFalse result with its reason in errorData.string,
// replacing the text there. A table that does not list the first cluster
// (or a segment that is not attached) fails with "%s> mGetVClusterIdx(%d)
// fail." naming the table operation ("mFind", "mSet", "mReset", "mModify",
// "mInsert", "mDelete", "mUpdate", "mLookup", "mRewind", "mNext").
//
// Gets, lookups and walks take no lock and return a pointer to the record
// inside the shared row: the caller reads the live row (which the segment's
// owner may be changing) and must not keep it as a snapshot. Set, Del and
// Chg take the lock of the table's cluster part, change the row, release
// the lock and then raise the part's change notification; a record given
// to them is copied whole. The CSCF process only reads; the writers serve
// the process that owns the segment. World thread only.
//
// Texts are compared byte for byte, letter case included, in full (no
// prefix or suffix match); a text field of a row is read within its size,
// so a row whose text lacks the terminator is never read past its field.

// -- Id tables. The key is the uid of the row (0 .. capacity - 1).
//
// Get: the row of the key, or null ("Out of Range uid(%d)/(%d,%d)" with the
// key and the first and last key; "ele(%d) is Not Used" with the key).
// Set: stores a copy of the record at the uid of its key field; the row
// must be free. uFalse with "Out of Range uid(%d)", "mEle[%d] is Already
// used" (the row is left as it was), "Invalid NULL Input for
// GenShmUId::mSet()" or a lock text.
// Del: frees the used row of the key (its bytes stay). uFalse with "Out of
// Range uid(%d)" (the key) or "Not Used".
// Chg: copies the record whole over the used row of the key; the record's
// own key field is not compared with the key. uFalse with "Invalid NULL
// Input for GenShmUId::mModify()" (before the lock), "Out of Range
// uid(%d)" or "Not Used". An unlock failure gives uFalse after the change
// was made, and no notification.
R_CSCF_SYSTEM_INFO* cscfDHGetSystemInfo(B_systemInfoType sysInfoType);
Boolean cscfDHSetSystemInfo(R_CSCF_SYSTEM_INFO* sysInfo);
Boolean cscfDHDelSystemInfo(B_systemInfoType sysInfoType);
Boolean cscfDHChgSystemInfo(B_systemInfoType sysInfoType, R_CSCF_SYSTEM_INFO* sysInfo);

R_CSCF_TIMER_INFO* cscfDHGetTimerInfo(B_TimerType timerType);
Boolean cscfDHSetTimerInfo(R_CSCF_TIMER_INFO* timerInfo);
Boolean cscfDHDelTimerInfo(B_TimerType timerType);
Boolean cscfDHChgTimerInfo(B_TimerType timerType, R_CSCF_TIMER_INFO* timerInfo);

R_CSCF_AUTH_DATA* cscfDHGetAuthData(xui32 authAlg);
Boolean cscfDHSetAuthData(R_CSCF_AUTH_DATA* authData);
Boolean cscfDHDelAuthData(xui32 authAlg);
Boolean cscfDHChgAuthData(xui32 authAlg, R_CSCF_AUTH_DATA* authData);

R_CSCF_LD_INFO* cscfDHGetLDInfo(B_sysType sysType);
Boolean cscfDHSetLDInfo(R_CSCF_LD_INFO* ldInfo);
Boolean cscfDHDelLDInfo(B_sysType sysType);
Boolean cscfDHChgLDInfo(B_sysType sysType, R_CSCF_LD_INFO* ldInfo);
// The first used row, in row order, whose C_SYSTEM_DOMAIN (by domain) or
// C_IP (by address) equals the text; null when none does or the text is
// null. The IPv6 fields are not searched. Each call starts from row 0 (it
// moves the part's process-local cursor).
R_CSCF_LD_INFO* cscfDHGetLDInfoByDomain(const char* domain);
R_CSCF_LD_INFO* cscfDHGetLDInfoByIp(const char* ipaddr);

R_CSCF_OVLD_CONF* cscfDHGetOvldConf(xui16 hostId);
Boolean cscfDHSetOvldConf(R_CSCF_OVLD_CONF* ovldConf);
Boolean cscfDHDelOvldConf(xui16 hostId);
Boolean cscfDHChgOvldConf(xui16 hostId, R_CSCF_OVLD_CONF* ovldConf);

R_CSCF_NUM_PLAN* cscfDHGetNumPlan(xui32 numPlanIdx);
Boolean cscfDHSetNumPlan(R_CSCF_NUM_PLAN* numPlan);
Boolean cscfDHDelNumPlan(xui32 numPlanIdx);
// Takes no key: the row is the one of the record's own C_NUMPLAN_IDX.
Boolean cscfDHChgNumPlan(R_CSCF_NUM_PLAN* numPlan);

// -- Hash tables: home domains and Diameter peers.
//
// Table order, the order of every walk below: bucket 0 up to the last
// bucket, and within a bucket its chain from the head; an insert goes to
// the head of its bucket's chain, so of two entries in one bucket the later
// insert comes first. A damaged chain ends a walk with its text ("invalid
// resource index(%u) > max(%u)", "mNext : entID(%u) is not used").
// Keys are built zero-filled from the texts (at most 64 bytes of them, a
// longer text is cut) and used with their full size, 66 or 68 bytes.
// Inserts fail with "Already data exist key len(%d)(%s)", "No emptry room
// (%d)/(%d)" or "<GenShmHash::mGetIdleEntry> no idle entry"; deletes with
// "<GenShmHash::mDelete>key(%s) keysz(%d) is NOT found."; updates with "No
// Data for key(%s)". A null record or text gives null or uFalse.

// The first home domain whose C_DOMAIN equals the C_VALUE of the system
// information row systemInfoType_defHomeDomain; null when that row is
// missing (its text stays in errorData) or names no home domain.
R_CSCF_HOME_DOMAIN* cscfDHGetDefDomain();
// The first home domain whose C_DOMAIN equals domain.
R_CSCF_HOME_DOMAIN* cscfDHMatchDomain(const char* domain);
// The first home domain whose C_DOMAIN_SHM_IDX equals index (above 65535
// nothing matches).
R_CSCF_HOME_DOMAIN* cscfDHGetDomain(unsigned int index);
// Inserts the record under the key of its C_DOMAIN and C_DOMAIN_SHM_IDX.
Boolean cscfDHSetHomeDomain(R_CSCF_HOME_DOMAIN* homeDomain);
// Deletes the first home domain of that name / index, by the key stored
// with it. uFalse without a text when none matches; one that another
// process deletes between the walk and the delete gives the delete's text.
Boolean cscfDHDelHomeDomain(const char* domain);
Boolean cscfDHDelHomeDomain(unsigned int index);
// Replaces the record of the entry whose key the new record gives: the
// first argument takes no part, so a change can alter every field of a
// home domain but its name and index.
Boolean cscfDHChgHomeDomain(const char* domain, R_CSCF_HOME_DOMAIN* homeDomain);
Boolean cscfDHChgHomeDomain(unsigned int index, R_CSCF_HOME_DOMAIN* homeDomain);

// The result of the peer-list lookup: one list per process, overwritten by
// every call; a caller that needs it longer copies it.
constexpr xui32 CC_DIA_PEER_LIST_MAX = 50;
struct DiaPeerList {
  xui32 mDiaPeerCnt;
  R_CSCF_DIA_PEER mDiaPeer[CC_DIA_PEER_LIST_MAX];
};

// The peer of key (identity, sysType), or null (no text when absent).
R_CSCF_DIA_PEER* cscfDHGetDiaPeer(B_sysType sysType, const char* identity);
// Copies into the process's list, in table order, the peers whose
// C_SYS_TYPE and C_PEER_TYPE equal the arguments, at most 50; the list, or
// null when it holds none.
DiaPeerList* cscfDHGetDiaPeer(B_sysType sysType, B_diaPeerType peerType);
// The first peer, in table order, of that system type and peer type whose
// C_IS_DEFAULT_ROUTING is uTrue; null when none. Traces every peer it
// looks at at DEB3.
R_CSCF_DIA_PEER* cscfDHGetDiaPeerDefRoute(B_sysType sysType, B_diaPeerType peerType);
// Inserts / replaces (whole 260 bytes) the record under the key of its
// C_IDENTITY and C_SYS_TYPE.
Boolean cscfDHSetDiaPeer(R_CSCF_DIA_PEER* diaPeer);
Boolean cscfDHChgDiaPeer(R_CSCF_DIA_PEER* diaPeer);
// Deletes the entry of key (identity, sysType).
Boolean cscfDHDelDiaPeer(B_sysType sysType, const char* identity);
// The Diameter-peer table object (R_CSCF_DIA_PEERShmHash*) for callers
// that work on the table directly; null before the segment is attached.
void* ccGetDiaPeerShm();

#endif  // CCSYSPARASHM_H
