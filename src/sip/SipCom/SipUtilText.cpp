// Texts of the stack's result codes, enums and records, and the normal form
// of the transport record.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "GenUtil.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipUtil";

#define SIP_UTIL_MIN(...) ULOG(L_MIN, APP, kSrc, __VA_ARGS__)

// STR_SipRtn returns entry rtn, so entry i is the text of the SipRtn whose value is i.
const char* const kRtnText[SIP_RTN_COUNT] = {
    "OK",           "NOT EXIST",        "EXIST",           "ALREADY",
    "UNEXPECTED",   "UNKNOWN TYPE",     "BAD ARGUMENTS",   "INVALID PARAMETER",
    "NOT ALLOCATION", "NOT FREE",       "NOT INITIALIZATION", "GEN SET FAIL",
    "RESOURCE LIMIT", "BAD STATE",      "SYSTEM OPERATION FAIL", "NO APPLICATION",
    "DECODE ERROR", "ENCODE ERROR",     "UNKNOWNN",        "INTERNAL ERROR",
    "BUFFER OVERFLOW", "CALL BACK ERROR", "NOT SUPPORT",   "INVALID MSG SIZE",
    "INVALID MSG",  "UNAUTHORIZED",     "DB ERROR",        "TRANSPORT FAIL",
    "PROTOCOL ERROR", "AUTHENTICATION ERROR",
};

// Text of `value` in a table indexed from `first`, else `fallback`.
template <size_t N>
const char* sPick(const char* const (&table)[N], xui32 value, xui32 first, const char* fallback) {
  // value is checked against first before subtracting, so the unsigned difference cannot wrap.
  // With first 5 and three texts, 7 gives table[2], while 8 and 4 give the fallback.
  if (value < first || value - first >= N) return fallback;
  return table[value - first];
}

// "host:port" of an address; an empty host prints as "-". The host is read
// within its field even when it lacks its NUL.
void sAddrText(const SipAddress& addr, char* out, size_t cap) {
  // The length is bounded by the field, and %.*s prints only those bytes. An IPv6 host is
  // bracketed so its colons stay apart from the port, as in "[::1]:5060"; snprintf cuts the whole
  // text at cap.
  size_t len = strnlen(addr.mHost.mValue, sizeof(addr.mHost.mValue));
  if (len == 0) {
    snprintf(out, cap, "-:%u", addr.mPort);
  } else if (addr.mHost.mType == sipHostType_IPv6) {
    snprintf(out, cap, "[%.*s]:%u", static_cast<int>(len), addr.mHost.mValue, addr.mPort);
  } else {
    snprintf(out, cap, "%.*s:%u", static_cast<int>(len), addr.mHost.mValue, addr.mPort);
  }
}

}  // namespace

const char* STR_SipRtn(SipRtn rtn) {
  // The unsigned cast sends negative values to this branch too.
  if (static_cast<xui32>(rtn) >= SIP_RTN_COUNT) {
    SIP_UTIL_MIN("sipUtilSipRtn] Invalid RtnCode(%d)", static_cast<int>(rtn));
    return "Invalid RtnCode";
  }
  return kRtnText[rtn];
}

SipRtn STR_BkRtn2SipRtn(BkRtn rtn) {
  // BkRtn values without a case map to sipRtn_Unknown below.
  switch (rtn) {
    case bkRtn_SUCCESS: return sipRtn_OK;
    case bkRtn_BADARG: return sipRtn_BadArg;
    case bkRtn_BADVAL: return sipRtn_InvalParam;
    case bkRtn_RLIMIT: return sipRtn_ResourceLimit;
    case bkRtn_BADSTATE: return sipRtn_BadState;
    case bkRtn_ESYSTEM: return sipRtn_SysOperFail;
    case bkRtn_NOAPP: return sipRtn_NoApp;
    case bkRtn_NOTALLOC: return sipRtn_NotAlloc;
  }
  return sipRtn_Unknown;
}

const char* STR_SipTpState(SipTpState state) {
  // Texts follow consecutive SipTpState values starting at sipTpStateInit, since sPick indexes by
  // state minus that constant; each table below keeps the same rule with its own first constant.
  static const char* const kText[] = {"INIT",     "CONNECT",  "LISTEN", "CLOSE",  "ABORT",
                                      "CANCEL",   "OVERFLOW", "FDMAX",  "BADDATA"};
  return sPick(kText, state, sipTpStateInit, "Unkwon State");
}

const char* STR_SipTrsState(SipTrsState state) {
  static const char* const kText[] = {"Idle",      "Trying",    "Calling",   "Proceeding",
                                      "Completed", "Confirmed", "Terminated"};
  return sPick(kText, state, sipTrsStateIdle, "Unknown");
}

const char* STR_SipTrsEvent(SipTrsEvent event) {
  static const char* const kText[] = {"TimeOut", "NoACK", "TransportErr", "ProvRetransTimeOut",
                                      "ServerTimeOut"};
  return sPick(kText, event, sipTrsEventTimeOut, "Unknown");
}

const char* STR_SipTrsTimerType(SipTrsTimerType type) {
  static const char* const kText[] = {
      "TimerT1", "TimerT2", "TimerT4", "TimerA", "TimerB",  "TimerC",      "TimerD",
      "TimerE",  "TimerF",  "TimerG",  "TimerH", "TimerI",  "TimerJ",      "TimerK",
      "HoldMsg", "ProvRetrans", "ServerTimeOut"};
  return sPick(kText, type, sipTrsTimerT1, "Unknown");
}

const char* STR_SipUserType(SipUserType type) {
  static const char* const kText[] = {"None", "App", "RegCore", "Dialog"};
  return sPick(kText, type, sipUserType_None, "Unknown");
}

const char* STR_SipDigestAlg(SipDigestAlg alg) {
  static const char* const kText[] = {"MD5", "MD5_sess", "AKAv1_MD5", "AKAv1_MD5_sess", "MD5_KT"};
  return sPick(kText, alg, sipDigestAlg_MD5, "Unknown");
}

const char* STR_SipDigestQop(SipDigestQop qop) {
  static const char* const kText[] = {"None", "auth", "auth-int"};
  return sPick(kText, qop, sipDigestQop_None, "Unknown");
}

const char* STR_SipHaStatus(SipHaStatus status) {
  static const char* const kText[] = {"sipHaStatus_Init", "sipHaStatus_Active",
                                      "sipHaStatus_Standby"};
  return sPick(kText, status, sipHaStatus_Init, "Not defined");
}

const char* STR_SipTpInfo(const SipTpInfo* pInfo) {
  // The text is formatted into this one static buffer, so each call overwrites the last; two calls
  // in one log statement print the same text twice.
  static char sBuf[512];
  if (pInfo == nullptr) return "null";
  char local[96], remote[96];
  sAddrText(pInfo->mLocalAddr, local, sizeof(local));
  sAddrText(pInfo->mRemoteAddr, remote, sizeof(remote));
  // snprintf cuts the text at 511 characters.
  snprintf(sBuf, sizeof(sBuf), "Protocol[%s] Local Addr[%s] Remote Addr[%s] clustId(%d)IsSigComp(%s)",
           STR_SipProtocol(pInfo->mProtocol), local, remote, pInfo->mClusterId,
           pInfo->mIsSigComp == uTrue ? "YES" : "NO");
  return sBuf;
}

const char* STR_SipServerInfo(const SipServerInfo* pInfo) {
  static char sBuf[512];
  if (pInfo == nullptr) return "null";
  char addr[96];
  sAddrText(pInfo->mAddr, addr, sizeof(addr));
  snprintf(sBuf, sizeof(sBuf), "Protocol[%s] Local Addr[%s] clustId(%d)",
           STR_SipProtocol(pInfo->mProtocol), addr, pInfo->mClusterId);
  return sBuf;
}

namespace {

// Hex text of `len` bytes (clamped to the field), cut to 511 characters.
void sHexField(const char* bytes, xui32 len, xui32 cap, char* out) {
  // The length is clamped to the field so the dump covers no more than the field. out must hold
  // 512 bytes, as every caller's buffer does, and a zero length prints an empty text.
  if (len > cap) len = cap;
  snprintf(out, 512, "%s", len == 0 ? "" : genUtilGetHexDump(bytes, len, uFalse));
}

}  // namespace

// Formats the credentials into buf, or into a 1024-byte static buffer when buf is null or buffLen
// is 0; the algorithm picks which union member is printed. A null pInfo, an unknown algorithm or
// an unknown MD5 choice leaves the text empty.
char* STR_SipAuthInfo(const SipAuthInfo* pInfo, char* buf, xui32 buffLen) {
  static char sBuf[1024];
  if (buf == nullptr || buffLen == 0) {
    buf = sBuf;
    buffLen = sizeof(sBuf);
  }
  // Cleared first, so every path that prints nothing returns an empty text.
  buf[0] = '\0';
  if (pInfo == nullptr) return buf;
  const char* alg = STR_SipDigestAlg(pInfo->mAlg);
  const char* q0 = STR_SipDigestQop(pInfo->mQop[0]);
  const char* q1 = STR_SipDigestQop(pInfo->mQop[1]);
  // The identity and realm lengths are bounded by their fields, so texts without a NUL still print
  // within them.
  int prl = static_cast<int>(strnlen(pInfo->mPrid, sizeof(pInfo->mPrid)));
  int rl = static_cast<int>(strnlen(pInfo->mRealm, sizeof(pInfo->mRealm)));
  switch (pInfo->mAlg) {
    case sipDigestAlg_MD5:
    case sipDigestAlg_MD5_sess: {
      const auto& md5 = pInfo->u.digestMD5;
      // mChosen selects the union member: 0 the plain password, 1 the HA1 text; any other value is
      // only logged.
      if (md5.mChosen == 0) {
        snprintf(buf, buffLen, "prid(%.*s) %s realm(%.*s) qopCnt(%d) qop(%s,%s) passwd(%.*s)", prl,
                 pInfo->mPrid, alg, rl, pInfo->mRealm, pInfo->mQopCnt, q0, q1,
                 static_cast<int>(strnlen(md5.u.mPasswd, sizeof(md5.u.mPasswd))), md5.u.mPasswd);
      } else if (md5.mChosen == 1) {
        snprintf(buf, buffLen, "prid(%.*s) %s realm(%.*s) qopCnt(%d) qop(%s,%s) HA1(%.*s)", prl,
                 pInfo->mPrid, alg, rl, pInfo->mRealm, pInfo->mQopCnt, q0, q1,
                 static_cast<int>(strnlen(md5.u.mHA1, sizeof(md5.u.mHA1))), md5.u.mHA1);
      } else {
        SIP_UTIL_MIN("<%s> unknown digestMD5.mChosen(%d)", __func__, md5.mChosen);
      }
      break;
    }
    case sipDigestAlg_AKAv1_MD5:
    case sipDigestAlg_AKAv1_MD5_sess: {
      const auto& aka = pInfo->u.digestAKA;
      char auth[512], xres[512];
      // Both AKA fields are hex-dumped into their own 512-byte buffers before the final format.
      sHexField(aka.mAuthInfo, aka.mAuthInfoLen, sizeof(aka.mAuthInfo), auth);
      sHexField(aka.mXres, aka.mXresLen, sizeof(aka.mXres), xres);
      snprintf(buf, buffLen, "prid(%.*s) %s realm(%.*s) qopCnt(%d) qop(%s,%s)authInfo(%s) xres(%s)",
               prl, pInfo->mPrid, alg, rl, pInfo->mRealm, pInfo->mQopCnt, q0, q1, auth, xres);
      break;
    }
    case sipDigestAlg_MD5_KT: {
      const auto& kt = pInfo->u.digestMD5KT;
      char nonce[512];
      // The nonce prints as hex, followed by the stored mNonceLen.
      sHexField(kt.mNonce, kt.mNonceLen, sizeof(kt.mNonce), nonce);
      snprintf(buf, buffLen,
               "prid(%.*s) %s realm(%.*s) qopCnt(%d) qop(%s,%s) nonce(%s/%d) response(%.*s)", prl,
               pInfo->mPrid, alg, rl, pInfo->mRealm, pInfo->mQopCnt, q0, q1, nonce, kt.mNonceLen,
               static_cast<int>(strnlen(kt.mResponse, sizeof(kt.mResponse))), kt.mResponse);
      break;
    }
    // The algorithm text is logged and buf stays empty.
    default:
      SIP_UTIL_MIN("<%s> %s", __func__, alg);
      break;
  }
  return buf;
}

// Normalizes both addresses of the record in place. Bytes after the host text within the first 64
// are zeroed, and an address with an empty host gets type unspec and port 0. Returns sipRtn_OK in
// every case.
SipRtn sipUtilFillTpInfo(SipTpInfo* pInfo) {
  for (SipAddress* addr : {&pInfo->mLocalAddr, &pInfo->mRemoteAddr}) {
    char* host = addr->mHost.mValue;
    // Index 64 is never touched: a host of 64 characters keeps its byte.
    size_t len = strnlen(host, 64);
    // For host "abc", len is 3 and bytes 3 to 63 are zeroed.
    if (len < 64) memset(host + len, 0, 64 - len);
    // Such an address then prints as "-:0" in sAddrText.
    if (len == 0) {
      addr->mHost.mType = sipHostType_unspec;
      addr->mPort = 0;
    }
  }
  return sipRtn_OK;
}

// Writes the default phrase of each listed code into row code - 100 of table: 100 goes to row 0,
// 486 to row 386, 606 to row 506. Rows of unlisted codes are left as they are, and each phrase is
// cut to SIP_DFT_REASON_LEN - 1 characters.
void sipTrsUtilFillDftReason(SipDftReasonTable table) {
  static const struct {
    xui16 mCode;
    const char* mPhrase;
  } kPhrase[] = {
      {100, "Trying"}, {180, "Ringing"}, {181, "Call Is Being Forwarded"}, {182, "Queued"},
      {183, "Session Progress"}, {200, "OK"}, {202, "Accepted"}, {300, "Multiple Choice"},
      {301, "Moved Permanently"}, {302, "Moved Temporarily"}, {305, "Use Proxy"},
      {380, "Alternative Service"}, {400, "Bad Request"}, {401, "Unauthorized"},
      {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"},
      {405, "Method Not Allowed"}, {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {410, "Gone"},
      {413, "Request Entity To Large"}, {414, "Request-URI To Long"},
      {415, "Unsupported Media Type"}, {416, "Unsupported URI Scheme"}, {420, "Bad Extension"},
      {421, "Extension Required"}, {422, "Session Interval Too Small"},
      {423, "Interval To Brief"}, {480, "Temporarily Unavailable"},
      {481, "Call/Transaction Does Not Exist"}, {482, "Loop Detected"}, {483, "Too Many Hops"},
      {484, "Address Incomplete"}, {485, "Ambiguous"}, {486, "Busy Here"},
      {487, "Request Terminated"}, {488, "Not Acceptable Here"}, {489, "Bad Event"},
      {491, "Request Pending"}, {493, "Undecipherable"}, {500, "Server Internal Error"},
      {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
      {504, "Server Time-out"}, {513, "Message Too Large"}, {600, "Busy Everywhere"},
      {603, "Decline"}, {604, "Dose Not Exist Anywhere"}, {606, "Not Accetable"},
  };
  // Adding or removing a phrase needs this count changed too.
  static_assert(sizeof(kPhrase) / sizeof(kPhrase[0]) == 52, "52 default phrases");
  for (const auto& row : kPhrase) {
    snprintf(table[row.mCode - 100], SIP_DFT_REASON_LEN, "%s", row.mPhrase);
  }
}
