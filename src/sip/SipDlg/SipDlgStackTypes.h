// Types of the SIP stack that the dialog layer's records hold: message and
// transaction ids, the method and response class of a message, and the
// addressing record that travels with every message (protocol, the two
// addresses, virtual cluster, SigComp flag). The records are plain values:
// a copy is self-contained.
#ifndef SIPDLGSTACKTYPES_H
#define SIPDLGSTACKTYPES_H

#include <cstddef>
#include <cstdint>

#include "UType.h"

// SipMsgId, SipMethod, SipRspCls, SipProtocol, SipHostType, SipHost and
// SipAddress are the message model's flat types.
#include "SipMsgTypes.h"

// A transaction of the transaction layer; 0 names none.
typedef xui64 SipTrsId;

// Addressing of one received or sent message.
struct SipTpInfo {
  SipProtocol mProtocol;
  SipAddress mLocalAddr;   // this side
  SipAddress mRemoteAddr;  // the peer
  uint8_t mClusterId;      // virtual cluster of the message
  Boolean mIsSigComp;
};
static_assert(offsetof(SipTpInfo, mRemoteAddr) == 80 && offsetof(SipTpInfo, mClusterId) == 156,
              "SipTpInfo layout");
static_assert(sizeof(SipTpInfo) == 164, "SipTpInfo is 164 bytes");

#endif  // SIPDLGSTACKTYPES_H
