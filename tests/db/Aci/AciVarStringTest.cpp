// Piece-built text over a memory pool.
#include <gtest/gtest.h>

#include <string>

#include "aciVarString.h"

namespace {

constexpr acp_uint32_t sPieceSize = 64;
// Text bytes one piece holds: the piece size less its header and the byte for the terminator that
// text() checks.
constexpr acp_uint32_t sCapacity = sPieceSize - ACI_VAR_STRING_PIECE_HEADER - 1;

struct VarStringFixture : ::testing::Test {
  acl_mem_pool_t mPool;
  aciVarString mStr;
  void SetUp() override {
    ASSERT_EQ(0, aclMemPoolCreate(&mPool, sPieceSize, 4, 0));
    // Pieces are as large as the pool's elements, so each piece fits one element.
    aciVarStringInitialize(&mStr, &mPool, sPieceSize);
  }
  void TearDown() override {
    // The string is finalized while the pool it was given still exists.
    aciVarStringFinalize(&mStr);
    aclMemPoolDestroy(&mPool);
  }
  std::string text() {
    std::string sOut;
    // The piece list is circular with mPieceList as its sentinel; each node's mObj is a piece
    // whose text must end in a terminator at mLength.
    for (acp_list_node_t* n = mStr.mPieceList.mNext; n != &mStr.mPieceList; n = n->mNext) {
      const aciVarStringPiece* p = static_cast<const aciVarStringPiece*>(n->mObj);
      EXPECT_EQ('\0', p->mData[p->mLength]);
      sOut.append(p->mData, p->mLength);
    }
    return sOut;
  }
  size_t pieces() {
    size_t sCount = 0;
    for (acp_list_node_t* n = mStr.mPieceList.mNext; n != &mStr.mPieceList; n = n->mNext) sCount++;
    return sCount;
  }
};

TEST_F(VarStringFixture, PiecesFillInOrder) {
  const std::string sFull(sCapacity, 'a');
  // Exactly sCapacity characters fill one piece; the single "b" then needs a second.
  ASSERT_EQ(ACE_RC_SUCCESS, aciVarStringAppendLength(&mStr, sFull.data(), sCapacity));
  EXPECT_EQ(1U, pieces());
  ASSERT_EQ(ACE_RC_SUCCESS, aciVarStringAppend(&mStr, "b"));
  EXPECT_EQ(2U, pieces());
  EXPECT_EQ(sFull + "b", text());
  EXPECT_EQ(sCapacity + 1, aciVarStringGetLength(&mStr));

  // A long text spans several pieces and reads back whole.
  std::string sLong;
  for (int i = 0; i < 500; i++) sLong += static_cast<char>('A' + i % 26);
  // Print replaces the content rather than appending, as the text read back shows.
  ASSERT_EQ(ACE_RC_SUCCESS, aciVarStringPrint(&mStr, sLong.c_str()));
  EXPECT_EQ(sLong, text());
  // Ceiling division: a capacity of 48 would give (500 + 47) / 48 = 11 pieces.
  EXPECT_EQ((500 + sCapacity - 1) / sCapacity, pieces());

  // ACP_TRUE keeps one empty piece; ACP_FALSE below releases every piece, and a zero-length append
  // afterwards takes none.
  ASSERT_EQ(ACE_RC_SUCCESS, aciVarStringTruncate(&mStr, ACP_TRUE));
  EXPECT_EQ(1U, pieces());
  EXPECT_EQ(0U, aciVarStringGetLength(&mStr));
  EXPECT_EQ("", text());
  ASSERT_EQ(ACE_RC_SUCCESS, aciVarStringTruncate(&mStr, ACP_FALSE));
  EXPECT_EQ(0U, pieces());
  EXPECT_EQ(ACE_RC_SUCCESS, aciVarStringAppendLength(&mStr, "x", 0));
  EXPECT_EQ(0U, pieces());
}

TEST_F(VarStringFixture, FormattedAppendFailsWhenCutAndAppendsNothing) {
  ASSERT_EQ(ACE_RC_SUCCESS, aciVarStringAppendFormat(&mStr, "%d-%s", 42, "x"));
  EXPECT_EQ("42-x", text());
  // piece size - 1 characters still fit the format buffer; piece size do not.
  const std::string sFits(sPieceSize - 1, 'f');
  EXPECT_EQ(ACE_RC_SUCCESS, aciVarStringAppendFormat(&mStr, "%s", sFits.c_str()));
  EXPECT_EQ("42-x" + sFits, text());
  const std::string sTooLong(sPieceSize, 'g');
  // On failure nothing at all is appended, not even a cut part.
  EXPECT_EQ(ACE_RC_FAILURE, aciVarStringAppendFormat(&mStr, "%s", sTooLong.c_str()));
  EXPECT_EQ("42-x" + sFits, text());
  // "%5s" pads "ab" on the left to width 5, and PrintFormat replaces the earlier text.
  ASSERT_EQ(ACE_RC_SUCCESS, aciVarStringPrintFormat(&mStr, "[%5s]", "ab"));
  EXPECT_EQ("[   ab]", text());
}

TEST(AciVarString, PieceSizeWithoutRoomRefusesAppends) {
  acl_mem_pool_t sPool;
  ASSERT_EQ(0, aclMemPoolCreate(&sPool, 64, 4, 0));
  aciVarString sStr;
  // A piece size of header plus one leaves no byte for text once the terminator is counted.
  aciVarStringInitialize(&sStr, &sPool, ACI_VAR_STRING_PIECE_HEADER + 1);
  EXPECT_EQ(ACE_RC_FAILURE, aciVarStringAppend(&sStr, "x"));
  aciVarStringInitialize(&sStr, &sPool, 128);  // larger than the pool's elements
  EXPECT_EQ(ACE_RC_FAILURE, aciVarStringAppend(&sStr, "x"));
  EXPECT_EQ(ACE_RC_FAILURE, aciVarStringAppendFormat(&sStr, "x"));
  aciVarStringFinalize(&sStr);
  aclMemPoolDestroy(&sPool);
}

}  // namespace
