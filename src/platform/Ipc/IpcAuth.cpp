// The access-check value and the handshake messages.
#include "IpcAuth.h"

#include <cstring>

namespace {
constexpr const char* SRC = "IpcAuth";

// Valid only for n from 1 to 31; the only calls here use 13 and 7.
xui32 rotl(xui32 v, int n) { return (v << n) | (v >> (32 - n)); }

// Length and id of a handshake message; the failing check's line names fn.
bool checkHead(const char* buff, xui32 len, xui32 need, IpcMsgID id, const char* fn) {
  if (buff == nullptr || len < need) {
    ULOG(L_MIN, LIBIPCA, SRC, "Too small read Len for IpcConn::%s(%d/%d)", fn, len, need);
    return false;
  }
  IpcMsgID got;
  // The id is copied out with memcpy, so the buffer needs no alignment; the id is the head's
  // leading field.
  memcpy(&got, buff, sizeof(got));
  if (got != id) {
    ULOG(L_MIN, LIBIPCA, SRC, "Invalid MsgID for IpcConn::%s (0x%x)/(0x%x)", fn, got, id);
    return false;
  }
  return true;
}
}  // namespace

// Both sides compute the value from the head's two ids. A request whose body value does not fit
// its own source and destination is refused. The ids enter through different steps, so their order
// matters.
xui32 ipcAuthAccessID(xui32 srcID, xui32 destID) {
  xui32 h = 0x49504341u;  // "IPCA"
  h ^= srcID * 0x9E3779B1u;
  h = rotl(h, 13) * 0x85EBCA6Bu;
  h ^= rotl(destID, 7) * 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

void ipcAuthBuildReq(IpcPhysicalID myPhID, IpcPhysicalID peer, xui16 port, xui32 outBuffSize, char* buff) {
  memset(buff, 0, IPC_AUTH_REQ_LEN);
  IpcMsg* m = reinterpret_cast<IpcMsg*>(buff);
  m->mHead.mMsgID = _IPC_MSG_ID_REQ_AUTH_;
  m->mHead.mSrcID.value = myPhID.value;
  // The relay field is cleared before the address goes into the head and the hash. The receiver
  // hashes the destination exactly as it arrives, so whatever channel was meant, both ends use the
  // same value.
  peer.mRdmID = IPC_ADDR_RDM_NOT_SPEC;
  m->mHead.mDestID.value = peer.value;
  m->mHead.mBodyLen = sizeof(IpcInternalReqAuthType);
  IpcInternalReqAuthType b;
  memset(&b, 0, sizeof(b));
  b.mAccessID = ipcAuthAccessID(m->mHead.mSrcID.value, m->mHead.mDestID.value);
  b.mPort = port;
  b.mOutBuffSize = outBuffSize;
  memcpy(m->mBody, &b, sizeof(b));
}

Boolean ipcAuthCheckReq(const char* buff, xui32 len, const char* conn) {
  if (!checkHead(buff, len, IPC_AUTH_REQ_LEN, _IPC_MSG_ID_REQ_AUTH_, "mCheckAuthReq")) return uFalse;
  IpcMsgHead h;
  memcpy(&h, buff, sizeof(h));
  IpcInternalReqAuthType b;
  memcpy(&b, buff + IPC_MSG_HEAD_LEN, sizeof(b));
  // The value is recomputed from the received head, never taken from the request alone.
  if (b.mAccessID != ipcAuthAccessID(h.mSrcID.value, h.mDestID.value)) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::mCheckAuthReq> access check fail. conn(%s)", conn != nullptr ? conn : "");
    return uFalse;
  }
  return uTrue;
}

void ipcAuthBuildRes(const IpcMsg* req, Boolean isOK, char* buff) {
  memset(buff, 0, IPC_AUTH_RES_LEN);
  IpcMsg* m = reinterpret_cast<IpcMsg*>(buff);
  m->mHead.mMsgID = _IPC_MSG_ID_RES_AUTH_;
  m->mHead.mSrcID = req->mHead.mDestID;
  m->mHead.mDestID = req->mHead.mSrcID;
  m->mHead.mBodyLen = sizeof(IpcInternalResAuthType);
  IpcInternalReqAuthType rq;
  // The response carries back the out-buffer size the requester announced.
  memcpy(&rq, req->mBody, sizeof(rq));
  IpcInternalResAuthType b;
  memset(&b, 0, sizeof(b));
  b.mIsOK = isOK;
  b.mOutBuffSize = rq.mOutBuffSize;
  memcpy(m->mBody, &b, sizeof(b));
}

Boolean ipcAuthCheckRes(const char* buff, xui32 len, Boolean* isOK, xui32* outBuffSize) {
  if (!checkHead(buff, len, IPC_AUTH_RES_LEN, _IPC_MSG_ID_RES_AUTH_, "mCheckAuthRes")) return uFalse;
  IpcInternalResAuthType b;
  memcpy(&b, buff + IPC_MSG_HEAD_LEN, sizeof(b));
  // uTrue only means the message is well formed. Whether the peer accepted is in *isOK, which the
  // caller must read separately.
  if (isOK != nullptr) *isOK = b.mIsOK;
  if (outBuffSize != nullptr) *outBuffSize = b.mOutBuffSize;
  return uTrue;
}

IpcConnWith ipcAuthPeerKind(IpcAddrID src, xBlockID blkIdIPCRDM, xBlockID blkIdIPCSM) {
  IpcPhysicalID p;
  p.value = src.value;
  // The peer's kind is decided by the block field of its source address alone; any block other
  // than the two given is an application.
  if (p.mBlkID == blkIdIPCRDM) return IpcConnWith_IPCRDM;
  if (p.mBlkID == blkIdIPCSM) return IpcConnWith_IPCSM;
  return IpcConnWith_App;
}
