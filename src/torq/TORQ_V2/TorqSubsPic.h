// The point-in-call handlers of the reg-event subscription machine
// (BcmBcsm of type BCSM_TYPE_subs, slots of g_SubsPicFunc). One machine run
// per subscription context (BcmPSubsCTX_): it asks the routing controller
// for the next hop, subscribes to "reg" of the binding's AOR there, answers
// every NOTIFY with 200 and applies its reginfo body to the bindings.
//
//   PIC            entered by                 leaves on                          to
//   O_Null         torqSubsInitiate           bcmSubsEvtId_InitiateSubs / other  O_SelectRoute / O_Disconnect
//   O_SelectRoute  transition: routing query  answer with a next hop             O_SendCall
//                  sent, 5 s timer            failed query or answer, timer      O_Disconnect
//   O_SendCall     transition: SUBSCRIBE      bcmSubsEvtId_SubsAccepted          O_Active
//                  built and sent             build failure, ..._Terminated      O_Disconnect
//   O_Active       transition (the 2xx)       bcmSubsEvtId_Terminated            O_Disconnect
//   O_Disconnect   transition,                -                                  (context freed)
//                  torqSubsTerminate
//
// Who frees a context that reached O_Disconnect:
// - entered on a manager event (Terminated) or on bcmSubsEvtId_ReleaseSubs:
//   its owner (the subscription-manager event entry, the switch-over code)
//   with torqSubsClear after the run;
// - entered on the routing answer, the routing timer or
//   bcmSubsEvtId_InitiateSubs (a failed query or answer, a SUBSCRIBE that
//   could not be built or sent): no manager event follows, so the handler
//   itself ends the SIP subscription it may have created, clears the
//   binding's mSubsCtxId and frees the context before the run returns.
// In every case the binding's mSubsCtxId is cleared; the binding stays.
//
// Every handler takes the engine's event (its mCTXp a BcmPSubsCTX_*); event
// information is read by the kind the event says (SIP subscription events:
// BcmSipSubsEvtInfo_, routing answers: the CSCF_Tran_RS body). World thread
// only; the routing query is filled in the process's one IPC send buffer
// and sent in the same step.
#ifndef TORQSUBSPIC_H
#define TORQSUBSPIC_H

#include "BcmType.h"

void torqSubs_O_Null(BcsmEvent_* pEvt);
void torqSubs_O_SelectRoute(BcsmEvent_* pEvt);
void torqSubs_O_SendCall(BcsmEvent_* pEvt);
void torqSubs_O_Active(BcsmEvent_* pEvt);
void torqSubs_O_Disconnect(BcsmEvent_* pEvt);

#endif  // TORQSUBSPIC_H
