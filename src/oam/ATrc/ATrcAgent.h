// The call-trace agent's side of the trace manager link: the handlers of the
// trace manager's messages and the unknown-message hook that routes them.
//
// Every function works on the singleton g_aTrcEntity and does nothing (MIN
// line) before it exists. A message whose body is shorter than its record is
// dropped with a MIN line: a peer's short frame is never read past its end.
// Answers are built in the agent's mAnsMsg with every field the agent does
// not fill (mSeqNum, regSys, the reason of an accepted request) zero, echo
// the request's jobId and mUserParm and go through the process's IPC entity;
// a failed send leaves the answer there. Logging: source name "ATrcAgent",
// library bit APP.
#ifndef ATRCAGENT_H
#define ATRCAGENT_H

#include "ATrcEntity.h"
#include "BlkEntity.h"
#include "IpcEntity.h"
#include "IpcMsg.h"
#include "UType.h"

// MA_rsRegElem: a non-zero result makes the agent registered and keeps the
// trcIndex; a zero result changes nothing, so the periodic check registers
// again.
void trc_rsRegElem(IpcMsg* msg, IpcEntity* entity, IpcAddrID destID);

// MA_rqSetTrc: stores the job (job index above 80,000: "JobId(%u) is out of
// range"; table full: "Too Many Trace Jobs") and answers MA_rsSetTrc to destID.
void trc_rqSetTrc(IpcMsg* msg, IpcEntity* entity, IpcAddrID destID);

// MA_rqResetTrc: jobId 0 removes every job; otherwise removes the job
// (unknown: "Invalid Trace JobID"; index above 80,000: out of range) and
// answers MA_rsResetTrc to destID.
void trc_rqResetTrc(IpcMsg* msg, IpcEntity* entity, IpcAddrID destID);

// The handler of the IPC entity's unknown-message slot: the three messages
// above are handled with the answers to mDestIpcID; every other message goes,
// with the same four arguments, to the handler the slot held before the
// agent (never to this handler itself).
void trcUnknownMsgHandlerFn(IpcEntity* entity, IpcConn* conn, IpcMsg* msg, void* userPtr);

// Set-up: the first call creates the agent (table of maxJob entries, the
// interest *obj), takes the IPC entity's unknown-message slot (the older
// handler is kept for foreign messages) and opens the tick-5 timer set; a
// later call only clears the jobs. Every call then stores the two addresses,
// registers with the first interest and starts one more periodic check,
// which registers again every 5 seconds until the trace manager accepts;
// then calls ntrace_init(8750, 0). uFalse when an argument is null, the
// timer set fails (the hook stays; a later call does not hook twice) or the
// check cannot start.
Boolean trcInit2(TrcBlkInfo* blkInfo, BkWorld* world, IpcEntity* entity, IpcPhysicalID* myIpcId,
                 IpcPhysicalID* destIpcId, AS_TRC_INTEREST* obj, int maxJob);

// The same set-up for a process built on the block skeleton: world, IPC
// entity, block and host bytes of the call keys come from *blkEntity
// (mBkWorld, mIpcEntity, mBlkId, mHostId; nothing else of it is read), and
// ntrace_init is not called. uFalse ("<trcInit> param is NULL") for a null
// record, world, IPC entity, address or interest; otherwise as trcInit2.
Boolean trcInit(BlkEntity* blkEntity, IpcPhysicalID* myIpcId, IpcPhysicalID* destIpcId, AS_TRC_INTEREST* obj,
                int maxJob);

// Sends MA_rqRegElem with the interest to the trace manager after clearing
// the jobs (and clears them again once sent). uFalse for a null interest, an
// agent not created or a failed send.
Boolean trc_rqRegElem(AS_TRC_INTEREST* obj);

// Opens the periodic-timer set and creates tick 5; uTrue when both did.
Boolean trcBkPTm_Setup();
// Registering again: registers with mObj and starts a periodic check;
// uTrue when the check started.
Boolean trcBkPTm_SetTmTrcReg();
// The periodic check: uFalse (the timer ends) once registered, else
// registers with mObj and asks to run again.
Boolean trcBkPTm_CheckTrcReg(BkPTm* tm);

// Three DEB0 lines: 36 '=', the text, 36 '='.
void trcBanner(const char* text);
// "<TRC_RSTALL> All Entries Reset" between two lines of 38 '-' (DEB0).
void trcLogAllReset();

#endif  // ATRCAGENT_H
