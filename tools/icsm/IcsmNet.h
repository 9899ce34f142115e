// The IPC system manager's network role for the icsm stand-in: the IPC
// library's manager entity (listening on the manager port, authenticating
// every link) with handlers for the relay-channel reports (-6, answered
// with -7 or refused or left unanswered on command) and the host-state
// registrations (-15, answered with -16), and commands that send -16, -13
// and -10 to the registered applications. Test equipment only.
#ifndef ICSMNET_H
#define ICSMNET_H

#include <map>
#include <string>

#include "BkWorld.h"
#include "IcsmShm.h"
#include "IpcEntity.h"

class IcsmNet {
 public:
  IcsmNet(BkWorld* world, IcsmShm* shm);
  ~IcsmNet();
  IcsmNet(const IcsmNet&) = delete;
  IcsmNet& operator=(const IcsmNet&) = delete;
  bool mIsValid() const { return mEntity != nullptr && mEntity->mIsValid == uTrue; }

  // Network commands (README.md); "" when the line is not one of them.
  std::string mCommand(const std::string& line);

  // How -6 is answered: confirmed, refused (mIsOK 0) or not at all.
  enum Answer { AnswerOk, AnswerRefuse, AnswerSilent };
  Answer mAnswer = AnswerOk;
  // Received control messages by id, and the last -14 and -11 results.
  std::map<xui32, int> mCount;
  xui32 mLastLogResult = 0;
  int mLastTraceResult = 0;
  // The link of each application that reported, by its physical address.
  std::map<xui32, IpcConn*> mApps;

  IpcEntity* mEntity = nullptr;
  IcsmShm* mShm;
};

#endif  // ICSMNET_H
