// Message store: ids, rotation, growth, deletion, counting; the header
// registry's names, ids and flags.
#include <gtest/gtest.h>

#include <string>

#include "SipMsgFactory.h"
#include "SipMsgFork.h"

namespace {

// Starts from 10 slots with none held. Ids are handed out in order from 1; the 11th create finds
// the 10 slots full, so the limit grows by a step of 10, giving hold 11 and max 20.
TEST(SipMsgStore, IdsRunInRotationAndGrowByTheStep) {
  sipMsgInChild([] {
    // Preset to 99 and 0 so the checks prove that sipMsgGetHoldNum wrote both outputs.
    xui32 hold = 99, max = 0;
    ASSERT_EQ(sipMsgGetHoldNum(&hold, &max), sipRtn_OK);
    EXPECT_EQ(hold, 0u);
    EXPECT_EQ(max, 10u);
    SipMsgId id = 0;
    for (SipMsgId want = 1; want <= 11; ++want) {
      ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
      EXPECT_EQ(id, want);
    }
    ASSERT_EQ(sipMsgGetHoldNum(&hold, &max), sipRtn_OK);
    EXPECT_EQ(hold, 11u);
    EXPECT_EQ(max, 20u);
    // A freed id waits until the search has gone round.
    ASSERT_EQ(sipMsgDelete(5), sipRtn_OK);
    // 5 is free and lower, yet 12 comes next. Freeing 3 then gives 13 the same way.
    ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
    EXPECT_EQ(id, 12u);
    ASSERT_EQ(sipMsgDelete(3), sipRtn_OK);
    ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
    EXPECT_EQ(id, 13u);
    // Deleting an unknown or freed id is no error.
    EXPECT_EQ(sipMsgDelete(3), sipRtn_OK);
    EXPECT_EQ(sipMsgDelete(999), sipRtn_OK);
    EXPECT_EQ(sipMsgDelete(0), sipRtn_OK);
    // A null output pointer is refused with InvalParam.
    EXPECT_EQ(sipMsgCreate(nullptr), sipRtn_InvalParam);
  });
}

// A grow of 100 before any create raises max from 10 to 110 and holds nothing. The first create
// then returns 11, the first slot of the grown part, rather than 1.
TEST(SipMsgStore, EarlyGrowStartsAtTheFirstNewSlot) {
  sipMsgInChild([] {
    ASSERT_EQ(sipMsgGrow(100), sipRtn_OK);
    xui32 hold = 0, max = 0;
    ASSERT_EQ(sipMsgGetHoldNum(&hold, &max), sipRtn_OK);
    EXPECT_EQ(max, 110u);
    EXPECT_EQ(hold, 0u);
    SipMsgId id = 0;
    ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
    EXPECT_EQ(id, 11u);
  });
}

// Grow(0) fixes the limit at 10. The 11th create returns ResourceLimit instead of growing to 20 as
// in the first test, and hold and max both stay at 10.
TEST(SipMsgStore, GrowZeroStopsGrowth) {
  sipMsgInChild([] {
    ASSERT_EQ(sipMsgGrow(0), sipRtn_OK);  // highest slot free
    SipMsgId id = 0;
    for (int i = 0; i < 10; ++i) ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
    EXPECT_EQ(sipMsgCreate(&id), sipRtn_ResourceLimit);
    EXPECT_EQ(sipMsgGrow(0), sipRtn_NotAlloc);  // highest slot in use
    xui32 hold = 0, max = 0;
    ASSERT_EQ(sipMsgGetHoldNum(&hold, &max), sipRtn_OK);
    EXPECT_EQ(hold, 10u);
    EXPECT_EQ(max, 10u);
    // Both outputs null is refused; the clock test shows that a null max alone is accepted.
    EXPECT_EQ(sipMsgGetHoldNum(nullptr, nullptr), sipRtn_InvalParam);
  });
}

// Runs on the shared factory, not inside sipMsgInChild, so it assumes no fixed id values and
// deletes both messages at the end. mCreate can return the message pointer through its second
// argument; a uses it and b passes null.
TEST(SipMsgStore, FindUsesTheCacheThenTheLow32Bits) {
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  ASSERT_NE(f, nullptr);
  SipMsgId a = 0, b = 0;
  SipMsg* pa = nullptr;
  ASSERT_EQ(f->mCreate(&a, &pa), sipRtn_OK);
  ASSERT_EQ(f->mCreate(&b, nullptr), sipRtn_OK);
  SipMsg* got = nullptr;
  // b is cached; a with upper bits set is found through the table.
  ASSERT_EQ(f->mFindMsg(a | (1ull << 40), &got), sipRtn_OK);
  EXPECT_EQ(got, pa);
  EXPECT_EQ(got->mId, a);
  ASSERT_EQ(sipMsgDelete(a), sipRtn_OK);
  // Once a is deleted, looking it up gives BadArg, as do id 0 and a large id.
  EXPECT_EQ(f->mFindMsg(a, &got), sipRtn_BadArg);
  EXPECT_EQ(f->mFindMsg(0, &got), sipRtn_BadArg);
  EXPECT_EQ(f->mFindMsg(0x7FFFFFF0, &got), sipRtn_BadArg);
  EXPECT_EQ(sipMsgDelete(b), sipRtn_OK);
}

// A clock returning -1 makes sipMsgCreate fail with InternalErr, but the slot it had taken stays
// counted (hold 1). The next good create therefore gets id 2, not 1.
TEST(SipMsgStore, ClockFailureRefusesTheMessageAndKeepsTheSlot) {
  sipMsgInChild([] {
    sipMsgSetClock([](timeval*) { return -1; });
    SipMsgId id = 0;
    EXPECT_EQ(sipMsgCreate(&id), sipRtn_InternalErr);
    xui32 hold = 0;
    ASSERT_EQ(sipMsgGetHoldNum(&hold, nullptr), sipRtn_OK);
    EXPECT_EQ(hold, 1u);
    // After sipMsgSetClock(nullptr), creation succeeds again.
    sipMsgSetClock(nullptr);
    ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
    EXPECT_EQ(id, 2u);
  });
}

// ---------------------------------------------------------------------------
// Registry.

struct NameCase {
  // An id of 0 marks a name that the lookup must reject with BadArg.
  const char* name;
  xui32 id;      // 0: not registered
  const char* flags;  // letters set among M H V O
};

// Letters are appended in the fixed order M, H, V, O, so each expected string must follow that
// order; Contact, for example, is "MHV".
std::string sFlags(const SipMsgHeaderKey* k) {
  std::string s;
  if (k->mIsMandatory == uTrue) s += 'M';
  if (k->mIsMHeader == uTrue) s += 'H';
  if (k->mIsMValue == uTrue) s += 'V';
  if (k->mIsOnlyOne == uTrue) s += 'O';
  return s;
}

// Lookup is case sensitive: "Event" (18) and "event" (22) are distinct entries, "EVENT" and
// "max-forwards" are unknown, "o" maps to 18 and "O" maps to 22. A compact form shares its full
// name's id and flags; "t" and "To" are both 2 with "MO".
TEST(SipMsgRegistry, NamesIdsAndFlagsAfterStartUp) {
  const NameCase cases[] = {
      {"StartLine", 1, "MO"},     {"To", 2, "MO"},          {"t", 2, "MO"},
      {"Via", 4, "HV"},           {"v", 4, "HV"},           {"Call-ID", 6, "MO"},
      {"i", 6, "MO"},             {"Contact", 7, "MHV"},    {"WWW-Authenticate", 10, "H"},
      {"Content-Length", 15, "O"}, {"l", 15, "O"},          {"Event", 18, "O"},
      {"o", 18, "O"},             {"event", 22, "O"},       {"O", 22, "O"},
      {"Accept", 23, "HV"},       {"Max-Forwards", 35, "MO"}, {"Supported", 46, "HV"},
      {"RAck", 17, "O"},          {"Warning", 50, "HV"},    {"RSeq", 51, "O"},
      {"Diversion", 64, "H"},     {"P-Trc-Info", 86, "V"},  {"P-Profile-Key", 87, "HV"},
      {"Feature-Caps", 92, "HV"}, {"EVENT", 0, ""},         {"max-forwards", 0, ""},
      {"X-Unknown", 0, ""},       {"", 0, ""},
  };
  SipMsgFactory* f = SipMsgFactory::sGetInstance();
  ASSERT_NE(f, nullptr);
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    SipMsgHeaderKey* k = nullptr;
    SipRtn rtn = sipMsgUtilHeaderToKey(f->mGetHeaderTable(), c.name, &k);
    if (c.id == 0) {
      EXPECT_EQ(rtn, sipRtn_BadArg);
      continue;
    }
    ASSERT_EQ(rtn, sipRtn_OK);
    EXPECT_EQ(k->mIndex, c.id);
    EXPECT_EQ(sFlags(k), c.flags);
  }
  // A null table with a null output gives InvalParam.
  EXPECT_EQ(sipMsgUtilHeaderToKey(nullptr, "To", nullptr), sipRtn_InvalParam);
}

// Starts with 93 names. P-UE-Flow-Info, the only new name of the four, takes id 93, and
// registering it without options leaves every flag clear. A 64-character name becomes id 94. A
// 65-character name, and a new name with null options, are refused with InternalErr, so the count
// ends at 95.
TEST(SipMsgRegistry, RunTimeRegistration) {
  sipMsgInChild([] {
    SipMsgFactory* f = SipMsgFactory::sGetInstance();
    EXPECT_EQ(f->mRegHeaderNum, 93u);
    SipMsgId id = 0;
    // A message is held before the registrations, so the check at the end also covers a store that
    // is in use.
    ASSERT_EQ(sipMsgCreate(&id), sipRtn_OK);
    // The application's names: only the last is new.
    for (const char* n : {"P-KT-UE-IP", "P-Charging-Vector", "P-Visited-Network-ID", "P-UE-Flow-Info"})
      ASSERT_EQ(sipMsgRegHeader(n), sipRtn_OK);
    SipMsgHeaderKey* k = nullptr;
    ASSERT_EQ(sipMsgUtilHeaderToKey(f->mHeaderTable, "P-UE-Flow-Info", &k), sipRtn_OK);
    EXPECT_EQ(k->mIndex, 93u);
    EXPECT_EQ(sFlags(k), "");
    // A registered name keeps its flags whatever the options.
    SipMsgHeaderOpt onlyO = {uFalse, uFalse, uFalse, uTrue};
    ASSERT_EQ(sipMsgRegHeader("P-Asserted-Identity", &onlyO), sipRtn_OK);
    ASSERT_EQ(sipMsgUtilHeaderToKey(f->mHeaderTable, "P-Asserted-Identity", &k), sipRtn_OK);
    EXPECT_EQ(sFlags(k), "HV");
    EXPECT_EQ(sipMsgRegHeader("To", nullptr), sipRtn_OK);
    EXPECT_EQ(sipMsgRegHeader("X-New", nullptr), sipRtn_InternalErr);
    std::string n64(64, 'a'), n65(65, 'b');
    ASSERT_EQ(sipMsgRegHeader(n64.c_str(), &onlyO), sipRtn_OK);
    ASSERT_EQ(sipMsgUtilHeaderToKey(f->mHeaderTable, n64.c_str(), &k), sipRtn_OK);
    EXPECT_EQ(k->mIndex, 94u);
    EXPECT_EQ(sFlags(k), "O");
    EXPECT_EQ(sipMsgRegHeader(n65.c_str()), sipRtn_InternalErr);
    EXPECT_EQ(f->mRegHeaderNum, 95u);
    // Every message's header store, in use or not, covers the new ids.
    for (xui32 i = 0; i < f->mMsgUId->mMaxBucketNum; ++i)
      EXPECT_GE(f->mMsgUId->mEntry[i]->mBase.mHeaderUId->mMaxBucketIndex, 94);
  });
}

// For each header kind, a row gives the code sipMsgUtilSipPDU2FS_PDU should return, the number it
// writes, and whether sipMsgUtilCheckExtParm accepts extension parameters. Kind 0 and
// sipMsgPDU_Max are out of range: the conversion gives InvalParam and the check gives BadArg.
TEST(SipMsgRegistry, KindTables) {
  struct {
    SipMsgPDU pdu;
    SipRtn fsRtn;
    xui16 fs;
    SipRtn ext;
  } rows[] = {
      {sipMsgPDU_StartLine, sipRtn_OK, 9, sipRtn_OK},      {sipMsgPDU_To, sipRtn_OK, 2, sipRtn_OK},
      {sipMsgPDU_Via, sipRtn_OK, 3, sipRtn_OK},            {sipMsgPDU_CSeq, sipRtn_OK, 10, sipRtn_NotSupport},
      {sipMsgPDU_CallId, sipRtn_NotSupport, 0, sipRtn_NotSupport},
      {sipMsgPDU_ProxyAuthorization, sipRtn_OK, 8, sipRtn_OK},
      {sipMsgPDU_Expires, sipRtn_NotSupport, 0, sipRtn_NotSupport},
      {sipMsgPDU_ContLength, sipRtn_NotSupport, 0, sipRtn_NotSupport},
      {sipMsgPDU_RAck, sipRtn_OK, 12, sipRtn_NotSupport},  {sipMsgPDU_Date, sipRtn_OK, 15, sipRtn_NotSupport},
      {sipMsgPDU_Reason, sipRtn_OK, 16, sipRtn_OK},        {sipMsgPDU_event, sipRtn_OK, 13, sipRtn_OK},
      {static_cast<SipMsgPDU>(0), sipRtn_InvalParam, 0, sipRtn_BadArg},
      {sipMsgPDU_Max, sipRtn_InvalParam, 0, sipRtn_BadArg},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.pdu));
    xui16 fs = 0;
    EXPECT_EQ(sipMsgUtilSipPDU2FS_PDU(r.pdu, &fs), r.fsRtn);
    // fs is compared only when the conversion succeeded.
    if (r.fsRtn == sipRtn_OK) {
      EXPECT_EQ(fs, r.fs);
    }
    EXPECT_EQ(sipMsgUtilCheckExtParm(r.pdu), r.ext);
  }
  EXPECT_EQ(sipMsgUtilSipPDU2FS_PDU(sipMsgPDU_To, nullptr), sipRtn_InvalParam);
  EXPECT_EQ(sipMsgPDU2HeaderName(static_cast<SipMsgPDU>(0)), nullptr);
  EXPECT_EQ(sipMsgPDU2HeaderName(sipMsgPDU_Max), nullptr);
  // Kind 24 gives an empty name rather than null, while 0 and Max give null.
  EXPECT_STREQ(sipMsgPDU2HeaderName(static_cast<SipMsgPDU>(24)), "");
  EXPECT_STREQ(sipMsgPDU2HeaderName(sipMsgPDU_RecRoute), "Record-Route");
  // Both outputs start as "x", so the null results for kind 30 show that they were written.
  const char *full = "x", *compact = "x";
  getSipMsgPDU2Name(sipMsgPDU_event, &full, &compact);
  EXPECT_STREQ(full, "event");
  EXPECT_STREQ(compact, "O");
  getSipMsgPDU2Name(static_cast<SipMsgPDU>(30), &full, &compact);
  EXPECT_EQ(full, nullptr);
  EXPECT_EQ(compact, nullptr);
  SipMsgHeaderKey k = {};
  // sipMsgPDU_Max with a valid key gives InternalErr; a valid kind with a null key gives BadArg.
  EXPECT_EQ(sipMsgUtilCheckHeader(sipMsgPDU_Max, &k), sipRtn_InternalErr);
  EXPECT_EQ(sipMsgUtilCheckHeader(sipMsgPDU_To, nullptr), sipRtn_BadArg);
}

}  // namespace
