// The receive path against raw peers: TPKT, custom-head and raw streams in
// every split, invalid heads, the frame limit, frames per readiness and the
// more-packet request of the raw framing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BkCTCPTestUtil.h"
#include "BkTestLog.h"

using namespace bkt;

namespace {

// Drives one library connection (EnginePeer) from a raw socket peer and checks what its receive
// side hands to the recorder. Each test opens a fresh EnginePeer, writes bytes on ep.peer.fd, then
// runs the world with pass, runUntil or runFor until the recorder's frames or events reach a
// count. It then compares the frames, the events, the hold count and the captured log lines. feed
// paces a stream in the pieces named by Split, and wire and delivered build each frame and the
// form the read callback should receive.
enum Split { splitBytes, splitWhole, splitThrees, splitHeadThenRest };

// Writes the stream in the given pieces, giving the world a pass after each.
void feed(EnginePeer& ep, const std::string& stream, Split split) {
  // cuts holds increasing end offsets, and each piece runs from the previous cut to this one; for
  // a 10-byte stream, splitThrees gives 3, 6, 9, 10.
  std::vector<size_t> cuts;
  switch (split) {
    case splitBytes:
      for (size_t i = 1; i <= stream.size(); ++i) cuts.push_back(i);
      break;
    case splitWhole:
      cuts.push_back(stream.size());
      break;
    case splitThrees:
      for (size_t i = 3; i < stream.size(); i += 3) cuts.push_back(i);
      cuts.push_back(stream.size());
      break;
    case splitHeadThenRest:
      // The first piece is at most 2 bytes, so a head always arrives incomplete; a stream of 2
      // bytes or less goes in one piece.
      cuts.push_back(stream.size() < 2 ? stream.size() : 2);
      cuts.push_back(stream.size());
      break;
  }
  size_t from = 0;
  for (size_t to : cuts) {
    // Skips empty pieces, such as the repeated cut that splitHeadThenRest makes on a stream of 2
    // bytes or less, or an empty stream.
    if (to <= from) continue;
    ASSERT_TRUE(writeAll(ep.peer.fd, stream.substr(from, to - from)));
    pass(ep.w, 1);
    from = to;
  }
}

struct StreamCase {
  const char* name;
  BkCTCPEntityType type;
  std::vector<std::string> bodies;
};

// For TPKT, even indexes pass (3, 0) and odd indexes pass (0, 255) as tpktFrame's extra arguments,
// so one stream mixes both; every other type gets a head24 frame.
std::string wire(BkCTCPEntityType t, const std::string& body, int i) {
  if (t == bkCTCPEntityTPKT) return tpktFrame(body, i % 2 == 0 ? 3 : 0, i % 2 == 0 ? 0 : 255);
  return head24Frame(body);
}
// TPKT frames are expected in the form tpktDelivered gives, and custom-head frames exactly as
// written, head included.
std::string delivered(BkCTCPEntityType t, const std::string& w) {
  return t == bkCTCPEntityTPKT ? tpktDelivered(w) : w;
}

TEST(BkTcpFraming, FramesSurviveEverySplitOfTheStream) {
  // Empty bodies at the start, middle and end check that a head-only frame is still delivered on
  // its own and does not merge with its neighbours.
  const StreamCase cases[] = {
      {"tpkt", bkCTCPEntityTPKT, {pattern(10, 1), "", pattern(300, 2), pattern(2000, 3), ""}},
      {"head24", bkCTCPEntityHead, {"", pattern(5, 4), pattern(1500, 5), pattern(1, 6)}},
  };
  for (const auto& c : cases) {
    for (Split split : {splitBytes, splitWhole, splitThrees, splitHeadThenRest}) {
      SCOPED_TRACE(testing::Message() << c.name << " split " << split);
      EnginePeer ep;
      ASSERT_TRUE(ep.open(c.type));
      std::string stream;
      std::vector<std::string> expect;
      int i = 0;
      for (const auto& b : c.bodies) {
        std::string w = wire(c.type, b, i++);
        stream += w;
        expect.push_back(delivered(c.type, w));
      }
      feed(ep, stream, split);
      // The loop waits for at least the expected count, and then runFor gives 20 more units so
      // that any extra frame made by a wrong split is caught by the exact comparison.
      ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.frames.size() >= expect.size(); }, 3000));
      runFor(ep.w, 20);
      EXPECT_EQ(ep.rec.frames, expect);
      EXPECT_TRUE(ep.rec.events.size() == 1);  // CONNECTED only
    }
  }
}

// Each bad length must give exactly one ABORT, no frame, a released connection (hold 0) and both
// log lines.
TEST(BkTcpFraming, InvalidHeadsEndTheConnectionWithOneAbort) {
  struct Bad {
    const char* name;
    BkCTCPEntityType type;
    std::string stream;
  };
  // 65005 is one above the 65004 accepted in LongestAcceptedFrameGrowsTheBuffer; the two head
  // lengths with the top bit set would read as negative if taken as signed.
  const Bad cases[] = {
      {"tpkt length 3", bkCTCPEntityTPKT, tpktHead(3) + "xyz"},
      {"tpkt length 0", bkCTCPEntityTPKT, tpktHead(0)},
      {"tpkt length 65005", bkCTCPEntityTPKT, tpktHead(65005) + pattern(100, 1)},
      {"head length 2^31", bkCTCPEntityHead, head24Frame("", 0x80000000u)},
      {"head length -1", bkCTCPEntityHead, head24Frame("", 0xFFFFFFFFu)},
      {"head length 65001", bkCTCPEntityHead, head24Frame("", 65001)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnginePeer ep;
    ASSERT_TRUE(ep.open(c.type));
    // The capture starts before the bad bytes are handled, so the lines logged while rejecting the
    // head are seen.
    BkTestLog log(L_CRIT);
    ASSERT_TRUE(writeAll(ep.peer.fd, c.stream));
    ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateABORT) > 0; }, 3000));
    runFor(ep.w, 20);
    EXPECT_EQ(ep.rec.count(bkCTCPStateABORT), 1);
    EXPECT_TRUE(ep.rec.frames.empty());
    EXPECT_EQ(ep.hold(), 0u);
    EXPECT_TRUE(log.has("socket mReadBodyLen("));
    EXPECT_TRUE(log.has("<bkCTCPHandleRdFdFn> header "));
    // The peer sees its connection reset.
    int err = 0;
    bool eof = false;
    readSome(ep.peer.fd, 100, &eof, &err);
    // Either end-of-file or a reset counts as the connection having ended.
    EXPECT_TRUE(eof || err == ECONNRESET);
  }
}

TEST(BkTcpFraming, LongestAcceptedFrameGrowsTheBuffer) {
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityTPKT));
  std::string w = tpktFrame(pattern(65000, 9));  // length field 65004
  ASSERT_TRUE(writeAll(ep.peer.fd, w));
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.frames.size() == 1; }, 3000));
  EXPECT_EQ(ep.rec.frames[0], tpktDelivered(w));
  // The buffer length equals the frame's length field, 65004 for a 65000-byte body, and the later
  // small frame does not shrink it.
  EXPECT_EQ(ep.conn->mMsg->mReadBuffLen, 65004u);
  // A smaller frame afterwards keeps the grown buffer.
  std::string small = tpktFrame("hello");
  ASSERT_TRUE(writeAll(ep.peer.fd, small));
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.frames.size() == 2; }, 3000));
  EXPECT_EQ(ep.rec.frames[1], tpktDelivered(small));
  EXPECT_EQ(ep.conn->mMsg->mReadBuffLen, 65004u);
}

// The cases show that a nonzero request count overrides the entity count: {1,3} reads both frames
// available, {3,0} falls back to the entity's 3 and reads 2, and {0,0} still reads one frame.
TEST(BkTcpFraming, FramesPerReadinessFollowTheConnectionCount) {
  // {entity count, request count, frames after one readiness}
  const unsigned cases[][3] = {{1, 1, 1}, {1, 3, 2}, {3, 0, 2}, {0, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "entity " << c[0] << " request " << c[1]);
    BkCTCPInitOpt opt;
    bkCTCPInitOptSetDefault(&opt);
    opt.mOnePollRcvNum = c[0];
    BkCTCPReqConnOpt ro;
    bkCTCPReqConnOptSetDefault(&ro);
    ro.mOnePollRcvNum = c[1];
    EnginePeer ep;
    ASSERT_TRUE(ep.open(bkCTCPEntityTPKT, &opt, &ro));
    ASSERT_TRUE(writeAll(ep.peer.fd, tpktFrame("one") + tpktFrame("two")));
    // Waiting until the socket is readable ensures both frames are already present when the single
    // pass runs, so the frame count does not depend on timing.
    pollfd p{ep.conn->mFd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    BkTestLog log(L_DEB0);
    pass(ep.w, 1);
    EXPECT_EQ(ep.rec.frames.size(), c[2]);
    // The rcount(2) line is expected exactly when the pass read two frames.
    EXPECT_EQ(log.has("<bkCTCPHandleRdFd> rcount(2) conn: "), c[2] == 2);
    // Whatever is left comes with the next readiness; a count of 0 reads too.
    ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.frames.size() == 2; }, 2000));
  }
}

// Piece sizes are 1, 98, 195 and so on up to 1844, 18450 bytes in all; each delivered chunk must
// still be at most 1024 bytes.
TEST(BkTcpFraming, RawReadsAreDeliveredAsTheyCome) {
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityNoHead));
  std::string sent;
  for (int i = 0; i < 20; ++i) {
    std::string piece = pattern(static_cast<size_t>(1 + i * 97), static_cast<unsigned>(i));
    sent += piece;
    ASSERT_TRUE(writeAll(ep.peer.fd, piece));
    pass(ep.w, 1);
  }
  std::string got;
  ASSERT_TRUE(runUntil(ep.w,
                       [&] {
                         // got is rebuilt on each check because more frames may have arrived since
                         // the last one.
                         got.clear();
                         for (const auto& f : ep.rec.frames) got += f;
                         return got.size() >= sent.size();
                       },
                       3000));
  EXPECT_EQ(got, sent);
  for (const auto& f : ep.rec.frames) EXPECT_LE(f.size(), 1024u);
}

TEST(BkTcpFraming, MorePacketRequestCollectsBeforeDelivering) {
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityNoHead));
  std::string first = pattern(30, 1);
  std::string more = pattern(100, 2);
  // A size of 1 marks the first delivery; GetMorePkt(c, 10, 100) keeps that read from offset 10
  // and waits for 100 more bytes.
  ep.rec.onRead = [&](BkCTCPEntity*, BkCTCPConn* c, char*, unsigned len) {
    if (ep.rec.frames.size() == 1) {
      EXPECT_EQ(len, 30u);
      EXPECT_EQ(bkCTCPConnGetMorePkt(c, 10, 100), bkRtn_SUCCESS);
    }
  };
  ASSERT_TRUE(writeAll(ep.peer.fd, first));
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.frames.size() == 1; }, 3000));
  // The rest arrives in pieces; nothing is delivered before all 100 bytes.
  ASSERT_TRUE(writeAll(ep.peer.fd, more.substr(0, 40)));
  runFor(ep.w, 30);
  EXPECT_EQ(ep.rec.frames.size(), 1u);
  ASSERT_TRUE(writeAll(ep.peer.fd, more.substr(40)));
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.frames.size() == 2; }, 3000));
  // The second delivery holds bytes 10 to 29 of the first read plus all 100 new bytes, 120 in all.
  EXPECT_EQ(ep.rec.frames[1], first.substr(10) + more);
}

// With a 16-byte buffer, the first read fills it; GetMorePkt(c, 0, 0) keeps all 16 bytes, and the
// buffer must grow to at least 32 so the next 16 can join them.
TEST(BkTcpFraming, MorePacketRequestOnAFullBufferGrowsIt) {
  BkCTCPInitOpt opt;
  bkCTCPInitOptSetDefault(&opt);
  opt.mBuffLen = 16;
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityNoHead, &opt));
  ep.rec.onRead = [&](BkCTCPEntity*, BkCTCPConn* c, char*, unsigned len) {
    if (ep.rec.frames.size() == 1) {
      EXPECT_EQ(len, 16u);
      EXPECT_EQ(bkCTCPConnGetMorePkt(c, 0, 0), bkRtn_SUCCESS);
    }
  };
  std::string a = pattern(16, 1);
  std::string b = pattern(16, 2);
  ASSERT_TRUE(writeAll(ep.peer.fd, a));
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.frames.size() == 1; }, 3000));
  EXPECT_GE(ep.conn->mMsg->mReadBuffLen, 32u);
  ASSERT_TRUE(writeAll(ep.peer.fd, b));
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.frames.size() == 2; }, 3000));
  EXPECT_EQ(ep.rec.frames[1], a + b);
}

TEST(BkTcpFraming, MorePacketRequestRefusals) {
  EnginePeer tp;
  ASSERT_TRUE(tp.open(bkCTCPEntityTPKT));
  EXPECT_EQ(bkCTCPConnGetMorePkt(tp.conn, 0, 10), bkRtn_BADVAL);
  EXPECT_EQ(bkCTCPConnGetMorePkt(nullptr, 0, 10), bkRtn_BADARG);

  EnginePeer raw;
  ASSERT_TRUE(raw.open(bkCTCPEntityNoHead));
  std::vector<BkRtn> results;
  raw.rec.onRead = [&](BkCTCPEntity*, BkCTCPConn* c, char*, unsigned) {
    results.push_back(bkCTCPConnGetMorePkt(c, 11, 5));     // beyond the 10 bytes read
    // 64991 plus the 10 bytes already read comes to 65001.
    results.push_back(bkCTCPConnGetMorePkt(c, 0, 64991));  // over the frame bound
  };
  ASSERT_TRUE(writeAll(raw.peer.fd, pattern(10, 3)));
  ASSERT_TRUE(runUntil(raw.w, [&] { return raw.rec.frames.size() == 1; }, 3000));
  EXPECT_EQ(results, (std::vector<BkRtn>{bkRtn_BADVAL, bkRtn_BADVAL}));
  // Nothing pending: the next read is a frame of its own.
  ASSERT_TRUE(writeAll(raw.peer.fd, "abc"));
  ASSERT_TRUE(runUntil(raw.w, [&] { return raw.rec.frames.size() == 2; }, 3000));
  EXPECT_EQ(raw.rec.frames[1], "abc");
}

// With a count of 3 and only one byte sent, the further reads in the same pass find nothing; this
// is logged at L_CRIT, raises no event, and later data is still read.
TEST(BkTcpFraming, RawWouldBlockIsLoggedAndReadingGoesOn) {
  BkCTCPReqConnOpt ro;
  bkCTCPReqConnOptSetDefault(&ro);
  ro.mOnePollRcvNum = 3;
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityNoHead, nullptr, &ro));
  BkTestLog log(L_CRIT);
  ASSERT_TRUE(writeAll(ep.peer.fd, "x"));
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.frames.size() == 1; }, 3000));
  runFor(ep.w, 10);
  EXPECT_TRUE(log.has("socket readLen(-1) errno(11)"));
  EXPECT_EQ(ep.rec.events.size(), 1u);
  ASSERT_TRUE(writeAll(ep.peer.fd, "y"));
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.frames.size() == 2; }, 3000));
}

// 2 bytes leaves the head incomplete and 30 stops inside the body. fdInCallback starts at -2 so
// that a CLOSE callback that never runs can be told apart from one that does.
TEST(BkTcpFraming, PeerCloseMidFrameReportsCloseWithoutDelivery) {
  for (BkCTCPEntityType t : {bkCTCPEntityTPKT, bkCTCPEntityHead}) {
    for (size_t keep : {size_t(2), size_t(30)}) {
      SCOPED_TRACE(testing::Message() << "type " << t << " bytes " << keep);
      EnginePeer ep;
      ASSERT_TRUE(ep.open(t));
      int fdInCallback = -2;
      ep.rec.onEvent = [&](BkCTCPEntity*, BkCTCPConn* c, BkCTCPState s) {
        if (s == bkCTCPStateCLOSE) fdInCallback = c->mFd;
      };
      std::string w = wire(t, pattern(100, 1), 0);
      ASSERT_TRUE(writeAll(ep.peer.fd, w.substr(0, keep)));
      // Lets the engine take in the partial frame before the peer goes away.
      runFor(ep.w, 20);
      ep.peer.reset();
      ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateCLOSE) == 1; }, 3000));
      EXPECT_GE(fdInCallback, 0);  // reported before the clean
      EXPECT_TRUE(ep.rec.frames.empty());
      EXPECT_EQ(ep.hold(), 0u);
      EXPECT_EQ(ep.conn->mFd, -1);
      EXPECT_EQ(ep.conn->mEntity, nullptr);
    }
  }
}

// With no read handler, the first complete frame ends the connection with an ABORT, and nothing is
// recorded.
TEST(BkTcpFraming, MissingReadCallbackAbortsOnTheFirstFrame) {
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityTPKT));
  ep.ent->mHandleRead = nullptr;
  ASSERT_TRUE(writeAll(ep.peer.fd, tpktFrame("lost")));
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.rec.count(bkCTCPStateABORT) == 1; }, 3000));
  EXPECT_TRUE(ep.rec.frames.empty());
}

// mOnePollRcvNum 5 would let one pass read all three frames, but only one is delivered once the
// callback asks to disconnect; a requested close adds no event after CONNECTED.
TEST(BkTcpFraming, ReadCallbackMayCloseItsConnection) {
  EnginePeer ep;
  ASSERT_TRUE(ep.open(bkCTCPEntityTPKT));
  ep.rec.onRead = [&](BkCTCPEntity* e, BkCTCPConn* c, char*, unsigned) {
    EXPECT_EQ(bkCTCPRequestDisConn(e, c), bkRtn_SUCCESS);
  };
  ep.conn->mOnePollRcvNum = 5;
  ASSERT_TRUE(writeAll(ep.peer.fd, tpktFrame("a") + tpktFrame("b") + tpktFrame("c")));
  ASSERT_TRUE(runUntil(ep.w, [&] { return ep.hold() == 0; }, 3000));
  runFor(ep.w, 20);
  EXPECT_EQ(ep.rec.frames.size(), 1u);
  EXPECT_EQ(ep.rec.events.size(), 1u);  // no event for a requested close
}

}  // namespace
