// Matching rule of the transport table: which stored transport record
// serves a message's addressing. The transport entity's lookup visits the
// records by ascending id and takes the first that matches.
#ifndef SIPTPMATCH_H
#define SIPTPMATCH_H

#include "SipTpTypes.h"

// uTrue when `stored` serves `given`. Both must be in normal form
// (sipUtilFillTpInfo). Always within one cluster, then by given protocol:
//  - UDP: equal local addresses (the stored protocol is ignored);
//  - TCP with a local host, outside relay mode: equal local and remote
//    addresses (the stored protocol is ignored);
//  - anything else: the stored protocol is TCP and the remote addresses are
//    equal (so the relay record, protocol 0, never matches).
// Addresses are equal when host type, port and host text (byte for byte)
// are.
Boolean sipTpIsMatch(const SipTpInfo& stored, const SipTpInfo& given, Boolean isRelay);

#endif  // SIPTPMATCH_H
