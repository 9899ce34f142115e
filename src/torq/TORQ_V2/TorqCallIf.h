// Call entry: the events of the SIP call manager become framework events
// of the call machine (CALL_EVT << 32 | the SipCallEvtId value, every code
// 0 to 24 keeping its name), and the operator's call release
// "CSCF_nfRelCall" ends a call.
//
// The call's user pointer holds its context id (0: no context yet):
//
//   user ptr        event        what happens
//   --------------  -----------  -------------------------------------------
//   unread          any          reject*
//   0               Initiated    new context (T_Null or O_Null by direction),
//                                user ptr set, trace set-up, trunk VDN, run;
//                                any failed step: 500 whatever the message,
//                                context freed
//   0               other        reject*
//   id, not found   any          reject*
//   id, found       NeedSync     mNeedSyncFS cleared, no run
//   id, found       other        a request loses its top Route when it names
//                                this node (ACK too), then run
//
//   * reject: only a request other than ACK is answered 500; other events
//     are dropped.
//
// The first INVITE keeps its Route values: the call handlers read them.
//
// World thread only. The event information (the call manager's details
// included) lives on the callback's stack, valid during the run only.
#ifndef TORQCALLIF_H
#define TORQCALLIF_H

#include "IpcEntity.h"
#include "IpcMsg.h"
#include "SipCallTypes.h"
#include "SipTpTypes.h"
#include "UType.h"

// The message id of the operator's call release; its body begins with the
// call context id (8 bytes, host byte order).
constexpr IpcMsgID CSCF_nfRelCall = 0x03950E40;

// The call manager's event callback (the table above). msgId, pTpInfo and
// pEncMsg may be absent (0, null).
void torqCallEvtRcvHdlr(SipCallId callId, SipCallEvt callEvt, SipMsgId msgId, SipTpInfo* pTpInfo, char* pEncMsg,
                        xui32 encMsgLen);
// The IPC handler of "CSCF_nfRelCall": the call named by the body's first
// 8 bytes gets the operator's release cause (FC_oam_rel_call, causeLoc1_oam,
// overwriting any earlier cause) and is ended through its Disconnect point
// in call. Dropped with a line: a null message, another id, a body shorter
// than 8 bytes (never read past mBodyLen), an unknown call. msg stays the
// caller's.
void torqCallIpcMsgHdlr(IpcEntity* entity, IpcConn* conn, IpcMsg* msg, void* userPtr);

#endif  // TORQCALLIF_H
