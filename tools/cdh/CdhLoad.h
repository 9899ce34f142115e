// The configuration-data process's side of the system-parameter segment,
// as the cdh stand-in plays it: build the segment as master, load the rows,
// reload them, remove the segment. Shared by the cdh executable and by
// tests that build a segment in a forked child.
#ifndef CDHLOAD_H
#define CDHLOAD_H

#include <string>
#include <vector>

#include "CcFailCodeShm.h"
#include "CcOvlc.h"
#include "CcSysParaShm.h"
#include "CdhProv.h"

// Builds the segment (configuration store attached and HA client open):
// removes a stale segment of the key first when asked, then runs the steps
// of ccInitSysParaShm as master with the init word set right after the
// open, loads `rows` (cdhApply) and clears the init word. *out = the
// segment object (also gSysParaShm). False with a reason; a segment this
// call created is removed again then.
bool cdhBuild(bool removeStale, const std::vector<CdhRow>& rows, T_SysParaShm** out, std::string* err);
// Makes every cluster part hold exactly the rows: a row of VCID 0 goes to
// every cluster of the segment, a row of a cluster's own VCID wins over it.
// Id tables by uid = key field (mModify / mSet / mReset), hash tables by
// the zero-filled key of the record (mUpdate / mInsert / mDelete). A row of
// an unknown VCID or with a key outside its id table refuses the whole set
// before anything changes. False with the first failure's reason (after a
// refused store the other rows are still applied).
bool cdhApply(T_SysParaShm* shm, const std::vector<CdhRow>& rows, std::string* err);
// Frees the table objects and the segment object; a segment this process
// created is removed.
void cdhRemove(T_SysParaShm* shm);
// The refusals of cdhApply and cdhApplyFailCode together, for every table,
// against the clusters of shm; changes nothing.
bool cdhCheckRows(const T_GenShm* shm, const std::vector<CdhRow>& rows, std::string* err);

// The same three for the failure-code segment (key "CSCF_FAIL_CODE_SHMKEY",
// 0xB000 when the store has none; *out also gFailCodeShm), with the rows
// of the four failure-code tables: id tables by uid = C_FAIL_CODE,
// C_Q850_CAUSE, C_SIP_STATUS_CODE; announcements under the first 16 bytes
// of C_ANNM_ID (zero-filled behind the text). Rows of the system-parameter
// tables are not looked at, nor are these rows by cdhApply.
bool cdhBuildFailCode(bool removeStale, const std::vector<CdhRow>& rows, T_FailCodeShm** out, std::string* err);
bool cdhApplyFailCode(T_FailCodeShm* shm, const std::vector<CdhRow>& rows, std::string* err);
void cdhRemoveFailCode(T_FailCodeShm* shm);

// The overload segment: created (a stale one of the key removed first when
// asked) and its two records stored with ccInitOvldShm(null, uTrue), so
// g_ovldShm, g_BCMOVLD and g_OVLDLOCK are this process's. False with a
// reason (the segment is removed again then).
bool cdhBuildOvld(bool removeStale, std::string* err);
// Writes limits, grade and gaps of the overload record under its lock:
// blank-separated FIELD=value of mCPS, mRPS, mmiCPS, mmiRPS, mCpuGRADE,
// mMinGap, mMajGap, mCriGap (u32, decimal or 0x hex). Nothing is written
// when one is refused (false with the reason).
bool cdhSetOvld(const std::string& fields, std::string* err);
// Those fields and the window counters, as "FIELD=value ..." (read under
// the lock).
std::string cdhShowOvld();
// Frees the overload objects and removes the segment this process created.
void cdhRemoveOvld();

#endif  // CDHLOAD_H
