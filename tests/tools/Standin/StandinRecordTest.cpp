// The record file of the peer stand-ins: under a cap the file never passes
// it, however many records come, and between the file and the one it was
// moved to the latest records stay whole and in order.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "StandinRecord.h"

namespace {

class StandinRecordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/standinrecXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    mDir = dir;
    mPath = mDir + "/x.rec";
  }
  void TearDown() override {
    unlink(mPath.c_str());
    unlink((mPath + ".1").c_str());
    rmdir(mDir.c_str());
  }
  static long long sizeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  }
  static std::vector<std::string> lines(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
  }
  // Record n: its number and a filler of a length that varies with n.
  static std::string record(int n) { return "rec " + std::to_string(n) + " " + std::string(10 + (n * 37) % 300, 'x'); }

  std::string mDir, mPath;
};

// 100,000 records of 20 to 320 bytes under a 64 KiB cap: after every one
// the file is within the cap and as large as the writer counts, and at the
// end the moved file and the file hold the latest records, each whole, in
// order and without a gap, the file ending with the last.
TEST_F(StandinRecordFile, StaysWithinItsCapOverAHundredThousandRecords) {
  constexpr unsigned long long kCap = 64 << 10;
  StandinRecord r;
  ASSERT_TRUE(r.mOpen(mPath, kCap));
  long long largest = 0;
  for (int n = 0; n < 100000; ++n) {
    r.mWrite(record(n));
    const long long size = sizeOf(mPath);
    ASSERT_LE(size, static_cast<long long>(kCap)) << n;
    ASSERT_EQ(static_cast<unsigned long long>(size), r.mSize()) << n;
    if (size > largest) largest = size;
  }
  EXPECT_GT(largest, static_cast<long long>(kCap) - 400);  // the cap was used, not far undercut
  EXPECT_LE(sizeOf(mPath + ".1"), static_cast<long long>(kCap));
  std::vector<std::string> all = lines(mPath + ".1");
  const std::vector<std::string> last = lines(mPath);
  ASSERT_FALSE(all.empty());
  ASSERT_FALSE(last.empty());
  all.insert(all.end(), last.begin(), last.end());
  const int first = atoi(all[0].c_str() + 4);
  EXPECT_GT(first, 99000);
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], record(first + static_cast<int>(i))) << i;
  EXPECT_EQ(last.back(), record(99999));
}

// A file left larger than the cap (by a run without one) is moved away by
// the first record; with no cap (0) nothing is ever moved; a record longer
// than the cap is cut to it.
TEST_F(StandinRecordFile, OldFileNoCapAndRecordLongerThanTheCap) {
  {
    StandinRecord r;
    ASSERT_TRUE(r.mOpen(mPath, 0));
    for (int n = 0; n < 2000; ++n) r.mWrite(record(n));
    EXPECT_EQ(static_cast<long long>(r.mSize()), sizeOf(mPath));
  }
  EXPECT_GT(sizeOf(mPath), 64 << 10);
  EXPECT_EQ(sizeOf(mPath + ".1"), -1);
  {
    StandinRecord r;
    ASSERT_TRUE(r.mOpen(mPath, 64 << 10));
    EXPECT_EQ(static_cast<long long>(r.mSize()), sizeOf(mPath));  // what it held counts
    r.mWrite("first");
    EXPECT_EQ(lines(mPath), std::vector<std::string>{"first"});
    EXPECT_EQ(lines(mPath + ".1").size(), 2000u);
    r.mWrite(std::string(100 << 10, 'y'));
    EXPECT_EQ(sizeOf(mPath), 64 << 10);
    const std::vector<std::string> cut = lines(mPath);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0], std::string((64 << 10) - 1, 'y'));
    EXPECT_EQ(lines(mPath + ".1"), std::vector<std::string>{"first"});
  }
  StandinRecord closed;
  closed.mWrite("nowhere");  // no file: nothing, no fault
  EXPECT_FALSE(closed.mIsOpen());
  EXPECT_FALSE(closed.mOpen(mDir + "/no/such/dir/x.rec", 0));
}

TEST(StandinRecordCap, OptionValues) {
  const struct {
    const char* mText;
    bool mOk;
    unsigned long long mCap;
  } rows[] = {
      {"0", true, 0},
      {"65536", true, 65536},
      {"64k", true, 64 << 10},
      {"64K", true, 64 << 10},
      {"3M", true, 3ULL << 20},
      {"2G", true, 2ULL << 30},
      {"65535", false, 0},          // below the smallest cap
      {"1k", false, 0},
      {"", false, 0},
      {"M", false, 0},
      {"-1", false, 0},
      {"12m", false, 0},
      {"64kB", false, 0},
      {"99999999999999999999", false, 0},
      {"17179869184G", false, 0},   // 2^34 GiB does not fit 64 bits
  };
  for (const auto& r : rows) {
    unsigned long long cap = 7;
    EXPECT_EQ(standinParseCap(r.mText, &cap), r.mOk) << r.mText;
    if (r.mOk) {
      EXPECT_EQ(cap, r.mCap) << r.mText;
    }
  }
  unsigned long long cap = 7;
  EXPECT_FALSE(standinParseCap(nullptr, &cap));
}

}  // namespace
