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

// A message of the message model; 0 is no message.
typedef xui64 SipMsgId;
// A transaction of the transaction layer; 0 names none.
typedef xui64 SipTrsId;

enum SipMethod : xui32 {
  sipMethod_REGISTER = 1,
  sipMethod_INVITE = 2,
  sipMethod_ACK = 3,
  sipMethod_BYE = 4,
  sipMethod_CANCEL = 5,
  sipMethod_OPTIONS = 6,
  sipMethod_SUBSCRIBE = 7,
  sipMethod_NOTIFY = 8,
  sipMethod_PRACK = 9,
  sipMethod_REFER = 10,
  sipMethod_MESSAGE = 11,
  sipMethod_INFO = 12,
  sipMethod_UPDATE = 13,
  sipMethod_PUBLISH = 14,
  sipMethod_PING = 15,
  sipMethod_EXTENSION = 16,
};

enum SipRspCls : xui32 {
  sipRspCls_none = 0,
  sipRspCls_1xx = 1,
  sipRspCls_2xx = 2,
  sipRspCls_3xx = 3,
  sipRspCls_4xx = 4,
  sipRspCls_5xx = 5,
  sipRspCls_6xx = 6,
};

// A record that was only cleared holds 0, which is no enumerator.
enum SipProtocol : xui32 {
  sipProtocol_unspec = 1,
  sipProtocol_udp = 2,
  sipProtocol_tcp = 3,
  sipProtocol_tls = 4,
  sipProtocol_sctp = 5,
};

enum SipHostType : xui32 {
  sipHostType_unspec = 1,
  sipHostType_IPv4 = 2,
  sipHostType_IPv6 = 3,
  sipHostType_Domain = 4,
};

struct SipHost {
  SipHostType mType;
  char mValue[65];  // NUL-terminated host text of at most 64 characters
};

struct SipAddress {
  SipHost mHost;
  xui16 mPort;
};

// Addressing of one received or sent message.
struct SipTpInfo {
  SipProtocol mProtocol;
  SipAddress mLocalAddr;   // this side
  SipAddress mRemoteAddr;  // the peer
  uint8_t mClusterId;      // virtual cluster of the message
  Boolean mIsSigComp;
};
static_assert(sizeof(SipHost) == 72 && sizeof(SipAddress) == 76, "SipAddress layout");
static_assert(offsetof(SipTpInfo, mRemoteAddr) == 80 && offsetof(SipTpInfo, mClusterId) == 156,
              "SipTpInfo layout");
static_assert(sizeof(SipTpInfo) == 164, "SipTpInfo is 164 bytes");

#endif  // SIPDLGSTACKTYPES_H
