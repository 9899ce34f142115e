// The procedural interface of the load-distributor client (SldcEntity.h).
// Results are BkRtn values: 0 success, 1 for every refusal of the client
// itself, otherwise the engine's code (bkRtn_BADSTATE 4 when it cannot
// send). Everything runs on the event world's thread.
#ifndef SLDCAPP_H
#define SLDCAPP_H

#include "SldcEntity.h"

// Builds the client (copying *info); the caller owns it (the system keeps it
// for the life of the process). NULL for a null argument
// ("sldcInit] invalid para(SldcInitInfo*=%p)") or when construction did not
// complete (the failing step is logged).
SldcEntity* sldcInit(SldcInitInfo* info);
// Starts the hub link and, for a SIP function process, the LP links; the
// links then keep themselves up. 1 for a null client.
BkRtn sldcConnect(SldcEntity* ent);
// Drops the hub link and reconnects it at once; the engine's result of the
// close request. 1 for a null client.
BkRtn sldcDisconnect(SldcEntity* ent);
// Sends one message: the head's mark, version, patch and mDest are written
// (and mLen for OutSIPMsg, CtrlTbl and CtrlAllowIP); the caller fills type,
// mLen of the other types, mUserIdx 0 and mSrc. Needs the hub link
// CONNECTED and, except for a PrcInfo, in service. A UDP OutSIPMsg goes over
// the next usable LP link, everything else over the hub. A refused message
// is not kept. 1 when either argument is null.
BkRtn sldcSend(SldcEntity* ent, SldMsg* msg);

#endif  // SLDCAPP_H
