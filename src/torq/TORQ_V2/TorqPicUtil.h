// What every point-in-call handler of the application opens with: its
// context from the event, the part of the event's information it works on,
// the frame's SIP entity, and ids in a form the log lines print.
//
// World thread only (the engine runs the handlers there). Nothing here
// owns or frees what it returns: a context stays the engine's, an event's
// information is the caller's and valid during the handler's run only.
#ifndef TORQPICUTIL_H
#define TORQPICUTIL_H

#include "BcmMain.h"
#include "BcmType.h"
#include "TorqLog.h"
#include "UType.h"

// An id as the "0x%lx" of a log line takes it.
inline unsigned long torqUL(xui64 v) { return static_cast<unsigned long>(v); }

// The frame's SIP entity; null before the frame exists.
inline SipEntity* torqSipEntity() { return BcmMain::sInstance != nullptr ? BcmMain::sInstance->mSipEntity : nullptr; }

// The event's context as the handler's context type Ctx (the event's mCTXp
// is always of the type of the engine that runs the handler). A null event
// or context gives null and "event is NULL" at MIN under the caller's
// source name src.
template <typename Ctx>
Ctx* torqPicCtx(BcsmEvent_* event, const char* src) {
  if (event == nullptr || event->mCTXp == nullptr) {
    TORQ_LOG(L_MIN, src, "%s is NULL", "event");
    return nullptr;
  }
  return static_cast<Ctx*>(event->mCTXp);
}

typedef decltype(BcmEvtInfo_::u) TorqPicEvtUnion;

// The member of the event's information that selector `chosen` names;
// null when the event carries no information or another kind (timers,
// routing and policy answers carry no SIP part). event must not be null.
template <typename Info>
const Info* torqPicEvtInfo(const BcsmEvent_* event, BcmEvtInfoChosen chosen, Info TorqPicEvtUnion::*member) {
  if (event->mEvtInfo == nullptr || event->mEvtInfo->mChosen != static_cast<xui32>(chosen)) return nullptr;
  return &(event->mEvtInfo->u.*member);
}

// The kinds the handlers read, each null unless the event carries it.
inline const BcmSipTrEvtInfo_* torqPicSipTrInfo(const BcsmEvent_* event) {
  return torqPicEvtInfo(event, bcmEvtInfo_SipTr_Chosen, &TorqPicEvtUnion::mSipTr);
}
inline const BcmSipCallEvtInfo_* torqPicSipCallInfo(const BcsmEvent_* event) {
  return torqPicEvtInfo(event, bcmEvtInfo_SipCall_Chosen, &TorqPicEvtUnion::mSipCall);
}
inline const BcmSipSubsEvtInfo_* torqPicSipSubsInfo(const BcsmEvent_* event) {
  return torqPicEvtInfo(event, bcmEvtInfo_SipSubs_Chosen, &TorqPicEvtUnion::mSipSubs);
}
inline const BcmQmEvtInfo_* torqPicQmInfo(const BcsmEvent_* event) {
  return torqPicEvtInfo(event, bcmEvtInfo_Qm_Chosen, &TorqPicEvtUnion::mQm);
}

#endif  // TORQPICUTIL_H
