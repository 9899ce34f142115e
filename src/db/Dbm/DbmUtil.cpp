// The client's printers, logging, link helpers and configuration lookups.
#include <errno.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BkUtil.h"
#include "CfgSHMMng.h"
#include "Dbm.h"
#include "DbmLog.h"
#include "IpcUtil.h"
#include "Scfg.h"
#include "ULogCtl.h"

namespace {

// Source name given to every log line written from this file.
const char kSrc[] = "DbmUtil";

// One log line at most.
constexpr size_t kLineMax = 10240;
// The static buffers of the printers.
constexpr size_t kTextBuf = 32;
// Size of dbmEvent2Str's static buffer.
constexpr size_t kEventBuf = 1024;

// The monitor's port for a direct link when the store names none.
constexpr unsigned short kDbmDefaultPort = 11245;
// Value written to *connNum by dbmUtilGetConnInfo when the caller asks for it.
constexpr unsigned int kDbmConnNum = 32;
// Room written into the caller's host buffer, which must hold at least 11 bytes. A longer loopback
// name is cut to 10 characters.
constexpr size_t kLoopNameRoom = 11;

// Gives an empty string when scfgRtn2Str has no text, so it can be printed with %s.
const char* rtnText(ScfgRtn r) {
  const char* t = scfgRtn2Str(r, nullptr);
  return t != nullptr ? t : "";
}

// "%s> " + message (+ ": <errno text>") (+ " [thr#%lu]"), cut to one line.
void logLine(const char* file, int line, const char* func, xui32 logMask, xui32 logLevel, const char* sysText,
             const char* fmt, va_list ap) {
  // The same guard as the macros is checked again because dbmLogMsg and dbmLogSys are callable
  // directly.
  if ((g_procMask & logMask) == 0 || (g_logLev & logLevel) == 0) return;
  char text[kLineMax];
  size_t n = 0;
  // snprintf returns the length it wanted, not what it wrote. add clamps n to 10239, so each later
  // write still gets at least one byte for its terminator. For example, a 12000-byte message
  // leaves n at 10239 and the suffixes write nothing.
  auto add = [&](int w) {
    if (w > 0) n += static_cast<size_t>(w);
    if (n >= sizeof(text)) n = sizeof(text) - 1;
  };
  add(snprintf(text, sizeof(text), "%s> ", func != nullptr ? func : ""));
  add(vsnprintf(text + n, sizeof(text) - n, fmt, ap));
  if (sysText != nullptr) add(snprintf(text + n, sizeof(text) - n, ": %s", sysText));
  if (g_DbmThrIdPrn == uTrue)
    add(snprintf(text + n, sizeof(text) - n, " [thr#%lu]", static_cast<unsigned long>(pthread_self())));
  // The finished text goes in as a %s argument, so a % inside the message is not read as a format
  // again.
  uLogGen(logLevel, file, line, "%s", text);
}

struct CodeText {
  xui32 code;
  const char* text;
};

// Linear scan over a table whose size comes from the array reference. Returns the first row with
// the code, or nullptr.
template <size_t N>
const char* lookup(const CodeText (&table)[N], xui32 code) {
  for (const CodeText& row : table)
    if (row.code == code) return row.text;
  return nullptr;
}

const CodeText kEventTypes[] = {{dbmEventType_DB_STATUS_CHANGED, "DB_STATUS_CHANGED"}, {dbmEventType_SERVICE, "SERVICE"}};
const CodeText kStatuses[] = {{dbmStatus_DB_INIT, "DB_INIT"},
                              {dbmStatus_DB_NORMAL, "DB_NORMAL"},
                              {dbmStatus_DB_ABNORMAL, "DB_ABNORMAL"},
                              {dbmStatus_DB_REPGAP, "DB_REPGAP"},
                              {dbmStatus_DB_OVERLOAD, "DB_OVERLOAD"}};
const CodeText kConnStates[] = {{dbmConnState_CONNECTED, "CONN_CONNECTED"},
                                {dbmConnState_DISCONNECTED, "CONN_DISCONNECTED"},
                                {dbmConnState_CLOSED, "CONN_CLOSED"}};
const CodeText kRtns[] = {{dbmRtn_SUCCESS, "SUCCESS"},
                          {dbmRtn_ERROR, "ERROR"},
                          {dbmRtn_BADARG, "BAD ARGUMENT"},
                          {dbmRtn_NOTCONN, "NOT CONNECTED"},
                          {dbmRtn_SENDFAIL, "SEND FAILURE"}};

// A known text, or the unknown form, into buff or the printer's own buffer.
template <size_t N>
char* print(const CodeText (&table)[N], xui32 code, const char* unknownFmt, DbmText* buff, DbmText* own) {
  // With buff null, the printer's static buffer is used, and the next such call overwrites it.
  // With buff, the caller owns the text.
  char* out = (buff != nullptr ? buff : own)->mText;
  const char* t = lookup(table, code);
  if (t != nullptr)
    snprintf(out, DbmText::SIZE, "%s", t);
  else
    snprintf(out, DbmText::SIZE, unknownFmt, code);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Logging.

xi32 dbmLogOpen(char* blkName, int instId, Boolean dbmThrIdPrn) {
  // The thread-id flag is set first, so it applies from the first line after the log opens.
  g_DbmThrIdPrn = dbmThrIdPrn;
  return uLogOpen(blkName, instId, nullptr, nullptr);
}

xi32 dbmLogClose() { return uLogClose(); }

void dbmLogMsg(const char* file, int line, const char* func, xui32 logMask, xui32 logLevel, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  logLine(file, line, func, logMask, logLevel, nullptr, fmt, ap);
  va_end(ap);
}

void dbmLogSys(const char* file, int line, const char* func, xui32 logMask, xui32 logLevel, const char* fmt, ...) {
  // errno is saved before strerror_r or anything else can change it. The pointer form of
  // strerror_r returns either sys or a static text.
  const int err = errno;
  char sys[256];
  const char* sysText = strerror_r(err, sys, sizeof(sys));
  va_list ap;
  va_start(ap, fmt);
  logLine(file, line, func, logMask, logLevel, sysText, fmt, ap);
  va_end(ap);
}

// ---------------------------------------------------------------------------
// Printers.

char* dbmEventType2Str(DbmEventType type) {
  // Known types return the table literal. Any other value is written into own, so type 7 gives
  // unknown[7], and the next unknown call overwrites it.
  static char own[kTextBuf];
  const char* t = lookup(kEventTypes, type);
  if (t != nullptr) return const_cast<char*>(t);
  snprintf(own, sizeof(own), "unknown[%u]", static_cast<unsigned>(type));
  return own;
}

char* dbmStatus2Str(DbmStatus status, DbmText* buff) {
  static DbmText own;
  // Only the single flag values are listed. A combined value such as 3 prints unknown[3], not two
  // names.
  return print(kStatuses, status, "unknown[%u]", buff, &own);
}

char* dbmConnState2Str(DbmConnState state, DbmText* buff) {
  static DbmText own;
  return print(kConnStates, state, "unknown[%u]", buff, &own);
}

char* dbmRtn2Str(DbmRtn rtn, DbmText* buff) {
  static DbmText own;
  // Like print, but the unknown form prints the code signed, because DbmRtn is an int.
  char* out = (buff != nullptr ? buff : &own)->mText;
  const char* t = lookup(kRtns, static_cast<xui32>(rtn));
  if (t != nullptr)
    snprintf(out, DbmText::SIZE, "%s", t);
  else
    snprintf(out, DbmText::SIZE, "unknow[%d]", static_cast<int>(rtn));
  return out;
}

char* dbmEvent2Str(DbmEvent* event) {
  static char own[kEventBuf];
  own[0] = '\0';
  // A null event yields the empty string rather than null.
  if (event == nullptr) return own;
  int n = snprintf(own, sizeof(own), "type(%s) ", dbmEventType2Str(event->mType));
  // at is clamped the same way as in logLine, so the append below always has room for its
  // terminator.
  size_t at = n > 0 && static_cast<size_t>(n) < sizeof(own) ? static_cast<size_t>(n) : sizeof(own) - 1;
  if (event->mType == dbmEventType_DB_STATUS_CHANGED) {
    // Each status gets its own buffer. Without them, both calls in one snprintf would share the
    // static buffer and print the same text twice.
    DbmText o, c;
    snprintf(own + at, sizeof(own) - at, "DB STATUS CHANGED: mOldStatus(%s) -> mCurStatus(%s)",
             dbmStatus2Str(event->u.mStatus.mOldStatus, &o), dbmStatus2Str(event->u.mStatus.mCurStatus, &c));
  } else if (event->mType == dbmEventType_SERVICE) {
    // Any state other than CONNECTED, CLOSED included, prints as unavailable. Types other than the
    // two known ones end after type(...).
    snprintf(own + at, sizeof(own) - at, "%s",
             event->u.mConn.mState == dbmConnState_CONNECTED ? "AVAILABLE [CONNECTED]" : "UNAVAILABLE [DISCONNECTED]");
  }
  return own;
}

void dbmMsgArrayGrowFn(void* gen, int oldMaxEleNum) {
  DbmMsgArray* table = static_cast<DbmMsgArray*>(gen);
  // gen is the handler array that grew; the growth is only logged.
  DBM_LOG(kSrc, L_MIN, "oldMaxEleNum(%u) -> mMaxEleNum(%u)", static_cast<unsigned>(oldMaxEleNum),
          table != nullptr ? table->mMaxEleNum : 0u);
}

// ---------------------------------------------------------------------------
// Link helpers and lookups.

Boolean dbmUtilGetConnInfo(BkIPvMode* ipmode, char* host, unsigned short* port, unsigned int* connNum) {
  if (ipmode == nullptr || host == nullptr) {
    DBM_LOG(kSrc, L_MIN, "invalid input: ipmode(%p) host(%p)", static_cast<void*>(ipmode), static_cast<void*>(host));
    return uFalse;
  }
  const char* v6 = ipcUtilLoopHostName(bkIPvModeV6);
  const char* v4 = ipcUtilLoopHostName(bkIPvModeV4);
  BkAddr addr;
  memset(static_cast<void*>(&addr), 0, sizeof(addr));
  // The IPv6 loopback name is tried first. addr is cleared again before the IPv4 attempt, so
  // nothing from the failed lookup carries over.
  if (bkUtilSetAddrFromHostName(bkIPvModeV6, v6, &addr, 0) == bkRtn_SUCCESS) {
    snprintf(host, kLoopNameRoom, "%s", v6);
    *ipmode = bkIPvModeV6;
    DBM_LOG(kSrc, L_DEB0, "IPv6 conn: host(%s), ipmode(%d)", host, static_cast<int>(*ipmode));
  } else {
    memset(static_cast<void*>(&addr), 0, sizeof(addr));
    if (bkUtilSetAddrFromHostName(bkIPvModeV4, v4, &addr, 0) != bkRtn_SUCCESS) {
      DBM_LOG(kSrc, L_MIN, "bkUtilSetAddrFromHostName failed: cannot find these hostname(%s, %s)", v6, v4);
      return uFalse;
    }
    snprintf(host, kLoopNameRoom, "%s", v4);
    *ipmode = bkIPvModeV4;
    DBM_LOG(kSrc, L_DEB0, "IPv4 conn: host(%s), ipmode(%d)", host, static_cast<int>(*ipmode));
  }
  // A null port skips the store entirely and leaves *connNum unwritten. host and *ipmode are
  // already set even if scfgOpen then fails.
  if (port != nullptr) {
    // The store may be the process's own, opened long before: only a store
    // opened here is closed again.
    const bool wasOpen = scfgIsOpen() == uTrue;
    ScfgRtn r = scfgOpen();
    if (r != scfgRtnSucc) {
      DBM_LOG(kSrc, L_MIN, "scfgOpen failed(%d:%s)", static_cast<int>(r), rtnText(r));
      return uFalse;
    }
    char value[64] = {0};
    if (gShmMng.mGetSysParam("DMB_PORT", value) == uTrue) {
      *port = static_cast<unsigned short>(atol(value));
      DBM_LOG(kSrc, L_DEB0, "port(%d)", *port);
    } else {
      *port = kDbmDefaultPort;
      DBM_LOG(kSrc, L_MIN, "mGetSysParam DBM_PORT_NAME(%s) failed, so use DBM_DEFAULT_PORT(%d)", "DMB_PORT",
              kDbmDefaultPort);
    }
    if (!wasOpen) scfgClose();
    if (connNum != nullptr) *connNum = kDbmConnNum;
  }
  DBM_LOG(kSrc, L_DEB0, "succeed: host(%s) port(%d)", host, port != nullptr ? *port : 0);
  return uTrue;
}

Boolean dbmGetBlkInfo(char* blkName, xInstID instId, DbmBlkInfo* blkInfo) {
  // The name must fit mBlkName with its terminator, so at most 63 characters.
  if (blkName == nullptr || blkInfo == nullptr || strlen(blkName) >= sizeof(blkInfo->mBlkName)) {
    DBM_LOG(kSrc, L_MAJ, "invalid input: blkName(%p) blkInfo(%p)", static_cast<void*>(blkName),
            static_cast<void*>(blkInfo));
    return uFalse;
  }
  DbmBlkInfo& b = *blkInfo;
  snprintf(b.mBlkName, sizeof(b.mBlkName), "%s", blkName);
  // The lookups run in dependency order: the host address needs mHostId, the port needs mIpcId,
  // and the stamp needs mBlkId. A failure leaves the fields already found written.
  if (scfgGetBlkID(blkName, &b.mBlkId) != scfgRtnSucc) {
    DBM_LOG(kSrc, L_MAJ, "scfgGetBlkID failed: blkName(%s)", blkName);
    return uFalse;
  }
  b.mInstId = instId;
  if (scfgGetMyIpcID(blkName, instId, &b.mIpcId) != scfgRtnSucc) {
    DBM_LOG(kSrc, L_MAJ, "scfgGetMyIpcID failed: blkName(%s) instId(%d)", blkName, static_cast<int>(instId));
    return uFalse;
  }
  if (scfgGetMyHostID(&b.mHostId) != scfgRtnSucc) {
    DBM_LOG(kSrc, L_MAJ, "scfgGetMyHostID failed");
    return uFalse;
  }
  if (scfgGetHostIpcAddr(b.mHostId, &b.mIpMode, b.mLocalIp, sizeof(b.mLocalIp)) != scfgRtnSucc) {
    DBM_LOG(kSrc, L_MAJ, "scfgGetHostIpcAddr failed: hostId(%d)", static_cast<int>(b.mHostId));
    return uFalse;
  }
  if (scfgGetBlkInstPort(b.mIpcId, &b.mPort) != scfgRtnSucc) {
    DBM_LOG(kSrc, L_MAJ, "scfgGetBlkInstPort failed");
    return uFalse;
  }
  if (scfgGetBlkMaxStamp(b.mBlkId, &b.mMaxStamp) != scfgRtnSucc) {
    DBM_LOG(kSrc, L_MAJ, "scfgGetBlkMaxStamp failed: blkId(%u)", static_cast<unsigned>(b.mBlkId));
    return uFalse;
  }
  DBM_LOG(kSrc, L_CRIT, "blkName(%s) blkId(%u) instId(%d) ipcId(0x%08x:%s) hostId(%d) localIp(%s) port(%d) maxStamp(%u)",
          b.mBlkName, static_cast<unsigned>(b.mBlkId), static_cast<int>(b.mInstId), b.mIpcId.ipcid_i,
          ipcID2Str(b.mIpcId), static_cast<int>(b.mHostId), b.mLocalIp, b.mPort, b.mMaxStamp);
  return uTrue;
}

// Loops because write may take fewer bytes than asked. EINTR restarts the same write; a 0 or any
// other error stops with -1, logged with the errno text.
ssize_t dbmWriten(int fd, const void* vptr, size_t n) {
  const char* p = static_cast<const char*>(vptr);
  size_t left = n;
  while (left > 0) {
    ssize_t w = write(fd, p, left);
    if (w <= 0) {
      if (w < 0 && errno == EINTR) continue;
      DBM_LOG_SYS(kSrc, L_CRIT, "write error on sfd(%d)", fd);
      return -1;
    }
    left -= static_cast<size_t>(w);
    p += w;
  }
  return static_cast<ssize_t>(n);
}

// A read of 0 means end of input and returns the count so far. For example, a peer that closes
// after 20 of 32 bytes yields 20; only errors other than EINTR give -1.
ssize_t dbmReadn(int fd, void* vptr, size_t n) {
  char* p = static_cast<char*>(vptr);
  size_t left = n;
  while (left > 0) {
    ssize_t r = read(fd, p, left);
    if (r < 0) {
      if (errno == EINTR) continue;
      DBM_LOG(kSrc, L_CRIT, "read error(%d) on sfd(%d)", errno, fd);
      return -1;
    }
    if (r == 0) break;
    left -= static_cast<size_t>(r);
    p += r;
  }
  return static_cast<ssize_t>(n - left);
}
