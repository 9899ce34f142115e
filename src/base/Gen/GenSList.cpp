#include "GenSList.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "GenErr.h"

// The header and the offset table are read and written through memcpy: a
// caller's buffer need not be 8-byte aligned (a char array inside a struct).
namespace {

constexpr xui32 kHdr = sizeof(GenSlistPrim);

inline GenSlistPrim load(const char* pBuff) {
  GenSlistPrim h;
  memcpy(&h, pBuff, sizeof(h));
  return h;
}

inline void store(char* pBuff, const GenSlistPrim& h) { memcpy(pBuff, &h, sizeof(h)); }

// One 32-bit field of the header. The allocators read and write only the
// fields they use: copying the whole header in and out on every block
// costs more than the allocation itself.
inline xui32 field(const char* pBuff, size_t at) {
  xui32 v;
  memcpy(&v, pBuff + at, sizeof(v));
  return v;
}
inline void setField(char* pBuff, size_t at, xui32 v) { memcpy(pBuff + at, &v, sizeof(v)); }
constexpr size_t kTot = offsetof(GenSlistPrim, mTotSlistSize);
constexpr size_t kFree = offsetof(GenSlistPrim, mFreeSlistSize);
constexpr size_t kCur = offsetof(GenSlistPrim, mCurOffset);
constexpr size_t kNumPtr = offsetof(GenSlistPrim, mNumOfPtr);
constexpr size_t kUsedPtr = offsetof(GenSlistPrim, mNumOfUsedPtr);

// Takes s bytes (already rounded) at the current offset.
inline char* take(char* pBuff, xui32 s) {
  xui32 cur = field(pBuff, kCur);
  setField(pBuff, kFree, field(pBuff, kFree) - s);
  setField(pBuff, kCur, cur + s);
  return pBuff + cur;
}

inline xui32 tableAt(const char* pBuff, xui32 i) {
  xui32 v;
  memcpy(&v, pBuff + kHdr + 4ull * i, sizeof(v));
  return v;
}

inline void tableSet(char* pBuff, xui32 i, xui32 v) { memcpy(pBuff + kHdr + 4ull * i, &v, sizeof(v)); }

inline xui32 roundUp8(xui32 s) { return (s % 8 == 0) ? s : s + (8 - s % 8); }

// Working data size for r bytes after the header, computed in 64 bits so that
// a huge slot count or a buffer smaller than the header cannot wrap into a
// plausible size. Returns false when the data area would be empty or 2^31
// bytes or more; *d then holds the refused working size.
bool dataSize(xi64 r, xi64* d) {
  xi64 w = (r % 8 == 0) ? r : r - 8;
  *d = w;
  if (w <= 0 || w > INT32_MAX) return false;
  if (r % 8 != 0) *d = r - (r % 8);
  return true;
}

// Steps 3 and 4 of recording an offset; shared by the allocator and
// genSlistAddOffset.
bool recordOffset(char* pBuff, GenSlistPrim& h, xui32 offset) {
  if (h.mNumOfUsedPtr >= h.mNumOfPtr) {
    genErrSet("Invalid NumOfPtr(%d/%d)\n", h.mNumOfPtr, h.mNumOfUsedPtr);
    return false;
  }
  if (offset > h.mTotSlistSize - 8 || offset % 8 != 0) {
    genErrSet("Invalid offset(%d/%d/%ld)\n", offset, h.mTotSlistSize, 8L);
    return false;
  }
  tableSet(pBuff, h.mNumOfUsedPtr, offset);
  ++h.mNumOfUsedPtr;
  return true;
}

// recordOffset on the header in the buffer, touching only its fields.
bool recordOffsetInPlace(char* pBuff, xui32 offset) {
  xui32 used = field(pBuff, kUsedPtr), num = field(pBuff, kNumPtr), tot = field(pBuff, kTot);
  if (used >= num || offset > tot - 8 || offset % 8 != 0) {
    GenSlistPrim h = load(pBuff);
    return recordOffset(pBuff, h, offset);  // writes the refusal's text
  }
  tableSet(pBuff, used, offset);
  setField(pBuff, kUsedPtr, used + 1);
  return true;
}

}  // namespace

Boolean genSlistInit(char* pBuff, xui32 buffSize, xui32 numOfPtr) {
  if (pBuff == nullptr) {
    genErrSet("Invalid NULL buff for genSlistInit()\n");
    return uFalse;
  }
  xi64 h = 4 * static_cast<xi64>(numOfPtr) + kHdr;
  xi64 d;
  if (!dataSize(static_cast<xi64>(buffSize) - h, &d)) {
    genErrSet("Invalid size(%d/%d/%d) for genSlistInit()\n", static_cast<int>(d), static_cast<int>(buffSize),
              static_cast<int>(h));
    return uFalse;
  }
  GenSlistPrim p;
  p.mBuffAddr = reinterpret_cast<uintptr_t>(pBuff);
  p.mBuffSize = buffSize;
  p.mSlistOffset = static_cast<xui32>(h);
  p.mCurOffset = static_cast<xui32>(h);
  p.mNumOfPtr = numOfPtr;
  p.mTotSlistSize = static_cast<xui32>(d);
  p.mFreeSlistSize = static_cast<xui32>(d);
  p.mNumOfUsedPtr = 0;
  p.mIsValid = uTrue;
  store(pBuff, p);
  return uTrue;
}

void* genSlistNextPtr(char* pBuff, xui32 dataSize) {
  if (pBuff == nullptr) {
    genErrSet("Invalid NULL buff for genSlistNextPtr()\n");
    return nullptr;
  }
  xui32 s = roundUp8(dataSize);
  xui32 freeSize = field(pBuff, kFree);
  if (s > freeSize || s < dataSize) {
    genErrSet("Invalid size(%d/%d/%d) for gSNextPtr()\n", dataSize, s, freeSize);
    return nullptr;
  }
  return take(pBuff, s);
}

void* genSlistNextPtr(char* pBuff, xui32 dataSize, xui32 offset, Boolean isCheck) {
  if (pBuff == nullptr) {
    genErrSet("Invalid NULL buff for genSlistNextPtr()\n");
    return nullptr;
  }
  xui32 s = roundUp8(dataSize);
  xui32 freeSize = field(pBuff, kFree);
  if (s > freeSize || s < dataSize) {
    genErrSet("Invalid size(%d/%d/%d) for gSNextPtr()\n", dataSize, s, freeSize);
    return nullptr;
  }
  bool found = false;
  if (isCheck == uTrue) {
    xui32 used = field(pBuff, kUsedPtr), num = field(pBuff, kNumPtr);
    xui32 n = used < num ? used : num;
    for (xui32 i = 0; i < n && !found; ++i) found = (tableAt(pBuff, i) == offset);
  }
  if (!found && !recordOffsetInPlace(pBuff, offset)) return nullptr;
  return take(pBuff, s);
}

void* genSlistNextPtrNoChkAlign(char* pBuff, xui32 alignSize) {
  if (pBuff == nullptr) {
    genErrSet("Invalid NULL for gSNextPtrNoChkAlign()\n");
    return nullptr;
  }
  GenSlistPrim h = load(pBuff);
  if (alignSize > h.mFreeSlistSize) {
    genErrSet("Invalid size(%d/%d) for gSNextPtrNoChkAlign()\n", alignSize, h.mFreeSlistSize);
    return nullptr;
  }
  char* blk = pBuff + h.mCurOffset;
  h.mFreeSlistSize -= alignSize;
  h.mCurOffset += alignSize;
  store(pBuff, h);
  return blk;
}

Boolean genSlistAddOffset(GenSlistPrim* pPrim, xui32 offset) {
  if (pPrim == nullptr) {
    genErrSet("Invalid NULL for genSlistAddOffset()\n");
    return uFalse;
  }
  char* pBuff = reinterpret_cast<char*>(pPrim);
  GenSlistPrim h = load(pBuff);
  if (!recordOffset(pBuff, h, offset)) return uFalse;
  store(pBuff, h);
  return uTrue;
}

Boolean genSlistDelOffset(char* pBuff) {
  if (pBuff == nullptr) {
    genErrSet("Invalid NULL for genSlistDelOffset()\n");
    return uFalse;
  }
  GenSlistPrim h = load(pBuff);
  if (h.mNumOfUsedPtr == 0) {
    genErrSet("Invalid NumOfUsedPtr(%d)\n", h.mNumOfUsedPtr);
    return uFalse;
  }
  --h.mNumOfUsedPtr;
  store(pBuff, h);
  return uTrue;
}

void* genSlistModifyOffset(char* pBuff, xui32 buffSize, Boolean isCheck) {
  (void)isCheck;  // fields outside the new data area are always skipped
  if (pBuff == nullptr) {
    genErrSet("Invalid NULL for genSlistModifyOffset()\n");
    return nullptr;
  }
  GenSlistPrim h = load(pBuff);
  // The copied header may come from another process or a damaged segment:
  // its own invariants must hold before any field is trusted.
  bool sane = h.mIsValid == uTrue && h.mBuffAddr != 0 &&
              static_cast<xi64>(h.mSlistOffset) == 4 * static_cast<xi64>(h.mNumOfPtr) + kHdr &&
              h.mCurOffset >= h.mSlistOffset && h.mFreeSlistSize <= h.mTotSlistSize &&
              h.mCurOffset - h.mSlistOffset == h.mTotSlistSize - h.mFreeSlistSize &&
              h.mNumOfUsedPtr <= h.mNumOfPtr;
  if (!sane) {
    genErrSet("Invalid buff, mIsValid(%d), mBuffAddr(%p)\n", static_cast<int>(h.mIsValid),
              reinterpret_cast<void*>(h.mBuffAddr));
    return nullptr;
  }
  if (h.mCurOffset > buffSize) {
    genErrSet("Invalid size(%d/%d) for gSModifyOffset()\n", h.mCurOffset, buffSize);
    return nullptr;
  }
  xi64 r = static_cast<xi64>(buffSize) - h.mSlistOffset;
  xi64 d;
  if (!dataSize(r, &d)) {
    genErrSet("Invalid size(%d/%d/%d) for genSlistModifyOffset()\n", static_cast<int>(r - (r % 8 == 0 ? 0 : 8)),
              static_cast<int>(buffSize), static_cast<int>(h.mSlistOffset));
    return nullptr;
  }
  xui32 used = h.mTotSlistSize - h.mFreeSlistSize;
  if (static_cast<xi64>(used) > d) {  // unaligned blocks that the rounding cuts off
    genErrSet("Invalid size(%d/%d) for gSModifyOffset()\n", h.mCurOffset, buffSize);
    return nullptr;
  }
  uintptr_t oldAddr = static_cast<uintptr_t>(h.mBuffAddr);
  uintptr_t delta = reinterpret_cast<uintptr_t>(pBuff) - oldAddr;  // modular: works both ways
  h.mBuffSize = buffSize;
  h.mBuffAddr = reinterpret_cast<uintptr_t>(pBuff);
  h.mTotSlistSize = static_cast<xui32>(d);
  h.mFreeSlistSize = static_cast<xui32>(d) - used;
  store(pBuff, h);

  char* data = pBuff + h.mSlistOffset;
  for (xui32 i = 0; i < h.mNumOfUsedPtr; ++i) {
    xui32 off = tableAt(pBuff, i);
    if (static_cast<xui64>(off) + 8 > h.mTotSlistSize) {
      genErrSet("Invalid pData(0x%p) for mBuffAddr(0x%p) mSlistOffset(%d) mBuffSize(%d)",
                static_cast<void*>(data + off), static_cast<void*>(pBuff), h.mSlistOffset, h.mBuffSize);
      continue;
    }
    uintptr_t v;
    memcpy(&v, data + off, sizeof(v));
    v += delta;
    memcpy(data + off, &v, sizeof(v));
  }
  return data;
}

xui32 genSlistGetUsedSize(char* pBuff) {
  if (pBuff == nullptr) {
    genErrSet("Invalid NULL for genSlistGetUsedSize()\n");
    return 0;
  }
  return load(pBuff).mCurOffset;
}

xui32 genSlistGetHdrSize(char* pBuff) {
  if (pBuff == nullptr) {
    genErrSet("Invalid NULL for genSlistGetHdrSize()\n");
    return 0;
  }
  return kHdr + 4 * load(pBuff).mNumOfPtr;
}

xui32 genSlistGetDataSize(char* pBuff) {
  if (pBuff == nullptr) {
    genErrSet("Invalid NULL for genSlistGetDataSize()\n");
    return 0;
  }
  GenSlistPrim h = load(pBuff);
  return h.mCurOffset - (kHdr + 4 * h.mNumOfPtr);
}

xui32 genSlistGetOffset(char* pBuff) {
  if (pBuff == nullptr) {
    genErrSet("Invalid NULL for genSlistGetOffset()\n");
    return 0;
  }
  GenSlistPrim h = load(pBuff);
  return h.mCurOffset - h.mSlistOffset;
}

void* genSlistGetDataPtr(char* pBuff, xui32 offset) {
  if (pBuff == nullptr) {
    genErrSet("Invalid NULL for genSlistGetDataPtr()\n");
    return nullptr;
  }
  return pBuff + load(pBuff).mSlistOffset + offset;
}

void genSlistClean(char* pBuff) {
  if (pBuff == nullptr) {
    genErrSet("Invalid NULL for genSlistClean()\n");
    return;
  }
  // Field by field, as the allocators write them: a whole-header copy right
  // after their narrow stores stalls on every clean.
  setField(pBuff, kFree, field(pBuff, kTot));
  setField(pBuff, kCur, field(pBuff, offsetof(GenSlistPrim, mSlistOffset)));
  setField(pBuff, kUsedPtr, 0);
}

Boolean genSlistChkValidity(char* pBuff, void* pData) {
  if (pBuff == nullptr || pData == nullptr) {
    genErrSet("Invalid NULL(0x%p,0x%p) for genSlistChkValidity()\n", static_cast<void*>(pBuff), pData);
    return uFalse;
  }
  GenSlistPrim h = load(pBuff);
  uintptr_t base = static_cast<uintptr_t>(h.mBuffAddr);
  uintptr_t p = reinterpret_cast<uintptr_t>(pData);
  if (p < base + h.mSlistOffset || p > base + h.mBuffSize) {
    genErrSet("Invalid pData(0x%p) for mBuffAddr(0x%p), mSlistOffset(%d), mBuffSize(%d)", pData,
              reinterpret_cast<void*>(h.mBuffAddr), h.mSlistOffset, h.mBuffSize);
    return uFalse;
  }
  return uTrue;
}

void genSlistDebug(char* pBuff, const char* title) {
  if (pBuff == nullptr) {
    genErrSet("Invalid NULL for genSlistDebug()\n");
    return;
  }
  GenSlistPrim h = load(pBuff);
  genErrSet(
      "\n==============================================================\n[%s]\nmBuffAddr(0x%p) mBuffSize(%d)\n"
      "mSlistOffset(%d) mTotSlistSize(%d) mFreeSlistSize(%d)\nmCurOffset(%d)\tmNumOfPtr(%d) mNumOfUsedPtr(%d) "
      "mIsValid(%d)\n==============================================================\n",
      title ? title : "Debug", reinterpret_cast<void*>(h.mBuffAddr), h.mBuffSize, h.mSlistOffset, h.mTotSlistSize,
      h.mFreeSlistSize, h.mCurOffset, h.mNumOfPtr, h.mNumOfUsedPtr, static_cast<int>(h.mIsValid));
}
