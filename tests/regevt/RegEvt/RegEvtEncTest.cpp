// Encoding: goldens of whole documents, the settings, and every failure.
#include <gtest/gtest.h>

#include <string>

#include "ApTestLog.h"
#include "RegEvt.h"
#include "RegEvtTestUtil.h"

using namespace regevttest;

namespace {

class RegEvtEnc : public ::testing::Test {
 protected:
  // mConf is static and shared by every test in the program, so settings switched off in one test
  // would otherwise carry over into the next.
  void TearDown() override { PxmlRegEvt::mConf = {uTrue, uTrue, uTrue, uTrue, uTrue, uTrue}; }

  // reginfo > registration > contact with a display-name.
  PxmlTnsContact* buildExample() {
    // The tree has reginfo version 3 "full", one registration and one contact holding every field
    // the golden expects. Each a* call with index 0 creates that element.
    PxmlTnsReginfo* info = mDoc.aTnsReginfo();
    info->mSetAttrVersion(3);
    info->mSetAttrState(PxmlTnsReginfoAttrStateFull);
    // Children hang off the sequence node at index 0 (aTnsReginfo1, then aTnsRegistration1), not
    // off the element itself.
    PxmlTnsRegistration* reg = info->aTnsReginfo1(0)->aRegistration(0);
    reg->mSetAttrAor(u("sip:alice@example.com"));
    reg->mSetAttrId(u("a7"));
    reg->mSetAttrState(PxmlTnsRegistrationAttrStateActive);
    PxmlTnsContact* c = reg->aTnsRegistration1(0)->aContact(0);
    c->mSetAttrState(PxmlTnsContactAttrStateActive);
    c->mSetAttrEvent(PxmlTnsContactAttrEventRegistered);
    c->mSetAttrExpires(3600);
    c->mSetAttrId(u("c1"));
    c->mSetAttrQ(u("0.8"));
    c->mSetUri(u("sip:alice@pc.example.com"));
    PxmlTnsDisplayName* dn = c->aDisplayName(0);
    dn->mSetAttrLang(u("en"));
    dn->mSetContent(u("Alice"));
    return c;
  }
  // A bare contact root with its required fields.
  PxmlTnsContact* buildContact(const char* uri) {
    // A null uri leaves the required uri unset. State, event and id are always set, so only the
    // fields a test adds change the output.
    PxmlTnsContact* c = mDoc.aTnsContact();
    c->mSetAttrState(PxmlTnsContactAttrStateActive);
    c->mSetAttrEvent(PxmlTnsContactAttrEventCreated);
    c->mSetAttrId(u("9"));
    if (uri != nullptr) c->mSetUri(u(uri));
    return c;
  }
  xi32 encode(xi32 cap = 8192) {
    // 16 'Z' sentinels follow the capacity, so any write past cap shows up. mLen is seeded with -7
    // so a call that never sets it is noticed.
    mOut.assign(cap + 16, 'Z');
    mLen = -7;
    xi32 rc = mDoc.mEncode(pxsctest::um(&mOut[0]), cap, &mLen);
    EXPECT_EQ(mOut.substr(cap), std::string(16, 'Z')) << "written past the capacity";
    mOut.resize(cap);
    // Reassigning from c_str() cuts the string at the first NUL the encoder wrote. On overflow
    // that leaves cap - 1 characters.
    mOut = mOut.c_str();
    return rc;
  }
  PxmlRegEvt mDoc;
  std::string mOut;
  xi32 mLen = 0;
};

// This declaration is 39 characters long, which the capacity tests rely on.
const std::string kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";

TEST_F(RegEvtEnc, WholeDocumentWithTheDefaultSettings) {
  buildExample();
  // With the defaults: the declaration and a line feed come first, xmlns appears on the root only,
  // each depth level adds one tab, and every line ends with a line feed.
  ASSERT_EQ(encode(), 0);
  EXPECT_EQ(mOut, kXmlDecl +
                      "\n"
                      "<reginfo xmlns=\"urn:ietf:params:xml:ns:reginfo\" version=\"3\" state=\"full\">\n"
                      "\t<registration aor=\"sip:alice@example.com\" id=\"a7\" state=\"active\">\n"
                      "\t\t<contact state=\"active\" event=\"registered\" expires=\"3600\" id=\"c1\" q=\"0.8\">\n"
                      "\t\t\t<uri>sip:alice@pc.example.com</uri>\n"
                      "\t\t\t<display-name lang=\"en\">Alice</display-name>\n"
                      "\t\t</contact>\n"
                      "\t</registration>\n"
                      "</reginfo>\n");
  // The reported length excludes the terminating NUL.
  EXPECT_EQ(mLen, static_cast<xi32>(mOut.size()));
  EXPECT_EQ(pxsctest::xmllintCheck(mOut), 0);
}

TEST_F(RegEvtEnc, SettingsOff) {
  PxmlTnsContact* c = buildExample();
  c->mSetAny(u("e"), u("<x:e xmlns:x=\"urn:x\">1</x:e>"), 0);
  // Switching off CR, the XML declaration and the namespace removes the declaration, the xmlns
  // attribute and the line feeds. The tabs remain until mEncodeUsingTab is switched off too.
  PxmlRegEvt::mConf.mEncodeUsingCR = uFalse;
  PxmlRegEvt::mConf.mEncodeUsingXmlTag = uFalse;
  PxmlRegEvt::mConf.mEncodeUsingNs = uFalse;
  ASSERT_EQ(encode(), 0);
  EXPECT_EQ(mOut,
            "<reginfo version=\"3\" state=\"full\">\t<registration aor=\"sip:alice@example.com\" id=\"a7\" "
            "state=\"active\">\t\t<contact state=\"active\" event=\"registered\" expires=\"3600\" id=\"c1\" "
            "q=\"0.8\">\t\t\t<uri>sip:alice@pc.example.com</uri>\t\t\t<display-name lang=\"en\">Alice</display-name>"
            "\t\t\t<x:e xmlns:x=\"urn:x\">1</x:e>\n\t\t</contact>\t</registration></reginfo>");
  PxmlRegEvt::mConf.mEncodeUsingTab = uFalse;
  ASSERT_EQ(encode(), 0);
  EXPECT_EQ(mOut.find('\t'), std::string::npos);
}

TEST_F(RegEvtEnc, ContactRootWithEveryAttribute) {
  PxmlTnsContact* c = buildContact("sip:b@h");
  c->mSetAttrState(PxmlTnsContactAttrStateTerminated);
  c->mSetAttrEvent(PxmlTnsContactAttrEventExpired);
  // Attributes come out in a fixed order whatever order the setters ran in: id was set first but
  // is written after retry-after. Expires 0 is still written because it was set. The largest
  // 64-bit cseq prints in full.
  c->mSetAttrDurationRegistered(7322);
  c->mSetAttrExpires(0);
  c->mSetAttrRetryAfter(30);
  c->mSetAttrQ(u("0.5"));
  c->mSetAttrCallid(u("x@y"));
  c->mSetAttrCseq(18446744073709551615ull);
  PxmlTnsUnknownParam* up = c->aUnknownParam(0);
  up->mSetAttrName(u("p"));
  up->mSetContent(u("v"));
  ASSERT_EQ(encode(), 0);
  EXPECT_EQ(mOut, kXmlDecl +
                      "\n<contact xmlns=\"urn:ietf:params:xml:ns:reginfo\" state=\"terminated\" event=\"expired\" "
                      "duration-registered=\"7322\" expires=\"0\" retry-after=\"30\" id=\"9\" q=\"0.5\" "
                      "callid=\"x@y\" cseq=\"18446744073709551615\">\n"
                      "\t<uri>sip:b@h</uri>\n"
                      "\t<unknown-param name=\"p\">v</unknown-param>\n"
                      "</contact>\n");
}

TEST_F(RegEvtEnc, UriEscapingInBothForms) {
  // In CDATA form the "]]>" in the uri is split across two sections: "]]" closes the first, and
  // ">" opens the second.
  buildContact("sip:a@h;x=1&y='2'<]]>");
  ASSERT_EQ(encode(), 0);
  EXPECT_NE(mOut.find("<uri><![CDATA[sip:a@h;x=1&y='2'<]]]]><![CDATA[>]]></uri>"), std::string::npos) << mOut;
  EXPECT_EQ(pxsctest::xmllintCheck(mOut), 0);
  PxmlRegEvt::mConf.mEncodeUsingCdata = uFalse;
  ASSERT_EQ(encode(), 0);
  // In entity form, '&', '\'', '<' and '>' are escaped, and "]]" passes through as it is.
  EXPECT_NE(mOut.find("<uri>sip:a@h;x=1&amp;y=&apos;2&apos;&lt;]]&gt;</uri>"), std::string::npos) << mOut;
  EXPECT_EQ(pxsctest::xmllintCheck(mOut), 0);
}

TEST_F(RegEvtEnc, UnsetAndCleanedFields) {
  ApTestLog log(L_MIN);
  PxmlTnsContact* c = mDoc.aTnsContact();  // no state, no event, no id
  // An empty uri is written as <uri/>, and a q that is set and then cleaned is left out.
  c->mSetUri(u(""));
  c->mSetAttrQ(u("1"));
  c->mCleanAttrQ();
  ASSERT_EQ(encode(), 0);
  // Unset required attributes are written empty. State and event are both 0, which logs two
  // invalid-enum errors but does not fail.
  EXPECT_EQ(mOut, kXmlDecl + "\n<contact xmlns=\"urn:ietf:params:xml:ns:reginfo\" state=\"\" event=\"\" id=\"\">\n"
                             "\t<uri/>\n</contact>\n");
  EXPECT_EQ(log.mCount("[Error] invalid enum type (0)"), 2);

  mDoc.mCleanBuf();
  PxmlTnsReginfo* info = mDoc.aTnsReginfo();
  // 4294967295 is the largest xui32 and appears unchanged in the output.
  info->mSetAttrVersion(4294967295u);  // written unsigned: RFC 3680 has no negative versions
  info->mSetAttrState(PxmlTnsReginfoAttrStatePartial);
  ASSERT_EQ(encode(), 0);
  EXPECT_NE(mOut.find("<reginfo xmlns=\"urn:ietf:params:xml:ns:reginfo\" version=\"4294967295\" state=\"partial\">\n"
                      "</reginfo>\n"),
            std::string::npos)
      << mOut;
}

TEST_F(RegEvtEnc, TheBufferBoundsEveryPiece) {
  ApTestLog log(L_MIN);
  buildExample();
  // A capacity of 39 holds 38 characters plus the NUL. The code is 501, and mLen reports the
  // capacity.
  EXPECT_EQ(encode(39), 501);
  EXPECT_EQ(mLen, 39);
  EXPECT_EQ(mOut, kXmlDecl.substr(0, 38));
  EXPECT_TRUE(log.mHas("[Error] BufferName is overflow"));
  // With 40 bytes, all 39 declaration characters fit, but the line feed would need a 41st byte
  // once the NUL is counted.
  EXPECT_EQ(encode(40), 501);  // the declaration fits; its line feed does not
  EXPECT_EQ(mOut, kXmlDecl);
  EXPECT_EQ(mLen, 40);
  // Every cut point stays inside the buffer and reports the overflow.
  ASSERT_EQ(encode(), 0);
  std::string whole = mOut;
  // Capacities step 1, 8, 15, ... across the whole document. Each cut keeps cap - 1 characters and
  // reports an mLen of at least cap.
  for (xi32 cap = 1; cap <= static_cast<xi32>(whole.size()); cap += 7) {
    EXPECT_EQ(encode(cap), 501) << cap;
    EXPECT_EQ(mOut, whole.substr(0, cap - 1)) << cap;
    EXPECT_GE(mLen, cap) << cap;
  }
  // One byte over the text length, room for the NUL, is the smallest capacity that succeeds.
  EXPECT_EQ(encode(static_cast<xi32>(whole.size()) + 1), 0);
}

TEST_F(RegEvtEnc, FailuresStopTheEncoding) {
  ApTestLog log(L_MIN);
  // No root: only the declaration.
  EXPECT_EQ(encode(), 203);
  EXPECT_EQ(mOut, kXmlDecl + "\n");
  EXPECT_TRUE(log.mHas("[Error] No root element to encode"));

  // A contact without uri, deep inside: five lines from the inside out.
  PxmlTnsContact* c = buildExample();
  c->mCleanUri();
  log.mClear();
  EXPECT_EQ(encode(), 305);
  EXPECT_EQ(mLen, static_cast<xi32>(mOut.size()));
  // The contact's start tag and its line feed are written, plus the three tabs of the uri line,
  // before the missing uri stops the encoding.
  EXPECT_EQ(mOut.substr(mOut.size() - 4), "\n\t\t\t");  // the start tag and the uri line's tabs
  std::string t = log.mText();
  size_t at = 0;
  for (const char* line : {"[Error] Element value is NULL", "[Error] mContact[0]->mEncode() Fail",
                           "[Error] mTnsRegistration1[0]->mEncode() Fail", "[Error] mRegistration[0]->mEncode() Fail",
                           "[Error] mTnsReginfo1[0]->mEncode() Fail", "[Error] mGetTnsReginfo->mEncode() fail"}) {
    // Each search starts where the previous message was found, so the log must run from the
    // innermost element out to the root.
    size_t next = t.find(line, at);
    ASSERT_NE(next, std::string::npos) << line << "\n" << t;
    at = next;
  }
}

TEST_F(RegEvtEnc, NegativeCountsAndMissingChildren) {
  ApTestLog log(L_MIN);
  PxmlTnsContact* c = buildExample();
  PxmlTnsRegistration* reg = mDoc.mGetTnsReginfo()->mTnsReginfo1[0]->mRegistration[0];

  // A negative count returns 304, but the check comes after the uri has already been written.
  c->mDisplayNameCnt = -1;
  EXPECT_EQ(encode(), 304);
  EXPECT_TRUE(log.mHas("[Error] minOccurs errror : display-name's minOccurs(0), array counter(-1)"));
  EXPECT_NE(mOut.find("<uri>sip:alice@pc.example.com</uri>\n"), std::string::npos);  // written before
  c->mDisplayNameCnt = 1;
  c->mUnknownParamCnt = -2;
  EXPECT_EQ(encode(), 304);
  EXPECT_TRUE(log.mHas("[Error] minOccurs errror : unknown-param's minOccurs(0), array counter(-2)"));
  c->mUnknownParamCnt = 0;
  c->mAnyCnt = -3;
  EXPECT_EQ(encode(), 304);
  EXPECT_TRUE(log.mHas("[Error] minOccurs errror : <any>'s minOccurs(0), array counter(-3)"));
  c->mAnyCnt = 0;
  // The message for a negative contact count shows an empty element name before "'s".
  reg->mTnsRegistration1[0]->mContactCnt = -4;
  EXPECT_EQ(encode(), 304);
  EXPECT_TRUE(log.mHas("[Error] minOccurs errror : 's minOccurs(0), array counter(-4)"));

  // A count that claims a child the list does not hold.
  reg->mTnsRegistration1[0]->mContactCnt = 2;
  // A count of 2 over one stored contact reaches the null mContact[1]. Its null check returns -1,
  // and the parent logs index 1.
  EXPECT_EQ(encode(), -1);
  EXPECT_TRUE(log.mHas("[Error] PxmlTnsContact::mEncode() this is null"));
  EXPECT_TRUE(log.mHas("[Error] mContact[1]->mEncode() Fail"));
}

TEST_F(RegEvtEnc, EscapeBufferLimits) {
  ApTestLog log(L_MIN);
  std::string quotes(300, '"');
  buildContact(quotes.c_str());
  PxmlRegEvt::mConf.mEncodeUsingCdata = uFalse;
  // Each '"' becomes "&quot;", six bytes, so 300 of them make 1800. In CDATA form they need no
  // escaping, and the same uri encodes.
  EXPECT_EQ(encode(), 306);  // 1800 characters do not fit in 1325 bytes
  EXPECT_TRUE(log.mHas("[ERR] transe buffer overflow"));
  PxmlRegEvt::mConf.mEncodeUsingCdata = uTrue;
  EXPECT_EQ(encode(), 0);
  EXPECT_NE(mOut.find("<uri><![CDATA[" + quotes + "]]></uri>"), std::string::npos);
}

TEST(RegEvtEncArena, NoRoomForTheEscapeBuffer) {
  ApTestLog log(L_MIN);
  // Judging from 48 giving 8 data bytes, this length leaves 1024 data bytes in the encode arena:
  // enough for the contact, not for the 1028-byte block the encoder asks for.
  PxmlRegEvt doc(40 + 1024);
  PxmlTnsContact* c = doc.aTnsContact();
  ASSERT_NE(c, nullptr);
  c->mSetUri(u("a&b"));
  std::string out(4096, '\0');
  xi32 len = 0;
  // The allocation failure returns 402 from mEncode.
  EXPECT_EQ(doc.mEncode(pxsctest::um(&out[0]), 4096, &len), 402);
  EXPECT_TRUE(log.mHas("PxmlRegEvtMalloc (1028) Fail"));
}

}  // namespace
