// Text forms of the message model's value records, for logs. Each printer
// writes into (buff, len) or, with a null buff or len 0, into its own
// 2048-byte static buffer (overwritten by its next call), cutting the text
// at len - 1 characters; it returns the buffer written. STR_SipAddress and
// STR_SipUri build their pieces in the static host and address buffers, so
// they overwrite the last default result of STR_SipHost and STR_SipAddress.
// Record texts are read only within their fields. SIP thread only.
#ifndef SIPMSGPRINT_H
#define SIPMSGPRINT_H

#include "SipMsgFactory.h"

// "<host type>[<host>]".
char* STR_SipHost(const SipHost* host, char* buff, xui32 len);
// "<host text> port(<port>)".
char* STR_SipAddress(const SipAddress* addr, char* buff, xui32 len);
// "<scheme> Display[..] UserInfo[..] <address text>", then the flagged URI
// parameters after "\nUri parameter :".
char* STR_SipUri(const SipUri* uri, char* buff, xui32 len);
// The text of a record of kind pdu. A record that fails the record check
// (kind, size), and a RAck record, give "" (not the buffer) after a MIN line.
const char* STR_SipMsgPDUValue(SipMsgPDU pdu, const void* value, xui32 valLen, char* buff, xui32 len);

#endif  // SIPMSGPRINT_H
