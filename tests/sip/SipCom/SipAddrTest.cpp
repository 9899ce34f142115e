// From/To, Contact, Route and Record-Route values (PDUs 2, 4, 5, 6) and the
// generic header parameter: what decodes, what is written back, the dump,
// and the trails of damaged trees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SipCodecRun.h"
#include "SipValueCase.h"

namespace {

// Builds n bare parameters of the form ";p", so n=3 gives ";p;p;p" (six characters); the count
// test uses it to reach the parameter limit exactly.
std::string sParams(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += ";p";
  return s;
}

}  // namespace

// Each row runs through sipCheckValueCases against the From/To grammar. The rows cover tag
// spellings (upper case TAG is written back as tag), quoted and token display names, quoted tag
// values, and spaces around ";" and "=". A trailing space fails only where nothing closes the
// value. In the two trailing-space rows the fourth number, 7 and 15, is the offset of that space
// in the text.
TEST(SipAddrValue, FromToCases) {
  SipCodecRun r;
  const std::vector<SipValueCase> cases = {
      {"<sip:a@b>;tag=a1", true, 0, 0xFFFF, "", "mTag a1"},
      {"sip:a@b;tag=a1", true, 0, 0xFFFF, "", "mAddrSpecNP {"},
      {"Alice <sip:a@b>", true, 0, 0xFFFF, "Alice <sip:a@b>", "mTStr 'Alice '"},
      {"\"A \\\"q\\\"\" <sip:a@b>;tag=9", true, 0, 0xFFFF, "\"A \\\"q\\\"\"<sip:a@b>;tag=9",
       "mQStr 'A \\\"q\\\"'"},
      {"<sip:a@b>;TAG=x", true, 0, 0xFFFF, "<sip:a@b>;tag=x", "mTag x"},
      {"<sip:a@b>;tag", true, 0, 0xFFFF, "", "mPrmName tag"},
      {"<sip:a@b>;tag=\"q\"", true, 0, 0xFFFF, "", "mQStr 'q'"},
      {"<sip:a@b>;tagx=1", true, 0, 0xFFFF, "", "mExt {"},
      {"<sip:a@b> ;tag = x", true, 0, 0xFFFF, "<sip:a@b>;tag=x", "mTag x"},
      {"<sip:a@b> ", true, 0, 0xFFFF, "<sip:a@b>", "mUriAddr {"},
      {"sip:a@b ", false, 36, 7},
      {"<sip:a@b>;tag=1 ", false, 36, 15},
      {"<sip:a@b>;x=a.b~c", false, 36},
      {"<sip:a@b>;x=", false, 36},
      {"", false, 36},
      {"<sip:a@b", false, 1},
      {"<sip:[::1]:5060;lr>;tag=z;x=[::1];y=1.2.3.4;w=h.c;v=abc;u=-1", true, 0, 0xFFFF, "",
       "mIpv6literal ::1"},
      {"<tel:+1-212;phone-context=ex.com>;tag=t", true, 0, 0xFFFF, "", "mPhoneContext ex.com"},
  };
  // The same runner is reused for every row, so an earlier row's state must not leak into a later
  // row's verdict.
  sipCheckValueCases(r, FS_FromTo_PDU, cases);
}

// Each row is appended to "<sip:h>". It must decode as a Route value, name its form in the dump,
// and encode back to the very same text. "-1" is a token rather than a number, and "a.b" is a host
// name rather than a token.
TEST(SipAddrValue, GenericValueForms) {
  SipCodecRun r;
  struct {
    const char* text;
    const char* dump;
  } const rows[] = {
      {";x=1.2.3.4", "mIpv4 1.2.3.4"}, {";x=[::1]", "mIpv6literal ::1"},
      {";x=a.b", "mHostNameVal a.b"},  {";x=abc", "mToken abc"},
      {";x=-1", "mToken -1"},          {";x=\"a b\"", "mQStr 'a b'"},
  };
  for (const auto& row : rows) {
    std::string t = std::string("<sip:h>") + row.text;
    // ASSERT rather than EXPECT, because the two checks that follow read r.mOut, which is only
    // meaningful after a successful decode.
    ASSERT_EQ(r.mDecode(FS_RouteValue_PDU, t), uTrue) << t;
    // The dump is searched rather than compared whole, so only the line naming the value form is
    // pinned.
    EXPECT_NE(r.mTrace(FS_RouteValue_PDU, r.mOut).find(row.dump), std::string::npos) << t;
    EXPECT_EQ(r.mEncode(FS_RouteValue_PDU, r.mOut), t);
  }
  // 256 bytes between the quotes decode, 257 do not; a bare line break
  // inside the quotes ends the string.
  std::string q256 = "<sip:h>;x=\"" + std::string(256, 'a') + "\"";
  EXPECT_EQ(r.mDecode(FS_RouteValue_PDU, q256), uTrue);
  // One byte over the 256 accepted above makes the whole Route value fail, not just the parameter.
  std::string q257 = "<sip:h>;x=\"" + std::string(257, 'a') + "\"";
  EXPECT_EQ(r.mDecode(FS_RouteValue_PDU, q257), uFalse);
  // The line break sits inside the quotes, yet the decode still fails as a whole, so text after it
  // cannot pass as part of the value.
  EXPECT_EQ(r.mDecode(FS_RouteValue_PDU, "<sip:h>;x=\"a\r\nVia: y\""), uFalse);
}

// Contact rows. "*" stands only alone; a parameter after it fails. q takes 0 to 1 with at most
// three decimals, and "1." and "1.000" are written back as "1". q=2 falls back to a generic
// parameter. expires takes up to 4294967295, and anything larger or non-numeric becomes a plain
// token. With repeated q the later one, 0.7, is what the dump shows.
TEST(SipAddrValue, ContactCases) {
  SipCodecRun r;
  const std::vector<SipValueCase> cases = {
      {"*", true, 0, 0xFFFF, "", "mSTAR *"},
      {" * ", true, 0, 0xFFFF, "*", "mSTAR *"},
      {"*;q=1", false, 36},
      {"<sip:a@b>;q=0.5", true, 0, 0xFFFF, "", "mCpQ 0.5"},
      {"<sip:a@b>;q=1", true, 0, 0xFFFF, "", "mCpQ 1"},
      {"<sip:a@b>;q=1.", true, 0, 0xFFFF, "<sip:a@b>;q=1", "mCpQ 1"},
      {"<sip:a@b>;q=1.000", true, 0, 0xFFFF, "<sip:a@b>;q=1", "mCpQ 1"},
      {"<sip:a@b>;q=0.125", true, 0, 0xFFFF, "", "mCpQ 0.125"},
      {"<sip:a@b>;q=0.1234", false, 36},
      {"<sip:a@b>;q=1.5", false, 36},
      {"<sip:a@b>;q=2", true, 0, 0xFFFF, "", "mGenPrm {"},
      {"<sip:a@b>;qa=1", true, 0, 0xFFFF, "", "mPrmName qa"},
      {"<sip:a@b>;expires=4294967295", true, 0, 0xFFFF, "", "mCpExpires 4294967295"},
      {"<sip:a@b>;EXPIRES=60", true, 0, 0xFFFF, "<sip:a@b>;expires=60", "mCpExpires 60"},
      {"<sip:a@b>;expires=4294967296", true, 0, 0xFFFF, "", "mToken 4294967296"},
      {"<sip:a@b>;expires=abc", true, 0, 0xFFFF, "", "mToken abc"},
      {"<sip:a@b>;q=0.5;q=0.7", true, 0, 0xFFFF, "", "mCpQ 0.7"},
      {"\"Bob\" <sips:b@[2001:db8::1]:5061;transport=tls>;+sip.instance=\"<urn:x>\";expires=0",
       true, 0, 0xFFFF,
       "\"Bob\"<sips:b@[2001:db8::1]:5061;transport=tls>;+sip.instance=\"<urn:x>\";expires=0",
       "mCpExpires 0"},
      {"sip:a@b;expires=60", true, 0, 0xFFFF, "", "mAddrSpecNP {"},
  };
  // Without angle brackets the ";expires=60" row goes to mAddrSpecNP, so those parameters are not
  // read as Contact parameters.
  sipCheckValueCases(r, FS_ContactValue_PDU, cases);
}

// Route and Record-Route share one set of rows: lr is recognised, other parameters stay generic,
// and an empty value after "=" is refused.
TEST(SipAddrValue, RouteAndRecordRoute) {
  SipCodecRun r;
  const std::vector<SipValueCase> cases = {
      {"<sip:p1.example.com;lr>", true, 0, 0xFFFF, "", "mLrPrm"},
      {"<sip:p1;lr>;foo=bar;baz", true, 0, 0xFFFF, "", "mPrmName baz"},
      {"Proxy <sip:p1>", true, 0, 0xFFFF, "", "mTStr 'Proxy '"},
      {"sip:p1;lr", true, 0, 0xFFFF, "", "mPrmName lr"},
      {"<sip:p1> ;x", true, 0, 0xFFFF, "<sip:p1>;x", "mPrmName x"},
      {"<sip:p1>;x =1", true, 0, 0xFFFF, "<sip:p1>;x=1", "mToken 1"},
      {"<sip:p1>;x=", false, 36},
  };
  sipCheckValueCases(r, FS_RouteValue_PDU, cases);
  // Reusing the same vector requires Record-Route to accept and write back exactly what Route does
  // for these rows.
  sipCheckValueCases(r, FS_RecRouteValue_PDU, cases);
  ASSERT_EQ(r.mDecode(FS_RecRouteValue_PDU, "<sip:p>;a"), uTrue);
  // A find result of 0 means the dump begins with the Record-Route type line rather than the Route
  // one.
  EXPECT_EQ(r.mTrace(FS_RecRouteValue_PDU, r.mOut).find("value RecRouteValue ::"), 0u);
}

TEST(SipAddrValue, NineThousandNineHundredNinetyNineParameters) {
  // The two constructor arguments are taken as given here; the 9999-parameter text is 7 + 2*9999 =
  // 20005 bytes.
  SipCodecRun r(0x400000, 20100);
  std::string ok = "<sip:h>" + sParams(9999);
  ASSERT_EQ(r.mDecode(FS_RouteValue_PDU, ok), uTrue);
  std::string over = "<sip:h>" + sParams(10000);
  // 10000 parameters fail with error 36 instead of being cut short silently.
  EXPECT_EQ(r.mDecode(FS_RouteValue_PDU, over), uFalse);
  EXPECT_EQ(r.mErrNo(), 36);
  // After the failed decode mUsed() equals the length of the 9999-parameter text, 20005, which is
  // the offset where the 10000th ";p" begins.
  EXPECT_EQ(r.mUsed(), ok.size());
}

// Decoded trees are damaged one level at a time, and each encode must fail. The error text has the
// failing check in brackets, then the chain of types from the damaged node up to the PDU.
TEST(SipAddrValue, DamagedTreesAndSmallBuffers) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_FromTo_PDU, "<sip:a@b>;tag=1;x=[::1]"), uTrue);
  FS_FromTo* ft = static_cast<FS_FromTo*>(r.mOut);
  // The list holds tag=1 first, so next is the x=[::1] parameter whose value is a host form.
  FS_FromToPrmList_* second = ft->mFromToPrmList->next;
  second->value.u.mExt.mPrmValue.u.mHostVal.choice = 9;
  // The encode reports "<fail>" rather than writing partial text; the dump of the same tree fails
  // too.
  EXPECT_EQ(r.mEncode(FS_FromTo_PDU, ft), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[HostVal choice] HostVal GenVal GenPrm FromToPrm FromToPrmList FromTo ");
  EXPECT_EQ(r.mTrace(FS_FromTo_PDU, ft), "<fail>");
  // Each later corruption sits one level higher, so the bracketed check moves up and the trail
  // loses its inner names.
  second->value.u.mExt.mPrmValue.choice = 7;
  EXPECT_EQ(r.mEncode(FS_FromTo_PDU, ft), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[GenVal choice] GenVal GenPrm FromToPrm FromToPrmList FromTo ");
  second->value.choice = 3;
  EXPECT_EQ(r.mEncode(FS_FromTo_PDU, ft), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[FromToPrm choice] FromToPrm FromToPrmList FromTo ");
  // A null list is reported by its own bracketed check, not through a choice tag.
  ft->mFromToPrmList = nullptr;
  EXPECT_EQ(r.mEncode(FS_FromTo_PDU, ft), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[fromToPrmList NULL] FromToPrmList FromTo ");

  ASSERT_EQ(r.mDecode(FS_ContactValue_PDU, "<sip:a@b>;q=0.5"), uTrue);
  FS_ContactValue* cv = static_cast<FS_ContactValue*>(r.mOut);
  // The first Contact parameter (q=0.5) gets a choice tag the encoder refuses.
  cv->u.mContactAddr.mPrmsList->value.choice = 4;
  EXPECT_EQ(r.mEncode(FS_ContactValue_PDU, cv), "<fail>");
  EXPECT_EQ(r.mErrMsg(),
            "[ContactPrms choice] ContactPrms ContactPrmsList ContactAddr ContactValue ");
  cv->u.mContactAddr.mPrmsList = nullptr;
  EXPECT_EQ(r.mEncode(FS_ContactValue_PDU, cv), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[contactPrmsList NULL] ContactPrmsList ContactAddr ContactValue ");
  // Once the top choice tag is bad, the trail holds only ContactValue, since nothing below it is
  // visited.
  cv->choice = 3;
  EXPECT_EQ(r.mEncode(FS_ContactValue_PDU, cv), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[ContactValue choice] ContactValue ");

  ASSERT_EQ(r.mDecode(FS_RouteValue_PDU, "<sip:p>;a=b"), uTrue);
  // A Route value with its parameter list removed fails even though the URI part is intact.
  static_cast<FS_RouteValue*>(r.mOut)->mPrmList = nullptr;
  EXPECT_EQ(r.mEncode(FS_RouteValue_PDU, r.mOut), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[genPrmList NULL] GenPrmList RouteValue ");

  // Every buffer size short of the text fails cleanly; the exact size
  // (text and NUL) succeeds.
  const std::string text = "\"A\"<sip:a@[::1]>;tag=x;g=\"q\";h=[::2]";
  ASSERT_EQ(r.mDecode(FS_FromTo_PDU, text), uTrue);
  // Every output size from 1 up to the text length, which leaves no room for the NUL, must fail
  // with a message containing "too small". xui16 is wide enough because the text is short.
  for (xui16 n = 1; n <= text.size(); ++n) {
    EXPECT_EQ(r.mEncode(FS_FromTo_PDU, r.mOut, n), "<fail>") << n;
    EXPECT_NE(r.mErrMsg().find("too small"), std::string::npos) << n << r.mErrMsg();
  }
  // text.size() + 1 is the first size that succeeds, so the encoder needs exactly the text plus
  // its NUL.
  EXPECT_EQ(r.mEncode(FS_FromTo_PDU, r.mOut, static_cast<xui16>(text.size() + 1)), text);
  std::string dump = r.mTrace(FS_FromTo_PDU, r.mOut);
  // The dump follows the same rule: every size up to its length fails, and length + 1 returns the
  // full dump.
  for (xui16 n = 1; n <= dump.size(); ++n) {
    EXPECT_EQ(r.mTrace(FS_FromTo_PDU, r.mOut, n), "<fail>") << n;
  }
  EXPECT_EQ(r.mTrace(FS_FromTo_PDU, r.mOut, static_cast<xui16>(dump.size() + 1)), dump);
}

// After each decode, mRebasedCopy() must give a tree that encodes to the same text as the
// original. The cases cover quoted strings, IPv6 literals, "*" and q/expires parameters for
// Contact, then one From/To value.
TEST(SipAddrValue, ArenaCopiesAreRebased) {
  SipCodecRun r;
  for (const char* t :
       {"\"A\" <sip:a@b;lr>;tag=1;x=\"q\";y=[::1]", "*", "<sip:a@b>;q=0.5;expires=3;z=a.b"}) {
    ASSERT_EQ(r.mDecode(FS_ContactValue_PDU, t), uTrue) << t;
    std::string enc = r.mEncode(FS_ContactValue_PDU, r.mOut);
    // The original is encoded first, so the copy is compared against text taken before the copy
    // existed.
    void* copy = r.mRebasedCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(r.mEncode(FS_ContactValue_PDU, copy), enc);
  }
  ASSERT_EQ(r.mDecode(FS_FromTo_PDU, "\"A\" <sip:a@b;lr>;tag=1;x=\"q\";y=[::1];z=1.2.3.4"), uTrue);
  std::string enc = r.mEncode(FS_FromTo_PDU, r.mOut);
  void* copy = r.mRebasedCopy();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(r.mEncode(FS_FromTo_PDU, copy), enc);
}
