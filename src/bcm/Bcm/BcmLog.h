// Log lines of the IMS header functions, message accessors, SDP functions
// and send helpers: library bit APP, each file under its own source name
// (`kSrc`), the argument checks every public function opens with.
#ifndef BCMLOG_H
#define BCMLOG_H

#include "SipMsgTypes.h"
#include "UType.h"

#define BCM_LOG(lev, src, ...) ULOG((lev), APP, (src), __VA_ARGS__)

// "<fn> begin" / "<fn> end" at DEB1.
#define BCM_BEGIN(src, fn) BCM_LOG(L_DEB1, (src), "<%s> begin", (fn))
#define BCM_END(src, fn) BCM_LOG(L_DEB1, (src), "<%s> end", (fn))

// uFalse with "SipMsgId is invalid" at DEB2 for message id 0.
inline Boolean bcmChkMsgId(const char* src, SipMsgId id) {
  if (id != 0) return uTrue;
  BCM_LOG(L_DEB2, src, "SipMsgId is invalid");
  return uFalse;
}
// uFalse with "<name> is NULL" at DEB2 for a null pointer.
inline Boolean bcmChkNull(const char* src, const void* p, const char* name) {
  if (p != nullptr) return uTrue;
  BCM_LOG(L_DEB2, src, "%s is NULL", name);
  return uFalse;
}

#endif  // BCMLOG_H
