// PDU 1 and the address forms: error trails of the encoders and dumpers at
// every buffer size and for damaged trees.
#include <functional>
#include <string>
#include <vector>

#include "SipCodecRun.h"
#include "SipMsgParserRule.h"
#include "SipTrail.h"
#include "SipValueCase.h"

namespace {

// Rule trails list rule names from innermost to outermost, each followed by a space, ending at
// Uri. kUP adds the two parameter-list levels on top of kSU.
const std::string kSU = "SipUri AddrSpec NameAddr Uri ";
const std::string kUP = "UriPrm UriPrms " + kSU;

TEST(SipUriTrail, EncodeAtEverySize) {
  SipCodecRun r;
  const std::string text =
      "\"A\"<sips:u@h:5060;transport=tcp;user=phone;method=INVITE;ttl=5;maddr=[::1];lr;x=y?a=b&c=d>";
  // A name-addr with a display name, port, six parameter kinds and two headers, so most encoder
  // rules appear in the trail list.
  ASSERT_EQ(r.mDecode(FS_Uri_PDU, text), uTrue) << r.mErrNo();
  // The pieces concatenate to the full written text. Each piece is paired with the rule trail for
  // a buffer that runs out inside it. "ttl=5" and "lr" carry only kUP because no rule of their own
  // writes them, unlike transport's TrspPrm and Trsp.
  sipCheckEveryEncodeSize(r, FS_Uri_PDU, r.mOut,
                          {{"\"A\"", "DisplayName NameAddr Uri "},
                           {"<", "NameAddr Uri "},
                           {"sips:u@", kSU},
                           {"h", "Host HostPort " + kSU},
                           {":5060", "HostPort " + kSU},
                           {";", "UriPrms " + kSU},
                           {"transport=", "TrspPrm " + kUP},
                           {"tcp", "Trsp TrspPrm " + kUP},
                           {";", "UriPrms " + kSU},
                           {"user=phone", "UserPrm " + kUP},
                           {";", "UriPrms " + kSU},
                           {"method=", "MethodPrm " + kUP},
                           {"INVITE", "Method MethodPrm " + kUP},
                           {";", "UriPrms " + kSU},
                           {"ttl=5", kUP},
                           {";", "UriPrms " + kSU},
                           {"maddr=", "MaddrPrm " + kUP},
                           {"[::1]", "Host MaddrPrm " + kUP},
                           {";", "UriPrms " + kSU},
                           {"lr", kUP},
                           {";", "UriPrms " + kSU},
                           {"x=y", "OtherPrm " + kUP},
                           {"?", "Hdrs " + kSU},
                           {"a=b", "Hdr Hdrs " + kSU},
                           {"&", "Hdrs " + kSU},
                           {"c=d", "Hdr Hdrs " + kSU},
                           {">", "NameAddr Uri "}});
}

// In an absolute URI, HierPart writes the first '/' and NetPath writes the second along with the
// authority. The query returns to HierPart after the path.
TEST(SipUriTrail, EncodeAbsoluteUriAtEverySize) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_Uri_PDU, "abc://h:80/a/b?q=1"), uTrue);
  const std::string au = "AbsUri AddrSpec Uri ";
  sipCheckEveryEncodeSize(r, FS_Uri_PDU, r.mOut,
                          {{"abc:", au},
                           {"/", "HierPart " + au},
                           {"/h:80", "NetPath HierPart " + au},
                           {"/a/b", "AbsPath NetPath HierPart " + au},
                           {"?q=1", "HierPart " + au}});
  ASSERT_EQ(r.mDecode(FS_Uri_PDU, "abc:/a/b"), uTrue);
  // Without an authority, HierPart writes the single '/' and AbsPathNoSlash writes the rest.
  sipCheckEveryEncodeSize(r, FS_Uri_PDU, r.mOut,
                          {{"abc:", au}, {"/", "HierPart " + au},
                           {"a/b", "AbsPathNoSlash HierPart " + au}});
  ASSERT_EQ(r.mDecode(FS_Uri_PDU, "tel:+1"), uTrue);
  // A tel URI is encoded through the SipUri rules, and its number is written as the host.
  sipCheckEveryEncodeSize(r, FS_Uri_PDU, r.mOut,
                          {{"tel:", "SipUri AddrSpec Uri "}, {"+1", "Host HostPort SipUri AddrSpec Uri "}});
}

// The dump counterpart of the encode check. Each piece of the dump text is paired with its trail.
// The closing braces carry the trail of the rule that opened them, and the first header piece
// carries an empty trail.
TEST(SipUriTrail, DumpAtEverySize) {
  SipCodecRun r;
  ASSERT_EQ(r.mDecode(FS_Uri_PDU, "A <sip:u@h:1;transport=x;lr?a=b>"), uTrue);
  const std::string na = "NameAddr Uri ";
  const std::string as = "AddrSpec " + na;
  const std::string su = "SipUri " + as;
  const std::string hp = "HostPort " + su;
  const std::string ps = "UriPrms " + su;
  const std::string up = "UriPrm " + ps;
  sipCheckEveryTraceSize(r, FS_Uri_PDU, r.mOut,
                         {{"value Uri ::\n{\n", ""},
                          {"  mNameAddr {\n", na},
                          {"    mDisplayName {\n      mTStr 'A '\n    }\n", "DisplayName " + na},
                          {"    mAddrSpec {\n", as},
                          {"      mKnown {\n        SipBaseScheme_sip\n        mUserInfo u\n", su},
                          {"        mHostPort {\n", hp},
                          {"          mHost {\n            mHostName h\n          }\n", "Host " + hp},
                          {"          mPort 1\n        }\n", hp},
                          {"        mUriPrms {\n", ps},
                          {"          mUriPrm {\n", up},
                          {"            mTrspPrm {\n", "TrspPrm " + up},
                          {"              mTrsp {\n                mOtherTrsp x\n              }\n",
                           "Trsp TrspPrm " + up},
                          {"            }\n", "TrspPrm " + up},
                          {"          }\n          mUriPrm {\n            mLrPrm lr\n          }\n", up},
                          {"        }\n", ps},
                          {"        mHdrs {\n", "Hdrs " + su},
                          {"          mHdr {\n            mHname a\n            mHvalue b\n          }\n",
                           "Hdr Hdrs " + su},
                          {"        }\n", "Hdrs " + su},
                          {"      }\n", su},
                          {"    }\n", as},
                          {"  }\n", na},
                          {"}\n", "Uri "}},
                         "Uri");
}

TEST(SipUriTrail, DumpAbsoluteUriAtEverySize) {
  SipCodecRun r;
  // The query "q" has no '='. It is accepted here as an absolute-URI query, unlike a sip header,
  // which needs '='.
  ASSERT_EQ(r.mDecode(FS_Uri_PDU, "abc://h/a?q"), uTrue);
  const std::string au = "AbsUri AddrSpec Uri ";
  const std::string hp = "HierPart " + au;
  const std::string np = "NetPath " + hp;
  // With uFalse, the authority dumps in hex form, as the quoted display name does in the
  // parameter-kind test.
  sipCheckEveryTraceSize(r, FS_Uri_PDU, r.mOut,
                         {{"value Uri ::\n{\n", ""},
                          {"  mAddrSpec {\n", "AddrSpec Uri "},
                          {"    mUnknown {\n      mScheme abc\n", au},
                          {"      mHierPart {\n", hp},
                          {"        mNetPath {\n          mAuthority '68'H\n", np},
                          {"          mAbsPath {\n            mSegment a\n          }\n", "AbsPath " + np},
                          {"        }\n", np},
                          {"        mQuery q\n      }\n", hp},
                          {"    }\n", au},
                          {"  }\n", "AddrSpec Uri "},
                          {"}\n", "Uri "}},
                         "Uri", uFalse);
}

// Damaged trees: a choice or enumerator out of range, or a list whose bit is
// set with no list, fails both the encode and the dump with its reason and
// the names of the rules that hold it.
TEST(SipUriTrail, DamagedTreesGiveExactTrails) {
  using Case = SipDamageCase<FS_Uri>;
  // A writable twin of sKnown, so the damage lambdas can change the tree in place.
  auto known = [](FS_Uri* u) -> FS_SipUri& {
    return u->choice == 1 ? u->u.mNameAddr.mAddrSpec.u.mKnown : u->u.mAddrSpec.u.mKnown;
  };
  // Reads the first list entry, so it is only used on rows whose text has a parameter.
  auto prm = [known](FS_Uri* u) -> FS_UriPrm& { return known(u).mUriPrms->value; };
  // Each row gives the text to decode, the damage to apply, the expected message with its trail,
  // and the error number. Bad choices and enumerators give 5 and null lists give 1. An
  // out-of-range enumerator is reported as its rule's choice, e.g. BasicTrsp 4 gives "[Trsp
  // choice]".
  const std::vector<Case> cases = {
      {"sip:h", [](FS_Uri* u) { u->choice = 3; }, "[Uri choice] Uri ", 5},
      {"sip:h", [known](FS_Uri* u) { known(u).mHostPort.mHost.choice = 4; },
       "[Host choice] Host HostPort SipUri AddrSpec Uri ", 5},
      {"sip:h", [known](FS_Uri* u) { known(u).mSipBaseScheme = static_cast<FS_SipBaseScheme>(7); },
       "[SipUri choice] SipUri AddrSpec Uri ", 5},
      {"sip:h;x", [prm](FS_Uri* u) { prm(u).choice = 13; },
       "[UriPrm choice] UriPrm UriPrms SipUri AddrSpec Uri ", 5},
      {"sip:h;transport=tcp", [prm](FS_Uri* u) { prm(u).u.mTrspPrm.choice = 3; },
       "[Trsp choice] Trsp TrspPrm UriPrm UriPrms SipUri AddrSpec Uri ", 5},
      {"sip:h;transport=tcp",
       [prm](FS_Uri* u) { prm(u).u.mTrspPrm.u.mBasicTrsp = static_cast<FS_BasicTrsp>(4); },
       "[Trsp choice] Trsp TrspPrm UriPrm UriPrms SipUri AddrSpec Uri ", 5},
      {"sip:h;user=ip",
       [prm](FS_Uri* u) { prm(u).u.mUserPrm.u.mBasicUserPrm = static_cast<FS_BasicUserPrm>(2); },
       "[UserPrm choice] UserPrm UriPrm UriPrms SipUri AddrSpec Uri ", 5},
      {"sip:h;method=ACK",
       [prm](FS_Uri* u) { prm(u).u.mMethodPrm.u.mBaseMethod = static_cast<FS_BaseMethod>(18); },
       "[Method choice] Method MethodPrm UriPrm UriPrms SipUri AddrSpec Uri ", 5},
      {"sip:h;maddr=h2", [prm](FS_Uri* u) { prm(u).u.mMaddrPrm.choice = 0; },
       "[Host choice] Host MaddrPrm UriPrm UriPrms SipUri AddrSpec Uri ", 5},
      {"sip:h;lr", [known](FS_Uri* u) { known(u).mUriPrms = nullptr; },
       "[uriPrms NULL] UriPrms SipUri AddrSpec Uri ", 1},
      {"sip:h?a=b", [known](FS_Uri* u) { known(u).mHdrs = nullptr; },
       "[hdrs NULL] Hdrs SipUri AddrSpec Uri ", 1},
      {"<sip:h>", [](FS_Uri* u) { u->u.mNameAddr.mAddrSpec.choice = 0; },
       "[AddrSpec choice] AddrSpec NameAddr Uri ", 5},
      {"x <sip:h>", [](FS_Uri* u) { u->u.mNameAddr.mDisplayName.choice = 3; },
       "[DisplayName choice] DisplayName NameAddr Uri ", 5},
      {"abc:d", [](FS_Uri* u) { u->u.mAddrSpec.u.mUnknown.choice = 3; },
       "[AbsUri choice] AbsUri AddrSpec Uri ", 5},
      {"abc:/d", [](FS_Uri* u) { u->u.mAddrSpec.u.mUnknown.u.mHierPart.choice = 0; },
       "[HierPart choice] HierPart AbsUri AddrSpec Uri ", 5},
      {"abc://h/d",
       [](FS_Uri* u) { u->u.mAddrSpec.u.mUnknown.u.mHierPart.u.mNetPath.mAbsPath = nullptr; },
       "[absPath NULL] AbsPath NetPath HierPart AbsUri AddrSpec Uri ", 1},
      {"abc:/d",
       [](FS_Uri* u) { u->u.mAddrSpec.u.mUnknown.u.mHierPart.u.mAbsPathNoSlash = nullptr; },
       "[absPathNoSlash NULL] AbsPathNoSlash HierPart AbsUri AddrSpec Uri ", 1},
  };
  SipCodecRun r;
  // The last lambda turns the run's output pointer into the FS_Uri that each damage lambda
  // changes.
  sipCheckDamage<FS_Uri>(r, FS_Uri_PDU, cases, [](void* out) { return static_cast<FS_Uri*>(out); });
}

// ---------------------------------------------------------------------------
// Addresses without URI parameters, through a test grammar whose one PDU is
// an FS_UriAddr inside a record named Addr (the trails then end in "Addr ").

xui16 sDecAddr(ApGlb* g) { return sipMsgParserUriAddr(g, reinterpret_cast<FS_UriAddr*>(g->mDecMsg)); }
// Encodes the FS_UriAddr held in the input message. On failure it appends "Addr" to the trail,
// which is why the trails below end in "Addr ".
xui16 sEncAddr(ApGlb* g) {
  if (_xeSipMsgParser_FS_UriAddr(g, reinterpret_cast<const FS_UriAddr*>(g->mInMsg)) != 0) {
    return apGenFail(g, "Addr");
  }
  return apGenEncEnd(g);
}
// Writes the "value Addr" head, then the address as field mUriAddr, then the closing. A failure in
// the body or the closing adds "Addr" to the trail.
xui16 sTrcAddr(ApGlb* g) {
  if (apGenTrcHead(g, uFalse, "Addr") != 0) return 1;
  if (_xtSipMsgParser_FS_UriAddr(g, reinterpret_cast<const FS_UriAddr*>(g->mInMsg), 2, "mUriAddr") !=
          0 ||
      apGenTrcEnd(g) != 0) {
    return apGenFail(g, "Addr");
  }
  return 0;
}
// One record, Addr, sized for an FS_UriAddr and wired to the three functions above. Decoding,
// encoding and dumping PDU 0 go through them.
ApGlbSrc gAddrSrc[] = {{0, 0, "Addr", AP_STRUCT, sizeof(FS_UriAddr), sDecAddr, sEncAddr, sTrcAddr}};
// Only the source table and the cut array are filled in; every other slot is null.
ApGlbEntry gAddrEntry = {AP_GLB_KIND_GEN, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr,         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr,         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr,         nullptr, nullptr, gAddrSrc, SipMsgParser_FS_CutArr, 1};

// A codec run over the Addr grammar in place of the base grammar. The constructor closes the base
// run's global before building the new one from gAddrEntry.
class AddrRun : public SipCodecRun {
 public:
  AddrRun() {
    apGlbClose(mGlb);
    mGlb = apGlbInit(&gAddrEntry);
  }
};

// The "used" count is where the address stops, and the encoding writes back exactly that prefix.
// "sip:u@h;tag=1" stops at ';' after 7 bytes. In "sip:h;tag=a@b" the later '@' makes "h;tag=a" the
// user info, so all 13 bytes are used. Inside angle brackets, ";tag=1" stays part of the URI.
TEST(SipUriAddr, FormsWithoutUriParametersEndAtTheHeaderParameters) {
  const struct {
    const char* text;
    xui16 used;
    const char* encoded;
    const char* dumpHas;
  } cases[] = {
      {"sip:u@h;tag=1", 7, "sip:u@h", "mAddrSpecNP {\n      mKnownNP {\n"},
      {"sip:h;tag=a@b", 13, "sip:h;tag=a@b", "mUserInfo h;tag=a\n"},
      {"<sip:u@h;tag=1>;tag=2", 15, "<sip:u@h;tag=1>", "mPname tag\n"},
      {"sip:u@h?a=b;x", 11, "sip:u@h?a=b", "mHdrs {"},
      {"abc:x:y;p=1", 7, "abc:x:y", "mOpaquePartNP x:y\n"},
      {"abc://h/a,b", 9, "abc://h/a", "mSegmentNP a\n"},
      {"abc:/a/b;q", 8, "abc:/a/b", "mAbsPathNP {\n"},
      {"abc://h;p", 7, "abc://h", "mAuthorityNP 'h'\n"},
      {"SIP:u@h;p", 7, "SIP:u@h", "mScheme SIP\n"},
  };
  AddrRun r;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(r.mDecode(0, c.text), uTrue) << r.mErrNo();
    EXPECT_EQ(r.mUsed(), c.used);
    EXPECT_EQ(r.mEncode(0, r.mOut), c.encoded);
    std::string dump = r.mTrace(0, r.mOut);
    EXPECT_NE(dump.find(c.dumpHas), std::string::npos) << dump;
  }
}

// An authority without a path ("abc://h") writes back and dumps as it was
// read, without a path block.
TEST(SipUriAddr, AuthorityWithoutPathWritesAndDumps) {
  AddrRun r;
  ASSERT_EQ(r.mDecode(0, "abc://h"), uTrue);
  const FS_UriAddr* a = static_cast<FS_UriAddr*>(r.mOut);
  ASSERT_EQ(a->choice, 2);
  // With no path after the authority, the path pointer stays null, and both encode and dump must
  // handle that.
  EXPECT_EQ(a->u.mAddrSpecNP.u.mUnknownNP.u.mHierPartNP.u.mNetPathNP.mAbsPathNP, nullptr);
  EXPECT_EQ(r.mEncode(0, r.mOut), "abc://h");
  EXPECT_EQ(r.mTrace(0, r.mOut),
            "value Addr ::\n{\n  mUriAddr {\n    mAddrSpecNP {\n      mUnknownNP {\n"
            "        mScheme abc\n        mHierPartNP {\n          mNetPathNP {\n"
            "            mAuthorityNP 'h'\n          }\n        }\n      }\n    }\n  }\n}\n");
  const std::string np = "NetPathNP HierPartNP AbsUriNP AddrSpecNP UriAddr Addr ";
  // With no path, the writing ends after NetPathNP's "/h".
  sipCheckEveryEncodeSize(r, 0, r.mOut,
                          {{"abc:", "AbsUriNP AddrSpecNP UriAddr Addr "},
                           {"/", "HierPartNP AbsUriNP AddrSpecNP UriAddr Addr "},
                           {"/h", np}});
  ASSERT_EQ(r.mDecode(0, "abc://h/a/b"), uTrue);
  // With a path, one more piece follows, written by AbsPathNP.
  sipCheckEveryEncodeSize(r, 0, r.mOut,
                          {{"abc:", "AbsUriNP AddrSpecNP UriAddr Addr "},
                           {"/", "HierPartNP AbsUriNP AddrSpecNP UriAddr Addr "},
                           {"/h", np},
                           {"/a/b", "AbsPathNP " + np}});
}

TEST(SipUriAddr, DamagedAddressesGiveExactTrails) {
  AddrRun r;
  ASSERT_EQ(r.mDecode(0, "sip:h"), uTrue);
  auto* a = static_cast<FS_UriAddr*>(r.mOut);
  // Enumerator 9 is out of range for the scheme, so both encode and dump return "<fail>" with the
  // SipUriNP choice message.
  a->u.mAddrSpecNP.u.mKnownNP.mSipBaseScheme = static_cast<FS_SipBaseScheme>(9);
  EXPECT_EQ(r.mEncode(0, r.mOut), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[SipUriNP choice] SipUriNP AddrSpecNP UriAddr Addr ");
  EXPECT_EQ(r.mTrace(0, r.mOut), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[SipUriNP choice] SipUriNP AddrSpecNP UriAddr Addr ");
  ASSERT_EQ(r.mDecode(0, "abc:/x"), uTrue);
  a = static_cast<FS_UriAddr*>(r.mOut);
  // A null path list under an authority-less path fails with error trails that name AbsPathNP.
  a->u.mAddrSpecNP.u.mUnknownNP.u.mHierPartNP.u.mAbsPathNP = nullptr;
  EXPECT_EQ(r.mEncode(0, r.mOut), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[absPathNP NULL] AbsPathNP HierPartNP AbsUriNP AddrSpecNP UriAddr Addr ");
  EXPECT_EQ(r.mTrace(0, r.mOut), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[absPathNP NULL] AbsPathNP HierPartNP AbsUriNP AddrSpecNP UriAddr Addr ");
  // The outer choice is checked before anything inside it is read, so the earlier null path does
  // not show up in the message.
  a->choice = 0;
  EXPECT_EQ(r.mEncode(0, r.mOut), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[UriAddr choice] UriAddr Addr ");
  // With the outer choice restored, the inner AddrSpecNP choice fails first, again before the
  // still-null path is reached.
  a->choice = 2;
  a->u.mAddrSpecNP.choice = 5;
  EXPECT_EQ(r.mEncode(0, r.mOut), "<fail>");
  EXPECT_EQ(r.mErrMsg(), "[AddrSpecNP choice] AddrSpecNP UriAddr Addr ");
}

}  // namespace
