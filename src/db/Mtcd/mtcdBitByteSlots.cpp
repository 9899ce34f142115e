// Own slots of BIT, VARBIT, BYTE, NIBBLE, BINARY and BLOB: one template per
// slot over a traits record per type.
#include "mtcdBitByteSlots.h"

#include <cstring>
#include <utility>

#include "aceAssert.h"
#include "aciErrorMgr.h"
#include "mtcHash.h"
#include "mtcMakeValue.h"
#include "mtcd.h"
#include "mtcdExtendedPrivate.h"
#include "mtd.h"

namespace {

// Each Traits specialization gives a type's header bytes, image alignment, the length value that
// means NULL, the size its nullValueSize slot reports, its precision limit and its module; the
// templates below branch on K at compile time.
enum class Kind { Bit, Varbit, Byte, Nibble, Binary, Blob };

template <Kind K>
struct Traits;

template <>
struct Traits<Kind::Bit> {
  // BIT: a 4-byte bit count, then the bits packed eight to a data byte; a count of 0 is NULL.
  static constexpr acp_uint32_t kHeader = 4, kAlign = 4, kNull = 0, kNullValueSize = 4;
  static constexpr acp_uint64_t kLimit = 131068;
  static const mtdModule* module() { return &mtcdBit; }
};
template <>
struct Traits<Kind::Varbit> : Traits<Kind::Bit> {
  static const mtdModule* module() { return &mtcdVarbit; }
};
template <>
struct Traits<Kind::Byte> {
  // BYTE: a 2-byte byte count; 0 is NULL, so an empty value and NULL share one image.
  static constexpr acp_uint32_t kHeader = 2, kAlign = 2, kNull = 0, kNullValueSize = 2;
  static constexpr acp_uint64_t kLimit = 65534;
  static const mtdModule* module() { return &mtcdByte; }
};
template <>
struct Traits<Kind::Nibble> {
  // NIBBLE: a 1-byte nibble count with two nibbles per data byte; MTD_NIBBLE_NULL_LENGTH marks
  // NULL and has no data bytes.
  static constexpr acp_uint32_t kHeader = 1, kAlign = 1, kNull = MTD_NIBBLE_NULL_LENGTH, kNullValueSize = 1;
  static constexpr acp_uint64_t kLimit = MTD_NIBBLE_PRECISION_MAXIMUM;
  static const mtdModule* module() { return &mtcdNibble; }
};
template <>
struct Traits<Kind::Binary> {
  // BINARY has an 8-byte header, but sLength and sSetLength use only its first four bytes for the
  // length.
  static constexpr acp_uint32_t kHeader = 8, kAlign = 8, kNull = 0, kNullValueSize = 0;
  static constexpr acp_uint64_t kLimit = 0x7FFFFFFF;
  static const mtdModule* module() { return &mtcdBinary; }
};
template <>
struct Traits<Kind::Blob> {
  // BLOB: a 4-byte byte count limited to 65532, so header plus data fits in 65536 bytes.
  static constexpr acp_uint32_t kHeader = 4, kAlign = 4, kNull = 0, kNullValueSize = 4;
  static constexpr acp_uint64_t kLimit = 65532;
  static const mtdModule* module() { return &mtcdBlob; }
};

// BIT and VARBIT count bits; every other kind counts bytes or nibbles.
constexpr bool sIsBits(Kind k) { return k == Kind::Bit || k == Kind::Varbit; }

// Records the error code and returns ACI_FAILURE, the pattern every failing slot here uses.
ACI_RC sFail(acp_uint32_t aCode) {
  (void)aciSetErrorCode(aCode);
  return ACI_FAILURE;
}

// The length field of an image that may be unaligned.
template <Kind K>
acp_uint32_t sLength(const void* aImage) {
  // Reads the field with memcpy in host byte order: one byte for NIBBLE, two for BYTE and four for
  // all other kinds, BINARY included.
  const acp_uint8_t* p = static_cast<const acp_uint8_t*>(aImage);
  if (K == Kind::Nibble) {
    return p[0];
  }
  if (K == Kind::Byte) {
    acp_uint16_t l;
    memcpy(&l, p, 2);
    return l;
  }
  acp_uint32_t l;
  memcpy(&l, p, 4);
  return l;
}

// Writes the length in the same width and byte order sLength reads; NIBBLE and BYTE keep only the
// low 8 or 16 bits of aLength.
template <Kind K>
void sSetLength(void* aImage, acp_uint32_t aLength) {
  acp_uint8_t* p = static_cast<acp_uint8_t*>(aImage);
  if (K == Kind::Nibble) {
    p[0] = static_cast<acp_uint8_t>(aLength);
  } else if (K == Kind::Byte) {
    const acp_uint16_t l = static_cast<acp_uint16_t>(aLength);
    memcpy(p, &l, 2);
  } else {
    memcpy(p, &aLength, 4);
  }
}

// Data bytes after the header for a given length: 13 bits give 2 bytes, 5 nibbles give 3, the
// NIBBLE NULL length gives 0, and byte kinds give the length itself.
template <Kind K>
acp_uint64_t sDataBytes(acp_uint32_t aLength) {
  if (sIsBits(K)) {
    return (static_cast<acp_uint64_t>(aLength) + 7) / 8;
  }
  if (K == Kind::Nibble) {
    return aLength == MTD_NIBBLE_NULL_LENGTH ? 0 : (aLength + 1) / 2;
  }
  return aLength;
}

template <Kind K>
const acp_uint8_t* sImage(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  // Locates the image for the column, row and flag through mtdValueForModule, passing the module's
  // static NULL image.
  return static_cast<const acp_uint8_t*>(mtdValueForModule(aColumn, aRow, aFlag, Traits<K>::module()->staticNull));
}

// A side of a comparison: the length in the type's unit and the data bytes
// that may be read; null when NULL.
struct Side {
  // True when the length equals the kind's NULL value; sOrder is never called with a NULL side.
  bool null;
  acp_uint32_t length;
  const acp_uint8_t* data;
  acp_uint64_t readable;  // data bytes inside the image or piece
};

// A side read from an in-memory image trusts its length field: readable is the full data size that
// length claims.
template <Kind K>
Side sMtdSide(const mtdValueInfo* aInfo) {
  const acp_uint8_t* image = sImage<K>(aInfo->column, aInfo->value, aInfo->flag);
  const acp_uint32_t length = sLength<K>(image);
  return {length == Traits<K>::kNull, length, image + Traits<K>::kHeader, sDataBytes<K>(length)};
}

template <Kind K>
Side sStoredSide(const mtdValueInfo* aInfo) {
  const acp_uint8_t* piece = static_cast<const acp_uint8_t*>(aInfo->value);
  if (K == Kind::Byte) {
    // A stored BYTE piece holds only data: the low 16 bits of the info length are both its byte
    // count and its readable size, and 0 is NULL.
    const acp_uint32_t length = aInfo->length & 0xFFFF;
    return {length == 0, length, piece, length};
  }
  // The whole image: a piece shorter than its header is NULL, and no more
  // data is read than the piece holds.
  if (aInfo->length == 0 || aInfo->length < Traits<K>::kHeader || piece == nullptr) {
    return {true, Traits<K>::kNull, nullptr, 0};
  }
  const acp_uint32_t length = sLength<K>(piece);
  // readable is capped at what the piece holds, so a 6-byte BIT piece claiming 40 bits (5 data
  // bytes) exposes only 2.
  const acp_uint64_t inPiece = aInfo->length - Traits<K>::kHeader;
  const acp_uint64_t claimed = sDataBytes<K>(length);
  return {length == Traits<K>::kNull, length, piece + Traits<K>::kHeader, claimed < inPiece ? claimed : inPiece};
}

// memcmp promises only the sign of its result, so it is folded to -1, 0 or 1.
acp_sint32_t sSign(acp_sint32_t aValue) { return aValue < 0 ? -1 : (aValue > 0 ? 1 : 0); }

acp_sint32_t sCompareBytes(const acp_uint8_t* a, const acp_uint8_t* b, acp_uint64_t aCount) {
  // A zero count returns 0 without passing either pointer to memcmp, so an empty side's data
  // pointer is never read.
  return aCount == 0 ? 0 : sSign(memcmp(a, b, aCount));
}

acp_uint64_t sMin(acp_uint64_t a, acp_uint64_t b) { return a < b ? a : b; }

// Ascending order of two non-NULL values.
template <Kind K>
acp_sint32_t sOrder(const Side& a, const Side& b) {
  // BIT and BYTE compare the shared prefix, then the longer value ranks higher only if its extra
  // bytes hold a nonzero byte: BYTE 01 equals 01 00 but is below 01 02.
  if (K == Kind::Bit || K == Kind::Byte) {
    // Zero-padded: the shorter value continues with zero bytes.
    const acp_uint64_t common = sMin(a.readable, b.readable);
    const acp_sint32_t c = sCompareBytes(a.data, b.data, common);
    if (c != 0 || a.readable == b.readable) {
      return c;
    }
    const Side& longer = a.readable > b.readable ? a : b;
    for (acp_uint64_t i = common; i < longer.readable; i++) {
      if (longer.data[i] != 0) {
        return a.readable > b.readable ? 1 : -1;
      }
    }
    return 0;
  }
  // VARBIT compares the data bytes of the shorter value, its last partial byte taken whole; when
  // they match, fewer bits come first, so 3 bits stored as A0 precede 10 bits stored as A0 C0.
  if (K == Kind::Varbit) {
    const acp_uint64_t s = sMin(a.readable, b.readable);  // the data bytes of the value with fewer bits
    const acp_sint32_t c = sCompareBytes(a.data, b.data, s);
    if (a.length != b.length) {
      return c != 0 ? c : (a.length < b.length ? -1 : 1);
    }
    return c;
  }
  // NIBBLE
  const acp_uint32_t s = a.length < b.length ? a.length : b.length;
  // NIBBLE compares the whole bytes of the shorter count, then the high nibble of the next byte
  // when that count is odd, then the counts: 3 against 5 nibbles compares byte 0, then both high
  // nibbles of byte 1, then ranks the 3-nibble value first.
  const acp_uint64_t whole = sMin(s / 2, sMin(a.readable, b.readable));
  const acp_sint32_t c = sCompareBytes(a.data, b.data, whole);
  if (c != 0) {
    return c;
  }
  // The odd nibble is read only when both sides have that byte within their readable data.
  if (s % 2 == 1 && whole < a.readable && whole < b.readable) {
    const acp_uint8_t ha = a.data[whole] >> 4, hb = b.data[whole] >> 4;
    if (ha != hb) {
      return ha < hb ? -1 : 1;
    }
  }
  return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
}

template <Kind K>
acp_sint32_t sCompare(const Side& a, const Side& b, bool aDescending) {
  // NULLs tie with each other and rank after every non-NULL value in both directions, because the
  // NULL check comes before descending order swaps the sides.
  if (a.null || b.null) {
    return a.null == b.null ? 0 : (a.null ? 1 : -1);
  }
  return aDescending ? sOrder<K>(b, a) : sOrder<K>(a, b);
}

// The literal frame: align, room check, build, column.
template <Kind K>
ACI_RC sValue(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset, acp_uint32_t aValueSize,
              const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult) {
  constexpr acp_uint32_t header = Traits<K>::kHeader;
  *aResult = ACI_SUCCESS;
  // The image starts at the next multiple of the alignment: offset 5 with BIT's alignment of 4
  // becomes 8.
  const acp_uint64_t offset =
      (static_cast<acp_uint64_t>(*aValueOffset) + Traits<K>::kAlign - 1) / Traits<K>::kAlign * Traits<K>::kAlign;
  // Room is estimated from the token as one byte per 8 characters for bit kinds and one per 2
  // otherwise, and checked in signed arithmetic so an offset plus header beyond aValueSize counts
  // as no room.
  const acp_uint64_t need = sIsBits(K) ? (static_cast<acp_uint64_t>(aTokenLength) + 7) / 8
                                       : (static_cast<acp_uint64_t>(aTokenLength) + 1) / 2;
  if (static_cast<acp_sint64_t>(need) >
      static_cast<acp_sint64_t>(aValueSize) - static_cast<acp_sint64_t>(offset) - static_cast<acp_sint64_t>(header)) {
    *aResult = ACI_FAILURE;
    // Lack of room is reported through aResult while ACI_SUCCESS is returned and no error code is
    // recorded, leaving the response to the caller.
    return ACI_SUCCESS;
  }
  acp_uint8_t* image = static_cast<acp_uint8_t*>(aValue) + offset;
  const acp_uint8_t* token = static_cast<const acp_uint8_t*>(aToken);
  acp_uint64_t precision = 0;
  // An empty token stores the NULL length, except for BINARY, whose empty token goes through
  // mtcMakeByte2; the precision is then 1 for BIT, VARBIT and NIBBLE and 0 for BYTE and BLOB.
  if (aTokenLength == 0 && K != Kind::Binary) {
    sSetLength<K>(image, Traits<K>::kNull);
    precision = (K == Kind::Byte || K == Kind::Blob) ? 0 : 1;
  } else if (K == Kind::Nibble) {
    if (mtcMakeNibble(reinterpret_cast<mtdNibbleType*>(image), token, aTokenLength) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    // mtcMakeNibble fills the whole image, so the precision is the count it left in byte 0.
    precision = image[0];
  } else {
    acp_uint32_t count = 0;
    // The builders write data after the header and report the count in the type's unit, which
    // becomes both the precision and the length field.
    ACI_RC rc = sIsBits(K) ? mtcMakeBit2(image + header, 0, token, aTokenLength, &count)
                           : mtcMakeByte2(image + header, token, aTokenLength, &count, nullptr);
    if (rc != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    precision = count;
    sSetLength<K>(image, count);
  }
  // The limit is checked after the image is built, so an over-long literal has already been
  // written into aValue when mtErrInvalidLength is returned.
  if (precision > Traits<K>::kLimit) {
    return sFail(mtErrInvalidLength);
  }
  acp_uint32_t size = 0;
  // Column size: BINARY asks its module's estimate slot, bit kinds round bits up to bytes and add
  // the header (10 bits give 6), NIBBLE halves its count rounding up and adds 1, and byte kinds
  // add the header to the count.
  if (K == Kind::Binary) {
    acp_uint32_t arguments = 1;
    acp_sint32_t p = static_cast<acp_sint32_t>(precision), scale = 0;
    if (Traits<K>::module()->estimate(&size, &arguments, &p, &scale) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  } else if (sIsBits(K)) {
    size = static_cast<acp_uint32_t>((precision + 7) / 8 + header);
  } else if (K == Kind::Nibble) {
    size = static_cast<acp_uint32_t>((precision + 1) / 2 + header);
  } else {
    size = static_cast<acp_uint32_t>(precision + header);
  }
  // The column gets one argument, the literal's precision and scale 0, then the image's offset and
  // size.
  mtcdSetColumn(aColumn, Traits<K>::module(), 1, static_cast<acp_sint32_t>(precision), 0);
  aColumn->offset = static_cast<acp_uint32_t>(offset);
  // The next free offset follows the stored data, taken from the length field actually written, so
  // an empty NIBBLE advances by its 1-byte header alone.
  aColumn->size = size;
  *aValueOffset = static_cast<acp_uint32_t>(offset + header + sDataBytes<K>(sLength<K>(image)));
  return ACI_SUCCESS;
}

template <Kind K>
ACI_RC sEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,
                 acp_sint32_t* aScale) {
  // BINARY and BLOB default to precision 0 and get scale 0; the others default to precision 1 and
  // leave the scale as given.
  constexpr bool binaryLike = K == Kind::Binary || K == Kind::Blob;
  if (K == Kind::Binary) {
    ACE_ASSERT(aColumnSize != NULL);
    ACE_ASSERT(aArguments != NULL);
    ACE_ASSERT(aPrecision != NULL);
    ACE_ASSERT(aScale != NULL);
  }
  // No arguments means the default precision; more than one is rejected, with
  // mtErrInvalidPrecision for BINARY and BLOB and mtErrInvalidScale for the rest.
  if (*aArguments == 0) {
    *aArguments = 1;
    *aPrecision = binaryLike ? 0 : 1;
  }
  if (*aArguments != 1) {
    return sFail(binaryLike ? mtErrInvalidPrecision : mtErrInvalidScale);
  }
  // BINARY rejects only a negative precision; the others compare it as unsigned against the limit,
  // so a negative one also fails there.
  const acp_bool_t tooLong = K == Kind::Binary ? (*aPrecision < 0)
                                               : (static_cast<acp_uint32_t>(*aPrecision) > Traits<K>::kLimit);
  if (tooLong) {
    return sFail(mtErrInvalidLength);
  }
  const acp_uint64_t p = static_cast<acp_uint32_t>(*aPrecision);
  // Column size is header plus data bytes: BIT(10) gives 6, NIBBLE(5) gives 4, BYTE(10) gives 12
  // and BINARY(10) gives 18.
  if (sIsBits(K)) {
    *aColumnSize = static_cast<acp_uint32_t>((p + 7) / 8 + 4);
  } else if (K == Kind::Nibble) {
    *aColumnSize = static_cast<acp_uint32_t>((p + 1) / 2 + 1);
  } else {
    *aColumnSize = static_cast<acp_uint32_t>(p + Traits<K>::kHeader);
  }
  if (binaryLike) {
    *aScale = 0;
  }
  return ACI_SUCCESS;
}

template <Kind K>
acp_uint32_t sActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  // Header plus the data bytes the length field claims, so a NULL NIBBLE is 1 byte and a NULL BIT
  // 4.
  return static_cast<acp_uint32_t>(Traits<K>::kHeader + sDataBytes<K>(sLength<K>(sImage<K>(aColumn, aRow, aFlag))));
}

// Precision is the raw length field, so a NULL NIBBLE reports MTD_NIBBLE_NULL_LENGTH itself; the
// scale is always 0.
template <Kind K>
ACI_RC sGetPrecision(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag, acp_sint32_t* aPrecision,
                     acp_sint32_t* aScale) {
  *aPrecision = static_cast<acp_sint32_t>(sLength<K>(sImage<K>(aColumn, aRow, aFlag)));
  *aScale = 0;
  return ACI_SUCCESS;
}

template <Kind K>
void sNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag) {
  void* image = mtdValueForModule(aColumn, aRow, aFlag, Traits<K>::module()->staticNull);
  // Only the length field changes; data bytes keep their old content, and a null image pointer
  // from mtdValueForModule leaves nothing written.
  if (image != nullptr) {
    sSetLength<K>(image, Traits<K>::kNull);
  }
}

template <Kind K>
acp_uint32_t sHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  const acp_uint8_t* image = sImage<K>(aColumn, aRow, aFlag);
  const acp_uint32_t length = sLength<K>(image);
  // A NULL BIT, VARBIT or NIBBLE leaves the hash unchanged; a zero-length BYTE, BINARY or BLOB
  // still goes through mtcHashSkip with a count of 0.
  if (length == Traits<K>::kNull && (sIsBits(K) || K == Kind::Nibble)) {
    return aHash;
  }
  return mtcHashSkip(aHash, image + Traits<K>::kHeader, static_cast<acp_uint32_t>(sDataBytes<K>(length)));
}

template <Kind K>
acp_bool_t sIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  // Compares the length field with the NULL value, so an empty BYTE, BINARY or BLOB also counts as
  // NULL.
  return sLength<K>(sImage<K>(aColumn, aRow, aFlag)) == Traits<K>::kNull ? ACP_TRUE : ACP_FALSE;
}

template <Kind K>
void sEndian(void* aValue) {
  acp_uint8_t* p = static_cast<acp_uint8_t*>(aValue);
  // Only the length field is byte-swapped: two bytes for BYTE, none for NIBBLE and the first four
  // for the rest, leaving BINARY's other header bytes and all data bytes alone.
  if (K == Kind::Byte) {
    std::swap(p[0], p[1]);
  } else if (K != Kind::Nibble) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
  }
}

template <Kind K>
ACI_RC sValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {
  if (aValue == nullptr) {
    return sFail(mtErrInvalidValue);
  }
  // The size check comes before sLength, so the header is never read past aValueSize.
  if (aValueSize == 0 || aValueSize < Traits<K>::kHeader) {
    return sFail(mtErrInvalidValueSize);
  }
  const acp_uint32_t length = sLength<K>(aValue);
  // The size must match the length exactly: a 12-bit BIT needs 4 + 2 = 6 bytes and a 3-byte BYTE 2
  // + 3 = 5.
  if (aValueSize != Traits<K>::kHeader + sDataBytes<K>(length)) {
    return sFail(mtErrInvalidValueSize);
  }
  // BYTE, BINARY and BLOB lengths must also fit the column's size on entry, before mtcdSetColumn
  // takes this value's length as the precision.
  if ((K == Kind::Byte || K == Kind::Binary || K == Kind::Blob) && length > aColumn->size) {
    return sFail(mtErrInvalidValue);
  }
  mtcdSetColumn(aColumn, Traits<K>::module(), 1, static_cast<acp_sint32_t>(length), 0);
  return ACI_SUCCESS;
}

template <Kind K>
ACI_RC sStoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset,
                             acp_uint32_t aLength, const void* aValue) {
  acp_uint8_t* dest = static_cast<acp_uint8_t*>(aDestValue);
  const acp_uint64_t end = static_cast<acp_uint64_t>(aDestValueOffset) + aLength;
  // A BLOB arrives as one piece at offset 0 and is copied as is; a zero length, another offset or
  // a piece longer than the column size fails.
  if (K == Kind::Blob) {
    if (aLength == 0 || aDestValueOffset != 0 || aLength > aColumnSize) {
      return sFail(mtErrInvalidStoredValue);
    }
    memcpy(dest, aValue, aLength);
    return ACI_SUCCESS;
  }
  // NIBBLE treats any zero-length piece as NULL, the other kinds only one at offset 0, so an empty
  // later BYTE or BINARY piece only sets the length to its offset.
  if (K == Kind::Nibble ? aLength == 0 : (aLength == 0 && aDestValueOffset == 0)) {
    sSetLength<K>(dest, Traits<K>::kNull);
    return ACI_SUCCESS;
  }
  // BIT, VARBIT and NIBBLE pieces carry the whole image, header included, so they are copied at
  // their offset and bounded by the column size alone.
  const bool wholeImage = sIsBits(K) || K == Kind::Nibble;
  if (end + (wholeImage ? 0 : Traits<K>::kHeader) > aColumnSize) {
    return sFail(mtErrInvalidStoredValue);
  }
  if (wholeImage) {
    memcpy(dest + aDestValueOffset, aValue, aLength);
  } else {
    // BYTE and BINARY pieces carry data only: the header gets the running end, so pieces of 10 and
    // then 6 bytes set the length to 10 and then 16, and the bound includes the header.
    sSetLength<K>(dest, static_cast<acp_uint32_t>(end));
    memcpy(dest + Traits<K>::kHeader + aDestValueOffset, aValue, aLength);
  }
  return ACI_SUCCESS;
}

template <Kind K>
ACI_RC sCanonize(const mtcColumn* aCanon, void** aCanonized, const mtcColumn* aColumn, void* aValue) {
  const acp_uint8_t* image = sImage<K>(aColumn, aValue, MTD_OFFSET_USELESS);
  const acp_uint32_t length = sLength<K>(image);
  const acp_uint32_t precision = static_cast<acp_uint32_t>(aCanon->precision);
  // VARBIT and NIBBLE values are never padded: a NULL or a value within the canonical precision is
  // passed through unchanged, and a longer one fails.
  if (K == Kind::Varbit || K == Kind::Nibble) {
    if (length == Traits<K>::kNull || length <= precision) {
      *aCanonized = aValue;
      return ACI_SUCCESS;
    }
    return sFail(K == Kind::Nibble ? mtErrInvalidPrecision : mtErrInvalidLength);
  }
  // BIT and BYTE pad with zero bytes to the canonical precision.
  if (aCanon->precision == aColumn->precision) {
    *aCanonized = aValue;
    return ACI_SUCCESS;
  }
  if (length > precision) {
    return sFail(mtErrInvalidLength);
  }
  // The padded copy goes to the buffer *aCanonized already points to, which must hold the header
  // plus the canonical data bytes; memmove lets it overlap the source.
  acp_uint8_t* out = static_cast<acp_uint8_t*>(*aCanonized);
  if (length == Traits<K>::kNull) {
    sSetLength<K>(out, Traits<K>::kNull);
    return ACI_SUCCESS;
  }
  // BIT(16) canonizing a 5-bit value copies 1 data byte, appends 1 zero byte and stores length 16.
  const acp_uint64_t target = sDataBytes<K>(precision);
  const acp_uint64_t source = sDataBytes<K>(length);
  memmove(out + Traits<K>::kHeader, image + Traits<K>::kHeader, source);
  memset(out + Traits<K>::kHeader + source, 0, target - source);
  sSetLength<K>(out, precision);
  return ACI_SUCCESS;
}

}  // namespace

// Defines the external per-type slots that the module records name, each forwarding to its
// template; the mtcTemplate argument of Value is ignored.
#define MTCD_DEFINE_BIT_BYTE_SLOTS(aType)                                                                           \
  ACI_RC mtd##aType##Estimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,       \
                              acp_sint32_t* aScale) {                                                             \
    return sEstimate<Kind::aType>(aColumnSize, aArguments, aPrecision, aScale);                                    \
  }                                                                                                               \
  ACI_RC mtd##aType##Value(mtcTemplate*, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,             \
                           acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength,                \
                           ACI_RC* aResult) {                                                                     \
    return sValue<Kind::aType>(aColumn, aValue, aValueOffset, aValueSize, aToken, aTokenLength, aResult);          \
  }                                                                                                               \
  acp_uint32_t mtd##aType##ActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {            \
    return sActualSize<Kind::aType>(aColumn, aRow, aFlag);                                                         \
  }                                                                                                               \
  ACI_RC mtd##aType##GetPrecision(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag,                  \
                                  acp_sint32_t* aPrecision, acp_sint32_t* aScale) {                               \
    return sGetPrecision<Kind::aType>(aColumn, aRow, aFlag, aPrecision, aScale);                                   \
  }                                                                                                               \
  void mtd##aType##Null(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag) {                                \
    sNull<Kind::aType>(aColumn, aRow, aFlag);                                                                      \
  }                                                                                                               \
  acp_uint32_t mtd##aType##Hash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) { \
    return sHash<Kind::aType>(aHash, aColumn, aRow, aFlag);                                                        \
  }                                                                                                               \
  acp_bool_t mtd##aType##IsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {                  \
    return sIsNull<Kind::aType>(aColumn, aRow, aFlag);                                                             \
  }                                                                                                               \
  void mtd##aType##Endian(void* aValue) { sEndian<Kind::aType>(aValue); }                                         \
  ACI_RC mtd##aType##Validate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {                         \
    return sValidate<Kind::aType>(aColumn, aValue, aValueSize);                                                    \
  }                                                                                                               \
  ACI_RC mtd##aType##StoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset, \
                                          acp_uint32_t aLength, const void* aValue) {                             \
    return sStoredValue2MtdValue<Kind::aType>(aColumnSize, aDestValue, aDestValueOffset, aLength, aValue);         \
  }                                                                                                               \
  acp_uint32_t mtd##aType##HeaderSize() { return Traits<Kind::aType>::kHeader; }

// LogicalComp and MtdMtdKeyAscComp run the same comparison; StoredMtd variants read their first
// argument as a stored piece and StoredStored variants both, and Canonize ignores its encryption
// and template arguments.
#define MTCD_DEFINE_BIT_BYTE_ORDER(aType)                                                                           \
  acp_sint32_t mtd##aType##LogicalComp(mtdValueInfo* a1, mtdValueInfo* a2) {                                       \
    return sCompare<Kind::aType>(sMtdSide<Kind::aType>(a1), sMtdSide<Kind::aType>(a2), false);                     \
  }                                                                                                               \
  acp_sint32_t mtd##aType##MtdMtdKeyAscComp(mtdValueInfo* a1, mtdValueInfo* a2) {                                  \
    return sCompare<Kind::aType>(sMtdSide<Kind::aType>(a1), sMtdSide<Kind::aType>(a2), false);                     \
  }                                                                                                               \
  acp_sint32_t mtd##aType##MtdMtdKeyDescComp(mtdValueInfo* a1, mtdValueInfo* a2) {                                 \
    return sCompare<Kind::aType>(sMtdSide<Kind::aType>(a1), sMtdSide<Kind::aType>(a2), true);                      \
  }                                                                                                               \
  acp_sint32_t mtd##aType##StoredMtdKeyAscComp(mtdValueInfo* a1, mtdValueInfo* a2) {                               \
    return sCompare<Kind::aType>(sStoredSide<Kind::aType>(a1), sMtdSide<Kind::aType>(a2), false);                  \
  }                                                                                                               \
  acp_sint32_t mtd##aType##StoredMtdKeyDescComp(mtdValueInfo* a1, mtdValueInfo* a2) {                              \
    return sCompare<Kind::aType>(sStoredSide<Kind::aType>(a1), sMtdSide<Kind::aType>(a2), true);                   \
  }                                                                                                               \
  acp_sint32_t mtd##aType##StoredStoredKeyAscComp(mtdValueInfo* a1, mtdValueInfo* a2) {                            \
    return sCompare<Kind::aType>(sStoredSide<Kind::aType>(a1), sStoredSide<Kind::aType>(a2), false);               \
  }                                                                                                               \
  acp_sint32_t mtd##aType##StoredStoredKeyDescComp(mtdValueInfo* a1, mtdValueInfo* a2) {                           \
    return sCompare<Kind::aType>(sStoredSide<Kind::aType>(a1), sStoredSide<Kind::aType>(a2), true);                \
  }                                                                                                               \
  ACI_RC mtd##aType##Canonize(const mtcColumn* aCanon, void** aCanonized, mtcEncryptInfo*, const mtcColumn* aColumn, \
                              void* aValue, mtcEncryptInfo*, mtcTemplate*) {                                       \
    return sCanonize<Kind::aType>(aCanon, aCanonized, aColumn, aValue);                                            \
  }                                                                                                               \
  acp_uint32_t mtd##aType##NullValueSize() { return Traits<Kind::aType>::kNullValueSize; }

// All six kinds get the common slots, but only BIT, VARBIT, BYTE and NIBBLE get comparison,
// canonize and nullValueSize slots; BLOB's nullValueSize is defined after these, and BINARY gets
// none.
MTCD_DEFINE_BIT_BYTE_SLOTS(Bit)
MTCD_DEFINE_BIT_BYTE_SLOTS(Varbit)
MTCD_DEFINE_BIT_BYTE_SLOTS(Byte)
MTCD_DEFINE_BIT_BYTE_SLOTS(Nibble)
MTCD_DEFINE_BIT_BYTE_SLOTS(Binary)
MTCD_DEFINE_BIT_BYTE_SLOTS(Blob)
MTCD_DEFINE_BIT_BYTE_ORDER(Bit)
MTCD_DEFINE_BIT_BYTE_ORDER(Varbit)
MTCD_DEFINE_BIT_BYTE_ORDER(Byte)
MTCD_DEFINE_BIT_BYTE_ORDER(Nibble)

acp_uint32_t mtdBlobNullValueSize() { return Traits<Kind::Blob>::kNullValueSize; }
