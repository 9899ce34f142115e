// Event codes of the SIP managers' state machines (call manager,
// subscription manager, registration core): one code per received request
// method, per response class and per transaction event. A request code is
// not the SipMethod value: REGISTER to NOTIFY agree, PRACK is 15 here (9 as
// a method) and REFER to PING sit one below their method values. A
// response's code says nothing of the method it answers.
//
// Each manager's table keeps these codes in the low bytes of a 32-bit event
// id whose top byte is 0; its own command and timer families use other top
// bytes.
#ifndef SIPEVT_H
#define SIPEVT_H

#include "UType.h"

enum SipEvt : xui32 {
  sipEvt_Unknown = 0,  // a request of another method, or a response of no known class
  sipEvt_REGISTER = 1,
  sipEvt_INVITE = 2,
  sipEvt_ACK = 3,
  sipEvt_BYE = 4,
  sipEvt_CANCEL = 5,
  sipEvt_OPTIONS = 6,
  sipEvt_SUBSCRIBE = 7,
  sipEvt_NOTIFY = 8,
  sipEvt_REFER = 9,
  sipEvt_MESSAGE = 10,
  sipEvt_INFO = 11,
  sipEvt_UPDATE = 12,
  sipEvt_PUBLISH = 13,
  sipEvt_PING = 14,
  sipEvt_PRACK = 15,
  sipEvt_Trying = 16,                // response 100 (to any method)
  sipEvt_Ringing = 17,               // any other 1xx
  sipEvt_Ok = 18,                    // any 2xx
  sipEvt_Release = 19,               // any 3xx to 6xx
  sipEvt_TrsTimeOut = 20,            // a client transaction timed out
  sipEvt_TrsNoAck = 21,              // no ACK for a 2xx sent by this side
  sipEvt_TrsTrptErr = 22,            // transport error on a transaction
  sipEvt_TrsProvRetransTimeOut = 23, // reliable provisional retransmitted until time-out
  sipEvt_TrsServerTimeOut = 24,      // a server transaction timed out
  sipEvt_Max = 25,                   // count
};
static_assert(sizeof(SipEvt) == 4, "SipEvt is stored as 32 bits");

// Enumerator name of a code; "unknown_SipEvt" for any other value. Constant
// text, safe from any context.
inline const char* STR_SipEvt(xui32 evt) {
  static const char* const kText[sipEvt_Max] = {
      "sipEvt_Unknown",     "sipEvt_REGISTER",   "sipEvt_INVITE",     "sipEvt_ACK",
      "sipEvt_BYE",         "sipEvt_CANCEL",     "sipEvt_OPTIONS",    "sipEvt_SUBSCRIBE",
      "sipEvt_NOTIFY",      "sipEvt_REFER",      "sipEvt_MESSAGE",    "sipEvt_INFO",
      "sipEvt_UPDATE",      "sipEvt_PUBLISH",    "sipEvt_PING",       "sipEvt_PRACK",
      "sipEvt_Trying",      "sipEvt_Ringing",    "sipEvt_Ok",         "sipEvt_Release",
      "sipEvt_TrsTimeOut",  "sipEvt_TrsNoAck",   "sipEvt_TrsTrptErr", "sipEvt_TrsProvRetransTimeOut",
      "sipEvt_TrsServerTimeOut"};
  return evt < sipEvt_Max ? kText[evt] : "unknown_SipEvt";
}

#endif  // SIPEVT_H
