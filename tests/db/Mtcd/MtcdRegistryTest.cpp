// Module registry: the module table row by row, lookups by number, id and
// name, NULL images by type id, the shared slot functions and the column
// helpers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "mtcHash.h"
#include "mtcc.h"
#include "mtcd.h"
#include "mtd.h"

namespace {

// Starts the library as a client does for one test and stops it afterwards.
class MtdRegistry : public ::testing::Test {
 protected:
  // Every test starts from a freshly initialized registry and leaves it finalized.
  void SetUp() override { ASSERT_EQ(ACI_SUCCESS, mtcInitializeForClient("US7ASCII")); }
  void TearDown() override { EXPECT_EQ(ACI_SUCCESS, mtcFinalizeForClient()); }
};

// One expected row per module. group is the flag masked by MTD_GROUP_MASK, and cmp is the shifted
// comparison field of the same flag.
struct ModuleRow {
  const mtdModule* record;
  const char* names[2];
  acp_sint32_t id;
  acp_uint32_t align;
  acp_uint32_t flag;
  acp_uint32_t group;
  acp_uint32_t cmp;
  acp_sint32_t maxPrecision;
  acp_sint32_t minScale;
  acp_sint32_t maxScale;
};

// The rows are in registration order, so a row's index is the module number.
const ModuleRow kModuleTable[] = {
    {&mtcdBigint, {"BIGINT", nullptr}, -5, 8, 0x00A81542, 2, 1, 19, 0, 0},
    {&mtcdBit, {"BIT", nullptr}, -7, 4, 0x0F310161, 1, 0, 128000, 0, 0},
    {&mtcdVarbit, {"VARBIT", nullptr}, -100, 4, 0x0F310051, 1, 0, 128000, 0, 0},
    {&mtcdBlob, {"BLOB", nullptr}, 30, 4, 0x07000250, 0, 0, 2147483647, 0, 0},
    {&mtcdBoolean, {"BOOLEAN", nullptr}, 16, 1, 0x00A80100, 0, 0, 1, 0, 0},
    {&mtcdChar, {"CHAR", nullptr}, 1, 2, 0x07350561, 1, 0, 32000, 0, 0},
    {&mtcdDate, {"DATE", nullptr}, 9, 4, 0x01600543, 3, 0, 19, 0, 0},
    {&mtcdDouble, {"DOUBLE", nullptr}, 8, 8, 0x00A82542, 2, 2, 15, 0, 0},
    {&mtcdFloat, {"FLOAT", nullptr}, 6, 1, 0x02A93562, 2, 3, 38, 0, 0},
    {&mtcdInteger, {"INTEGER", "INT"}, 4, 4, 0x00A81542, 2, 1, 10, 0, 0},
    {&mtcdInterval, {"INTERVAL", nullptr}, 10, 8, 0x00000104, 4, 0, 0, 0, 0},
    {&mtcdList, {"LIST", nullptr}, 10001, 8, 0x00000100, 0, 0, 0, 0, 0},
    {&mtcdNull, {"NULL", nullptr}, 0, 1, 0x00000100, 0, 0, 0, 0, 0},
    {&mtcdNumber, {"NUMBER", nullptr}, 10002, 0, 0x02AA0040, 0, 0, 38, -84, 128},
    {&mtcdNumeric, {"NUMERIC", "DECIMAL"}, 2, 1, 0x02AA3562, 2, 3, 38, -84, 128},
    {&mtcdReal, {"REAL", nullptr}, 7, 4, 0x00A82542, 2, 2, 7, 0, 0},
    {&mtcdSmallint, {"SMALLINT", nullptr}, 5, 2, 0x00A81542, 2, 1, 5, 0, 0},
    {&mtcdVarchar, {"VARCHAR", "VARCHAR2"}, 12, 2, 0x07350451, 1, 0, 32000, 0, 0},
    {&mtcdByte, {"BYTE", nullptr}, 20001, 2, 0x07310160, 0, 0, 32000, 0, 0},
    {&mtcdNibble, {"NIBBLE", nullptr}, 20002, 1, 0x0B310050, 0, 0, 254, 0, 0},
    {&mtcdClob, {"CLOB", nullptr}, 40, 4, 0x07140250, 0, 0, 2147483647, 0, 0},
    {&mtcdBinary, {"BINARY", nullptr}, -2, 8, 0x01010110, 0, 0, 2147483647, 0, 0},
    {&mtcdNchar, {"NCHAR", nullptr}, -8, 2, 0x07350161, 1, 0, 32000, 0, 0},
    {&mtcdNvarchar, {"NVARCHAR", nullptr}, -9, 2, 0x07350051, 1, 0, 32000, 0, 0},
    {&mtcdEchar, {"ECHAR", nullptr}, 60, 2, 0x1F350161, 1, 0, 10000, 0, 0},
    {&mtcdEvarchar, {"EVARCHAR", nullptr}, 61, 2, 0x1F350061, 1, 0, 10000, 0, 0},
    {&mtcdVarbyte, {"VARBYTE", "RAW"}, 20003, 2, 0x07310050, 0, 0, 32000, 0, 0},
};
constexpr acp_uint32_t kModuleCount = sizeof(kModuleTable) / sizeof(kModuleTable[0]);

std::string sNameOf(const mtdNameNode* n) { return std::string(static_cast<const char*>(n->string), n->length); }

TEST_F(MtdRegistry, EveryRowOfTheModuleTableIsRegisteredInOrder) {
  ASSERT_EQ(27u, kModuleCount);
  EXPECT_EQ(27u, mtdGetNumberOfModules());
  // 27 modules give 31 names: each module's first name plus the four second names INT, DECIMAL,
  // VARCHAR2 and RAW. Entry 27 of the module array is the null terminator.
  EXPECT_EQ(31u, mtdNumberOfModulesByName);
  EXPECT_EQ(nullptr, mtdAllModule[27]);
  for (acp_uint32_t n = 0; n < kModuleCount; n++) {
    const ModuleRow& r = kModuleTable[n];
    SCOPED_TRACE(r.names[0]);
    const mtdModule* m = nullptr;
    ASSERT_EQ(ACI_SUCCESS, mtdModuleByNo(&m, n));
    EXPECT_EQ(r.record, m);
    EXPECT_EQ(n, m->no);
    EXPECT_EQ(r.id, m->id);
    EXPECT_EQ(r.align, m->align);
    EXPECT_EQ(r.flag, m->flag);
    EXPECT_EQ(r.group, m->flag & MTD_GROUP_MASK);
    EXPECT_EQ(r.cmp, (m->flag & MTD_NUMBER_GROUP_TYPE_MASK) >> MTD_NUMBER_GROUP_TYPE_SHIFT);
    EXPECT_EQ(r.maxPrecision, m->maxPrecision);
    EXPECT_EQ(r.minScale, m->minScale);
    EXPECT_EQ(r.maxScale, m->maxScale);
    EXPECT_EQ(0, mtdGetDefaultIndexTypeID(m));
    EXPECT_EQ(1u, mtdIsUsableIndexType(m, 0));
    EXPECT_EQ(0u, mtdIsUsableIndexType(m, 1));
    EXPECT_EQ(r.record == &mtcdNumber, m->column == nullptr);  // NUMBER has no column
    EXPECT_NE(nullptr, m->initialize);
    EXPECT_NE(nullptr, m->makeColumnInfo);

    // The names in list order, each found by name.
    const mtdNameNode* node = m->names;
    for (const char* name : r.names) {
      if (name == nullptr) {
        break;
      }
      ASSERT_NE(nullptr, node);
      EXPECT_EQ(name, sNameOf(node));
      const mtdModule* byName = nullptr;
      EXPECT_EQ(ACI_SUCCESS, mtdModuleByName(&byName, name, static_cast<acp_uint32_t>(strlen(name))));
      EXPECT_EQ(r.record, byName);
      node = node->next;
    }
    EXPECT_EQ(nullptr, node);

    const mtdModule* byId = nullptr;
    // Ids can be negative, so they are passed as unsigned.
    EXPECT_EQ(ACI_SUCCESS, mtdModuleById(&byId, static_cast<acp_uint32_t>(r.id)));
    EXPECT_EQ(r.record, byId);

    // Only LIST and NUMBER have no NULL image.
    if (r.record == &mtcdList || r.record == &mtcdNumber) {
      EXPECT_EQ(nullptr, m->staticNull);
    } else {
      EXPECT_NE(nullptr, m->staticNull);
    }
  }
}

TEST_F(MtdRegistry, NumbersPastTheLastModuleAreNotFound) {
  const mtdModule* m = nullptr;
  EXPECT_EQ(ACI_SUCCESS, mtdModuleByNo(&m, 26));
  EXPECT_EQ(&mtcdVarbyte, m);
  EXPECT_EQ(ACI_FAILURE, mtdModuleByNo(&m, 27));
  EXPECT_EQ(mtErrModuleNotFound, aciGetErrorCode());
  // No message table is registered in this process, so only the placeholder message comes back.
  EXPECT_STREQ("No Error Message Loaded", aciGetErrorMsg(mtErrModuleNotFound));
}

TEST_F(MtdRegistry, TypeIdsIndexBySixBitsAndAFailedLookupKeepsTheProbe) {
  const mtdModule* m = nullptr;
  // Lookup by id indexes a 64-entry table by id & 0x3F. -5 as unsigned is 0xFFFFFFFB, which lands
  // in entry 59.
  EXPECT_EQ(ACI_SUCCESS, mtdModuleById(&m, static_cast<acp_uint32_t>(-5)));
  EXPECT_EQ(&mtcdBigint, m);
  // 69 & 0x3F = 5: SMALLINT's entry, but not its id.
  EXPECT_EQ(ACI_FAILURE, mtdModuleById(&m, 69));
  // A failed lookup still leaves the probed entry in m, and an empty entry such as 63 gives null.
  EXPECT_EQ(&mtcdSmallint, m);
  EXPECT_EQ(mtErrModuleNotFound, aciGetErrorCode());
  EXPECT_EQ(ACI_FAILURE, mtdModuleById(&m, 63));
  EXPECT_EQ(nullptr, m);
  // 27 distinct indexes.
  bool used[64] = {};
  // No two of the 27 ids may share an entry, or one module would hide another.
  for (const ModuleRow& r : kModuleTable) {
    const acp_uint32_t i = static_cast<acp_uint32_t>(r.id) & 0x3F;
    EXPECT_FALSE(used[i]) << r.names[0];
    used[i] = true;
  }
}

TEST_F(MtdRegistry, NamesAreMatchedByteForByte) {
  struct Case {
    const char* name;
    const mtdModule* module;  // null: not found
  } cases[] = {
      {"INT", &mtcdInteger},     {"VARCHAR2", &mtcdVarchar}, {"RAW", &mtcdVarbyte},
      {"DECIMAL", &mtcdNumeric}, {"varchar", nullptr},       {"VARCHAR3", nullptr},
      {"", nullptr},             {"INTE", nullptr},          {"ZZZ", nullptr},
  };
  // Names must match exactly in case and length: lowercase, a prefix, an extension and the empty
  // string all fail with mtErrModuleNotFound.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const mtdModule* m = nullptr;
    const ACI_RC rc = mtdModuleByName(&m, c.name, static_cast<acp_uint32_t>(strlen(c.name)));
    if (c.module != nullptr) {
      EXPECT_EQ(ACI_SUCCESS, rc);
      EXPECT_EQ(c.module, m);
    } else {
      EXPECT_EQ(ACI_FAILURE, rc);
      EXPECT_EQ(mtErrModuleNotFound, aciGetErrorCode());
    }
  }
  // The sorted table: every name is in mtcStrMatch order.
  const std::string longName(300, 'Q');
  const mtdModule* m = nullptr;
  // A 300-byte name is refused as well.
  EXPECT_EQ(ACI_FAILURE, mtdModuleByName(&m, longName.data(), 300));
}

TEST_F(MtdRegistry, NullImagesByTypeId) {
  const void* v = nullptr;
  acp_uint32_t size = 0;
  ASSERT_EQ(ACI_SUCCESS, mtdAssignNullValueById(4, &v, &size));
  EXPECT_EQ(4u, size);
  acp_sint32_t i;
  memcpy(&i, v, 4);
  // The INTEGER NULL image is 0x80000000, the most negative 32-bit value.
  EXPECT_EQ(static_cast<acp_sint32_t>(0x80000000U), i);

  struct Case {
    acp_sint32_t id;
    acp_uint32_t size;
  } cases[] = {{-5, 8}, {5, 2}, {7, 4}, {8, 8}};
  // Each NULL image handed out must also pass the NULL check for the same id.
  for (const Case& c : cases) {
    ASSERT_EQ(ACI_SUCCESS, mtdAssignNullValueById(static_cast<acp_uint32_t>(c.id), &v, &size));
    EXPECT_EQ(c.size, size) << c.id;
    acp_bool_t isNull = 0;
    ASSERT_EQ(ACI_SUCCESS, mtdCheckNullValueById(static_cast<acp_uint32_t>(c.id), v, &isNull));
    EXPECT_EQ(1, isNull) << c.id;
  }
  // Id 69 maps to SMALLINT's entry without being its id, so both calls fail.
  EXPECT_EQ(ACI_FAILURE, mtdAssignNullValueById(69, &v, &size));
  acp_bool_t isNull = 0;
  EXPECT_EQ(ACI_FAILURE, mtdCheckNullValueById(69, v, &isNull));
  const acp_sint32_t one = 1;
  ASSERT_EQ(ACI_SUCCESS, mtdCheckNullValueById(4, &one, &isNull));
  EXPECT_EQ(0, isNull);
}

TEST_F(MtdRegistry, SharedSlotFunctions) {
  acp_bool_t truth = 0;
  // The not-applicable slots fail with fixed error codes.
  EXPECT_EQ(ACI_FAILURE, mtdIsTrueNA(&truth, nullptr, nullptr, 1));
  EXPECT_EQ(0x20001001u, aciGetErrorCode());
  acp_sint32_t p = 0, s = 0;
  EXPECT_EQ(ACI_FAILURE, mtdGetPrecisionNA(nullptr, nullptr, 1, &p, &s));
  EXPECT_EQ(0x21002002u, aciGetErrorCode());
  acp_uint32_t off = 0;
  ACI_RC res = 0;
  EXPECT_EQ(ACI_FAILURE, mtdValueFromOracleDefault(nullptr, nullptr, &off, 0, nullptr, 0, &res));
  EXPECT_EQ(0x21002002u, aciGetErrorCode());

  int value = 7;
  void* canon = nullptr;
  // The default canonize returns the input pointer unchanged.
  EXPECT_EQ(ACI_SUCCESS, mtdCanonizeDefault(nullptr, &canon, nullptr, nullptr, &value, nullptr, nullptr));
  EXPECT_EQ(&value, canon);

  acp_uint8_t text[4] = {'x', 'x', 'x', 'x'};
  acp_uint32_t len = 4;
  res = 0;
  // encodeNA writes an empty text, sets the length to 0 and reports failure through res, while its
  // own return is success.
  EXPECT_EQ(ACI_SUCCESS, mtdEncodeNA(nullptr, &value, 4, nullptr, 0, text, &len, &res));
  EXPECT_EQ(0, text[0]);
  EXPECT_EQ(0u, len);
  EXPECT_EQ(ACI_FAILURE, res);

  res = ACI_FAILURE;
  EXPECT_EQ(ACI_SUCCESS, mtdCompileFmtDefault(nullptr, nullptr, nullptr, nullptr, 0, &res));
  EXPECT_EQ(ACI_SUCCESS, res);
  EXPECT_EQ(ACI_SUCCESS, mtdMakeColumnInfoDefault(nullptr, nullptr, 0));
  EXPECT_EQ(1.0, mtdSelectivityNA(nullptr, nullptr, nullptr, nullptr));
  const acp_double_t third = mtdSelectivityDefault(nullptr, nullptr, nullptr, nullptr);
  acp_uint64_t bits;
  memcpy(&bits, &third, 8);
  // The default selectivity is compared by its exact bits, so a value that only rounds to the same
  // decimal would not pass.
  EXPECT_EQ(0x3FD5555555555555ULL, bits);
  EXPECT_EQ(0u, mtdHeaderSizeDefault());
  EXPECT_EQ(ACP_FALSE, mtdIsNullDefault(nullptr, &value, 1));
}

TEST_F(MtdRegistry, DecodeDefaultBuildsThroughTheColumnModule) {
  mtcColumn column{};
  column.module = &mtcdInteger;
  // The alignment lets the INTEGER module store its 4-byte value directly.
  alignas(4) acp_uint8_t buffer[8] = {};
  acp_uint32_t size = sizeof(buffer);
  acp_uint8_t text[] = "1234";
  ACI_RC res = ACI_FAILURE;
  // Decoding goes through the column's module, so the text "1234" becomes the INTEGER 1234.
  EXPECT_EQ(ACI_SUCCESS, mtdDecodeDefault(nullptr, &column, buffer, &size, nullptr, 0, text, 4, &res));
  EXPECT_EQ(ACI_SUCCESS, res);
  acp_sint32_t v;
  memcpy(&v, buffer, 4);
  EXPECT_EQ(1234, v);
}

TEST_F(MtdRegistry, ColumnHelpers) {
  mtcColumn a{};
  a.type.dataTypeId = 1;
  a.type.languageId = 20000;
  a.flag = 1;
  a.precision = 10;
  // A different offset or module still counts as the same type. languageId, flag and scale each
  // break the match.
  mtcColumn b = a;
  b.offset = 40;
  b.module = &mtcdChar;
  EXPECT_EQ(1u, mtcIsSameType(&a, &b));
  b.type.languageId = 10000;
  EXPECT_EQ(0u, mtcIsSameType(&a, &b));
  b = a;
  b.flag = 2;
  EXPECT_EQ(0u, mtcIsSameType(&a, &b));
  b = a;
  b.scale = 1;
  EXPECT_EQ(0u, mtcIsSameType(&a, &b));
  EXPECT_EQ(ACI_SUCCESS, mtcInitializeColumn(&a, &mtcdChar, 1, 3, 0));
  EXPECT_EQ(10, a.precision);

  const acp_sint32_t one = 1, two = 2, null = static_cast<acp_sint32_t>(0x80000000U);
  // Integer images are compared by value, and two NULL images match.
  EXPECT_EQ(1u, mtcIsSamePhysicalImageByModule(&mtcdInteger, &one, &one));
  EXPECT_EQ(0u, mtcIsSamePhysicalImageByModule(&mtcdInteger, &one, &two));
  EXPECT_EQ(1u, mtcIsSamePhysicalImageByModule(&mtcdInteger, &null, &null));

  // CHAR images: 2-byte length, then the characters.
  alignas(2) const acp_uint8_t ab[] = {2, 0, 'a', 'b'};
  alignas(2) const acp_uint8_t ab2[] = {2, 0, 'a', 'b'};
  alignas(2) const acp_uint8_t abBlank[] = {3, 0, 'a', 'b', ' '};
  // Only the bytes the length covers are compared, so two empty images with different trailing
  // bytes match. "ab" and "ab " differ because this comparison does not pad.
  alignas(2) const acp_uint8_t empty1[] = {0, 0, 'x', 'y'};
  alignas(2) const acp_uint8_t empty2[] = {0, 0, 'z', 'w'};
  EXPECT_EQ(1u, mtcIsSamePhysicalImageByModule(&mtcdChar, ab, ab2));
  EXPECT_EQ(0u, mtcIsSamePhysicalImageByModule(&mtcdChar, ab, abBlank));
  EXPECT_EQ(1u, mtcIsSamePhysicalImageByModule(&mtcdVarchar, empty1, empty2));
  acp_bool_t isNull = 0;
  // A CHAR image of length 0 is NULL.
  ASSERT_EQ(ACI_SUCCESS, mtdCheckNullValueById(1, empty1, &isNull));
  EXPECT_EQ(1, isNull);
  const void* v = nullptr;
  acp_uint32_t size = 0;
  // NULL image sizes by id: VARCHAR is its 2-byte length alone, and NUMERIC and FLOAT are one byte
  // each.
  ASSERT_EQ(ACI_SUCCESS, mtdAssignNullValueById(12, &v, &size));
  EXPECT_EQ(2u, size);
  ASSERT_EQ(ACI_SUCCESS, mtdAssignNullValueById(2, &v, &size));
  EXPECT_EQ(1u, size);
  ASSERT_EQ(ACI_SUCCESS, mtdAssignNullValueById(6, &v, &size));
  EXPECT_EQ(1u, size);
}

// With a message table for the section the argument texts show (in a
// child: the registration is process-wide).
bool sArgumentTextsShow() {
  static acp_char_t sAny[] = "-";
  static acp_char_t sArg[] = "<0%s>";
  static acp_char_t* sTable[9] = {sAny, sAny, sAny, sAny, sAny, sAny, sAny, sAny, sArg};
  // Registers nine messages for the section, the last with an argument slot. It then
  // re-initializes the registry, since the message table must be in place before lookups format
  // their errors.
  if (aciRegistErrorFromBuffer(0x20000000, 0, 9, sTable) != 0 || mtdInitialize(nullptr, 0) != 0) {
    return false;
  }
  const mtdModule* m = nullptr;
  bool ok = mtdModuleByNo(&m, 27) == ACI_FAILURE && strcmp(aciGetErrorMsg(mtErrModuleNotFound), "(no=27)") == 0;
  // -69 as unsigned is 4294967227, and its entry 59 belongs to BIGINT, so the lookup fails. The
  // name argument is cut to 255 bytes in the message.
  ok = ok && mtdModuleById(&m, static_cast<acp_uint32_t>(-69)) == ACI_FAILURE &&
       strcmp(aciGetErrorMsg(mtErrModuleNotFound), "(type=4294967227)") == 0;
  const std::string name = "varchar" + std::string(293, 'x');
  ok = ok && mtdModuleByName(&m, name.data(), 300) == ACI_FAILURE &&
       std::string(aciGetErrorMsg(mtErrModuleNotFound)) == "(Name=\"" + name.substr(0, 255) + "\")";
  return ok;
}

TEST(MtdRegistryLife, ArgumentTextsOfFailedLookups) {
  // The child ends through _exit, so the process-wide registration never reaches the parent's
  // other tests.
  EXPECT_EXIT(_exit(sArgumentTextsShow() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(MtdRegistryLife, FinalizeTwiceAndLookupWithoutRegistry) {
  ASSERT_EQ(ACI_SUCCESS, mtdInitialize(nullptr, 0));
  EXPECT_EQ(ACI_SUCCESS, mtdFinalize());
  // A second finalize still succeeds. After it, lookups fail even for CHAR.
  EXPECT_EQ(ACI_SUCCESS, mtdFinalize());
  const mtdModule* m = &mtcdChar;
  EXPECT_EQ(ACI_FAILURE, mtdModuleById(&m, 1));
  EXPECT_EQ(ACI_FAILURE, mtdModuleByName(&m, "CHAR", 4));
}

TEST(MtdRegistryLife, ExtraGroupsAreRegisteredAfterTheClientModules) {
  // Everything is static because the captureless lambda must convert to a function pointer and can
  // reach only static objects. The registry also keeps these pointers after the call.
  static const mtdNameNode sName = {nullptr, 5, "EXTRA"};
  static mtcColumn sColumn;
  static mtdModule sExtra = {};
  sExtra.names = &sName;
  sExtra.column = &sColumn;
  sExtra.id = 10050;  // & 0x3F = 2: replaces NUMERIC's by-id entry
  sExtra.initialize = [](acp_uint32_t aNo) { return mtdInitializeModule(&sExtra, aNo); };
  mtdModule* group[] = {&sExtra, nullptr};
  mtdModule** groups[] = {group};
  // The extra group is numbered after the 27 client modules, so it becomes number 27 and the count
  // is 28. Its id takes entry 2, so NUMERIC's id 2 no longer resolves.
  ASSERT_EQ(ACI_SUCCESS, mtdInitialize(groups, 1));
  EXPECT_EQ(28u, mtdGetNumberOfModules());
  EXPECT_EQ(27u, sExtra.no);
  const mtdModule* m = nullptr;
  EXPECT_EQ(ACI_SUCCESS, mtdModuleByName(&m, "EXTRA", 5));
  EXPECT_EQ(&sExtra, m);
  EXPECT_EQ(ACI_SUCCESS, mtdModuleById(&m, 10050));
  EXPECT_EQ(ACI_FAILURE, mtdModuleById(&m, 2));
  EXPECT_EQ(ACI_SUCCESS, mtdFinalize());
  // Re-initializing without groups brings the count back to 27.
  ASSERT_EQ(ACI_SUCCESS, mtdInitialize(nullptr, 0));
  EXPECT_EQ(27u, mtdGetNumberOfModules());
  EXPECT_EQ(ACI_SUCCESS, mtdFinalize());
}

}  // namespace
