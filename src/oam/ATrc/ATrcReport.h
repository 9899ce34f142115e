// Call matching and trace reports of the call-trace agent.
//
// Call code fills an AS_TRC_COND for each new call or transaction and asks
// trcCond whether it is traced; on a match it keeps the AS_TRC_CALL_ID in its
// context and reports every message of the call with sipTrcReport (or a
// sibling), which hands the message to the VASK library (Vask.h) with
// ntrace_trace. The report functions look neither at the agent's state nor
// at the record's mask: only matched calls are reported by their callers.
//
// Common to the report functions: brief and detail are NUL-terminated texts
// (a null one is refused with uFalse); the id and event arguments are not
// used; the direction comes from mode (1 received: DIR_RECV, 2 sent:
// DIR_SEND, else DIR_UNKNOWN); an endpoint text is "%s:%d" of address and
// port in a 128-byte buffer (127 characters at most), "[%s]:%d" when the
// function takes an IP mode and it is bkIPvModeV6, and empty for a null
// address. uTrue once the library was called; its result is not read.
//
// The process's one thread. Logging: source name "ATrcReport", library bit
// APP.
#ifndef ATRCREPORT_H
#define ATRCREPORT_H

#include "ATrcType.h"
#include "BkType.h"
#include "UType.h"

// Matches a call against the trace jobs. uFalse, with nothing written, for a
// null argument ("<trcCond> param is NULL", MIN) or before set-up; uFalse with
// tcid->mask 0 (other fields kept) when no job matches; uTrue with mask = the
// job's jobIdx, callKey = low 32 bits of cid | block << 16 | host << 24 |
// trace index << 28 (a plain OR: overlaps stay) and callTime = now.
Boolean trcCond(AS_TRC_COND* cond, xui64 cid, AS_TRC_CALL_ID* tcid);
// The service-keyed form: does nothing, uFalse.
Boolean trcCond(char* bunchId, char* compId, char* svcName, char* pttId, AS_TRC_CALL_ID* tcid, xui64 cid);

// Notifications MA_nfTrcData to the trace manager, built in the agent's
// mTrcMsg and sent with ipcSend from mMyIpcID to mDestIpcID. Common refusals
// (uFalse, a MIN line, nothing sent): the agent not set up, a null tcid or
// head, mask 0 (DEB1), a mask whose job index is above TRC_MAX_JOB_IDX, an
// event above 3 where the event is read. The brief is cut at TRC_BRIEF_MAX
// characters and the detail at TRC_DETAIL_MAX, each cut with a MIN line. On a
// send the body carries jobId = mask, trcType from the registered interest
// (AS_TRC_IFT for an interest of AS_TRC_NULL with a callKey whose top nibble
// is 8 or more) and *head; mBodyLen = 936 + msgDetailLen. A successful send
// clears the notification; a failed one (MIN and CRIT lines) keeps it.
//
// Piece-wise: the first piece of a notification (no brief written yet)
// stamps callId, the time and the event; format and arguments are appended
// to the brief (TRC_BRF, TRC_BWT) or to the detail (TRC_DET, TRC_DWT); BRF
// and DET then send. A null format or an unknown type is refused.
Boolean trcLog(AS_TRC_CALL_ID* tcid, int event, TrcLogType type, AS_TRC_HEAD* head, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// Fixed texts: starts the notification anew with brfdata and detdata copied
// as they are (guidata as the display texts when given). A null text is
// refused.
Boolean trcLog(AS_TRC_CALL_ID* tcid, int event, AS_TRC_HEAD* head, char* brfdata, char* detdata);
Boolean trcLog(AS_TRC_CALL_ID* tcid, int event, AS_TRC_HEAD* head, AS_TRC_GUI* guidata, char* brfdata,
               char* detdata);

// A SIP message: protocol PROTO_SIP.
Boolean sipTrcReport(xui64 id, AS_TRC_CALL_ID* trcID, int mode, int event, char* localIp, int localPort,
                     char* dstIp, int dstPort, char* brief, char* detail);
Boolean sipTrcReport(BkIPvMode ipMode, xui64 id, AS_TRC_CALL_ID* trcID, int mode, int event, char* localIp,
                     int localPort, char* dstIp, int dstPort, char* brief, char* detail);

// A Diameter message: protocol PROTO_DIAMETER; the destination address must
// be present and non-empty.
Boolean diamTrcReport(xui64 id, AS_TRC_CALL_ID* trcID, int mode, int event, char* localIp, int localPort,
                      char* dstIp, int dstPort, char* brief, char* detail);
Boolean diamTrcReport(BkIPvMode ipMode, xui64 id, AS_TRC_CALL_ID* trcID, int mode, int event, char* localIp,
                      int localPort, char* dstIp, int dstPort, char* brief, char* detail);
// The entity-keyed form: does nothing, uFalse.
Boolean diamTrcReport(xui64 id, AS_TRC_CALL_ID* trcID, int mode, int event, char* localIp, char* dstIp,
                      char* entity, char* brief, char* detail);

// A DNS message: protocol PROTO_UNKNOWN; the destination address must be
// present and non-empty, and Cg or Cd non-empty; entity and server type are
// not used.
Boolean dnsTrcReport(xui64 id, AS_TRC_CALL_ID* trcID, int mode, int event, char* localIp, int locPort,
                     char* dstIp, int dstPort, char* entity, char* Cg, char* Cd, char* dnsSvrType, char* brief,
                     char* detail);

// Any protocol, with the direction as given.
Boolean vaskTrcReport(BkIPvMode ipMode, trace_protocol protocol, trace_dir dir, AS_TRC_CALL_ID* trcID,
                      char* localIp, xui32 localPort, char* dstIp, xui32 dstPort, char* brief, char* detail);
Boolean vaskTrcReport(trace_protocol protocol, trace_dir dir, AS_TRC_CALL_ID* trcID, char* localIp,
                      xui32 localPort, char* dstIp, xui32 dstPort, char* brief, char* detail);
// With ready endpoint texts, passed to the library as they are.
Boolean vaskTrcReport(trace_protocol protocol, trace_dir dir, AS_TRC_CALL_ID* trcID, char* localAddr,
                      char* dstAddr, char* brief, char* detail);

// Fill a trace head: prot "SIP", "DIA" or "DNS", mode, entity cut to 31
// characters, hostname cut to 64 (empty when null or empty); the rest of the
// head zero. uFalse for a null head or entity.
Boolean sipTrcSetHead(AS_TRC_HEAD* trcHead, int mode, char* hostname, char* entity);
Boolean diamTrcSetHead(AS_TRC_HEAD* trcHead, int mode, char* hostname, char* entity);
Boolean dnsTrcSetHead(AS_TRC_HEAD* trcHead, int mode, char* hostname, char* entity);

// Do nothing; uTrue.
Boolean sipTrcSetID(xui64 id, char* userInfo, char* ip, AS_TRC_CALL_ID* trcID);
Boolean diamTrcSetID(xui64 id, char* userInfo, char* ip, AS_TRC_CALL_ID* trcID);
Boolean dnsTrcSetID(xui64 id, char* userInfo, char* ip, AS_TRC_CALL_ID* trcID);

// User part of a URI in a shared 32-byte buffer (overwritten by the next
// call): after "sip:" up to the first '@' (at most 31 characters); after
// "tel:" everything when shorter than 32 characters, else nothing; without
// either prefix (letter case counts) everything up to the first '@'. A null
// entity gives the empty text.
char* parseDn(char* entity);

#endif  // ATRCREPORT_H
