// Text forms of the message model's enums for logs, and the bare method
// tokens that requests are built with.
#include <cstdio>

#include "SipMsgText.h"

namespace {

// names[v - first] for first <= v < first + count, else "unknown[%u]" in buf.
template <size_t N>
const char* sEnumText(const char* const (&names)[N], xui32 first, xui32 v, char (&buf)[32]) {
  // Testing v >= first before computing v - first keeps the unsigned subtraction from wrapping.
  // With first 1 and v 0, no name is read and "unknown[0]" is written instead.
  if (v >= first && v - first < N) return names[v - first];
  // The widest xui32, 4294967295, gives "unknown[4294967295]" of 19 characters, which fits in the
  // 32-byte buffer.
  snprintf(buf, sizeof(buf), "unknown[%u]", v);
  return buf;
}

}  // namespace

// With bare set to uTrue the result is the token written into request lines, so sipMethod_INVITE
// gives "INVITE". Otherwise it is the enum's own name for logs. Both tables must stay in enum
// order starting from sipMethod_REGISTER.
const char* STR_SipMethod(SipMethod method, Boolean bare) {
  static const char* const kTokens[] = {"REGISTER", "INVITE", "ACK",     "BYE",   "CANCEL", "OPTIONS",
                                        "SUBSCRIBE", "NOTIFY", "PRACK", "REFER", "MESSAGE", "INFO",
                                        "UPDATE",   "PUBLISH", "PING",  "EXTENSION"};
  static const char* const kNames[] = {
      "sipMethod_REGISTER", "sipMethod_INVITE",  "sipMethod_ACK",     "sipMethod_BYE",
      "sipMethod_CANCEL",   "sipMethod_OPTIONS", "sipMethod_SUBSCRIBE", "sipMethod_NOTIFY",
      "sipMethod_PRACK",    "sipMethod_REFER",   "sipMethod_MESSAGE", "sipMethod_INFO",
      "sipMethod_UPDATE",   "sipMethod_PUBLISH", "sipMethod_PING",    "sipMethod_EXTENSION"};
  // This buffer belongs to the function and is shared by all its callers. An unknown-value text is
  // overwritten by the next unknown call, so it must be used before that.
  static char sBuf[32];
  return bare == uTrue ? sEnumText(kTokens, sipMethod_REGISTER, method, sBuf)
                       : sEnumText(kNames, sipMethod_REGISTER, method, sBuf);
}

const char* STR_SipRspCls(SipRspCls cls) {
  static const char* const kNames[] = {"sipRspCls_none", "sipRspCls_1xx", "sipRspCls_2xx", "sipRspCls_3xx",
                                       "sipRspCls_4xx",  "sipRspCls_5xx", "sipRspCls_6xx"};
  static char sBuf[32];
  return sEnumText(kNames, 0, cls, sBuf);
}

const char* STR_SipMsgType(SipMsgType type) {
  static const char* const kNames[] = {"sipMsgType_Request", "sipMsgType_Response"};
  static char sBuf[32];
  return sEnumText(kNames, 0, type, sBuf);
}

// Counting starts at 1, so the value 1 maps to the first name and 0 falls to the unknown text.
const char* STR_SipUriScheme(SipUriScheme scheme) {
  static const char* const kNames[] = {"sipUriScheme_unspec", "sipUriScheme_sip",  "sipUriScheme_sips",
                                       "sipUriScheme_tel",    "sipUriScheme_pres", "sipUriScheme_im"};
  static char sBuf[32];
  return sEnumText(kNames, 1, scheme, sBuf);
}

// As with schemes, the first name belongs to the value 1, and 0 gives "unknown[0]".
const char* STR_SipProtocol(SipProtocol protocol) {
  static const char* const kNames[] = {"sipProtocol_unspec", "sipProtocol_udp", "sipProtocol_tcp", "sipProtocol_tls",
                                       "sipProtocol_sctp"};
  static char sBuf[32];
  return sEnumText(kNames, 1, protocol, sBuf);
}

const char* STR_SipSubStateVal(SipSubStateVal v) {
  static const char* const kNames[] = {"sipSubStateVal_active", "sipSubStateVal_pending",
                                       "sipSubStateVal_terminated", "sipSubStateVal_nospec"};
  static char sBuf[32];
  return sEnumText(kNames, 0, v, sBuf);
}

const char* STR_SipEventReasonValue(SipEventReasonValue v) {
  static const char* const kNames[] = {"sipEventReasonValue_deactivated", "sipEventReasonValue_probation",
                                       "sipEventReasonValue_rejected",    "sipEventReasonValue_timeout",
                                       "sipEventReasonValue_giveup",      "sipEventReasonValue_noresource"};
  static char sBuf[32];
  return sEnumText(kNames, 0, v, sBuf);
}

// Value 0 maps to the January name, and 12 or above gives text such as "unknown[12]".
const char* STR_SipMonthValue(SipMonthValue v) {
  static const char* const kNames[] = {"sipMonthValue_Jan", "sipMonthValue_Feb", "sipMonthValue_Mar",
                                       "sipMonthValue_Apr", "sipMonthValue_May", "sipMonthValue_Jun",
                                       "sipMonthValue_Jul", "sipMonthValue_Aug", "sipMonthValue_Sep",
                                       "sipMonthValue_Oct", "sipMonthValue_Nov", "sipMonthValue_Dec"};
  static char sBuf[32];
  return sEnumText(kNames, 0, v, sBuf);
}

// Value 0 maps to the Monday name, and 7 or above gives the unknown text.
const char* STR_SipWkdayValue(SipWkdayValue v) {
  static const char* const kNames[] = {"sipWkdayValue_Mon", "sipWkdayValue_Tue", "sipWkdayValue_Wed",
                                       "sipWkdayValue_Thu", "sipWkdayValue_Fri", "sipWkdayValue_Sat",
                                       "sipWkdayValue_Sun"};
  static char sBuf[32];
  return sEnumText(kNames, 0, v, sBuf);
}
