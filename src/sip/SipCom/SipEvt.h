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

#include "SipMsgTypes.h"
#include "SipTrsTypes.h"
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

// The code of a received request of method `method`; sipEvt_Unknown for
// EXTENSION and any value outside the methods.
inline SipEvt sipEvtOfMethod(SipMethod method) {
  switch (method) {
    case sipMethod_REGISTER: return sipEvt_REGISTER;
    case sipMethod_INVITE: return sipEvt_INVITE;
    case sipMethod_ACK: return sipEvt_ACK;
    case sipMethod_BYE: return sipEvt_BYE;
    case sipMethod_CANCEL: return sipEvt_CANCEL;
    case sipMethod_OPTIONS: return sipEvt_OPTIONS;
    case sipMethod_SUBSCRIBE: return sipEvt_SUBSCRIBE;
    case sipMethod_NOTIFY: return sipEvt_NOTIFY;
    case sipMethod_PRACK: return sipEvt_PRACK;
    case sipMethod_REFER: return sipEvt_REFER;
    case sipMethod_MESSAGE: return sipEvt_MESSAGE;
    case sipMethod_INFO: return sipEvt_INFO;
    case sipMethod_UPDATE: return sipEvt_UPDATE;
    case sipMethod_PUBLISH: return sipEvt_PUBLISH;
    case sipMethod_PING: return sipEvt_PING;
    default: return sipEvt_Unknown;
  }
}

// The code of a received response, by its status alone: 100 Trying, other
// 1xx Ringing, 2xx Ok, 3xx to 6xx Release, anything else Unknown.
inline SipEvt sipEvtOfRspCode(xui32 code) {
  if (code == 100) return sipEvt_Trying;
  if (code > 100 && code < 200) return sipEvt_Ringing;
  if (code >= 200 && code < 300) return sipEvt_Ok;
  if (code >= 300 && code < 700) return sipEvt_Release;
  return sipEvt_Unknown;
}

// The code of a transaction event; sipEvt_Unknown for a value outside them.
inline SipEvt sipEvtOfTrsEvent(SipTrsEvent event) {
  switch (event) {
    case sipTrsEventTimeOut: return sipEvt_TrsTimeOut;
    case sipTrsEventNoACK: return sipEvt_TrsNoAck;
    case sipTrsEventTransportErr: return sipEvt_TrsTrptErr;
    case sipTrsEventProvRetransTimeOut: return sipEvt_TrsProvRetransTimeOut;
    case sipTrsEventServerTimeOut: return sipEvt_TrsServerTimeOut;
    default: return sipEvt_Unknown;
  }
}

#endif  // SIPEVT_H
