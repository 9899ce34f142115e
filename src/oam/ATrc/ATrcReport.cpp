/*
 * Passes call-trace events on in two ways. The report functions format the local and destination
 * endpoints and hand each message, with the call's mask and the current time, to the VASK library
 * through ntrace_trace. The trcLog family builds an MA_nfTrcData notification in the shared
 * g_aTrcEntity buffer and sends it with ipcSend. trcCond comes first: it matches an AS_TRC_COND
 * against the entity's jobs and fills the AS_TRC_CALL_ID that every later call passes back. The
 * entity keeps brief and detail offsets between trcLog calls, so BWT and DWT pieces build up until
 * a BRF or DET call sends the notification and clears it.
 */
#include "ATrcReport.h"

#include <sys/time.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ATrcEntity.h"
#include "Ipc.h"
#include "IpcUtil.h"
#include "Vask.h"

namespace {

const char kSrc[] = "ATrcReport";
// Size of each endpoint buffer. snprintf cuts a longer endpoint at 127 characters and keeps the
// NUL.
constexpr size_t kAddrText = 128;

// parseDn's result buffer, shared by all callers. Each call overwrites it, so a returned pointer
// holds its text only until the next parseDn.
char sDn[32];

// A report's mode uses the AS_TRC_TRF_MODE numbering (1 RX, 2 TX), but trace_dir numbers the other
// way (DIR_SEND 1, DIR_RECV 2). Passing mode through unmapped would swap the two directions.
trace_dir sDirOf(int mode) {
  if (mode == 1) return DIR_RECV;  // a received message
  if (mode == 2) return DIR_SEND;  // a sent message
  return DIR_UNKNOWN;
}

void sEndpoint(char* out, const char* addr, int port, bool v6) {
  memset(out, 0, kAddrText);
  if (addr == nullptr) return;
  snprintf(out, kAddrText, v6 ? "[%s]:%d" : "%s:%d", addr, port);
}

int sLen(const char* text) {
  // The length is passed on as an int, so it is clamped to INT_MAX rather than wrapping to a
  // negative number on a huge text.
  size_t n = strlen(text);
  return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

// Step 2 of every report: the record must be there (and, where asked, the
// destination), and brief and detail must be texts.
bool sChecked(const char* fn, const AS_TRC_CALL_ID* trcID, const char* dstIp, bool dstRequired, const char* brief,
              const char* detail) {
  if (trcID == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<%s> invalid parameter-trcID is null", fn);
    return false;
  }
  // Only Diameter and DNS set dstRequired. For SIP and vask reports a null destination is accepted
  // and becomes an empty endpoint text.
  if (dstRequired && (dstIp == nullptr || dstIp[0] == '\0')) {
    ULOG(L_MIN, APP, kSrc, "<%s> invalid parameter-dstIp is null", fn);
    return false;
  }
  if (brief == nullptr || detail == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<%s> invalid parameter-brief(%p) or detail(%p) is null", fn,
         static_cast<const void*>(brief), static_cast<const void*>(detail));
    return false;
  }
  return true;
}

// Callers must have checked trcID already, since it is dereferenced here without a test. The
// timestamp is taken at this call, not when the message itself was seen.
Boolean sTrace(trace_protocol protocol, trace_dir dir, const AS_TRC_CALL_ID* trcID, const char* src,
               const char* dst, const char* brief, const char* detail) {
  timeval now;
  gettimeofday(&now, nullptr);
  ntrace_trace(trcID->mask, &now, protocol, src, dst, dir, brief, sLen(brief), detail, sLen(detail));
  return uTrue;
}

// Steps 3 to 5 of the functions that take a mode and two address/port pairs.
Boolean sReport(trace_protocol protocol, bool v6, const AS_TRC_CALL_ID* trcID, int mode, const char* localIp,
                int localPort, const char* dstIp, int dstPort, const char* brief, const char* detail) {
  // The mode is mapped before the endpoints are built, and an unknown mode still produces a report
  // with DIR_UNKNOWN.
  trace_dir dir = sDirOf(mode);
  ULOG(L_DEB3, APP, kSrc, "<vaskTrcReport> invoke");
  char src[kAddrText];
  char dst[kAddrText];
  sEndpoint(src, localIp, localPort, v6);
  sEndpoint(dst, dstIp, dstPort, v6);
  return sTrace(protocol, dir, trcID, src, dst, brief, detail);
}

// fn names the success line and errFn the refusal lines. prot is copied by snprintf, so it is cut
// to fit prot's 5 bytes.
Boolean sSetHead(const char* prot, const char* fn, const char* errFn, AS_TRC_HEAD* trcHead, int mode,
                 const char* hostname, const char* entity) {
  if (trcHead == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<%s> invalid parameter-trcHead is null", errFn);
    return uFalse;
  }
  if (entity == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<%s> invalid parameter-entity is null", errFn);
    return uFalse;
  }
  // The head travels inside IPC bodies. Zeroing it clears the pad bytes and the unused tails of
  // the texts, and leaves hostname empty when none is given.
  memset(trcHead, 0, sizeof(*trcHead));
  snprintf(trcHead->prot, sizeof(trcHead->prot), "%s", prot);
  trcHead->mode = static_cast<AS_TRC_TRF_MODE>(mode);
  snprintf(trcHead->ent, sizeof(trcHead->ent), "%s", entity);
  if (hostname != nullptr && hostname[0] != '\0')
    snprintf(trcHead->hostname, sizeof(trcHead->hostname), "%s", hostname);
  ULOG(L_DEB3, APP, kSrc, "<%s> success to set trace head mode(%d), hostname(%s) entity(%s)", fn, mode,
       trcHead->hostname, trcHead->ent);
  return uTrue;
}

// Step 1 and 2 of every notification: the agent, the arguments and the job.
bool sLogReady(const AS_TRC_CALL_ID* tcid, const AS_TRC_HEAD* head) {
  // An untraced call, with mask 0, is the normal case, so it is logged at DEB1 rather than MIN.
  // This check runs before the head check, so a null head is never reported for an untraced call.
  if (g_trcIsSetup != uTrue || g_aTrcEntity == nullptr || tcid == nullptr || tcid->mask == 0) {
    ULOG(L_DEB1, APP, kSrc, "<trcLog> g_trcIsSetup(%d), tcid->mask(%d)", static_cast<int>(g_trcIsSetup),
         tcid == nullptr ? 0 : static_cast<int>(tcid->mask));
    return false;
  }
  if (head == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<trcLog> invalid parameter-head is null");
    return false;
  }
  // The job index derived from the mask must not exceed TRC_MAX_JOB_IDX, or the notification is
  // refused.
  if (trcTrcJobId2JobIdx(tcid->mask) > TRC_MAX_JOB_IDX) {
    ULOG(L_MIN, APP, kSrc, "<trcLog> JobId is out of range (%u, %x)", tcid->mask, tcid->mask);
    return false;
  }
  return true;
}

// The per-notification stamp: the call's record, the time and the event.
bool sStamp(MA_nfTrcDataStruct* d, const AS_TRC_CALL_ID* tcid, int event) {
  // callId and the time are written before the event is checked, so a refused event still leaves
  // them in the buffer.
  d->callId = *tcid;
  timeval now;
  gettimeofday(&now, nullptr);
  d->msgTimeSec = now.tv_sec;
  d->msgTimeUsec = now.tv_usec;
  // The unsigned cast also turns a negative event into a large value, so -1 is refused along with
  // 4 and above.
  if (static_cast<unsigned>(event) > 3) {
    ULOG(L_MIN, APP, kSrc, "<trcLog> Invalid event(%d)", event);
    return false;
  }
  d->eventType = static_cast<xui32>(event);
  return true;
}

// The detail runs from msgDetailBegin on into the rest of the IPC body.
char* sDetail(ATrcEntity& e) {
  // The detail starts at byte 932 of mTrcMsg's body and may run past the fixed 936 bytes, up to
  // TRC_DETAIL_MAX characters plus its NUL.
  return reinterpret_cast<char*>(e.mTrcMsg.mBody) + offsetof(MA_nfTrcDataStruct, msgDetailBegin);
}

// Copies at most `room` characters of text to `to` (NUL after them); the
// count copied. A longer text is cut with a MIN line naming the field.
xui32 sCopyBounded(char* to, const char* text, xui32 room, const char* field) {
  // strnlen is bounded at room + 1, so a long text is not scanned to its end. With room 512 and a
  // 600-character text, n becomes 513, is cut to 512, and the NUL goes into msgBrief's 513th byte.
  size_t n = strnlen(text, static_cast<size_t>(room) + 1);
  if (n > room) {
    ULOG(L_MIN, APP, kSrc, "<trcLog> %s cut at %u characters", field, room);
    n = room;
  }
  memcpy(to, text, n);
  to[n] = '\0';
  return static_cast<xui32>(n);
}

void sClear(ATrcEntity& e) {
  // Only the fixed part is zeroed; old detail bytes past it remain, unreachable because
  // msgDetailLen is 0. Resetting mBrfOffset makes the next piece-wise call stamp again.
  memset(e.mTrcData, 0, MA_NF_TRC_DATA_FIXED_LEN);
  e.mBrfOffset = 0;
  e.mDetOffset = 0;
}

Boolean sFinishAndSend(ATrcEntity& e, const AS_TRC_CALL_ID* tcid, const AS_TRC_HEAD* head) {
  MA_nfTrcDataStruct* d = e.mTrcData;
  d->jobId = tcid->mask;
  d->trcType = e.mObj.trcType;
  // An element registered without a type traces interface calls, which
  // carry a trace index of 8 or more in the key's top nibble.
  if (e.mObj.trcType == AS_TRC_NULL && (tcid->callKey >> 28) >= 8) d->trcType = AS_TRC_IFT;
  d->msgHead = *head;
  IpcMsgHead& h = e.mTrcMsg.mHead;
  memset(&h, 0, sizeof(h));
  h.mMsgID = MA_nfTrcData;
  h.mSrcID = e.mMyIpcID;
  h.mDestID = e.mDestIpcID;
  // A 100-character detail, for example, gives a body length of 1036.
  h.mBodyLen = MA_NF_TRC_DATA_FIXED_LEN + d->msgDetailLen;
  int rdm = 0;
  IpcRtn rtn = ipcSend(&e.mTrcMsg, &rdm);
  if (rtn != ipcRtn_SUCCESS) {
    ULOG(L_MIN, APP, kSrc, "<%s> ipcSend() fail. head[%s] err[%s]", "trcLog", ipcUtilMsgHead2Str(&h),
         ipcRtn2Str(rtn));
    ULOG(L_CRIT, APP, kSrc, "<trcLog> MA_nfTrcData Msg Sending Fail");
    return uFalse;
  }
  // Clearing happens only after a successful send. A failed notification stays in the buffer with
  // its offsets, and later piece-wise calls append to it.
  sClear(e);
  return uTrue;
}

Boolean sLogFixed(AS_TRC_CALL_ID* tcid, int event, AS_TRC_HEAD* head, const AS_TRC_GUI* guidata,
                  const char* brfdata, const char* detdata) {
  // The agent state and the mask are checked before the texts, so an untraced call is refused
  // quietly even with null texts.
  if (!sLogReady(tcid, head)) return uFalse;
  if (brfdata == nullptr || detdata == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<trcLog> invalid parameter-brief(%p) or detail(%p) is null",
         static_cast<const void*>(brfdata), static_cast<const void*>(detdata));
    return uFalse;
  }
  ATrcEntity& e = *g_aTrcEntity;
  MA_nfTrcDataStruct* d = e.mTrcData;
  // A fixed-text notification starts anew, also over a kept failed one.
  sClear(e);
  if (!sStamp(d, tcid, event)) return uFalse;
  if (guidata != nullptr) d->guiData = *guidata;
  sCopyBounded(d->msgBrief, brfdata, TRC_BRIEF_MAX, "brief");
  // The cast to xui16 loses nothing, because TRC_DETAIL_MAX (64575) is below 65536.
  d->msgDetailLen = static_cast<xui16>(sCopyBounded(sDetail(e), detdata, TRC_DETAIL_MAX, "detail"));
  return sFinishAndSend(e, tcid, head);
}

}  // namespace

Boolean trcLog(AS_TRC_CALL_ID* tcid, int event, TrcLogType type, AS_TRC_HEAD* head, const char* format, ...) {
  if (!sLogReady(tcid, head)) return uFalse;
  if (format == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<trcLog> invalid parameter-format is null");
    return uFalse;
  }
  bool toBrief = type == TRC_BRF || type == TRC_BWT;
  if (!toBrief && type != TRC_DET && type != TRC_DWT) {
    ULOG(L_MIN, APP, kSrc, "<trcLog> Invalid Trace Type");
    return uFalse;
  }
  ATrcEntity& e = *g_aTrcEntity;
  MA_nfTrcDataStruct* d = e.mTrcData;
  // Stamping depends only on the brief offset. Until a brief piece is written, each detail piece
  // stamps the time and event again.
  if (e.mBrfOffset == 0 && !sStamp(d, tcid, event)) return uFalse;
  xui32& offset = toBrief ? e.mBrfOffset : e.mDetOffset;
  xui32 max = toBrief ? TRC_BRIEF_MAX : TRC_DETAIL_MAX;
  char* text = toBrief ? d->msgBrief : sDetail(e);
  va_list ap;
  va_start(ap, format);
  // The size max - offset + 1 lets vsnprintf write at most max - offset characters plus the NUL
  // into a buffer of max + 1 bytes. With offset 500 and max 512, for example, the size is 13.
  int n = vsnprintf(text + offset, static_cast<size_t>(max - offset) + 1, format, ap);
  va_end(ap);
  // On a format error the NUL is put back at offset, so the earlier pieces stay terminated and the
  // offset is unchanged.
  if (n < 0) {
    text[offset] = '\0';
    ULOG(L_MIN, APP, kSrc, "<trcLog> format failed");
    return uFalse;
  }
  // vsnprintf returns the full length it wanted to write. With offset 500 and n 20, 20 exceeds 12,
  // so the text is cut and offset is pinned to 512. Later pieces then get size 1 and append
  // nothing.
  if (static_cast<xui32>(n) > max - offset) {
    ULOG(L_MIN, APP, kSrc, "<trcLog> %s cut at %u characters", toBrief ? "brief" : "detail", max);
    offset = max;
  } else {
    offset += static_cast<xui32>(n);
  }
  // BWT and DWT only append. The notification waits in the buffer for a BRF or DET call.
  if (type == TRC_BWT || type == TRC_DWT) return uTrue;
  // Only the detail's length is carried in the body; the brief is read up to its NUL in msgBrief.
  d->msgDetailLen = static_cast<xui16>(e.mDetOffset);
  return sFinishAndSend(e, tcid, head);
}

Boolean trcLog(AS_TRC_CALL_ID* tcid, int event, AS_TRC_HEAD* head, char* brfdata, char* detdata) {
  return sLogFixed(tcid, event, head, nullptr, brfdata, detdata);
}

Boolean trcLog(AS_TRC_CALL_ID* tcid, int event, AS_TRC_HEAD* head, AS_TRC_GUI* guidata, char* brfdata,
               char* detdata) {
  return sLogFixed(tcid, event, head, guidata, brfdata, detdata);
}

Boolean trcCond(AS_TRC_COND* cond, xui64 cid, AS_TRC_CALL_ID* tcid) {
  if (cond == nullptr || tcid == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<trcCond> param is NULL");
    return uFalse;
  }
  if (g_trcIsSetup != uTrue || g_aTrcEntity == nullptr) {
    ULOG(L_DEB1, APP, kSrc, "<trccond> g_trcIsSetup(%d)", static_cast<int>(g_trcIsSetup));
    return uFalse;
  }
  ATrcData* job = nullptr;
  if (g_aTrcEntity->mFind(cond, &job) != uTrue) {
    ULOG(L_DEB3, APP, kSrc, "<trcCond> g_aTrcEntity->mFind Fail PttId[%.*s] Prot[%d]",
         static_cast<int>(strnlen(cond->pttId, sizeof(cond->pttId))), cond->pttId, cond->protocol);
    // Setting mask to 0 marks the call as untraced, so later trcLog calls with this record are
    // refused at DEB1.
    tcid->mask = 0;
    return uFalse;
  }
  const ATrcEntity& e = *g_aTrcEntity;
  tcid->mask = static_cast<xui32>(job->mData.jobIdx);
  // A plain OR of 32-bit parts: a call id above 16 bits runs into the block
  // byte, a host id above 15 into the trace index, as the peers expect.
  tcid->callKey = static_cast<xui32>(cid) | static_cast<xui32>(e.mBlkId) << 16 | static_cast<xui32>(e.mHostId) << 24 |
                  static_cast<xui32>(e.mTrcIndex) << 28;
  tcid->callTime = static_cast<xui64>(time(nullptr));
  return uTrue;
}

// The service-keyed form matches nothing and leaves tcid untouched.
Boolean trcCond(char*, char*, char*, char*, AS_TRC_CALL_ID*, xui64) { return uFalse; }

// Without an IP mode no address is bracketed: the IPv4/All form.
Boolean sipTrcReport(xui64 id, AS_TRC_CALL_ID* trcID, int mode, int event, char* localIp, int localPort, char* dstIp,
                     int dstPort, char* brief, char* detail) {
  // bkIPvModeAll is not bkIPvModeV6, so this form never brackets an address.
  return sipTrcReport(bkIPvModeAll, id, trcID, mode, event, localIp, localPort, dstIp, dstPort, brief, detail);
}

Boolean sipTrcReport(BkIPvMode ipMode, xui64, AS_TRC_CALL_ID* trcID, int mode, int, char* localIp, int localPort,
                     char* dstIp, int dstPort, char* brief, char* detail) {
  ULOG(L_DEB3, APP, kSrc, "<sipTrcReport> invoke");
  if (!sChecked("sipTrcReport", trcID, dstIp, false, brief, detail)) return uFalse;
  return sReport(PROTO_SIP, ipMode == bkIPvModeV6, trcID, mode, localIp, localPort, dstIp, dstPort, brief, detail);
}

Boolean diamTrcReport(xui64 id, AS_TRC_CALL_ID* trcID, int mode, int event, char* localIp, int localPort,
                      char* dstIp, int dstPort, char* brief, char* detail) {
  return diamTrcReport(bkIPvModeAll, id, trcID, mode, event, localIp, localPort, dstIp, dstPort, brief, detail);
}

Boolean diamTrcReport(BkIPvMode ipMode, xui64, AS_TRC_CALL_ID* trcID, int mode, int, char* localIp, int localPort,
                      char* dstIp, int dstPort, char* brief, char* detail) {
  ULOG(L_DEB3, APP, kSrc, "<diamTrcReport> invoke");
  if (!sChecked("diamTrcReport", trcID, dstIp, true, brief, detail)) return uFalse;
  return sReport(PROTO_DIAMETER, ipMode == bkIPvModeV6, trcID, mode, localIp, localPort, dstIp, dstPort, brief,
                 detail);
}

Boolean diamTrcReport(xui64, AS_TRC_CALL_ID*, int, int, char*, char*, char*, char*, char*) { return uFalse; }

Boolean dnsTrcReport(xui64, AS_TRC_CALL_ID* trcID, int mode, int, char* localIp, int locPort, char* dstIp,
                     int dstPort, char*, char* Cg, char* Cd, char*, char* brief, char* detail) {
  ULOG(L_DEB3, APP, kSrc, "<dnsTrcReport> invoke");
  if (trcID == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<dnsTrcReport> invalid parameter-trcID is null");
    return uFalse;
  }
  if (dstIp == nullptr || dstIp[0] == '\0') {
    ULOG(L_MIN, APP, kSrc, "<dnsTrcReport> invalid parameter-dstIp is null");
    return uFalse;
  }
  // A DNS report needs at least one of Cg and Cd. It is refused only when both are null or empty.
  if ((Cg == nullptr || Cg[0] == '\0') && (Cd == nullptr || Cd[0] == '\0')) {
    ULOG(L_MIN, APP, kSrc, "<dnsTrcReport> invalid Cg(%p) or Cd(%p) is null", static_cast<void*>(Cg),
         static_cast<void*>(Cd));
    return uFalse;
  }
  // trcID and dstIp are tested again here; this call adds the check on brief and detail.
  if (!sChecked("dnsTrcReport", trcID, dstIp, true, brief, detail)) return uFalse;
  // DNS endpoints are never bracketed, whatever the address is.
  return sReport(PROTO_UNKNOWN, false, trcID, mode, localIp, locPort, dstIp, dstPort, brief, detail);
}

Boolean vaskTrcReport(BkIPvMode ipMode, trace_protocol protocol, trace_dir dir, AS_TRC_CALL_ID* trcID,
                      char* localIp, xui32 localPort, char* dstIp, xui32 dstPort, char* brief, char* detail) {
  ULOG(L_DEB3, APP, kSrc, "<vaskTrcReport> invoke");
  if (!sChecked("vaskTrcReport", trcID, dstIp, false, brief, detail)) return uFalse;
  char src[kAddrText];
  char dst[kAddrText];
  // The direction is taken as given; no mode mapping happens on this path.
  bool v6 = ipMode == bkIPvModeV6;
  sEndpoint(src, localIp, static_cast<int>(localPort), v6);
  sEndpoint(dst, dstIp, static_cast<int>(dstPort), v6);
  return sTrace(protocol, dir, trcID, src, dst, brief, detail);
}

Boolean vaskTrcReport(trace_protocol protocol, trace_dir dir, AS_TRC_CALL_ID* trcID, char* localIp,
                      xui32 localPort, char* dstIp, xui32 dstPort, char* brief, char* detail) {
  return vaskTrcReport(bkIPvModeAll, protocol, dir, trcID, localIp, localPort, dstIp, dstPort, brief, detail);
}

Boolean vaskTrcReport(trace_protocol protocol, trace_dir dir, AS_TRC_CALL_ID* trcID, char* localAddr,
                      char* dstAddr, char* brief, char* detail) {
  ULOG(L_DEB3, APP, kSrc, "<vaskTrcReport> invoke");
  if (!sChecked("vaskTrcReport", trcID, dstAddr, false, brief, detail)) return uFalse;
  // The endpoint texts go to the library unchanged, and localAddr is not checked.
  return sTrace(protocol, dir, trcID, localAddr, dstAddr, brief, detail);
}

Boolean sipTrcSetHead(AS_TRC_HEAD* trcHead, int mode, char* hostname, char* entity) {
  // The "SIP" head's refusal lines carry the name enumTrcSetHead.
  return sSetHead("SIP", "sipTrcSetHead", "enumTrcSetHead", trcHead, mode, hostname, entity);
}

Boolean diamTrcSetHead(AS_TRC_HEAD* trcHead, int mode, char* hostname, char* entity) {
  return sSetHead("DIA", "diamTrcSetHead", "diamTrcSetHead", trcHead, mode, hostname, entity);
}

Boolean dnsTrcSetHead(AS_TRC_HEAD* trcHead, int mode, char* hostname, char* entity) {
  return sSetHead("DNS", "dnsTrcSetHead", "dnsTrcSetHead", trcHead, mode, hostname, entity);
}

// These forms leave trcID untouched.
Boolean sipTrcSetID(xui64, char*, char*, AS_TRC_CALL_ID*) { return uTrue; }
Boolean diamTrcSetID(xui64, char*, char*, AS_TRC_CALL_ID*) { return uTrue; }
Boolean dnsTrcSetID(xui64, char*, char*, AS_TRC_CALL_ID*) { return uTrue; }

char* parseDn(char* entity) {
  // Zeroing the buffer first makes every result NUL-terminated, and makes a null entity give the
  // empty text.
  memset(sDn, 0, sizeof(sDn));
  if (entity == nullptr) return sDn;
  const char* from = entity;
  // The prefix test is case-sensitive, so "SIP:" is treated as having no prefix.
  if (strncmp(entity, "sip:", 4) == 0) {
    from = entity + 4;
  } else if (strncmp(entity, "tel:", 4) == 0) {
    // A telephone number is taken whole or not at all.
    if (strlen(entity + 4) < sizeof(sDn)) memcpy(sDn, entity + 4, strlen(entity + 4));
    return sDn;
  }
  // The copy stops at the first '@' or at the end, capped at 31 characters. For example,
  // "sip:user1@host" gives "user1".
  size_t n = strcspn(from, "@");
  if (n > sizeof(sDn) - 1) n = sizeof(sDn) - 1;
  memcpy(sDn, from, n);
  return sDn;
}
