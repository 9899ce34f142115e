// Digest challenges and their answers through the real stack: the 401 the
// core builds for each kind of vector, and the UE's credentials computed by
// OpenSSL MD5 (the oracle) accepted or refused field by field.
#include "SipRegTestUtil.h"

using namespace regt;

namespace {

// The private identity, realm and password from which both the vectors and the UE's answers are
// built. A case that changes one of them on the UE's side alone is expected to be refused.
const char* const kPrid = "alice@ims.example.net";
const char* const kRealm = "ims.example.net";
const char* const kPasswd = "s3cret";
// An XRES of 8 bytes with a zero byte inside: it is bytes, not text.
const std::string kXres("\x11\x22\x00\x44\x55\x66\x77\x88", 8);

// Builds an AKA vector that offers only qop auth, with 32 bytes of authentication info, the given
// XRES copied with its own length, and a 16-byte IK and CK. The challenge test reads these back:
// the nonce starts with the 32 bytes, and ik and ck appear in hex.
SipAuthInfo akaVector(SipDigestAlg alg, const std::string& xres) {
  SipAuthInfo a;
  memset(&a, 0, sizeof(a));
  snprintf(a.mPrid, sizeof(a.mPrid), "%s", kPrid);
  snprintf(a.mRealm, sizeof(a.mRealm), "%s", kRealm);
  a.mAlg = alg;
  a.mQopCnt = 1;
  a.mQop[0] = sipDigestQop_Auth;
  auto& k = a.u.digestAKA;
  for (int i = 0; i < 32; ++i) k.mAuthInfo[i] = static_cast<char>(0xA0 + i);  // RAND || AUTN
  k.mAuthInfoLen = 32;
  memcpy(k.mXres, xres.data(), xres.size());
  k.mXresLen = static_cast<xui16>(xres.size());
  // The comma runs both stores in one loop. IK gets bytes 0x00 to 0x0F and CK gets 0xF0 to 0xFF,
  // which the 401 shows as "000102…0f" and "f0f1…ff".
  for (int i = 0; i < 16; ++i) k.mIk[i] = static_cast<char>(i), k.mCk[i] = static_cast<char>(0xF0 | i);
  k.mIkLen = 16;
  k.mCkLen = 16;
  return a;
}

// Builds a vector that carries a fixed nonce and a stored response instead of a password. The
// cases accept the UE's response only when it equals the stored string; one that differs in its
// last digit is refused. Its 401 names MD5, offers no qop and sends the 10 nonce bytes in Base64.
SipAuthInfo ktVector() {
  SipAuthInfo a;
  memset(&a, 0, sizeof(a));
  snprintf(a.mPrid, sizeof(a.mPrid), "%s", kPrid);
  snprintf(a.mRealm, sizeof(a.mRealm), "%s", kRealm);
  a.mAlg = sipDigestAlg_MD5_KT;
  // The nonce is copied with an explicit length and recorded in mNonceLen, because it contains
  // non-text bytes and is not read as a string.
  memcpy(a.u.digestMD5KT.mNonce, "kt-nonce\x01\x02", 10);
  a.u.digestMD5KT.mNonceLen = 10;
  snprintf(a.u.digestMD5KT.mResponse, sizeof(a.u.digestMD5KT.mResponse), "%s", "6629fae49393a05397450978507c4ef1");
  return a;
}

// Builds an MD5 vector with an empty password and mChosen set to 1, storing the hex MD5 of
// "prid:realm:password" as H(A1). The UE still answers from kPasswd, so an accepted answer shows
// that the core checks against the stored hash.
SipAuthInfo ha1Vector(SipDigestAlg alg) {
  SipAuthInfo a = md5Vector(kPrid, kRealm, "", alg, 1);
  a.u.digestMD5.mChosen = 1;
  snprintf(a.u.digestMD5.u.mHA1, sizeof(a.u.digestMD5.u.mHA1), "%s",
           md5Hex(std::string(kPrid) + ":" + kRealm + ":" + kPasswd).c_str());
  return a;
}

// One parameterized case holds a vector factory, an edit applied to the UE's credentials after
// they were filled from the 401, and whether the answer must be accepted.
struct DigestCase {
  const char* mName;
  std::function<SipAuthInfo()> mVector;
  // The UE's credentials from the challenge (already filled from it).
  std::function<void(DigestIn&, std::string& opaque, std::string& response)> mAnswer;
  bool mAccepted;
  // These two fields set the core's mUseOpaque and mCheckNonceCount. Both default to false, so
  // most cases list only the first four fields.
  bool mUseOpaque = false;
  bool mCheckNc = false;
};

class RegDigest : public RegCoreTest, public ::testing::WithParamInterface<DigestCase> {
 public:
  // The binding challenged with vector v; the 401's WWW-Authenticate value.
  std::string mChallenge(Ue& ue, const SipAuthInfo& v, SipRegBindId* pId) {
    // The first REGISTER carries no credentials, so the core reports Registering. The test then
    // gives the binding one vector (index 0 of 1) and asks for a challenge, which must go out as a
    // 401.
    mPush(ue.mRegister());
    *pId = sLastEventId();
    EXPECT_EQ(sLastEvent(), sipRegBindEvt_Registering);
    EXPECT_EQ(sipRegSetAuth(*pId, &v, 0, 1), sipRtn_OK);
    EXPECT_EQ(sipRegReqAuth(*pId, 0), sipRtn_OK);
    EXPECT_EQ(status(mLastSent()), 401);
    return header(mLastSent(), "WWW-Authenticate");
  }
};

TEST_P(RegDigest, CredentialsAreCheckedAgainstTheChallenge) {
  const DigestCase& c = GetParam();
  // Both options must be set before mStart, because mStart starts the core with mParm.
  mParm.mUseOpaque = c.mUseOpaque ? uTrue : uFalse;
  mParm.mCheckNonceCount = c.mCheckNc ? uTrue : uFalse;
  mStart();
  Ue ue;
  SipRegBindId id = 0;
  const SipAuthInfo v = c.mVector();
  const std::string ch = mChallenge(ue, v, &id);
  ASSERT_FALSE(ch.empty());

  // The credentials are filled as a UE would fill them from the 401: realm, nonce and algorithm
  // are copied, and the first offered qop is taken.
  DigestIn d;
  d.mUser = kPrid;
  d.mRealm = authParam(ch, "realm");
  d.mNonce = authParam(ch, "nonce");
  d.mAlg = authParam(ch, "algorithm");
  const std::string qops = authParam(ch, "qop");
  // For "auth,auth-int" this yields "auth". With no comma, find returns npos and the whole value
  // is kept; an absent qop (the no-qop and KT vectors) leaves mQop empty.
  d.mQop = qops.empty() ? "" : qops.substr(0, qops.find(','));
  // For AKA the password is the XRES. Assigning with its length keeps the zero byte inside kXres,
  // where a C-string copy would stop at the third byte.
  if (v.mAlg == sipDigestAlg_AKAv1_MD5 || v.mAlg == sipDigestAlg_AKAv1_MD5_sess)
    d.mPassword.assign(v.u.digestAKA.mXres, v.u.digestAKA.mXresLen);
  else
    d.mPassword = kPasswd;
  std::string opaque = authParam(ch, "opaque");
  std::string response;
  c.mAnswer(d, opaque, response);
  // d.mBody is sent as the REGISTER body, and the auth-int case covers it in its hash.
  mPush(ue.mRegister(";expires=600", authorization(d, opaque, response), d.mBody));
  // The answer must reach the binding that was challenged, not a new one.
  EXPECT_EQ(sLastEventId(), id);
  if (c.mAccepted) {
    EXPECT_EQ(sLastEvent(), sipRegBindEvt_Authenticated);
    SipRegBindState st = sipRegBindState_Null;
    ASSERT_EQ(sipRegGetBindingState(id, &st), sipRtn_OK);
    EXPECT_EQ(st, sipRegBindState_Authenticated);
    // The challenge leaves nonceCnt at 1, and only an accepted check moves it to 2, as the refused
    // branch confirms.
    EXPECT_EQ(sCtx(id)->nonceCnt, 2u);
    ASSERT_EQ(sipRegAcceptBinding(id, 200, 0), sipRtn_OK);
    EXPECT_EQ(status(mLastSent()), 200);
  } else {
    EXPECT_EQ(sLastEvent(), sipRegBindEvt_AuthFailed);
    // A refused answer emits AuthFailed but keeps the binding in Challenging with its count
    // unchanged.
    EXPECT_EQ(sCtx(id)->bindState, sipRegBindState_Challenging);
    EXPECT_EQ(sCtx(id)->nonceCnt, 1u);
    // The user decides; the pending REGISTER is still answerable.
    ASSERT_EQ(sipRegRejectBinding(id, 403, 0), sipRtn_OK);
    EXPECT_EQ(status(mLastSent()), 403);
    // Rejecting releases the binding, so its context is gone.
    EXPECT_EQ(sCtx(id), nullptr);
  }
}

void keep(DigestIn&, std::string&, std::string&) {}
void withQop(DigestIn& d, const std::string& qop) { d.mQop = qop; }

// Each test is named after mName. A different opaque is refused, while a cleared one is accepted.
// An nc of 00000002 on the first answer is refused only when the nonce count is checked.
INSTANTIATE_TEST_SUITE_P(
    Oracle, RegDigest,
    ::testing::Values(
        DigestCase{"Md5NoQop", [] { return md5Vector(kPrid, kRealm, kPasswd); }, keep, true},
        DigestCase{"Md5Auth", [] { return md5Vector(kPrid, kRealm, kPasswd, sipDigestAlg_MD5, 1); }, keep, true},
        DigestCase{"Md5AuthIntWithBody", [] { return md5Vector(kPrid, kRealm, kPasswd, sipDigestAlg_MD5, 2); },
                   [](DigestIn& d, std::string&, std::string&) {
                     // The vector offers both qops, so the UE switches from the first one to
                     // auth-int and adds a body for the hash to cover.
                     withQop(d, "auth-int");
                     d.mBody = "v=0\r\no=- 1 1 IN IP4 192.0.2.7\r\n";
                   },
                   true},
        DigestCase{"Md5Sess", [] { return md5Vector(kPrid, kRealm, kPasswd, sipDigestAlg_MD5_sess, 1); }, keep, true},
        DigestCase{"StoredHa1", [] { return ha1Vector(sipDigestAlg_MD5); }, keep, true},
        // A stored H(A1) is used as it is, also for MD5-sess.
        DigestCase{"StoredHa1Sess", [] { return ha1Vector(sipDigestAlg_MD5_sess); },
                   [](DigestIn& d, std::string&, std::string& r) {
                     // The expected response is computed on a copy that names MD5 and holds the
                     // known H(A1), while the REGISTER itself still names MD5-sess from d.
                     DigestIn plain = d;
                     plain.mAlg = "MD5";
                     plain.mHa1 = md5Hex(std::string(kPrid) + ":" + kRealm + ":" + kPasswd);
                     r = digestResponse(plain);
                   },
                   true},
        DigestCase{"AkaBinaryXres", [] { return akaVector(sipDigestAlg_AKAv1_MD5, kXres); }, keep, true},
        DigestCase{"AkaSess", [] { return akaVector(sipDigestAlg_AKAv1_MD5_sess, kXres); }, keep, true},
        DigestCase{"Md5KtStoredResponse", ktVector,
                   [](DigestIn&, std::string&, std::string& r) { r = "6629fae49393a05397450978507c4ef1"; }, true},
        DigestCase{"Md5KtOtherResponse", ktVector,
                   [](DigestIn&, std::string&, std::string& r) { r = "6629fae49393a05397450978507c4ef2"; }, false},
        DigestCase{"WrongPassword", [] { return md5Vector(kPrid, kRealm, kPasswd, sipDigestAlg_MD5, 1); },
                   [](DigestIn& d, std::string&, std::string&) { d.mPassword = "guess"; }, false},
        DigestCase{"OtherPrid", [] { return md5Vector(kPrid, kRealm, kPasswd, sipDigestAlg_MD5, 1); },
                   [](DigestIn& d, std::string&, std::string&) { d.mUser = "mallory@ims.example.net"; }, false},
        DigestCase{"OtherRealm", [] { return md5Vector(kPrid, kRealm, kPasswd, sipDigestAlg_MD5, 1); },
                   [](DigestIn& d, std::string&, std::string&) { d.mRealm = "other.example.net"; }, false},
        DigestCase{"OtherNonce", [] { return md5Vector(kPrid, kRealm, kPasswd, sipDigestAlg_MD5, 1); },
                   [](DigestIn& d, std::string&, std::string&) { d.mNonce += "x"; }, false},
        DigestCase{"UpperCaseResponse", [] { return md5Vector(kPrid, kRealm, kPasswd, sipDigestAlg_MD5, 1); },
                   [](DigestIn& d, std::string&, std::string& r) {
                     // The right response written in upper-case hex is expected to be refused.
                     r = digestResponse(d);
                     for (char& ch : r) ch = static_cast<char>(toupper(ch));
                   },
                   false},
        DigestCase{"OtherOpaque", [] { return md5Vector(kPrid, kRealm, kPasswd, sipDigestAlg_MD5, 1); },
                   [](DigestIn&, std::string& o, std::string&) { o = "AAAAAAAAAAAAAAAAAAAAAA=="; }, false, true},
        DigestCase{"OpaqueLeftOut", [] { return md5Vector(kPrid, kRealm, kPasswd, sipDigestAlg_MD5, 1); },
                   [](DigestIn&, std::string& o, std::string&) { o.clear(); }, true, true},
        DigestCase{"WrongNcChecked", [] { return md5Vector(kPrid, kRealm, kPasswd, sipDigestAlg_MD5, 1); },
                   [](DigestIn& d, std::string&, std::string&) { d.mNc = "00000002"; }, false, false, true},
        DigestCase{"WrongNcNotChecked", [] { return md5Vector(kPrid, kRealm, kPasswd, sipDigestAlg_MD5, 1); },
                   [](DigestIn& d, std::string&, std::string&) { d.mNc = "00000002"; }, true},
        DigestCase{"AkaXresNotEightBytes", [] { return akaVector(sipDigestAlg_AKAv1_MD5, kXres.substr(0, 7)); }, keep,
                   false}),
    [](const ::testing::TestParamInfo<DigestCase>& info) { return std::string(info.param.mName); });

class RegChallenge : public RegCoreTest {};

// The UE's credentials (qop auth) answering the 401 it was sent.
DigestIn authAnswer(const std::string& sent) {
  // Builds credentials for qop auth with the fixed realm and password, taking the nonce from the
  // 401's WWW-Authenticate.
  DigestIn d;
  d.mUser = kPrid;
  d.mRealm = kRealm;
  d.mPassword = kPasswd;
  d.mQop = "auth";
  d.mNonce = authParam(header(sent, "WWW-Authenticate"), "nonce");
  return d;
}

// What the 401 carries for each kind of vector.
TEST_F(RegChallenge, ChallengeFieldsFollowTheVector) {
  // With opaque on, every 401 carries an opaque derived from the binding id.
  mParm.mUseOpaque = uTrue;
  mStart();
  Ue ue;
  mPush(ue.mRegister());
  const SipRegBindId id = sLastEventId();
  // The opaque: Base64 of {bindId, replaceBindId}, host order.
  std::string key(16, '\0');
  // The id fills the first 8 of the 16 bytes, and the remaining 8 stay zero.
  memcpy(&key[0], &id, 8);
  const std::string opaque = base64Encode(key);
  // Sixteen bytes make six Base64 groups of four characters, padding included, for 24 in all.
  ASSERT_EQ(opaque.size(), 24u);

  // For MD5-sess with two qops, the 401 names that algorithm, offers "auth,auth-int" and carries
  // stale=false.
  SipAuthInfo md5 = md5Vector(kPrid, kRealm, kPasswd, sipDigestAlg_MD5_sess, 2);
  ASSERT_EQ(sipRegSetAuth(id, &md5, 0, 1), sipRtn_OK);
  ASSERT_EQ(sipRegReqAuth(id, 0), sipRtn_OK);
  std::string ch = header(mLastSent(), "WWW-Authenticate");
  EXPECT_EQ(ch.compare(0, 7, "Digest "), 0) << ch;
  EXPECT_EQ(authParam(ch, "realm"), kRealm);
  EXPECT_EQ(authParam(ch, "algorithm"), "MD5-sess");
  EXPECT_EQ(authParam(ch, "qop"), "auth,auth-int");
  EXPECT_EQ(authParam(ch, "stale"), "false");
  EXPECT_EQ(authParam(ch, "opaque"), opaque);
  // The nonce: Base64 of seconds (8), key length (2), key (16), count (1).
  const std::string n1 = base64Decode(authParam(ch, "nonce"));
  // The nonce is 8 + 2 + 16 + 1 = 27 bytes, and the key starts at offset 10, after the seconds and
  // the length.
  ASSERT_EQ(n1.size(), 27u);
  EXPECT_EQ(n1.substr(10, 16), key);
  EXPECT_EQ(static_cast<unsigned char>(n1[26]), 0u);  // no challenge before this one
  // The first challenge leaves authCnt at 1 and nonceCnt at 1.
  EXPECT_EQ(sCtx(id)->authCnt, 1u);
  EXPECT_EQ(sCtx(id)->nonceCnt, 1u);

  // The same opaque for a second challenge, a count of 1 in the nonce.
  mPush(ue.mRegister());
  // A REGISTER without credentials ends in AuthFailed. The same binding is then challenged with an
  // AKA vector, which brings only qop auth, no stale, the same opaque, and IK and CK in hex.
  ASSERT_EQ(sLastEvent(), sipRegBindEvt_AuthFailed);
  SipAuthInfo aka = akaVector(sipDigestAlg_AKAv1_MD5, kXres);
  ASSERT_EQ(sipRegSetAuth(id, &aka, 0, 1), sipRtn_OK);
  ASSERT_EQ(sipRegReqAuth(id, 0), sipRtn_OK);
  ch = header(mLastSent(), "WWW-Authenticate");
  EXPECT_EQ(authParam(ch, "algorithm"), "AKAv1-MD5");
  EXPECT_EQ(authParam(ch, "qop"), "auth");
  EXPECT_EQ(authParam(ch, "stale"), "");
  EXPECT_EQ(authParam(ch, "opaque"), opaque);
  EXPECT_EQ(authParam(ch, "ik"), "000102030405060708090a0b0c0d0e0f");
  EXPECT_EQ(authParam(ch, "ck"), "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  const std::string n2 = base64Decode(authParam(ch, "nonce"));
  // The decoded nonce must begin with the 32 bytes of authentication info; nothing after them is
  // read.
  ASSERT_GE(n2.size(), 32u);
  EXPECT_EQ(n2.substr(0, 32), std::string(aka.u.digestAKA.mAuthInfo, 32));
  EXPECT_EQ(sCtx(id)->authCnt, 2u);

  mPush(ue.mRegister());
  // A third challenge uses the KT vector: MD5, no stale, no qop, and a nonce of exactly the 10
  // stored bytes.
  SipAuthInfo kt = ktVector();
  ASSERT_EQ(sipRegSetAuth(id, &kt, 0, 1), sipRtn_OK);
  ASSERT_EQ(sipRegReqAuth(id, 0), sipRtn_OK);
  ch = header(mLastSent(), "WWW-Authenticate");
  EXPECT_EQ(authParam(ch, "algorithm"), "MD5");
  EXPECT_EQ(authParam(ch, "stale"), "");
  EXPECT_EQ(authParam(ch, "qop"), "");
  EXPECT_EQ(base64Decode(authParam(ch, "nonce")), std::string(kt.u.digestMD5KT.mNonce, 10));
}

// The count of a challenge moves on with each accepted check.
TEST_F(RegChallenge, NonceCountFollowsTheChecksOfOneChallenge) {
  mParm.mCheckNonceCount = uTrue;
  // Re-registrations are checked too, so each refresh's Authorization must carry a valid,
  // increasing nc.
  mParm.mAuthReRegi = uTrue;
  mStart();
  Ue ue;
  mPush(ue.mRegister());
  const SipRegBindId id = sLastEventId();
  SipAuthInfo v = md5Vector(kPrid, kRealm, kPasswd, sipDigestAlg_MD5, 1);
  ASSERT_EQ(sipRegSetAuth(id, &v, 0, 1), sipRtn_OK);
  ASSERT_EQ(sipRegReqAuth(id, 0), sipRtn_OK);
  DigestIn d = authAnswer(mLastSent());
  mPush(ue.mRegister(";expires=600", authorization(d)));
  ASSERT_EQ(sLastEvent(), sipRegBindEvt_Authenticated);
  ASSERT_EQ(sipRegAcceptBinding(id, 200, 0), sipRtn_OK);
  // A re-registration must carry the next count.
  d.mNc = "00000002";
  mPush(ue.mRegister(";expires=600", authorization(d)));
  EXPECT_EQ(sLastEvent(), sipRegBindEvt_Refreshed);
  ASSERT_EQ(sipRegAcceptBinding(id, 200, 0), sipRtn_OK);
  // Replaying nc 00000002 is refused, yet the binding stays Registered: a failed check on a
  // refresh does not drop it.
  mPush(ue.mRegister(";expires=600", authorization(d)));  // the same count again
  EXPECT_EQ(sLastEvent(), sipRegBindEvt_AuthFailed);
  EXPECT_EQ(sCtx(id)->bindState, sipRegBindState_Registered);
}

// A 401 the user sends on a Registered binding makes the next REGISTER an
// answer to it, whether re-registrations are checked or not.
TEST_F(RegChallenge, ChallengeOfARegisteredBindingIsAnsweredByTheNextRegister) {
  mStart();
  Ue ue;
  const SipRegBindId id = mRegister(ue);
  ASSERT_NE(id, 0u);
  SipAuthInfo v = md5Vector(kPrid, kRealm, kPasswd, sipDigestAlg_MD5, 1);
  ASSERT_EQ(sipRegSetAuth(id, &v, 0, 1), sipRtn_OK);
  // Re-registrations are not checked here, so the refresh is reported as Refreshed. The vector
  // comes into use only when the user answers the refresh with 401.
  mPush(ue.mRegister());
  ASSERT_EQ(sLastEvent(), sipRegBindEvt_Refreshed);
  ASSERT_EQ(sipRegRespond(id, 401, 0), sipRtn_OK);
  EXPECT_EQ(status(mLastSent()), 401);
  // The flag makes the next REGISTER count as the answer to this 401. It is cleared once that
  // answer is accepted, and the state never leaves Registered.
  EXPECT_EQ(sCtx(id)->flags.isChallengingInRegistered, 1u);
  DigestIn d = authAnswer(mLastSent());
  mPush(ue.mRegister(";expires=600", authorization(d)));
  EXPECT_EQ(sLastEvent(), sipRegBindEvt_Authenticated);
  EXPECT_EQ(sCtx(id)->bindState, sipRegBindState_Registered);
  EXPECT_EQ(sCtx(id)->flags.isChallengingInRegistered, 0u);
  ASSERT_EQ(sipRegAcceptBinding(id, 200, 0), sipRtn_OK);
  EXPECT_EQ(status(mLastSent()), 200);
}

// After mMaxAuthCnt challenges the next answer is still checked; the one
// after the challenge that exceeds it is refused with 403.
TEST_F(RegChallenge, TooManyChallengesEndWith403) {
  // With a limit of 2, challenges one and two each draw a REGISTER without credentials, which ends
  // in AuthFailed. The third challenge exceeds the limit, and the REGISTER after it gets a 403 and
  // MaxAuthCntReached, and its binding is released.
  mParm.mMaxAuthCnt = 2;
  mStart();
  Ue ue;
  mPush(ue.mRegister());
  const SipRegBindId id = sLastEventId();
  SipAuthInfo v = md5Vector(kPrid, kRealm, kPasswd);
  ASSERT_EQ(sipRegSetAuth(id, &v, 0, 1), sipRtn_OK);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(sipRegReqAuth(id, 0), sipRtn_OK);
    mPush(ue.mRegister());
    ASSERT_EQ(sLastEvent(), sipRegBindEvt_AuthFailed) << i;
  }
  ASSERT_EQ(sipRegReqAuth(id, 0), sipRtn_OK);
  auto sent = mPush(ue.mRegister());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(status(sent[0]), 403);
  EXPECT_EQ(sLastEvent(), sipRegBindEvt_MaxAuthCntReached);
  EXPECT_EQ(sCtx(id), nullptr);
}

// No answer within 5 s of a challenge cancels the registration.
TEST_F(RegChallenge, UnansweredChallengeIsCanceledAfterFiveSeconds) {
  mStart();
  Ue ue;
  mPush(ue.mRegister());
  const SipRegBindId id = sLastEventId();
  SipAuthInfo v = md5Vector(kPrid, kRealm, kPasswd);
  ASSERT_EQ(sipRegSetAuth(id, &v, 0, 1), sipRtn_OK);
  ASSERT_EQ(sipRegReqAuth(id, 0), sipRtn_OK);
  // At 4.8 s the binding still exists. Another 0.4 s passes the 5 s mark, and the registration is
  // canceled and released.
  sipHarnessAdvanceMs(4800);
  EXPECT_NE(sCtx(id), nullptr);
  sipHarnessAdvanceMs(400);
  EXPECT_EQ(sLastEvent(), sipRegBindEvt_RegisteringCanceled);
  EXPECT_EQ(sCtx(id), nullptr);
}

}  // namespace
