// The wire records as bytes: the OAM address byte order, a pack of one
// message laid out with the header records, the body heads behind a
// message header and the library mask table. Sizes and offsets themselves
// are fixed at compile time in OaType.h.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "OaType.h"

namespace {

xui32 wordAt(const std::vector<uint8_t>& b, size_t off) {
  return static_cast<xui32>(b[off]) | static_cast<xui32>(b[off + 1]) << 8 | static_cast<xui32>(b[off + 2]) << 16 |
         static_cast<xui32>(b[off + 3]) << 24;
}

TEST(OaType, BlkPhyFieldsFromTheLowEnd) {
  OaBlkPhy a;
  a.mValue = 0;
  a.u.mHostId = 1;
  a.u.mBlkId = 2;
  a.u.mInstId = 3;
  a.u.mSysId = 4;
  EXPECT_EQ(a.mValue, 0x04030201u);
  uint8_t bytes[4];
  memcpy(bytes, &a, 4);
  EXPECT_EQ(bytes[0], 1);  // the host id is the first byte on the wire
  EXPECT_EQ(bytes[3], 4);
  OaBlkPhy b;
  b.mValue = 0xFF000000u;
  EXPECT_EQ(b.u.mSysId, 0xFFu);
  EXPECT_EQ(b.u.mHostId, 0u);
}

TEST(OaType, OneMessagePackWithTenByteBody) {
  const char body[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  OaMsgHeader h;
  memset(&h, 0, sizeof(h));
  h.mType = oaMsgTypeResponse;
  h.mDstId.mBlk.mValue = 0x01020304;
  h.mDstId.mMod = oaModIdAmTrc;
  h.mSrcId.mBlk.mValue = 0x0A0B0C0D;
  h.mSrcId.mMod = oaModIdAlTrc;
  h.mBodySize = sizeof(body);
  OaMsgPackHeader p;
  p.mMsgNum = 1;
  p.mMsgSize = sizeof(h) + h.mBodySize;
  p.mSeqId.mFsn = 7;
  p.mSeqId.mBsn = 0;

  std::vector<uint8_t> pack(OA_MSG_PACK_HEAD_LEN + p.mMsgSize);
  memcpy(pack.data(), &p, sizeof(p));
  memcpy(pack.data() + OA_MSG_PACK_HEAD_LEN, &h, sizeof(h));
  memcpy(pack.data() + OA_MSG_PACK_HEAD_LEN + OA_MSG_HEAD_LEN, body, sizeof(body));

  ASSERT_EQ(pack.size(), 50u);
  EXPECT_EQ(p.mMsgSize, 34u);
  EXPECT_EQ(wordAt(pack, 0), 1u);
  EXPECT_EQ(wordAt(pack, 4), 34u);
  EXPECT_EQ(wordAt(pack, 8), 7u);
  EXPECT_EQ(wordAt(pack, 12), 0u);
  EXPECT_EQ(wordAt(pack, 16), 4u);  // oaMsgTypeResponse
  EXPECT_EQ(wordAt(pack, 20), 0x01020304u);
  EXPECT_EQ(wordAt(pack, 24), 0x202u);
  EXPECT_EQ(wordAt(pack, 28), 0x0A0B0C0Du);
  EXPECT_EQ(wordAt(pack, 32), 0x101u);
  EXPECT_EQ(wordAt(pack, 36), 10u);
  EXPECT_EQ(0, memcmp(pack.data() + 40, body, sizeof(body)));
}

TEST(OaType, BodyHeadsInsideTheMessage) {
  OaMsgFmt* m = new OaMsgFmt;
  memset(m, 0, sizeof(*m));
  m->mBody.mAmRes.mId = 9;
  m->mBody.mAmRes.mIsLast = uTrue;
  m->mBody.mAmRes.mRptFmt.mLen = 77;
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(m);
  std::vector<uint8_t> b(raw, raw + OA_MSG_HEAD_LEN + OA_MSG_BD_AM_RES_HEAD_LEN);
  EXPECT_EQ(wordAt(b, 24), 9u);
  EXPECT_EQ(wordAt(b, 24 + 8), 1u);
  EXPECT_EQ(wordAt(b, 24 + 16), 77u);
  // The encoded record starts right behind the 32-byte head.
  EXPECT_EQ(m->mBody.mBuff + OA_MSG_BD_AM_RES_HEAD_LEN, raw + 56);
  EXPECT_EQ(OA_MSG_BD_AM_RES_ROOM, 64992u);
  EXPECT_EQ(OA_MSG_MAX, 65048u);
  delete m;
}

TEST(OaType, LibraryMaskBitsByValue) {
  const xui32 want[][2] = {{oalLib_Event, 0x01}, {oalLib_Msrmt, 0x10}, {oalLib_Conf, 0x08},
                           {oalLib_Rscmt, 0x20}, {oalLib_Trace, 0x02}, {oalLib_Test, 0x04}};
  for (const auto& w : want) EXPECT_EQ(g_LibMask[w[0]], w[1]) << "library " << w[0];
}

}  // namespace
