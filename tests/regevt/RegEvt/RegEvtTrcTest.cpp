// Traces: goldens of a contact alone and inside a document, and the bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "RegEvt.h"
#include "RegEvtTestUtil.h"

using namespace regevttest;

namespace {

// Fills every field the listing shows except duration-registered, retry-after and cseq, so that
// those three list as absent with value 0.
void fillContact(PxmlTnsContact* c) {
  c->mSetUri(u("sip:alice@pc.example.com"));
  PxmlTnsDisplayName* dn = c->aDisplayName(0);
  dn->mSetContent(u("Alice"));
  dn->mSetAttrLang(u("en"));
  c->mSetAttrState(PxmlTnsContactAttrStateActive);
  c->mSetAttrEvent(PxmlTnsContactAttrEventRegistered);
  c->mSetAttrExpires(3600);
  c->mSetAttrId(u("c1"));
  c->mSetAttrQ(u("0.8"));
  c->mSetAttrCallid(u("cid@h"));
}

// The contact's listing, each line after `tabs` tabs.
std::string contactListing(int tabs) {
  // The trace lists a contact's child elements first (uri, display names, unknown params, any),
  // then its attributes; each optional attribute gets an mIsHave line before its value.
  const char* lines[] = {"mUri = sip:alice@pc.example.com",
                         "mDisplayNameCnt = 1",
                         "mDisplayName[0] {",
                         "\tmContent = Alice",
                         "\tmIsHaveAttrLang = true",
                         "\tmAttrLang = en",
                         "}",
                         "mUnknownParamCnt = 0",
                         "mAnyCnt = 0",
                         "mAttrState = active",
                         "mAttrEvent = registered",
                         "mIsHaveAttrDurationRegistered = false",
                         "mAttrDurationRegistered = 0",
                         "mIsHaveAttrExpires = true",
                         "mAttrExpires = 3600",
                         "mIsHaveAttrRetryAfter = false",
                         "mAttrRetryAfter = 0",
                         "mAttrId = c1",
                         "mIsHaveAttrQ = true",
                         "mAttrQ = 0.8",
                         "mIsHaveAttrCallid = true",
                         "mAttrCallid = cid@h",
                         "mIsHaveAttrCseq = false",
                         "mAttrCseq = 0"};
  std::string out;
  // The display name's inner lines already carry one tab, so with tabs = 4 they end up with five.
  for (const char* l : lines) out += std::string(tabs, '\t') + l + "\n";
  return out;
}

// Turns a NULL trace result into an empty string so that EXPECT_EQ can compare it.
std::string str(const xuc8* t) { return text(t); }

// Each test gets a fresh document, a 10240-byte buffer and the written length in mLen.
class RegEvtTrc : public ::testing::Test {
 protected:
  PxmlRegEvt mDoc;
  xuc8 mBuf[10240];
  xi32 mLen = 0;
};

TEST_F(RegEvtTrc, ContactAlone) {
  PxmlTnsContact* c = mDoc.aTnsContact();
  fillContact(c);
  // The form without a depth starts at the buffer's head and sets mLen to the listing's length,
  // here the golden's size.
  EXPECT_EQ(str(c->mTrace(mBuf, sizeof(mBuf), &mLen)), contactListing(0));
  EXPECT_EQ(mLen, static_cast<xi32>(contactListing(0).size()));
  // The document's own listing of a contact root is the same.
  EXPECT_EQ(str(mDoc.mTrace(mBuf, sizeof(mBuf), &mLen)), contactListing(0));
}

TEST_F(RegEvtTrc, ContactInsideADocument) {
  PxmlTnsReginfo* info = mDoc.aTnsReginfo();
  // The maximum unsigned 32-bit version is listed as -1.
  info->mSetAttrVersion(4294967295u);
  info->mSetAttrState(PxmlTnsReginfoAttrStatePartial);
  PxmlTnsRegistration* reg = info->aTnsReginfo1(0)->aRegistration(0);
  reg->mSetAttrAor(u("sip:alice@example.com"));
  reg->mSetAttrId(u("a7"));
  reg->mSetAttrState(PxmlTnsRegistrationAttrStateTerminated);
  PxmlTnsRegistration1* seq = reg->aTnsRegistration1(0);
  fillContact(seq->aContact(0));
  // Both entries list as "mAny[i]", with the letter i rather than their index.
  seq->mSetAny(u("e"), u("<x:e xmlns:x=\"urn:x\"/>"), 0);
  seq->mSetAny(u("f"), u("<x:f xmlns:x=\"urn:x\"/>"), 1);
  std::string want =
      "mTnsReginfo1Cnt = 1\n"
      "mTnsReginfo1[0] {\n"
      "\tmRegistrationCnt = 1\n"
      "\tmRegistration[0] {\n"
      "\t\tmTnsRegistration1Cnt = 1\n"
      "\t\tmTnsRegistration1[0] {\n"
      "\t\t\tmContactCnt = 1\n"
      "\t\t\tmContact[0] {\n" +
      contactListing(4) +
      "\t\t\t}\n"
      "\t\t\tmAnyCnt = 2\n"
      "\t\t\tmAny[i] = <x:e xmlns:x=\"urn:x\"/>\n"
      "\t\t\tmAny[i] = <x:f xmlns:x=\"urn:x\"/>\n"
      "\t\t}\n"
      "\t\tmAttrAor = sip:alice@example.com\n"
      "\t\tmAttrId = a7\n"
      "\t\tmAttrState = terminated\n"
      "\t}\n"
      "\tmAnyCnt = 0\n"
      "}\n"
      "mAttrVersion = -1\n"
      "mAttrState = partial\n";
  EXPECT_EQ(str(mDoc.mTrace(mBuf, sizeof(mBuf), &mLen)), want);
  // Clearing form twice: the same text; depth form: appended.
  EXPECT_EQ(str(mDoc.mTrace(mBuf, sizeof(mBuf), &mLen)), want);
  // With a depth the trace appends at mLen, which still holds the first listing's length, and
  // returns mBuf on success, so the buffer ends up holding the golden twice.
  EXPECT_EQ(mDoc.mTrace(mBuf, sizeof(mBuf), &mLen, 0), mBuf);
  EXPECT_EQ(str(mBuf), want + want);
}

TEST_F(RegEvtTrc, DepthFormAndUnsetValues) {
  ApTestLog log(L_MIN);
  PxmlTnsContact* c = mDoc.aTnsContact();
  PxmlTnsDisplayName* dn = c->aDisplayName(0);
  dn->mSetContent(u("D"));
  // The depth form appends at mLen, so the length is reset and the buffer zeroed before the
  // display name is traced at depth 2.
  mLen = 0;
  memset(mBuf, 0, sizeof(mBuf));
  EXPECT_EQ(dn->mTrace(mBuf, sizeof(mBuf), &mLen, 2), mBuf);
  EXPECT_EQ(str(mBuf), "\t\tmContent = D\n\t\tmIsHaveAttrLang = false\n\t\tmAttrLang = \n");

  // No uri (NULL lists as empty), no state, no event.
  std::string t = str(c->mTrace(mBuf, sizeof(mBuf), &mLen));
  EXPECT_EQ(t.substr(0, 8), "mUri = \n");
  EXPECT_NE(t.find("\nmAttrState = \nmAttrEvent = \n"), std::string::npos);
  // Unset state and event are both 0, and each logs the invalid-enum error once, giving two log
  // lines.
  EXPECT_EQ(log.mCount("[Error] invalid enum type (0)"), 2);

  // A count beyond the list: the block stays empty, the listing goes on.
  c->mDisplayNameCnt = 2;
  t = str(c->mTrace(mBuf, sizeof(mBuf), &mLen));
  EXPECT_NE(t.find("mDisplayName[1] {\n}\nmUnknownParamCnt = 0\n"), std::string::npos) << t;
  EXPECT_TRUE(log.mHas("[Error] PxmlTnsContact::aDisplayName() seq[1] out-of-range"));
  EXPECT_TRUE(log.mHas("[Error] PxmlTnsDisplayName::mTrace() this is null"));
}

TEST_F(RegEvtTrc, NoRootListsNothing) {
  // Filling the buffer with 'Z' shows that a document with no root still writes a terminating NUL
  // and sets the length to 0.
  memset(mBuf, 'Z', sizeof(mBuf));
  EXPECT_EQ(mDoc.mTrace(mBuf, sizeof(mBuf), &mLen), mBuf);
  EXPECT_EQ(str(mBuf), "");
  EXPECT_EQ(mLen, 0);
}

TEST_F(RegEvtTrc, OwnBufferKeepsTheFirst1023Characters) {
  ApTestLog log(L_MIN);
  PxmlTnsReginfo1* seq = mDoc.aTnsReginfo()->aTnsReginfo1(0);
  // Ten registrations of ten filled contacts each yield far more text than the document's
  // 1024-byte buffer holds.
  for (int r = 0; r < 10; ++r) {
    PxmlTnsRegistration1* rs = seq->aRegistration(r)->aTnsRegistration1(0);
    for (int i = 0; i < 10; ++i) fillContact(rs->aContact(i));
  }
  // The form without arguments writes into the document's own buffer and keeps 1023 characters
  // plus the NUL. mTraceBufLen ends at 1024 or more.
  xuc8* t = mDoc.mTrace();
  EXPECT_EQ(t, mDoc.mTraceBuf);
  EXPECT_EQ(strlen(reinterpret_cast<char*>(t)), 1023u);
  EXPECT_EQ(mDoc.mTraceBufSize, 1024);
  EXPECT_GE(mDoc.mTraceBufLen, 1024);
  EXPECT_TRUE(log.mHas("[Error] BufferName is overflow"));
  EXPECT_TRUE(log.mHas("[Error] mGetTnsReginfo->mTrace() fail"));
  // The depth form reports the overflow with NULL.
  xi32 len = 0;
  xuc8 small[64];
  // On overflow the depth form returns NULL, yet the 64-byte buffer is still filled with 63
  // characters and terminated.
  EXPECT_EQ(mDoc.mTrace(small, sizeof(small), &len, 0), nullptr);
  EXPECT_EQ(strlen(reinterpret_cast<char*>(small)), 63u);
}

}  // namespace
