// System queries of the portable layer. Every call returns 0 or the errno of
// the failing system call.
#ifndef ACP_SYS_H
#define ACP_SYS_H

#include "acpTypes.h"

struct acp_cpu_times_t {
  acp_time_t mUserTime;    // microseconds
  acp_time_t mSystemTime;  // microseconds
};

// Soft limit of open descriptors.
acp_rc_t acpSysGetHandleLimit(acp_uint32_t* aLimit);
// Sets the soft limit, keeping the hard limit.
acp_rc_t acpSysSetHandleLimit(acp_uint32_t aLimit);
// Online processors, at least 1.
acp_rc_t acpSysGetCPUCount(acp_uint32_t* aCount);
acp_rc_t acpSysGetPageSize(acp_size_t* aSize);
// Always 512; returns 0.
acp_rc_t acpSysGetBlockSize(acp_size_t* aSize);
// The host name into aBuffer of aSize bytes (NUL-terminated).
acp_rc_t acpSysGetHostName(acp_char_t* aBuffer, acp_size_t aSize);
// The login name of the real user id, formatted with "%s" into aBuffer by
// acpSnprintf: that call's result (40035 when cut); the lookup's error when
// the account is not found (2 when it reports none).
acp_rc_t acpSysGetUserName(acp_char_t* aBuffer, acp_size_t aSize);
// User and system CPU time of the process (clock ticks converted to
// microseconds, truncated).
acp_rc_t acpSysGetCPUTimes(acp_cpu_times_t* aTimes);

#endif  // ACP_SYS_H
