// The document object: arenas, their ownership, the current-arena allocator
// and the root choice.
#include <gtest/gtest.h>

#include <cstring>

#include "ApTestLog.h"
#include "GenSList.h"
#include "RegEvt.h"
#include "RegEvtTestUtil.h"

using regevttest::u;

namespace {

// The header is copied out with memcpy rather than read through a cast, so nothing depends on the
// byte pointer being aligned for GenSlistPrim.
GenSlistPrim head(const xuc8* arena) {
  GenSlistPrim h;
  memcpy(&h, arena, sizeof(h));
  return h;
}
xui32 dataSize(const xuc8* arena) { return head(arena).mTotSlistSize; }
// Bytes handed out so far: the total data size less what is still free. For example, one 37-byte
// allocation on a fresh arena makes this 40.
xui32 used(const xuc8* arena) { return head(arena).mTotSlistSize - head(arena).mFreeSlistSize; }

TEST(RegEvtDoc, ArenaSizesAndSettingsAfterConstruction) {
  {
    PxmlRegEvt doc;
    ASSERT_EQ(doc.mGetInitRtn(), 0);
    // The parse arena holds exactly 100000 data bytes more than the encode and decode arenas.
    EXPECT_EQ(dataSize(PxmlRegEvt::mEncodeBuf), 99952u);
    EXPECT_EQ(dataSize(PxmlRegEvt::mDecodeBuf), 99952u);
    EXPECT_EQ(dataSize(PxmlRegEvt::mParseBuf), 199952u);
    // The allocator's current arena starts as the encode arena, which is why later tests measure
    // allocations with used(mEncodeBuf).
    EXPECT_EQ(PxmlRegEvt::mBuf, PxmlRegEvt::mEncodeBuf);
    EXPECT_EQ(doc.mChoice, 0);
    // No root has been chosen yet: the choice is 0 and the root pointer is null.
    EXPECT_EQ(doc.u.mTnsReginfo, nullptr);
    const pxscConf& c = PxmlRegEvt::mConf;
    // All six settings default to uTrue. The encoding fixture restores exactly this set after each
    // test.
    for (Boolean b : {c.mDecodeUsingNs, c.mEncodeUsingXmlTag, c.mEncodeUsingTab, c.mEncodeUsingCR,
                      c.mEncodeUsingNs, c.mEncodeUsingCdata}) {
      EXPECT_EQ(b, uTrue);
    }
  }
  // The arenas are static members, and destroying the object that owns them resets all three to
  // null.
  EXPECT_EQ(PxmlRegEvt::mEncodeBuf, nullptr);
  EXPECT_EQ(PxmlRegEvt::mDecodeBuf, nullptr);
  EXPECT_EQ(PxmlRegEvt::mParseBuf, nullptr);

  // 48 is the smallest length accepted (47 fails below). It leaves 8 data bytes in the encode and
  // decode arenas and 56 in the parse arena.
  PxmlRegEvt smallest(48);
  ASSERT_EQ(smallest.mGetInitRtn(), 0);
  EXPECT_EQ(dataSize(PxmlRegEvt::mEncodeBuf), 8u);
  EXPECT_EQ(dataSize(PxmlRegEvt::mDecodeBuf), 8u);
  EXPECT_EQ(dataSize(PxmlRegEvt::mParseBuf), 56u);
}

// The header bytes hold the sizes and are never zero, so only bytes past sizeof(GenSlistPrim) must
// be 0.
bool allZero(const xuc8* arena, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (arena[i] != 0 && i >= sizeof(GenSlistPrim)) return false;
  }
  return true;
}

TEST(RegEvtDoc, EveryObjectStartsOnAllZeroArenas) {
  // Each round leaves data in the arenas before its object is destroyed, so rounds 2 and 3 check
  // that a new object does not see the previous one's bytes.
  for (int round = 0; round < 3; ++round) {
    PxmlRegEvt doc;
    ASSERT_EQ(doc.mGetInitRtn(), 0);
    EXPECT_TRUE(allZero(PxmlRegEvt::mEncodeBuf, 99999)) << round;
    EXPECT_TRUE(allZero(PxmlRegEvt::mDecodeBuf, 99999)) << round;
    EXPECT_TRUE(allZero(PxmlRegEvt::mParseBuf, 199998)) << round;
    // Leave traces in all three: a decoded body, a hand-built tree, and a
    // second body over the first.
    std::string body = regevttest::reginfo(regevttest::registration("sip:a@b", "r", regevttest::contacts(10)));
    ASSERT_EQ(doc.mDecode(u(body.c_str()), static_cast<xi32>(body.size())), 0);
    std::string small = regevttest::rootDoc(regevttest::contact("1", "sip:a@b"));
    ASSERT_EQ(doc.mDecode(u(small.c_str()), static_cast<xi32>(small.size())), 0);
    // After the cleanup, a hand-built root is written into the emptied encode arena, so the next
    // round also has an allocator-built tree to wipe.
    doc.mCleanBuf();
    ASSERT_NE(doc.aTnsContact(), nullptr);
    ASSERT_EQ(doc.mGetTnsContact()->mSetUri(u("sip:left@behind")), 0);
  }
}

TEST(RegEvtDoc, TooSmallAnArenaFailsTheConstruction) {
  // 47 is one byte below the minimum. Zero and negative lengths are refused the same way, each
  // with return code 102.
  for (int len : {47, 0, -5}) {
    ApTestLog log(L_MIN);
    {
      PxmlRegEvt doc(len);
      EXPECT_EQ(doc.mGetInitRtn(), 102) << len;
      EXPECT_TRUE(log.mHas("mEncodeBuf genSlistInit fail. err(Invalid size(")) << len;
      EXPECT_TRUE(log.mHas("PxmlRegEvt init fail")) << len;
    }
    // What the failed construction took is released with it.
    EXPECT_EQ(PxmlRegEvt::mEncodeBuf, nullptr);
    // A default object can be built right after the failed one, so the failure left no arena
    // claimed.
    PxmlRegEvt next;
    EXPECT_EQ(next.mGetInitRtn(), 0);
  }
}

// Only one object at a time can hold the static arenas. A second one gets 105 and must leave the
// first one's arenas in place.
TEST(RegEvtDoc, ASecondObjectIsRefusedAndLeavesTheFirstOnesArenas) {
  ApTestLog log(L_MIN | L_CRIT);
  PxmlRegEvt first;
  ASSERT_EQ(first.mGetInitRtn(), 0);
  xuc8* enc = PxmlRegEvt::mEncodeBuf;
  xuc8* dec = PxmlRegEvt::mDecodeBuf;
  xuc8* parse = PxmlRegEvt::mParseBuf;
  {
    PxmlRegEvt second;
    EXPECT_EQ(second.mGetInitRtn(), 105);
    EXPECT_TRUE(log.mHas("or mDecodeBuf("));
    EXPECT_TRUE(log.mHas(") is already setted"));
    EXPECT_TRUE(log.mHas("PxmlRegEvt init fail"));
  }
  // The refused object released nothing: the first one still works in them.
  EXPECT_EQ(PxmlRegEvt::mEncodeBuf, enc);
  EXPECT_EQ(PxmlRegEvt::mDecodeBuf, dec);
  EXPECT_EQ(PxmlRegEvt::mParseBuf, parse);
  std::string body = regevttest::rootDoc(regevttest::contact("1", "sip:a@b"));
  ASSERT_EQ(first.mDecode(u(body.c_str()), static_cast<xi32>(body.size())), 0);
  EXPECT_EQ(regevttest::text(first.mGetTnsContact()->mGetUri()), "sip:a@b");
}

TEST(RegEvtDoc, ReleaseTakesTheArenasAwayFromAllocation) {
  ApTestLog log(L_MIN | L_DEB3);
  {
    PxmlRegEvt doc;
    std::string body = regevttest::rootDoc(regevttest::contact("1", "sip:a@b"));
    ASSERT_EQ(doc.mDecode(u(body.c_str()), static_cast<xi32>(body.size())), 0);
    // While a document is decoded, the global gParseBuf points at the object's parse arena.
    EXPECT_EQ(gParseBuf, PxmlRegEvt::mParseBuf);
  }
  // A libxml2 allocation between documents is refused instead of landing in
  // freed memory; so is a binding allocation.
  EXPECT_EQ(gParseBuf, nullptr);
  EXPECT_EQ(PxmlRegEvt::mBuf, nullptr);
  log.mClear();
  // With no object alive, both allocators return null and log the error instead of writing
  // anywhere.
  EXPECT_EQ(pxscMemMalloc(16), nullptr);
  EXPECT_TRUE(log.mHas("[Error] gParseBuf is NULL"));
  EXPECT_EQ(PxmlRegEvtMalloc(16), nullptr);
  EXPECT_TRUE(log.mHas("PxmlRegEvtMalloc (16) Fail, err(Invalid NULL buff for genSlistNextPtr()"));
}

TEST(RegEvtDoc, MallocZeroFillsEvenOverAnEarlierTree) {
  PxmlRegEvt doc;
  // 0xA5 fills the first block, so the test can tell whether the later allocation zero-fills or
  // merely inherits what mCleanBuf left behind.
  char* first = static_cast<char*>(PxmlRegEvtMalloc(40));
  ASSERT_NE(first, nullptr);
  memset(first, 0xA5, 40);
  EXPECT_EQ(doc.mCleanBuf(), 0);
  char* again = static_cast<char*>(PxmlRegEvtMalloc(37));
  // mCleanBuf rewinds the encode arena, so the next allocation starts at the same address.
  ASSERT_EQ(again, first);
  for (int i = 0; i < 37; ++i) EXPECT_EQ(again[i], 0) << i;
  EXPECT_EQ(used(PxmlRegEvt::mEncodeBuf), 40u);  // 37 rounded up to 8
}

TEST(RegEvtDoc, RootCreatorsGettersAndCleaners) {
  ApTestLog log(L_MIN);
  PxmlRegEvt doc;
  // With choice 0, the getter for any kind fails and logs the current choice.
  EXPECT_EQ(doc.mGetTnsContact(), nullptr);
  EXPECT_TRUE(log.mHas("[Error] PxmlRegEvt::mGetTnsContact() invalid choice(0)"));

  PxmlTnsReginfo* r = doc.aTnsReginfo();
  ASSERT_NE(r, nullptr);
  xui32 after = used(PxmlRegEvt::mEncodeBuf);
  // Asking again for the kind already chosen returns the existing root; the used byte count shows
  // that nothing new was allocated.
  EXPECT_EQ(doc.aTnsReginfo(), r);  // the same object, no second allocation
  EXPECT_EQ(used(PxmlRegEvt::mEncodeBuf), after);
  EXPECT_EQ(doc.mChoice, PXMLREGEVT_TNSREGINFO_CHOOSEN);
  EXPECT_EQ(doc.mGetTnsReginfo(), r);

  // Once reginfo is chosen (logged as choice 1), creating another kind is refused and returns
  // null.
  EXPECT_EQ(doc.aTnsRegistration(), nullptr);
  EXPECT_TRUE(log.mHas("PxmlRegEvt::aTnsRegistration() choice (1) alreay setted"));
  log.mClear();
  EXPECT_EQ(doc.mGetTnsContact(), nullptr);
  EXPECT_TRUE(log.mHas("[Error] PxmlRegEvt::mGetTnsContact() invalid choice(1)"));

  // Another kind's cleaner drops the pointer but not the choice.
  doc.mCleanTnsRegistration();
  EXPECT_EQ(doc.mChoice, PXMLREGEVT_TNSREGINFO_CHOOSEN);
  log.mClear();
  // The choice still matches, so the getter logs nothing. It returns null because the pointer it
  // reads was cleared by the registration cleaner.
  EXPECT_EQ(doc.mGetTnsReginfo(), nullptr);
  EXPECT_EQ(log.mText(), "");

  // Only the cleaner for the chosen kind resets the choice to 0, which lets a different kind be
  // created afterwards.
  doc.mCleanTnsReginfo();
  EXPECT_EQ(doc.mChoice, 0);
  PxmlTnsRegistration* reg = doc.aTnsRegistration();
  ASSERT_NE(reg, nullptr);
  doc.mCleanTnsReginfo();
  EXPECT_EQ(doc.mChoice, PXMLREGEVT_TNSREGISTRATION_CHOOSEN);
  EXPECT_EQ(doc.mGetTnsRegistration(), nullptr);

  // mCleanBuf resets the choice and rewinds the encode arena to zero bytes used, after which any
  // kind can be created.
  EXPECT_EQ(doc.mCleanBuf(), 0);
  EXPECT_EQ(doc.mChoice, 0);
  EXPECT_EQ(used(PxmlRegEvt::mEncodeBuf), 0u);
  EXPECT_NE(doc.aTnsContact(), nullptr);
}

TEST(RegEvtDoc, RootCreatorOnAFullArena) {
  ApTestLog log(L_MIN);
  // sizeof(PxmlTnsReginfo) exceeds the 8 data bytes. The creator therefore returns null and leaves
  // the choice at 0, so a failed allocation does not lock in a kind.
  PxmlRegEvt doc(48);  // 8 data bytes
  EXPECT_EQ(doc.aTnsReginfo(), nullptr);
  EXPECT_EQ(doc.mChoice, 0);
  EXPECT_TRUE(log.mHas("PxmlRegEvtMalloc (" + std::to_string(sizeof(PxmlTnsReginfo)) + ") Fail, err(Invalid size("));
  EXPECT_TRUE(log.mHas("PxmlRegEvt::aTnsReginfo() PxmlRegEvtMalloc() Fail err(Invalid size("));
}

TEST(RegEvtDoc, NullDocumentObject) {
  ApTestLog log(L_MIN);
  PxmlRegEvt* none = nullptr;
  // Through PXML_CALL, each method on a null object logs "this is null". Methods with a result
  // return null; the void cleaner only logs.
  EXPECT_EQ(PXML_CALL(none, PxmlRegEvt, mGetTnsReginfo), nullptr);
  EXPECT_EQ(PXML_CALL(none, PxmlRegEvt, aTnsContact), nullptr);
  PXML_CALL(none, PxmlRegEvt, mCleanTnsRegistration);
  xuc8 buf[16];
  xi32 len = 0;
  EXPECT_EQ(PXML_CALL(none, PxmlRegEvt, mTrace, buf, 16, &len), nullptr);
  for (const char* line : {"[Error] PxmlRegEvt::mGetTnsReginfo() this is null",
                           "[Error] PxmlRegEvt::aTnsContact() this is null",
                           "[Error] PxmlRegEvt::mCleanTnsRegistration() this is null",
                           "[Error] PxmlRegEvt::mTrace() this is null"}) {
    EXPECT_TRUE(log.mHas(line)) << line;
  }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
namespace {

// A released arena is kept for the next object, poisoned: a pointer into a
// tree that outlived its document object is reported as one into freed
// memory would be.
TEST(RegEvtDocDeathTest, TreePointersDieWithTheirObject) {
  // This pointer is taken into the decoded tree inside the scope and read only after the owning
  // object is gone.
  const xuc8* uri = nullptr;
  {
    PxmlRegEvt doc;
    std::string body = regevttest::rootDoc(regevttest::contact("1", "sip:gone@h"));
    ASSERT_EQ(doc.mDecode(u(body.c_str()), static_cast<xi32>(body.size())), 0);
    uri = doc.mGetTnsContact()->mGetUri();
    ASSERT_EQ(regevttest::text(uri), "sip:gone@h");
  }
  EXPECT_DEATH(
      {
        volatile xuc8 c = uri[0];
        (void)c;
      },
      "use-after-poison");
}

}  // namespace
#endif
