/*
 * Implements OaLog on plain POSIX descriptors. Each index pairs a stored name with a descriptor,
 * and a name must be set before the index can be opened. mWriteStr goes through mWrite, which
 * checks the file size with fstat before every write. When it rotates, mWrite reopens through
 * mOpenLogFile under the same stored name. mPrintInfo formats the whole table through a bounded
 * append helper.
 */
#include "OaLog.h"

#include "OaTrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* kSrc = "OaLog";
// 254 characters plus the NUL fill 255 of the 256-byte name slot.
constexpr xui32 kNameMax = 254;

// Adapts gettimeofday to the plain function-pointer signature of sClock.
int sGetTimeOfDay(struct timeval* tv) { return gettimeofday(tv, nullptr); }

class Trace : public OaFnTrace {
 public:
  explicit Trace(const char* fn) : OaFnTrace(kSrc, fn) {}
};

}  // namespace

int (*OaLog::sClock)(struct timeval* tv) = sGetTimeOfDay;

// Every index starts closed (-1) and unnamed.
OaLog::OaLog() : mIsValid(uFalse), mThis(this) {
  for (xui32 i = 0; i < LOG_MAX_FD; ++i) {
    mFdArr[i] = -1;
    mFileNameArr[i][0] = '\0';
  }
  mIsValid = uTrue;
}

OaLog::~OaLog() {
  for (xui32 i = 0; i < LOG_MAX_FD; ++i)
    if (mFdArr[i] >= 0) close(mFdArr[i]);
  memset(static_cast<void*>(this), 0, sizeof(*this));
}

Boolean OaLog::mSetLogFileName(xui32 idx, const char* name) {
  Trace t("mSetLogFileName");
  if (idx >= LOG_MAX_FD) {
    ULOG(L_MIN, LIBOAMA, kSrc, "OaLog::mSetLogFileName> FD idx(%d) >= LOG_MAX_FD(%d)", static_cast<int>(idx),
         static_cast<int>(LOG_MAX_FD));
    return uFalse;
  }
  if (name == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "OaLog::mSetLogFileName> filename is NULL");
    return uFalse;
  }
  // Truncates rather than fails: for example, a 300-character name keeps its first 254 characters.
  snprintf(mFileNameArr[idx], kNameMax + 1, "%s", name);
  return t.end(uTrue);
}

Boolean OaLog::mOpenLogFile(xui32 idx, Boolean append) {
  Trace t("mOpenLogFile");
  if (idx >= LOG_MAX_FD) {
    ULOG(L_MIN, LIBOAMA, kSrc, "OaLog::mOpenLogFile> FD idx(%d) >= LOG_MAX_FD(%d)", static_cast<int>(idx),
         static_cast<int>(LOG_MAX_FD));
    return uFalse;
  }
  if (mFileNameArr[idx][0] == '\0') {
    ULOG(L_MIN, LIBOAMA, kSrc, "OaLog::mOpenLogFile> LogFileName is Not set.");
    return uFalse;
  }
  // Without O_TRUNC, a non-append open writes from offset 0 over the old content. O_CLOEXEC keeps
  // the descriptor out of programs started with exec.
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (append == uTrue ? O_APPEND : 0);
  // The file is opened before the old descriptor is closed, so a failed open keeps the old one.
  const int fd = open(mFileNameArr[idx], flags, 0644);
  if (fd < 0) {
    ULOG(L_MIN, LIBOAMA, kSrc, "OaLog::mOpenLogFile> %s open fail", mFileNameArr[idx]);
    return uFalse;
  }
  // A descriptor open at the index would otherwise leak.
  if (mFdArr[idx] >= 0) close(mFdArr[idx]);
  mFdArr[idx] = fd;
  ULOG(L_CRIT, LIBOAMA, kSrc, "OaLog::mOpenLogFile> Idx(%d) Filename(%s) FD(%d) opened", static_cast<int>(idx),
       mFileNameArr[idx], fd);
  return t.end(uTrue);
}

Boolean OaLog::mWrite(xui32 idx, const char* buffer, xui32 length) {
  Trace t("mWrite");
  if (idx >= LOG_MAX_FD) {
    ULOG(L_MIN, LIBOAMA, kSrc, "OaLog::mWrite> FD idx(%d) exceed LOG_MAX_FD(%d)", static_cast<int>(idx),
         static_cast<int>(LOG_MAX_FD));
    return uFalse;
  }
  if (buffer == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "OaLog::mWriteStr> buff is NULL");
    return uFalse;
  }
  struct stat st;
  // A closed index or a failed fstat skips rotation. The size must be strictly above the limit,
  // e.g. 40,000,001 bytes rotates but 40,000,000 does not.
  if (mFdArr[idx] >= 0 && fstat(mFdArr[idx], &st) == 0 && st.st_size > OA_LOG_ROTATE_SIZE) {
    close(mFdArr[idx]);
    mFdArr[idx] = -1;
    // The name size plus 8 leaves room for the ".old" suffix.
    char backup[sizeof(mFileNameArr[0]) + 8];
    snprintf(backup, sizeof(backup), "%s.old", mFileNameArr[idx]);
    unlink(backup);
    // ENOENT is tolerated because a vanished file is simply recreated by the reopen.
    if (rename(mFileNameArr[idx], backup) != 0 && errno != ENOENT) {
      // The file stays where it is; writing goes on into it rather than
      // losing every later record.
      ULOG(L_MIN, LIBOAMA, kSrc, "OaLog::mWriteStr> rename(%s, %s):: err=%s", mFileNameArr[idx], backup,
           strerror(errno));
    }
    // If the reopen fails, the index stays at -1 and later writes fail until it is opened again.
    if (mOpenLogFile(idx, uTrue) != uTrue) {
      ULOG(L_MIN, LIBOAMA, kSrc, "OaLog::mWrite> mOpenLogFile(%d) fail.", static_cast<int>(idx));
      return uFalse;
    }
  }
  // A write on a closed index fails and returns uFalse.
  if (write(mFdArr[idx], buffer, length) < 0) {
    ULOG(L_MIN, LIBOAMA, kSrc, "OaLog::mWrite> write(mFdArr[%d][%d],%p,%d) fail. err(%s)", static_cast<int>(idx),
         mFdArr[idx], static_cast<const void*>(buffer), static_cast<int>(length), strerror(errno));
    return uFalse;
  }
  return t.end(uTrue);
}

Boolean OaLog::mWriteStr(xui32 idx, const char* text, Boolean withTime) {
  Trace t("mWriteStr");
  if (idx >= LOG_MAX_FD) {
    ULOG(L_MIN, LIBOAMA, kSrc, "OaLog::mWriteStr> FD idx(%d) >= LOG_MAX_FD(%d)", static_cast<int>(idx),
         static_cast<int>(LOG_MAX_FD));
    return uFalse;
  }
  if (text == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "OaLog::mWriteStr> str is NULL");
    return uFalse;
  }
  if (withTime == uTrue) {
    struct timeval tv = {0, 0};
    sClock(&tv);
    struct tm tmv;
    time_t secs = tv.tv_sec;
    // localtime_r gives local time without a shared static result.
    localtime_r(&secs, &tmv);
    char stamp[64];
    // For example, 5 March at 09:07:02.000123 gives "\n0305 09:07:02.000123 ", so n is 22.
    const int n = snprintf(stamp, sizeof(stamp), "\n%02d%02d %02d:%02d:%02d.%06ld ", tmv.tm_mon + 1, tmv.tm_mday,
                           tmv.tm_hour, tmv.tm_min, tmv.tm_sec, static_cast<long>(tv.tv_usec));
    // The stamp's own write may trigger the rotation, so the text then lands in the new file.
    if (mWrite(idx, stamp, static_cast<xui32>(n)) != uTrue) {
      ULOG(L_MIN, LIBOAMA, kSrc, "OaLog::mWriteStr> mWrite(%d,%p,%d) fail.", static_cast<int>(idx),
           static_cast<const void*>(stamp), n);
      return uFalse;
    }
  }
  const xui32 len = static_cast<xui32>(strlen(text));
  if (mWrite(idx, text, len) != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "OaLog::mWriteStr> mWrite(%d,%p,%d) fail.", static_cast<int>(idx),
         static_cast<const void*>(text), static_cast<int>(len));
    return uFalse;
  }
  return t.end(uTrue);
}

Boolean OaLog::mCloseLogFile(xui32 idx) {
  Trace t("mCloseLogFile");
  if (idx >= LOG_MAX_FD) {
    ULOG(L_MIN, LIBOAMA, kSrc, "OaLog::mCloseLogFile> FD idx(%d) >= LOG_MAX_FD(%d)", static_cast<int>(idx),
         static_cast<int>(LOG_MAX_FD));
    return uFalse;
  }
  // An index that was never named or opened counts as closed successfully.
  if (mFdArr[idx] < 0 && mFileNameArr[idx][0] != '\0') {
    ULOG(L_CRIT, LIBOAMA, kSrc, "OaLog::mCloseLogFile> %s is already closed", mFileNameArr[idx]);
    return uFalse;
  }
  if (mFdArr[idx] >= 0) close(mFdArr[idx]);
  mFdArr[idx] = -1;
  return t.end(uTrue);
}

int OaLog::mPrintInfo(char* buffer) {
  Trace t("mPrintInfo");
  // A null buffer shares this static area, so each such call overwrites the previous dump.
  static char sInfo[OA_LOG_INFO_LEN];
  char* out = buffer != nullptr ? buffer : sInfo;
  size_t len = 0;
  // Appends at len and clamps on truncation so one byte always stays for the NUL. For example,
  // with 10 bytes left, a 30-character line adds 9, and later calls add nothing.
  auto add = [&](const char* fmt, auto... args) {
    int n = snprintf(out + len, OA_LOG_INFO_LEN - len, fmt, args...);
    if (n > 0) len += static_cast<size_t>(n) < OA_LOG_INFO_LEN - len ? static_cast<size_t>(n) : OA_LOG_INFO_LEN - len - 1;
  };
  add("%s", "\n----------------------- OaLog -------------------------\n");
  add("mIsValid[%s]\n", mIsValid == uTrue ? "YES" : "NO");
  add("THIS[%p] mThis[%p]\n", static_cast<void*>(this), static_cast<void*>(mThis));
  for (xui32 i = 0; i < LOG_MAX_FD; ++i)
    add("mFdArr[%d](%d) mFileNameArr[%d](%s)\n", static_cast<int>(i), mFdArr[i], static_cast<int>(i), mFileNameArr[i]);
  add("%s", "----------------------------------------------------------------");
  t.end(uTrue);
  return static_cast<int>(len);
}
