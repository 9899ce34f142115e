// Segment functions over real System V segments.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include "ShmTestUtil.h"
#include "UShm.h"

using shmtest::KeyGuard;
using shmtest::LogCapture;

namespace {

// Returns the size that IPC_STAT reports for the segment, or 0 when shmctl fails, so a removed or
// invalid id reads as size 0 instead of stopping the test.
size_t segSize(int id) {
  struct shmid_ds ds;
  return shmctl(id, IPC_STAT, &ds) == 0 ? ds.shm_segsz : 0;
}

TEST(UShmTest, CreateRefusesAnExistingKeyAndDeleteRemoves) {
  KeyGuard keys;
  LogCapture log;
  key_t key = keys.mNew();
  // A key fresh from KeyGuard has no segment yet, so the lookup fails before anything is created.
  EXPECT_EQ(uShmIsExist(key), USHM_FAIL);

  int id = uShmCreate(key, 4096);
  ASSERT_GE(id, 0);
  EXPECT_EQ(uShmIsExist(key), id);
  EXPECT_EQ(segSize(id), 4096u);
  EXPECT_FALSE(log.mHas("error"));

  // A second create on the same key fails with the "File exists" error, so uShmCreate never
  // returns an existing segment.
  EXPECT_EQ(uShmCreate(key, 4096), USHM_FAIL);
  EXPECT_TRUE(log.mHas("<uShmCreate()> shmget() error(File exists)"));

  EXPECT_EQ(uShmDelete(id), 0);
  EXPECT_EQ(uShmIsExist(key), USHM_FAIL);
  // The id is already gone after the first delete, so shmctl fails and the error text is logged.
  EXPECT_EQ(uShmDelete(id), USHM_FAIL);
  EXPECT_TRUE(log.mHas("<uShmDelete()> shmctl() error("));
}

TEST(UShmTest, OpenCreatesOrReusesAndAttachTakesOnlyExisting) {
  KeyGuard keys;
  LogCapture log;
  key_t key = keys.mNew();

  // The pointer starts as a non-null marker so the test can see that a failed attach writes
  // nullptr instead of leaving the old value in place.
  void* p = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(uShmAttach(key, 64, &p), USHM_FAIL);
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(log.mHas("<uShmAttach(key=" ));

  void* a = nullptr;
  int id = uShmOpen(key, 8192, &a);
  ASSERT_GE(id, 0);
  ASSERT_NE(a, nullptr);
  // A byte is written through the first mapping so the later mappings can prove they see the same
  // memory.
  static_cast<char*>(a)[100] = 'x';

  // Reuse by open and by attach: the same segment at other addresses.
  void* b = nullptr;
  void* c = nullptr;
  EXPECT_EQ(uShmOpen(key, 8192, &b), id);
  EXPECT_EQ(uShmAttach(key, 4096, &c), id);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  // Every open or attach makes its own mapping, so the addresses differ even though the id is the
  // same.
  EXPECT_NE(a, b);
  EXPECT_EQ(static_cast<char*>(b)[100], 'x');
  EXPECT_EQ(static_cast<char*>(c)[100], 'x');

  // An existing segment smaller than asked is not taken.
  void* d = reinterpret_cast<void*>(0x1);
  // A request for 16384 bytes is larger than the 8192-byte segment, so it is refused; the
  // 4096-byte request above was smaller and was accepted.
  EXPECT_EQ(uShmAttach(key, 8192 * 2, &d), USHM_FAIL);
  EXPECT_EQ(d, nullptr);

  EXPECT_EQ(uShmClose(a), 0);
  EXPECT_EQ(uShmClose(b), 0);
  EXPECT_EQ(uShmClose(c), 0);
  // c was detached on the line before, so this second shmdt fails.
  EXPECT_EQ(uShmClose(c), USHM_FAIL);
  EXPECT_TRUE(log.mHas("<uShmClose()> shmdt() error("));
  EXPECT_EQ(uShmDelete(id), 0);
}

TEST(UShmTest, OpenBySizeReusesOnlyTheExactSize) {
  KeyGuard keys;
  LogCapture log;
  key_t key = keys.mNew();

  void* a = nullptr;
  Boolean reuse = uTrue;
  // reuse starts as uTrue so the test can see that a fresh creation overwrites it with uFalse.
  int id = uShmOpenBySize(key, 5000, &a, &reuse);
  ASSERT_GE(id, 0);
  EXPECT_EQ(reuse, uFalse);
  EXPECT_EQ(segSize(id), 5000u);

  void* b = nullptr;
  EXPECT_EQ(uShmOpenBySize(key, 5000, &b, &reuse), id);
  EXPECT_EQ(reuse, uTrue);
  ASSERT_NE(b, nullptr);

  void* c = reinterpret_cast<void*>(0x1);
  // A request for 4000 bytes is refused against the 5000-byte segment even though it is smaller;
  // uShmAttach accepts any segment at least as large as asked.
  EXPECT_EQ(uShmOpenBySize(key, 4000, &c, &reuse), USHM_FAIL);
  EXPECT_EQ(c, nullptr);
  EXPECT_TRUE(log.mHas("<uShmOpenBySize()> shm size error: request size(4000) != current size(5000)"));

  // A null reuse pointer is refused even when the size matches.
  EXPECT_EQ(uShmOpenBySize(key, 5000, &c, nullptr), USHM_FAIL);
  uShmClose(a);
  uShmClose(b);
  uShmDelete(id);
}

TEST(UShmTest, OpenByAddrAttachesExactlyAtTheBaseAddress) {
  KeyGuard keys;
  LogCapture log;
  key_t key = keys.mNew();

  // With a base address the segment must already exist.
  char reserve = 0;
  // p points at a local byte, so it is non-null and the test can check that the failure resets it.
  void* p = &reserve;
  // The key has no segment yet and a base address is given, so shmget fails; the record is logged
  // under uShmOpen's name.
  EXPECT_EQ(uShmOpenByAddr(key, 4096, &p, reinterpret_cast<void*>(0x10000000)), USHM_FAIL);
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(log.mHas("<uShmOpen()> shmget() error("));

  // Without a base address: created like uShmOpen.
  void* a = nullptr;
  int id = uShmOpenByAddr(key, 4096, &a, nullptr);
  ASSERT_GE(id, 0);
  ASSERT_NE(a, nullptr);
  strcpy(static_cast<char*>(a), "shared");
  EXPECT_TRUE(log.mHas("attach("));

  // A mapping of our own at a page-aligned address is replaced by the segment.
  void* base = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(base, MAP_FAILED);
  void* b = nullptr;
  // With a size of 0 on an existing segment, the same id comes back.
  EXPECT_EQ(uShmOpenByAddr(key, 0, &b, base), id);
  EXPECT_EQ(b, base);
  EXPECT_STREQ(static_cast<char*>(b), "shared");
  char want[128];
  // The expected record shows the requested address and the address obtained, and both must equal
  // base.
  snprintf(want, sizeof(want), "<uShmOpenByAddr(id=%d key=%x)> attach(%p) <--(%p)", id, static_cast<unsigned>(key),
           base, base);
  EXPECT_TRUE(log.mHas(want)) << log.mText();

  // A base address that cannot be used fails the attach.
  void* c = nullptr;
  // base + 1 is not page-aligned, so shmat cannot attach there.
  EXPECT_EQ(uShmOpenByAddr(key, 0, &c, static_cast<char*>(base) + 1), USHM_FAIL);
  EXPECT_EQ(c, nullptr);
  EXPECT_TRUE(log.mHas("<uShmOpenByAddr()> shmat() error("));

  uShmClose(a);
  uShmClose(b);
  uShmDelete(id);
}

TEST(UShmTest, NullResultPointerIsRefused) {
  KeyGuard keys;
  key_t key = keys.mNew();
  EXPECT_EQ(uShmOpen(key, 64, nullptr), USHM_FAIL);
  EXPECT_EQ(uShmAttach(key, 64, nullptr), USHM_FAIL);
  EXPECT_EQ(uShmOpenByAddr(key, 64, nullptr, nullptr), USHM_FAIL);
  Boolean reuse;
  EXPECT_EQ(uShmOpenBySize(key, 64, nullptr, &reuse), USHM_FAIL);
  EXPECT_EQ(uShmIsExist(key), USHM_FAIL);
}

}  // namespace
