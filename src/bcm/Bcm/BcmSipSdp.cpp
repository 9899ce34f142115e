// Session-description bodies: set, change, read, recognise and classify.
#include "BcmSipSdp.h"

#include <cstdio>
#include <cstring>

#include "BcmLog.h"
#include "BcmText.h"
#include "SipMsgApi.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "BcmSipSdp";
const char* const kContType = "Content-Type";
const char* const kContLen = "Content-Length";
const char kAppSdp[] = "application/sdp";

// Widens the id to unsigned long for the %lx format of the log lines.
inline unsigned long sUl(SipMsgId id) { return static_cast<unsigned long>(id); }

// The content types that are told apart; kBodyOther stands for every type not recognised.
enum BodyKind { kBodyOther, kBodySdp, kBodyMcptt, kBodyMultipart };

// Exact, case-sensitive comparison of type and subtype; for example, "Application/SDP" gives
// kBodyOther.
BodyKind sKind(const SipContTypeValue& ct) {
  if (strcmp(ct.mType, "application") == 0) {
    if (strcmp(ct.mSubType, "sdp") == 0) return kBodySdp;
    if (strcmp(ct.mSubType, "vnd.3gpp.mcptt-info+xml") == 0) return kBodyMcptt;
  }
  if (strcmp(ct.mType, "multipart") == 0 && strcmp(ct.mSubType, "mixed") == 0) {
    return kBodyMultipart;
  }
  return kBodyOther;
}

// The boundary parameter of the Content-Type without surrounding double
// quotes; uFalse with the failure line when there is none.
Boolean sBoundary(const char* fn, SipMsgId msgId, const char** b, xui32* bLen) {
  const char* v = nullptr;
  xui32 len = 0;
  SipRtn rtn = sipMsgGetExtParm(msgId, sipMsgPDU_ContType, "boundary", &v, &len, 0);
  if (rtn == sipRtn_OK && v == nullptr) rtn = sipRtn_NotExist;
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Get %s parameter fail. err(%u:%s)", fn, "boundary",
            static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  BCM_LOG(L_DEB3, kSrc, "<%s> : Get %s parameter.. %.*s", fn, "boundary", static_cast<int>(len), v);
  if (len >= 2 && v[0] == '"' && v[len - 1] == '"') {
    ++v;
    len -= 2;
  }
  *b = v;
  *bLen = len;
  return uTrue;
}

// The body into pBuff when it is shorter than maxBuffLen.
Boolean sCopyBody(const SipMsgBody& body, char* pBuff, xui32 maxBuffLen, xui32* pRealSize) {
  if (body.mLength >= maxBuffLen) {
    BCM_LOG(L_MIN, kSrc, "pBuff size is TOO SMALL.(%d) sdpBody Len.(%d)",
            static_cast<int>(maxBuffLen), static_cast<int>(body.mLength));
    return uFalse;
  }
  bcmCopyText(pBuff, maxBuffLen, body.mValue, body.mLength);
  if (pRealSize != nullptr) *pRealSize = body.mLength;
  return uTrue;
}

// Both getters; pBound is given (and needed) only by the variant.
Boolean sGetBody(const char* fn, bool isVariant, SipMsgId msgId, char* pBuff, xui32 maxBuffLen,
                 char* pBound, xui32* pRealSize) {
  BCM_BEGIN(kSrc, fn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, pBuff, "pBuff") != uTrue) {
    BCM_END(kSrc, fn);
    return uFalse;
  }
  if (maxBuffLen == 0) {
    BCM_LOG(L_DEB2, kSrc, "%s is zero", "maxBuffLen");
    BCM_END(kSrc, fn);
    return uFalse;
  }
  BCM_LOG(L_MIN, kSrc, "%s Dorsk", fn);
  SipContTypeValue ct;
  if (sipMsgGetValue(msgId, sipMsgPDU_ContType, &ct, sizeof(ct), 0) != sipRtn_OK) {
    if (isVariant) {
      BCM_LOG(L_MIN, kSrc, "%s sipMsgGetValue fail msg(%lx)", fn, sUl(msgId));
    } else {
      BCM_LOG(L_MIN, kSrc, "%s sipMsgGetValue fail", fn);
    }
    return uFalse;
  }
  BodyKind kind = sKind(ct);
  if (kind == kBodyOther) {
    BCM_LOG(L_DEB3, kSrc, "SIP body is not SDP type(%s/%s)", ct.mType, ct.mSubType);
    return uFalse;
  }
  if (kind == kBodyMcptt) BCM_LOG(L_MIN, kSrc, "Dorsk Orvex Part");
  if (kind == kBodyMultipart) {
    const char* b = nullptr;
    xui32 bLen = 0;
    if (sBoundary(fn, msgId, &b, &bLen) != uTrue) return uFalse;
    if (isVariant) {
      if (bcmChkNull(kSrc, pBound, "pBound") != uTrue) return uFalse;
      // RFC 2046 allows 70 characters; a longer one is not a boundary.
      if (bLen >= BCM_SDP_BOUNDARY_LEN) {
        BCM_LOG(L_MIN, kSrc, "<%s> : boundary of %u characters is longer than %u", fn, bLen,
                BCM_SDP_BOUNDARY_LEN - 1);
        return uFalse;
      }
      // pBound is already filled and terminated at this point even if the body read or copy below
      // fails.
      bcmCopyText(pBound, BCM_SDP_BOUNDARY_LEN, b, bLen);
      BCM_LOG(L_DEB3, kSrc, " Dorsk Bound %s", pBound);
    }
  }
  SipMsgBody body = {nullptr, 0};
  if (sipMsgGetBody(msgId, &body) != sipRtn_OK) {
    BCM_END(kSrc, fn);
    return uFalse;
  }
  if (kind == kBodyMultipart) {
    BCM_LOG(L_DEB1, kSrc, "bcmSipMsgGetSdpBody] msgBody.mValue[%d][%.*s]",
            static_cast<int>(body.mLength), static_cast<int>(body.mLength),
            body.mValue != nullptr ? body.mValue : "");
  }
  if (sCopyBody(body, pBuff, maxBuffLen, pRealSize) != uTrue) return uFalse;
  BCM_END(kSrc, fn);
  return uTrue;
}

// Content-Type, body and Content-Length, added (isChg uFalse) or replacing
// value 0.
Boolean sPutBody(const char* fn, bool isChg, SipMsgId msgId, const char* pSDP) {
  BCM_BEGIN(kSrc, fn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue || bcmChkNull(kSrc, pSDP, "pSDP") != uTrue) {
    BCM_END(kSrc, fn);
    return uFalse;
  }
  // isChg selects replacing value 0 or adding with uFalse, and a refusal is logged with the header
  // text as given.
  auto put = [&](const char* header, char* text, xui32 len) -> Boolean {
    SipMsgHdrValue v = {text, len};
    SipRtn rtn = isChg ? sipMsgChgHdrValue(msgId, header, v, 0)
                       : sipMsgAddHdrValue(msgId, header, v, uFalse);
    if (rtn == sipRtn_OK) return uTrue;
    BCM_LOG(L_MIN, kSrc,
            isChg ? "<%s> : sipMsgChgHdrValue(%lx,%s,%.*s) fail. err(%u:%s)"
                  : "<%s> : sipMsgAddHdrValue(%lx,%s,%.*s) fail. err(%u:%s)",
            fn, sUl(msgId), header, static_cast<int>(len), text, static_cast<xui32>(rtn),
            STR_SipRtn(rtn));
    return uFalse;
  };
  // A writable copy because SipMsgHdrValue holds a char pointer; the length, 15, comes from
  // kAppSdp without its NUL.
  char ct[] = "application/sdp";
  if (put(kContType, ct, sizeof(kAppSdp) - 1) != uTrue) return uFalse;
  xui32 len = static_cast<xui32>(strlen(pSDP));
  SipMsgBody body = {const_cast<char*>(pSDP), len};
  SipRtn rtn = sipMsgSetBody(msgId, body);
  if (rtn != sipRtn_OK) {
    BCM_LOG(L_MIN, kSrc, "<%s> : sipMsgSetBody(%lx,%u) fail. err(%u:%s)", fn, sUl(msgId), len,
            static_cast<xui32>(rtn), STR_SipRtn(rtn));
    return uFalse;
  }
  // 16 bytes hold any 32-bit unsigned number in decimal (at most 10 digits) plus the NUL.
  char cl[16];
  int n = snprintf(cl, sizeof(cl), "%u", len);
  if (put(kContLen, cl, static_cast<xui32>(n)) != uTrue) return uFalse;
  BCM_LOG(L_DEB0, kSrc, "<%s> : msgId(%lx) OK", fn, sUl(msgId));
  BCM_END(kSrc, fn);
  return uTrue;
}

// Work values of the classifier for one medium.
struct Media {
  bool mPresent = false;
  bool mDetermined = false;
  int mPort = 0;
  int mPt = 0;
};

// The name is taken by the enum's value, so kNames must stay in B_MediaType's order: NONE, Audio,
// Video, AudioVideoMix, Image.
B_MediaType sResult(const char* fn, B_MediaType t) {
  static const char* const kNames[] = {"MediaType_NONE", "MediaType_Audio", "MediaType_Video",
                                       "MediaType_AudioVideoMix", "MediaType_Image"};
  BCM_LOG(L_DEB0, kSrc, "<%s> : %s", fn, kNames[t]);
  return t;
}

// Both ports non-zero gives Video, anything else gives Audio; for example, "m=audio 4000" with
// "m=video 0" gives Audio plus a debug line for the disabled video.
B_MediaType sDecide(const char* fn, const Media& audio, const Media& video) {
  if (audio.mPort != 0 && video.mPort != 0) return sResult(fn, MediaType_Video);
  if (video.mPort == 0) {
    BCM_LOG(L_DEB1, kSrc, "<%s> : videoRtpPort(%u) Disabled. [m=video %d RTP/AVP %d]", fn, 0u, 0,
            video.mPt);
  }
  return sResult(fn, MediaType_Audio);
}

}  // namespace

Boolean bcmSipMsgSetSdpBody(SipMsgId msgId, const char* pSDP) {
  return sPutBody("bcmSipMsgSetSdpBody", false, msgId, pSDP);
}

Boolean bcmSipMsgChgSdpBody(SipMsgId msgId, const char* pSDP) {
  return sPutBody("bcmSipMsgChgSdpBody", true, msgId, pSDP);
}

Boolean bcmSipMsgGetSdpBody(SipMsgId msgId, char* pBuff, xui32 maxBuffLen, xui32* pRealSize) {
  return sGetBody("bcmSipMsgGetSdpBody", false, msgId, pBuff, maxBuffLen, nullptr, pRealSize);
}

Boolean bcmSipMsgGetSdpBody_ORVEX(SipMsgId msgId, char* pBuff, xui32 maxBuffLen, char* pBound,
                                  xui32* pRealSize) {
  return sGetBody("bcmSipMsgGetSdpBody_ORVEX", true, msgId, pBuff, maxBuffLen, pBound, pRealSize);
}

// Unlike the getters, an mcptt-info body is not accepted here. A multipart body still needs a
// boundary, and the body only has to be readable.
Boolean bcmSipMsgIsSdpBody(SipMsgId msgId) {
  static const char* const kFn = "bcmSipMsgIsSdpBody";
  BCM_BEGIN(kSrc, kFn);
  if (bcmChkMsgId(kSrc, msgId) != uTrue) {
    BCM_END(kSrc, kFn);
    return uFalse;
  }
  SipContTypeValue ct;
  if (sipMsgGetValue(msgId, sipMsgPDU_ContType, &ct, sizeof(ct), 0) != sipRtn_OK) return uFalse;
  BodyKind kind = sKind(ct);
  if (kind != kBodySdp && kind != kBodyMultipart) {
    BCM_LOG(L_DEB3, kSrc, "SIP body is not SDP type(%s/%s)", ct.mType, ct.mSubType);
    return uFalse;
  }
  if (kind == kBodyMultipart) {
    const char* b = nullptr;
    xui32 bLen = 0;
    if (sBoundary(kFn, msgId, &b, &bLen) != uTrue) return uFalse;
  }
  SipMsgBody body = {nullptr, 0};
  if (sipMsgGetBody(msgId, &body) != sipRtn_OK) return uFalse;
  BCM_END(kSrc, kFn);
  return uTrue;
}

// From the start of "a\nb" this gives the position of 'b'; on the last line it gives the NUL,
// which ends the caller's loop. A carriage return stays with its line.
const char* fn_getNextLine(const char* ptr) {
  if (ptr == nullptr) return nullptr;
  const char* lf = strchr(ptr, '\n');
  return lf != nullptr ? lf + 1 : ptr + strlen(ptr);
}

B_MediaType bcmSipMsgGetMediaType(const char* sdp, xui32 sdpLen) {
  static const char* const kFn = "bcmSipMsgGetMediaType";
  if (sdp == nullptr) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Media Desc NOT Present or something wrong..\n%s", kFn, "");
    return MediaType_NONE;
  }
  // current is the medium of the last media line taken. It is cleared at every media line, so
  // attribute lines after an ignored media line are skipped.
  Media audio, video;
  Media* current = nullptr;
  bool mediaSeen = false;
  // Every scan writes these; a field a line lacks keeps what was read last.
  int port = 0;
  int pt = -1;
  // Scan fields; the widths keep any token inside them.
  char media[256];
  char proto[256];
  char enc[256];
  for (const char* line = sdp; *line != '\0'; line = fn_getNextLine(line)) {
    if (line[0] == 'm') {
      mediaSeen = true;
      current = nullptr;
      // An image line decides at once, even when audio was already determined.
      if (strncmp(line, "m=image", 7) == 0) return sResult(kFn, MediaType_Image);
      if (strncmp(line, "m=audio", 7) == 0 && !audio.mPresent) {
        current = &audio;
      } else if (strncmp(line, "m=video", 7) == 0 && !video.mPresent) {
        current = &video;
      }
      if (current == nullptr) continue;
      current->mPresent = true;
      media[0] = proto[0] = '\0';
      // For example, "m=audio 49170 RTP/AVP 0 8" gives port 49170 and pt 0; only the first payload
      // type is read.
      sscanf(line, "m=%255s %d %255s %d", media, &port, proto, &pt);
      BCM_LOG(L_DEB3, kSrc, "<%s> : m=%s %d %s %d", kFn, media, port, proto, pt);
      current->mPort = port;
      current->mPt = pt;
      // The unsigned cast sends pt -1 (never read) above 95, so only 0..95 determines a medium
      // here.
      if (static_cast<unsigned>(pt) <= 95) current->mDetermined = true;
    } else if (line[0] == 'a' && mediaSeen && current != nullptr && !current->mDetermined &&
               strncmp(line, "a=rtpmap", 8) == 0) {
      // The rtpmap number lands in the shared pt. For example, after "m=video 5000 RTP/AVP 99",
      // the line "a=rtpmap:99 H264/90000" determines video.
      sscanf(line, "a=rtpmap:%d %255s", &pt, enc);
      if (pt >= 96 && pt <= 127 && pt == current->mPt) current->mDetermined = true;
    } else {
      continue;
    }
    // The decision is made as soon as both media are determined; later lines, even "m=image", are
    // not read.
    if (audio.mDetermined && video.mDetermined) return sDecide(kFn, audio, video);
  }
  // When the text ends with nothing determined, NONE is returned and the text is logged up to
  // sdpLen bytes.
  if (!mediaSeen || (!audio.mDetermined && !video.mDetermined)) {
    BCM_LOG(L_MIN, kSrc, "<%s> : Media Desc NOT Present or something wrong..\n%.*s", kFn,
            static_cast<int>(sdpLen), sdp);
    return MediaType_NONE;
  }
  if (audio.mDetermined && video.mDetermined) return sDecide(kFn, audio, video);
  // Exactly one medium determined gives Audio, even when that one is video.
  return sResult(kFn, MediaType_Audio);
}
