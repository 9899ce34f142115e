// Filling a freshly allocated context from the message or binding that made
// it, before its state machine sees the first event. Texts are cut to their
// field's width and always terminated; a failed fill leaves the context
// allocated and partly filled for the caller to free.
#ifndef TORQCTXINIT_H
#define TORQCTXINIT_H

#include "BcmPcscfCTX.h"
#include "SipMsgTypes.h"
#include "SipTpTypes.h"
#include "UType.h"

// Bits of a binding's mContactInfoFlag: what the UE's Contact announced.
constexpr xui32 TORQ_CONTACT_Q = 0x01;             // the decoded Contact has q
constexpr xui32 TORQ_CONTACT_SIGCOMP = 0x02;       // "comp=sigcomp"
constexpr xui32 TORQ_CONTACT_REG_ID = 0x04;        // "reg-id"
constexpr xui32 TORQ_CONTACT_SIP_INSTANCE = 0x08;  // "sip.instance"
constexpr xui32 TORQ_CONTACT_DEVICE_ID = 0x10;     // "deviceID"

// Header (direction, starting point), mInitRmtAddr (when pTpInfo is given),
// canonical From and To URIs without port, and the Request-URI. uFalse for a
// NULL or unused context or an unreadable From/To. A start line that cannot
// be read is logged and leaves mReqURI empty.
Boolean torqInitTrCtx(BcmPTrCTX_* pTrCtx, B_bcsmDir dir, B_bcsmPic pic, SipMsgId msgId, SipTpInfo* pTpInfo);
// The same, and the attempt time stamped first.
Boolean torqInitCallCtx(BcmPCallCTX_* pCallCtx, B_bcsmDir dir, B_bcsmPic pic, SipMsgId msgId, SipTpInfo* pTpInfo);
// A binding from its REGISTER: UE address from the top Via, the Contact
// flags and raw text, identities, User-Agent, the UE IP, the replaced
// binding, the packet source; state Null.
Boolean torqInitBindCtx(BcmPBindCTX_* pBindCtx, const char* puid, SipContactValue* pContactVal,
                        const char* canContact, const char* prid, const char* sipCallId, SipMsgId msgId,
                        SipTpInfo* pTpInfo, BcmBcsmId replaceBindId);
// A subscription for binding bindId: from the own system's domain to the
// binding's AOR over its Service-Route, event package cut to 31 characters.
Boolean torqInitSubsCtx(BcmPSubsCTX_* pSubsCtx, B_bcsmDir dir, B_bcsmPic pic, BcmBcsmId bindId,
                        const char* evtPkg);

#endif  // TORQCTXINIT_H
