#include "ATrcAgent.h"

#include <cstdio>
#include <cstring>

#include "Ipc.h"
#include "IpcUtil.h"

namespace {

const char kSrc[] = "ATrcAgent";

void sLine(char c, int n) {
  char line[64];
  memset(line, c, static_cast<size_t>(n));
  line[n] = '\0';
  ULOG(L_DEB0, APP, kSrc, "%s", line);
}

}  // namespace

void trcBanner(const char* text) {
  sLine('=', 36);
  ULOG(L_DEB0, APP, kSrc, "%s", text);
  sLine('=', 36);
}

void trcLogAllReset() {
  sLine('-', 38);
  ULOG(L_DEB0, APP, kSrc, "<TRC_RSTALL> All Entries Reset");
  sLine('-', 38);
}

namespace {

// The checks every handler makes before it reads the body.
bool sReadable(const char* fn, IpcMsg* msg, IpcEntity* entity, xui32 need) {
  if (msg == nullptr || entity == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<%s> param is NULL", fn);
    return false;
  }
  if (g_aTrcEntity == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<%s> trace agent not set up, msg(%#x) dropped", fn, msg->mHead.mMsgID);
    return false;
  }
  if (msg->mHead.mBodyLen < need) {
    ULOG(L_MIN, APP, kSrc, "<%s> short body(%u < %u), msg(%#x) dropped", fn, msg->mHead.mBodyLen, need,
         msg->mHead.mMsgID);
    return false;
  }
  return true;
}

// Starts an answer in mAnsMsg: head and body zero, then the id, the
// addresses, the length and the request's mUserParm.
unsigned char* sAnswer(const IpcMsg* req, IpcMsgID id, xui32 bodyLen, IpcAddrID destID) {
  IpcMsg& a = g_aTrcEntity->mAnsMsg;
  memset(&a.mHead, 0, sizeof(a.mHead));
  memset(a.mBody, 0, bodyLen);
  a.mHead.mMsgID = id;
  a.mHead.mSrcID = g_aTrcEntity->mMyIpcID;
  a.mHead.mDestID = destID;
  a.mHead.mBodyLen = bodyLen;
  a.mHead.mUserParm = req->mHead.mUserParm;
  return a.mBody;
}

// Sends mAnsMsg with the outcome lines of `rs` (the answer's name) or `rq`
// (the request's).
void sSendAnswer(const char* rs, const char* rq, xui32 jobId) {
  IpcMsg& a = g_aTrcEntity->mAnsMsg;
  int rdm = 0;
  IpcRtn rtn = ipcSend(&a, &rdm);
  if (rtn != ipcRtn_SUCCESS) {
    ULOG(L_MIN, APP, kSrc, "<%s> ipcSend() fail. head[%s] err[%s]", rq, ipcUtilMsgHead2Str(&a.mHead),
         ipcRtn2Str(rtn));
    ULOG(L_CRIT, APP, kSrc, "<%s> JOBID(%d), Msg Sending Fail", rq, static_cast<int>(jobId));
    return;
  }
  ULOG(L_MIN, APP, kSrc, "<%s> JOBID(%d), Msg Sending Success", rs, static_cast<int>(jobId));
  ULOG(L_MIN, APP, kSrc, "<%s> hold job(%d)", rs, static_cast<int>(g_aTrcEntity->mHeldUids.size()));
}

const char* sMethodName(xi32 m) {
  switch (m) {
    case METHOD_UNKNOWN: return "METHOD_UNKNOWN";
    case METHOD_DURATION: return "METHOD_DURATION";
    case METHOD_COUNT: return "METHOD_COUNT";
    default: return "METHOD_UNDEFINED";
  }
}

// A peer's text within its width.
int sW(const char* text, size_t width) { return static_cast<int>(strnlen(text, width)); }

}  // namespace

void trc_rsRegElem(IpcMsg* msg, IpcEntity* entity, IpcAddrID) {
  if (!sReadable("trc_rsRegElem", msg, entity, sizeof(MA_rsRegElemStruct))) return;
  MA_rsRegElemStruct rs;
  memcpy(&rs, msg->mBody, sizeof(rs));
  if (rs.result == uFalse) {
    trcBanner("TRACE REGISTRATION FAIL !!!");
    return;
  }
  g_aTrcEntity->mRegStatus = uTrue;
  g_aTrcEntity->mTrcIndex = rs.trcIndex;
  trcBanner("TRACE REGISTRATION SUCCESS !!!");
}

void trc_rqSetTrc(IpcMsg* msg, IpcEntity* entity, IpcAddrID destID) {
  if (!sReadable("trc_rqSetTrc", msg, entity, sizeof(MA_rqSetTrcStruct))) return;
  MA_rqSetTrcStruct rq;
  memcpy(&rq, msg->mBody, sizeof(rq));
  MA_rsSetTrcStruct rs;
  memset(&rs, 0, sizeof(rs));
  rs.jobId = rq.jobId;
  if (rq.jobId != 0 && trcTrcJobId2JobIdx(rq.jobId) > TRC_MAX_JOB_IDX) {
    ULOG(L_MIN, APP, kSrc, "<TRC_SET> JobId(%u, %x) is out of range", rq.jobId, rq.jobId);
    rs.result = uFalse;
    snprintf(rs.reason, sizeof(rs.reason), "JobId(%u) is out of range", rq.jobId);
  } else {
    ATrcData base;
    memset(&base, 0, sizeof(base));
    base.mIdx = rq.jobId;
    base.mData = rq.trcCond;
    ATrcData* stored = g_aTrcEntity->mSet(&base);
    if (stored == nullptr) {
      ULOG(L_MIN, APP, kSrc, "<trc_rqSetTrc> Fail");
      rs.result = uFalse;
      snprintf(rs.reason, sizeof(rs.reason), "Too Many Trace Jobs");
    } else {
      rs.result = uTrue;
      const vaskTraceJob& j = stored->mData;
      sLine('-', 53);
      ULOG(L_DEB0, APP, kSrc, "<TRC_SET> JOBID       (%u, %x)", rq.jobId, rq.jobId);
      ULOG(L_DEB0, APP, kSrc, "<TRC_SET> JOBIDX      (%u, %x)", static_cast<xui32>(j.jobIdx),
           static_cast<xui32>(j.jobIdx));
      ULOG(L_DEB0, APP, kSrc, "<TRC_SET> METHOD      (%d:%s)", static_cast<int>(j.method), sMethodName(j.method));
      ULOG(L_DEB0, APP, kSrc, "<TRC_SET> value|proto (%d|%d)", j.value, j.protocol);
      ULOG(L_DEB0, APP, kSrc, "<TRC_SET> PttId       (%.*s)", sW(j.pttId, sizeof(j.pttId)), j.pttId);
      sLine('-', 53);
      trcPrinState();
    }
  }
  memcpy(sAnswer(msg, MA_rsSetTrc, sizeof(rs), destID), &rs, sizeof(rs));
  sSendAnswer("trc_rsSetTrc", "trc_rqSetTrc", rq.jobId);
}

void trc_rqResetTrc(IpcMsg* msg, IpcEntity* entity, IpcAddrID destID) {
  if (!sReadable("trc_rqResetTrc", msg, entity, sizeof(MA_rqResetTrcStruct))) return;
  MA_rqResetTrcStruct rq;
  memcpy(&rq, msg->mBody, sizeof(rq));
  MA_rsResetTrcStruct rs;
  memset(&rs, 0, sizeof(rs));
  rs.jobId = rq.jobId;
  xui32 jobIdx = trcTrcJobId2JobIdx(rq.jobId);
  if (rq.jobId == 0) {
    g_aTrcEntity->mClean();
    trcLogAllReset();
    rs.result = uTrue;
  } else if (jobIdx > TRC_MAX_JOB_IDX) {
    ULOG(L_MIN, APP, kSrc, "<TRC_RST> JobId(%u, %x) is out of range", rq.jobId, rq.jobId);
    rs.result = uFalse;
    snprintf(rs.reason, sizeof(rs.reason), "JobId(%u) is out of range", rq.jobId);
  } else if (g_aTrcEntity->mReset(static_cast<int>(rq.jobId)) != uTrue) {
    ULOG(L_MIN, APP, kSrc, "<trc_rqResetTrc> Fail");
    rs.result = uFalse;
    snprintf(rs.reason, sizeof(rs.reason), "Invalid Trace JobID");
  } else {
    rs.result = uTrue;
    const AS_TRC_COND& c = rq.trcCond;
    sLine('-', 53);
    ULOG(L_DEB0, APP, kSrc, "<TRC_RST> JOBID   (%u, %x)", rq.jobId, rq.jobId);
    ULOG(L_DEB0, APP, kSrc, "<TRC_RST> pttId       (%.*s)", sW(c.pttId, sizeof(c.pttId)), c.pttId);
    ULOG(L_DEB0, APP, kSrc, "<TRC_RST> ip       (%.*s)", sW(c.ip, sizeof(c.ip)), c.ip);
    for (int i = 0; i < 2; ++i) {
      ULOG(L_DEB0, APP, kSrc, "<TRC_RST> scond%d   (%.*s)", i, sW(c.scond[i], sizeof(c.scond[i])), c.scond[i]);
      ULOG(L_DEB0, APP, kSrc, "<TRC_RST> scval%d   (%.*s)", i, sW(c.scval[i], sizeof(c.scval[i])), c.scval[i]);
    }
    sLine('-', 53);
    trcPrinState();
  }
  memcpy(sAnswer(msg, MA_rsResetTrc, sizeof(rs), destID), &rs, sizeof(rs));
  sSendAnswer("trc_rsResetTrc", "trc_rqResetTrc", rq.jobId);
}

void trcUnknownMsgHandlerFn(IpcEntity* entity, IpcConn* conn, IpcMsg* msg, void* userPtr) {
  if (msg == nullptr || entity == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<trcUnknownMsgHandlerFn> param is NULL");
    return;
  }
  if (g_aTrcEntity == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<trcUnknownMsgHandlerFn> trace agent not set up, msg(%#x) dropped", msg->mHead.mMsgID);
    return;
  }
  IpcAddrID dest = g_aTrcEntity->mDestIpcID;
  switch (msg->mHead.mMsgID) {
    case MA_rsRegElem: trc_rsRegElem(msg, entity, dest); return;
    case MA_rqSetTrc: trc_rqSetTrc(msg, entity, dest); return;
    case MA_rqResetTrc: trc_rqResetTrc(msg, entity, dest); return;
    default: break;
  }
  IpcMsgHandleFn prev = g_aTrcEntity->mUnknownMsgHandleFn;
  if (prev != nullptr && prev != trcUnknownMsgHandlerFn) prev(entity, conn, msg, userPtr);
}
