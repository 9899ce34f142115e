// Load-distributor client: construction, the distributor's address, and the
// hub and LP links (connect, sweep, disconnect, reconnect, link events).
//
// Hub link (mConnState, mFSState):
//
//   from                   event                                 to                    done by
//   ---------------------  ------------------------------------  --------------------  -----------------------------
//   INIT, OutOfService     sldcConnect                           INIT, OutOfService    mConnect: request, LP sweep
//   any                    engine CONNECTED on the hub           CONNECTED             mEvent: PrcInfo sent
//   CONNECTED, OutOfSvc    PrcInfoRes received                   CONNECTED, InService  mRecv: event InService,
//                                                                                      both watchdogs started
//   any, InService         PrcInfoRes received                   unchanged             mRecv: watchdogs restarted,
//                                                                                      distributor address taken
//   any                    engine CLOSE/ABORT on the hub,        CLOSE, OutOfService   mDisconnect: event OutOfService
//                          sldcDisconnect, 4th silent hub tick                         if it was in, hub timer
//                                                                                      stopped, mConnect again
//   any                    engine CANCEL on the hub              CANCEL                mEvent: mConnect again
//
// LP slot i (never moves the service state):
//
//   empty --mLpConnect/mLpReConnect--> requested (mLpConn[i] set, not usable)
//   requested --engine CONNECTED, PrcInfo sent--> usable (mLpConnected[i])
//   requested/usable --engine CLOSE/ABORT/CANCEL--> empty (pointer and flag
//     cleared at once, since the engine reuses the connection object), then
//     the sweep requests it again
//   usable --4th silent LP tick--> requested again (mLpReConnect)
//   A slot whose PrcInfo could not be sent stays connected but unusable until
//   its connection fails.
#include "SldcEntity.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "BkUtil.h"
#include "Ha.h"
#include "Scfg.h"

namespace {

constexpr const char* SRC = "SldcEntity";

// A port parameter as a decimal number in 1..65535; anything else (absent,
// not a number, 0, too large) is taken as not configured: the default, and a
// line when the parameter was there but unusable.
xui16 portParam(const char* name, xui16 def) {
  char value[64];
  memset(value, 0, sizeof(value));
  if (scfgGetSysParamValue(name, value, sizeof(value)) != scfgRtnSucc) return def;
  char* end = nullptr;
  errno = 0;
  long v = strtol(value, &end, 10);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  if (errno != 0 || end == value || end == nullptr || *end != '\0' || v < 1 || v > 65535) {
    ULOG(L_MIN, LIBPS, SRC, "mGetSLDInfo] invalid port parameter %s(%s), default %u used", name, value,
         static_cast<unsigned>(def));
    return def;
  }
  return static_cast<xui16>(v);
}

BkRtn reqOpt(BkCTCPReqConnOpt* opt) { return bkCTCPReqConnOptSetDefault(opt); }

}  // namespace

xui32 SldcEntity::sLpRRIdx = 0;
xui32 SldcEntity::sOverflowCnt = 0;

const char* sldcGetLpBlkName(const char* sldBlkName) {
  if (sldBlkName == nullptr) return "LDSH";
  if (strcmp(sldBlkName, "GAXL") == 0) return "FYRD";
  if (strcmp(sldBlkName, "MIRP") == 0) return "HOLQ";
  if (strcmp(sldBlkName, "DOBE") == 0) return "QUIB";
  return "LDSH";
}

SldcEntity::SldcEntity(const SldcInitInfo* info) {
  // A plain record: zero everything, then take the creation record.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  mInfo = *info;
  mInfo.mMyBlk.mBlkName[SLD_NAME_LEN - 1] = '\0';
  mInfo.mSIPLD.mBlkName[SLD_NAME_LEN - 1] = '\0';

  BkCTCPInitOpt opt;
  if (bkCTCPInitOptSetDefault(&opt) != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBPS, SRC, "SldcEntity] bkCTCPInitTCPOptSetDefault() fail");
    return;
  }
  opt.mMaxEleNum = SLDC_CONN_ARRAY;
  opt.mHeadLen = SLD_HEAD_LEN;
  opt.mHandleHead = sldcTCPHeadHandle;
  opt.mQueueLen = SLDC_QUEUE_LEN;
  // The engine bounds the body: the largest legal body (an InSIPMsg with
  // 131072 bytes of SIP) must pass, or the link would abort on it.
  opt.mMaxReadHandleBufSize = SLD_MAX_BODY_LEN;
  if (bkCTCPInit(mInfo.mWorld, bkCTCPEntityHead, sldcTCPReadHandle, sldcTCPEventHandle, this, &opt,
                 &mCTCPEnt) != bkRtn_SUCCESS) {
    mCTCPEnt = nullptr;
    ULOG(L_MIN, LIBPS, SRC, "SldcEntity] bkCTCPInit() fail");
    return;
  }
  mConnState = bkCTCPStateINIT;
  mFSState = sldcEventTypeOutOfService;
  if (bkTTmInit(mInfo.mWorld, TTM_100Msec) != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBPS, SRC, "SldcEntity] bkTTmInit(100 Msec) fail");
    return;
  }
  if (mGetSLDInfo() != uTrue) return;
  xHostID hid = 0;
  if (scfgGetMyHostID(&hid) != scfgRtnSucc) {
    ULOG(L_MIN, LIBPS, SRC, "SldcEntity] scfgGetMyHostID fail");
    return;
  }
  mHostID = hid;
  if (scfgGetHostIpcAddr(hid, &mLocalIPVer, mLocalIP, SLDC_IP_LEN) != scfgRtnSucc) {
    ULOG(L_MIN, LIBPS, SRC, "SldcEntity] scfgGetHostIpcAddr(%s) fail", mHostName);
    return;
  }
  mLocalIP[SLDC_IP_LEN - 1] = '\0';
  mIsValid = uTrue;
}

SldcEntity::~SldcEntity() {
  if (mTmrId != 0) bkTTmCancel(mTmrId);
  if (mLpTmrId != 0) bkTTmCancel(mLpTmrId);
  mTmrId = mLpTmrId = 0;
  if (mCTCPEnt != nullptr) bkCTCPDestroy(mCTCPEnt);
  mCTCPEnt = nullptr;
  mConn = nullptr;
  for (xui32 i = 0; i < SLDC_MAX_LP; ++i) mLpConn[i] = nullptr;
}

Boolean SldcEntity::mGetSLDInfo() {
  if (scfgOpen() != scfgRtnSucc) {
    ULOG(L_MIN, LIBPS, SRC, "SldEntity] scfgOpen() fail");
    return uFalse;
  }
  xBlockID bid = 0;
  if (scfgGetBlkID(mInfo.mSIPLD.mBlkName, &bid) != scfgRtnSucc) {
    ULOG(L_MIN, LIBPS, SRC, "SldEntity] scfgGetBlkID(%s) fail", mInfo.mSIPLD.mBlkName);
    return uFalse;
  }
  mSLD_Port = portParam("LDDH_PORT", SLDC_DEF_HUB_PORT);

  const char* lpName = sldcGetLpBlkName(mInfo.mSIPLD.mBlkName);
  xBlockID lpBid = 0;
  if (scfgGetBlkID(lpName, &lpBid) != scfgRtnSucc) {
    ULOG(L_MIN, LIBPS, SRC, "SldEntity] scfgGetBlkID(%s) fail", lpName);
    return uFalse;
  }
  xui8 lpNum = 0;
  if (scfgGetBlkMaxInstNum(lpBid, &lpNum) != scfgRtnSucc) {
    ULOG(L_MIN, LIBPS, SRC, "<%s> : scfgGetBlkMaxInstNum(%u,%s) fail.", "mGetSLDInfo",
         static_cast<unsigned>(lpBid), lpName);
    return uFalse;
  }
  xui16 lpBase = portParam("LDSH_PORT", SLDC_DEF_LP_PORT);
  for (xui32 i = 0; i < SLDC_MAX_LP; ++i) {
    // A slot past the last port number stays empty rather than wrapping.
    xui32 port = static_cast<xui32>(lpBase) + i;
    mSLP_Port[i] = i < lpNum && port <= 65535 ? static_cast<xui16>(port) : 0;
  }

  if (haOpen() != haRtn_SUCCESS) {
    ULOG(L_MIN, LIBPS, SRC, "mGetSLDInfo] haOpen fail");
    return uFalse;
  }
  HaVClust vc;
  if (haGetVClust(mInfo.mSIPLD.mVCID, &vc) != haRtn_SUCCESS) {
    ULOG(L_MIN, LIBPS, SRC, "mGetSLDInfo] haGetVClust(%d) fail", static_cast<int>(mInfo.mSIPLD.mVCID));
    return uFalse;
  }
  xui32 n = vc.mVIPNum < HA_MAX_VIP_PER_VCLUST ? vc.mVIPNum : HA_MAX_VIP_PER_VCLUST;
  for (xui32 i = 0; i < n; ++i) {
    HaVClustIp* vip = nullptr;
    if (haGetVClustIp(vc.mVIPID[i], &vip) != haRtn_SUCCESS || vip == nullptr) continue;
    snprintf(mSLD_IP, sizeof(mSLD_IP), "%.*s", static_cast<int>(SLD_IP_LEN - 1), vip->mIP);
    mSLD_IPVer = vip->mIPvMode;
    return uTrue;
  }
  ULOG(L_MIN, LIBPS, SRC, "mGetSLDInfo] cannot find LD's virtual IP");
  return uFalse;
}

BkRtn SldcEntity::mConnect() {
  if (mSLD_IP[0] == '\0' || mSLD_Port == 0) {
    ULOG(L_MIN, LIBPS, SRC, "mConnect] invalid para (IP*=%p, port=%d)", static_cast<void*>(mSLD_IP),
         static_cast<int>(mSLD_Port));
    return bkRtn_BADARG;
  }
  if (mConnState == bkCTCPStateCONNECTED) return bkRtn_SUCCESS;
  BkCTCPReqConnOpt opt;
  reqOpt(&opt);
  BkCTCPConn* conn = nullptr;
  BkRtn r = bkCTCPRequestConnection(mCTCPEnt, mSLD_IPVer, mSLD_IP, mSLD_Port, mLocalIP, mLocalPort, this,
                                    &opt, &conn);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBPS, SRC, "bkCTCPRequestConnection(%s:%d) fail", mSLD_IP, static_cast<int>(mSLD_Port));
    return r;
  }
  mConn = conn;
  if (mInfo.mType == sldPrcTypeSIPFS) mLpConnect();
  return bkRtn_SUCCESS;
}

Boolean SldcEntity::mRequestLp(xui32 idx, const char* failText) {
  BkCTCPReqConnOpt opt;
  if (reqOpt(&opt) != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBPS, SRC, failText, static_cast<int>(idx));
    return uFalse;
  }
  BkCTCPConn* conn = nullptr;
  if (bkCTCPRequestConnection(mCTCPEnt, mSLD_IPVer, mSLD_IP, mSLP_Port[idx], mLocalIP, mLocalPort, this, &opt,
                              &conn) == bkRtn_SUCCESS)
    mLpConn[idx] = conn;
  return uTrue;
}

void SldcEntity::mLpConnect() {
  for (xui32 i = 0; i < SLDC_MAX_LP; ++i) {
    if (mSLP_Port[i] == 0) continue;
    if (mLpConn[i] != nullptr) {
      BkCTCPConnInfo ci;
      if (bkCTCPConnGetInfo(mLpConn[i], &ci) != bkRtn_SUCCESS) continue;
      if (ci.mState != bkCTCPStateCLOSE && ci.mState != bkCTCPStateABORT && ci.mState != bkCTCPStateCANCEL)
        continue;
      mLpConnected[i] = uFalse;
    }
    if (mRequestLp(i, "mLpConnect] bkCTCPReqConnOptSetDefault fail") != uTrue) return;
  }
}

BkRtn SldcEntity::mDisconnect(Boolean request) {
  BkRtn r = bkRtn_SUCCESS;
  if (request == uTrue && mConn != nullptr) {
    r = bkCTCPRequestDisConn(mCTCPEnt, mConn);
    if (r != bkRtn_SUCCESS) ULOG(L_MIN, LIBPS, SRC, "mDisconnect]  bkCTCPRequestDisConn fail");
  }
  mConn = nullptr;
  if (mTmrId != 0 && bkTTmCancel(mTmrId) != bkRtn_SUCCESS)
    ULOG(L_MIN, LIBPS, SRC, "mDisconnect] bkTTmCancel(TmrId:%d) fail", static_cast<int>(mTmrId));
  mTmrId = 0;
  if (mFSState != sldcEventTypeOutOfService) {
    mFSState = sldcEventTypeOutOfService;
    if (mInfo.mEventHandler != nullptr) mInfo.mEventHandler(this, sldcEventTypeOutOfService, mInfo.mUserPtr);
  }
  mConnState = bkCTCPStateCLOSE;
  mConnect();
  return r;
}

void SldcEntity::mLpReConnect(xui32 idx) {
  if (mInfo.mType != sldPrcTypeSIPFS || idx >= SLDC_MAX_LP || mSLP_Port[idx] == 0) return;
  if (mLpConn[idx] != nullptr) {
    bkCTCPRequestDisConn(mCTCPEnt, mLpConn[idx]);
    mLpConnected[idx] = uFalse;
    mLpConn[idx] = nullptr;
    ULOG(L_MIN, LIBPS, SRC, "mLpReConnect] Disconnect LP conn(%d)", static_cast<int>(idx));
  }
  mRequestLp(idx, "mLpReConnect] bkCTCPReqConnOptSetDefault fail. Lp Idx[%d]");
}

BkRtn SldcEntity::mLpDisconnect() {
  if (mInfo.mType != sldPrcTypeSIPFS) return bkRtn_BADARG;
  for (xui32 i = 0; i < SLDC_MAX_LP; ++i) {
    if (mLpConn[i] == nullptr) continue;
    bkCTCPRequestDisConn(mCTCPEnt, mLpConn[i]);
    mLpConnected[i] = uFalse;
    mLpConn[i] = nullptr;
    ULOG(L_MIN, LIBPS, SRC, "Disconnect LP conn(%d)", static_cast<int>(i));
  }
  return bkRtn_BADARG;
}

xi32 SldcEntity::mFindLpSlot(const BkCTCPConn* conn, Boolean usable) const {
  if (conn == nullptr) return -1;
  for (xui32 i = 0; i < SLDC_MAX_LP; ++i)
    if (mLpConn[i] == conn && (usable != uTrue || mLpConnected[i] == uTrue)) return static_cast<xi32>(i);
  return -1;
}

void SldcEntity::mEvent(BkCTCPConn* conn, BkCTCPState state) {
  const bool hub = conn != nullptr && conn == mConn;
  if (state != bkCTCPStateOVERFLOW || sOverflowCnt % SLDC_OVERFLOW_TRACE_STEP == 0)
    ULOG(L_DEB0, LIBPS, SRC, "sldcTCPEventHandle] [%s:%s]", hub ? "HubConn" : "LpConn",
         bkCTCPConnPrintInfo(conn, nullptr, 0));
  const bool lp = !hub && mInfo.mType == sldPrcTypeSIPFS;
  switch (state) {
    case bkCTCPStateCONNECTED:
      if (hub) {
        mConnState = bkCTCPStateCONNECTED;
        if (mSendPrcInfo() != uTrue) ULOG(L_MIN, LIBPS, SRC, "mSendPrcInfo] PrcInfo fail");
      } else if (lp) {
        if (mSendPrcInfo2Lp(conn) == uTrue) {
          xi32 idx = mFindLpSlot(conn, uFalse);
          if (idx >= 0) mLpConnected[idx] = uTrue;
        } else {
          ULOG(L_MIN, LIBPS, SRC, "mSendPrcInfo2Lp] bkCTCPConnSend fail");
        }
      }
      return;
    case bkCTCPStateCLOSE:
    case bkCTCPStateABORT:
    case bkCTCPStateCANCEL:
      if (hub) {
        if (state == bkCTCPStateCANCEL) {
          mConnState = bkCTCPStateCANCEL;
          mConnect();
        } else {
          mDisconnect(uTrue);
        }
      } else if (lp) {
        // The engine reuses this connection object for a later link, so the
        // slot lets go of it now, before the sweep looks at the slots.
        xi32 idx;
        while ((idx = mFindLpSlot(conn, uFalse)) >= 0) {
          mLpConn[idx] = nullptr;
          mLpConnected[idx] = uFalse;
        }
        mLpConnect();
      }
      return;
    case bkCTCPStateOVERFLOW:
      ++sOverflowCnt;
      return;
    case bkCTCPStateINIT:
    case bkCTCPStateLISTEN:
    case bkCTCPStateFDMAX:
    case bkCTCPStateRSVD:
    case bkCTCPStateBADDATA:
      return;
  }
  ULOG(L_MIN, LIBPS, SRC, "sldcTCPEventHandle] unknwon event(%d)", static_cast<int>(state));
}

void sldcTCPEventHandle(BkCTCPEntity* ent, BkCTCPConn* conn, BkCTCPState state) {
  void* user = nullptr;
  if (bkCTCPGetUserPtr(ent, &user) != bkRtn_SUCCESS || user == nullptr) {
    ULOG(L_MIN, LIBPS, SRC, "sldcTCPEventHandle] bkCTCPGetUserPtr() fail");
    return;
  }
  static_cast<SldcEntity*>(user)->mEvent(conn, state);
}
