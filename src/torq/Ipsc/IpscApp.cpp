// The IPsec-manager client's functions (IpscApp.h).
#include "IpscApp.h"

#include <new>

namespace {
constexpr const char* SRC = "IpscApp";
}  // namespace

Boolean ipscInit(BkWorld* world, IpcEntity* ipcEnt, IpscHandleMsgFn handler, IpscEntity** out) {
  if (out == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ipscInit> out null");
    return uFalse;
  }
  *out = nullptr;
  if (world == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ipscInit> world null");
    return uFalse;
  }
  // std::nothrow makes a failed allocation return null, which the next check turns into uFalse
  // instead of an exception.
  IpscEntity* e = new (std::nothrow) IpscEntity();
  if (e == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ipscInit> memory allocation fail");
    return uFalse;
  }
  if (e->mInit(world, ipcEnt, handler) != uTrue) {
    ULOG(L_CRIT, APP, SRC, "ipscInit> init() fail");
    // The entity never reached *out, so it is freed here and the caller keeps the null set above.
    delete e;
    return uFalse;
  }
  *out = e;
  return uTrue;
}

Boolean ipscCtlCreateSa(IpscEntity* entity, const char* pri, const char* localIp, const char* remoteIp,
                        IpscIPProtoType proto, int algInt, int algEnc, int spiuc, int spius, unsigned portuc,
                        unsigned portus, unsigned portpc, unsigned portps, const char* ck, const char* ik,
                        xui64 user) {
  if (entity == nullptr) {
    ULOG(L_MAJ, APP, SRC, "ipscCtlCreateSa> null entity");
    return uFalse;
  }
  // Passed on unchanged: the null-text checks and field copies happen in IpscEntity::mCtlCreateSa.
  return entity->mCtlCreateSa(pri, localIp, remoteIp, proto, algInt, algEnc, spiuc, spius, portuc, portus, portpc,
                              portps, ck, ik, user);
}

Boolean ipscCtlDeleteSa(IpscEntity* entity, int saIdx, xui64 user) {
  if (entity == nullptr) {
    ULOG(L_MAJ, APP, SRC, "ipscCtlDeleteSa> null entity");
    return uFalse;
  }
  // saIdx is not checked here or in IpscEntity::mCtlDeleteSa; it is copied into the request as it
  // is.
  return entity->mCtlDeleteSa(saIdx, user);
}
