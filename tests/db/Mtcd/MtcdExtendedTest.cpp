// ECHAR, EVARCHAR, CLOB and VARBYTE slots: estimates, literals, key orders
// with nulls, bounded reads of stored pieces, validation, byte order.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "aciErrorMgr.h"
#include "mtcHash.h"
#include "mtcd.h"
#include "mtcdExtended.h"
#include "mtd.h"

namespace {

// One estimate case: the module and its inputs, the expected return code, and then either the size
// or the error.
struct EstimateCase {
  const mtdModule* module;
  acp_uint32_t args;
  acp_sint32_t precision;
  ACI_RC rc;
  acp_uint32_t size;
  acp_uint32_t error;
};

TEST(MtcdExtended, Estimates) {
  // Size is header plus precision. ECHAR 4 + 65532 and VARBYTE 2 + 65534, both 65536, are the
  // largest accepted. With no arguments ECHAR gives 5 and VARBYTE 3 (header plus one), and CLOB
  // gives its 4-byte header alone.
  const EstimateCase cases[] = {
      {&mtcdEchar, 0, 0, ACI_SUCCESS, 5, 0},
      {&mtcdEchar, 1, 65532, ACI_SUCCESS, 65536, 0},
      {&mtcdEchar, 1, 65533, ACI_FAILURE, 0, mtErrInvalidLength},
      {&mtcdEvarchar, 2, 10, ACI_FAILURE, 0, mtErrInvalidScale},
      {&mtcdEvarchar, 1, -1, ACI_FAILURE, 0, mtErrInvalidLength},
      {&mtcdClob, 0, 7, ACI_SUCCESS, 4, 0},
      {&mtcdClob, 2, 10, ACI_FAILURE, 0, mtErrInvalidPrecision},
      {&mtcdVarbyte, 1, 65534, ACI_SUCCESS, 65536, 0},
      {&mtcdVarbyte, 1, 65535, ACI_FAILURE, 0, mtErrInvalidLength},
      {&mtcdVarbyte, 0, 9, ACI_SUCCESS, 3, 0},
  };
  for (const EstimateCase& c : cases) {
    acp_uint32_t size = 0, args = c.args;
    acp_sint32_t precision = c.precision, scale = 0;
    EXPECT_EQ(c.module->estimate(&size, &args, &precision, &scale), c.rc) << c.module->id << " " << c.precision;
    if (c.rc == ACI_SUCCESS) {
      EXPECT_EQ(size, c.size) << c.module->id;
      // A successful estimate sets the argument count to one.
      EXPECT_EQ(args, 1u);
    } else {
      EXPECT_EQ(aciGetErrorCode(), c.error) << c.module->id;
    }
  }
}

// What a literal parse leaves behind: the call's return code, the result flag, the filled column,
// the next free offset and the buffer.
struct Literal {
  ACI_RC rc;
  ACI_RC result;
  mtcColumn column;
  acp_uint32_t offset;
  std::vector<acp_uint8_t> buffer;
};

// Fills the buffer with 0xEE and the result with 7, so anything the call does not write stands
// out.
Literal parse(const mtdModule& aModule, const char* aToken, acp_uint32_t aSize = 64, acp_uint32_t aOffset = 0) {
  Literal l;
  memset(&l.column, 0, sizeof(l.column));
  l.buffer.assign(aSize, 0xEE);
  l.offset = aOffset;
  l.result = 7;
  l.rc = aModule.value(nullptr, &l.column, l.buffer.data(), &l.offset, aSize, aToken,
                       static_cast<acp_uint32_t>(strlen(aToken)), &l.result);
  return l;
}

// Points at the value where the call placed it, column.offset bytes into the buffer.
const mtdEcharType* echarAt(const Literal& l) {
  return reinterpret_cast<const mtdEcharType*>(l.buffer.data() + l.column.offset);
}

TEST(MtcdExtended, EcharAndEvarcharLiterals) {
  // Offset 1 is rounded up to 2.
  Literal e = parse(mtcdEchar, "ab  ", 64, 1);
  ASSERT_EQ(e.rc, ACI_SUCCESS);
  ASSERT_EQ(e.result, ACI_SUCCESS);
  EXPECT_EQ(e.column.offset, 2u);  // aligned to 2
  EXPECT_EQ(echarAt(e)->mCipherLength, 4);
  EXPECT_EQ(echarAt(e)->mEccLength, 2);  // the code leaves the trailing blanks out
  EXPECT_EQ(e.column.precision, 4);
  EXPECT_EQ(e.column.flag & MTC_COLUMN_ARGUMENT_COUNT_MASK, 1u);
  // 4-byte header, four plain bytes and a two-byte code make 10, and the offset moves past them to
  // 2 + 10 = 12.
  EXPECT_EQ(e.column.size, 4u + 6u);
  EXPECT_EQ(e.offset, 2u + 4u + 6u);
  EXPECT_EQ(mtcdEchar.actualSize(&e.column, echarAt(e), MTD_OFFSET_USELESS), 10u);

  Literal v = parse(mtcdEvarchar, "ab  ");
  // EVARCHAR keeps the trailing blanks in its code, so the code is four bytes long.
  EXPECT_EQ(echarAt(v)->mEccLength, 4);

  // A doubled quote stands for one quote, giving four bytes. A lone quote makes the literal
  // invalid.
  Literal q = parse(mtcdEvarchar, "it''s");
  ASSERT_EQ(q.result, ACI_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(echarAt(q)->mValue), echarAt(q)->mCipherLength), "it's");
  Literal bad = parse(mtcdEchar, "it's");
  EXPECT_EQ(bad.rc, ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLiteral);

  // An empty literal is NULL with only the 4-byte header written, yet the column is sized for
  // precision 1: 4 + 1 = 5.
  Literal empty = parse(mtcdEchar, "");
  ASSERT_EQ(empty.result, ACI_SUCCESS);
  EXPECT_TRUE(mtcdEchar.isNull(&empty.column, echarAt(empty), MTD_OFFSET_USELESS));
  EXPECT_EQ(empty.column.size, 5u);
  EXPECT_EQ(empty.column.precision, 1);
  EXPECT_EQ(empty.offset, 4u);

  // Too small: the caller is asked for a larger buffer, nothing failed.
  Literal small = parse(mtcdEchar, "abcdef", 8);
  // The call succeeds; only the result flag asks for a larger buffer.
  EXPECT_EQ(small.rc, ACI_SUCCESS);
  EXPECT_EQ(small.result, ACI_FAILURE);
  Literal tiny = parse(mtcdEvarchar, "a", 4);
  EXPECT_EQ(tiny.result, ACI_FAILURE);
}

TEST(MtcdExtended, ClobLiteralsAndForeignValues) {
  // "x''y" holds three bytes after unquoting. Offset 3 rounds up to 4, and the next free offset is
  // 4 + a 4-byte length + 3.
  Literal c = parse(mtcdClob, "x''y", 64, 3);
  ASSERT_EQ(c.result, ACI_SUCCESS);
  EXPECT_EQ(c.column.offset, 4u);
  const mtdClobType* v = reinterpret_cast<const mtdClobType*>(c.buffer.data() + 4);
  EXPECT_EQ(v->length, 3u);
  EXPECT_EQ(c.column.precision, 3);
  EXPECT_EQ(c.offset, 4u + 4u + 3u);
  // Six bytes cannot hold the 4-byte length plus three bytes.
  EXPECT_EQ(parse(mtcdClob, "abc", 6).result, ACI_FAILURE);

  mtcColumn col;
  memset(&col, 0, sizeof(col));
  alignas(4) acp_uint8_t buf[32];
  acp_uint32_t off = 1;
  ACI_RC result = 7;
  // Five foreign bytes follow a 4-byte length, taking 9 bytes from offset 4.
  ASSERT_EQ(mtcdClob.valueFromOracle(&col, buf, &off, sizeof(buf), "hello", 5, &result), ACI_SUCCESS);
  EXPECT_EQ(result, ACI_SUCCESS);
  EXPECT_EQ(col.offset, 4u);
  EXPECT_EQ(off, 4u + 9u);
  EXPECT_EQ(reinterpret_cast<const mtdClobType*>(buf + 4)->length, 5u);
  off = 0;
  // A negative length gives an empty CLOB with precision 1.
  ASSERT_EQ(mtcdClob.valueFromOracle(&col, buf, &off, sizeof(buf), "x", -3, &result), ACI_SUCCESS);
  EXPECT_EQ(reinterpret_cast<const mtdClobType*>(buf)->length, 0u);
  EXPECT_EQ(col.precision, 1);
  off = 0;
  // An 8-byte buffer cannot hold 4 + 5 bytes, so only the result flag fails.
  ASSERT_EQ(mtcdClob.valueFromOracle(&col, buf, &off, 8, "hello", 5, &result), ACI_SUCCESS);
  EXPECT_EQ(result, ACI_FAILURE);
}

// ---------------------------------------------------------------------------
// Key order

std::vector<acp_uint8_t> varbyteImage(const std::vector<acp_uint8_t>& aBytes) {
  // VARBYTE image: a 2-byte length in native byte order, then the bytes.
  std::vector<acp_uint8_t> v(2 + aBytes.size());
  acp_uint16_t n = static_cast<acp_uint16_t>(aBytes.size());
  memcpy(v.data(), &n, 2);
  if (!aBytes.empty()) memcpy(v.data() + 2, aBytes.data(), aBytes.size());
  return v;
}

TEST(MtcdExtended, VarbyteOrdersEveryWayWithNullsLast) {
  // Two 300-byte values that differ only in the last byte, so a compare must read to the end.
  std::vector<acp_uint8_t> a(300, 0x41), b(300, 0x41);
  b[299] = 0x42;
  std::vector<acp_uint8_t> ia = varbyteImage(a), ib = varbyteImage(b), inull = varbyteImage({});
  // An in-memory value is read through its own length header. A stored piece comes without a
  // header, its length given in the value info, and an empty piece is NULL.
  auto mem = [](const std::vector<acp_uint8_t>& img) {
    return mtdValueInfo{nullptr, img.data(), 0, MTD_OFFSET_USELESS};
  };
  auto stored = [](const std::vector<acp_uint8_t>& bytes) {
    return mtdValueInfo{nullptr, bytes.data(), static_cast<acp_uint32_t>(bytes.size()), MTD_OFFSET_USELESS};
  };
  // Kind 0 compares two in-memory values, kind 1 a stored piece with an in-memory value, and kind
  // 2 two stored pieces. Ascending sits at kind * 2 and descending at kind * 2 + 1.
  for (int kind = 0; kind < 3; kind++) {
    mtdCompareFunc asc = mtcdVarbyte.keyCompare[kind * 2];
    mtdCompareFunc desc = mtcdVarbyte.keyCompare[kind * 2 + 1];
    mtdValueInfo x1 = kind == 0 ? mem(ia) : stored(a);
    mtdValueInfo y2 = kind == 2 ? stored(b) : mem(ib);
    std::vector<acp_uint8_t> none;
    mtdValueInfo n1 = kind == 0 ? mem(inull) : stored(none);
    mtdValueInfo n2 = kind == 2 ? stored(none) : mem(inull);
    EXPECT_LT(asc(&x1, &y2), 0) << kind;
    EXPECT_GT(desc(&x1, &y2), 0) << kind;
    // NULL goes last in both directions, so it compares greater as the left operand and less as
    // the right.
    EXPECT_GT(asc(&n1, &y2), 0) << kind;  // null last
    EXPECT_GT(desc(&n1, &y2), 0) << kind;
    EXPECT_LT(asc(&x1, &n2), 0) << kind;
    EXPECT_LT(desc(&x1, &n2), 0) << kind;
    EXPECT_EQ(asc(&n1, &n2), 0) << kind;
    EXPECT_EQ(desc(&n1, &n2), 0) << kind;
  }
  std::vector<acp_uint8_t> prefix = varbyteImage(std::vector<acp_uint8_t>(299, 0x41));
  mtdValueInfo p = mem(ia), q = mem(prefix);
  EXPECT_GT(mtcdVarbyte.logicalComp(&p, &q), 0);  // a longer value after its prefix
}

// ECHAR image: a 2-byte plain length, a 2-byte code length, the plain bytes, then the code bytes.
std::vector<acp_uint8_t> echarImage(const std::string& aFirst, const std::string& aCode) {
  std::vector<acp_uint8_t> v(4 + aFirst.size() + aCode.size());
  acp_uint16_t c = static_cast<acp_uint16_t>(aFirst.size()), e = static_cast<acp_uint16_t>(aCode.size());
  memcpy(v.data(), &c, 2);
  memcpy(v.data() + 2, &e, 2);
  memcpy(v.data() + 4, aFirst.data(), aFirst.size());
  memcpy(v.data() + 4 + aFirst.size(), aCode.data(), aCode.size());
  return v;
}

// A stored piece in a heap block of exactly its length, so that a read
// past it is caught by the address sanitizer.
struct Piece {
  std::unique_ptr<acp_uint8_t[]> mBytes;
  acp_uint32_t mLength;
  // An empty piece still gets a one-byte block, while its length stays 0.
  explicit Piece(const std::vector<acp_uint8_t>& aBytes)
      : mBytes(new acp_uint8_t[aBytes.empty() ? 1 : aBytes.size()]), mLength(static_cast<acp_uint32_t>(aBytes.size())) {
    if (!aBytes.empty()) memcpy(mBytes.get(), aBytes.data(), aBytes.size());
  }
  // The piece is the whole image, header included, with its exact length.
  mtdValueInfo info() const { return {nullptr, mBytes.get(), mLength, MTD_OFFSET_USELESS}; }
};

TEST(MtcdExtended, EcharOrdersByComparisonCodeAndBoundsStoredPieces) {
  std::vector<acp_uint8_t> x = echarImage("zzz", "abc"), y = echarImage("aaa", "abd"), n = echarImage("", "");
  mtdValueInfo mx{nullptr, x.data(), 0, MTD_OFFSET_USELESS}, my{nullptr, y.data(), 0, MTD_OFFSET_USELESS},
      mn{nullptr, n.data(), 0, MTD_OFFSET_USELESS};
  // Order comes from the codes "abc" and "abd"; the plain parts "zzz" and "aaa" would order the
  // other way.
  EXPECT_LT(mtcdEchar.logicalComp(&mx, &my), 0);  // by the code, not the first part
  EXPECT_GT(mtcdEchar.keyCompare[1](&mx, &my), 0);
  // An empty ECHAR is NULL and sorts last in both directions.
  EXPECT_GT(mtcdEvarchar.keyCompare[0](&mn, &mx), 0);
  EXPECT_GT(mtcdEvarchar.keyCompare[1](&mn, &mx), 0);
  EXPECT_EQ(mtcdEchar.keyCompare[0](&mn, &mn), 0);

  Piece px(x), py(y);
  mtdValueInfo sx = px.info(), sy = py.info();
  // Stored pieces carry the whole image here, header included, and compare like in-memory values.
  EXPECT_LT(mtcdEchar.keyCompare[2](&sx, &my), 0);
  EXPECT_LT(mtcdEchar.keyCompare[4](&sx, &sy), 0);
  EXPECT_GT(mtcdEchar.keyCompare[5](&sx, &sy), 0);

  // Damaged pieces: shorter than the header, lengths beyond the piece.
  Piece shortPiece(std::vector<acp_uint8_t>{3, 0});
  Piece empty(std::vector<acp_uint8_t>{});
  std::vector<acp_uint8_t> lying = echarImage("q", "abc");
  lying[2] = 0xFF;  // claims a 255-byte code
  lying[3] = 0x00;
  Piece lyingPiece(lying);
  mtdValueInfo ss = shortPiece.info(), se = empty.info(), sl = lyingPiece.info();
  EXPECT_GT(mtcdEchar.keyCompare[4](&ss, &sy), 0);  // counts as null
  // The two-byte piece and the empty piece are both NULL, hence equal.
  EXPECT_EQ(mtcdEchar.keyCompare[4](&ss, &se), 0);
  // Only the code bytes present in the piece, "abc", are compared, and they sort before "abd".
  EXPECT_LT(mtcdEvarchar.keyCompare[4](&sl, &sy), 0);  // "abc" as far as the piece goes
  EXPECT_LT(mtcdEvarchar.keyCompare[2](&sl, &my), 0);
}

TEST(MtcdExtended, HashesUseCodeOrBytes) {
  std::vector<acp_uint8_t> x = echarImage("one", "key"), y = echarImage("two", "key");
  // ECHAR hashes only the code, so different plain parts with the same code hash alike.
  EXPECT_EQ(mtcdEchar.hash(7, nullptr, x.data(), MTD_OFFSET_USELESS),
            mtcdEchar.hash(7, nullptr, y.data(), MTD_OFFSET_USELESS));
  EXPECT_EQ(mtcdEvarchar.hash(7, nullptr, x.data(), MTD_OFFSET_USELESS), mtcHash(7, "key", 3));
  std::vector<acp_uint8_t> vb = varbyteImage({1, 2, 3, 4, 5});
  // VARBYTE hashes the five bytes after its 2-byte header. CLOB hashes the five bytes after its
  // 4-byte length through mtcHashWithoutSpace.
  EXPECT_EQ(mtcdVarbyte.hash(9, nullptr, vb.data(), MTD_OFFSET_USELESS), mtcHashSkip(9, vb.data() + 2, 5));
  alignas(4) acp_uint8_t clob[12] = {5, 0, 0, 0, 'a', ' ', 'b', 0, 'c'};
  EXPECT_EQ(mtcdClob.hash(3, nullptr, clob, MTD_OFFSET_USELESS), mtcHashWithoutSpace(3, clob + 4, 5));
}

// ---------------------------------------------------------------------------
// Validation, stored values, byte order, canonize

TEST(MtcdExtended, ValidateChecksSizesInsideTheValue) {
  mtcColumn col;
  memset(&col, 0, sizeof(col));
  // Two bytes cannot hold both lengths: refused without reading past them.
  std::unique_ptr<acp_uint8_t[]> two(new acp_uint8_t[2]{0, 0});
  EXPECT_EQ(mtcdEchar.validate(&col, two.get(), 2), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidValueSize);
  // A null pointer is refused as an invalid value.
  EXPECT_EQ(mtcdEvarchar.validate(&col, nullptr, 0), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidValue);
  std::vector<acp_uint8_t> e = echarImage("abc", "ab");
  // The length must be exactly 4 + 3 + 2 = 9. validate records the plain length 3 as the
  // precision.
  EXPECT_EQ(mtcdEchar.validate(&col, e.data(), 9), ACI_SUCCESS);
  EXPECT_EQ(col.precision, 3);
  EXPECT_EQ(mtcdEchar.validate(&col, e.data(), 10), ACI_FAILURE);

  std::vector<acp_uint8_t> vb = varbyteImage(std::vector<acp_uint8_t>(10, 1));
  col.size = 9;
  // Ten bytes need 12 with the header, so a column sized 9 refuses it as an invalid value, not a
  // size error.
  EXPECT_EQ(mtcdVarbyte.validate(&col, vb.data(), 12), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidValue);
  col.size = 12;
  EXPECT_EQ(mtcdVarbyte.validate(&col, vb.data(), 12), ACI_SUCCESS);
  EXPECT_EQ(col.precision, 10);
  // The given length must match the header plus the stored length.
  EXPECT_EQ(mtcdVarbyte.validate(&col, vb.data(), 11), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidValueSize);

  alignas(4) acp_uint8_t clob[8] = {3, 0, 0, 0, 'a', 'b', 'c'};
  // A 4-byte length of 3 plus three bytes makes 7.
  EXPECT_EQ(mtcdClob.validate(&col, clob, 7), ACI_SUCCESS);
  EXPECT_EQ(mtcdClob.validate(&col, clob, 3), ACI_FAILURE);
}

TEST(MtcdExtended, StoredPiecesFillTheValueWithinTheColumn) {
  alignas(4) acp_uint8_t dest[64];
  const acp_uint8_t piece[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Offset + length would wrap in 32 bits.
  EXPECT_EQ(mtcdEchar.storedValue2MtdValue(64, dest, 0xFFFFFFF8u, 8, piece), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidStoredValue);
  EXPECT_EQ(mtcdVarbyte.storedValue2MtdValue(64, dest, 0xFFFFFFF0u, 8, piece), ACI_FAILURE);
  // A zero-length piece at offset 0 makes the value NULL.
  EXPECT_EQ(mtcdEvarchar.storedValue2MtdValue(64, dest, 0, 0, piece), ACI_SUCCESS);
  EXPECT_TRUE(mtcdEvarchar.isNull(nullptr, dest, MTD_OFFSET_USELESS));
  // Pieces at offsets 0 and 8 fill 12 bytes, so the value measures 2 + 12.
  ASSERT_EQ(mtcdVarbyte.storedValue2MtdValue(64, dest, 0, 8, piece), ACI_SUCCESS);
  ASSERT_EQ(mtcdVarbyte.storedValue2MtdValue(64, dest, 8, 4, piece), ACI_SUCCESS);
  EXPECT_EQ(mtcdVarbyte.actualSize(nullptr, dest, MTD_OFFSET_USELESS), 2u + 12u);
  // Nine bytes plus the 2-byte header exceed a column of 10.
  EXPECT_EQ(mtcdVarbyte.storedValue2MtdValue(10, dest, 0, 9, piece), ACI_FAILURE);
  // For CLOB, a piece at offset 4, an empty piece and a 4-byte column are refused, while 8 bytes
  // at offset 0 in a 64-byte column are accepted.
  EXPECT_EQ(mtcdClob.storedValue2MtdValue(64, dest, 4, 8, piece), ACI_FAILURE);
  EXPECT_EQ(mtcdClob.storedValue2MtdValue(64, dest, 0, 0, piece), ACI_FAILURE);
  EXPECT_EQ(mtcdClob.storedValue2MtdValue(4, dest, 0, 8, piece), ACI_FAILURE);
  EXPECT_EQ(mtcdClob.storedValue2MtdValue(64, dest, 0, 8, piece), ACI_SUCCESS);
  // NULL images are just the headers: 4 bytes for ECHAR and 2 for VARBYTE.
  EXPECT_EQ(mtcdEchar.nullValueSize(), 4u);
  EXPECT_EQ(mtcdVarbyte.nullValueSize(), 2u);
  EXPECT_EQ(mtcdClob.headerSize(), 4u);
  EXPECT_EQ(mtcdVarbyte.headerSize(), 2u);
}

TEST(MtcdExtended, EndianTwiceIsTheIdentity) {
  const mtdModule* const modules[] = {&mtcdEchar, &mtcdEvarchar, &mtcdClob, &mtcdVarbyte};
  for (const mtdModule* m : modules) {
    alignas(4) acp_uint8_t v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    alignas(4) acp_uint8_t w[8];
    memcpy(w, v, 8);
    m->endian(w);
    // The first swap must change the bytes, or the identity check below would prove nothing.
    EXPECT_NE(memcmp(v, w, 8), 0) << m->id;
    m->endian(w);
    EXPECT_EQ(memcmp(v, w, 8), 0) << m->id;
  }
  alignas(4) acp_uint8_t c[4] = {1, 2, 3, 4};
  // CLOB's 4-byte length is reversed as one unit.
  mtcdClob.endian(c);
  EXPECT_EQ(c[0], 4);
  EXPECT_EQ(c[3], 1);
}

TEST(MtcdExtended, CanonizePadsEcharAndKeepsTheCode) {
  mtcColumn plain, target;
  memset(&plain, 0, sizeof(plain));
  memset(&target, 0, sizeof(target));
  // Source precision 3; the target allows 5 plain bytes and 8 encrypted bytes.
  plain.precision = 3;
  target.precision = 5;
  target.encPrecision = 8;
  std::vector<acp_uint8_t> v = echarImage("abc", "abc");
  alignas(2) acp_uint8_t out[32];
  void* canon = out;
  ASSERT_EQ(mtcdEchar.canonize(&target, &canon, nullptr, &plain, v.data(), nullptr, nullptr), ACI_SUCCESS);
  const mtdEcharType* e = static_cast<const mtdEcharType*>(canon);
  // The plain part is padded with blanks to the target precision while the code stays three bytes,
  // giving "abc  " followed by "abc".
  EXPECT_EQ(e->mCipherLength, 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e->mValue), 8), "abc  abc");
  target.encPrecision = 7;
  canon = out;
  // 5 plain bytes plus 3 code bytes need 8, more than encPrecision 7.
  EXPECT_EQ(mtcdEchar.canonize(&target, &canon, nullptr, &plain, v.data(), nullptr, nullptr), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrInvalidLength);
  // EVARCHAR into a wide enough column: unchanged.
  canon = out;
  ASSERT_EQ(mtcdEvarchar.canonize(&target, &canon, nullptr, &plain, v.data(), nullptr, nullptr), ACI_SUCCESS);
  // No copy is made: canon points at the source.
  EXPECT_EQ(canon, v.data());
  target.precision = 2;
  // A precision below the value's length is refused.
  EXPECT_EQ(mtcdEvarchar.canonize(&target, &canon, nullptr, &plain, v.data(), nullptr, nullptr), ACI_FAILURE);
  // An encrypted target needs a key the client does not hold.
  target.precision = 5;
  // A non-empty policy marks the target as encrypted.
  strcpy(target.policy, "p1");
  mtcEncryptInfo* info = reinterpret_cast<mtcEncryptInfo*>(out);
  canon = out;
  EXPECT_EQ(mtcdEchar.canonize(&target, &canon, info, &plain, v.data(), nullptr, nullptr), ACI_FAILURE);
  EXPECT_EQ(aciGetErrorCode(), mtErrNotApplicable);
  // VARBYTE: a length above the target precision is refused.
  std::vector<acp_uint8_t> vb = varbyteImage({1, 2, 3});
  target.precision = 2;
  // Three bytes do not fit precision 2. At precision 3 the source is returned as it is.
  EXPECT_EQ(mtcdVarbyte.canonize(&target, &canon, nullptr, &plain, vb.data(), nullptr, nullptr), ACI_FAILURE);
  target.precision = 3;
  EXPECT_EQ(mtcdVarbyte.canonize(&target, &canon, nullptr, &plain, vb.data(), nullptr, nullptr), ACI_SUCCESS);
  EXPECT_EQ(canon, vb.data());
  acp_sint32_t precision = 0, scale = 9;
  // Precision is the stored length, and scale is set to 0 whatever it held before.
  EXPECT_EQ(mtcdVarbyte.getPrecision(nullptr, vb.data(), MTD_OFFSET_USELESS, &precision, &scale), ACI_SUCCESS);
  EXPECT_EQ(precision, 3);
  EXPECT_EQ(scale, 0);
}

}  // namespace
