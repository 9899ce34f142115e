// Sockets of the database client: thin wrappers that turn every system
// failure into its errno value (acp_rc_t), plus the few calls with logic of
// their own: the timed connect, the one-socket poll and the "all" transfers.
//
// acp_sock_t records the blocking mode it believes the descriptor to be in;
// acpSockTimedConnect trusts that record, so change a socket's mode only
// through acpSockSetBlockMode (acpSockOpen and acpSockAccept keep it right).
//
// Nothing here retries EINTR, logs or touches the client's error record. The
// functions keep no state; one acp_sock_t is used by one thread at a time.
// Time-outs are acp_time_t microseconds; ACP_TIME_INFINITE waits without
// limit.
#ifndef ACP_SOCK_H
#define ACP_SOCK_H

#include <sys/socket.h>

#include "acpTypes.h"

struct acp_sock_t {
  acp_sint32_t mHandle;    // the descriptor; -1 when no socket is open
  acp_bool_t mBlockMode;   // ACP_TRUE when the descriptor is in blocking mode
};

typedef struct sockaddr acp_sock_addr_t;
typedef socklen_t acp_sock_len_t;

// Poll events (the system's epoll bits, passed through); 0 waits only for
// an error or hang-up.
constexpr acp_sint32_t ACP_POLL_IN = 0x001;
constexpr acp_sint32_t ACP_POLL_OUT = 0x004;

// Largest transfer of one call (the largest signed 32-bit count).
constexpr acp_size_t ACP_SOCK_MAX_TRANSFER = 0x7FFFFFFF;

// Nothing to do; 0.
acp_rc_t acpSockInitialize();
acp_rc_t acpSockFinalize();

// socket(): mHandle gets the descriptor (-1 on failure); mBlockMode ACP_TRUE.
acp_rc_t acpSockOpen(acp_sock_t* aSock, acp_sint32_t aFamily, acp_sint32_t aType, acp_sint32_t aProtocol);
// close(); mHandle is left as it was (callers set it to -1).
acp_rc_t acpSockClose(acp_sock_t* aSock);
// shutdown() with SHUT_RD, SHUT_WR or SHUT_RDWR.
acp_rc_t acpSockShutdown(acp_sock_t* aSock, acp_sint32_t aHow);
// Stores the recorded mode; 0.
acp_rc_t acpSockGetBlockMode(acp_sock_t* aSock, acp_bool_t* aBlockMode);
// Clears (ACP_TRUE) or sets (ACP_FALSE) O_NONBLOCK, then records the mode.
// On failure the record is unchanged.
acp_rc_t acpSockSetBlockMode(acp_sock_t* aSock, acp_bool_t aBlockMode);
acp_rc_t acpSockGetOpt(acp_sock_t* aSock, acp_sint32_t aLevel, acp_sint32_t aOption, void* aValue,
                       acp_sock_len_t* aLength);
acp_rc_t acpSockSetOpt(acp_sock_t* aSock, acp_sint32_t aLevel, acp_sint32_t aOption, const void* aValue,
                       acp_sock_len_t aLength);
// With aReuse ACP_TRUE, SO_REUSEADDR is set to 1 first (its failure is
// returned); then bind().
acp_rc_t acpSockBind(acp_sock_t* aSock, const acp_sock_addr_t* aAddr, acp_sock_len_t aAddrLen, acp_bool_t aReuse);
acp_rc_t acpSockListen(acp_sock_t* aSock, acp_sint32_t aBacklog);
// accept() into aAcceptSock, which is then put into aListenSock's recorded
// mode. When that fails the new descriptor is closed (mHandle -1) and the
// errno returned. aAddr and aAddrLen may be null.
acp_rc_t acpSockAccept(acp_sock_t* aAcceptSock, acp_sock_t* aListenSock, acp_sock_addr_t* aAddr,
                       acp_sock_len_t* aAddrLen);
acp_rc_t acpSockGetName(acp_sock_t* aSock, acp_sock_addr_t* aAddr, acp_sock_len_t* aAddrLen);
acp_rc_t acpSockGetPeerName(acp_sock_t* aSock, acp_sock_addr_t* aAddr, acp_sock_len_t* aAddrLen);
acp_rc_t acpSockConnect(acp_sock_t* aSock, const acp_sock_addr_t* aAddr, acp_sock_len_t aAddrLen);
// Connect bounded by aTimeout: an infinite wait on a blocking socket is a
// plain connect(); otherwise the socket is made non-blocking for the attempt,
// a connect in progress is polled for writing with aTimeout (110 when the
// time runs out) and SO_ERROR is the result (0 connected, else the
// connection's error, e.g. 111 refused). A socket that was blocking at
// entry is blocking again on every return path.
acp_rc_t acpSockTimedConnect(acp_sock_t* aSock, const acp_sock_addr_t* aAddr, acp_sock_len_t aAddrLen,
                             acp_time_t aTimeout);
// Waits until the socket shows one of aEvents: 0 ready, 110 time-out, or the
// errno of the wait (4 EINTR included: callers retry). The wait is
// microseconds rounded up to whole milliseconds, clamped to 0..INT_MAX ms
// (so no finite time-out waits without limit); each call uses its own epoll
// instance.
acp_rc_t acpSockPoll(acp_sock_t* aSock, acp_sint32_t aEvents, acp_time_t aTimeout);
// recv(): 0 with the count in *aReceived (when not null); 40033 with count 0
// when the peer closed; the errno (count untouched) on failure; 22 for more
// than ACP_SOCK_MAX_TRANSFER bytes. Size 0 makes no system call.
acp_rc_t acpSockRecv(acp_sock_t* aSock, void* aBuffer, acp_size_t aSize, acp_size_t* aReceived,
                     acp_sint32_t aFlag);
// Receives exactly aSize bytes, polling for input (aTimeout afresh each
// time) before every recv(). The total so far is stored in *aReceived on
// every return, also on failure (40033 when the peer closed).
acp_rc_t acpSockRecvAll(acp_sock_t* aSock, void* aBuffer, acp_size_t aSize, acp_size_t* aReceived,
                        acp_sint32_t aFlag, acp_time_t aTimeout);
acp_rc_t acpSockRecvFrom(acp_sock_t* aSock, void* aBuffer, acp_size_t aSize, acp_size_t* aReceived,
                         acp_sint32_t aFlag, acp_sock_addr_t* aAddr, acp_sock_len_t* aAddrLen);
// send(): 0 with the count sent (possibly short) in *aSent (when not null);
// the errno (count untouched); 22 above ACP_SOCK_MAX_TRANSFER.
acp_rc_t acpSockSend(acp_sock_t* aSock, const void* aBuffer, acp_size_t aSize, acp_size_t* aSent,
                     acp_sint32_t aFlag);
// Sends all aSize bytes, polling for output before every send(); the total
// is stored on every return.
acp_rc_t acpSockSendAll(acp_sock_t* aSock, const void* aBuffer, acp_size_t aSize, acp_size_t* aSent,
                        acp_sint32_t aFlag, acp_time_t aTimeout);
acp_rc_t acpSockSendTo(acp_sock_t* aSock, const void* aBuffer, acp_size_t aSize, acp_size_t* aSent,
                       acp_sint32_t aFlag, const acp_sock_addr_t* aAddr, acp_sock_len_t aAddrLen);

#endif  // ACP_SOCK_H
