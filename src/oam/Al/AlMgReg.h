// The registration machine of one agent library (AlMgReg): registers the
// library with its manager's application module when the link comes up,
// follows the manager's answers and service messages, and forgets
// everything when the link is lost. Requests are sent with an empty body
// at priority Middle through the library's transfer entity.
//
// Transitions (states after the event; "same": unchanged):
//
//   event                         | condition                  | action                        | ProcSt   | RegSt       | SvcSt
//   ------------------------------+----------------------------+-------------------------------+----------+-------------+------
//   link connected                | ProcSt Idle, sent          | send AlRegister; arm timer    | ReqReg   | same        | same
//   link connected                | ProcSt Idle, not sent      | "create msg fail"/"send ..."  | Idle     | same        | same
//   link connected/disconnecting  | ProcSt ReqReg or ReqUnreg  | "invalid mProcSt(%s)"         | same     | same        | same
//   link disconnecting            | ProcSt Idle, sent          | send AlUnregister; arm timer  | ReqUnreg | same        | same
//   link disconnected             | any                        | cancel timer, no notification | Idle     | Idle        | Out
//   registration answer 0 / not 0 | ReqReg                     | cancel timer; alNtfyRegSt     | Idle     | Registerd/Idle | same
//   deregistration answer 0 / not | ReqUnreg                   | cancel timer; alNtfyRegSt     | Idle     | Unregisterd/Idle | same
//   an answer                     | not the awaited procedure  | "invalid mProcSt(%s)"         | same     | same        | same
//   service message 1 / 0         | RegSt Registerd            | alNtfySvcSt (also unchanged)  | same     | same        | In/Out
//   service message, other code   | RegSt Registerd            | "invalid service-code(%d)"    | same     | same        | same
//   service message               | RegSt not Registerd        | "invalid mRegSt(%s)"          | same     | same        | same
//   timer expires (10,000 ms)     | ReqReg or ReqUnreg         | "time out"; alNtfyRegSt       | same     | Idle        | same
//   timer expires                 | Idle                       | "invalid mProcSt(%s)"         | same     | same        | same
//   other message type            | any                        | "invalid msgtype(%d)"         | same     | same        | same
//
// A time-out leaves the request pending: a late answer still completes it,
// and a new request waits for the link to be lost and come back.
//
// The process's one thread; the timer runs on the 100 ms wheel. Logging:
// source "AlMgReg", library bit LIBOAMA.
#ifndef ALMGREG_H
#define ALMGREG_H

#include "AlMg.h"

// Time a registration or deregistration answer is awaited.
constexpr xui32 AL_REG_TIMEOUT_MSEC = 10000;

struct AlRegTimerInfo {
  xui32 mId;
  Boolean mEnabled;
};

class AlMgReg {
 public:
  Boolean mIsValid;
  AlMgLib* mLibMnt;
  AlRegProcSt mProcSt;
  AlRegSt mRegSt;
  AlSvcSt mSvcSt;
  AlRegTimerInfo mTimer;

  AlMgReg(AlMgLib* pLibMnt, OaRtn* pRetCode);
  // As a lost link: cancels the timer and resets the states.
  ~AlMgReg();
  AlMgReg(const AlMgReg&) = delete;
  AlMgReg& operator=(const AlMgReg&) = delete;

  OaRtn mRecvConnSt(AlConnSt connSt);
  OaRtn mRecvMsg(OaMsgFmt* pMsg);
  OaRtn mReqRegister();
  OaRtn mReqUnregister();
  OaRtn mDisconnect();
  OaRtn mSetProcSt(AlRegProcSt procSt);
  OaRtn mSetRegSt(AlRegSt regSt);
  OaRtn mSetSvcSt(AlSvcSt svcSt);
  OaRtn mSetTimer(Boolean enabled);
  static Boolean sProcTimeoutFn(BkTTm* ttm);

 private:
  OaRtn mRequest(OaMsgType type, AlRegProcSt next);
  void mNotify(AlNtfy ntfy);
  const char* mLib() const;
};

#endif  // ALMGREG_H
