// Log lines of the P-CSCF application: library bit APP, each file under its
// own source name (`kSrc`), the entry and exit lines every function writes.
#ifndef TORQLOG_H
#define TORQLOG_H

#include "UType.h"

#define TORQ_LOG(lev, src, ...) ULOG((lev), APP, (src), __VA_ARGS__)

// "<fn> begin" at construction and "<fn> end" when the scope ends, at DEB1.
class TorqFnLog {
 public:
  TorqFnLog(const char* src, const char* fn) : mSrc(src), mFn(fn) { TORQ_LOG(L_DEB1, mSrc, "<%s> begin", mFn); }
  ~TorqFnLog() { TORQ_LOG(L_DEB1, mSrc, "<%s> end", mFn); }
  TorqFnLog(const TorqFnLog&) = delete;
  TorqFnLog& operator=(const TorqFnLog&) = delete;

 private:
  const char* mSrc;
  const char* mFn;
};

#endif  // TORQLOG_H
