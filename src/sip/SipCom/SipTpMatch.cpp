// Matching rule of the transport table.
#include <cstring>

#include "SipTpMatch.h"

namespace {

// Host type and port are compared before the text; the text compare stops at the array size, so a
// host that fills the whole array without a NUL is still compared only within it.
bool sSameAddr(const SipAddress& a, const SipAddress& b) {
  return a.mHost.mType == b.mHost.mType && a.mPort == b.mPort &&
         strncmp(a.mHost.mValue, b.mHost.mValue, sizeof(a.mHost.mValue)) == 0;
}

}  // namespace

Boolean sipTpIsMatch(const SipTpInfo& stored, const SipTpInfo& given, Boolean isRelay) {
  if (stored.mClusterId != given.mClusterId) return uFalse;
  bool match;
  if (given.mProtocol == sipProtocol_udp) {
    match = sSameAddr(stored.mLocalAddr, given.mLocalAddr);
  } else if (given.mProtocol == sipProtocol_tcp && given.mLocalAddr.mHost.mValue[0] != '\0' &&
             isRelay != uTrue) {
    match = sSameAddr(stored.mLocalAddr, given.mLocalAddr) &&
            sSameAddr(stored.mRemoteAddr, given.mRemoteAddr);
  } else {
    // Example: a TCP message in relay mode lands here and matches only a stored TCP record whose
    // remote address equals its own; the local addresses are not compared.
    match = stored.mProtocol == sipProtocol_tcp && sSameAddr(stored.mRemoteAddr, given.mRemoteAddr);
  }
  return match ? uTrue : uFalse;
}
