// Sending SIP messages on the stack's transaction layer: a request in a new
// client transaction bound to its framework context, a response on a server
// transaction, and a final response made from a status code alone.
//
// A message handed to these functions ends in one of three ways: accepted
// by a transaction (uTrue: the transaction layer owns it from then on),
// deleted here (a failed creation or send when doDelMsgOnFail is uTrue; a
// failed final response always), or left with the caller (an argument or
// kind failure, or a failed send without doDelMsgOnFail). Every message
// goes through a transaction; there is no stateless sending. Log lines go
// under library bit APP.
//
// Context: the SIP thread of the process only; the functions may be called
// from inside the stack's callbacks.
#ifndef BCMSIPSND_H
#define BCMSIPSND_H

#include "BcmType.h"
#include "SipEntity.h"
#include "SipMsgTypes.h"
#include "SipTpTypes.h"
#include "SipTrsTypes.h"
#include "UType.h"

// Sends the request msgId in a new client transaction of the App user over
// the transport *pTpInfo, and stores its id in *pTrsId. The transaction's
// user pointer, which its callbacks receive, is the value ctxId itself (not
// an address); its trace pointer is pUserPtr, or ctxId when pUserPtr is
// null. A ctxId of 0 cannot be stored (the layer refuses a null pointer):
// the user pointer then stays pUserPtr. A failed setting of the user
// pointer is only logged. uFalse, *pTrsId untouched, for id 0, a null
// pEntity, pTpInfo or pTrsId, a message that is no request or whose type
// cannot be had (the message is kept), or a failed creation or send (the
// message deleted when doDelMsgOnFail is uTrue; a transaction whose send
// failed is ended at once, none is left behind).
Boolean bcmSndSipReq(SipEntity* pEntity, SipMsgId msgId, SipTpInfo* pTpInfo, SipTrsId* pTrsId,
                     BcmBcsmId ctxId, Boolean doDelMsgOnFail, void* pUserPtr);
// Sends the response msgId on the server transaction trsId, to *pTpInfo
// when given (the transaction adopts it), else on the transaction's own
// transport. uFalse for a null pEntity, id 0, trsId 0, a message that is no
// response or whose type cannot be had (the message is kept), or a failed
// send (the message deleted when doDelMsgOnFail is uTrue).
Boolean bcmSndSipRsp(SipEntity* pEntity, SipMsgId msgId, SipTrsId trsId, Boolean doDelMsgOnFail,
                     SipTpInfo* pTpInfo);
// Makes a response with statusCode and the default reason phrase on the
// server transaction trsId and sends it as bcmSndSipRsp does, deleting it
// when the send fails. uFalse for a null pEntity, trsId 0, statusCode 0, or
// a failure to make or send the response.
Boolean bcmSndSipFinalRsp(SipEntity* pEntity, SipTrsId trsId, unsigned short statusCode,
                          SipTpInfo* pTpInfo);

#endif  // BCMSIPSND_H
