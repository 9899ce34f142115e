// Address, URI and number conversions: URI texts to parties and back in
// both text forms, the limits of every field (an overflow fails and keeps
// what was copied before), the address records, the four text functions
// and the two printers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "BcmUtilConv.h"
#include "SipMsgApi.h"

namespace {

// Builds a zeroed party from three texts; snprintf cuts each text to fit its field and terminates
// it.
T_addrInfo sAddr(const char* ui, const char* dom, const char* pc) {
  T_addrInfo a;
  memset(&a, 0, sizeof(a));
  snprintf(a.mUserInfo, sizeof(a.mUserInfo), "%s", ui);
  snprintf(a.mDomain, sizeof(a.mDomain), "%s", dom);
  snprintf(a.mPhoneContext, sizeof(a.mPhoneContext), "%s", pc);
  return a;
}

std::string sRep(char c, size_t n) { return std::string(n, c); }

// A null mUser means the expected user part is 63 'a' characters, the longest that fits.
struct ToAddr {
  std::string mUri;
  Boolean mResult;
  const char* mUser;
  const char* mDomain;
  const char* mPhoneCtx;
  const char* mLine;  // a MIN line that must be logged, or ""
};

TEST(BcmUtilConv, UriTextToParty) {
  // On overflow the fields copied earlier stay, while the field that failed and all later ones are
  // emptied. On a decode failure no field is touched, so "keep" remains in all three.
  const ToAddr cases[] = {
      {"sip:+821012345678@ims.example.com;user=phone", uTrue, "+821012345678", "ims.example.com", "", ""},
      {"<sips:bob@secure.example.com:5061>", uTrue, "bob", "secure.example.com", "", ""},
      {"tel:5551234;phone-context=ims.example.com", uTrue, "5551234", "", "ims.example.com", ""},
      {"tel:+821012345678", uTrue, "+821012345678", "", "", ""},
      {"sip:ims.example.com", uTrue, "", "ims.example.com", "", ""},
      // 63 characters fit a 64-byte field, 64 do not: the user part stays
      // empty, and a too long host leaves the user part copied before it.
      {"sip:" + sRep('a', 63) + "@x.example", uTrue, nullptr, "x.example", "", ""},
      {"sip:" + sRep('a', 64) + "@x.example", uFalse, "", "", "",
       "<bcmUtilSipUri2Addr> : buffer overflow. need(64) > buff(64)"},
      {"sip:bob@" + sRep('h', 64), uFalse, "bob", "", "",
       "<bcmUtilSipUri2Addr> : buffer overflow. need(64) > buff(64)"},
      {"tel:1;phone-context=" + sRep('p', 64), uFalse, "1", "", "",
       "<bcmUtilSipUri2Addr> : buffer overflow. need(64) > buff(64)"},
      {"no uri at all", uFalse, "keep", "keep", "keep", "<bcmUtilUri2Addr> : URI(no uri at all) Decode fail"},
  };
  for (const ToAddr& c : cases) {
    SCOPED_TRACE(c.mUri);
    ApTestLog log(L_MIN);
    CscfURI uri;
    snprintf(uri, sizeof(uri), "%s", c.mUri.c_str());
    // Starting from "keep" shows which fields each call writes or clears.
    T_addrInfo a = sAddr("keep", "keep", "keep");
    EXPECT_EQ(bcmUtilUri2Addr(&uri, &a), c.mResult);
    EXPECT_STREQ(a.mUserInfo, c.mUser != nullptr ? c.mUser : sRep('a', 63).c_str());
    EXPECT_STREQ(a.mDomain, c.mDomain);
    EXPECT_STREQ(a.mPhoneContext, c.mPhoneCtx);
    if (c.mLine[0] != '\0') {
      EXPECT_TRUE(log.mHas(c.mLine)) << log.mText();
    }
  }
  // The record form gives the same, and a scheme without parts gives none.
  SipUri su;
  memset(&su, 0, sizeof(su));
  ASSERT_EQ(sipMsgDecode2SipUri("sip:carol@example.org", 21, &su), sipRtn_OK);
  T_addrInfo a = sAddr("x", "x", "x");
  EXPECT_EQ(bcmUtilSipUri2Addr(&su, &a), uTrue);
  EXPECT_STREQ(STR_T_addrInfo(&a), "userinfo:carol domain:example.org phone-context:");
  // A record with no scheme still succeeds, but it fills all three fields with empty texts.
  su.mScheme = sipUriScheme_unspec;
  EXPECT_EQ(bcmUtilSipUri2Addr(&su, &a), uTrue);
  EXPECT_STREQ(STR_T_addrInfo(&a), "userinfo: domain: phone-context:");
  EXPECT_EQ(bcmUtilSipUri2Addr(nullptr, &a), uFalse);
  EXPECT_EQ(bcmUtilSipUri2Addr(&su, nullptr), uFalse);
  EXPECT_EQ(bcmUtilUri2Addr(nullptr, &a), uFalse);
}

struct ToUri {
  const char* mUser;
  const char* mDomain;
  const char* mPhoneCtx;
  Boolean mIsReq;
  const char* mUri;
};

TEST(BcmUtilConv, PartyToUriText) {
  // A domain gives a sip: URI and no domain gives tel:. The phone-context is appended only in the
  // Request-URI form (mIsReq uTrue).
  const ToUri cases[] = {
      {"alice", "ims.example.com", "", uFalse, "sip:alice@ims.example.com"},
      {"alice", "ims.example.com", "", uTrue, "sip:alice@ims.example.com"},
      {"+821012345678", "", "", uFalse, "tel:+821012345678"},
      {"5551234", "", "ims.example.com", uTrue, "tel:5551234;phone-context=ims.example.com"},
      {"5551234", "", "ims.example.com", uFalse, "tel:5551234"},
      {"5551234", "ims.example.com", "home.example", uTrue,
       "sip:5551234@ims.example.com;phone-context=home.example"},
  };
  for (const ToUri& c : cases) {
    SCOPED_TRACE(std::string(c.mUser) + "/" + c.mDomain + "/" + c.mPhoneCtx);
    T_addrInfo a = sAddr(c.mUser, c.mDomain, c.mPhoneCtx);
    // The preset "keep" shows that the whole URI is overwritten.
    CscfURI uri = "keep";
    EXPECT_EQ(bcmUtilAddr2Uri(&a, &uri, c.mIsReq), uTrue);
    EXPECT_STREQ(uri, c.mUri);
    // And back to the same party (the Request-URI form keeps the context).
    T_addrInfo back = sAddr("x", "x", "x");
    EXPECT_EQ(bcmUtilUri2Addr(&uri, &back), uTrue);
    EXPECT_STREQ(back.mUserInfo, c.mUser);
    EXPECT_STREQ(back.mDomain, c.mDomain);
    EXPECT_STREQ(back.mPhoneContext, c.mIsReq == uTrue ? c.mPhoneCtx : "");
  }
  ApTestLog log(L_MIN);
  CscfURI uri;
  T_addrInfo a = sAddr("a", "b", "");
  EXPECT_EQ(bcmUtilAddr2Uri(nullptr, &uri, uTrue), uFalse);
  EXPECT_EQ(bcmUtilAddr2Uri(&a, nullptr, uTrue), uFalse);
  // A party whose URI needs more than the 128 bytes of a CscfURI fails with
  // the encoder's line, in both forms.
  T_addrInfo big = sAddr(sRep('u', 63).c_str(), sRep('d', 63).c_str(), "");
  EXPECT_EQ(bcmUtilAddr2Uri(&big, &uri, uFalse), uFalse);
  EXPECT_EQ(bcmUtilAddr2Uri(&big, &uri, uTrue), uFalse);
  // Each failing form logs one encoder line, giving two in total.
  EXPECT_EQ(log.mCount("<bcmUtilAddr2Uri> : sipMsgEncodeSipUri2Canonical("), 2) << log.mText();
  // 4 + 61 + 1 + 61 characters just fit.
  T_addrInfo fits = sAddr(sRep('u', 61).c_str(), sRep('d', 61).c_str(), "");
  EXPECT_EQ(bcmUtilAddr2Uri(&fits, &uri, uFalse), uTrue);
  // 127 characters plus the terminator fill all 128 bytes.
  EXPECT_EQ(strlen(uri), 127u);
}

TEST(BcmUtilConv, PartyToUriRecordTouchesOnlyItsParts) {
  SipUri u;
  memset(&u, 0, sizeof(u));
  // 62 is the length of the quoted display form being decoded.
  ASSERT_EQ(sipMsgDecode2SipUri("\"Old\" <sips:old@old.example:5070;maddr=10.1.1.1;transport=tcp>", 62, &u),
            sipRtn_OK);
  ASSERT_NE(u.bit_mask, 0);
  T_addrInfo a = sAddr("alice", "ims.example.com", "");
  // The conversion rewrites the scheme, display name, user, host, port and bit_mask. Parts whose
  // flags it clears, such as maddr and transport, keep their old values.
  ASSERT_EQ(bcmUtilAddr2SipUri(&a, &u), uTrue);
  EXPECT_EQ(u.mScheme, sipUriScheme_sip);
  EXPECT_STREQ(u.mDisplayName, "");
  EXPECT_STREQ(u.mUserInfo, "alice");
  EXPECT_STREQ(u.mAddress.mHost.mValue, "ims.example.com");
  EXPECT_EQ(u.mAddress.mHost.mType, sipHostType_Domain);
  EXPECT_EQ(u.mAddress.mPort, 0);
  EXPECT_EQ(u.bit_mask, 0);
  // The unflagged parts stay as they were.
  EXPECT_STREQ(u.mMaddr, "10.1.1.1");
  EXPECT_EQ(u.mTransport, sipProtocol_tcp);

  // Without a domain the scheme becomes tel:, the number goes into the host, the user part is
  // emptied, and the phone flag marks the context as present.
  T_addrInfo t = sAddr("+8210", "", "ctx.example");
  ASSERT_EQ(bcmUtilAddr2SipUri(&t, &u), uTrue);
  EXPECT_EQ(u.mScheme, sipUriScheme_tel);
  EXPECT_STREQ(u.mUserInfo, "");
  EXPECT_STREQ(u.mAddress.mHost.mValue, "+8210");
  EXPECT_EQ(u.mAddress.mHost.mType, sipHostType_Domain);
  EXPECT_EQ(u.bit_mask, SipUri_phone_present);
  EXPECT_STREQ(u.mPhoneContext, "ctx.example");

  // Fields of the party without a terminator are read within their 64
  // bytes: 64 characters still fit the 65-byte host.
  T_addrInfo full;
  memset(&full, 'd', sizeof(full));
  ASSERT_EQ(bcmUtilAddr2SipUri(&full, &u), uTrue);
  EXPECT_EQ(std::string(u.mAddress.mHost.mValue), sRep('d', 64));
  EXPECT_EQ(std::string(u.mPhoneContext), sRep('d', 64));
  EXPECT_EQ(bcmUtilAddr2SipUri(nullptr, &u), uFalse);
  EXPECT_EQ(bcmUtilAddr2SipUri(&a, nullptr), uFalse);
}

TEST(BcmUtilConv, AddressRecords) {
  SipAddress sa;
  memset(&sa, 0, sizeof(sa));
  // ipVer_v6 selects the IPv6 host type, and the zone suffix is copied unchanged.
  bcmUtilSetSipAddress(&sa, "fe80::1%eth0", 5060, ipVer_v6);
  EXPECT_STREQ(sa.mHost.mValue, "fe80::1%eth0");
  EXPECT_EQ(sa.mHost.mType, sipHostType_IPv6);
  EXPECT_EQ(sa.mPort, 5060);
  // A 70-character host is cut to 64, and ipVer_none produces the IPv4 type.
  bcmUtilSetSipAddress(&sa, sRep('1', 70).c_str(), 1, ipVer_none);
  EXPECT_EQ(std::string(sa.mHost.mValue), sRep('1', 64));
  EXPECT_EQ(sa.mHost.mType, sipHostType_IPv4);
  {
    ApTestLog log(L_MIN);
    // A null host or a null record only logs a line. The earlier port 1 survives, so nothing is
    // written.
    bcmUtilSetSipAddress(&sa, nullptr, 9, ipVer_v4);
    bcmUtilSetSipAddress(nullptr, "1.2.3.4", 9, ipVer_v4);
    EXPECT_EQ(sa.mPort, 1);
    EXPECT_EQ(log.mCount("<bcmUtilSetSipAddress> null input. pSipAddr("), 2) << log.mText();
  }

  T_domainAddr d;
  memset(&d, 0, sizeof(d));
  snprintf(d.mDomain, sizeof(d.mDomain), "peer.example");
  snprintf(d.mIP, sizeof(d.mIP), "2001:db8::5");
  d.mIsTrust = uTrue;
  d.mIPVer = ipVer_v6;
  d.mPort = 5070;
  d.mProto = domProtoType_TCP;
  EXPECT_STREQ(STR_T_domainAddr(&d),
               "Domain(peer.example)Trust(1)IP(2001:db8::5)IPVer(ipVer_v6)Port(5070)Protocol(domProtoType_TCP)");
  // The IP and port are copied, and mIPVer chooses the host type.
  ASSERT_EQ(bcmUtilDomAddr2SipAddr(&d, &sa), uTrue);
  EXPECT_STREQ(sa.mHost.mValue, "2001:db8::5");
  EXPECT_EQ(sa.mHost.mType, sipHostType_IPv6);
  EXPECT_EQ(sa.mPort, 5070);
  d.mIPVer = ipVer_v4;
  ASSERT_EQ(bcmUtilDomAddr2SipAddr(&d, &sa), uTrue);
  EXPECT_EQ(sa.mHost.mType, sipHostType_IPv4);

  // Back: domain, trust and transport are cleared; the IP is cut to 63.
  T_domainAddr back = d;
  ASSERT_EQ(bcmUtilSipAddr2DomAddr(&sa, &back), uTrue);
  EXPECT_STREQ(STR_T_domainAddr(&back),
               "Domain()Trust(0)IP(2001:db8::5)IPVer(ipVer_v4)Port(5070)Protocol()");
  sa.mHost.mType = sipHostType_IPv6;
  // The host has no terminator, yet the IP is read within the host field and cut to 63 characters.
  memset(sa.mHost.mValue, 'f', sizeof(sa.mHost.mValue));  // no terminator
  ASSERT_EQ(bcmUtilSipAddr2DomAddr(&sa, &back), uTrue);
  EXPECT_EQ(std::string(back.mIP), sRep('f', 63));
  EXPECT_EQ(back.mIPVer, ipVer_v6);

  EXPECT_EQ(bcmUtilDomAddr2SipAddr(nullptr, &sa), uFalse);
  EXPECT_EQ(bcmUtilDomAddr2SipAddr(&d, nullptr), uFalse);
  EXPECT_EQ(bcmUtilSipAddr2DomAddr(nullptr, &back), uFalse);
  EXPECT_EQ(bcmUtilSipAddr2DomAddr(&sa, nullptr), uFalse);

  // Printers: out-of-range enumerations print empty, full fields are read
  // within their size, null records give "".
  d.mIPVer = static_cast<B_ipVer>(7);
  d.mProto = static_cast<B_domProtoType>(0);
  d.mIPVer = static_cast<B_ipVer>(7);
  EXPECT_STREQ(STR_T_domainAddr(&d),
               "Domain(peer.example)Trust(1)IP(2001:db8::5)IPVer()Port(5070)Protocol()");
  // A routing answer's address may carry any transport word.
  const xui32 peerWord = 3402287818u;
  // Any 32-bit word in the protocol field must also print empty, never out of range.
  memcpy(&d.mProto, &peerWord, sizeof(peerWord));
  EXPECT_STREQ(STR_T_domainAddr(&d),
               "Domain(peer.example)Trust(1)IP(2001:db8::5)IPVer()Port(5070)Protocol()");
  d.mIPVer = ipVer_none;
  d.mProto = domProtoType_UDP;
  EXPECT_NE(std::string(STR_T_domainAddr(&d)).find("IPVer(ipVer_none)Port(5070)Protocol(domProtoType_UDP)"),
            std::string::npos);
  memset(d.mDomain, 'x', sizeof(d.mDomain));
  memset(d.mIP, 'y', sizeof(d.mIP));
  std::string s = STR_T_domainAddr(&d);
  // The Domain field is filled with no terminator and is read as exactly 64 characters. The full
  // text still stays under 256.
  EXPECT_EQ(s.substr(0, 7 + 64 + 1), "Domain(" + sRep('x', 64) + ")");
  EXPECT_LT(s.size(), 256u);
  EXPECT_STREQ(STR_T_domainAddr(nullptr), "");
  EXPECT_STREQ(STR_T_addrInfo(nullptr), "");
}

struct Num {
  const char* mUri;
  // mSize is the whole buffer size including the terminator.
  xui16 mSize;
  Boolean mResult;
  const char* mNum;
  const char* mLine;
};

TEST(BcmUtilConv, NumberOfUri) {
  // A size of 4 keeps 3 digits, and a size of 1 keeps only the terminator. Failures leave the
  // buffer as "keep": an unsupported scheme, text that does not decode, empty text, or size 0.
  const Num cases[] = {
      {"sip:+821012345678@ims.example.com;user=phone", 128, uTrue, "+821012345678", ""},
      {"sips:alice@ims.example.com", 128, uTrue, "alice", ""},
      {"tel:+821012345678;phone-context=x", 128, uTrue, "+821012345678", ""},
      {"tel:5551234", 4, uTrue, "555", ""},
      {"<tel:5551234>", 1, uTrue, "", ""},
      {"pres:alice@ims.example.com", 128, uFalse, "keep", "sipUriScheme_pres NOT SUPPORTED"},
      {"::", 128, uFalse, "keep", "FAIL sipMsgDecode2SipUri(uri:::) rtn("},
      {"", 128, uFalse, "keep", ""},
      {"tel:5551234", 0, uFalse, "keep", ""},
  };
  for (const Num& c : cases) {
    SCOPED_TRACE(c.mUri);
    ApTestLog log(L_MIN);
    char buf[128] = "keep";
    EXPECT_EQ(bcmUtilGetE164Num(c.mUri, buf, c.mSize), c.mResult);
    EXPECT_STREQ(buf, c.mNum);
    if (c.mLine[0] != '\0') {
      EXPECT_TRUE(log.mHas(c.mLine)) << log.mText();
    }
  }
  char buf[8];
  EXPECT_EQ(bcmUtilGetE164Num(nullptr, buf, sizeof(buf)), uFalse);
  EXPECT_EQ(bcmUtilGetE164Num("tel:1", nullptr, 8), uFalse);
}

TEST(BcmUtilConv, TextFunctions) {
  struct W {
    const char* mText;
    Boolean mIs;
  };
  // A wildcard needs a pair of '!' around its pattern, even an empty one. A single '!' does not
  // count.
  const W wild[] = {
      {"sip:user!.*!@ims.example.com", uTrue},
      {"sip:!!@x", uTrue},
      {"sip:user!1@ims.example.com", uFalse},
      {"sip:plain@ims.example.com", uFalse},
      {"", uFalse},
      {nullptr, uFalse},
  };
  for (const W& w : wild) EXPECT_EQ(bcmUtilIsWCard(w.mText), w.mIs) << (w.mText ? w.mText : "null");

  struct T {
    const char* mText;
    std::string mResult;
  };
  // The result is everything after the first ':', parameters included. Text with no ':' gives ""
  // and logs a MIN line.
  const T names[] = {
      {"sip:alice@ims.example.com;transport=tcp", "alice@ims.example.com;transport=tcp"},
      {"tel:+8210:9", "+8210:9"},
      {"sip:", ""},
      {"alice", ""},
      {"", ""},
      {nullptr, ""},
  };
  for (const T& t : names) EXPECT_EQ(bcmUtilGetUserName(t.mText), t.mResult) << (t.mText ? t.mText : "null");
  // Cut to 127 characters.
  std::string longUri = "sip:" + sRep('u', 200);
  // 200 characters are cut to the 127 that the result keeps.
  EXPECT_EQ(bcmUtilGetUserName(longUri.c_str()), sRep('u', 127));
  {
    ApTestLog log(L_MIN);
    bcmUtilGetUserName("alice");
    EXPECT_TRUE(log.mHas("<bcmUtilGetUserName> :Get SEMI COLONE fail from (alice)")) << log.mText();
  }

  // These rows pin the result for each shape of the +g.3gpp.trf value, including when no '<', no
  // '>' or no sip: is present.
  const T trf[] = {
      {"*;+g.3gpp.trf=\"<sip:trf.example.com;lr>\"", "trf.example.com;lr"},
      {"*;+g.3gpp.trf=\"sip:trf.example.com\"", "trf.example.com\""},
      {"*;+g.3gpp.trf=\"<sip:trf.example.com\"", ""},
      {"*;+g.3gpp.trf=\"trf.example.com\"", ""},
      {"*;+g.3gpp.icsi-ref=\"x\"", ""},
      {"", ""},
      {nullptr, ""},
  };
  for (const T& t : trf) EXPECT_EQ(bcmUtilGetTrf(t.mText), t.mResult) << (t.mText ? t.mText : "null");
  ApTestLog log(L_MIN);
  // The log lines trace each stage of the extraction: the text after "trf", the text after the
  // scheme, and the final value with its length.
  bcmUtilGetTrf("+g.3gpp.trf=\"<sip:trf.example.com;lr>\"");
  EXPECT_TRUE(log.mHas("trf = =\"<sip:trf.example.com;lr>\"")) << log.mText();
  EXPECT_TRUE(log.mHas("semi = trf.example.com;lr>\""));
  EXPECT_TRUE(log.mHas("Final = trf.example.com;lr len = 18"));
  bcmUtilGetTrf("+g.3gpp.icsi-ref");
  EXPECT_TRUE(log.mHas("<bcmUtilGetTrf> :Get pTrf  fail from (+g.3gpp.icsi-ref)"));
  // A value far longer than the buffers is cut, never overrun.
  std::string big = "+g.3gpp.trf=\"<sip:" + sRep('t', 400) + ">\"";
  // A value of 400 characters gives an empty result instead of being written past the buffers.
  EXPECT_EQ(std::string(bcmUtilGetTrf(big.c_str())), "");
}

}  // namespace
