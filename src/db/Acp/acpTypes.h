// Base types and result codes of the database client's portable layer.
//
// The database client (the acp, aci and acl layers and everything built on
// them) shares nothing with the rest of the process: it has its own integer
// and boolean types, its own allocation, formatting, errors and lists, and
// includes no header of src/base. Everything here is plain data usable from
// any thread and from signal handlers.
//
// Result codes: every acp function returns an acp_rc_t, which is 0 on
// success, otherwise the errno value of the failing system call (2, 12, 14,
// 16, 17, 22, 34, ...) or one of the layer's own codes 40033 (end of data,
// short transfer, peer closed), 40034 (dynamic-library failure) and 40035
// (cannot grow, text truncated). acp functions never touch the per-thread
// error manager of the aci layer.
#ifndef ACP_TYPES_H
#define ACP_TYPES_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

typedef int8_t acp_sint8_t;
typedef uint8_t acp_uint8_t;
typedef int16_t acp_sint16_t;
typedef uint16_t acp_uint16_t;
typedef int32_t acp_sint32_t;
typedef uint32_t acp_uint32_t;
typedef int64_t acp_sint64_t;
typedef uint64_t acp_uint64_t;
typedef long acp_slong_t;           // native long (64-bit on this platform)
typedef unsigned long acp_ulong_t;  // native unsigned long
typedef char acp_char_t;
typedef uint8_t acp_byte_t;
typedef float acp_float_t;
typedef double acp_double_t;
typedef size_t acp_size_t;
typedef ssize_t acp_ssize_t;
typedef ptrdiff_t acp_ptrdiff_t;
typedef int64_t acp_offset_t;  // file offsets and sizes, bytes
typedef int64_t acp_time_t;    // intervals and times, microseconds

// 8-bit boolean of the database client; only ACP_TRUE (1) counts as true
// where a caller says so (e.g. the lock flag of a hash table).
typedef uint8_t acp_bool_t;
constexpr acp_bool_t ACP_FALSE = 0;
constexpr acp_bool_t ACP_TRUE = 1;

// A time-out argument of this value waits without limit.
constexpr acp_time_t ACP_TIME_INFINITE = 0x7FFFFFFFFFFFFFFFLL;

constexpr acp_uint64_t ACP_UINT64_MAX = 0xFFFFFFFFFFFFFFFFULL;
constexpr acp_uint32_t ACP_UINT32_MAX = 0xFFFFFFFFU;
constexpr acp_sint32_t ACP_SINT32_MAX = 0x7FFFFFFF;

// Result of every acp function (see the file comment).
typedef acp_sint32_t acp_rc_t;

constexpr acp_rc_t ACP_RC_SUCCESS = 0;
constexpr acp_rc_t ACP_RC_ENOENT = 2;
constexpr acp_rc_t ACP_RC_EINTR = 4;
constexpr acp_rc_t ACP_RC_EAGAIN = 11;
constexpr acp_rc_t ACP_RC_ENOMEM = 12;
constexpr acp_rc_t ACP_RC_EACCES = 13;
constexpr acp_rc_t ACP_RC_EFAULT = 14;
constexpr acp_rc_t ACP_RC_EBUSY = 16;
constexpr acp_rc_t ACP_RC_EEXIST = 17;
constexpr acp_rc_t ACP_RC_EINVAL = 22;
constexpr acp_rc_t ACP_RC_ERANGE = 34;
constexpr acp_rc_t ACP_RC_ENOTSUP = 95;
constexpr acp_rc_t ACP_RC_ETIMEDOUT = 110;
constexpr acp_rc_t ACP_RC_EOF = 40033;      // end of data, short transfer
constexpr acp_rc_t ACP_RC_EDLERR = 40034;   // dynamic-library call failed
constexpr acp_rc_t ACP_RC_ETRUNC = 40035;   // cannot grow, output truncated

#define ACP_RC_IS_SUCCESS(aRC) ((aRC) == ACP_RC_SUCCESS)
#define ACP_RC_NOT_SUCCESS(aRC) ((aRC) != ACP_RC_SUCCESS)
#define ACP_RC_IS_ENOENT(aRC) ((aRC) == ACP_RC_ENOENT)
#define ACP_RC_IS_EAGAIN(aRC) ((aRC) == ACP_RC_EAGAIN)
#define ACP_RC_IS_EEXIST(aRC) ((aRC) == ACP_RC_EEXIST)
#define ACP_RC_IS_EINVAL(aRC) ((aRC) == ACP_RC_EINVAL)
#define ACP_RC_IS_ERANGE(aRC) ((aRC) == ACP_RC_ERANGE)
#define ACP_RC_IS_EOF(aRC) ((aRC) == ACP_RC_EOF)
#define ACP_RC_IS_ETRUNC(aRC) ((aRC) == ACP_RC_ETRUNC)

// Text of a result code: the layer's own codes by name ("ACP_RC_EOF"
// and so on), system error numbers by the system's description, anything
// else as "unknown acp_rc_t %d" in a thread-local buffer. Never null; the
// returned text is static or valid until the thread's next call.
const acp_char_t* acpRcText(acp_rc_t aRC);

#endif  // ACP_TYPES_H
