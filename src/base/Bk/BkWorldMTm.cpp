// The world's timing-wheel timer set, made on the first request.
#include <new>

#include "BkTTm.h"
#include "BkWorld.h"

// Creates the world's timer set on the first call and stores it in world->mMTmEntity. Every later
// call hands back that same object.
BkRtn bkWorldGetMTmEntity(BkWorld* world, BkMTmEntity** ppEntity) {
  if (world == nullptr || ppEntity == nullptr) {
    ULOG(L_MIN, APP, "BkWorld", "bkWorldGetMTmEntity : null input[%p,%p]",
         static_cast<void*>(world), static_cast<void*>(ppEntity));
    return bkRtn_BADARG;
  }
  if (world->mMTmEntity == nullptr) {
    // The nothrow form of new turns an allocation failure into bkRtn_RLIMIT. mMTmEntity stays null
    // in that case, so the next call tries again.
    BkMTmEntity* set = new (std::nothrow) BkMTmEntity();
    if (set == nullptr) {
      ULOG(L_MIN, APP, "BkWorld", "bkWorldGetMTmEntity : new BkMTmEntity() Fail");
      return bkRtn_RLIMIT;
    }
    world->mMTmEntity = set;
    ULOG(L_MIN, APP, "BkWorld", "bkWorldGetMTmEntity : new BkMTmEntity(%p) in BkWorld(%p) OK",
         static_cast<void*>(set), static_cast<void*>(world));
  }
  *ppEntity = world->mMTmEntity;
  return bkRtn_SUCCESS;
}
