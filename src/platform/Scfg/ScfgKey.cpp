// Named keys, system parameters, link sets and host addresses.
#include <cstdio>
#include <cstring>

#include "ScfgPriv.h"

namespace {
// Output of scfgLinkSet2Str; each call overwrites it.
char gLinkSetStr[1024];
}

ScfgRtn scfgGetShmKey(const char* keyName, xui32* pKey) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_STRNULL_CHECK(keyName);
  SCFG_PTR_CHECK(pKey);
  ShmKeyInfo rec;
  // Key records are found by name; *pKey is written only when the record exists.
  if (gShmMng.mGetShmKeyInfo(keyName, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] ShmKey(%s) not exist", __func__, keyName);
    return scfgRtnNotExist;
  }
  *pKey = rec.mKey;
  SCFG_LOG(L_DEB2, "[DUMP][%s] Shm(%s) Key = %x", __func__, keyName, rec.mKey);
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetSemKey(const char* keyName, xui32* pKey) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_STRNULL_CHECK(keyName);
  SCFG_PTR_CHECK(pKey);
  SemKeyInfo rec;
  // Same lookup as scfgGetShmKey, against the semaphore key records.
  if (gShmMng.mGetSemKeyInfo(keyName, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] SemKey(%s) not exist", __func__, keyName);
    return scfgRtnNotExist;
  }
  *pKey = rec.mKey;
  SCFG_LOG(L_DEB2, "[DUMP][%s] Sem(%s) Key = %x", __func__, keyName, rec.mKey);
  SCFG_END();
  return scfgRtnSucc;
}

namespace {
// Value of a parameter (at most 63 characters) into `out` (64 bytes).
ScfgRtn paramValue(const char* fn, const char* name, char* out) {
  // fn only labels the warning; out must hold SCFG_NAME_LEN bytes.
  if (gShmMng.mGetSysParam(name, out) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] param(%s) not exist", fn, name);
    return scfgRtnNotExist;
  }
  return scfgRtnSucc;
}
}  // namespace

ScfgRtn scfgGetSysParamValue(const char* name, char* value) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_STR_CHECK(name);
  SCFG_PTR_CHECK(value);
  // Reading into a local first leaves the caller's buffer untouched on failure.
  char v[SCFG_NAME_LEN];
  ScfgRtn rtn = paramValue(__func__, name, v);
  if (rtn != scfgRtnSucc) return rtn;
  // Copies the text with its terminator; this overload takes no size, so the caller's buffer must
  // hold strlen(v) + 1 bytes.
  memcpy(value, v, strlen(v) + 1);
  SCFG_LOG(L_DEB2, "[DUMP][%s] param(%s) value(%s)", __func__, name, value);
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetSysParamValue(const char* name, char* value, size_t size) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_STR_CHECK(name);
  SCFG_PTR_CHECK(value);
  char v[SCFG_NAME_LEN];
  ScfgRtn rtn = paramValue(__func__, name, v);
  if (rtn != scfgRtnSucc) return rtn;
  size_t len = strlen(v);
  // The value and its terminator must fit: with size 8, up to 7 characters are accepted, while an
  // 8-character value gives scfgRtnBadVal and leaves value untouched.
  if (len >= size) {
    SCFG_LOG(L_CRIT, "[ERR][%s]buf size(%d) is less then sub name (%d)", __func__, static_cast<int>(size),
             static_cast<int>(len));
    return scfgRtnBadVal;
  }
  memcpy(value, v, len + 1);
  SCFG_LOG(L_DEB2, "[DUMP][%s] param(%s) value(%s)", __func__, name, value);
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetHostLinkSetIDList(xHostID hostid, LinkSetIDList* lsIDList) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(lsIDList);
  // The store fills the caller's list directly; only the count is logged.
  if (gShmMng.mGetHostLinkSetIDList(hostid, lsIDList) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] hostID(%u) not exist", __func__, static_cast<unsigned>(hostid));
    return scfgRtnNotExist;
  }
  SCFG_LOG(L_DEB2, "[DUMP][%s] host(%u) LinkSetNum(%u)", __func__, static_cast<unsigned>(hostid), lsIDList->mCnt);
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetHostLinkSetIpAddr(xHostID hostID, BkIPvMode* ipmode, char* ipAddr, xi32 ipAddrLen, xui32 lcType) {
  const char* fn = "scfgGetHostLinkSetIpAddr";
  // A null ipAddr is reported as scfgRtnFail with an application log, before ipmode goes through
  // the common pointer check.
  if (ipAddr == nullptr) {
    SCFG_APPLOG(L_MIN, "%s >> input parameter is NULL. ipAddr(%p)", fn, static_cast<void*>(ipAddr));
    return scfgRtnFail;
  }
  SCFG_PTR_CHECK(ipmode);
  // A zero or negative length is rejected before any lookup, so the later size_t casts never see a
  // negative value.
  if (ipAddrLen <= 0) {
    SCFG_LOG(L_CRIT, "[ERR][%s]invalid address buffer length(%d)", fn, static_cast<int>(ipAddrLen));
    return scfgRtnBadVal;
  }
  SCFG_LOG(L_DEB3, "%s >> hName(%u) lcType(%d)", fn, static_cast<unsigned>(hostID), static_cast<int>(lcType));
  LinkSetIDList list;
  memset(&list, 0, sizeof(list));
  ScfgRtn rtn = scfgGetHostLinkSetIDList(hostID, &list);
  if (rtn != scfgRtnSucc) {
    SCFG_APPLOG(L_MIN, "%s >> scfgGetHostLinkSetIDList(%u) fail", fn, static_cast<unsigned>(hostID));
    return rtn;
  }
  // Link sets are tried in list order and the first with a matching type wins.
  xui32 cnt = scfgClampCnt(list.mCnt, SCFG_MAX_LINKSET_ID_LIST);
  LinkSet set;
  for (xui32 i = 0; i < cnt; ++i) {
    rtn = scfgGetLinkSet(list.mList[i], &set);
    // A failed link-set lookup ends the whole search with that code rather than skipping to the
    // next set.
    if (rtn != scfgRtnSucc) return rtn;
    // The address length is counted over at most SCFG_HOST_IP_LEN - 1 characters of the stored
    // field.
    int ipLen = static_cast<int>(scfgFieldLen(set.mHostIP, SCFG_HOST_IP_LEN - 1));
    SCFG_LOG(L_DEB3, "%s >> LinkSet[%.*s, %d, %.*s]", fn, static_cast<int>(scfgFieldLen(set.mName, SCFG_NAME_LEN)),
             set.mName, static_cast<int>(set.mType), ipLen, set.mHostIP);
    // Every bit of lcType must be set in the set's type: type 0x3 matches lcType 0x1, while type
    // 0x2 does not.
    if ((set.mType & lcType) != lcType) continue;
    if (ipLen + 1 > ipAddrLen) {
      // The address and its terminator must fit the caller's buffer.
      SCFG_LOG(L_CRIT, "[ERR][%s]buf size(%d) is less then hostIP (%d)", fn, static_cast<int>(ipAddrLen), ipLen);
      return scfgRtnBadVal;
    }
    // Zeroing the whole buffer first terminates the copied address, since memcpy copies only ipLen
    // bytes.
    memset(ipAddr, 0, static_cast<size_t>(ipAddrLen));
    memcpy(ipAddr, set.mHostIP, static_cast<size_t>(ipLen));
    *ipmode = set.mIPvMode;
    return scfgRtnSucc;
  }
  // No link set of the requested type on the host gives scfgRtnFail.
  return scfgRtnFail;
}

ScfgRtn scfgGetHostIpcAddr(xHostID hostID, BkIPvMode* ipmode, char* ipcAddr, xi32 ipcAddrLen) {
  // Thin wrapper that fixes the link-set type to IPC.
  return scfgGetHostLinkSetIpAddr(hostID, ipmode, ipcAddr, ipcAddrLen, SCFG_LINKSET_TYPE_IPC);
}

ScfgRtn scfgGetHostMcLocAddr(xHostID hostID, BkIPvMode* ipmode, char* mcLocAddr, xi32 mcLocAddrLen) {
  // Thin wrapper that fixes the link-set type to MCLOC.
  return scfgGetHostLinkSetIpAddr(hostID, ipmode, mcLocAddr, mcLocAddrLen, SCFG_LINKSET_TYPE_MCLOC);
}

ScfgRtn scfgGetLinkSetID(const char* linkName, xLinkSetID* linkID) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_STR_CHECK(linkName);
  SCFG_PTR_CHECK(linkID);
  LinkSet rec;
  // Looks the link set up by name and returns only its id.
  if (gShmMng.mGetLinkSet(linkName, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] linkName(%s) not exist", __func__, linkName);
    return scfgRtnNotExist;
  }
  *linkID = rec.mID;
  SCFG_LOG(L_DEB2, "[DUMP][%s] linkName(%s) to ID(%u)", __func__, linkName, static_cast<unsigned>(rec.mID));
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgGetLinkSet(xLinkSetID linkID, LinkSet* linkSet) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(linkSet);
  if (gShmMng.mGetLinkSet(linkID, linkSet) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] linkID(%u) not exist", __func__, static_cast<unsigned>(linkID));
    return scfgRtnNotExist;
  }
  // The log line formats the record through scfgLinkSet2Str, which overwrites its shared buffer.
  SCFG_LOG(L_DEB2, "[DUMP][%s] linkSet : %s", __func__, scfgLinkSet2Str(linkSet));
  SCFG_END();
  return scfgRtnSucc;
}

char* scfgLinkSet2Str(LinkSet* linkSet) {
  // Cleared first so a null linkSet returns an empty string.
  gLinkSetStr[0] = '\0';
  if (linkSet == nullptr) return gLinkSetStr;
  // Names and addresses are printed with explicit lengths (%.*s), each bounded by its field size,
  // so an unterminated field cannot run past the record.
  snprintf(gLinkSetStr, sizeof(gLinkSetStr), "Link(%.*s:%u) hostID(%u) HostIP(%.*s:%.*s) linkNum(%u)",
           static_cast<int>(scfgFieldLen(linkSet->mName, SCFG_NAME_LEN)), linkSet->mName,
           static_cast<unsigned>(linkSet->mID), static_cast<unsigned>(linkSet->mHostID),
           static_cast<int>(scfgFieldLen(linkSet->mHostIP, SCFG_HOST_IP_LEN)), linkSet->mHostIP,
           static_cast<int>(scfgFieldLen(linkSet->mHostIPMask, SCFG_HOST_IP_LEN)), linkSet->mHostIPMask,
           static_cast<unsigned>(linkSet->mLinkList.mCnt));
  return gLinkSetStr;
}
