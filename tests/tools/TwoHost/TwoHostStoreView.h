// What a host's P-CSCF context store holds, read from outside the process:
// a forked child joins the host's IPC and UTS namespaces, opens the store
// as the viewer does (bcmPcscfCTXOpen, after opening the host's
// configuration store, which gives the key and the sizes; nothing is
// created, formatted or registered),
// counts the contexts of the cluster and hands the counts back over a pipe.
// The child never deletes its store object: on a host whose process was
// killed the viewer could be the last one attached, and the last one out
// removes the segment the restarted process must find.
#ifndef TWOHOSTSTOREVIEW_H
#define TWOHOSTSTOREVIEW_H

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BcmPcscfCTX.h"
#include "Scfg.h"
#include "ULog.h"

namespace twohost {

// Contexts of one cluster; -1 everywhere when the store could not be read.
struct StoreView {
  int mCalls = -1;
  int mStableCalls = -1;  // O_Active or T_Active
  int mBindings = -1;
  int mRegistered = -1;   // bindings with mRegistered
  int mSubs = -1;
  int mStableSubs = -1;   // O_Active
};

inline std::string text(const StoreView& v) {
  char buf[160];
  snprintf(buf, sizeof(buf), "calls %d (stable %d), bindings %d (registered %d), subscriptions %d (stable %d)",
           v.mCalls, v.mStableCalls, v.mBindings, v.mRegistered, v.mSubs, v.mStableSubs);
  return buf;
}

namespace storeview {

template <class Ctx, class Table, class Fn>
void walk(Table* t, xui32 clustId, Fn fn) {
  Ctx* c = nullptr;
  xi32 uid = 0;
  typename Table::Ele* ele = nullptr;
  t->mRewind(clustId);
  while (t->mNext(clustId, &c, &uid, &ele) == uTrue)
    if (c->mUsed == uTrue) fn(c);
}

// In the child: the counts of cluster clustId, or uFalse.
inline Boolean count(xui32 clustId, StoreView* v) {
  // The viewer sizes itself from the configuration: it must be open first.
  if (scfgOpen() != scfgRtnSucc) return uFalse;
  BcmPcscfCtxMgr::sMaxRetryCnt = 1;
  if (bcmPcscfCTXOpen() != uTrue) return uFalse;
  BcmPcscfCtxMgr* s = BcmPcscfCtxMgr::sInstance;
  if (s == nullptr || s->mCallCtxMgr == nullptr || s->mBindCtxMgr == nullptr || s->mSubsCtxMgr == nullptr)
    return uFalse;
  v->mCalls = v->mStableCalls = v->mBindings = v->mRegistered = v->mSubs = v->mStableSubs = 0;
  walk<BcmPCallCTX_>(s->mCallCtxMgr, clustId, [v](BcmPCallCTX_* c) {
    ++v->mCalls;
    if (c->mBcsm.mBcsmPic == BCSM_PIC_O_Active || c->mBcsm.mBcsmPic == BCSM_PIC_T_Active) ++v->mStableCalls;
  });
  walk<BcmPBindCTX_>(s->mBindCtxMgr, clustId, [v](BcmPBindCTX_* b) {
    ++v->mBindings;
    if (b->mFlags.mRegistered) ++v->mRegistered;
  });
  walk<BcmPSubsCTX_>(s->mSubsCtxMgr, clustId, [v](BcmPSubsCTX_* c) {
    ++v->mSubs;
    if (c->mBcsm.mBcsmPic == BCSM_PIC_O_Active) ++v->mStableSubs;
  });
  return uTrue;
}

}  // namespace storeview

// The store of cluster clustId on the host that inHost (any process of the
// host's stand-ins) runs in; hostRun holds the host's QZ_HOME ("qz") and
// receives the child's output (view.out). All -1 when it cannot be read.
inline StoreView viewStore(pid_t inHost, const std::string& hostRun, xui32 clustId = 1) {
  StoreView v;
  int fd[2];
  if (pipe(fd) != 0) return v;
  const std::string ipc = "/proc/" + std::to_string(inHost) + "/ns/ipc";
  const std::string uts = "/proc/" + std::to_string(inHost) + "/ns/uts";
  const std::string out = hostRun + "/view.out", home = hostRun + "/qz";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    const int ipcFd = open(ipc.c_str(), O_RDONLY | O_CLOEXEC), utsFd = open(uts.c_str(), O_RDONLY | O_CLOEXEC);
    if (ipcFd < 0 || utsFd < 0 || setns(ipcFd, CLONE_NEWIPC) != 0 || setns(utsFd, CLONE_NEWUTS) != 0) _exit(126);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (o >= 0) {
      dup2(o, STDOUT_FILENO);
      dup2(o, STDERR_FILENO);
    }
    setenv("QZ_HOME", home.c_str(), 1);
    snprintf(g_destFile, sizeof(g_destFile), "%s", out.c_str());
    g_logLev = L_MIN | L_MAJ | L_CRIT | L_FILE;
    g_procMask = 0xFFFFFFFFu;
    StoreView mine;
    if (storeview::count(clustId, &mine) != uTrue) _exit(1);
    const ssize_t n = write(fd[1], &mine, sizeof(mine));
    _exit(n == static_cast<ssize_t>(sizeof(mine)) ? 0 : 2);
  }
  close(fd[1]);
  if (pid < 0) {
    close(fd[0]);
    return v;
  }
  StoreView got;
  const ssize_t n = read(fd[0], &got, sizeof(got));
  close(fd[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  if (n == static_cast<ssize_t>(sizeof(got)) && WIFEXITED(st) && WEXITSTATUS(st) == 0) v = got;
  return v;
}

}  // namespace twohost

#endif
