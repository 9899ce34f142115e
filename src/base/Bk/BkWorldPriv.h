// Helpers shared by the world's own sources (not part of its interface).
#ifndef BKWORLDPRIV_H
#define BKWORLDPRIV_H

#include <sys/time.h>

#include "BkUtil.h"
#include "BkWorld.h"

namespace bkworld {

constexpr const char* SRC = "BkWorld";

// The value stored in slot idx, or null when the slot is free, out of range
// or the array does not exist.
template <class T>
inline T* slotObj(GenArray<T>* arr, xui32 idx) {
  if (arr == nullptr || idx >= arr->mMaxEleNum) return nullptr;
  auto* ele = arr->mArray[idx];
  if (ele == nullptr || ele->mIsUsed != uTrue) return nullptr;
  return &ele->mObj;
}

inline timeval msToTv(xui32 ms) {
  timeval tv;
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  return tv;
}

inline bool tvLess(const timeval& a, const timeval& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_usec < b.tv_usec);
}

inline bool tvEqual(const timeval& a, const timeval& b) {
  return a.tv_sec == b.tv_sec && a.tv_usec == b.tv_usec;
}

inline xi64 tvMsec(const timeval& a) {
  return static_cast<xi64>(a.tv_sec) * 1000 + a.tv_usec / 1000;
}

// The wait's timeout before any timer lowers it: means "no time limit".
inline timeval noTimerTimeout() {
  timeval tv;
  tv.tv_sec = 1000000;
  tv.tv_usec = 999999;
  return tv;
}

// *dst |= *src over the whole set, a word at a time.
inline void orFdSet(fd_set* dst, const fd_set* src) {
  makeFdsetBitwiseOR(reinterpret_cast<uint8_t*>(dst), reinterpret_cast<uint8_t*>(const_cast<fd_set*>(src)),
                     static_cast<int>(sizeof(fd_set)));
}

// Pointer printed with %x as the handle of a sensor.
inline unsigned hx(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// Event time of the main world, or of `w` before any main world exists.
inline timeval mainEventTime(BkWorld* w) {
  if (g_World != nullptr) return g_World->eventTime;
  if (w != nullptr) return w->eventTime;
  timeval zero = {0, 0};
  return zero;
}

}  // namespace bkworld

#endif  // BKWORLDPRIV_H
