// Process log: record writers (uLogGen, uLogRaw, uLogNet) and size rotation.
#include "ULog.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "ULogNet.h"

// ---------------------------------------------------------------------------
// Logger state.
xui32 g_logLev = 0;
xui32 g_procMask = 0xFFFFFFFF;
xi32 g_logSize = 4000000;
xi32 m_bkupNo = 1;
char g_destFile[128] = "./temp.log";
char m_msgFile[128] = "";
char g_destAddr[128] = "localhost";
xi32 m_portNum = 0;
int m_destFd = -1;
int m_msgFd = -1;
int m_netFd = 0;
int m_seqNo = 0;
char g_blkName[256] = "";
xui32 g_instId = 0;
char m_tag[80] = "";
char m_defTag[80] = "";

namespace {

const char* const kSrc = "ULog.cpp";

// A network log session is open (first record with NET sent 'O').
Boolean bLogNetFlag = uFalse;
// Record counter of uLogNet, separate from m_seqNo.
xui32 s_netSeqNo = 0;

// Writes all len bytes unless the descriptor fails; the bytes written.
size_t sWriteAll(int fd, const char* p, size_t len) {
  size_t done = 0;
  while (done < len) {
    ssize_t n = write(fd, p + done, len - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

// The size of a kept file (record file under ONCEOPEN, message-body file) as
// this process has written it, for the rotation check. The kernel is asked
// when the descriptor is new to it, whenever the count passes a checkpoint
// (every eighth of the limit) and before every rotation, so that a file that
// an operator truncated, or that others also write, is measured afresh before
// it is judged full; between those points each record costs no status query.
struct KeptSize {
  int mFd;               // descriptor counted; -1 when none
  long long mSize;       // bytes in the file
  long long mCheckAt;    // ask the kernel again once mSize passes this
};
KeptSize s_destSize = {-1, 0, 0};
KeptSize s_msgSize = {-1, 0, 0};

// Measures fd afresh; false (count dropped) when the kernel cannot tell.
bool sMeasure(KeptSize* ks, int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    ks->mFd = -1;
    return false;
  }
  ks->mFd = fd;
  ks->mSize = static_cast<long long>(st.st_size);
  long long step = g_logSize > 8 ? g_logSize / 8 : 1;
  ks->mCheckAt = ks->mSize + step;
  if (ks->mCheckAt > g_logSize) ks->mCheckAt = g_logSize;
  return true;
}

// Size of fd for the rotation check: from the count when it holds, else from
// the kernel. false when neither can tell (the file is then not rotated).
bool sKeptSize(KeptSize* ks, int fd, bool fresh, long long* size) {
  if (fresh || ks->mFd != fd || ks->mSize > ks->mCheckAt || ks->mSize > g_logSize) {
    if (!sMeasure(ks, fd)) return false;
  }
  *size = ks->mSize;
  return true;
}

// Messages of the logger about its own files go to the terminal only: the
// log itself is what failed.
void sTtyPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void sTtyPrint(const char* fmt, ...) {
  if (!isatty(STDOUT_FILENO)) return;
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(line, sizeof(line), fmt, ap);
  va_end(ap);
  if (n < 0) return;
  if (n >= static_cast<int>(sizeof(line))) n = sizeof(line) - 1;
  sWriteAll(STDOUT_FILENO, line, static_cast<size_t>(n));
}

// Bounded appender over the record buffer: text never passes ULOG_NL_MAX,
// which is kept free for the newline.
struct RecBuf {
  char* mBuf;
  int mPos;

  void mAppendV(const char* fmt, va_list ap) {
    if (mPos >= ULOG_NL_MAX) return;
    int room = ULOG_NL_MAX - mPos + 1;  // includes the NUL written by vsnprintf
    int n = vsnprintf(mBuf + mPos, static_cast<size_t>(room), fmt, ap);
    if (n < 0) return;
    mPos = (n >= room) ? ULOG_NL_MAX : mPos + n;
  }
  void mAppend(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    va_list ap;
    va_start(ap, fmt);
    mAppendV(fmt, ap);
    va_end(ap);
  }
  // Ends the record with its newline; returns the text length after the prefix.
  int mFinish() {
    mBuf[mPos] = '\n';
    mBuf[mPos + 1] = '\0';
    return mPos + 1 - ULOG_PREFIX_LEN;
  }
};

// The time of a record: local broken-down time and the first four digits of
// the six-digit microsecond count.
struct RecTime {
  struct tm mTm;
  char mFrac[8];
};

void sGetRecTime(RecTime* rt) {
  // Records come many to a second: the broken-down time of the last second
  // seen is kept, so that only a new second costs a conversion.
  static time_t sLastSec = static_cast<time_t>(-1);
  static struct tm sLastTm;
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t sec = tv.tv_sec;
  if (sec != sLastSec) {
    localtime_r(&sec, &sLastTm);
    sLastSec = sec;
  }
  rt->mTm = sLastTm;
  long us = static_cast<long>(tv.tv_usec) % 1000000L;
  if (us < 0) us = 0;
  long frac = us / 100;  // the first four of the six digits
  for (int i = 3; i >= 0; --i, frac /= 10) rt->mFrac[i] = static_cast<char>('0' + frac % 10);
  rt->mFrac[4] = '\0';
}

// Session prefix "<block>_<instance> <marker>", cut at 79 characters.
void sSetNetPrefix(char* buf, char mark) {
  int n = snprintf(buf, ULOG_PREFIX_LEN, "%s_%d %c", g_blkName, static_cast<int>(g_instId), mark);
  if (n >= ULOG_PREFIX_LEN) buf[ULOG_PREFIX_LEN - 1] = '\0';
}

void sGenName(char* out, size_t size, const char* path, int gen) {
  if (gen <= 1)
    snprintf(out, size, "%s.old", path);
  else
    snprintf(out, size, "%s.old.%d", path, gen);
}

// Rotation by size: generation N is removed, every younger one moves up one
// step and the file itself becomes generation 1. A missing source is fine.
Boolean sRotate(const char* path) {
  int n = m_bkupNo < 1 ? 1 : m_bkupNo;
  char dst[512];
  char src[512];
  for (int x = n; x >= 1; --x) {
    sGenName(dst, sizeof(dst), path, x);
    if (x == 1)
      snprintf(src, sizeof(src), "%s", path);
    else
      sGenName(src, sizeof(src), path, x - 1);
    unlink(dst);
    if (rename(src, dst) != 0 && errno != ENOENT) {
      sTtyPrint("rename(%s, %s):: err=%s\n", src, dst, strerror(errno));
      return uFalse;
    }
  }
  return uTrue;
}

long long sFileSize(FILE* fp) {
  struct stat st;
  if (fstat(fileno(fp), &st) != 0) return 0;
  return static_cast<long long>(st.st_size);
}

// One-generation rotation of a stream opened for appending: while larger
// than `maxSize`, move it to "<path>.old" and reopen. One rotation at most,
// so a limit below 0 cannot spin. On failure *pRenameFail tells which step
// failed and errno holds the reason.
FILE* sOpenAppendOneGen(const char* path, xi32 maxSize, bool* pRenameFail, char* oldName, size_t oldSize) {
  *pRenameFail = false;
  sGenName(oldName, oldSize, path, 1);
  FILE* fp = fopen(path, "a");
  if (fp == nullptr) return nullptr;
  if (sFileSize(fp) > maxSize) {
    fclose(fp);
    unlink(oldName);
    if (rename(path, oldName) != 0 && errno != ENOENT) {
      *pRenameFail = true;
      return nullptr;
    }
    fp = fopen(path, "a");
  }
  return fp;
}

}  // namespace

const char* uLogLevTag(xui32 lev) {
  switch (lev) {
    case L_INFO: return "INF";
    case L_WARN: return "WAR";
    case L_MIN: return "MIN";
    case L_MAJ: return "MAJ";
    case L_CRIT: return "CRI";
    case L_DEB0: return "DB0";
    case L_DEB1: return "DB1";
    case L_DEB2: return "DB2";
    case L_DEB3: return "DB3";
    case L_MSGHD: return "MHD";
    case L_MSGBD: return "MBD";
    default: return "???";
  }
}

xi32 uLogGen(xui32 lev, const char* pFile, int line, const char* fmt, ...) {
  if (pFile == nullptr) pFile = "";

  // Target and working mask: message bodies always keep their file open.
  xui32 mask = g_logLev;
  const char* path;
  int* keptFd;
  if (lev == L_MSGBD) {
    mask |= 0xFFFFFF80u;
    path = m_msgFile;
    keptFd = &m_msgFd;
  } else {
    path = g_destFile;
    keptFd = &m_destFd;
  }
  const bool onceOpen = (mask & L_ONCEOPEN) != 0;

  char buf[ULOG_BUF_SIZE];
  memset(buf, 0, ULOG_PREFIX_LEN);

  // Network session marker. A NET bit without a sink socket cannot carry a
  // session: such a record is written as if NET were clear.
  const bool netOn = (mask & L_NET) != 0 && m_netFd > 0;
  if (netOn) {
    char mark = bLogNetFlag ? 'W' : 'O';
    bLogNetFlag = uTrue;
    sSetNetPrefix(buf, mark);
  } else if (bLogNetFlag) {
    // Cleared before the send, so that a failing send's own error record
    // (written with NET off) does not close the session a second time.
    bLogNetFlag = uFalse;
    sSetNetPrefix(buf, 'C');
    if (m_netFd > 0) uLogNetWriteMsg(m_netFd, buf, ULOG_PREFIX_LEN);
    memset(buf, 0, ULOG_PREFIX_LEN);
  }

  // File step: open (or reuse the kept descriptor) and rotate by size. A
  // descriptor opened for this record alone is measured by the kernel; a
  // kept one by the count of what was written through it.
  int fd = -1;
  KeptSize* kept = !onceOpen ? nullptr : lev == L_MSGBD ? &s_msgSize : &s_destSize;
  if ((mask & L_FILE) && !netOn) {
    bool rotated = false;
    for (;;) {
      fd = onceOpen ? *keptFd : -1;
      bool fresh = false;
      if (fd < 0) {
        fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0666);
        if (fd < 0) {
          int e = errno;
          sTtyPrint("[uLogGen] (%s, %d) open(\"%s\") fail::errno=%d(%s)\n", kSrc, __LINE__, path, e,
                    strerror(e));
          break;
        }
        if (onceOpen) *keptFd = fd;
        fresh = true;
      }
      long long size = 0;
      bool known;
      if (kept != nullptr) {
        known = sKeptSize(kept, fd, fresh, &size);
      } else {
        struct stat st;
        known = fstat(fd, &st) == 0;
        size = static_cast<long long>(st.st_size);
      }
      if (!rotated && known && size > g_logSize) {
        close(fd);
        if (onceOpen) *keptFd = -1;
        if (kept != nullptr) kept->mFd = -1;
        fd = -1;
        rotated = true;
        if (!sRotate(path)) return 0;
        continue;
      }
      break;
    }
  }

  // Header, tag, message, newline.
  RecTime rt;
  sGetRecTime(&rt);
  RecBuf rb{buf, ULOG_PREFIX_LEN};
  if (mask & L_SEQNO) {
    m_seqNo = static_cast<int>(static_cast<unsigned>(m_seqNo) + 1u);  // wraps instead of overflowing
    rb.mAppend("[%d] ", m_seqNo);
  }
  if (mask & L_YEAR) rb.mAppend("%04d", rt.mTm.tm_year + 1900);
  if (mask & L_DATE) rb.mAppend("%02d%02d ", rt.mTm.tm_mon + 1, rt.mTm.tm_mday);
  rb.mAppend(netOn ? "%02d:%02d:%02d.%s %d (%-14s, %4d) %3s NET " : "%02d:%02d:%02d.%s %d (%-14s, %4d) %3s ",
             rt.mTm.tm_hour, rt.mTm.tm_min, rt.mTm.tm_sec, rt.mFrac, static_cast<int>(g_instId), pFile, line,
             uLogLevTag(lev));
  if (m_tag[0] != '\0')
    rb.mAppend("%s ", m_tag);
  else if (m_defTag[0] != '\0')
    rb.mAppend("%s ", m_defTag);
  if (fmt != nullptr) {
    va_list ap;
    va_start(ap, fmt);
    rb.mAppendV(fmt, ap);
    va_end(ap);
  }
  const int len = rb.mFinish();
  const char* text = buf + ULOG_PREFIX_LEN;

  // Output: terminal, file, sink.
  if (mask & L_TTY) sWriteAll(STDOUT_FILENO, text, static_cast<size_t>(len));
  if (fd >= 0) {
    size_t written = sWriteAll(fd, text, static_cast<size_t>(len));
    if (!onceOpen)
      close(fd);
    else if (kept != nullptr && kept->mFd == fd)
      kept->mSize += static_cast<long long>(written);
  }
  if (netOn && m_netFd > 0) uLogNetWriteMsg(m_netFd, buf, ULOG_PREFIX_LEN + len);
  return 1;
}

xi32 uLogRaw(const char* pFile, const char* fmt, ...) {
  char buf[ULOG_BUF_SIZE];
  memset(buf, 0, ULOG_PREFIX_LEN);
  snprintf(buf, ULOG_PREFIX_LEN, "%s", pFile ? pFile : "");

  FILE* fp = nullptr;
  if (g_logLev & L_FILE) {
    bool renameFail = false;
    char old[512];
    fp = sOpenAppendOneGen(g_destFile, g_logSize, &renameFail, old, sizeof(old));
    if (fp == nullptr) {
      int e = errno;
      if (renameFail)
        sTtyPrint("[uLogRaw] rename(%s, %s)::err=%s", g_destFile, old, strerror(e));
      else
        sTtyPrint("[uLogRaw] fopen()::err=%s", strerror(e));
      return 0;
    }
  }

  int len = 0;
  if (fmt != nullptr) {
    va_list ap;
    va_start(ap, fmt);
    const int room = ULOG_TEXT_MAX + 3;  // 99,919 characters and the NUL
    int n = vsnprintf(buf + ULOG_PREFIX_LEN, static_cast<size_t>(room), fmt, ap);
    va_end(ap);
    if (n > 0) len = n >= room ? room - 1 : n;
  }
  if (fp != nullptr) {
    if (len > 0) fwrite(buf + ULOG_PREFIX_LEN, 1, static_cast<size_t>(len), fp);
    fclose(fp);
  }
  if (m_netFd > 0) uLogNetWriteMsg(m_netFd, buf, ULOG_PREFIX_LEN + len);
  return 1;
}

xi32 uLogNet(const char* pFile, const char* fmt, ...) {
  if (m_netFd <= 0) m_netFd = uLogNetEstablishClient(g_destAddr, m_portNum, g_blkName, static_cast<int>(g_instId));

  char buf[ULOG_BUF_SIZE];
  memset(buf, 0, ULOG_PREFIX_LEN);
  snprintf(buf, ULOG_PREFIX_LEN, "%s", pFile ? pFile : "");

  RecTime rt;
  sGetRecTime(&rt);
  RecBuf rb{buf, ULOG_PREFIX_LEN};
  rb.mAppend("[%u] ", ++s_netSeqNo);
  rb.mAppend("%02d%02d ", rt.mTm.tm_mon + 1, rt.mTm.tm_mday);
  rb.mAppend("%02d:%02d:%02d.%s %3s %d ", rt.mTm.tm_hour, rt.mTm.tm_min, rt.mTm.tm_sec, rt.mFrac, g_blkName,
             static_cast<int>(g_instId));
  if (fmt != nullptr) {
    va_list ap;
    va_start(ap, fmt);
    rb.mAppendV(fmt, ap);
    va_end(ap);
  }
  const int len = rb.mFinish();
  if (m_netFd > 0) uLogNetWriteMsg(m_netFd, buf, ULOG_PREFIX_LEN + len);
  return 1;
}

void uLogTag(const char* pTag) {
  if (pTag == nullptr) {
    m_tag[0] = '\0';
    return;
  }
  snprintf(m_tag, sizeof(m_tag), "%s", pTag);
}

FILE* uLogFileOpen(const char* pFile, xi32 maxSize) {
  if (pFile == nullptr) return nullptr;
  bool renameFail = false;
  char old[512];
  FILE* fp = sOpenAppendOneGen(pFile, maxSize, &renameFail, old, sizeof(old));
  if (fp == nullptr) {
    int e = errno;
    if (renameFail)
      sTtyPrint("[uLogFileOpen] rename(%s, %s)::err=%s\n", pFile, old, strerror(e));
    else
      sTtyPrint("[uLogFileOpen] fopen(%s)::err=%s\n", pFile, strerror(e));
  }
  return fp;
}

void uLogFileClose(FILE* fp) {
  if (fp != nullptr) fclose(fp);
}
