// Message bodies of the peer stand-ins laid out as tables of (field, offset,
// size): the stand-in reads and writes every field by its byte offset and
// shares no record with the process it talks to, so a fault in the
// process's layout shows up as a wrong value here. A table can be checked
// against the message formats line by line, and a static_assert over
// standinLayoutOk pins each table to its record's total size.
//
// Bodies are in the host's byte order (x86-64, little-endian), as the
// peers send them; texts are NUL-terminated inside their fixed fields.
// Every reader takes the number of bytes that arrived and never reads a
// field that did not arrive whole.
#ifndef STANDINBODY_H
#define STANDINBODY_H

#include <cstddef>
#include <cstdint>
#include <string>

// How one field's bytes are read and printed.
enum StandinKind : uint8_t {
  standinKind_U8,    // unsigned, printed in decimal
  standinKind_U16,
  standinKind_U32,
  standinKind_U64,
  standinKind_I32,   // signed, printed in decimal
  standinKind_I64,
  standinKind_X32,   // u32 printed as 8 upper-case hex digits (addresses)
  standinKind_X64,   // u64 printed as 16 upper-case hex digits (context ids)
  standinKind_Text,  // NUL-terminated text inside mSize bytes
  standinKind_Rec,   // a nested record laid out by mSub
};

struct StandinLayout;

// One field: mRepeat elements of mSize bytes each from mOffset. mCount names
// a sibling field holding how many elements are in use; without it, an
// array's all-zero elements are left out of the decoded text.
struct StandinField {
  const char* mName;
  uint32_t mOffset;
  uint32_t mSize;
  StandinKind mKind;
  uint32_t mRepeat = 1;
  const char* mCount = nullptr;
  const StandinLayout* mSub = nullptr;
};

// A record: its name, total size and fields in offset order.
struct StandinLayout {
  const char* mName;
  uint32_t mSize;
  const StandinField* mFields;
  uint32_t mNum;
};

template <size_t N>
constexpr StandinLayout standinLayout(const char* name, uint32_t size, const StandinField (&fields)[N]) {
  return StandinLayout{name, size, fields, static_cast<uint32_t>(N)};
}

// The layout is sound: fields in offset order without overlap, each inside
// the record, integer kinds of their own width, nested records of their
// sub-layout's size (and those sound too). For static_assert.
constexpr bool standinLayoutOk(const StandinLayout& l) {
  uint32_t end = 0;
  for (uint32_t i = 0; i < l.mNum; ++i) {
    const StandinField& f = l.mFields[i];
    if (f.mOffset < end || f.mRepeat == 0 || f.mSize == 0) return false;
    end = f.mOffset + f.mSize * f.mRepeat;
    if (end > l.mSize) return false;
    switch (f.mKind) {
      case standinKind_U8: if (f.mSize != 1) return false; break;
      case standinKind_U16: if (f.mSize != 2) return false; break;
      case standinKind_U32: case standinKind_I32: case standinKind_X32: if (f.mSize != 4) return false; break;
      case standinKind_U64: case standinKind_I64: case standinKind_X64: if (f.mSize != 8) return false; break;
      case standinKind_Text: break;
      case standinKind_Rec:
        // (a null mSub makes the expression non-constant: the assertion fails to compile)
        if (f.mSub->mSize != f.mSize || !standinLayoutOk(*f.mSub)) return false;
        break;
    }
  }
  return true;
}

// " name=value" for every field of `l` that arrived whole within len bytes
// of body, in table order; nested fields as "outer.inner", elements as
// "name[i]". Numbers as their kind says, texts quoted (bytes outside
// printable ASCII, quotes and backslashes as \xHH). Arrays show the
// elements their count field names (at most mRepeat; none when the count
// did not arrive) or, without a count, their elements that are not all
// zero.
std::string standinDecode(const StandinLayout& l, const uint8_t* body, size_t len);

// The field at `path` ("mANCID[2].mFlows[0].mFlowNumber[3]"; a missing
// index is 0): its offset from the start of the body into *offset and its
// description into *field. False for an unknown name or an index out of
// range.
bool standinFind(const StandinLayout& l, const std::string& path, uint32_t* offset, const StandinField** field);

// Writes `value` into the field at `path` of a body of l.mSize bytes: a
// number (decimal or 0x hex, in the field's range) for the integer kinds;
// for a text the unescaped value (\s blank, \n, \r, \t, \\, \xHH) cut to
// the width less one and NUL-terminated, the rest of the field cleared;
// for any kind "hex:" and up to the field's size in bytes, written as they
// stand (a text without its NUL). "" on success, else the reason.
std::string standinSet(const StandinLayout& l, uint8_t* body, const std::string& path, const std::string& value);

// The integer at `path`, read only when it arrived whole within len (0
// otherwise, or for a text or record). Signed kinds are sign-extended.
uint64_t standinNum(const StandinLayout& l, const uint8_t* body, size_t len, const std::string& path);
// The text at `path` up to its NUL within the field's width ("" when the
// field did not arrive whole).
std::string standinText(const StandinLayout& l, const uint8_t* body, size_t len, const std::string& path);
// Copies the field at srcPath of a received body into the field at dstPath
// of a body of dst.mSize bytes: the same bytes when both have the same kind
// and size, else the number or the text converted to the destination's
// width. Nothing is copied from a field that did not arrive whole.
void standinCopy(const StandinLayout& src, const uint8_t* srcBody, size_t srcLen, const std::string& srcPath,
                 const StandinLayout& dst, uint8_t* dstBody, const std::string& dstPath);

// Text of a field's bytes for a decoded line: the quoted form above.
std::string standinQuoted(const uint8_t* p, size_t width);
// Undoes the escapes of standinSet's texts; false for a bad escape.
bool standinUnescape(const std::string& in, std::string* out);

#endif  // STANDINBODY_H
