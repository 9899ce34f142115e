// A fixed-seed mutation run: valid bodies truncated or with bytes flipped,
// through GetRegEvt. Under the sanitizers nothing may be reported, and every
// success must yield at most maxCount well-formed records and leave the rest
// of the caller's array alone.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "RegEvtApi.h"
#include "RegEvtTestUtil.h"

using namespace regevttest;

namespace {

std::vector<std::string> seeds() {
  std::string rich = contact("7", "sip:r@h;x=1", "terminated", "deactivated",
                             " duration-registered=\"12\" expires=\"3600\" retry-after=\"5\" q=\"0.7\" callid=\"a@b\""
                             " cseq=\"4\"",
                             "<display-name xml:lang=\"en\">R</display-name><unknown-param name=\"+sip.instance\">"
                             "&lt;urn:uuid:1&gt;</unknown-param><x:e xmlns:x=\"urn:x\" k=\"v\"><x:f/></x:e>");
  return {
      reginfo(registration("sip:alice@example.com", "a1", contacts(2, "a")) +
              registration("sip:bob@example.com", "b1", contacts(3, "b"))),
      reginfo(registration("sip:c@example.com", "c", contacts(12))),
      reginfo(registration("sip:d@example.com", "d", rich) + "<x:tail xmlns:x=\"urn:x\"/>", "9", "partial"),
      rootDoc(registration("sip:e@example.com", "e", contacts(4))),
      rootDoc(contact("1", "<![CDATA[sip:f@h;a=<b>]]>", "active", "refreshed")),
      reginfo("<registration aor=\"sip:g@h\" id=\"g\" state=\"init\"/>\n" +
              registration("sip:h@h", "h", contacts(1))),
  };
}

TEST(RegEvtMutation, TruncatedAndFlippedBodies) {
  std::mt19937 rng(0x5eed2024u);
  std::vector<std::string> bodies = seeds();
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int successes = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string body = bodies[static_cast<size_t>(pick(0, static_cast<int>(bodies.size()) - 1))];
    if (pick(0, 2) == 0) {
      body.resize(static_cast<size_t>(pick(1, static_cast<int>(body.size()))));
    } else {
      // Half of the flips stay printable ASCII, so that many bodies still
      // parse and reach the decoders with odd names, values and counts.
      for (int i = 0, n = pick(1, 3); i < n; ++i) {
        int byte = pick(0, 1) == 0 ? pick(0x20, 0x7E) : pick(0, 255);
        body[static_cast<size_t>(pick(0, static_cast<int>(body.size()) - 1))] = static_cast<char>(byte);
      }
    }
    RegEvtContact list[12];
    memset(list, 0x5A, sizeof(list));
    xi32 maxCount = pick(1, 10);
    xi32 count = -1;
    Boolean ok = GetRegEvt(body.data(), static_cast<xi32>(body.size()), list, &count, maxCount);
    size_t filled = 0;
    if (ok == uTrue) {
      ++successes;
      ASSERT_GE(count, 0) << round;
      ASSERT_LE(count, maxCount) << round;
      filled = static_cast<size_t>(count);
      for (xi32 i = 0; i < count; ++i) {
        ASSERT_NE(memchr(list[i].mAor, '\0', sizeof(list[i].mAor)), nullptr) << round;
        ASSERT_NE(memchr(list[i].mUri, '\0', sizeof(list[i].mUri)), nullptr) << round;
        EXPECT_TRUE(list[i].mState == 1 || list[i].mState == 2 || list[i].mState == -1) << round;
        EXPECT_TRUE((list[i].mEvent >= 1 && list[i].mEvent <= 9) || list[i].mEvent == -1) << round;
      }
    } else {
      ASSERT_EQ(count, -1) << round;
    }
    const unsigned char* rest = reinterpret_cast<const unsigned char*>(&list[filled]);
    for (size_t i = 0; i < (12 - filled) * sizeof(RegEvtContact); ++i) ASSERT_EQ(rest[i], 0x5A) << round;
  }
  // The run is only worth something when both outcomes occur.
  EXPECT_GT(successes, 100);
  EXPECT_LT(successes, 2900);
}

}  // namespace
