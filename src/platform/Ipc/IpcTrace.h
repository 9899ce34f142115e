// Trace route (-10) at a hop and its progress reports (-11).
#ifndef IPCTRACE_H
#define IPCTRACE_H

#include "IpcEntity.h"

// Handles a received -10: records the hop and forwards the request to its
// next destination (or back to the requester), with a progress report when
// asked; a failed forward becomes a failure report to the requester. uTrue
// when the request was consumed; uFalse at its end (the history record was
// appended in place and the message goes on to the handler table).
// Requests with more than 16 destinations or a body shorter than the
// request are dropped (consumed, logged); a full history (64 records) turns
// into a failure report instead of a write past the end.
Boolean ipcInternalHandleTraceRoute(IpcEntity* entity, IpcConn* conn, IpcMsg* msg);

// Appends a destination; uFalse when 16 are there already.
Boolean ipcTraceAddDest(IpcInternalReqTraceRteType* req, IpcAddrID dest);

#endif  // IPCTRACE_H
