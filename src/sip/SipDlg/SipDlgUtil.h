// Helpers shared by the dialog layer's sources: the log forms, bounded text
// copies and a bounded text builder for the record dumps.
//
// Texts that come from messages, callers or shared memory are copied as
// data (never used as formats) and cut at the width of their field; a field
// read from shared memory is never trusted to be terminated.
#ifndef SIPDLGUTIL_H
#define SIPDLGUTIL_H

#include <cstdarg>
#include <cstring>

#include "SipText.h"
#include "UType.h"

// Error and notice levels go under the SIP library bit, traces under the
// stack's trace bit.
constexpr xui32 SIP_DLG_ERR_MASK = LIBPS;
constexpr xui32 SIP_DLG_TRC_MASK = LIBPSM;

#define SIP_DLG_INFO(src, ...) ULOG(L_INFO, SIP_DLG_ERR_MASK, src, __VA_ARGS__)
#define SIP_DLG_MIN(src, ...) ULOG(L_MIN, SIP_DLG_ERR_MASK, src, __VA_ARGS__)
#define SIP_DLG_MAJ(src, ...) ULOG(L_MAJ, SIP_DLG_ERR_MASK, src, __VA_ARGS__)
#define SIP_DLG_CRIT(src, ...) ULOG(L_CRIT, SIP_DLG_ERR_MASK, src, __VA_ARGS__)
#define SIP_DLG_DEB0(src, ...) ULOG(L_DEB0, SIP_DLG_TRC_MASK, src, __VA_ARGS__)
#define SIP_DLG_DEB1(src, ...) ULOG(L_DEB1, SIP_DLG_TRC_MASK, src, __VA_ARGS__)
#define SIP_DLG_DEB2(src, ...) ULOG(L_DEB2, SIP_DLG_TRC_MASK, src, __VA_ARGS__)
#define SIP_DLG_DEB3(src, ...) ULOG(L_DEB3, SIP_DLG_TRC_MASK, src, __VA_ARGS__)
// The level tests without the call, for dumps that cost more than the line.
#define SIP_DLG_ON(lev, mask) ((g_logLev & (lev)) && (g_procMask & (mask)))

// Builds one text in a caller's buffer; every append is cut at the end of
// the buffer, which stays terminated.
class SipDlgTextBuf {
 public:
  SipDlgTextBuf(char* buff, xui32 len) : mBuff(buff), mLen(len), mUsed(0) {
    if (mBuff != nullptr && mLen > 0) mBuff[0] = '\0';
  }
  void mAdd(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (mBuff == nullptr || mUsed + 1 >= mLen) return;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(mBuff + mUsed, mLen - mUsed, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    mUsed += static_cast<xui32>(n) < mLen - mUsed ? static_cast<xui32>(n) : mLen - mUsed - 1;
  }
  // uTrue once nothing more fits.
  Boolean mFull() const { return mBuff == nullptr || mUsed + 1 >= mLen ? uTrue : uFalse; }
  char* mText() const { return mBuff; }

 private:
  char* mBuff;
  xui32 mLen;
  xui32 mUsed;
};

// The buffer a record printer writes into: the caller's, or its own static
// one when the caller gives none.
inline char* sipDlgPrintBuf(char* buff, xui32* buffLen, char* own, xui32 ownLen) {
  if (buff == nullptr || *buffLen == 0) {
    *buffLen = ownLen;
    return own;
  }
  return buff;
}

#endif  // SIPDLGUTIL_H
