// Status-descriptor sensors: registered into the disabled set of their
// priority, moved between the disabled and the enabled set by an exchange
// that keeps the slot number, watched (select only) while enabled.
#include <cstring>

#include "BkWorldPriv.h"

using namespace bkworld;

namespace {

// True only for descriptors that fit the select bit sets, 0 up to BK_WORLD_SELECT_FD_MAX minus
// one; FD_SET and FD_CLR are applied only inside this range.
inline bool inSelectRange(int fd) { return fd >= 0 && fd < BK_WORLD_SELECT_FD_MAX; }

// Gives the name of the enabled or disabled status array, used only in log lines.
const char* setName(Boolean isEnable) { return isEnable == uTrue ? "sStEnFdArray" : "sStDiFdArray"; }

}  // namespace

// Sets only the flag and marks the enabled status bits for rebuild through sStEnFdRedoFds; the
// sensor stays in whichever array it is in, and without a world nothing is marked.
void BkSensorStFd::mEnable() {
  mEnabled = 1;
  if (mWorld != nullptr) mWorld->sStEnFdRedoFds = uTrue;
}

void BkSensorStFd::mDisable() {
  mEnabled = 0;
  if (mWorld != nullptr) mWorld->sStEnFdRedoFds = uTrue;
}

BkSensorStFd* BkWorld::sRegister(BkSensorStFd* sensor) {
  // The world keeps status sets for priorities 0 and 1 only, and watches
  // status descriptors in its select read set.
  if (sensor->mPri > 1) {
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sRegisterSt> invalid pri(%d) fd(%d)", sensor->mPri, sensor->mFd);
    return nullptr;
  }
  if (!inSelectRange(sensor->mFd)) {
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sRegisterSt> fd(%d) out of range(0..%d)", sensor->mFd,
         BK_WORLD_SELECT_FD_MAX - 1);
    return nullptr;
  }
  uint8_t pri = sensor->mPri;
  // The array is chosen by the mIsEnable of the passed sensor, among the two kept for its
  // priority.
  BkSensorStFdArray* arr = sensor->mIsEnable == uTrue ? sStEnFdArray[pri] : sStDiFdArray[pri];
  if (arr == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "Invalid NULL stFdArray[%d] isEnable(%d)", static_cast<int>(pri),
         static_cast<int>(sensor->mIsEnable));
    return nullptr;
  }
  xui32 idx = 0;
  // From here on the pointer returned by mSet is used, not the argument; its slot index becomes
  // mId, which sUnregister and sExchange use to find the slot.
  BkSensorStFd* stored = arr->mSet(sensor, nullptr, &idx);
  if (stored == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR:BkSensorStFd[%x,%d] sRegister err(%s)", 0u, 0, errorData.string);
    return nullptr;
  }
  ULOG(L_INFO, LIBBK, SRC, "BkSensorStFd[%x,%d] sRegister", hx(stored), static_cast<int>(idx));
  stored->mId = idx;
  // Only a sensor registered as enabled enters the select sets at once, and sStEnFdMaxFd only
  // grows here.
  if (stored->mIsEnable == uTrue) {
    FD_SET(stored->mFd, &sStEnFdBits);
    FD_SET(stored->mFd, &sRdFdBits);
    if (stored->mFd > sStEnFdMaxFd) sStEnFdMaxFd = stored->mFd;
  }
  return stored;
}

// Finds the array by the sensor's current mPri and mIsEnable and the slot by mId, so it needs the
// pointer returned by the latest sRegister or sExchange; a priority above 1 finds no array and is
// logged.
void BkWorld::sUnregister(BkSensorStFd* sensor) {
  uint8_t pri = sensor->mPri;
  xui32 id = sensor->mId;
  BkSensorStFdArray* arr = nullptr;
  if (pri <= 1) arr = sensor->mIsEnable == uTrue ? sStEnFdArray[pri] : sStDiFdArray[pri];
  if (arr == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR:BkSensorStFd[%x,%d] sUnregister err(%s)", hx(sensor), static_cast<int>(id),
         "no status set");
    return;
  }
  // If the slot cannot be reset, the select bits are left untouched.
  if (arr->mReset(id) != uTrue) {
    ULOG(L_CRIT, APP, SRC, "ERROR:BkSensorStFd[%x,%d] sUnregister err(%s)", hx(sensor), static_cast<int>(id),
         errorData.string);
    return;
  }
  ULOG(L_INFO, LIBBK, SRC, "BkSensorStFd[%x,%d] sUnregister", hx(sensor), static_cast<int>(id));
  if (sensor->mIsEnable == uTrue) {
    if (inSelectRange(sensor->mFd)) {
      FD_CLR(sensor->mFd, &sStEnFdBits);
      FD_CLR(sensor->mFd, &sRdFdBits);
    }
    // A read sensor on the same descriptor gets its bit back at the rebuild.
    sRdFdRedoFds = uTrue;
  }
}

// Moves the sensor to the other status array of its priority at the same slot number: the
// destination is filled first and the source reset after, so a failed insert leaves the sensor
// where it was.
BkSensorStFd* BkWorld::sExchange(BkSensorStFd* sensor) {
  uint8_t pri = sensor->mPri;
  if (pri > 1) {
    ULOG(L_MIN, LIBBK, SRC, "sensor pri(%d) Invalid", static_cast<int>(pri));
    return nullptr;
  }
  Boolean fromEnabled = sensor->mIsEnable == uTrue ? uTrue : uFalse;
  Boolean toEnabled = fromEnabled == uTrue ? uFalse : uTrue;
  BkSensorStFdArray* src = fromEnabled == uTrue ? sStEnFdArray[pri] : sStDiFdArray[pri];
  BkSensorStFdArray* dst = toEnabled == uTrue ? sStEnFdArray[pri] : sStDiFdArray[pri];
  if (src == nullptr || dst == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "Invalid NULL stFdArray[%d] isEnable(%d)", static_cast<int>(pri),
         static_cast<int>(toEnabled));
    return nullptr;
  }
  xui32 id = sensor->mId;
  // A copy taken with the old mIsEnable is inserted; callers continue with the returned pointer,
  // since the source slot is reset below.
  BkSensorStFd copy = *sensor;
  BkSensorStFd* moved = dst->mISet(&copy, id, nullptr, uFalse);
  if (moved == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "%s[%d]->mISet(%d) Fail. err(%s)", setName(toEnabled), static_cast<int>(pri),
         static_cast<int>(id), errorData.string);
    return nullptr;
  }
  ULOG(L_INFO, LIBBK, SRC, "%s[%d]->mISet(%d) OK. hold(%d) max(%d)", setName(toEnabled), static_cast<int>(pri),
       static_cast<int>(id), static_cast<int>(dst->mHoldNum), static_cast<int>(dst->mMaxEleId));
  if (src->mReset(id) != uTrue) {
    ULOG(L_MIN, LIBBK, SRC, "srcFdArray->mReset(%d) Fail. err(%s)", static_cast<int>(id), errorData.string);
    return nullptr;
  }
  ULOG(L_INFO, LIBBK, SRC, "%s[%d]->mReset(%d) OK. hold(%d) max(%d)", setName(fromEnabled), static_cast<int>(pri),
       static_cast<int>(id), static_cast<int>(src->mHoldNum), static_cast<int>(src->mMaxEleId));
  int fd = moved->mFd;
  // mIsEnable is set on the moved object only; for example a disabled sensor on descriptor 7
  // becomes enabled, gets both bits, and raises sStEnFdMaxFd to 7 if it was lower.
  if (toEnabled == uTrue) {
    moved->mIsEnable = uTrue;
    if (inSelectRange(fd)) {
      FD_SET(fd, &sRdFdBits);
      FD_SET(fd, &sStEnFdBits);
      if (fd > sStEnFdMaxFd) sStEnFdMaxFd = fd;
    }
  } else {
    moved->mIsEnable = uFalse;
    if (inSelectRange(fd)) {
      FD_CLR(fd, &sRdFdBits);
      FD_CLR(fd, &sStEnFdBits);
    }
    // The read set loses the bit at once; a read sensor on the same
    // descriptor gets it back at the rebuild of the next pass.
    sRdFdRedoFds = uTrue;
    // Scans the enabled arrays of both priorities and raises sStEnFdMaxFd to the largest
    // descriptor of any sensor whose mEnabled is 1.
    for (int p = 0; p < 2; ++p) {
      BkSensorStFdArray* en = sStEnFdArray[p];
      for (xui32 i = 0; en != nullptr && i < en->mMaxEleId; ++i) {
        BkSensorStFd* s = slotObj(en, i);
        if (s != nullptr && s->mEnabled == 1 && s->mFd > sStEnFdMaxFd) sStEnFdMaxFd = s->mFd;
      }
    }
  }
  return moved;
}

// ---------------------------------------------------------------------------
// Entry functions

BkRtn bkSensorStFdOptSetDefault(BkSensorStFdOpt* opt) {
  if (opt == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorStFdOptSetDefault : null input");
    return bkRtn_BADARG;
  }
  // Defaults: no handler, descriptor -1, which sRegister rejects as outside the select range,
  // priority 1 and no user pointer; the caller must at least set mFd.
  opt->mHandleStFd = nullptr;
  opt->mFd = -1;
  opt->mPri = 1;
  opt->mUserPtr = nullptr;
  return bkRtn_SUCCESS;
}

// Any failure of sRegister (bad priority, descriptor out of range, missing array, failed store) is
// reported as bkRtn_RLIMIT.
BkRtn bkWorldRegister(BkWorld* world, BkSensorStFdOpt* opt, BkSensorStFd** newSensor) {
  if (world == nullptr || opt == nullptr || newSensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldRegister : invalid input(%p,%p,%p)", static_cast<void*>(world),
         static_cast<void*>(opt), static_cast<void*>(newSensor));
    return bkRtn_BADARG;
  }
  // The sensor is built on the stack; only the handle returned by sRegister outlives this call,
  // and *newSensor is written only on success.
  BkSensorStFd sensor(world, opt->mHandleStFd, opt->mFd, opt->mPri, opt->mUserPtr);
  BkSensorStFd* handle = world->sRegister(&sensor);
  if (handle == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldRegister : register fail");
    return bkRtn_RLIMIT;
  }
  *newSensor = handle;
  return bkRtn_SUCCESS;
}

// Returns success after the argument checks even when sUnregister logs a failure.
BkRtn bkWorldUnregister(BkWorld* world, BkSensorStFd* sensor) {
  if (world == nullptr || sensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldUnregister : invalid input(%p,%p)", static_cast<void*>(world),
         static_cast<void*>(sensor));
    return bkRtn_BADARG;
  }
  world->sUnregister(sensor);
  return bkRtn_SUCCESS;
}

// Any exchange failure is reported as bkRtn_RLIMIT; on success the caller must replace its handle
// with *newSensor.
BkRtn bkWorldExchange(BkWorld* world, BkSensorStFd* sensor, BkSensorStFd** newSensor) {
  if (world == nullptr || sensor == nullptr || newSensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldExchange : invalid input(%p,%p,%p)", static_cast<void*>(world),
         static_cast<void*>(sensor), static_cast<void*>(newSensor));
    return bkRtn_BADARG;
  }
  BkSensorStFd* moved = world->sExchange(sensor);
  if (moved == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldExchange : exchange fail");
    return bkRtn_RLIMIT;
  }
  *newSensor = moved;
  return bkRtn_SUCCESS;
}

// Only the sensor's mEnabled flag changes; moving between the status arrays is done by
// bkWorldExchange.
BkRtn bkSensorStFdEnable(BkSensorStFd* sensor) {
  if (sensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorStFdEnable : invalid input(%p)", static_cast<void*>(sensor));
    return bkRtn_BADARG;
  }
  sensor->mEnable();
  return bkRtn_SUCCESS;
}

BkRtn bkSensorStFdDisable(BkSensorStFd* sensor) {
  if (sensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorStFdDisable : invalid input(%p)", static_cast<void*>(sensor));
    return bkRtn_BADARG;
  }
  sensor->mDisable();
  return bkRtn_SUCCESS;
}

// Gives back the user pointer stored at registration.
BkRtn bkSensorStFdGetUserPtr(BkSensorStFd* sensor, void** userPtr) {
  if (sensor == nullptr || userPtr == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorStFdGetUserPtr : invalid input(%p)", static_cast<void*>(sensor));
    return bkRtn_BADARG;
  }
  *userPtr = sensor->mUserPtr;
  return bkRtn_SUCCESS;
}

// Gives back the descriptor stored at registration.
BkRtn bkSensorStFdGetFd(BkSensorStFd* sensor, xi32* fd) {
  if (sensor == nullptr || fd == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorStFdGetFd : invalid input(%p,%p)", static_cast<void*>(sensor),
         static_cast<void*>(fd));
    return bkRtn_BADARG;
  }
  *fd = sensor->mFd;
  return bkRtn_SUCCESS;
}
