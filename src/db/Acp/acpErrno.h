// The result code of a system call that has just failed: its errno, or EIO
// when it left none (a failure is never reported as success). Used inside
// the portable layer only.
#ifndef ACP_ERRNO_H
#define ACP_ERRNO_H

#include <cerrno>

#include "acpTypes.h"

inline acp_rc_t acpLastErrno() { return errno != 0 ? errno : EIO; }

#endif  // ACP_ERRNO_H
