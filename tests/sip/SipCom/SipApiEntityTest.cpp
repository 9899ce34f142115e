// Entity-level services: capacity record, user pointer, HA table, trace
// hook and statistics access on a cleared entity.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "SipApi.h"

namespace {

// Each test gets a fresh SipEntity. SetUp points mStatGenValue at the general block inside
// mStatValue, so counts made through the pointer and reads of mStatValue see the same counters;
// the statistics test depends on this.
struct EntityFixture : ::testing::Test {
  std::unique_ptr<SipEntity> mEntity{new SipEntity()};
  void SetUp() override { mEntity->mStatGenValue = &mEntity->mStatValue.mGeneral; }
};

// sipGetCapaInfo must copy the whole record and refuse a null entity or output. STR_SipCapaInfo
// prints the record as seven lines, with the shm key in hex, each array element labelled and
// booleans as true or false; a null record gives an empty string.
TEST_F(EntityFixture, CapacityRecordCopiedAndPrinted) {
  SipCapaInfo capa{};
  capa.mInitTpNum = 10;
  capa.mRegShmKey = 0x1234;
  capa.mDlgTableId[2] = 7;
  capa.mClustNum = 2;
  capa.mClustIDs[1] = 5;
  capa.mCreateShm = uTrue;
  mEntity->mCapaInfo = capa;
  SipCapaInfo out;
  // 0xee fill means the checked fields can match only if the call really wrote them.
  memset(&out, 0xee, sizeof(out));
  ASSERT_EQ(sipGetCapaInfo(mEntity.get(), &out), sipRtn_OK);
  EXPECT_EQ(out.mRegShmKey, 0x1234);
  EXPECT_EQ(out.mDlgTableId[2], 7);
  EXPECT_EQ(sipGetCapaInfo(nullptr, &out), sipRtn_BadArg);
  EXPECT_EQ(sipGetCapaInfo(mEntity.get(), nullptr), sipRtn_BadArg);

  std::string text = STR_SipCapaInfo(&capa);
  // A find result of 0 pins this as the first line, and the capacity counts print in this order.
  EXPECT_EQ(text.find("-mInitTpNum[10] mInitTrsNum[0] mInitMsgNum[0]\n"), 0u) << text;
  EXPECT_NE(text.find("-mMaxBindNum[0] mRegShmKey[0x1234] mRegTableId[0]\n"), std::string::npos);
  EXPECT_NE(text.find("mDlgTableId[0] mDlgTableId[0] mDlgTableId[7]\n"), std::string::npos);
  EXPECT_NE(text.find("-mClustNum[2] mClustID[0] mClustID[5] mCreateShm[true]\n"),
            std::string::npos);
  int lines = 0;
  for (char c : text) lines += c == '\n';
  // Exactly seven newlines, so a new field that adds a line changes this count.
  EXPECT_EQ(lines, 7);
  EXPECT_STREQ(STR_SipCapaInfo(nullptr), "");
  EXPECT_EQ(sipUtilIsValidCapaInfo(&capa), sipRtn_OK);
  EXPECT_EQ(sipUtilIsValidCapaInfo(nullptr), sipRtn_BadArg);
}

// A null user pointer is refused with BadArg, and the earlier pointer survives, as the later get
// shows.
TEST_F(EntityFixture, UserPointerCannotBeCleared) {
  int a = 0;
  void* p = nullptr;
  ASSERT_EQ(sipSetUserPtr(mEntity.get(), &a), sipRtn_OK);
  EXPECT_EQ(sipSetUserPtr(mEntity.get(), nullptr), sipRtn_BadArg);
  ASSERT_EQ(sipGetUserPtr(mEntity.get(), &p), sipRtn_OK);
  EXPECT_EQ(p, &a);
  EXPECT_EQ(sipGetUserPtr(mEntity.get(), nullptr), sipRtn_BadArg);
  EXPECT_EQ(sipGetUserPtr(nullptr, &p), sipRtn_BadArg);
}

// A lookup before any registration gives NotExist and leaves s untouched. The ids are uint8_t, so
// 0x101 registers as 1 and registering 1 again gives Already. After two clusters a third gives
// ResourceLimit. New entries read Init. Init as a target, 0 and 4 are refused with different
// codes, and refused sets leave the status at Init.
TEST_F(EntityFixture, HaTableRegistrationAndStatus) {
  SipHaTable& t = mEntity->mHaTable;
  SipHaStatus s = sipHaStatus_Active;
  EXPECT_EQ(sipGetHaStatus(mEntity.get(), 1, &s), sipRtn_NotExist);
  EXPECT_EQ(s, sipHaStatus_Active);
  ASSERT_EQ(t.mRegClust(static_cast<uint8_t>(0x101)), sipRtn_OK);  // only 8 bits count
  EXPECT_EQ(t.mRegClust(1), sipRtn_Already);
  ASSERT_EQ(t.mRegClust(2), sipRtn_OK);
  EXPECT_EQ(t.mRegClust(3), sipRtn_ResourceLimit);
  ASSERT_EQ(sipGetHaStatus(mEntity.get(), 1, &s), sipRtn_OK);
  EXPECT_EQ(s, sipHaStatus_Init);
  EXPECT_EQ(sipSetHaStatus(mEntity.get(), 1, sipHaStatus_Init), sipRtn_InvalParam);
  EXPECT_EQ(sipSetHaStatus(mEntity.get(), 1, static_cast<SipHaStatus>(0)), sipRtn_BadArg);
  EXPECT_EQ(sipSetHaStatus(mEntity.get(), 1, static_cast<SipHaStatus>(4)), sipRtn_InvalParam);
  EXPECT_EQ(sipSetHaStatus(mEntity.get(), 9, sipHaStatus_Active), sipRtn_NotExist);
  ASSERT_EQ(sipGetHaStatus(mEntity.get(), 1, &s), sipRtn_OK);
  EXPECT_EQ(s, sipHaStatus_Init);
  ASSERT_EQ(sipSetHaStatus(mEntity.get(), 2, sipHaStatus_Standby), sipRtn_OK);
  ASSERT_EQ(sipSetHaStatus(mEntity.get(), 2, sipHaStatus_Active), sipRtn_OK);
  ASSERT_EQ(sipGetHaStatus(mEntity.get(), 2, &s), sipRtn_OK);
  EXPECT_EQ(s, sipHaStatus_Active);
  EXPECT_EQ(sipGetHaStatus(mEntity.get(), 2, nullptr), sipRtn_BadArg);
  EXPECT_EQ(sipSetHaStatus(nullptr, 2, sipHaStatus_Active), sipRtn_BadArg);
}

// A no-op hook; only its address is compared.
void sHook(SipEntity*, SipTraceInfo) {}

// Before any hook is set, the get gives NotExist and fn stays null; a null hook cannot be set. A
// null entity gives InternalErr on get, unlike the BadArg that other calls here return.
TEST_F(EntityFixture, UnusualTraceHook) {
  SipUnusualTraceFn fn = nullptr;
  EXPECT_EQ(sipGetUnusualTraceFn(mEntity.get(), &fn), sipRtn_NotExist);
  EXPECT_EQ(fn, nullptr);
  EXPECT_EQ(sipSetUnusualTraceFn(mEntity.get(), nullptr), sipRtn_BadArg);
  ASSERT_EQ(sipSetUnusualTraceFn(mEntity.get(), sHook), sipRtn_OK);
  ASSERT_EQ(sipGetUnusualTraceFn(mEntity.get(), &fn), sipRtn_OK);
  EXPECT_EQ(fn, &sHook);
  EXPECT_EQ(sipGetUnusualTraceFn(nullptr, &fn), sipRtn_InternalErr);
  EXPECT_EQ(sipGetUnusualTraceFn(mEntity.get(), nullptr), sipRtn_BadArg);
}

// One counted message sets general mReceived, mReceived[1][0] and mRetransR to 1. A read with
// uFalse clears nothing. The general read with uTrue clears only the general block, while the full
// read with uTrue zeroes the whole record. sipClrMsgStatGen leaves the per-method arrays;
// sipClrMsgStat clears them.
TEST_F(EntityFixture, StatisticsReadAndCleared) {
  ASSERT_EQ(sipUtilStatCount(&mEntity->mStatValue, sipMethod_INVITE, 0, sipRspCls_none, uTrue,
                             uTrue),
            sipRtn_OK);
  EXPECT_EQ(mEntity->mStatGenValue->mReceived, 1u);
  auto v = std::make_unique<SipStatValue>();
  ASSERT_EQ(sipGetMsgStat(mEntity.get(), v.get(), uFalse), sipRtn_OK);
  EXPECT_EQ(v->mReceived[1][0], 1u);
  EXPECT_EQ(mEntity->mStatValue.mReceived[1][0], 1u);
  SipStatGenValue gen;
  ASSERT_EQ(sipGetMsgStatGen(mEntity.get(), &gen, uTrue), sipRtn_OK);
  EXPECT_EQ(gen.mRetransR, 1u);
  EXPECT_EQ(mEntity->mStatValue.mGeneral.mReceived, 0u);
  EXPECT_EQ(mEntity->mStatValue.mReceived[1][0], 1u);
  ASSERT_EQ(sipGetMsgStat(mEntity.get(), v.get(), uTrue), sipRtn_OK);
  EXPECT_EQ(v->mReceived[1][0], 1u);
  auto zero = std::make_unique<SipStatValue>();
  memset(zero.get(), 0, sizeof(*zero));
  // The byte comparison against a zero-filled record shows that the clearing read zeroed every
  // counter, not just the ones checked above.
  EXPECT_EQ(memcmp(&mEntity->mStatValue, zero.get(), sizeof(SipStatValue)), 0);
  mEntity->mStatValue.mSent[0][0] = 5;
  mEntity->mStatValue.mGeneral.mSent = 5;
  ASSERT_EQ(sipClrMsgStatGen(mEntity.get()), sipRtn_OK);
  EXPECT_EQ(mEntity->mStatValue.mSent[0][0], 5u);
  ASSERT_EQ(sipClrMsgStat(mEntity.get()), sipRtn_OK);
  EXPECT_EQ(mEntity->mStatValue.mSent[0][0], 0u);
  EXPECT_EQ(sipGetMsgStat(nullptr, v.get(), uTrue), sipRtn_InternalErr);
  EXPECT_EQ(sipGetMsgStat(mEntity.get(), nullptr, uTrue), sipRtn_BadArg);
  EXPECT_EQ(sipGetMsgStatGen(nullptr, &gen, uTrue), sipRtn_InternalErr);
  EXPECT_EQ(sipGetMsgStatGen(mEntity.get(), nullptr, uTrue), sipRtn_BadArg);
  EXPECT_EQ(sipClrMsgStat(nullptr), sipRtn_InternalErr);
  EXPECT_EQ(sipClrMsgStatGen(nullptr), sipRtn_InternalErr);
}

}  // namespace

namespace {

// sipTrsUtilSetDftReason copies the stored phrase for a code out into buf; the text is matched
// exactly as stored. A 63-byte buffer is refused for 422. Codes 99 and 700 are out of range, 199
// has no default phrase yet, and code 0 or a null entity or buffer gives BadArg.
TEST_F(EntityFixture, DefaultReasonReadAndReplaced) {
  sipTrsUtilFillDftReason(mEntity->mDftReason);
  char buf[129];
  memset(buf, '#', sizeof(buf));
  ASSERT_EQ(sipTrsUtilSetDftReason(mEntity.get(), 604, buf, sizeof(buf)), sipRtn_OK);
  EXPECT_STREQ(buf, "Dose Not Exist Anywhere");
  EXPECT_EQ(sipTrsUtilSetDftReason(mEntity.get(), 422, buf, 63), sipRtn_BadArg);
  EXPECT_EQ(sipTrsUtilSetDftReason(mEntity.get(), 99, buf, 64), sipRtn_InvalParam);
  EXPECT_EQ(sipTrsUtilSetDftReason(mEntity.get(), 700, buf, 64), sipRtn_InvalParam);
  EXPECT_EQ(sipTrsUtilSetDftReason(mEntity.get(), 199, buf, 64), sipRtn_NotExist);
  EXPECT_EQ(sipTrsUtilSetDftReason(nullptr, 200, buf, 64), sipRtn_BadArg);
  EXPECT_EQ(sipTrsUtilSetDftReason(mEntity.get(), 0, buf, 64), sipRtn_BadArg);
  EXPECT_EQ(sipTrsUtilSetDftReason(mEntity.get(), 200, nullptr, 64), sipRtn_BadArg);

  std::string longest(64, 'r');
  // sipSetDftRspReason stores phrases of up to 64 characters; 65 is refused.
  ASSERT_EQ(sipSetDftRspReason(mEntity.get(), 199, longest.c_str()), sipRtn_OK);
  EXPECT_EQ(sipSetDftRspReason(mEntity.get(), 199, std::string(65, 'r').c_str()),
            sipRtn_InvalParam);
  // A 64-character phrase does not fit a 64-byte buffer with its NUL.
  char exact[65];
  memset(exact, '#', sizeof(exact));
  EXPECT_EQ(sipTrsUtilSetDftReason(mEntity.get(), 199, exact, 64), sipRtn_BadArg);
  // The refused copy left the buffer unwritten at least up to its last usable byte.
  EXPECT_EQ(exact[63], '#');
  ASSERT_EQ(sipTrsUtilSetDftReason(mEntity.get(), 199, exact, 65), sipRtn_OK);
  EXPECT_EQ(longest, exact);
  // An empty phrase removes the default.
  ASSERT_EQ(sipSetDftRspReason(mEntity.get(), 200, ""), sipRtn_OK);
  // After the empty phrase, 200 reads back as NotExist, like a code that never had a default.
  EXPECT_EQ(sipTrsUtilSetDftReason(mEntity.get(), 200, buf, sizeof(buf)), sipRtn_NotExist);
  EXPECT_EQ(sipSetDftRspReason(mEntity.get(), 700, "x"), sipRtn_InvalParam);
  EXPECT_EQ(sipSetDftRspReason(mEntity.get(), 0, "x"), sipRtn_BadArg);
  EXPECT_EQ(sipSetDftRspReason(nullptr, 200, "x"), sipRtn_BadArg);
  EXPECT_EQ(sipSetDftRspReason(mEntity.get(), 200, nullptr), sipRtn_BadArg);
}

}  // namespace
