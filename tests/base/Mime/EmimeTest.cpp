// Multipart boundary splitter and joiner.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../Ap/ApTestLog.h"
#include "Emime.h"

namespace {

class EmimeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The character table is copied before the entity is made, so TearDown can put it back even
    // when the lines below stop the test; it is copied in again after emimeTerm.
    memcpy(mSavedSet, g_EmimeDataBoundary, sizeof(mSavedSet));
    // The argument is the most parts one split may give: SplitEdgeCases accepts four parts and
    // refuses five with "max(4)".
    mEntity = emimeInit(4);
    ASSERT_NE(mEntity, nullptr);
  }
  void TearDown() override {
    emimeTerm(mEntity);
    // The character table is process-wide: leave it as it was.
    memcpy(g_EmimeDataBoundary, mSavedSet, sizeof(mSavedSet));
  }

  // Splits text held in a heap block of exactly its size; the parts as
  // strings, or nothing when the split failed.
  bool mSplit(const std::string& body, const std::string& key, std::vector<std::string>* parts) {
    // The body has no closing NUL, so the splitter must keep to the given length; a read past it
    // leaves the block.
    mBody.reset(new char[body.size()]);
    memcpy(mBody.get(), body.data(), body.size());
    EmimeMsg* list = nullptr;
    // Preset to a value a split never gives, so a failed split can be checked to have left the
    // count as it was.
    xui32 num = 0xFFFF;
    Boolean ok = emimeDecode(mEntity, key.data(), static_cast<xui32>(key.size()), mBody.get(),
                             static_cast<xui32>(body.size()), &list, &num);
    parts->clear();
    if (!ok) {
      EXPECT_EQ(num, 0xFFFFu);
      return false;
    }
    // Parts come back in the entity's own array, which each split overwrites. The checks below
    // show each part points into the caller's body rather than into a copy.
    EXPECT_EQ(list, mEntity->mMsgArray);
    for (xui32 i = 0; i < num; ++i) {
      EXPECT_GE(list[i].mBuff, mBody.get());
      EXPECT_LE(list[i].mBuff + list[i].mLen, mBody.get() + body.size());
      // Each part is copied out, since the next mSplit replaces mBody and the entity reuses its
      // array.
      parts->push_back(std::string(list[i].mBuff, list[i].mLen));
    }
    return true;
  }

  EmimeEntity* mEntity = nullptr;
  std::unique_ptr<char[]> mBody;
  uint8_t mSavedSet[256];
};

}  // namespace

TEST_F(EmimeFixture, SplitEdgeCases) {
  struct Row {
    const char* name;
    std::string body;
    bool ok;
    std::vector<std::string> parts;
    const char* logLine;  // expected in the log, or null
  };
  // The boundary is always "b" and the entity takes at most four parts. Transport padding after a
  // delimiter may be spaces but not a tab. A delimiter counts only at the start of a line: "X--b"
  // stays inside the part, and "--bc" or "--b-x" do not end it either.
  const std::vector<Row> rows = {
      {"one part", "--b\r\nX\r\n--b--\r\n", true, {"X\r\n"}, nullptr},
      {"preamble and epilogue", "pre\r\n--b\r\nX\r\n--b--\r\nepilogue", true, {"X\r\n"},
       nullptr},
      {"preamble without line end", "pre--b\r\nX\r\n--b--\r\n", false, {},
       "<EmimeEntity::mDecode> Invalid Close Delimiter Start"},
      {"no delimiter line at all", "pre--b\r\nX\r\n", false, {},
       "<EmimeEntity::mDecode> mFindDelimiter() Fail. cur(pre--b\r\nX\r\n)"},
      {"empty part", "--b\r\n--b--\r\n", true, {""}, nullptr},
      {"close first", "--b--\r\nX\r\n--b--\r\n", false, {},
       "<EmimeEntity::mDecode> Invalid Close Delimiter Start"},
      {"no final line end", "--b\r\nX\r\n--b--", false, {},
       "<EmimeEntity::mDecode> mFindBegDelimiter() Fail. cur(X\r\n--b--)"},
      {"only an opening line", "--b\r\n", false, {},
       "<EmimeEntity::mDecode> Close Delimiter Find Fail"},
      {"bare LF", "--b\nX\n--b--\n", false, {}, "mFindDelimiter() Fail"},
      {"spaces before line end", "--b  \r\nX\r\n--b--   \r\n", true, {"X\r\n"}, nullptr},
      {"tab before line end", "--b\t\r\nX\r\n--b--\r\n", false, {},
       "<EmimeEntity::mFindDelimiter> Invalid trpadding (\t\r\nX\r\n--b--\r\n)"},
      {"delimiter inside a line", "--b\r\nX--b\r\n--b--\r\n", true, {"X--b\r\n"}, nullptr},
      {"delimiter with more boundary characters", "--b\r\n--bc\r\n--b-x\r\n--b--\r\n", true,
       {"--bc\r\n--b-x\r\n"}, nullptr},
      {"two parts", "--b\r\nA\r\n--b\r\nB\r\n\r\n--b--\r\n", true, {"A\r\n", "B\r\n\r\n"},
       nullptr},
      {"four parts", "--b\r\n1\r\n--b\r\n2\r\n--b\r\n3\r\n--b\r\n4\r\n--b--\r\n", true,
       {"1\r\n", "2\r\n", "3\r\n", "4\r\n"}, nullptr},
      {"five parts", "--b\r\n1\r\n--b\r\n2\r\n--b\r\n3\r\n--b\r\n4\r\n--b\r\n5\r\n--b--\r\n",
       false, {}, "<EmimeEntity::mDecode> too many multipart. max(4)"},
      {"nul bytes in a part", std::string("--b\r\na\0b\r\n--b--\r\n", 17), true,
       {std::string("a\0b\r\n", 5)}, nullptr},
  };
  for (const Row& r : rows) {
    // A new capture for each row, so a row's log line cannot come from an earlier row.
    ApTestLog log(L_MIN | L_INFO);
    std::vector<std::string> parts;
    EXPECT_EQ(mSplit(r.body, "b", &parts), r.ok) << r.name;
    EXPECT_EQ(parts, r.parts) << r.name;
    if (r.logLine != nullptr) {
      EXPECT_TRUE(log.mHas(r.logLine)) << r.name << "\n" << log.mText();
    }
    if (!r.ok) {
      // Every failed split also logs the wrapper's own line, whatever the inner cause.
      EXPECT_TRUE(log.mHas("<emimeDecode> entity->mDecode() Fail")) << r.name;
    }
  }
}

// A bad boundary is only logged. A 70-byte key is over the limit of 69, and keys with a space or
// '*' use unregistered characters, yet each split still succeeds.
TEST_F(EmimeFixture, BoundaryCheckOnlyLogs) {
  std::vector<std::string> parts;
  {
    ApTestLog log(L_MIN);
    const std::string key70(70, 'k');
    EXPECT_TRUE(mSplit("--" + key70 + "\r\nX\r\n--" + key70 + "--\r\n", key70, &parts));
    EXPECT_EQ(parts, std::vector<std::string>{"X\r\n"});
    EXPECT_TRUE(log.mHas("<EmimeEntity::mIsValidKey> too Long keyLen(70)/(69)"));
    EXPECT_FALSE(log.mHas("mIsValidKey() Fail"));
  }
  for (const std::string key : {"a b", "a*b"}) {
    ApTestLog log(L_MIN);
    EXPECT_TRUE(mSplit("--" + key + "\r\nX\r\n--" + key + "--\r\n", key, &parts));
    char line[80];
    // key[1] is the middle character, the only one outside the table: a space or '*'.
    snprintf(line, sizeof(line), "unregistered bchar(0x%x) char(%c)", key[1], key[1]);
    EXPECT_TRUE(log.mHas(line)) << log.mText();
    EXPECT_TRUE(log.mHas("<EmimeEntity::mMakeDelimiter> mIsValidKey() Fail. key(" + key +
                         ") keyLen(3)"));
  }
  // Registering a character makes it quiet; clearing the table makes every
  // character suspect, for every entity of the process.
  EmimeEntity* other = emimeInit(2);
  ASSERT_NE(other, nullptr);
  // The character is registered through a second entity, yet the fixture's entity stops logging
  // it, because all entities share one table.
  EXPECT_EQ(emimeRegisterBoundaryChar(other, '*'), uTrue);
  {
    ApTestLog log(L_MIN);
    EXPECT_TRUE(mSplit("--a*b\r\nX\r\n--a*b--\r\n", "a*b", &parts));
    EXPECT_FALSE(log.mHas("unregistered"));
  }
  // Clearing the table also makes the letters suspect, so even the boundary "b" now logs as
  // unregistered.
  EXPECT_EQ(emimeCleanBoundaryCharSet(other), uTrue);
  {
    ApTestLog log(L_MIN);
    EXPECT_TRUE(mSplit("--b\r\nX\r\n--b--\r\n", "b", &parts));
    EXPECT_TRUE(log.mHas("unregistered bchar(0x62) char(b)"));
  }
  emimeTerm(other);
}

TEST_F(EmimeFixture, JoinWritesDelimiterLinesAndParts) {
  char out[64];
  xui32 len = 0;
  // No parts: the delimiter line and the close delimiter line, 12 bytes.
  ASSERT_EQ(emimeEncode(mEntity, "b", 1, nullptr, 0, out, &len, 12), uTrue);
  EXPECT_EQ(std::string(out, len), "--b\r\n--b--\r\n");
  {
    ApTestLog log(L_MIN);
    // The empty join needs 12 bytes: "--b\r\n" (5) and "--b--\r\n" (7). A limit of 11 reports the
    // full 12.
    EXPECT_EQ(emimeEncode(mEntity, "b", 1, nullptr, 0, out, &len, 11), uFalse);
    EXPECT_TRUE(log.mHas("<EmimeEntity::mEncode> ebuff over (12)/(11)"));
    EXPECT_TRUE(log.mHas("<emimeEncode> entity->mEncode() Fail"));
    // With a limit of 4 the first delimiter line, 5 bytes, is already refused, so the report is 5
    // and not 12.
    EXPECT_EQ(emimeEncode(mEntity, "b", 1, nullptr, 0, out, &len, 4), uFalse);
    EXPECT_TRUE(log.mHas("<EmimeEntity::mEncode> ebuff over (5)/(4)"));
  }
  char p1[] = "A\r\n";
  char p2[] = "BB\r\n";
  EmimeMsg msgs[] = {{p1, 3}, {p2, 4}};
  const std::string want = "--b\r\nA\r\n--b\r\nBB\r\n--b--\r\n";
  ASSERT_EQ(emimeEncode(mEntity, "b", 1, msgs, 2, out, &len, static_cast<xui32>(want.size())),
            uTrue);
  EXPECT_EQ(std::string(out, len), want);
  // Nothing is written past the limit when a part does not fit.
  memset(out, '#', sizeof(out));
  ApTestLog log(L_MIN);
  // The first delimiter and "A\r\n" take 8 bytes. The second delimiter and "BB\r\n" would bring
  // the total to 17, over 10, so the refusal names 17 and byte 10 stays '#'.
  EXPECT_EQ(emimeEncode(mEntity, "b", 1, msgs, 2, out, &len, 10), uFalse);
  EXPECT_TRUE(log.mHas("<EmimeEntity::mEncode> ebuff over (17)/(10)"));
  EXPECT_EQ(out[10], '#');
}

TEST_F(EmimeFixture, SplitThenJoinReproducesTheBody) {
  const std::string body =
      "--sep\r\nContent-Type: text/plain\r\n\r\nhello\r\n"
      "--sep\r\nContent-Type: application/sdp\r\n\r\nv=0\r\n\r\n"
      "--sep\r\n\r\n--sep--\r\n";
  std::vector<std::string> parts;
  // The preamble and epilogue are dropped when splitting, so joining the three parts from
  // mMsgArray rebuilds only the body. The output buffer is exactly the body's size.
  ASSERT_TRUE(mSplit("preamble\r\n" + body + "epilogue\r\n", "sep", &parts));
  ASSERT_EQ(parts.size(), 3u);
  std::vector<char> out(body.size());
  xui32 len = 0;
  ASSERT_EQ(emimeEncode(mEntity, "sep", 3, mEntity->mMsgArray, 3, out.data(), &len,
                        static_cast<xui32>(out.size())),
            uTrue);
  EXPECT_EQ(std::string(out.data(), len), body);
}

// A 200-byte boundary is well past the 69 that mIsValidKey allows. The delimiter "--" plus key is
// 202 bytes and NUL-terminated, since std::string(del) reads it to the NUL.
TEST_F(EmimeFixture, LongBoundaryFitsTheDelimiter) {
  const std::string key(200, 'z');
  const std::string body = "--" + key + "\r\nX\r\n--" + key + "\r\nY\r\n--" + key + "--\r\n";
  std::vector<std::string> parts;
  ASSERT_TRUE(mSplit(body, key, &parts));
  EXPECT_EQ(parts, (std::vector<std::string>{"X\r\n", "Y\r\n"}));
  std::vector<char> out(body.size());
  xui32 len = 0;
  ASSERT_EQ(emimeEncode(mEntity, key.data(), 200, mEntity->mMsgArray, 2, out.data(), &len,
                        static_cast<xui32>(out.size())),
            uTrue);
  EXPECT_EQ(std::string(out.data(), len), body);
  char* del = nullptr;
  xui32 dlen = 0;
  ASSERT_EQ(mEntity->mMakeDelimiter(key.data(), 200, &del, &dlen), uTrue);
  EXPECT_EQ(dlen, 202u);
  EXPECT_EQ(std::string(del), "--" + key);
}

TEST_F(EmimeFixture, DelimiterSearchInARange) {
  char text[] = "x\r\n--b \r\nrest";
  char* del = nullptr;
  xui32 dlen = 0;
  ASSERT_EQ(mEntity->mMakeDelimiter("b", 1, &del, &dlen), uTrue);
  char* f = nullptr;
  char* b = nullptr;
  Boolean beg = uFalse;
  char* end = text + strlen(text);
  // In "x\r\n--b \r\nrest", f is the "--b" at 3 and b is the start of "rest" at 9: 3 + 3 for "--b"
  // + 1 for the space + 2 for "\r\n". beg is uTrue because this is not the close delimiter.
  ASSERT_EQ(mEntity->mFindDelimiter(text, del, dlen, &f, &b, &beg, end), uTrue);
  EXPECT_EQ(f, text + 3);
  EXPECT_EQ(b, text + 9);
  EXPECT_EQ(beg, uTrue);
  // One byte after the range start does not start a line.
  ApTestLog log(L_MIN);
  EXPECT_EQ(mEntity->mFindDelimiter(text + 2, del, dlen, &f, &b, &beg, end), uFalse);
  EXPECT_TRUE(log.mHas("<EmimeEntity::mFindDelimiter> strstr("));
  // A range that starts at its end is empty and gives no delimiter.
  EXPECT_EQ(mEntity->mFindDelimiter(end, del, dlen, &f, &b, &beg, end), uFalse);
  // With no key the delimiter is just "--", 2 bytes.
  EXPECT_EQ(mEntity->mMakeDelimiter(nullptr, 0, &del, &dlen), uTrue);
  EXPECT_EQ(dlen, 2u);
  EXPECT_EQ(mEntity->mMakeDelimiter("b", 1, nullptr, &dlen), uFalse);
  EXPECT_TRUE(log.mHas("<EmimeEntity::mMakeDelimiter> Invalid NULL Input"));
}

TEST(Emime, NullInputsAreRefused) {
  ApTestLog log(L_MIN);
  EmimeEntity* e = emimeInit(1);
  ASSERT_NE(e, nullptr);
  char body[] = "--b\r\nX\r\n--b--\r\n";
  char out[32];
  EmimeMsg* list = nullptr;
  xui32 num = 0;
  xui32 len = 0;
  // Each of the four calls trips the same check: null entity, zero key length, zero body length,
  // null list.
  EXPECT_EQ(emimeDecode(nullptr, "b", 1, body, 14, &list, &num), uFalse);
  EXPECT_EQ(emimeDecode(e, "b", 0, body, 14, &list, &num), uFalse);
  EXPECT_EQ(emimeDecode(e, "b", 1, body, 0, &list, &num), uFalse);
  EXPECT_EQ(emimeDecode(e, "b", 1, body, 14, nullptr, &num), uFalse);
  EXPECT_EQ(log.mCount("<emimeDecode> Invalid NULL Input"), 4);
  EXPECT_EQ(emimeEncode(e, nullptr, 1, nullptr, 0, out, &len, 32), uFalse);
  EXPECT_EQ(emimeEncode(e, "b", 1, nullptr, 0, out, &len, 0), uFalse);
  EXPECT_EQ(emimeEncode(e, "b", 1, nullptr, 0, nullptr, &len, 32), uFalse);
  EXPECT_EQ(log.mCount("<emimeEncode> Invalid NULL Input"), 3);
  EXPECT_EQ(emimeTerm(nullptr), uFalse);
  EXPECT_TRUE(log.mHas("<emimeTerm> Invalid NULL Input"));
  EXPECT_EQ(emimeRegisterBoundaryChar(nullptr, 'x'), uFalse);
  EXPECT_TRUE(log.mHas("<emimeRegisterBoundaryChar> Invalid NULL Input"));
  EXPECT_EQ(emimeCleanBoundaryCharSet(nullptr), uFalse);
  EXPECT_TRUE(log.mHas("<emimeCleanBoundaryCharSet> Invalid NULL Input"));
  EXPECT_EQ(emimeInit(0), nullptr);
  EXPECT_TRUE(log.mHas("<emimeInit> entity = new EmimeEntity(0) Fail"));
  // A split into a one-part entity.
  EXPECT_EQ(emimeDecode(e, "b", 1, body, 15, &list, &num), uTrue);
  EXPECT_EQ(num, 1u);
  EXPECT_EQ(emimeTerm(e), uTrue);
}

TEST(Emime, BoundaryCharacterTableAtStart) {
  // Tests that change the table put it back when they end.
  std::string members;
  for (int c = 0; c < 256; ++c) {
    // Members are gathered in byte order, so the expected string is sorted by byte value. Space is
    // not a member, which is why the key "a b" logs as unregistered.
    if (g_EmimeDataBoundary[c]) members += static_cast<char>(c);
  }
  EXPECT_EQ(members,
            "'()+,-./0123456789:=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
}
