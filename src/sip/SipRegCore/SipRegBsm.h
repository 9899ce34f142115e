// The binding state machine: its event record, the dispatcher, and the
// digest check its handlers call. Private to src/sip/SipRegCore; the
// states, events and transitions are drawn at the top of SipRegBsm.cpp.
#ifndef SIPREGBSM_H
#define SIPREGBSM_H

#include "SipMsgTypes.h"
#include "SipRegTypes.h"
#include "SipRtn.h"
#include "SipTpTypes.h"
#include "SipTrsTypes.h"
#include "UType.h"

// One event. The caller zeroes it and sets evtId and its inputs; the
// handler leaves its outputs.
struct SipRegEvt {
  xui32 evtId;        // SipEvt, SipRegCmdEvt or SipRegTimerEvt
  SipMsgId msgId;     // the received REGISTER; for a command its prepared response (0: build one)
  SipTrsId trsId;     // the transaction of a transaction event
  SipTpInfo* pTpInfo; // addressing of the received REGISTER
  xui16 rspCode;      // a command's status code when no message is prepared
  char* pEncMsg;      // text of the received REGISTER
  xui32 encMsgLen;
  SipRegBindEvt bindEvt;       // out: upward event, Unknown for none
  Boolean removeBind;          // out: remove the binding after the upward event
  SipRtn rslt;                 // out: result of a command
  SipRegBindId replaceBindId;  // out: the older binding of the UE to retire
};

// Runs one event on a binding found by id or just created. Upward events
// and removal follow the handler (see SipRegBsm.cpp).
void sipRegBindBSM(SipRegEvt* evt, SipRegBindCtx* pBinding);

// uTrue when the first Authorization of msgId answers the binding's last
// challenge with its current vector; on success nonceCnt grows by 1.
Boolean checkDigestRsp(SipRegBindCtx* pBinding, SipMsgId msgId);

#endif  // SIPREGBSM_H
