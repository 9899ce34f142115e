// The connection set's records, its parameter reading and the operations
// that run no statement.
#include "XdiConn.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BkUtil.h"
#include "Scfg.h"
#include "UStr.h"

namespace {

// Every log line of this file is written under this source name, through XDI_LOG.
const char kSrc[] = "XdiConn";

#define XDI_LOG(lev, ...) ULOG((lev), LIBXDI, kSrc, __VA_ARGS__)

// Reads one parameter into `value` (64 bytes); the store's result.
ScfgRtn readParam(const char* name, char* value) {
  // The buffer starts as an empty terminated text before the store is asked. The caller's buffer
  // must hold XDI_PARAM_LEN (64) bytes.
  value[0] = '\0';
  return scfgGetSysParamValue(name, value, XDI_PARAM_LEN);
}

// Port text as the layer has always taken it: atol, cut to 16 bits.
xui16 portOf(const char* text) { return static_cast<xui16>(atol(text)); }

// Resolves `host` in `mode` into *addr (cleared first: the IPv4 form leaves
// the rest of the record as it was). The resolver's result.
BkRtn resolve(BkIPvMode mode, char* host, BkAddr* addr) {
  // Clearing first matters because the IPv4 form fills only part of the record. A leftover from an
  // earlier use could otherwise make the null-address check pass or fail wrongly.
  memset(static_cast<void*>(addr), 0, sizeof(*addr));
  return bkUtilSetAddrFromHostName(mode, host, addr, 0);
}

}  // namespace

// Built during static initialisation, so the names and zero states exist before main runs.
XdiConn gXdiConn;
Boolean gAutoCommitFlag = uTrue;

XdiConn::XdiConn() : mIsValid(uFalse), mRepCnt(0) {
  memset(&mConnScfg, 0, sizeof(mConnScfg));
  mConnScfg.mIpMode = bkIPvModeAll;
  memset(&mDbConn, 0, sizeof(mDbConn));
  // Gives the name "DB_C0" (prefix plus slot 0); the replication slots below become "REP_C0" and
  // "REP_C1".
  snprintf(mDbConn.mConnName, sizeof(mDbConn.mConnName), "%s%d", "DB_C", 0);
  for (int i = 0; i < XDI_HOST_NUM; ++i) {
    memset(&mRepConn[i], 0, sizeof(mRepConn[i]));
    snprintf(mRepConn[i].mConnName, sizeof(mRepConn[i].mConnName), "%s%d", "REP_C", i);
  }
}

// A name is returned only while the connection is marked connected, so callers can use NULL as
// "not connected".
char* XdiConn::mGetDbConnName() { return mDbConn.mConnStatus != 0 ? mDbConn.mConnName : nullptr; }

char* XdiConn::mGetRepConnName(int repNo) {
  // Range is checked before indexing; a negative or out-of-range slot gives NULL, just as a closed
  // one does.
  if (repNo < 0 || repNo >= XDI_HOST_NUM || mRepConn[repNo].mConnStatus == 0) return nullptr;
  return mRepConn[repNo].mConnName;
}

void XdiConn::mCloseImmediConn() {
  XDI_LOG(L_MAJ, "%s> IMMEDIDATE CLOSE DB CONNECT: conn(%s) status(%d->%d)", "mCloseImmediConn", mDbConn.mConnName,
          mDbConn.mConnStatus, 0);
  // Only the mark changes; no disconnect statement is sent to the runtime.
  mDbConn.mConnStatus = 0;
}

// The store stays open after success; it is closed only when reading fails. A failure does not
// reset mIsValid from an earlier success.
Boolean XdiConn::mSetup() {
  ScfgRtn r = scfgOpen();
  if (r != scfgRtnSucc) {
    XDI_LOG(L_CRIT, "%s> scfgOpen failed(%d)", "mSetup", static_cast<int>(r));
    return uFalse;
  }
  if (mReadConf() != uTrue) {
    XDI_LOG(L_CRIT, "%s> mReadConf failed(%d)", "mSetup", 0);
    scfgClose();
    return uFalse;
  }
  mIsValid = uTrue;
  return uTrue;
}

Boolean XdiConn::mReadConf() {
  static const char kFn[] = "mReadConf";
  XdiConnScfg& c = mConnScfg;
  char work[XDI_PARAM_LEN];
  // Each reading builds the slot list anew: the list has room for two.
  mRepCnt = 0;

  ScfgRtn r = readParam("DB_IP_VERSION", work);
  if (r != scfgRtnSucc) {
    XDI_LOG(L_CRIT, "%s> scfgGetSysParamValue failed(%d): %s %s | %s", kFn, static_cast<int>(r), "DB_IP_VERSION",
            "IPv4", "IPv6");
    return uFalse;
  }
  // Compared without regard to case, so "ipv6" is accepted. Any other text fails and leaves
  // mIpMode as it was.
  if (strcasecmp(work, "IPv4") == 0) {
    c.mIpMode = bkIPvModeV4;
  } else if (strcasecmp(work, "IPv6") == 0) {
    c.mIpMode = bkIPvModeV6;
  } else {
    XDI_LOG(L_CRIT, "%s> INVALID SYS_PARAM: %s %s | %s", kFn, "DB_IP_VERSION", "IPv4", "IPv6");
    return uFalse;
  }

  struct Text {
    const char* name;
    char* into;
    const char* what;
  };
  // Read in this order; the first failing name stops the reading with the earlier ones already
  // stored.
  const Text users[] = {{"DB_USER_ID", c.mUserId, "username"},
                        {"DB_USER_PASSWD", c.mUserPasswd, "password"},
                        {"DB_SYS_ID", c.mSysId, "sys"},
                        {"DB_SYS_PASSWD", c.mSysPasswd, "password"}};
  for (const Text& t : users) {
    r = readParam(t.name, t.into);
    if (r != scfgRtnSucc) {
      XDI_LOG(L_CRIT, "%s> scfgGetSysParamValue failed(%d): %s %s", kFn, static_cast<int>(r), t.name, t.what);
      return uFalse;
    }
    // Each value is upper-cased in place after a successful read.
    uStrUpper(t.into);
  }

  const char* const hostNames[XDI_HOST_NUM] = {"DB_HOST1", "DB_HOST2"};
  for (int i = 0; i < XDI_HOST_NUM; ++i) {
    r = readParam(hostNames[i], c.mDbHost[i]);
    if (r != scfgRtnSucc) {
      XDI_LOG(L_CRIT, "%s> scfgGetSysParamValue failed(%d): %s hostname", kFn, static_cast<int>(r), hostNames[i]);
      return uFalse;
    }
    BkAddr addr;
    BkRtn b = resolve(c.mIpMode, c.mDbHost[i], &addr);
    if (b != bkRtn_SUCCESS) {
      XDI_LOG(L_CRIT, "%s> bkUtilSetAddrFromHostName failed(%d): ipmode(%d) host(%s)", kFn, static_cast<int>(b),
              static_cast<int>(c.mIpMode), c.mDbHost[i]);
      return uFalse;
    }
    // A lookup that succeeds but yields the unspecified address is still refused.
    if (addr.mIsNullAddr() == uTrue) {
      XDI_LOG(L_CRIT, "%s> bkUtilSetAddrFromHostName return null addr(%d): ipmode(%d) host(%s)", kFn, 0,
              static_cast<int>(c.mIpMode), c.mDbHost[i]);
      return uFalse;
    }
    addr.mGetAddrStr(c.mDbAddr[i], XDI_ADDR_LEN);
  }

  r = readParam("DB_PORT", work);
  if (r != scfgRtnSucc) {
    XDI_LOG(L_CRIT, "%s> scfgGetSysParamValue failed(%d): %s port", kFn, static_cast<int>(r), "DB_PORT");
    return uFalse;
  }
  // For example, "70000" becomes 70000 mod 65,536 = 4,464, and non-numeric text becomes 0.
  c.mDbPort = portOf(work);
  XDI_LOG(L_MAJ, "%s> %s(%s):IP(%s) %s(%s):IP(%s) %s(%d)", kFn, "DB_HOST1", c.mDbHost[0], c.mDbAddr[0], "DB_HOST2",
          c.mDbHost[1], c.mDbAddr[1], "DB_PORT", c.mDbPort);

  // The only optional parameter. A failed read means "not configured", not an error.
  r = readParam("DB_REP_NAME", c.mRepName);
  if (r != scfgRtnSucc) {
    XDI_LOG(L_INFO, "%s> OPTIONAL SYS_PARAM NOT EXIST(%d): %s repname", kFn, static_cast<int>(r), "DB_REP_NAME");
    c.mRepName[0] = '\0';
    // Without a replication name there is one slot, copying DB_HOST1's text and address, and
    // mRepCnt ends at 1.
    snprintf(c.mRepHost[mRepCnt], XDI_PARAM_LEN, "%s", c.mDbHost[0]);
    snprintf(c.mRepAddr[mRepCnt], XDI_ADDR_LEN, "%s", c.mDbAddr[0]);
    ++mRepCnt;
    return uTrue;
  }

  const char* const repNames[XDI_HOST_NUM] = {"DB_REP_HOST1", "DB_REP_HOST2"};
  for (int i = 0; i < XDI_HOST_NUM; ++i) {
    // mRepCnt was reset to 0, so the two rounds fill slots 0 and 1.
    char* host = c.mRepHost[mRepCnt];
    r = readParam(repNames[i], host);
    if (r != scfgRtnSucc) {
      XDI_LOG(L_CRIT, "%s> scfgGetSysParamValue failed(%d): %s hostname", kFn, static_cast<int>(r), repNames[i]);
      return uFalse;
    }
    BkAddr addr;
    BkRtn b = resolve(c.mIpMode, host, &addr);
    if (b != bkRtn_SUCCESS) {
      XDI_LOG(L_CRIT, "%s> bkUtilSetAddrFromHostName failed(%d): ipmode(%d) host(%s)", kFn, static_cast<int>(b),
              static_cast<int>(c.mIpMode), host);
      return uFalse;
    }
    char text[BK_UTIL_SOCKADDR_STR_MAX];
    // The slot's address text comes from bkUtilGetSockAddr, and snprintf cuts it to XDI_ADDR_LEN
    // bytes.
    snprintf(c.mRepAddr[mRepCnt], XDI_ADDR_LEN, "%s", bkUtilGetSockAddr(&addr, uFalse, text));
    ++mRepCnt;
  }
  r = readParam("DB_REP_PORT", work);
  if (r != scfgRtnSucc) {
    XDI_LOG(L_CRIT, "%s> scfgGetSysParamValue failed(%d): %s port", kFn, static_cast<int>(r), "DB_REP_PORT");
    return uFalse;
  }
  c.mRepPort = portOf(work);
  // Only identical configured texts are refused; two different names are accepted whatever they
  // resolve to.
  if (strcmp(c.mRepHost[0], c.mRepHost[1]) == 0) {
    XDI_LOG(L_CRIT, "%s> DUPLICATE REP_HOST ERROR! %s(%s) == %s(%s)", kFn, "DB_REP_HOST1", c.mRepHost[0],
            "DB_REP_HOST2", c.mRepHost[1]);
    return uFalse;
  }
  XDI_LOG(L_MAJ, "%s> %s(%s) %s(%s):IP(%s) %s(%s):IP(%s) %s(%d)", kFn, "DB_REP_NAME", c.mRepName, "DB_REP_HOST1",
          c.mRepHost[0], c.mRepAddr[0], "DB_REP_HOST2", c.mRepHost[1], c.mRepAddr[1], "DB_REP_PORT", c.mRepPort);
  return uTrue;
}

void xdiVuvuzureImmediDisconnect() { gXdiConn.mCloseImmediConn(); }

Boolean xdiChgDbHost(unsigned short dbHostIdx) {
  XdiConnScfg& c = gXdiConn.mConnScfg;
  // The index is unsigned, so the upper bound is the only check needed.
  if (dbHostIdx >= XDI_HOST_NUM) {
    // Only two hosts exist: an index from a peer beyond them is refused and
    // the host in use is kept.
    XDI_LOG(L_MAJ, "%s> INVALID dbHostIdx(%d): mDbHostIdx=%d kept(HOST1:%s,HOST2:%s)", __func__, dbHostIdx,
            c.mDbHostIdx, c.mDbHost[0], c.mDbHost[1]);
    return uFalse;
  }
  XDI_LOG(L_DEB0, "%s> mDbHostIdx=%d->%d(HOST1:%s,HOST2:%s)", __func__, c.mDbHostIdx, dbHostIdx, c.mDbHost[0],
          c.mDbHost[1]);
  // Only the index changes; the main connection uses it at its next connect.
  c.mDbHostIdx = dbHostIdx;
  return uTrue;
}

Boolean xdiGetDbHostIdx(unsigned short* dbHostIdx) {
  // A NULL destination is refused before gXdiConn is read.
  if (dbHostIdx == nullptr) {
    XDI_LOG(L_MAJ, "%s> dbHostIdx is NULL", __func__);
    return uFalse;
  }
  XdiConnScfg& c = gXdiConn.mConnScfg;
  *dbHostIdx = c.mDbHostIdx;
  XDI_LOG(L_DEB0, "%s> mDbHostIdx=%d, 1=%s, 2=%s", __func__, c.mDbHostIdx, c.mDbHost[0], c.mDbHost[1]);
  return uTrue;
}
