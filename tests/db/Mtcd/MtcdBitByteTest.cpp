// Literal slots of the byte-string modules: VARBYTE.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "aciErrorMgr.h"
#include "mtcd.h"
#include "mtcdExtended.h"
#include "mtd.h"

namespace {

TEST(MtcdVarbyteValue, LiteralIntoAlignedImage) {
  struct Case {
    std::string token;
    acp_uint32_t offset;
    acp_uint32_t bufferSize;
    ACI_RC rc;
    ACI_RC result;
    acp_uint32_t error;
    std::vector<acp_uint8_t> bytes;
  };
  const Case cases[] = {
      {"0A1b", 1, 8, ACI_SUCCESS, ACI_SUCCESS, 0, {0x0A, 0x1B}},
      {"abc", 0, 8, ACI_SUCCESS, ACI_SUCCESS, 0, {0xAB, 0xC0}},
      {"", 3, 8, ACI_SUCCESS, ACI_SUCCESS, 0, {}},
      {"abcdef", 3, 8, ACI_SUCCESS, ACI_FAILURE, 0, {}},  // 4 + 2 + 3 > 8: no room
      {"abcd", 3, 8, ACI_SUCCESS, ACI_SUCCESS, 0, {0xAB, 0xCD}},
      {"ab x", 0, 8, ACI_FAILURE, ACI_SUCCESS, mtErrInvalidLiteral, {}},
  };
  for (const Case& c : cases) {
    std::vector<acp_uint8_t> buffer(c.bufferSize, 0xEE);
    mtcColumn column{};
    acp_uint32_t offset = c.offset;
    ACI_RC result = ACI_FAILURE;
    ASSERT_EQ(mtcdVarbyte.value(nullptr, &column, buffer.data(), &offset, c.bufferSize, c.token.data(),
                                static_cast<acp_uint32_t>(c.token.size()), &result),
              c.rc)
        << c.token;
    if (c.rc != ACI_SUCCESS) {
      EXPECT_EQ(aciGetErrorCode(), c.error) << c.token;
      continue;
    }
    ASSERT_EQ(result, c.result) << c.token;
    if (result != ACI_SUCCESS) {
      EXPECT_EQ(offset, c.offset);
      continue;
    }
    const acp_uint32_t aligned = (c.offset + 1) & ~1u;
    acp_uint16_t length;
    memcpy(&length, buffer.data() + aligned, 2);
    EXPECT_EQ(length, c.bytes.size()) << c.token;
    EXPECT_EQ(std::vector<acp_uint8_t>(buffer.begin() + aligned + 2, buffer.begin() + aligned + 2 + length), c.bytes);
    EXPECT_EQ(column.module, &mtcdVarbyte);
    EXPECT_EQ(column.precision, static_cast<acp_sint32_t>(length));
    EXPECT_EQ(column.offset, aligned);
    EXPECT_EQ(column.size, 2u + length);
    EXPECT_EQ(offset, aligned + 2 + length);
  }
}

TEST(MtcdVarbyteValue, CountBeyondSixteenBitsIsRefused) {
  const std::string token(2 * 65536, 'f');
  std::vector<acp_uint8_t> buffer(2 + token.size() / 2);
  mtcColumn column{};
  acp_uint32_t offset = 0;
  ACI_RC result = ACI_FAILURE;
  EXPECT_EQ(mtcdVarbyte.value(nullptr, &column, buffer.data(), &offset, static_cast<acp_uint32_t>(buffer.size()),
                              token.data(), static_cast<acp_uint32_t>(token.size()), &result),
            ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLength);
}

}  // namespace
