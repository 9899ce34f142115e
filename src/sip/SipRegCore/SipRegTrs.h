// The registration core's face towards the transaction layer: the three
// callbacks of the RegCore transaction user and the two send functions the
// state machine's handlers use.
//
// A REGISTER transaction that reached a binding carries the binding id as
// its user pointer (a 64-bit value cast to a pointer, not an address); 0
// means no binding. The event and trace callbacks map a transaction back to
// its binding through it.
//
// Without a running core (a terminated core, a failed start) the stack
// still holds the callbacks: they then only end the transaction they are
// given. One thread: called from the SIP stack on the event loop.
#ifndef SIPREGTRS_H
#define SIPREGTRS_H

#include "SipEntity.h"
#include "SipMsgTypes.h"
#include "SipTpTypes.h"
#include "SipTrsTypes.h"
#include "UType.h"

// Each new REGISTER server transaction of the RegCore user: checks the
// request, answers malformed or conflicting ones itself, finds or creates
// the binding and runs the request through its state machine. The message
// belongs to the transaction layer.
void sipRegTrsRecvFn(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char* pEncMsg,
                     xui32 encMsgLen, void* userPtr);
// Time-outs and transport errors of such a transaction: fed to the
// binding's state machine, then the transaction is ended.
void sipRegTrsEventFn(SipEntity* pEntity, SipTrsId trsId, SipTpInfo tpInfo, SipTrsEvent trsEvent,
                      SipTrsState trsState, void* userPtr);
// Messages sent or retransmitted on such a transaction: to the core's trace
// callback with the binding's user pointer, or to the stack's unusual trace
// without a binding.
void sipRegTrsTraceFn(SipEntity* pEntity, SipTrsId trsId, SipTraceInfo trcInfo, SipMsgId msgId);

// Builds (with the default reason phrase) and sends the response rspCode on
// trsId; a 423 carries Min-Expires with the configured minimum. uTrue when
// sent; on failure the built response is deleted.
Boolean sipRegTrsSendResponse(SipTrsId trsId, xui16 rspCode);
// Sends a prepared message on trsId (the transaction layer owns it once
// sent); a final response then ends the transaction.
Boolean sipRegTrsSend(SipTrsId trsId, SipMsgId msgId);

// Ends a transaction: unforced, else forced.
void sipRegTermTrs(SipEntity* pEntity, SipTrsId trsId);

#endif  // SIPREGTRS_H
