// System queries.
#include "acpSys.h"

#include <pwd.h>
#include <sys/resource.h>
#include <sys/times.h>
#include <unistd.h>

#include <cerrno>

#include "acpErrno.h"
#include "acpMem.h"
#include "acpPrintf.h"

namespace {

// Room for the password entry's strings; it is allocated from the heap on each call rather than
// placed on the stack.
constexpr acp_size_t PASSWD_BUFFER_SIZE = 16384;

}  // namespace

acp_rc_t acpSysGetHandleLimit(acp_uint32_t* aLimit) {
  struct rlimit sLimit;
  if (getrlimit(RLIMIT_NOFILE, &sLimit) != 0) {
    return acpLastErrno();
  }
  *aLimit = sLimit.rlim_cur > ACP_UINT32_MAX ? ACP_UINT32_MAX : static_cast<acp_uint32_t>(sLimit.rlim_cur);
  return ACP_RC_SUCCESS;
}

acp_rc_t acpSysSetHandleLimit(acp_uint32_t aLimit) {
  struct rlimit sLimit;
  if (getrlimit(RLIMIT_NOFILE, &sLimit) != 0) {
    return acpLastErrno();
  }
  // Only the soft limit changes; setrlimit rejects a soft limit above the hard one.
  sLimit.rlim_cur = aLimit;
  return setrlimit(RLIMIT_NOFILE, &sLimit) == 0 ? ACP_RC_SUCCESS : acpLastErrno();
}

acp_rc_t acpSysGetCPUCount(acp_uint32_t* aCount) {
  // errno is cleared first because a -1 from sysconf does not by itself show whether an error was
  // set.
  errno = 0;
  const long sCount = sysconf(_SC_NPROCESSORS_ONLN);
  if (sCount < 0) {
    return acpLastErrno();
  }
  *aCount = sCount < 1 ? 1 : static_cast<acp_uint32_t>(sCount);
  return ACP_RC_SUCCESS;
}

acp_rc_t acpSysGetPageSize(acp_size_t* aSize) {
  errno = 0;
  const long sSize = sysconf(_SC_PAGESIZE);
  if (sSize <= 0) {
    return acpLastErrno();
  }
  *aSize = static_cast<acp_size_t>(sSize);
  return ACP_RC_SUCCESS;
}

acp_rc_t acpSysGetBlockSize(acp_size_t* aSize) {
  *aSize = 512;
  return ACP_RC_SUCCESS;
}

acp_rc_t acpSysGetHostName(acp_char_t* aBuffer, acp_size_t aSize) {
  return gethostname(aBuffer, aSize) == 0 ? ACP_RC_SUCCESS : acpLastErrno();
}

acp_rc_t acpSysGetUserName(acp_char_t* aBuffer, acp_size_t aSize) {
  void* sMem = nullptr;
  acp_rc_t sRC = acpMemAlloc(&sMem, PASSWD_BUFFER_SIZE);
  if (sRC != ACP_RC_SUCCESS) return sRC;
  struct passwd sEntry;
  struct passwd* sFound = nullptr;
  // getpwuid_r returns 0 with a null result when the user id has no entry; that case becomes
  // ENOENT below.
  sRC = getpwuid_r(getuid(), &sEntry, static_cast<acp_char_t*>(sMem), PASSWD_BUFFER_SIZE, &sFound);
  if (sRC == 0 && sFound == nullptr) {
    sRC = ACP_RC_ENOENT;
  }
  if (sRC == 0) {
    // sFound points into sEntry, whose strings live in sMem, so the copy has to happen before the
    // free.
    sRC = acpSnprintf(aBuffer, aSize, "%s", sFound->pw_name);
  }
  acpMemFree(sMem);
  return sRC;
}

acp_rc_t acpSysGetCPUTimes(acp_cpu_times_t* aTimes) {
  struct tms sTimes;
  if (times(&sTimes) == static_cast<clock_t>(-1)) {
    return acpLastErrno();
  }
  errno = 0;
  const long sTicks = sysconf(_SC_CLK_TCK);
  if (sTicks <= 0) {
    return acpLastErrno();
  }
  // Ticks divided by ticks per second, times 1,000,000, truncated (in
  // integers, so that whole ticks give whole microseconds).
  aTimes->mUserTime = static_cast<acp_time_t>(sTimes.tms_utime) * 1000000 / sTicks;
  // With 100 ticks per second, 250 user ticks give 250 * 1000000 / 100 = 2500000 microseconds.
  aTimes->mSystemTime = static_cast<acp_time_t>(sTimes.tms_stime) * 1000000 / sTicks;
  return ACP_RC_SUCCESS;
}
