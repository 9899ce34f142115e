// The ipc interface functions: monitors, handler rows, sends and queries.
// Start and stop with the direct connections are in IpcApiConn.cpp.
#include <cstring>

#include "GenErr.h"
#include "Ipc.h"
#include "IpcConfig.h"
#include "IpcDest.h"
#include "IpcUtil.h"

namespace {
// Source tag that every log line of this file carries.
constexpr const char* SRC = "IpcApi";
}  // namespace

// Written only by ipcInit and ipcTerm; every function here falls back to it through pick when its
// entity argument is null.
IpcEntity* g_IpcEntity = nullptr;
IpcMsg* g_IpcMsg = nullptr;
// Read and advanced only through nextSeq, so a counter of 5 gives the next automatic send 5 and
// leaves 6; unsigned, so after 0xFFFFFFFF it comes back to 0.
xui32 g_IpcSeqNum = 0;

namespace {

// The result can still be null when ipcInit has not succeeded, so every caller checks it before
// use.
IpcEntity* pick(IpcEntity* e) { return e != nullptr ? e : g_IpcEntity; }

// A caller's own number wins and the counter stays put: seqNo 9 puts 9 in the head, while seqNo 0
// takes the counter (say 5) and advances it to 6. So 0 can never be asked for explicitly.
xui32 nextSeq(xui32 seqNo) { return seqNo != 0 ? seqNo : g_IpcSeqNum++; }

// The common end of every send: the entity's send entry, its result to
// *rdmID when asked, and the log line.
IpcRtn sendEnd(IpcEntity* e, IpcMsg* msg, IpcConn* conn, int* rdmID) {
  // mSend hands the message over, on conn when given and otherwise by loop-back or routing, and
  // returns the relay channel used or a negative value on failure.
  int r = e->mSend(msg, conn);
  // Only ipcDirectSend passes null here, so a direct send never reports its channel.
  if (rdmID != nullptr) *rdmID = r;
  if (r < 0) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcSend : send message(%s) Fail", ipcUtilMsgHead2Str(&msg->mHead));
    return ipcRtn_BADVAL;
  }
  ULOG(L_INFO, LIBIPCA, SRC, "ipcSend : send message(%s) OK. rdmID[%d]", ipcUtilMsgHead2Str(&msg->mHead), r);
  return ipcRtn_SUCCESS;
}

// Entity and message of the send functions that fill the head; null (with
// the line of `fn`) when either is missing.
bool sendTarget(const char* fn, IpcEntity** e, IpcMsg** msg) {
  *e = pick(*e);
  // The fallback is the one shared scratch message, which ipcTerm does not free. A caller that
  // fills its body must send before anything else writes into it.
  if (*msg == nullptr) *msg = g_IpcMsg;
  if (*e != nullptr && *msg != nullptr) return true;
  ULOG(L_MIN, LIBIPCA, SRC, "%s : have no IpcEntity object[%p or IpcMsg object[%p] First call ipcInit()", fn,
       static_cast<void*>(*e), static_cast<void*>(*msg));
  return false;
}

// Rewrites id, body length, both addresses and the sequence number. mUserParm and the body are
// left as the caller or an earlier send left them.
void fillHead(IpcMsg* msg, xui32 msgID, xui16 msgSize, xui32 src, xui32 dest, xui32 seqNo) {
  msg->mHead.mMsgID = msgID;
  msg->mHead.mBodyLen = msgSize;
  msg->mHead.mSrcID.value = src;
  msg->mHead.mDestID.value = dest;
  msg->mHead.mSeqNum = nextSeq(seqNo);
}

// Fn IpcEntity::*field is a pointer to one of the entity's monitor members, so one body serves all
// four setters. A null fn is stored like any other and switches that monitor off.
template <class Fn>
IpcRtn setMon(const char* name, Fn IpcEntity::*field, Fn fn, IpcEntity* e) {
  e = pick(e);
  if (e == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "%s : null inpu(%p)", name, static_cast<void*>(e));
    return ipcRtn_BADVAL;
  }
  ULOG(L_DEB0, LIBIPCA, SRC, "%s : old(%p) => new(%p)", name, reinterpret_cast<void*>(e->*field),
       reinterpret_cast<void*>(fn));
  e->*field = fn;
  return ipcRtn_SUCCESS;
}

}  // namespace

// The values match the header: 655360 for both queue lengths and the out-buffer size, then 1, 4
// and 1 for the counts.
IpcRtn ipcInitOptSetDefault(IpcInitOpt* opt) {
  if (opt == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcInit : null input(%p)", static_cast<void*>(opt));
    return ipcRtn_BADVAL;
  }
  opt->mConnQLen = IPC_DEF_CONN_QLEN;
  opt->mLoopConnQLen = IPC_DEF_CONN_QLEN;
  opt->mInterConnNum = 1;
  opt->mIntraConnNum = 4;
  opt->mOpRcvNum = 1;
  opt->mOutBuffSize = IPC_DEF_CONN_QLEN;
  return ipcRtn_SUCCESS;
}

IpcRtn ipcSetDefault(IpcConnOpt* opt) {
  if (opt == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcSetDefault : null input(%p)", static_cast<void*>(opt));
    return ipcRtn_BADVAL;
  }
  // Zeroing gives empty host names, a retry count of 0 (no limit) and remote port 0 (the
  // configured port). Only the three non-zero defaults are then set.
  memset(opt, 0, sizeof(*opt));
  opt->mIpMode = bkIPvModeAll;
  opt->mReconnect = uTrue;
  opt->mRetryTout = 500;
  return ipcRtn_SUCCESS;
}

IpcRtn ipcSetUnknownMsgMon(IpcMsgHandleFn fn, IpcEntity* e) {
  return setMon("ipcSetUnknownMsgMon", &IpcEntity::mUnknownMsgHandleFn, fn, e);
}
IpcRtn ipcSetEventMon(IpcEventHandlerFn fn, IpcEntity* e) {
  return setMon("ipcSetEventMon", &IpcEntity::mEventHandlerFn, fn, e);
}
IpcRtn ipcSetHostStateMon(IpcNotifyHostStateFn fn, IpcEntity* e) {
  return setMon("ipcSetHostStateMon", &IpcEntity::mNotifyHostStateFn, fn, e);
}
IpcRtn ipcSetInitCompleteMon(IpcNotifyInitCompleteFn fn, IpcEntity* e) {
  return setMon("ipcSetInitCompleteMon", &IpcEntity::mNotifyInitCompleteFn, fn, e);
}

IpcRtn ipcRegMsgHandler(IpcMsgHandler* handler, IpcEntity* e) {
  e = pick(e);
  if (e == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcRegMsgHandler : have no IpcEntity object. First call ipcInit()");
    return ipcRtn_BADVAL;
  }
  if (handler == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcRegMsgHandler : msgHandler is null(%p)", static_cast<void*>(handler));
    return ipcRtn_BADVAL;
  }
  // Checked after the entity and the row, so an entity with no handler table is refused before any
  // lookup.
  if (e->mMsgHandlerArray == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcRegMsgHandler : invalid IpcEntity(%p)", static_cast<void*>(e));
    return ipcRtn_BADVAL;
  }
  IpcMsgHandler* present = nullptr;
  // Duplicates are found by mMsgID alone: a second row with the same id but a different function
  // is refused and the table stays as it was.
  if (e->mFindMsgHandleFnFromHandleArray(handler->mMsgID, &present) == uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcRegMsgHandler : already registered %s",
         present->mMsgName != nullptr ? present->mMsgName : "NULL");
    return ipcRtn_ALREADY;
  }
  xui32 idx = 0;
  // The row goes to the lowest free slot, and the index written to idx is not used further. A
  // refused append also returns ALREADY, so only the log line (with errorData's text) separates it
  // from a duplicate.
  if (e->mMsgHandlerArray->mSet(handler, nullptr, &idx) == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcRegMsgHandler : Array->mSet fail . err(%s)", errorData.string);
    return ipcRtn_ALREADY;
  }
  ULOG(L_INFO, LIBIPCA, SRC, "ipcRegMsgHandler : mMsgHandlerArray->Set(0x%x) OK, msg(%s)", handler->mMsgID,
       handler->mMsgName != nullptr ? handler->mMsgName : "NULL");
  return ipcRtn_SUCCESS;
}

IpcRtn ipcGetUserPtr(void** ppUserPtr, IpcEntity* e) {
  e = pick(e);
  if (ppUserPtr == nullptr || e == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcGetUserPtr : null input(%p,%p)", static_cast<void*>(ppUserPtr), static_cast<void*>(e));
    return ipcRtn_BADVAL;
  }
  *ppUserPtr = e->mUserPtr;
  return ipcRtn_SUCCESS;
}

IpcRtn ipcGetUserPtr(IpcConn* pConn, void** ppUserPtr) {
  if (pConn == nullptr || ppUserPtr == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcGetUserPtr : null input(%p:%p)", static_cast<void*>(pConn),
         static_cast<void*>(ppUserPtr));
    return ipcRtn_BADVAL;
  }
  *ppUserPtr = pConn->mUserPtr;
  return ipcRtn_SUCCESS;
}

IpcRtn ipcSend(IpcMsg* pMsg, int* rdmID, IpcConn* pConn, IpcEntity* e) {
  // The head goes out exactly as the caller filled it, and no sequence number is drawn, unlike the
  // send functions below.
  if (pMsg == nullptr || rdmID == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcSend : null input (%p,%p)", static_cast<void*>(pMsg), static_cast<void*>(rdmID));
    return ipcRtn_BADVAL;
  }
  e = pick(e);
  if (e == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcSend : have no IpcEntity object. First call ipcInit()");
    return ipcRtn_BADVAL;
  }
  // A null pConn leaves the choice between loop-back and routing to the entity's send entry.
  return sendEnd(e, pMsg, pConn, rdmID);
}

IpcRtn ipcSend2Phy(xui32 msgID, xui16 msgSize, IpcPhysicalID destID, int* rdmID, IpcMsg* pMsg, xui32 seqNo,
                   IpcEntity* e) {
  if (rdmID == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcSend2Phy : null input(%p)", static_cast<void*>(rdmID));
    return ipcRtn_BADVAL;
  }
  if (!sendTarget("ipcSend2Phy", &e, &pMsg)) return ipcRtn_BADVAL;
  // The source is always the entity's own physical address; only the virtual sends take a
  // caller-given source.
  fillHead(pMsg, msgID, msgSize, e->mMyPhID.value, destID.value, seqNo);
  return sendEnd(e, pMsg, nullptr, rdmID);
}

IpcRtn ipcSend2VC(xui32 msgID, xui16 msgSize, IpcVirClustID destID, IpcVirClustID srcID, int* rdmID, IpcMsg* pMsg,
                  xui32 seqNo, IpcEntity* e) {
  if (rdmID == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcSend2VC : null input(%p)", static_cast<void*>(rdmID));
    return ipcRtn_BADVAL;
  }
  if (!sendTarget("ipcSend2VC", &e, &pMsg)) return ipcRtn_BADVAL;
  // The virtual cluster ids go into the head as raw values; routing by them is up to the entity's
  // send entry.
  fillHead(pMsg, msgID, msgSize, srcID.value, destID.value, seqNo);
  return sendEnd(e, pMsg, nullptr, rdmID);
}

IpcRtn ipcSend2VS(xui32 msgID, xui16 msgSize, IpcVirServerID destID, IpcVirServerID srcID, int* rdmID, IpcMsg* pMsg,
                  xui32 seqNo, IpcEntity* e) {
  if (rdmID == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcSend2VS : null input(%p)", static_cast<void*>(rdmID));
    return ipcRtn_BADVAL;
  }
  if (!sendTarget("ipcSend2VS", &e, &pMsg)) return ipcRtn_BADVAL;
  fillHead(pMsg, msgID, msgSize, srcID.value, destID.value, seqNo);
  return sendEnd(e, pMsg, nullptr, rdmID);
}

IpcRtn ipcDirectSend(xui32 msgID, xui16 msgSize, IpcConn* pDirectConn, IpcMsg* pMsg, xui32 seqNo, IpcEntity* e) {
  if (pDirectConn == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcDirectSend : null input(%p)", static_cast<void*>(pDirectConn));
    return ipcRtn_BADVAL;
  }
  if (!sendTarget("ipcDirectSend", &e, &pMsg)) return ipcRtn_BADVAL;
  // Addresses are not touched. On g_IpcMsg they are whatever the last send left there, or
  // 0x0F000000 for a buffer no send has used yet.
  pMsg->mHead.mMsgID = msgID;
  pMsg->mHead.mBodyLen = msgSize;
  pMsg->mHead.mSeqNum = nextSeq(seqNo);
  // The direct connection is passed explicitly, so routing is bypassed and no channel is reported.
  return sendEnd(e, pMsg, pDirectConn, nullptr);
}

IpcRtn ipcIsDestOK(xHostID hostID, xBlockID blkID, xInstID instID, IpcEntity* e) {
  IpcAddrID a;
  // Packs host, block and instance into a physical address and reuses the address form, so both
  // forms check and log alike.
  a.value = ipcPhAddr(hostID, blkID, instID).value;
  return ipcIsDestOK(a, e);
}

IpcRtn ipcIsDestOK(IpcAddrID dest, IpcEntity* e) {
  e = pick(e);
  if (e == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcIsDestOK : have no IpcEntity object. First call ipcInit()");
    return ipcRtn_BADVAL;
  }
  // Only a failed check is logged; success returns silently.
  if (ipcUtilIsDestOK(e, dest) == uTrue) return ipcRtn_SUCCESS;
  IpcAddrText t;
  ULOG(L_MIN, LIBIPCA, SRC, "ipcIsDestOK : not connected to dest[%s]", ipcUtilAddrID2Str(dest, &t));
  return ipcRtn_BADVAL;
}

IpcRtn ipcGetDestBlkNum(IpcAddrID dest, xui32* num, IpcEntity* e) {
  e = pick(e);
  if (e == nullptr || num == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcGetDestBlkNum : null input(%p,%p)", static_cast<void*>(e), static_cast<void*>(num));
    return ipcRtn_BADVAL;
  }
  // *num is written by ipcUtilGetDestBlkNum; on failure its value is whatever that call left.
  if (ipcUtilGetDestBlkNum(e, dest, num) == uTrue) return ipcRtn_SUCCESS;
  IpcAddrText t;
  ULOG(L_MIN, LIBIPCA, SRC, "ipcGetDestBlkNum : fail to get dest block num [%s]", ipcUtilAddrID2Str(dest, &t));
  return ipcRtn_BADVAL;
}

IpcRtn ipcGetIPvMode(BkIPvMode* ipmode, IpcEntity* e) {
  e = pick(e);
  if (e == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcGetIPvMode : have no IpcEntity object. First call ipcInit()");
    return ipcRtn_BADVAL;
  }
  if (ipmode == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcGetIPvMode : ipmode is NULL");
    return ipcRtn_BADVAL;
  }
  // This is the only function in this file that checks mIsValid; the others only need a non-null
  // entity.
  if (e->mIsValid != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcGetIPvMode : IpcEntity is not valid");
    return ipcRtn_BADVAL;
  }
  *ipmode = e->mIpMode;
  return ipcRtn_SUCCESS;
}

// Arguments are ignored and *ppConn is never written.
IpcRtn ipcFindConn(IpcAddrID, IpcConn**, IpcEntity*) { return ipcRtn_BADVAL; }

IpcRtn ipcFindConn(xHostID, char* blkName, xInstID, IpcConn**, IpcEntity*) {
  xBlockID blk = 0;
  // The name is resolved only so an unknown name gets its log line. Known or not, the result is
  // BADVAL and *ppConn is not written.
  if (blkName == nullptr || ipcUtilConfig()->BlkName2ID(blkName, &blk) != uTrue)
    ULOG(L_MIN, LIBIPCA, SRC, "ipcReqConnection : BlkName2ID(%s) Fail", blkName != nullptr ? blkName : "NULL");
  return ipcRtn_BADVAL;
}
