// Multipart MIME body codec.
#include "Mime.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GenSList.h"

namespace {

// Source label passed to every ULOG call in this file. Log lines carry this string, not the file's
// own path, so searches for these messages must use it.
const char* const kSrc = "Mime.c";

// Log formats print pointers through "%x"; they get the low 32 bits.
inline unsigned sPtrBits(const void* p) {
  // Going through uintptr_t makes the narrowing explicit. On 64-bit builds, two pointers that
  // differ only above bit 31 print the same value.
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

// Frees everything an entity holds and clears its pointers.
void sRelease(MimeEntity* e) {
  // Each step tolerates a null or zero member, so mimeInit can call this from any of its failure
  // points on a partly built record. emimeTerm runs only when the splitter exists.
  if (e->mEmimeEntity != nullptr) emimeTerm(e->mEmimeEntity);
  e->mEmimeEntity = nullptr;
  // Each handle is cleared after closing, so a repeated sRelease passes null rather than a closed
  // handle.
  apZubClose(e->mApGlobal);
  e->mApGlobal = nullptr;
  apZubClose(e->m1stApGlobal);
  e->m1stApGlobal = nullptr;
  // The loop bound is mMaxPartNum, which mimeInit sets only after both pointer tables exist; until
  // then calloc left it 0 and no slot is walked. Slots never filled are null from calloc, and
  // free(nullptr) does nothing.
  for (xui32 i = 0; i < e->mMaxPartNum; ++i) {
    if (e->mBuffArray != nullptr) free(e->mBuffArray[i]);
    if (e->m1stBuffArray != nullptr) free(e->m1stBuffArray[i]);
  }
  free(e->mBuffArray);
  e->mBuffArray = nullptr;
  free(e->m1stBuffArray);
  e->m1stBuffArray = nullptr;
  // The part array is freed before its owner record. Any Mime pointer returned by mimeDecode is
  // dangling after this.
  if (e->mMime != nullptr) {
    free(e->mMime->mPartArray);
    free(e->mMime);
  }
  e->mMime = nullptr;
  // From here mimeDecode and mimeEncode reject the entity, because both test mIsValid first.
  e->mIsValid = uFalse;
}

// Allocates and formats one part arena.
char* sNewArena(xui32 buffLen, const char* allocFail) {
  // calloc zeroes the block before genSlistInit formats it with MIME_ARENA_PTR_NUM pointer slots.
  char* b = static_cast<char*>(calloc(buffLen, 1));
  if (b == nullptr) {
    // allocFail only chooses which log text is printed; its contents are never read. mimeInit
    // passes nullptr for main arenas and a non-null tag for first-pass arenas.
    if (allocFail != nullptr) {
      ULOG(L_MIN, APP, kSrc, "calloc(%d,1) Fail,buffLen", static_cast<int>(buffLen));
    } else {
      ULOG(L_MIN, APP, kSrc, "calloc(%d,1) Fail", static_cast<int>(buffLen));
    }
    return nullptr;
  }
  // On a format failure the fresh block is freed here, so the caller only has to handle nullptr.
  if (!genSlistInit(b, buffLen, MIME_ARENA_PTR_NUM)) {
    ULOG(L_MIN, APP, kSrc, "genSlistInit Fail(%x,%d). err(%s)", sPtrBits(b),
         static_cast<int>(buffLen), errorData.string);
    free(b);
    return nullptr;
  }
  return b;
}

}  // namespace

MimeEntity* mimeInit(xui32 maxPartNum, xui32 buffLen, Boolean doFirstParsing) {
  // calloc leaves every pointer null and mMaxPartNum 0. That is what lets sRelease clean up after
  // any of the failure branches below.
  MimeEntity* e = static_cast<MimeEntity*>(calloc(1, sizeof(MimeEntity)));
  if (e == nullptr) {
    ULOG(L_MIN, APP, kSrc, "calloc(%d,1) Fail", static_cast<int>(sizeof(MimeEntity)));
    return nullptr;
  }
  e->mIsValid = uFalse;
  e->mDoFirstParsing = doFirstParsing;
  // Every failure branch below calls sRelease and then frees the record itself, because sRelease
  // never frees the entity.
  e->mEmimeEntity = emimeInit(maxPartNum);
  if (e->mEmimeEntity == nullptr || !e->mEmimeEntity->mIsValid) {
    ULOG(L_MIN, APP, kSrc, "emimeInit(%d) Fail\t", static_cast<int>(maxPartNum));
    sRelease(e);
    free(e);
    return nullptr;
  }
  // There are two grammar runtimes: mApGlobal for the full part-header grammar (MimeMsg) and
  // m1stApGlobal for the first-pass grammar. Both are created even when first parsing is off.
  e->mApGlobal = apZubInit(MimeMsg);
  if (e->mApGlobal == nullptr) {
    ULOG(L_MIN, APP, kSrc, "bpZubInit(MIME,uFalse) Fail");
    sRelease(e);
    free(e);
    return nullptr;
  }
  e->m1stApGlobal = apZubInit(MimeMsg1st);
  if (e->m1stApGlobal == nullptr) {
    ULOG(L_MIN, APP, kSrc, "apZubInit(MimeMsg1st,uFalse) Fail");
    sRelease(e);
    free(e);
    return nullptr;
  }
  e->mBuffLen = buffLen;
  // One arena pointer per part slot. Unfilled slots stay null for sRelease.
  e->mBuffArray = static_cast<char**>(calloc(maxPartNum, sizeof(char*)));
  if (e->mBuffArray == nullptr) {
    ULOG(L_MIN, APP, kSrc, "mBuffArray calloc(%d,%d) Fail", static_cast<int>(sizeof(char*)),
         static_cast<int>(maxPartNum));
    sRelease(e);
    free(e);
    return nullptr;
  }
  e->m1stBuffArray = static_cast<char**>(calloc(maxPartNum, sizeof(char*)));
  if (e->m1stBuffArray == nullptr) {
    ULOG(L_MIN, APP, kSrc, "m1stBuffArray calloc(%d,%d) Fail", static_cast<int>(sizeof(char*)),
         static_cast<int>(maxPartNum));
    sRelease(e);
    free(e);
    return nullptr;
  }
  // From here on the tables hold maxPartNum slots; sRelease walks them.
  e->mMaxPartNum = maxPartNum;
  // Arenas are built slot by slot, so a failure at slot i leaves slots i onward null. For example,
  // with maxPartNum 4 and a failure at i 2, sRelease frees the two main arenas of slots 0 and 1,
  // plus their first-pass arenas when enabled.
  for (xui32 i = 0; i < maxPartNum; ++i) {
    e->mBuffArray[i] = sNewArena(buffLen, nullptr);
    if (e->mBuffArray[i] == nullptr) {
      sRelease(e);
      free(e);
      return nullptr;
    }
    // Without doFirstParsing, m1stBuffArray stays all null and mimeDecode never reads it.
    if (doFirstParsing) {
      e->m1stBuffArray[i] = sNewArena(buffLen, ",buffLen");
      if (e->m1stBuffArray[i] == nullptr) {
        sRelease(e);
        free(e);
        return nullptr;
      }
    }
  }
  // The entity's own Mime is the result record of every mimeDecode. Its part array has maxPartNum
  // slots, matching the arenas one to one.
  e->mMime = static_cast<Mime*>(calloc(1, sizeof(Mime)));
  if (e->mMime == nullptr) {
    ULOG(L_MIN, APP, kSrc, "calloc(%d,1) Fail", static_cast<int>(sizeof(Mime)));
    sRelease(e);
    free(e);
    return nullptr;
  }
  e->mMime->mMaxPartNum = maxPartNum;
  e->mMime->mPartNum = 0;
  e->mMime->mPartArray = static_cast<MimePart*>(calloc(maxPartNum, sizeof(MimePart)));
  if (e->mMime->mPartArray == nullptr) {
    ULOG(L_MIN, APP, kSrc, "calloc(%d,%d) Fail", static_cast<int>(sizeof(MimePart)),
         static_cast<int>(maxPartNum));
    sRelease(e);
    free(e);
    return nullptr;
  }
  // Set last, so only a fully built entity is ever valid.
  e->mIsValid = uTrue;
  return e;
}

Mime* mimeDecode(MimeEntity* entity, char* body, xui32 bodyLen, const char* boundary,
                 xui32 boundaryLen) {
  // Bad input is rejected before any state changes, so such a call leaves the previous decode
  // result untouched.
  if (entity == nullptr || body == nullptr || bodyLen == 0 || boundary == nullptr ||
      boundaryLen == 0 || !entity->mIsValid) {
    ULOG(L_MIN, APP, kSrc,
         "invalid null input entity,body,bodyLen,boundary,boundaryLen(%x,%x,%d,%x,%d)",
         sPtrBits(entity), sPtrBits(body), static_cast<int>(bodyLen), sPtrBits(boundary),
         static_cast<int>(boundaryLen));
    return nullptr;
  }
  Mime* mime = entity->mMime;
  // The count is reset before splitting. Any later failure returns NULL with mPartNum 0, so no
  // part of an earlier decode stays visible through the entity's Mime.
  mime->mPartNum = 0;
  EmimeMsg* parts = nullptr;
  xui32 partNum = 0;
  // The split fills parts with ranges into body without copying, so body must outlive the returned
  // Mime. The Emime entity was created with the same maxPartNum as mPartArray and the arenas,
  // which the index i below relies on.
  if (!emimeDecode(entity->mEmimeEntity, boundary, boundaryLen, body, bodyLen, &parts,
                   &partNum)) {
    ULOG(L_MIN, APP, kSrc, "emimeDecode Fail");
    return nullptr;
  }
  // A body with no delimiter lines still succeeds, returning zero parts.
  if (partNum == 0) return mime;
  for (xui32 i = 0; i < partNum; ++i) {
    EmimeMsg* em = &parts[i];
    MimePart* part = &mime->mPartArray[i];
    // The grammar runtime takes 16-bit lengths: a longer part cannot be
    // decoded without losing its tail.
    if (em->mLen > MIME_PART_MAX_LEN) {
      ULOG(L_MIN, APP, kSrc, "part[%u] too long(%u) max(%u)", i, em->mLen, MIME_PART_MAX_LEN);
      return nullptr;
    }
    void* header = nullptr;
    // Cleaning the slot's arena discards the header the previous decode of this slot left there.
    genSlistClean(entity->mBuffArray[i]);
    // Part i always decodes into arena i. Its typed header lives in that arena until the next
    // decode or a hand-built encode of the same slot reuses it.
    if (!apZubDecode(entity->mApGlobal, MimePartHeader_PDU, em->mBuff,
                     static_cast<xui16>(em->mLen), entity->mBuffArray[i], &header)) {
      ULOG(L_MIN, APP, kSrc, "bpZubDecode Fail err(%d,%s", entity->mApGlobal->mErrNo,
           entity->mApGlobal->mErrMsg);
      return nullptr;
    }
    // mInStrUsedLen is how many octets the header grammar consumed, through its closing empty
    // line; the rest of the part is body. For example, a 40-octet part whose header block takes 30
    // octets gives mBody at offset 30 and mBodyLen 10.
    xui16 used = entity->mApGlobal->mInStrUsedLen;
    part->mHeader = static_cast<MimePartHeader*>(header);
    // Keeping the split text lets mimeEncode write this part back unchanged.
    part->mEmimeMsg = em;
    part->mBody = em->mBuff + used;
    part->mBodyLen = em->mLen - used;
    if (entity->mDoFirstParsing) {
      void* first = nullptr;
      genSlistClean(entity->m1stBuffArray[i]);
      // The first-pass grammar reads the same part text from its first octet, independently of the
      // full decode, into its own arena.
      if (!apZubDecode(entity->m1stApGlobal, Mime1stPartHeaderPL_PDU, em->mBuff,
                       static_cast<xui16>(em->mLen), entity->m1stBuffArray[i], &first)) {
        ULOG(L_MIN, APP, kSrc, "bpZubDecode Fail err(%d,%s", entity->m1stApGlobal->mErrNo,
             entity->m1stApGlobal->mErrMsg);
        return nullptr;
      }
      part->m1stHeader = static_cast<Mime1stPartHeaderPL*>(first);
    }
  }
  // The count is published only after every part decoded.
  mime->mPartNum = partNum;
  return mime;
}

Boolean mimeEncode(MimeEntity* entity, Mime* mime, const char* boundary, xui32 boundaryLen,
                   char* eBuff, xui32* eMsgLen, xui32 maxBuffLen) {
  if (entity == nullptr || mime == nullptr || !entity->mIsValid) {
    ULOG(L_MIN, APP, kSrc, "mimeEncode invalid input entity(%x) mime(%x)", sPtrBits(entity),
         sPtrBits(mime));
    return uFalse;
  }
  // texts is a fixed array of MIME_ENCODE_MAX_PART entries, so that limit is checked together with
  // the Mime's own array size.
  if (mime->mPartNum > MIME_ENCODE_MAX_PART || mime->mPartNum > mime->mMaxPartNum ||
      (mime->mPartNum > 0 && mime->mPartArray == nullptr)) {
    ULOG(L_MIN, APP, kSrc, "mimeEncode too many parts(%u) max(%u) array(%u)", mime->mPartNum,
         MIME_ENCODE_MAX_PART, mime->mMaxPartNum);
    return uFalse;
  }
  EmimeMsg texts[MIME_ENCODE_MAX_PART];
  for (xui32 i = 0; i < mime->mPartNum; ++i) {
    MimePart* part = &mime->mPartArray[i];
    // A part that came from mimeDecode carries its split text and is copied as is. Its typed
    // header and body fields are then not read.
    if (part->mEmimeMsg != nullptr) {
      texts[i] = *part->mEmimeMsg;
      continue;
    }
    // A hand-built part needs a header. A null body is allowed only with length 0.
    if (part->mHeader == nullptr || (part->mBody == nullptr && part->mBodyLen > 0)) {
      ULOG(L_MIN, APP, kSrc,
           "invalid mime part elemenet[%d]. header(%x0 msg(%x) body(%x) bodyLen(%d)",
           static_cast<int>(i), sPtrBits(part->mHeader), sPtrBits(part->mEmimeMsg),
           sPtrBits(part->mBody), static_cast<int>(part->mBodyLen));
      return uFalse;
    }
    // A typed header is written into the part slot's own arena buffer, which
    // exists only below mMaxPartNum.
    if (i >= entity->mMaxPartNum) {
      ULOG(L_MIN, APP, kSrc, "mimeEncode part[%u] has no arena, maxPartNum(%u)", i,
           entity->mMaxPartNum);
      return uFalse;
    }
    // The header text overwrites the slot's arena: a header decoded into that
    // arena would be read while it is being overwritten.
    const char* arena = entity->mBuffArray[i];
    const char* hdr = reinterpret_cast<const char*>(part->mHeader);
    if (hdr >= arena && hdr < arena + entity->mBuffLen) {
      ULOG(L_MIN, APP, kSrc, "mimeEncode part[%u] header lives in its own arena", i);
      return uFalse;
    }
    // Header text is written past the first sizeof(GenSlistPrim) octets of the arena, leaving that
    // prefix untouched.
    char* start = entity->mBuffArray[i] + sizeof(GenSlistPrim);
    // room is what is left of the arena after that prefix, and 0 when the arena is no larger than
    // the prefix.
    xui32 room = entity->mBuffLen > sizeof(GenSlistPrim)
                     ? entity->mBuffLen - static_cast<xui32>(sizeof(GenSlistPrim))
                     : 0;
    // The encoder takes a 16-bit limit. For example, mBuffLen 100000 with a 16-octet prefix gives
    // room 99984 but capacity 65535.
    xui32 capacity = room < MIME_PART_MAX_LEN ? room : MIME_PART_MAX_LEN;
    xui16 hdrLen = 0;
    if (capacity == 0 || !apZubEncode(entity->mApGlobal, MimePartHeader_PDU, part->mHeader,
                                      &start, &hdrLen, static_cast<xui16>(capacity))) {
      ULOG(L_MIN, APP, kSrc, "bpZubEncode PartHeader Fail. err(%d,%s)",
           entity->mApGlobal->mErrNo, entity->mApGlobal->mErrMsg);
      return uFalse;
    }
    // The body must fit after the header within room, not capacity. For example, with room 1000
    // and a 120-octet header, a body of up to 880 octets fits.
    if (room - hdrLen < part->mBodyLen) {
      ULOG(L_MIN, APP, kSrc, "Too Long message. buffLen(%d) header(%d) body(%d)",
           static_cast<int>(capacity), static_cast<int>(hdrLen),
           static_cast<int>(part->mBodyLen));
      return uFalse;
    }
    // memmove tolerates a body that overlaps the arena it is copied into.
    if (part->mBodyLen > 0) memmove(start + hdrLen, part->mBody, part->mBodyLen);
    // The part text is the header followed directly by the body, contiguous in the slot's arena.
    texts[i].mBuff = start;
    texts[i].mLen = hdrLen + part->mBodyLen;
  }
  // emimeEncode adds the delimiters around the texts. A hand-built text stays in its arena only
  // until that slot is decoded or encoded again.
  if (!emimeEncode(entity->mEmimeEntity, boundary, boundaryLen, texts, mime->mPartNum, eBuff,
                   eMsgLen, maxBuffLen)) {
    ULOG(L_MIN, APP, kSrc, "emimeEncode Fail");
    return uFalse;
  }
  return uTrue;
}

Mime* mimeNewAlloc(xui32 maxPartNum) {
  Mime* m = static_cast<Mime*>(calloc(1, sizeof(Mime)));
  if (m == nullptr) {
    ULOG(L_MIN, APP, kSrc, "calloc(%d,1) Fail", static_cast<int>(sizeof(Mime)));
    return nullptr;
  }
  // A zero-part request still gets one slot rather than a zero-byte calloc. mMaxPartNum stays 0,
  // so mimeEncode rejects any part count above zero for this record.
  m->mPartArray = static_cast<MimePart*>(calloc(maxPartNum == 0 ? 1 : maxPartNum,
                                                sizeof(MimePart)));
  if (m->mPartArray == nullptr) {
    ULOG(L_MIN, APP, kSrc, "calloc(%d,%d) Fail", static_cast<int>(sizeof(MimePart)),
         static_cast<int>(maxPartNum));
    free(m);
    return nullptr;
  }
  m->mMaxPartNum = maxPartNum;
  m->mPartNum = 0;
  return m;
}

void mimeClean(Mime* mime) {
  // Only the count is reset. The part entries keep their pointers but are no longer in use.
  if (mime != nullptr) mime->mPartNum = 0;
}

void mimeTerm(MimeEntity* entity) {
  if (entity == nullptr) return;
  sRelease(entity);
  // Zeroed after sRelease, so a repeated mimeTerm walks no slots. The record itself stays with the
  // caller.
  entity->mMaxPartNum = 0;
}

void libMimeVer(char* rel, char* ver, char* tim) {
  // Callers must supply at least 28, 28 and 20 octets. Each label is 27 characters plus NUL.
  if (rel != nullptr) snprintf(rel, 28, "%s", "this release is for testing");
  if (ver != nullptr) snprintf(ver, 28, "%s", "this version is for testing");
  // __DATE__ (11 characters) and __TIME__ (8) are joined with no separator: 19 characters plus NUL
  // fill the 20 octets.
  if (tim != nullptr) snprintf(tim, 20, "%s%s", __DATE__, __TIME__);
}
