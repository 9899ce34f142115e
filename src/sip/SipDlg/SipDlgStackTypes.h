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
// SipTpInfo, the addressing record of every message, is the stack's.
#include "SipTpTypes.h"
// SipTrsId, the transaction handle, is the transaction layer's.
#include "SipTrsTypes.h"


#endif  // SIPDLGSTACKTYPES_H
