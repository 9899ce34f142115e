// PDU 1 (FS_Uri): what URIs decode to, what they write back, how they dump;
// the method rule; the address forms without URI parameters.
#include <cstring>
#include <string>
#include <vector>

#include "SipCodecRun.h"
#include "SipMsgParserRule.h"

namespace {

// Returns the FS_SipUri for both top-level forms: choice 1 is the name-addr (the angle-bracket
// form) and any other choice is read as a plain addr-spec. The inner union is read as mKnown
// without checking, so callers must only pass URIs that decoded to a sip-style scheme.
const FS_SipUri& sKnown(const FS_Uri* u) {
  return u->choice == 1 ? u->u.mNameAddr.mAddrSpec.u.mKnown : u->u.mAddrSpec.u.mKnown;
}

// One table row. A success row is checked four ways: the whole text is used, the re-encoded text
// matches, the dump has a given piece, and the encoded text decodes to an identical dump. A
// failure row checks only the error number and the input used.
struct UriCase {
  const char* text;
  bool ok;
  xui16 errNo;         // after a failure
  // Every failure row in the table gives a real count, so the 0xFFFF skip path in the loop is
  // never taken by this table.
  xui16 used;          // input used (failures), 0xFFFF: not checked
  const char* encoded; // after a success; nullptr: the input itself
  const char* dumpHas; // a piece of the dump after a success
};

// Edge cases of the URI rules, the parameters and the absolute URIs.
const UriCase kUriCases[] = {
    {"sip:u@h", true, 0, 0, nullptr, "  mAddrSpec {\n    mKnown {\n      SipBaseScheme_sip\n"},
    {"SIP:u@h", true, 0, 0, nullptr, "mScheme SIP\n      mOpaquePart u@h\n"},
    {"Sip:u@h", true, 0, 0, nullptr, "mScheme Sip\n"},
    {"sip:@h", true, 0, 0, nullptr, "mScheme sip\n      mOpaquePart @h\n"},
    {"A B <sip:u@h>", true, 0, 0, nullptr, "mTStr 'A B '\n"},
    {"\"A\" <sip:u@h>", true, 0, 0, "\"A\"<sip:u@h>", "mQStr 'A'\n"},
    {"\"a\\\"b\" <sip:u@h>", true, 0, 0, "\"a\\\"b\"<sip:u@h>", "mQStr 'a\\\"b'\n"},
    {"\"\"<sip:u@h>", true, 0, 0, nullptr, "mQStr ''\n"},
    {"<sip:u@h> ", true, 0, 0, "<sip:u@h>", "mNameAddr {"},
    {"<sip:u@h>\r\n ", true, 0, 0, "<sip:u@h>", "mNameAddr {"},
    {"sip:u@h ", false, 36, 7, nullptr, nullptr},
    {" <sip:u@h>", false, 1, 0, nullptr, nullptr},
    {"< sip:u@h>", false, 1, 0, nullptr, nullptr},
    {"sip:u@h:5060", true, 0, 0, nullptr, "mPort 5060\n"},
    {"sip:u@h:0000005060", true, 0, 0, "sip:u@h:5060", "mPort 5060\n"},
    {"sip:u@h:70000", true, 0, 0, nullptr, "mPort 70000\n"},
    {"sip:u@h:0", true, 0, 0, nullptr, "mPort 0\n"},
    {"sip:u@h:4294967295", true, 0, 0, nullptr, "mPort 4294967295\n"},
    {"sip:u@h:4294967296", false, 36, 7, nullptr, nullptr},
    {"sip:u@h:12345678901", false, 36, 7, nullptr, nullptr},
    {"sip:u@h:", false, 36, 7, nullptr, nullptr},
    {"sip:[1:2::3]:5061", true, 0, 0, nullptr, "mIpv6literal 1:2::3\n"},
    {"sip:[::ffff:10.1.2.3]", true, 0, 0, nullptr, "mIpv6literal ::ffff:10.1.2.3\n"},
    {"sip:[::1]", true, 0, 0, nullptr, "mIpv6literal ::1\n"},
    {"sip:[::]", true, 0, 0, nullptr, "mIpv6literal ::\n"},
    {"sip:[12345::1]", false, 1, 0, nullptr, nullptr},
    {"sip:[1:]", false, 1, 0, nullptr, nullptr},
    {"sip:1.2.3.4", true, 0, 0, nullptr, "mIpv4 1.2.3.4\n"},
    {"sip:300.1.1.1", true, 0, 0, nullptr, "mIpv4 300.1.1.1\n"},
    {"sip:999.1.01.0", true, 0, 0, nullptr, "mIpv4 999.1.01.0\n"},
    {"sip:1.2.3.4.h.x", false, 36, 11, nullptr, nullptr},
    {"sip:123.h.x", true, 0, 0, nullptr, "mHostName 123.h.x\n"},
    {"sip:1234", true, 0, 0, nullptr, "mHostName 1234\n"},
    {"sip:h_x", false, 36, 5, nullptr, nullptr},
    {"tel:+1234;phone-context=h", true, 0, 0, nullptr, "SipBaseScheme_tel\n"},
    {"tel:*12#", true, 0, 0, nullptr, "mHostName *12#\n"},
    {"sips:u:pw;x=1@h", true, 0, 0, nullptr, "mUserInfo u:pw;x=1\n"},
    {"im:u@h", true, 0, 0, nullptr, "SipBaseScheme_im\n"},
    {"pres:u@h", true, 0, 0, nullptr, "SipBaseScheme_pres\n"},
    {"<sip:u@h;tag=1>", true, 0, 0, nullptr, "mPname tag\n"},
    // Parameters.
    {"sip:h;transport=TCP", true, 0, 0, "sip:h;transport=tcp", "BasicTrsp_tcp\n"},
    {"sip:h;Transport=ws", true, 0, 0, "sip:h;transport=ws", "mOtherTrsp ws\n"},
    {"sip:h;transport=udpx", false, 36, 19, nullptr, nullptr},
    {"sip:h;transport=SCTP;transport=tls", true, 0, 0, "sip:h;transport=sctp;transport=tls",
     "BasicTrsp_tls\n"},
    {"sip:h;user=Phone", true, 0, 0, "sip:h;user=phone", "BasicUserPrm_phone\n"},
    {"sip:h;user=dialstring", true, 0, 0, nullptr, "mOtherUserPrm dialstring\n"},
    {"sip:h;user=ipx", false, 36, 13, nullptr, nullptr},
    {"sip:h;ttl=0", true, 0, 0, nullptr, "mTtlPrm 0\n"},
    {"sip:h;ttl=999", true, 0, 0, nullptr, "mTtlPrm 999\n"},
    {"sip:h;ttl=007", true, 0, 0, "sip:h;ttl=7", "mTtlPrm 7\n"},
    {"sip:h;ttl=1234", false, 36, 13, nullptr, nullptr},
    {"sip:h;ttl=abc", true, 0, 0, nullptr, "mPname ttl\n            mPvalue abc\n"},
    {"sip:h;maddr=[::1]", true, 0, 0, nullptr, "mMaddrPrm {\n            mHost {\n"},
    {"sip:h;maddr=10.0.0.1", true, 0, 0, nullptr, "mIpv4 10.0.0.1\n"},
    {"sip:h;maddr=x.org", true, 0, 0, nullptr, "mHostName x.org\n"},
    {"sip:h;method=INVITE", true, 0, 0, nullptr, "mMethod {\n              BM_INVITE\n"},
    {"sip:h;method=invite", true, 0, 0, nullptr, "mExtMethod invite\n"},
    {"sip:h;method=DOG", false, 36, 15, nullptr, nullptr},
    {"sip:h;method=NONE", true, 0, 0, nullptr, "BM_NONE\n"},
    {"sip:h;lr", true, 0, 0, nullptr, "mLrPrm lr\n"},
    {"sip:h;LR", true, 0, 0, "sip:h;lr", "mLrPrm lr\n"},
    {"<sip:h;lr>", true, 0, 0, nullptr, "mLrPrm lr\n"},
    {"sip:h;lr;x", true, 0, 0, nullptr, "mLrPrm lr\n"},
    {"sip:h;lr?a=1", true, 0, 0, nullptr, "mLrPrm lr\n"},
    {"sip:h;lr=on", true, 0, 0, nullptr, "mPname lr\n            mPvalue on\n"},
    {"sip:h;lrx", true, 0, 0, nullptr, "mPname lrx\n"},
    {"sip:h;orig", true, 0, 0, nullptr, "mOrigPrm orig\n"},
    {"<sip:h;COMP=SIGCOMP>", true, 0, 0, "<sip:h;comp=sigcomp>", "mSigcompPrm comp=sigcomp\n"},
    {"sip:h;comp=sigcompx", true, 0, 0, nullptr, "mPvalue sigcompx\n"},
    {"sip:h;sigcomp-id=urn:uuid=\"0f3e-A9\"", true, 0, 0, nullptr,
     "mUUID urn:uuid=\"0f3e-A9\"\n"},
    {"sip:h;sigcomp-id=\"urn:uuid=x\"", false, 36, 16, nullptr, nullptr},
    {"sip:h;iotl=homea-homeb", true, 0, 0, nullptr, "mIotl homea-homeb\n"},
    {"sip:h;phone-context=+49", true, 0, 0, nullptr, "mPhoneContext +49\n"},
    {"sip:h;x", true, 0, 0, nullptr, "mPname x\n"},
    {"sip:h;x=1", true, 0, 0, nullptr, "mPvalue 1\n"},
    {"sip:h;x=", false, 36, 7, nullptr, nullptr},
    {"sip:h;{", false, 36, 5, nullptr, nullptr},
    {"sip:h;%41b=%2F", true, 0, 0, nullptr, "mPname %41b\n            mPvalue %2F\n"},
    // Headers.
    {"sip:h?a=1&b=&c=3", true, 0, 0, nullptr, "mHname b\n        }\n"},
    {"sip:h?a=1&b", false, 36, 9, nullptr, nullptr},
    {"sip:h?a", false, 36, 5, nullptr, nullptr},
    // Absolute URIs.
    {"abc:u@h", true, 0, 0, nullptr, "mOpaquePart u@h\n"},
    {"abc://h:80/a/b?q=1", true, 0, 0, nullptr, "mAuthority 'h:80'\n"},
    {"abc:/a/b", true, 0, 0, nullptr, "mAbsPathNoSlash {\n          mSegment a\n"},
    {"abc:/", false, 1, 0, nullptr, nullptr},
    {"abc://", false, 1, 0, nullptr, nullptr},
    {"abc://h/a//b", false, 36, 9, nullptr, nullptr},
    {"urn:service:sos", true, 0, 0, nullptr, "mOpaquePart service:sos\n"},
    {"<urn:x;y?z>", true, 0, 0, nullptr, "mOpaquePart x;y?z\n"},
    {"1abc:x", false, 1, 0, nullptr, nullptr},
};

// Runs the table through one SipCodecRun, so each decode replaces r.mOut from the row before.
// Encode and dump must therefore follow their own decode.
TEST(SipUriDecode, EdgeCasesDecodeEncodeAndDump) {
  SipCodecRun r;
  for (const UriCase& c : kUriCases) {
    SCOPED_TRACE(c.text);
    Boolean ok = r.mDecode(FS_Uri_PDU, c.text);
    // ASSERT rather than EXPECT, because every later check reads r.mOut, and after a wrong verdict
    // that tree is absent or unexpected.
    ASSERT_EQ(ok == uTrue, c.ok) << "errNo " << r.mErrNo();
    if (!c.ok) {
      EXPECT_EQ(r.mErrNo(), c.errNo);
      if (c.used != 0xFFFF) {
        EXPECT_EQ(r.mUsed(), c.used);
      }
      // A failed decode leaves no tree to encode or dump, so the row ends here.
      continue;
    }
    // Trailing whitespace is consumed after a closing bracket but not after a bare addr-spec.
    // "<sip:u@h> " uses all 10 bytes, while "sip:u@h " fails with 7 used.
    EXPECT_EQ(r.mUsed(), strlen(c.text));
    std::string enc = r.mEncode(FS_Uri_PDU, r.mOut);
    // A null expectation means the text must come back byte for byte; "SIP:u@h" keeps its scheme
    // case. Other rows normalise, e.g. "sip:u@h:0000005060" writes ":5060" and "transport=TCP"
    // writes "tcp".
    EXPECT_EQ(enc, c.encoded != nullptr ? c.encoded : c.text);
    std::string dump = r.mTrace(FS_Uri_PDU, r.mOut);
    EXPECT_NE(dump.find(c.dumpHas), std::string::npos) << dump;
    // Whatever was written decodes to the same tree.
    ASSERT_EQ(r.mDecode(FS_Uri_PDU, enc), uTrue);
    EXPECT_EQ(r.mTrace(FS_Uri_PDU, r.mOut), dump);
  }
}

// Pins the full dump of the smallest user@host URI and the raw tree beneath it.
TEST(SipUriDecode, DumpOfABareUri) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_Uri_PDU, "sip:a@b"), uTrue);
  EXPECT_EQ(r.mTrace(FS_Uri_PDU, r.mOut),
            "value Uri ::\n{\n  mAddrSpec {\n    mKnown {\n      SipBaseScheme_sip\n"
            "      mUserInfo a\n      mHostPort {\n        mHost {\n          mHostName b\n"
            "        }\n      }\n    }\n  }\n}\n");
  const FS_Uri* u = static_cast<FS_Uri*>(r.mOut);
  // Choice 2 is the bare addr-spec, the same branch sKnown takes for any choice other than 1.
  EXPECT_EQ(u->choice, 2);
  EXPECT_EQ(sKnown(u).mSipBaseScheme, FS_SipBaseScheme_sip);
  // Compared for equality, not just a set bit, so a stray parameter or header presence bit would
  // also fail.
  EXPECT_EQ(sKnown(u).bit_mask, FS_SipUri_mUserInfo_present);
  // No presence bit on the host-port means no port was read.
  EXPECT_EQ(sKnown(u).mHostPort.bit_mask, 0);
}

// One URI with every named parameter kind, a user@IPv6 host with port, an unknown parameter and a
// header. The parameters must dump as a list in input order.
TEST(SipUriDecode, DumpOfANameAddrWithEveryParameterKind) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_Uri_PDU,
                      "\"Bob\" <sips:b@[::1]:5061;transport=tls;user=ip;method=BYE;ttl=3;"
                      "maddr=1.2.3.4;lr;orig;phone-context=p;comp=sigcomp;"
                      "sigcomp-id=urn:uuid=\"ab\";iotl=i;o=v?h=>"),
            uTrue)
      << r.mErrNo();
  // With uFalse as the last argument, the quoted display name dumps in hex form, not as quoted
  // text. The header "h=" with an empty value dumps only mHname; compare the table, where
  // "sip:h?a" with no '=' fails.
  EXPECT_EQ(r.mTrace(FS_Uri_PDU, r.mOut, 0xFFFF, uFalse),
            "value Uri ::\n{\n"
            "  mNameAddr {\n"
            "    mDisplayName {\n      mQStr '426F62'H\n    }\n"
            "    mAddrSpec {\n      mKnown {\n        SipBaseScheme_sips\n        mUserInfo b\n"
            "        mHostPort {\n          mHost {\n            mIpv6literal ::1\n          }\n"
            "          mPort 5061\n        }\n"
            "        mUriPrms {\n"
            "          mUriPrm {\n            mTrspPrm {\n              mTrsp {\n"
            "                BasicTrsp_tls\n              }\n            }\n          }\n"
            "          mUriPrm {\n            mUserPrm {\n              BasicUserPrm_ip\n"
            "            }\n          }\n"
            "          mUriPrm {\n            mMethodPrm {\n              mMethod {\n"
            "                BM_BYE\n              }\n            }\n          }\n"
            "          mUriPrm {\n            mTtlPrm 3\n          }\n"
            "          mUriPrm {\n            mMaddrPrm {\n              mHost {\n"
            "                mIpv4 1.2.3.4\n              }\n            }\n          }\n"
            "          mUriPrm {\n            mLrPrm lr\n          }\n"
            "          mUriPrm {\n            mOrigPrm orig\n          }\n"
            "          mUriPrm {\n            mPhonePrm {\n              mPhoneContext p\n"
            "            }\n          }\n"
            "          mUriPrm {\n            mSigcompPrm comp=sigcomp\n          }\n"
            "          mUriPrm {\n            mSigcompIdPrm {\n"
            "              mUUID urn:uuid=\"ab\"\n            }\n          }\n"
            "          mUriPrm {\n            mIotlPrm {\n              mIotl i\n            }\n"
            "          }\n"
            "          mUriPrm {\n            mOtherPrm {\n              mPname o\n"
            "              mPvalue v\n            }\n          }\n"
            "        }\n"
            "        mHdrs {\n          mHdr {\n            mHname h\n          }\n        }\n"
            "      }\n    }\n  }\n}\n");
}

// The display-name limit counts the bytes the name keeps, which includes the whitespace before '<'
// for a token name and excludes the quotes for a quoted name.
TEST(SipUriDecode, DisplayNameLimitIs256Bytes) {
  SipCodecRun r;
  std::string word(255, 'a');
  // 255 letters plus the one space before '<' make a 256-byte token name, the most accepted; a
  // second space makes 257 and fails.
  ASSERT_EQ(r.mDecode(FS_Uri_PDU, word + " <sip:u@h>"), uTrue);
  EXPECT_EQ(static_cast<FS_Uri*>(r.mOut)->u.mNameAddr.mDisplayName.u.mTStr.length, 256);
  EXPECT_EQ(r.mDecode(FS_Uri_PDU, word + "  <sip:u@h>"), uFalse);
  std::string quoted = "\"" + std::string(256, 'q') + "\"<sip:u@h>";
  // A quoted name holds 256 bytes between its quotes; 257 fails.
  ASSERT_EQ(r.mDecode(FS_Uri_PDU, quoted), uTrue);
  EXPECT_EQ(static_cast<FS_Uri*>(r.mOut)->u.mNameAddr.mDisplayName.u.mQStr.length, 256);
  EXPECT_EQ(r.mDecode(FS_Uri_PDU, "\"" + std::string(257, 'q') + "\"<sip:u@h>"), uFalse);
}

// A quoted or unquoted display name may hold a line break only as the fold
// CR LF WSP: a bare CR or LF ends it, so no name can carry a line of its own.
TEST(SipUriDecode, DisplayNameLineBreaksOnlyAsFolds) {
  SipCodecRun r;
  // Besides folds, these rows show two more rules. Inside quotes a backslash may not escape a CR
  // or the byte 0x80. Raw UTF-8 bytes pass both quoted and unquoted.
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"\"a\r\n b\" <sip:u@h>", true},  {"\"a\r\nb\" <sip:u@h>", false},
      {"\"a\nb\" <sip:u@h>", false},    {"\"a\rb\" <sip:u@h>", false},
      {"\"a\n b\" <sip:u@h>", false},   {"\"a\r b\" <sip:u@h>", false},
      {"a\r\n b <sip:u@h>", true},      {"a\r\nb <sip:u@h>", false},
      {"a\nb <sip:u@h>", false},        {"a\n <sip:u@h>", false},
      {"\"a\\\rb\" <sip:u@h>", false},  {"\"a\\\x80\" <sip:u@h>", false},
      {"\"\xC3\xA4\" <sip:u@h>", true}, {"\xC3\xA4 <sip:u@h>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(r.mDecode(FS_Uri_PDU, c.text) == uTrue, c.ok);
  }
  // A folded token name is written back with its fold intact, not collapsed to a space.
  ASSERT_EQ(r.mDecode(FS_Uri_PDU, "a\r\n b <sip:u@h>"), uTrue);
  EXPECT_EQ(r.mEncode(FS_Uri_PDU, r.mOut), "a\r\n b <sip:u@h>");
}

TEST(SipUriDecode, TenThousandParametersStopAtTheCountedLimit) {
  SipCodecRun r(0x400000, 20100);
  std::string prms;
  // Builds 9999 ";lr" parameters, one below the count in the test name.
  for (int i = 0; i < 9999; ++i) prms += ";lr";
  ASSERT_EQ(r.mDecode(FS_Uri_PDU, "<sip:h" + prms + ">"), uTrue) << r.mErrNo();
  int n = 0;
  // Parameters are a singly linked list, so counting walks next pointers until null.
  for (const FS_UriPrms_* p = sKnown(static_cast<FS_Uri*>(r.mOut)).mUriPrms; p; p = p->next) ++n;
  EXPECT_EQ(n, 9999);
  // One more parameter, 10000 in all, makes the whole decode fail with error number 1 instead of
  // truncating the list.
  EXPECT_EQ(r.mDecode(FS_Uri_PDU, "<sip:h" + prms + ";lr>"), uFalse);
  EXPECT_EQ(r.mErrNo(), 1);
}

// Each text is decoded twice, the second time with the third argument set to true. The verdict
// must match both times, and on success so must the dump. The list mixes successes with a failing
// port overflow.
TEST(SipUriDecode, ReadOnlyInputIsNeverWritten) {
  SipCodecRun r;
  for (const char* s : {"sip:h:5060", "sip:u@h;ttl=12", "sip:u@h:4294967296", "abc://h",
                        "\"x\" <sip:a@[::1]:1;lr>"}) {
    SCOPED_TRACE(s);
    Boolean heap = r.mDecode(FS_Uri_PDU, s);
    // Failed decodes keep an empty dump, and the comparison below is skipped for them.
    std::string dump = heap ? r.mTrace(FS_Uri_PDU, r.mOut) : "";
    EXPECT_EQ(r.mDecode(FS_Uri_PDU, s, true), heap);
    if (heap) {
      EXPECT_EQ(r.mTrace(FS_Uri_PDU, r.mOut), dump);
    }
  }
}

// ---------------------------------------------------------------------------
// Method rule (through its inner functions).

TEST(SipMethod, KnownNamesMatchWithCaseAndAsPrefixes) {
  // Method names match only in upper case and may be a prefix of longer input: "DOG" yields DO
  // after 2 bytes and "PINGER" yields PING after 4. Through the URI rule, "method=DOG" fails at 15
  // because the leftover "G" is rejected, while lowercase "method=invite" is kept as mExtMethod.
  const struct {
    const char* text;
    int known;  // -1: no known name
    size_t used;
  } cases[] = {{"INVITE", FS_BM_INVITE, 6}, {"invite", -1, 0},       {"Invite", -1, 0},
               {"NONE", FS_BM_NONE, 4},     {"DOG", FS_BM_DO, 2},     {"dog", -1, 0},
               {"PINGER", FS_BM_PING, 4},   {"NONEXIST", FS_BM_NONE, 4}, {"PUBLISH", FS_BM_PUBLISH, 7},
               {"COMET", FS_BM_COMET, 5},   {"X", -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh zeroed ApGlb per case; the inner function needs only the input and end pointers.
    ApGlb g{};
    std::vector<uint8_t> in(c.text, c.text + strlen(c.text));
    g.mInPtr = in.data();
    g.mEndPtr = in.data() + in.size();
    FS_Method m{};
    xui16 rc = _xdSipMsgParser_FS_Method_1(&g, &m);
    // A return of 0 is success. Unmatched text such as "invite" or "X" returns non-zero.
    EXPECT_EQ(rc == 0, c.known >= 0);
    if (c.known >= 0) {
      EXPECT_EQ(m.choice, 1);
      EXPECT_EQ(static_cast<int>(m.u.mBaseMethod), c.known);
    }
    // On success the input pointer advances past the matched name. On failure it stays at the
    // start (0 used).
    EXPECT_EQ(static_cast<size_t>(g.mInPtr - in.data()), c.used);
  }
}

// Drives the method encoder directly into an 8-byte buffer to reach both of its failure messages.
TEST(SipMethod, EncodeAndDumpFailures) {
  ApGlb g{};
  char buf[8];
  g.mEncStr = g.mEncPtr = buf;
  g.mEncEnd = buf + sizeof(buf);
  // The message is written at mErrPtr, which is reset before each call below so each expected
  // string holds one message.
  g.mErrPtr = g.mErrMsg;
  FS_Method m{};
  m.choice = 1;
  // 18 is outside the enumerator range, and the encoder reports it as a bad choice with error
  // number 5.
  m.u.mBaseMethod = static_cast<FS_BaseMethod>(18);
  EXPECT_EQ(_xeSipMsgParser_FS_Method(&g, &m), 1);
  EXPECT_STREQ(g.mErrMsg, "[Method choice] Method ");
  EXPECT_EQ(g.mErrNo, 5);
  g.mErrPtr = g.mErrMsg;
  // A valid name of 9 bytes cannot fit in the 8-byte buffer, which gives the buffer-space message
  // instead.
  m.u.mBaseMethod = FS_BM_SUBSCRIBE;
  EXPECT_EQ(_xeSipMsgParser_FS_Method(&g, &m), 1);
  EXPECT_STREQ(g.mErrMsg, "[Buffer Space too small] Method ");
  g.mErrPtr = g.mErrMsg;
  // An out-of-range outer choice reports the same choice message as an out-of-range enumerator.
  m.choice = 3;
  EXPECT_EQ(_xeSipMsgParser_FS_Method(&g, &m), 1);
  EXPECT_STREQ(g.mErrMsg, "[Method choice] Method ");
  EXPECT_STREQ(STR_FS_BaseMethod(FS_BM_PING), "FS_BM_PING");
  // Name functions return the enumerator's name, and for a value outside the range an "unknown[n]"
  // text.
  EXPECT_STREQ(STR_FS_BaseMethod(18), "unknown[18]");
  EXPECT_STREQ(STR_FS_SipBaseScheme(4), "FS_SipBaseScheme_pres");
  EXPECT_STREQ(STR_FS_BasicTrsp(2), "FS_BasicTrsp_sctp");
  EXPECT_STREQ(STR_FS_BasicUserPrm(1), "FS_BasicUserPrm_ip");
}

}  // namespace
