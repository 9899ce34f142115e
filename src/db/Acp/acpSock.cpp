// Socket wrappers, the timed connect, the one-socket poll and the "all"
// transfers.
#include "acpSock.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "acpErrno.h"

namespace {

// Reads the file status flags and changes only O_NONBLOCK, keeping the other flags. ACP_TRUE
// clears it; any other value sets it.
acp_rc_t sSetMode(acp_sint32_t aHandle, acp_bool_t aBlockMode) {
  const int sFlags = fcntl(aHandle, F_GETFL, 0);
  if (sFlags == -1) {
    return acpLastErrno();
  }
  const int sNewFlags = aBlockMode == ACP_TRUE ? (sFlags & ~O_NONBLOCK) : (sFlags | O_NONBLOCK);
  if (fcntl(aHandle, F_SETFL, sNewFlags) == -1) {
    return acpLastErrno();
  }
  return ACP_RC_SUCCESS;
}

// Microseconds to the epoll wait in milliseconds: rounded up, never
// negative and never beyond INT_MAX (a finite wait must stay finite).
int sWaitMilliseconds(acp_time_t aTimeout) {
  // -1 is epoll_wait's wait without limit.
  if (aTimeout == ACP_TIME_INFINITE) {
    return -1;
  }
  // A zero or negative time-out checks readiness once without waiting.
  if (aTimeout <= 0) {
    return 0;
  }
  // Rounded up so a short time-out never becomes a zero wait: 1500 us gives 2 ms, and 1 us gives 1
  // ms.
  const acp_time_t sMs = aTimeout / 1000 + (aTimeout % 1000 != 0 ? 1 : 0);
  return sMs > INT_MAX ? INT_MAX : static_cast<int>(sMs);
}

}  // namespace

acp_rc_t acpSockInitialize() { return ACP_RC_SUCCESS; }
acp_rc_t acpSockFinalize() { return ACP_RC_SUCCESS; }

acp_rc_t acpSockOpen(acp_sock_t* aSock, acp_sint32_t aFamily, acp_sint32_t aType, acp_sint32_t aProtocol) {
  // On failure mHandle holds -1 and the errno is returned.
  aSock->mHandle = socket(aFamily, aType, aProtocol);
  if (aSock->mHandle == -1) {
    return acpLastErrno();
  }
  // socket() returns a blocking descriptor, which the record mirrors.
  aSock->mBlockMode = ACP_TRUE;
  return ACP_RC_SUCCESS;
}

acp_rc_t acpSockClose(acp_sock_t* aSock) { return close(aSock->mHandle) == 0 ? ACP_RC_SUCCESS : acpLastErrno(); }

acp_rc_t acpSockShutdown(acp_sock_t* aSock, acp_sint32_t aHow) {
  return shutdown(aSock->mHandle, aHow) == 0 ? ACP_RC_SUCCESS : acpLastErrno();
}

acp_rc_t acpSockGetBlockMode(acp_sock_t* aSock, acp_bool_t* aBlockMode) {
  *aBlockMode = aSock->mBlockMode;
  return ACP_RC_SUCCESS;
}

acp_rc_t acpSockSetBlockMode(acp_sock_t* aSock, acp_bool_t aBlockMode) {
  const acp_rc_t sRC = sSetMode(aSock->mHandle, aBlockMode);
  if (sRC == ACP_RC_SUCCESS) {
    // Recorded only after fcntl succeeds, and normalised to the two values that
    // acpSockTimedConnect and acpSockAccept rely on.
    aSock->mBlockMode = aBlockMode == ACP_TRUE ? ACP_TRUE : ACP_FALSE;
  }
  return sRC;
}

acp_rc_t acpSockGetOpt(acp_sock_t* aSock, acp_sint32_t aLevel, acp_sint32_t aOption, void* aValue,
                       acp_sock_len_t* aLength) {
  return getsockopt(aSock->mHandle, aLevel, aOption, aValue, aLength) == 0 ? ACP_RC_SUCCESS : acpLastErrno();
}

acp_rc_t acpSockSetOpt(acp_sock_t* aSock, acp_sint32_t aLevel, acp_sint32_t aOption, const void* aValue,
                       acp_sock_len_t aLength) {
  return setsockopt(aSock->mHandle, aLevel, aOption, aValue, aLength) == 0 ? ACP_RC_SUCCESS : acpLastErrno();
}

acp_rc_t acpSockBind(acp_sock_t* aSock, const acp_sock_addr_t* aAddr, acp_sock_len_t aAddrLen, acp_bool_t aReuse) {
  if (aReuse == ACP_TRUE) {
    const int sOne = 1;
    // SO_REUSEADDR is set before bind, and bind is not attempted when setting it fails.
    const acp_rc_t sRC = acpSockSetOpt(aSock, SOL_SOCKET, SO_REUSEADDR, &sOne, sizeof(sOne));
    if (sRC != ACP_RC_SUCCESS) {
      return sRC;
    }
  }
  return bind(aSock->mHandle, aAddr, aAddrLen) == 0 ? ACP_RC_SUCCESS : acpLastErrno();
}

acp_rc_t acpSockListen(acp_sock_t* aSock, acp_sint32_t aBacklog) {
  return listen(aSock->mHandle, aBacklog) == 0 ? ACP_RC_SUCCESS : acpLastErrno();
}

acp_rc_t acpSockAccept(acp_sock_t* aAcceptSock, acp_sock_t* aListenSock, acp_sock_addr_t* aAddr,
                       acp_sock_len_t* aAddrLen) {
  aAcceptSock->mHandle = accept(aListenSock->mHandle, aAddr, aAddrLen);
  if (aAcceptSock->mHandle == -1) {
    return acpLastErrno();
  }
  // On Linux an accepted descriptor does not take O_NONBLOCK from the listener, so the listener's
  // recorded mode is applied explicitly.
  const acp_rc_t sRC = sSetMode(aAcceptSock->mHandle, aListenSock->mBlockMode);
  if (sRC != ACP_RC_SUCCESS) {
    (void)close(aAcceptSock->mHandle);
    aAcceptSock->mHandle = -1;
    return sRC;
  }
  aAcceptSock->mBlockMode = aListenSock->mBlockMode;
  return ACP_RC_SUCCESS;
}

acp_rc_t acpSockGetName(acp_sock_t* aSock, acp_sock_addr_t* aAddr, acp_sock_len_t* aAddrLen) {
  return getsockname(aSock->mHandle, aAddr, aAddrLen) == 0 ? ACP_RC_SUCCESS : acpLastErrno();
}

acp_rc_t acpSockGetPeerName(acp_sock_t* aSock, acp_sock_addr_t* aAddr, acp_sock_len_t* aAddrLen) {
  return getpeername(aSock->mHandle, aAddr, aAddrLen) == 0 ? ACP_RC_SUCCESS : acpLastErrno();
}

acp_rc_t acpSockConnect(acp_sock_t* aSock, const acp_sock_addr_t* aAddr, acp_sock_len_t aAddrLen) {
  return connect(aSock->mHandle, aAddr, aAddrLen) == 0 ? ACP_RC_SUCCESS : acpLastErrno();
}

acp_rc_t acpSockTimedConnect(acp_sock_t* aSock, const acp_sock_addr_t* aAddr, acp_sock_len_t aAddrLen,
                             acp_time_t aTimeout) {
  // The mode at entry decides both the fast path and whether blocking mode is restored on the way
  // out.
  const acp_bool_t sWasBlocking = aSock->mBlockMode;
  if (aTimeout == ACP_TIME_INFINITE && sWasBlocking == ACP_TRUE) {
    return acpSockConnect(aSock, aAddr, aAddrLen);
  }
  // A non-blocking connect returns EINPROGRESS at once, so the wait is bounded by the poll below
  // instead of blocking inside connect().
  if (sWasBlocking == ACP_TRUE) {
    const acp_rc_t sRC = acpSockSetBlockMode(aSock, ACP_FALSE);
    if (sRC != ACP_RC_SUCCESS) {
      return sRC;
    }
  }
  // A socket that is already non-blocking reaches this point even with ACP_TIME_INFINITE; the poll
  // then waits without limit.
  acp_rc_t sRC = acpSockConnect(aSock, aAddr, aAddrLen);
  // Immediate success, or any error other than EINPROGRESS, skips the poll and is returned as is.
  if (sRC == EINPROGRESS) {
    sRC = acpSockPoll(aSock, ACP_POLL_OUT, aTimeout);
    if (sRC == ACP_RC_SUCCESS) {
      int sError = 0;
      acp_sock_len_t sLength = sizeof(sError);
      // Writability only says that the attempt finished; SO_ERROR says how: 0 connected, or the
      // connection's error such as 111 refused.
      sRC = acpSockGetOpt(aSock, SOL_SOCKET, SO_ERROR, &sError, &sLength);
      if (sRC == ACP_RC_SUCCESS) {
        sRC = sError;
      }
    }
  }
  // A failure to restore blocking mode is ignored, so the caller sees the connect result.
  if (sWasBlocking == ACP_TRUE) {
    (void)acpSockSetBlockMode(aSock, ACP_TRUE);
  }
  return sRC;
}

acp_rc_t acpSockPoll(acp_sock_t* aSock, acp_sint32_t aEvents, acp_time_t aTimeout) {
  // A new epoll instance is created for each call, so polls on different sockets share nothing;
  // the size argument only has to be positive.
  const int sEpoll = epoll_create(1);
  if (sEpoll == -1) {
    return acpLastErrno();
  }
  struct epoll_event sEvent = {};
  sEvent.events = static_cast<uint32_t>(aEvents);
  // The event data is not used because only one descriptor is registered.
  sEvent.data.u64 = 0;
  acp_rc_t sRC = ACP_RC_SUCCESS;
  if (epoll_ctl(sEpoll, EPOLL_CTL_ADD, aSock->mHandle, &sEvent) == -1) {
    sRC = acpLastErrno();
    (void)close(sEpoll);
    return sRC;
  }
  struct epoll_event sReady = {};
  // Errors and hang-ups are reported even when they are not in aEvents, so a broken socket also
  // ends the wait with 0.
  const int sCount = epoll_wait(sEpoll, &sReady, 1, sWaitMilliseconds(aTimeout));
  if (sCount == -1) {
    sRC = acpLastErrno();
  } else if (sCount == 0) {
    sRC = ACP_RC_ETIMEDOUT;
  }
  // The registration is removed and the epoll descriptor closed on every path after creation; a
  // failed removal replaces the wait's result.
  if (epoll_ctl(sEpoll, EPOLL_CTL_DEL, aSock->mHandle, &sEvent) == -1) {
    sRC = acpLastErrno();
  }
  (void)close(sEpoll);
  return sRC;
}

acp_rc_t acpSockRecv(acp_sock_t* aSock, void* aBuffer, acp_size_t aSize, acp_size_t* aReceived,
                     acp_sint32_t aFlag) {
  // The limit is checked before the size-0 shortcut, so an oversized request always fails with 22.
  if (aSize > ACP_SOCK_MAX_TRANSFER) {
    return ACP_RC_EINVAL;
  }
  // No recv for size 0: its zero return would otherwise be reported as the peer closing.
  if (aSize == 0) {
    if (aReceived != nullptr) *aReceived = 0;
    return ACP_RC_SUCCESS;
  }
  const ssize_t sCount = recv(aSock->mHandle, aBuffer, aSize, aFlag);
  if (sCount < 0) {
    return acpLastErrno();
  }
  if (aReceived != nullptr) *aReceived = static_cast<acp_size_t>(sCount);
  // A zero count from a non-empty request means the peer performed an orderly shutdown.
  return sCount == 0 ? ACP_RC_EOF : ACP_RC_SUCCESS;
}

acp_rc_t acpSockRecvFrom(acp_sock_t* aSock, void* aBuffer, acp_size_t aSize, acp_size_t* aReceived,
                         acp_sint32_t aFlag, acp_sock_addr_t* aAddr, acp_sock_len_t* aAddrLen) {
  if (aSize > ACP_SOCK_MAX_TRANSFER) {
    return ACP_RC_EINVAL;
  }
  if (aSize == 0) {
    if (aReceived != nullptr) *aReceived = 0;
    return ACP_RC_SUCCESS;
  }
  // Same rules as acpSockRecv; aAddr and aAddrLen are passed to recvfrom unchanged.
  const ssize_t sCount = recvfrom(aSock->mHandle, aBuffer, aSize, aFlag, aAddr, aAddrLen);
  if (sCount < 0) {
    return acpLastErrno();
  }
  if (aReceived != nullptr) *aReceived = static_cast<acp_size_t>(sCount);
  return sCount == 0 ? ACP_RC_EOF : ACP_RC_SUCCESS;
}

acp_rc_t acpSockRecvAll(acp_sock_t* aSock, void* aBuffer, acp_size_t aSize, acp_size_t* aReceived,
                        acp_sint32_t aFlag, acp_time_t aTimeout) {
  if (aSize > ACP_SOCK_MAX_TRANSFER) {
    return ACP_RC_EINVAL;
  }
  // aSize 0 skips the loop and returns 0 without polling.
  acp_size_t sTotal = 0;
  acp_rc_t sRC = ACP_RC_SUCCESS;
  while (sTotal < aSize) {
    // Each poll gets the full aTimeout, so the whole call can last longer than aTimeout: three
    // partial reads may take up to three time-outs.
    sRC = acpSockPoll(aSock, ACP_POLL_IN, aTimeout);
    if (sRC != ACP_RC_SUCCESS) {
      break;
    }
    // Reads into the unfilled tail only, asking for the remaining byte count.
    const ssize_t sCount = recv(aSock->mHandle, static_cast<acp_uint8_t*>(aBuffer) + sTotal, aSize - sTotal, aFlag);
    if (sCount < 0) {
      sRC = acpLastErrno();
      break;
    }
    // The peer closed before aSize bytes arrived; the partial total is still stored for the
    // caller.
    if (sCount == 0) {
      sRC = ACP_RC_EOF;
      break;
    }
    sTotal += static_cast<acp_size_t>(sCount);
  }
  if (aReceived != nullptr) *aReceived = sTotal;
  return sRC;
}

acp_rc_t acpSockSend(acp_sock_t* aSock, const void* aBuffer, acp_size_t aSize, acp_size_t* aSent,
                     acp_sint32_t aFlag) {
  if (aSize > ACP_SOCK_MAX_TRANSFER) {
    return ACP_RC_EINVAL;
  }
  // There is no size-0 shortcut here, so send() is called even for 0 bytes.
  const ssize_t sCount = send(aSock->mHandle, aBuffer, aSize, aFlag);
  if (sCount < 0) {
    return acpLastErrno();
  }
  if (aSent != nullptr) *aSent = static_cast<acp_size_t>(sCount);
  return ACP_RC_SUCCESS;
}

acp_rc_t acpSockSendTo(acp_sock_t* aSock, const void* aBuffer, acp_size_t aSize, acp_size_t* aSent,
                       acp_sint32_t aFlag, const acp_sock_addr_t* aAddr, acp_sock_len_t aAddrLen) {
  if (aSize > ACP_SOCK_MAX_TRANSFER) {
    return ACP_RC_EINVAL;
  }
  // Short writes are possible and are reported as success with the count sent.
  const ssize_t sCount = sendto(aSock->mHandle, aBuffer, aSize, aFlag, aAddr, aAddrLen);
  if (sCount < 0) {
    return acpLastErrno();
  }
  if (aSent != nullptr) *aSent = static_cast<acp_size_t>(sCount);
  return ACP_RC_SUCCESS;
}

acp_rc_t acpSockSendAll(acp_sock_t* aSock, const void* aBuffer, acp_size_t aSize, acp_size_t* aSent,
                        acp_sint32_t aFlag, acp_time_t aTimeout) {
  if (aSize > ACP_SOCK_MAX_TRANSFER) {
    return ACP_RC_EINVAL;
  }
  acp_size_t sTotal = 0;
  acp_rc_t sRC = ACP_RC_SUCCESS;
  while (sTotal < aSize) {
    // Polled before every send() with the full aTimeout each time, so on a non-blocking socket a
    // full send buffer is waited out instead of failing with EAGAIN.
    sRC = acpSockPoll(aSock, ACP_POLL_OUT, aTimeout);
    if (sRC != ACP_RC_SUCCESS) {
      break;
    }
    const ssize_t sCount =
        send(aSock->mHandle, static_cast<const acp_uint8_t*>(aBuffer) + sTotal, aSize - sTotal, aFlag);
    if (sCount < 0) {
      sRC = acpLastErrno();
      break;
    }
    // Short sends advance the offset, and the loop sends the remainder.
    sTotal += static_cast<acp_size_t>(sCount);
  }
  if (aSent != nullptr) *aSent = sTotal;
  return sRC;
}
