// The event library (oalLib_Event): one object (AlEvt) with three parts.
//
//   AlEvtEvent      the notification step: profile lookup, the working
//                   record, the alarm step for alarms, then the encoded
//                   event sent to the event manager (AlEvtEvent.cpp)
//   AlEvtAlarm      raise, re-grade and clear in the host's current-alarm
//                   table of the OAM common segment
//   AlEvtThreshold  grading of threshold events from the threshold profiles
//
// Alarm step (mAlarmProcess) for an event whose profile is an alarm:
//
//   system-down clear (pc 1027, sp 0, clear): every row holding "A40300" goes
//   alarmInhibit 1                       -> oaRtnFail, nothing stored or sent
//   grade (profile level, or threshold grade; a normal grade clears)
//   raise: no row       -> insert                      -> oaRtnSuccess
//          same level and value                        -> oaRtnAlreadyExist
//          same level, other value -> thresholdVal only -> oaRtnSuccess
//          other level  -> delete, insert (new time)    -> oaRtnSuccess
//   clear: "A40300"     -> nothing (already removed)    -> oaRtnSuccess
//          no row                                       -> oaRtnNotExist
//          row          -> delete                       -> oaRtnSuccess
//
// Only oaRtnSuccess lets the notification go on to the event manager.
//
// Texts: an event's info and process key are cut at 1,024 characters and
// always terminated; the row takes at most what its fields hold. Every new
// row is built from a cleared row (nothing carries over from the row loaded
// last).
//
// The process's one thread; each table operation takes the segment
// semaphore by itself. Logging: source "AlEvt", library bit LIBOAMA.
#ifndef ALEVT_H
#define ALEVT_H

#include "AShmAlarm.h"
#include "AlType.h"
#include "OamShmEvtPf.h"
#include "OamShmPf.h"
#include "OamShmUtil.h"

enum FltAlarmLevel : xi32 {
  fltAlarmLevelCri = 0,
  fltAlarmLevelMaj = 1,
  fltAlarmLevelMin = 2,
  fltAlarmLevelNor = 3,  // normal: no alarm
  fltAlarmLevelMax = 4,  // also: no grade could be given
};

enum FltAlarmMode : xi32 { fltAlarmModeOff = 0, fltAlarmModeOn = 1, fltAlarmModeMax = 2 };

// The system-down alarm: raised and cleared with probable cause 1027 and
// special problem 0, and known in the table by this print reference.
constexpr const char* ALEVT_SYS_DOWN_ALARM = "A40300";
constexpr xui32 ALEVT_SYS_DOWN_PC = 1027;
constexpr xui32 ALEVT_SYS_DOWN_SP = 0;
// Longest info text and process key of an event.
constexpr xui32 ALEVT_TEXT_MAX = 1024;

class AlEvt;
class AlEvtEvent;

struct AlEventNeId {
  xui32 mHostId;
  xui32 mVClusterId;
  xui32 mVServerId;
};

struct AlEventAlarm {
  FltAlarmMode mOnOff;
  FltAlarmLevel mLevel;
  xui32 mThresholdVal;
};

// The working record of one reported event.
class AlEventInfo {
 public:
  AlEvt* mAlEvt;
  AlEventNeId mNeId;
  char mInfo[ALEVT_TEXT_MAX + 1];
  char mProcKey[ALEVT_TEXT_MAX + 1];
  xui64 mOccurTime;
  AlEventAlarm mAlarm;
  SHM_FLT_EVENT_PROFILE mShmEventPf;
  Boolean mIsValid;

  // Clears the record; oaRtnInvalidParm for a null library.
  AlEventInfo(AlEvt* pAlEvt, OaRtn* pRetCode);
  AlEventInfo(const AlEventInfo&) = delete;
  AlEventInfo& operator=(const AlEventInfo&) = delete;
  // The profile of eventId into mShmEventPf: oaRtnSuccess or oaRtnNotExist.
  OaRtn mInitEventPf(unsigned eventId);
};

class AlEvtAlarm {
 public:
  AlEvt* mAlEvt;
  SHM_OAMA_FLT_CUR_ALARM mShmCurAlarm;  // the working row
  Boolean mIsValid;

  AlEvtAlarm(AlEvt* pAlEvt, OaRtn* pRetCode);
  AlEvtAlarm(const AlEvtAlarm&) = delete;
  AlEvtAlarm& operator=(const AlEvtAlarm&) = delete;

  OaRtn mAlarmProcess(AlEventInfo* pEvtInfo);
  OaRtn mSetAlarm(AlEventInfo* pEvtInfo);
  OaRtn mClearAlarm(AlEventInfo* pEvtInfo);
  // Loads the event's current-alarm row; oaRtnFail when there is none.
  OaRtn mFindCurAlarm(AlEventInfo* pEvtInfo);
  OaRtn mInsertAlarm(AlEventInfo* pEvtInfo);
  OaRtn mUpdateAlarm(AlEventInfo* pEvtInfo);
  OaRtn mDeleteAlarm();
  // Removes every row whose print reference holds "A40300".
  OaRtn mDeleteAllAlarms();
};

class AlEvtThreshold {
 public:
  AlEvt* mAlEvt;
  SHM_FLT_THRESHOLD_PROFILE mShmThresholdPf;
  Boolean mIsValid;

  AlEvtThreshold(AlEvt* pAlEvt, OaRtn* pRetCode);
  AlEvtThreshold(const AlEvtThreshold&) = delete;
  AlEvtThreshold& operator=(const AlEvtThreshold&) = delete;

  // Loads the first threshold profile of (st, pc, sp): oaRtnSuccess or
  // oaRtnNotExist.
  OaRtn mFindThresholdPf(unsigned st, unsigned pc, unsigned sp);
  // The event's grade into *pRetLevel: the profile's level for a plain
  // event; for a threshold event the threshold grade (unsigned comparisons,
  // by orderType), which also sets mOnOff (a normal grade clears).
  OaRtn mGetAlarmLevel(AlEventInfo* pEvtInfo, FltAlarmLevel* pRetLevel);
};

class AlEvt {
 public:
  Boolean mIsValid;
  AlMgInfo mAlMgInfo;
  AlEvtEvent* mEvtEvent;
  AlEvtAlarm* mEvtAlarm;
  AlEvtThreshold* mEvtThreshold;

  // Copies *pMgInfo; *pRetCode oaRtnSuccess, or oaRtnInvalidParm for null.
  AlEvt(AlMgInfo* pMgInfo, OaRtn* pRetCode);
  ~AlEvt();
  AlEvt(const AlEvt&) = delete;
  AlEvt& operator=(const AlEvt&) = delete;

  // Completes the header of an encoded event in pMsg (response, from
  // oaModIdAlEvt at the agent's address to oaModIdAmEvt, body size
  // mRptFmt.mLen + 32) and hands it to the manager's callback
  // (alNtfySndMgMsg); the callback's result.
  OaRtn mSendMsg(OaMsgFmt* pMsg, OalPriLvl priLvl);
  // Messages from the managers are accepted and ignored.
  OaRtn mRecvMsg(AlDmId* pDmId, OaMsgFmt* pMsg);
  OaRtn mReport(OalRes* pResInfo, OalPriLvl priLvl);
  // Logs the rows of the current-alarm table at start.
  OaRtn mInitCsm();
};

// The parts' common construction step: valid with a library, otherwise
// "invalid parameter(pAlEvt=null)" and oaRtnInvalidParm; the code goes to
// *pRetCode when it is not null.
void alEvtPartInit(AlEvt* pAlEvt, Boolean* pIsValid, OaRtn* pRetCode);

// oaRtnSuccess with the library in *ppNewEntity; oaRtnAllocErr ("create AlEvt
// fail(%s)") when it cannot be built, also for a null pMgInfo.
OaRtn alEvtInit(AlMgInfo* pMgInfo, AlEvt** ppNewEntity);
OaRtn alEvtTerm(AlEvt* pEntity);
OaRtn alEvtRecvMsg(AlEvt* pEntity, AlDmId* pDmId, OaMsgFmt* pMsg);
// The event in pResInfo->u.mEventResInfo; the notification step's result
// ("nfEvent process fail" when not oaRtnSuccess).
OaRtn alEvtReport(AlEvt* pEntity, OalRes* pResInfo, OalPriLvl priLvl);
OaRtn alEvtUtilGetTime(unsigned long long* pRetTime);
OaRtn alEvtUtilDiffTime(unsigned long long start, unsigned long long end, unsigned* pRetDiffTime);

#endif  // ALEVT_H
