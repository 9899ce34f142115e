// Conversion layer: record check and dispatch by kind, the bounded text
// copies, the raw-number reader, the method maps and the text builders with
// their refusals of unterminated and header-breaking texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ApTestLog.h"
#include "GenSList.h"
#include "SipMsgCnvt.h"
#include "SipMsgCnvtLog.h"

namespace {

// Wraps the string's own bytes as a header value without copying, so the string must outlive the
// value. mLength is the string's size, and no NUL is counted in it.
SipMsgHdrValue sRaw(const std::string& s) {
  return SipMsgHdrValue{const_cast<char*>(s.data()), static_cast<xui32>(s.size())};
}

// An arena of `size` bytes without pointer slots (the conversions record
// nothing).
struct Arena {
  // Builds a 16 KiB arena by default. The third argument of 0 asks genSlistInit for no pointer
  // slots. A failed init is reported through the library's errorData text, and the test still goes
  // on.
  explicit Arena(xui32 size = 0x4000) : mBuf(size) {
    EXPECT_TRUE(genSlistInit(mBuf.data(), size, 0)) << errorData.string;
  }
  // The arena's base address, which every conversion takes as its allocation area.
  char* mPtr() { return mBuf.data(); }
  std::vector<char> mBuf;
};

}  // namespace

// The record check runs its tests in a fixed order: a null value first (InvalParam), then the
// kind's range (InternalErr for 0 and sipMsgPDU_Max), then an exact size match (BadArg).
TEST(SipMsgUtil, CheckValueOrderAndSizes) {
  ApTestLog log(L_MIN);
  SipFromTo ft{};
  // The kind is valid here, so InvalParam can only come from the null value.
  EXPECT_EQ(sipMsgUtilCheckValue(sipMsgPDU_To, nullptr, sizeof(ft)), sipRtn_InvalParam);
  EXPECT_EQ(sipMsgUtilCheckValue(static_cast<SipMsgPDU>(0), &ft, sizeof(ft)), sipRtn_InternalErr);
  EXPECT_EQ(sipMsgUtilCheckValue(sipMsgPDU_Max, &ft, sizeof(ft)), sipRtn_InternalErr);
  // A To record must have the size of SipFromTo, so the smaller SipUri size is refused. The log
  // line below names both lengths.
  EXPECT_EQ(sipMsgUtilCheckValue(sipMsgPDU_To, &ft, sizeof(SipUri)), sipRtn_BadArg);
  EXPECT_TRUE(
      log.mHas("sipMsgUtilCheckValue() : invalid valLen(748) != len(816). pdu(sipMsgPDU_To)"))
      << log.mText();
  EXPECT_TRUE(log.mHas("sipMsgUtilCheckValue : Invalid input. value is zero."));
  EXPECT_TRUE(log.mHas("sipMsgUtilCheckValue() unknown pdu(23)"));
  // Each kind with the record size it must have. CallId is a 129-byte text and Expires a 4-byte
  // number; neither is a struct.
  struct {
    SipMsgPDU pdu;
    xui32 size;
  } const rows[] = {
      {sipMsgPDU_StartLine, sizeof(SipStartLineValue)},
      {sipMsgPDU_From, sizeof(SipFromTo)},
      {sipMsgPDU_Via, sizeof(SipViaValue)},
      {sipMsgPDU_CallId, 129},
      {sipMsgPDU_Route, sizeof(SipUri)},
      {sipMsgPDU_Expires, 4},
      {sipMsgPDU_Authorization, sizeof(SipDigestCredential)},
      {sipMsgPDU_event, sizeof(SipEventValue)},
      {sipMsgPDU_Reason, sizeof(SipReasonValue)},
  };
  // Each size is accepted exactly and refused at one byte more, so the check is an equality, not a
  // lower bound.
  for (const auto& r : rows) {
    EXPECT_EQ(sipMsgUtilCheckValue(r.pdu, &ft, r.size), sipRtn_OK) << STR_SipMsgPDU(r.pdu);
    EXPECT_EQ(sipMsgUtilCheckValue(r.pdu, &ft, r.size + 1), sipRtn_BadArg);
  }
}

// Response codes 100 to 699 map to their hundreds class. Codes outside that range give BadArg, and
// a null output gives InvalParam.
TEST(SipMsgUtil, ResponseClassesAndNames) {
  SipRspCls c = sipRspCls_none;
  EXPECT_EQ(sipMsgUtilRspCode2RspCls(100, &c), sipRtn_OK);
  EXPECT_EQ(c, sipRspCls_1xx);
  EXPECT_EQ(sipMsgUtilRspCode2RspCls(699, &c), sipRtn_OK);
  EXPECT_EQ(c, sipRspCls_6xx);
  EXPECT_EQ(sipMsgUtilRspCode2RspCls(700, &c), sipRtn_BadArg);
  EXPECT_EQ(sipMsgUtilRspCode2RspCls(99, &c), sipRtn_BadArg);
  // The 6xx class comes from the 699 call: the refused 700 and 99 left the output as it was.
  EXPECT_EQ(c, sipRspCls_6xx);
  EXPECT_EQ(sipMsgUtilRspCode2RspCls(200, nullptr), sipRtn_InvalParam);
  EXPECT_STREQ(STR_SipHostType(sipHostType_IPv6), "sipHostType_IPv6");
  // An unknown value is printed as unsigned 32-bit, so -1 shows as 4294967295.
  EXPECT_STREQ(STR_SipHostType(static_cast<SipHostType>(-1)), "unknown[4294967295]");
  EXPECT_STREQ(STR_SipMsgPDU(sipMsgPDU_event), "sipMsgPDU_event");
  EXPECT_STREQ(STR_SipMsgPDU(sipMsgPDU_Max), "unknown[23]");
}

// Both conversion directions check the record before they use the raw text, the arena or the
// kind's converter.
TEST(SipMsgCnvtDispatch, RecordCheckComesFirstInBothDirections) {
  Arena a;
  SipFromTo ft{};
  std::string raw = "x";
  SipMsgHdrValue hv = sRaw(raw);
  // The raw text "x" is never read here: the size check on the record refuses first.
  EXPECT_EQ(sipMsgFS_Value2SipValue(sipMsgPDU_To, &hv, &ft, sizeof(SipUri)), sipRtn_BadArg);
  EXPECT_EQ(sipMsgFS_Value2SipValue(static_cast<SipMsgPDU>(0), &hv, &ft, sizeof(ft)),
            sipRtn_InternalErr);
  EXPECT_EQ(sipMsgFS_Value2SipValue(sipMsgPDU_Max, &hv, &ft, sizeof(ft)), sipRtn_InternalErr);
  // A null record with a valid kind and size gives InvalParam, the same as in
  // sipMsgUtilCheckValue.
  EXPECT_EQ(sipMsgFS_Value2SipValue(sipMsgPDU_To, &hv, nullptr, sizeof(ft)), sipRtn_InvalParam);

  void* tree = nullptr;
  // A null decMsg is refused before the kind is looked at.
  EXPECT_EQ(sipMsgSipValue2FS_Value(sipMsgPDU_Max, &ft, sizeof(ft), a.mPtr(), nullptr),
            sipRtn_InvalParam);
  // The record's size is checked before anything is written to *decMsg.
  EXPECT_EQ(sipMsgSipValue2FS_Value(sipMsgPDU_To, &ft, sizeof(SipUri), a.mPtr(), &tree),
            sipRtn_BadArg);
  EXPECT_EQ(sipMsgSipValue2FS_Value(static_cast<SipMsgPDU>(23), &ft, sizeof(ft), a.mPtr(), &tree),
            sipRtn_InternalErr);
  // None of the three refusals above touched the output pointer.
  EXPECT_EQ(tree, nullptr);

  // The raw kinds have no tree: refused with *decMsg untouched.
  ApTestLog log(L_MIN);
  // CallId, Expires and ContLength have records but no tree form. mark is a non-null sentinel, so
  // an overwrite of tree would show.
  SipCallIdValue cid = "abc";
  xui32 n = 5;
  void* const mark = &n;
  for (SipMsgPDU k : {sipMsgPDU_CallId, sipMsgPDU_Expires, sipMsgPDU_ContLength}) {
    // The sentinel is reset each pass, so every kind is checked on its own.
    tree = mark;
    // The CallId record is the character array itself. The two number kinds share n, with its
    // 4-byte size.
    const void* rec = (k == sipMsgPDU_CallId) ? static_cast<const void*>(cid) : &n;
    xui32 len = (k == sipMsgPDU_CallId) ? sizeof(cid) : sizeof(n);
    EXPECT_EQ(sipMsgSipValue2FS_Value(k, rec, len, a.mPtr(), &tree), sipRtn_InternalErr);
    EXPECT_EQ(tree, mark);
  }
  EXPECT_TRUE(log.mHas("sipMsgSipValue2FS_Value : unknown pdu(6)"));
  EXPECT_TRUE(log.mHas("sipMsgSipValue2FS_Value : unknown pdu(14)"));
}

// A CallId is copied whole or not at all. 128 characters plus the NUL fill the 129-byte record
// exactly.
TEST(SipMsgCnvtDispatch, CallIdAndNumbersFromRawText) {
  SipCallIdValue cid;
  std::string s128(128, 'c');
  SipMsgHdrValue hv = sRaw(s128);
  ASSERT_EQ(sipMsgFS_Value2SipValue(sipMsgPDU_CallId, &hv, cid, sizeof(cid)), sipRtn_OK);
  EXPECT_EQ(std::string(cid), s128);
  std::string s129(129, 'd');
  hv = sRaw(s129);
  ApTestLog log(L_MIN);
  // 129 characters need 130 bytes, so the copy is refused.
  EXPECT_EQ(sipMsgFS_Value2SipValue(sipMsgPDU_CallId, &hv, cid, sizeof(cid)), sipRtn_BuffOverflow);
  // The refused copy left the earlier 128-character value in place.
  EXPECT_EQ(std::string(cid), s128);
  EXPECT_TRUE(log.mHas("sipMsgFS_Value2Str : too long string(130) > max(129)")) << log.mText();
  // A length that would wrap when the NUL is counted is still refused.
  hv.mLength = 0xFFFFFFFFu;
  EXPECT_EQ(sipMsgFS_Value2SipValue(sipMsgPDU_CallId, &hv, cid, sizeof(cid)), sipRtn_BuffOverflow);

  // Rows for the number reader. A value of 11 means the output was left untouched. Trailing spaces
  // and tabs are allowed. A leading space, trailing text, a sign or an empty text gives DecodeErr.
  // 4294967295 is the largest accepted value. More than 32 characters gives BuffOverflow, even
  // when the number itself is small.
  struct {
    const char* text;
    SipRtn rc;
    xui32 value;
  } const rows[] = {
      {"3600", sipRtn_OK, 3600},
      {"3600 \t", sipRtn_OK, 3600},
      {" 3600", sipRtn_DecodeErr, 11},
      {"120;x", sipRtn_DecodeErr, 11},
      {"abc", sipRtn_DecodeErr, 11},
      {"-1", sipRtn_DecodeErr, 11},
      {"+7", sipRtn_DecodeErr, 11},
      {"4294967295", sipRtn_OK, 4294967295u},
      {"4294967296", sipRtn_DecodeErr, 11},
      {"99999999999999999999999", sipRtn_DecodeErr, 11},
      {"00000000000000000000000000000042", sipRtn_OK, 42},  // 32 characters
      {"000000000000000000000000000000042", sipRtn_BuffOverflow, 11},
      {"", sipRtn_DecodeErr, 11},
  };
  for (const auto& r : rows) {
    std::string t = r.text;
    SipMsgHdrValue v = sRaw(t);
    // Starting at 11 shows that every refused row leaves the output unwritten.
    xui32 out = 11;
    EXPECT_EQ(sipMsgFS_Value2SipValue(sipMsgPDU_Expires, &v, &out, sizeof(out)), r.rc) << t;
    EXPECT_EQ(out, r.value) << t;
  }
  EXPECT_TRUE(log.mHas("sipMsgFS_Value2Int: too long number(000000000000000000000000000000042)"));
  EXPECT_TRUE(log.mHas("sipMsgFS_Value2Int: not a number(-1)"));
}

// Both copies from tree text refuse a text that does not fit with its NUL, rather than cutting it,
// and leave the destination unchanged.
TEST(SipMsgCnvtText, TreeTextCopiesRefuseRatherThanCut) {
  ApTestLog log(L_MIN);
  char buf[5] = "zzzz";
  EXPECT_EQ(sipMsgFS_Str2Str("abcd", buf, 5), sipRtn_OK);
  EXPECT_STREQ(buf, "abcd");
  // Five characters need six bytes, which is the 6 in the log line, and the buffer holds 5.
  EXPECT_EQ(sipMsgFS_Str2Str("abcde", buf, 5), sipRtn_BuffOverflow);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_TRUE(log.mHas("sipMsgFS_Str2Str : too long string(6) > max(5)"));
  FS_QStr q{};
  q.length = 4;
  memcpy(q.value, "wxyz", 4);
  EXPECT_EQ(sipMsgFS_QStr2Str(&q, buf, 5), sipRtn_OK);
  EXPECT_STREQ(buf, "wxyz");
  q.length = 5;
  EXPECT_EQ(sipMsgFS_QStr2Str(&q, buf, 5), sipRtn_BuffOverflow);
  EXPECT_TRUE(log.mHas("sipMsgFS_QStr2Str : too long string(6) > max(5)"));
  // A count of 300 is treated as a damaged counted text (InternalErr), not as a destination that
  // is too small.
  q.length = 300;  // damaged
  EXPECT_EQ(sipMsgFS_QStr2Str(&q, buf, 5), sipRtn_InternalErr);
}

// Each base method is mapped forward and, where it can be, back again. NONE, COMET and DO all
// become EXTENSION, so no single base method comes back from EXTENSION, and those rows skip the
// reverse check.
TEST(SipMsgCnvtMethod, BothMaps) {
  const std::vector<std::pair<FS_BaseMethod, SipMethod>> rows = {
      {FS_BM_NONE, sipMethod_EXTENSION},    {FS_BM_INVITE, sipMethod_INVITE},
      {FS_BM_ACK, sipMethod_ACK},           {FS_BM_OPTIONS, sipMethod_OPTIONS},
      {FS_BM_BYE, sipMethod_BYE},           {FS_BM_CANCEL, sipMethod_CANCEL},
      {FS_BM_REGISTER, sipMethod_REGISTER}, {FS_BM_PRACK, sipMethod_PRACK},
      {FS_BM_INFO, sipMethod_INFO},         {FS_BM_COMET, sipMethod_EXTENSION},
      {FS_BM_REFER, sipMethod_REFER},       {FS_BM_SUBSCRIBE, sipMethod_SUBSCRIBE},
      {FS_BM_NOTIFY, sipMethod_NOTIFY},     {FS_BM_MESSAGE, sipMethod_MESSAGE},
      {FS_BM_UPDATE, sipMethod_UPDATE},     {FS_BM_DO, sipMethod_EXTENSION},
      {FS_BM_PUBLISH, sipMethod_PUBLISH},   {FS_BM_PING, sipMethod_PING},
  };
  for (const auto& r : rows) {
    FS_Method m{};
    // Choice 1 is the base-method arm of the union.
    m.choice = 1;
    m.u.mBaseMethod = r.first;
    SipMethod out = static_cast<SipMethod>(0);
    ASSERT_EQ(sipMsgFS_Method2SipMethod(&m, &out), sipRtn_OK);
    EXPECT_EQ(out, r.second) << r.first;
    if (r.second == sipMethod_EXTENSION) continue;
    FS_Method back{};
    ASSERT_EQ(sipMsgSipMethod2FS_Method(r.second, &back), sipRtn_OK);
    EXPECT_EQ(back.choice, 1);
    EXPECT_EQ(back.u.mBaseMethod, r.first);
  }
  FS_Method m{};
  // Choice 2 converts to EXTENSION without reading the union.
  m.choice = 2;
  SipMethod out = sipMethod_ACK;
  EXPECT_EQ(sipMsgFS_Method2SipMethod(&m, &out), sipRtn_OK);
  EXPECT_EQ(out, sipMethod_EXTENSION);
  m.choice = 1;
  // Value 18 is a base method with no mapping: NotSupport, and out keeps its previous value.
  m.u.mBaseMethod = static_cast<FS_BaseMethod>(18);
  out = sipMethod_ACK;
  EXPECT_EQ(sipMsgFS_Method2SipMethod(&m, &out), sipRtn_NotSupport);
  EXPECT_EQ(out, sipMethod_ACK);
  // Choices 0 and 3 are outside both arms and give InternalErr.
  for (xui16 c : {0, 3}) {
    m.choice = c;
    EXPECT_EQ(sipMsgFS_Method2SipMethod(&m, &out), sipRtn_InternalErr);
  }
  // Method values 0, 16 and 17 have no base method. The reverse map still sets choice to 1 before
  // it refuses.
  for (xui32 bad : {0u, 16u, 17u}) {
    FS_Method t{};
    EXPECT_EQ(sipMsgSipMethod2FS_Method(static_cast<SipMethod>(bad), &t), sipRtn_UnknownType);
    EXPECT_EQ(t.choice, 1);
  }
}

// The text builders copy into the arena, first checking that a NUL lies within the member's size
// and that plain texts hold no CR or LF.
TEST(SipMsgCnvtText, BuildersCopyMeasureAndRefuse) {
  Arena a;
  char* p = nullptr;
  char field[8] = "abc";
  ASSERT_EQ(sipMsgStr2FS_Str(field, sizeof(field), a.mPtr(), &p), sipRtn_OK);
  EXPECT_STREQ(p, "abc");
  // The result is a copy in the arena, not an alias of the member.
  EXPECT_NE(p, field);

  ApTestLog log(L_MIN);
  // A member filled to its end without a NUL.
  char full[8];
  // Eight 'A' bytes with no NUL, as in a fixed-size member filled to its end.
  memset(full, 'A', sizeof(full));
  p = nullptr;
  EXPECT_EQ(sipMsgStr2FS_Str(full, sizeof(full), a.mPtr(), &p), sipRtn_InvalParam);
  // A refused copy leaves the output pointer null.
  EXPECT_EQ(p, nullptr);
  FS_Host h{};
  EXPECT_EQ(sipMsgStr2FS_Host(full, sizeof(full), a.mPtr(), &h), sipRtn_InvalParam);
  FS_DisplayName dn{};
  EXPECT_EQ(sipMsgStr2FS_DisplayName(full, sizeof(full), &dn), sipRtn_InvalParam);
  EXPECT_TRUE(log.mHas("sipMsgStr2FS_Str : text without NUL within 8 bytes")) << log.mText();

  // Plain texts: no CR or LF.
  for (const char* bad : {"a\r\nVia: x", "a\nb", "a\r"}) {
    EXPECT_EQ(sipMsgStr2FS_Str(bad, 64, a.mPtr(), &p), sipRtn_InvalParam) << bad;
    EXPECT_EQ(sipMsgStr2FS_Host(bad, 64, a.mPtr(), &h), sipRtn_InvalParam) << bad;
  }
  EXPECT_TRUE(log.mHas("sipMsgStr2FS_Host : CR or LF in text"));

  // Quoted texts: what reads back as one quoted string's content.
  struct {
    const char* text;
    bool ok;
  } const q[] = {
      {"Alice", true},
      {"A \\\"B\\\"", true},
      {"tab\there", true},
      {"fold\r\n x", true},
      {"\xC3\xA9t\xC3\xA9", true},
      {"", true},
      {"a\"b", false},
      {"trail\\", false},
      {"a\r\nb", false},
      {"a\nb", false},
      {"a\rb", false},
      {"ctl\x01", false},
      {"esc\\\n", false},
  };
  for (const auto& c : q) {
    FS_DisplayName d{};
    EXPECT_EQ(sipMsgStr2FS_DisplayName(c.text, 64, &d) == sipRtn_OK, c.ok) << c.text;
    // Choice 2 is set whether or not the text is accepted.
    EXPECT_EQ(d.choice, 2);
    if (c.ok) {
      // The stored bytes are the input as given: escapes stay as written and are not undone.
      EXPECT_EQ(std::string(reinterpret_cast<char*>(d.u.mQStr.value), d.u.mQStr.length), c.text);
    }
    FS_QStr qs{};
    EXPECT_EQ(sipMsgStr2FS_QStr(c.text, 64, &qs) == sipRtn_OK, c.ok) << c.text;
  }
  EXPECT_TRUE(log.mHas("sipMsgStr2FS_DisplayName : not a quoted-string content(a\"b)"));

  // 256 bytes fit a counted text, 257 do not.
  std::string t256(256, 'q'), t257(257, 'q');
  FS_QStr qs{};
  EXPECT_EQ(sipMsgStr2FS_QStr(t256.c_str(), 300, &qs), sipRtn_OK);
  EXPECT_EQ(qs.length, 256);
  // The same 257-byte text gives NotAlloc through the counted-text builder but BuffOverflow
  // through the display-name builder.
  EXPECT_EQ(sipMsgStr2FS_QStr(t257.c_str(), 300, &qs), sipRtn_NotAlloc);
  EXPECT_EQ(sipMsgStr2FS_DisplayName(t257.c_str(), 300, &dn), sipRtn_BuffOverflow);
  EXPECT_TRUE(log.mHas("sipMsgStr2FS_DisplayName : too long string(257) > max(256)"));
  EXPECT_TRUE(log.mHas("sipMsgStr2FS_QStr : too long string(" + t257 + ") length(257) > max(256)"));
}

// A member is measured sixteen bytes at a time: every place of the NUL, of
// a line break before or after it, and a member without NUL, for sizes
// around the step and at every alignment, against a byte-by-byte reading.
// The bytes around the member are stops (NUL, CR, LF): none may be taken
// for one of the member's.
TEST(SipMsgCnvtText, MeasureAgreesWithByteReadingAtEveryPlace) {
  // 320 bytes leave room for the largest size, 129, plus up to 31 bytes of rounding and 15 of
  // offset.
  std::vector<char> buf(256 + 64);
  {
    ApTestLog quiet(L_MIN);
    // Sizes sit around the 16-byte step and its multiples. Above 33 bytes the inner loops take
    // coarser steps to bound the run time.
    for (xui32 cap : {1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 48u, 65u, 129u}) {
      for (xui32 align = 0; align < 16; align += (cap > 33 ? 5 : 1)) {
        // When nul equals cap, no NUL is written, so the member is unterminated.
        for (xui32 nul = 0; nul <= cap; nul += (cap > 33 ? 3 : 1)) {  // nul == cap: none
          // When brk is -1, no line break is written.
          for (int brk = -1; brk < static_cast<int>(cap); brk += (cap > 33 ? 7 : 1)) {
            for (char b : {'\r', '\n'}) {
              // The bytes around the member repeat NUL, CR and LF, so any read past the member or
              // before it meets a byte that would change the answer.
              for (size_t i = 0; i < buf.size(); ++i) buf[i] = "\0\r\n"[i % 3];
              // Rounds up to the next 16-byte boundary, at least 16 bytes into the buffer, then
              // adds the alignment offset of 0 to 15.
              char* m = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(buf.data()) + 31) & ~uintptr_t{15}) + align;
              memset(m, 'a', cap);
              if (brk >= 0) m[brk] = b;
              if (nul < cap) m[nul] = '\0';
              // The reference reading: terminated means a NUL lies inside cap. Plain also needs no
              // CR or LF before that NUL, so a break after it does not count.
              size_t len = strnlen(m, cap);
              bool terminated = len < cap;
              bool plain = terminated && memchr(m, '\r', len) == nullptr && memchr(m, '\n', len) == nullptr;
              std::string where = "cap " + std::to_string(cap) + " align " + std::to_string(align) + " nul " +
                                  std::to_string(nul) + " break " + std::to_string(brk);
              // The preset value shows whether a length was written; only a successful measure is
              // compared.
              xui32 got = 0xFFFF;
              SipRtn rtn = sipMsgCnvtTextLen("m", m, cap, &got);
              EXPECT_EQ(rtn, terminated ? sipRtn_OK : sipRtn_InvalParam) << where;
              if (terminated) {
                EXPECT_EQ(got, len) << where;
              }
              got = 0xFFFF;
              rtn = sipMsgCnvtPlainLen("m", m, cap, &got);
              EXPECT_EQ(rtn, plain ? sipRtn_OK : sipRtn_InvalParam) << where;
              if (plain) {
                EXPECT_EQ(got, len) << where;
              }
            }
          }
        }
      }
    }
  }
  // A refusal writes the line of the check that failed, once.
  ApTestLog log(L_MIN);
  // The first call has both faults, a break at 20 and no NUL. Only the NUL message is logged,
  // because that check comes first. The second call has a NUL at 39 and logs only the CR/LF line,
  // with the text up to the break.
  xui32 got = 0;
  char longer[40];
  memset(longer, 'a', sizeof(longer));
  longer[20] = '\n';
  EXPECT_EQ(sipMsgCnvtPlainLen("m", longer, sizeof(longer), &got), sipRtn_InvalParam);
  longer[39] = '\0';
  EXPECT_EQ(sipMsgCnvtPlainLen("m", longer, sizeof(longer), &got), sipRtn_InvalParam);
  EXPECT_EQ(log.mCount("m : text without NUL within 40 bytes"), 1) << log.mText();
  EXPECT_EQ(log.mCount("m : CR or LF in text(" + std::string(20, 'a') + "\n"), 1) << log.mText();
}

// Host records map to the tree's choice by type. An IPv6 host is stored without brackets.
TEST(SipMsgCnvtText, HostsAndArenaExhaustion) {
  Arena a;
  SipHost sh{};
  sh.mType = sipHostType_IPv6;
  strcpy(sh.mValue, "::1");
  FS_Host h{};
  ASSERT_EQ(sipMsgSipHost2FS_Host(&sh, a.mPtr(), &h), sipRtn_OK);
  EXPECT_EQ(h.choice, FS_Host_mIpv6literal_chosen);
  EXPECT_STREQ(h.u.mIpv6literal, "::1");
  sh.mType = sipHostType_IPv4;
  ASSERT_EQ(sipMsgSipHost2FS_Host(&sh, a.mPtr(), &h), sipRtn_OK);
  EXPECT_EQ(h.choice, FS_Host_mIpv4_chosen);
  ApTestLog log(L_MIN);
  sh.mType = sipHostType_unspec;
  // An unspecified type has no tree choice and gives UnknownType.
  EXPECT_EQ(sipMsgSipHost2FS_Host(&sh, a.mPtr(), &h), sipRtn_UnknownType);
  EXPECT_TRUE(log.mHas("sipMsgSipHost2FS_Host : invalid value. sipHostType_unspec"));
  // A domain host with no NUL in its member is refused by the length check before any copy is
  // made.
  memset(sh.mValue, 'A', sizeof(sh.mValue));
  sh.mType = sipHostType_Domain;
  EXPECT_EQ(sipMsgSipHost2FS_Host(&sh, a.mPtr(), &h), sipRtn_InvalParam);

  // An arena too small for the copy.
  Arena tiny(sizeof(GenSlistPrim) + 8);
  char* p = nullptr;
  EXPECT_EQ(sipMsgStr2FS_Str("0123456789", 11, tiny.mPtr(), &p), sipRtn_NotAlloc);
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(log.mHas("sipMsgStr2FS_Str : memory alloc fail. err(")) << log.mText();
  EXPECT_EQ(sipMsgStr2FS_Host("0123456789", 11, tiny.mPtr(), &h), sipRtn_NotAlloc);
  EXPECT_TRUE(log.mHas("sipMsgStr2FS_Host : fsHost->u.mHostName memory alloc(11) fail. err("));
}

// A Via record written into arenas one block too small, then two, ...: every
// refusal is a clean NotAlloc with the text copy's line, and the first arena
// that holds the whole tree gives the names, sent-by and received in full.
TEST(SipMsgCnvtText, ViaTreeRefusedUntilTheArenaHoldsIt) {
  SipViaValue v{};
  v.mSentProtocol = sipProtocol_udp;
  v.mSentBy.mHost.mType = sipHostType_Domain;
  strcpy(v.mSentBy.mHost.mValue, "pc.example.net");
  v.mSentBy.mPort = 5060;
  // Branch, received and rport are marked present, so the tree must hold sent-by and the parameter
  // list.
  v.bit_mask = SipViaValue_branch_present | SipViaValue_received_present | SipViaValue_rport_present;
  strcpy(v.mBranch, "z9hG4bK77");
  strcpy(v.mReceived, "192.0.2.1");
  v.mRPort = 5061;
  ApTestLog log(L_MIN);
  bool held = false;
  // The data area grows by 8 bytes until the first success. Every smaller arena must refuse with
  // NotAlloc and log an allocation failure, never with another code.
  for (xui32 data = 8; data <= 2048 && !held; data += 8) {
    Arena a(sizeof(GenSlistPrim) + data);
    FS_ViaValue t{};
    SipRtn rc = sipMsgSipViaValue2FS_ViaValue(&v, a.mPtr(), &t);
    if (rc != sipRtn_OK) {
      ASSERT_EQ(rc, sipRtn_NotAlloc) << data;
      ASSERT_TRUE(log.mHas("memory alloc")) << data << log.mText();
      continue;
    }
    held = true;
    // The udp protocol expands to the protocol name and version texts.
    EXPECT_STREQ(t.mSentProtocol.mProtocolName, "SIP");
    EXPECT_STREQ(t.mSentProtocol.mProtocolVersion, "2.0");
    EXPECT_STREQ(t.mSentBy.mHost.u.mHostName, "pc.example.net");
    // Only branch and received are collected from the list. Their order in the list must be
    // branch, then received.
    const FS_ViaPrmsList_* n = t.mViaPrmsList;
    std::vector<std::string> prms;
    for (; n != nullptr; n = n->next) {
      if (n->value.choice == FS_ViaPrms_mViaBranch_chosen) prms.push_back(n->value.u.mViaBranch);
      if (n->value.choice == FS_ViaPrms_mViaReceived_chosen) {
        // A dotted received value is stored under the IPv4 choice.
        EXPECT_EQ(n->value.u.mViaReceived.choice, FS_ViaReceived_mIpv4_chosen);
        prms.push_back(n->value.u.mViaReceived.u.mIpv4);
      }
    }
    EXPECT_EQ(prms, (std::vector<std::string>{"z9hG4bK77", "192.0.2.1"}));
  }
  EXPECT_TRUE(held);
  EXPECT_TRUE(log.mHas("sipMsgStr2FS_Str : memory alloc fail. err(")) << log.mText();
}
