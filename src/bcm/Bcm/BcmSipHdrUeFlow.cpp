// P-UE-Flow-Info: the audio and video addresses of the UE's flows, and the
// split of an address text into IP and port.
#include <cstdio>
#include <cstring>

#include "BcmLog.h"
#include "BcmSipHdr.h"
#include "BcmSipHdrCom.h"

namespace {

const char* const kSrc = "BcmSipHdrUeFlow";
const char* const kHdr = "P-UE-Flow-Info";

// The work text of one address: at most 255 characters of it.
constexpr size_t kWorkLen = 256;
// Every output of the split is a CscfURI.
constexpr size_t kOutLen = sizeof(CscfURI);

// Copies n characters and ends them with a NUL, first cutting n to kOutLen - 1; out must hold
// kOutLen bytes. With a 128-byte CscfURI, n = 200 copies 127 characters and puts the NUL at
// out[127].
void sOut(char* out, const char* from, size_t n) {
  if (n >= kOutLen) n = kOutLen - 1;
  memcpy(out, from, n);
  out[n] = '\0';
}

}  // namespace

Boolean getAddrIP_PORT(const char* addr, char* mIP, char* mPort) {
  static const char* const kFn = "getAddrIP_PORT";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkNull(kSrc, addr, "addr") != uTrue || bcmChkNull(kSrc, mIP, "mIP") != uTrue ||
      bcmChkNull(kSrc, mPort, "mPort") != uTrue) {
    return uFalse;
  }
  char work[kWorkLen] = {};
  // At most 255 characters are copied, so work stays NUL-terminated.
  size_t len = strnlen(addr, kWorkLen - 1);
  memcpy(work, addr, len);
  if (work[0] == '[') {
    const char* close = static_cast<const char*>(memchr(work, ']', len));
    if (close == nullptr) {
      BCM_LOG(L_MIN, kSrc, "<%s> : Parsing Fail(%s)", kFn, work);
      return uFalse;
    }
    // The one character after "]" (normally ":") is skipped whatever it is.
    const char* port = close[1] == '\0' ? close + 1 : close + 2;
    // For "[::1]" the port points at the terminating NUL and mPort becomes empty.
    sOut(mPort, port, strlen(port));
    sOut(mIP, work + 1, static_cast<size_t>(close - work - 1));
    BCM_LOG(L_DEB0, kSrc, "<%s> : Dorsk mIP %s mPort = %s", kFn, mIP, mPort);
  } else {
    // Fields between runs of colons; colons at either end separate nothing.
    const char* p = work;
    const char* end = work + len;
    for (int field = 0; field < 2; ++field) {
      while (p < end && *p == ':') ++p;
      if (p >= end) break;
      const char* f = p;
      while (p < end && *p != ':') ++p;
      sOut(field == 0 ? mIP : mPort, f, static_cast<size_t>(p - f));
    }
  }
  BCM_END(kSrc, kFn);
  return uTrue;
}

// Decodes the first P-UE-Flow-Info value into a list of flows, keeps the msrc addresses of the
// audio and video flows, then splits each into IP and port. uTrue even when neither was found; the
// outputs then keep what they held.
Boolean bcmSipMsgGetLOUEIP(SipMsgId msgId, char* mAIP, char* mVIP, char* mSIP, CscfURI* mAPort,
                           CscfURI* mVPort, CscfURI* mSPort, xui32 PrmFlag) {
  static const char* const kFn = "bcmSipMsgGetLOUEIP";
  // The third pair is not filled from any flow; the flag does not change
  // the reading.
  (void)mSIP;
  (void)mSPort;
  (void)PrmFlag;
  BCM_BEGIN(kSrc, kFn);
  char audio[kWorkLen] = {};
  char video[kWorkLen] = {};
  if (bcmChkNull(kSrc, mAIP, "mAIP") != uTrue || bcmChkNull(kSrc, mVIP, "mVIP") != uTrue ||
      bcmChkNull(kSrc, mAPort, "mAPort") != uTrue || bcmChkNull(kSrc, mVPort, "mVPort") != uTrue) {
    return uFalse;
  }
  SipMsgHdrValue hdr;
  if (bcmSipHdrGet(msgId, kHdr, &hdr) != sipRtn_OK) {
    BCM_LOG(L_DEB0, kSrc, "<%s> : LO UE Flow Header no Found", kFn);
    return uFalse;
  }
  void* decoded = nullptr;
  if (bcmSipHdrDecode(kFn, kHdr, BCM_PUEFlowInfoValue_PDU, hdr, &decoded) != uTrue) return uFalse;
  const BCM_PUEFlowInfoValue_* first = *static_cast<BCM_PUEFlowInfoValue_**>(decoded);
  if (first == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : pUserPtr is NULL", kFn);
    return uFalse;
  }
  // sig, application and unknown types leave target null, so their values are walked but not kept.
  for (const BCM_PUEFlowInfoValue_* n = first; n != nullptr; n = n->next) {
    char* target = nullptr;
    switch (n->value.mUEValTypePrm) {
      case BCM_msig: BCM_LOG(L_MIN, kSrc, "sig ==="); break;
      case BCM_maudio:
        BCM_LOG(L_MIN, kSrc, "audio ===");
        target = audio;
        break;
      case BCM_mvideo:
        BCM_LOG(L_MIN, kSrc, "video ===");
        target = video;
        break;
      case BCM_mapplication: BCM_LOG(L_MIN, kSrc, "application ==="); break;
      default:
        BCM_LOG(L_DEB0, kSrc, "<%s> : Type unknown choice(%u)", kFn,
                static_cast<xui32>(n->value.mUEValTypePrm));
        break;
    }
    for (const BCM_UEValList_* p = n->value.mUEValList; p != nullptr; p = p->next) {
      switch (p->value.choice) {
        case BCM_UEValVecPrm_msrc_chosen:
          // An address text holds at most 127 characters.
          if (target != nullptr) makeStr(&p->value.u.msrc, target, sizeof(CscfURI));
          break;
        case BCM_UEValVecPrm_mmsrc_chosen:
        case BCM_UEValVecPrm_mdst_chosen: break;
        default:
          BCM_LOG(L_DEB0, kSrc, "<%s> : unknown choice(%u)", kFn,
                  static_cast<xui32>(p->value.choice));
          break;
      }
    }
  }
  // Split only when an audio msrc was kept; the split's result is not checked, so a "[" without
  // "]" leaves mAIP and mAPort unchanged while uTrue is still returned.
  if (audio[0] != '\0') {
    BCM_LOG(L_DEB0, kSrc, "<%s> : mAudio Buf(%s)", kFn, audio);
    getAddrIP_PORT(audio, mAIP, *mAPort);
    BCM_LOG(L_DEB0, kSrc, "<%s> : mAudio Buf(IP : %s) (PORT : %s)", kFn, mAIP, *mAPort);
  }
  if (video[0] != '\0') {
    BCM_LOG(L_DEB0, kSrc, "<%s> : mVideo Buf(%s)", kFn, video);
    getAddrIP_PORT(video, mVIP, *mVPort);
    BCM_LOG(L_DEB0, kSrc, "<%s> : mVideo Buf(IP : %s) (PORT : %s)", kFn, mVIP, *mVPort);
  }
  BCM_END(kSrc, kFn);
  return uTrue;
}
