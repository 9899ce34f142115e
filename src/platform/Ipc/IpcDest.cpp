// Destination checks of the IPC segment and the loop-back decision
// (IpcDest.h).
#include "IpcDest.h"

#include <cstring>

#include "GenErr.h"
#include "HaPriv.h"
#include "IpcConfig.h"
#include "IpcShm.h"
#include "IpcShmPrint.h"
#include "IpcUtil.h"

namespace {

// Module tag passed to every log line of this file so its MIN and INFO lines can be told apart
// from those of other IPC sources.
constexpr const char* SRC = "IpcDest";
constexpr const char* DASHES = "---------------------------------------------------------------";

// A null second argument asks the formatter for its own text buffer; the result is only used
// inside one log call, before the next conversion.
const char* phText(IpcPhysicalID ph) { return ipcUtilPhAddID2Str(ph, nullptr); }

// The state is read with ipcShmLoad because the segment is shared and read without a lock; only
// ACTIVE counts, so PARTIAL or SUSP records fail here.
bool isActive(const IpcBlkState* st) { return ipcShmLoad(st) == IpcBlkState_ACTIVE; }

// Instances a loop over a block may visit: its count, at most 256.
xui32 instBound(xi32 m) { return m < 0 ? 0 : (m > 256 ? 256 : static_cast<xui32>(m)); }

// At INFO: the whole host table, one record, before every remote check.
void dumpHostTable(IpcShm* shm) {
  // Nothing is formatted unless both the INFO level and the LIBIPCA process mask are on, so the
  // table walk costs nothing otherwise.
  if (!((g_logLev & L_INFO) && (g_procMask & LIBIPCA))) return;
  // The 64 KiB buffer is static and shared by all calls, so this must only run on one thread at a
  // time.
  static char text[65536];
  HaTextBuf t(text, sizeof(text));
  // Slots up to the scan end are probed one by one, and empty ones are skipped by the null test
  // below.
  const xui32 end = shm->mHostScanEnd();
  t.mAdd("\n%s\n morvell IPC System Information. hold(%d)\n%s", DASHES,
         static_cast<int>(shm->mShmHostInfoArray->mHoldNum), DASHES);
  for (xui32 i = 0; i < end; ++i) {
    IpcHostInfo* h = shm->mFindHost(i);
    if (h != nullptr) t.mAdd("\n%s", ipcUtilPrintShmHostInfo(h));
  }
  uLogGen(L_INFO, SRC, __LINE__, "%s", t.mStr());
}

// A channel index the records can be indexed by.
bool channelOk(xui32 ch, const char* fn, IpcPhysicalID ph) {
  // Every per-channel array is indexed by ch after this test, so a channel of IPC_SHM_MAX_RDM or
  // more is logged and refused before any access.
  if (ch < IPC_SHM_MAX_RDM) return true;
  ULOG(L_MIN, LIBIPCA, SRC, "<%s> invalid rdm channel(%u) for blk(%s)", fn, ch, phText(ph));
  return false;
}

// The local block test: the record, then its link to channel ch.
Boolean ipcUtilIsLDestOK(IpcEntity* entity, IpcPhysicalID phid, xui32 ch, IpcLBlkInfo* lbinfo) {
  if (entity == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsLDestOK> Invalid NULL Input");
    return uFalse;
  }
  IpcShm* shm = entity->mShm;
  if (shm == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsLDestOK> Invalid NULL entity->mShm");
    return uFalse;
  }
  // A record supplied by the caller replaces the lookup, but it must still be ACTIVE.
  IpcLBlkInfo* rec = lbinfo;
  if (rec != nullptr) {
    if (!isActive(&rec->mState)) {
      ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsLDestOK> blk(%s) state is Not ACTIVE/(%s)", phText(rec->mPhID),
           ipcUtilBlkState2Str(ipcShmLoad(&rec->mState)));
      return uFalse;
    }
  } else {
    if (shm->mShmLBlkInfoHash == nullptr) {
      ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsLDestOK> Invalid NULL shm->mShmLBlkInfoHash");
      return uFalse;
    }
    // A wildcard instance selects the first ACTIVE instance found from 0 upward. The other
    // instances are not looked at, so one live instance is enough.
    if (phid.mInstID == IPC_ADDR_ALL || phid.mInstID == IPC_ADDR_NOT_SPEC) {
      xi32 m = 0;
      if (ipcUtilConfig()->GetInstMaxOfBlk(phid, &m) != uTrue) {
        ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsLDestOK> xCO_GetInstMaxOfBlk(%d) Fail", phid.mBlkID);
        return uFalse;
      }
      // The loop stops as soon as rec is set. With a topology maximum of 3 and instances 0 and 2
      // ACTIVE, instance 0 is chosen.
      for (xui32 i = 0; i < instBound(m) && rec == nullptr; ++i) {
        IpcLBlkInfo* r = shm->mLookupLBlk(static_cast<xBlockID>(phid.mBlkID), static_cast<xInstID>(i));
        if (r != nullptr && isActive(&r->mState)) rec = r;
      }
      if (rec == nullptr) {
        ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsLDestOK> No inst for sys(%d) blk(%d) is Not Active", phid.mHostID,
             phid.mBlkID);
        return uFalse;
      }
    } else {
      rec = shm->mLookupLBlk(static_cast<xBlockID>(phid.mBlkID), static_cast<xInstID>(phid.mInstID));
      if (rec == nullptr) {
        ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsLDestOK> bhash->mLookup(%d,%d) Fail. err(%s). --> blk(%s) is not Registered",
             phid.mBlkID, phid.mInstID, errorData.string, phText(phid));
        return uFalse;
      }
      if (!isActive(&rec->mState)) {
        ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsLDestOK> blk(%s) state is Not ACTIVE/(%s)", phText(phid),
             ipcUtilBlkState2Str(ipcShmLoad(&rec->mState)));
        return uFalse;
      }
    }
  }
  // A destination in the relay block has no link to a relay channel of its own, so ACTIVE is
  // enough and the channel is not checked.
  if (phid.mBlkID == entity->mBlkIdIPCRDM) return uTrue;
  if (!channelOk(ch, "ipcUtilIsLDestOK", phid)) return uFalse;
  // The record's link to relay channel ch must be CONNECTED; any other state, such as connecting
  // or closed, refuses delivery through that channel.
  const int st = ipcShmLoad(&rec->mRdmChState[ch]);
  if (st == IpcConnState_CONNECTED) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsLDestOK>  blk(%s) rdmChState[%d](%s) is Not CONNECTED", phText(phid),
       static_cast<int>(ch), ipcUtilConnState2Str(st));
  return uFalse;
}

// The remote block test: the host and relay path, the record, its link.
Boolean ipcUtilIsGDestOK(IpcEntity* entity, IpcPhysicalID phid, xui32 ch, IpcGBlkInfo* gbinfo) {
  if (entity == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsGDestOK> Invalid NULL Input");
    return uFalse;
  }
  IpcShm* shm = entity->mShm;
  if (shm == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsGDestOK> Invalid NULL  entity->mShm");
    return uFalse;
  }
  // The host and relay path is tested first. That test also rejects an out-of-range ch, which the
  // final index into mRdmChState relies on.
  if (ipcUtilIsRemoteHostOK_By_Shm(shm, phid, ch) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsGDestOK> ipcUtilIsRemoteHostOK(%s,%d) Fail", phText(phid),
         static_cast<int>(ch));
    return uFalse;
  }
  IpcGBlkInfo* rec = gbinfo;
  if (rec != nullptr) {
    if (!isActive(&rec->mState)) {
      ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsGDestOK> blk(%s) state is Not ACTIVE/(%s)", phText(rec->mPhID),
           ipcUtilBlkState2Str(ipcShmLoad(&rec->mState)));
      return uFalse;
    }
  } else {
    if (shm->mShmGBlkInfoHash == nullptr) {
      ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsGDestOK> Invalid NULL  shm->mShmGBlkInfoHash");
      return uFalse;
    }
    // This is the same wildcard rule as the local test, except that global records are keyed by
    // the whole physical address. Each candidate therefore copies phid and replaces only the
    // instance.
    if (phid.mInstID == IPC_ADDR_ALL || phid.mInstID == IPC_ADDR_NOT_SPEC) {
      xi32 m = 0;
      if (ipcUtilConfig()->GetInstMaxOfBlk(phid, &m) != uTrue) {
        ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsGDestOK> xCO_GetInstMaxOfBlk(%d) Fail", phid.mBlkID);
        return uFalse;
      }
      for (xui32 i = 0; i < instBound(m) && rec == nullptr; ++i) {
        IpcPhysicalID one = phid;
        one.mInstID = i;
        IpcGBlkInfo* r = shm->mLookupGBlk(one);
        if (r != nullptr && isActive(&r->mState)) rec = r;
      }
      if (rec == nullptr) {
        ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsGDestOK> No inst for sys(%d) blk(%d) is Not Active", phid.mHostID,
             phid.mBlkID);
        return uFalse;
      }
    } else {
      rec = shm->mLookupGBlk(phid);
      if (rec == nullptr) {
        ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsGDestOK> bhash->mLookup(0x%x) Fail. err(%s) --> blk(%s) is not Registered",
             ipcShmGBlkKey(phid), errorData.string, phText(phid));
        return uFalse;
      }
      if (!isActive(&rec->mState)) {
        ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsGDestOK> blk(%s) state is Not ACTIVE/(%s)", phText(phid),
             ipcUtilBlkState2Str(ipcShmLoad(&rec->mState)));
        return uFalse;
      }
    }
  }
  // As in the local test, a relay-block destination needs only the ACTIVE record and has no
  // channel link to check.
  if (phid.mBlkID == entity->mBlkIdIPCRDM) return uTrue;
  const int st = ipcShmLoad(&rec->mRdmChState[ch]);  // ch checked by the host test
  if (st == IpcConnState_CONNECTED) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsGDestOK>  blk(%s) rdmChState[%d](%s) is Not CONNECTED", phText(phid),
       static_cast<int>(ch), ipcUtilConnState2Str(st));
  return uFalse;
}

// The choices of a cluster address that want active and standby servers.
bool wantsAct(xui32 choice) { return choice == IpcAddrChoice_VirClustAct || choice == IpcAddrChoice_VirClustAll; }
bool wantsSby(xui32 choice) { return choice == IpcAddrChoice_VirClustSBy || choice == IpcAddrChoice_VirClustAll; }

}  // namespace

// ---------------------------------------------------------------------------
// Loop-back.

Boolean ipcUtilIsNeedLoopBack(IpcEntity* entity, IpcMsg* msg) {
  if (entity == nullptr || msg == nullptr) return uFalse;
  IpcPhysicalID dest;
  // The raw value is copied into the physical view, so the host, block and instance fields below
  // are only meaningful once the choice is confirmed to be Physical.
  dest.value = msg->mHead.mDestID.value;
  const IpcPhysicalID my = entity->mMyPhID;
  if (dest.mChoice != IpcAddrChoice_Physical) return uFalse;
  // An address naming this host either by the local-host constant or by its own number counts as
  // this host.
  if (dest.mHostID != IPC_ADDR_HOST_LOCAL && dest.mHostID != my.mHostID) return uFalse;
  // Only the block and instance are compared, not the relay field, so a message sent to itself
  // through any channel is looped back.
  if (dest.mBlkID != my.mBlkID || dest.mInstID != my.mInstID) return uFalse;
  if ((g_logLev & L_INFO) && (g_procMask & LIBIPCA)) {
    IpcAddrText a, b, c;
    uLogGen(L_INFO, SRC, __LINE__, "<ipcUtilIsNeedLoopBack> Loop Back my(%s) dest(%s) ph_dest(%s)",
            ipcUtilPhAddID2Str(my, &a), ipcUtilAddrID2Str(msg->mHead.mDestID, &b), ipcUtilPhAddID2Str(dest, &c));
  }
  return uTrue;
}

Boolean ipcUtilIsForLoopBack(IpcEntity* entity, IpcConn* conn, IpcMsg* msg) {
  // Without a loop-back connection nothing can be looped back, whatever the address says.
  if (entity == nullptr || entity->mLoopConn == nullptr) return uFalse;
  // When a connection is given, only its identity decides; the message address is not examined.
  if (conn != nullptr) return conn == entity->mLoopConn ? uTrue : uFalse;
  return ipcUtilIsNeedLoopBack(entity, msg);
}

// ---------------------------------------------------------------------------
// This host.

Boolean ipcUtilIsToLocalHost(IpcEntity* entity, IpcPhysicalID addr) {
  IpcAddrID a;
  // The physical value is reinterpreted as a generic address to read its choice field, which then
  // selects how the host number is resolved.
  a.value = addr.value;
  return ipcUtilIsToLocalHost(entity, static_cast<IpcAddrChoice>(a.mChoice), addr.mHostID);
}

Boolean ipcUtilIsToLocalHost(IpcEntity* entity, IpcAddrChoice choice, xui32 id) {
  if (entity == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsToLocalHost> Invalid NULL Input");
    return uFalse;
  }
  const xui32 own = entity->mMyPhID.mHostID;
  IpcConfigBase* cfg = ipcUtilConfig();
  xHostID host = 0;
  switch (choice) {
    case IpcAddrChoice_Physical:
      // The physical case needs no topology lookup; the local-host constant or the own host number
      // is local.
      return id == IPC_ADDR_HOST_LOCAL || id == own ? uTrue : uFalse;
    case IpcAddrChoice_VirServer:
      if (cfg->VirServerID2HostID(static_cast<xVServerID>(id), &host) != uTrue) {
        ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsToLocalHost> VirServerID2HostID(%u) Fail", id);
        return uFalse;
      }
      return host == own ? uTrue : uFalse;
    case IpcAddrChoice_VirClustAct:
    case IpcAddrChoice_VirClustAll:
      // Cluster choices first resolve the active host. If VirClustAct does not match, the answer
      // is false without asking for the standby host.
      if (cfg->VirClustID2ActHostID(static_cast<xVClustID>(id), &host) != uTrue) {
        ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilisToLocalHost> VirClustID2ActHostID(%u) Fail", id);
        return uFalse;
      }
      if (host == own) return uTrue;
      if (choice == IpcAddrChoice_VirClustAct) return uFalse;
      // cluster all asks the standby host next
      [[fallthrough]];
    case IpcAddrChoice_VirClustSBy:
      if (cfg->VirClustID2SByHostID(static_cast<xVClustID>(id), &host) != uTrue) {
        ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilisToLocalHost> VirClustID2SByHostID(%u) Fail", id);
        return uFalse;
      }
      return host == own ? uTrue : uFalse;
    default:
      ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsToLocalHost> Invalid addr choice (%s)", ipcUtilAddrChoice2Str(choice));
      return uFalse;
  }
}

// ---------------------------------------------------------------------------
// Remote host.

Boolean ipcUtilIsRemoteHostOK(IpcEntity* entity, IpcPhysicalID phid, xui32 ch) {
  if (entity == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsRemoteHostOK> invalid NULL Input");
    return uFalse;
  }
  return ipcUtilIsRemoteHostOK_By_Shm(entity->mShm, phid, ch);
}

Boolean ipcUtilIsRemoteHostOK_By_Shm(IpcShm* shm, IpcPhysicalID phid, xui32 ch) {
  // A segment that exists but is not marked valid is treated like a missing one.
  if (shm == nullptr || shm->mIsValid != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsRemoteHostOK_By_Shm> Invalid NULL Input");
    return uFalse;
  }
  // The table dump runs before every remote check, but only produces output at INFO level.
  dumpHostTable(shm);
  IpcHostInfo* host = shm->mFindHost(phid.mHostID);
  if (host == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsRemoteHostOK> mShm->mShmHostInfoArray->mFind(%d) Fail. err(%s)",
         phid.mHostID, errorData.string);
    return uFalse;
  }
  const int hst = ipcShmLoad(&host->mState);
  // INCOMP is accepted alongside AVAIL, so a host in that state still receives messages; every
  // other host state refuses them.
  if (hst != IpcHostState_AVAIL && hst != IpcHostState_INCOMP) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsRemoteHostOK> sys(%d,%.16s) state is Not available st(%s)", phid.mHostID,
         host->mHostName, ipcUtilHostState2Str(hst));
    return uFalse;
  }
  if (!channelOk(ch, "ipcUtilIsRemoteHostOK", phid)) return uFalse;
  IpcRdmInfo* rdm = shm->mFindRdm(ch);
  if (rdm == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsRemoteHostOK> rarray->mFind(%d) Fail. err(%s) --> IPCRDM_%d is not Registered",
         static_cast<int>(ch), errorData.string, static_cast<int>(ch));
    return uFalse;
  }
  // A relay process checks its own paths before its relay record is ACTIVE, so only non-relay
  // entities require this host's relay to be ACTIVE.
  const bool isRelay = shm->mEntity != nullptr && shm->mEntity->mChoice == IpcEntityChoice_IPCRDM;
  if (!isRelay && !isActive(&rdm->mState)) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsRemoteHostOK> rdm(sys(%d),inst%d)) state(%s) is Not ACTIVE", rdm->mHostID,
         rdm->mChID, ipcUtilBlkState2Str(ipcShmLoad(&rdm->mState)));
    return uFalse;
  }
  // Relay channel ch keeps, for each peer host, the state of its peer relay block and of its link
  // to it. Both must be good for that destination host.
  const int bst = ipcShmLoad(&rdm->mPeerHostRdmBlkState[phid.mHostID]);
  const int cst = ipcShmLoad(&rdm->mPeerHostRdmConnState[phid.mHostID]);
  if (bst == IpcBlkState_ACTIVE && cst == IpcConnState_CONNECTED) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsRemoteHostOK> remote RDM(sys(%d)ch(%d)) is not connected. bst(%s) cst(%s)",
       phid.mHostID, static_cast<int>(ch), ipcUtilBlkState2Str(bst), ipcUtilConnState2Str(cst));
  return uFalse;
}

// ---------------------------------------------------------------------------
// Physical destinations.

Boolean ipcUtilIsDestOK(IpcEntity* entity, IpcPhysicalID phid, xui32 ridx, IpcLBlkInfo* lbinfo, IpcGBlkInfo* gbinfo,
                        Boolean* isLocal) {
  if (entity == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsDestOK> Invalid NULL Input");
    return uFalse;
  }
  // Clearing the relay field keeps the channel out of the address used for the local-host test and
  // the global-record key. The channel travels separately as ridx, and phid is a copy, so the
  // caller's value is unchanged.
  phid.mRdmID = IPC_ADDR_RDM_NOT_SPEC;
  // The address is local when it names the local host, when the caller passed only a local record,
  // or when its host resolves to this host. Otherwise the global test runs.
  const bool local = phid.mHostID == IPC_ADDR_HOST_LOCAL || (lbinfo != nullptr && gbinfo == nullptr) ||
                     ipcUtilIsToLocalHost(entity, phid) == uTrue;
  if (isLocal != nullptr) *isLocal = local ? uTrue : uFalse;
  return local ? ipcUtilIsLDestOK(entity, phid, ridx, lbinfo) : ipcUtilIsGDestOK(entity, phid, ridx, gbinfo);
}

Boolean ipcUtilIsDestOK(IpcEntity* entity, IpcPhysicalID phid) {
  if (entity == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsDestOK> Invalid NULL Input");
    return uFalse;
  }
  // A specific relay field means the destination is tested through that channel only.
  if (phid.mRdmID != IPC_ADDR_RDM_NOT_SPEC) return ipcUtilIsDestOK(entity, phid, phid.mRdmID, nullptr, nullptr, nullptr);
  xui32 channels = entity->mRdmConnMaxNum;
  // The channel count comes from the entity but is capped at the array size. For example, a count
  // of 20 tries only channels 0 to IPC_SHM_MAX_RDM-1.
  if (channels > IPC_SHM_MAX_RDM) channels = IPC_SHM_MAX_RDM;
  // The first channel that passes ends the search; failures on earlier channels still log their
  // MIN line.
  for (xui32 ch = 0; ch < channels; ++ch)
    if (ipcUtilIsDestOK(entity, phid, ch, nullptr, nullptr, nullptr) == uTrue) return uTrue;
  ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsDestOK> for any of rdm ch, the dest[%s] is Not OK", phText(phid));
  return uFalse;
}

Boolean ipcUtilIsLDestOK(IpcEntity* entity, IpcPhysicalID phid) {
  // Only physical addresses are accepted, because the next line overwrites the host field.
  if (entity == nullptr || phid.mChoice != IpcAddrChoice_Physical) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcUtilIsLDestOK : dest[%s] Fail", phText(phid));
    return uFalse;
  }
  // Forcing the own host number makes the six-argument check take the local branch through
  // ipcUtilIsToLocalHost.
  phid.mHostID = entity->mMyPhID.mHostID;
  return ipcUtilIsDestOK(entity, phid);
}

Boolean ipcUtilIsDestOK(IpcEntity* entity, IpcAddrID addr) {
  // The same raw value is reinterpreted as the view that matches its choice; all three cluster
  // choices share one view.
  switch (addr.mChoice) {
    case IpcAddrChoice_Physical: {
      IpcPhysicalID ph;
      ph.value = addr.value;
      return ipcUtilIsDestOK(entity, ph);
    }
    case IpcAddrChoice_VirServer: {
      IpcVirServerID vs;
      vs.value = addr.value;
      return ipcUtilIsDestOK(entity, vs);
    }
    case IpcAddrChoice_VirClustAct:
    case IpcAddrChoice_VirClustSBy:
    case IpcAddrChoice_VirClustAll: {
      IpcVirClustID vc;
      vc.value = addr.value;
      return ipcUtilIsDestOK(entity, vc);
    }
    default:
      ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsDestOK> Invalid IpcAddrChoice type");
      return uFalse;
  }
}

// ---------------------------------------------------------------------------
// Virtual destinations.

Boolean ipcUtilIsDestOK(IpcEntity* entity, IpcVirServerID vs) {
  IpcAddrText text;
  ULOG(L_DEB3, LIBIPCA, SRC, "<ipcUtilIsDestOK> dest[%s]", ipcUtilVirServerID2Str(vs, &text));
  IpcConfigBase* cfg = ipcUtilConfig();
  // For the server wildcards, ALL needs every configured server to pass, so an empty list yields
  // uTrue. NOT_SPEC needs any server to pass, so an empty list yields uFalse.
  if (vs.mVirServerID == IPC_ADDR_ALL || vs.mVirServerID == IPC_ADDR_NOT_SPEC) {
    const bool all = vs.mVirServerID == IPC_ADDR_ALL;
    xVServerID servers[IPC_CFG_MAX_VSERVER];
    xui32 n = 0;
    if (cfg->GetAllVServerList(servers, &n) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsDestOK> GetAllVServerList fail. dest[%s]", ipcUtilVirServerID2Str(vs, &text));
      return uFalse;
    }
    if (n > IPC_CFG_MAX_VSERVER) n = IPC_CFG_MAX_VSERVER;
    for (xui32 i = 0; i < n; ++i) {
      IpcVirServerID one = vs;
      one.mVirServerID = servers[i];
      // Each candidate keeps the caller's block, instance and relay fields and recurses with a
      // concrete server, so it reaches the per-block path below.
      const Boolean ok = ipcUtilIsDestOK(entity, one);
      if (all && ok != uTrue) {
        ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsDestOK> dest[%s] is not OK", ipcUtilVirServerID2Str(one, &text));
        return uFalse;
      }
      if (!all && ok == uTrue) return uTrue;
    }
    if (all) return uTrue;
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsDestOK> dest[%s] is not OK", ipcUtilVirServerID2Str(vs, &text));
    return uFalse;
  }
  xBlockID blocks[IPC_CFG_MAX_BLOCK];
  xui32 nb = 0;
  // The server's block list serves two purposes: it expands a block wildcard, and it confirms that
  // the named block runs on that server.
  if (cfg->GetBlockList4VServerID(static_cast<xVServerID>(vs.mVirServerID), blocks, &nb) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsDestOK> GetBlockList2VServerID fail. dest[%s]",
         ipcUtilVirServerID2Str(vs, &text));
    return uFalse;
  }
  if (nb > IPC_CFG_MAX_BLOCK) nb = IPC_CFG_MAX_BLOCK;
  // With a wildcard block, every block of the server must pass, and an empty block list yields
  // uTrue.
  if (vs.mBlkID == IPC_ADDR_ALL) {
    for (xui32 i = 0; i < nb; ++i) {
      IpcVirServerID one = vs;
      one.mBlkID = blocks[i];
      if (ipcUtilIsDestOK(entity, one) != uTrue) {
        ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsDestOK> dest[%s] is not OK", ipcUtilVirServerID2Str(one, &text));
        return uFalse;
      }
    }
    return uTrue;
  }
  xHostID host = 0;
  if (cfg->VirServerID2HostID(static_cast<xVServerID>(vs.mVirServerID), &host) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsDestOK> VirServerID2HostID fail. dest[%s]", ipcUtilVirServerID2Str(vs, &text));
    return uFalse;
  }
  bool runs = false;
  // A block the server does not run is refused without a log line. Otherwise the address is
  // rebuilt as a physical one on the server's host.
  for (xui32 i = 0; i < nb && !runs; ++i) runs = blocks[i] == vs.mBlkID;
  if (!runs) return uFalse;
  IpcPhysicalID ph;
  ph.value = 0;
  ph.mHostID = host;
  ph.mBlkID = vs.mBlkID;
  ph.mInstID = vs.mInstID;
  ph.mRdmID = vs.mRdmID;
  ph.mChoice = IpcAddrChoice_Physical;
  return ipcUtilIsDestOK(entity, ph);
}

Boolean ipcUtilIsDestOK(IpcEntity* entity, IpcVirClustID vc) {
  IpcAddrText text;
  IpcConfigBase* cfg = ipcUtilConfig();
  const bool act = wantsAct(vc.mChoice);
  const bool sby = wantsSby(vc.mChoice);
  // The lambda builds a server address that carries the cluster address's block, instance and
  // relay fields, so each server is tested for the same target.
  auto serverAddr = [&](xVServerID s) {
    IpcVirServerID one;
    one.value = 0;
    one.mVirServerID = s;
    one.mBlkID = vc.mBlkID;
    one.mInstID = vc.mInstID;
    one.mRdmID = vc.mRdmID;
    one.mChoice = IpcAddrChoice_VirServer;
    return one;
  };
  xVServerID servers[IPC_CFG_MAX_VSERVER];
  xui32 n = 0;
  if (vc.mVirClustID == IPC_ADDR_ALL || vc.mVirClustID == IPC_ADDR_NOT_SPEC) {
    const bool all = vc.mVirClustID == IPC_ADDR_ALL;
    if (cfg->GetAllVServerList(servers, &n) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsDestOK> GetAllVServerList fail. dest[%s]", ipcUtilVirClustID2Str(vc, &text));
      return uFalse;
    }
    if (n > IPC_CFG_MAX_VSERVER) n = IPC_CFG_MAX_VSERVER;
    for (xui32 i = 0; i < n; ++i) {
      const IpcVirServerID one = serverAddr(servers[i]);
      // Role 0 is the active role and role 1 the standby role. A server that is configured as
      // both, and wanted in both, is tested twice; with VirClustAct only role 0 can be wanted.
      for (int role = 0; role < 2; ++role) {
        const bool wanted = role == 0 ? act && cfg->IsActVirServer(servers[i]) == uTrue
                                      : sby && cfg->IsSByVirServer(servers[i]) == uTrue;
        if (!wanted) continue;
        const Boolean ok = ipcUtilIsDestOK(entity, one);
        // NOT_SPEC returns on the first passing server, and ALL returns on the first failing one.
        // After the loop, ALL with nothing failed (including nothing wanted) is uTrue and NOT_SPEC
        // is uFalse.
        if (!all && ok == uTrue) return uTrue;
        if (all && ok != uTrue) {
          ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsDestOK> dest[%s] is not OK", ipcUtilVirServerID2Str(one, &text));
          return uFalse;
        }
      }
    }
    if (all) return uTrue;
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsDestOK> dest[%s] is not OK", ipcUtilVirClustID2Str(vc, &text));
    return uFalse;
  }
  // A named cluster is resolved with the choice, so the returned list holds the servers of the
  // roles the choice names.
  if (cfg->VirClustID2VirServerID(static_cast<IpcAddrChoice>(vc.mChoice), static_cast<xVClustID>(vc.mVirClustID),
                                  servers, &n) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsDestOK> VirClustID2VirServerID fail. dest[%s]",
         ipcUtilVirClustID2Str(vc, &text));
    return uFalse;
  }
  // At most two servers, for the active and standby roles, are examined; every one must pass, and
  // an empty list yields uTrue.
  if (n > 2) n = 2;
  for (xui32 i = 0; i < n; ++i) {
    const IpcVirServerID one = serverAddr(servers[i]);
    if (ipcUtilIsDestOK(entity, one) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilIsDestOK> dest[%s] is not OK", ipcUtilVirServerID2Str(one, &text));
      return uFalse;
    }
  }
  return uTrue;
}

// ---------------------------------------------------------------------------
// Small state operations.

int ipcUtilGetMaxRdmNum4HostFromCfg() {
  xi32 n = 0;
  // The instance maximum of the relay block in the topology is taken as the number of relay
  // channels per host.
  if (ipcUtilConfig()->GetInstMaxOfBlk("IPCRDM", &n) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilGetMaxRdmNum4HostFromCfg> : get max instace num for IPCRDM. fail");
    return 0;
  }
  return n;
}

IpcConnState ipcUtilBkCTCPSt2IpcSt(BkCTCPState st) {
  const int v = static_cast<int>(st);
  // Engine states from INIT to FDMAX keep their numbers, which relies on both enumerations sharing
  // those values. Anything else falls back to INIT.
  if (v >= bkCTCPStateINIT && v <= bkCTCPStateFDMAX) return static_cast<IpcConnState>(v);
  ULOG(L_MIN, LIBIPCA, SRC, "<ipcUtilSkTCPSt2IpcSt> Invalid SkTCPState(%d)", v);
  return IpcConnState_INIT;
}

Boolean ipcUtilIsVirtualAddr(IpcAddrID addr) { return addr.mChoice != IpcAddrChoice_Physical ? uTrue : uFalse; }

Boolean ipcUtilIsHostRunning(IpcHostInfo* host, IpcEntityChoice choice) {
  if (host == nullptr) return uFalse;
  const int st = ipcShmLoad(&host->mState);
  if (st == IpcHostState_AVAIL || st == IpcHostState_INCOMP) return uTrue;
  // A host still in INIT counts as running for every kind of entity except the application kind.
  return st == IpcHostState_INIT && choice != IpcEntityChoice_App ? uTrue : uFalse;
}

Boolean ipcUtilIsBlkRunningSt(IpcBlkState st) {
  return st == IpcBlkState_PARTIAL || st == IpcBlkState_ACTIVE || st == IpcBlkState_SUSP ? uTrue : uFalse;
}

void ipcUtilResetShmStatistics(IpcEntity* entity) {
  if (entity == nullptr || entity->mShm == nullptr) return;
  IpcShm* shm = entity->mShm;
  // Host records are zeroed in both their current counters and their summed counters; empty slots
  // are skipped.
  for (xui32 i = 0, end = shm->mHostScanEnd(); i < end; ++i) {
    IpcHostInfo* h = shm->mFindHost(i);
    if (h == nullptr) continue;
    h->mTxByte = h->mTxPkt = h->mRxByte = h->mRxPkt = 0;
    h->mSumTxByte = h->mSumTxPkt = h->mSumRxByte = h->mSumRxPkt = 0;
  }
  for (xui32 i = 0, end = shm->mRdmScanEnd(); i < end; ++i) {
    IpcRdmInfo* r = shm->mFindRdm(i);
    if (r != nullptr) memset(r->mStat, 0, sizeof(r->mStat));
  }
  IpcLBlkInfoShmHash* lh = shm->mShmLBlkInfoHash;
  // The raw hash slots are walked only when the hash layout passes its check.
  if (lh == nullptr || lh->mLayoutOk() != uTrue) return;
  for (xui32 i = 0; i < lh->mMaxEleNum; ++i) {
    void* key = nullptr;
    xui32 len = 0;
    IpcLBlkInfo* rec = lh->mGetGenBasePtrByIdx(i);
    // A slot is reset only when it has a record and a key of the local-key length.
    if (rec == nullptr || lh->mGetKeyByIdx(i, &key, &len) != uTrue || len != IPC_LBLK_KEY_LEN) continue;
    const IpcLBlkInfoKey* k = static_cast<const IpcLBlkInfoKey*>(key);
    // The key must name the same block and instance as the record itself, so free or stale slots
    // are left untouched.
    if (k->mBlkID == rec->mPhID.mBlkID && k->mInstID == rec->mPhID.mInstID) memset(&rec->mStat, 0, sizeof(rec->mStat));
  }
}
