// XML runtime of the reginfo codec: libxml2 allocating from a per-document
// arena, document reading and navigation, text content, attribute values and
// namespace look-ups. Value conversion is PxscCast.h, escaping, indentation
// and node dumps are PxscOut.h.
//
// Contract shared by every call:
// - Single-threaded. The arena pointer, libxml2's allocation hooks and the
//   content buffer are process-wide and unguarded: one document at a time.
// - Once pxscStartMem has run, every allocation libxml2 makes in this process
//   comes from the arena it was given (the hooks are never restored), so no
//   other code of the process may use libxml2. libxml2 is initialised on the
//   system heap before the hooks go in, and a structured error handler that
//   writes nothing is installed, so libxml2 never prints to stderr.
// - Texts handed out (names, attribute values, contents) point into the
//   document's tree or into the content buffer: they stay valid until the next
//   pxscStartMem on the same arena (content-buffer texts until the next
//   serialising pxscGetContent). Callers copy what they keep.
// - Log lines go to the source "Pxsc" under the library bit LIBXML: running
//   lines at DEB3, errors at MIN.
#ifndef PXSC_H
#define PXSC_H

#include <cstddef>

#include "UType.h"

// Text of the codec: NUL-terminated bytes (libxml2's xmlChar).
typedef unsigned char xuc8;

// libxml2's tree records under the runtime's names; only Pxsc and its tests
// need libxml2's headers to read their fields.
struct _xmlNode;
struct _xmlNs;
struct _xmlAttr;
struct _xmlDoc;
typedef _xmlNode pxscNode;
typedef _xmlNs pxscNs;
typedef _xmlAttr pxscAttr;
typedef _xmlDoc* pxscDocPtr;

// Codec options (PxmlRegEvt::mConf): a setting is on only when it is uTrue.
struct pxscConf {
  Boolean mDecodeUsingNs;      // decoders check the namespace of text children
  Boolean mEncodeUsingXmlTag;  // encoder writes the XML declaration
  Boolean mEncodeUsingTab;     // encoder indents with tabs
  Boolean mEncodeUsingCR;      // encoder ends lines with a line feed
  Boolean mEncodeUsingNs;      // encoder declares the namespace on the root
  Boolean mEncodeUsingCdata;   // encoder wraps a uri needing escapes in CDATA
};

// Arena libxml2 allocates from (a GenSlistPrim arena); NULL until the first
// pxscStartMem. Whoever releases that arena sets this to NULL first: an
// allocation with no arena is refused (DEB3 "[Error] gParseBuf is NULL").
extern xuc8* gParseBuf;

// The one empty text of the codec. Functions that have no text return this
// very pointer (pxscFreeContent recognises it); nobody writes through it.
extern xuc8* const pxscNullString;

// Where pxscGetContent serialises an element child, and the running length
// of the last serialisation (at or beyond the size when it was cut short).
constexpr int PXSC_CONTENTS_BUF_SIZE = 4096;
extern xuc8 pxscContentsBuf[PXSC_CONTENTS_BUF_SIZE];
extern int pxscContentsBufSize;

// ---------------------------------------------------------------------------
// Memory

// Makes `buf` (a formatted arena) the current one: sets gParseBuf, empties
// the arena (every block of the previous document becomes free again) and
// installs the four hooks below with xmlMemSetup. The first call initialises
// libxml2 and its silent error handler on the system heap. uTrue when the
// hooks are in; uFalse with MIN "[Error] pxscStartMem" when libxml2 refuses.
Boolean pxscStartMem(xuc8* buf);

// The hooks; called by libxml2 only. Blocks are 8-byte aligned bump
// allocations from gParseBuf, never cleared and never given back one by one.
// A refused request (no arena: DEB3 "[Error] gParseBuf is NULL"; arena full
// or a size of 2^32 bytes or more: MIN "[Error] genSlistNextPtr fail,
// size(%u), err(%s)") gives NULL and leaves earlier blocks intact.
void* pxscMemMalloc(size_t size);
// A fresh block holding the old block's bytes (as many of `size` as lie
// between `mem` and the arena's used end); a NULL `mem` is a plain
// allocation. A `mem` outside the arena's used part is refused with NULL.
void* pxscMemRealloc(void* mem, size_t size);
char* pxscMemStrdup(const char* str);
// Releases nothing: memory returns with the next pxscStartMem.
void pxscMemFree(void* ptr);

// ---------------------------------------------------------------------------
// Documents

// Parses `size` bytes (no base URL, no encoding override, the single option
// XML_PARSE_PEDANTIC; no recovery). NULL on failure, with MIN "%s >> Libxml2
// parse error [%s]" naming pxscReadXmlMemory and libxml2's message.
pxscDocPtr pxscReadXmlMemory(const char* buffer, int size);
// xmlReadFile without options; NULL on failure, no line.
pxscDocPtr pxscReadXmlFile(const char* fileName);
// Frees through libxml2 (with the hooks in, nothing returns to the arena).
void pxscFreeXmlDoc(pxscDocPtr doc);
// The root element, NULL when the document has none (or `doc` is NULL).
pxscNode* pxscGetDocRootEle(pxscDocPtr doc);

// ---------------------------------------------------------------------------
// Navigation; `node` must not be NULL. Element steps skip every node that is
// not an element (text, comments, CDATA, processing instructions).
const xuc8* pxscGetEleName(pxscNode* node);
pxscNode* pxscGetParentEle(pxscNode* node);
const xuc8* pxscGetParentEleName(pxscNode* node);  // node must have a parent
pxscNode* pxscGetChildEle(pxscNode* node);
pxscNode* pxscGetNextSiblingEle(pxscNode* node);
pxscNode* pxscGetPrevSiblingEle(pxscNode* node);
pxscNs* pxscGetXmlNs(pxscNode* node);
pxscAttr* pxscGetXmlAttr(pxscNode* node);

// ---------------------------------------------------------------------------
// Text, attributes, namespaces

// Content of an element, never NULL:
// - the text of a lone text or CDATA child;
// - otherwise, with isDummy uTrue, pxscNullString;
// - otherwise the pxscNodeDumpMemory2 serialisation of the first element
//   child in pxscContentsBuf (cut short at the buffer's size), or
//   pxscNullString when there is none;
// then leading blanks (space, tab, line feed) are skipped, trailing ones
// kept; an empty or all-blank content is pxscNullString.
xuc8* pxscGetContent(pxscNode* node, Boolean isDummy);
// Releases nothing; DEB0 lines for NULL and for pxscNullString.
void pxscFreeContent(xuc8* content);
// Value of the first attribute named exactly `attributeName` (no namespace
// considered), the empty text for an attribute without value node, NULL when
// there is no such attribute or `node` is NULL.
xuc8* pxscGetAttrVal(pxscNode* node, const char* attributeName);
// URI of the node's namespace; pxscNullString without namespace or URI.
const xuc8* pxscGetNodeNs(pxscNode* node);
// Prefix of the node's namespace (the node must carry one; NULL prefix for a
// default namespace).
const xuc8* pxscGetNamespacePrefix(pxscNode* node);
// Prefix of the first namespace declared on `node` itself whose URI equals
// `namespaceUrl`; NULL if none.
const xuc8* pxscGetNamespacePrefix(pxscNode* node, const xuc8* namespaceUrl);
const xuc8* pxscGetElePrefix(pxscNs* ns);     // NULL for a NULL ns
const xuc8* pxscGetElePrefixUrl(pxscNs* ns);  // NULL for a NULL ns
// uTrue when the list starting at parentNs holds a record with the URI and
// prefix of childNs (both NULL or equal bytes); uFalse for a NULL parentNs.
Boolean pxscIsContainNs(pxscNs* parentNs, pxscNs* childNs);
// Equality: uTrue for two NULLs or equal bytes, uFalse otherwise.
Boolean pxscStrcmp(const xuc8* str1, const xuc8* str2);

#endif  // PXSC_H
