// Security agreement helpers: option tags, the binding's IPsec state, and
// the removal of the keys from the registrar's challenge (TorqUtil.h).
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "SipMsgApi.h"
#include "SipUtil.h"
#include "TorqIpscIf.h"
#include "TorqLog.h"
#include "TorqMain.h"
#include "TorqUtil.h"

namespace {

const char kSrc[] = "TorqUtilSec.cpp";
const char kSecAgree[] = "sec-agree";
const char kWwwAuth[] = "WWW-Authenticate";

// Shared walk of both option-tag readers. exactCase: the tag must match in
// its letter case (sec-agree); readLev: the level of a failed value read.
Boolean findTag(const char* fn, SipMsgId msgId, const char* hdrName, const char* tag, xui32* count, bool exactCase,
                xui32 readLev) {
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (hdrName == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "hdrName");
    return uFalse;
  }
  if (tag == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "optionTag");
    return uFalse;
  }
  if (count == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "count");
    return uFalse;
  }
  // From here *count is always written. It becomes 0 when the header cannot be counted or has no
  // values; otherwise it is n, which a later value-read failure other than sipRtn_NotExist leaves
  // in place.
  xui32 n = 0;
  SipRtn r = sipMsgGetHdrValueCount(msgId, hdrName, &n);
  if (r != sipRtn_OK || n == 0) {
    TORQ_LOG(L_DEB0, kSrc, "<%s>:  MsgId(%lu) Get Hdr(%s) fail. err(%u:%s)", fn, static_cast<unsigned long>(msgId),
             hdrName, static_cast<xui32>(r), STR_SipRtn(r));
    *count = 0;
    return uFalse;
  }
  *count = n;
  const size_t tagLen = strlen(tag);
  for (xui32 i = 0; i < n; ++i) {
    SipMsgHdrValue v{};
    r = sipMsgGetHdrValue(msgId, hdrName, &v, i);
    if (r != sipRtn_OK || v.mValue == nullptr) {
      TORQ_LOG(readLev, kSrc, "<%s>:  MsgId(%lu) Get HdrName(%s) fail. err(%u:%s)", fn,
               static_cast<unsigned long>(msgId), hdrName, static_cast<xui32>(r), STR_SipRtn(r));
      // A read failure at any index ends the walk with uFalse, even if a later value would have
      // matched.
      if (r == sipRtn_NotExist) *count = 0;
      return uFalse;
    }
    TORQ_LOG(L_DEB0, kSrc, "<%s> : MsgId(%lu:%lx) Get HdrName(%s) Value(%.*s)", fn, static_cast<unsigned long>(msgId),
             static_cast<unsigned long>(msgId), hdrName, static_cast<int>(v.mLength), v.mValue);
    // Lengths must be equal first because mValue has no terminator. So "sec-agree" matches only a
    // 9-byte value, not "sec-agree;x" or one with blanks.
    if (v.mLength != tagLen) continue;
    // The first matching value ends the walk with uTrue; the other values are not read.
    if (exactCase ? memcmp(v.mValue, tag, tagLen) == 0 : strncasecmp(v.mValue, tag, tagLen) == 0) return uTrue;
  }
  return uFalse;
}

// Bounded appends into the challenge buffer; once a piece does not fit the
// text is marked overflowed and nothing more is written.
struct ChallengeText {
  char mBuf[TORQ_WWW_AUTH_LEN];
  size_t mLen = 0;
  bool mOver = false;
  void mAdd(const char* fmt, const char* arg) {
    if (mOver) return;
    const int n = snprintf(mBuf + mLen, sizeof(mBuf) - mLen, fmt, arg);
    // snprintf returns the length it wanted, so n at or above the room left means the piece was
    // cut. Example: mLen 1000 leaves 24 bytes, and a 30-character piece gives n = 30 >= 24. mOver
    // is set, and mBuf[1000] = '\0' drops the partial piece.
    if (n < 0 || static_cast<size_t>(n) >= sizeof(mBuf) - mLen) {
      mOver = true;
      mBuf[mLen] = '\0';
      return;
    }
    mLen += static_cast<size_t>(n);
  }
};

// An unknown algorithm is logged at MAJ and written as MD5, so a set algorithm bit always yields a
// name.
const char* algName(DigestAlg alg) {
  switch (alg) {
    case digestAlg_MD5: return "MD5";
    case digestAlg_MD5_sess: return "MD5-sess";
    case digestAlg_AKAv1_MD5: return "AKAv1-MD5";
    case digestAlg_AKAv1_MD5_sess: return "AKAv1-MD5-sess";
    default:
      TORQ_LOG(L_MAJ, kSrc, "torqMsgDelIkCkParam Invalid Algorithm[%d]", static_cast<int>(alg));
      return "MD5";
  }
}

// The keys leave the raw value even when the challenge cannot be rebuilt:
// a value the proxy does not understand must still not hand them to the UE.
void stripRaw(SipMsgId msgId, const char* why) {
  SipMsgHdrValue raw{};
  if (sipMsgGetHdrValue(msgId, kWwwAuth, &raw, 0) != sipRtn_OK || raw.mValue == nullptr) return;
  // The value has no terminator, so it is copied by length into a string that torqUtilStripIkCk
  // can edit.
  std::string text(raw.mValue, raw.mLength);
  const xui32 removed = torqUtilStripIkCk(&text);
  TORQ_LOG(L_MAJ, kSrc, "torqMsgDelIkCkParam %s: %u ik/ck parameter(s) removed from the raw value", why, removed);
  // Nothing is written back when the value carried no ik or ck.
  if (removed == 0) return;
  // v points into text, which lives until this function returns and so past the change call.
  const SipMsgHdrValue v{&text[0], static_cast<xui32>(text.size())};
  const SipRtn r = sipMsgChgHdrValue(msgId, kWwwAuth, v, 0);
  if (r != sipRtn_OK) TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgChgHdrValue(\"Authenticate\") rtn(%s)", STR_SipRtn(r));
}

}  // namespace

Boolean torqUtilGetOptionTagInHeader(SipMsgId msgId, const char* hdrName, const char* optionTag, xui32* count) {
  TorqFnLog fl(kSrc, "torqUtilGetOptionTagInHeader");
  return findTag("torqUtilGetOptionTagInHeader", msgId, hdrName, optionTag, count, false, L_DEB1);
}

Boolean torqUtilGetSecAgree(SipMsgId msgId, const char* hdrName, xui32* count) {
  TorqFnLog fl(kSrc, "torqUtilGetSecAgree");
  return findTag("torqUtilGetSecAgree", msgId, hdrName, kSecAgree, count, true, L_DEB0);
}

Boolean torqUtilSetSecAgreeInRequire(SipMsgId msgId) {
  TorqFnLog fl(kSrc, "torqUtilSetSecAgreeInRequire");
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  char tag[] = "sec-agree";
  // sizeof(tag) - 1 leaves out the terminator, giving the tag's 9 characters.
  const SipRtn r = sipMsgAddHdrValue(msgId, "Require", SipMsgHdrValue{tag, sizeof(tag) - 1}, uFalse);
  if (r != sipRtn_OK) {
    TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgAddHdrValue(\"Require\":%s) rtn(%s)", tag, STR_SipRtn(r));
    return uFalse;
  }
  return uTrue;
}

Boolean torqUtilChgSecState(BcmPBindCTX_* pBindCtx, SecState state) {
  static const char fn[] = "torqUtilChgSecState";
  TorqFnLog fl(kSrc, fn);
  if (pBindCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pBindCtx");
    return uFalse;
  }
  // The cast to xui32 also turns any negative state into a large value, so such a state is refused
  // too.
  if (static_cast<xui32>(state) >= secState_MAX) {
    TORQ_LOG(L_MIN, kSrc, "<%s> Unexpected SecState : %s", fn, STR_SecState(state));
    return uFalse;
  }
  // The old state is saved even when state equals the current one; mOldIPSecState then equals
  // mIPSecState.
  pBindCtx->mOldIPSecState = pBindCtx->mIPSecState;
  pBindCtx->mIPSecState = state;
  TORQ_LOG(L_DEB2, kSrc, "<%s> SecState Changed : %s ---> %s", fn, STR_SecState(pBindCtx->mOldIPSecState),
           STR_SecState(state));
  return uTrue;
}

Boolean torqUtilDeleteIPSecInfo(BcmPBindCTX_* pBindCtx) {
  static const char fn[] = "torqUtilDeleteIPSecInfo";
  TorqFnLog fl(kSrc, fn);
  if (pBindCtx == nullptr) {
    TORQ_LOG(L_DEB2, kSrc, "%s is NULL", "pBindCtx");
    return uFalse;
  }
  const unsigned long ptr = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pBindCtx));
  TORQ_LOG(L_DEB2, kSrc, "<%s> pBindCtx(0x%lx) mBindState(%s)", fn, ptr, STR_BcmPRegState(pBindCtx->mBindState));
  if (static_cast<xui32>(pBindCtx->mIPSecState) >= secState_MAX) {
    TORQ_LOG(L_MIN, kSrc, "<%s> Unexpected SecState : mIPSecState(%s) pBindCtx(0x%lx) mBindState(%s)", fn,
             STR_SecState(pBindCtx->mIPSecState), ptr, STR_BcmPRegState(pBindCtx->mBindState));
    return uFalse;
  }
  // A record is cleared only when it is marked used; an unused record is left as it is.
  if (pBindCtx->mClient.mUsed == uTrue) memset(&pBindCtx->mClient, 0, sizeof(pBindCtx->mClient));
  if (pBindCtx->mServer.mUsed == uTrue) {
    // The request reads the server record: it goes before the clearing.
    if (pBindCtx->mServer.mSaIdx > 0) torqIpscSndRqDeleteSa(g_TorqMain.mIpscEntity, pBindCtx);
    memset(&pBindCtx->mServer, 0, sizeof(pBindCtx->mServer));
  }
  // Going through torqUtilChgSecState makes mOldIPSecState keep the state the binding had before
  // this deletion.
  torqUtilChgSecState(pBindCtx, secState_UNPROTECTED);
  pBindCtx->mIsIpscQuery = uFalse;
  return uTrue;
}

// Example: Digest realm="r", ik="k", nonce="n" becomes Digest realm="r", nonce="n", and 1 is
// returned. Digest ik="k", realm="r" becomes Digest realm="r", because the first kept segment
// loses its leading blank.
xui32 torqUtilStripIkCk(std::string* value) {
  if (value == nullptr) return 0;
  const std::string& s = *value;
  // The scheme token and the blanks after it stay as they are.
  size_t p = 0;
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  while (p < s.size() && s[p] != ' ' && s[p] != '\t' && s[p] != ',') ++p;
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\r' || s[p] == '\n')) ++p;
  std::string out = s.substr(0, p);
  xui32 removed = 0;
  bool first = true;
  // The <= lets an empty remainder, such as after a trailing comma, pass once as an empty segment;
  // the break below ends the walk.
  while (p <= s.size()) {
    // One auth-param: up to the next comma outside a quoted string.
    size_t e = p;
    bool quoted = false;
    while (e < s.size() && (quoted || s[e] != ',')) {
      // Inside quotes a backslash skips the next character, so an escaped quote does not end the
      // string, and a comma inside quotes never ends the parameter.
      if (quoted && s[e] == '\\' && e + 1 < s.size()) {
        e += 2;
        continue;
      }
      if (s[e] == '"') quoted = !quoted;
      ++e;
    }
    const std::string seg = s.substr(p, e - p);
    size_t nb = seg.find_first_not_of(" \t\r\n");
    // The name runs from the first non-blank to the first '=' or blank, so "IK = x" is removed
    // too. A segment of blanks only has an empty name and is kept.
    size_t ne = seg.find_first_of("= \t\r\n", nb == std::string::npos ? seg.size() : nb);
    const std::string name = nb == std::string::npos ? std::string() : seg.substr(nb, ne - nb);
    if (strcasecmp(name.c_str(), "ik") == 0 || strcasecmp(name.c_str(), "ck") == 0) {
      ++removed;
    } else {
      // Kept segments are joined with a comma again. Only the first kept segment loses its leading
      // blanks; the others keep their original spacing.
      if (!first) out += ',';
      out += first && nb != std::string::npos ? seg.substr(nb) : seg;
      first = false;
    }
    if (e >= s.size()) break;
    p = e + 1;
  }
  // *value changes only when something was removed.
  if (removed > 0) *value = out;
  return removed;
}

void torqMsgDelIkCkParam(SipMsgId msgId) {
  TorqFnLog fl(kSrc, "torqMsgDelIkCkParam");
  if (msgId == 0) {
    TORQ_LOG(L_DEB2, kSrc, "SipMsgId is invalid");
    return;
  }
  SipDigestChallenge ch;
  memset(&ch, 0, sizeof(ch));
  const SipRtn dr = sipMsgGetValue(msgId, sipMsgPDU_WwwAuthenticate, &ch, sizeof(ch), 0);
  if (dr != sipRtn_OK) {
    // An absent header needs no change. Any other decode failure falls back to removing ik and ck
    // from the raw text.
    if (dr == sipRtn_NotExist) return;
    stripRaw(msgId, "challenge does not decode");
    return;
  }
  ChallengeText t;
  t.mBuf[0] = '\0';
  // realm and nonce are always written. Optional parameters follow in this fixed order only when
  // their bit is set, so ik, ck and every parameter not named here are dropped.
  t.mAdd("Digest realm=\"%s\"", ch.mRealm);
  t.mAdd(", nonce=\"%s\"", ch.mNonce);
  if (ch.bit_mask & SipDigestChallenge_stale_present) t.mAdd(",stale=%s", ch.mIsStale == uTrue ? "true" : "false");
  if (ch.bit_mask & SipDigestChallenge_domain_present) t.mAdd(",domain=\"%s\"", ch.mDomain);
  if (ch.bit_mask & SipDigestChallenge_opaque_present) t.mAdd(",opaque=\"%s\"", ch.mOpaque);
  if (ch.bit_mask & SipDigestChallenge_algorithm_present) t.mAdd(",algorithm=%s", algName(ch.mAlgorithm));
  if (ch.bit_mask & SipDigestChallenge_qops_present) {
    std::string qops;
    // At most the first two qop values are written, joined by a comma, as in qop="a,b".
    const xui32 n = ch.mQops.mNum < 2 ? ch.mQops.mNum : 2;
    for (xui32 i = 0; i < n; ++i) {
      if (i > 0) qops += ',';
      qops += STR_SipDigestQop(static_cast<SipDigestQop>(ch.mQops.mQop[i]));
    }
    t.mAdd(",qop=\"%s\"", qops.c_str());
  }
  // An overflow at any piece falls back to the raw strip instead of writing a cut challenge.
  if (t.mOver) {
    stripRaw(msgId, "rebuilt challenge over 1024 bytes");
    return;
  }
  TORQ_LOG(L_DEB3, kSrc, "wwwAuthenStr = %s %d", t.mBuf, static_cast<int>(t.mLen));
  // Only the first WWW-Authenticate value is replaced; a refused change is only logged.
  const SipRtn r = sipMsgChgHdrValue(msgId, kWwwAuth, SipMsgHdrValue{t.mBuf, static_cast<xui32>(t.mLen)}, 0);
  if (r != sipRtn_OK) TORQ_LOG(L_MIN, kSrc, "FAIL sipMsgChgHdrValue(\"Authenticate\") rtn(%s)", STR_SipRtn(r));
}
