// GetRegEvt over RFC 3680 bodies: records, counts, limits, failures and
// memory bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "RegEvt.h"
#include "RegEvtApi.h"
#include "RegEvtTestUtil.h"

using namespace regevttest;

namespace {

// One expected record: the aor and uri strings and the state and event numbers that GetRegEvt
// writes into a RegEvtContact. In these cases "active" gives state 1, "terminated" gives 2, and
// any text that matches no value gives -1.
struct Want {
  const char* aor;
  const char* uri;
  xi32 state;
  xi32 event;
};

// One call of GetRegEvt: its body and maxCount, the result it must return, the records a success
// fills, and the log lines to look for.
struct Case {
  const char* name;
  std::string body;
  xi32 maxCount;
  Boolean ok;
  std::vector<Want> records;  // the records a success fills, in order
  const char* line;           // a line the call must log ("" for none to check)
  const char* absent;         // a line it must not log ("" for none)
};

// The caller's array: a pattern in every record, so a record written past
// the count, or a field written past its terminator, shows.
class Records {
 public:
  // Every byte of all 16 records starts as 0x5A, so any byte GetRegEvt writes, including a
  // terminator past a short string, breaks the pattern.
  Records() { memset(mList, 0x5A, sizeof(mList)); }
  // Scans every byte from the start of record `first` to the end of the array. For example, first
  // = 5 checks records 5 to 15, and first = 0 proves that nothing was written at all.
  bool untouchedFrom(int first) const {
    for (size_t i = static_cast<size_t>(first) * sizeof(RegEvtContact); i < sizeof(mList); ++i) {
      if (reinterpret_cast<const unsigned char*>(mList)[i] != 0x5A) return false;
    }
    return true;
  }
  // 16 records, more than the maxCount of 10 that most cases pass, so a write past maxCount lands
  // in memory that untouchedFrom checks.
  RegEvtContact mList[16];
};

// Passes the body as a pointer with an explicit length, so GetRegEvt must not depend on the
// terminator of the std::string.
Boolean call(const std::string& body, Records* r, xi32* count, xi32 maxCount) {
  return GetRegEvt(body.data(), static_cast<xi32>(body.size()), r->mList, count, maxCount);
}

const std::string kAlice = "sip:alice@example.com";
const std::string kBob = "sip:bob@example.com";

// Table-driven: each case's result, count, records and log lines are checked, then the bytes after
// the last record.
TEST(RegEvtApi, BodiesToRecords) {
  // Two registrations of six contacts each. With maxCount 10, all of alice's six are taken and
  // then only b0 to b3, so the cut falls inside the second registration.
  std::string twelve = reginfo(registration(kAlice, "a", contacts(6, "a")) + registration(kBob, "b", contacts(6, "b")));
  const Case cases[] = {
      {"two registrations",
       reginfo(registration(kAlice, "a1", contacts(2, "a")) + registration(kBob, "b1", contacts(3, "b"))),
       10,
       uTrue,
       {{kAlice.c_str(), "sip:a0@192.0.2.0", 1, 1},
        {kAlice.c_str(), "sip:a1@192.0.2.1", 1, 1},
        {kBob.c_str(), "sip:b0@192.0.2.0", 1, 1},
        {kBob.c_str(), "sip:b1@192.0.2.1", 1, 1},
        {kBob.c_str(), "sip:b2@192.0.2.2", 1, 1}},
       "GetRegEvt() >> contactCount = 5",
       "maxCount"},
      {"twelve contacts, ten wanted",
       twelve,
       10,
       uTrue,
       {{kAlice.c_str(), "sip:a0@192.0.2.0", 1, 1},
        {kAlice.c_str(), "sip:a1@192.0.2.1", 1, 1},
        {kAlice.c_str(), "sip:a2@192.0.2.2", 1, 1},
        {kAlice.c_str(), "sip:a3@192.0.2.3", 1, 1},
        {kAlice.c_str(), "sip:a4@192.0.2.4", 1, 1},
        {kAlice.c_str(), "sip:a5@192.0.2.5", 1, 1},
        {kBob.c_str(), "sip:b0@192.0.2.0", 1, 1},
        {kBob.c_str(), "sip:b1@192.0.2.1", 1, 1},
        {kBob.c_str(), "sip:b2@192.0.2.2", 1, 1},
        {kBob.c_str(), "sip:b3@192.0.2.3", 1, 1}},
       "maxCount = 10",
       "contactCount"},
      {"exactly ten",
       reginfo(registration(kAlice, "a", contacts(10))),
       10,
       uTrue,
       {{kAlice.c_str(), "sip:c0@192.0.2.0", 1, 1},
        {kAlice.c_str(), "sip:c1@192.0.2.1", 1, 1},
        {kAlice.c_str(), "sip:c2@192.0.2.2", 1, 1},
        {kAlice.c_str(), "sip:c3@192.0.2.3", 1, 1},
        {kAlice.c_str(), "sip:c4@192.0.2.4", 1, 1},
        {kAlice.c_str(), "sip:c5@192.0.2.5", 1, 1},
        {kAlice.c_str(), "sip:c6@192.0.2.6", 1, 1},
        {kAlice.c_str(), "sip:c7@192.0.2.7", 1, 1},
        {kAlice.c_str(), "sip:c8@192.0.2.8", 1, 1},
        {kAlice.c_str(), "sip:c9@192.0.2.9", 1, 1}},
       "maxCount = 10",
       "contactCount"},
      {"bare registration",
       rootDoc(registration(kBob, "b", contacts(2))),
       10,
       uTrue,
       {{kBob.c_str(), "sip:c0@192.0.2.0", 1, 1}, {kBob.c_str(), "sip:c1@192.0.2.1", 1, 1}},
       "GetRegEvt() >> PXMLREGEVT_TNSREGISTRATION_CHOOSEN",
       ""},
      {"bare contact, one wanted",
       rootDoc(contact("1", "sip:x@h", "terminated", "expired")),
       1,
       uTrue,
       {{"", "sip:x@h", 2, 5}},
       "GetRegEvt() >> contactCount = 1",
       "maxCount"},
      {"registration without contact skipped",
       reginfo("<registration aor=\"" + kAlice + "\" id=\"a\" state=\"init\"/>\n" +
               registration(kBob, "b", contact("1", "sip:b@h", "active", "created"))),
       10,
       uTrue,
       {{kBob.c_str(), "sip:b@h", 1, 2}},
       "GetRegEvt() :: mTnsRegistration1[0] is NULL(idx:0)",
       ""},
      {"unknown texts of state and event",
       reginfo(registration(kAlice, "a", contact("1", "sip:a@h", "Active", "gone"))),
       10,
       uTrue,
       {{kAlice.c_str(), "sip:a@h", -1, -1}},
       "",
       ""},
      {"registrations without contacts only",
       reginfo("<registration aor=\"" + kAlice + "\" id=\"a\" state=\"init\"/>\n"),
       10,
       uTrue,
       {},
       "GetRegEvt() >> contactCount = 0",
       ""},
      {"reginfo without registration", rootDoc("<reginfo version=\"0\" state=\"full\"/>"), 10, uFalse, {},
       "GetRegEvt() :: reginfo->mTnsReginfo1[0] is NULL", ""},
      {"bare registration without contact", rootDoc("<registration aor=\"a\" id=\"r\" state=\"active\"/>"), 10,
       uFalse, {}, "GetRegEvt() :: regist->mTnsRegistration1[0] is NULL", ""},
      {"not well-formed (201)", "<reginfo version=\"0\" state=\"full\">", 10, uFalse, {},
       "GetRegEvt() >> FAIL at xmlRegEvt.mDecode(<reginfo version=\"0\" state=\"full\">)", ""},
      {"other root (203)", rootDoc("<presence entity=\"x\"/>"), 10, uFalse, {}, "GetRegEvt() >> FAIL at", ""},
      {"required attribute missing (211)", reginfo(registration(kAlice, "a", "<contact state=\"active\"/>")), 10,
       uFalse, {}, "[Errror] attirbute(event) is required", ""},
      {"extra element (213)", reginfo("<foo/>"), 10, uFalse, {}, "[Error] that exist extra element", ""},
  };
  // Each case gets a fresh log capture and a freshly patterned array, so nothing carries over from
  // the case before.
  for (const Case& c : cases) {
    ApTestLog log(L_MIN | L_MAJ | L_DEB0);
    Records r;
    // -3 is a sentinel: after a failed call it must still be -3, which shows that count was not
    // written.
    xi32 count = -3;
    EXPECT_EQ(call(c.body, &r, &count, c.maxCount), c.ok) << c.name << "\n" << log.mText();
    if (c.ok == uTrue) {
      // ASSERT rather than EXPECT: a wrong count would make the loop below compare the wrong
      // records. It also ends the whole test, so the later cases do not run.
      ASSERT_EQ(count, static_cast<xi32>(c.records.size())) << c.name;
      for (size_t i = 0; i < c.records.size(); ++i) {
        const RegEvtContact& got = r.mList[i];
        EXPECT_STREQ(got.mAor, c.records[i].aor) << c.name << " #" << i;
        EXPECT_STREQ(got.mUri, c.records[i].uri) << c.name << " #" << i;
        EXPECT_EQ(got.mState, c.records[i].state) << c.name << " #" << i;
        EXPECT_EQ(got.mEvent, c.records[i].event) << c.name << " #" << i;
      }
    } else {
      EXPECT_EQ(count, -3) << c.name;
    }
    // On success, bytes from record `count` onward must be untouched (records 10 to 15 for the
    // twelve-contact case). On failure, the whole array must be untouched.
    EXPECT_TRUE(r.untouchedFrom(c.ok == uTrue ? count : 0)) << c.name;
    // An empty line in the table means no check.
    if (*c.line != '\0') {
      EXPECT_TRUE(log.mHas(c.line)) << c.name << "\n" << log.mText();
    }
    if (*c.absent != '\0') {
      EXPECT_FALSE(log.mHas(c.absent)) << c.name << "\n" << log.mText();
    }
  }
}

// Each of these argument errors returns uFalse: null body, length 0 or -1, null array, null count
// pointer, and maxCount 0.
TEST(RegEvtApi, ArgumentsThatEndTheCallAtOnce) {
  // L_DEB2 is added so that even debug lines would make the empty-log check below fail.
  ApTestLog log(L_MIN | L_MAJ | L_DEB0 | L_DEB2);
  Records r;
  xi32 count = 7;
  std::string body = rootDoc(contact("1", "sip:x@h"));
  EXPECT_EQ(GetRegEvt(nullptr, 10, r.mList, &count, 10), uFalse);
  EXPECT_EQ(GetRegEvt(body.data(), 0, r.mList, &count, 10), uFalse);
  EXPECT_EQ(GetRegEvt(body.data(), -1, r.mList, &count, 10), uFalse);
  // Only the three body checks above are covered by the empty-log check. The calls below may log.
  EXPECT_EQ(log.mText(), "");  // not a word for an absent body
  EXPECT_EQ(GetRegEvt(body.data(), static_cast<xi32>(body.size()), nullptr, &count, 10), uFalse);
  EXPECT_EQ(GetRegEvt(body.data(), static_cast<xi32>(body.size()), r.mList, nullptr, 10), uFalse);
  EXPECT_EQ(GetRegEvt(body.data(), static_cast<xi32>(body.size()), r.mList, &count, 0), uFalse);
  // None of the refused calls wrote count or any record.
  EXPECT_EQ(count, 7);
  EXPECT_TRUE(r.untouchedFrom(0));
  // As the last test shows, mEncodeBuf stays non-null while a PxmlRegEvt exists, so null here
  // means each call released its object.
  EXPECT_EQ(PxmlRegEvt::mEncodeBuf, nullptr);  // no document object was left behind
}

TEST(RegEvtApi, TheFailureLinePrintsExactlyTheBody) {
  ApTestLog log(L_DEB0);
  Records r;
  xi32 count = 0;
  // The body is not terminated: the line must stop at its length.
  std::string buf = "<contact>junk";
  buf += std::string(64, 'Q');
  EXPECT_EQ(GetRegEvt(buf.data(), 13, r.mList, &count, 10), uFalse);
  EXPECT_TRUE(log.mHas("GetRegEvt() >> FAIL at xmlRegEvt.mDecode(<contact>junk)"));
  // No Q in the log proves that the printed body stopped at the given length and did not run on to
  // a terminator.
  EXPECT_FALSE(log.mHas("QQQ"));
}

// An aor and a uri of about 3000 characters, each with an entity, are cut to the 127 characters a
// record field holds.
TEST(RegEvtApi, LongTextsAreCutToTheirFields) {
  ApTestLog log(L_MIN | L_DEB3);
  std::string aor = "sip:" + std::string(200, 'a') + "&amp;" + std::string(2800, 'b') + "@example.com";
  std::string uri = "sip:" + std::string(3000, 'u') + "&amp;x@example.com";
  Records r;
  xi32 count = 0;
  ASSERT_EQ(call(reginfo(registration(aor, "a", contact("1", uri))), &r, &count, 10), uTrue);
  ASSERT_EQ(count, 1);
  // 127 = "sip:" plus 123 'a'. The cut falls before the &amp; at character 204, so the entity
  // never reaches the field.
  EXPECT_EQ(strlen(r.mList[0].mAor), 127u);
  EXPECT_EQ(std::string(r.mList[0].mAor), "sip:" + std::string(123, 'a'));
  EXPECT_EQ(std::string(r.mList[0].mUri), "sip:" + std::string(123, 'u'));
  // GetRegEvt logs the aor and uri it copies at these levels.
  EXPECT_TRUE(log.mHas("GetRegEvt() :: aor("));
  EXPECT_TRUE(log.mHas("GetRegEvt() :: uri("));
  // libxml2 grew its text and attribute buffers on the way (in the arena).
  EXPECT_TRUE(log.mHas("[Start] pxscMemRealloc"));
  // Only record 0 was written, and neither long field spilled into record 1.
  EXPECT_TRUE(r.untouchedFrom(1));
}

// 40 registrations of 10 contacts each make a body too large for the parse arena. The call must
// fail, and the next call must still succeed.
TEST(RegEvtApi, BodyLargerThanTheParseArenaFailsAndTheNextOneWorks) {
  ApTestLog log(L_MIN | L_DEB0);
  std::string huge;
  for (int i = 0; i < 40; ++i) huge += registration("sip:u" + std::to_string(i) + "@h", "r", contacts(10));
  huge = reginfo(huge);
  Records r;
  xi32 count = 0;
  EXPECT_EQ(call(huge, &r, &count, 10), uFalse);
  // The arena allocator's own failure line shows the parse ran out of arena, not that it hit an
  // XML error.
  EXPECT_TRUE(log.mHas("[Error] genSlistNextPtr fail, size("));
  EXPECT_TRUE(log.mHas("GetRegEvt() >> FAIL at"));
  EXPECT_TRUE(r.untouchedFrom(0));
  // A failed parse leaves the arena usable for the following call.
  ASSERT_EQ(call(rootDoc(contact("1", "sip:after@h")), &r, &count, 10), uTrue);
  EXPECT_STREQ(r.mList[0].mUri, "sip:after@h");
}

// Entities nest five deep, each level holding 16 of the one below, so &e; stands for 16^4 copies
// of entity a's text. The test accepts success or failure and checks only bounds.
TEST(RegEvtApi, EntityExpansionEndsBounded) {
  std::string dtd =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE reginfo [\n"
      "<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n]>\n"
      "<reginfo xmlns=\"" + kNs + "\" version=\"0\" state=\"full\"><registration aor=\"&e;\" id=\"r\" "
      "state=\"active\"><contact id=\"1\" state=\"active\" event=\"registered\"><uri>&e;&e;&e;</uri></contact>"
      "</registration></reginfo>";
  Records r;
  xi32 count = -1;
  Boolean ok = call(dtd, &r, &count, 10);
  if (ok == uTrue) {
    // Whatever libxml2 kept, the records are bounded and terminated.
    ASSERT_LE(count, 10);
    for (int i = 0; i < count; ++i) {
      // Below 128 bytes: each field keeps at most 127 characters and a terminator.
      EXPECT_LT(strlen(r.mList[i].mAor), 128u);
      EXPECT_LT(strlen(r.mList[i].mUri), 128u);
    }
  }
  EXPECT_TRUE(r.untouchedFrom(ok == uTrue ? count : 0));
  // A normal call after the expansion must still succeed.
  ASSERT_EQ(call(rootDoc(contact("1", "sip:after@h")), &r, &count, 10), uTrue);
}

// The second call uses a fresh array and must show nothing from the first call.
TEST(RegEvtApi, TwoCallsShareNothing) {
  Records r;
  xi32 count = 0;
  ASSERT_EQ(call(reginfo(registration(kAlice, "a", contacts(3, "first"))), &r, &count, 10), uTrue);
  EXPECT_EQ(count, 3);
  Records r2;
  ASSERT_EQ(call(rootDoc(contact("1", "sip:second@h", "terminated", "rejected")), &r2, &count, 10), uTrue);
  EXPECT_EQ(count, 1);
  // A bare contact has no registration around it, so its aor is empty.
  EXPECT_STREQ(r2.mList[0].mAor, "");
  EXPECT_STREQ(r2.mList[0].mUri, "sip:second@h");
  // 9 is the event number written for "rejected".
  EXPECT_EQ(r2.mList[0].mEvent, 9);
  EXPECT_TRUE(r2.untouchedFrom(1));
  EXPECT_EQ(PxmlRegEvt::mEncodeBuf, nullptr);
  // After both calls, neither the document arenas nor the parse buffer remain set.
  EXPECT_EQ(gParseBuf, nullptr);
}

TEST(RegEvtApi, TraceOfTheDocumentOnlyWithDebugOn) {
  std::string body = reginfo(registration(kAlice, "a", contact("1", "sip:t@h")));
  Records r;
  xi32 count = 0;
  {
    ApTestLog log(L_DEB0);
    ASSERT_EQ(call(body, &r, &count, 10), uTrue);
    // L_DEB0 alone does not print the document trace. L_DEB3 below does.
    EXPECT_FALSE(log.mHas("RegEvt Trace"));
  }
  ApTestLog log(L_DEB3);
  ASSERT_EQ(call(body, &r, &count, 10), uTrue);
  // The trace starts with the count of reginfo sequences, and nested fields are indented by one
  // tab per level.
  EXPECT_TRUE(log.mHas("RegEvt Trace : \nmTnsReginfo1Cnt = 1\n"));
  EXPECT_TRUE(log.mHas("\t\t\t\tmUri = sip:t@h\n"));
}

// While a PxmlRegEvt of its own is alive, GetRegEvt cannot set up its document. It fails at L_CRIT
// level and leaves count as it was.
TEST(RegEvtApi, AnotherObjectHoldingTheArenasFailsTheCall) {
  ApTestLog log(L_MIN | L_CRIT);
  PxmlRegEvt holder;
  Records r;
  xi32 count = 4;
  EXPECT_EQ(call(rootDoc(contact("1", "sip:x@h")), &r, &count, 10), uFalse);
  EXPECT_EQ(count, 4);
  EXPECT_TRUE(log.mHas("PxmlRegEvt init fail"));
  EXPECT_NE(PxmlRegEvt::mEncodeBuf, nullptr);  // the holder's arenas are still there
}

}  // namespace
