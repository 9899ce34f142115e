// The dialog entity's record and the usage a message belongs to.
#include <gtest/gtest.h>

#include <string>

#include "SipDlgTestUtil.h"

namespace {

using dlgtest::core;
using dlgtest::Lines;
using dlgtest::Msgs;
using dlgtest::sipText;
using dlgtest::operator+;

// Deleting first (a no-op when no entity exists yet) forces sGetInstance to build a new entity, so
// the checks below see a freshly made one rather than one left by earlier tests.
TEST(SipDlgEntityTest, OneEntityMadeOnFirstUse) {
  delete SipDlgEntity::sInstance;
  ASSERT_EQ(SipDlgEntity::sInstance, nullptr);
  SipDlgEntity* e = SipDlgEntity::sGetInstance();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(SipDlgEntity::sGetInstance(), e);
  EXPECT_EQ(e->mIsValid, uTrue);
  EXPECT_EQ(e->mSipEntity, nullptr);
  EXPECT_EQ(e->mStatus, 0u);
  // Every usage slot starts unused and has no receive callback, so no usage gets messages until it
  // registers.
  for (const SipDlgUsageInfo& u : e->mUsage) {
    EXPECT_EQ(u.mIsUsed, uFalse);
    EXPECT_EQ(u.mMsgRecvFn, nullptr);
  }
  delete e;
  // The destructor clears sInstance; without that, the next sGetInstance would return the freed
  // object instead of making a new one.
  EXPECT_EQ(SipDlgEntity::sInstance, nullptr) << "a deleted entity is not handed out again";
  EXPECT_NE(SipDlgEntity::sGetInstance(), nullptr);
}

// NOTIFY goes by its Event value, taken whole and case-sensitively.
TEST(SipDlgEntityTest, UsageOfAMessage) {
  Msgs msgs;
  struct Case {
    const char* method;
    const char* event;  // header line, or null
    SipDlgUsage usage;
  } cases[] = {
      {"INVITE", nullptr, sipDlgUsage_Call},
      {"BYE", nullptr, sipDlgUsage_Call},
      {"UPDATE", nullptr, sipDlgUsage_Call},
      {"REFER", nullptr, sipDlgUsage_None},
      {"SUBSCRIBE", "Event: reg", sipDlgUsage_Subscription},
      {"NOTIFY", nullptr, sipDlgUsage_Call},
      {"NOTIFY", "Event: telephone-event", sipDlgUsage_Call},
      {"NOTIFY", "Event: refer", sipDlgUsage_None},
      {"NOTIFY", "Event: refer;id=3", sipDlgUsage_Subscription},
      {"NOTIFY", "Event: Refer", sipDlgUsage_Subscription},
      {"NOTIFY", "Event: reg", sipDlgUsage_Subscription},
      {"NOTIFY", "event: refer", sipDlgUsage_None},
      {"NOTIFY", "o: telephone-event", sipDlgUsage_Call},
  };
  // The table shows the rule: only the exact Event value "refer" gives no usage, while "Refer" or
  // "refer;id=3" count as subscriptions; the header name itself matches in any case and in its
  // compact form "o".
  for (const Case& c : cases) {
    Lines extra;
    if (c.event != nullptr) extra.push_back(c.event);
    // The method text is also given to core as the CSeq method, so start line and CSeq agree for
    // each case.
    SipMsgId m = msgs.mDecode(sipText(std::string(c.method) + " sip:bob@x SIP/2.0", core("a", "b", 1, c.method) + extra));
    SipMethod method;
    ASSERT_EQ(sipMsgGetType(m, &method, nullptr, nullptr), sipRtn_OK);
    EXPECT_EQ(sipDlgGetUsage(method, m), c.usage) << c.method << " " << (c.event ? c.event : "");
  }
}

}  // namespace
