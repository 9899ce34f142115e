// libxml2 allocating from the document arena: reuse per document, refused
// requests, the realloc path, and documents read from memory.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "ApTestLog.h"
#include "Pxsc.h"
#include "PxscTestUtil.h"

using pxsctest::s;
using pxsctest::TestArena;

namespace {

const char kDoc[] = "<a x=\"1\"><b>text</b><c/></a>";

TEST(PxscMem, EachDocumentStartsAgainAtTheFrontOfTheArena) {
  TestArena arena;
  pxscDocPtr d1 = arena.mParse(kDoc);
  ASSERT_NE(d1, nullptr);
  xui32 used1 = arena.mUsed();
  EXPECT_GT(used1, 0u);
  pxscNode* root1 = pxscGetDocRootEle(d1);
  pxscFreeXmlDoc(d1);
  // Freeing gave nothing back: the arena is only emptied by the next start.
  EXPECT_EQ(arena.mUsed(), used1);

  pxscDocPtr d2 = arena.mParse(kDoc);
  ASSERT_NE(d2, nullptr);
  // The same document needs the same blocks, from the same start.
  EXPECT_EQ(arena.mUsed(), used1);
  EXPECT_EQ(pxscGetDocRootEle(d2), root1);
  EXPECT_EQ(s(pxscGetEleName(pxscGetDocRootEle(d2))), "a");
  pxscFreeXmlDoc(d2);
}

TEST(PxscMem, HooksHandOutAlignedBlocksAndRefuseWithoutDamage) {
  ApTestLog log(L_MIN | L_DEB3);
  TestArena arena(40 + 256);
  ASSERT_EQ(pxscStartMem(arena.mData()), uTrue);
  EXPECT_EQ(gParseBuf, arena.mData());

  char* a = static_cast<char*>(pxscMemMalloc(5));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<const xuc8*>(a), arena.mDataStart());
  memcpy(a, "abcd", 5);
  char* b = pxscMemStrdup("hello");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b, a + 8);  // 5 bytes take one 8-byte step
  EXPECT_STREQ(b, "hello");
  EXPECT_TRUE(log.mHas("[Start] pxscMemMalloc"));
  EXPECT_TRUE(log.mHas("Strcpy newStr(hello) str(hello)"));

  // Larger than the free part: refused whole, the line names the size.
  xui32 before = arena.mUsed();
  EXPECT_EQ(pxscMemMalloc(1000), nullptr);
  EXPECT_TRUE(log.mHas("[Error] genSlistNextPtr fail, size(1000), err(Invalid size(1000/1000/"));
  // 4 GiB and more would be served by the low 32 bits of the size: refused.
  EXPECT_EQ(pxscMemMalloc(static_cast<size_t>(UINT32_MAX) + 9), nullptr);
  EXPECT_TRUE(log.mHas("size(4294967304)"));
  EXPECT_EQ(pxscMemRealloc(a, static_cast<size_t>(1) << 33), nullptr);
  EXPECT_EQ(arena.mUsed(), before);
  EXPECT_STREQ(a, "abcd");
  EXPECT_STREQ(b, "hello");
  // A smaller request still fits.
  EXPECT_NE(pxscMemMalloc(16), nullptr);
  pxscMemFree(a);
  EXPECT_STREQ(a, "abcd");
}

TEST(PxscMem, ReallocCopiesTheOldBytesAlsoWhenTheNewBlockFollowsTheOld) {
  TestArena arena(40 + 512);
  ASSERT_EQ(pxscStartMem(arena.mData()), uTrue);
  char* first = static_cast<char*>(pxscMemMalloc(16));
  memcpy(first, "0123456789abcde", 16);
  char* last = static_cast<char*>(pxscMemMalloc(24));
  memcpy(last, "the last block of 24 b.", 24);

  // Growing the last block: the new block starts right at the old one's end,
  // inside the range a 64-byte copy from the old block would read.
  char* grown = static_cast<char*>(pxscMemRealloc(last, 64));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown, last + 24);
  EXPECT_STREQ(grown, "the last block of 24 b.");

  // Growing an earlier block copies it (and what follows it) into the new one.
  char* moved = static_cast<char*>(pxscMemRealloc(first, 40));
  ASSERT_NE(moved, nullptr);
  EXPECT_STREQ(moved, "0123456789abcde");
  EXPECT_STREQ(first, "0123456789abcde");

  // No old block: a plain allocation. A block outside the arena: refused.
  EXPECT_NE(pxscMemRealloc(nullptr, 8), nullptr);
  char outside[16] = "not ours";
  EXPECT_EQ(pxscMemRealloc(outside, 8), nullptr);
}

TEST(PxscMem, WithoutArenaEveryRequestIsRefused) {
  ApTestLog log(L_MIN | L_DEB3);
  xuc8* saved = gParseBuf;
  gParseBuf = nullptr;
  EXPECT_EQ(pxscMemMalloc(8), nullptr);
  EXPECT_EQ(pxscMemStrdup("x"), nullptr);
  EXPECT_EQ(pxscMemRealloc(nullptr, 8), nullptr);
  gParseBuf = saved;
  EXPECT_TRUE(log.mHas("[Error] gParseBuf is NULL"));
}

TEST(PxscMem, DocumentTooLargeForTheArenaFailsAndTheNextOneParses) {
  ApTestLog log(L_MIN);
  // A parser context alone takes some 16 KiB; each element here some 340 bytes.
  TestArena arena(32 * 1024);
  std::string big = "<r>";
  for (int i = 0; i < 200; ++i) big += "<e a=\"v" + std::to_string(i) + "\">t</e>";
  big += "</r>";
  EXPECT_EQ(arena.mParse(big), nullptr);
  EXPECT_TRUE(log.mHas("[Error] genSlistNextPtr fail"));
  EXPECT_TRUE(log.mHas("pxscReadXmlMemory >> Libxml2 parse error ["));

  pxscDocPtr d = arena.mParse("<r/>");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(s(pxscGetEleName(pxscGetDocRootEle(d))), "r");
}

TEST(PxscMem, LongTextsAndAttributesGrowLibxmlBuffersThroughRealloc) {
  ApTestLog log(L_DEB3);
  TestArena arena(1024 * 1024);
  std::string value(6000, 'v');
  std::string text;
  for (int i = 0; i < 900; ++i) text += "word" + std::to_string(i % 10) + " ";
  std::string doc = "<r a=\"" + value + "&amp;" + value + "\"><t>" + text + "&lt;" + text + "</t></r>";
  pxscDocPtr d = arena.mParse(doc);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(log.mHas("[Start] pxscMemRealloc"));
  pxscNode* r = pxscGetDocRootEle(d);
  EXPECT_EQ(s(pxscGetAttrVal(r, "a")), value + "&" + value);
  pxscNode* t = pxscGetChildEle(r);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(s(pxscGetContent(t, uFalse)), text + "<" + text);
}

TEST(PxscMem, MalformedDocumentsGiveNoTreeAndTheLibraryMessage) {
  ApTestLog log(L_MIN);
  TestArena arena;
  const char* bad[] = {"<a><b></a>", "<a>", "not xml", "<a x=1/>", "<a></a><b/>"};
  for (const char* doc : bad) {
    log.mClear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(arena.mParse(doc), nullptr) << doc;
    // libxml2 reports only through the silent handler, never on stderr.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << doc;
    EXPECT_TRUE(log.mHas("pxscReadXmlMemory >> Libxml2 parse error [")) << doc;
  }
  // No bytes at all: libxml2 builds no context and records no error.
  log.mClear();
  ASSERT_EQ(pxscStartMem(arena.mData()), uTrue);
  EXPECT_EQ(pxscReadXmlMemory("<a/>", 0), nullptr);
  EXPECT_TRUE(log.mHas("Libxml2 parse error [no error record]"));
}

TEST(PxscMem, EntityExpansionStaysInsideTheArena) {
  TestArena arena(64 * 1024);
  std::string doc =
      "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
      "<r>&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;</r>";
  pxscDocPtr d = arena.mParse(doc);
  if (d != nullptr) {
    pxscNode* r = pxscGetDocRootEle(d);
    ASSERT_NE(r, nullptr);
    // Entity references are kept as nodes, not as a single text child.
    EXPECT_EQ(pxscGetContent(r, uFalse), pxscNullString);
  }
  // Whatever libxml2 made of it, the next document starts from a clean arena.
  pxscDocPtr next = arena.mParse(kDoc);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(s(pxscGetAttrVal(pxscGetDocRootEle(next), "x")), "1");
}

// libxml2 builds its long-lived state (encoding handlers among others) on
// first use. It must stay on the system heap: a document arena is freed (or
// reused) after its document, and a second document with a declared
// encoding would then run through handlers in dead memory.
TEST(PxscMem, LibraryStateOutlivesTheFirstArena) {
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xe9\">\xe0</r>";
  for (int round = 0; round < 2; ++round) {
    TestArena arena;
    pxscDocPtr d = arena.mParse(latin1);
    ASSERT_NE(d, nullptr) << round;
    pxscNode* r = pxscGetDocRootEle(d);
    EXPECT_EQ(s(pxscGetAttrVal(r, "a")), "\xc3\xa9") << round;
    EXPECT_EQ(s(pxscGetContent(r, uFalse)), "\xc3\xa0") << round;
  }
}

TEST(PxscMem, ReadFromFile) {
  TestArena arena;
  char path[] = "/tmp/torq_pxsc_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ssize_t written = write(fd, kDoc, sizeof(kDoc) - 1);
  close(fd);
  ASSERT_EQ(pxscStartMem(arena.mData()), uTrue);
  pxscDocPtr d = pxscReadXmlFile(path);
  unlink(path);
  EXPECT_EQ(written, static_cast<ssize_t>(sizeof(kDoc) - 1));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(s(pxscGetEleName(pxscGetDocRootEle(d))), "a");
  EXPECT_EQ(pxscReadXmlFile("/nonexistent/torq.xml"), nullptr);
}

}  // namespace
