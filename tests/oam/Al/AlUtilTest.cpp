// The mapping between agent libraries and their module ids, both ways, with
// the values that belong to no library; the agent manager's texts; the
// pack walker against packs that hold less than their messages announce.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AlUtil.h"
#include "OamTestUtil.h"

using oamtest::LogCapture;

namespace {

// Each of the six libraries maps to its module id, and that id maps back to the same library, so
// the two lookups stay inverse over the whole table.
TEST(AlUtil, LibraryAndModuleIdBothWays) {
  struct Case {
    OalLib lib;
    OaModId mod;
  };
  const Case cases[] = {{oalLib_Event, oaModIdAlEvt}, {oalLib_Msrmt, oaModIdAlMsrmt}, {oalLib_Conf, oaModIdAlCfg},
                        {oalLib_Rscmt, oaModIdAlRscmt}, {oalLib_Trace, oaModIdAlTrc},  {oalLib_Test, oaModIdAlTst}};
  for (const Case& c : cases) {
    EXPECT_EQ(alUtilGetModId(c.lib), c.mod) << "library " << c.lib;
    EXPECT_EQ(alUtilGetLibType(c.mod), c.lib) << "module " << c.mod;
  }
  // A module value given as a bare number is looked up like a named one: 0x105 is expected to give
  // the measurement library.
  EXPECT_EQ(alUtilGetLibType(static_cast<OaModId>(0x105)), oalLib_Msrmt);
}

// Inputs outside the table fall to the sentinels. A library of oalLib_Max or -1 gives oaModIdMax,
// whose value is pinned at 0x801. Module ids that belong to no agent library give oalLib_Max.
TEST(AlUtil, ValuesOfNoLibrary) {
  EXPECT_EQ(alUtilGetModId(oalLib_Max), oaModIdMax);
  EXPECT_EQ(static_cast<int>(alUtilGetModId(oalLib_Max)), 0x801);
  EXPECT_EQ(alUtilGetModId(static_cast<OalLib>(-1)), oaModIdMax);
  // This list mixes named ids of non-agent modules, oaModIdMax itself, numbers next to the table,
  // zero and a negative value.
  const int notLibraries[] = {oaModIdAmApp, oaModIdAmTrc, oaModIdOmif, oaModIdIf, oaModIdMax, 0x106, 0xFF, 0, -1};
  for (int m : notLibraries) EXPECT_EQ(alUtilGetLibType(static_cast<OaModId>(m)), oalLib_Max) << "module " << m;
}

// A known value prints as its enumerator's name. Anything else prints as "Unknown(n)" with n in
// decimal, negatives included. The Max sentinels count as unknown: 6 for libraries, 5 for
// notifications.
TEST(AlUtil, TextsOfKnownAndUnknownValues) {
  const struct {
    std::string mGot;
    const char* mWant;
  } cases[] = {
      {alUtilConnectSt2Str(alConnStDisconnecting), "alConnStDisconnecting"},
      {alUtilRegProcSt2Str(alRegProcStReqUnreg), "alRegProcStReqUnreg"},
      {alUtilRegSt2Str(alRegStUnregisterd), "alRegStUnregisterd"},
      {alUtilRegSt2Str(alRegStRegisterd), "alRegStRegisterd"},
      {alUtilRegSt2Str(static_cast<AlRegSt>(7)), "Unknown(7)"},
      {alUtilSvcSt2Str(alSvcStIn), "alSvcStIn"},
      {alUtilMsgBdlType2Str(alMsgBdlTypeTime), "alMsgBdlTypeTime"},
      {alUtilMsgBdlType2Str(static_cast<AlMsgBdlType>(-2)), "Unknown(-2)"},
      {alUtilLibType2Str(oalLib_Msrmt), "oalLib_Msrmt"},
      {alUtilLibType2Str(oalLib_Max), "Unknown(6)"},
      {alUtilNtfyType2Str(alNtfySndMgMsg), "alNtfySndMgMsg"},
      {alUtilNtfyType2Str(alNtfyMax), "Unknown(5)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.mGot, c.mWant);
  // OalBlkInfo holds a non-const char pointer, so the name lives in a writable array.
  char name[] = "TORQ";
  OalBlkInfo blk{name, 3};
  EXPECT_STREQ(alUtilBlkInfo2Str(&blk), "blkname:TORQ, instid:3");
  // The buffer is 128 characters: a long name is cut, never overrun.
  std::string longName(300, 'b');
  OalBlkInfo big{&longName[0], 1};
  // The 300-character name overflows the 128-character buffer, so the text comes back as 127
  // characters plus its terminating NUL.
  EXPECT_EQ(std::string(alUtilBlkInfo2Str(&big)).size(), 127u);
}

// A pack of count announced messages built from (body size in the head,
// body bytes present) pairs, cut to `cut` bytes when given.
std::vector<uint8_t> packOf(xui32 count, const std::vector<std::pair<xui32, xui32>>& msgs, size_t cut = SIZE_MAX) {
  // The pack head starts zeroed and is filled only after the messages and the cut, so it can count
  // the bytes actually present.
  std::vector<uint8_t> out(OA_MSG_PACK_HEAD_LEN, 0);
  for (const auto& m : msgs) {
    OaMsgHeader h{};
    h.mType = oaMsgTypeRequest;
    h.mBodySize = m.first;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&h);
    out.insert(out.end(), p, p + sizeof(h));
    // The filler is m.second copies of the buffer size before the insert, truncated to a byte;
    // only the count matters to the walker.
    out.insert(out.end(), m.second, static_cast<uint8_t>(out.size()));
  }
  // The cut happens before the pack head is written, so mMsgSize always matches the bytes present.
  // Only the announced count, or a message's own body size, can disagree with the buffer.
  if (cut < out.size()) out.resize(cut);
  OaMsgPackHeader ph{};
  ph.mMsgNum = count;
  ph.mMsgSize = static_cast<xui32>(out.size() - OA_MSG_PACK_HEAD_LEN);
  memcpy(out.data(), &ph, sizeof(ph));
  return out;
}

TEST(AlUtil, PackWalkerStopsAtTheFirstMessageThePackDoesNotHold) {
  struct Case {
    const char* name;
    std::vector<uint8_t> pack;
    xui32 handed;      // messages handed to the visitor
    const char* line;  // the DEB2 line of the stop, or null
  };
  // The pack head is 16 bytes and a message head 24. "head cut at 23" keeps 28 bytes of the first
  // message and 23 of the second head. "second body one byte short" holds 32 bytes, then 24 + 9 =
  // 33 where 24 + 10 = 34 are announced. "body size near 4 GB" has 40 bytes for a body of
  // 0xFFFFFFF0, and its expected line stops after "msglen:", so the printed length is not pinned.
  const Case cases[] = {
      {"all whole", packOf(2, {{8, 8}, {0, 0}}), 2, nullptr},
      {"fewer than announced", packOf(3, {{8, 8}, {0, 0}}), 2, "not enougnt msg-len(bufflen:0<msgheader:24)"},
      {"head cut at 23", packOf(2, {{4, 4}, {0, 0}}, 16 + 28 + 23), 1,
       "not enougnt msg-len(bufflen:23<msgheader:24)"},
      {"head of one byte", packOf(2, {{0, 0}, {0, 0}}, 16 + 24 + 1), 1, "not enougnt msg-len(bufflen:1<msgheader:24)"},
      {"body longer than the pack", packOf(1, {{100, 40}}), 0, "not enougnt msg-len(bufflen:64<msglen:124)"},
      {"second body one byte short", packOf(2, {{8, 8}, {10, 9}}), 1, "not enougnt msg-len(bufflen:33<msglen:34)"},
      {"body size near 4 GB", packOf(2, {{0, 0}, {0xFFFFFFF0u, 16}}), 1, "not enougnt msg-len(bufflen:40<msglen:"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    std::vector<std::pair<size_t, xui32>> seen;  // offset in the pack, length
    const xui32 n = alUtilWalkPack(c.pack.data(), static_cast<xui32>(c.pack.size()),
                                   [&](const OaMsgHeader& h, const uint8_t* bytes, xui32 len) {
                                     // Each handed length must equal head plus body size, so the
                                     // visitor never gets a message shorter than it announces.
                                     EXPECT_EQ(len, OA_MSG_HEAD_LEN + h.mBodySize) << c.name;
                                     seen.push_back({static_cast<size_t>(bytes - c.pack.data()), len});
                                   });
    EXPECT_EQ(n, c.handed) << c.name;
    ASSERT_EQ(seen.size(), c.handed) << c.name;
    // Handed messages must lie back to back from the end of the pack head, in order, each wholly
    // inside the buffer.
    size_t off = OA_MSG_PACK_HEAD_LEN;
    for (const auto& s : seen) {
      EXPECT_EQ(s.first, off) << c.name;
      EXPECT_LE(s.first + s.second, c.pack.size()) << c.name;
      off += s.second;
    }
    // A stop must leave its exact line, and a pack walked to its end must leave no shortfall line
    // at all.
    if (c.line != nullptr)
      EXPECT_TRUE(log.has(c.line)) << c.name << "\n" << log.text();
    else
      EXPECT_FALSE(log.has("not enougnt")) << c.name;
  }
}

}  // namespace
