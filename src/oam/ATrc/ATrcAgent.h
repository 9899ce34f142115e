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

// Three DEB0 lines: 36 '=', the text, 36 '='.
void trcBanner(const char* text);
// "<TRC_RSTALL> All Entries Reset" between two lines of 38 '-' (DEB0).
void trcLogAllReset();

#endif  // ATRCAGENT_H
