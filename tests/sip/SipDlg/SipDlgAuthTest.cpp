// Digest authentication in a dialog: the challenge the layer adds to a 401,
// the check of the next request's Authorization against responses computed
// with OpenSSL's MD5 (qop none, auth, auth-int; MD5-sess; AKA with the XRES
// as password), the nonce count, and the credential match that leads a
// re-sent INVITE back to the dialog that challenged it.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <deque>
#include <string>

#include "SipDlgUsageUtil.h"

namespace {

using dlgtest::peerInvite;
using sippeer::lastSent;

std::string md5hex(const std::string& s) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EXPECT_EQ(EVP_Digest(s.data(), s.size(), d, &n, EVP_md5(), nullptr), 1);
  std::string out;
  char h[3];
  for (unsigned int i = 0; i < n; ++i) {
    snprintf(h, sizeof(h), "%02x", d[i]);
    out += h;
  }
  return out;
}

// What a client puts into its Authorization.
struct Cred {
  std::string user = "alice@ims.example.net";
  std::string realm = "ims.example.net";
  std::string secret = "secret";  // password, or the XRES bytes for AKA
  std::string alg = "MD5";
  std::string qop;                // "", "auth" or "auth-int"
  std::string nc = "00000001";
  std::string cnonce = "0a4f113b";
  std::string uri = "sip:pcscf@198.51.100.1:5060";
  std::string nonce;
  std::string opaque;
  std::string method = "INFO";
  std::string body;
  bool upper = false;      // the response in capitals
  bool withAlg = true;

  std::string response() const {
    std::string ha1 = md5hex(user + ":" + realm + ":" + secret);
    if (alg == "MD5-sess") ha1 = md5hex(ha1 + ":" + nonce + ":" + cnonce);
    const std::string ha2 =
        qop == "auth-int" ? md5hex(method + ":" + uri + ":" + md5hex(body)) : md5hex(method + ":" + uri);
    std::string r = qop.empty() ? md5hex(ha1 + ":" + nonce + ":" + ha2)
                                : md5hex(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2);
    if (upper)
      for (char& c : r) c = static_cast<char>(toupper(c));
    return r;
  }
  std::string header(const char* name = "Authorization") const {
    std::string h = std::string(name) + ": Digest username=\"" + user + "\", realm=\"" + realm + "\", nonce=\"" +
                    nonce + "\", uri=\"" + uri + "\", response=\"" + response() + "\"";
    if (withAlg) h += ", algorithm=" + alg;
    if (!opaque.empty()) h += ", opaque=\"" + opaque + "\"";
    if (!qop.empty()) h += ", qop=" + qop + ", nc=" + nc + ", cnonce=\"" + cnonce + "\"";
    return h + "\r\n";
  }
};

class SipDlgAuthTest : public dlgtest::ApiFixture {
 protected:
  void SetUp() override {
    ApiFixture::SetUp();
    ASSERT_EQ(push(peerInvite()), sipRtn_OK);
    mDlg = call().mCreated.back().mDlgId;
    ASSERT_EQ(sipDlgSetLocalTag(mDlg, "pctag"), sipRtn_OK);
  }
  static SipAuthInfo md5Info(SipDigestAlg alg, std::vector<SipDigestQop> qops) {
    SipAuthInfo a;
    memset(&a, 0, sizeof(a));
    strcpy(a.mPrid, "alice@ims.example.net");
    strcpy(a.mRealm, "ims.example.net");
    a.mAlg = alg;
    a.mQopCnt = static_cast<uint8_t>(qops.size());
    for (size_t i = 0; i < qops.size(); ++i) a.mQop[i] = qops[i];
    a.u.digestMD5.mChosen = 0;
    strcpy(a.u.digestMD5.u.mPasswd, "secret");
    return a;
  }
  // A challenge of the dialog (a 401 built and not sent): the credential's
  // nonce and opaque.
  void challenge(Cred* c, SipRtn want = sipRtn_OK) {
    SipMsgId msg = 0;
    ASSERT_EQ(sipDlgMakeResp(mDlg, sipMethod_INVITE, 401, &msg, 0, nullptr), want);
    if (want != sipRtn_OK) return;
    SipDigestChallenge dc;
    memset(&dc, 0, sizeof(dc));
    ASSERT_EQ(sipMsgGetValue(msg, sipMsgPDU_WwwAuthenticate, &dc, sizeof(dc), 0), sipRtn_OK);
    c->nonce = dc.mNonce;
    c->opaque = dc.mOpaque;
    mChallenge = dc;
    sipMsgDelete(msg);
  }
  // The check of a request carrying `headers`.
  SipRtn check(const std::string& headers, const std::string& body = "") {
    mTexts.push_back("INFO sip:pcscf@198.51.100.1:5060 SIP/2.0\r\n"
                     "Via: SIP/2.0/UDP 192.0.2.7:5070;branch=z9hG4bKauth\r\n"
                     "From: <sip:ue@ims.example.net>;tag=uetag\r\n"
                     "To: <sip:pcscf@ims.example.net>;tag=pctag\r\n"
                     "Call-ID: ue-call-1@192.0.2.7\r\n"
                     "CSeq: 9 INFO\r\n" +
                     headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    SipMsgId msg = 0;
    EXPECT_EQ(sipMsgDecode(&msg, &mTexts.back()[0], static_cast<xui32>(mTexts.back().size())), sipRtn_OK);
    SipRtn rtn = sipDlgCheckAuth(mDlg, msg);
    sipMsgDelete(msg);
    return rtn;
  }

  SipDlgId mDlg = 0;
  SipDigestChallenge mChallenge;
  std::deque<std::string> mTexts;
};

// The 401's challenge: realm, algorithm and qops as stored, the opaque the
// Base64 of the 8 dialog-id bytes (least significant first), a nonce that
// carries the dialog id.
TEST_F(SipDlgAuthTest, TheChallenge) {
  Cred c;
  ASSERT_EQ(sipDlgSetAuthInfo(mDlg, md5Info(sipDigestAlg_MD5, {sipDigestQop_Auth, sipDigestQop_Auth_int})),
            sipRtn_OK);
  challenge(&c);
  EXPECT_STREQ(mChallenge.mRealm, "ims.example.net");
  EXPECT_EQ(mChallenge.mAlgorithm, digestAlg_MD5);
  ASSERT_EQ(mChallenge.mQops.mNum, 2);
  EXPECT_EQ(mChallenge.mQops.mQop[0], digestQop_auth);
  EXPECT_EQ(mChallenge.mQops.mQop[1], digestQop_auth_int);
  unsigned char idBytes[8];
  for (int i = 0; i < 8; ++i) idBytes[i] = static_cast<unsigned char>(mDlg >> (8 * i));
  unsigned char b64[16];
  ASSERT_EQ(EVP_EncodeBlock(b64, idBytes, 8), 12);
  EXPECT_EQ(c.opaque, std::string(reinterpret_cast<char*>(b64), 12));
  unsigned char key[128];
  xui16 keyLen = 0;
  ASSERT_EQ(sipUtilGetKeyValFrom2617Nonce(c.nonce.c_str(), key, sizeof(key), &keyLen), sipRtn_OK);
  ASSERT_EQ(keyLen, 8u);
  SipDlgId fromNonce = 0;
  memcpy(&fromNonce, key, 8);
  EXPECT_EQ(fromNonce, mDlg);
  // A dialog without credentials challenges with nothing, MD5-KT cannot.
  const SipDlgId other = createOrig();
  SipDlgInfo info;
  ASSERT_EQ(sipDlgGetInfo(other, &info), sipRtn_OK);
  SipAuthInfo kt;
  memset(&kt, 0, sizeof(kt));
  strcpy(kt.mPrid, "alice@ims.example.net");
  kt.mAlg = sipDigestAlg_MD5_KT;
  memcpy(kt.u.digestMD5KT.mNonce, "\x01\x02\x03", 3);
  kt.u.digestMD5KT.mNonceLen = 3;
  strcpy(kt.u.digestMD5KT.mResponse, "0123456789abcdef0123456789abcdef");
  ASSERT_EQ(sipDlgSetAuthInfo(mDlg, kt), sipRtn_OK);
  challenge(&c, sipRtn_InvalParam);
}

// Responses computed with OpenSSL are accepted once per nonce count.
TEST_F(SipDlgAuthTest, DigestChecks) {
  EXPECT_EQ(check(Cred().header()), sipRtn_BadState) << "no credentials yet";
  struct Case {
    const char* name;
    SipDigestAlg alg;
    const char* qop;
    const char* body;
  } cases[] = {
      {"qop none", sipDigestAlg_MD5, "", ""},
      {"qop auth", sipDigestAlg_MD5, "auth", ""},
      {"qop auth-int", sipDigestAlg_MD5, "auth-int", "v=0\r\n"},
      {"MD5-sess", sipDigestAlg_MD5_sess, "auth", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<SipDigestQop> qops;
    if (std::string(k.qop) == "auth") qops.push_back(sipDigestQop_Auth);
    if (std::string(k.qop) == "auth-int") qops.push_back(sipDigestQop_Auth_int);
    ASSERT_EQ(sipDlgSetAuthInfo(mDlg, md5Info(k.alg, qops)), sipRtn_OK);
    Cred c;
    c.alg = k.alg == sipDigestAlg_MD5_sess ? "MD5-sess" : "MD5";
    c.qop = k.qop;
    c.body = k.body;
    challenge(&c);
    EXPECT_EQ(check(c.header(), c.body), sipRtn_OK);
    c.nc = "00000002";
    EXPECT_EQ(check(c.header(), c.body), sipRtn_OK);
    c.nc = "00000001";
    EXPECT_EQ(check(c.header(), c.body), c.qop.empty() ? sipRtn_OK : sipRtn_AuthErr) << "a repeated count";
  }
}

TEST_F(SipDlgAuthTest, RefusedCredentials) {
  ASSERT_EQ(sipDlgSetAuthInfo(mDlg, md5Info(sipDigestAlg_MD5, {sipDigestQop_Auth})), sipRtn_OK);
  Cred c;
  c.qop = "auth";
  challenge(&c);
  struct Case {
    const char* name;
    std::function<void(Cred&)> change;
    const char* header;
    SipRtn want;
  } cases[] = {
      // The codec keeps a response in capitals as a generic parameter only:
      // the credential has none.
      {"capital hex", [](Cred& x) { x.upper = true; }, "Authorization", sipRtn_InvalidMsg},
      {"other user", [](Cred& x) { x.user = "bob@ims.example.net"; }, "Authorization", sipRtn_AuthErr},
      {"Proxy-Authorization only", [](Cred&) {}, "Proxy-Authorization", sipRtn_NotExist},
      {"other opaque", [](Cred& x) { x.opaque = "AAAAAAAAAAA="; }, "Authorization", sipRtn_InvalidMsg},
      {"other realm", [](Cred& x) { x.realm = "other.example.net"; }, "Authorization", sipRtn_InvalidMsg},
      {"other nonce", [](Cred& x) { x.nonce += "x"; }, "Authorization", sipRtn_InvalidMsg},
      {"other algorithm", [](Cred& x) { x.alg = "MD5-sess"; }, "Authorization", sipRtn_InvalidMsg},
      {"wrong password", [](Cred& x) { x.secret = "guess"; }, "Authorization", sipRtn_AuthErr},
      {"count ahead", [](Cred& x) { x.nc = "00000002"; }, "Authorization", sipRtn_AuthErr},
  };
  for (const Case& k : cases) {
    Cred x = c;
    k.change(x);
    EXPECT_EQ(check(x.header(k.header)), k.want) << k.name;
  }
  // Without opaque the check goes on; nothing above moved the count.
  Cred noOpaque = c;
  noOpaque.opaque.clear();
  EXPECT_EQ(check(noOpaque.header()), sipRtn_OK);
  // A new challenge does not restart the count.
  challenge(&c);
  EXPECT_EQ(check(c.header()), sipRtn_AuthErr);
  c.nc = "00000002";
  EXPECT_EQ(check(c.header()), sipRtn_OK);
  // Credentials set again restart it.
  ASSERT_EQ(sipDlgSetAuthInfo(mDlg, md5Info(sipDigestAlg_MD5, {sipDigestQop_Auth})), sipRtn_OK);
  c.nc = "00000001";
  challenge(&c);
  EXPECT_EQ(check(c.header()), sipRtn_OK);
}

TEST_F(SipDlgAuthTest, OtherSecrets) {
  // The HA1 given instead of the password.
  SipAuthInfo a = md5Info(sipDigestAlg_MD5, {sipDigestQop_Auth});
  a.u.digestMD5.mChosen = 1;
  strcpy(a.u.digestMD5.u.mHA1, md5hex("alice@ims.example.net:ims.example.net:secret").c_str());
  ASSERT_EQ(sipDlgSetAuthInfo(mDlg, a), sipRtn_OK);
  Cred c;
  c.qop = "auth";
  challenge(&c);
  EXPECT_EQ(check(c.header()), sipRtn_OK);

  // AKA: the XRES (8 bytes) is the password; RAND and AUTN make the nonce.
  SipAuthInfo aka;
  memset(&aka, 0, sizeof(aka));
  strcpy(aka.mPrid, "alice@ims.example.net");
  strcpy(aka.mRealm, "ims.example.net");
  aka.mAlg = sipDigestAlg_AKAv1_MD5;
  aka.mQopCnt = 1;
  aka.mQop[0] = sipDigestQop_Auth;
  for (int i = 0; i < 32; ++i) aka.u.digestAKA.mAuthInfo[i] = static_cast<char>(i + 1);
  aka.u.digestAKA.mAuthInfoLen = 32;
  memcpy(aka.u.digestAKA.mXres, "\x11\x22\x33\x44\x55\x66\x77\x88", 8);
  aka.u.digestAKA.mXresLen = 8;
  memset(aka.u.digestAKA.mIk, 0xab, 16);
  aka.u.digestAKA.mIkLen = 16;
  ASSERT_EQ(sipDlgSetAuthInfo(mDlg, aka), sipRtn_OK);
  Cred k;
  k.alg = "AKAv1-MD5";
  k.qop = "auth";
  k.secret = std::string("\x11\x22\x33\x44\x55\x66\x77\x88", 8);
  challenge(&k);
  EXPECT_STREQ(mChallenge.mIK, "abababababababababababababababab");
  unsigned char raw[64];
  const int n = EVP_DecodeBlock(raw, reinterpret_cast<const unsigned char*>(k.nonce.c_str()),
                                static_cast<int>(k.nonce.size()));
  ASSERT_GE(n, 32);
  EXPECT_EQ(memcmp(raw, aka.u.digestAKA.mAuthInfo, 32), 0) << "the nonce starts with RAND and AUTN";
  EXPECT_EQ(check(k.header()), sipRtn_OK);

  // MD5-KT: the nonce is the Base64 of the given bytes, the response the
  // given one.
  SipAuthInfo kt;
  memset(&kt, 0, sizeof(kt));
  strcpy(kt.mPrid, "alice@ims.example.net");
  strcpy(kt.mRealm, "ims.example.net");
  kt.mAlg = sipDigestAlg_MD5_KT;
  memcpy(kt.u.digestMD5KT.mNonce, "\x01\x02\x03\x04", 4);
  kt.u.digestMD5KT.mNonceLen = 4;
  strcpy(kt.u.digestMD5KT.mResponse, "00112233445566778899aabbccddeeff");
  ASSERT_EQ(sipDlgSetAuthInfo(mDlg, kt), sipRtn_OK);
  EXPECT_EQ(check("Authorization: Digest username=\"alice@ims.example.net\", realm=\"ims.example.net\", "
                  "nonce=\"AQIDBA==\", uri=\"sip:x\", response=\"00112233445566778899aabbccddeeff\", "
                  "algorithm=MD5\r\n"),
            sipRtn_OK);

  // Refused credentials leave the flag as it was.
  SipAuthInfo bad = md5Info(sipDigestAlg_MD5, {});
  bad.u.digestMD5.u.mPasswd[0] = '\0';
  EXPECT_EQ(sipDlgSetAuthInfo(mDlg, bad), sipRtn_InvalParam);
  bad = md5Info(sipDigestAlg_MD5, {});
  bad.u.digestMD5.mChosen = 2;
  EXPECT_EQ(sipDlgSetAuthInfo(mDlg, bad), sipRtn_InvalParam);
  SipAuthInfo noXres = aka;
  noXres.u.digestAKA.mXresLen = 0;
  EXPECT_EQ(sipDlgSetAuthInfo(mDlg, noXres), sipRtn_InvalParam);
  SipAuthInfo short30 = aka;
  short30.u.digestAKA.mAuthInfoLen = 30;
  EXPECT_EQ(sipDlgSetAuthInfo(mDlg, short30), sipRtn_OK) << "accepted with a log line";
  bad.mAlg = sipDigestAlg_Unknown;
  EXPECT_EQ(sipDlgSetAuthInfo(mDlg, bad), sipRtn_NotSupport);
}

// A re-sent INVITE whose credentials answer the dialog's challenge reaches
// that dialog again (state back to Null, no new dialog); the same nonce
// with another Call-ID is refused with 403; a nonce that names nothing, or
// credentials without algorithm, fall back to a new dialog.
TEST_F(SipDlgAuthTest, CredentialMatchOfAReSentInvite) {
  ASSERT_EQ(sipDlgSetAuthInfo(mDlg, md5Info(sipDigestAlg_MD5, {sipDigestQop_Auth})), sipRtn_OK);
  ASSERT_EQ(answer(mDlg, sipMethod_INVITE, 401), sipRtn_OK);
  const std::string unauth = lastSent("SIP/2.0 401");
  ASSERT_FALSE(unauth.empty());
  std::string ack = peerInvite();
  ack.replace(0, 6, "ACK");
  ack.replace(ack.find("CSeq: 1 INVITE"), 14, "CSeq: 1 ACK");
  ack.replace(ack.find("To: <sip:pcscf@ims.example.net>"), 31, "To: " + sippeer::value(unauth, "To"));
  ASSERT_EQ(push(ack), sipRtn_OK);
  SipDigestChallenge dc;
  memset(&dc, 0, sizeof(dc));
  std::string www = sippeer::value(unauth, "WWW-Authenticate");
  ASSERT_FALSE(www.empty());
  Cred c;
  c.method = "INVITE";
  c.qop = "auth";
  c.nonce = www.substr(www.find("nonce=\"") + 7);
  c.nonce = c.nonce.substr(0, c.nonce.find('"'));
  c.opaque = www.substr(www.find("opaque=\"") + 8);
  c.opaque = c.opaque.substr(0, c.opaque.find('"'));

  const size_t created = call().mCreated.size();
  const size_t msgs = call().mMsgs.size();
  ASSERT_EQ(push(peerInvite("uetag", 2, c.header())), sipRtn_OK);
  EXPECT_EQ(call().mCreated.size(), created) << "the dialog is still bound: no new offer";
  ASSERT_EQ(call().mMsgs.size(), msgs + 1);
  EXPECT_EQ(call().mMsgs.back().mDlgId, mDlg);
  SipDlgInfo info;
  ASSERT_EQ(sipDlgGetInfo(mDlg, &info), sipRtn_OK);
  EXPECT_EQ(info.mState, sipDlgState_Trying);
  EXPECT_EQ(info.mRemoteCSeq, 2u);
  EXPECT_EQ(dialogs(), 1u);

  size_t from = g_sipHarnessRelayed.size();
  ASSERT_EQ(push(peerInvite("uetag", 3, c.header(), "another-call@192.0.2.7")), sipRtn_OK);
  ASSERT_EQ(g_sipHarnessRelayed.size(), from + 1);
  EXPECT_EQ(sippeer::status(g_sipHarnessRelayed.back().mText), 403);
  EXPECT_EQ(dialogs(), 1u);

  Cred noAlg = c;
  noAlg.withAlg = false;
  Cred junk = c;
  junk.nonce = "bm90IG91cnM=";
  for (const Cred* x : {&noAlg, &junk}) {
    const size_t before = call().mCreated.size();
    ASSERT_EQ(push(peerInvite("uetag", 4, x->header(), "fallback" + std::to_string(before) + "@192.0.2.7")),
              sipRtn_OK);
    ASSERT_EQ(call().mCreated.size(), before + 1) << "a new dialog";
    EXPECT_NE(call().mCreated.back().mDlgId, mDlg);
  }
}

}  // namespace
