/*
 * Reads and writes a BkAddr through the view its family selects: AF_INET uses the sockaddr_in
 * fields, AF_INET6 the sockaddr_in6 fields, and any other family counts as null, not multicast,
 * with port 0 and empty text. Text comes from inet_ntop, into the caller's buffer or into one
 * file-level buffer that mDisplay also prints from, so each call without a buffer overwrites the
 * previous result.
 */
#include "BkType.h"

#include <arpa/inet.h>

#include <cstring>

#include "BkUtil.h"

namespace {
// Shared by mGetAddrStr without a buffer and by mDisplay.
char s_addrStrBuf[512];
}  // namespace

Boolean BkAddr::mIsIPv4() { return mFamily == AF_INET ? uTrue : uFalse; }

Boolean BkAddr::mIsIPv6() { return mFamily == AF_INET6 ? uTrue : uFalse; }

Boolean BkAddr::mIsNullAddr() {
  if (mFamily == AF_INET) return mIn4.sin_addr.s_addr == 0 ? uTrue : uFalse;
  if (mFamily == AF_INET6) {
    static const unsigned char zero[16] = {0};
    return memcmp(&mIn6.sin6_addr, zero, sizeof(zero)) == 0 ? uTrue : uFalse;
  }
  return uTrue;
}

Boolean BkAddr::mIsMulticastAddr() {
  if (mFamily == AF_INET) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&mIn4.sin_addr);
    return (b[0] & 0xF0) == 0xE0 ? uTrue : uFalse;
  }
  if (mFamily == AF_INET6) return mIn6.sin6_addr.s6_addr[0] == 0xFF ? uTrue : uFalse;
  return uFalse;
}

BkIPvMode BkAddr::mGetIPvMode() {
  if (mFamily == AF_INET6) return bkIPvModeV6;
  if (mFamily == AF_INET) return bkIPvModeV4;
  return bkIPvModeAll;
}

xui32 BkAddr::mGetFamily() { return static_cast<xui32>(mFamily); }

xui32* BkAddr::mGetAddrBin() {
  if (mFamily == AF_INET) return reinterpret_cast<xui32*>(&mIn4.sin_addr);
  // Any family other than AF_INET, unknown ones included, gets the IPv6 field.
  return reinterpret_cast<xui32*>(&mIn6.sin6_addr);
}

char* BkAddr::mGetAddrStr(char* addrStr, unsigned addrStrBufSize) {
  if (addrStr == nullptr) {
    addrStr = s_addrStrBuf;
    addrStrBufSize = sizeof(s_addrStrBuf);
  }
  if (addrStrBufSize == 0) return addrStr;
  addrStr[0] = '\0';
  const void* src = nullptr;
  if (mFamily == AF_INET)
    src = &mIn4.sin_addr;
  else if (mFamily == AF_INET6)
    src = &mIn6.sin6_addr;
  if (src == nullptr) return addrStr;
  if (inet_ntop(mFamily, src, addrStr, addrStrBufSize) == nullptr) addrStr[0] = '\0';
  return addrStr;
}

unsigned short BkAddr::mGetPort() {
  // sin_port sits at offset 2 in both views (checked in BkType.h), so reading it through mIn4
  // serves IPv6 too.
  if (mFamily == AF_INET || mFamily == AF_INET6) return ntohs(mIn4.sin_port);
  return 0;
}

void BkAddr::mSetNullAddr() {
  if (mFamily == AF_INET)
    mIn4.sin_addr.s_addr = 0;
  else if (mFamily == AF_INET6)
    memset(&mIn6.sin6_addr, 0, sizeof(mIn6.sin6_addr));
}

BkRtn BkAddr::mSetAddr(BkIPvMode ipmode, const char* hName, unsigned short port) {
  return bkUtilSetAddrFromHostName(ipmode, hName, this, port);
}

void BkAddr::mSetPort(unsigned short port) {
  if (mFamily == AF_INET || mFamily == AF_INET6) mIn4.sin_port = htons(port);
}

void BkAddr::mDisplay() {
  if (!((g_logLev & L_INFO) && (g_procMask & APP))) return;
  if (mFamily == AF_INET || mFamily == AF_INET6) {
    const char* mode = mFamily == AF_INET ? "MODE_V4" : "MODE_V6";
    mGetAddrStr(nullptr, 0);
    ULOG(L_INFO, APP, "BkType", "mode(%s) addr(%s) port(%d)", mode, s_addrStrBuf, mGetPort());
  } else {
    ULOG(L_INFO, APP, "BkType", "unknown mode(%d)", mFamily);
  }
}
