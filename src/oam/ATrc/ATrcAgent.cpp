/*
 * Receives the trace manager's messages through the IPC entity's unknown-message slot and keeps
 * the agent registered with that manager. trcInit or trcInit2 must run first. sSetUp creates
 * g_aTrcEntity, installs trcUnknownMsgHandlerFn in the slot, and starts a periodic check that
 * resends MA_rqRegElem until trc_rsRegElem sets mRegStatus. Set and reset requests pass sReadable,
 * change the job table through ATrcEntity, and are answered through sAnswer and then sSendAnswer.
 * The registration request and the answers are all built in the one mAnsMsg, so each send
 * overwrites whatever message was held there before.
 */
#include "ATrcAgent.h"

#include <cstdio>
#include <cstring>

#include "Ipc.h"
#include "IpcUtil.h"
#include "USwc.h"
#include "Vask.h"

namespace {

const char kSrc[] = "ATrcAgent";

// Logs one DEB0 line made of n copies of c. The buffer holds 63 characters plus the terminator,
// and the callers here pass only 36, 38 or 53.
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
  // msg is checked first because the later lines log its message id. mBodyLen is then compared
  // with the record size before any handler copies the body, so a short frame is never read past
  // its end.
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
  // Only bodyLen bytes of the body are zeroed, which is exactly what the caller copies in next.
  // Echoing mUserParm lets the requester pair this answer with its request.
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
  // The hold count is mHeldUids.size(), the number of jobs still stored after the set or reset
  // that this answer reports.
  ULOG(L_MIN, APP, kSrc, "<%s> hold job(%d)", rs, static_cast<int>(g_aTrcEntity->mHeldUids.size()));
}

const char* sMethodName(xi32 m) {
  // Turns a job's method into text for the TRC_SET log. Any value other than the three known ones
  // is logged as METHOD_UNDEFINED.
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
  // The body is copied into a local record instead of being cast in place, so its alignment inside
  // mBody does not matter. sReadable has already shown the body is long enough.
  memcpy(&rs, msg->mBody, sizeof(rs));
  // A refusal only logs. mRegStatus stays uFalse, as trcBkPTm_SetTmTrcReg left it, so the periodic
  // check keeps resending the registration.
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
  // jobId 0 skips this range check, and mSet then maps it to job index 0, logging Invalid Param.
  // Example: jobId 2,080,001 gives index 80,001, which is above 80,000, so the request is refused
  // with the out-of-range reason.
  if (rq.jobId != 0 && trcTrcJobId2JobIdx(rq.jobId) > TRC_MAX_JOB_IDX) {
    ULOG(L_MIN, APP, kSrc, "<TRC_SET> JobId(%u, %x) is out of range", rq.jobId, rq.jobId);
    rs.result = uFalse;
    snprintf(rs.reason, sizeof(rs.reason), "JobId(%u) is out of range", rq.jobId);
  } else {
    ATrcData base;
    // base is zeroed so that its uid and any padding are defined before mSet copies it into the
    // table.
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
      // The log reads the stored copy rather than the request, so it shows what the table actually
      // holds.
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
  // The answer is sent whatever the outcome; rs.result and rs.reason tell the trace manager which
  // branch was taken.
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
  // jobId 0 stands for every job. The table, the held uids and the index map are all cleared, and
  // no range check applies.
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
    // The logged condition comes from the request, because the removed record is already gone at
    // this point.
    const AS_TRC_COND& c = rq.trcCond;
    sLine('-', 53);
    ULOG(L_DEB0, APP, kSrc, "<TRC_RST> JOBID   (%u, %x)", rq.jobId, rq.jobId);
    ULOG(L_DEB0, APP, kSrc, "<TRC_RST> pttId       (%.*s)", sW(c.pttId, sizeof(c.pttId)), c.pttId);
    ULOG(L_DEB0, APP, kSrc, "<TRC_RST> ip       (%.*s)", sW(c.ip, sizeof(c.ip)), c.ip);
    // The condition carries two scond/scval pairs, and each is printed only up to its field width.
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
  // Answers always go to the stored trace manager address, not to whoever sent the message.
  IpcAddrID dest = g_aTrcEntity->mDestIpcID;
  switch (msg->mHead.mMsgID) {
    case MA_rsRegElem: trc_rsRegElem(msg, entity, dest); return;
    case MA_rqSetTrc: trc_rqSetTrc(msg, entity, dest); return;
    case MA_rqResetTrc: trc_rqResetTrc(msg, entity, dest); return;
    default: break;
  }
  // Skipping this handler itself keeps foreign messages from looping back here. When there was no
  // previous handler, those messages are dropped without a log line.
  IpcMsgHandleFn prev = g_aTrcEntity->mUnknownMsgHandleFn;
  if (prev != nullptr && prev != trcUnknownMsgHandlerFn) prev(entity, conn, msg, userPtr);
}

Boolean trc_rqRegElem(AS_TRC_INTEREST* obj) {
  if (obj == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<trc_rqRegElem> obj is NULL");
    return uFalse;
  }
  if (g_aTrcEntity == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<trc_rqRegElem> trace agent not set up");
    return uFalse;
  }
  // The trace manager sets the jobs anew after every registration.
  trcClean();
  // The request is built in mAnsMsg, overwriting the last set or reset answer kept there.
  ATrcEntity& e = *g_aTrcEntity;
  IpcMsg& m = e.mAnsMsg;
  memset(&m.mHead, 0, sizeof(m.mHead));
  MA_rqRegElemStruct rq;
  memset(&rq, 0, sizeof(rq));
  rq.entId = e.mMyIpcID.value;
  // sysName is copied at its full fixed width and then terminated, so a longer name is cut short
  // rather than left unterminated.
  memcpy(rq.sysName, SWC_mySysName, sizeof(rq.sysName));
  rq.sysName[sizeof(rq.sysName) - 1] = '\0';
  rq.trcInter = *obj;
  memcpy(m.mBody, &rq, sizeof(rq));
  m.mHead.mMsgID = MA_rqRegElem;
  m.mHead.mSrcID = e.mMyIpcID;
  m.mHead.mDestID = e.mDestIpcID;
  m.mHead.mBodyLen = sizeof(rq);
  int rdm = 0;
  IpcRtn rtn = ipcSend(&m, &rdm);
  if (rtn != ipcRtn_SUCCESS) {
    ULOG(L_MIN, APP, kSrc, "<%s> ipcSend() fail. head[%s] err[%s]", "trc_rqRegElem", ipcUtilMsgHead2Str(&m.mHead),
         ipcRtn2Str(rtn));
    ULOG(L_CRIT, APP, kSrc, "<trc_rqRegElem> Msg Sending Fail");
    return uFalse;
  }
  ULOG(L_DEB0, APP, kSrc, "<trc_rqRegElem> TRACE Registration Message !!!");
  // mRegStatus is not set here; only an accepting MA_rsRegElem in trc_rsRegElem marks the agent as
  // registered.
  e.mClean();
  trcLogAllReset();
  return uTrue;
}

Boolean trcBkPTm_CheckTrcReg(BkPTm*) {
  // Both a missing agent and an accepted registration return uFalse. Otherwise the resend's own
  // result is ignored and uTrue comes back, so a failed send is simply tried again on the next
  // tick.
  if (g_aTrcEntity == nullptr || g_aTrcEntity->mRegStatus == uTrue) return uFalse;
  ULOG(L_DEB1, APP, kSrc, "<trcBkPTm_CheckTrcReg> Checked");
  trc_rqRegElem(&g_aTrcEntity->mObj);
  return uTrue;
}

Boolean trcBkPTm_Setup() {
  if (g_aTrcEntity == nullptr) return uFalse;
  ATrcEntity& e = *g_aTrcEntity;
  // The timer set is opened once and then reused. A later call, for example after a failed
  // bkPTmControl, only creates the tick again on the existing set.
  if (e.mPTmEntity == nullptr) e.mPTmEntity = bkPTmOpen(e.mWorld, BkPTmUnitSEC, 5, 5, 0, -1, -1, 0);
  if (e.mPTmEntity == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<trcBkPTm_Setup> bkPTmOpen(%s, %d, %d) Fail", "BkPTmUnitSEC", 5, 5);
    return uFalse;
  }
  ULOG(L_MIN, APP, kSrc, "<trcBkPTm_Setup> bkPTmOpen(%s, %d, %d) Success", "BkPTmUnitSEC", 5, 5);
  BkPTmCtrl c;
  memset(&c, 0, sizeof(c));
  c.mCmd = BkPTmCmdCreateTick;
  c.mPara.mCrtTickPara = {5, 5, 0, -1};
  if (bkPTmControl(e.mPTmEntity, &c) != uTrue) {
    ULOG(L_MIN, APP, kSrc, "<trcBkPTm_Setup> bkPTmControl fail, tick(%u) num(%u) argSize(%u)", 5u, 5u, 0u);
    return uFalse;
  }
  ULOG(L_MIN, APP, kSrc, "<trcBkPTm_Setup> bkPTmControl succ, tick(%u) num(%u) argSize(%u)", 5u, 5u, 0u);
  return uTrue;
}

Boolean trcBkPTm_SetTmTrcReg() {
  if (g_aTrcEntity == nullptr) return uFalse;
  ATrcEntity& e = *g_aTrcEntity;
  // mRegStatus is cleared first so that the check started below keeps running until a new
  // MA_rsRegElem accepts. The result of the immediate send is not checked.
  e.mRegStatus = uFalse;
  trc_rqRegElem(&e.mObj);
  xui32 id = 0;
  // bkPTmSet returns 0 on failure, and id also stays 0 when no timer set exists, so both cases
  // report a failed registration.
  if (e.mPTmEntity != nullptr) id = bkPTmSet(e.mPTmEntity, 5, 0, nullptr, nullptr, 0, trcBkPTm_CheckTrcReg, nullptr);
  if (id == 0) {
    ULOG(L_DEB0, APP, kSrc, "<trcBkPTm_SetTmTrcReg> bkPTmSet() fail");
    trcBanner("TRACE REGISTRATION FAIL !!!");
    return uFalse;
  }
  ULOG(L_DEB0, APP, kSrc, "<trcBkPTm_SetTmTrcReg> bkPTmSet() success");
  return uTrue;
}

namespace {

// The set-up both entry points share. The first call creates the agent,
// takes the entity's unknown-message slot and opens the timer set; a later
// one only clears the jobs. Then the addresses, one registration and one
// more periodic check; ntrace_init only where the caller asks for it.
Boolean sSetUp(uint8_t blkId, uint8_t hostId, BkWorld* world, IpcEntity* entity, IpcPhysicalID* myIpcId,
               IpcPhysicalID* destIpcId, AS_TRC_INTEREST* obj, int maxJob, bool initVask) {
  if (g_trcIsSetup == uTrue && g_aTrcEntity != nullptr) {
    g_aTrcEntity->mClean();
  } else {
    // A set-up after a failed one keeps the agent and its hook: the slot
    // never gets the agent's own handler as the older one.
    if (g_aTrcEntity == nullptr) g_aTrcEntity = new ATrcEntity;
    ATrcEntity& e = *g_aTrcEntity;
    e.mWorld = world;
    if (entity->mUnknownMsgHandleFn != trcUnknownMsgHandlerFn) {
      e.mUnknownMsgHandleFn = entity->mUnknownMsgHandleFn;
      entity->mUnknownMsgHandleFn = trcUnknownMsgHandlerFn;
    }
    e.mIpcEntity = entity;
    e.mBlkId = blkId;
    e.mHostId = hostId;
    // mInit deletes any table left from an earlier attempt and creates a new one with maxJob
    // entries.
    e.mInit(maxJob);
    e.mObj = *obj;
    // A failure here returns before g_trcIsSetup is set, so the next call comes through this
    // branch again.
    if (trcBkPTm_Setup() != uTrue) {
      trcBanner("TRACE SETUP FAIL !!!");
      return uFalse;
    }
    g_trcIsSetup = uTrue;
    trcBanner("TRACE SETUP SUCCESS !!!");
  }
  ATrcEntity& e = *g_aTrcEntity;
  // The addresses are stored before trcBkPTm_SetTmTrcReg runs, because the registration it sends
  // reads mMyIpcID and mDestIpcID.
  e.mMyIpcID.value = myIpcId->value;
  e.mDestIpcID.value = destIpcId->value;
  if (trcBkPTm_SetTmTrcReg() != uTrue) return uFalse;
  if (initVask) ntrace_init(8750, 0);
  trcBanner("TRACE REGISTRATION PROCESSING !!!");
  return uTrue;
}

}  // namespace

Boolean trcInit2(TrcBlkInfo* blkInfo, BkWorld* world, IpcEntity* entity, IpcPhysicalID* myIpcId,
                 IpcPhysicalID* destIpcId, AS_TRC_INTEREST* obj, int maxJob) {
  if (blkInfo == nullptr || world == nullptr || entity == nullptr || obj == nullptr || myIpcId == nullptr ||
      destIpcId == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<trcInit> param is NULL");
    return uFalse;
  }
  // trcInit2 passes true, so it also calls ntrace_init; trcInit passes false and does not.
  return sSetUp(blkInfo->mBlkId, blkInfo->mHostId, world, entity, myIpcId, destIpcId, obj, maxJob, true);
}

Boolean trcInit(BlkEntity* blkEntity, IpcPhysicalID* myIpcId, IpcPhysicalID* destIpcId, AS_TRC_INTEREST* obj,
                int maxJob) {
  if (blkEntity == nullptr || blkEntity->mIpcEntity == nullptr || blkEntity->mBkWorld == nullptr || obj == nullptr ||
      myIpcId == nullptr || destIpcId == nullptr) {
    ULOG(L_MIN, APP, kSrc, "<trcInit> param is NULL");
    return uFalse;
  }
  return sSetUp(blkEntity->mBlkId, blkEntity->mHostId, blkEntity->mBkWorld, blkEntity->mIpcEntity, myIpcId,
                destIpcId, obj, maxJob, false);
}
