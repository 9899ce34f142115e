// PDUs 9 to 12: start lines, CSeq, Content-Type and RAck values; encoders
// and dumpers at every buffer size (numbers need room for ten digits);
// damaged trees.
#include <string>
#include <vector>

#include "SipTrail.h"
#include "SipValueCase.h"

namespace {

// Tests four values: start lines (a status line or a request line), CSeq, RAck and Content-Type.
// Tables pin down which texts decode, where decoding stops and how they write back. A separate
// test shows the status code padded to three digits. Trail tests cut the encoder and dumper output
// into pieces tagged with nested type names, with numbers needing room for ten digits. The last
// test damages decoded trees to check the messages. Every check on r.mOut relies on the decode
// just before it.
TEST(SipStartLine, EdgeCases) {
  SipCodecRun r;
  // A status code needs exactly one space on each side and three digits. The reason phrase may be
  // empty, but the second space may not be missing. A "%" must start a valid escape, so "50% off"
  // fails at 14 and "a%zz" at 13. Tabs and UTF-8 bytes are allowed, but "[", a quote or a CR stop
  // the phrase. A 10000-byte phrase fails at its last byte, 12 + 9999. Methods are case-sensitive:
  // "invite" becomes an extension method, while "INVITEX" fails with error 1.
  sipCheckValueCases(
      r, FS_StartLineValue_PDU,
      {
          {"SIP/2.0 200 OK", true, 0, 0, "",
           "  mStatusLine {\n    mSipVersion SIP/2.0\n    mStatusCode 200\n    mReasonPhrase OK\n  }\n"},
          {"sip/2.0 180 Ringing", true, 0, 0, "", "mSipVersion sip/2.0\n"},
          {"SIP/12.34 000 x", true, 0, 0, "", "mSipVersion SIP/12.34\n    mStatusCode 000\n"},
          {"SIP/2.0 200 ", true, 0, 0, "", "mStatusCode 200\n  }\n"},
          {"SIP/2.0 200", false, 1, 0},
          {"SIP/2.0  200 OK", false, 1, 0},
          {"SIP/2.0 2000 OK", false, 1, 0},
          {"SIP/2.0 20 OK", false, 1, 0},
          {"SIP/2.0 200 50% off", false, 36, 14},
          {"SIP/2.0 200 50%25 off", true, 0, 0, "", "mReasonPhrase 50%25 off\n"},
          {"SIP/2.0 200 a%zz", false, 36, 13},
          {"SIP/2.0 200 OK\r\n", false, 36, 14},
          {"SIP/2.0 603 D\xC3\xA9\tclin\xC3\xA9 !$&'()*+,-./:;=?@[", false, 36, 40},
          {"SIP/2.0 603 D\xC3\xA9\tclin\xC3\xA9 !$&'()*+,-./:;=?@_~", true, 0, 0, "",
           "mReasonPhrase D\xC3\xA9\tclin\xC3\xA9 !$&'()*+,-./:;=?@_~\n"},
          {"SIP/2.0 200 \"OK\"", false, 36, 12},
          {"SIP/2.0 200 " + std::string(10000, 'a'), false, 36, 12 + 9999},
          {"INVITE sip:10.0.0.1 SIP/2.0", true, 0, 0, "",
           "  mReqLine {\n    mMethod {\n      BM_INVITE\n    }\n    mAddrSpec {\n      mKnown {\n"},
          {"invite sip:10.0.0.1 SIP/2.0", true, 0, 0, "", "mExtMethod invite\n"},
          {"INVITEX sip:10.0.0.1 SIP/2.0", false, 1, 0},
          {"FOO urn:x SIP/2.0", true, 0, 0, "",
           "mExtMethod FOO\n    }\n    mAddrSpec {\n      mUnknown {\n        mScheme urn\n"},
          {"REGISTER sips:u@[::1]:5061;transport=tcp?h=v SIP/2.0", true, 0, 0, "",
           "mIpv6literal ::1\n"},
          {"OPTIONS sip:h sip/3.11", true, 0, 0, "", "    mSipVersion sip/3.11\n"},
          {"INVITE  sip:h SIP/2.0", false, 1, 0},
          {"INVITE sip:h  SIP/2.0", false, 1, 0},
          {"INVITE sip:h SIP/2.0 ", false, 36, 20},
          {"INVITE sip:h HTTP/1.1", false, 1, 0},
          {"INVITE sip:h SIP/2", false, 1, 0},
          {"INVITE <sip:h> SIP/2.0", false, 1, 0},
          {"NONE sip:h SIP/2.0", true, 0, 0, "", "BM_NONE\n"},
      });
}

TEST(SipStartLine, StatusCodeIsWrittenWithThreeDigits) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_StartLineValue_PDU, "SIP/2.0 200 "), uTrue);
  FS_StartLineValue* v = static_cast<FS_StartLineValue*>(r.mOut);
  EXPECT_EQ(v->choice, FS_StartLineValue_mStatusLine_chosen);
  EXPECT_EQ(v->u.mStatusLine.bit_mask, 0);
  // A code of 7 is written as 007 in both the encoding and the dump, while 1234 is written in
  // full. Three digits is therefore a minimum on encoding, and only decoding rejects other
  // lengths.
  v->u.mStatusLine.mStatusCode = 7;
  EXPECT_EQ(r.mEncode(FS_StartLineValue_PDU, v), "SIP/2.0 007 ");
  EXPECT_NE(r.mTrace(FS_StartLineValue_PDU, v).find("mStatusCode 007\n"), std::string::npos);
  v->u.mStatusLine.mStatusCode = 1234;
  EXPECT_EQ(r.mEncode(FS_StartLineValue_PDU, v), "SIP/2.0 1234 ");
}

TEST(SipCSeqRAck, EdgeCases) {
  SipCodecRun r;
  // Any run of spaces, tabs or a folded CRLF and space between number and method is written back
  // as one space, and a leading zero is dropped. A number past 4294967295 fails with error 25 at
  // 0, unlike Subscription-State, where it only makes the parameter generic. "DOG" fails at 4,
  // while "dog" is an extension method.
  sipCheckValueCases(
      r, FS_CSeqValue_PDU,
      {
          {"1 INVITE", true, 0, 0, "", "value CSeqValue ::\n{\n  mNumber 1\n  mMethod {\n    BM_INVITE\n  }\n}\n"},
          {"1  INVITE", true, 0, 0, "1 INVITE", "BM_INVITE"},
          {"1\r\n INVITE", true, 0, 0, "1 INVITE", "BM_INVITE"},
          {"1\t\tINVITE", true, 0, 0, "1 INVITE", "BM_INVITE"},
          {"1INVITE", false, 1, 0},
          {"1", false, 1, 0},
          {" 1 ACK", false, 1, 0},
          {"4294967295 ACK", true, 0, 0, "", "mNumber 4294967295\n"},
          {"4294967296 ACK", false, 25, 0},
          {"12345678901 ACK", false, 25, 0},
          {"01 ACK", true, 0, 0, "1 ACK", "mNumber 1\n"},
          {"1 NONE", true, 0, 0, "", "BM_NONE"},
          {"1 DOG", false, 36, 4},
          {"1 dog", true, 0, 0, "", "mExtMethod dog\n"},
          {"1 ACK ", false, 36, 5},
      });
  // RAck takes two numbers the same way; "INVITEX" fails at 10, just past INVITE.
  sipCheckValueCases(
      r, FS_RAckValue_PDU,
      {
          {"5 1 INVITE", true, 0, 0, "",
           "value RAckValue ::\n{\n  mRSeq 5\n  mCSeq 1\n  mMethod {\n    BM_INVITE\n  }\n}\n"},
          {"5  1\tPRACK", true, 0, 0, "5 1 PRACK", "BM_PRACK"},
          {"5 1 x-Y", true, 0, 0, "", "mExtMethod x-Y\n"},
          {"5 1", false, 1, 0},
          {"5 4294967296 ACK", false, 25, 0},
          {"5 1 INVITEX", false, 36, 10},
      });
}

TEST(SipContType, EdgeCases) {
  SipCodecRun r;
  // Spaces and folded lines around "/", ";" and "=" are dropped on writing back, and case is kept.
  // A parameter needs a token or quoted value, so "foo", an empty value, a bare ";" and a trailing
  // space all fail at 10.
  sipCheckValueCases(
      r, FS_ContTypeValue_PDU,
      {
          {"application/sdp", true, 0, 0, "",
           "value ContTypeValue ::\n{\n  mType application\n  mSubType sdp\n}\n"},
          {"text/plain;charset=utf-8", true, 0, 0, "",
           "  mPrmList {\n    mAuthPrm {\n      mName charset\n      mValueToken utf-8\n    }\n  }\n"},
          {"multipart/mixed; boundary=\"b 1\"", true, 0, 0, "multipart/mixed;boundary=\"b 1\"",
           "mName boundary\n      mValueQStr 'b 1'\n"},
          {"multipart/mixed ;\r\n boundary = \"x\" ", true, 0, 0, "multipart/mixed;boundary=\"x\"",
           "mValueQStr 'x'"},
          {"Text / Plain", true, 0, 0, "Text/Plain", "mType Text\n  mSubType Plain\n"},
          {"text/plain;a=1;b=\"x\";c=y", true, 0, 0, "",
           "mValueToken 1\n    }\n    mAuthPrm {\n      mName b\n"},
          {"text/plain;foo", false, 36, 10},
          {"text/plain;", false, 36, 10},
          {"text/plain;a=", false, 36, 10},
          {"text/", false, 1, 0},
          {"text", false, 1, 0},
          {"/plain", false, 1, 0},
          {"text/plain ", false, 36, 10},
      });
}

// ---------------------------------------------------------------------------
// Every buffer size.

TEST(SipLineTrail, EncodeAtEverySize) {
  SipCodecRun r;
  const std::string sl = "StatusLine StartLineValue ";
  ASSERT_EQ(r.mDecode(FS_StartLineValue_PDU, "SIP/2.0 200 OK"), uTrue);
  // Each encoder check joins its pieces back into the text just decoded; the status code carries
  // 10 like every number.
  sipCheckEveryEncodeSize(r, FS_StartLineValue_PDU, r.mOut,
                          {{"SIP/2.0", sl}, {" ", sl}, {"200", sl, 10}, {" ", sl}, {"OK", sl}});
  const std::string rl = "ReqLine StartLineValue ";
  const std::string su = "SipUri AddrSpec " + rl;
  ASSERT_EQ(r.mDecode(FS_StartLineValue_PDU, "INVITE sip:u@h:5060;lr SIP/2.0"), uTrue);
  // "sip:u@" is one piece under SipUri, the host and port nest under HostPort, and ";lr" splits
  // into the list separator and the parameter.
  sipCheckEveryEncodeSize(r, FS_StartLineValue_PDU, r.mOut,
                          {{"INVITE", "Method " + rl},
                           {" ", rl},
                           {"sip:u@", su},
                           {"h", "Host HostPort " + su},
                           {":5060", "HostPort " + su},
                           {";", "UriPrms " + su},
                           {"lr", "UriPrm UriPrms " + su},
                           {" ", rl},
                           {"SIP/2.0", rl}});
  ASSERT_EQ(r.mDecode(FS_StartLineValue_PDU, "x abc:d SIP/2.0"), uTrue);
  // An unknown scheme goes through AbsUri, with "abc:" and "d" as separate pieces.
  sipCheckEveryEncodeSize(r, FS_StartLineValue_PDU, r.mOut,
                          {{"x", "Method " + rl},
                           {" ", rl},
                           {"abc:", "AbsUri AddrSpec " + rl},
                           {"d", "AbsUri AddrSpec " + rl},
                           {" ", rl},
                           {"SIP/2.0", rl}});
  ASSERT_EQ(r.mDecode(FS_CSeqValue_PDU, "1 ACK"), uTrue);
  sipCheckEveryEncodeSize(r, FS_CSeqValue_PDU, r.mOut,
                          {{"1", "CSeqValue ", 10}, {" ", "CSeqValue "}, {"ACK", "Method CSeqValue "}});
  ASSERT_EQ(r.mDecode(FS_RAckValue_PDU, "4294967295 77 fooBar"), uTrue);
  // 4294967295 fills all ten digits of room.
  sipCheckEveryEncodeSize(r, FS_RAckValue_PDU, r.mOut,
                          {{"4294967295", "RAckValue ", 10},
                           {" ", "RAckValue "},
                           {"77", "RAckValue ", 10},
                           {" ", "RAckValue "},
                           {"fooBar", "Method RAckValue "}});
  const std::string ap = "AuthPrmList ContTypeValue ";
  ASSERT_EQ(r.mDecode(FS_ContTypeValue_PDU, "text/plain;a=b;c=\"d\""), uTrue);
  // Each parameter, token or quoted, is one piece under AuthPrm, while ";" belongs to the list.
  sipCheckEveryEncodeSize(r, FS_ContTypeValue_PDU, r.mOut,
                          {{"text", "ContTypeValue "},
                           {"/", "ContTypeValue "},
                           {"plain", "ContTypeValue "},
                           {";", ap},
                           {"a=b", "AuthPrm " + ap},
                           {";", ap},
                           {"c=\"d\"", "AuthPrm " + ap}});
}

TEST(SipLineTrail, DumpAtEverySize) {
  SipCodecRun r;
  const std::string rl = "ReqLine StartLineValue ";
  const std::string as = "AddrSpec " + rl;
  ASSERT_EQ(r.mDecode(FS_StartLineValue_PDU, "BYE sip:h SIP/2.0"), uTrue);
  // The request dump descends through AddrSpec, SipUri, HostPort and Host, and the version line
  // closes the request line in one piece.
  sipCheckEveryTraceSize(r, FS_StartLineValue_PDU, r.mOut,
                         {{"value StartLineValue ::\n{\n", ""},
                          {"  mReqLine {\n", rl},
                          {"    mMethod {\n      BM_BYE\n    }\n", "Method " + rl},
                          {"    mAddrSpec {\n", as},
                          {"      mKnown {\n        SipBaseScheme_sip\n", "SipUri " + as},
                          {"        mHostPort {\n", "HostPort SipUri " + as},
                          {"          mHost {\n            mHostName h\n          }\n",
                           "Host HostPort SipUri " + as},
                          {"        }\n", "HostPort SipUri " + as},
                          {"      }\n", "SipUri " + as},
                          {"    }\n", as},
                          {"    mSipVersion SIP/2.0\n  }\n", rl},
                          {"}\n", "StartLineValue "}},
                         "StartLineValue");
  ASSERT_EQ(r.mDecode(FS_StartLineValue_PDU, "SIP/2.0 180 R"), uTrue);
  // A status line dumps as a single piece under StatusLine.
  sipCheckEveryTraceSize(r, FS_StartLineValue_PDU, r.mOut,
                         {{"value StartLineValue ::\n{\n", ""},
                          {"  mStatusLine {\n    mSipVersion SIP/2.0\n    mStatusCode 180\n"
                           "    mReasonPhrase R\n  }\n",
                           "StatusLine StartLineValue "},
                          {"}\n", "StartLineValue "}},
                         "StartLineValue");
  ASSERT_EQ(r.mDecode(FS_RAckValue_PDU, "1 2 x"), uTrue);
  sipCheckEveryTraceSize(r, FS_RAckValue_PDU, r.mOut,
                         {{"value RAckValue ::\n{\n", ""},
                          {"  mRSeq 1\n  mCSeq 2\n", "RAckValue "},
                          {"  mMethod {\n    mExtMethod x\n  }\n", "Method RAckValue "},
                          {"}\n", "RAckValue "}},
                         "RAckValue");
  const std::string ap = "AuthPrmList ContTypeValue ";
  ASSERT_EQ(r.mDecode(FS_ContTypeValue_PDU, "a/b;c=d"), uTrue);
  sipCheckEveryTraceSize(r, FS_ContTypeValue_PDU, r.mOut,
                         {{"value ContTypeValue ::\n{\n", ""},
                          {"  mType a\n  mSubType b\n", "ContTypeValue "},
                          {"  mPrmList {\n", ap},
                          {"    mAuthPrm {\n      mName c\n      mValueToken d\n    }\n", "AuthPrm " + ap},
                          {"  }\n", ap},
                          {"}\n", "ContTypeValue "}},
                         "ContTypeValue");
}

// ---------------------------------------------------------------------------
// Damaged trees.

TEST(SipLineTrail, DamagedTreesGiveExactTrails) {
  SipCodecRun r;
  using S = SipDamageCase<FS_StartLineValue>;
  const std::string rl = "ReqLine StartLineValue ";
  // A start line choice of 3, an AddrSpec choice of 0, a base method of 18 and a method choice of
  // 3 each give 5 with their own message.
  sipCheckDamage<FS_StartLineValue>(
      r, FS_StartLineValue_PDU,
      std::vector<S>{
          {"SIP/2.0 200 OK", [](FS_StartLineValue* v) { v->choice = 3; },
           "[StartLineValue choice] StartLineValue ", 5},
          {"ACK sip:h SIP/2.0", [](FS_StartLineValue* v) { v->u.mReqLine.mAddrSpec.choice = 0; },
           "[AddrSpec choice] AddrSpec " + rl, 5},
          {"ACK sip:h SIP/2.0",
           [](FS_StartLineValue* v) {
             v->u.mReqLine.mMethod.u.mBaseMethod = static_cast<FS_BaseMethod>(18);
           },
           "[Method choice] Method " + rl, 5},
          {"ACK sip:h SIP/2.0", [](FS_StartLineValue* v) { v->u.mReqLine.mMethod.choice = 3; },
           "[Method choice] Method " + rl, 5},
      },
      [](void* out) { return static_cast<FS_StartLineValue*>(out); });
  using C = SipDamageCase<FS_CSeqValue>;
  sipCheckDamage<FS_CSeqValue>(
      r, FS_CSeqValue_PDU,
      std::vector<C>{{"1 ACK", [](FS_CSeqValue* v) { v->mMethod.choice = 0; },
                      "[Method choice] Method CSeqValue ", 5}},
      [](void* out) { return static_cast<FS_CSeqValue*>(out); });
  using R = SipDamageCase<FS_RAckValue>;
  // The method checks repeat for RAck, where a base method of 99 also gives the Method message.
  sipCheckDamage<FS_RAckValue>(
      r, FS_RAckValue_PDU,
      std::vector<R>{{"1 2 ACK",
                      [](FS_RAckValue* v) { v->mMethod.u.mBaseMethod = static_cast<FS_BaseMethod>(99); },
                      "[Method choice] Method RAckValue ", 5}},
      [](void* out) { return static_cast<FS_RAckValue*>(out); });
  using T = SipDamageCase<FS_ContTypeValue>;
  const std::string ap = "AuthPrmList ContTypeValue ";
  // As with the Reason text, a quoted parameter length of 257 gives "[QStr length]", while a null
  // list gives 1.
  sipCheckDamage<FS_ContTypeValue>(
      r, FS_ContTypeValue_PDU,
      std::vector<T>{
          {"a/b;c=d", [](FS_ContTypeValue* v) { v->mPrmList = nullptr; }, "[authPrmList NULL] " + ap, 1},
          {"a/b;c=d", [](FS_ContTypeValue* v) { v->mPrmList->value.choice = 3; },
           "[AuthPrm choice] AuthPrm " + ap, 5},
          {"a/b;c=\"d\"", [](FS_ContTypeValue* v) { v->mPrmList->value.u.mValueQStr.length = 257; },
           "[QStr length] AuthPrm " + ap, 5},
      },
      [](void* out) { return static_cast<FS_ContTypeValue*>(out); });
}

}  // namespace
