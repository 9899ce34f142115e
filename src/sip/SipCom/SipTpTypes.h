// Addressing and transport types of the SIP stack: the record that travels
// with every received or sent message, the listen record of a server, the
// transport handle and state, and the callback types of the transport layer.
// The records are plain values: a copy is self-contained.
#ifndef SIPTPTYPES_H
#define SIPTPTYPES_H

#include <cstddef>
#include <cstdint>

#include "SipMsgTypes.h"
#include "SipRtn.h"
#include "UType.h"

// Addressing of one received or sent message.
//  mLocalAddr   where a received message arrived / a sent one leaves from
//  mRemoteAddr  the sender of a received message / destination of a sent one
// Host texts are compared byte for byte; an empty host text is no address.
// Normal form (sipUtilFillTpInfo): in each host text every byte from the
// NUL up to index 63 is zero, and an empty host has type unspec and port 0.
struct SipTpInfo {
  SipProtocol mProtocol;   // 0 in a record that was only cleared
  SipAddress mLocalAddr;   // this side
  SipAddress mRemoteAddr;  // the peer
  uint8_t mClusterId;      // virtual cluster of the message
  Boolean mIsSigComp;
};
static_assert(offsetof(SipTpInfo, mRemoteAddr) == 80 && offsetof(SipTpInfo, mClusterId) == 156,
              "SipTpInfo layout");
static_assert(sizeof(SipTpInfo) == 164, "SipTpInfo is 164 bytes");

// What a server listens on (sipOpenServer).
struct SipServerInfo {
  SipProtocol mProtocol;
  SipAddress mAddr;
  uint8_t mClusterId;
};

// Handle of a transport record: its index in the transport table, 1 or
// more; 0 names none.
typedef xui64 SipTpId;

// State of a transport record. The values are fixed: callbacks receive them.
enum SipTpState : xui32 {
  sipTpStateInit = 0,      // made, not yet usable
  sipTpStateConnect = 1,   // usable
  sipTpStateListen = 2,    // a TCP server connection listens
  sipTpStateClose = 3,     // closed by the peer or by the stack
  sipTpStateAbort = 4,     // connection aborted
  sipTpStateCancel = 5,    // connection attempt cancelled
  sipTpStateOverflow = 6,  // output queue overflowed; the record stays
  sipTpStateFdMax = 7,     // descriptor limit reached
  sipTpStateBadData = 8,   // framing rejected the data
};

struct SipEntity;

// Callbacks of the transport layer. All run on the stack's thread, inside
// the stack call or socket event that causes them, and may call back into
// the stack. Texts are valid only during the call.
// Every encoded message the stack sends in relay mode.
typedef void (*SipTpRelayFn)(SipEntity* pEntity, SipTpId tpId, SipTpInfo tpInfo, char* text,
                             xui32 len);
// Every received text that does not decode.
typedef void (*SipTpEventFnForDF)(SipEntity* pEntity, SipTpId tpId, SipTpInfo tpInfo, char* text,
                                  xui32 len);
// Transport state changes.
typedef void (*SipTpEventFn)(SipEntity* pEntity, SipTpId tpId, SipTpState state,
                             SipTpInfo tpInfo);
// Every received message that decoded and passed the Via check.
typedef void (*SipTpRecvMsgFn)(SipEntity* pEntity, SipMsgId msgId, SipTpInfo tpInfo, char* text,
                               xui32 len);

#endif  // SIPTPTYPES_H
