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
// sipRtn_OK for a binding this instance created; else the MAJ line
// "INSTANCE ID mismatched" and sipRtn_Unexpected: a binding of another
// instance is never driven here.
SipRtn sipRegApiOwnInstance(const char* src, const SipRegBindCtx* pBinding);

#endif  // SIPREGAPICOM_H
