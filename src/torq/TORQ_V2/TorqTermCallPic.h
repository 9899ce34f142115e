// The point-in-call handlers of a terminating call (BcmBcsm of type
// BCSM_TYPE_call, slots 10 to 19 of g_CallPicFunc): an INVITE from the
// network for a UE registered through this node, proxied as two legs of the
// call manager, mLegId[LEG_TYPE_term] (the network's INVITE) and
// mLegId[LEG_TYPE_orig] (the INVITE this node sends to the UE).
//
//   PIC              entered by                     leaves on                           to
//   T_Null           new call (bcmCallEvtId_        INVITE kept, ATTEMPT record         T_AuthAttempt
//                    Initiated)                     Session-Expires too brief, other    T_Disconnect
//   T_AuthAttempt    transition                     callee found by the Route token     T_AnalyzeNumber
//                                                   overload gap, no binding (403)      T_Disconnect
//   T_AnalyzeNumber  transition                     Privacy applied                     T_SelectRoute
//   T_SelectRoute    transition                     Request-URI read (udp/tcp only)     T_SendCall / T_Disconnect
//   T_SendCall       transition: INVITE to the UE   Accepted / Answered                 T_Alerting / T_Active
//                    sent over the binding's        Rejected, NoRespond, NoAnswer       T_Disconnect
//                    transport                      Canceled (network's CANCEL)         T_Abandon
//   T_Alerting       the UE's first 1xx             Answered / Canceled                 T_Active / T_Abandon
//                                                   Rejected, NoAnswer, policy release  T_Disconnect
//   T_Active         the UE's 2xx                   Released (BYE), No2xxAck,           T_Disconnect
//                                                   SessExpired, policy release
//   T_Abandon        Canceled                       the UE's answer or Terminated       T_Disconnect
//   T_Disconnect     transition, torqCallTerminate  both legs gone and no policy        (context freed)
//                                                   termination pending (3000 ms)
//
// A message whose SDP completes an offer/answer pair while policy is in use
// is held (torqCallKeepMsg) under the RxQuery timer (3000 ms) and relayed
// when the policy block answers or the timer fires; in T_Active each such
// release first writes a START record. A policy abort or release of an
// authorized session releases both legs (503, cause location QoS); one of a
// session never authorized is answered 5002 and changes nothing. Requests
// of the policy block are answered on their own interface (Rx or SBI) with
// their own sequence number, except a registration-level one handed to the
// call, which the policy interface has answered already.
//
// Failures set the release cause once (a cause already set stays), mark the
// legs to release (mRelTermLeg, mRelOrigLeg) and move to T_Disconnect,
// which rejects, cancels or releases each marked leg by its call state
// (a leg not yet answered is rejected or cancelled, a confirmed one gets
// BYE, the UE's leg whose 2xx crossed the CANCEL gets ACK and BYE), answers
// with the cause's final status (500 when the cause has none),
// writes the closing charging record and frees the context once both legs
// reported Terminated and the policy session is ended or timed out.
//
// Every handler takes the engine's event (its mCTXp a BcmPCallCTX_*); call
// events carry BcmSipCallEvtInfo_, policy events BcmQmEvtInfo_, timer
// events nothing. World thread only.
#ifndef TORQTERMCALLPIC_H
#define TORQTERMCALLPIC_H

#include "BcmType.h"

void torqCall_T_Null(BcsmEvent_* pEvt);
void torqCall_T_AuthAttempt(BcsmEvent_* pEvt);
void torqCall_T_AnalyzeNumber(BcsmEvent_* pEvt);
void torqCall_T_SelectRoute(BcsmEvent_* pEvt);
void torqCall_T_SendCall(BcsmEvent_* pEvt);
void torqCall_T_Alerting(BcsmEvent_* pEvt);
void torqCall_T_Active(BcsmEvent_* pEvt);
void torqCall_T_Abandon(BcsmEvent_* pEvt);
void torqCall_T_Disconnect(BcsmEvent_* pEvt);

#endif  // TORQTERMCALLPIC_H
