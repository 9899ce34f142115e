// Addresses and name resolution of the database client, thin over the
// system resolver. Results are acp_rc_t: 0, an errno, 22 for "no such
// address/entry", 95 for a refused family, or (for the getaddrinfo and
// getnameinfo wrappers) the resolver's own negative EAI_ code, printable
// with acpInetGetStrError. EAI_SYSTEM is turned into the errno.
#ifndef ACP_INET_H
#define ACP_INET_H

#include <netdb.h>

#include "acpSock.h"
#include "acpTypes.h"

typedef struct addrinfo acp_inet_addr_info_t;
typedef struct hostent acp_inet_hostent_t;

// inet_ntop() into aBuffer of aLength bytes.
acp_rc_t acpInetAddrToStr(acp_sint32_t aFamily, const void* aAddr, acp_char_t* aBuffer, acp_size_t aLength);
// inet_pton(): 0; 22 when aText is no address of the family; else errno.
acp_rc_t acpInetStrToAddr(acp_sint32_t aFamily, const acp_char_t* aText, void* aAddr);
// gethostbyaddr(); AF_INET6 is refused with 95 before any look-up; no entry
// gives 22. The entry is the resolver's static one (not thread-safe).
acp_rc_t acpInetGetHostByAddr(acp_inet_hostent_t** aHost, const void* aAddr, acp_sock_len_t aLength,
                              acp_sint32_t aFamily);
// gethostbyname(); the (possibly null) result is always stored; null gives 22.
acp_rc_t acpInetGetHostByName(acp_inet_hostent_t** aHost, const acp_char_t* aName);
// getaddrinfo() with a hint carrying only aSockType, aFlag and aFamily. The
// list is released with acpInetFreeAddrInfo.
acp_rc_t acpInetGetAddrInfo(acp_inet_addr_info_t** aList, const acp_char_t* aNode, const acp_char_t* aService,
                            acp_sint32_t aSockType, acp_sint32_t aFlag, acp_sint32_t aFamily);
void acpInetFreeAddrInfo(acp_inet_addr_info_t* aList);
// getnameinfo() for the host only / the service only.
acp_rc_t acpInetGetNameInfo(const acp_sock_addr_t* aAddr, acp_sock_len_t aAddrLen, acp_char_t* aBuffer,
                            acp_size_t aLength, acp_sint32_t aFlag);
acp_rc_t acpInetGetServInfo(const acp_sock_addr_t* aAddr, acp_sock_len_t aAddrLen, acp_char_t* aBuffer,
                            acp_size_t aLength, acp_sint32_t aFlag);
// The resolver's text of a code (gai_strerror); 22 for a null output.
acp_rc_t acpInetGetStrError(acp_sint32_t aCode, const acp_char_t** aText);

#endif  // ACP_INET_H
