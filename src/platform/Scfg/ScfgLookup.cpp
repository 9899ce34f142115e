// Host, block and subsystem lookups of the configuration store.
#include <cstdio>
#include <cstring>

#include "ScfgPriv.h"

namespace {
// Output of scfgBlkInfo2Str, shared by every call and overwritten each time.
char gBlkInfoStr[1024];

// Converts a stored block record to the public form. mMaxInst keeps only its low 8 bits, so 260
// becomes 4. The priority is kept both as its number and as text, with hex text for values outside
// the priority table.
void fillBlkInfo(const BlkInfo& rec, ScfgBlkInfo* bInfo) {
  ScfgNumText unk;
  bInfo->mID = rec.mID;
  bInfo->mIsZuber = rec.mIsZuber;
  bInfo->mMaxInst = static_cast<xuc8>(rec.mMaxInst & 0xFF);
  bInfo->mPrio = rec.mPrio;
  scfgCopyField(bInfo->mPrioStr, scfgPrioText(rec.mPrio, &unk), SCFG_NAME_LEN);
  scfgCopyField(bInfo->mName, rec.mName, SCFG_NAME_LEN);
}

bool blkListHas(const BlkIDList& list, xBlockID blkID) {
  // The scan length is the stored count passed through scfgClampCnt against SCFG_MAX_BLK_ID_LIST;
  // the search is linear and stops at the first hit.
  xui32 cnt = scfgClampCnt(list.mCnt, SCFG_MAX_BLK_ID_LIST);
  for (xui32 i = 0; i < cnt; ++i)
    if (list.mList[i] == blkID) return true;
  return false;
}

// Copies a stored id list with its count bounded by the list's capacity.
template <typename L>
void copyList(L* dst, const L& src, xui32 cap) {
  *dst = src;
  // The whole struct is copied first and only the count is then replaced, so entries past the new
  // count are copied but not counted.
  dst->mCnt = scfgClampCnt(src.mCnt, cap);
}
}  // namespace

char* scfgBlkInfo2Str(ScfgBlkInfo* bInfo) {
  gBlkInfoStr[0] = '\0';
  // A null bInfo gives an empty string; every result shares one buffer.
  if (bInfo == nullptr) return gBlkInfoStr;
  ScfgNumText unk;
  snprintf(gBlkInfoStr, sizeof(gBlkInfoStr), "block(%.*s:%u) prio(%s) maxInst(%u) zuber(%s)",
           static_cast<int>(scfgFieldLen(bInfo->mName, SCFG_NAME_LEN)), bInfo->mName,
           static_cast<unsigned>(bInfo->mID), scfgPrioText(bInfo->mPrio, &unk), static_cast<unsigned>(bInfo->mMaxInst),
           bInfo->mIsZuber == uTrue ? "uTrue" : "uFalse");
  return gBlkInfoStr;
}

// ---------------------------------------------------------------------------
// Store-wide lists.

ScfgRtn scfgGetHostIDList(HostIDList* hIDList) {
  // Scans host ids from 1 up to, but not including, the store's max element id after scfgClampCnt
  // against CFGSHM_HOST_NUM; id 0 is never read. Missing ids are skipped with a warning, so the
  // list holds existing hosts in ascending order: with a limit of 5 and host 3 missing, the list
  // is 1, 2, 4.
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(hIDList);
  xui32 limit = 0;
  if (gShmMng.mGetMaxEleID(CFGSHM_HOST_INFO, &limit) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get the number of host info", __func__);
    return scfgRtnFail;
  }
  limit = scfgClampCnt(limit, CFGSHM_HOST_NUM);
  HostIDList out;
  // Built in a zeroed local so the count starts at 0, unused slots are 0, and the caller's list is
  // written only once, on success.
  memset(&out, 0, sizeof(out));
  HostInfo rec;
  for (xui32 id = 1; id < limit; ++id) {
    if (gShmMng.mGetHostInfo(static_cast<xHostID>(id), &rec) != uTrue) {
      SCFG_LOG(L_WARN, "[WARN][%s]fail to get host info hid(%d) ", __func__, static_cast<int>(id));
      continue;
    }
    out.mList[out.mCnt++] = rec.mID;
    SCFG_LOG(L_DEB2, "[DUMP][%s]host[%u] id(%u)", __func__, out.mCnt, static_cast<unsigned>(rec.mID));
  }
  *hIDList = out;
  SCFG_LOG(L_DEB2, "[DUMP][%s]host count(%u)", __func__, out.mCnt);
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetBlkIDList(BlkIDList* bidList) {
  // Same scan as scfgGetHostIDList over the block records, bounded by CFGSHM_BLK_NUM and starting
  // at id 1.
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(bidList);
  xui32 limit = 0;
  if (gShmMng.mGetMaxEleID(CFGSHM_BLK_INFO, &limit) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get the number of blk info", __func__);
    return scfgRtnFail;
  }
  limit = scfgClampCnt(limit, CFGSHM_BLK_NUM);
  BlkIDList out;
  memset(&out, 0, sizeof(out));
  BlkInfo rec;
  for (xui32 id = 1; id < limit; ++id) {
    if (gShmMng.mGetBlkInfo(static_cast<xBlockID>(id), &rec) != uTrue) {
      SCFG_LOG(L_WARN, "[WARN][%s]fail to get blk info (%d) ", __func__, static_cast<int>(id));
      continue;
    }
    out.mList[out.mCnt++] = rec.mID;
    SCFG_LOG(L_DEB2, "[DUMP][%s]block[%u] id(%u)", __func__, out.mCnt, static_cast<unsigned>(rec.mID));
  }
  *bidList = out;
  SCFG_LOG(L_DEB2, "[DUMP][%s]block count(%u)", __func__, out.mCnt);
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetBlkInstIDList(IpcIDList* idList) {
  // Unlike the host and block scans, instance status records are read by their numeric index from
  // 0, and each entry stores the record's IpcID rather than the index.
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(idList);
  xui32 limit = 0;
  if (gShmMng.mGetMaxEleID(CFGSHM_BLK_STS, &limit) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get the number of blk sts", __func__);
    return scfgRtnFail;
  }
  limit = scfgClampCnt(limit, CFGSHM_BLKSTS_NUM);
  IpcIDList out;
  memset(&out, 0, sizeof(out));
  BlkSts rec;
  for (xui32 idx = 0; idx < limit; ++idx) {
    if (gShmMng.mGetBlkSts(idx, &rec) != uTrue) {
      SCFG_LOG(L_WARN, "[WARN][%s]fail to get blk info (%d) ", __func__, static_cast<int>(idx));
      continue;
    }
    out.mList[out.mCnt++] = rec.mIpcID;
    SCFG_LOG(L_DEB2, "[DUMP][%s]instance[%u] %s", __func__, out.mCnt, ipcID2Str(rec.mIpcID));
  }
  *idList = out;
  SCFG_LOG(L_DEB2, "[DUMP][%s]instance count(%u)", __func__, out.mCnt);
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetSubsysIDList(SubsysIDList* idList) {
  // Same scan over subsystem records from id 1; failure to read the element count returns
  // scfgRtnFail without a log line.
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(idList);
  xui32 limit = 0;
  if (gShmMng.mGetMaxEleID(CFGSHM_SUB_INFO, &limit) != uTrue) return scfgRtnFail;
  limit = scfgClampCnt(limit, CFGSHM_SUBSYS_NUM);
  SubsysIDList out;
  memset(&out, 0, sizeof(out));
  SubsysInfo rec;
  for (xui32 id = 1; id < limit; ++id) {
    if (gShmMng.mGetSubsysInfo(static_cast<xSubID>(id), &rec) != uTrue) continue;
    // Returning here leaves the caller's list untouched, because out is copied to idList only
    // after the loop.
    if (out.mCnt >= SCFG_MAX_SUBSYS_ID_LIST) {
      // The answer holds 32 ids; more subsystems than that cannot be listed.
      SCFG_LOG(L_CRIT, "[ERR][%s]more than %u subsystems, list is full", __func__,
               static_cast<unsigned>(SCFG_MAX_SUBSYS_ID_LIST));
      return scfgRtnBadVal;
    }
    out.mList[out.mCnt++] = rec.mID;
    SCFG_LOG(L_DEB2, "[DUMP][%s]subsystem[%u] id(%u)", __func__, out.mCnt, static_cast<unsigned>(rec.mID));
  }
  *idList = out;
  SCFG_LOG(L_DEB2, "[DUMP][%s]subsystem count(%u)", __func__, out.mCnt);
  SCFG_END();
  return scfgRtnSucc;
}

// ---------------------------------------------------------------------------
// Hosts.

ScfgRtn scfgGetMyHostID(xHostID* hid) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(hid);
  xHostID id = 0;
  // *hid is written only when the store reports the local host id.
  if (gShmMng.mGetMyHostID(&id) != uTrue) return scfgRtnFail;
  *hid = id;
  SCFG_LOG(L_DEB2, "[DUMP][%s] hostID(%u)", __func__, static_cast<unsigned>(id));
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetHostID(const char* hostname, xHostID* hid) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_STR_CHECK(hostname);
  SCFG_PTR_CHECK(hid);
  HostInfo rec;
  // Name lookups report an unknown host as scfgRtnNotExist at critical log level.
  if (gShmMng.mGetHostInfo(hostname, &rec) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s] host(%s) not exist", __func__, hostname);
    return scfgRtnNotExist;
  }
  *hid = rec.mID;
  SCFG_LOG(L_DEB2, "[DUMP][%s] host(%s) to ID(%u)", __func__, hostname, static_cast<unsigned>(rec.mID));
  SCFG_END();
  return scfgRtnSucc;
}

namespace {
// sized selects whether size is checked; the unsized overload passes 0 and skips the check, so its
// buffer must take SCFG_NAME_LEN bytes.
ScfgRtn hostName(const char* fn, xHostID hostid, char* name, size_t size, bool sized) {
  HostInfo rec;
  if (gShmMng.mGetHostInfo(hostid, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] hostID(%u) not exist", fn, static_cast<unsigned>(hostid));
    return scfgRtnNotExist;
  }
  // The length is counted over at most SCFG_NAME_LEN - 1 characters: with size 8, names up to 7
  // characters fit, while an 8-character name needs 9 bytes and gives scfgRtnBadVal.
  size_t len = scfgFieldLen(rec.mName, SCFG_NAME_LEN - 1);
  if (sized && len + 1 > size) {
    SCFG_LOG(L_CRIT, "[ERR][%s]buf size(%d) is less then hInfo.mName (%d)", fn, static_cast<int>(size),
             static_cast<int>(len));
    return scfgRtnBadVal;
  }
  scfgCopyField(name, rec.mName, SCFG_NAME_LEN);
  SCFG_LOG(L_DEB3, "<<<<< [END %s]", fn);
  return scfgRtnSucc;
}
}  // namespace

ScfgRtn scfgGetHostName(xHostID hostid, char* name) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(name);
  return hostName(__func__, hostid, name, 0, false);
}

ScfgRtn scfgGetHostName(xHostID hostid, char* name, size_t size) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(name);
  return hostName(__func__, hostid, name, size, true);
}

ScfgRtn scfgGetHostInfo(xHostID hid, ScfgHostInfo* hInfo) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(hInfo);
  HostInfo rec;
  if (gShmMng.mGetHostInfo(hid, &rec) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get host sts (%d)", __func__, static_cast<int>(hid));
    return scfgRtnNotExist;
  }
  hInfo->mID = rec.mID;
  scfgCopyField(hInfo->mName, rec.mName, SCFG_NAME_LEN);
  // Each id list is copied with its count bounded by that list's capacity.
  copyList(&hInfo->mSubIDList, rec.mSubsysIDList, SCFG_MAX_SUBSYS_ID_LIST);
  copyList(&hInfo->mBlkIDList, rec.mBlkIDList, SCFG_MAX_BLK_ID_LIST);
  copyList(&hInfo->mIpcIDList, rec.mIpcIDList, SCFG_MAX_IPC_ID_LIST);
  // The link-set list comes from a separate store call; if it fails, the other fields of hInfo
  // have already been written when scfgRtnNotExist is returned.
  if (gShmMng.mGetHostLinkSetIDList(hid, &hInfo->mLinkSetIDList) != uTrue) return scfgRtnNotExist;
  SCFG_LOG(L_DEB2, "[DUMP][%s] Host(%s:%u) BlkNum(%u) IpcNum(%u) LinkSetNum(%u)", __func__, hInfo->mName,
           static_cast<unsigned>(hInfo->mID), hInfo->mBlkIDList.mCnt, hInfo->mIpcIDList.mCnt,
           hInfo->mLinkSetIDList.mCnt);
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetHostInfo(const char* name, ScfgHostInfo* hInfo) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_STR_CHECK(name);
  SCFG_PTR_CHECK(hInfo);
  HostInfo rec;
  if (gShmMng.mGetHostInfo(name, &rec) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get host sts (%s)", __func__, name);
    return scfgRtnNotExist;
  }
  // The name only resolves the id; the numeric overload then reads the host record again.
  return scfgGetHostInfo(rec.mID, hInfo);
}

ScfgRtn scfgGetMyHostInfo(ScfgHostInfo* hInfo) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(hInfo);
  xHostID hid = 0;
  // Uses the local host's id; failure to get it is scfgRtnFail, not scfgRtnNotExist.
  if (gShmMng.mGetMyHostID(&hid) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get current host id", __func__);
    return scfgRtnFail;
  }
  return scfgGetHostInfo(hid, hInfo);
}

ScfgRtn scfgGetHostBlkIDList(xHostID hostid, BlkIDList* idList) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(idList);
  HostInfo rec;
  if (gShmMng.mGetHostInfo(hostid, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] hostID(%u) not exist", __func__, static_cast<unsigned>(hostid));
    return scfgRtnNotExist;
  }
  // The output is the block list from the host record, with its count bounded by
  // SCFG_MAX_BLK_ID_LIST.
  copyList(idList, rec.mBlkIDList, SCFG_MAX_BLK_ID_LIST);
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetHostBlkIpcIDList(xHostID hostid, IpcIDList* idList) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(idList);
  HostInfo rec;
  if (gShmMng.mGetHostInfo(hostid, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] hostID(%u) not exist", __func__, static_cast<unsigned>(hostid));
    return scfgRtnNotExist;
  }
  // The output is the instance list from the host record, with its count bounded by
  // SCFG_MAX_IPC_ID_LIST.
  copyList(idList, rec.mIpcIDList, SCFG_MAX_IPC_ID_LIST);
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetHostSubsysIDList(xHostID hID, SubsysIDList* idList) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(idList);
  HostInfo rec;
  if (gShmMng.mGetHostInfo(hID, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] hostID(%u) not exist", __func__, static_cast<unsigned>(hID));
    return scfgRtnNotExist;
  }
  // The output is the subsystem list from the host record, with its count bounded by
  // SCFG_MAX_SUBSYS_ID_LIST.
  copyList(idList, rec.mSubsysIDList, SCFG_MAX_SUBSYS_ID_LIST);
  SCFG_END();
  return scfgRtnSucc;
}

// Second name for scfgGetHostSubsysIDList with the same results.
ScfgRtn scfgGetSubsysIDList(xHostID hid, SubsysIDList* idList) { return scfgGetHostSubsysIDList(hid, idList); }

// ---------------------------------------------------------------------------
// Blocks.

ScfgRtn scfgGetBlkID(const char* name, xBlockID* blkID) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_STR_CHECK(name);
  SCFG_PTR_CHECK(blkID);
  BlkInfo rec;
  // An unknown block name returns scfgRtnFail, not scfgRtnNotExist; the name-based callers in this
  // file and in ScfgIpc.cpp map any failure to scfgRtnFail.
  if (gShmMng.mGetBlkInfo(name, &rec) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get blk info (name: %s)", __func__, name);
    return scfgRtnFail;
  }
  *blkID = rec.mID;
  SCFG_LOG(L_DEB2, "[DUMP][%s] block(%s) to ID(%u)", __func__, name, static_cast<unsigned>(rec.mID));
  SCFG_END();
  return scfgRtnSucc;
}

namespace {
ScfgRtn blkName(const char* fn, xBlockID blkID, char* name, size_t size, bool sized) {
  BlkInfo rec;
  if (gShmMng.mGetBlkInfo(blkID, &rec) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get blk info (bid: %d) ", fn, static_cast<int>(blkID));
    return scfgRtnNotExist;
  }
  // Same size rule as hostName: the name plus its terminator must fit when sized is true.
  size_t len = scfgFieldLen(rec.mName, SCFG_NAME_LEN - 1);
  if (sized && len + 1 > size) {
    SCFG_LOG(L_CRIT, "[ERR][%s]buf size(%d) is less then blkInfo.mName (%d)", fn, static_cast<int>(size),
             static_cast<int>(len));
    return scfgRtnBadVal;
  }
  scfgCopyField(name, rec.mName, SCFG_NAME_LEN);
  SCFG_LOG(L_DEB3, "<<<<< [END %s]", fn);
  return scfgRtnSucc;
}
}  // namespace

ScfgRtn scfgGetBlkName(xBlockID blkID, char* name) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(name);
  return blkName(__func__, blkID, name, 0, false);
}

ScfgRtn scfgGetBlkName(xBlockID blkID, char* name, size_t size) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(name);
  return blkName(__func__, blkID, name, size, true);
}

ScfgRtn scfgGetBlkInfo(xBlockID id, ScfgBlkInfo* bInfo) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(bInfo);
  BlkInfo rec;
  if (gShmMng.mGetBlkInfo(id, &rec) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s][BLK ID: %d]", __func__, static_cast<int>(id));
    return scfgRtnNotExist;
  }
  // Both overloads share fillBlkInfo, so the numeric and the name lookup return identical fields.
  fillBlkInfo(rec, bInfo);
  SCFG_LOG(L_DEB2, "[DUMP][%s] %s", __func__, scfgBlkInfo2Str(bInfo));
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetBlkInfo(const char* name, ScfgBlkInfo* bInfo) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_STR_CHECK(name);
  SCFG_PTR_CHECK(bInfo);
  BlkInfo rec;
  if (gShmMng.mGetBlkInfo(name, &rec) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get blk info (%s)", __func__, name);
    return scfgRtnNotExist;
  }
  fillBlkInfo(rec, bInfo);
  // Formatting through scfgBlkInfo2Str overwrites its shared buffer.
  SCFG_LOG(L_DEB2, "[DUMP][%s] %s", __func__, scfgBlkInfo2Str(bInfo));
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetBlkMaxInstNum(xBlockID blkID, xui8* maxInstNum) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(maxInstNum);
  BlkInfo rec;
  if (gShmMng.mGetBlkInfo(blkID, &rec) != uTrue) return scfgRtnNotExist;
  *maxInstNum = static_cast<xui8>(rec.mMaxInst & 0xFF);
  SCFG_LOG(L_DEB2, "[DUMP][%s] block(%u) maxInst(%u)", __func__, static_cast<unsigned>(blkID),
           static_cast<unsigned>(*maxInstNum));
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetBlkMaxStamp(xBlockID blkID, xui32* maxStamp) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(maxStamp);
  BlkInfo rec;
  if (gShmMng.mGetBlkInfo(blkID, &rec) != uTrue) return scfgRtnNotExist;
  *maxStamp = rec.mMaxStamp;
  SCFG_LOG(L_DEB2, "[DUMP][%s] block(%u) maxStamp(%u)", __func__, static_cast<unsigned>(blkID), rec.mMaxStamp);
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetBlkHostIDList(xBlockID blkID, HostIDList* idList) {
  SCFG_START();
  SCFG_PTR_CHECK(idList);
  // Zeroed first so every failure path leaves the caller an empty list.
  memset(idList, 0, sizeof(*idList));
  xui32 blkLimit = 0;
  if (gShmMng.mGetMaxEleID(CFGSHM_BLK_INFO, &blkLimit) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get blk max elem id", __func__);
    return scfgRtnFail;
  }
  // Block 0 and ids at or above the block table's max element id are rejected: with a limit of 10,
  // ids 1 to 9 pass.
  if (blkID == 0 || blkID >= blkLimit) {
    SCFG_LOG(L_CRIT, "[ERR][%s]invailed block id(%d), block elem id(%d)", __func__, static_cast<int>(blkID),
             static_cast<int>(blkLimit));
    return scfgRtnBadVal;
  }
  xui32 hostLimit = 0;
  if (gShmMng.mGetMaxEleID(CFGSHM_HOST_INFO, &hostLimit) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get host max elem id", __func__);
    return scfgRtnFail;
  }
  hostLimit = scfgClampCnt(hostLimit, CFGSHM_HOST_NUM);
  HostInfo rec;
  // Every readable host record is checked for the block, so the result lists hosts in ascending id
  // order.
  for (xui32 hid = 1; hid < hostLimit; ++hid) {
    if (gShmMng.mGetHostInfo(static_cast<xHostID>(hid), &rec) != uTrue) {
      SCFG_LOG(L_WARN, "[WARN][%s]fail to get host sts (hid: %d", __func__, static_cast<int>(hid));
      continue;
    }
    if (blkListHas(rec.mBlkIDList, blkID)) idList->mList[idList->mCnt++] = static_cast<xHostID>(hid);
  }
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetHostBlkName(xHostID hostid, const char* bName) {
  SCFG_START();
  // Answers whether the named block is placed on the host by going from name to block id to the
  // block's host list.
  SCFG_STRNULL_CHECK(bName);
  xBlockID bid = 0;
  if (scfgGetBlkID(bName, &bid) != scfgRtnSucc) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get BlkId(%s)", __func__, bName);
    return scfgRtnFail;
  }
  HostIDList hosts;
  if (scfgGetBlkHostIDList(bid, &hosts) != scfgRtnSucc) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get hostList", __func__);
    return scfgRtnFail;
  }
  // Host 0 always fails, but only after both lookups have run and logged.
  if (hostid == 0) {
    SCFG_LOG(L_DEB2, "[DUMP][%s]BlkName[%s], HostId(%u)", __func__, bName, static_cast<unsigned>(hostid));
    return scfgRtnFail;
  }
  // The search is bounded by scfgClampCnt against SCFG_MAX_HOST_ID_LIST; a match returns
  // scfgRtnSucc and no match gives scfgRtnNotExist.
  xui32 cnt = scfgClampCnt(hosts.mCnt, SCFG_MAX_HOST_ID_LIST);
  for (xui32 i = 0; i < cnt; ++i) {
    if (hosts.mList[i] == hostid) {
      SCFG_LOG(L_DEB2, "[DUMP][%s]BlkName[%s], HostId(%u)", __func__, bName, static_cast<unsigned>(hostid));
      SCFG_END();
      return scfgRtnSucc;
    }
  }
  SCFG_LOG(L_DEB2, "[DUMP][%s]Not Exist] BlkName[%s], HostId(%u)", __func__, bName, static_cast<unsigned>(hostid));
  return scfgRtnNotExist;
}

// ---------------------------------------------------------------------------
// Subsystems.

ScfgRtn scfgGetSubsysID(const char* name, xSubID* sid) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_STR_CHECK(name);
  SCFG_PTR_CHECK(sid);
  SubsysInfo rec;
  // An unknown subsystem name is logged as a warning and gives scfgRtnNotExist.
  if (gShmMng.mGetSubsysInfo(name, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] subsystem(%s) not exist", __func__, name);
    return scfgRtnNotExist;
  }
  *sid = rec.mID;
  SCFG_LOG(L_DEB2, "[DUMP][%s] subsystem(%s) to ID(%u)", __func__, name, static_cast<unsigned>(rec.mID));
  SCFG_END();
  return scfgRtnSucc;
}

namespace {
ScfgRtn subsysName(const char* fn, xSubID sid, char* name, size_t size, bool sized) {
  SubsysInfo rec;
  if (gShmMng.mGetSubsysInfo(sid, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] subsystem(%u) not exist", fn, static_cast<unsigned>(sid));
    return scfgRtnNotExist;
  }
  // Same size rule as hostName and blkName, applied to the subsystem's name.
  size_t len = scfgFieldLen(rec.mName, SCFG_NAME_LEN - 1);
  if (sized && len + 1 > size) {
    SCFG_LOG(L_CRIT, "[ERR][%s]buf size(%d) is less then sub name (%d)", fn, static_cast<int>(size),
             static_cast<int>(len));
    return scfgRtnBadVal;
  }
  scfgCopyField(name, rec.mName, SCFG_NAME_LEN);
  SCFG_LOG(L_DEB3, "<<<<< [END %s]", fn);
  return scfgRtnSucc;
}
}  // namespace

ScfgRtn scfgGetSubsysName(xSubID sid, char* name) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(name);
  return subsysName(__func__, sid, name, 0, false);
}

ScfgRtn scfgGetSubsysName(xSubID sid, char* name, size_t size) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(name);
  return subsysName(__func__, sid, name, size, true);
}

ScfgRtn scfgGetSubsysBlkIDList(xSubID sid, BlkIDList* idList) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(idList);
  SubsysInfo rec;
  if (gShmMng.mGetSubsysInfo(sid, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] subsystem(%u) not exist", __func__, static_cast<unsigned>(sid));
    return scfgRtnNotExist;
  }
  // The output is the subsystem record's block list, with its count bounded by
  // SCFG_MAX_BLK_ID_LIST.
  copyList(idList, rec.mBlkIDList, SCFG_MAX_BLK_ID_LIST);
  SCFG_END();
  return scfgRtnSucc;
}
