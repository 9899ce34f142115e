// Multipart MIME body codec: splits a multipart body into parts with decoded
// part headers, and joins parts back into a multipart body.
//
// Decoding splits the body at its boundary (Emime), then decodes the header
// block of each part with the full part-header grammar (MimeMsg) and, with
// first parsing on, with the first-pass grammar (MimeMsg1st). A part's body is
// its text after the header block, up to and including the CR LF before the
// next delimiter. Any part that fails fails the whole body (no partial result,
// mPartNum 0).
//
// Encoding takes each part's raw text when it has one (mEmimeMsg), otherwise
// encodes its typed header into the part slot's arena buffer and appends the
// body, then joins the texts.
//
// All memory is allocated by mimeInit; a decode's result lives until the next
// decode on the same entity and points into the caller's body.
#ifndef MIME_H
#define MIME_H

#include <cstdint>

#include "ApGlb.h"
#include "Emime.h"
#include "MimeMsg.h"
#include "MimeMsg1st.h"
#include "UType.h"

// Pointer slots of every part arena.
constexpr xui32 MIME_ARENA_PTR_NUM = 128;
// Most part texts one encode builds.
constexpr xui32 MIME_ENCODE_MAX_PART = 8;
// Longest part text the grammar runtime takes (16-bit lengths).
constexpr xui32 MIME_PART_MAX_LEN = 65535;

struct MimePart {
  uint8_t mBitMask;                  // never set by the codec
  MimePartHeader* mHeader;           // typed header
  Mime1stPartHeaderPL* m1stHeader;   // raw-value header (first parsing only)
  char* mBody;                       // first byte of the part's body
  xui32 mBodyLen;
  EmimeMsg* mEmimeMsg;               // the part's whole text as split
};

struct Mime {
  xui32 mMaxPartNum;     // size of mPartArray
  MimePart* mPartArray;
  xui32 mPartNum;        // parts in use
};

struct MimeEntity {
  EmimeEntity* mEmimeEntity;
  ApZubGlobal* m1stApGlobal;
  ApZubGlobal* mApGlobal;
  Mime* mMime;
  char** mBuffArray;
  char** m1stBuffArray;
  xui32 mBuffLen;
  xui32 mMaxPartNum;
  Boolean mIsValid;
  Boolean mDoFirstParsing;
};

// New codec: at most maxPartNum parts, arenas of buffLen bytes, first-pass
// parsing when doFirstParsing. NULL on failure.
MimeEntity* mimeInit(xui32 maxPartNum, xui32 buffLen, Boolean doFirstParsing);
// Splits and decodes a multipart body; the entity's Mime, or NULL.
Mime* mimeDecode(MimeEntity* entity, char* body, xui32 bodyLen, const char* boundary,
                 xui32 boundaryLen);
// Joins the parts of mime into eBuff (maxBuffLen bytes); length in *eMsgLen.
Boolean mimeEncode(MimeEntity* entity, Mime* mime, const char* boundary, xui32 boundaryLen,
                   char* eBuff, xui32* eMsgLen, xui32 maxBuffLen);
// A new empty Mime with a zeroed array of maxPartNum parts, or NULL. Both
// blocks come from calloc: the owner frees mPartArray and the record.
Mime* mimeNewAlloc(xui32 maxPartNum);
void mimeClean(Mime* mime);
// Releases what mimeInit created except the entity record itself (a calloc
// block the owner frees, or keeps for a later life).
void mimeTerm(MimeEntity* entity);
// Release label, version label (28 bytes each) and build time (20 bytes).
void libMimeVer(char* rel, char* ver, char* tim);

#endif  // MIME_H
