// Table-driven bodies of the peer stand-ins (see StandinBody.h).
#include "StandinBody.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Standin.h"

namespace {

// Every kind except text and record counts as an integer. The X kinds are integers but unsigned.
bool isInt(StandinKind k) { return k != standinKind_Text && k != standinKind_Rec; }
bool isSigned(StandinKind k) { return k == standinKind_I32 || k == standinKind_I64; }

// Reads by width with memcpy, so the field needs no alignment. Only the 4-byte signed kind is
// sign-extended: bytes FF FF FF FF give 0xFFFFFFFFFFFFFFFF as I32 and 4294967295 as U32. An 8-byte
// I64 already holds all 64 bits.
uint64_t readInt(const uint8_t* p, const StandinField& f) {
  switch (f.mSize) {
    case 1: return p[0];
    case 2: {
      uint16_t v;
      memcpy(&v, p, 2);
      return v;
    }
    case 4: {
      uint32_t v;
      memcpy(&v, p, 4);
      return isSigned(f.mKind) ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v))) : v;
    }
    default: {
      uint64_t v;
      memcpy(&v, p, 8);
      return v;
    }
  }
}

// Keeps only the low bytes of v: 300 written into 1 byte becomes 44. standinSet range-checks the
// value first; standinCopy does not, so it narrows.
void writeInt(uint8_t* p, uint32_t size, uint64_t v) {
  switch (size) {
    case 1: p[0] = static_cast<uint8_t>(v); break;
    case 2: {
      uint16_t w = static_cast<uint16_t>(v);
      memcpy(p, &w, 2);
      break;
    }
    case 4: {
      uint32_t w = static_cast<uint32_t>(v);
      memcpy(p, &w, 4);
      break;
    }
    default: memcpy(p, &v, 8);
  }
}

// The signed kinds reinterpret the widened value, so -5 prints as "-5". X32 pads to 8 digits, so
// 255 prints as "000000FF".
std::string intText(const uint8_t* p, const StandinField& f) {
  char b[32];
  const uint64_t v = readInt(p, f);
  switch (f.mKind) {
    case standinKind_I32:
    case standinKind_I64: snprintf(b, sizeof(b), "%" PRId64, static_cast<int64_t>(v)); break;
    case standinKind_X32: snprintf(b, sizeof(b), "%08" PRIX64, v); break;
    case standinKind_X64: snprintf(b, sizeof(b), "%016" PRIX64, v); break;
    default: snprintf(b, sizeof(b), "%" PRIu64, v);
  }
  return b;
}

// A linear search that returns the first field with that name, or null when there is none.
const StandinField* byName(const StandinLayout& l, const std::string& name) {
  for (uint32_t i = 0; i < l.mNum; ++i)
    if (name == l.mFields[i].mName) return &l.mFields[i];
  return nullptr;
}

bool allZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// len counts the body bytes that arrived, measured from body. A nested record is decoded with its
// own element size as its length, because that element already arrived whole.
void decodeInto(const StandinLayout& l, const uint8_t* body, size_t len, const std::string& prefix, std::string* out) {
  for (uint32_t i = 0; i < l.mNum; ++i) {
    const StandinField& f = l.mFields[i];
    if (f.mOffset + f.mSize > len) continue;  // not even the first element arrived
    uint32_t shown = f.mRepeat;
    // The count field must have arrived, or the array shows nothing. The count is capped at
    // mRepeat: a count of 20 on an 8-element array shows 8.
    if (f.mCount != nullptr) {
      const StandinField* c = byName(l, f.mCount);
      if (c == nullptr || c->mOffset + c->mSize > len) continue;
      const uint64_t n = readInt(body + c->mOffset, *c);
      shown = n < f.mRepeat ? static_cast<uint32_t>(n) : f.mRepeat;
    }
    for (uint32_t e = 0; e < shown; ++e) {
      const size_t at = f.mOffset + static_cast<size_t>(e) * f.mSize;
      // Elements are shown up to the first one that did not arrive whole, and none after it.
      if (at + f.mSize > len) break;
      const uint8_t* p = body + at;
      // In an array with no count field, all-zero elements are skipped but keep their indexes. If
      // only element 1 is non-zero, the text shows "name[1]" alone.
      if (f.mRepeat > 1 && f.mCount == nullptr && allZero(p, f.mSize)) continue;
      std::string name = prefix + f.mName;
      if (f.mRepeat > 1) name += "[" + std::to_string(e) + "]";
      if (f.mKind == standinKind_Rec) {
        decodeInto(*f.mSub, p, f.mSize, name + ".", out);
      } else {
        *out += " " + name + "=" + (f.mKind == standinKind_Text ? standinQuoted(p, f.mSize) : intText(p, f));
      }
    }
  }
}

// Base 0, as strtoll reads it: decimal, 0x hex, or octal with a leading 0. The text must be
// consumed in full, and an overflow reported through errno rejects it.
bool parseInt(const StandinField& f, const std::string& v, uint64_t* out) {
  if (v.empty()) return false;
  errno = 0;
  char* end = nullptr;
  if (isSigned(f.mKind)) {
    const long long s = strtoll(v.c_str(), &end, 0);
    if (errno != 0 || *end != '\0') return false;
    if (f.mSize == 4 && (s < INT32_MIN || s > INT32_MAX)) return false;
    *out = static_cast<uint64_t>(s);
    return true;
  }
  // A leading '-' is refused here, because strtoull would otherwise wrap a negative number into a
  // large value.
  if (v[0] == '-') return false;
  const unsigned long long u = strtoull(v.c_str(), &end, 0);
  if (errno != 0 || *end != '\0') return false;
  // Range check by shifting. For a 2-byte field, 65535 >> 16 is 0 and passes, while 70000 >> 16 is
  // 1 and fails. 8-byte fields skip the check, since shifting by 64 bits is not allowed.
  if (f.mSize < 8 && u >> (8 * f.mSize) != 0) return false;
  *out = u;
  return true;
}

}  // namespace

// Reads up to the first NUL within the width. A newline byte becomes \x0A and a quote becomes
// \x22.
std::string standinQuoted(const uint8_t* p, size_t width) {
  const size_t n = strnlen(reinterpret_cast<const char*>(p), width);
  std::string out = "\"";
  char esc[8];
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      snprintf(esc, sizeof(esc), "\\x%02X", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// \s lets a text hold blanks, because command lines are split at blanks. A lone trailing
// backslash, an unknown escape or a bad \xHH makes the result false.
bool standinUnescape(const std::string& in, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      *out += in[i];
      continue;
    }
    if (++i == in.size()) return false;
    switch (in[i]) {
      case 's': *out += ' '; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      case 't': *out += '\t'; break;
      case '\\': *out += '\\'; break;
      case 'x': {
        std::string byte;
        // Two characters must follow the x, and both must be hex digits.
        if (i + 2 >= in.size() || !standinUnhex(in.substr(i + 1, 2), &byte)) return false;
        *out += byte;
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

std::string standinDecode(const StandinLayout& l, const uint8_t* body, size_t len) {
  std::string out;
  decodeInto(l, body, len, "", &out);
  return out;
}

// Walks the path one dotted part at a time, adding each field's offset plus index × size. For
// "a[2].b", with a at offset 8 and size 16 and b at offset 4 in a's record, the result is 8 + 32 +
// 4 = 44.
bool standinFind(const StandinLayout& l, const std::string& path, uint32_t* offset, const StandinField** field) {
  const StandinLayout* cur = &l;
  uint32_t at = 0;
  size_t pos = 0;
  for (;;) {
    const size_t dot = path.find('.', pos);
    std::string part = path.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
    uint32_t index = 0;
    const size_t br = part.find('[');
    if (br != std::string::npos) {
      if (part.back() != ']') return false;
      const std::string num = part.substr(br + 1, part.size() - br - 2);
      char* end = nullptr;
      const unsigned long v = strtoul(num.c_str(), &end, 10);
      if (num.empty() || *end != '\0') return false;
      // Huge indexes are clamped to the 32-bit maximum, so the mRepeat check below refuses them.
      index = static_cast<uint32_t>(v > 0xFFFFFFFFul ? 0xFFFFFFFFul : v);
      part.resize(br);
    }
    const StandinField* f = byName(*cur, part);
    if (f == nullptr || index >= f->mRepeat) return false;
    at += f->mOffset + index * f->mSize;
    if (dot == std::string::npos) {
      *offset = at;
      *field = f;
      return true;
    }
    // A dot after a field that is not a record makes the path invalid.
    if (f->mKind != standinKind_Rec) return false;
    cur = f->mSub;
    pos = dot + 1;
  }
}

std::string standinSet(const StandinLayout& l, uint8_t* body, const std::string& path, const std::string& value) {
  uint32_t off = 0;
  const StandinField* f = nullptr;
  if (!standinFind(l, path, &off, &f)) return "unknown field " + path;
  uint8_t* p = body + off;
  // The "hex:" bytes go to the start of the field, and any bytes past them are left as they were.
  // Fewer bytes than the field's size are allowed.
  if (value.rfind("hex:", 0) == 0) {
    std::string bytes;
    if (!standinUnhex(value.substr(4), &bytes) || bytes.size() > f->mSize) return "bad hex for " + path;
    memcpy(p, bytes.data(), bytes.size());
    return "";
  }
  if (f->mKind == standinKind_Rec) return path + " takes hex: only";
  if (f->mKind == standinKind_Text) {
    std::string text;
    if (!standinUnescape(value, &text)) return "bad escape in " + path;
    // Leaves room for the NUL: in an 8-byte field, "abcdefghij" is stored as "abcdefg" followed by
    // NUL.
    const size_t n = text.size() < f->mSize - 1 ? text.size() : f->mSize - 1;
    memset(p, 0, f->mSize);
    memcpy(p, text.data(), n);
    return "";
  }
  uint64_t v = 0;
  if (!parseInt(*f, value, &v)) return "bad number for " + path;
  writeInt(p, f->mSize, v);
  return "";
}

// Returns 0 both for failure and for a stored zero, so callers cannot tell the two apart.
uint64_t standinNum(const StandinLayout& l, const uint8_t* body, size_t len, const std::string& path) {
  uint32_t off = 0;
  const StandinField* f = nullptr;
  if (!standinFind(l, path, &off, &f) || !isInt(f->mKind) || off + f->mSize > len) return 0;
  return readInt(body + off, *f);
}

std::string standinText(const StandinLayout& l, const uint8_t* body, size_t len, const std::string& path) {
  uint32_t off = 0;
  const StandinField* f = nullptr;
  if (!standinFind(l, path, &off, &f) || f->mKind != standinKind_Text || off + f->mSize > len) return "";
  const char* p = reinterpret_cast<const char*>(body + off);
  return std::string(p, strnlen(p, f->mSize));
}

// Does nothing at all for an unknown path or a source that did not arrive whole. The destination
// is not bounds-checked against any length, because it is taken to be dst.mSize bytes.
void standinCopy(const StandinLayout& src, const uint8_t* srcBody, size_t srcLen, const std::string& srcPath,
                 const StandinLayout& dst, uint8_t* dstBody, const std::string& dstPath) {
  uint32_t so = 0, d = 0;
  const StandinField* sf = nullptr;
  const StandinField* df = nullptr;
  if (!standinFind(src, srcPath, &so, &sf) || !standinFind(dst, dstPath, &d, &df) || so + sf->mSize > srcLen) return;
  if (sf->mKind == df->mKind && sf->mSize == df->mSize) {
    memcpy(dstBody + d, srcBody + so, sf->mSize);
  } else if (isInt(sf->mKind) && isInt(df->mKind)) {
    writeInt(dstBody + d, df->mSize, readInt(srcBody + so, *sf));
  } else if (sf->mKind == standinKind_Text && df->mKind == standinKind_Text) {
    const size_t n = strnlen(reinterpret_cast<const char*>(srcBody + so), sf->mSize);
    // The text is cut to the destination's width less one and the rest of the field is zeroed, so
    // it always ends with a NUL.
    const size_t m = n < df->mSize - 1 ? n : df->mSize - 1;
    memset(dstBody + d, 0, df->mSize);
    memcpy(dstBody + d, srcBody + so, m);
  }
}
