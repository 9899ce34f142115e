// P-Charging-Vector and P-Charging-Function-Addresses through real
// messages: the getters (which outputs they touch), the setters' texts and
// what they refuse, and what a setter adds read back by its getter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "BcmSipHdr.h"
#include "BcmTestMsg.h"

namespace {

// The five outputs of the vector getter, each "keep" until written.
struct Vec {
  CscfICID mIcid;
  CscfName mAddr;
  CscfIOI mOrig;
  CscfIOI mTerm;
  CscfChaParm mCha;
  Vec() {
    // Each field starts as "keep" so a case can tell a field the getter never wrote (still "keep")
    // from one it cleared to "". The four URI-typed fields are bounded by sizeof(CscfURI); mCha
    // uses its own size.
    for (char* f : {mIcid, mAddr, mOrig, mTerm}) snprintf(f, sizeof(CscfURI), "keep");
    snprintf(mCha, sizeof(mCha), "keep");
  }
};

// One P-Charging-Vector value line, the getter's expected return, and the text expected in each of
// the five outputs. A null mIcid marks the oversized-icid case, which is checked against a
// 127-character cut instead.
struct VecCase {
  std::string mLine;
  Boolean mResult;
  const char* mIcid;
  const char* mAddr;
  const char* mOrig;
  const char* mTerm;
  const char* mCha;
};

TEST(BcmSipHdrChrg, VectorGetter) {
  const std::string cha20(20, 'c');
  // Traced cases: orig-ioi before icid-value returns uFalse with every output cleared to ""; a
  // repeated orig-ioi keeps the later "two"; a 20-character cha reads back cut to 15; brackets
  // around an IPv6 address are dropped and the unknown x=y is skipped; names match regardless of
  // case, spaces around '=' and ';' are allowed and quotes are removed; 128 'v' read back as 127;
  // no header at all returns uTrue and leaves every output at "keep".
  const VecCase cases[] = {
      {"icid-value=\"abc\";orig-ioi=home1;term-ioi=\"visited2\";cha=x1", uTrue, "abc", "", "home1",
       "visited2", "x1"},
      {"orig-ioi=a;icid-value=b", uFalse, "", "", "", "", ""},
      {"icid-value=i;orig-ioi=one;orig-ioi=two", uTrue, "i", "", "two", "", ""},
      {"icid-value=i;cha=" + cha20, uTrue, "i", "", "", "", "ccccccccccccccc"},
      {"icid-value=i;icid-generated-at=[2001:db8::9];x=y", uTrue, "i", "2001:db8::9", "", "", ""},
      {"Icid-Value = 10.0.0.1 ; Icid-Generated-At = gw.example ; Term-Ioi = \"t\"", uTrue,
       "10.0.0.1", "gw.example", "", "t", ""},
      {"icid-value=\"" + std::string(128, 'v') + "\"", uTrue, nullptr, "", "", "", ""},
      {"", uTrue, "keep", "keep", "keep", "keep", "keep"},
  };
  for (const VecCase& c : cases) {
    SCOPED_TRACE(c.mLine);
    // An empty mLine builds a message with no P-Charging-Vector header at all, not one with an
    // empty value.
    BcmMsg m(bcmReq(c.mLine.empty() ? "" : "P-Charging-Vector: " + c.mLine + "\r\n"));
    Vec v;
    EXPECT_EQ(bcmSipMsgGetPChrgVector(m.mId, &v.mIcid, &v.mAddr, &v.mOrig, &v.mTerm, &v.mCha),
              c.mResult);
    // The 128-character quoted icid is kept as its first 127 characters rather than refused.
    if (c.mIcid != nullptr) {
      EXPECT_STREQ(v.mIcid, c.mIcid);
    } else {
      EXPECT_EQ(std::string(v.mIcid), std::string(127, 'v'));
    }
    EXPECT_STREQ(v.mAddr, c.mAddr);
    EXPECT_STREQ(v.mOrig, c.mOrig);
    EXPECT_STREQ(v.mTerm, c.mTerm);
    EXPECT_STREQ(v.mCha, c.mCha);
  }
  // Every output may be left out.
  BcmMsg m(bcmReq("P-Charging-Vector: icid-value=i;orig-ioi=o\r\n"));
  Vec v;
  // Only mOrig is asked for; the null outputs are skipped and the call still succeeds.
  EXPECT_EQ(bcmSipMsgGetPChrgVector(m.mId, nullptr, nullptr, &v.mOrig, nullptr, nullptr), uTrue);
  EXPECT_STREQ(v.mOrig, "o");
  // With every output null, a present header still gives uTrue.
  EXPECT_EQ(bcmSipMsgGetPChrgVector(m.mId, nullptr, nullptr, nullptr, nullptr, nullptr), uTrue);
  // Log capture at these levels lets the two refusals below be told apart by their text.
  ApTestLog log(L_MIN | L_DEB2);
  // Id 0 is refused up front with the "SipMsgId is invalid" line.
  EXPECT_EQ(bcmSipMsgGetPChrgVector(0, &v.mIcid, nullptr, nullptr, nullptr, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("SipMsgId is invalid"));
  // A nonzero id that names no live message passes the first check and is refused later, logging
  // the MsgId line instead.
  EXPECT_EQ(bcmSipMsgGetPChrgVector(m.mId + 1000, &v.mIcid, nullptr, nullptr, nullptr, nullptr),
            uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgGetPChrgVector>:  MsgId("));
}

// One P-Charging-Function-Addresses value line, the return, the four expected fields and an
// optional DEB0 line to find in the log.
struct AddrCase {
  std::string mLine;
  Boolean mResult;
  const char* mPriEcf;
  const char* mSecEcf;
  const char* mPriCcf;
  const char* mSecCcf;
  const char* mLog;  // a DEB0 line, or null
};

TEST(BcmSipHdrChrg, FunctionAddressesGetter) {
  // Traced cases: the first two ccf fill primary and secondary and a third is logged as ignored; a
  // quoted "[x]" keeps its brackets while an unquoted IPv6 loses them; an unknown foo is logged; a
  // third ecf is logged as ignored; "ccfx" and a bare "ccf" fill nothing; "ccf=a b" fails with all
  // fields cleared; no header gives uFalse with fields left at "keep", unlike the vector getter's
  // uTrue.
  const AddrCase cases[] = {
      {"ccf=10.1.1.1;ccf=10.1.1.2;ccf=10.1.1.3;ecf=\"[x]\"", uTrue, "[x]", "", "10.1.1.1",
       "10.1.1.2", "<bcmSipMsgGetPChrgFnAddr> : CCF is ignored"},
      {"ecf=[2001:db8::5]", uTrue, "2001:db8::5", "", "", "", nullptr},
      {"ccf=a.example;foo=bar", uTrue, "", "", "a.example", "",
       "<bcmSipMsgGetPChrgFnAddr> : "
       "unknown choice(3)"},
      {"ecf=e1;ecf=e2;ecf=e3", uTrue, "e1", "e2", "", "",
       "<bcmSipMsgGetPChrgFnAddr> : ECF is "
       "ignored"},
      {"ccf=\"\";ccf=b;ccf=c", uTrue, "", "", "b", "c", nullptr},  // an empty value takes no field
      {"ccfx=1;ccf", uTrue, "", "", "", "", nullptr},
      {"ccf=a b", uFalse, "", "", "", "", nullptr},
      {"", uFalse, "keep", "keep", "keep", "keep", "<bcmSipMsgGetPChrgFnAddr> : MsgId("},
  };
  for (const AddrCase& c : cases) {
    SCOPED_TRACE(c.mLine);
    BcmMsg m(bcmReq(c.mLine.empty() ? "" : "P-Charging-Function-Addresses: " + c.mLine + "\r\n"));
    CscfChrgAddr a;
    // Prefilled so the no-header case can show the getter writes nothing when it fails before
    // parsing.
    for (char* f : {a.mPriEvtChrgFnc, a.mSecEvtChrgFnc, a.mPriChrgCollFnc, a.mSecChrgCollFnc}) {
      snprintf(f, sizeof(CscfURI), "keep");
    }
    // Captures DEB0 for this case only, so one case's log lines cannot satisfy another's check.
    ApTestLog log(L_DEB0);
    EXPECT_EQ(bcmSipMsgGetPChrgFnAddr(m.mId, &a), c.mResult);
    EXPECT_STREQ(a.mPriEvtChrgFnc, c.mPriEcf);
    EXPECT_STREQ(a.mSecEvtChrgFnc, c.mSecEcf);
    EXPECT_STREQ(a.mPriChrgCollFnc, c.mPriCcf);
    EXPECT_STREQ(a.mSecChrgCollFnc, c.mSecCcf);
    if (c.mLog != nullptr) {
      EXPECT_TRUE(log.mHas(c.mLog)) << log.mText();
    }
  }
  BcmMsg m(bcmReq(""));
  // A null output record is refused even when the message is valid.
  EXPECT_EQ(bcmSipMsgGetPChrgFnAddr(m.mId, nullptr), uFalse);
  EXPECT_EQ(bcmSipMsgGetPChrgFnAddr(0, nullptr), uFalse);
}

// Each case passes the five setter arguments and the exact value text it must produce. icid is
// quoted even when empty; icid-generated-at is written unquoted; orig-ioi, term-ioi and cha are
// quoted; a null or empty optional argument is left out; an already escaped \" inside icid is
// accepted and read back unchanged.
TEST(BcmSipHdrChrg, VectorSetterTextsReadBack) {
  struct Case {
    const char* mIcid;
    const char* mAddr;
    const char* mOrig;
    const char* mTerm;
    const char* mCha;
    const char* mValue;
  };
  const Case cases[] = {
      {"A1", nullptr, nullptr, nullptr, nullptr, "icid-value=\"A1\""},
      {"A1", "10.0.0.1", "home1", nullptr, nullptr,
       "icid-value=\"A1\";icid-generated-at=10.0.0.1;orig-ioi=\"home1\""},
      {"A1", "", "", "", "", "icid-value=\"A1\""},
      {"", nullptr, nullptr, "t", "c1", "icid-value=\"\";term-ioi=\"t\";cha=\"c1\""},
      {"a b", "[2001:db8::1]", "o", "t", "c",
       "icid-value=\"a "
       "b\";icid-generated-at=[2001:db8::1];orig-ioi=\"o\";term-ioi=\"t\";cha=\"c\""},
      {"q\\\"x", nullptr, nullptr, nullptr, nullptr, "icid-value=\"q\\\"x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mValue);
    // A fresh message per case, since a second P-Charging-Vector on one message is refused.
    BcmMsg m(bcmReq(""));
    ASSERT_EQ(bcmSipMsgSetPChrgVector(m.mId, c.mIcid, c.mAddr, c.mOrig, c.mTerm, c.mCha), uTrue);
    std::vector<std::string> v = m.mValues("P-Charging-Vector");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], c.mValue);
    Vec got;
    ASSERT_EQ(
        bcmSipMsgGetPChrgVector(m.mId, &got.mIcid, &got.mAddr, &got.mOrig, &got.mTerm, &got.mCha),
        uTrue);
    EXPECT_STREQ(got.mIcid, c.mIcid);
    // The bracketed IPv6 address is written with its brackets but read back without them.
    EXPECT_STREQ(got.mAddr,
                 c.mAddr != nullptr ? (c.mAddr[0] == '[' ? "2001:db8::1" : c.mAddr) : "");
    EXPECT_STREQ(got.mOrig, c.mOrig != nullptr ? c.mOrig : "");
    EXPECT_STREQ(got.mTerm, c.mTerm != nullptr ? c.mTerm : "");
    EXPECT_STREQ(got.mCha, c.mCha != nullptr ? c.mCha : "");
  }
}

TEST(BcmSipHdrChrg, VectorSetterRefusals) {
  BcmMsg m(bcmReq(""));
  // Snapshot of the encoded message, so the end of the test can show no refused call changed it.
  const std::string before = m.mEncode();
  ApTestLog log(L_MIN | L_DEB2);
  EXPECT_EQ(bcmSipMsgSetPChrgVector(0, "a", nullptr, nullptr, nullptr, nullptr), uFalse);
  // A null icid is refused even though another argument is given, logging "pICID is NULL".
  EXPECT_EQ(bcmSipMsgSetPChrgVector(m.mId, nullptr, "h", nullptr, nullptr, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("pICID is NULL"));
  struct Bad {
    const char* mIcid;
    const char* mAddr;
    const char* mOrig;
    const char* mCha;
    const char* mArg;
  };
  // Each row puts a CR, LF, unescaped double quote or trailing backslash in one argument. The log
  // names that argument, and the CRLF row would otherwise start a second header line.
  const Bad bad[] = {
      {"a\"b", nullptr, nullptr, nullptr, "pICID"},
      {"a\r\nP-Asserted-Identity: <sip:x@y>", nullptr, nullptr, nullptr, "pICID"},
      {"a", "h\"", nullptr, nullptr, "pICIDAddr"},
      {"a", "h\n", nullptr, nullptr, "pICIDAddr"},
      {"a", nullptr, "o\\", nullptr, "pOrigIOI"},
      {"a", nullptr, nullptr, "c\r", "pCha"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.mArg);
    EXPECT_EQ(bcmSipMsgSetPChrgVector(m.mId, b.mIcid, b.mAddr, b.mOrig, nullptr, b.mCha), uFalse);
    EXPECT_TRUE(log.mHas(std::string("<bcmSipMsgSetPChrgVector> : ") + b.mArg +
                         " holds CR, LF or a stray double quote"));
  }
  // A value over 1023 characters is refused whole, never cut.
  std::string icid(1000, 'i');
  // The icid part alone is 1013 characters ("icid-value=" 11, two quotes, 1000 'i'). The orig-ioi
  // part adds 24 to reach 1037, and term-ioi goes further past 1023, so the call is refused.
  EXPECT_EQ(bcmSipMsgSetPChrgVector(m.mId, icid.c_str(), nullptr, "oooooooooooo", "t", nullptr),
            uFalse);
  EXPECT_TRUE(log.mHas("does not fit the set buffer(1023)"));
  // None of the refusals above left a partial header behind.
  EXPECT_EQ(m.mEncode(), before);

  // The vector is a single header: the message model refuses a second one.
  ASSERT_EQ(bcmSipMsgSetPChrgVector(m.mId, "first", nullptr, nullptr, nullptr, nullptr), uTrue);
  // The refusal comes from sipMsgAddHdrValue rather than the setter's own checks, and the first
  // value stays in place.
  EXPECT_EQ(bcmSipMsgSetPChrgVector(m.mId, "second", nullptr, nullptr, nullptr, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("<bcmSipMsgSetPChrgVector> : sipMsgAddHdrValue(P-Charging-Vector) fail."));
  Vec got;
  EXPECT_EQ(bcmSipMsgGetPChrgVector(m.mId, &got.mIcid, nullptr, nullptr, nullptr, nullptr), uTrue);
  EXPECT_STREQ(got.mIcid, "first");
}

// Each case fills the four address fields and gives the value text expected. Empty fields are left
// out, ecf is written before ccf, and primary is written before secondary; a lone secondary is
// still written.
TEST(BcmSipHdrChrg, FunctionAddressesSetter) {
  struct Case {
    const char* mPriEcf;
    const char* mSecEcf;
    const char* mPriCcf;
    const char* mSecCcf;
    const char* mValue;
  };
  const Case cases[] = {
      {"e1", "", "c1", "", "ecf=e1;ccf=c1"},
      {"e1", "e2", "c1", "c2", "ecf=e1;ecf=e2;ccf=c1;ccf=c2"},
      {"", "", "", "[2001:db8::7]", "ccf=[2001:db8::7]"},
      {"", "e2", "", "", "ecf=e2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mValue);
    CscfChrgAddr a{};
    snprintf(a.mPriEvtChrgFnc, sizeof(CscfURI), "%s", c.mPriEcf);
    snprintf(a.mSecEvtChrgFnc, sizeof(CscfURI), "%s", c.mSecEcf);
    snprintf(a.mPriChrgCollFnc, sizeof(CscfURI), "%s", c.mPriCcf);
    snprintf(a.mSecChrgCollFnc, sizeof(CscfURI), "%s", c.mSecCcf);
    // The message already holds "ccf=old", so the checks show the setter adds a new value in front
    // instead of replacing it.
    BcmMsg m(bcmReq("P-Charging-Function-Addresses: ccf=old\r\n"));
    ASSERT_EQ(bcmSipMsgSetPChrgFnAddr(m.mId, &a), uTrue);
    std::vector<std::string> v = m.mValues("P-Charging-Function-Addresses");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], c.mValue);
    EXPECT_EQ(v[1], "ccf=old");
    CscfChrgAddr got;
    ASSERT_EQ(bcmSipMsgGetPChrgFnAddr(m.mId, &got), uTrue);
    // The primary fields take the first value of each kind.
    EXPECT_STREQ(got.mPriEvtChrgFnc, c.mPriEcf[0] != '\0' ? c.mPriEcf : c.mSecEcf);
    // The bracketed IPv6 secondary CCF reads back without its brackets.
    EXPECT_STREQ(got.mPriChrgCollFnc, c.mPriCcf[0] != '\0'
                                          ? c.mPriCcf
                                          : (c.mSecCcf[0] == '[' ? "2001:db8::7" : c.mSecCcf));
  }
  BcmMsg m(bcmReq(""));
  const std::string before = m.mEncode();
  ApTestLog log(L_MIN | L_DEB2);
  CscfChrgAddr none{};
  // With every field empty, the setter gets as far as sipMsgAddHdrValue, and that call refuses the
  // empty value.
  EXPECT_EQ(bcmSipMsgSetPChrgFnAddr(m.mId, &none), uFalse);
  EXPECT_TRUE(
      log.mHas("<bcmSipMsgSetPChrgFnAddr> : sipMsgAddHdrValue(P-Charging-Function-Addresses) "
               "fail."));
  CscfChrgAddr quote{};
  // A quote in a field is refused before anything is added, and the log names the field.
  snprintf(quote.mPriChrgCollFnc, sizeof(CscfURI), "c\"1");
  EXPECT_EQ(bcmSipMsgSetPChrgFnAddr(m.mId, &quote), uFalse);
  EXPECT_TRUE(log.mHas("mPriChrgCollFnc holds CR, LF or a stray double quote"));
  EXPECT_EQ(m.mEncode(), before);
  // A field filled to its last byte without NUL is read within the field.
  CscfChrgAddr full{};
  // All sizeof(CscfURI) bytes are 'e' with no terminator. The expected "ecf=" plus 128 'e' shows
  // the setter stops at the field's end.
  memset(full.mPriEvtChrgFnc, 'e', sizeof(CscfURI));
  ASSERT_EQ(bcmSipMsgSetPChrgFnAddr(m.mId, &full), uTrue);
  EXPECT_EQ(m.mValues("P-Charging-Function-Addresses")[0], "ecf=" + std::string(128, 'e'));
  EXPECT_EQ(bcmSipMsgSetPChrgFnAddr(0, &full), uFalse);
  // A null record is refused and logged as "pAddr is NULL".
  EXPECT_EQ(bcmSipMsgSetPChrgFnAddr(m.mId, nullptr), uFalse);
  EXPECT_TRUE(log.mHas("pAddr is NULL"));
}

}  // namespace
