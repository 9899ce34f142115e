// Dialog ids, dialog keys from messages and from rows, the URI list texts,
// and the text dumps bounded by their buffers.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstring>
#include <string>

#include "SipDlgCtx.h"
#include "SipDlgEntity.h"
#include "SipDlgTestUtil.h"
#include "SipDlgTrs.h"

namespace {

using dlgtest::core;
using dlgtest::Lines;
using dlgtest::Msgs;
using dlgtest::sipText;
using dlgtest::operator+;

// The id packs the cluster into the top byte and the instance into the next byte, seconds into
// bits 32 to 47, and the UID into the low 32 bits; for 0x0301567800000007 that gives cluster 3,
// instance 1, seconds 0x5678 and UID 7.
TEST(SipDlgIdTest, IdLayout) {
  const SipDlgId id = 0x0301567800000007ull;
  EXPECT_EQ(sipDlgUtilGetClustId(id), 3u);
  EXPECT_EQ(sipDlgUtilGetInstId(id), 1u);
  EXPECT_EQ(sipDlgUtilGetUID(id), 7u);

  // The clock is read on both sides of the call because a second may tick during it; the id's 16
  // seconds bits must match one of the two readings.
  struct timeval before, after;
  gettimeofday(&before, nullptr);
  // Arguments go cluster, UID, instance, as the mask check shows: (3, 7, 1) yields 0x0301 in the
  // top bytes and 7 in the low word.
  const SipDlgId made = sipDlgUtilMakeDlgId(3, 7, 1);
  gettimeofday(&after, nullptr);
  EXPECT_EQ(made & 0xFFFF0000FFFFFFFFull, 0x0301000000000007ull);
  const xui64 sec = (made >> 32) & 0xFFFF;
  EXPECT_TRUE(sec == (static_cast<xui64>(before.tv_sec) & 0xFFFF) || sec == (static_cast<xui64>(after.tv_sec) & 0xFFFF));
  // The largest parts stay in their bits.
  const SipDlgId top = sipDlgUtilMakeDlgId(0xFF, -1, 0xFE);
  EXPECT_EQ(sipDlgUtilGetClustId(top), 0xFFu);
  EXPECT_EQ(sipDlgUtilGetInstId(top), 0xFEu);
  EXPECT_EQ(sipDlgUtilGetUID(top), 0xFFFFFFFFu);
}

// The local tag is always this side's, whatever the direction and kind of
// the message: every message of one dialog gives the same key.
TEST(SipDlgIdTest, KeyFromMessagesOfEveryDirection) {
  Msgs msgs;
  const Lines rt = dlgtest::routes({"p.example.com"});
  struct Case {
    const char* what;
    std::string text;
    Boolean isSend;
  } cases[] = {
      {"received 200 (From a, To b)", sipText("SIP/2.0 200 OK", core("a", "b", 1, "INVITE") + rt), uFalse},
      {"sent request (From a, To b)", sipText("BYE sip:bob@x SIP/2.0", core("a", "b", 2, "BYE") + rt), uTrue},
      {"received request (From b, To a)", sipText("BYE sip:al@x SIP/2.0", core("b", "a", 9, "BYE") + rt), uFalse},
      {"sent response (From b, To a)", sipText("SIP/2.0 200 OK", core("b", "a", 9, "BYE") + rt), uTrue},
  };
  SipDlgKey first;
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    SipMsgId m = msgs.mDecode(cases[i].text);
    SipDlgKey key;
    // Pre-filling with 0xA5 catches any byte the call leaves unwritten, because the memcmp below
    // compares whole keys, padding and unused route slots included.
    memset(&key, 0xA5, sizeof(key));
    ASSERT_EQ(sipDlgUtilGetDlgKey(m, &key, cases[i].isSend), sipRtn_OK) << cases[i].what;
    // For the received 200 (From a) and the received BYE (To a), "a" is the local tag either way,
    // since the direction flag decides which header is this side's.
    EXPECT_STREQ(key.mLocalTag, "a") << cases[i].what;
    EXPECT_STREQ(key.mRemoteTag, "b") << cases[i].what;
    EXPECT_STREQ(key.mCallID, "dlg-call-1@ue.example.com");
    EXPECT_EQ(key.mRouteNum, 1u);
    EXPECT_STREQ(key.mRoute[0], "<sip:p.example.com;lr>");
    if (i == 0)
      first = key;
    else
      EXPECT_EQ(memcmp(&key, &first, sizeof(key)), 0) << cases[i].what << ": keys differ in unused bytes";
  }
  // A missing tag is the empty text; more than ten Route values are refused.
  SipMsgId inv = msgs.mDecode(sipText("INVITE sip:bob@x SIP/2.0", core("a", "", 1, "INVITE")));
  SipDlgKey key;
  // A received INVITE has no To tag yet, so the local tag stays empty and the remote tag comes
  // from From.
  ASSERT_EQ(sipDlgUtilGetDlgKey(inv, &key, uFalse), sipRtn_OK);
  EXPECT_STREQ(key.mLocalTag, "");
  EXPECT_STREQ(key.mRemoteTag, "a");
  std::vector<std::string> eleven;
  for (int i = 0; i < 11; ++i) eleven.push_back("r" + std::to_string(i));
  SipMsgId many = msgs.mDecode(sipText("BYE sip:bob@x SIP/2.0", core("b", "a", 3, "BYE") + dlgtest::routes(eleven)));
  // Eleven Route values exceed the ten a key holds, so the call refuses the message instead of
  // cutting the route list.
  EXPECT_EQ(sipDlgUtilGetDlgKey(many, &key, uFalse), sipRtn_ResourceLimit);
}

// Keys are compared as raw bytes: a row whose texts were shortened in place
// (old bytes left behind the terminator) still gives the same key as a row
// that always held the short texts.
TEST(SipDlgIdTest, RowKeyIsZeroFilledWhateverTheRowHeldBefore) {
  SipDlgCTX* used = new SipDlgCTX();
  SipDlgCTX* fresh = new SipDlgCTX();
  // Filling with letters and then shortening with strcpy leaves old bytes past each terminator;
  // mMakeHashKey must copy only up to the terminator and zero the rest, or the memcmp with the
  // fresh row fails.
  memset(used->mCallID, 'L', sizeof(used->mCallID));  // unterminated: cut at 127
  memset(used->mLocalTag, 'T', sizeof(used->mLocalTag));
  memset(used->mRecRouteSet, 'R', sizeof(used->mRecRouteSet));
  strcpy(used->mCallID, "short-call");
  strcpy(used->mLocalTag, "lt");
  strcpy(used->mRemoteTag, "rt");
  strcpy(used->mRecRouteSet[0], "<sip:p;lr>");
  used->mRecRouteNum = 1;
  strcpy(fresh->mCallID, "short-call");
  strcpy(fresh->mLocalTag, "lt");
  strcpy(fresh->mRemoteTag, "rt");
  strcpy(fresh->mRecRouteSet[0], "<sip:p;lr>");
  fresh->mRecRouteNum = 1;
  SipDlgKey a, b;
  // Key a is pre-filled and key b is left uninitialised, so both have to be written in full for
  // the keys to compare equal.
  memset(&a, 0x5A, sizeof(a));
  used->mMakeHashKey(&a);
  fresh->mMakeHashKey(&b);
  EXPECT_EQ(memcmp(&a, &b, sizeof(a)), 0);
  EXPECT_STREQ(a.mRoute[0], "<sip:p;lr>");

  // A row that cannot hold its rec-route count builds a key with no route.
  used->mRecRouteNum = 11;
  used->mMakeHashKey(&a);
  EXPECT_EQ(a.mRouteNum, 11u);
  EXPECT_EQ(a.mRoute[0][0], '\0');
  // A null key must be tolerated; the test only needs the call to return.
  used->mMakeHashKey(nullptr);
  delete used;
  delete fresh;
}

TEST(SipDlgIdTest, UriListsJoinAndSplit) {
  SipDlgURI set[3] = {"<sip:a;lr>", "<sip:b;lr>", "<sip:c;lr>"};
  char buff[64];
  // Entries are joined with commas; a count of 0 gives the empty text.
  ASSERT_EQ(sipDlgUtilMakeStr(3, set, buff, sizeof(buff)), sipRtn_OK);
  EXPECT_STREQ(buff, "<sip:a;lr>,<sip:b;lr>,<sip:c;lr>");
  ASSERT_EQ(sipDlgUtilMakeStr(0, set, buff, sizeof(buff)), sipRtn_OK);
  EXPECT_STREQ(buff, "");
  char small[15];
  // A 15-byte buffer keeps 14 characters and the terminator: ten for "<sip:a;lr>", the comma, and
  // "<si".
  ASSERT_EQ(sipDlgUtilMakeStr(3, set, small, sizeof(small)), sipRtn_OK);
  EXPECT_STREQ(small, "<sip:a;lr>,<si") << "cut at the buffer";
  EXPECT_EQ(sipDlgUtilMakeStr(3, set, nullptr, 10), sipRtn_BadArg);
  EXPECT_EQ(sipDlgUtilMakeStr(3, set, buff, 0), sipRtn_BadArg);

  SipDlgURI out[4];
  memset(out, 0, sizeof(out));
  // The count says how many entries to make: with 2, the text splits at the first comma and the
  // last entry keeps everything after it.
  ASSERT_EQ(sipDlgUtilDelimitURI("<sip:a>,<sip:b>,<sip:c>", 2, out, 4), sipRtn_OK);
  EXPECT_STREQ(out[0], "<sip:a>");
  EXPECT_STREQ(out[1], "<sip:b>,<sip:c>") << "the last entry takes the rest";
  // Asking for 5 entries when out holds 4 is refused before any entry is written.
  EXPECT_EQ(sipDlgUtilDelimitURI("<sip:a>", 5, out, 4), sipRtn_ResourceLimit);
  // Three entries asked for but only two present is a bad argument; out[0] keeps what the split
  // already wrote.
  EXPECT_EQ(sipDlgUtilDelimitURI("<sip:a>,<sip:b>", 3, out, 4), sipRtn_BadArg);
  EXPECT_STREQ(out[0], "<sip:a>");
  EXPECT_EQ(sipDlgUtilDelimitURI("", 0, out, 4), sipRtn_OK);
  const std::string longOne(300, 'u');
  // An entry of 300 characters is cut to 127 characters, and the split still goes on to "x" after
  // the comma.
  ASSERT_EQ(sipDlgUtilDelimitURI((longOne + ",x").c_str(), 2, out, 4), sipRtn_OK);
  EXPECT_EQ(std::string(out[0]), longOne.substr(0, 127));
  EXPECT_STREQ(out[1], "x");
}

// Each enum dumper gives the enumerator's name, or "unknown(n)" with the raw number when the value
// is out of range.
TEST(SipDlgTextTest, EnumTexts) {
  EXPECT_STREQ(STR_SipDlgUsage(sipDlgUsage_Subscription), "sipDlgUsage_Subscription");
  EXPECT_STREQ(STR_SipDlgUsage(static_cast<SipDlgUsage>(9)), "unknown(9)");
  EXPECT_STREQ(STR_SipDlgEvent(sipDlgEvent_NeedSync), "sipDlgEvent_NeedSync");
  EXPECT_STREQ(STR_SipDlgEvent(static_cast<SipDlgEvent>(0)), "unknown(0)");
  EXPECT_STREQ(STR_SipDlgState(sipDlgState_Completed), "sipDlgState_Completed");
  EXPECT_STREQ(STR_SipDlgState(static_cast<SipDlgState>(7)), "unknown(7)");
  EXPECT_STREQ(STR_SipDlgType(sipDlgType_term), "sipDlgType_term");
  EXPECT_STREQ(STR_SipDlgType(static_cast<SipDlgType>(3)), "unknown(3)");
  EXPECT_STREQ(STR_SipDlgTrsImpact(sipDlgTrsImpact_Usage), "sipDlgTrsImpact_Usage");
}

TEST(SipDlgTextTest, RecordTexts) {
  SipDlgInfo info;
  memset(&info, 0, sizeof(info));
  info.mState = sipDlgState_Trying;
  info.mType = sipDlgType_orig;
  strcpy(info.mCallID, "c1");
  info.mRouteSetNum = 3;
  strcpy(info.mRouteSet[0], "<sip:a;lr>");
  strcpy(info.mRouteSet[1], "<sip:b;lr>");
  strcpy(info.mRouteSet[2], "<sip:c;lr>");
  info.mInitInvCSeq = 1;
  // A null buffer with size 0 makes the dumper use its own static buffer; rfind(prefix, 0) is a
  // starts-with test that skips the empty URI fields in the middle.
  const std::string text = STR_SipDlgInfo(&info, nullptr, 0);
  EXPECT_EQ(text.rfind("sipDlgState_Trying sipDlgType_orig callID(c1) ", 0), 0u) << text;
  const std::string tail = " routeNum(3) initInvCSeq(1) route(0:<sip:a;lr>) route(1:<sip:b;lr>) route(2:<sip:c;lr>)";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // A null info gives the empty text, unlike the record dumpers below, which name the null type.
  EXPECT_STREQ(STR_SipDlgInfo(nullptr, nullptr, 0), "");

  SipDlgCreateInfo ci;
  memset(&ci, 0, sizeof(ci));
  strcpy(ci.mCallID, "c2");
  strcpy(ci.mLocalTag, "t2");
  ci.mLocalCSeq = 5;
  EXPECT_STREQ(STR_SipDlgCreateInfo(&ci, nullptr, 0),
               "callID(c2) localTag(t2) localURI() remoteURI() localTargetURI() reqURI() localSeqNum(5)");
  SipDlgTrsEvent te = {sipTrsEventProvRetransTimeOut, sipMethod_INVITE, 12};
  EXPECT_STREQ(STR_SipDlgTrsEvent(&te, nullptr, 0), "event(ProvRetransTimeOut) sipMethod_INVITE seq(12)");
  // A 10-byte buffer keeps nine characters of the dump plus the terminator.
  char b[10];
  EXPECT_STREQ(STR_SipDlgTrsEvent(&te, b, sizeof(b)), "event(Pro");

  SipDlgTrs trs;
  // The dump below shows dlgListNum(1), so mInit counts the dialog list as one entry even though
  // it was given a null dialog.
  trs.mInit(4, 77, nullptr, sipDlgUsage_Call, sipMethod_INVITE, 9, uFalse);
  trs.mRspCode = 180;
  trs.mRspCls = sipRspCls_1xx;
  EXPECT_STREQ(STR_SipDlgTrs(&trs, nullptr, 0),
               "ID(4) trsID(77) INVITE cseq(9) sipDlgUsage_Call dlgListNum(1) respCode(180:sipRspCls_1xx)");
  EXPECT_STREQ(STR_SipDlgTrs(nullptr, nullptr, 0), "invalid null SipDlgTrs");
  EXPECT_STREQ(STR_SipDlgTCtx(nullptr, nullptr, 0), "invalid null SipDlgTCtx");
  EXPECT_STREQ(STR_SipDlgCTX(nullptr, nullptr, 0), "invalid null SipDlgCtx");
  EXPECT_STREQ(STR_SipDlgAuthInfo(nullptr, nullptr, 0), "invalid null SipDlgAuthInfo");
  EXPECT_STREQ(STR_SipDlgEvt(nullptr, nullptr, 0), "invalid null SipDlgEvt");
}

// Every field at its full width and unterminated, counts out of range: the
// dumps stay inside their fields and buffers (checked by ASan).
TEST(SipDlgTextTest, MaximalRecordsStayInBounds) {
  SipDlgCTX* row = new SipDlgCTX();
  // Every byte is set to 'x', so no text field is terminated and each dump must stop at its field
  // width.
  memset(static_cast<void*>(row), 'x', sizeof(*row));
  row->mDlgState = sipDlgState_Completed;
  row->bit_mask = 0xFFFFFFFFu;  // credentials dumped too
  // Counts of 0xFFFFFFFF must be bounded by the arrays, not used as given.
  row->mRouteNum = row->mRecRouteNum = 0xFFFFFFFFu;
  row->mAuthInfo.mXresLen = 0xFFFF;
  row->mAuthInfo.mAuthInfoLen = 0xFFFF;
  const std::string dump = STR_SipDlgCTX(row, nullptr, 0);
  // 2047 characters means the dump filled the static buffer and still ended it with a terminator.
  EXPECT_EQ(dump.size(), 2047u) << "the static dump is full and terminated";
  EXPECT_EQ(dump.rfind("Dialog : dlgId(", 0), 0u);
  char small[100];
  // A 100-byte buffer yields 99 characters, so the caller's size is honoured.
  EXPECT_EQ(strlen(STR_SipDlgCTX(row, small, sizeof(small))), 99u);
  const std::string auth = STR_SipDlgAuthInfo(&row->mAuthInfo, nullptr, 0);
  // Despite lengths of 0xFFFF, xres prints 40 characters and authInfo 64, so each length is
  // bounded by its field.
  EXPECT_NE(auth.find("xres(" + std::string(40, 'x') + ")"), std::string::npos);
  EXPECT_NE(auth.find("authInfo(" + std::string(64, 'x') + ")"), std::string::npos);

  SipDlgKey key;
  memset(&key, 'k', sizeof(key));
  key.mRouteNum = 0xFFFFFFFFu;
  const std::string keyText = STR_SipDlgKey(&key, nullptr, 0);
  // The key dump fills its 1024-byte static buffer, and the unterminated call id prints exactly
  // 128 characters.
  EXPECT_EQ(keyText.size(), 1023u);
  EXPECT_NE(keyText.find("callID(" + std::string(128, 'k') + ")"), std::string::npos);

  SipDlgInfo info;
  memset(&info, 'i', sizeof(info));
  info.mRouteSetNum = 0xFFFFFFFFu;
  EXPECT_EQ(strlen(STR_SipDlgInfo(&info, nullptr, 0)), 1023u);
  SipDlgEvt evt;
  memset(&evt, 0, sizeof(evt));
  memset(&evt.mTpInfo, 'e', sizeof(evt.mTpInfo));
  // Transport info that is all 'e' still yields a dump shorter than the 1024-byte static buffer.
  EXPECT_LT(strlen(STR_SipDlgEvt(&evt, nullptr, 0)), 1024u);
  delete row;
}

}  // namespace
