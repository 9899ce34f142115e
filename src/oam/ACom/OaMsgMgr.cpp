/*
 * Packs and unpacks a run of length-prefixed items inside a caller's buffer. mInit sets the mode,
 * the buffer and a zero offset. In set mode, mSetData appends a four-byte native-order length and
 * then the bytes, plus a NUL for text. In get mode, mGetDataByCpy and mGetDataByRef read the items
 * back in the same order, sharing the bounds checks of mNextItem. mGetCurSize reports the bytes
 * written or consumed so far.
 */
#include "OaMsgMgr.h"

#include <cstring>

namespace {
const char kSrc[] = "OaMsgMgr";
const xui64 kLenWord = 4;
}  // namespace

OaMsgMgr gMsgMgr;

OaMsgMgr::OaMsgMgr() : mBufferInfo{nullptr, 0}, mCurOffset(0), mMode(oaMsgMgrModeSet) {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> %s()", "OaMsgMgr");
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> %s()", "OaMsgMgr");
}

OaMsgMgr::~OaMsgMgr() {
  ULOG(L_DEB1, LIBOAMA, kSrc, "<BEGIN> %s()", "~OaMsgMgr");
  ULOG(L_DEB1, LIBOAMA, kSrc, "<END> %s()", "~OaMsgMgr");
}

OaRtn OaMsgMgr::mInit(OaMsgMgrMode mode, uint8_t* buffer, xui32 bufferSize) {
  if (buffer == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pBuffer=null)");
    return oaRtnInvalidParm;
  }
  if (bufferSize == 0) {
    ULOG(L_MIN, LIBOAMA, kSrc, "dataSize=%d", static_cast<int>(bufferSize));
    return oaRtnInvalidParm;
  }
  if (mode != oaMsgMgrModeSet && mode != oaMsgMgrModeGet) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid mode(%d)", static_cast<int>(mode));
    return oaRtnInvalidParm;
  }
  mBufferInfo.mData = buffer;
  mBufferInfo.mDataSize = bufferSize;
  mCurOffset = 0;
  mMode = mode;
  return oaRtnSuccess;
}

OaRtn OaMsgMgr::mSetData(const uint8_t* data, xui32 dataSize, Boolean isStr) {
  if (mMode != oaMsgMgrModeSet) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid mode(%d)", static_cast<int>(mMode));
    return oaRtnInvalidState;
  }
  if (data == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pData=null)");
    return oaRtnInvalidParm;
  }
  // Uses 64-bit arithmetic so adding the NUL to a length of 0xFFFFFFFF cannot wrap. Only an empty
  // non-text item gives 0.
  xui64 len = static_cast<xui64>(dataSize) + (isStr == uTrue ? 1 : 0);
  if (len == 0) {
    ULOG(L_MIN, LIBOAMA, kSrc, "dataSize=%d", static_cast<int>(dataSize));
    return oaRtnInvalidParm;
  }
  // For example, at offset 10 a 5-character text stores a length of 6 and ends at 20, so the
  // buffer must hold at least 20 bytes.
  xui64 end = mCurOffset + kLenWord + len;
  if (mBufferInfo.mData == nullptr || end > mBufferInfo.mDataSize) {
    ULOG(L_MIN, LIBOAMA, kSrc, "buffer size overflow(%lu>%d)", static_cast<unsigned long>(end),
         static_cast<int>(mBufferInfo.mDataSize));
    return oaRtnNotEnoughtMemory;
  }
  xui32 l = static_cast<xui32>(len);
  uint8_t* p = mBufferInfo.mData + mCurOffset;
  memcpy(p, &l, sizeof(l));
  memcpy(p + kLenWord, data, dataSize);
  // The NUL is counted in the stored length.
  if (isStr == uTrue) p[kLenWord + dataSize] = '\0';
  mCurOffset = static_cast<xui32>(end);
  return oaRtnSuccess;
}

// Only limit bounds the item; capacity is used only in the log message.
OaRtn OaMsgMgr::mNextItem(bool haveOut, xui64 limit, xui32 capacity, bool logItem, xui32* len) {
  if (mMode != oaMsgMgrModeGet) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid mode(%d)", static_cast<int>(mMode));
    return oaRtnInvalidState;
  }
  if (!haveOut) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pRetData=null)");
    return oaRtnInvalidParm;
  }
  xui64 cur = mCurOffset;
  if (mBufferInfo.mData == nullptr || cur + kLenWord > mBufferInfo.mDataSize) {
    ULOG(L_MIN, LIBOAMA, kSrc, "no item left(curOffset=%d, dataSize=%d)", static_cast<int>(mCurOffset),
         static_cast<int>(mBufferInfo.mDataSize));
    return oaRtnNotEnoughtMemory;
  }
  // memcpy reads the length word even at an unaligned offset.
  memcpy(len, mBufferInfo.mData + cur, sizeof(*len));
  if (logItem) ULOG(L_DEB2, LIBOAMA, kSrc, "dataSize=%d, curOffset=%d", static_cast<int>(*len), static_cast<int>(cur));
  if (*len > limit) {
    ULOG(L_MIN, LIBOAMA, kSrc, "not enought memory(%d>%d)", static_cast<int>(*len), static_cast<int>(capacity));
    return oaRtnNotEnoughtMemory;
  }
  // No failure advances mCurOffset, so the same item can be retried with a larger buffer.
  xui64 end = cur + kLenWord + *len;
  if (end > mBufferInfo.mDataSize) {
    ULOG(L_MIN, LIBOAMA, kSrc, "item passes the data(%lu>%d)", static_cast<unsigned long>(end),
         static_cast<int>(mBufferInfo.mDataSize));
    return oaRtnNotEnoughtMemory;
  }
  return oaRtnSuccess;
}

OaRtn OaMsgMgr::mGetDataByCpy(uint8_t* out, xui32 capacity, xui32* length) {
  xui32 len = 0;
  OaRtn r = mNextItem(out != nullptr, capacity, capacity, false, &len);
  if (r != oaRtnSuccess) return r;
  // Copies exactly the stored length, including a stored NUL.
  memcpy(out, mBufferInfo.mData + mCurOffset + kLenWord, len);
  mCurOffset += static_cast<xui32>(kLenWord) + len;
  if (length != nullptr) *length = len;
  return oaRtnSuccess;
}

OaRtn OaMsgMgr::mGetDataByRef(uint8_t** out, xui32 capacity, xui32* length) {
  xui32 len = 0;
  // A text of `capacity` characters comes with its NUL.
  OaRtn r = mNextItem(out != nullptr, static_cast<xui64>(capacity) + 1, capacity, true, &len);
  if (r != oaRtnSuccess) return r;
  *out = mBufferInfo.mData + mCurOffset + kLenWord;
  mCurOffset += static_cast<xui32>(kLenWord) + len;
  if (length != nullptr) *length = len;
  return oaRtnSuccess;
}

// Bytes appended in set mode, or consumed in get mode.
xui32 OaMsgMgr::mGetCurSize() { return mCurOffset; }
