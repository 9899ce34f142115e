// The agent's start-up (oalInit, ccOalInit, oalInitLog, the bundling
// choice) and the three callbacks that join the link layer, the agent
// manager and the application.
#include "Oal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "OaIfIni.h"
#include "OaTrace.h"
#include "OaUtil.h"
#include "OalLogWrite.h"
#include "OalText.h"
#include "OamShm.h"
#include "Scfg.h"

// Set only by ccOalInit, and only when oalInit succeeds or when an entity is adopted; otherwise it
// stays null.
OalEntity* g_OalEntity = nullptr;

namespace {

constexpr const char* kSrc = "Oal";

// The link layer reports a manager's link state.
OaRtn sOalIfEventCb(OaConnId* pConnId, OaIfEvent event, void* pUserPtr) {
  OaFnTrace tr(kSrc, "sOalIfEventCb");
  // The user pointer is the entity that oalInit registered with the link layer in ifOpt.mCbInfo.
  OalEntity* pEntity = static_cast<OalEntity*>(pUserPtr);
  if (pEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "sOalIfEventCb> pEntity is NULL");
    return oaRtnInvalidParm;
  }
  // Events other than connect and disconnect are ignored but still reported as success to the link
  // layer.
  if (event == oaIfEventConnected) {
    alMgRecvConnSt(pEntity->mAlMg, pConnId, alConnStConnected);
  } else if (event == oaIfEventDisconnected) {
    alMgRecvConnSt(pEntity->mAlMg, pConnId, alConnStDisconnected);
  }
  return tr.end(oaRtnSuccess);
}

// Every received pack is logged, then dispatched; both results are ignored.
OaRtn sOalIfRecvCb(OaConnId* pSrcId, xui32 /*msgId*/, uint8_t* pBuff, xui32 buffLen, void* pUserPtr) {
  OaFnTrace tr(kSrc, "sOalIfRecvCb");
  OalEntity* pEntity = static_cast<OalEntity*>(pUserPtr);
  if (pEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "sOalIfRecvCb> pEntity is NULL");
    return oaRtnInvalidParm;
  }
  // The pack is logged before dispatch, so it is recorded even when the agent manager rejects it.
  oalRecvMsgLogWrite(pBuff, buffLen, pEntity->mOaLog);
  alMgRecvMsg(pEntity->mAlMg, pSrcId, pBuff, buffLen);
  return tr.end(oaRtnSuccess);
}

// The agent manager's notifications towards the application and the link.
OaRtn sOalNotifyCb(OalLib lib, AlNtfy ntfy, AlNtfyParm* pParm, void* pUserPtr) {
  OaFnTrace tr(kSrc, "sOalNotifyCb");
  OalEntity* pEntity = static_cast<OalEntity*>(pUserPtr);
  if (pEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "sOalNotifyCb> pEntity is NULL");
    return oaRtnInvalidParm;
  }
  OalCallback cb = pEntity->mCbInfo.mCallback;
  OalCbParm cbParm;
  // Zeroing means a case that sets one member hands the application zeros in the rest.
  memset(&cbParm, 0, sizeof(cbParm));
  switch (ntfy) {
    case alNtfyReqRpt:
      oalReqLogWrite(lib, pParm->mReqRpt, pEntity->mOaLog);
      cbParm.mReqInfo = pParm->mReqRpt;
      if (cb != nullptr) cb(lib, oalNotify_RequestReport, &cbParm, pEntity->mCbInfo.mUserPtr);
      return tr.end(oaRtnSuccess);
    case alNtfySvcSt:
      // Any value other than alSvcStOut is reported as in service.
      cbParm.mStatus = pParm->mSvcSt == alSvcStOut ? oalStatus_OutOfService : oalStatus_InService;
      if (cb != nullptr) cb(lib, oalNotify_StatusChanged, &cbParm, pEntity->mCbInfo.mUserPtr);
      return tr.end(oaRtnSuccess);
    case alNtfySndAppMsg:
      // The link layer's result becomes the result of the notification.
      return tr.end(oaIfSend(pEntity->mOaIf, &pParm->mSndAppMsg.mDmId, pParm->mSndAppMsg.mBuff,
                             pParm->mSndAppMsg.mBuffLen, 0xFFFFFFFFu));
    // Registration-state and manager-message notifications stop here and are not forwarded to the
    // application.
    default: return tr.end(oaRtnSuccess);
  }
}

// Steps 5 and 6: the managers of [OAMC_INFO] and the link layer's
// connection list built from them. Both are start-up scratch: the link layer
// and the agent copy what they keep, so oalInit frees them when it returns.
OalRtn sReadManagers(OaIfIniOamcInfoList** ppList, OaIfConnList* pConnList) {
  OaIfIniOamcInfoList* pList = new (std::nothrow) OaIfIniOamcInfoList;
  if (pList == nullptr) {
    ULOG(L_MAJ, LIBOAMA, kSrc, "oalInit> create OamcList fail");
    return oalRtn_Fail;
  }
  if (oaIfIniGetOamcInfo(pList) != oaRtnSuccess) {
    ULOG(L_MAJ, LIBOAMA, kSrc, "oalInit> get oamc-info fail");
    // The list has not been handed to the caller yet, so it is freed here.
    delete pList;
    return oalRtn_Fail;
  }
  *ppList = pList;
  pConnList->mConnNum = 0;
  pConnList->mConnInfo = nullptr;
  pConnList->mHostId = nullptr;
  // With no managers, this returns success with an empty connection list; oalInit then fails later
  // because it finds no destination.
  if (pList->length <= 0) return oalRtn_Success;
  // Value-initialised, so any field not copied below is zero.
  OaIfConnInfo* pConn = new (std::nothrow) OaIfConnInfo[pList->length]();
  if (pConn == nullptr) {
    ULOG(L_MAJ, LIBOAMA, kSrc, "oalInit> create OamcList fail");
    return oalRtn_Fail;
  }
  xui32 n = 0;
  for (OaIfIniOamcInfoCons* c = pList->head; c != nullptr; c = c->cdr, ++n) {
    const OaIfIniOamcInfo* pInfo = c->car;
    pConn[n].mBlkInfo = pInfo->mBlkInfo;
    pConn[n].mHostInfo = pInfo->mHostInfo;
    pConn[n].mSysId = pInfo->mSysId;
    ULOG(L_DEB3, LIBOAMA, kSrc, "oalInit> Blk(%s) Inst(%d) Host(%s) Port(%d) SysId(%d)", pInfo->mBlkInfo.mName,
         static_cast<int>(pInfo->mBlkInfo.mInstId), pInfo->mHostInfo.mName, static_cast<int>(pInfo->mHostInfo.mPort),
         static_cast<int>(pInfo->mSysId));
  }
  // n counts the nodes walked, which becomes the connection count handed to the link layer.
  pConnList->mConnNum = n;
  pConnList->mConnInfo = pConn;
  return oalRtn_Success;
}

// Step 12: one destination per manager whose address can be formed; each
// library wanted by the application and served by the manager points at it
// (a later manager replaces an earlier one).
OalRtn sBuildDmList(const OaIfIniOamcInfoList* pList, xui32 wantMask, AlInitOpt* pAlOpt) {
  // At least one element is allocated, so new[] is never asked for zero entries.
  AlDmInfo* pDm = new (std::nothrow) AlDmInfo[pList->length > 0 ? pList->length : 1]();
  if (pDm == nullptr) return oalRtn_Fail;
  // Libraries are bound in this fixed order for each manager.
  static const OalLib kOrder[oalLib_Max] = {oalLib_Event, oalLib_Msrmt, oalLib_Conf,
                                            oalLib_Rscmt, oalLib_Trace, oalLib_Test};
  AlMsgBdlInfo bdl;
  xui32 n = 0;
  for (const OaIfIniOamcInfoCons* c = pList->head; c != nullptr; c = c->cdr) {
    const OaIfIniOamcInfo* pInfo = c->car;
    OaBlkPhy addr;
    // A manager whose address cannot be formed is skipped entirely: it gets no destination and no
    // library is bound to it.
    if (oaUtilBlkInfo2BlkPhy(&pInfo->mBlkInfo, &addr, 255, 0) != oaRtnSuccess) continue;
    // The settings are read again for each manager, so every destination gets the same bundling.
    oalGetMsgBdlInfo(&bdl);
    pDm[n].mDmId = addr;
    pDm[n].mBdlInfo = bdl;
    ++n;
    for (OalLib lib : kOrder) {
      // A library is bound when the application asked for it and the manager's mask includes it;
      // if two managers both serve Trace, the second one's address ends up in
      // mLibInfo[oalLib_Trace].
      if ((wantMask & g_LibMask[lib]) != 0 && (pInfo->mMstMask & g_LibMask[lib]) != 0) {
        pAlOpt->mLibInfo[lib].mDmId = addr;
        pAlOpt->mLibMask |= g_LibMask[lib];
      }
    }
  }
  pAlOpt->mDmList.mDmInfoNum = n;
  pAlOpt->mDmList.mDmInfo = pDm;
  return oalRtn_Success;
}

}  // namespace

// Defaults to no bundling. For example, MSG_BDL_TYPE=Time with MSG_BDL_OPT_MSEC=500 gives Time and
// 500, while an unknown type, a missing option or an option of 0 leaves None and 0.
OaRtn oalGetMsgBdlInfo(AlMsgBdlInfo* pInfo) {
  OaFnTrace tr(kSrc, "oalGetMsgBdlInfo");
  pInfo->mType = alMsgBdlTypeNone;
  pInfo->uOpt.mQSize = 0;
  char* pVal = nullptr;
  AlMsgBdlType type = alMsgBdlTypeNone;
  const char* optKey = nullptr;
  if (oaIfIniGetGeneralValue("MSG_BDL_TYPE", &pVal) == oaRtnSuccess) {
    if (strcmp(pVal, "Queue") == 0) {
      type = alMsgBdlTypeQueue;
      optKey = "MSG_BDL_OPT_QSIZE";
    } else if (strcmp(pVal, "Time") == 0) {
      type = alMsgBdlTypeTime;
      optKey = "MSG_BDL_OPT_MSEC";
    }
  }
  if (optKey != nullptr && oaIfIniGetGeneralValue(optKey, &pVal) == oaRtnSuccess) {
    // Non-numeric text parses as 0, which keeps bundling off.
    const xui32 opt = static_cast<xui32>(strtoul(pVal, nullptr, 10));
    if (opt != 0) {
      pInfo->mType = type;
      pInfo->uOpt.mQSize = opt;  // mQSize and mMsec share the word
    }
  }
  ULOG(L_DEB2, LIBOAMA, kSrc, "MsgBdl(%d), Opt(%d)", static_cast<int>(pInfo->mType),
       static_cast<int>(pInfo->uOpt.mQSize));
  return tr.end(oaRtnSuccess);
}

OalRtn oalInitLog(xui32 idx, const char* pFileName, OalEntity* pEntity) {
  OaFnTrace tr(kSrc, "oalInitLog");
  if (pFileName == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pFileName=null)");
    return oalRtn_NullPointer;
  }
  if (pEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pEntity=null)");
    return oalRtn_NullPointer;
  }
  pEntity->mOaLog = new (std::nothrow) OaLog();
  if (pEntity->mOaLog == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "new OaLog(%s) fail.", "NULL");
    return oalRtn_Fail;
  }
  if (pEntity->mOaLog->mIsValid != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "new OaLog(%s) fail.", "Invalid");
    return oalRtn_Fail;
  }
  // The log goes to "$QZ_HOME/COMMON/log/<name>"; snprintf cuts a longer path to 511 characters.
  const char* home = getenv("QZ_HOME");
  if (home == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "getenv(QZ_HOME) fail.");
    return oalRtn_Fail;
  }
  char path[512];
  snprintf(path, sizeof(path), "%s/COMMON/log/%s", home, pFileName);
  if (pEntity->mOaLog->mSetLogFileName(idx, path) != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "mOaLog->mSetLogFileName() fail.");
    return oalRtn_Fail;
  }
  if (pEntity->mOaLog->mOpenLogFile(idx, uTrue) != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "mOaLog->mOpenLogFile() fail.");
    return oalRtn_Fail;
  }
  return tr.end(oalRtn_Success);
}

OalRtn oalInit(OalInitOpt* pOpt, OalEntity** ppNewEntity) {
  OaFnTrace tr(kSrc, "oalInit");
  if (pOpt == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pOpt=null)");
    return oalRtn_NullPointer;
  }
  if (ppNewEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(ppNewEntity=null)");
    return oalRtn_NullPointer;
  }
  // A null block name is treated as empty, both for the link layer and for the log file name.
  const char* blkName = pOpt->mBlkInfo.mName != nullptr ? pOpt->mBlkInfo.mName : "";
  OalEntity* pEntity = new (std::nothrow) OalEntity();
  if (pEntity == nullptr) return oalRtn_Fail;

  OaIfInitOpt ifOpt;
  memset(&ifOpt, 0, sizeof(ifOpt));
  ifOpt.mBk = pOpt->mBk;
  // The entity is the user pointer for both link callbacks; this is how the file-local callbacks
  // find it.
  ifOpt.mCbInfo = {sOalIfEventCb, sOalIfRecvCb, pEntity};
  snprintf(ifOpt.mBlkInfo.mName, sizeof(ifOpt.mBlkInfo.mName), "%s", blkName);
  ifOpt.mBlkInfo.mInstId = pOpt->mBlkInfo.mInstId;
  if (oaIfIniGetIfType(&ifOpt.mIfType) != oaRtnSuccess) {
    ULOG(L_MAJ, LIBOAMA, kSrc, "oalInit> get if-type fail");
    return oalRtn_Fail;
  }
  OaIfIniOamcInfoList* pList = nullptr;
  if (sReadManagers(&pList, &ifOpt.mConnList) != oalRtn_Success) return oalRtn_Fail;
  // The manager list, the connection list and the destination list below
  // are copied by the layers they are given to; freed on every way out.
  struct Scratch {
    OaIfIniOamcInfoList* mList;
    OaIfConnInfo* mConn;
    AlDmInfo* mDm;
    ~Scratch() {
      delete mList;
      delete[] mConn;
      delete[] mDm;
    }
  } scratch{pList, ifOpt.mConnList.mConnInfo, nullptr};

  // What the store does not know leaves the local host name empty.
  xHostID myHost = 0;
  // The results are not checked; an unknown host leaves myHost at 0 and the name empty.
  scfgGetMyHostID(&myHost);
  scfgGetHostName(myHost, ifOpt.mTcpInfo.mLocalHost.mName, sizeof(ifOpt.mTcpInfo.mLocalHost.mName));
  // Forces termination in case the host name filled the whole buffer.
  ifOpt.mTcpInfo.mLocalHost.mName[sizeof(ifOpt.mTcpInfo.mLocalHost.mName) - 1] = '\0';
  ifOpt.mTcpInfo.mLocalHost.mPort = 0;
  // The agent only connects out, so no listening port is set.
  ifOpt.mTcpInfo.mIsListen = uFalse;
  ifOpt.mIpcInfo.mIsInit = pOpt->mIsIpcInit;
  if (oaIfInit(&ifOpt, &pEntity->mOaIf) != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "oalInit> oaIfInit() fail");
    return oalRtn_Fail;
  }
  // The transmit buffer belongs to the link layer; it is passed to the agent manager below so the
  // libraries build their packs in it.
  if (oaIfGetTxBuffer(pEntity->mOaIf, &pEntity->mTxBuffer) != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "oalInit> oaIfGetTxBuffer() fail");
    return oalRtn_Fail;
  }
  // Stored before the agent manager starts, so sOalNotifyCb finds the application's callback for
  // any notification raised during its start-up.
  pEntity->mCbInfo = pOpt->mCallbackInfo;

  AlInitOpt alOpt;
  memset(&alOpt, 0, sizeof(alOpt));
  alOpt.mBk = pOpt->mBk;
  alOpt.mBlkInfo = pOpt->mBlkInfo;
  alOpt.mLibMask = 0;
  alOpt.mNtfyCb = {sOalNotifyCb, pEntity};
  alOpt.mAppTx = {pEntity->mTxBuffer.mBuff, pEntity->mTxBuffer.mBuffLen};
  alOpt.mStatTableInfo = pOpt->mStatTableInfo;
  const OalRtn dmRtn = sBuildDmList(pList, pOpt->mLibMask, &alOpt);
  // The scratch record takes the array at once, so it is freed on the failure return just below as
  // well.
  scratch.mDm = alOpt.mDmList.mDmInfo;
  // Zero destinations means no manager in the list produced a usable address.
  if (dmRtn != oalRtn_Success || alOpt.mDmList.mDmInfoNum == 0) {
    ULOG(L_MIN, LIBOAMA, kSrc, "oalInit> dmList is 0");
    return oalRtn_Fail;
  }
  if (initShm(&alOpt.mShmInfo) == shmRtn_Fail) {
    ULOG(L_MIN, LIBOAMA, kSrc, "oalInit> getShmUID Fail");
    return oalRtn_Fail;
  }
  // The segment handle holds an integer, which is turned back into a pointer here.
  pEntity->pShm = reinterpret_cast<void*>(static_cast<uintptr_t>(alOpt.mShmInfo.pShm));
  ULOG(L_DEB3, LIBOAMA, kSrc, "pEntity->pShm [%x], alOpt.mShmInfo->pShm [%x]",
       static_cast<unsigned>(reinterpret_cast<uintptr_t>(pEntity->pShm)),
       static_cast<unsigned>(alOpt.mShmInfo.pShm));
  if (alMgInit(&alOpt, &pEntity->mAlMg) != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "oalInit> alInit() fail");
    return oalRtn_Fail;
  }
  char logName[32];
  // The file is named "<block>_OAL.log", cut to 31 characters.
  snprintf(logName, sizeof(logName), "%s_OAL.log", blkName);
  // The agent log is opened last, so failures in the earlier steps are written only to ULOG.
  if (oalInitLog(0, logName, pEntity) != oalRtn_Success) {
    ULOG(L_MIN, LIBOAMA, kSrc, "oalInit> oalInitLog() fail");
    return oalRtn_Fail;
  }
  *ppNewEntity = pEntity;
  return tr.end(oalRtn_Success);
}

// The default application callback: it only logs the notification.
OalRtn ccOalCbFn(OalLib /*lib*/, OalNotify notify, OalCbParm* parm, void* /*userPtr*/) {
  if (notify == oalNotify_RequestReport) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "notify reguest(%s)", oalNotify2Str(notify));
  } else if (notify == oalNotify_StatusChanged && parm != nullptr) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "status changed(%s)", oalStatus2Str(parm->mStatus));
  }
  return oalRtn_Success;
}

Boolean ccOalInit(BkWorld* pBk, char* blkName, xui32 instId, OalCallback cb, void* userPtr) {
  OalInitOpt opt;
  memset(&opt, 0, sizeof(opt));
  opt.mBk = pBk;
  opt.mBlkInfo = {blkName, instId};
  // This start-up asks only for the Trace and Test libraries and gives no statistics description.
  opt.mLibMask = g_LibMask[oalLib_Trace] | g_LibMask[oalLib_Test];
  // A null application callback falls back to ccOalCbFn.
  opt.mCallbackInfo = {cb != nullptr ? cb : ccOalCbFn, userPtr};
  opt.mIsIpcInit = uFalse;
  opt.mStatTableInfo = nullptr;
  const OalRtn rtn = oalInit(&opt, &g_OalEntity);
  if (rtn != oalRtn_Success) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "%s init oal fail(%s)", "ccOalInit", oalRtn2Str(rtn));
    return uFalse;
  }
  return uTrue;
}

// Adopts an entity built elsewhere; the result only tells whether that entity is non-null.
Boolean ccOalInit(OalEntity* pEntity) {
  g_OalEntity = pEntity;
  return pEntity != nullptr ? uTrue : uFalse;
}
