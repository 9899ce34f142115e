// Result code of every function of the SIP stack and of the message model's
// conversion layer. The texts of the codes live with the stack's text
// functions; here is only the enumeration, stored as 32 bits wherever a
// record holds it.
#ifndef SIPRTN_H
#define SIPRTN_H

#include "UType.h"

enum SipRtn : xui32 {
  sipRtn_OK = 0,
  sipRtn_NotExist = 1,
  sipRtn_Exist = 2,
  sipRtn_Already = 3,
  sipRtn_Unexpected = 4,
  sipRtn_UnknownType = 5,
  sipRtn_BadArg = 6,
  sipRtn_InvalParam = 7,
  sipRtn_NotAlloc = 8,
  sipRtn_NotFree = 9,
  sipRtn_NotInit = 10,
  sipRtn_NotGenSet = 11,
  sipRtn_ResourceLimit = 12,
  sipRtn_BadState = 13,
  sipRtn_SysOperFail = 14,
  sipRtn_NoApp = 15,
  sipRtn_DecodeErr = 16,
  sipRtn_EncodeErr = 17,
  sipRtn_Unknown = 18,
  sipRtn_InternalErr = 19,
  sipRtn_BuffOverflow = 20,
  sipRtn_CallBkErr = 21,
  sipRtn_NotSupport = 22,
  sipRtn_InvalidMsgSize = 23,
  sipRtn_InvalidMsg = 24,
  sipRtn_Unauthorized = 25,
  sipRtn_DbErr = 26,
  sipRtn_TransportFail = 27,
  sipRtn_ProtocolErr = 28,
  sipRtn_AuthErr = 29,
};
// Number of codes (one past the last).
constexpr xui32 SIP_RTN_COUNT = 30;
static_assert(sizeof(SipRtn) == 4, "SipRtn is stored as 32 bits");

#endif  // SIPRTN_H
