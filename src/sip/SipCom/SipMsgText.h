// Text forms of the message model's enums (for logs) and the method tokens
// of the wire. Each returns the enumerator's name; any other value gives
// "unknown[%u]" (the value as unsigned) in a 32-byte static buffer of the
// function, overwritten by its next call. Never null. SIP thread only.
#ifndef SIPMSGTEXT_H
#define SIPMSGTEXT_H

#include "SipMsgTypes.h"

// bare uTrue: the method token as it goes into SIP text ("SUBSCRIBE");
// uFalse: the enumerator name ("sipMethod_SUBSCRIBE").
const char* STR_SipMethod(SipMethod method, Boolean bare);
const char* STR_SipRspCls(SipRspCls cls);
const char* STR_SipMsgType(SipMsgType type);
const char* STR_SipUriScheme(SipUriScheme scheme);
const char* STR_SipProtocol(SipProtocol protocol);
const char* STR_SipSubStateVal(SipSubStateVal v);
const char* STR_SipEventReasonValue(SipEventReasonValue v);
const char* STR_SipMonthValue(SipMonthValue v);
const char* STR_SipWkdayValue(SipWkdayValue v);

#endif  // SIPMSGTEXT_H
