// Building the entity (configuration, segment, TCP engine, sets, handler
// rows, servers, loop-back and client requests) and releasing it.
#include <cstring>

#include "BkCTCP.h"
#include "BkLoopConn.h"
#include "BkTTm.h"
#include "GenErr.h"
#include "IpcConfig.h"
#include "IpcConnTcp.h"
#include "IpcCtl.h"
#include "IpcEntity.h"
#include "IpcShm.h"
#include "IpcUtil.h"

namespace {
constexpr const char* SRC = "IpcEntityInit";

// Queue and buffer length given to the TCP engine when the constructor's connQLen is 0.
constexpr xui32 DEF_QLEN = 655360;
// Engine socket-buffer length used when outBuffSize is 0; mOutBuffSize still keeps the raw 0.
constexpr xui32 DEF_SOCKBUF = 8388608;
// Period handed to bkTTmSet for the statistics report, which only an App entity arms.
constexpr xui32 STAT_MSEC = 60000;
constexpr xui32 CONN_RETRY_TOUT = 500;  // 10 ms units of the engine: 5 s

// Logs at critical level each time one of the entity's sets grows, with the old and the new
// capacity.
void growNotify(const char* what, int oldNum, int newNum) {
  ULOG(L_CRIT, LIBIPCA, SRC, "%s grow (%d)->(%d)", what, oldNum, newNum);
}
// Grow callbacks handed to the array constructors: each casts gen back to the array type it was
// registered with and reads the new capacity from mMaxEleNum, so a callback must be paired with
// that same array type.
void ipcConnArrayGrowNotifyFn(void* gen, int oldNum) {
  growNotify("mConnArray", oldNum, static_cast<int>(static_cast<IpcConnArray*>(gen)->mMaxEleNum));
}
void ipcRdmConnArrayGrowNotifyFn(void* gen, int oldNum) {
  growNotify("mRdmConnArray", oldNum, static_cast<int>(static_cast<IpcConnPtrArray*>(gen)->mMaxEleNum));
}
void ipcAppConnArrayGrowNotifyFn(void* gen, int oldNum) {
  growNotify("mAppConnArray", oldNum, static_cast<int>(static_cast<IpcConnPtrArray*>(gen)->mMaxEleNum));
}

// A listening server record on host:port; null (record given back) on
// failure.
IpcConn* openServer(IpcEntity* e, const char* what, BkIPvMode mode, const char* host, xui16 port, char pri) {
  // The record is taken first because the engine's server carries it as its user pointer; it is
  // set up as a TCP server with an App peer, on this entity's own physical address.
  IpcConn* conn = e->mTakeRecord(what, e->mMyPhID, IpcConnChoice_TCP, IpcConnClass_Server, IpcConnWith_App, uFalse, port);
  if (conn == nullptr) return nullptr;
  BkCTCPInitServerOpt opt;
  bkCTCPInitServerOptSetDefault(&opt);
  // The priority comes from the caller (0 for the local and remote servers, 1 for the extra
  // server); the server is never retried and closes softly.
  opt.mPri = pri;
  opt.mIsRetry = uFalse;
  opt.mIsSoftClose = uTrue;
  BkCTCPConn* tcp = nullptr;
  if (bkCTCPInitializeServer(e->mCTCPEntity, mode, host, port, conn, &opt, &tcp) != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::%s> mTCPEntity->mInitializeServer(%s,%d) Fail", what, host, port);
    // Gives the record back so a failed listen does not keep a slot of the set.
    e->mGiveBack(conn);
    return nullptr;
  }
  // The engine handle lives in the record's transport union, next to the loop-back handle used by
  // loop records.
  conn->uc.mTCP = tcp;
  ULOG(L_DEB0, LIBIPCA, SRC, "<IpcEntity::%s> mTCPEntity->mInitializeServer(%s,%d) OK", what, host, port);
  return conn;
}

}  // namespace

// Each check below returns early on failure, and only the last step sets mIsValid to uTrue, so a
// caller must test mIsValid before using the entity.
IpcEntity::IpcEntity(BkWorld* world, const char* blkName, xInstID instID, IpcMsgHandler* msgHandler, void* userPtr,
                     IpcEntityChoice choice, Boolean initSvConnLater, xui32 connQLen, xui32 interConnNum,
                     xui32 intraConnNum, xui32 oprcvNum, xui32 loopConnQLen, xui32 outBuffSize)
    : IpcEntity() {
  mWorld = world;
  mLoopConnQLen = loopConnQLen;
  mOpRcvNum = oprcvNum;
  mUserPtr = userPtr;
  // Set before the first early return, so the destructor runs its release steps even when
  // construction stops partway.
  mOwnsParts = uTrue;
  // Created before any early return because the destructor walks *mCtlTimers whenever mOwnsParts
  // is true.
  mCtlTimers = new std::vector<xui32>();
  ULOG(L_CRIT, LIBIPCA, SRC, "<%s> One polling receive number[%d]", "IpcEntity", oprcvNum);
  if (blkName == nullptr) {
    ULOG(L_MAJ, LIBIPCA, SRC, "Invalid NULL blkName for IpcEntity::IpcEntity()");
    return;
  }
  mChoice = choice;
  mMyBState = IpcBlkState_INIT;
  // The name must fit with its terminator: a name of exactly sizeof(mMyBlkName) characters is
  // refused.
  if (strlen(blkName) >= sizeof(mMyBlkName)) {
    ULOG(L_MAJ, LIBIPCA, SRC, "<IpcEntity::IpcEntity> block name too long(%zu)", strlen(blkName));
    return;
  }
  snprintf(mMyBlkName, sizeof(mMyBlkName), "%s", blkName);
  IpcConfigBase* cfg = ipcUtilConfig();
  if (cfg->Open() != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::IpcEntity> config.Open() fail");
    return;
  }
  IpcID id;
  if (cfg->GetMyIpcID(blkName, instID, &id) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::IpcEntity> xCO_GetMyIpcID(%s,%d) Fail", blkName, instID);
    return;
  }
  // Own address: host and block from the configured id, the given instance, and the relay channel
  // left at 15 (not specified).
  mMyPhID = ipcPhAddr(id.ipcid_s.mHostID, id.ipcid_s.mBlkID, instID);
  if (cfg->HostID2Name(id, mMyHostName) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::IpcEntity> xCO_HostID2Name(%s) Fail.", blkName);
    return;
  }
  if (cfg->GetBlkID2Port(mMyPhID.mBlkID, &mMyPort, instID) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::IpcEntity>xCO_GetBlkID2Port(0x%x,%d) Fail", mMyPhID.mBlkID, instID);
    return;
  }
  if (cfg->GetIpcIpMode(mMyPhID.mHostID, &mIpMode) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::IpcEntity> xCO_GetIpcIpMode(%s,%d) Fail", mMyHostName, mMyPhID.mHostID);
    return;
  }
  ULOG(L_CRIT, LIBIPCA, SRC, "<IpcEntity::IpcEntity> my host(%d,%s) blk(0x%x,%s) inst(%d)", mMyPhID.mHostID,
       mMyHostName, mMyPhID.mBlkID, mMyBlkName, instID);
  // Only the block ids of "ICSM" and "ICRD" are kept; they address the client connections to the
  // system manager and to each local relay channel.
  if (cfg->GetMyIpcID("ICSM", 0, &id) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::IpcEntity> xCO_GetMyIpcID(%s,%d) Fail", "ICSM", 0);
    return;
  }
  mBlkIdIPCSM = id.ipcid_s.mBlkID;
  if (cfg->GetMyIpcID("ICRD", 0, &id) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::IpcEntity>xCO_GetMyIpcID(%s,%d) Fail", "ICRD", 0);
    return;
  }
  mBlkIdIPCRDM = id.ipcid_s.mBlkID;
  xi32 n = 0;
  if (cfg->GetInstMaxOfBlk("ICRD", &n) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcEntityReadMaxRDMNum> : get max instace num for %s. fail", "ICRD");
    ULOG(L_MAJ, LIBIPCA, SRC, "ipcEntityReadMaxRDMNum() Fail");
    return;
  }
  // The relay instance count must lie in 0..IPC_SHM_MAX_RDM; it fixes how many relay channels are
  // connected and, for a non-relay entity, the capacity of the connection sets.
  if (n < 0 || n > static_cast<xi32>(IPC_SHM_MAX_RDM)) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcEntityReadMaxRDMNum> Too big RDM maxNum(%d)/(%d)", n, IPC_SHM_MAX_RDM);
    ULOG(L_MAJ, LIBIPCA, SRC, "ipcEntityReadMaxRDMNum() Fail");
    return;
  }
  mRdmConnMaxNum = static_cast<xui16>(n);
  ULOG(L_CRIT, LIBIPCA, SRC, "<ipcEntityReadMaxRDMNum> mRdmConnMaxNum: %d", n);
  // The 100 ms timer service is started before the statistics timer is armed and before any
  // connection retry timer can be set.
  if (bkTTmInit(world, TTM_100Msec) != bkRtn_SUCCESS) {
    ULOG(L_MAJ, LIBIPCA, SRC, "bkTTmInit(TTM_100Msec) Fail");
    return;
  }
  BkCTCPInitOpt topt;
  bkCTCPInitOptSetDefault(&topt);
  // The engine starts with room for inter + intra connections and grows by the same number.
  topt.mMaxEleNum = topt.mGrowNum = interConnNum + intraConnNum;
  // Buffer and queue share one length; for example, connQLen 0 gives 655360 for both.
  topt.mBuffLen = topt.mQueueLen = connQLen != 0 ? connQLen : DEF_QLEN;
  topt.mHandleHead = ipcConnCTCPHandleHead;
  topt.mHeadLen = IPC_MSG_HEAD_LEN;
  topt.mPoolGrowNum = 0;
  // The engine's default read limit (65000) would refuse legal messages of
  // up to 65535 bytes and abort the link.
  topt.mMaxReadHandleBufSize = IPC_MSG_TCP_MAX;
  topt.mSockBuffLen = outBuffSize != 0 ? outBuffSize : DEF_SOCKBUF;
  topt.mOutBuffGorwNotifyFn = ipcCTCPOutBuffGrowNotifyFn;
  ULOG(L_DEB0, LIBIPCA, SRC, "<IpcEntity> mChoice=%d, mBuffLen=%d, mQueueLen=%d, mSockBuffLen=%d, mPoolGrowNum=%d",
       mChoice, topt.mBuffLen, topt.mQueueLen, topt.mSockBuffLen, topt.mPoolGrowNum);
  // This entity is the user pointer that the engine hands back to the read and event callbacks.
  if (bkCTCPInit(world, bkCTCPEntityHead, ipcConnCTCPHandleRead, ipcConnCTCPHandleEvent, this, &topt, &mCTCPEntity) !=
      bkRtn_SUCCESS) {
    ULOG(L_MAJ, LIBIPCA, SRC, "\tbkCTCPInit\tFail");
    return;
  }
  // A relay gets 253 connection records and 65535 application pointers; any other entity gets
  // mRdmConnMaxNum records and 256 pointers. For example, an App with four relay instances gets
  // sets of 4 that also grow by 4.
  bool relay = choice == IpcEntityChoice_IPCRDM;
  xui32 rdmCap = relay ? 253 : mRdmConnMaxNum;
  mRdmConnArray = new IpcConnPtrArray(rdmCap, rdmCap, nullptr, this, ipcRdmConnArrayGrowNotifyFn);
  mConnArray = new IpcConnArray(rdmCap, rdmCap, nullptr, this, ipcConnArrayGrowNotifyFn);
  xui32 appCap = relay ? 65535 : 256;
  mAppConnArray = new IpcConnPtrArray(appCap, appCap, nullptr, this, ipcAppConnArrayGrowNotifyFn);
  mMsgHandlerArray = new IpcMsgHandlerArray(100, 100);
  // Only the application and handler sets are checked here; the record sets are not.
  if (mAppConnArray->mIsValid != uTrue || mMsgHandlerArray->mIsValid != uTrue) {
    ULOG(L_MAJ, LIBIPCA, SRC, "mAppConnArray = new IpcConnPtrArray(%d,%d) Fail. err(%s)", appCap, appCap, errorData.string);
    return;
  }
  // The handler set must exist before the first handler is registered.
  if (mRegisterMsgHandler(msgHandler) != uTrue) {
    ULOG(L_MAJ, LIBIPCA, SRC, "mRegisterMsgHandler() Fail");
    return;
  }
  // The shared segment comes before mInitAfterShm, since mInitSvConns likewise refuses to open
  // servers without a valid segment.
  mShm = new IpcShm(this);
  if (mShm->mIsValid != uTrue) {
    ULOG(L_MAJ, LIBIPCA, SRC, "mShm = new IpcShm() Fail");
    return;
  }
  mOutBuffSize = outBuffSize;
  if (mInitAfterShm(initSvConnLater) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::IpcEntity> mInitAfterShm() Fail");
    return;
  }
  // Only an App arms the statistics report; a failure is not fatal, and the id is reset to 0 so
  // the destructor does not cancel it.
  if (choice == IpcEntityChoice_App &&
      bkTTmSet(STAT_MSEC, 0, ipcInternalStatisticsReportCb, this, &mStatReportTmrID, nullptr, 0, TTM_100Msec, 0) !=
          bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcInternalStatisticsReportCb> skPTmSet(%d) Fail", STAT_MSEC);
    mStatReportTmrID = 0;
  }
  ULOG(L_DEB3, LIBIPCA, SRC, "<IpcEntity::IpcEntity> mLoopConnQLen[%d] mOutBuffSize[%d]", mLoopConnQLen, mOutBuffSize);
  mIsValid = uTrue;
}

IpcEntity::~IpcEntity() {
  // An entity that does not own its parts releases nothing.
  if (mOwnsParts != uTrue) return;
  if (mStatReportTmrID != 0) bkTTmCancel(mStatReportTmrID);
  for (xui32 id : *mCtlTimers) bkTTmCancel(id);
  delete mCtlTimers;
  // Timers and transports that name records must not outlive them.
  if (mConnArray != nullptr) {
    // Every used record has its retry timer cancelled and its loop-back transport ended before the
    // sets holding the records are deleted.
    for (xui32 i = 0; i < mConnArray->mMaxEleNum; ++i) {
      if (mConnArray->mArray[i]->mIsUsed != uTrue) continue;
      IpcConn& c = mConnArray->mArray[i]->mObj;
      if (c.mRetryTmID != 0) bkTTmCancel(c.mRetryTmID);
      if (c.mPrimitive.mChoice == IpcConnChoice_Loop && c.uc.mLoop != nullptr) bkLoopConnTerm(c.uc.mLoop);
    }
  }
  delete mMsgHandlerArray;
  delete mConnArray;
  delete mRdmConnArray;
  delete mAppConnArray;
  delete mShm;
  // The engine is destroyed last, after the sets and the shared segment.
  if (mCTCPEntity != nullptr) bkCTCPDestroy(mCTCPEntity);
}

// With servers opened now: the local server, the loop-back record for an App, and then the remote
// server, except for the system manager, which stops after its local server. With initSvConnLater
// the system manager does nothing and the others skip the servers. Every entity that gets this far
// then requests the connection to the system manager and to the local relay channels, and the
// first failure returns uFalse.
Boolean IpcEntity::mInitAfterShm(Boolean initSvConnLater) {
  if (initSvConnLater != uTrue) {
    if (mInitLocalSvConn() != uTrue) {
      ULOG(L_MAJ, LIBIPCA, SRC, "mInitLocalSvConn() Fail");
      return uFalse;
    }
    if (mChoice == IpcEntityChoice_App) {
      if (mInitLoopConn() != uTrue) return uFalse;
    } else {
      ULOG(L_DEB0, LIBIPCA, SRC, "for entity choice(%s) --> do not need loopBack conn", ipcUtilEntityChoice2Str(mChoice));
    }
    if (mChoice == IpcEntityChoice_IPCSM) return uTrue;
    if (mChoice != IpcEntityChoice_App && mChoice != IpcEntityChoice_IPCRDM) {
      ULOG(L_MAJ, LIBIPCA, SRC, "Invalid Entity Choice(%s)", ipcUtilEntityChoice2Str(mChoice));
      return uTrue;
    }
    if (mInitRemoteSvConn() != uTrue) {
      ULOG(L_MAJ, LIBIPCA, SRC, "mInitRemoteSvConn() Fail");
      return uFalse;
    }
  } else if (mChoice == IpcEntityChoice_IPCSM) {
    return uTrue;
  }
  if (mInitConnWithIPCSM() != uTrue) {
    ULOG(L_MAJ, LIBIPCA, SRC, "mInitConnWithIPCSM() Fail");
    return uFalse;
  }
  if (mInitConnWithLocalIPCRDM() != uTrue) {
    ULOG(L_MAJ, LIBIPCA, SRC, "mInitConnWithLocalIPCRDM() Fail");
    return uFalse;
  }
  return uTrue;
}

// The deferred counterpart of the server steps in mInitAfterShm, for an entity built with
// initSvConnLater; it needs a valid shared segment.
Boolean IpcEntity::mInitSvConns() {
  if (mShm == nullptr || mShm->mIsValid != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mInitSvConns> shms are not All OK yet");
    return uFalse;
  }
  if (mInitLocalSvConn() != uTrue) {
    ULOG(L_MAJ, LIBIPCA, SRC, "<IpcEntity::mInitSvConns> mInitLocalSvConn() Fail");
    return uFalse;
  }
  if (mChoice == IpcEntityChoice_App && mInitLoopConn() != uTrue) return uFalse;
  if (mChoice != IpcEntityChoice_IPCSM && mInitRemoteSvConn() != uTrue) {
    ULOG(L_MAJ, LIBIPCA, SRC, "<IpcEntity::mInitSvConns> mInitRemoteSvConn() Fail");
    return uFalse;
  }
  return uTrue;
}

Boolean IpcEntity::mInitLocalSvConn() {
  // A null loop host means the IP mode has no loop address, so nothing is opened.
  const char* host = ipcUtilLoopHostName(mIpMode);
  if (host == nullptr) {
    ULOG(L_CRIT, LIBIPCA, SRC, "<mInitLocalSvConn> Unsupported IP version(%d)", static_cast<int>(mIpMode));
    return uFalse;
  }
  mLocalSvConn = openServer(this, "mInitLocalSvConn", mIpMode, host, mMyPort, 0);
  return mLocalSvConn != nullptr ? uTrue : uFalse;
}

Boolean IpcEntity::mInitRemoteSvConn() {
  xHostID host = 0;
  if (ipcUtilConfig()->HostName2ID(mMyHostName, &host) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcsmHostAlive::mRequestConnectionToPeerHostSM> scfgGetHostID fail");
    return uFalse;
  }
  char addr[64];
  BkIPvMode mode = mIpMode;
  // mode is passed by pointer, and the remote server listens with the mode the configuration
  // returns rather than mIpMode.
  if (ipcUtilConfig()->HostID2IpcAddr(host, &mode, addr, sizeof(addr)) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcsmHostAlive::mRequestConnectionToPeerHostSM> HostID2IpcAddr fail");
    return uFalse;
  }
  mRemoteSvConn = openServer(this, "mInitRemoteSvConn", mode, addr, mMyPort, 0);
  return mRemoteSvConn != nullptr ? uTrue : uFalse;
}

Boolean IpcEntity::mInitializeSvConn(BkIPvMode ipmode, const char* hName, xui16 port) {
  // At most one extra server exists; a second call is refused.
  if (mEtcSvConn != nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "mInitializeSvConn> Already SvConn(%s) exist", mEtcSvConn->mPrintInfo());
    return uFalse;
  }
  // Port 0 falls back to this entity's own port.
  mEtcSvConn = openServer(this, "mInitializeSvConn", ipmode, hName, port != 0 ? port : mMyPort, 1);
  return mEtcSvConn != nullptr ? uTrue : uFalse;
}

Boolean IpcEntity::mInitLoopConn() {
  if (mChoice != IpcEntityChoice_App) return uTrue;
  // A loop-back record takes no engine handle and uses port 0.
  mLoopConn = mTakeRecord("mInitLoopConn", mMyPhID, IpcConnChoice_Loop, IpcConnClass_DontCare, IpcConnWith_App, uFalse, 0);
  return mLoopConn != nullptr ? uTrue : uFalse;
}

Boolean IpcEntity::mInitConnWithIPCSM() {
  xui16 port = 0;
  if (ipcUtilConfig()->GetBlkID2Port(mBlkIdIPCSM, &port, 0) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mRequestConnection> xCO_GetBlkID2Port(0x%x, %d) Fail", mBlkIdIPCSM, 0);
    mSmConn = nullptr;
    return uFalse;
  }
  // Asks for a connection to system-manager instance 0 on this host, retried with CONN_RETRY_TOUT.
  mSmConn = mRequestConnection(ipcPhAddr(mMyPhID.mHostID, mBlkIdIPCSM, 0), nullptr, this, uTrue, port, CONN_RETRY_TOUT,
                               0, IpcConnWith_IPCSM, bkIPvModeAll, nullptr);
  if (mSmConn == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mInitConnWithIPCSM> mSmConn=mRequestConnection() Fail");
    return uFalse;
  }
  return uTrue;
}

Boolean IpcEntity::mInitConnWithEachLocalIPCRDM(int chId) {
  xui16 port = 0;
  IpcConn* conn = nullptr;
  // The channel number is used as the instance both for the port lookup and for the address; a
  // failed port lookup is reported as a failed request.
  if (ipcUtilConfig()->GetBlkID2Port(mBlkIdIPCRDM, &port, static_cast<xui8>(chId)) == uTrue)
    conn = mRequestConnection(ipcPhAddr(mMyPhID.mHostID, mBlkIdIPCRDM, static_cast<xui32>(chId)), nullptr, this, uTrue,
                              port, CONN_RETRY_TOUT, 0, IpcConnWith_IPCRDM, bkIPvModeAll, nullptr);
  if (conn == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mInitConnWithEachLocalIPCRDM> mRequestConnection(%d) Fail", chId);
    ULOG(L_MIN, LIBIPCA, SRC, "mInitConnWithEachLocalIPCRDM(%d) Fail", chId);
    return uFalse;
  }
  ULOG(L_INFO, LIBIPCA, SRC, "mInitConnWithEachLocalIPCRDM(%d) OK", chId);
  return uTrue;
}

Boolean IpcEntity::mInitConnWithLocalIPCRDM() {
  // A relay connects only to channels above its own instance, so for each pair of relays the lower
  // instance opens the connection. For example, with four channels relay 1 asks for 2 and 3, while
  // an App asks for 0 to 3; the loop stops at the first failure and leaves earlier requests in
  // place.
  int first = mChoice == IpcEntityChoice_IPCRDM ? static_cast<int>(mMyPhID.mInstID) + 1 : 0;
  for (int c = first; c < static_cast<int>(mRdmConnMaxNum); ++c)
    if (mInitConnWithEachLocalIPCRDM(c) != uTrue) return uFalse;
  return uTrue;
}
