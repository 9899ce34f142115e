// The procedural interface of the load-distributor client.
#include "SldcApp.h"

#include <new>

namespace {
constexpr const char* SRC = "SldcApp";
}

SldcEntity* sldcInit(SldcInitInfo* info) {
  if (info == nullptr) {
    ULOG(L_MIN, LIBPS, SRC, "sldcInit] invalid para(SldcInitInfo*=%p)", static_cast<void*>(info));
    return nullptr;
  }
  // Allocation failure gives null here instead of an exception, and a failed construction step
  // leaves mIsValid uFalse instead of throwing, so both cases are checked; deleting a null pointer
  // does nothing.
  SldcEntity* ent = new (std::nothrow) SldcEntity(info);
  if (ent == nullptr || ent->mIsValid != uTrue) {
    delete ent;
    return nullptr;
  }
  return ent;
}

BkRtn sldcConnect(SldcEntity* ent) {
  if (ent == nullptr) {
    ULOG(L_MIN, LIBPS, SRC, "sldcConnect] invalid para (SldcEntity*=%p)", static_cast<void*>(ent));
    return bkRtn_BADARG;
  }
  return ent->mConnect();
}

BkRtn sldcDisconnect(SldcEntity* ent) {
  if (ent == nullptr) {
    ULOG(L_MIN, LIBPS, SRC, "sldcDisconnect] invalid para (SldcEntity*=%p)", static_cast<void*>(ent));
    return bkRtn_BADARG;
  }
  // uTrue makes mDisconnect ask the engine to close the hub link before it goes out of service and
  // reconnects at once.
  return ent->mDisconnect(uTrue);
}

BkRtn sldcSend(SldcEntity* ent, SldMsg* msg) {
  if (ent == nullptr || msg == nullptr) {
    ULOG(L_MIN, LIBPS, SRC, "sldcSend] invalid para (SldcEntity*=%p, SldMsg*=%p)", static_cast<void*>(ent),
         static_cast<void*>(msg));
    return bkRtn_BADARG;
  }
  // mSend rewrites the head (mark, version, patch, mDest) in the caller's message.
  return ent->mSend(msg);
}
