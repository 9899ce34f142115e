// Multipart boundary splitter and joiner.
#include "Emime.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

const char* const kSrcFn = "Emime.c";
const char* const kSrcCls = "EmimeEntity.c";
// Most body bytes a log line shows.
constexpr xui32 kLogShow = 1500;

// Process-wide delimiter buffer: rebuilt by every split and join, grown for
// long boundaries.
std::vector<char>& sDelimiter() {
  // One buffer shared by every entity and by every split and join. The pointer that mMakeDelimiter
  // hands out is overwritten by the next call and moves when a longer key forces a resize, so a
  // caller must finish with it before the next split or join.
  static std::vector<char> s_buf(128);
  return s_buf;
}

// Length for a "%.*s" log argument: the bytes left before end, capped at kLogShow, and 0 once p
// has reached end.
inline int sShow(const char* p, const char* end) {
  if (p >= end) return 0;
  xui32 left = static_cast<xui32>(end - p);
  return static_cast<int>(left < kLogShow ? left : kLogShow);
}

// First occurrence of del wholly inside [p, end), or null.
char* sSearch(char* p, char* end, const char* del, xui32 dlen) {
  // An empty delimiter matches at once, at p.
  if (dlen == 0) return p;
  while (p < end && static_cast<xui32>(end - p) >= dlen) {
    // memchr scans only the starts that still leave dlen bytes before end. With 10 bytes left and
    // dlen 4, it scans 7 starts, so memcmp never reads past end.
    char* hit = static_cast<char*>(memchr(p, del[0], static_cast<size_t>(end - p) - dlen + 1));
    if (hit == nullptr) return nullptr;
    if (memcmp(hit, del, dlen) == 0) return hit;
    p = hit + 1;
  }
  return nullptr;
}

}  // namespace

// Byte-indexed mark table: a nonzero entry lets that byte value appear in a key (see mIsValidKey).
// Every entity points at this one array, so a change made through any entity reaches all of them.
uint8_t g_EmimeDataBoundary[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x00
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x10
    0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1,  // 0x20
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1,  // 0x30
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x40
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1,  // 0x50
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x60
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0,  // 0x70
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xA0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xB0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xC0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xD0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xE0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xF0
};

// ---------------------------------------------------------------------------
// EmimeEntity

EmimeEntity::EmimeEntity(xui32 maxENum)
    : mMsgArray(nullptr),
      mArrayMaxENum(maxENum),
      mBoundaryCharSet(nullptr),
      mBCharSetSize(0),
      mIsValid(uFalse) {
  // A zero part count leaves the entity invalid with no array, and emimeInit then discards it.
  if (maxENum == 0) return;
  // The parts are left unset here; mDecode writes each one before it hands the array out.
  mMsgArray = static_cast<EmimeMsg*>(malloc(sizeof(EmimeMsg) * static_cast<size_t>(maxENum)));
  if (mMsgArray == nullptr) return;
  mBoundaryCharSet = g_EmimeDataBoundary;
  mBCharSetSize = sizeof(g_EmimeDataBoundary);
  mIsValid = uTrue;
}

// Only the part array is owned. The character set is the shared global table and is not freed.
EmimeEntity::~EmimeEntity() {
  free(mMsgArray);
  mMsgArray = nullptr;
}

Boolean EmimeEntity::mIsValidKey(const char* key, xui32 keyLen) {
  // A missing or empty key passes the check.
  if (key == nullptr || keyLen == 0) return uTrue;
  if (keyLen > EMIME_MAX_KEY_LEN) {
    // An over-long key is only logged; the check then goes on with the characters.
    ULOG(L_MIN, APP, kSrcCls, "<EmimeEntity::mIsValidKey> too Long keyLen(%d)/(%d)",
         static_cast<int>(keyLen), static_cast<int>(EMIME_MAX_KEY_LEN));
  }
  for (xui32 i = 0; i < keyLen; ++i) {
    uint8_t c = static_cast<uint8_t>(key[i]);
    if (c >= mBCharSetSize || mBoundaryCharSet[c] == 0) {
      ULOG(L_MIN, APP, kSrcCls, "<EmimeEntity::mIsValidKey> unregistered bchar(0x%x) char(%c)",
           static_cast<unsigned>(c), static_cast<int>(c));
      return uFalse;
    }
  }
  return uTrue;
}

Boolean EmimeEntity::mMakeDelimiter(const char* key, xui32 keyLen, char** del, xui32* dlen) {
  if (del == nullptr || dlen == nullptr) {
    ULOG(L_MIN, APP, kSrcCls, "<EmimeEntity::mMakeDelimiter> Invalid NULL Input");
    return uFalse;
  }
  // A failed check is logged, but the delimiter is still built from the key as given.
  if (!mIsValidKey(key, keyLen)) {
    xui32 show = keyLen < EMIME_MAX_KEY_LEN ? keyLen : EMIME_MAX_KEY_LEN;
    ULOG(L_MIN, APP, kSrcCls,
         "<EmimeEntity::mMakeDelimiter> mIsValidKey() Fail. key(%.*s) keyLen(%d)",
         static_cast<int>(show), key, static_cast<int>(keyLen));
  }
  // A null key yields the bare "--" delimiter.
  if (key == nullptr) keyLen = 0;
  std::vector<char>& buf = sDelimiter();
  // Room for the two dashes, the key and a terminating NUL. For example, key "ab" needs 5 bytes
  // and yields "--ab" with dlen 4.
  size_t need = static_cast<size_t>(keyLen) + 3;
  if (buf.size() < need) {
    try {
      buf.resize(need);
    } catch (const std::bad_alloc&) {
      ULOG(L_MIN, APP, kSrcCls, "<EmimeEntity::mMakeDelimiter> no memory for keyLen(%u)",
           keyLen);
      return uFalse;
    }
  }
  buf[0] = '-';
  buf[1] = '-';
  if (keyLen > 0) memcpy(buf.data() + 2, key, keyLen);
  buf[keyLen + 2] = '\0';
  *del = buf.data();
  *dlen = keyLen + 2;
  return uTrue;
}

Boolean EmimeEntity::mFindDelimiter(char* buff, const char* del, xui32 dlen, char** fptr,
                                    char** bptr, Boolean* isBegDel, char* end) {
  if (buff == nullptr || del == nullptr || end == nullptr || buff >= end) return uFalse;
  char* cur = buff;
  for (;;) {
    char* occ = sSearch(cur, end, del, dlen);
    if (occ == nullptr) {
      ULOG(L_MIN, APP, kSrcCls, "<EmimeEntity::mFindDelimiter> strstr(%.*s,%s) Fail",
           sShow(cur, end), cur, del);
      return uFalse;
    }
    // An occurrence counts only at the start of the buffer or right after CRLF. Anywhere else it
    // is part of a body, and the search resumes past it.
    bool lineStart = occ == buff || (occ - buff >= 2 && occ[-2] == '\r' && occ[-1] == '\n');
    if (!lineStart) {
      cur = occ + dlen;
      continue;
    }
    char* p = occ + dlen;
    Boolean beg = uTrue;
    // A trailing "--" marks the close delimiter, reported as *isBegDel = uFalse. The opening
    // delimiter and the separators report uTrue.
    if (end - p >= 2 && p[0] == '-' && p[1] == '-') {
      beg = uFalse;
      p += 2;
    }
    while (p < end && *p == ' ') ++p;
    // Spaces are skipped as padding, and the line must then end in CRLF. *bptr is set to the first
    // byte after that CRLF, and *fptr to the dashes that begin the delimiter.
    if (end - p >= 2 && p[0] == '\r' && p[1] == '\n') {
      if (fptr != nullptr) *fptr = occ;
      if (bptr != nullptr) *bptr = p + 2;
      if (isBegDel != nullptr) *isBegDel = beg;
      return uTrue;
    }
    // Running out of bytes, or ending on a lone CR, means the line is incomplete and no later
    // match is tried. Any other trailing text is logged, and the search goes on from it.
    if (p >= end || (end - p == 1 && *p == '\r')) return uFalse;
    ULOG(L_INFO, APP, kSrcCls, "<EmimeEntity::mFindDelimiter> Invalid trpadding (%.*s)",
         sShow(p, end), p);
    cur = p;
  }
}

Boolean EmimeEntity::mRegisterBoundaryChar(uint8_t bchar) {
  // Values at or above the set size are ignored. The call always reports success.
  if (bchar < mBCharSetSize) mBoundaryCharSet[bchar] = 1;
  return uTrue;
}

// Clears the shared global table, so every entity rejects any non-empty key until bytes are
// registered again.
void EmimeEntity::mCleanBoundaryCharSet() { memset(mBoundaryCharSet, 0, mBCharSetSize); }

Boolean EmimeEntity::mEncode(const char* key, xui32 keyLen, const EmimeMsg* msgList, xui32 msgNum,
                             char* ebuff, xui32* eLen, xui32 eMaxLen) {
  char* del = nullptr;
  xui32 dlen = 0;
  if (!mMakeDelimiter(key, keyLen, &del, &dlen)) return uFalse;
  // Running output length, kept in 64 bits so that the checks against eMaxLen cannot wrap.
  uint64_t total = 0;
  if (msgList != nullptr && msgNum > 0) {
    for (xui32 i = 0; i < msgNum; ++i) {
      const EmimeMsg& m = msgList[i];
      // Each part adds its delimiter, CRLF and body. No CRLF is added after the body, so a body
      // meant to be split again by mDecode must end in CRLF itself.
      uint64_t need = total + dlen + 2 + m.mLen;
      if (need > eMaxLen) {
        ULOG(L_MIN, APP, kSrcCls, "<EmimeEntity::mEncode> ebuff over (%d)/(%d)",
             static_cast<int>(need), static_cast<int>(eMaxLen));
        return uFalse;
      }
      if (m.mLen > 0 && m.mBuff == nullptr) {
        ULOG(L_MIN, APP, kSrcCls, "<EmimeEntity::mEncode> part(%u) without text, len(%u)", i,
             m.mLen);
        return uFalse;
      }
      char* w = ebuff + total;
      memcpy(w, del, dlen);
      w[dlen] = '\r';
      w[dlen + 1] = '\n';
      if (m.mLen > 0) memcpy(w + dlen + 2, m.mBuff, m.mLen);
      total = need;
    }
  } else {
    // With no parts, the output is the opening delimiter line followed at once by the close line.
    uint64_t need = static_cast<uint64_t>(dlen) + 2;
    if (need > eMaxLen) {
      ULOG(L_MIN, APP, kSrcCls, "<EmimeEntity::mEncode> ebuff over (%d)/(%d)",
           static_cast<int>(need), static_cast<int>(eMaxLen));
      return uFalse;
    }
    memcpy(ebuff, del, dlen);
    ebuff[dlen] = '\r';
    ebuff[dlen + 1] = '\n';
    total = need;
  }
  // The close delimiter adds dlen + 4 bytes. Example: key "ab" and one 3-byte part give 6 + 3 = 9
  // bytes, then 9 + 8 = 17 in *eLen.
  uint64_t need = total + dlen + 4;
  if (need > eMaxLen) {
    ULOG(L_MIN, APP, kSrcCls, "<EmimeEntity::mEncode> ebuff over (%d)/(%d)",
         static_cast<int>(need), static_cast<int>(eMaxLen));
    return uFalse;
  }
  char* w = ebuff + total;
  memcpy(w, del, dlen);
  memcpy(w + dlen, "--\r\n", 4);
  *eLen = static_cast<xui32>(need);
  return uTrue;
}

Boolean EmimeEntity::mDecode(const char* key, xui32 keyLen, char* emsg, xui32 eLen,
                             EmimeMsg** msgList, xui32* msgNum) {
  char* del = nullptr;
  xui32 dlen = 0;
  if (!mMakeDelimiter(key, keyLen, &del, &dlen)) return uFalse;
  char* end = emsg + eLen;
  char* fptr = nullptr;
  char* bptr = nullptr;
  Boolean isBeg = uFalse;
  // Any preamble before the first delimiter at a line start is skipped.
  if (!mFindDelimiter(emsg, del, dlen, &fptr, &bptr, &isBeg, end)) {
    ULOG(L_MIN, APP, kSrcCls, "<EmimeEntity::mDecode> mFindDelimiter() Fail. cur(%.*s)",
         sShow(emsg, end), emsg);
    return uFalse;
  }
  // The first delimiter found must be an opening one, not a close.
  if (!isBeg) {
    ULOG(L_MIN, APP, kSrcCls, "<EmimeEntity::mDecode> Invalid Close Delimiter Start");
    return uFalse;
  }
  xui32 n = 0;
  for (;;) {
    char* part = bptr;
    if (part >= end) {
      ULOG(L_MIN, APP, kSrcCls, "<EmimeEntity::mDecode> Close Delimiter Find Fail");
      return uFalse;
    }
    // A part runs from the end of one delimiter line to the start of the next delimiter. Its
    // length therefore includes the CRLF in front of that delimiter. Example:
    // "--ab\r\nX\r\n--ab--\r\n" gives one part "X\r\n" of length 3.
    if (!mFindDelimiter(part, del, dlen, &fptr, &bptr, &isBeg, end)) {
      ULOG(L_MIN, APP, kSrcCls, "<EmimeEntity::mDecode> mFindBegDelimiter() Fail. cur(%.*s)",
           sShow(part, end), part);
      return uFalse;
    }
    // The limit is the part count given to the constructor.
    if (n >= mArrayMaxENum) {
      ULOG(L_MIN, APP, kSrcCls, "<EmimeEntity::mDecode> too many multipart. max(%d)",
           static_cast<int>(mArrayMaxENum));
      return uFalse;
    }
    // Parts point into emsg and are not copied, so emsg must outlive the result. The array is
    // reused, and the next decode overwrites it.
    mMsgArray[n].mBuff = part;
    mMsgArray[n].mLen = static_cast<xui32>(fptr - part);
    ++n;
    if (!isBeg) {
      *msgList = mMsgArray;
      *msgNum = n;
      return uTrue;
    }
  }
}

// ---------------------------------------------------------------------------
// Functions

EmimeEntity* emimeInit(xui32 maxMultiPartNum) {
  // The entity is invalid when the part count is 0 or the array allocation fails. It is deleted
  // here rather than returned.
  EmimeEntity* entity = new (std::nothrow) EmimeEntity(maxMultiPartNum);
  if (entity == nullptr || !entity->mIsValid) {
    ULOG(L_MIN, APP, kSrcFn, "<emimeInit> entity = new EmimeEntity(%d) Fail",
         static_cast<int>(maxMultiPartNum));
    delete entity;
    return nullptr;
  }
  return entity;
}

Boolean emimeTerm(EmimeEntity* entity) {
  if (entity == nullptr) {
    ULOG(L_MIN, APP, kSrcFn, "<emimeTerm> Invalid NULL Input");
    return uFalse;
  }
  delete entity;
  return uTrue;
}

Boolean emimeRegisterBoundaryChar(EmimeEntity* entity, uint8_t bchar) {
  if (entity == nullptr) {
    ULOG(L_MIN, APP, kSrcFn, "<emimeRegisterBoundaryChar> Invalid NULL Input");
    return uFalse;
  }
  return entity->mRegisterBoundaryChar(bchar);
}

Boolean emimeCleanBoundaryCharSet(EmimeEntity* entity) {
  if (entity == nullptr) {
    ULOG(L_MIN, APP, kSrcFn, "<emimeCleanBoundaryCharSet> Invalid NULL Input");
    return uFalse;
  }
  entity->mCleanBoundaryCharSet();
  return uTrue;
}

Boolean emimeEncode(EmimeEntity* entity, const char* key, xui32 keyLen, const EmimeMsg* msgList,
                    xui32 msgNum, char* ebuff, xui32* eLen, xui32 eMaxLen) {
  // Unlike the member, this entry point rejects an empty key and a zero-sized output buffer.
  if (entity == nullptr || key == nullptr || ebuff == nullptr || eLen == nullptr ||
      keyLen == 0 || eMaxLen == 0) {
    ULOG(L_MIN, APP, kSrcFn, "<emimeEncode> Invalid NULL Input");
    return uFalse;
  }
  if (!entity->mEncode(key, keyLen, msgList, msgNum, ebuff, eLen, eMaxLen)) {
    ULOG(L_MIN, APP, kSrcFn, "<emimeEncode> entity->mEncode() Fail");
    return uFalse;
  }
  return uTrue;
}

Boolean emimeDecode(EmimeEntity* entity, const char* key, xui32 keyLen, char* emsg, xui32 eLen,
                    EmimeMsg** msgList, xui32* msgNum) {
  // An empty key or empty message is rejected before any delimiter is built.
  if (entity == nullptr || key == nullptr || emsg == nullptr || msgList == nullptr ||
      msgNum == nullptr || keyLen == 0 || eLen == 0) {
    ULOG(L_MIN, APP, kSrcFn, "<emimeDecode> Invalid NULL Input");
    return uFalse;
  }
  if (!entity->mDecode(key, keyLen, emsg, eLen, msgList, msgNum)) {
    ULOG(L_MIN, APP, kSrcFn, "<emimeDecode> entity->mDecode() Fail");
    return uFalse;
  }
  return uTrue;
}
