// The call-trace agent's state and its trace job table.
//
// The trace manager names a job by a 32-bit job id = regSys x 1,000,000 +
// jobIdx (regSys from 1 numbers the registered system, jobIdx 0..999,999 the
// job within it). The agent keeps jobs by job index and accepts indexes 0 to
// 80,000 inclusive (TRC_MAX_JOB_IDX): mJobID maps an index to the uid of its
// record in the job table (0: no job there).
//
// The job table ATrcDataUId hands out uids from 1 in rotation: a new job
// takes the first free uid after the one taken last (a clean does not start
// again at 1), and a full table grows by its initial size. Setting a job on
// an index that already names one replaces the older record.
//
// Matching a call (mFind with an AS_TRC_COND) visits the held jobs in
// ascending uid order; the first job whose protocol bits meet the
// condition's and whose pttId is a case-insensitive prefix of the
// condition's pttId (both read within their 64 bytes) wins. A job with an
// empty pttId matches every condition of its protocols.
//
// One process-wide object, g_aTrcEntity (null until set-up); g_trcIsSetup
// is uTrue once set-up completed, and calls are matched only then. Every
// operation runs on the process's one thread. Logging: source name
// "ATrcEntity", library bit APP.
#ifndef ATRCENTITY_H
#define ATRCENTITY_H

#include <vector>

#include "ATrcType.h"
#include "BkPTm.h"
#include "GenUId.h"
#include "IpcEntity.h"
#include "IpcMsg.h"
#include "UType.h"

class BkWorld;

constexpr xui32 TRC_JOB_ID_UNIT = 1000000;  // job ids per registered system
constexpr xui32 TRC_MAX_JOB_IDX = 80000;    // highest job index kept

// One table record.
struct ATrcData {
  xui32 mIdx;         // the job id as the trace manager sent it
  xi32 uid;           // the record's uid in the job table (set by mSet)
  vaskTraceJob mData;
};

using ATrcDataUId = GenUId<ATrcData>;
using ATrcDataUIdEntry = GenUIdEntry<ATrcData>;

class ATrcEntity {
 public:
  BkWorld* mWorld;
  ATrcDataUId* mJobList;
  xui32 mJobID[TRC_MAX_JOB_IDX + 1];  // job index -> uid; 0: no job
  alignas(8) IpcMsg mTrcMsg;          // where MA_nfTrcData notifications are built
  // Where the answers to set and reset requests are built: the last answer
  // stays readable after its send (65 KB kept off the event loop's stack).
  alignas(8) IpcMsg mAnsMsg;
  IpcEntity* mIpcEntity;                 // the entity whose unknown-message slot the agent holds
  IpcMsgHandleFn mUnknownMsgHandleFn;    // the slot's handler before the agent; null: none
  MA_nfTrcDataStruct* mTrcData;       // the body of mTrcMsg
  xui32 mBrfOffset;                   // characters written into msgBrief
  xui32 mDetOffset;                   // characters written into the detail text
  IpcAddrID mDestIpcID;               // the trace manager
  IpcAddrID mMyIpcID;                 // this process as sent to the trace manager
  uint8_t mBlkId;                     // block byte of call keys
  uint8_t mHostId;                    // host byte of call keys
  BkPTmEntity* mPTmEntity;            // periodic-timer set of the registration check
  Boolean mRegStatus;                 // uTrue once the trace manager accepted the registration
  AS_TRC_INTEREST mObj;               // the interest registered
  xi32 mTrcIndex;                     // index given by the trace manager
  // The held uids in ascending order: the walk of mFind. The rotation puts
  // jobs anywhere in the 80,000 entries; walking the table itself would pay
  // for every free entry before the last job on every new call.
  std::vector<xi32> mHeldUids;

  // Every field zero.
  ATrcEntity();
  // Closes mPTmEntity and frees the table.
  ~ATrcEntity();
  ATrcEntity(const ATrcEntity&) = delete;
  ATrcEntity& operator=(const ATrcEntity&) = delete;

  // Creates the table with `num` entries (128 when 0 or negative), makes room
  // for as many held uids, and points mTrcData at the body of mTrcMsg. Always
  // uTrue; a failed allocation leaves the table invalid with the reason in
  // errorData.
  Boolean mInit(int num);

  // Stores a copy of *base (mIdx the job id) under the next uid and names it
  // from the job's index, replacing an older record of that index. Returns
  // the stored record, or null ("mSet() Fail", MIN) when the index is above
  // TRC_MAX_JOB_IDX or the table cannot take it; nothing changes then.
  ATrcData* mSet(ATrcData* base);

  // The first job matching the condition, as described above. uFalse when
  // none matches, the table is empty or an argument is null.
  Boolean mFind(AS_TRC_COND* cond, ATrcData** base);

  // The record of a held uid; uFalse for a uid out of range or not held.
  Boolean mFind(xui32 uid, ATrcData** base);

  // Removes the job of a job id. uFalse ("mReset(uid=%d) Fail", MIN) when its
  // index names no job (uid 0), the uid is stale, or the index is above
  // TRC_MAX_JOB_IDX.
  Boolean mReset(int jobId);

  // Removes every job and frees every index; the uid rotation goes on.
  Boolean mClean();

 private:
  // Frees a uid of the table and drops it from mHeldUids; uFalse (reason in
  // errorData) when the table does not hold it.
  Boolean mForget(xi32 uid);
};

extern ATrcEntity* g_aTrcEntity;
extern Boolean g_trcIsSetup;

// mClean on the singleton, with "<trcClean> begin" (DEB1), "<trcClean> Clean
// ATrcDataUId" (MIN) and "<trcClean> end" (DEB1). uFalse before set-up.
Boolean trcClean();

// Hook called after every successful set and reset; does nothing.
void trcPrinState();

// Job id conversions. Each logs "<%s> Invalid Param" (MIN, with its name)
// and gives 0 for an argument it refuses.
// Job index of a job id: 0 for ids below 1,000,000 (0 itself refused),
// else jobId mod 1,000,000.
xui32 trcTrcJobId2JobIdx(xui32 jobId);
// jobId / 1,000,000; 0 refused.
xui32 trcGetRegSysByTrcJob(xui32 jobId);
// regSys - 1; jobId 0 refused, and a regSys of 0 (refused under the name
// "trcGetJobArrIdxBySys").
xi32 trcGetJobArrIdxByTrcJob(xui32 jobId);
// regSys - 1 for regSys > 0.
xi32 trcGetJobArrIdxBySys(xi32 regSys);
// jobIdx + regSys x 1,000,000 in 32 bits; either argument 0 refused.
xui32 trcJobIdx2TrcJobId(xui32 jobIdx, xui32 regSys);

#endif  // ATRCENTITY_H
