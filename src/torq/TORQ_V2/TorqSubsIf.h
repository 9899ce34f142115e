// Subscription entry: the events of the SIP subscription manager become
// framework events of the subscription machine (SUBS_EVT << 32 | the
// SipSubsEvtId value; codes 0 to 16 keep their names, Subscribed (17)
// arrives as code 0x11, which has none, and the handlers treat it as
// unexpected).
//
// Subscriptions are started only by the application (torqSubsInitiate), so
// this entry makes no context: an event whose subscription has none (user
// pointer unread, 0, or naming a context that is gone) ends the
// subscription in the manager. NeedSync only clears the context's
// mNeedSyncFS. A request loses its top Route when it names this node.
//
// After the run, a context left in BCSM_PIC_O_Disconnect is cleared (its
// SIP subscription ended, the context freed); when its mNeedToReSubs was
// set and its binding still exists, a new "reg" subscription starts for
// that binding, its id stored in the binding's mSubsCtxId.
//
// World thread only; the event information lives on the callback's stack.
#ifndef TORQSUBSIF_H
#define TORQSUBSIF_H

#include "SipSubsTypes.h"
#include "SipTpTypes.h"
#include "UType.h"

void torqSubsEvtRcvHdlr(SipSubsId subsId, SipSubsEvt subsEvt, SipMsgId msgId, SipTpInfo* pTpInfo, char* pEncMsg,
                        xui32 encMsgLen);

#endif  // TORQSUBSIF_H
