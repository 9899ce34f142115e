// URIs and the address-led headers through the real grammar: text -> tree
// -> record -> fresh tree -> text, changes of a stored value (old text and
// new record -> text), text limits, refusals of header-breaking records,
// arena exhaustion and a fixed-seed property run.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "SipCnvtRun.h"

// Each row is read into a record, checked field by field, written through a fresh tree, then read
// again. The second record must give the same text as the first.
TEST(SipCnvtUri, UnitRoundTrips) {
  SipCnvtRun r;
  struct Row {
    const char* text;
    SipUriScheme scheme;
    const char* dn;
    const char* host;
    SipHostType type;
    xui16 port;
    xui16 bits;
    const char* written;  // through a fresh tree
  };
  // The expected records show a token display name keeping its trailing space ("Bob ") and being
  // written quoted. A port of 70000 is kept modulo 65536 (70000 - 65536 = 4464). Port 0 is not
  // written. Unknown parameters, sigcomp-id and URI headers do not come back. A fresh tree writes
  // parameters in its own fixed order: transport, user, ttl, method, maddr, lr, orig, iotl, comp.
  const Row rows[] = {
      {"sip:alice@example.com", sipUriScheme_sip, "", "example.com", sipHostType_Domain, 0, 0,
       "sip:alice@example.com"},
      {"\"Alice\" <sip:alice@example.com:5070;transport=tcp;lr>", sipUriScheme_sip, "Alice",
       "example.com", sipHostType_Domain, 5070, 0x21,
       "\"Alice\"<sip:alice@example.com:5070;transport=tcp;lr>"},
      {"Bob <sips:b@[2001:db8::1]>", sipUriScheme_sips, "Bob ", "2001:db8::1", sipHostType_IPv6, 0,
       0, "\"Bob \"<sips:b@[2001:db8::1]>"},
      {"tel:+1-212-555-0101;phone-context=example.com", sipUriScheme_tel, "", "+1-212-555-0101",
       sipHostType_Domain, 0, 0x80, "<tel:+1-212-555-0101;phone-context=example.com>"},
      {"sip:h;lr;transport=udp;user=phone;ttl=5;method=INVITE;maddr=m.x;orig;iotl=x;comp=sigcomp",
       sipUriScheme_sip, "", "h", sipHostType_Domain, 0, 0x37F,
       "<sip:h;transport=udp;user=phone;ttl=5;method=INVITE;maddr=m.x;lr;orig;iotl=x;comp="
       "sigcomp>"},
      {"im:a@b", sipUriScheme_im, "", "b", sipHostType_Domain, 0, 0, "im:a@b"},
      {"pres:a@b", sipUriScheme_pres, "", "b", sipHostType_Domain, 0, 0, "pres:a@b"},
      {"sip:1.2.3.4:70000", sipUriScheme_sip, "", "1.2.3.4", sipHostType_IPv4, 4464, 0,
       "sip:1.2.3.4:4464"},
      {"sip:h:0", sipUriScheme_sip, "", "h", sipHostType_Domain, 0, 0, "sip:h"},
      {"sip:h;foo=1;sigcomp-id=urn:uuid=\"0f-3e\"?x=y", sipUriScheme_sip, "", "h",
       sipHostType_Domain, 0, 0, "sip:h"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    SipUri u;
    // The 0x5A fill shows any field the reader leaves unset. For example, an absent display name
    // must still read as "".
    memset(&u, 0x5A, sizeof(u));
    ASSERT_EQ(r.mReadUri(row.text, &u), sipRtn_OK);
    EXPECT_EQ(u.mScheme, row.scheme);
    EXPECT_STREQ(u.mDisplayName, row.dn);
    EXPECT_STREQ(u.mAddress.mHost.mValue, row.host);
    EXPECT_EQ(u.mAddress.mHost.mType, row.type);
    EXPECT_EQ(u.mAddress.mPort, row.port);
    EXPECT_EQ(u.bit_mask, row.bits);
    EXPECT_EQ(r.mWriteUri(u, false), row.written);
    // What is written reads back to the same record.
    SipUri again;
    memset(&again, 0x5A, sizeof(again));
    ASSERT_EQ(r.mReadUri(row.written, &again), sipRtn_OK);
    // The records are compared through their text form, not byte by byte.
    EXPECT_EQ(sipCnvtUriText(again), sipCnvtUriText(u));
  }
  SipUri u;
  ASSERT_EQ(r.mReadUri("sip:h;transport=tcp;method=INVITE;maddr=[::1]", &u), sipRtn_OK);
  EXPECT_EQ(u.mTransport, sipProtocol_tcp);
  EXPECT_EQ(u.mMethod, sipMethod_INVITE);
  EXPECT_STREQ(u.mMaddr, "::1");
  // For the same record, true writes the bare address even with parameters, and false adds angle
  // brackets.
  EXPECT_EQ(r.mWriteUri(u, true), "sip:h;transport=tcp;method=INVITE;maddr=[::1]");
  EXPECT_EQ(r.mWriteUri(u, false), "<sip:h;transport=tcp;method=INVITE;maddr=[::1]>");
  // An unknown user value is kept as text, and sctp maps to its own protocol value.
  ASSERT_EQ(r.mReadUri("sip:h;user=ip;transport=sctp", &u), sipRtn_OK);
  EXPECT_STREQ(u.mUser, "ip");
  EXPECT_EQ(u.mTransport, sipProtocol_sctp);
}

TEST(SipCnvtUri, ReadRefusals) {
  SipCnvtRun r;
  ApTestLog log(L_MIN);
  SipUri u{};
  // A scheme outside sip, sips, tel, im and pres is refused with NotSupport.
  EXPECT_EQ(r.mReadUri("http://example.com/x", &u), sipRtn_NotSupport);
  // A second lr gives Already. The refusal is logged both at the parameter and at the address
  // level, with the parameter's number.
  EXPECT_EQ(r.mReadUri("sip:h;lr;lr", &u), sipRtn_Already);
  EXPECT_TRUE(log.mHas("sipMsgFS_UriPrm2SipUri : already SipUri_lr_present exit"));
  EXPECT_TRUE(log.mHas("sipMsgFS_AddrSpec2SipUri : uri parameter(6) convert fail"));
  // An unknown transport is read as unspec with its present bit set, so the read succeeds.
  ASSERT_EQ(r.mReadUri("sip:h;transport=ws", &u), sipRtn_OK);
  EXPECT_EQ(u.mTransport, sipProtocol_unspec);
  EXPECT_EQ(u.bit_mask, SipUri_transport_present);
  // Writing that record back: no tree form for unspec.
  EXPECT_EQ(r.mWriteUri(u, false), "<rc 5>");
  EXPECT_EQ(sipMsgFS_Uri2SipUri(nullptr, &u), sipRtn_InvalParam);
  EXPECT_TRUE(log.mHas("sipMsgFS_Uri2SipUri : Invalid input. pUri is zero."));
}

TEST(SipCnvtUri, TextLimits) {
  SipCnvtRun r;
  ApTestLog log(L_MIN);
  SipUri u{};
  // 128 characters fit a 129-byte member with the NUL. With the "a." prefix, h64 and h65 make host
  // names of 64 and 65 characters.
  const std::string n128(128, 'n'), n129(129, 'n'), h64(62, 'h'), h65(63, 'h');
  ASSERT_EQ(r.mReadUri("\"" + n128 + "\" <sip:h>", &u), sipRtn_OK);
  EXPECT_EQ(std::string(u.mDisplayName), n128);
  EXPECT_EQ(r.mReadUri("\"" + n129 + "\" <sip:h>", &u), sipRtn_BuffOverflow);
  // 130 counts the NUL after 129 characters.
  EXPECT_TRUE(log.mHas("sipMsgFS_Uri2SipUri : DisplayName too long string(130) > max(129)"));
  EXPECT_EQ(r.mReadUri("sip:" + n128 + "@h", &u), sipRtn_OK);
  EXPECT_EQ(r.mReadUri("sip:" + n129 + "@h", &u), sipRtn_BuffOverflow);
  EXPECT_TRUE(log.mHas("sipMsgFS_AddrSpec2SipUri : DisplayName too long string(130) > max(129)"));
  EXPECT_EQ(r.mReadUri("sip:h;user=" + n128, &u), sipRtn_OK);
  EXPECT_EQ(r.mReadUri("sip:h;user=" + n129, &u), sipRtn_BuffOverflow);
  EXPECT_EQ(r.mReadUri("tel:1;phone-context=" + n128, &u), sipRtn_OK);
  EXPECT_EQ(r.mReadUri("tel:1;phone-context=" + n129, &u), sipRtn_BuffOverflow);
  EXPECT_EQ(r.mReadUri("sip:a." + h64, &u), sipRtn_OK);
  EXPECT_EQ(r.mReadUri("sip:a." + h65, &u), sipRtn_BuffOverflow);
  // The 65-character host is refused; the 64-character one above was accepted.
  EXPECT_TRUE(log.mHas("sipMsgFS_Host2SipHost : too long string(65) > max(65)"));
  EXPECT_EQ(r.mReadUri("sip:h;maddr=a." + h64, &u), sipRtn_OK);
  EXPECT_EQ(r.mReadUri("sip:h;maddr=a." + h65, &u), sipRtn_BuffOverflow);
  EXPECT_EQ(r.mReadUri("sip:h;iotl=a." + h64, &u), sipRtn_OK);
  EXPECT_EQ(r.mReadUri("sip:h;iotl=a." + h65, &u), sipRtn_BuffOverflow);
  // maddr and iotl are held to the same host-length limit.
  EXPECT_TRUE(log.mHas("sipMsgFS_IotlPrm2Str : too long string(65) > max(65)"));
}

TEST(SipCnvtAddr, HeaderRoundTrips) {
  SipCnvtRun r;
  struct Row {
    SipMsgPDU pdu;
    const char* text;
    const char* written;  // through a fresh tree
  };
  // Each fresh-tree text drops unknown header parameters, writes q before expires, writes a quoted
  // name without a space before '<', and brackets any address that carries header parameters, and
  // every Route and Record-Route address.
  const Row rows[] = {
      {sipMsgPDU_From, "\"Alice\" <sip:alice@atlanta.com>;tag=1928301774",
       "\"Alice\"<sip:alice@atlanta.com>;tag=1928301774"},
      {sipMsgPDU_To, "sip:bob@biloxi.com", "sip:bob@biloxi.com"},
      {sipMsgPDU_To, "sip:bob@biloxi.com;tag=a6c85cf", "<sip:bob@biloxi.com>;tag=a6c85cf"},
      {sipMsgPDU_From, "Bob <tel:+1-555;phone-context=x.y>;tag=t;foo",
       "\"Bob \"<tel:+1-555;phone-context=x.y>;tag=t"},
      {sipMsgPDU_Contact, "*", "*"},
      {sipMsgPDU_Contact, "<sip:a@[::1]:5062;transport=tcp>;expires=3600;q=0.5",
       "<sip:a@[::1]:5062;transport=tcp>;q=0.5;expires=3600"},
      {sipMsgPDU_Contact, "sip:a@b", "sip:a@b"},
      {sipMsgPDU_Contact, "sip:a@b;expires=0", "<sip:a@b>;expires=0"},
      {sipMsgPDU_Route, "<sip:p1.example.com;lr>;x=1", "<sip:p1.example.com;lr>"},
      {sipMsgPDU_RecRoute, "sip:p2.example.com", "<sip:p2.example.com>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(r.mRoundTrip(row.pdu, row.text), row.written);
  }
  SipFromTo ft;
  // Repeated tags do not give Already. The last one ("b") is kept and only the tag bit is set.
  ASSERT_EQ(r.mRead(sipMsgPDU_From, "<sip:a@b>;tag=a;x;tag=b", &ft, sizeof(ft)), sipRtn_OK);
  EXPECT_STREQ(ft.mTag, "b");
  EXPECT_EQ(ft.bit_mask, SipFromTo_tag_present);
  SipContactValue cv;
  // The fill shows that reading "*" clears every other field of the record.
  memset(&cv, 0x33, sizeof(cv));
  ASSERT_EQ(r.mRead(sipMsgPDU_Contact, "*", &cv, sizeof(cv)), sipRtn_OK);
  EXPECT_EQ(cv.mSTAR, uTrue);
  EXPECT_EQ(cv.bit_mask, 0);
  EXPECT_EQ(cv.mUri.mScheme, sipUriScheme_unspec);
  EXPECT_EQ(cv.mUri.mAddress.mHost.mType, sipHostType_unspec);
  EXPECT_STREQ(cv.mUri.mUserInfo, "");
  ApTestLog log(L_MIN);
  // A second q gives Already. The first value, 0.5, stays in the record.
  EXPECT_EQ(r.mRead(sipMsgPDU_Contact, "<sip:a@b>;q=0.5;q=0.7", &cv, sizeof(cv)), sipRtn_Already);
  EXPECT_FLOAT_EQ(cv.mQ, 0.5f);
  EXPECT_TRUE(
      log.mHas("sipMsgFS_ContactValue2SipContactValue : already SipContactValue_q_present exit"));
  // 64 tag characters fit the 65-byte member; 65 need 66 bytes.
  std::string t64(64, 't');
  EXPECT_EQ(r.mRead(sipMsgPDU_To, "<sip:a@b>;tag=" + t64, &ft, sizeof(ft)), sipRtn_OK);
  EXPECT_EQ(r.mRead(sipMsgPDU_To, "<sip:a@b>;tag=" + t64 + "t", &ft, sizeof(ft)),
            sipRtn_BuffOverflow);
  EXPECT_TRUE(log.mHas("sipMsgFS_FromTo2SipFromTo : too long tag(66) > max(65)"));
}

// mChange starts from the stored text's tree and the new record. Fields the record cannot carry
// keep their place, and changed or added ones are written in.
TEST(SipCnvtAddr, ChangesOfStoredValues) {
  SipCnvtRun r;
  // Contact: the record now carries only expires 60.
  for (const char* old : {"<sip:a@b>;foo=1;q=0.5", "<sip:a@b>;q=0.5;foo=1"}) {
    SipContactValue cv{};
    ASSERT_EQ(r.mRead(sipMsgPDU_Contact, old, &cv, sizeof(cv)), sipRtn_OK);
    cv.bit_mask = SipContactValue_expires_present;
    cv.mExpires = 60;
    EXPECT_EQ(r.mChange(sipMsgPDU_Contact, old, &cv, sizeof(cv)), "<sip:a@b>;foo=1;expires=60")
        << old;
  }
  // From with two tags, written without a tag.
  SipFromTo ft{};
  const char* twoTags = "<sip:a@b>;tag=x;tag=y";
  ASSERT_EQ(r.mRead(sipMsgPDU_From, twoTags, &ft, sizeof(ft)), sipRtn_OK);
  ft.bit_mask = 0;
  // Both tags go, and the tree is left with no parameter list at all.
  EXPECT_EQ(r.mChange(sipMsgPDU_From, twoTags, &ft, sizeof(ft)), "<sip:a@b>");
  EXPECT_EQ(static_cast<FS_FromTo*>(r.mTree)->bit_mask & FS_FromTo_mFromToPrmList_present, 0);
  // A new tag on a value with a generic parameter goes after it.
  ASSERT_EQ(r.mRead(sipMsgPDU_From, "sip:a@b;x=1", &ft, sizeof(ft)), sipRtn_OK);
  ft.bit_mask = SipFromTo_tag_present;
  strcpy(ft.mTag, "new");
  // The new tag follows x, and the address gains brackets because it now has header parameters.
  EXPECT_EQ(r.mChange(sipMsgPDU_From, "sip:a@b;x=1", &ft, sizeof(ft)), "<sip:a@b>;x=1;tag=new");
  // Two neighbouring URI parameters dropped, extension and URI headers kept.
  ASSERT_EQ(r.mRead(sipMsgPDU_To, "<sip:h;foo=1;lr;ttl=3;x?subject=hi>;tag=1", &ft, sizeof(ft)),
            sipRtn_OK);
  ft.mUri.bit_mask = 0;
  // lr and ttl are cleared from the record, while foo, x and the subject header survive in place.
  EXPECT_EQ(r.mChange(sipMsgPDU_To, "<sip:h;foo=1;lr;ttl=3;x?subject=hi>;tag=1", &ft, sizeof(ft)),
            "<sip:h;foo=1;x?subject=hi>;tag=1");
  // An updated iotl is written once, a new transport appended at the end.
  ASSERT_EQ(r.mRead(sipMsgPDU_To, "<sip:h;iotl=a;orig>", &ft, sizeof(ft)), sipRtn_OK);
  strcpy(ft.mUri.mIotl, "c");
  ft.mUri.bit_mask |= SipUri_transport_present;
  ft.mUri.mTransport = sipProtocol_tls;
  // The iotl value is replaced where it stood, and the new transport goes last.
  EXPECT_EQ(r.mChange(sipMsgPDU_To, "<sip:h;iotl=a;orig>", &ft, sizeof(ft)),
            "<sip:h;iotl=c;orig;transport=tls>");
  // A sigcomp-id parameter, which the record cannot carry, keeps its place.
  const char* sig = "<sip:h;sigcomp-id=urn:uuid=\"0f-3e\";lr>;tag=1";
  ASSERT_EQ(r.mRead(sipMsgPDU_To, sig, &ft, sizeof(ft)), sipRtn_OK);
  ft.mUri.bit_mask = SipUri_orig_present;
  // lr is gone and orig added, while sigcomp-id keeps its place before them.
  EXPECT_EQ(r.mChange(sipMsgPDU_To, sig, &ft, sizeof(ft)),
            "<sip:h;sigcomp-id=urn:uuid=\"0f-3e\";orig>;tag=1");
  // A bare stored address that now has URI parameters: name-addr built fresh.
  SipContactValue cv{};
  ASSERT_EQ(r.mRead(sipMsgPDU_Contact, "sip:a@b;foo", &cv, sizeof(cv)), sipRtn_OK);
  cv.mUri.bit_mask = SipUri_lr_present;
  // In a bare address ;foo is a header parameter, so the URI's new lr goes inside the brackets and
  // foo stays outside.
  EXPECT_EQ(r.mChange(sipMsgPDU_Contact, "sip:a@b;foo", &cv, sizeof(cv)), "<sip:a@b;lr>;foo");
  // An address in angle brackets stays so and loses a dropped display name.
  ASSERT_EQ(r.mRead(sipMsgPDU_To, "Al <sip:a@b>", &ft, sizeof(ft)), sipRtn_OK);
  ft.mUri.mDisplayName[0] = '\0';
  EXPECT_EQ(r.mChange(sipMsgPDU_To, "Al <sip:a@b>", &ft, sizeof(ft)), "<sip:a@b>");
  // "*" replaces an old address.
  cv.mSTAR = uTrue;
  // cv still holds the Contact record read above, now marked as "*".
  EXPECT_EQ(r.mChange(sipMsgPDU_Contact, "<sip:a@b>;q=1", &cv, sizeof(cv)), "*");
  // Route: a change keeps the old header parameters, an added value has none.
  SipUri ru{};
  ASSERT_EQ(r.mRead(sipMsgPDU_Route, "<sip:p;lr>;foo;bar=2", &ru, sizeof(ru)), sipRtn_OK);
  // An unchanged record keeps the stored header parameters, while a fresh write of the same record
  // has none.
  EXPECT_EQ(r.mChange(sipMsgPDU_Route, "<sip:p;lr>;foo;bar=2", &ru, sizeof(ru)),
            "<sip:p;lr>;foo;bar=2");
  EXPECT_EQ(r.mWrite(sipMsgPDU_Route, &ru, sizeof(ru)), "<sip:p;lr>");
}

TEST(SipCnvtAddr, RefusedRecords) {
  SipCnvtRun r;
  ApTestLog log(L_MIN);
  SipFromTo ft{};
  ASSERT_EQ(r.mRead(sipMsgPDU_From, "\"A\" <sip:a@b>;tag=1", &ft, sizeof(ft)), sipRtn_OK);
  SipFromTo bad = ft;
  // Each bad record below is refused as a whole. A quote in a display name, CR or LF in a tag, a
  // member with no NUL, or an unspecified host type all give the same code. An EXTENSION method in
  // a URI gives a different one.
  strcpy(bad.mUri.mDisplayName, "A\" <sip:evil>");
  EXPECT_EQ(r.mWrite(sipMsgPDU_From, &bad, sizeof(bad)), "<rc 7>");
  bad = ft;
  strcpy(bad.mTag, "1\r\nVia: SIP/2.0/UDP evil");
  EXPECT_EQ(r.mWrite(sipMsgPDU_From, &bad, sizeof(bad)), "<rc 7>");
  bad = ft;
  memset(bad.mTag, 'A', sizeof(bad.mTag));
  EXPECT_EQ(r.mWrite(sipMsgPDU_From, &bad, sizeof(bad)), "<rc 7>");
  bad = ft;
  memset(bad.mUri.mUserInfo, 'A', sizeof(bad.mUri.mUserInfo));
  EXPECT_EQ(r.mWrite(sipMsgPDU_From, &bad, sizeof(bad)), "<rc 7>");
  bad = ft;
  memset(bad.mUri.mAddress.mHost.mValue, 'A', sizeof(bad.mUri.mAddress.mHost.mValue));
  EXPECT_EQ(r.mWrite(sipMsgPDU_From, &bad, sizeof(bad)), "<rc 7>");
  bad = ft;
  bad.mUri.bit_mask = SipUri_maddr_present;
  memset(bad.mUri.mMaddr, 'A', sizeof(bad.mUri.mMaddr));
  EXPECT_EQ(r.mWrite(sipMsgPDU_From, &bad, sizeof(bad)), "<rc 7>");
  bad = ft;
  bad.mUri.mAddress.mHost.mType = sipHostType_unspec;
  EXPECT_EQ(r.mWrite(sipMsgPDU_From, &bad, sizeof(bad)), "<rc 7>");
  EXPECT_TRUE(log.mHas("sipMsgSipAddress2FS_HostPort : not specified"));
  bad = ft;
  bad.mUri.bit_mask = SipUri_method_present;
  bad.mUri.mMethod = sipMethod_EXTENSION;
  EXPECT_EQ(r.mWrite(sipMsgPDU_From, &bad, sizeof(bad)), "<rc 5>");
  EXPECT_TRUE(log.mHas("sipMsgStr2FS_DisplayName : not a quoted-string content"));
  EXPECT_TRUE(log.mHas("sipMsgStr2FS_Str : CR or LF in text"));
  // Display names and tags that are fine go through unchanged.
  strcpy(ft.mUri.mDisplayName, "A \\\"B\\\"");
  // Escaped quotes are valid quoted-string content and are written unchanged.
  EXPECT_EQ(r.mWrite(sipMsgPDU_From, &ft, sizeof(ft)), "\"A \\\"B\\\"\"<sip:a@b>;tag=1");
}

TEST(SipCnvtAddr, ArenaSweepGivesOnlyNotAllocUntilSuccess) {
  SipCnvtRun r;
  SipContactValue cv{};
  // A Contact record with most URI parameters set, so its tree needs many allocations.
  ASSERT_EQ(r.mRead(sipMsgPDU_Contact,
                    "\"Carol\" <sip:carol@chicago.com:5060;transport=udp;user=phone;maddr=m.x;"
                    "iotl=i;lr>;q=0.5;expires=60",
                    &cv, sizeof(cv)),
            sipRtn_OK);
  std::vector<char> buf(8192);
  xui32 hdr = sizeof(GenSlistPrim);
  bool done = false;
  // The arena grows in 8-byte steps. Sizes too small for genSlistInit are skipped. Every smaller
  // arena must give NotAlloc, and the first that holds the tree must encode the full text.
  for (xui32 size = hdr; size < buf.size() && !done; size += 8) {
    if (genSlistInit(buf.data(), size, 0) != uTrue) continue;  // no data area yet
    void* tree = nullptr;
    SipRtn rc = sipMsgSipValue2FS_Value(sipMsgPDU_Contact, &cv, sizeof(cv), buf.data(), &tree);
    if (rc == sipRtn_OK) {
      done = true;
      EXPECT_EQ(r.mEncodeTree(sipMsgPDU_Contact, tree),
                "\"Carol\"<sip:carol@chicago.com:5060;transport=udp;user=phone;maddr=m.x;lr;"
                "iotl=i>;q=0.5;expires=60");
    } else {
      ASSERT_EQ(rc, sipRtn_NotAlloc) << size;
    }
  }
  EXPECT_TRUE(done);
}

TEST(SipCnvtAddr, RandomRecordsComeBackEqual) {
  SipCnvtRun r;
  // The fixed seed makes every run build the same 300 records.
  std::mt19937 rng(20261212);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Words are 1 to maxLen characters and start with a letter.
  auto word = [&](int maxLen) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789-";
    std::string s(1 + pick(maxLen), 'a');
    for (char& c : s) c = kChars[pick(sizeof(kChars) - 1)];
    s[0] = 'a' + pick(26);
    return s;
  };
  for (int i = 0; i < 300; ++i) {
    SipFromTo ft{};
    SipUri& u = ft.mUri;
    // The scheme, host type, transport and method are drawn from fixed ranges. Method starts at 1
    // because the reverse map refuses 0.
    u.mScheme = static_cast<SipUriScheme>(2 + pick(5));
    if (pick(2)) strcpy(u.mDisplayName, (word(10) + " " + word(10)).c_str());
    if (pick(2)) strcpy(u.mUserInfo, word(20).c_str());
    int hostKind = pick(3);
    u.mAddress.mHost.mType = static_cast<SipHostType>(2 + hostKind);
    // The host text is built to match the host type: dotted, IPv6 or domain.
    std::string host = hostKind == 0
                           ? std::to_string(pick(256)) + ".0.0." + std::to_string(pick(256))
                       : hostKind == 1 ? "2001:db8::" + std::to_string(1 + pick(999))
                                       : word(20) + ".example.com";
    strcpy(u.mAddress.mHost.mValue, host.c_str());
    u.mAddress.mPort = static_cast<xui16>(pick(3) ? 0 : 1 + pick(65535));
    // Any of the ten low URI bits may be set, so every optional field is filled with a valid value
    // first.
    u.bit_mask = static_cast<xui16>(rng() & 0x3FF);
    u.mTransport = static_cast<SipProtocol>(2 + pick(4));
    strcpy(u.mUser, word(8).c_str());
    u.mTtl = static_cast<xui32>(pick(256));
    u.mMethod = static_cast<SipMethod>(1 + pick(15));
    strcpy(u.mMaddr, (word(8) + ".x").c_str());
    strcpy(u.mPhoneContext, word(12).c_str());
    strcpy(u.mIotl, word(8).c_str());
    if (pick(2)) {
      ft.bit_mask = SipFromTo_tag_present;
      strcpy(ft.mTag, word(30).c_str());
    }
    std::string text = r.mWrite(sipMsgPDU_From, &ft, sizeof(ft));
    SCOPED_TRACE(text);
    SipFromTo back;
    memset(&back, 0x77, sizeof(back));
    ASSERT_EQ(r.mRead(sipMsgPDU_From, text, &back, sizeof(back)), sipRtn_OK);
    // Compared through the text form, so only fields the record holds count.
    EXPECT_EQ(sipCnvtUriText(back.mUri), sipCnvtUriText(u));
    EXPECT_EQ(back.bit_mask, ft.bit_mask);
    if (ft.bit_mask != 0) {
      EXPECT_STREQ(back.mTag, ft.mTag);
    }
  }
}

// Mutants of typed values that decode must convert without harm, and a
// record that converts must write a text that reads back to the same
// record.
TEST(SipCnvtAddr, MutantsConvertSafely) {
  SipCnvtRun r;
  struct Seed {
    SipMsgPDU k;
    const char* text;
  } const seeds[] = {
      {sipMsgPDU_From, "\"A b\" <sip:u@h:5060;lr;transport=tcp;user=phone>;tag=1;x=\"q\""},
      {sipMsgPDU_To, "tel:+1-212;phone-context=ex.com;tag=9"},
      {sipMsgPDU_Contact, "<sips:a@[::1]:5062;maddr=m.x;ttl=3>;q=0.5;expires=60;y"},
      {sipMsgPDU_Route, "<sip:p1;lr;iotl=x;orig;comp=sigcomp>;foo=a.b"},
      {sipMsgPDU_Via, "SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bK1;rport=5;received=::1;maddr=m"},
  };
  // The mutation alphabet holds the grammar's delimiters, quote, escape, space and line-break
  // characters.
  static const char alphabet[] = ";:=<>@[]\"\\ \r\n.0a-";
  std::mt19937 rng(77);
  int converted = 0;
  for (int iter = 0; iter < 6000; ++iter) {
    const Seed& seed = seeds[rng() % (sizeof(seeds) / sizeof(seeds[0]))];
    std::string s = seed.text;
    // One to three edits are made. The empty-string check keeps the modulo below from dividing by
    // zero.
    for (int e = 0; e < 1 + static_cast<int>(rng() % 3) && !s.empty(); ++e) {
      size_t at = rng() % s.size();
      switch (rng() % 3) {
        case 0:
          s.insert(at, 1, alphabet[rng() % (sizeof(alphabet) - 1)]);
          break;
        case 1:
          s.erase(at, 1 + rng() % 3);
          break;
        default:
          // Flips one of the low seven bits of a byte.
          s[at] = static_cast<char>(s[at] ^ (1 << (rng() % 7)));
          break;
      }
    }
    alignas(8) char rec[1024];
    memset(rec, 0x5A, sizeof(rec));
    // Each kind's record size comes from the shared size table.
    xui32 size = sipMsgUtilValueSize(seed.k);
    // Mutants that do not read are skipped; the test only checks what converts.
    if (r.mRead(seed.k, s, rec, size) != sipRtn_OK) continue;
    std::string text = r.mWrite(seed.k, rec, size);
    if (text.compare(0, 4, "<rc ") == 0) continue;  // e.g. a transport with no tree form
    ++converted;
    ASSERT_NE(text, "<fail>") << s;
    alignas(8) char back[1024];
    memset(back, 0x5A, sizeof(back));
    // A written text must read back, and writing that record again must give the same text: the
    // write is a fixed point.
    ASSERT_EQ(r.mRead(seed.k, text, back, size), sipRtn_OK) << s << "\n" << text;
    ASSERT_EQ(r.mWrite(seed.k, back, size), text) << s;
  }
  // Over a thousand of the 6000 mutants must convert.
  EXPECT_GT(converted, 1000);
}
