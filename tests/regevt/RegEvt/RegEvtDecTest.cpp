// Decoding: the result and line of every rule as one table, then the
// values the decoders store.
#include <gtest/gtest.h>

#include <string>

#include "ApTestLog.h"
#include "RegEvt.h"
#include "RegEvtTestUtil.h"

using namespace regevttest;

namespace {

// Concatenates n copies of piece; n of 0 or less gives an empty string.
std::string repeat(int n, const std::string& piece) {
  std::string r;
  for (int i = 0; i < n; ++i) r += piece;
  return r;
}

const std::string kUri = "<uri>sip:a@h</uri>";
// The three attributes a contact must carry. The cases below fail with 211 when id or event is
// left out.
const std::string kReq = "id=\"1\" state=\"active\" event=\"registered\"";
// A contact as the root element of a document built by rootDoc. A bare "<contact ...>" string
// without rootDoc is used below when no namespace is wanted.
std::string contactRoot(const std::string& attrs, const std::string& children) {
  return rootDoc("<contact " + attrs + ">" + children + "</contact>");
}
// An element in a foreign namespace, which the decoders count as an "any" child.
const std::string kForeign = "<x:e xmlns:x=\"urn:x\"/>";
const std::string kOneReg = registration("sip:u@h", "r1", contacts(1));

// One document decode: the return code it must give and a log line it must write.
struct Case {
  const char* name;
  std::string body;
  xi32 rc;
  const char* line;  // a line the decode must log ("" for none to check)
};

class RegEvtDec : public ::testing::Test {
 protected:
  // Uses c_str() for the pointer but passes size() as the length, so the decoder is bounded by the
  // length.
  xi32 decode(const std::string& body) { return mDoc.mDecode(u(body.c_str()), static_cast<xi32>(body.size())); }
  PxmlRegEvt mDoc;
};

TEST_F(RegEvtDec, ResultsAndLinesOfTheRules) {
  // Limits these cases pin: at most ten foreign elements after the content of a reginfo or a
  // contact (the eleventh fails with 213), a foreign first child fails, version must parse as a
  // non-negative integer, and root names match case-sensitively.
  const Case cases[] = {
      {"not well-formed", "<reginfo><registration></reginfo>", 201, "XML token parsing error"},
      {"larger than the parse arena", rootDoc("<reginfo version=\"0\" state=\"full\" x=\"" + std::string(250000, 'x') + "\"/>"),
       201, "[Error] genSlistNextPtr fail, size("},
      {"empty reginfo", rootDoc("<reginfo version=\"0\" state=\"full\"/>"), 0, ""},
      {"root name case", rootDoc("<Reginfo version=\"0\" state=\"full\"/>"), 203,
       "[Error] Can't decode root element(Reginfo)"},
      {"other root", rootDoc("<presence/>"), 203, "[Error] Can't decode root element(presence)"},
      {"reginfo in no namespace", "<reginfo version=\"1\" state=\"partial\"/>", 0, ""},
      {"version missing", rootDoc("<reginfo state=\"full\"/>"), 211, "[Errror] attirbute(version) is required"},
      {"version negative", rootDoc("<reginfo version=\"-1\" state=\"full\"/>"), -1, "pxscCastDataType() Fail"},
      {"version fraction", rootDoc("<reginfo version=\"1.5\" state=\"full\"/>"), -1, "pxscCastDataType() Fail"},
      {"reginfo state missing", rootDoc("<reginfo version=\"0\"/>"), 211, "[Errror] attirbute(state) is required"},
      {"reginfo text", rootDoc("<reginfo version=\"0\" state=\"full\">x</reginfo>"), -1,
       "reginfo can't have content(x)"},
      {"reginfo first child foreign", reginfo(kForeign + kOneReg), 213, "[Error] that exist extra element"},
      {"reginfo ten foreign after", reginfo(kOneReg + repeat(10, kForeign)), 0, ""},
      {"reginfo eleven foreign after", reginfo(kOneReg + repeat(11, kForeign)), 213,
       "[Error] that exist extra element"},
      {"eleven registrations", reginfo(repeat(11, kOneReg)), 0, ""},
      {"aor missing", rootDoc("<registration id=\"r\" state=\"active\"/>"), 211,
       "[Errror] attirbute(aor) is required"},
      {"registration without children", rootDoc("<registration aor=\"a\" id=\"r\" state=\"active\"/>"), 0, ""},
      {"registration first child not contact",
       rootDoc("<registration aor=\"a\" id=\"r\" state=\"active\"><unknown-param name=\"n\"/></registration>"), 213,
       "[Error] that exist extra element"},
      {"contact id missing, first child not uri", contactRoot("state=\"active\" event=\"registered\"", "<foo/>"), 211,
       "[Errror] attirbute(id) is required"},
      {"event missing", contactRoot("id=\"1\" state=\"active\"", kUri), 211, "[Errror] attirbute(event) is required"},
      {"expires empty", contactRoot(kReq + " expires=\"\"", kUri), -1, "pxscCastDataType() Fail"},
      {"expires not a number", contactRoot(kReq + " expires=\"12a\"", kUri), -1, "pxscCastDataType() Fail"},
      {"contact text only", contactRoot(kReq, "x"), -1, "contact can't have content(x)"},
      {"contact no child", contactRoot(kReq, ""), -1, "[Error] PxmlTnsContact::mDecode() _curNode is NULL"},
      {"contact first child not uri", contactRoot(kReq, "<display-name>d</display-name>" + kUri), 205,
       "[Error] Element is not processed"},
      {"contact ten foreign", contactRoot(kReq, kUri + repeat(10, kForeign)), 0, ""},
      {"contact eleven foreign", contactRoot(kReq, kUri + repeat(11, kForeign)), 213,
       "[Error] that exist extra element"},
      {"uri in no namespace", "<contact " + kReq + ">" + kUri + "</contact>", -1,
       "[Error] invalid target namespace, define element(uri) ns(urn:ietf:params:xml:ns:reginfo), current element "
       "ns()"},
      {"uri in another namespace", contactRoot(kReq, "<uri xmlns=\"urn:other\">sip:a@h</uri>"), -1,
       "current element ns(urn:other)"},
      {"display-name in another namespace", contactRoot(kReq, kUri + "<display-name xmlns=\"urn:o\">d</display-name>"),
       -1, "[Error] invalid target namespace, define element() ns(urn:ietf:params:xml:ns:reginfo), current element "
           "ns(urn:o)"},
      {"display-name in no namespace", contactRoot(kReq, kUri + "<display-name xmlns=\"\">d</display-name>"), 0, ""},
      {"unknown-param name missing", contactRoot(kReq, kUri + "<unknown-param>v</unknown-param>"), 211,
       "aUnknownParam() or mDecode() Fail"},
      {"unknown-param in no namespace", contactRoot(kReq, kUri + "<unknown-param xmlns=\"\" name=\"n\">v</unknown-param>"),
       0, ""},
      {"failing contact inside registration", reginfo(registration("a", "r", contactRoot(kReq, "").substr(kDecl.size()))),
       -1, "aContact() or mDecode() Fail"},
  };
  // One PxmlRegEvt serves every case. This relies on each decode dropping the previous tree, which
  // ASecondDecodeDropsTheFirstTree checks.
  for (const Case& c : cases) {
    ApTestLog log(L_MIN);
    EXPECT_EQ(decode(c.body), c.rc) << c.name;
    if (*c.line != '\0') {
      EXPECT_TRUE(log.mHas(c.line)) << c.name << "\n" << log.mText();
    }
  }
}

// A contact with no children fails at the innermost level, and each enclosing decoder then logs
// its own failure line. Their positions in the log must rise from inside to outside.
TEST_F(RegEvtDec, ChainOfFailureLinesFromTheInsideOut) {
  ApTestLog log(L_MIN);
  std::string body = reginfo(registration("a", "r", "<contact id=\"1\" state=\"active\" event=\"registered\"/>"));
  EXPECT_EQ(decode(body), -1);
  std::string t = log.mText();
  size_t a = t.find("_curNode is NULL");
  size_t b = t.find("aContact() or mDecode() Fail");
  size_t c = t.find("aTnsRegistration1() or mDecode() Fail");
  size_t d = t.find("aRegistration() or mDecode() Fail");
  size_t e = t.find("aTnsReginfo1() or mDecode() Fail");
  size_t f = t.find("[Error] aTnsReginfo->mDecode() fail");
  // Checked on its own because npos is the largest size_t: a missing f would still pass e < f. Any
  // other missing line makes one of the comparisons below false.
  ASSERT_NE(f, std::string::npos) << t;
  EXPECT_TRUE(a < b && b < c && c < d && d < e && e < f) << t;
}

// Every attribute of every element is decoded once, and the stored typed values are compared.
TEST_F(RegEvtDec, AttributesOfEveryElement) {
  std::string body = reginfo(
      registration("sip:alice@example.com", "a7", contact("c1", "sip:alice@ws.example.com", "terminated", "expired",
                                                          " duration-registered=\"7322\" expires=\"3600\""
                                                          " retry-after=\"30\" q=\"0.5\" callid=\"cid@h\""
                                                          " cseq=\"18446744073709551615\""),
                   "init"),
      "4294967295", "partial");
  ASSERT_EQ(decode(body), 0);
  ASSERT_EQ(mDoc.mChoice, PXMLREGEVT_TNSREGINFO_CHOOSEN);
  PxmlTnsReginfo* info = mDoc.mGetTnsReginfo();
  EXPECT_EQ(info->mAttrVersion, 4294967295u);
  EXPECT_EQ(info->mAttrState, PxmlTnsReginfoAttrStatePartial);
  PxmlTnsRegistration* reg = info->mTnsReginfo1[0]->mRegistration[0];
  EXPECT_EQ(text(reg->mAttrAor), "sip:alice@example.com");
  EXPECT_EQ(text(reg->mAttrId), "a7");
  EXPECT_EQ(reg->mAttrState, PxmlTnsRegistrationAttrStateInit);
  PxmlTnsContact* c = reg->mTnsRegistration1[0]->mContact[0];
  EXPECT_EQ(c->mAttrState, PxmlTnsContactAttrStateTerminated);
  EXPECT_EQ(c->mAttrEvent, PxmlTnsContactAttrEventExpired);
  EXPECT_EQ(c->mAttrDurationRegistered, 7322u);
  EXPECT_EQ(c->mAttrExpires, 3600u);
  EXPECT_EQ(c->mAttrRetryAfter, 30u);
  EXPECT_EQ(text(c->mAttrId), "c1");
  EXPECT_EQ(text(c->mAttrQ), "0.5");  // kept as text
  EXPECT_EQ(text(c->mAttrCallid), "cid@h");
  EXPECT_EQ(c->mAttrCseq, 9223372036854775807u);  // clamped as atol does
  // Each optional attribute that was given has its have-flag set.
  for (Boolean f : {c->mIsHaveAttrDurationRegistered, c->mIsHaveAttrExpires, c->mIsHaveAttrRetryAfter,
                    c->mIsHaveAttrQ, c->mIsHaveAttrCallid, c->mIsHaveAttrCseq}) {
    EXPECT_EQ(f, uTrue);
  }

  // Capitalised "Active" and "Registered" do not match, because enumerator texts compare
  // case-sensitively.
  ASSERT_EQ(decode(rootDoc(contact("c2", "sip:b@h", "Active", "Registered"))), 0);
  c = mDoc.mGetTnsContact();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->mAttrState, -1);  // not an enumerator: kept, the decode succeeds
  EXPECT_EQ(c->mAttrEvent, -1);
  // contact() given no extra attributes sets none of the optional ones, so every have-flag stays
  // uFalse.
  for (Boolean f : {c->mIsHaveAttrDurationRegistered, c->mIsHaveAttrExpires, c->mIsHaveAttrRetryAfter,
                    c->mIsHaveAttrQ, c->mIsHaveAttrCallid, c->mIsHaveAttrCseq}) {
    EXPECT_EQ(f, uFalse);
  }
}

// Eleven unknown-params: the first ten are kept, and the eleventh goes to mAny together with the
// display-name that comes after them.
TEST_F(RegEvtDec, ChildrenOfAContactByGroup) {
  // uri, then display-name, then unknown-params, then anything.
  std::string body = contactRoot(
      kReq, "<uri>\n  sip:a@h\n</uri><display-name xml:lang=\"en\">  Alice </display-name>" +
                repeat(11, "<unknown-param name=\"p\">v</unknown-param>") +
                "<display-name>late</display-name>");
  ASSERT_EQ(decode(body), 0);
  PxmlTnsContact* c = mDoc.mGetTnsContact();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(text(c->mUri), "sip:a@h\n");  // leading blanks go, trailing stay
  ASSERT_EQ(c->mDisplayNameCnt, 1);
  // Leading blanks are trimmed here too, and the trailing blank stays.
  EXPECT_EQ(text(c->mDisplayName[0]->mContent), "Alice ");
  EXPECT_EQ(text(c->mDisplayName[0]->mAttrLang), "en");
  EXPECT_EQ(c->mDisplayName[0]->mIsHaveAttrLang, uTrue);
  // Ten is the most unknown-params a contact keeps.
  EXPECT_EQ(c->mUnknownParamCnt, 10);
  EXPECT_EQ(text(c->mUnknownParam[9]->mAttrName), "p");
  EXPECT_EQ(text(c->mUnknownParam[9]->mContent), "v");
  ASSERT_EQ(c->mAnyCnt, 2);  // the eleventh unknown-param and the late display-name
  EXPECT_EQ(text(c->mAny[0]->mElementName), "unknown-param");
  // The foreign copy is re-serialised with the default namespace written out as xmlns on the
  // element.
  EXPECT_EQ(text(c->mAny[0]->mText), "<unknown-param xmlns=\"" + kNs + "\" name=\"p\">v</unknown-param>");
  EXPECT_EQ(text(c->mAny[1]->mElementName), "display-name");

  // A display-name after the unknown-params, and a second display-name, are foreign.
  ASSERT_EQ(decode(contactRoot(kReq, kUri + "<unknown-param name=\"n\">v</unknown-param><display-name>d</display-name>")),
            0);
  c = mDoc.mGetTnsContact();
  // A display-name that follows an unknown-param is out of order, so the contact keeps no
  // display-name and the element goes to mAny.
  EXPECT_EQ(c->mDisplayNameCnt, 0);
  ASSERT_EQ(c->mAnyCnt, 1);
  EXPECT_EQ(text(c->mAny[0]->mText), "<display-name xmlns=\"" + kNs + "\">d</display-name>");
  // Only the first display-name is kept. The second one goes to mAny.
  ASSERT_EQ(decode(contactRoot(kReq, kUri + "<display-name>1</display-name><display-name>2</display-name>")), 0);
  c = mDoc.mGetTnsContact();
  EXPECT_EQ(text(c->mDisplayName[0]->mContent), "1");
  ASSERT_EQ(c->mAnyCnt, 1);
  EXPECT_EQ(text(c->mAny[0]->mElementName), "display-name");
}

TEST_F(RegEvtDec, SequencesStepOverTheirMembersOnly) {
  // The children of a contact never move the walk of the registration.
  std::string rich = "<display-name>d</display-name><unknown-param name=\"a\">1</unknown-param>"
                     "<unknown-param name=\"b\">2</unknown-param>";
  // Three contacts, each carrying a display-name and two unknown-params.
  std::string three;
  for (int i = 0; i < 3; ++i) three += contact(std::to_string(i), "sip:" + std::to_string(i) + "@h", "active",
                                               "registered", "", rich);
  ASSERT_EQ(decode(reginfo(registration("a", "r", three))), 0);
  PxmlTnsRegistration1* seq = mDoc.mGetTnsReginfo()->mTnsReginfo1[0]->mRegistration[0]->mTnsRegistration1[0];
  ASSERT_EQ(seq->mContactCnt, 3);
  // None of those six-per-contact children are counted at the registration level.
  EXPECT_EQ(seq->mAnyCnt, 0);
  EXPECT_EQ(text(seq->mContact[2]->mUri), "sip:2@h");
  EXPECT_EQ(seq->mContact[2]->mUnknownParamCnt, 2);

  // With twelve contacts, the registration keeps ten in mContact. The last two (ids c10 and c11)
  // go to mAny, and the decode still returns 0.
  ASSERT_EQ(decode(rootDoc(registration("a", "r", contacts(12)))), 0);
  seq = mDoc.mGetTnsRegistration()->mTnsRegistration1[0];
  EXPECT_EQ(seq->mContactCnt, 10);
  ASSERT_EQ(seq->mAnyCnt, 2);
  EXPECT_EQ(text(seq->mAny[0]->mElementName), "contact");
  EXPECT_EQ(text(seq->mAny[1]->mText).find("<contact xmlns=\"" + kNs + "\" id=\"c11\""), 0u);

  // A registration with no children has no sequence: its count is 0 and the first slot is null.
  ASSERT_EQ(decode(rootDoc("<registration aor=\"a\" id=\"r\" state=\"active\"/>")), 0);
  EXPECT_EQ(mDoc.mGetTnsRegistration()->mTnsRegistration1Cnt, 0);
  EXPECT_EQ(mDoc.mGetTnsRegistration()->mTnsRegistration1[0], nullptr);

  // An eleventh registration is kept in mAny and the decode succeeds, unlike foreign elements past
  // ten, which fail with 213.
  ASSERT_EQ(decode(reginfo(repeat(11, kOneReg))), 0);
  PxmlTnsReginfo1* r1 = mDoc.mGetTnsReginfo()->mTnsReginfo1[0];
  EXPECT_EQ(r1->mRegistrationCnt, 10);
  EXPECT_EQ(r1->mAnyCnt, 1);
}

TEST_F(RegEvtDec, ASecondDecodeDropsTheFirstTree) {
  ASSERT_EQ(decode(reginfo(kOneReg)), 0);
  ASSERT_EQ(decode(rootDoc(contact("9", "sip:nine@h"))), 0);
  EXPECT_EQ(mDoc.mChoice, PXMLREGEVT_TNSCONTACT_CHOOSEN);
  EXPECT_EQ(text(mDoc.mGetTnsContact()->mUri), "sip:nine@h");
  EXPECT_EQ(mDoc.mGetTnsReginfo(), nullptr);
  // The decode arena was emptied: the new tree starts at its front.
  EXPECT_EQ(reinterpret_cast<xuc8*>(mDoc.u.mTnsContact), PxmlRegEvt::mDecodeBuf + 40);
  // After a successful decode, mBuf points back at the encode arena.
  EXPECT_EQ(PxmlRegEvt::mBuf, PxmlRegEvt::mEncodeBuf);
  // After a failed decode the decode arena stays current.
  EXPECT_NE(decode("<contact"), 0);
  EXPECT_NE(decode(rootDoc("<contact id=\"1\"/>")), 0);
  EXPECT_EQ(PxmlRegEvt::mBuf, PxmlRegEvt::mDecodeBuf);
}

// mDecodeUsingNs is a static setting shared by every PxmlRegEvt, so the test sets it back to uTrue
// for the tests that follow. EXPECT lets the restore run even when a check fails.
TEST_F(RegEvtDec, NamespaceCheckFollowsTheOption) {
  std::string noNs = "<contact " + kReq + ">" + kUri + "</contact>";
  EXPECT_EQ(decode(noNs), -1);
  PxmlRegEvt::mConf.mDecodeUsingNs = uFalse;
  EXPECT_EQ(decode(noNs), 0);
  PxmlRegEvt::mConf.mDecodeUsingNs = uTrue;
}

// The element decoders called directly, on elements parsed by hand.
class RegEvtElementDec : public ::testing::Test {
 protected:
  // Returns the root element of a document parsed into mArena, or null when parsing fails. The
  // nodes live as long as the fixture.
  pxscNode* parse(const std::string& xml) {
    pxscDocPtr d = mArena.mParse(xml);
    return d == nullptr ? nullptr : pxscGetDocRootEle(d);
  }
  pxsctest::TestArena mArena;
};

TEST_F(RegEvtElementDec, NamesThatDoNotMatchTheDecoder) {
  ApTestLog log(L_MIN);
  PxmlRegEvt doc;
  pxscNode* reg = parse("<registration aor=\"a\" id=\"r\" state=\"active\" event=\"registered\"/>");
  ASSERT_NE(reg, nullptr);
  PxmlTnsContact* c = doc.aTnsContact();
  // 204: the node name is not the decoder's element name.
  EXPECT_EQ(c->mDecode(reg, reg, nullptr, uFalse, nullptr), 204);
  EXPECT_TRUE(log.mHas("[Error] invalid curNode (valid:contact, input:registration)"));

  pxscNode* dn = parse("<display-name>x</display-name>");
  PxmlTnsDisplayName name{};
  // 207: the node name differs from the name the caller asks for.
  EXPECT_EQ(name.mDecode(dn, dn, u("unknown-param"), uFalse, nullptr), 207);
  EXPECT_TRUE(log.mHas("[Error] some element didn't exist"));
  xi32 count = 4;
  PxmlTnsDisplayName other{};
  // On a match, the decoder adds one to the caller's count (4 becomes 5).
  EXPECT_EQ(other.mDecode(dn, dn, u("display-name"), uFalse, &count), 0);
  EXPECT_EQ(count, 5);

  // The element form of the document decode.
  pxscNode* ct = parse("<contact id=\"1\" state=\"active\" event=\"registered\"><uri xmlns=\"" + kNs +
                       "\">sip:x@y</uri></contact>");
  // mDecode on a node decodes an element already parsed, choosing the decoder by the element's
  // name.
  EXPECT_EQ(doc.mDecode(ct), 0);
  EXPECT_EQ(text(doc.mGetTnsContact()->mUri), "sip:x@y");
  // A null node gives 203, the same code as an unknown root element.
  EXPECT_EQ(doc.mDecode(static_cast<pxscNode*>(nullptr)), 203);
  EXPECT_TRUE(log.mHas("[Error] Can't decode root element(NULL)"));
}

// Called with a null node, each decoder that has required attributes reports the first one it
// looks for (version, aor, state, name) with 211 before noticing the node is missing. display-name
// has no required attribute and reports the null node. The reginfo content returns 0.
TEST_F(RegEvtElementDec, NoElementIsRefusedAfterItsAttributesWereLookedFor) {
  PxmlRegEvt doc;
  struct Case {
    const char* name;
    // Captureless lambdas, so they convert to plain function pointers.
    xi32 (*run)();
    xi32 rc;
    const char* line;
  } cases[] = {
      {"reginfo", [] { return PxmlTnsReginfo{}.mDecode(nullptr, nullptr, nullptr, uFalse, nullptr); }, 211,
       "[Errror] attirbute(version) is required"},
      {"registration", [] { return PxmlTnsRegistration{}.mDecode(nullptr, nullptr, nullptr, uFalse, nullptr); }, 211,
       "[Errror] attirbute(aor) is required"},
      {"contact", [] { return PxmlTnsContact{}.mDecode(nullptr, nullptr, nullptr, uFalse, nullptr); }, 211,
       "[Errror] attirbute(state) is required"},
      {"unknown-param",
       [] { return PxmlTnsUnknownParam{}.mDecode(nullptr, nullptr, u("unknown-param"), uFalse, nullptr); }, 211,
       "[Errror] attirbute(name) is required"},
      {"display-name",
       [] { return PxmlTnsDisplayName{}.mDecode(nullptr, nullptr, u("display-name"), uFalse, nullptr); }, -1,
       "[Error] PxmlTnsDisplayName::mDecode() _curNode is NULL"},
      {"content of reginfo", [] { return PxmlTnsReginfo1{}.mDecode(nullptr, nullptr, nullptr, uFalse, nullptr); }, 0,
       ""},
  };
  for (const Case& c : cases) {
    ApTestLog log(L_MIN);
    EXPECT_EQ(c.run(), c.rc) << c.name;
    if (*c.line != '\0') {
      EXPECT_TRUE(log.mHas(c.line)) << c.name << "\n" << log.mText();
    }
  }
}

TEST_F(RegEvtElementDec, FullDecodeArenaRefusesTextsAndForeignElements) {
  ApTestLog log(L_MIN);
  {
    // 256 bytes of room after the 40 reserved ones. The 300-character aor cannot be stored, so the
    // decode fails with 402.
    PxmlRegEvt doc(40 + 256);
    pxscNode* reg = parse("<registration aor=\"" + std::string(300, 'a') + "\" id=\"r\" state=\"active\"/>");
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(doc.mDecode(reg), 402);
    EXPECT_TRUE(log.mHas("[Error] PxmlTnsRegistration::mSetAttrAor() Fail"));
    EXPECT_TRUE(log.mHas("[Error] aTnsRegistration->mDecode() fail"));
  }
  // Room for the objects, the short texts, the foreign entry and its name,
  // but not for its text.
  auto r8 = [](size_t n) { return (n + 7) / 8 * 8; };
  // Room for the registration, two 8-byte texts, the sequence, the contact, two more 8-byte texts,
  // one AnyType entry and 8 bytes for its name, plus 64 spare bytes. The spare bytes are fewer
  // than the foreign element's text of over 200 characters.
  size_t room = r8(sizeof(PxmlTnsRegistration)) + 8 + 8 + r8(sizeof(PxmlTnsRegistration1)) +
                r8(sizeof(PxmlTnsContact)) + 8 + 8 + r8(sizeof(AnyType)) + 8 + 64;
  PxmlRegEvt doc(static_cast<int>(40 + room));
  pxscNode* withForeign = parse("<registration aor=\"a\" id=\"r\" state=\"active\"><contact id=\"1\" state=\"active\" "
                                "event=\"registered\"><uri xmlns=\"" + kNs + "\">u</uri><x:big xmlns:x=\"urn:x\">" +
                                std::string(200, 'b') + "</x:big></contact></registration>");
  ASSERT_NE(withForeign, nullptr);
  // Clears the lines from the first block so that they cannot satisfy the checks below.
  log.mClear();
  // Storing the foreign element's text fails, and the contact's failure is passed up as -1.
  EXPECT_EQ(doc.mDecode(withForeign), -1);
  EXPECT_TRUE(log.mHas("[Error] PxmlTnsContact::mSetAny() fail"));
  EXPECT_TRUE(log.mHas("aContact() or mDecode() Fail"));
}

}  // namespace
