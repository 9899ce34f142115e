// Address conversion and name resolution wrappers.
#include "acpInet.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>

#include "acpErrno.h"

namespace {

// EAI_SYSTEM means the resolver's failure is recorded in errno. Every other code, including 0, is
// passed through unchanged.
acp_rc_t sResolverResult(int aCode) {
  if (aCode == EAI_SYSTEM) {
    return acpLastErrno();
  }
  return aCode;
}

}  // namespace

acp_rc_t acpInetAddrToStr(acp_sint32_t aFamily, const void* aAddr, acp_char_t* aBuffer, acp_size_t aLength) {
  // inet_ntop fails with ENOSPC when the text does not fit in aLength bytes, and with EAFNOSUPPORT
  // for an unknown family.
  return inet_ntop(aFamily, aAddr, aBuffer, static_cast<socklen_t>(aLength)) != nullptr ? ACP_RC_SUCCESS
                                                                                         : acpLastErrno();
}

acp_rc_t acpInetStrToAddr(acp_sint32_t aFamily, const acp_char_t* aText, void* aAddr) {
  const int sResult = inet_pton(aFamily, aText, aAddr);
  if (sResult > 0) {
    return ACP_RC_SUCCESS;
  }
  // inet_pton returns 0 for text that is not an address of the family, and -1 with errno for an
  // unsupported family.
  return sResult == 0 ? ACP_RC_EINVAL : acpLastErrno();
}

acp_rc_t acpInetGetHostByAddr(acp_inet_hostent_t** aHost, const void* aAddr, acp_sock_len_t aLength,
                              acp_sint32_t aFamily) {
  // Refused before any look-up, so *aHost is left untouched for AF_INET6.
  if (aFamily == AF_INET6) {
    return ACP_RC_ENOTSUP;
  }
  *aHost = gethostbyaddr(aAddr, aLength, aFamily);
  // gethostbyaddr reports failure through h_errno rather than errno, so every failure becomes 22.
  return *aHost != nullptr ? ACP_RC_SUCCESS : ACP_RC_EINVAL;
}

acp_rc_t acpInetGetHostByName(acp_inet_hostent_t** aHost, const acp_char_t* aName) {
  *aHost = gethostbyname(aName);
  return *aHost != nullptr ? ACP_RC_SUCCESS : ACP_RC_EINVAL;
}

acp_rc_t acpInetGetAddrInfo(acp_inet_addr_info_t** aList, const acp_char_t* aNode, const acp_char_t* aService,
                            acp_sint32_t aSockType, acp_sint32_t aFlag, acp_sint32_t aFamily) {
  struct addrinfo sHint;
  // Zeroing leaves ai_protocol at 0 (any protocol) and every pointer field null, which is what
  // getaddrinfo expects of a hint.
  memset(&sHint, 0, sizeof(sHint));
  sHint.ai_socktype = aSockType;
  sHint.ai_flags = aFlag;
  sHint.ai_family = aFamily;
  return sResolverResult(getaddrinfo(aNode, aService, &sHint, aList));
}

void acpInetFreeAddrInfo(acp_inet_addr_info_t* aList) { freeaddrinfo(aList); }

acp_rc_t acpInetGetNameInfo(const acp_sock_addr_t* aAddr, acp_sock_len_t aAddrLen, acp_char_t* aBuffer,
                            acp_size_t aLength, acp_sint32_t aFlag) {
  // A null service buffer of length 0 asks getnameinfo for the host name only.
  return sResolverResult(getnameinfo(aAddr, aAddrLen, aBuffer, static_cast<socklen_t>(aLength), nullptr, 0, aFlag));
}

acp_rc_t acpInetGetServInfo(const acp_sock_addr_t* aAddr, acp_sock_len_t aAddrLen, acp_char_t* aBuffer,
                            acp_size_t aLength, acp_sint32_t aFlag) {
  // Here the host buffer is null, so only the service name is looked up.
  return sResolverResult(getnameinfo(aAddr, aAddrLen, nullptr, 0, aBuffer, static_cast<socklen_t>(aLength), aFlag));
}

acp_rc_t acpInetGetStrError(acp_sint32_t aCode, const acp_char_t** aText) {
  if (aText == nullptr) {
    return ACP_RC_EINVAL;
  }
  *aText = gai_strerror(aCode);
  return ACP_RC_SUCCESS;
}
