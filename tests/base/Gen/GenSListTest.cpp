// Relocatable arena: format, bump allocation, recorded pointer fields,
// re-basing of copies, and the failure texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "GenSList.h"

namespace {

// Copies the header out with memcpy instead of casting the buffer, so it can be read even when the
// arena starts at an odd address, as in the unaligned test.
GenSlistPrim hdr(const char* b) {
  GenSlistPrim h;
  memcpy(&h, b, sizeof(h));
  return h;
}

// 8-byte aligned scratch buffer.
struct Buf {
  // Storing 64-bit words keeps p() 8-byte aligned; the size rounds the byte count up to whole
  // words and adds one spare word, so 64 bytes give 9 words.
  std::vector<xui64> words;
  explicit Buf(size_t bytes) : words((bytes + 7) / 8 + 1, 0) {}
  char* p() { return reinterpret_cast<char*>(words.data()); }
};

TEST(GenSList, FormatSizesAndRefusals) {
  Buf b(4096);
  // With no pointer slots the header is 40 bytes, so a 48-byte buffer leaves an 8-byte data area.
  // mCurOffset counts from the buffer start, so a fresh arena has it equal to mSlistOffset.
  ASSERT_EQ(uTrue, genSlistInit(b.p(), 48, 0));
  GenSlistPrim h = hdr(b.p());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.p()), h.mBuffAddr);
  EXPECT_EQ(48u, h.mBuffSize);
  EXPECT_EQ(40u, h.mSlistOffset);
  EXPECT_EQ(8u, h.mTotSlistSize);
  EXPECT_EQ(8u, h.mFreeSlistSize);
  EXPECT_EQ(40u, h.mCurOffset);
  EXPECT_EQ(uTrue, h.mIsValid);

  // Each pointer slot adds 4 header bytes: 40 + 3*4 = 52. The data area 1000 - 52 = 948 is then
  // rounded down to a multiple of 8.
  ASSERT_EQ(uTrue, genSlistInit(b.p(), 1000, 3));  // r = 948, rounded down to 944
  EXPECT_EQ(52u, hdr(b.p()).mSlistOffset);
  EXPECT_EQ(944u, hdr(b.p()).mTotSlistSize);

  // 128 slots give a 40 + 512 = 552-byte header, and the first allocation starts right after it.
  ASSERT_EQ(uTrue, genSlistInit(b.p(), 4096, 128));
  EXPECT_EQ(552u, genSlistGetHdrSize(b.p()));
  EXPECT_EQ(b.p() + 552, genSlistNextPtr(b.p(), 16));

  Buf c(64);
  memset(c.p(), 0x77, 64);
  struct Case {
    xui32 size, slots;
    const char* text;
  };
  // The exact texts end with the requested size and the 40-byte header. For the wrapping rows,
  // 0x40000000 slots need 2^32 header bytes, which wrap to 0 in 32 bits. 0x3FFFFFFF slots give
  // 0xFFFFFFFC + 40, which wraps to 36.
  const Case refused[] = {
      {47, 0, "Invalid size(-1/47/40) for genSlistInit()\n"},
      {40, 0, "Invalid size(0/40/40) for genSlistInit()\n"},
      {30, 0, "Invalid size(-18/30/40) for genSlistInit()\n"},
      // Header sizes that wrap in 32 bits must not pass as small ones.
      {100, 0x40000000u, nullptr},
      {100, 0x3FFFFFFFu, nullptr},
      // A data area of 2^31 bytes or more.
      {0x80000040u, 0, nullptr},
  };
  for (const Case& r : refused) {
    SCOPED_TRACE(r.slots);
    // Pre-filling with 0x77 proves that a refused init writes nothing into the buffer.
    EXPECT_EQ(uFalse, genSlistInit(c.p(), r.size, r.slots));
    if (r.text) {
      EXPECT_STREQ(r.text, errorData.string);
    } else {
      // Rows without an exact text only check the message prefix.
      EXPECT_EQ(0, strncmp("Invalid size(", errorData.string, 13)) << errorData.string;
    }
    for (int i = 0; i < 64; ++i) ASSERT_EQ(0x77, static_cast<unsigned char>(c.p()[i]));  // untouched
  }
  EXPECT_EQ(uFalse, genSlistInit(nullptr, 100, 0));
  EXPECT_STREQ("Invalid NULL buff for genSlistInit()\n", errorData.string);
}

TEST(GenSList, BumpAllocationRoundsToEight) {
  Buf b(256);
  ASSERT_EQ(uTrue, genSlistInit(b.p(), 128, 0));  // data area 88
  // The data area begins right after the 40-byte header.
  char* d = b.p() + 40;
  // Sizes round up to multiples of 8: 1 takes 8 bytes, 8 takes 8 and 9 takes 16, so the blocks
  // start at d, d+8 and d+16, and the next free position is d+32.
  EXPECT_EQ(d, genSlistNextPtr(b.p(), 1));
  EXPECT_EQ(d + 8, genSlistNextPtr(b.p(), 8));
  EXPECT_EQ(d + 16, genSlistNextPtr(b.p(), 9));
  // A zero size returns the current position without moving it.
  EXPECT_EQ(d + 32, genSlistNextPtr(b.p(), 0));  // current position, nothing used
  // GetOffset and GetDataSize count from the data start (32 bytes), while GetUsedSize also counts
  // the 40-byte header (72).
  EXPECT_EQ(32u, genSlistGetOffset(b.p()));
  EXPECT_EQ(32u, genSlistGetDataSize(b.p()));
  EXPECT_EQ(72u, genSlistGetUsedSize(b.p()));
  // 88 - 32 = 56 bytes remain, so an exact fit succeeds and leaves no free space.
  EXPECT_EQ(d + 32, genSlistNextPtr(b.p(), 56));  // exactly the rest
  EXPECT_EQ(0u, hdr(b.p()).mFreeSlistSize);
  GenSlistPrim before = hdr(b.p());
  // The text carries the request 1, its rounded size 8 and the 0 free bytes, and the header must
  // stay byte-for-byte unchanged.
  EXPECT_EQ(nullptr, genSlistNextPtr(b.p(), 1));
  EXPECT_STREQ("Invalid size(1/8/0) for gSNextPtr()\n", errorData.string);
  EXPECT_EQ(0, memcmp(&before, b.p(), sizeof(before)));
  // Rounding 0xFFFFFFFF up to a multiple of 8 would wrap to 0 in 32 bits and then pass as a fit,
  // so this request must be refused.
  EXPECT_EQ(nullptr, genSlistNextPtr(b.p(), 0xFFFFFFFFu));  // rounding would wrap
  EXPECT_EQ(0, memcmp(&before, b.p(), sizeof(before)));
  // GetDataPtr adds its offset to the data start and does not refuse the end position: 88 points
  // one past the data area.
  EXPECT_EQ(d + 88, genSlistGetDataPtr(b.p(), 88));
}

TEST(GenSList, RecordingOffsets) {
  Buf b(512);
  // Two slots give a 40 + 8 = 48-byte header and 200 - 48 = 152 data bytes.
  ASSERT_EQ(uTrue, genSlistInit(b.p(), 200, 2));  // header 48, data 152
  GenSlistPrim h0 = hdr(b.p());
  // A recorded offset names where an 8-byte pointer field sits in the data area. It must be a
  // multiple of 8 and leave room for the field, so 12 (unaligned) and 152 (the data size) fail.
  // The text shows offset, data size and field size.
  EXPECT_EQ(nullptr, genSlistNextPtr(b.p(), 8, 12, uFalse));
  EXPECT_STREQ("Invalid offset(12/152/8)\n", errorData.string);
  EXPECT_EQ(nullptr, genSlistNextPtr(b.p(), 8, 152, uFalse));
  EXPECT_STREQ("Invalid offset(152/152/8)\n", errorData.string);
  // A refused record allocates nothing either.
  EXPECT_EQ(0, memcmp(&h0, b.p(), sizeof(h0)));  // nothing allocated

  // 144 + 8 = 152, so this is the last field that fits.
  ASSERT_NE(nullptr, genSlistNextPtr(b.p(), 8, 144, uFalse));  // the last legal field
  ASSERT_NE(nullptr, genSlistNextPtr(b.p(), 8, 0, uTrue));
  EXPECT_EQ(2u, hdr(b.p()).mNumOfUsedPtr);
  // Already recorded: allocates, no second entry, even with a full table.
  ASSERT_NE(nullptr, genSlistNextPtr(b.p(), 8, 0, uTrue));
  // The table now holds 2 entries, its full capacity.
  EXPECT_EQ(2u, hdr(b.p()).mNumOfUsedPtr);
  // Three 8-byte blocks are in use (24 bytes), counting the call that found its offset already
  // recorded.
  EXPECT_EQ(24u, genSlistGetOffset(b.p()));
  GenSlistPrim h1 = hdr(b.p());
  // With the table full, a new offset is refused before anything is allocated, as the header
  // comparison shows.
  EXPECT_EQ(nullptr, genSlistNextPtr(b.p(), 8, 8, uFalse));
  EXPECT_STREQ("Invalid NumOfPtr(2/2)\n", errorData.string);
  EXPECT_EQ(0, memcmp(&h1, b.p(), sizeof(h1)));
  // genSlistAddOffset records an offset without allocating and obeys the same table limit.
  EXPECT_EQ(uFalse, genSlistAddOffset(reinterpret_cast<GenSlistPrim*>(b.p()), 8));
  EXPECT_STREQ("Invalid NumOfPtr(2/2)\n", errorData.string);

  // Deleting frees one entry, so adding 16 fits again. The offset stays 24 because AddOffset
  // allocates nothing.
  ASSERT_EQ(uTrue, genSlistDelOffset(b.p()));
  ASSERT_EQ(uTrue, genSlistAddOffset(reinterpret_cast<GenSlistPrim*>(b.p()), 16));
  EXPECT_EQ(24u, genSlistGetOffset(b.p()));  // no allocation
  ASSERT_EQ(uTrue, genSlistDelOffset(b.p()));
  ASSERT_EQ(uTrue, genSlistDelOffset(b.p()));
  EXPECT_EQ(uFalse, genSlistDelOffset(b.p()));
  // Deleting from an empty table fails, and the text carries the used count.
  EXPECT_STREQ("Invalid NumOfUsedPtr(0)\n", errorData.string);
}

// A decoded tree: a top node with a text and a child node that has its own
// text, allocated in the decoders' calling order.
struct Node {
  // The two pointer fields are recorded as arena offsets so that a rebase can rewrite them. tag is
  // plain data that must survive a copy unchanged.
  char* text;
  Node* child;
  xui64 tag;
};

void buildTree(char* arena) {
  // base is the data-area offset where top will land. A field's arena offset is its distance from
  // top plus base, so a field 8 bytes into top gets base + 8.
  xui32 base = genSlistGetOffset(arena);
  Node* top = static_cast<Node*>(genSlistNextPtr(arena, sizeof(Node)));
  top->tag = 1;
  auto off = [&](void* field) {
    return static_cast<xui32>(static_cast<char*>(field) - reinterpret_cast<char*>(top)) + base;
  };
  // Each block is allocated together with the offset of the field that will hold its address, so
  // the arena knows where that pointer lives. The returned absolute address is then stored in the
  // field.
  top->text = static_cast<char*>(genSlistNextPtr(arena, 6, off(&top->text), uFalse));
  strcpy(top->text, "hello");
  top->child = static_cast<Node*>(genSlistNextPtr(arena, sizeof(Node), off(&top->child), uFalse));
  top->child->tag = 2;
  top->child->child = nullptr;
  top->child->text = static_cast<char*>(genSlistNextPtr(arena, 6, off(&top->child->text), uFalse));
  strcpy(top->child->text, "world");
}

void expectTree(char* arena) {
  // Offset 0 is top only because buildTree ran on a freshly initialised arena.
  Node* top = static_cast<Node*>(genSlistGetDataPtr(arena, 0));
  GenSlistPrim h = hdr(arena);
  // mBuffAddr must name the buffer the tree now lives in.
  ASSERT_EQ(reinterpret_cast<uintptr_t>(arena), h.mBuffAddr);
  EXPECT_EQ(1u, top->tag);
  EXPECT_STREQ("hello", top->text);
  // ChkValidity confirms that a rewritten pointer lands inside this arena, not inside the source.
  ASSERT_EQ(uTrue, genSlistChkValidity(arena, top->child));
  EXPECT_EQ(2u, top->child->tag);
  EXPECT_STREQ("world", top->child->text);
  EXPECT_EQ(uTrue, genSlistChkValidity(arena, top->child->text));
}

TEST(GenSList, CopyToLargerAndSmallerBuffersAndBack) {
  Buf src(1024);
  ASSERT_EQ(uTrue, genSlistInit(src.p(), 1024, 128));
  buildTree(src.p());
  // Used is the header plus allocated bytes; only that prefix needs copying.
  xui32 used = genSlistGetUsedSize(src.p());
  xui32 freeBefore = hdr(src.p()).mFreeSlistSize;

  // Larger buffer: pointers follow, free space grows, allocation continues.
  Buf big(4096);
  memcpy(big.p(), src.p(), used);
  // Rebasing returns the data start in the new buffer, 552 bytes in, and shifts each recorded
  // pointer field by the distance between the buffers.
  ASSERT_EQ(big.p() + 552, genSlistModifyOffset(big.p(), 4096, uTrue));
  expectTree(big.p());
  // Free space grows by exactly the extra 4096 - 1024 = 3072 bytes.
  EXPECT_EQ(freeBefore + (4096 - 1024), hdr(big.p()).mFreeSlistSize);
  EXPECT_EQ(genSlistGetOffset(src.p()), genSlistGetOffset(big.p()));
  // Allocation continues right after the copied content.
  EXPECT_EQ(big.p() + used, genSlistNextPtr(big.p(), 8));
  expectTree(src.p());  // the source stays valid

  // Smaller buffer that still holds what is in use (lower address or higher:
  // the distance may be negative).
  xui32 usedBig = genSlistGetUsedSize(big.p());
  // usedBig is the 552-byte header plus 8-byte-rounded blocks, a multiple of 8, so usedBig + 16
  // leaves exactly 16 free bytes.
  Buf small(usedBig + 16);
  memcpy(small.p(), big.p(), usedBig);
  // small may sit below or above big in memory, so the distance may be negative, and the rewrite
  // must handle both signs.
  ASSERT_NE(nullptr, genSlistModifyOffset(small.p(), usedBig + 16, uFalse));
  expectTree(small.p());
  EXPECT_EQ(16u, hdr(small.p()).mFreeSlistSize);

  // Too small for what is in use: refused, nothing changed.
  Buf tiny(used);
  // tiny holds the copy, but the arena is declared one byte shorter than the content in use.
  memcpy(tiny.p(), src.p(), used);
  std::vector<char> snap(tiny.p(), tiny.p() + used);
  // The refusal text carries the used size and the offered size, and the snapshot proves that no
  // byte was changed.
  EXPECT_EQ(nullptr, genSlistModifyOffset(tiny.p(), used - 1, uTrue));
  char text[128];
  snprintf(text, sizeof(text), "Invalid size(%u/%u) for gSModifyOffset()\n", used, used - 1);
  EXPECT_STREQ(text, errorData.string);
  EXPECT_EQ(0, memcmp(snap.data(), tiny.p(), used));
}

TEST(GenSList, RebaseSkipsFieldsOutsideTheNewDataAreaWhateverIsCheck) {
  // Both check flags must give the same outcome.
  for (Boolean isCheck : {uTrue, uFalse}) {
    Buf src(1024);
    ASSERT_EQ(uTrue, genSlistInit(src.p(), 1024, 4));
    buildTree(src.p());
    // A field recorded far beyond what is in use (caller-recorded, legal in
    // the big source arena) must not be written in a small copy.
    ASSERT_EQ(uTrue, genSlistAddOffset(reinterpret_cast<GenSlistPrim*>(src.p()), 800));
    // The offset 800 was recorded without allocating, so used covers only the tree, and a copy of
    // used + 16 bytes ends well before offset 800.
    xui32 used = genSlistGetUsedSize(src.p());
    std::unique_ptr<char[]> copy(new char[used + 16]);
    memcpy(copy.get(), src.p(), used);
    // Clearing the message first proves that the prefix check below sees text set by this rebase.
    errorData.string[0] = '\0';
    // The rebase still succeeds; the field outside the new data area is reported through errorData
    // and not written.
    ASSERT_NE(nullptr, genSlistModifyOffset(copy.get(), used + 16, isCheck));
    EXPECT_EQ(0, strncmp("Invalid pData(0x", errorData.string, 16)) << errorData.string;
    // The fields inside the copy are still rewritten correctly.
    Node* top = static_cast<Node*>(genSlistGetDataPtr(copy.get(), 0));
    EXPECT_STREQ("hello", top->text);
    EXPECT_STREQ("world", top->child->text);
  }
}

TEST(GenSList, RebaseRefusesDamagedHeaders) {
  Buf src(512);
  // Four slots give a 56-byte header.
  ASSERT_EQ(uTrue, genSlistInit(src.p(), 512, 4));
  buildTree(src.p());
  xui32 used = genSlistGetUsedSize(src.p());
  struct Damage {
    const char* what;
    void (*apply)(GenSlistPrim&);
  };
  const Damage damages[] = {
      {"not valid", [](GenSlistPrim& h) { h.mIsValid = uFalse; }},
      {"null address", [](GenSlistPrim& h) { h.mBuffAddr = 0; }},
      {"offset/slots disagree", [](GenSlistPrim& h) { h.mNumOfPtr = 1000; }},
      {"used count above capacity", [](GenSlistPrim& h) { h.mNumOfUsedPtr = 5; }},
      {"free above total", [](GenSlistPrim& h) { h.mFreeSlistSize = h.mTotSlistSize + 8; }},
      {"cur offset disagrees", [](GenSlistPrim& h) { h.mCurOffset += 64; }},
  };
  // Each case damages one field of a fresh copy's header. The rebase must refuse with the header
  // check text and leave the damaged header bytes exactly as they were.
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Buf dst(512);
    memcpy(dst.p(), src.p(), used);
    GenSlistPrim h = hdr(dst.p());
    d.apply(h);
    memcpy(dst.p(), &h, sizeof(h));
    EXPECT_EQ(nullptr, genSlistModifyOffset(dst.p(), 512, uTrue));
    EXPECT_EQ(0, strncmp("Invalid buff, mIsValid(", errorData.string, 23)) << errorData.string;
    EXPECT_EQ(0, memcmp(&h, dst.p(), sizeof(h)));
  }
  // A buffer whose data area would be empty after the header.
  Buf dst(512);
  memcpy(dst.p(), src.p(), used);
  GenSlistPrim h = hdr(dst.p());
  h.mCurOffset = h.mSlistOffset;
  h.mFreeSlistSize = h.mTotSlistSize;
  h.mNumOfUsedPtr = 0;
  memcpy(dst.p(), &h, sizeof(h));
  // 56 + 7 = 63 bytes leave only 7 data bytes, which round down to an empty data area, so the
  // rebase is refused.
  EXPECT_EQ(nullptr, genSlistModifyOffset(dst.p(), h.mSlistOffset + 7, uTrue));
  EXPECT_STREQ("Invalid size(-1/63/56) for genSlistModifyOffset()\n", errorData.string);
}

TEST(GenSList, UnalignedBlocksAndCleanReuse) {
  Buf b(256);
  // Offsetting by one puts the arena at an odd address.
  char* p = b.p() + 1;  // an arena inside a packed structure
  // One slot gives a 44-byte header; the data area 156 rounds down to 152.
  ASSERT_EQ(uTrue, genSlistInit(p, 200, 1));
  char* first = static_cast<char*>(genSlistNextPtr(p, 5));
  strcpy(first, "abcd");
  // NoChkAlign takes exactly 3 bytes, and the next NextPtr starts at first + 11: NextPtr rounds
  // only sizes, not the current position.
  char* odd = static_cast<char*>(genSlistNextPtrNoChkAlign(p, 3));
  EXPECT_EQ(first + 8, odd);
  EXPECT_EQ(first + 11, genSlistNextPtr(p, 8));
  EXPECT_EQ(nullptr, genSlistNextPtrNoChkAlign(p, 1000));
  // Free space is 152 - (8 + 3 + 8) = 133.
  EXPECT_STREQ("Invalid size(1000/133) for gSNextPtrNoChkAlign()\n", errorData.string);
  // Clean resets the counters and the recorded table but leaves the bytes in place.
  genSlistClean(p);
  GenSlistPrim h = hdr(p);
  EXPECT_EQ(h.mTotSlistSize, h.mFreeSlistSize);
  EXPECT_EQ(h.mSlistOffset, h.mCurOffset);
  EXPECT_EQ(0u, h.mNumOfUsedPtr);
  EXPECT_EQ(uTrue, h.mIsValid);
  EXPECT_STREQ("abcd", first);  // bytes are not cleared
  // The next allocation reuses the first position.
  EXPECT_EQ(first, genSlistNextPtr(p, 16));
}

TEST(GenSList, ValidityRangeAndDebugText) {
  Buf b(256);
  ASSERT_EQ(uTrue, genSlistInit(b.p(), 128, 0));
  // Valid pointers run from the data start b+40 through the buffer end b+128, both included.
  EXPECT_EQ(uTrue, genSlistChkValidity(b.p(), b.p() + 40));
  EXPECT_EQ(uTrue, genSlistChkValidity(b.p(), b.p() + 128));
  EXPECT_EQ(uFalse, genSlistChkValidity(b.p(), b.p() + 39));
  char want[256];
  snprintf(want, sizeof(want), "Invalid pData(0x%p) for mBuffAddr(0x%p), mSlistOffset(40), mBuffSize(128)",
           static_cast<void*>(b.p() + 129), static_cast<void*>(b.p()));
  // This text names the pointer, the buffer address, the slist offset and the buffer size, and has
  // no trailing newline.
  EXPECT_EQ(uFalse, genSlistChkValidity(b.p(), b.p() + 129));
  EXPECT_STREQ(want, errorData.string);
  EXPECT_EQ(uFalse, genSlistChkValidity(b.p(), nullptr));
  snprintf(want, sizeof(want), "Invalid NULL(0x%p,0x%p) for genSlistChkValidity()\n", static_cast<void*>(b.p()),
           static_cast<void*>(nullptr));
  EXPECT_STREQ(want, errorData.string);

  genSlistNextPtr(b.p(), 8);
  // A null name prints the [Debug] label. mCurOffset 48 is absolute (40 + 8), and free is 88 - 8 =
  // 80.
  genSlistDebug(b.p(), nullptr);
  char dump[512];
  snprintf(dump, sizeof(dump),
           "\n==============================================================\n[Debug]\nmBuffAddr(0x%p) "
           "mBuffSize(128)\nmSlistOffset(40) mTotSlistSize(88) mFreeSlistSize(80)\nmCurOffset(48)\tmNumOfPtr(0) "
           "mNumOfUsedPtr(0) mIsValid(1)\n==============================================================\n",
           static_cast<void*>(b.p()));
  EXPECT_STREQ(dump, errorData.string);
  genSlistDebug(b.p(), "SipMsg");
  EXPECT_NE(nullptr, strstr(errorData.string, "\n[SipMsg]\n"));
}

TEST(GenSList, NullBufferTexts) {
  struct Case {
    const char* text;
    void (*call)();
  };
  // Captureless lambdas convert to the plain function pointers in Case.
  const Case cases[] = {
      {"Invalid NULL buff for genSlistNextPtr()\n", [] { EXPECT_EQ(nullptr, genSlistNextPtr(nullptr, 8)); }},
      {"Invalid NULL buff for genSlistNextPtr()\n",
       [] { EXPECT_EQ(nullptr, genSlistNextPtr(nullptr, 8, 0, uTrue)); }},
      {"Invalid NULL for gSNextPtrNoChkAlign()\n", [] { EXPECT_EQ(nullptr, genSlistNextPtrNoChkAlign(nullptr, 8)); }},
      {"Invalid NULL for genSlistDelOffset()\n", [] { EXPECT_EQ(uFalse, genSlistDelOffset(nullptr)); }},
      {"Invalid NULL for genSlistModifyOffset()\n",
       [] { EXPECT_EQ(nullptr, genSlistModifyOffset(nullptr, 100, uTrue)); }},
      {"Invalid NULL for genSlistGetUsedSize()\n", [] { EXPECT_EQ(0u, genSlistGetUsedSize(nullptr)); }},
      {"Invalid NULL for genSlistGetHdrSize()\n", [] { EXPECT_EQ(0u, genSlistGetHdrSize(nullptr)); }},
      {"Invalid NULL for genSlistGetDataSize()\n", [] { EXPECT_EQ(0u, genSlistGetDataSize(nullptr)); }},
      {"Invalid NULL for genSlistGetOffset()\n", [] { EXPECT_EQ(0u, genSlistGetOffset(nullptr)); }},
      {"Invalid NULL for genSlistGetDataPtr()\n", [] { EXPECT_EQ(nullptr, genSlistGetDataPtr(nullptr, 0)); }},
      {"Invalid NULL for genSlistClean()\n", [] { genSlistClean(nullptr); }},
      {"Invalid NULL for genSlistDebug()\n", [] { genSlistDebug(nullptr, "x"); }},
  };
  for (const Case& c : cases) {
    // Clearing before each call keeps a text left by the previous case from passing the check.
    errorData.string[0] = '\0';
    c.call();
    EXPECT_STREQ(c.text, errorData.string);
  }
}

}  // namespace
