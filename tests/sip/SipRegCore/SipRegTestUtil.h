// Helpers of the registration core tests: a core started on the harness's
// relay-mode stack (its own segment key, REGISTER routed to the core by a
// plug-in), recorders of the core's upward events and traces, a UE that
// writes REGISTER requests and reads the answers the stack relayed, and
// OpenSSL as the oracle of MD5 digests and the temporary GRUU cipher. The
// scripted peer (tests/sip/SipPeer) reads what the stack sent.
#ifndef SIPREGTESTUTIL_H
#define SIPREGTESTUTIL_H

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ShmTestUtil.h"
#include "SipApi.h"
#include "SipHarness.h"
#include "SipMsgApi.h"
#include "SipPeer.h"
#include "SipRegApi.h"
#include "SipRegCtxMgr.h"
#include "SipRegData.h"
#include "SipRegEntity.h"

namespace regt {

// ---------------------------------------------------------------------------
// Recorders.

struct UpEvt {
  SipRegBindId mId;
  SipRegBindEvt mEvt;
  SipMsgId mMsgId;
  bool mHasTp;
  std::string mText;
};
struct Trace {
  SipRegBindId mId;
  bool mIsSend;
  void* mUserPtr;
  std::string mText;
};

inline std::vector<UpEvt>& events() {
  static std::vector<UpEvt> v;
  return v;
}
inline std::vector<Trace>& traces() {
  static std::vector<Trace> v;
  return v;
}
inline std::vector<std::string>& unusual() {
  static std::vector<std::string> v;
  return v;
}
inline std::vector<SipRegBindId>& removedByCore() {
  static std::vector<SipRegBindId> v;
  return v;
}
// Runs inside the upward callback (the message still exists then).
inline std::function<void(const UpEvt&)>& onEvent() {
  static std::function<void(const UpEvt&)> f;
  return f;
}

inline void evtFn(SipRegBindId id, SipRegBindEvt evt, SipMsgId msgId, SipTpInfo* tp, char* text, xui32 len) {
  events().push_back(UpEvt{id, evt, msgId, tp != nullptr, text != nullptr ? std::string(text, len) : ""});
  if (onEvent()) onEvent()(events().back());
}
inline void traceFn(SipRegBindId id, SipTraceInfo info) {
  traces().push_back(Trace{id, info.mIsSend == uTrue, info.mUserPtr,
                           info.mEncMsg != nullptr ? std::string(info.mEncMsg, info.mEncMsgLen) : ""});
}
inline void unusualFn(SipEntity*, SipTraceInfo info) {
  unusual().push_back(info.mEncMsg != nullptr ? std::string(info.mEncMsg, info.mEncMsgLen) : "");
}
inline void removeFn(SipRegBindId id) { removedByCore().push_back(id); }

// REGISTER to the core, everything else to the application.
inline SipUserType plugIn(SipEntity*, SipTrsId, SipTpInfo, SipMsgId msgId) {
  SipMethod m = sipMethod_EXTENSION;
  if (sipMsgGetType(msgId, &m, nullptr, nullptr) == sipRtn_OK && m == sipMethod_REGISTER) return sipUserType_RegCore;
  return sipUserType_App;
}

// ---------------------------------------------------------------------------
// Texts.

// Readers of captured texts: the scripted peer's.
using sippeer::status;
// The nth value line of a header, or "".
inline std::string header(const std::string& text, const std::string& name, size_t nth = 0) {
  const std::vector<std::string> v = sippeer::values(text, name);
  return nth < v.size() ? v[nth] : "";
}
inline int headerCount(const std::string& text, const std::string& name) {
  return static_cast<int>(sippeer::values(text, name).size());
}
// A digest parameter of a WWW-Authenticate value (quotes removed).
inline std::string authParam(const std::string& value, const std::string& name) {
  size_t p = 0;
  for (;;) {
    p = value.find(name + "=", p);
    if (p == std::string::npos) return "";
    if (p == 0 || value[p - 1] == ' ' || value[p - 1] == ',') break;
    p += name.size();
  }
  p += name.size() + 1;
  if (p < value.size() && value[p] == '"') {
    size_t e = value.find('"', p + 1);
    return value.substr(p + 1, e - p - 1);
  }
  size_t e = value.find_first_of(", ", p);
  return value.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

// One UE: its REGISTER requests, numbered.
struct Ue {
  std::string mAor = "sip:alice@ims.example.net";
  std::string mContact = "<sip:alice@192.0.2.7:5070>";
  std::string mCallId = "reg-1@192.0.2.7";
  unsigned mCseq = 1;

  // The next REGISTER; contactParams follow the Contact URI, extra lines
  // end in CR LF.
  std::string mRegister(const std::string& contactParams = ";expires=600", const std::string& extra = "",
                        const std::string& body = "") {
    // Branches are unique across UEs: they share the Via's sent-by, and the
    // transaction layer matches requests on both.
    static unsigned branch = 0;
    char b[64];
    snprintf(b, sizeof(b), "z9hG4bKreg%u", ++branch);
    std::string t = "REGISTER sip:ims.example.net SIP/2.0\r\n"
                    "Via: SIP/2.0/UDP 192.0.2.7:5070;branch=" +
                    std::string(b) +
                    "\r\n"
                    "Max-Forwards: 70\r\n"
                    "From: <" +
                    mAor +
                    ">;tag=uefrom\r\n"
                    "To: <" +
                    mAor +
                    ">\r\n"
                    "Call-ID: " +
                    mCallId + "\r\nCSeq: " + std::to_string(mCseq++) + " REGISTER\r\n";
    if (!mContact.empty()) t += "Contact: " + mContact + contactParams + "\r\n";
    t += extra;
    t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return t;
  }
};

// ---------------------------------------------------------------------------
// Oracles.

inline std::string md5Hex(const std::string& in) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(in.data(), in.size(), d, &n, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    out += hex[d[i] >> 4];
    out += hex[d[i] & 15];
  }
  return out;
}

// The RFC 2617 response; password as bytes (AKA: the XRES).
struct DigestIn {
  std::string mAlg = "MD5";  // MD5, MD5-sess, AKAv1-MD5, AKAv1-MD5-sess
  std::string mUser, mRealm, mPassword, mNonce, mUri = "sip:ims.example.net";
  std::string mQop;  // "", "auth", "auth-int"
  std::string mNc = "00000001", mCnonce = "0a4f113b";
  std::string mBody;
  std::string mHa1;  // given H(A1) instead of the password
};
inline std::string digestResponse(const DigestIn& d) {
  std::string ha1 = d.mHa1.empty() ? md5Hex(d.mUser + ":" + d.mRealm + ":" + d.mPassword) : d.mHa1;
  if (d.mAlg == "MD5-sess" || d.mAlg == "AKAv1-MD5-sess") ha1 = md5Hex(ha1 + ":" + d.mNonce + ":" + d.mCnonce);
  std::string a2 = "REGISTER:" + d.mUri;
  if (d.mQop == "auth-int") a2 += ":" + md5Hex(d.mBody);
  const std::string ha2 = md5Hex(a2);
  if (d.mQop.empty()) return md5Hex(ha1 + ":" + d.mNonce + ":" + ha2);
  return md5Hex(ha1 + ":" + d.mNonce + ":" + d.mNc + ":" + d.mCnonce + ":" + d.mQop + ":" + ha2);
}
// The Authorization line answering a challenge with the oracle's response.
inline std::string authorization(const DigestIn& d, const std::string& opaque = "", const std::string& response = "") {
  std::string r = response.empty() ? digestResponse(d) : response;
  std::string t = "Authorization: Digest username=\"" + d.mUser + "\", realm=\"" + d.mRealm + "\", nonce=\"" +
                  d.mNonce + "\", uri=\"" + d.mUri + "\", response=\"" + r + "\", algorithm=" + d.mAlg;
  if (!d.mQop.empty()) t += ", qop=" + d.mQop + ", nc=" + d.mNc + ", cnonce=\"" + d.mCnonce + "\"";
  if (!opaque.empty()) t += ", opaque=\"" + opaque + "\"";
  return t + "\r\n";
}

// AES-128-CBC decryption without padding (OpenSSL); empty on failure.
inline std::string aesCbcDecrypt(const std::string& cipher, const unsigned char key[16], const unsigned char iv[16]) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::string out(cipher.size() + 16, '\0');
  int n1 = 0, n2 = 0;
  bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
            EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(&out[0]), &n1,
                              reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(cipher.size())) ==
                1 &&
            EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(&out[0]) + n1, &n2) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return "";
  out.resize(static_cast<size_t>(n1 + n2));
  return out;
}
inline std::string base64Decode(const std::string& in) {
  std::string out(in.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]), reinterpret_cast<const unsigned char*>(in.data()),
                          static_cast<int>(in.size()));
  if (n < 0) return "";
  size_t pad = 0;
  for (size_t i = in.size(); i > 0 && in[i - 1] == '='; --i) ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}
inline std::string base64Encode(const std::string& in) {
  std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), reinterpret_cast<const unsigned char*>(in.data()),
                          static_cast<int>(in.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// ---------------------------------------------------------------------------
// A running core.

struct CoreOpt {
  xui32 mMaxBind = 16;
  uint8_t mInstId = 1;
  Boolean mSetCallbacks = uTrue;
};

class RegCoreTest : public ::testing::Test {
 public:
  shmtest::KeyGuard mKeys;
  SipHarnessStack* mStack = nullptr;
  SipEntity* mEntity = nullptr;
  SipRegParm mParm;

  void SetUp() override { sipRegGetDefaultParm(&mParm); }
  void TearDown() override { mStop(); }

  // The stack with the core's capacity fields, then the core.
  void mStart(const CoreOpt& opt = CoreOpt()) {
    events().clear();
    traces().clear();
    unusual().clear();
    removedByCore().clear();
    onEvent() = nullptr;
    mStack = new SipHarnessStack(SipHarnessStackOpt());
    mEntity = mStack->mEntity;
    SipCapaInfo& c = mEntity->mCapaInfo;
    c.mMaxBindNum = opt.mMaxBind;
    c.mRegShmKey = mKeys.mNew();
    c.mRegTableId[0] = 7;
    c.mInstID = opt.mInstId;
    c.mCreateShm = uTrue;
    c.mGssHandler = nullptr;
    ASSERT_EQ(sipAdpSetPlugIn(mEntity, plugIn), sipRtn_OK);
    ASSERT_EQ(sipSetUnusualTraceFn(mEntity, unusualFn), sipRtn_OK);
    ASSERT_EQ(sipRegCoreInit(mEntity, evtFn, mParm), sipRtn_OK);
    if (opt.mSetCallbacks == uTrue) {
      ASSERT_EQ(sipRegSetTraceFn(traceFn), sipRtn_OK);
      ASSERT_EQ(sipRegSetCtxRemoveFn(removeFn), sipRtn_OK);
    }
  }
  void mStop() {
    onEvent() = nullptr;
    if (SipRegEntity::sInstance != nullptr) {
      if (sipRegCoreTerm() != sipRtn_OK) delete SipRegEntity::sInstance;
    }
    delete mStack;
    mStack = nullptr;
    mEntity = nullptr;
  }

  // Pushes a request from the UE; the texts the stack relayed for it.
  std::vector<std::string> mPush(const std::string& text) {
    const size_t before = g_sipHarnessRelayed.size();
    EXPECT_EQ(sippeer::push(mEntity, text), sipRtn_OK);
    return mSentSince(before);
  }
  std::vector<std::string> mSentSince(size_t before) const {
    std::vector<std::string> out;
    for (size_t i = before; i < g_sipHarnessRelayed.size(); ++i) out.push_back(g_sipHarnessRelayed[i].mText);
    return out;
  }
  std::string mLastSent() const { return g_sipHarnessRelayed.empty() ? "" : g_sipHarnessRelayed.back().mText; }

  // The binding of an AOR with this contact (0 when none).
  static SipRegBindId sBindingOf(const char* aor, const char* canContact) {
    SipRegBindCtx* b = nullptr;
    return sipRegFindBindCtx(1, aor, canContact, sipRegKeyType_CanContact, &b) == uTrue ? b->bindId : 0;
  }
  static SipRegBindCtx* sCtx(SipRegBindId id) {
    SipRegBindCtx* b = nullptr;
    return sipRegFindBindCtx(id, &b) == uTrue ? b : nullptr;
  }
  static SipRegBindId sLastEventId() { return events().empty() ? 0 : events().back().mId; }
  static SipRegBindEvt sLastEvent() { return events().empty() ? sipRegBindEvt_Unknown : events().back().mEvt; }

  // The UE registered and accepted (200 seen); its binding id.
  SipRegBindId mRegister(Ue& ue, const std::string& params = ";expires=600", const std::string& extra = "") {
    mPush(ue.mRegister(params, extra));
    if (events().empty() || events().back().mEvt != sipRegBindEvt_Registering) return 0;
    const SipRegBindId id = events().back().mId;
    if (sipRegAcceptBinding(id, 200, 0) != sipRtn_OK) return 0;
    return status(mLastSent()) == 200 ? id : 0;
  }
};

// A stored MD5 vector.
inline SipAuthInfo md5Vector(const char* prid, const char* realm, const char* passwd,
                             SipDigestAlg alg = sipDigestAlg_MD5, int qops = 0) {
  SipAuthInfo a;
  memset(&a, 0, sizeof(a));
  snprintf(a.mPrid, sizeof(a.mPrid), "%s", prid);
  snprintf(a.mRealm, sizeof(a.mRealm), "%s", realm);
  a.mAlg = alg;
  a.mQopCnt = static_cast<uint8_t>(qops);
  a.mQop[0] = sipDigestQop_Auth;
  a.mQop[1] = sipDigestQop_Auth_int;
  snprintf(a.u.digestMD5.u.mPasswd, sizeof(a.u.digestMD5.u.mPasswd), "%s", passwd);
  return a;
}

}  // namespace regt

#endif  // SIPREGTESTUTIL_H
