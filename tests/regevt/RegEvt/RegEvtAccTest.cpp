// Accessors of the binding classes: text and number fields, enumerations and
// their converters, lists, foreign elements, and calls on no object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "RegEvt.h"
#include "RegEvtTestUtil.h"

using regevttest::text;
using regevttest::u;

namespace {

// Fixture whose document mDoc hands out the top-level objects through its a... allocators.
class RegEvtAcc : public ::testing::Test {
 protected:
  PxmlRegEvt mDoc;
};

// Text setters copy the value and work once; a second set is refused until the field is cleaned.
TEST_F(RegEvtAcc, TextFieldIsCopiedSetOnceAndCleanedBeforeReuse) {
  ApTestLog log(L_MIN);
  PxmlTnsRegistration* reg = mDoc.aTnsRegistration();
  ASSERT_NE(reg, nullptr);
  char aor[] = "sip:alice@example.com";
  EXPECT_EQ(reg->mSetAttrAor(u(aor)), 0);
  // Changing the caller's buffer after the set leaves the stored text unchanged.
  aor[4] = 'X';  // the caller's buffer is the caller's
  EXPECT_EQ(text(reg->mGetAttrAor()), "sip:alice@example.com");
  // 401 means the field already holds a value, and the first value is kept.
  EXPECT_EQ(reg->mSetAttrAor(u("sip:bob@example.com")), 401);
  EXPECT_TRUE(log.mHas("PxmlTnsRegistration::mSetAttrAor() mAttrAor is already setted"));
  EXPECT_EQ(text(reg->mGetAttrAor()), "sip:alice@example.com");
  reg->mCleanAttrAor();
  EXPECT_EQ(reg->mGetAttrAor(), nullptr);
  EXPECT_EQ(reg->mSetAttrAor(u("sip:bob@example.com")), 0);
  EXPECT_EQ(text(reg->mGetAttrAor()), "sip:bob@example.com");
  // A null value is refused with 403 and logged.
  EXPECT_EQ(reg->mSetAttrId(nullptr), 403);
  EXPECT_TRUE(log.mHas("[Errror] Input val is null"));
}

TEST_F(RegEvtAcc, OptionalTextSetsAndClearsItsFlag) {
  PxmlTnsContact* c = mDoc.aTnsContact();
  ASSERT_NE(c, nullptr);
  // An empty string counts as a value: the getter returns "" instead of null, and the presence
  // flag is set.
  EXPECT_EQ(c->mSetAttrQ(u("")), 0);
  ASSERT_NE(c->mGetAttrQ(), nullptr);
  EXPECT_EQ(text(c->mGetAttrQ()), "");
  EXPECT_EQ(c->mIsHaveAttrQ, uTrue);
  EXPECT_EQ(c->mSetAttrQ(nullptr), 401);  // the set field is tested before the argument
  c->mCleanAttrQ();
  EXPECT_EQ(c->mIsHaveAttrQ, uFalse);
  EXPECT_EQ(c->mGetAttrQ(), nullptr);

  PxmlTnsDisplayName* dn = c->aDisplayName(0);
  ASSERT_NE(dn, nullptr);
  EXPECT_EQ(dn->mSetAttrLang(u("en")), 0);
  EXPECT_EQ(dn->mIsHaveAttrLang, uTrue);
}

// Unlike text, number setters overwrite without complaint, and enumeration setters store values
// outside the known range.
TEST_F(RegEvtAcc, NumbersAndEnumerationsAreStoredAsGiven) {
  ApTestLog log(L_MIN);
  PxmlTnsContact* c = mDoc.aTnsContact();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->mSetAttrExpires(3600), 0);
  EXPECT_EQ(c->mSetAttrExpires(7200), 0);
  EXPECT_EQ(c->mGetAttrExpires(), 7200u);
  EXPECT_EQ(c->mIsHaveAttrExpires, uTrue);
  c->mCleanAttrExpires();
  // Cleaning resets both the value to 0 and the flag.
  EXPECT_EQ(c->mGetAttrExpires(), 0u);
  EXPECT_EQ(c->mIsHaveAttrExpires, uFalse);
  // The whole 64-bit range round-trips.
  EXPECT_EQ(c->mSetAttrCseq(~0ull), 0);
  EXPECT_EQ(c->mGetAttrCseq(), ~0ull);

  // 0 and 12 are outside the event range: each is stored and read back, but converting it to text
  // gives pxscNullString and logs invalid enum type.
  for (int v : {0, 12}) {
    log.mClear();
    EXPECT_EQ(c->mSetAttrEvent(static_cast<PxmlTnsContactAttrEvent>(v)), 0);
    EXPECT_EQ(c->mGetAttrEvent(), v);
    EXPECT_EQ(PxmlTnsContact::mAttrEvent2Str(c->mGetAttrEvent()), pxscNullString);
    EXPECT_TRUE(log.mHas("[Error] invalid enum type (" + std::to_string(v) + ")"));
  }
}

TEST(RegEvtEnum, ConvertersBothWays) {
  ApTestLog log(L_MIN);
  const char* events[] = {"registered", "created",   "refreshed",    "shortened", "expired",
                          "deactivated", "probation", "unregistered", "rejected"};
  // Events are numbered from 1 in this order, and the string-to-enum and enum-to-string converters
  // map them in both directions.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(PxmlTnsContact::mStr2AttrEvent(u(events[i])), i + 1);
    EXPECT_EQ(text(PxmlTnsContact::mAttrEvent2Str(static_cast<PxmlTnsContactAttrEvent>(i + 1))), events[i]);
  }
  EXPECT_EQ(PxmlTnsContact::mStr2AttrState(u("terminated")), PxmlTnsContactAttrStateTerminated);
  // Matching is case-sensitive; a mismatch, an empty string or null gives -1.
  EXPECT_EQ(PxmlTnsContact::mStr2AttrState(u("Active")), -1);
  EXPECT_TRUE(log.mHas("[Error] invalid input (Active)"));
  EXPECT_EQ(PxmlTnsContact::mStr2AttrState(u("")), -1);
  EXPECT_EQ(PxmlTnsContact::mStr2AttrEvent(nullptr), -1);
  EXPECT_EQ(PxmlTnsRegistration::mStr2AttrState(u("init")), PxmlTnsRegistrationAttrStateInit);
  EXPECT_EQ(text(PxmlTnsRegistration::mAttrState2Str(PxmlTnsRegistrationAttrStateTerminated)), "terminated");
  EXPECT_EQ(PxmlTnsReginfo::mStr2AttrState(u("partial")), PxmlTnsReginfoAttrStatePartial);
  EXPECT_EQ(text(PxmlTnsReginfo::mAttrState2Str(PxmlTnsReginfoAttrStateFull)), "full");
  EXPECT_EQ(PxmlTnsReginfo::mAttrState2Str(static_cast<PxmlTnsReginfoAttrState>(3)), pxscNullString);
}

// A 100000-character value needs 100001 bytes with its terminator, which the allocator refuses.
// The setter returns 402, leaves the field and flag unset, and a short value set afterwards
// succeeds.
TEST_F(RegEvtAcc, FullArenaRefusesATextAndTheFieldStaysUnset) {
  ApTestLog log(L_MIN);
  PxmlTnsContact c{};  // a zero-filled object is a valid empty contact
  std::string big(100000, 'x');
  EXPECT_EQ(c.mSetAttrCallid(u(big.c_str())), 402);
  EXPECT_EQ(c.mGetAttrCallid(), nullptr);
  EXPECT_EQ(c.mIsHaveAttrCallid, uFalse);
  EXPECT_TRUE(log.mHas("PxmlRegEvtMalloc (100001) Fail, err(Invalid size("));
  EXPECT_TRUE(log.mHas("PxmlTnsContact::mSetAttrCallid PxmlRegEvtMalloc() Fail err(Invalid size("));
  EXPECT_EQ(c.mSetAttrCallid(u("abc@host")), 0);
  EXPECT_EQ(c.mIsHaveAttrCallid, uTrue);
}

// Calling aX(i) on a slot that is already filled returns the same object. An index past a list's
// capacity gives null and is logged, with -1 shown as 4294967295 because the index is unsigned.
TEST_F(RegEvtAcc, ListAllocatorsFillSlotsWithinTheirCapacity) {
  ApTestLog log(L_MIN);
  PxmlTnsRegistration* reg = mDoc.aTnsRegistration();
  ASSERT_NE(reg, nullptr);
  PxmlTnsRegistration1* seq = reg->aTnsRegistration1(0);
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(reg->aTnsRegistration1(1), nullptr);

  PxmlTnsContact* c0 = seq->aContact(0);
  // The repeated call does not raise the count.
  EXPECT_EQ(seq->aContact(0), c0);
  EXPECT_EQ(seq->mGetContactCnt(), 1);
  EXPECT_EQ(seq->aContact(10), nullptr);
  EXPECT_TRUE(log.mHas("[Error] PxmlTnsRegistration1::aContact() seq[10] out-of-range"));
  EXPECT_EQ(seq->aContact(-1), nullptr);
  EXPECT_TRUE(log.mHas("[Error] PxmlTnsRegistration1::aContact() seq[4294967295] out-of-range"));
  EXPECT_EQ(c0->aDisplayName(1), nullptr);
  EXPECT_EQ(seq->mGetContactCnt(), 1);

  PxmlTnsReginfo info{};
  EXPECT_EQ(info.aTnsReginfo1(1), nullptr);
  PxmlTnsReginfo1* r1 = info.aTnsReginfo1(0);
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(r1->mGetRegistration()[0], nullptr);  // the slot array, also when empty
  // The registration list takes 10 entries; index 10 is refused.
  for (int i = 0; i < 10; ++i) ASSERT_NE(r1->aRegistration(i), nullptr);
  EXPECT_EQ(r1->mGetRegistrationCnt(), 10);
  EXPECT_EQ(r1->aRegistration(10), nullptr);
}

// Deleting at an index moves the later entries down one, clears the freed last slot and lowers the
// count.
TEST_F(RegEvtAcc, DeletersCloseTheGap) {
  ApTestLog log(L_MIN);
  PxmlTnsReginfo1 seq{};
  PxmlTnsRegistration* r[10];
  for (int i = 0; i < 3; ++i) r[i] = seq.aRegistration(i);
  EXPECT_EQ(seq.mDeleteAtRegistration(0), 0);
  EXPECT_EQ(seq.mRegistration[0], r[1]);
  EXPECT_EQ(seq.mRegistration[1], r[2]);
  EXPECT_EQ(seq.mRegistration[2], nullptr);
  EXPECT_EQ(seq.mRegistrationCnt, 2);

  // Only indexes below the count are accepted; 2 with a count of 2, and -1, both give 601.
  EXPECT_EQ(seq.mDeleteAtRegistration(2), 601);
  EXPECT_TRUE(log.mHas("PxmlTnsReginfo1::mDeleteAtRegistration() invalid index(2), array count(2)"));
  EXPECT_EQ(seq.mDeleteAtRegistration(-1), 601);
  EXPECT_EQ(seq.mRegistrationCnt, 2);

  seq.mCleanRegistration();
  for (int i = 0; i < 10; ++i) r[i] = seq.aRegistration(i);
  // Deleting the last entry of a full list only clears slot 9.
  EXPECT_EQ(seq.mDeleteAtRegistration(9), 0);
  EXPECT_EQ(seq.mRegistration[9], nullptr);
  EXPECT_EQ(seq.mRegistration[8], r[8]);
  EXPECT_EQ(seq.mRegistrationCnt, 9);

  PxmlTnsRegistration reg{};
  reg.aTnsRegistration1(0);
  EXPECT_EQ(reg.mDeleteAtTnsRegistration1(0), 0);
  EXPECT_EQ(reg.mTnsRegistration1[0], nullptr);
  EXPECT_EQ(reg.mTnsRegistration1Cnt, 0);
  EXPECT_EQ(reg.mDeleteAtTnsRegistration1(0), 601);

  PxmlTnsContact c{};
  // Cleaning an empty list is harmless, and cleaning a filled one zeros the count and nulls its
  // slots.
  c.mCleanUnknownParam();
  EXPECT_EQ(c.mUnknownParamCnt, 0);
  c.aUnknownParam(0);
  c.aUnknownParam(1);
  c.mCleanUnknownParam();
  EXPECT_EQ(c.mUnknownParamCnt, 0);
  EXPECT_EQ(c.mUnknownParam[0], nullptr);
  EXPECT_EQ(c.mUnknownParam[1], nullptr);
}

// mSetAny accepts only the index equal to the current count, so entries are appended one at a time
// up to 10. A null name or text gives -1 and stores nothing.
TEST_F(RegEvtAcc, ForeignElementsAreOnlyAppended) {
  ApTestLog log(L_MIN);
  PxmlTnsContact c{};
  EXPECT_EQ(c.mSetAny(u("x"), u("<x/>"), 1), -1);
  EXPECT_TRUE(log.mHas("[Error] PxmlTnsContact::mSetAny() seq[1] out-of-range"));
  EXPECT_EQ(c.mSetAny(nullptr, u("<x/>"), 0), -1);
  EXPECT_EQ(c.mSetAny(u("x"), nullptr, 0), -1);
  EXPECT_EQ(c.mAnyCnt, 0);
  EXPECT_EQ(c.mAny[0], nullptr);

  EXPECT_EQ(c.mSetAny(u("x"), u("<x>1</x>"), 0), 0);
  EXPECT_EQ(c.mAnyCnt, 1);
  EXPECT_EQ(text(c.mGetAny()[0]->mElementName), "x");
  EXPECT_EQ(text(c.mGetAny()[0]->mText), "<x>1</x>");
  c.mCleanAny();
  EXPECT_EQ(c.mAnyCnt, 0);
  EXPECT_EQ(c.mSetAny(u("y"), u("<y/>"), 0), 0);
  for (int i = 1; i < 10; ++i) ASSERT_EQ(c.mSetAny(u("y"), u("<y/>"), i), 0);
  EXPECT_EQ(c.mSetAny(u("y"), u("<y/>"), 10), -1);
  EXPECT_EQ(c.mAnyCnt, 10);
}

// The name fits in the small arena but the text does not. The call returns 402 and the count stays
// 0, yet slot 0 keeps an entry with null text, so a later set at index 0 answers 401.
TEST(RegEvtAccArena, ForeignElementHalfStoredKeepsItsSlotOutOfTheCount) {
  ApTestLog log(L_MIN);
  PxmlRegEvt doc(40 + 48);  // 48 data bytes: the entry and its name fit, the text does not
  ASSERT_EQ(doc.mGetInitRtn(), 0);
  PxmlTnsRegistration1 seq{};
  std::string longText(64, 't');
  EXPECT_EQ(seq.mSetAny(u("name"), u(longText.c_str()), 0), 402);
  EXPECT_TRUE(log.mHas("PxmlTnsRegistration1::mSetAny PxmlRegEvtMalloc() Fail err("));
  EXPECT_EQ(seq.mAnyCnt, 0);
  ASSERT_NE(seq.mAny[0], nullptr);
  EXPECT_EQ(seq.mAny[0]->mText, nullptr);
  EXPECT_EQ(seq.mSetAny(u("name"), u("t"), 0), 401);
  EXPECT_TRUE(log.mHas("PxmlTnsRegistration1::mSetAny() mAny[seq] is already setted"));
}

// Through PXML_CALL on a null object, getters return null or 0, setters, deleters and mDecode
// return -1, and cleaners do nothing; the calls in the list below log "this is null" with the
// class and method.
TEST_F(RegEvtAcc, CallsOnNoObjectAnswerNullZeroOrMinusOne) {
  ApTestLog log(L_MIN);
  PxmlTnsContact* c = nullptr;
  PxmlTnsReginfo1* seq = nullptr;
  PxmlTnsReginfo* info = nullptr;
  EXPECT_EQ(PXML_CALL(c, PxmlTnsContact, mGetUri), nullptr);
  EXPECT_EQ(PXML_CALL(c, PxmlTnsContact, mGetAttrExpires), 0u);
  EXPECT_EQ(PXML_CALL(c, PxmlTnsContact, mGetAttrState), 0);
  EXPECT_EQ(PXML_CALL(c, PxmlTnsContact, mSetAttrQ, u("1")), -1);
  EXPECT_EQ(PXML_CALL(c, PxmlTnsContact, mSetAttrCseq, 5), -1);
  PXML_CALL(c, PxmlTnsContact, mCleanAttrQ);
  EXPECT_EQ(PXML_CALL(c, PxmlTnsContact, aUnknownParam, 0), nullptr);
  EXPECT_EQ(PXML_CALL(seq, PxmlTnsReginfo1, mDeleteAtRegistration, 0), -1);
  EXPECT_EQ(PXML_CALL(seq, PxmlTnsReginfo1, mSetAny, u("a"), u("<a/>"), 0), -1);
  EXPECT_EQ(PXML_CALL(info, PxmlTnsReginfo, mGetAttrVersion), 0u);
  EXPECT_EQ(PXML_CALL(info, PxmlTnsReginfo, mDecode, nullptr, nullptr, nullptr, uFalse, nullptr), -1);
  for (const char* line :
       {"[Error] PxmlTnsContact::mGetUri() this is null", "[Error] PxmlTnsContact::mGetAttrExpires() this is null",
        "[Error] PxmlTnsContact::mSetAttrQ() this is null", "[Error] PxmlTnsContact::mCleanAttrQ() this is null",
        "[Error] PxmlTnsContact::aUnknownParam() this is null",
        "[Error] PxmlTnsReginfo1::mDeleteAtRegistration() this is null",
        "[Error] PxmlTnsReginfo1::mSetAny() this is null", "[Error] PxmlTnsReginfo::mGetAttrVersion() this is null",
        "[Error] PxmlTnsReginfo::mDecode() this is null"}) {
    EXPECT_TRUE(log.mHas(line)) << line;
  }
}

}  // namespace
