// PDUs 7 and 8: digest challenges and credentials decode into one node per
// parameter, write back in their fixed form and dump; encoders and dumpers
// at every buffer size; damaged trees.
#include <string>
#include <vector>

#include "SipTrail.h"
#include "SipValueCase.h"

namespace {

// 32 lower-case hexadecimal digits, the only form the credential rows accept as a digest response.
const std::string kHex32 = "0123456789abcdef0123456789abcdef";

// A quoted string of n x's, n + 2 bytes in all, for probing the 256-byte limit on quoted values.
std::string sQ(size_t n) { return "\"" + std::string(n, 'x') + "\""; }

// Walks the decoded list from the head pointer stored at out and collects each node's choice in
// list order.
template <typename Node>
std::vector<xui16> sChoices(void* out) {
  std::vector<xui16> v;
  for (const Node* n = *static_cast<Node**>(out); n != nullptr; n = n->next) v.push_back(n->value.choice);
  return v;
}

// Each row gives the text and whether it decodes, then for a refusal an error number and the
// offset where decoding stopped, and for an accepted text a rewrite and a piece of the dump.
// Offsets count the bytes before the fault: 17 in "Digest realm=home " is everything up to the
// trailing blank, and "stale=trueish" also stops at 17, right after "true". Likewise MD5-sessx
// stops at 25, after MD5-sess, while MD5x and MD5-foo become other algorithms.
TEST(SipDigestChallenge, EdgeCases) {
  SipCodecRun r;
  // The scheme and names match in any case and are rewritten in their fixed form, and folded line
  // breaks count as blanks. Faults before the first parameter give error 1 at offset 0, faults
  // after it give 36 with the offset. A quoted value may be followed by a blank, a token may not.
  // Known names with a value of the wrong form, such as stale=yes or a quoted algorithm, become
  // generic parameters.
  sipCheckValueCases(
      r, FS_DigestChallenge_PDU,
      {
          {R"(Digest realm="home", nonce="abc")", true, 0, 0, R"(Digest realm="home",nonce="abc")",
           "  mDigCln {\n    mRealm 'home'\n  }\n  mDigCln {\n    mNonce 'abc'\n  }\n"},
          {R"(digest REALM = "home")", true, 0, 0, R"(Digest realm="home")", "mRealm 'home'"},
          {"Digest\r\n realm=\"home\"", true, 0, 0, R"(Digest realm="home")", "mRealm 'home'"},
          {"Digest \r\n\trealm=\"home\" ,\r\n nonce=\"n\"", true, 0, 0,
           R"(Digest realm="home",nonce="n")", "mNonce 'n'"},
          {"Digest", false, 1, 0},
          {"Digest ", false, 1, 0},
          {R"(Digest, realm="r")", false, 1, 0},
          {R"(Digest ,realm="r")", false, 1, 0},
          {R"(Basic realm="r")", false, 1, 0},
          {R"(Digestrealm="r")", false, 1, 0},
          {R"(Digest realm="a",)", false, 36, 16},
          {R"(Digest realm="a", Digest realm="b")", false, 36, 16},
          {R"(Digest realm=home)", true, 0, 0, "",
           "    mAuthPrm {\n      mName realm\n      mValueToken home\n    }\n"},
          {"Digest realm=home ", false, 36, 17},
          {R"(Digest realm="home" )", true, 0, 0, R"(Digest realm="home")", "mRealm"},
          {R"(Digest realmx="a")", true, 0, 0, "", "mName realmx\n      mValueQStr 'a'\n"},
          {R"(Digest realm="a",realm="b")", true, 0, 0, "", "mRealm 'a'\n  }\n  mDigCln {\n    mRealm 'b'"},
          {R"(Digest realm="a\"b")", true, 0, 0, "", "mRealm 'a\\\"b'\n"},
          {R"(Digest opaque="")", true, 0, 0, "", "mOpaque ''\n"},
          {R"(Digest domain="sip:a sip:b",ik="00ff",ck="11ee")", true, 0, 0, "",
           "mDomain 'sip:a sip:b'\n  }\n  mDigCln {\n    mIkPrm '00ff'\n  }\n  mDigCln {\n    mCkPrm '11ee'"},
          // stale
          {"Digest stale=TRUE", true, 0, 0, "Digest stale=true", "    Stale_true\n"},
          {"Digest stale=false", true, 0, 0, "", "    Stale_false\n"},
          {"Digest stale=yes", true, 0, 0, "", "mName stale\n      mValueToken yes\n"},
          {R"(Digest stale="true")", true, 0, 0, "", "mValueQStr 'true'"},
          {"Digest stale=trueish", false, 36, 17},
          // algorithm
          {R"(Digest algorithm=md5,realm="r")", true, 0, 0, R"(Digest algorithm=MD5,realm="r")",
           "    mAlg {\n      mAlgVal {\n        BasicAlg_MD5\n      }\n    }\n"},
          {"Digest algorithm=MD5", true, 0, 0, "", "BasicAlg_MD5\n"},
          {"Digest algorithm = MD5\r\n ,nonce=\"n\"", true, 0, 0, R"(Digest algorithm=MD5,nonce="n")",
           "BasicAlg_MD5\n"},
          {"Digest algorithm=md5-SESS", true, 0, 0, "Digest algorithm=MD5-sess", "BasicAlg_MD5_sess\n"},
          {"Digest algorithm=AKAv1-MD5", true, 0, 0, "", "BasicAlg_AKAv1_MD5\n"},
          {"Digest algorithm=akav1-md5-sess", true, 0, 0, "Digest algorithm=AKAv1-MD5-sess",
           "BasicAlg_AKAv1_MD5_sess\n"},
          {"Digest algorithm=MD5x", true, 0, 0, "", "mOtherAlg MD5x\n"},
          {"Digest algorithm=MD5-foo", true, 0, 0, "", "mOtherAlg MD5-foo\n"},
          {"Digest algorithm=MD5-sessx", false, 36, 25},
          {R"(Digest algorithm="MD5")", true, 0, 0, "", "mName algorithm\n"},
          {"Digest algorithm=", false, 1, 0},
          // qop
          {R"(Digest qop="auth,auth-int")", true, 0, 0, "",
           "    mQopOptions {\n      mQopValList {\n        mQopVal {\n          BasicQopVal_auth\n"
           "        }\n        mQopVal {\n          BasicQopVal_auth_int\n        }\n      }\n    }\n"},
          {R"(Digest QOP = "AUTH-INT,tok" )", true, 0, 0, R"(Digest qop="auth-int,tok")",
           "mOtherQopVal tok\n"},
          {R"(Digest qop="auth-foo")", true, 0, 0, "", "mOtherQopVal auth-foo\n"},
          {R"(Digest qop="auth, auth-int")", true, 0, 0, "", "mValueQStr 'auth, auth-int'"},
          {R"(Digest qop="")", true, 0, 0, "", "mName qop\n      mValueQStr ''"},
          {"Digest qop=auth", true, 0, 0, "", "mName qop\n      mValueToken auth\n"},
          {R"(Digest qop="auth-intx")", true, 0, 0, "", "mValueQStr 'auth-intx'"},
          // quoted values: at most 256 bytes
          {"Digest realm=" + sQ(256), true, 0, 0, "", "mRealm '" + std::string(256, 'x') + "'"},
          {"Digest realm=" + sQ(257), false, 1, 0},
          {"Digest x=y,realm=" + sQ(257), false, 36, 10},
          // a quoted value ends at a bare line break
          {"Digest realm=\"a\nb\"", false, 1, 0},
          {"Digest realm=\"a\r\n b\"", true, 0, 0, "", "mRealm 'a\r\n b'"},
      });
}

TEST(SipDigestChallenge, NodesInTextOrder) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_DigestChallenge_PDU,
                      R"(Digest realm="r", domain="d", nonce="n", opaque="o", stale=true, )"
                      R"(algorithm=MD5, qop="auth", ik="i", ck="c", x=y)"),
            uTrue);
  // Each parameter gets its own node, and the ten kinds come out as choices 1 to 10 in the order
  // the text gives them, the generic x=y last.
  EXPECT_EQ(sChoices<FS_DigestChallenge_>(r.mOut),
            (std::vector<xui16>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// Credential rows in the same form. username is rewritten quoted and followed by a blank even when
// read as a token; response needs exactly 32 lower-case hex digits and nc exactly 8 lower-case hex
// digits with no blank after, otherwise the parameter becomes generic or the text is refused; qop
// is unquoted here, its quoted form going generic; integrity-protected takes only a quoted
// lower-case yes or no.
TEST(SipDigestCredential, EdgeCases) {
  SipCodecRun r;
  // The response parameter as it is written back, reused by several rows.
  const std::string resp = "response=\"" + kHex32 + "\"";
  // A 300-byte username is accepted, so the 256-byte cap the auts rows check does not hold for it.
  // The NUL row is built with an explicit length of 22 bytes because a C string would end at the
  // NUL.
  sipCheckValueCases(
      r, FS_DigestCredential_PDU,
      {
          {R"(Digest username="alice", realm="home", nonce="abc", uri="sip:home", )" + resp, true, 0,
           0, R"(Digest username="alice" ,realm="home",nonce="abc",uri="sip:home",)" + resp,
           "  mDigResp {\n    mUserName alice\n  }\n  mDigResp {\n    mRealm 'home'\n  }\n"
           "  mDigResp {\n    mNonce 'abc'\n  }\n  mDigResp {\n    mDigestUri 'sip:home'\n  }\n"
           "  mDigResp {\n    mDResp " + kHex32 + "\n  }\n"},
          {"Digest username=alice@home.net", true, 0, 0, R"(Digest username="alice@home.net" )",
           "mUserName alice@home.net\n"},
          {"Digest username=alice ", false, 36, 21},
          {R"(Digest username="alice" )", true, 0, 0, R"(Digest username="alice" )", "mUserName alice\n"},
          {"Digest username=\"" + std::string(300, 'u') + "\"", true, 0, 0,
           "Digest username=\"" + std::string(300, 'u') + "\" ", "mUserName uuu"},
          {R"(Digest username="a\"b")", true, 0, 0, R"(Digest username="a\"b" )", "mUserName a\\\"b\n"},
          // A quoted pair with a NUL cannot be kept in the text: the
          // parameter is a generic one, whose bytes are counted.
          {std::string("Digest username=\"a\\\0b\"", 22), true, 0, 0, "", "mName username\n"},
          // response: exactly 32 lower-case hexadecimal digits
          {"Digest response=\"" + kHex32.substr(0, 31) + "A\"", true, 0, 0, "", "mName response\n"},
          {"Digest response=\"" + kHex32.substr(1) + "\"", true, 0, 0, "", "mName response\n"},
          {"Digest response=\"" + kHex32 + "0\"", true, 0, 0, "", "mName response\n"},
          {"Digest response = \"" + kHex32 + "\" ", true, 0, 0, "Digest " + resp, "mDResp "},
          // nc: exactly 8, nothing consumed after
          {"Digest nc=00000001", true, 0, 0, "", "mNonceCount 00000001\n"},
          {"Digest nc=0000000A", true, 0, 0, "", "mName nc\n      mValueToken 0000000A\n"},
          {"Digest nc=000000012", false, 36, 18},
          {"Digest nc=00000001 ", false, 36, 18},
          // qop: unquoted
          {"Digest qop=auth, nc=00000001", true, 0, 0, "Digest qop=auth,nc=00000001",
           "    mMessageQop {\n      mQopVal {\n        BasicQopVal_auth\n      }\n    }\n"},
          {"Digest qop=auth", true, 0, 0, "", "BasicQopVal_auth\n"},
          {"Digest qop=AUTH-INT", true, 0, 0, "Digest qop=auth-int", "BasicQopVal_auth_int\n"},
          {R"(Digest qop="auth")", true, 0, 0, "", "mName qop\n      mValueQStr 'auth'\n"},
          {"Digest qop=tok", true, 0, 0, "", "mOtherQopVal tok\n"},
          // integrity-protected: "yes" or "no" quoted, in lower case
          {R"(Digest integrity-protected="yes")", true, 0, 0, "",
           "    mIntegrityProtected {\n      Protected_yes\n    }\n"},
          {R"(Digest Integrity-Protected = "no")", true, 0, 0, R"(Digest integrity-protected="no")",
           "Protected_no\n"},
          {"Digest integrity-protected=yes", true, 0, 0, "", "mName integrity-protected\n"},
          {R"(Digest integrity-protected="YES")", true, 0, 0, "", "mValueQStr 'YES'"},
          // auts: at most 256 bytes
          {"Digest auts=" + sQ(256), true, 0, 0, "", "mAuts 'xxx"},
          {"Digest auts=" + sQ(257), false, 1, 0},
          // algorithm
          {"Digest algorithm=AKAv1-MD5", true, 0, 0, "", "BasicAlg_AKAv1_MD5\n"},
          {R"(Digest algorithm=AKAv1-MD5,realm="r")", true, 0, 0, "", "BasicAlg_AKAv1_MD5\n"},
          // the other quoted parameters
          {R"(Digest cnonce="c",opaque="o",auts="a")", true, 0, 0, "",
           "mCNonce 'c'\n  }\n  mDigResp {\n    mOpaque 'o'\n  }\n  mDigResp {\n    mAuts 'a'\n"},
          {R"(Digest realm="r", Digest realm="s")", false, 36, 16},
          {"Digest username", false, 1, 0},
      });
}

// The qop "auth" followed by a blank is the other token "auth", which is
// written without the blank and so reads back as the basic value.
TEST(SipDigestCredential, QopAuthBeforeABlankIsAnotherToken) {
  SipCodecRun r;
  sipCheckValueCases(r, FS_DigestCredential_PDU,
                     {{"Digest qop=auth ,nc=00000001", true, 0, 0, "Digest qop=auth,nc=00000001",
                       "mOtherQopVal auth\n"}},
                     false);
  ASSERT_EQ(r.mDecode(FS_DigestCredential_PDU, "Digest qop=auth,nc=00000001"), uTrue);
  EXPECT_NE(r.mTrace(FS_DigestCredential_PDU, r.mOut).find("BasicQopVal_auth\n"), std::string::npos);
}

TEST(SipDigestCredential, NodesInTextOrder) {
  SipCodecRun r;
  // One parameter of each of the thirteen credential kinds, generic p=q included; on failure the
  // error number is printed.
  ASSERT_EQ(r.mDecode(FS_DigestCredential_PDU,
                      "Digest username=u, realm=\"r\", nonce=\"n\", uri=\"x\", response=\"" + kHex32 +
                          "\", algorithm=MD5, cnonce=\"c\", opaque=\"o\", qop=auth, nc=00000001, "
                          "integrity-protected=\"no\", p=q, auts=\"a\""),
            uTrue)
      << r.mErrNo();
  // Choices 1 to 13 in text order, one node per parameter.
  EXPECT_EQ(sChoices<FS_DigestCredential_>(r.mOut),
            (std::vector<xui16>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

// ---------------------------------------------------------------------------
// Every buffer size.

const std::string kDC = "DigCln DigestChallenge ";

// Each pair joins a slice of the expected output to the node path, innermost node first and in the
// form the error messages use, that writes it; the scheme and the commas sit at the
// DigestChallenge level alone.
TEST(SipDigestTrail, ChallengeEncodeAtEverySize) {
  SipCodecRun r;
  // stale=false, MD5-sess and the two-value qop reach the nested algorithm and qop nodes, while
  // k=v and k2="q" are generic parameters with a token and a quoted value.
  ASSERT_EQ(r.mDecode(FS_DigestChallenge_PDU,
                      R"(Digest realm="r", stale=false, algorithm=MD5-sess, qop="auth,x", ik="i", )"
                      R"(k=v, k2="q")"),
            uTrue);
  // Path prefix shared by the nodes inside the quoted qop list.
  const std::string qo = "QopOptions " + kDC;
  sipCheckEveryEncodeSize(r, FS_DigestChallenge_PDU, r.mOut,
                          {{"Digest ", "DigestChallenge "},
                           {R"(realm="r")", kDC},
                           {",", "DigestChallenge "},
                           {"stale=false", kDC},
                           {",", "DigestChallenge "},
                           {"algorithm=", "Alg " + kDC},
                           {"MD5-sess", "AlgVal Alg " + kDC},
                           {",", "DigestChallenge "},
                           {"qop=\"", qo},
                           {"auth", "QopVal QopValList " + qo},
                           {",", "QopValList " + qo},
                           {"x", "QopVal QopValList " + qo},
                           {"\"", qo},
                           {",", "DigestChallenge "},
                           {R"(ik="i")", kDC},
                           {",", "DigestChallenge "},
                           {"k=v", "AuthPrm " + kDC},
                           {",", "DigestChallenge "},
                           {R"(k2="q")", "AuthPrm " + kDC}});
}

// Pairs each slice of the dump with the node path that produces it. With uFalse the quoted values
// come out in hex form, realm "r" as '72'H and the generic "v" as '76'H, unlike the text form the
// edge cases match.
TEST(SipDigestTrail, ChallengeDumpAtEverySize) {
  SipCodecRun r;
  // stale=true, the unknown algorithm x and the generic k="v" cover the dump of each nested node
  // kind.
  ASSERT_EQ(r.mDecode(FS_DigestChallenge_PDU,
                      R"(Digest realm="r", stale=true, algorithm=x, qop="auth", k="v")"),
            uTrue);
  // dc, qo and ql are the nested path prefixes, innermost first.
  const std::string dc = "DigCln DigestChallenge ";
  const std::string qo = "QopOptions " + dc;
  const std::string ql = "QopValList " + qo;
  sipCheckEveryTraceSize(r, FS_DigestChallenge_PDU, r.mOut,
                         {{"pointer DigestChallenge ::\n{\n", ""},
                          {"  mDigCln {\n    mRealm '72'H\n  }\n", dc},
                          {"  mDigCln {\n    Stale_true\n  }\n", dc},
                          {"  mDigCln {\n", dc},
                          {"    mAlg {\n", "Alg " + dc},
                          {"      mAlgVal {\n        mOtherAlg x\n      }\n", "AlgVal Alg " + dc},
                          {"    }\n", "Alg " + dc},
                          {"  }\n  mDigCln {\n", dc},
                          {"    mQopOptions {\n", qo},
                          {"      mQopValList {\n", ql},
                          {"        mQopVal {\n          BasicQopVal_auth\n        }\n", "QopVal " + ql},
                          {"      }\n", ql},
                          {"    }\n", qo},
                          {"  }\n  mDigCln {\n", dc},
                          {"    mAuthPrm {\n      mName k\n      mValueQStr '76'H\n    }\n",
                           "AuthPrm " + dc},
                          {"  }\n", dc},
                          {"}\n", "DigestChallenge "}},
                         "DigestChallenge", uFalse);
}

// Path of a credential parameter node inside the list.
const std::string kDR = "DigResp DigestCredential ";

// username u read as a token is written quoted with a trailing blank, qop stays unquoted and nc
// keeps its lower-case a.
TEST(SipDigestTrail, CredentialEncodeAtEverySize) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_DigestCredential_PDU,
                      "Digest username=u, response=\"" + kHex32 +
                          "\", algorithm=AKAv1-MD5, qop=auth-int, nc=0000000a, "
                          "integrity-protected=\"yes\", p=q, auts=\"a\""),
            uTrue);
  sipCheckEveryEncodeSize(r, FS_DigestCredential_PDU, r.mOut,
                          {{"Digest ", "DigestCredential "},
                           {"username=\"u\" ", kDR},
                           {",", "DigestCredential "},
                           {"response=\"" + kHex32 + "\"", kDR},
                           {",", "DigestCredential "},
                           {"algorithm=", "Alg " + kDR},
                           {"AKAv1-MD5", "AlgVal Alg " + kDR},
                           {",", "DigestCredential "},
                           {"qop=", "MessageQop " + kDR},
                           {"auth-int", "QopVal MessageQop " + kDR},
                           {",", "DigestCredential "},
                           {"nc=0000000a", kDR},
                           {",", "DigestCredential "},
                           {"integrity-protected=\"yes\"", "IntegrityProtected " + kDR},
                           {",", "DigestCredential "},
                           {"p=q", "AuthPrm " + kDR},
                           {",", "DigestCredential "},
                           {"auts=\"a\"", kDR}});
}

// Without the final flag the dump shows values as text, as in mUserName u.
TEST(SipDigestTrail, CredentialDumpAtEverySize) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_DigestCredential_PDU,
                      "Digest username=u, qop=auth, integrity-protected=\"no\", nc=00000001"),
            uTrue);
  sipCheckEveryTraceSize(r, FS_DigestCredential_PDU, r.mOut,
                         {{"pointer DigestCredential ::\n{\n", ""},
                          {"  mDigResp {\n    mUserName u\n  }\n", kDR},
                          {"  mDigResp {\n", kDR},
                          {"    mMessageQop {\n", "MessageQop " + kDR},
                          {"      mQopVal {\n        BasicQopVal_auth\n      }\n",
                           "QopVal MessageQop " + kDR},
                          {"    }\n", "MessageQop " + kDR},
                          {"  }\n  mDigResp {\n", kDR},
                          {"    mIntegrityProtected {\n      Protected_no\n    }\n",
                           "IntegrityProtected " + kDR},
                          {"  }\n  mDigResp {\n    mNonceCount 00000001\n  }\n", kDR},
                          {"}\n", "DigestCredential "}},
                         "DigestCredential");
}

// ---------------------------------------------------------------------------
// Damaged trees.

FS_DigCln* sFirstCln(void* out) { return &(*static_cast<FS_DigestChallenge*>(out))->value; }
// Both helpers reach the value of the list's first node, the node the damage lambdas change.
FS_DigResp* sFirstResp(void* out) { return &(*static_cast<FS_DigestCredential*>(out))->value; }

// Each case decodes the text, damages the first node through its lambda and expects a failure with
// the bracketed reason, the path and the error number: 5 for a choice or length out of range, 1
// for a null qop list. Choices 0 and 11 lie outside the 1 to 10 a challenge node uses, and lengths
// 257 and 0xFFFF exceed the 256-byte quoted limit.
TEST(SipDigestTrail, DamagedChallengesGiveExactTrails) {
  SipCodecRun r;
  using C = SipDamageCase<FS_DigCln>;
  const std::string qo = "QopOptions " + kDC;
  sipCheckDamage<FS_DigCln>(
      r, FS_DigestChallenge_PDU,
      std::vector<C>{
          {"Digest x=y", [](FS_DigCln* v) { v->choice = 11; }, "[DigCln choice] " + kDC, 5},
          {"Digest x=y", [](FS_DigCln* v) { v->choice = 0; }, "[DigCln choice] " + kDC, 5},
          {"Digest stale=true", [](FS_DigCln* v) { v->u.mStale = static_cast<FS_Stale>(2); },
           "[DigCln choice] " + kDC, 5},
          {"Digest algorithm=MD5", [](FS_DigCln* v) { v->u.mAlg.choice = 3; },
           "[AlgVal choice] AlgVal Alg " + kDC, 5},
          {"Digest algorithm=MD5",
           [](FS_DigCln* v) { v->u.mAlg.u.mBasicAlg = static_cast<FS_BasicAlg>(4); },
           "[AlgVal choice] AlgVal Alg " + kDC, 5},
          {R"(Digest qop="auth")", [](FS_DigCln* v) { v->u.mQopOptions.mQopValList->value.choice = 3; },
           "[QopVal choice] QopVal QopValList " + qo, 5},
          {R"(Digest qop="auth")",
           [](FS_DigCln* v) {
             v->u.mQopOptions.mQopValList->value.u.mBasicQopVal = static_cast<FS_BasicQopVal>(2);
           },
           "[QopVal choice] QopVal QopValList " + qo, 5},
          {R"(Digest qop="auth")", [](FS_DigCln* v) { v->u.mQopOptions.mQopValList = nullptr; },
           "[qopValList NULL] QopValList " + qo, 1},
          {"Digest x=y", [](FS_DigCln* v) { v->u.mAuthPrm.choice = 3; },
           "[AuthPrm choice] AuthPrm " + kDC, 5},
          {R"(Digest realm="r")", [](FS_DigCln* v) { v->u.mRealm.length = 257; },
           "[QStr length] " + kDC, 5},
          {R"(Digest x="r")", [](FS_DigCln* v) { v->u.mAuthPrm.u.mValueQStr.length = 0xFFFF; },
           "[QStr length] AuthPrm " + kDC, 5},
      },
      sFirstCln);
  // A null list.
  ASSERT_EQ(r.mDecode(FS_DigestChallenge_PDU, "Digest x=y"), uTrue);
  *static_cast<FS_DigestChallenge*>(r.mOut) = nullptr;
  // A null head makes both the encoder and the dumper fail with the same message and error number
  // 1.
  EXPECT_EQ(r.mEncode(FS_DigestChallenge_PDU, r.mOut), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[digestChallenge NULL] DigestChallenge ");
  EXPECT_EQ(r.mErrNo(), 1);
  EXPECT_EQ(r.mTrace(FS_DigestChallenge_PDU, r.mOut), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[digestChallenge NULL] DigestChallenge ");
}

// Choice 14 lies past the 13 credential kinds and 0 below them; an auts length of 300 exceeds the
// 256-byte quoted limit.
TEST(SipDigestTrail, DamagedCredentialsGiveExactTrails) {
  SipCodecRun r;
  using C = SipDamageCase<FS_DigResp>;
  sipCheckDamage<FS_DigResp>(
      r, FS_DigestCredential_PDU,
      std::vector<C>{
          {"Digest x=y", [](FS_DigResp* v) { v->choice = 14; }, "[DigResp choice] " + kDR, 5},
          {"Digest qop=auth", [](FS_DigResp* v) { v->u.mMessageQop.choice = 0; },
           "[QopVal choice] QopVal MessageQop " + kDR, 5},
          {R"(Digest integrity-protected="no")",
           [](FS_DigResp* v) {
             v->u.mIntegrityProtected.mProtected = static_cast<FS_Protected>(2);
           },
           "[IntegrityProtected choice] IntegrityProtected " + kDR, 5},
          {"Digest algorithm=x", [](FS_DigResp* v) { v->u.mAlg.choice = 0; },
           "[AlgVal choice] AlgVal Alg " + kDR, 5},
          {"Digest x=y", [](FS_DigResp* v) { v->u.mAuthPrm.choice = 0; },
           "[AuthPrm choice] AuthPrm " + kDR, 5},
          {R"(Digest auts="a")", [](FS_DigResp* v) { v->u.mAuts.length = 300; },
           "[QStr length] " + kDR, 5},
      },
      sFirstResp);
  // A null credential list fails encoding and dumping alike with the same message.
  ASSERT_EQ(r.mDecode(FS_DigestCredential_PDU, "Digest x=y"), uTrue);
  *static_cast<FS_DigestCredential*>(r.mOut) = nullptr;
  EXPECT_EQ(r.mEncode(FS_DigestCredential_PDU, r.mOut), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[digestCredential NULL] DigestCredential ");
  EXPECT_EQ(r.mTrace(FS_DigestCredential_PDU, r.mOut), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[digestCredential NULL] DigestCredential ");
}

// An arena without room for the next node: the value fails with mErrNo 20.
TEST(SipDigestChallenge, ArenaRefusalFailsWithTwenty) {
  SipCodecRun r(0x20000, 4);  // "Digest a=b" takes three: the node, the name, the value
  EXPECT_EQ(r.mDecode(FS_DigestChallenge_PDU, "Digest a=b"), uTrue);
  // With four slots, three parameters need more than there is room for, and the failure shows as
  // error 36; with two slots even the first parameter cannot be placed, giving error 20.
  EXPECT_EQ(r.mDecode(FS_DigestChallenge_PDU, "Digest a=b, c=d, e=f"), uFalse);
  EXPECT_EQ(r.mErrNo(), 36);
  SipCodecRun tiny(0x20000, 2);
  EXPECT_EQ(tiny.mDecode(FS_DigestChallenge_PDU, "Digest a=b"), uFalse);
  EXPECT_EQ(tiny.mErrNo(), 20);
}

}  // namespace
