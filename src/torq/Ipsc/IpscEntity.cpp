// The IPsec-manager client entity: initialisation, the manager's address,
// the two requests and the answers (IpscEntity.h).
#include "IpscEntity.h"

#include <cstring>

#include "Ha.h"
#include "Ipc.h"
#include "Scfg.h"

namespace {

constexpr const char* SRC = "IpscEntity";

// An address word with only its top byte set: relay channel 15, active
// cluster. What the entity holds until it knows better.
constexpr xui32 kInitialAddr = 0x2F000000u;

// Copies at most width-1 characters of src and a NUL into a field the
// caller zeroed.
void cutText(char* field, size_t width, const char* src) { memcpy(field, src, strnlen(src, width - 1)); }

}  // namespace

IpscEntity::IpscEntity() : mWorld(nullptr), mIPCEnt(nullptr), mHandleMsg(nullptr) {
  mSrcID.value = kInitialAddr;
  mDstID.value = kInitialAddr;
  memset(&mMsg.mHead, 0, sizeof(mMsg.mHead));
}

Boolean IpscEntity::mInit(BkWorld* world, IpcEntity* ipcEnt, IpscHandleMsgFn handler) {
  if (world == nullptr || ipcEnt == nullptr || handler == nullptr) {
    ULOG(L_CRIT, APP, SRC, "IpscEntity::mInit> nulll parameter. world(%p) ipcEnt(%p) msgHandle(%p)",
         static_cast<void*>(world), static_cast<void*>(ipcEnt), reinterpret_cast<void*>(handler));
    return uFalse;
  }
  mWorld = world;
  mIPCEnt = ipcEnt;
  mHandleMsg = handler;
  // The library copies the row. When another row already takes the id the
  // library logs it; answers then go to that row's owner.
  IpcMsgHandler row = {"CSCF_rsCtrlSa", CSCF_rsCtrlSa, sRecvIpcMsg, this};
  ipcRegMsgHandler(&row, ipcEnt);
  mSrcID.value = ipcEnt->mMyPhID.value;
  // Without the manager's address the process still starts: its requests
  // go to the initial address and fail there.
  mGetDstID();
  return uTrue;
}

Boolean IpscEntity::mGetDstID() {
  if (scfgOpen() != scfgRtnSucc) {
    ULOG(L_MIN, APP, SRC, "IpscEntity::mGetDstID> scfgOpen() fail");
    return uFalse;
  }
  xBlockID blk = 0;
  if (scfgGetBlkID(IPSC_MANAGER_BLK, &blk) != scfgRtnSucc) {
    ULOG(L_MIN, APP, SRC, "IpscEntity::mGetDstID> scfgGetBlkID() fail");
    return uFalse;
  }
  if (haOpen() != haRtn_SUCCESS) {
    ULOG(L_MIN, APP, SRC, "IpscEntity::mGetDstID> haOpen fail");
    return uFalse;
  }
  HaVClust* list = nullptr;
  xui32 count = 0;
  // An empty list is no answer either: there is no first cluster to read.
  if (haGetVClustByBlkName(IPSC_MANAGER_BLK, &list, &count) != haRtn_SUCCESS || list == nullptr || count == 0) {
    ULOG(L_MIN, APP, SRC, "getVClusterInternalIp> haGetVClustByBlkName() fail");
    return uFalse;
  }
  IpcVirClustID dst;
  dst.value = 0;
  dst.mInstID = 0;
  dst.mBlkID = blk;
  dst.mVirClustID = list[0].mID;
  dst.mRdmID = 0;
  dst.mChoice = IpcAddrChoice_VirClustAct;
  mDstID = dst;
  return uTrue;
}

Boolean IpscEntity::mCtlCreateSa(const char* pri, const char* localIp, const char* remoteIp, IpscIPProtoType proto,
                                 int algInt, int algEnc, int spiuc, int spius, unsigned portuc, unsigned portus,
                                 unsigned portpc, unsigned portps, const char* ck, const char* ik, xui64 user) {
  if (pri == nullptr || localIp == nullptr || remoteIp == nullptr || ck == nullptr || ik == nullptr) {
    ULOG(L_MAJ, APP, SRC, "IpscEntity::mCtlCreateSa> null text. pri(%p) local(%p) remote(%p) ck(%p) ik(%p)",
         static_cast<const void*>(pri), static_cast<const void*>(localIp), static_cast<const void*>(remoteIp),
         static_cast<const void*>(ck), static_cast<const void*>(ik));
    return uFalse;
  }
  IpsCtlMsg m;
  memset(&m, 0, sizeof(m));
  m.mHeader.mType = ipsCtlMsgTypeCreateSa;
  m.mHeader.mBodyLen = sizeof(IpsCtlCreateSa);
  IpsCtlCreateSa& c = m.u.mCreateSa;
  cutText(c.mPRI, sizeof(c.mPRI), pri);
  cutText(c.mLocalIP, sizeof(c.mLocalIP), localIp);
  cutText(c.mRemoteIP, sizeof(c.mRemoteIP), remoteIp);
  c.mIPProtocol = proto;
  c.mAlgIntegrity = algInt;
  c.mAlgEncryption = algEnc;
  c.mSpiUC = spiuc;
  c.mSpiUS = spius;
  c.mPortUC = portuc;
  c.mPortUS = portus;
  c.mPortPC = portpc;
  c.mPortPS = portps;
  cutText(c.mCK, sizeof(c.mCK), ck);
  cutText(c.mIK, sizeof(c.mIK), ik);
  c.mUser = user;
  ULOG(L_DEB3, APP, SRC, "IpscEntity::mCtlCreateSa> user(%llu)", static_cast<unsigned long long>(user));
  return mSend(&m, IPSC_CREATE_SA_LEN);
}

Boolean IpscEntity::mCtlDeleteSa(int saIdx, xui64 user) {
  IpsCtlMsg m;
  memset(&m, 0, sizeof(m));
  m.mHeader.mType = ipsCtlMsgTypeDeleteSa;
  m.mHeader.mBodyLen = sizeof(IpsCtlDeleteSa);
  m.u.mDeleteSa.mSaIdx = saIdx;
  m.u.mDeleteSa.mUser = user;
  ULOG(L_DEB3, APP, SRC, "IpscEntity::mCtlDeleteSa> user(%llu)", static_cast<unsigned long long>(user));
  return mSend(&m, IPSC_DELETE_SA_LEN);
}

Boolean IpscEntity::mSend(void* body, int length) {
  if (body == nullptr || length < 0 || static_cast<xui32>(length) > IPC_MSG_TCP_BODY_MAX) {
    ULOG(L_MAJ, APP, SRC, "IpscEntity::mSend> invalid body(%p) length(%d)", body, length);
    return uFalse;
  }
  memcpy(mMsg.mBody, body, static_cast<size_t>(length));
  mMsg.mHead.mUserParm = 0;
  int rdm = -1;
  // Sequence number 0: the IPC library numbers the request.
  if (ipcSend2VC(CSCF_rqCtrlSa, static_cast<xui16>(length), mDstID, mSrcID, &rdm, &mMsg, 0, mIPCEnt) !=
      ipcRtn_SUCCESS) {
    ULOG(L_MAJ, APP, SRC, "IpscEntity::mSend> ipcSend2VC() fail");
    return uFalse;
  }
  return uTrue;
}

void IpscEntity::mRecvCtlCreateSaRes(IpsCtlCreateSaRes* res) {
  if (res == nullptr || mHandleMsg == nullptr) return;
  IpscResult r;
  r.mType = ipsCtlMsgTypeCreateSaRes;
  r.mFailCode = res->mFailCode;
  r.mUser = res->mUser;
  r.mSaIdx = res->mSaIdx;
  r.mSpiPC = res->mSpiPC;
  r.mSpiPS = res->mSpiPS;
  mHandleMsg(this, &r);
}

void IpscEntity::mRecvCtlDeleteSaRes(IpsCtlDeleteSaRes* res) {
  if (res == nullptr || mHandleMsg == nullptr) return;
  IpscResult r;
  r.mType = ipsCtlMsgTypeDeleteSaRes;
  r.mFailCode = res->mFailCode;
  r.mUser = res->mUser;
  r.mSaIdx = 0;
  r.mSpiPC = 0;
  r.mSpiPS = 0;
  mHandleMsg(this, &r);
}

void IpscEntity::sRecvIpcMsg(IpcEntity*, IpcConn*, IpcMsg* msg, void* userPtr) {
  IpscEntity* self = static_cast<IpscEntity*>(userPtr);
  if (self == nullptr || msg == nullptr) return;
  self->mHandleIPCMsg(msg);
}

void IpscEntity::mHandleIPCMsg(const IpcMsg* msg) {
  // The manager's answer is read only as far as it arrived: a short body
  // would otherwise hand the owner bytes of an earlier message. The body
  // may be longer than its record (a whole IpsCtlMsg, say).
  const xui32 len = msg->mHead.mBodyLen;
  if (len < sizeof(IpsCtlMsgHeader)) {
    ULOG(L_MAJ, APP, SRC, "IpscEntity::mHandleIPCMsg> short answer len(%u)", len);
    return;
  }
  IpsCtlMsg m;
  memset(&m, 0, sizeof(m));
  memcpy(&m, msg->mBody, len < sizeof(m) ? len : sizeof(m));
  const xui32 type = m.mHeader.mType;
  xui32 need = 0;
  if (type == ipsCtlMsgTypeCreateSaRes) {
    need = sizeof(IpsCtlMsgHeader) + sizeof(IpsCtlCreateSaRes);
  } else if (type == ipsCtlMsgTypeDeleteSaRes) {
    need = sizeof(IpsCtlMsgHeader) + sizeof(IpsCtlDeleteSaRes);
  } else {
    ULOG(L_MAJ, APP, SRC, "IpscEntity::mHandleIPCMsg> unknown type(%d)", static_cast<int>(type));
    return;
  }
  if (len < need) {
    ULOG(L_MAJ, APP, SRC, "IpscEntity::mHandleIPCMsg> short answer type(%u) len(%u) need(%u)", type, len, need);
    return;
  }
  if (type == ipsCtlMsgTypeCreateSaRes) {
    mRecvCtlCreateSaRes(&m.u.mCreateSaRes);
  } else {
    mRecvCtlDeleteSaRes(&m.u.mDeleteSaRes);
  }
}
