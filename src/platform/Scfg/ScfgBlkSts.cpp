// Block instance status, version report and liveness stamps.
//
// The instance's status record is shared with the platform manager, which
// keeps most of its fields. This process writes only its own fields, and it
// does so in place while the status list's lock is held, so that a field the
// manager or an operator changes at the same moment is never put back to an
// older value.
#include <errno.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BkTTm.h"
#include "BkWorld.h"
#include "ULogCtl.h"
#include "ScfgPriv.h"

namespace {

// Result buffers of the three text functions at the end of this file; each call overwrites its own
// buffer, so a caller copies the text before calling the same function again.
char gBlkStsStr[1024];
char gTimeStampStr[124];
char gBlkInstInfoStr[1024];

// System parameter that scfgStartTimestamp reads for the renewal interval; STAMP_DEF_SEC is used
// when the parameter cannot be read or parseInterval gives 0.
constexpr const char* STAMP_PARAM = "PLSM_TIMESTAMP_INTV";
constexpr xui32 STAMP_DEF_SEC = 1;
// Longest interval whose milliseconds still fit in 32 bits.
constexpr long long STAMP_MAX_SEC = 4294967;

// Zeroes the whole answer first, so the unused tail of each text field is zero. Each status text
// is copied while unk is still in scope, because the lookup is given unk as its buffer.
void fillInstInfo(const BlkSts& rec, ScfgBlkInstInfo* out) {
  ScfgNumText unk;
  memset(out, 0, sizeof(*out));
  out->mIpcID = rec.mIpcID;
  scfgCopyField(out->mName, rec.mName, SCFG_NAME_LEN);
  out->mPid = rec.mPid;
  out->mPort = rec.mPort;
  out->mSts = rec.mBlkSts;
  out->mDRsn = rec.mDRsn;
  out->mRWho = rec.mRWho;
  scfgCopyField(out->mStsStr, scfgStsText(rec.mBlkSts, &unk), SCFG_NAME_LEN);
  scfgCopyField(out->mDRsnStr, scfgDRsnText(rec.mDRsn, &unk), SCFG_NAME_LEN);
  scfgCopyField(out->mRWhoStr, scfgRWhoText(rec.mRWho, &unk), SCFG_NAME_LEN);
}

// ---- in-place changes of the status record ----

void setStartupComp(BlkSts* sts, void*) {
  // Callback run inside mUpdateBlkSts. Besides marking start-up complete, it writes the process's
  // current log level and mask into the record. Later stamps read these back and adopt them, so
  // this first copy keeps the process's own settings.
  sts->mComp = uTrue;
  sts->mLogLevel = g_logLev;
  sts->mLogMask = g_procMask;
}

// Carries values out of setStamp, read while the record is locked: the completion flag as it was
// before the stamp, and the log level and mask. The caller acts on them only after the update
// returns.
struct StampArg {
  Boolean mWasComp;
  xui32 mLogLevel;
  xui32 mLogMask;
};

// mComp is saved before it is forced to uTrue, so the caller can tell whether this stamp is the
// one that completed start-up. The log settings are read in the same locked update, so they belong
// to the same state of the record as the stamp.
void setStamp(BlkSts* sts, void* arg) {
  StampArg* a = static_cast<StampArg*>(arg);
  a->mWasComp = sts->mComp;
  sts->mComp = uTrue;
  sts->mStamp = 0;
  a->mLogLevel = sts->mLogLevel;
  a->mLogMask = sts->mLogMask;
}

struct VersionArg {
  const char* mVersion;
  const char* mTime;
};

// Each field is cleared in full, then the text is copied without its terminator; the cleared tail
// supplies the NUL. This relies on scfgPutVersion having rejected texts of 64 characters or more.
// For example, a 63-character version fills bytes 0 to 62 and byte 63 stays 0.
void setVersion(BlkSts* sts, void* arg) {
  VersionArg* a = static_cast<VersionArg*>(arg);
  memset(sts->mVersion, 0, sizeof(sts->mVersion));
  memcpy(sts->mVersion, a->mVersion, strlen(a->mVersion));
  memset(sts->mCompileTime, 0, sizeof(sts->mCompileTime));
  memcpy(sts->mCompileTime, a->mTime, strlen(a->mTime));
}

struct InfoArg {
  pid_t mPid;
  xTimeStamp mLoadTime;
};

// Writes only the pid and the load time; every other field of the record keeps what the manager
// stored.
void setInfo(BlkSts* sts, void* arg) {
  InfoArg* a = static_cast<InfoArg*>(arg);
  sts->mPid = a->mPid;
  sts->mLoadTime = a->mLoadTime;
}

// Stamp timer: one renewal per expiry, for the life of the process.
Boolean ttmStampHandle(BkTTm* ttm) {
  // Runs on each expiry of the stamp timer. The argument carries the instance's IpcID by value.
  SCFG_LOG(L_DEB3, ">>>>> [START %s]", "ttmStampHandle");
  // A timer with no usable identity is logged and answered with the same value as a success. A
  // failed renewal is therefore only logged here, never reported to the timer.
  if (ttm == nullptr || ttm->mArg == nullptr || ttm->mArgSize < sizeof(IpcID)) {
    SCFG_APPLOG(L_MIN, "scfgSetBlkTimestamp Fail. timer without identity(%p)", static_cast<void*>(ttm));
    return uTrue;
  }
  IpcID id;
  // The id is copied out with memcpy instead of being read through a cast pointer, so the argument
  // buffer needs no particular alignment.
  memcpy(&id, ttm->mArg, sizeof(id));
  // logCheck is uTrue, so each renewal also adopts the log level and mask stored in the record.
  ScfgRtn rtn = scfgSetBlkTimestamp(id, uTrue);
  if (rtn != scfgRtnSucc) {
    ScfgNumText unk;
    SCFG_APPLOG(L_MIN, "scfgSetBlkTimestamp Fail. IpcID[%s] err[%u:%s]", ipcID2Str(id), static_cast<unsigned>(rtn),
                scfgRtnText(rtn, &unk));
  }
  SCFG_LOG(L_DEB3, "<<<<< [END %s]", "ttmStampHandle");
  return uTrue;
}

// Renewal interval in seconds from the parameter's text, read as a decimal
// integer with leading blanks and an optional sign; anything after the
// digits is ignored. 0 when there are no digits or the value is not a usable
// interval (not positive, or too long for 32-bit milliseconds).
xui32 parseInterval(const char* text) {
  // strtoll sets errno only on failure, so errno is reset first; otherwise a stale ERANGE from
  // earlier code would reject a good value.
  errno = 0;
  char* end = nullptr;
  long long v = strtoll(text, &end, 10);
  // Examples: "30" gives 30; "  +5s" gives 5; "abc" leaves end at text and gives 0; "0" and "-3"
  // give 0. "5000000" gives 0, since 5000000 is above 4294967 and its milliseconds would not fit
  // in 32 bits.
  if (end == text || errno == ERANGE || v <= 0 || v > STAMP_MAX_SEC) return 0;
  return static_cast<xui32>(v);
}

}  // namespace

// ---------------------------------------------------------------------------
// Instance answers.

ScfgRtn scfgGetBlkInstInfo(IpcID ipcid, ScfgBlkInstInfo* biInfo) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(biInfo);
  BlkSts rec;
  // Fills the local rec. A false result means no status record exists for this IpcID, which is
  // reported as scfgRtnNotExist.
  if (gShmMng.mGetBlkSts(ipcid, &rec) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get blk sts. %s", __func__, ipcID2Str(ipcid));
    return scfgRtnNotExist;
  }
  fillInstInfo(rec, biInfo);
  SCFG_LOG(L_DEB2, "[DUMP][%s] %s", __func__, scfgBlkInstInfo2Str(biInfo));
  SCFG_END();
  return scfgRtnSucc;
}

// Only builds the IpcID from its three parts. Whether that instance exists is decided by the IpcID
// form this call forwards to.
ScfgRtn scfgGetBlkInstInfo(xHostID hid, xBlockID bid, xInstID instID, ScfgBlkInstInfo* biInfo) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(biInfo);
  return scfgGetBlkInstInfo(ipcIDMake(hid, bid, instID), biInfo);
}

// An unknown block name gives scfgRtnFail here. The instance itself is then checked by the IpcID
// form.
ScfgRtn scfgGetBlkInstInfo(xHostID hid, const char* name, xInstID instID, ScfgBlkInstInfo* biInfo) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_STR_CHECK(name);
  SCFG_PTR_CHECK(biInfo);
  BlkInfo blk;
  if (gShmMng.mGetBlkInfo(name, &blk) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get blk info (bname: %s)", __func__, name);
    return scfgRtnFail;
  }
  return scfgGetBlkInstInfo(ipcIDMake(hid, blk.mID, instID), biInfo);
}

// The host part is this process's own host id. If that cannot be read, the call fails without a
// log line.
ScfgRtn scfgGetMyBlkInstInfo(xBlockID bid, xInstID instID, ScfgBlkInstInfo* biInfo) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(biInfo);
  xHostID hid = 0;
  if (gShmMng.mGetMyHostID(&hid) != uTrue) return scfgRtnFail;
  return scfgGetBlkInstInfo(ipcIDMake(hid, bid, instID), biInfo);
}

ScfgRtn scfgGetMyBlkInstInfo(const char* name, xInstID instID, ScfgBlkInstInfo* biInfo) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_STR_CHECK(name);
  SCFG_PTR_CHECK(biInfo);
  xHostID hid = 0;
  if (gShmMng.mGetMyHostID(&hid) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get current host id", __func__);
    return scfgRtnFail;
  }
  BlkInfo blk;
  if (gShmMng.mGetBlkInfo(name, &blk) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get blk info (name: %s)", __func__, name);
    return scfgRtnNotExist;
  }
  return scfgGetMyBlkInstInfo(blk.mID, instID, biInfo);
}

// pid 0 is rejected before any lookup. The record found by pid supplies only the block and
// instance numbers; the answer is then read again through this process's host id.
ScfgRtn scfgGetMyBlkInstInfo(pid_t pid, ScfgBlkInstInfo* biInfo) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(biInfo);
  BlkSts rec;
  if (pid == 0 || gShmMng.mGetBlkSts(pid, &rec) != uTrue) {
    SCFG_LOG(L_CRIT, "[ERR][%s]fail to get blk sts (pid: %d)", __func__, static_cast<int>(pid));
    return scfgRtnBadVal;
  }
  SCFG_LOG(L_DEB2, "[DUMP][%s] process(%u) is blockID(%u) instID(%u)", __func__, static_cast<unsigned>(pid),
           static_cast<unsigned>(rec.mIpcID.ipcid_s.mBlkID), static_cast<unsigned>(rec.mIpcID.ipcid_s.mInstID));
  return scfgGetMyBlkInstInfo(rec.mIpcID.ipcid_s.mBlkID, rec.mIpcID.ipcid_s.mInstID, biInfo);
}

ScfgRtn scfgGetBlkInstSts(IpcID ipcID, SCFG_BLK_STS* blkSts) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(blkSts);
  BlkSts rec;
  if (gShmMng.mGetBlkSts(ipcID, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] invalid ipcID. %s", __func__, ipcID2Str(ipcID));
    return scfgRtnNotExist;
  }
  *blkSts = rec.mBlkSts;
  ScfgNumText unk;
  SCFG_LOG(L_DEB2, "[DUMP][%s] %s status(%s)", __func__, ipcID2Str(ipcID), scfgStsText(rec.mBlkSts, &unk));
  SCFG_END();
  return scfgRtnSucc;
}

namespace {
// Shared body of both scfgGetBlkInstStsStr forms. An unknown IpcID gives scfgRtnFail here. The
// sized form needs room for the text plus its NUL: with size 4 and a 4-character text, len 4 >= 4
// returns scfgRtnBadVal and out is untouched.
ScfgRtn stsStr(const char* fn, IpcID ipcID, char* out, size_t size, bool sized) {
  BlkSts rec;
  if (gShmMng.mGetBlkSts(ipcID, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] invalid ipcID. %s", fn, ipcID2Str(ipcID));
    return scfgRtnFail;
  }
  ScfgNumText unk;
  const char* text = scfgStsText(rec.mBlkSts, &unk);
  size_t len = strlen(text);
  if (sized) {
    if (len >= size) {
      SCFG_LOG(L_CRIT, "[ERR][%s]buf size(%d) is less then blkSts (%d)", fn, static_cast<int>(size),
               static_cast<int>(len));
      return scfgRtnBadVal;
    }
  } else if (len > 4) {
    // The two-argument form writes at most 4 characters and the terminator.
    len = 4;
  }
  // out is written only after every check has passed, so on failure the caller's buffer keeps its
  // old contents.
  memcpy(out, text, len);
  out[len] = '\0';
  SCFG_LOG(L_DEB2, "[DUMP][%s] %s status(%s)", fn, ipcID2Str(ipcID), text);
  // Writes the end trace itself, because both callers return this function's result directly.
  SCFG_LOG(L_DEB3, "<<<<< [END %s]", fn);
  return scfgRtnSucc;
}
}  // namespace

ScfgRtn scfgGetBlkInstStsStr(IpcID ipcID, char* blkStsStr) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(blkStsStr);
  return stsStr(__func__, ipcID, blkStsStr, 0, false);
}

ScfgRtn scfgGetBlkInstStsStr(IpcID ipcID, char* blkStsStr, size_t size) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(blkStsStr);
  return stsStr(__func__, ipcID, blkStsStr, size, true);
}

ScfgRtn scfgGetBlkLogInfo(xHostID hID, const char* bName, xInstID instNum, xui32* pLogLevel, xui32* pLogMask,
                          char* pLogStr) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_STR_CHECK(bName);
  SCFG_PTR_CHECK(pLogLevel);
  SCFG_PTR_CHECK(pLogMask);
  BlkInfo blk;
  // The name is resolved first to a block id and then to an IpcID. Any failure of scfgGetBlkIpcID
  // is returned unchanged.
  if (gShmMng.mGetBlkInfo(bName, &blk) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s]invalid block name(%s)", __func__, bName);
    return scfgRtnNotExist;
  }
  IpcID id;
  ScfgRtn rtn = scfgGetBlkIpcID(hID, blk.mID, instNum, &id);
  if (rtn != scfgRtnSucc) {
    SCFG_LOG(L_WARN, "[WARN][%s]scfgGetBlkIpcID() fail", __func__);
    return rtn;
  }
  BlkSts rec;
  if (gShmMng.mGetBlkSts(id, &rec) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s]invailed ipcid %s", __func__, ipcID2Str(id));
    return scfgRtnNotExist;
  }
  *pLogLevel = rec.mLogLevel;
  *pLogMask = rec.mLogMask;
  // A NULL text from uLogGet becomes "", so pLogStr still receives an empty string and the log
  // line still has text to print.
  const char* text = uLogGet(rec.mLogLevel, rec.mLogMask);
  if (text == nullptr) text = "";
  if (pLogStr != nullptr) {
    // The keyword text has at most 240 characters; the buffer holds 241.
    size_t n = strnlen(text, 240);
    memcpy(pLogStr, text, n);
    pLogStr[n] = '\0';
  }
  SCFG_LOG(L_DEB2, "[DUMP][%s]LogLevel:0x%08x, LogMask:0x%08x, Str:%s", __func__, rec.mLogLevel, rec.mLogMask,
           text);
  SCFG_END();
  return scfgRtnSucc;
}

// ---------------------------------------------------------------------------
// Reports to the platform manager.

ScfgRtn scfgPutVersion(IpcID ipcID, const char* version, const char* time) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_STRNULL_CHECK(version);
  SCFG_STRNULL_CHECK(time);
  size_t vLen = strlen(version);
  size_t tLen = strlen(time);
  // The record is probed first, so an unknown IpcID reports scfgRtnNotExist even when a text is
  // also too long.
  BlkSts probe;
  if (gShmMng.mGetBlkSts(ipcID, &probe) != uTrue) {
    SCFG_LOG(L_WARN, "[WARN][%s] invalid ipcID %s", __func__, ipcID2Str(ipcID));
    return scfgRtnNotExist;
  }
  // At most 63 characters are accepted, leaving the zero byte that setVersion depends on.
  if (vLen >= SCFG_NAME_LEN) {
    SCFG_LOG(L_WARN, "[WARN][%s] too large version_release(%s) > max(%u)", __func__, version,
             static_cast<unsigned>(SCFG_NAME_LEN - 1));
    return scfgRtnFail;
  }
  if (tLen >= SCFG_NAME_LEN) {
    SCFG_LOG(L_WARN, "[WARN][%s] too large version_time(%s) > max(%u)", __func__, time,
             static_cast<unsigned>(SCFG_NAME_LEN - 1));
    return scfgRtnFail;
  }
  VersionArg arg = {version, time};
  Boolean missing = uFalse;
  // missing tells an absent record (scfgRtnNotExist) apart from any other failure of the update
  // (scfgRtnFail).
  if (gShmMng.mUpdateBlkSts(ipcID, setVersion, &arg, &missing) != uTrue) {
    if (missing == uTrue) {
      SCFG_LOG(L_WARN, "[WARN][%s] invalid ipcID %s", __func__, ipcID2Str(ipcID));
      return scfgRtnNotExist;
    }
    SCFG_LOG(L_WARN, "[WARN][%s] update block status fail. %s", __func__, ipcID2Str(ipcID));
    return scfgRtnFail;
  }
  SCFG_APPLOG(L_MAJ, "[VERSION] %s %s", version, time);
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgSetBlkStartupComp(IpcID ipcID) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  Boolean missing = uFalse;
  if (gShmMng.mUpdateBlkSts(ipcID, setStartupComp, nullptr, &missing) != uTrue) {
    if (missing == uTrue) {
      SCFG_LOG(L_WARN, "[WARN][%s] invalid ipcID %s", __func__, ipcID2Str(ipcID));
      return scfgRtnNotExist;
    }
    SCFG_LOG(L_WARN, "[WARN][%s] update block status fail. %s", __func__, ipcID2Str(ipcID));
    return scfgRtnFail;
  }
  SCFG_LOG(L_DEB2, "[DUMP][%s] %s startup complete OK", __func__, ipcID2Str(ipcID));
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgSetBlkTimestamp(IpcID ipcID, Boolean logCheck) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  // mWasComp starts as uTrue; it is read only after a successful update, which always overwrites
  // it.
  StampArg arg = {uTrue, 0, 0};
  Boolean missing = uFalse;
  if (gShmMng.mUpdateBlkSts(ipcID, setStamp, &arg, &missing) != uTrue) {
    if (missing == uTrue) {
      SCFG_LOG(L_WARN, "[WARN][%s] invalid ipcID %s", __func__, ipcID2Str(ipcID));
      return scfgRtnNotExist;
    }
    SCFG_LOG(L_WARN, "[WARN][%s] update block status fail. %s", __func__, ipcID2Str(ipcID));
    return scfgRtnFail;
  }
  // Logged only on the stamp that set mComp itself, that is, when start-up had not yet been marked
  // complete.
  if (arg.mWasComp == uFalse) SCFG_LOG(L_DEB2, "[DUMP][%s] %s complete ", __func__, ipcID2Str(ipcID));
  // With logCheck uFalse, the level and mask read from the record are ignored and the process
  // keeps its own settings.
  if (logCheck == uTrue) {
    // The record is the authority: level first, then the library mask, each
    // change announced under the settings in force at that moment.
    if (g_logLev != arg.mLogLevel) {
      xui32 old = g_logLev;
      ULOG(L_MAJ, APP, "Scfg", "[LOG] level change (0x%08x) => (0x%08x)", old, arg.mLogLevel);
      g_logLev = arg.mLogLevel;
    }
    if (g_procMask != arg.mLogMask) {
      xui32 old = g_procMask;
      ULOG(L_MAJ, APP, "Scfg", "[LOG] mask change (0x%08x) => (0x%08x)", old, arg.mLogMask);
      g_procMask = arg.mLogMask;
    }
  }
  SCFG_LOG(L_DEB2, "[DUMP][%s] %s timestamp OK", __func__, ipcID2Str(ipcID));
  SCFG_END();
  return scfgRtnSucc;
}

ScfgRtn scfgStartTimestamp(BkWorld* pWorld, IpcID ipcID) {
  SCFG_START();
  SCFG_OPEN_CHECK();
  SCFG_PTR_CHECK(pWorld);
  // Start-up completion comes first; if it fails, no timer is started and its result is returned.
  ScfgRtn rtn = scfgSetBlkStartupComp(ipcID);
  if (rtn != scfgRtnSucc) {
    ScfgNumText unk;
    SCFG_LOG(L_CRIT, "[ERR][%s]scfgStartTimestamp : startup complete fail. IpcID[%s]. Err[%u:%s]", __func__,
             ipcID2Str(ipcID), static_cast<unsigned>(rtn), scfgRtnText(rtn, &unk));
    return rtn;
  }
  xui32 sec = 0;
  char value[SCFG_NAME_LEN];
  // value has 64 bytes, as the two-argument scfgGetSysParamValue requires. A failed read leaves
  // sec at 0, which selects the default.
  if (scfgGetSysParamValue(STAMP_PARAM, value) == scfgRtnSucc) sec = parseInterval(value);
  if (sec == 0) {
    SCFG_LOG(L_WARN, "[WARN][%s]get system paramter[%s] Fail", __func__, STAMP_PARAM);
    SCFG_LOG(L_WARN, "[WARN][%s]set def blk timestamp intv(%d)", __func__, static_cast<int>(STAMP_DEF_SEC));
    sec = STAMP_DEF_SEC;
  }
  // sec is at most 4294967, so the product fits in 32 bits: 4294967 * 1000 = 4294967000. With the
  // default of 1 second the interval is 1000 ms.
  xui32 intervalMs = sec * 1000;
  if (bkTTmInit(pWorld, TTM_100Msec) != bkRtn_SUCCESS) {
    SCFG_LOG(L_CRIT, "[ERR][%s][PlsmBlkMng Init Fail]", __func__);
    return scfgRtnFail;
  }
  IpcID arg = ipcID;
  BkTTmInfo info;
  memset(&info, 0, sizeof(info));
  info.mTimeMsec = intervalMs;
  info.mRepeatNum = 0;
  info.mUserPtr = nullptr;
  info.mArg = &arg;
  info.mArgSize = sizeof(arg);
  info.mTTmHandle = ttmStampHandle;
  info.mRes = TTM_100Msec;
  info.mChunkSize = 0;
  xui32 tmID = 0;
  // tmID is only logged and is not kept anywhere in this file.
  if (bkTTmSet(info, &tmID) != bkRtn_SUCCESS) {
    SCFG_LOG(L_CRIT, "[ERR][%s]scfgStartTimestamp : timer[%u] set Fail", __func__, intervalMs);
    return scfgRtnFail;
  }
  SCFG_LOG(L_DEB2, "[DUMP][%s]scfgStartTimestamp : IpcID[%s] tmID[%u] interval[%u]", __func__, ipcID2Str(ipcID), tmID,
           intervalMs);
  SCFG_END();
  return scfgRtnSucc;
}

// Stores the pid and load time through setInfo. An absent record gives scfgRtnNotExist; any other
// update failure gives scfgRtnFail.
ScfgRtn scfgSetBlkInfo(IpcID ipcID, pid_t pid, xTimeStamp loadTime) {
  InfoArg arg = {pid, loadTime};
  Boolean missing = uFalse;
  if (gShmMng.mUpdateBlkSts(ipcID, setInfo, &arg, &missing) != uTrue) {
    if (missing == uTrue) {
      SCFG_LOG(L_CRIT, "[ERR][%s]fail to get blk sts. %s", __func__, ipcID2Str(ipcID));
      return scfgRtnNotExist;
    }
    SCFG_LOG(L_CRIT, "[ERR][%s] update block status fail. %s", __func__, ipcID2Str(ipcID));
    return scfgRtnFail;
  }
  SCFG_END();
  return scfgRtnSucc;
}

// ---------------------------------------------------------------------------
// Texts.

char* scfgUtilBlkSts2Str(BlkSts* sts) {
  // The buffer is emptied first, so a NULL record returns "".
  gBlkStsStr[0] = '\0';
  if (sts == nullptr) return gBlkStsStr;
  ScfgNumText unk;
  const char* st = scfgStsText(sts->mBlkSts, &unk);
  snprintf(gBlkStsStr, sizeof(gBlkStsStr), "%s sts(%s) tmID(%u) pid(%u)", ipcID2Str(sts->mIpcID), st, sts->mTmID,
           static_cast<unsigned>(sts->mPid));
  return gBlkStsStr;
}

char* scfgUtilTimeStamp2Str(xTimeStamp t) {
  gTimeStampStr[0] = '\0';
  // The stamp is treated as seconds for time_t. If localtime_r fails, the emptied buffer is
  // returned as "".
  time_t tt = static_cast<time_t>(t);
  struct tm tmv;
  if (localtime_r(&tt, &tmv) == nullptr) return gTimeStampStr;
  // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
  snprintf(gTimeStampStr, sizeof(gTimeStampStr), "%04d/%02d/%02d %02d:%02d:%02d", tmv.tm_year + 1900, tmv.tm_mon + 1,
           tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
  return gTimeStampStr;
}

char* scfgBlkInstInfo2Str(ScfgBlkInstInfo* binst) {
  gBlkInstInfoStr[0] = '\0';
  if (binst == nullptr) return gBlkInstInfoStr;
  // Three separate scratch texts, because all three lookups feed one snprintf call; with a single
  // shared buffer, one text could overwrite another before printing.
  ScfgNumText u1, u2, u3;
  snprintf(gBlkInstInfoStr, sizeof(gBlkInstInfoStr), "%s pid(%u) port(%u) sts(%s) reason(%s) by(%s)",
           ipcID2Str(binst->mIpcID), static_cast<unsigned>(binst->mPid), static_cast<unsigned>(binst->mPort),
           scfgStsText(binst->mSts, &u1), scfgDRsnText(binst->mDRsn, &u2), scfgRWhoText(binst->mRWho, &u3));
  return gBlkInstInfoStr;
}
