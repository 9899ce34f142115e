// The OAM agent interface: what an application process sees of the agent.
//
// oalInit builds the whole agent from "OAM_CFG.ini" under QZ_HOME: the links
// to the OAM managers (OaIf), the attachment of the OAM common segment
// (initShm), the agent manager with one library per enabled library
// (alMgInit), and the agent's message log "%s_OAL.log" in COMMON/log. Every
// start-up failure returns at once with one log line; nothing built before
// is released (the process start ends in any case).
//
// After start-up the application hears from the agent through its callback
// (oalNotify_RequestReport with the request, oalNotify_StatusChanged with a
// library's service state) and answers through oalReport/oalConfReport.
//
// Single-threaded: every function and callback runs on the event world's
// thread. Ownership: the entity, the link layer, the agent manager and the
// log live for the rest of the process; oalTerm ends the links and the agent
// manager but frees neither the entity nor its log.
#ifndef OAL_H
#define OAL_H

#include "AlEvt.h"
#include "AlMg.h"
#include "OaIf.h"
#include "OaLog.h"

class IpcEntity;

// Options of oalInit.
struct OalInitOpt {
  BkWorld* mBk;
  OalBlkInfo mBlkInfo;              // this process's block name and instance
  xui32 mLibMask;                   // OR of g_LibMask bits the application wants
  OalCallbackInfo mCallbackInfo;
  Boolean mIsIpcInit;               // handed unchanged to the IPC link
  StatTableInfo* mStatTableInfo;    // the measurement library's tables, or null
};

// The agent handle. The three shared-memory arrays are indexed by OalLib and
// filled on demand by the shared-memory queries; oalInit creates them cleared.
struct OalEntity {
  OaIf* mOaIf;
  OaIfTxBuffer mTxBuffer;
  AlMg* mAlMg;
  OalCallbackInfo mCbInfo;
  OaLog* mOaLog;
  xi32 mSemId[oalLib_Max];
  void* mShmPtr[oalLib_Max];
  Boolean mIsShmAttach[oalLib_Max];
  void* pShm;  // the attached OAM common segment
};

// The process-wide entity made by ccOalInit; null until it succeeds.
extern OalEntity* g_OalEntity;

// Starts the agent for the call-model core: libraries trace and test (mask
// 6), cb or ccOalCbFn when null, mIsIpcInit uFalse, no statistics tables.
// uTrue when the agent runs and g_OalEntity is set; otherwise "%s init oal
// fail(%s)" (DEB2) and uFalse.
Boolean ccOalInit(BkWorld* pBk, char* blkName, xui32 instId, OalCallback cb, void* userPtr);
// Sets g_OalEntity to pEntity (also when null); uTrue when it is not null.
Boolean ccOalInit(OalEntity* pEntity);
// The default callback: answers nothing, logs the notification (DEB2).
OalRtn ccOalCbFn(OalLib lib, OalNotify notify, OalCbParm* parm, void* userPtr);

// oalRtn_NullPointer for a null argument; oalRtn_Fail for every failing
// start-up step (see the file head); oalRtn_Success with *ppNewEntity set.
OalRtn oalInit(OalInitOpt* pOpt, OalEntity** ppNewEntity);
// Detaches the segment, ends the agent manager (freeing it) and the links.
OalRtn oalTerm(OalEntity* pEntity);
// Logs the response and hands it to the agent manager. oalRtn_Fail for
// counts above the records (20 data, 96 parameters, 10 trace job ids) or a
// library outside 0..5; oalRtn_NotExist for a library the agent did not
// enable; oalRtn_AlreadyExist as the agent manager says; oalRtn_Fail else.
OalRtn oalReport(OalEntity* pEntity, OalLib lib, OalRes* pRes, OalPriLvl priLvl);
// A configuration report without a message-log record.
OalRtn oalConfReport(OalEntity* pEntity, OalRes* pRes, OalPriLvl priLvl);
OalRtn oalSetIpcEntity(OalEntity* pEntity, IpcEntity* pIpcEntity);
OalRtn oalGetIpcEntity(OalEntity* pEntity, IpcEntity** ppIpcEntity);
// The first of the first mNum (at most 96) list entries whose name equals
// pParaName without regard to case: its value text; else null.
char* oalGetParam(OalParaList* pParaList, const char* pParaName);
// The bundling of [GENERAL] MSG_BDL_TYPE ("Queue"/"Time", exact) with its
// option; none with option 0 for anything else, a missing key or option 0.
OaRtn oalGetMsgBdlInfo(AlMsgBdlInfo* pInfo);
// Creates the entity's OaLog and opens "$QZ_HOME/COMMON/log/<pFileName>" for
// appending as file index idx.
OalRtn oalInitLog(xui32 idx, const char* pFileName, OalEntity* pEntity);

// --- Shared-memory queries ---------------------------------------------------
//
// The trace-job table: 10 slots of OalTraceReqRegData (544 bytes each) in a
// 5,440-byte segment named by "OAMA_OAMC_SHMKEY", written by another OAM
// process and read here without a lock; a slot with mJobId 0 is free. The
// queries attach it on first use (a failed attach is retried by the next
// query) and visit slots 0..9 in order. Texts are read bounded by their
// field widths, NUL or not.
constexpr xui32 OAL_TRACE_JOB_SLOTS = 10;
constexpr size_t OAL_TRACE_JOB_SHM_SIZE = OAL_TRACE_JOB_SLOTS * sizeof(OalTraceReqRegData);
static_assert(OAL_TRACE_JOB_SHM_SIZE == 5440, "the trace-job segment is 5,440 bytes");

// oalRtn_NullPointer; oalRtn_Fail ("scfgGetShmKey() is fail(%d)",
// "uShmAttach(0x%x, %d) is fail") when the key or the segment is missing.
OalRtn oalAttachTraceJobShm(OalEntity* pEntity);
// Every active job, packed into jobInfo (room for 10), *jobCnt the count.
OalRtn oalGetTraceJob(OalEntity* pEntity, OalTraceReqRegData* jobInfo, xui32* jobCnt);
// Logs every active job (DEB3).
OalRtn oalPrintTraceJob(OalEntity* pEntity);
// The ids of the jobs that match pItem under the rule of protocolType:
//   1, 4, 8, 16  IP addresses equal, numbers contained, one of the four set;
//   2            identities contained, one of the two set;
//   32, 48       two-party: per side, no number, or number equal and the
//                service unset or equal (an empty job matches everything);
//   64           the same for the calling side only;
//   other        never ("Unknown prototype [%d:0x%02x]" per active slot).
// oalRtn_Success with at least one id; oalRtn_NotExist when none matches.
OalRtn oalGetTraceJob(OalEntity* pEntity, xui32 protocolType, const OalTraceItem* pItem,
                      OalTraceJobIdList* pJobIdList);

// The measurement library's statistics table and lock; oalRtn_NotExist when
// the agent has no measurement library.
OalRtn oalGetShmStatTable(OalEntity* pEntity, xui32 item, char* pTableName, xVClustID vClust, char** shm);
OalRtn oalSemLock(OalEntity* pEntity);
OalRtn oalSemUnlock(OalEntity* pEntity);

// The CPU load 100 - idle from the 1,024-byte segment "OAMA_OARM_SHMKEY"
// (int64 update time at 0, float idle at 8) read under "OAMA_OARM_SEMKEY",
// graded with the threshold profile of probable cause 1280, special
// problem 0 (none: fltAlarmLevelMax and success). oalRtn_Fail when the
// figure is older than allowTime seconds (a future time passes) or the
// segment, key or lock fails; oalRtn_NullPointer for a null argument,
// pRetLevel included.
OalRtn oalGetCpuLoad(OalEntity* pEntity, float* pCpuLoad, FltAlarmLevel* pRetLevel, xui32 allowTime);

#endif  // OAL_H
