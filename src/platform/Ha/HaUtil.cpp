// Utilities of the HA library: the manager's address, the segment key, the
// link interval, link sets by id, and the texts of link messages.
#include "HaUtil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "BkUtil.h"
#include "HaPriv.h"
#include "HaShm.h"
#include "HaText.h"
#include "Scfg.h"

namespace {

constexpr const char* SRC = "HaUtil";

// A decimal parameter of the topology within [1, max]; uFalse (logged when
// present but unusable) otherwise.
Boolean paramNumber(const char* name, xui32 max, xui32* out) {
  char value[HA_NAME_LEN];
  // The buffer is zeroed, and its last byte is forced to NUL after the read, so strtoul stops
  // inside it whatever GetParamValue wrote.
  memset(value, 0, sizeof(value));
  if (haUtilConfig()->GetParamValue(name, value) != uTrue) return uFalse;
  value[sizeof(value) - 1] = '\0';
  char* end = nullptr;
  // errno is cleared first because strtoul sets it only on overflow; a stale value would make a
  // good number look bad.
  errno = 0;
  const unsigned long v = strtoul(value, &end, 10);
  // Rejects empty text, trailing characters, overflow, 0, values above max, and a leading minus,
  // which strtoul would otherwise accept and negate. For example, HA_PORT "70000" is above 65535,
  // so it is logged and the default is used.
  if (end == value || *end != '\0' || errno != 0 || v == 0 || v > max || value[0] == '-') {
    ULOG(L_MIN, APP, SRC, "<%s> parameter %s value(%s) is not usable. default taken", "haUtil", name, value);
    return uFalse;
  }
  *out = static_cast<xui32>(v);
  return uTrue;
}

}  // namespace

void haUtilGetConnInfo(BkIPvMode* ipmode, char* host, xui16* port, xui32* connNum) {
  BkAddr addr;
  const char* name = nullptr;
  BkIPvMode mode = bkIPvModeV4;
  // The IPv6 name is tried first. If neither name resolves nothing is written, so callers keep
  // whatever their variables held.
  if (bkUtilSetAddrFromHostName(bkIPvModeV6, "localhost6", &addr, 0) == bkRtn_SUCCESS) {
    name = "localhost6";
    mode = bkIPvModeV6;
  } else if (bkUtilSetAddrFromHostName(bkIPvModeV4, "localhost", &addr, 0) == bkRtn_SUCCESS) {
    name = "localhost";
    mode = bkIPvModeV4;
  } else {
    ULOG(L_MIN, APP, SRC, "Cannot find localhost or localhost6");
    return;
  }
  if (ipmode != nullptr) *ipmode = mode;
  if (host != nullptr) snprintf(host, HA_HOST_NAME_LEN, "%s", name);
  xui32 p = HA_DEFAULT_PORT;
  // A missing or unusable port leaves p at HA_DEFAULT_PORT.
  if (paramNumber("HA_PORT", 65535, &p) != uTrue) p = HA_DEFAULT_PORT;
  if (port != nullptr) *port = static_cast<xui16>(p);
  if (connNum != nullptr) *connNum = HA_CONN_NUM;
  ULOG(L_DEB3, APP, SRC, "<%s> host(%s) port(%d)", "haUtilGetConnInfo", name, static_cast<int>(p));
}

void haUtilGetShmKey(key_t* shmKey) {
  if (shmKey == nullptr) return;
  // The source decides which store (if any) the process has attached.
  haUtilConfig();
  xui32 key = 0;
  // A store with no usable key gives HA_DEFAULT_SHMKEY, and the failure is logged.
  if (scfgGetShmKey("HA_SHMKEY", &key) != scfgRtnSucc) {
    ULOG(L_MIN, APP, SRC, "<%s> scfgGetShmKey fail", "haUtilGetShmKey");
    *shmKey = HA_DEFAULT_SHMKEY;
    return;
  }
  *shmKey = static_cast<key_t>(key);
}

void haUtilGetLinkInfo(xui32* interval) {
  if (interval == nullptr) return;
  // The bound 0xFFFFFFFF / 1000 is 4294967 seconds, and 4294967 * 1000 = 4294967000 stays below
  // 4294967295, so the product cannot wrap.
  xui32 sec = 0;
  // Seconds that still fit a 32-bit count of milliseconds.
  if (paramNumber("HA_LINK_INTERVAL", 0xFFFFFFFFu / 1000, &sec) == uTrue)
    *interval = sec * 1000;
  else
    *interval = HA_DEFAULT_LINK_INTERVAL;
}

void haUtilGetLinkList(xui32 linkSetID, HaCfgLinkSet** pCfgLinkSet) {
  if (pCfgLinkSet == nullptr) return;
  *pCfgLinkSet = haUtilConfig()->GetLinkSet(linkSetID);
}

const char* haMsgID2Str(HaMsgID id) {
  // Only unknown ids use this buffer, and its text lasts until the next unknown id.
  static char text[32];
  switch (id) {
    case haMsgID_REGISTER: return "REGISTER";
    case haMsgID_NOTIFY: return "NOTIFY";
    case haMsgID_SWITCHOVER: return "SWITCHOVER";
    case haMsgID_SWITCHOVER_FORCE: return "SWITCHOVER FORCE";
    case haMsgID_CHANGE_MODE: return "CHANGE MODE";
    case haMsgID_SET_MC_FD: return "SET_MC_FD";
  }
  snprintf(text, sizeof(text), "unknown(%u)", static_cast<unsigned>(id));
  return text;
}

const char* haMsg2Str(const HaMsg* msg) {
  static char text[1024];
  HaTextBuf t(text, sizeof(text));
  if (msg == nullptr) return t.mStr();
  t.mAdd("ID[%s] ", haMsgID2Str(msg->mMsgID));
  switch (msg->mMsgID) {
    case haMsgID_REGISTER:
      // When mMonitor is not uTrue an empty string is added, which leaves a trailing space after
      // the IPC text.
      t.mAdd("IPC[%s] %s", ipcID2Str(msg->u.mReg.mID), msg->u.mReg.mMonitor == uTrue ? "Monitoring" : "");
      break;
    // haEvent2Str returns its own static text, and mAdd copies that text into this one. Both texts
    // are cut at their buffers' ends.
    case haMsgID_NOTIFY: t.mAdd("Event[%s]", haEvent2Str(&msg->u.mNotify)); break;
    case haMsgID_SWITCHOVER:
    case haMsgID_SWITCHOVER_FORCE:
      if (msg->u.mSwitch.mIsAll == uTrue)
        t.mAdd("All");
      else
        t.mAdd("VClustID(%u) VServerID(%u)", msg->u.mSwitch.mVClustID, msg->u.mSwitch.mVServerID);
      break;
    case haMsgID_CHANGE_MODE: t.mAdd("%s", haModeCmd2Str(msg->u.mModeCmd)); break;
    case haMsgID_SET_MC_FD: t.mAdd("%d", msg->u.mSetMcFd.mMcFd); break;
  }
  return t.mStr();
}
