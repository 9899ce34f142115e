// The top Via of a client request and its branch: "z9hG4bK", in relay mode
// the cluster-and-instance tag "v%02xi%02x", then a 22-character id made of
// the clock, a clock sequence, a counter and the process id, written in the
// URL-safe Base64 alphabet. A CANCEL and the ACK of a failure reuse the Via
// their INVITE went out with.
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstring>

#include "SipMsgApi.h"
#include "SipStkLog.h"
#include "SipTrsEntity.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipTrs";

const char kMagicCookie[] = "z9hG4bK";
constexpr xui32 SIP_TRS_MAGIC_COOKIE_LEN = 7;
constexpr xui32 SIP_MSG_BRANCH_LEN = 128;
constexpr xui32 SIP_LID_HEX_LEN = 10;
// Bytes of method word in front of the branch in the assembly area.
constexpr xui32 SIP_TRS_BRANCH_HEAD = 4;
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Counter of every generated id in the process.
xui32 g_tmpValue = 0;

// The process id, read once: getpid is a system call, and every client
// transaction's id carries it. A child made by fork forgets it and reads its
// own on its first id (0 is never a process id).
std::atomic<pid_t> g_myPid{0};

void sForgetPid() { g_myPid.store(0, std::memory_order_relaxed); }

pid_t sMyPid() {
  pid_t pid = g_myPid.load(std::memory_order_relaxed);
  if (pid == 0) {
    static const int sAtFork = pthread_atfork(nullptr, nullptr, sForgetPid);
    (void)sAtFork;
    pid = getpid();
    g_myPid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

void sPut16(uint8_t* p, xui32 v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

void sPut32(uint8_t* p, xui32 v) {
  sPut16(p, v & 0xFFFF);
  sPut16(p + 2, v >> 16);
}

}  // namespace

Boolean sipTrsUtilIsExistMC(const char* pRecvBranch, xui32 branchLen) {
  if (pRecvBranch == nullptr || branchLen < SIP_TRS_MAGIC_COOKIE_LEN) return uFalse;
  return memcmp(pRecvBranch, kMagicCookie, SIP_TRS_MAGIC_COOKIE_LEN) == 0 ? uTrue : uFalse;
}

Boolean sipTrsUtilBase64Encode(const uint8_t* src, xui32 srcLen, uint8_t* dst, xui32 dstLen) {
  if (src == nullptr || dst == nullptr) {
    SIP_STK_MIN(kSrc, "Invalid NULL(%x/%x) for sipUtilBase64Encode()", src == nullptr ? 0u : 1u,
                dst == nullptr ? 0u : 1u);
    return uFalse;
  }
  xui32 minLen = 4 * (srcLen / 3) + 4;
  if (dstLen < minLen) {
    SIP_STK_MIN(kSrc, "Invalid dstLen(%d), minLen(%d)", dstLen, minLen);
    return uFalse;
  }
  xui32 o = 0, i = 0;
  for (; i + 3 <= srcLen; i += 3) {
    xui32 v = (static_cast<xui32>(src[i]) << 16) | (static_cast<xui32>(src[i + 1]) << 8) | src[i + 2];
    dst[o++] = kB64[(v >> 18) & 0x3F];
    dst[o++] = kB64[(v >> 12) & 0x3F];
    dst[o++] = kB64[(v >> 6) & 0x3F];
    dst[o++] = kB64[v & 0x3F];
  }
  xui32 rest = srcLen - i;
  if (rest == 1) {
    xui32 v = static_cast<xui32>(src[i]) << 16;
    dst[o++] = kB64[(v >> 18) & 0x3F];
    dst[o++] = kB64[(v >> 12) & 0x3F];
    dst[o++] = 'x';
    dst[o++] = 'x';
  } else if (rest == 2) {
    xui32 v = (static_cast<xui32>(src[i]) << 16) | (static_cast<xui32>(src[i + 1]) << 8);
    dst[o++] = kB64[(v >> 18) & 0x3F];
    dst[o++] = kB64[(v >> 12) & 0x3F];
    dst[o++] = kB64[(v >> 6) & 0x3F];
    dst[o++] = 'x';
  }
  return uTrue;
}

SipRtn sipTrsUtilGenerateGID(xui16* pClockSeq, timeval* pSavedUTCTime, char* pBuff, xui32 buffLen, xui32* pUsedLen) {
  if (pBuff == nullptr || buffLen < SIP_LID_HEX_LEN || pClockSeq == nullptr || pSavedUTCTime == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsUtilGenerateGID] invalid parampBuff=%p, bufflen(%d) < SIP_LID_HEX_LEN(%d)",
                static_cast<void*>(pBuff), buffLen, SIP_LID_HEX_LEN);
    return sipRtn_BadArg;
  }
  timeval now;
  gettimeofday(&now, nullptr);
  xui32 seq = *pClockSeq + 1u;
  if (seq > 8192) seq = 0;
  *pClockSeq = static_cast<xui16>(seq);
  *pSavedUTCTime = now;
  xui32 sec = static_cast<xui32>(now.tv_sec);
  uint8_t gid[16];
  sPut32(gid, static_cast<xui32>(now.tv_usec));
  sPut16(gid + 4, sec >> 16);
  sPut16(gid + 6, (sec & 0xFFF) << 4);        // version 0 in bits 0-3
  sPut16(gid + 8, (seq & 0x1FFF) << 3);       // variant and reserved bits 0
  sPut32(gid + 10, g_tmpValue++);
  sPut16(gid + 14, static_cast<xui32>(sMyPid()) & 0xFFFF);  // ids of two processes differ
  uint8_t out[24];
  if (buffLen < sizeof(out) || sipTrsUtilBase64Encode(gid, sizeof(gid), out, sizeof(out)) != uTrue) {
    SIP_STK_MIN(kSrc, "Invalid dstLen(%d), minLen(%d)", buffLen, static_cast<int>(sizeof(out)));
    SIP_STK_MIN(kSrc, "sipUtilBase64Encode(%d,%d) Fail", static_cast<int>(sizeof(gid)), buffLen);
    return sipRtn_InternalErr;
  }
  memcpy(pBuff, out, sizeof(out));
  if (pUsedLen != nullptr) {
    *pUsedLen = 22;
    pBuff[22] = '\0';
  }
  return sipRtn_OK;
}

namespace {

// RFC 3261 token characters.
bool sIsToken(const char* p, xui32 n) {
  if (n == 0) return false;
  for (xui32 i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (isalnum(c) == 0 && strchr("-.!%*_+`'~", c) == nullptr) return false;
  }
  return true;
}

}  // namespace

SipRtn SipTrs::mSetTopVia(SipMsgId msgId, char* pBranch, char* pGenPrmName, char* pGenPrmValue, Boolean quoted) {
  if (msgId == 0) {
    SIP_STK_MIN(kSrc, "SipTrs::mSetTopVia] msgId is NULL");
    return sipRtn_BadArg;
  }
  SipMethod method = sipMethod_EXTENSION;
  xui16 code = 0;
  SipRtn rtn = sipMsgGetType(msgId, &method, nullptr, &code);
  if (rtn != sipRtn_OK) return rtn;
  if (code != 0) {
    SIP_STK_MIN(kSrc, "SipTrs::mSetTopVia] This Msg is Reponse");
    return sipRtn_InvalidMsg;
  }
  // The Via of the request the message belongs to, copied as it went out.
  auto copyVia = [&](const SipTrs* from) {
    if (from->mMsgInfo.mViaCnt == 0) {
      SIP_STK_MIN(kSrc, "SipTrs::mSetTopVia] no saved Via");
      return sipRtn_InternalErr;
    }
    const char* v = from->mMsgInfo.mViaList[0];
    SipMsgHdrValue hv{const_cast<char*>(v), static_cast<xui32>(strnlen(v, sizeof(from->mMsgInfo.mViaList[0])))};
    return sipMsgAddHdrValue(msgId, "Via", hv, uTrue);
  };
  if (method == sipMethod_CANCEL) {
    SipTrs* inv = mOrigReq != 0 ? mTrsEntity->mFindTrs(mOrigReq) : nullptr;
    if (inv == nullptr) {
      SIP_STK_MIN(kSrc, "SipTrs::mSetTopVia] INVITE transaction(%lu) of the CANCEL is gone", mOrigReq);
      return sipRtn_InternalErr;
    }
    return copyVia(inv);
  }
  if (method == sipMethod_ACK && mTrsState == sipTrsStateCompleted) return copyVia(this);

  char area[SIP_TRS_MAX_KEY_LEN];  // method word, then the branch, then its NUL
  char* branch = area + SIP_TRS_BRANCH_HEAD;
  if (pBranch != nullptr) {
    size_t n = strlen(pBranch);
    if (SIP_TRS_BRANCH_HEAD + n >= SIP_TRS_MAX_KEY_LEN || n >= SIP_MSG_BRANCH_LEN) {
      SIP_STK_MIN(kSrc, "SipTrs::mSetTopVia] Branch Size(%d) > SIP_MSG_BRANCH_LEN(%d)", static_cast<int>(n),
                  SIP_MSG_BRANCH_LEN);
      return sipRtn_ResourceLimit;
    }
    memcpy(branch, pBranch, n + 1);
  } else {
    size_t used = SIP_TRS_BRANCH_HEAD;
    memcpy(branch, kMagicCookie, SIP_TRS_MAGIC_COOKIE_LEN);
    used += SIP_TRS_MAGIC_COOKIE_LEN;
    if (pGenPrmName != nullptr && pGenPrmValue != nullptr) {
      size_t n = strlen(pGenPrmValue);
      if (used + n >= SIP_TRS_MAX_KEY_LEN) {
        SIP_STK_MIN(kSrc, "SipTrs::mSetTopVia] GenParam len(%d) too long", static_cast<int>(n));
        return sipRtn_ResourceLimit;
      }
      memcpy(area + used, pGenPrmValue, n);
      used += n;
    }
    xui32 gidLen = 0;
    rtn = sipTrsUtilGenerateGID(&mTrsEntity->mClockSeq, &mTrsEntity->mSavedUTCTime, area + used,
                                static_cast<xui32>(SIP_TRS_MAX_KEY_LEN - 1 - used), &gidLen);
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "SipTrs::mSetTopVia] sipTrsGenerateGID fail");
      return rtn;
    }
    used += gidLen;
    area[used] = '\0';
    size_t n = used - SIP_TRS_BRANCH_HEAD;
    if (n >= SIP_MSG_BRANCH_LEN) {
      SIP_STK_MIN(kSrc, "SipTrs::mSetTopVia] Branch Size(%d) > SIP_MSG_BRANCH_LEN(%d)", static_cast<int>(n),
                  SIP_MSG_BRANCH_LEN);
      return sipRtn_ResourceLimit;
    }
  }
  if (mIsClientTrs != uTrue) {
    SIP_STK_MIN(kSrc, "SipTrs::mSetTopVia] Server Transaction");
    return sipRtn_BadState;
  }
  SipViaValue via;
  memset(&via, 0, sizeof(via));
  via.mSentProtocol = mTpInfo.mProtocol;
  via.mSentBy = mTpInfo.mLocalAddr;
  via.bit_mask = SipViaValue_branch_present;
  strcpy(via.mBranch, branch);
  rtn = sipMsgAddValue(msgId, sipMsgPDU_Via, &via, sizeof(via), uFalse);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrs::mSetTopVia] sipMsgAddValue(Via) Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  SipTrsEntity* te = mTrsEntity;
  if (te->mIsSetUUID == uTrue && mTpInfo.mIsSigComp == uTrue) {
    rtn = sipMsgSetExtParm(msgId, sipMsgPDU_Via, "comp", "sigcomp", 7, 0, uFalse);
    // Mend: an unquoted "urn:uuid:..." is no token, so the Via would not
    // decode and the send failed in relay mode; a value that is no token is
    // quoted (RFC 5049 writes sigcomp-id as a quoted string).
    xui32 uuidLen = static_cast<xui32>(strnlen(te->mUUID, sizeof(te->mUUID)));
    if (quoted != uTrue && !sIsToken(te->mUUID, uuidLen)) quoted = uTrue;
    if (rtn == sipRtn_OK)
      rtn = sipMsgSetExtParm(msgId, sipMsgPDU_Via, "sigcomp-id", te->mUUID, uuidLen, 0, quoted);
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "SipTrs::mSetTopVia] sipMsgSetExtParm() Fail(%s)", STR_SipRtn(rtn));
      return rtn;
    }
  }
  mIsSetVia = uTrue;
  return sipRtn_OK;
}
