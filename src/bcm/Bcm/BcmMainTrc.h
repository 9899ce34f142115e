// The trace callbacks the frame registers with the SIP stack and managers
// at SIP start-up, the log form of a traced message, and the reading of the
// UDP limit shared by start-up and reloads (BcmMainSipCfg.cpp). The frame's
// member operations on the stack are in BcmMain.h.
//
// All of it runs on the world thread, inside the stack's send and receive
// paths or from construction and the reload handlers.
#ifndef BCMMAINTRC_H
#define BCMMAINTRC_H

#include "BcmMain.h"

// Trace callbacks. Each hands its arguments unchanged to the application's
// callback of the same kind in BcmMain::sInstance->mCBList; without one it
// logs "NO CB" (DEB3) and the message itself at a debug level. The
// transaction callback keeps the framework's domain-status OPTIONS for
// itself: they are logged with bcmUtilTrcLog(.., "TRS") and reported to
// the call-trace agent when a trace job matches, never forwarded.
void bcmSipTrsTraceFn(SipEntity* entity, SipTrsId trsId, SipTraceInfo trcInfo, SipMsgId msgId);
void bcmUnusalTraceFn(SipEntity* entity, SipTraceInfo traceInfo);
void bcmRegTraceFn(SipRegBindId bindId, SipTraceInfo traceInfo);
void bcmCallTraceFn(SipCallId callId, SipTraceInfo traceInfo, SipMsgId msgId);
void bcmSubsTraceFn(SipSubsId subsId, SipTraceInfo traceInfo);

// The common log form of a traced SIP message: three INFO lines (a rule,
// "[SND|RCV(retrans)] SIP <label> MESSAGE (local ---> remote proto)
// cluster(n)", then the text limited to mEncMsgLen). Writes nothing unless
// INFO is on for the framework's library bit and the message has a text
// of non-zero length. trcType may be NULL (empty label). Uses static
// buffers (two 128-byte addresses, a 512-byte header line).
void bcmUtilTrcLog(SipTraceInfo* pTrcInfo, const char* trcType);

// The two system-information values behind the UDP limit. uFalse, nothing
// written, when either row is missing; otherwise logs them under fn's name
// and writes *size = the decimal reading of the size (32 bits kept) and
// *isYes = the switch reads "yes".
Boolean bcmMainGetUdpParm(const char* fn, xui32* size, Boolean* isYes);

#endif  // BCMMAINTRC_H
