// Connection requests of the entity, the placement of connections in the
// relay and application sets, releasing them and finding direct ones.
#include <cstdio>
#include <cstring>

#include "BkCTCP.h"
#include "BkTTm.h"
#include "GenErr.h"
#include "IpcConfig.h"
#include "IpcEntity.h"
#include "IpcUtil.h"

namespace {
// Tag that every log line of this file carries as its source.
constexpr const char* SRC = "IpcEntityConn";

// The engine request of a client record and its placement; false (record
// given back) on failure.
bool requestAndPlace(IpcEntity* e, IpcConn* conn, const char* remote, const char* local, BkIPvMode mode, xui16 port,
                     xui32 retryTout, xui32 retryNum, void* userPtr) {
  // Engine defaults, then the caller's retry count and timeout, priority 1 and soft close; the
  // request returns before the link is up.
  BkCTCPReqConnOpt opt;
  bkCTCPReqConnOptSetDefault(&opt);
  opt.mRetryNum = retryNum;
  opt.mRetryTout = retryTout;
  opt.mPri = 1;
  opt.mIsSoftClose = uTrue;
  BkCTCPConn* tcp = nullptr;
  // An empty or null local name lets the engine choose the local side. On any failure here the
  // record is given back, so the caller must not touch conn after a false result.
  if (bkCTCPRequestConnection(e->mCTCPEntity, mode, remote, port, local != nullptr && local[0] != '\0' ? local : nullptr,
                              0, conn, &opt, &tcp) != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBIPCA, SRC, "conn->u.mTCP = mTCPEntity->mRequestConnection(%s,%d) Fail", remote, port);
    e->mGiveBack(conn);
    return false;
  }
  // The transport is stored before placement so that a placement failure's mGiveBack (through
  // mConnClean) also releases the pending request.
  conn->uc.mTCP = tcp;
  ULOG(L_DEB2, LIBIPCA, SRC, "conn->u.mTCP = mTCPEntity->mRequestConnection(%s,%d) OK", remote, port);
  // Placement by peer kind: a relay peer goes to the relay set, the manager (IPCSM) to no set
  // (mArrayID stays -1 from mConnInit), every other kind to the application set.
  xui32 with = conn->mPrimitive.mWith;
  if (with == IpcConnWith_IPCRDM && e->mSet2RdmArray(conn) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mRequestConnection> conn=mSet2RdmArray() Fail. conn(%s)", conn->mPrintInfo());
    e->mGiveBack(conn);
    return false;
  }
  if (with != IpcConnWith_IPCRDM && with != IpcConnWith_IPCSM && e->mSet2AppArray(conn) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mRequestConnection> conn=mSet2AppArray() Fail. conn(%s)", conn->mPrintInfo());
    e->mGiveBack(conn);
    return false;
  }
  // Set only after placement succeeds; the engine's user pointer is pointed back at the record so
  // its callbacks can find it.
  conn->mUserPtr = userPtr;
  bkCTCPConnSetUserPtr(tcp, conn);
  return true;
}

}  // namespace

// The default-constructed template is all zero with relay field 15; mSet copies it into the lowest
// free slot and reports that slot in idx. No array gives null without a log line.
IpcConn* IpcEntity::mTakeRecord(const char* what, IpcPhysicalID phid, IpcConnChoice choice, IpcConnClass cls,
                                IpcConnWith with, Boolean reconnect, xui16 port) {
  if (mConnArray == nullptr) return nullptr;
  IpcConn tmpl;
  xui32 idx = 0;
  IpcConn* conn = mConnArray->mSet(&tmpl, nullptr, &idx);
  if (conn == nullptr) {
    ULOG(L_CRIT, LIBIPCA, SRC, "<%s> mConnArray->mSet fail", what);
    return nullptr;
  }
  // idx becomes mConnArrayID, which mGiveBack later uses to free the slot; on init failure the
  // slot is freed at once so no half-built record stays used.
  if (conn->mConnInit(this, phid, choice, cls, with, reconnect, idx, port) != uTrue) {
    ULOG(L_CRIT, LIBIPCA, SRC, "<%s> mConnArray->mInitConn fail", what);
    mConnArray->mReset(idx);
    return nullptr;
  }
  return conn;
}

// The slot is read before mConnClean drops the record's references; mEntity is nulled to mark the
// record released before its slot is reset.
void IpcEntity::mGiveBack(IpcConn* conn) {
  if (conn == nullptr) return;
  xui32 slot = conn->mConnArrayID;
  conn->mConnClean();
  conn->mEntity = nullptr;
  if (mConnArray != nullptr) mConnArray->mReset(slot);
}

IpcConn* IpcEntity::mRequestConnection(IpcPhysicalID phid, const char* localHostName, void* userPtr, Boolean rcnt,
                                       xui16 port, xui32 retryTout, xui32 retryNum, IpcConnWith with, BkIPvMode ipmode,
                                       const char* remoteHostName) {
  // The record is taken first; each later failure path gives it back, so a null result leaves no
  // used slot.
  IpcConn* conn = mTakeRecord("mReqeustDirectConn", phid, IpcConnChoice_TCP, IpcConnClass_Client, with, rcnt, port);
  if (conn == nullptr) return nullptr;
  char remote[64];
  const char* local = localHostName;
  // Own host: both ends use the loop-back name of the entity's own IP mode, overriding the
  // caller's ipmode, local name and remote name.
  if (phid.mHostID == mMyPhID.mHostID) {
    if (ipcUtilLoopHostName(mIpMode) == nullptr) {
      ULOG(L_CRIT, LIBIPCA, SRC, "<mReqeustDirectConn> Unsupported IP version(%d)", static_cast<int>(mIpMode));
      mGiveBack(conn);
      return nullptr;
    }
    snprintf(remote, sizeof(remote), "%s", ipcUtilLoopHostName(mIpMode));
    local = ipcUtilLoopHostName(mIpMode);
    ipmode = mIpMode;
  } else if (remoteHostName != nullptr && remoteHostName[0] != '\0') {
    snprintf(remote, sizeof(remote), "%s", remoteHostName);
  } else if (ipcUtilConfig()->HostID2IpcAddr(phid.mHostID, &ipmode, remote, sizeof(remote)) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mRequestConnection> HostID2IpcAddr(%u) Fail", phid.mHostID);
    mGiveBack(conn);
    return nullptr;
  } else {
    ULOG(L_DEB3, LIBIPCA, SRC, "Make request using IP adderess (%s)", remote);
  }
  // requestAndPlace has already given the record back when it fails.
  if (!requestAndPlace(this, conn, remote, local, ipmode, port, retryTout, retryNum, userPtr)) return nullptr;
  return conn;
}

IpcConn* IpcEntity::mRequestConnection(xHostID sysID, xBlockID blkID, xui32 instID, const char* localHostName,
                                       void* userPtr, Boolean rcnt, xui32 retryTout, xui32 retryNum, IpcConnWith with,
                                       BkIPvMode ipmode, const char* remoteHostName) {
  // The port is looked up before any record is taken, so a failed lookup costs nothing; the
  // instance is cut to 8 bits for the lookup.
  xui16 port = 0;
  if (ipcUtilConfig()->GetBlkID2Port(blkID, &port, static_cast<xui8>(instID)) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mRequestConnection> xCO_GetBlkID2Port(0x%x, %d) Fail", blkID, instID);
    return nullptr;
  }
  return mRequestConnection(ipcPhAddr(sysID, blkID, instID), localHostName, userPtr, rcnt, port, retryTout, retryNum,
                            with, ipmode, remoteHostName);
}

IpcConn* IpcEntity::mRequestDirectConn(IpcAddrID addr, const char* localHostName, void* userPtr, Boolean rcnt,
                                       xui32 retryTout, xui32 retryNum, IpcConnWith with, BkIPvMode ipmode,
                                       const char* remoteHostName, xui16 port) {
  // Only values whose top byte is below 16 are accepted; the value is then reread unchanged as a
  // physical id.
  if ((addr.value >> 24) >= 0x10) {
    IpcAddrText t;
    ULOG(L_MIN, LIBIPCA, SRC, "mRequestDirectConn : not supported address[%s]", ipcUtilAddrID2Str(addr, &t));
    return nullptr;
  }
  IpcPhysicalID ph;
  ph.value = addr.value;
  bool own = ph.mHostID == mMyPhID.mHostID;
  // The own host always uses the configured port, ignoring the argument; elsewhere only port 0
  // means the configured one. Example: remote host with port 7000 uses 7000; own host with port
  // 7000 uses the configured port.
  if (own || port == 0) {
    if (ipcUtilConfig()->GetBlkID2Port(ph.mBlkID, &port, ph.mInstID) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mRequestDirectConn> xCO_GetBlkID2Port(0x%x, %d) Fail", ph.mBlkID,
           ph.mInstID);
      return nullptr;
    }
  }
  ULOG(L_DEB3, LIBIPCA, SRC, "<IpcEntity::mReqeustDirectConn> port(%d)", port);
  return mRequestConnection(ph, localHostName, userPtr, rcnt, port, retryTout, retryNum, with, ipmode, remoteHostName);
}

// Application entity: slot is the relay channel (inst byte). Relay entity: a relay peer on the own
// host goes to the application set at block x 256 + inst (block 3, inst 2 gives 770), one on
// another host to the relay set at its host id.
Boolean IpcEntity::mSet2RdmArray(IpcConn* conn) {
  if (conn == nullptr || mRdmConnArray == nullptr) return uFalse;
  IpcConnPtrArray* set = mRdmConnArray;
  xui32 slot = conn->mPhID.mInstID;
  if (mChoice == IpcEntityChoice_IPCRDM) {
    if (conn->mPhID.mHostID == mMyPhID.mHostID) {
      set = mAppConnArray;
      slot = conn->mPhID.mBlkID * 256u + conn->mPhID.mInstID;
    } else {
      slot = conn->mPhID.mHostID;
    }
  }
  if (set == nullptr || set->mISet(&conn, slot, nullptr, uFalse) == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mSet2RdmArray> conn=mRdmConnArray->mISet(%d) Fail. err(%s)", slot,
         errorData.string);
    return uFalse;
  }
  // mArrayID keeps the slot so mRequestDisConn can reset the same entry.
  conn->mArrayID = static_cast<xi32>(slot);
  ULOG(L_DEB0, LIBIPCA, SRC, "<IpcEntity::mSet2RdmArray> mRdmConnArray->mISet(%d) OK. conn(%s) (%d)/(%d)", slot,
       conn->mPrintInfo(), set->mHoldNum, set->mMaxEleNum);
  return uTrue;
}

Boolean IpcEntity::mSet2AppArray(IpcConn* conn) {
  return mChoice == IpcEntityChoice_IPCRDM ? mSet2AppArray4Rdm(conn) : mSet2AppArray4Etc(conn);
}

// Same key as local relay peers in mSet2RdmArray, so each block and instance has one slot.
Boolean IpcEntity::mSet2AppArray4Rdm(IpcConn* conn) {
  if (conn == nullptr || mAppConnArray == nullptr) return uFalse;
  xui32 slot = conn->mPhID.mBlkID * 256u + conn->mPhID.mInstID;
  if (mAppConnArray->mISet(&conn, slot, nullptr, uFalse) == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mSet2AppArray4Rdm> mAppConnArray->mISet(%d) Fail. (%0x02x_%d) err(%s)", slot,
         conn->mPhID.mBlkID, conn->mPhID.mInstID, errorData.string);
    return uFalse;
  }
  conn->mArrayID = static_cast<xi32>(slot);
  ULOG(L_DEB0, LIBIPCA, SRC, "<IpcEntity::mSet2AppArray4Rdm> mAppConnArray->mISet(%d) OK. (0x%02x_%d) (%d)/(%d)", slot,
       conn->mPhID.mBlkID, conn->mPhID.mInstID, mAppConnArray->mHoldNum, mAppConnArray->mMaxEleNum);
  return uTrue;
}

// Non-relay entities take the lowest free slot; the slot has no meaning beyond mArrayID.
Boolean IpcEntity::mSet2AppArray4Etc(IpcConn* conn) {
  if (conn == nullptr || mAppConnArray == nullptr) return uFalse;
  xui32 slot = 0;
  if (mAppConnArray->mSet(&conn, nullptr, &slot) == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mSet2AppArray4Etc> mAppConnArray->mSet() Fail err(%s)", errorData.string);
    return uFalse;
  }
  conn->mArrayID = static_cast<xi32>(slot);
  ULOG(L_DEB0, LIBIPCA, SRC, "<IpcEntity::mSet2AppArray4Etc> mAppConnArray->mSet(%d) OK. conn(%s) (%d)/(%d)", slot,
       conn->mPrintInfo(), mAppConnArray->mHoldNum, mAppConnArray->mMaxEleNum);
  return uTrue;
}

// The retry timer is cancelled first so it cannot fire on a record that is about to be freed.
Boolean IpcEntity::mRequestDisConn(IpcConn* conn) {
  if (conn == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mRequestDisConn> Invalid NULL input");
    return uFalse;
  }
  if (conn->mRetryTmID != 0) {
    bkTTmCancel(conn->mRetryTmID);
    conn->mRetryTmID = 0;
  }
  // A loop-back record is in neither set and has no TCP transport, so only the loop pointer is
  // cleared before release.
  if (conn->mPrimitive.mChoice == IpcConnChoice_Loop) {
    if (mLoopConn == conn) mLoopConn = nullptr;
    mGiveBack(conn);
    return uTrue;
  }
  if (conn->mPrimitive.mChoice != IpcConnChoice_TCP) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mRequestDisConn> Invalid conn choice(%d)",
         static_cast<int>(conn->mPrimitive.mChoice));
    return uFalse;
  }
  // The engine's back pointer is cleared before disconnecting so close callbacks no longer reach
  // this record, and uc.mTCP is nulled so mConnClean does not disconnect again.
  if (conn->uc.mTCP != nullptr) {
    bkCTCPConnSetUserPtr(conn->uc.mTCP, nullptr);
    bkCTCPRequestDisConn(mCTCPEntity, conn->uc.mTCP);
    conn->uc.mTCP = nullptr;
  } else {
    ULOG(L_INFO, LIBIPCA, SRC, "<IpcEntity::mRequestDisConn> conn was already make_closed ... conn=%s", conn->mPrintInfo());
  }
  if (conn->mArrayID < 0) return uTrue;
  xui32 with = conn->mPrimitive.mWith;
  IpcConnPtrArray* set = nullptr;
  // Set choice mirrors the placement in mSet2RdmArray and requestAndPlace; an unknown kind is
  // logged and resets no set but is still given back.
  if (with == IpcConnWith_IPCSM) {
    mSmConn = nullptr;
  } else if (with == IpcConnWith_IPCRDM) {
    set = mChoice == IpcEntityChoice_IPCRDM && conn->mPhID.mHostID == mMyPhID.mHostID ? mAppConnArray : mRdmConnArray;
  } else if (with == IpcConnWith_App) {
    set = mAppConnArray;
  } else {
    ULOG(L_CRIT, LIBIPCA, SRC, "<IpcEntity::mRequestDisConn> invalid with=%d", static_cast<int>(with));
  }
  // When the reset fails the record keeps its mConnArray slot, though its transport is already
  // released.
  if (set != nullptr && set->mReset(static_cast<xui32>(conn->mArrayID)) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mRequestDisConn> mAppConnArray->mReset(%d) Fail. err(%s)", conn->mArrayID,
         errorData.string);
    return uFalse;
  }
  mGiveBack(conn);
  return uTrue;
}

// Linear scan of used slots below both mMaxEleId and mMaxEleNum; the first record matching choice,
// host, block and instance wins, and the relay field is not compared.
IpcConn* IpcEntity::mFindDirectConn(IpcAddrID addr) {
  IpcPhysicalID want;
  want.value = addr.value;
  if (mAppConnArray != nullptr) {
    for (xui32 i = 0; i < mAppConnArray->mMaxEleId && i < mAppConnArray->mMaxEleNum; ++i) {
      if (mAppConnArray->mArray[i]->mIsUsed != uTrue) continue;
      IpcConn* c = mAppConnArray->mArray[i]->mObj;
      if (c != nullptr && c->mPhID.mChoice == want.mChoice && c->mPhID.mHostID == want.mHostID &&
          c->mPhID.mBlkID == want.mBlkID && c->mPhID.mInstID == want.mInstID)
        return c;
    }
  }
  IpcAddrText t;
  ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mFindDirectConn> conn find fail. mAppConnArray (%d)/(%d) addr[%s]",
       mAppConnArray != nullptr ? mAppConnArray->mHoldNum : 0, mAppConnArray != nullptr ? mAppConnArray->mMaxEleId : 0,
       ipcUtilAddrID2Str(addr, &t));
  return nullptr;
}

IpcConn* IpcEntity::mFindConn(xHostID sysID, xBlockID blkID, xui32 instID) {
  if (blkID == mBlkIdIPCSM) {
    if (mChoice == IpcEntityChoice_IPCSM) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mFindConn> Invalid conn find Name (IPCSM) for entity_IPCSM");
      return nullptr;
    }
    return mSmConn;
  }
  if (blkID == mBlkIdIPCRDM) {
    // Relay entity keys relay links by peer host, others by channel; the slot is bounds-checked
    // before the entry is read.
    const xui32 slot = mChoice == IpcEntityChoice_IPCRDM ? static_cast<xui32>(sysID) : instID;
    IpcConnPtrArray* set = mRdmConnArray;
    if (set == nullptr || set->mArray == nullptr || slot >= set->mMaxEleNum || set->mArray[slot]->mIsUsed != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mFindConn> mRdmConnArray->mFind(%d) Fail. err(%s). for entity_IPCRDM",
           static_cast<int>(slot), "not used");
      return nullptr;
    }
    return set->mArray[slot]->mObj;
  }
  // The own address maps to mLoopConn, which is null in entities without loop-back.
  if (sysID == mMyPhID.mHostID && blkID == mMyPhID.mBlkID && instID == mMyPhID.mInstID) return mLoopConn;
  IpcPhysicalID phid = ipcPhAddr(sysID, blkID, instID);
  // Room for every instance byte; only the first connection found is returned.
  IpcConn* found[256];
  xui16 num = 0;
  if (mFindAppConn(phid, found, &num, 256) != uTrue || num == 0) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mFindConn> mFindAppConn(%s) Fail", ipcUtilPhAddID2Str(phid, nullptr));
    return nullptr;
  }
  return found[0];
}

Boolean IpcEntity::mRequestDisConn(xHostID sysID, xBlockID blkID, xui32 instID) {
  // 254 (all) and 255 (not specified) can denote several connections, so a single disconnect is
  // refused.
  if (instID == IPC_ADDR_ALL || instID == IPC_ADDR_NOT_SPEC) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mRequestDisConn> not permitted instID(%d)", static_cast<int>(instID));
    return uFalse;
  }
  IpcConn* conn = mFindConn(sysID, blkID, instID);
  if (conn == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mRequestDisConn> mFindConn(%d,%d,%d) Fail", static_cast<int>(sysID),
         static_cast<int>(blkID), static_cast<int>(instID));
    return uFalse;
  }
  // The text is copied first because mPrintInfo's shared buffer is reused by the logs of the
  // disconnect below.
  char text[512];
  snprintf(text, sizeof(text), "%s", conn->mPrintInfo());
  if (mRequestDisConn(conn) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcEntity::mRequestDisConn> mRequestDisConn() Fail. conn(%s)", text);
    return uFalse;
  }
  return uTrue;
}
