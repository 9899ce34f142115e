// Processes of the database client: starting children and daemons,
// waiting, probing, killing, and detaching the calling process.
//
// A child started by acpProcForkExecEnvPipeOpt or a daemon started by
// acpProcLaunchDaemon reports a failed exec (or a failed set-up of its
// standard handles) to the parent as a 4-byte error number through a pipe
// whose write end is closed on exec: end of pipe without data means the exec
// worked; a report shorter than 4 bytes is 3 (ESRCH). The parent never sees
// success for a child that did not exec, and a failed child always ends
// (status 0).
#ifndef ACP_PROC_H
#define ACP_PROC_H

#include "acpFile.h"
#include "acpPath.h"
#include "acpTypes.h"

struct acp_proc_t {
  acp_sint32_t mPID;
};

struct acp_proc_wait_t {
  acp_proc_t mPID;
  acp_uint32_t mState;      // 1 ended (exit or signal), 0 stopped
  acp_sint32_t mExitCode;   // raw wait status of an ended process (exit 3 -> 768); 0 when stopped
};

constexpr acp_uint32_t ACP_PROC_STATE_STOPPED = 0;
constexpr acp_uint32_t ACP_PROC_STATE_EXITED = 1;

// Descriptors put in place of a child's standard input, output and error
// (null: inherited).
struct acp_proc_std_handles_t {
  acp_file_t* mStdIn;
  acp_file_t* mStdOut;
  acp_file_t* mStdErr;
};

// Finds the program to run. A name with "/" or aSearchInPath false gives the
// name itself (path rule of acpPath.h). Otherwise each element of PATH is
// tried as "<element>/<name>" (an element is cut so that the candidate stays
// within 4096 bytes; an empty element gives "/<name>"); the first candidate
// that exists (following links) is copied into aPool and stored in *aPath,
// valid until the pool is released. 95 when PATH is not set; 2 when no
// candidate exists; 12 (*aPath null) when no copy can be had.
acp_rc_t acpProcFindPath(const acp_char_t* aFile, const acp_char_t** aPath, acp_path_pool_t* aPool,
                         acp_bool_t aSearchInPath);

// Replaces the process image with aFile; returns only on failure (the exec's
// errno). aArgs is the null-terminated argument list without the program
// name (element 0 becomes the program path). With aEnv (null-terminated)
// the program is found with acpProcFindPath and run with aEnv, followed by
// the current environment when aDupEnv is ACP_TRUE; without aEnv it is run
// by PATH search (aSearchInPath) or exact path, inheriting the environment.
acp_rc_t acpProcExecEnv(const acp_char_t* aFile, acp_char_t* const aArgs[], acp_char_t* const aEnv[],
                        acp_bool_t aDupEnv, acp_bool_t aSearchInPath);

// Starts a child running acpProcExecEnv (after putting the given standard
// handles in place) and waits only until its exec: 0 with the child in
// *aProc when the exec worked (wait for it with acpProcWait); otherwise the
// child's reported error (2 for a program not found, ...) or 3, after the
// child has been reaped. A failing pipe or fork returns its errno.
acp_rc_t acpProcForkExecEnvPipeOpt(acp_proc_t* aProc, const acp_char_t* aFile,
                                   acp_char_t* const aArgs[], acp_char_t* const aEnv[],
                                   acp_bool_t aDupEnv, acp_bool_t aSearchInPath,
                                   acp_proc_std_handles_t* aHandles);

// Starts aFile as a daemon (new session, double fork, re-parented to the
// system) and waits until its exec: 0 (*aProc holds the intermediate child,
// already reaped), or the daemon's exec error, a session error, or 3. The
// daemon keeps running.
acp_rc_t acpProcLaunchDaemon(acp_proc_t* aProc, const acp_char_t* aFile, acp_char_t* const aArgs[],
                             acp_bool_t aSearchInPath);

// Waits for a state change of aProc (null: any child). With aWaitChild
// ACP_FALSE it does not block and returns 11 (EAGAIN, *aResult untouched)
// when no child has changed state. Fills *aResult (when not null) as
// described at acp_proc_wait_t. 10 (ECHILD) when there is no such child.
acp_rc_t acpProcWait(acp_proc_t* aProc, acp_proc_wait_t* aResult, acp_bool_t aWaitChild);
// Sends SIGKILL.
acp_rc_t acpProcKill(acp_proc_t* aProc);
// Probes with signal 0: alive when delivered or refused for permission, not
// alive when the process does not exist (both 0); any other error is
// returned with *aIsAlive untouched.
acp_rc_t acpProcIsAlive(acp_proc_t* aProc, acp_bool_t* aIsAlive);
acp_rc_t acpProcIsAliveByPID(acp_sint32_t aPID, acp_bool_t* aIsAlive);
// Wraps a process id; 22 for a null aProc.
acp_rc_t acpProcFromPID(acp_proc_t* aProc, acp_sint32_t aPID);
// Ends the process with aExitCode (exit handlers run).
[[noreturn]] void acpProcExit(acp_sint32_t aExitCode);
// Aborts the process (SIGABRT).
[[noreturn]] void acpProcAbort();
// Runs aCommand through the shell and waits: 0 with {0, 1, raw status} in
// *aResult (when not null), or errno when the shell cannot be started.
acp_rc_t acpProcSystem(const acp_char_t* aCommand, acp_proc_wait_t* aResult);
// Detaches the calling process: the caller's process ends (status 0), a
// child starts a new session, ignores SIGHUP and forks again; the grandchild
// returns 0 after changing to aWorkDir (when not null; its failure is
// returned), clearing the file-creation mask and, with aCloseAllHandles,
// closing every descriptor below the soft limit. A failing fork or session
// start returns its errno in the process that saw it.
acp_rc_t acpProcDaemonize(const acp_char_t* aWorkDir, acp_bool_t aCloseAllHandles);
// As acpProcDaemonize without forking and without a new session.
acp_rc_t acpProcDetachConsole(const acp_char_t* aWorkDir, acp_bool_t aCloseAllHandles);
// Reaps ended children automatically: installs a SIGCHLD handler (empty
// mask, SA_RESTART) that waits without blocking until no ended child is left.
acp_rc_t acpProcNoCldWait();

#endif  // ACP_PROC_H
