// The transport checks of the sipCall functions that take a next hop
// (sipCallCreate, sipCallSetNxHop, sipCallSetTpInfo), made on the record
// passed by value before any call is looked up:
//
//   check        Create / NxHop                      TpInfo
//   protocol     UDP or TCP: a zero port -> 5060;    UDP, TCP or TLS; a zero
//                TLS: -> 5061; else refused          port is refused
//   local host   IPv4 or IPv6 with a text            same
//   remote host  IPv4 or IPv6 with a text            same
//
// A domain name is never a next hop.
#ifndef SIPCALLTPCHECK_H
#define SIPCALLTPCHECK_H

#include "SipCallTypes.h"
#include "SipTpTypes.h"
#include "UType.h"

enum SipCallTpCheck : xui32 {
  sipCallTpCheck_Create = 0,  // ports defaulted
  sipCallTpCheck_NxHop = 1,   // ports defaulted; lines start with the call id
  sipCallTpCheck_TpInfo = 2,  // ports required
};

// uTrue when the record passes (ports defaulted in place where the mode
// says so); uFalse with one MIN line naming the first failed check.
Boolean sipCallCheckTpInfo(SipTpInfo* pTpInfo, SipCallTpCheck mode, SipCallId callId);

#endif  // SIPCALLTPCHECK_H
