// What the API units share. Private to src/sip/SipRegCore.
#ifndef SIPREGAPICOM_H
#define SIPREGAPICOM_H

#include "SipRegTypes.h"
#include "SipRtn.h"

// The binding of a command or query: sipRtn_NotExist without a running
// core; "SipRegBindId is invalid" and sipRtn_BadArg for id 0; "FAIL
// sipRegFindBindCtx(bindId:0x%lx)" and sipRtn_NotExist when no binding has
// the id. Lines are logged under the caller's source name.
SipRtn sipRegApiFind(const char* src, SipRegBindId bindId, SipRegBindCtx** ppBinding);

#endif  // SIPREGAPICOM_H
