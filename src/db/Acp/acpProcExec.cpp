// Finding and executing programs, children that report their exec through a
// pipe, and daemons launched by a double fork.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "acpEnv.h"
#include "acpErrno.h"
#include "acpMem.h"
#include "acpProc.h"

namespace {

// The 4-byte report of a child: its error number, or 3 when cut short.
constexpr acp_rc_t SHORT_REPORT = 3;


// Writes the four bytes of aCode in native byte order, retrying short writes and EINTR. Any other
// error gives up silently, so the reader sees a short report or end of pipe.
void sWriteCode(int aFd, acp_rc_t aCode) {
  const acp_char_t* sData = reinterpret_cast<const acp_char_t*>(&aCode);
  size_t sDone = 0;
  while (sDone < sizeof(aCode)) {
    const ssize_t sWritten = write(aFd, sData + sDone, sizeof(aCode) - sDone);
    if (sWritten < 0) {
      if (errno == EINTR) continue;
      return;
    }
    sDone += static_cast<size_t>(sWritten);
  }
}

// Reads a report: 0 bytes (end of pipe) gives 0 with *aGotReport false.
acp_rc_t sReadCode(int aFd, bool* aGotReport) {
  // Reads until four bytes arrive, the pipe ends or a read fails. One to three bytes give
  // SHORT_REPORT, and a failed read with nothing read counts as no report.
  acp_rc_t sCode = 0;
  acp_char_t* sData = reinterpret_cast<acp_char_t*>(&sCode);
  size_t sDone = 0;
  while (sDone < sizeof(sCode)) {
    const ssize_t sRead = read(aFd, sData + sDone, sizeof(sCode) - sDone);
    if (sRead < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (sRead == 0) break;
    sDone += static_cast<size_t>(sRead);
  }
  *aGotReport = sDone > 0;
  if (sDone == 0) return ACP_RC_SUCCESS;
  return sDone == sizeof(sCode) ? sCode : SHORT_REPORT;
}

// Reaps aPid and discards its status. The wait is retried when a signal interrupts it.
void sWaitFor(pid_t aPid) {
  while (waitpid(aPid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// A pipe whose write end is closed on exec and lies above the standard
// descriptors (so that putting handles in place cannot overwrite it).
acp_rc_t sOpenReportPipe(int aFds[2]) {
  if (pipe(aFds) != 0) {
    return acpLastErrno();
  }
  // If the parent had a standard descriptor closed, the write end may land on 0-2. Moving it to 3
  // or above keeps the child's dup2 onto 0-2 from replacing it.
  if (aFds[1] <= 2) {
    const int sMoved = fcntl(aFds[1], F_DUPFD_CLOEXEC, 3);
    if (sMoved < 0) {
      const acp_rc_t sRC = acpLastErrno();
      close(aFds[0]);
      close(aFds[1]);
      return sRC;
    }
    close(aFds[1]);
    aFds[1] = sMoved;
  }
  // Close-on-exec makes a successful exec close the write end, so the reader gets end of pipe with
  // no data.
  if (fcntl(aFds[1], F_SETFD, FD_CLOEXEC) != 0) {
    const acp_rc_t sRC = acpLastErrno();
    close(aFds[0]);
    close(aFds[1]);
    return sRC;
  }
  return ACP_RC_SUCCESS;
}

// Opens a report pipe and forks; on failure nothing stays open and the
// error is returned. *aPid is 0 in the child.
acp_rc_t sForkWithReportPipe(int aPipe[2], pid_t* aPid) {
  acp_rc_t sRC = sOpenReportPipe(aPipe);
  if (sRC != ACP_RC_SUCCESS) return sRC;
  *aPid = fork();
  if (*aPid < 0) {
    sRC = acpLastErrno();
    close(aPipe[0]);
    close(aPipe[1]);
    return sRC;
  }
  return ACP_RC_SUCCESS;
}

acp_size_t sCountList(acp_char_t* const aList[]) {
  acp_size_t sCount = 0;
  while (aList != nullptr && aList[sCount] != nullptr) sCount++;
  return sCount;
}

// aEnv followed by the current environment, null-terminated, in one block.
acp_rc_t sJoinEnvironment(acp_char_t* const aEnv[], acp_char_t*** aJoined) {
  const acp_size_t sGiven = sCountList(aEnv);
  acp_size_t sRoom = 0;
  (void)acpEnvList(nullptr, 0, &sRoom);
  for (;;) {
    void* sMem = nullptr;
    acp_rc_t sRC = acpMemAlloc(&sMem, (sGiven + sRoom + 1) * sizeof(acp_char_t*));
    if (sRC != ACP_RC_SUCCESS) return sRC;
    acp_char_t** sJoined = static_cast<acp_char_t**>(sMem);
    for (acp_size_t i = 0; i < sGiven; i++) sJoined[i] = aEnv[i];
    acp_size_t sCount = 0;
    // The array holds pointers only, with aEnv's entries first. When the listing fails, the count
    // it reports becomes the room for the next try. The caller frees the array with acpMemFree.
    sRC = acpEnvList(sJoined + sGiven, sRoom, &sCount);
    if (sRC == ACP_RC_SUCCESS) {
      sJoined[sGiven + sCount] = nullptr;
      *aJoined = sJoined;
      return ACP_RC_SUCCESS;
    }
    // The environment grew meanwhile: read it again into a larger array.
    acpMemFree(sJoined);
    sRoom = sCount;
  }
}

}  // namespace

acp_rc_t acpProcFindPath(const acp_char_t* aFile, const acp_char_t** aPath, acp_path_pool_t* aPool,
                         acp_bool_t aSearchInPath) {
  const acp_char_t* sName = nullptr;
  // On failure here *aPath is null. On the later PATH failures it is left as it was.
  acp_rc_t sRC = acpPathPoolGetPath(aPool, aFile, &sName);
  if (sRC != ACP_RC_SUCCESS) {
    *aPath = nullptr;
    return sRC;
  }
  // A name that contains '/', or a call without search, is used exactly as given.
  if (aSearchInPath != ACP_TRUE || strchr(sName, '/') != nullptr) {
    *aPath = sName;
    return ACP_RC_SUCCESS;
  }
  acp_char_t* sSearch = nullptr;
  sRC = acpEnvGet("PATH", &sSearch);
  // An unset PATH gives ENOTSUP instead of ENOENT, so it can be told apart from "not found".
  if (sRC == ACP_RC_ENOENT) {
    return ACP_RC_ENOTSUP;
  }
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }

  const acp_size_t sNameLength = strlen(sName);
  acp_char_t sCandidate[ACP_PATH_MAX_LENGTH];
  // One byte is kept for the terminator. Element characters beyond sMax are dropped, then '/' is
  // added, then as much of the name as still fits. An empty element, as in "::", gives "/<name>".
  const acp_size_t sMax = sizeof(sCandidate) - 1;
  const acp_char_t* p = sSearch;
  for (;;) {
    // The element, cut so that the candidate never leaves the buffer.
    acp_size_t sLength = 0;
    for (; *p != '\0' && *p != ':'; p++) {
      if (sLength < sMax) sCandidate[sLength++] = *p;
    }
    if (sLength < sMax) sCandidate[sLength++] = '/';
    const acp_size_t sTake = sNameLength < sMax - sLength ? sNameLength : sMax - sLength;
    memcpy(sCandidate + sLength, sName, sTake);
    sLength += sTake;
    sCandidate[sLength] = '\0';

    acp_stat_t sStat;
    // The first candidate that exists wins, and links are followed. It is copied into the pool
    // because sCandidate lives on the stack.
    if (acpFileStatAtPath(sCandidate, &sStat, ACP_TRUE) == ACP_RC_SUCCESS) {
      acp_char_t* sCopy = nullptr;
      sRC = acpPathPoolCopy(aPool, sCandidate, sLength, &sCopy);
      *aPath = sCopy;
      return sRC;
    }
    if (*p == '\0') {
      return ACP_RC_ENOENT;
    }
    p++;
  }
}

acp_rc_t acpProcExecEnv(const acp_char_t* aFile, acp_char_t* const aArgs[], acp_char_t* const aEnv[],
                        acp_bool_t aDupEnv, acp_bool_t aSearchInPath) {
  const acp_size_t sArgCount = sCountList(aArgs);
  void* sMem = nullptr;
  // Room for the program path, the arguments and the closing null.
  acp_rc_t sRC = acpMemAlloc(&sMem, (sArgCount + 2) * sizeof(acp_char_t*));
  if (sRC != ACP_RC_SUCCESS) return sRC;
  acp_char_t** sArgv = static_cast<acp_char_t**>(sMem);

  acp_path_pool_t sPool;
  acpPathPoolInit(&sPool);
  acp_char_t** sJoinedEnv = nullptr;
  const acp_char_t* sPath = nullptr;
  // With an environment the path is resolved here, because execve does not search PATH. Without
  // one, execvp does its own search.
  if (aEnv != nullptr) {
    sRC = acpProcFindPath(aFile, &sPath, &sPool, aSearchInPath);
    if (sRC == ACP_RC_SUCCESS && aDupEnv == ACP_TRUE) {
      sRC = sJoinEnvironment(aEnv, &sJoinedEnv);
    }
  } else {
    sRC = acpPathPoolGetPath(&sPool, aFile, &sPath);
  }
  if (sRC == ACP_RC_SUCCESS) {
    sArgv[0] = const_cast<acp_char_t*>(sPath);
    for (acp_size_t i = 0; i < sArgCount; i++) sArgv[i + 1] = aArgs[i];
    sArgv[sArgCount + 1] = nullptr;
    if (aEnv != nullptr) {
      execve(sPath, sArgv, sJoinedEnv != nullptr ? sJoinedEnv : aEnv);
    } else if (aSearchInPath == ACP_TRUE) {
      execvp(sPath, sArgv);
    } else {
      execv(sPath, sArgv);
    }
    // The exec calls return only on failure, so reaching this point means the exec failed and
    // errno holds why.
    sRC = acpLastErrno();
  }
  acpPathPoolFinal(&sPool);
  acpMemFree(sJoinedEnv);
  acpMemFree(sArgv);
  return sRC;
}

acp_rc_t acpProcForkExecEnvPipeOpt(acp_proc_t* aProc, const acp_char_t* aFile,
                                   acp_char_t* const aArgs[], acp_char_t* const aEnv[],
                                   acp_bool_t aDupEnv, acp_bool_t aSearchInPath,
                                   acp_proc_std_handles_t* aHandles) {
  int sPipe[2];
  pid_t sPid = 0;
  acp_rc_t sRC = sForkWithReportPipe(sPipe, &sPid);
  if (sRC != ACP_RC_SUCCESS) return sRC;
  // The child closes the read end, then puts the given descriptors on 0, 1 and 2 in that order. It
  // skips null handles and ones already in place, and stops at the first dup2 failure.
  if (sPid == 0) {
    close(sPipe[0]);
    acp_rc_t sChildRC = ACP_RC_SUCCESS;
    if (aHandles != nullptr) {
      acp_file_t* sHandles[3] = {aHandles->mStdIn, aHandles->mStdOut, aHandles->mStdErr};
      for (int i = 0; i < 3 && sChildRC == ACP_RC_SUCCESS; i++) {
        if (sHandles[i] != nullptr && sHandles[i]->mHandle != i && dup2(sHandles[i]->mHandle, i) < 0) {
          sChildRC = acpLastErrno();
        }
      }
    }
    if (sChildRC == ACP_RC_SUCCESS) {
      sChildRC = acpProcExecEnv(aFile, aArgs, aEnv, aDupEnv, aSearchInPath);
    }
    // Reached only when something failed. The child ends with _exit so that the parent's exit
    // handlers and stdio buffers are not run a second time.
    sWriteCode(sPipe[1], sChildRC);
    _exit(0);
  }
  // The pid is stored before the report is read, so *aProc is set even when the child failed.
  aProc->mPID = sPid;
  close(sPipe[1]);
  bool sGotReport = false;
  sRC = sReadCode(sPipe[0], &sGotReport);
  close(sPipe[0]);
  // No data means the exec worked, and the caller must wait for the child. A report means the
  // child is about to end, so it is reaped here.
  if (!sGotReport) {
    return ACP_RC_SUCCESS;
  }
  sWaitFor(sPid);
  return sRC;
}

acp_rc_t acpProcLaunchDaemon(acp_proc_t* aProc, const acp_char_t* aFile, acp_char_t* const aArgs[],
                             acp_bool_t aSearchInPath) {
  int sPipeA[2];
  pid_t sFirst = 0;
  acp_rc_t sRC = sForkWithReportPipe(sPipeA, &sFirst);
  if (sRC != ACP_RC_SUCCESS) return sRC;
  if (sFirst == 0) {
    close(sPipeA[0]);
    acp_rc_t sCode = ACP_RC_SUCCESS;
    int sPipeB[2];
    pid_t sDaemon = 0;
    // EPERM from setsid is ignored and the launch goes on.
    if (setsid() < 0 && errno != EPERM) {
      sCode = acpLastErrno();
    } else if ((sCode = sForkWithReportPipe(sPipeB, &sDaemon)) == ACP_RC_SUCCESS) {
      if (sDaemon == 0) {
        close(sPipeB[0]);
        // The daemon closes pipe A's write end so that only the intermediate child holds it.
        close(sPipeA[1]);
        sWriteCode(sPipeB[1], acpProcExecEnv(aFile, aArgs, nullptr, ACP_FALSE, aSearchInPath));
        _exit(0);
      } else {
        close(sPipeB[1]);
        bool sGotReport = false;
        sCode = sReadCode(sPipeB[0], &sGotReport);
        close(sPipeB[0]);
        // The daemon is reaped only after a full error report. On success it keeps running and is
        // re-parented when the intermediate child exits.
        if (sGotReport && sCode != SHORT_REPORT) {
          sWaitFor(sDaemon);
        }
      }
    }
    // Sends the original parent one of: 0, a setsid or fork error, the daemon's exec error, or 3.
    sWriteCode(sPipeA[1], sCode);
    _exit(0);
  }
  close(sPipeA[1]);
  bool sGotReport = false;
  sRC = sReadCode(sPipeA[0], &sGotReport);
  close(sPipeA[0]);
  // The intermediate child always writes before _exit, so no data here also counts as 3.
  if (!sGotReport) {
    sRC = SHORT_REPORT;
  }
  // *aProc gets the intermediate child's pid only on success, and that child is reaped below
  // either way.
  if (sRC == ACP_RC_SUCCESS) {
    aProc->mPID = sFirst;
  }
  sWaitFor(sFirst);
  return sRC;
}
