// The event library's notification step: for each reported event, the
// profile by event id, the working record (texts cut at 1,024 characters,
// raise or clear, threshold value, network element, occurrence time written
// back into the application's record), the alarm step for alarm events, and
// the encoded event sent to the event manager from the shared message
// buffer: body {mId 0, mReserved 0, mIsLast 1}, the record at offset 32,
// body size its length + 32. Fault and status events are sent without the
// alarm step; any other event type fails. Nothing is sent for a failed
// report.
//
// The process's one thread. Logging: source "AlEvt", library bit LIBOAMA.
#ifndef ALEVTEVENT_H
#define ALEVTEVENT_H

#include "AlEvt.h"

class AlEvtEvent {
 public:
  AlEvt* mAlEvt;
  Boolean mIsValid;

  AlEvtEvent(AlEvt* pAlEvt, OaRtn* pRetCode);
  ~AlEvtEvent();
  AlEvtEvent(const AlEvtEvent&) = delete;
  AlEvtEvent& operator=(const AlEvtEvent&) = delete;

  // The whole step: oaRtnSuccess once the event was handed on; oaRtnFail
  // (no profile, no network element, unknown event type, encode or send
  // failure), oaRtnInvalidParm, or the alarm step's own result.
  OaRtn mNfEvent(OalEventResInfo* pEvtResInfo, OalPriLvl priLvl);
  OaRtn mInitEventInfo(OalEventResInfo* pResInfo, AlEventInfo* pRetEventInfo);
  // This host, and for a cluster (vClusterId not 0) the first of its
  // virtual servers that runs on this host.
  OaRtn mGetNeInfo(unsigned vClusterId, AlEventNeId* pRetNeId);
  OaRtn mSendNfEvent(OalEventResInfo* pEvtInfo, OalPriLvl priLvl);
  void mPrintNfEvent(const OalEventResInfo* pEvtInfo);
};

#endif  // ALEVTEVENT_H
