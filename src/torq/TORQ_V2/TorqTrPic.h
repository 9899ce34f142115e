// The point-in-call handlers of an out-of-dialog transaction (BCSM_TYPE_tr),
// reached only through g_TrPicFunc: MESSAGE, PUBLISH, PING, extension
// methods and SUBSCRIBE from a UE (originating), and the NOTIFYs and other
// application requests that pass towards a UE (terminating). One context
// proxies one request on two legs: mLegId[LEG_TYPE_term] is the server
// transaction it arrived on, mLegId[LEG_TYPE_orig] the client transaction
// it is forwarded on.
//
//   Originating (from a UE):
//   PIC              entered by     waits for                 leaves to
//   O_Null           creation       -                         O_AuthAttempt, O_Disconnect (no request)
//   O_AuthAttempt    transition     -                         O_AnalyzeNumber, O_Disconnect (403)
//   O_AnalyzeNumber  transition     -                         O_SelectRoute
//   O_SelectRoute    transition     routing answer or its     O_SendCall (also at once for an in-dialog
//                                   timer (5000 ms)           request whose target host is an IP),
//                                                             O_Disconnect
//   O_SendCall       transition     the next hop's answers    O_Disconnect (final answer, time-out,
//                                   (1xx relayed, stays)      send refused)
//   O_Disconnect     transition     -                         context released
//
//   Terminating (towards a UE): T_Null -> T_AuthAttempt (a reginfo body is
//   applied to the bindings) -> T_AnalyzeNumber -> T_SelectRoute (next hop
//   from the Request-URI) -> T_SendCall (waits for the UE's answers) ->
//   T_Disconnect, with the same failure exits.
//
// The Disconnect PICs relay the final answer (or answer with the release
// cause's status, 500 for a cause without a final status), write exactly
// one EVENT charging record, end both legs, cancel the context timer and
// free the context: a transaction context never outlives its request.
//
// Messages: the request is the copy kept in mSipMsgId, edited in place and
// handed to the client transaction (then mSipMsgId is 0); a copy refused by
// the send stays there and goes with the context. Answers of the next hop
// belong to the stack; a copy of each is relayed.
//
// World thread only, inside BcmBcsm runs of the transaction engine.
#ifndef TORQTRPIC_H
#define TORQTRPIC_H

#include "BcmType.h"

void torqTr_O_Null(BcsmEvent_* event);
void torqTr_O_AuthAttempt(BcsmEvent_* event);
void torqTr_O_AnalyzeNumber(BcsmEvent_* event);
void torqTr_O_SelectRoute(BcsmEvent_* event);
void torqTr_O_SendCall(BcsmEvent_* event);
void torqTr_O_Disconnect(BcsmEvent_* event);
void torqTr_T_Null(BcsmEvent_* event);
void torqTr_T_AuthAttempt(BcsmEvent_* event);
void torqTr_T_AnalyzeNumber(BcsmEvent_* event);
void torqTr_T_SelectRoute(BcsmEvent_* event);
void torqTr_T_SendCall(BcsmEvent_* event);
void torqTr_T_Disconnect(BcsmEvent_* event);

#endif  // TORQTRPIC_H
