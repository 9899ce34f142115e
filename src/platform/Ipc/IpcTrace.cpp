// Trace route at one hop: next destination, history, forwarding, progress
// and failure reports.
#include "IpcTrace.h"

#include <sys/time.h>

#include <cstring>

#include "Ipc.h"
#include "IpcUtil.h"

namespace {
constexpr const char* SRC = "IpcTrace";
}  // namespace

namespace {

constexpr xui32 TRACE_LEN = sizeof(IpcInternalReqTraceRteType);

// The working message; the handler never runs inside its own sends.
IpcMsg sWork;
// Holds the progress report sent after a hop has forwarded the working message, kept apart from
// sWork so that it leaves the forwarded copy unchanged.
IpcMsg sProgress;

const char* addrText(IpcAddrID a, IpcAddrText* buff) { return ipcUtilAddrID2Str(a, buff); }

void setHistory(IpcInternalReqTraceHistoryType* h, xui32 myID, xui32 dest) {
  // Zeroing first leaves every byte not set below at 0 before the record is copied into the
  // history.
  memset(h, 0, sizeof(*h));
  h->mBlockID = myID;
  gettimeofday(&h->mTimeStamp, nullptr);
  h->mDest = dest;
}

// Sends a trace message with its destination's relay field 15: routed in an
// application, on every application receiver in a relay. The last send's
// result.
int sendTraceMsg(IpcEntity* entity, IpcMsg* msg) {
  // The relay field 15 ("not specified") lets the send pick the relay; in an application ipcSend
  // then reports the chosen relay in rdm.
  msg->mHead.mDestID.mRdmID = IPC_ADDR_RDM_NOT_SPEC;
  int rdm = -1;
  if (entity->mChoice != IpcEntityChoice_IPCRDM) {
    if (ipcSend(msg, &rdm, nullptr, entity) != ipcRtn_SUCCESS) {
      IpcAddrText t;
      ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalSendTraceMsg> ipcAppSend (%s) Fail, err[%u:%s]",
           addrText(msg->mHead.mDestID, &t), static_cast<unsigned>(ipcRtn_BADVAL), ipcRtn2Str(ipcRtn_BADVAL));
      return -1;
    }
    return rdm;
  }
  IpcConn* conns[256];
  xui16 num = 0;
  // In a relay the message goes to every application connection that matches its header, up to 256
  // of them.
  if (entity->mCtrlGetConn4Msg(&msg->mHead, conns, &num, 256, IpcConnWith_App) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcrdmConnGetConn4Msg(%s) Fail", ipcUtilMsgHead2Str(&msg->mHead));
    return -1;
  }
  // No matching connection leaves rdm at -1, so the caller sees a failure. After a successful
  // send, the next copy is pinned to the relay that send reported, so all copies leave through one
  // relay.
  for (xui16 i = 0; i < num; ++i) {
    if (rdm >= 0) msg->mHead.mDestID.mRdmID = static_cast<xui32>(rdm) & 0xF;
    if (ipcSend(msg, &rdm, conns[i], entity) != ipcRtn_SUCCESS) {
      IpcAddrText t;
      ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalSendTraceMsg> ipcAppSend (%s) Fail, err[%u:%s]",
           addrText(msg->mHead.mDestID, &t), static_cast<unsigned>(ipcRtn_BADVAL), ipcRtn2Str(ipcRtn_BADVAL));
      // A failed copy resets rdm, so the next copy is not pinned; the return value reflects only
      // the last copy sent.
      rdm = -1;
    }
  }
  return rdm;
}

// Turns the working copy into a failure report to the requester.
void sendFailure(IpcEntity* entity, IpcInternalReqTraceRteType* w, int result) {
  ULOG(L_DEB0, LIBIPCA, SRC, "<ipcInternalHandleTraceRoute> Fail Dest ret=%d finalHist=%d", result,
       static_cast<int>(w->mNextHistory) - 1);
  w->mFinalSendResultCode = result;
  // The last filled history slot, or 0 when none is filled. For example, mNextHistory 3 gives
  // mFinalHistory 2.
  w->mFinalHistory = static_cast<xui8>(w->mNextHistory > 0 ? w->mNextHistory - 1 : 0);
  w->mFinalDest = w->mCurDest;
  // The report goes back to the request's source address; the rest of the working header is left
  // as it was.
  sWork.mHead.mDestID = w->mSrcID;
  if (sendTraceMsg(entity, &sWork) < 0) ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalHandleTraceRoute> Trace Fail Message FAIL");
}

}  // namespace

Boolean ipcTraceAddDest(IpcInternalReqTraceRteType* req, IpcAddrID dest) {
  // Appends to mDestList; uFalse, with nothing changed, on a null request or a full list.
  if (req == nullptr || req->mMaxDest >= IPC_TRACE_DEST_MAX) return uFalse;
  req->mDestList[req->mMaxDest++].mBlockID = dest;
  return uTrue;
}

Boolean ipcInternalHandleTraceRoute(IpcEntity* entity, IpcConn* conn, IpcMsg* msg) {
  IpcAddrText t1;
  IpcAddrText t2;
  ULOG(L_DEB0, LIBIPCA, SRC, "<ipcInternalHandleTraceRoute> destID(%s) conn(%08x)", addrText(msg->mHead.mDestID, &t1),
       static_cast<unsigned>(reinterpret_cast<uintptr_t>(conn)));
  // A body too short for a trace request is dropped; uTrue tells the caller that the message was
  // consumed.
  if (msg->mHead.mBodyLen < TRACE_LEN) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalHandleTraceRoute> short body(%u/%u), dropped", msg->mHead.mBodyLen, TRACE_LEN);
    return uTrue;
  }
  IpcInternalReqTraceRteType* in = reinterpret_cast<IpcInternalReqTraceRteType*>(msg->mBody);
  // Bounds mMaxDest so that mDestList is never indexed past its end.
  if (in->mMaxDest > IPC_TRACE_DEST_MAX) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalHandleTraceRoute> too many destinations(%d/%u), dropped", in->mMaxDest,
         IPC_TRACE_DEST_MAX);
    return uTrue;
  }
  ULOG(L_DEB0, LIBIPCA, SRC, "<ipcInternalHandleTraceRoute> destID(%s) srcID(%s) myPhID(%08x) curD(%d) mD(%d)",
       addrText(msg->mHead.mDestID, &t1), addrText(msg->mHead.mSrcID, &t2), entity->mMyPhID.value, in->mCurDest,
       in->mMaxDest);
  sWork.mHead = msg->mHead;
  sWork.mHead.mBodyLen = TRACE_LEN;
  memcpy(sWork.mBody, msg->mBody, TRACE_LEN);
  IpcInternalReqTraceRteType* w = reinterpret_cast<IpcInternalReqTraceRteType*>(sWork.mBody);
  IpcInternalReqTraceHistoryType rec;
  setHistory(&rec, entity->mMyPhID.value, msg->mHead.mDestID.value);

  // A relay forwarding a request that it did not originate does not advance the destination; it
  // only records its hop and passes the request on.
  bool relayPass = entity->mChoice == IpcEntityChoice_IPCRDM && msg->mHead.mSrcID.value != entity->mMyPhID.value;
  bool ended = false;
  if (!relayPass) {
    if (entity->mChoice == IpcEntityChoice_App && w->mFinalSendResultCode < 0) {
      ended = true;
    } else if (static_cast<int>(w->mCurDest) < static_cast<int>(w->mMaxDest) - 1) {
      ULOG(L_DEB0, LIBIPCA, SRC, "<getNextDest> forward to next dest");
      ++w->mCurDest;
      sWork.mHead.mDestID = w->mDestList[w->mCurDest].mBlockID;
    } else if (static_cast<int>(w->mCurDest) == static_cast<int>(w->mMaxDest) - 1) {
      ULOG(L_DEB0, LIBIPCA, SRC, "<getNextDest> back to requester");
      ++w->mCurDest;
      sWork.mHead.mDestID = sWork.mHead.mSrcID;
      // On the way back the hop names itself as source, so the requester sees the reply coming
      // from here.
      sWork.mHead.mSrcID.value = entity->mMyPhID.value;
    } else {
      ended = true;
    }
  }
  if (ended) {
    ULOG(L_DEB0, LIBIPCA, SRC, "<ipcInternalHandleTraceRoute> user callback");
    // The final hop is recorded in the incoming message itself, not in the working copy, so that
    // the caller, which handles a uFalse return, sees the complete history.
    if (in->mNextHistory < IPC_TRACE_HISTORY_MAX) in->mHistory[in->mNextHistory++] = rec;
    return uFalse;
  }
  if (w->mNextHistory >= IPC_TRACE_HISTORY_MAX) {
    // No room to record this hop: the request ends here as a failure.
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalHandleTraceRoute> history full(%d), reported as failure", w->mNextHistory);
    sendFailure(entity, w, -1);
    return uTrue;
  }
  w->mHistory[w->mNextHistory++] = rec;
  int result = sendTraceMsg(entity, &sWork);
  if (result < 0) {
    // A failed forward is reported to the requester with its send result; uTrue is still returned,
    // because the message was handled here.
    sendFailure(entity, w, result);
    return uTrue;
  }
  if (w->mNeedProgressReport != 0) {
    ULOG(L_DEB0, LIBIPCA, SRC, "<ipcInternalHandleTraceRoute> send Progress Message");
    sProgress.mHead = msg->mHead;
    sProgress.mHead.mMsgID = _IPC_MSG_ID_RES_TRACE_RTE_;
    sProgress.mHead.mSrcID.value = entity->mMyPhID.value;
    // The progress report goes to the incoming message's source, carrying this hop's record and
    // send result; its own send result is not checked.
    sProgress.mHead.mDestID = msg->mHead.mSrcID;
    sProgress.mHead.mBodyLen = sizeof(IpcInternalReqTraceRteResultType);
    IpcInternalReqTraceRteResultType r;
    memset(&r, 0, sizeof(r));
    r.mRecord = rec;
    r.mSendResultCode = result;
    memcpy(sProgress.mBody, &r, sizeof(r));
    sendTraceMsg(entity, &sProgress);
  }
  return uTrue;
}
