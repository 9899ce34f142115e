// Security-Client, Security-Server and Security-Verify through real
// messages: what the getters read (and leave alone), the comparisons, and
// what the setters add, read back by the getters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "BcmSipHdr.h"
#include "BcmTestMsg.h"

namespace {

// A record no getter writes: a run that leaves it alone keeps this pattern.
BCM_SecMechParm sUntouched() {
  // Every byte is set to 0x5A; a getter that does not write the record leaves this pattern whole.
  BCM_SecMechParm p;
  memset(&p, 0x5A, sizeof(p));
  return p;
}
bool sIsUntouched(const BCM_SecMechParm& p) {
  BCM_SecMechParm u = sUntouched();
  return memcmp(&p, &u, sizeof(p)) == 0;
}
// True only when every byte is zero, which is what a getter that cleared the record leaves.
bool sIsZero(const BCM_SecMechParm& p) {
  BCM_SecMechParm z;
  memset(&z, 0, sizeof(z));
  return memcmp(&p, &z, sizeof(p)) == 0;
}

// The presence bits a full ipsec-3gpp value with alg, spi-c, spi-s, port-c and port-s sets, as in
// kOk below.
constexpr xui16 kIpsecBits = BCM_SecMechParm_mAlgorithm_present | BCM_SecMechParm_mSpi_c_present |
                             BCM_SecMechParm_mSpi_s_present | BCM_SecMechParm_mPort_c_present |
                             BCM_SecMechParm_mPort_s_present;

// How a case checks the parameter record: kAny skips the check, kUntouched wants the 0x5A pattern,
// kZero wants all bytes zero, and kFilled compares only bit_mask.
enum ParmIs { kAny, kUntouched, kZero, kFilled };

// mRaw, when not empty, is added as a value text after mLines instead of being written as a header
// line.
struct GetCase {
  std::string mLines;  // header lines of the message
  std::string mRaw;    // or one raw value written into an empty header
  Boolean mResult;
  xui16 mChoice;       // of *pName; 0xFFFF: untouched
  xui32 mBasic;        // when mChoice is 1
  std::string mOther;  // when mChoice is 2
  ParmIs mParm;
  xui16 mBits;       // when kFilled
  const char* mLog;  // a line the run must write, or null
};

TEST(BcmSipHdrSec, ClientGetterJudgesTheFirstMechanism) {
  const char* kOk =
      "ipsec-3gpp; alg=hmac-sha-1-96; spi-c=1234; spi-s=5678; port-c=5062; port-s=5064";
  // Traced cases: ipsec-3gpp with no parameters, or with a bare ';', fails after writing the name
  // and clearing the record; digest and ipsec-man fail with the name written and the record
  // untouched; only the first mechanism of the first header is judged; foo is an other-name; tls2,
  // ipsec-3gppx, d-alg, a six-character q, a trailing space, spi-c one past 4294967295 and an
  // 11-digit port-c all fail to decode, leaving both outputs untouched.
  const GetCase cases[] = {
      {std::string("Security-Client: ") + kOk + "\r\n", "", uTrue, 1, 4, "", kFilled, kIpsecBits,
       "<bcmSipMsgGetSecurityClient> : Security-Client(ipsec-3gpp; alg=hmac-sha-1-96; spi-c=1234; "
       "spi-s=5678; port-c=5062; port-s=5064) decoded"},
      {"Security-Client: IPSEC-3GPP; ALG=HMAC-SHA-1-96; SPI-C=1234; SPI-S=5678; PORT-C=5062; "
       "PORT-S=5064\r\n",
       "", uTrue, 1, 4, "", kFilled, kIpsecBits, nullptr},
      {"Security-Client: ipsec-3gpp\r\n", "", uFalse, 1, 4, "", kZero, 0, nullptr},
      {"Security-Client: ipsec-3gpp;\r\n", "", uFalse, 1, 4, "", kZero, 0, nullptr},
      {"Security-Client: digest\r\n", "", uFalse, 1, 0, "", kUntouched, 0, nullptr},
      {"Security-Client: ipsec-man;spi-c=1\r\n", "", uFalse, 1, 3, "", kUntouched, 0, nullptr},
      {"Security-Client: digest, ipsec-3gpp; alg=hmac-md5-96; spi-c=1; spi-s=2; port-c=3; "
       "port-s=4\r\n",
       "", uFalse, 1, 0, "", kUntouched, 0, nullptr},
      // Several header lines: value 0 is the first mechanism of the first.
      {"Security-Client: ipsec-3gpp;port-s=9\r\nSecurity-Client: digest\r\n", "", uTrue, 1, 4, "",
       kFilled, BCM_SecMechParm_mPort_s_present, nullptr},
      {"Security-Client: foo; alg=hmac-md5-96\r\n", "", uFalse, 2, 0, "foo", kUntouched, 0,
       "[parsingSecMechanismName] Other MechanismName : choice(2) MechanismName(foo)"},
      {"Security-Client: tls2\r\n", "", uFalse, 0xFFFF, 0, "", kUntouched, 0,
       "<bcmSipMsgGetSecurityClient> : Security-Client(tls2) decode fail. err(36:) usedLen(3)"},
      {"Security-Client: ipsec-3gppx\r\n", "", uFalse, 0xFFFF, 0, "", kUntouched, 0, nullptr},
      {"Security-Client: ipsec-3gpp; d-alg=md5\r\n", "", uFalse, 0xFFFF, 0, "", kUntouched, 0,
       nullptr},
      {"Security-Client: ipsec-3gpp; q=0.1234\r\n", "", uFalse, 0xFFFF, 0, "", kUntouched, 0,
       nullptr},
      {"", "ipsec-3gpp; alg=hmac-md5-96 ", uFalse, 0xFFFF, 0, "", kUntouched, 0, nullptr},
      {"Security-Client: ipsec-3gpp;spi-c=4294967296\r\n", "", uFalse, 0xFFFF, 0, "", kUntouched, 0,
       "decode fail. err(25:) usedLen(0)"},
      {"Security-Client: ipsec-3gpp;port-c=00000000001\r\n", "", uFalse, 0xFFFF, 0, "", kUntouched,
       0, nullptr},
      {"", "", uFalse, 0xFFFF, 0, "", kUntouched, 0, nullptr},  // no header
  };
  for (const GetCase& c : cases) {
    SCOPED_TRACE(c.mLines + c.mRaw);
    BcmMsg m(bcmReq(c.mLines));
    if (!c.mRaw.empty()) {
      std::string raw = c.mRaw;
      // Adds the raw text exactly as given, trailing space included, through the message model.
      SipMsgHdrValue v = {&raw[0], static_cast<xui32>(raw.size())};
      ASSERT_EQ(sipMsgAddHdrValue(m.mId, "Security-Client", v, uFalse), sipRtn_OK);
    }
    ApTestLog log(L_MIN);
    BCM_SecMechanismName name;
    // Bytes of 0x5A make an unwritten choice read as 0x5A5A, which is the check for mChoice
    // 0xFFFF.
    memset(&name, 0x5A, sizeof(name));
    BCM_SecMechParm parm = sUntouched();
    EXPECT_EQ(bcmSipMsgGetSecurityClient(m.mId, &name, &parm), c.mResult);
    if (c.mChoice == 0xFFFF) {
      EXPECT_EQ(name.choice, 0x5A5A);
    } else {
      ASSERT_EQ(name.choice, c.mChoice);
      if (c.mChoice == 1) {
        EXPECT_EQ(name.u.mBasicSecMechName, c.mBasic);
      } else {
        EXPECT_STREQ(name.u.mOtherSecMechName, c.mOther.c_str());
      }
    }
    switch (c.mParm) {
      case kUntouched: EXPECT_TRUE(sIsUntouched(parm)); break;
      case kZero: EXPECT_TRUE(sIsZero(parm)); break;
      case kFilled: EXPECT_EQ(parm.bit_mask, c.mBits); break;
      default: break;
    }
    if (c.mLog != nullptr) {
      EXPECT_TRUE(log.mHas(c.mLog)) << log.mText();
    }
    if (c.mLines.empty() && c.mRaw.empty()) {
      // With no Security-Client header, the getter writes nothing at L_MIN.
      EXPECT_EQ(log.mText(), "");
    }
  }
}

TEST(BcmSipHdrSec, ClientGetterCopiesTheMergedMembers) {
  BcmMsg m(
      bcmReq("Security-Client: ipsec-3gpp; alg=hmac-sha-1-96; spi-c=1234; spi-s=5678; "
             "port-c=5062; port-s=5064\r\n"));
  BCM_SecMechanismName name;
  BCM_SecMechParm parm;
  ASSERT_EQ(bcmSipMsgGetSecurityClient(m.mId, &name, &parm), uTrue);
  EXPECT_EQ(name.u.mBasicSecMechName, BCM_SecMechanismName_ipsec_3gpp);
  EXPECT_EQ(parm.mAlgorithm, BCM_Algorithm_hmac_sha_1_96);
  EXPECT_EQ(parm.mSpi_c, 1234u);
  EXPECT_EQ(parm.mSpi_s, 5678u);
  EXPECT_EQ(parm.mPort_c, 5062u);
  EXPECT_EQ(parm.mPort_s, 5064u);

  struct Case {
    const char* mValue;
    xui16 mBits;
    const char* mQ;
    xui32 mAlg;
    xui32 mPortC;
  };
  // Traced cases: "q=0.1alg=..." with no ';' between still yields both q and alg (0); of two alg
  // values the later one (1) is kept; spi-c 4294967295 is accepted; port-c "0000005060" reads as
  // 5060.
  const Case cases[] = {
      {"ipsec-3gpp;q=0.1alg=hmac-md5-96",
       BCM_SecMechParm_mPreference_present | BCM_SecMechParm_mAlgorithm_present, "0.1", 0, 0},
      {"ipsec-3gpp; alg=hmac-md5-96; alg=hmac-sha-1-96", BCM_SecMechParm_mAlgorithm_present, "", 1,
       0},
      {"ipsec-3gpp;q=1", BCM_SecMechParm_mPreference_present, "1", 0, 0},
      {"ipsec-3gpp;spi-c=4294967295;port-c=0000005060",
       BCM_SecMechParm_mSpi_c_present | BCM_SecMechParm_mPort_c_present, "", 0, 5060},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mValue);
    BcmMsg v(bcmReq(std::string("Security-Client: ") + c.mValue + "\r\n"));
    // name and parm are reused without a reset, so the zero alg and port-c expected for members
    // without their bit show the getter clears them on each call.
    ASSERT_EQ(bcmSipMsgGetSecurityClient(v.mId, &name, &parm), uTrue);
    EXPECT_EQ(parm.bit_mask, c.mBits);
    EXPECT_STREQ(parm.mPreference, c.mQ);
    EXPECT_EQ(parm.mAlgorithm, c.mAlg);
    EXPECT_EQ(parm.mPort_c, c.mPortC);
    if (c.mBits & BCM_SecMechParm_mSpi_c_present) {
      EXPECT_EQ(parm.mSpi_c, 4294967295u);
    }
  }
}

TEST(BcmSipHdrSec, ServerAndVerifyGettersReadTheirOwnHeader) {
  BcmMsg m(
      bcmReq("Security-Server: ipsec-3gpp;q=0.1;spi-s=7\r\n"
             "Security-Verify: ipsec-3gpp;spi-c=8\r\n"
             "Security-Client: digest\r\n"));
  BCM_SecMechanismName name;
  BCM_SecMechParm parm;
  // Each getter reads only its own header; the Client getter then fails on the digest line.
  ASSERT_EQ(bcmSipMsgGetSecurityServer(m.mId, &name, &parm), uTrue);
  EXPECT_EQ(parm.bit_mask, BCM_SecMechParm_mPreference_present | BCM_SecMechParm_mSpi_s_present);
  EXPECT_EQ(parm.mSpi_s, 7u);
  ASSERT_EQ(bcmSipMsgGetSecurityVerify(m.mId, &name, &parm), uTrue);
  EXPECT_EQ(parm.bit_mask, BCM_SecMechParm_mSpi_c_present);
  EXPECT_EQ(parm.mSpi_c, 8u);
  EXPECT_EQ(bcmSipMsgGetSecurityClient(m.mId, &name, &parm), uFalse);

  ApTestLog log(L_DEB2 | L_MIN);
  EXPECT_EQ(bcmSipMsgGetSecurityVerify(0, &name, &parm), uFalse);
  // A null name or null parm is refused, and each is logged by name.
  EXPECT_EQ(bcmSipMsgGetSecurityVerify(m.mId, nullptr, &parm), uFalse);
  EXPECT_EQ(bcmSipMsgGetSecurityServer(m.mId, &name, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("SipMsgId is invalid"));
  EXPECT_TRUE(log.mHas("pName is NULL"));
  EXPECT_TRUE(log.mHas("pParm is NULL"));
  // An id that names no message is refused after the null checks, with the MsgId line.
  EXPECT_EQ(bcmSipMsgGetSecurityServer(m.mId + 1000, &name, &parm), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgGetSecurityServer>:  MsgId(")) << log.mText();
}

TEST(BcmSipHdrSec, ComparisonOfParameterSets) {
  struct Side {
    xui32 mBits;
    const char* mQ;
    xi32 mAlg;
    xui32 mPortS;
  };
  struct Case {
    Side mA;
    Side mB;
    Boolean mEqual;
  };
  const xui32 q = BCM_SecMechParm_mPreference_present;
  const xui32 alg = BCM_SecMechParm_mAlgorithm_present;
  const xui32 ps = BCM_SecMechParm_mPort_s_present;
  // q is compared as a number: "0.1" equals "0.100", "1" equals "1.0", and text with no number
  // counts as 0. Masks must match exactly even when the values agree, and members are compared
  // only under their bits; 0x80FF is every bit the builder keeps.
  const Case cases[] = {
      {{q, "0.1", 0, 0}, {q, "0.100", 0, 0}, uTrue},
      {{q, "0.1", 0, 0}, {q, "0.2", 0, 0}, uFalse},
      {{q, "1", 0, 0}, {q, "1.0", 0, 0}, uTrue},
      {{q, "x", 0, 0}, {q, "0", 0, 0}, uTrue},  // no number reads as 0
      {{q | alg, "0.1", 1, 0}, {q | alg, "0.1", 0, 0}, uFalse},
      {{ps, "", 0, 5064}, {ps, "", 0, 5062}, uFalse},
      {{ps, "", 0, 5064}, {ps | alg, "", 0, 5064}, uFalse},  // equal values, other masks
      {{alg, "", 1, 0}, {alg | ps, "", 1, 0}, uFalse},
      {{0, "", 0, 0}, {0, "", 0, 0}, uTrue},
      {{0x80FF, "0.5", 1, 9}, {0x80FF, "0.50", 1, 9}, uTrue},
  };
  for (const Case& c : cases) {
    BCM_SecMechParm a, b;
    // Every argument not in Side is the same for a and b, so only the listed members can differ.
    bcmSetSecMechParm(&a, c.mA.mBits, c.mA.mQ, c.mA.mAlg, 1, 0, 1, 10, 11, 12, c.mA.mPortS);
    bcmSetSecMechParm(&b, c.mB.mBits, c.mB.mQ, c.mB.mAlg, 1, 0, 1, 10, 11, 12, c.mB.mPortS);
    SCOPED_TRACE(std::string(c.mA.mQ) + " / " + c.mB.mQ);
    EXPECT_EQ(bcmCmpSecMechParm(&a, &b), c.mEqual);
    // Each pair is checked in both orders, so the result must not depend on argument order.
    EXPECT_EQ(bcmCmpSecMechParm(&b, &a), c.mEqual);
  }
  BCM_SecMechParm a;
  bcmSetSecMechParm(&a, q, "0.1", 0, 0, 0, 0, 0, 0, 0, 0);
  // A null record on either side gives uFalse.
  EXPECT_EQ(bcmCmpSecMechParm(&a, nullptr), uFalse);
  EXPECT_EQ(bcmCmpSecMechParm(nullptr, &a), uFalse);
}

TEST(BcmSipHdrSec, ComparisonOfNames) {
  char foo1[] = "foo";
  char foo2[] = "foo";
  BCM_SecMechanismName ipsec{}, ipsec2{}, digest{}, other1{}, other2{};
  ipsec.choice = ipsec2.choice = digest.choice = BCM_SecMechanismName_mBasic_chosen;
  ipsec.u.mBasicSecMechName = ipsec2.u.mBasicSecMechName = BCM_SecMechanismName_ipsec_3gpp;
  digest.u.mBasicSecMechName = BCM_SecMechanismName_digest;
  other1.choice = other2.choice = BCM_SecMechanismName_mOther_chosen;
  other1.u.mOtherSecMechName = foo1;
  other2.u.mOtherSecMechName = foo2;
  // Basic names compare by code; other-names, as shown, do not compare equal even for the same
  // record.
  EXPECT_EQ(bcmCmpSecMechanismName(&ipsec, &ipsec2), uTrue);
  EXPECT_EQ(bcmCmpSecMechanismName(&ipsec, &digest), uFalse);
  EXPECT_EQ(bcmCmpSecMechanismName(&other1, &other2), uFalse);
  EXPECT_EQ(bcmCmpSecMechanismName(&other1, &other1), uFalse);
  EXPECT_EQ(bcmCmpSecMechanismName(&ipsec, &other1), uFalse);
  EXPECT_EQ(bcmCmpSecMechanismName(&ipsec, nullptr), uFalse);
}

TEST(BcmSipHdrSec, SettersWriteTheParameterTextThatReadsBack) {
  const xui32 all = 0x80FF;
  struct Case {
    xui32 mBits;
    xi32 mEalg;
    std::string mValue;
  };
  // Traced cases: all bits write ealg, alg, spi-c, spi-s, port-c, port-s, prot, mod, q in that
  // order; without the ealg bit, "ealg=null" is still written; ealg 1, 2 and 0 write aes-cbc, null
  // and des-ede3-cbc; ealg 5 writes no ealg at all.
  const Case cases[] = {
      {all, 1,
       "ipsec-3gpp; ealg=aes-cbc; alg=hmac-sha-1-96; spi-c=1111; spi-s=2222; port-c=5064; "
       "port-s=5064; prot=esp; mod=trans; q=0.1"},
      {0, 0, "ipsec-3gpp; ealg=null"},
      {BCM_SecMechParm_mEncryptAlgorithm_present, 2, "ipsec-3gpp; ealg=null"},
      {BCM_SecMechParm_mEncryptAlgorithm_present, 0, "ipsec-3gpp; ealg=des-ede3-cbc"},
      {BCM_SecMechParm_mEncryptAlgorithm_present | BCM_SecMechParm_mAlgorithm_present, 5,
       "ipsec-3gpp; alg=hmac-sha-1-96"},
  };
  BCM_SecMechanismName ipsec{};
  ipsec.choice = BCM_SecMechanismName_mBasic_chosen;
  ipsec.u.mBasicSecMechName = BCM_SecMechanismName_ipsec_3gpp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mValue);
    BCM_SecMechParm set;
    bcmSetSecMechParm(&set, c.mBits, "0.1", 1, 1, 0, c.mEalg, 1111, 2222, 5064, 5064);
    // A 401 response is the message the Security-Server setter is run on here.
    BcmMsg m(bcmRsp("", "", "SIP/2.0 401 Unauthorized"));
    ASSERT_EQ(bcmSipMsgSetSecurityServer(m.mId, &ipsec, &set), uTrue);
    std::vector<std::string> v = m.mValues("Security-Server");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], c.mValue);
    BCM_SecMechanismName name;
    BCM_SecMechParm got;
    ASSERT_EQ(bcmSipMsgGetSecurityServer(m.mId, &name, &got), uTrue);
    EXPECT_EQ(bcmCmpSecMechanismName(&name, &ipsec), uTrue);
    // What was written reads back; "ealg=null" written for a missing ealg
    // reads back as a present null.
    BCM_SecMechParm want = set;
    if ((set.bit_mask & BCM_SecMechParm_mEncryptAlgorithm_present) == 0) {
      want.bit_mask |= BCM_SecMechParm_mEncryptAlgorithm_present;
      want.mEncryptAlgorithm = BCM_EncryptAlgorithm_null;
    } else if (c.mEalg > 2) {
      want.bit_mask &= ~BCM_SecMechParm_mEncryptAlgorithm_present;
    }
    EXPECT_EQ(bcmCmpSecMechParm(&got, &want), uTrue);
  }
}

TEST(BcmSipHdrSec, SettersOfEachHeaderAndWhatTheyRefuse) {
  BCM_SecMechanismName ipsec{}, tls{}, other{};
  ipsec.choice = tls.choice = BCM_SecMechanismName_mBasic_chosen;
  ipsec.u.mBasicSecMechName = BCM_SecMechanismName_ipsec_3gpp;
  tls.u.mBasicSecMechName = BCM_SecMechanismName_tls;
  char foo[] = "foo";
  other.choice = BCM_SecMechanismName_mOther_chosen;
  other.u.mOtherSecMechName = foo;
  BCM_SecMechParm p1, p2;
  bcmSetSecMechParm(&p1, BCM_SecMechParm_mSpi_c_present, nullptr, 0, 0, 0, 0, 1, 0, 0, 0);
  bcmSetSecMechParm(&p2, BCM_SecMechParm_mSpi_c_present, nullptr, 0, 0, 0, 0, 2, 0, 0, 0);

  BcmMsg m(bcmRsp("", "", "SIP/2.0 401 Unauthorized"));
  const std::string before = m.mEncode();
  ApTestLog log(L_MIN | L_DEB2);
  // tls is accepted, and its name is logged.
  EXPECT_EQ(bcmSipMsgSetSecurityServer(m.mId, &tls, &p1), uTrue);
  EXPECT_TRUE(log.mHas("[bcmSipMsgSetSecurityServer] Security Mechanism Name is \"tls\""));
  EXPECT_EQ(bcmSipMsgSetSecurityServer(m.mId, &other, &p1), uFalse);
  BCM_SecMechanismName bad = ipsec;
  bad.u.mBasicSecMechName = static_cast<BCM_SecMechBasicName>(5);
  // Basic code 5 is not a name the setter writes, so it is refused like an other-name.
  EXPECT_EQ(bcmSipMsgSetSecurityServer(m.mId, &bad, &p1), uFalse);
  EXPECT_EQ(bcmSipMsgSetSecurityServer(0, &ipsec, &p1), uFalse);
  EXPECT_EQ(bcmSipMsgSetSecurityServer(m.mId, nullptr, &p1), uFalse);
  EXPECT_EQ(bcmSipMsgSetSecurityServer(m.mId, &ipsec, nullptr), uFalse);
  // Each q carries a quote, CR or LF; all three are refused and logged under "q".
  for (const char* q : {"0\"1", "0\r1", "\n"}) {
    BCM_SecMechParm pq;
    bcmSetSecMechParm(&pq, BCM_SecMechParm_mPreference_present, q, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(bcmSipMsgSetSecurityServer(m.mId, &ipsec, &pq), uFalse) << q;
  }
  EXPECT_EQ(log.mCount("<bcmSipMsgSetSecurityServer> : q holds CR, LF or a stray double quote"), 3);
  // None of the refused calls above changed the message.
  EXPECT_EQ(m.mEncode(), before);

  // A newer value goes in front.
  ASSERT_EQ(bcmSipMsgSetSecurityServer(m.mId, &ipsec, &p1), uTrue);
  ASSERT_EQ(bcmSipMsgSetSecurityServer(m.mId, &ipsec, &p2), uTrue);
  std::vector<std::string> v = m.mValues("Security-Server");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], "ipsec-3gpp; ealg=null; spi-c=2");
  EXPECT_EQ(v[1], "ipsec-3gpp; ealg=null; spi-c=1");
  BCM_SecMechanismName name;
  BCM_SecMechParm got;
  ASSERT_EQ(bcmSipMsgGetSecurityServer(m.mId, &name, &got), uTrue);
  // The getter reads the first value, so it sees the newer spi-c 2.
  EXPECT_EQ(got.mSpi_c, 2u);

  // Security-Client and Security-Verify are set on a request, and each writes the same text form
  // as Security-Server.
  BcmMsg r(bcmReq(""));
  ASSERT_EQ(bcmSipMsgSetSecurityClient(r.mId, &ipsec, &p1), uTrue);
  ASSERT_EQ(bcmSipMsgSetSecurityVerify(r.mId, &ipsec, &p2), uTrue);
  EXPECT_EQ(r.mValues("Security-Client")[0], "ipsec-3gpp; ealg=null; spi-c=1");
  EXPECT_EQ(r.mValues("Security-Verify")[0], "ipsec-3gpp; ealg=null; spi-c=2");
}

TEST(BcmSipHdrSec, ParameterSetBuilder) {
  BCM_SecMechParm p;
  memset(&p, 0x77, sizeof(p));
  // A mask of all ones is kept only as 0x80FF, and q "0.12345" is cut to its first five
  // characters.
  bcmSetSecMechParm(&p, 0xFFFFFFFF, "0.12345", 1, 1, 1, 2, 1, 2, 3, 4);
  EXPECT_EQ(p.bit_mask, 0x80FF);
  EXPECT_STREQ(p.mPreference, "0.123");  // five characters kept
  EXPECT_EQ(p.mPort_s, 4u);
  // Members whose bit is not set come out zero, and q comes out empty, whatever values are passed.
  bcmSetSecMechParm(&p, BCM_SecMechParm_mPort_c_present, "x", 9, 9, 9, 9, 9, 9, 7, 9);
  EXPECT_EQ(p.bit_mask, BCM_SecMechParm_mPort_c_present);
  EXPECT_EQ(p.mPort_c, 7u);
  EXPECT_EQ(p.mSpi_c, 0u);  // members without their bit are zero
  EXPECT_EQ(p.mPreference[0], '\0');
  // A null target is accepted and nothing is written.
  bcmSetSecMechParm(nullptr, 1, "x", 0, 0, 0, 0, 0, 0, 0, 0);  // nothing to write
}

}  // namespace
