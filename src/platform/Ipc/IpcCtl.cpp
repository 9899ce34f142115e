// Control traffic of the application role (relay-channel reports, host-state
// registration, remote log level). Trace route is in IpcTrace.cpp.
//
// Relay-channel report, per -6 sent:
//
//   state      | event                       | next
//   -----------+-----------------------------+---------------------------------
//   sent       | 5000 ms, mSmConn CONNECTED  | sent (copy resent with its id and
//              |                             | the channel's state of now)
//   sent       | 5000 ms, link down/missing  | sent (round skipped)
//   sent       | -7 with its id, mIsOK != 0  | confirmed (timer ended, marked)
//   sent       | -7 with its id, mIsOK == 0  | refused (timer ended)
#include "IpcCtl.h"

#include <cstring>

#include "BkCTCP.h"
#include "BkTTm.h"
#include "GenErr.h"
#include "Ipc.h"
#include "IpcTrace.h"
#include "IpcUtil.h"
#include "ULogCtl.h"

namespace {
constexpr const char* SRC = "IpcCtl";
}  // namespace

namespace {

// Builders of -6 and -15 share this buffer; seq and user words stay zero.
alignas(8) char sbuff[128];

// Rows end at the first row whose mMsgName is null, which is where
// ipcInternalAddInternalAppMsgHandler stops walking the table.
IpcMsgHandler g_AppInternalMsgTable[] = {
    {"IpcInternalResRdmChn", _IPC_MSG_ID_RES_RDM_CHN_, ipcInternalHandleIpcInternalResRdmChn, nullptr},
    {nullptr, 0, nullptr, nullptr}};

// Returns a pointer into one static buffer, so each call overwrites the text of the previous one;
// use the result before calling again.
const char* phText(IpcPhysicalID id) {
  static IpcAddrText buff;
  return ipcUtilPhAddID2Str(id, &buff);
}

// Timer id 0 stands for a failed bkTTmSet (see ipcInternalSendIpcInternalReqRdmChn), so it is
// never recorded; nothing is recorded while mCtlTimers is null.
void track(IpcEntity* e, xui32 id) {
  if (e->mCtlTimers != nullptr && id != 0) e->mCtlTimers->push_back(id);
}
// Removes only the first match, by moving the last id into its place and popping, so order is not
// kept; an id not in the list is ignored.
void untrack(IpcEntity* e, xui32 id) {
  if (e->mCtlTimers == nullptr) return;
  for (size_t i = 0; i < e->mCtlTimers->size(); ++i)
    if ((*e->mCtlTimers)[i] == id) {
      (*e->mCtlTimers)[i] = e->mCtlTimers->back();
      e->mCtlTimers->pop_back();
      return;
    }
}

// Full length of a -6 message, head plus body; the retransmit callback refuses a stored copy
// shorter than this.
constexpr xui32 REQ_RDM_CHN_LEN = IPC_MSG_HEAD_LEN + sizeof(IpcInternalReqRdmChnType);

// Returns uFalse only for a missing entity or a bad stored copy; otherwise uTrue, even when
// mSmConn is down or the send fails, so the report stays pending as the table at the top says.
Boolean ipcInternalRetransIpcInternalReqRdmChn(BkTTm* tm) {
  IpcEntity* entity = static_cast<IpcEntity*>(tm->mUserPtr);
  if (entity == nullptr || tm->mArg == nullptr || tm->mArgSize < REQ_RDM_CHN_LEN) return uFalse;
  IpcConn* sm = entity->mSmConn;
  if (sm == nullptr || sm->mIsConnected() != uTrue) return uTrue;
  // The stored copy is edited in place, so the id and state written here are what every later
  // round resends too.
  char* copy = static_cast<char*>(tm->mArg);
  IpcInternalReqRdmChnType* body = reinterpret_cast<IpcInternalReqRdmChnType*>(copy + IPC_MSG_HEAD_LEN);
  // Stamps this timer's own id so a -7 answer can name it; ipcInternalHandleIpcInternalResRdmChn
  // cancels by that id.
  body->mTmrID = tm->mTmID;
  // The manager records the state each report carries, in the order they
  // come. A copy still saying what the channel was when first reported
  // (lost, say) would, sent after a newer report (connected again), leave
  // the channel recorded as down while it carries messages.
  IpcConn** relay = nullptr;
  // If the channel is no longer in mRdmConnArray, the copy keeps the state it last carried.
  if (entity->mRdmConnArray != nullptr && entity->mRdmConnArray->mFind(body->mRdmChID, &relay, nullptr) == uTrue &&
      relay != nullptr && *relay != nullptr)
    body->mState = (*relay)->mPrimitive.mState;
  if (sm->mSend(copy, REQ_RDM_CHN_LEN) == uTrue) {
    ULOG(L_DEB0, LIBIPCA, SRC, "<ipcInternalRetransmitIpcInternalReqRdmChn> entity->mSmConn->mSend(0x%x,%d) OK. rdmCh(%d)",
         _IPC_MSG_ID_REQ_RDM_CHN_, REQ_RDM_CHN_LEN, body->mRdmChID);
    ULOG(L_DEB0, LIBIPCA, SRC, "<ipcInternalRetransIpcInternalReqRdmChn> end");
  } else {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalRetransmitIpcInternalReqRdmChn> entity->mSmConn->mSend(0x%x,%d) Fail. conn(%s)",
         _IPC_MSG_ID_REQ_RDM_CHN_, REQ_RDM_CHN_LEN, sm->mPrintInfo());
  }
  return uTrue;
}

// Removes its own id before calling the sender, because that call may arm and track a fresh retry
// timer.
Boolean ipcInternalPtmHandlFn_SendCtlRegHostStateNtfy(BkTTm* tm) {
  IpcEntity* entity = static_cast<IpcEntity*>(tm->mUserPtr);
  if (entity == nullptr) return uFalse;
  untrack(entity, tm->mTmID);
  if (ipcInternalSendCtlRegHostStatNotify(entity) != uTrue)
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalPtmHandlFn_SendCtlRegHostStateNtfy> ipcInternalSendCtlRegHostStatNotify() Fail");
  // uFalse ends this timer, as the log in ipcInternalStatisticsReportCb also shows; any further
  // retry is the new timer armed by the call above.
  return uFalse;
}

// -13: applies a log command and answers -14 with the result on the
// connection it came on. A body without its NUL inside mBodyLen, or longer
// than 511 characters, is refused (answer 0) before uLogSet sees it.
Boolean ipcInternalSetLog(IpcEntity* entity, IpcConn* conn, IpcMsg* msg) {
  xui32 len = msg->mHead.mBodyLen;
  // Only an empty body returns uFalse; every other refusal below still answers -14 with 0.
  if (len == 0) {
    ULOG(L_CRIT, LIBIPCA, SRC, "ipcInternalSetLog: invalid bodylen=%d", len);
    return uFalse;
  }
  // Caps the NUL search at the body buffer, so a mBodyLen larger than IPC_MSG_BODY_MAX cannot make
  // memchr read past mBody.
  xui32 room = len < IPC_MSG_BODY_MAX ? len : IPC_MSG_BODY_MAX;
  const char* text = reinterpret_cast<const char*>(msg->mBody);
  const void* nul = memchr(text, '\0', room);
  xui32 result = 0;
  // The offset of the NUL is the command's length: for the body "abc\0", nul - text is 3, so it
  // passes whenever IPC_CTL_LOGCMD_MAX is at least 3.
  if (nul == nullptr || static_cast<const char*>(nul) - text > static_cast<long>(IPC_CTL_LOGCMD_MAX)) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcInternalSetLog: refused log command, no NUL within %u bytes or longer than %u", len,
         IPC_CTL_LOGCMD_MAX);
  } else {
    result = uLogSet(text, nullptr) == uTrue ? 1u : 0u;
  }
  // A whole message record: the send path treats it as one.
  static IpcMsg sAnswer;
  IpcMsg* ans = &sAnswer;
  // Copying the request head keeps its remaining head fields in the answer; the id, addresses and
  // length are then overwritten.
  ans->mHead = msg->mHead;
  ans->mHead.mMsgID = _IPC_MSG_ID_RES_SET_LOG_;
  ans->mHead.mSrcID.value = entity->mMyPhID.value;
  ans->mHead.mDestID = msg->mHead.mSrcID;
  ans->mHead.mBodyLen = sizeof(xui32);
  // 1 only when uLogSet returned uTrue; a refused command and a failed uLogSet both send 0.
  memcpy(ans->mBody, &result, sizeof(result));
  int rdm = 0;
  if (ipcSend(ans, &rdm, conn, entity) != ipcRtn_SUCCESS)
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalSetLog> ipcAppSend (%s) Fail, Err(%u:%s)", ipcUtilMsgHead2Str(&ans->mHead),
         static_cast<unsigned>(ipcRtn_BADVAL), ipcRtn2Str(ipcRtn_BADVAL));
  // uTrue marks the message as consumed even when the command was refused or the answer could not
  // be sent.
  return uTrue;
}

// -16: hands the host state to the monitor; consumed either way. A state
// word outside the enumeration is refused before it becomes an IpcHostState.
void ipcInternalNtfHostStateChange(IpcEntity* entity, IpcMsg* msg) {
  if (msg->mHead.mBodyLen < sizeof(IpcInternalNtfHostStateChangeType)) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalNtfHostStateChange> short body(%u)", msg->mHead.mBodyLen);
    return;
  }
  IpcInternalNtfHostStateChangeType b;
  // The body is copied into a local rather than cast in place, so reading its fields does not
  // depend on how mBody is aligned.
  memcpy(&b, msg->mBody, sizeof(b));
  // Checked while still an integer: casting an out-of-range word first would give an IpcHostState
  // that names no enumerator.
  if (b.mHostState >= IpcHostState_LAST_VAL) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalNtfHostStateChange> host(%d) invalid state(%u), dropped", b.mHostID,
         b.mHostState);
    return;
  }
  const IpcHostState state = static_cast<IpcHostState>(b.mHostState);
  if (entity->mNotifyHostStateFn == nullptr) {
    ULOG(L_INFO, LIBIPCA, SRC, "<ipcInternalNtfHostStateChange> host(%d) st(%s) but cbFn is NULL", b.mHostID,
         ipcUtilHostState2Str(state));
    return;
  }
  ULOG(L_INFO, LIBIPCA, SRC, "<ipcInternalNtfHostStateChange> host(%d) st(%s)", b.mHostID, ipcUtilHostState2Str(state));
  entity->mNotifyHostStateFn(entity, b.mHostID, state);
}

}  // namespace

// Returns uFalse for null inputs and for any message id it does not handle; -16 always yields
// uTrue, and -13 yields uFalse only for an empty body.
Boolean ipcInternalMsgHandle(IpcEntity* entity, IpcConn* conn, IpcMsg* msg) {
  if (entity == nullptr || conn == nullptr || msg == nullptr) return uFalse;
  switch (msg->mHead.mMsgID) {
    case _IPC_MSG_ID_REQ_TRACE_RTE_:
      return ipcInternalHandleTraceRoute(entity, conn, msg);
    case _IPC_MSG_ID_CTL_SET_LOG_:
      return ipcInternalSetLog(entity, conn, msg);
    case _IPC_MSG_ID_NTF_HOST_STATE_CHG_:
      ipcInternalNtfHostStateChange(entity, msg);
      return uTrue;
    default:
      return uFalse;
  }
}

// Registers each row of g_AppInternalMsgTable; on the first failure it returns uFalse, and rows
// already set stay registered.
Boolean ipcInternalAddInternalAppMsgHandler(IpcEntity* entity) {
  if (entity == nullptr || entity->mMsgHandlerArray == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalAddInteranlAppMsgHandler> Invalid NULL Input");
    return uFalse;
  }
  for (IpcMsgHandler* row = g_AppInternalMsgTable; row->mMsgName != nullptr; ++row) {
    xui32 idx = 0;
    if (entity->mMsgHandlerArray->mSet(row, nullptr, &idx) == nullptr) {
      ULOG(L_MIN, LIBIPCA, SRC,
           "<ipcInternalAddInternalAppMsgHandler> entity->mMsgHandlerArray->mSet(0x%x) name(%s) Fail. err (%s)",
           row->mMsgID, row->mMsgName, errorData.string);
      return uFalse;
    }
    ULOG(L_INFO, LIBIPCA, SRC, "<ipcInternalAddInternalAppMsgHandler> mMsgHandlerArray->mSet(0x%x) OK, msg(%s)",
         row->mMsgID, row->mMsgName);
  }
  return uTrue;
}

// Builds -6 in the shared sbuff, arms a repeating timer that keeps its own copy of the message,
// then sends the first copy.
Boolean ipcInternalSendIpcInternalReqRdmChn(IpcEntity* entity, IpcConn* relayConn) {
  if (entity == nullptr || relayConn == nullptr) return uFalse;
  IpcConn* sm = entity->mSmConn;
  if (sm == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalSendIpcInternalReqRdmChn> mSmConn is NULL");
    return uFalse;
  }
  if (sm->mIsConnected() != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalSendIpcInternalReqRdmChn> mSmConn is Not Active (%s)",
         ipcUtilConnState2Str(sm->mPrimitive.mState));
    return uFalse;
  }
  memset(sbuff, 0, sizeof(sbuff));
  IpcMsg* m = reinterpret_cast<IpcMsg*>(sbuff);
  m->mHead.mMsgID = _IPC_MSG_ID_REQ_RDM_CHN_;
  m->mHead.mSrcID.value = entity->mMyPhID.value;
  m->mHead.mDestID.value = relayConn->mPhID.value;
  m->mHead.mBodyLen = sizeof(IpcInternalReqRdmChnType);
  IpcInternalReqRdmChnType* body = reinterpret_cast<IpcInternalReqRdmChnType*>(m->mBody);
  body->mAppPhID = entity->mMyPhID.value;
  // The channel id is the relay's instance id, narrowed to 16 bits.
  body->mRdmChID = static_cast<xui16>(relayConn->mPhID.mInstID);
  body->mState = relayConn->mPrimitive.mState;
  xui32 tmId = 0;
  if (bkTTmSet(IPC_CTL_RETRY_MSEC, 0, ipcInternalRetransIpcInternalReqRdmChn, entity, &tmId, sbuff, REQ_RDM_CHN_LEN,
               TTM_100Msec, 0) != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalSendIpcInternalReqRdmChn> skPTmSet(%d) Fail", IPC_CTL_RETRY_MSEC);
    // With no timer, id 0 is sent, and ipcInternalHandleIpcInternalResRdmChn refuses any answer
    // naming 0, so this report can never be confirmed.
    tmId = 0;
  }
  track(entity, tmId);
  // Stamped after the timer took its copy, whose mTmrID is still 0 until the first retransmit
  // writes the id at that point.
  body->mTmrID = tmId;
  // A failed first send returns uFalse but leaves the timer armed, so the report is still resent
  // every IPC_CTL_RETRY_MSEC.
  if (sm->mSend(sbuff, REQ_RDM_CHN_LEN) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalSendIpcInternalReqRdmChn> entity->mSmConn->mSend(0x%x,%d) Fail. conn(%s)",
         _IPC_MSG_ID_REQ_RDM_CHN_, REQ_RDM_CHN_LEN, sm->mPrintInfo());
    return uFalse;
  }
  ULOG(L_INFO, LIBIPCA, SRC, "<ipcInternalSendIpcInternalReqRdmChn> entity->mSmConn->mSend(0x%x,%d) OK. app(%s) rch(%d) st(%s)",
       _IPC_MSG_ID_REQ_RDM_CHN_, REQ_RDM_CHN_LEN, phText(entity->mMyPhID), body->mRdmChID,
       ipcUtilConnState2Str(static_cast<int>(body->mState)));
  ULOG(L_DEB0, LIBIPCA, SRC, "<ipcInternalSendIpcInternalReqRdmChn> end");
  return uTrue;
}

// Scans slots below mMaxEleId, also bounded by mMaxEleNum, and stops at the first failed report,
// so later channels are not reported by this call.
Boolean ipcInternalSendMyRdmChnInfo(IpcEntity* entity) {
  if (entity == nullptr || entity->mRdmConnArray == nullptr) return uFalse;
  IpcConnPtrArray* a = entity->mRdmConnArray;
  ULOG(L_DEB0, LIBIPCA, SRC, "<ipcInternalSendMyRdmChnInfo> mRdmConnArray hold(%d) maxEleId(%d)", a->mHoldNum, a->mMaxEleId);
  for (xui32 i = 0; i < a->mMaxEleId && i < a->mMaxEleNum; ++i) {
    if (a->mArray[i]->mIsUsed != uTrue || a->mArray[i]->mObj == nullptr) continue;
    if (ipcInternalSendIpcInternalReqRdmChn(entity, a->mArray[i]->mObj) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalSendMyRdmChnInfo> ipcInternalSendIpcInternalReqRdmChn() Fail. idx(%d)", i);
      return uFalse;
    }
  }
  ULOG(L_DEB0, LIBIPCA, SRC, "<ipcInternalSendMyRdmChnInfo> end");
  return uTrue;
}

void ipcInternalHandleIpcInternalResRdmChn(IpcEntity* entity, IpcConn* conn, IpcMsg* msg, void* /*userPtr*/) {
  if (entity == nullptr || conn == nullptr || msg == nullptr || msg->mHead.mBodyLen < sizeof(IpcInternalResRdmChnType)) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalHandleIpcInternalResRdmChn> Invalid NULL Input");
    return;
  }
  IpcInternalResRdmChnType b;
  memcpy(&b, msg->mBody, sizeof(b));
  ULOG(L_DEB0, LIBIPCA, SRC, "<ipcInternalHandleIpcInternalResRdmChn> rmd_ch(%d) tmr(%d)", b.mRdmChID, b.mTmrID);
  // The timer service accepts a cancel of an unknown id; an answer that
  // names no running timer of ours is not an answer to a report.
  BkTTm running;
  // A second -7 with the same id finds its timer already gone and is dropped here, so
  // mRdmConnOkNum is not counted twice for one report.
  if (b.mTmrID == 0 || bkTTmGetUserTTm(b.mTmrID, &running) != bkRtn_SUCCESS || running.mUserPtr != entity ||
      bkTTmCancel(b.mTmrID) != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalHandleIpcInternalResRdmChn> skPTmCancel(%d) Fail", b.mTmrID);
    return;
  }
  untrack(entity, b.mTmrID);
  if (b.mIsOK == 0) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalHandleIpcInternalResRdmChn> Register RDM channel(%d) Fail", b.mRdmChID);
    return;
  }
  ULOG(L_INFO, LIBIPCA, SRC, "<ipcInternalHandleIpcInternalResRdmChn> Register RDM channel(%d) OK", b.mRdmChID);
  // The channel id indexes mRegRdmInfoOK, so it must be below both the entity's channel count and
  // IPC_SHM_MAX_RDM.
  if (b.mRdmChID >= entity->mRdmConnMaxNum || b.mRdmChID >= IPC_SHM_MAX_RDM) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalHandleIpcInternalResRdmChn> Invalid rdm ch_id (%d)", b.mRdmChID);
    return;
  }
  // Saturates at 0xFFFF instead of wrapping.
  if (entity->mRdmConnOkNum < 0xFFFF) ++entity->mRdmConnOkNum;
  entity->mRegRdmInfoOK[b.mRdmChID] = uTrue;
  entity->mEvalComplete("ipcInternalHandleIpcInternalResRdmChn");
  ULOG(L_DEB0, LIBIPCA, SRC, "<ipcInternalHandleIpcInternalResRdmChn> end");
}

// Sends -15 only while mSmConn's transport reports CONNECTED; in any other state it arms a
// one-shot retry and still returns uTrue.
Boolean ipcInternalSendCtlRegHostStatNotify(IpcEntity* entity) {
  if (entity == nullptr || entity->mSmConn == nullptr) return uFalse;  // the next handshake registers again
  IpcConn* sm = entity->mSmConn;
  memset(sbuff, 0, sizeof(sbuff));
  IpcMsg* m = reinterpret_cast<IpcMsg*>(sbuff);
  m->mHead.mMsgID = _IPC_MSG_ID_CTL_HOST_STATE_NTFY_;
  m->mHead.mSrcID.value = entity->mMyPhID.value;
  IpcPhysicalID dest = sm->mPhID;
  dest.mRdmID = IPC_ADDR_RDM_NOT_SPEC;
  m->mHead.mDestID.value = dest.value;
  m->mHead.mBodyLen = sizeof(IpcInternalCtlRegHostStateNotifyType);
  BkCTCPConnInfo info;
  if (sm->mPrimitive.mChoice != IpcConnChoice_TCP || sm->uc.mTCP == nullptr ||
      bkCTCPConnGetInfo(sm->uc.mTCP, &info) != bkRtn_SUCCESS) {
    // A TCP record with no transport yet is treated as INIT and retried; a record that is not TCP,
    // or whose info query fails, returns uFalse.
    if (sm->uc.mTCP != nullptr || sm->mPrimitive.mChoice != IpcConnChoice_TCP) {
      ULOG(L_MIN, LIBIPCA, SRC, "ipcInternalSendCtlRegHostStatNotify : get SmConn Info fail");
      return uFalse;
    }
    info.mState = bkCTCPStateINIT;  // no transport yet: retry later
  }
  if (info.mState == bkCTCPStateCONNECTED) {
    int rdm = 0;
    IpcAddrText dtext;
    if (ipcSend(m, &rdm, sm, entity) != ipcRtn_SUCCESS) {
      ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalSendCtlRegHostStatNotify> ipcAppSend(_IPC_MSG_ID_CTL_HOST_STATE_NTFY_) to (%s) Fail. Err(%u:%s)",
           ipcUtilPhAddID2Str(dest, &dtext), static_cast<unsigned>(ipcRtn_BADVAL), ipcRtn2Str(ipcRtn_BADVAL));
      return uFalse;
    }
    ULOG(L_DEB0, LIBIPCA, SRC, "<ipcInternalSendCtlRegHostStatNotify> ipcAppSend(_IPC_MSG_ID_CTL_HOST_STATE_NTFY_) to (%s) OK",
         ipcUtilPhAddID2Str(dest, &dtext));
    return uTrue;
  }
  BkCTCPText st;
  xui32 tmId = 0;
  // The retry timer carries no copy of the message; its handler calls this function again, which
  // rebuilds -15 in sbuff.
  if (bkTTmSet(IPC_CTL_RETRY_MSEC, 1, ipcInternalPtmHandlFn_SendCtlRegHostStateNtfy, entity, &tmId, nullptr, 0,
               TTM_100Msec, 0) != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalSendCtlRegHostStatNotify> skPTmSet(%d) Fail for smConn state is (%s)",
         IPC_CTL_RETRY_MSEC, bkCTCPState2Str(info.mState, &st));
    return uFalse;
  }
  track(entity, tmId);
  ULOG(L_DEB0, LIBIPCA, SRC, "<ipcInternalSendCtlRegHostStatNotify> skPTmSet(%d) OK for smConn state is (%s)",
       IPC_CTL_RETRY_MSEC, bkCTCPState2Str(info.mState, &st));
  return uTrue;
}

// Forwards each tick to the entity's mStatisticsReportCb and returns its result; a null timer or
// entity returns uFalse, which stops the timer.
Boolean ipcInternalStatisticsReportCb(BkTTm* tm) {
  IpcEntity* entity = tm != nullptr ? static_cast<IpcEntity*>(tm->mUserPtr) : nullptr;
  if (entity == nullptr) {
    ULOG(L_DEB0, LIBIPCA, SRC, "<ipcInternalStatisticsReportCb> Entity NULL, stop timer!!!");
    return uFalse;
  }
  return entity->mStatisticsReportCb(tm);
}
