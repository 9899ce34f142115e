// Waiting for, probing and killing processes; detaching the caller.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "acpErrno.h"
#include "acpPath.h"
#include "acpProc.h"
#include "acpSys.h"

namespace {

// Reaps ended children without blocking until none are left. errno is saved and restored so the
// interrupted code does not see the errno from the last waitpid.
void acpProcZombieHandler(int aSignal) {
  (void)aSignal;
  const int sSavedErrno = errno;
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  errno = sSavedErrno;
}

// The working-directory, mask and descriptor steps shared by the two ways of
// detaching. The directory is changed first; its failure is returned after
// the mask is cleared and before any descriptor is closed.
acp_rc_t sDetachSteps(const acp_char_t* aWorkDir, acp_bool_t aCloseAllHandles, bool aMaskFirst) {
  acp_rc_t sRC = ACP_RC_SUCCESS;
  if (aWorkDir != nullptr) {
    acp_path_pool_t sPool;
    acpPathPoolInit(&sPool);
    const acp_char_t* sPath = nullptr;
    // aWorkDir is converted through a path pool, and the pool is released whether or not chdir
    // worked.
    sRC = acpPathPoolGetPath(&sPool, aWorkDir, &sPath);
    if (sRC == ACP_RC_SUCCESS && chdir(sPath) != 0) {
      sRC = acpLastErrno();
    }
    acpPathPoolFinal(&sPool);
  }
  if (sRC != ACP_RC_SUCCESS && !aMaskFirst) {
    return sRC;
  }
  umask(0);
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  if (aCloseAllHandles == ACP_TRUE) {
    acp_uint32_t sLimit = 0;
    sRC = acpSysGetHandleLimit(&sLimit);
    if (sRC != ACP_RC_SUCCESS) return sRC;
    for (acp_uint32_t sFd = 0; sFd < sLimit; sFd++) {
      (void)close(static_cast<int>(sFd));
    }
  }
  return ACP_RC_SUCCESS;
}

}  // namespace

acp_rc_t acpProcWait(acp_proc_t* aProc, acp_proc_wait_t* aResult, acp_bool_t aWaitChild) {
  // A null aProc passes -1, which waits for any child.
  const pid_t sPid = aProc == nullptr ? -1 : aProc->mPID;
  // WUNTRACED also reports stopped children. WNOHANG is added only when the caller does not want
  // to block.
  const int sOptions = (aWaitChild == ACP_TRUE ? 0 : WNOHANG) | WUNTRACED;
  int sStatus = 0;
  pid_t sDone;
  // A wait interrupted by a signal is retried.
  while ((sDone = waitpid(sPid, &sStatus, sOptions)) < 0 && errno == EINTR) {
  }
  if (sDone < 0) {
    return acpLastErrno();
  }
  if (sDone == 0) {
    return ACP_RC_EAGAIN;
  }
  if (aResult != nullptr) {
    aResult->mPID.mPID = sDone;
    if (WIFSTOPPED(sStatus)) {
      aResult->mState = ACP_PROC_STATE_STOPPED;
      aResult->mExitCode = 0;
    } else {
      aResult->mState = ACP_PROC_STATE_EXITED;
      aResult->mExitCode = sStatus;
    }
  }
  return ACP_RC_SUCCESS;
}

acp_rc_t acpProcKill(acp_proc_t* aProc) {
  return kill(aProc->mPID, SIGKILL) == 0 ? ACP_RC_SUCCESS : acpLastErrno();
}

acp_rc_t acpProcIsAliveByPID(acp_sint32_t aPID, acp_bool_t* aIsAlive) {
  // Signal 0 only checks delivery. EPERM means the process exists but belongs to someone else.
  // errno is read only after kill has failed.
  if (kill(aPID, 0) == 0 || errno == EPERM) {
    *aIsAlive = ACP_TRUE;
    return ACP_RC_SUCCESS;
  }
  if (errno == ESRCH) {
    *aIsAlive = ACP_FALSE;
    return ACP_RC_SUCCESS;
  }
  return acpLastErrno();
}

acp_rc_t acpProcIsAlive(acp_proc_t* aProc, acp_bool_t* aIsAlive) {
  return acpProcIsAliveByPID(aProc->mPID, aIsAlive);
}

acp_rc_t acpProcFromPID(acp_proc_t* aProc, acp_sint32_t aPID) {
  if (aProc == nullptr) {
    return ACP_RC_EINVAL;
  }
  aProc->mPID = aPID;
  return ACP_RC_SUCCESS;
}

void acpProcExit(acp_sint32_t aExitCode) { exit(aExitCode); }

void acpProcAbort() { abort(); }

acp_rc_t acpProcSystem(const acp_char_t* aCommand, acp_proc_wait_t* aResult) {
  if (aCommand == nullptr) {
    return ACP_RC_EINVAL;
  }
  // Only -1, meaning the shell could not be run, becomes an error; a failing command still
  // succeeds with its raw status.
  const int sStatus = system(aCommand);
  if (sStatus == -1) {
    return acpLastErrno();
  }
  if (aResult != nullptr) {
    aResult->mPID.mPID = 0;
    aResult->mState = ACP_PROC_STATE_EXITED;
    aResult->mExitCode = sStatus;
  }
  return ACP_RC_SUCCESS;
}

acp_rc_t acpProcDaemonize(const acp_char_t* aWorkDir, acp_bool_t aCloseAllHandles) {
  // The processes left behind end with _exit: their exit handlers and
  // stdio buffers belong to the daemon now.
  pid_t sPid = fork();
  if (sPid < 0) return acpLastErrno();
  if (sPid > 0) _exit(0);
  if (setsid() < 0) return acpLastErrno();
  signal(SIGHUP, SIG_IGN);
  sPid = fork();
  if (sPid < 0) return acpLastErrno();
  if (sPid > 0) _exit(0);
  return sDetachSteps(aWorkDir, aCloseAllHandles, true);
}

acp_rc_t acpProcDetachConsole(const acp_char_t* aWorkDir, acp_bool_t aCloseAllHandles) {
  return sDetachSteps(aWorkDir, aCloseAllHandles, false);
}

acp_rc_t acpProcNoCldWait() {
  struct sigaction sAction = {};
  sAction.sa_handler = acpProcZombieHandler;
  sigemptyset(&sAction.sa_mask);
  // SA_RESTART makes calls interrupted by SIGCHLD restart instead of failing with EINTR.
  sAction.sa_flags = SA_RESTART;
  return sigaction(SIGCHLD, &sAction, nullptr) == 0 ? ACP_RC_SUCCESS : acpLastErrno();
}
