// The manager entity's handlers and the network commands of icsm.
#include "IcsmNet.h"

#include <cstring>
#include <sstream>

#include "Ipc.h"
#include "IpcTrace.h"

namespace {

// Handlers reach the one live IcsmNet through this pointer: the constructor sets it and the
// destructor clears it, so only one instance can exist at a time.
IcsmNet* g_net = nullptr;

// Links are keyed by the low 24 bits of a physical ID, so 0x05000102 and 0x00000102 find the same
// entry; a remembered link whose entity is gone or that is no longer connected gives nullptr.
IpcConn* appLink(xui32 ph) {
  auto it = g_net->mApps.find(ph & 0x00FFFFFFu);
  if (it == g_net->mApps.end() || it->second->mEntity == nullptr || it->second->mIsConnected() != uTrue) return nullptr;
  return it->second;
}

// Every handled message is counted by its ID, and its link is stored under its source's low 24
// bits, replacing any earlier link of that application, so later commands can reach it.
void remember(IpcConn* conn, IpcMsg* msg) {
  ++g_net->mCount[msg->mHead.mMsgID];
  g_net->mApps[msg->mHead.mSrcID.value & 0x00FFFFFFu] = conn;
}

void onReqRdmChn(IpcEntity* e, IpcConn* conn, IpcMsg* msg, void*) {
  remember(conn, msg);
  // A body shorter than the request is counted and remembered, but nothing else happens.
  if (msg->mHead.mBodyLen < sizeof(IpcInternalReqRdmChnType)) return;
  IpcInternalReqRdmChnType rq;
  memcpy(&rq, msg->mBody, sizeof(rq));
  IpcPhysicalID app;
  app.value = rq.mAppPhID;
  // An out-of-range state changes nothing in the segment and gets no answer.
  if (rq.mState >= IpcConnState_LAST_VAL) return;  // not a connection state: dropped
  // A channel ID at or above IPC_SHM_MAX_RDM is not written, yet the answer below is still sent.
  if (rq.mRdmChID < IPC_SHM_MAX_RDM) g_net->mShm->mSetBlkCh(app, rq.mRdmChID, static_cast<int>(rq.mState));
  if (g_net->mAnswer == IcsmNet::AnswerSilent) return;
  static IpcMsg res;
  // The request's head is copied so the answer keeps its other fields; only the ID, the source,
  // the destination and the length change.
  res.mHead = msg->mHead;
  res.mHead.mMsgID = _IPC_MSG_ID_RES_RDM_CHN_;
  res.mHead.mSrcID.value = e->mMyPhID.value;
  res.mHead.mDestID = msg->mHead.mSrcID;
  res.mHead.mBodyLen = sizeof(IpcInternalResRdmChnType);
  // The first field is 1 under AnswerOk and 0 under AnswerRefuse; the channel and timer IDs are
  // echoed back.
  IpcInternalResRdmChnType b{static_cast<xui16>(g_net->mAnswer == IcsmNet::AnswerOk ? 1 : 0), rq.mRdmChID, rq.mTmrID};
  memcpy(res.mBody, &b, sizeof(b));
  int rdm = 0;
  ipcSend(&res, &rdm, conn, e);
}

// Sends one host-state change for host to the link's own physical ID; true only when ipcSend
// succeeds.
bool sendHostState(IpcEntity* e, IpcConn* conn, xui32 host, IpcHostState st) {
  static IpcMsg m;
  memset(&m.mHead, 0, sizeof(m.mHead));
  m.mHead.mMsgID = _IPC_MSG_ID_NTF_HOST_STATE_CHG_;
  m.mHead.mSrcID.value = e->mMyPhID.value;
  m.mHead.mDestID.value = conn->mPhID.value;
  m.mHead.mBodyLen = sizeof(IpcInternalNtfHostStateChangeType);
  IpcInternalNtfHostStateChangeType b{};
  b.mHostID = static_cast<xHostID>(host);
  b.mHostState = st;
  memcpy(m.mBody, &b, sizeof(b));
  int rdm = 0;
  return ipcSend(&m, &rdm, conn, e) == ipcRtn_SUCCESS;
}

void onHostStateNtfy(IpcEntity* e, IpcConn* conn, IpcMsg* msg, void*) {
  remember(conn, msg);
  // Every host-state request is answered with this host shown as available.
  sendHostState(e, conn, g_net->mShm->mOwnHost(), IpcHostState_AVAIL);
}

void onResSetLog(IpcEntity*, IpcConn* conn, IpcMsg* msg, void*) {
  remember(conn, msg);
  // The first 4 bytes of the body become the result that "lastlog" reports.
  if (msg->mHead.mBodyLen >= 4) memcpy(&g_net->mLastLogResult, msg->mBody, 4);
}

void onOther(IpcEntity*, IpcConn* conn, IpcMsg* msg, void*) {
  remember(conn, msg);
  // Only a trace-route response whose body is long enough updates the result that "lasttrace"
  // reports.
  if (msg->mHead.mMsgID == _IPC_MSG_ID_RES_TRACE_RTE_ && msg->mHead.mBodyLen >= sizeof(IpcInternalReqTraceRteResultType)) {
    IpcInternalReqTraceRteResultType r;
    memcpy(&r, msg->mBody, sizeof(r));
    g_net->mLastTraceResult = r.mSendResultCode;
  }
}

IpcMsgHandler kRows[] = {{"ReqRdmChn", _IPC_MSG_ID_REQ_RDM_CHN_, onReqRdmChn, nullptr},
                         {"CtlHostStateNtfy", _IPC_MSG_ID_CTL_HOST_STATE_NTFY_, onHostStateNtfy, nullptr},
                         {"ResSetLog", _IPC_MSG_ID_RES_SET_LOG_, onResSetLog, nullptr},
                         {nullptr, 0, nullptr, nullptr}};


}  // namespace

IcsmNet::IcsmNet(BkWorld* world, IcsmShm* shm) : mShm(shm) {
  g_net = this;
  mEntity = new IpcEntity(world, "ICSM", 0, kRows, this, IpcEntityChoice_IPCSM, uFalse, 0, 4, 80, 1, 0, 0);
  // Every message without a row above goes to onOther, which still counts and remembers it.
  mEntity->mUnknownMsgHandleFn = onOther;
}

IcsmNet::~IcsmNet() {
  delete mEntity;
  g_net = nullptr;
}

std::string IcsmNet::mCommand(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  // Sets how later channel requests are answered: with 1, with 0, or not at all.
  if (verb == "answer") {
    std::string how;
    in >> how;
    if (how == "ok") mAnswer = AnswerOk;
    else if (how == "refuse") mAnswer = AnswerRefuse;
    else if (how == "silent") mAnswer = AnswerSilent;
    else return "err answer ok|refuse|silent";
    return "ok";
  }
  if (verb == "count") {
    long id = 0;
    in >> id;
    // An ID that fails to parse is read as 0.
    return "ok " + std::to_string(mCount[static_cast<xui32>(id)]);
  }
  if (verb == "lastlog") return "ok " + std::to_string(mLastLogResult);
  if (verb == "lasttrace") return "ok " + std::to_string(mLastTraceResult);
  IpcPhysicalID app;
  std::string inst;
  if (verb == "ntf") {
    unsigned host = 0;
    std::string st;
    in >> inst >> host >> st;
    // icsmHostState gives a negative value for an unknown state name.
    int state = icsmHostState(st);
    IpcConn* c = icsmParsePh(inst, &app) ? appLink(app.value) : nullptr;
    if (c == nullptr || state < 0) return "err ntf <inst> <host> <state>: no such registered link or state";
    return sendHostState(mEntity, c, host, static_cast<IpcHostState>(state)) ? "ok" : "err send";
  }
  if (verb == "setlog") {
    in >> inst;
    std::string text;
    std::getline(in, text);
    // getline keeps the space that follows the instance; only that one space is removed.
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    IpcConn* c = icsmParsePh(inst, &app) ? appLink(app.value) : nullptr;
    // At most 511 characters, so the body with its terminator stays within 512 bytes.
    if (c == nullptr || text.size() > 511) return "err setlog <inst> <text>";
    static IpcMsg m;
    memset(&m.mHead, 0, sizeof(m.mHead));
    m.mHead.mMsgID = _IPC_MSG_ID_CTL_SET_LOG_;
    m.mHead.mSrcID.value = mEntity->mMyPhID.value;
    m.mHead.mDestID.value = app.value;
    m.mHead.mSeqNum = 4242;
    m.mHead.mUserParm = 0x5151;
    // The terminator is part of the body: "abc" gives a body length of 4.
    memcpy(m.mBody, text.c_str(), text.size() + 1);
    m.mHead.mBodyLen = static_cast<xui32>(text.size() + 1);
    int rdm = 0;
    return ipcSend(&m, &rdm, c, mEntity) == ipcRtn_SUCCESS ? "ok" : "err send";
  }
  if (verb == "trace") {
    // trace <inst> <progress 0|1> <dest inst>...: a request to the first
    // destination over the application's link.
    int progress = 0;
    in >> inst >> progress;
    IpcConn* c = icsmParsePh(inst, &app) ? appLink(app.value) : nullptr;
    if (c == nullptr) return "err trace <inst> <progress> <dest>...";
    static IpcMsg m;
    // Zeroing the head and the request body starts the destination list empty, so mMaxDest shows
    // how many were added.
    memset(&m, 0, IPC_MSG_HEAD_LEN + sizeof(IpcInternalReqTraceRteType));
    IpcInternalReqTraceRteType* req = reinterpret_cast<IpcInternalReqTraceRteType*>(m.mBody);
    req->mSrcID.value = mEntity->mMyPhID.value;
    req->mNeedProgressReport = static_cast<xui8>(progress != 0);
    std::string d;
    IpcPhysicalID dest;
    // Each remaining word is a destination, and the first one that does not parse ends the command
    // without sending.
    while (in >> d) {
      IpcAddrID a;
      if (!icsmParsePh(d, &dest)) return "err bad destination " + d;
      a.value = dest.value;
      if (ipcTraceAddDest(req, a) != uTrue) return "err too many destinations";
    }
    if (req->mMaxDest == 0) return "err no destination";
    m.mHead.mMsgID = _IPC_MSG_ID_REQ_TRACE_RTE_;
    m.mHead.mSrcID.value = mEntity->mMyPhID.value;
    // The message is addressed to the first destination's block.
    m.mHead.mDestID = req->mDestList[0].mBlockID;
    m.mHead.mBodyLen = sizeof(IpcInternalReqTraceRteType);
    int rdm = 0;
    return ipcSend(&m, &rdm, c, mEntity) == ipcRtn_SUCCESS ? "ok" : "err send";
  }
  // Any other verb gets an empty answer.
  return "";
}
