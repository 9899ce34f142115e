// libxml2 allocating from the current document's arena, and document
// reading.
//
// Everything libxml2 allocates while a document is parsed (its tree, its
// dictionary, its parser context and error texts) is a bump allocation from
// gParseBuf; freeing is a no-op and the whole document goes at once when the
// arena is emptied for the next one. libxml2's long-lived state (encoding
// tables, thread keys, the dictionary lock) is built by xmlInitParser before
// the hooks go in, so it stays on the system heap and outlives any arena.
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>

#include <cstdint>
#include <cstring>

#include "GenSList.h"
#include "Pxsc.h"
#include "PxscLog.h"

xuc8* gParseBuf = nullptr;

namespace {

xuc8 sEmptyText[1] = {0};
bool sLibReady = false;

// libxml2 reports through this handler instead of printing to stderr; its
// last-error record is still kept for the parse-failure line.
void pxscSilentError(void* /*ctx*/, xmlErrorPtr /*err*/) {}

// One block of `size` bytes from gParseBuf, or NULL with the line that says
// why. libxml2 asks in size_t; the arena counts in 32 bits, so a larger
// request is refused instead of being served by its low bits.
void* arenaTake(size_t size) {
  if (gParseBuf == nullptr) {
    PXSC_TRC("[Error] gParseBuf is NULL");
    return nullptr;
  }
  if (size > UINT32_MAX) {
    PXSC_ERR("[Error] genSlistNextPtr fail, size(%zu), err(%s)", size, "request above 4294967295 bytes");
    return nullptr;
  }
  void* p = genSlistNextPtr(reinterpret_cast<char*>(gParseBuf), static_cast<xui32>(size));
  if (p == nullptr) PXSC_ERR("[Error] genSlistNextPtr fail, size(%u), err(%s)", static_cast<xui32>(size), errorData.string);
  return p;
}

}  // namespace

xuc8* const pxscNullString = sEmptyText;

Boolean pxscStartMem(xuc8* buf) {
  PXSC_TRC("[Start] pxscStartMem");
  if (!sLibReady) {
    xmlInitParser();
    xmlSetStructuredErrorFunc(nullptr, pxscSilentError);
    sLibReady = true;
  }
  gParseBuf = buf;
  genSlistClean(reinterpret_cast<char*>(buf));
  if (xmlMemSetup(pxscMemFree, pxscMemMalloc, pxscMemRealloc, pxscMemStrdup) != 0) {
    PXSC_ERR("[Error] pxscStartMem");
    return uFalse;
  }
  PXSC_TRC("[End] pxscStartMem");
  return uTrue;
}

void* pxscMemMalloc(size_t size) {
  PXSC_TRC("[Start] pxscMemMalloc");
  void* p = arenaTake(size);
  PXSC_TRC("[End] pxscMemMalloc");
  return p;
}

void* pxscMemRealloc(void* mem, size_t size) {
  PXSC_TRC("[Start] pxscMemRealloc");
  if (mem == nullptr || gParseBuf == nullptr) {
    void* p = arenaTake(size);
    PXSC_TRC("[End] pxscMemRealloc");
    return p;
  }
  // The arena keeps no block sizes. The old block's bytes are those from
  // `mem` up to the arena's used end (the old block and any later ones);
  // nothing beyond that end is read, and a block that is not in the used part
  // of the arena has no size we could trust.
  GenSlistPrim h;
  memcpy(&h, gParseBuf, sizeof(h));
  const xuc8* dataStart = gParseBuf + h.mSlistOffset;
  const xuc8* usedEnd = gParseBuf + h.mCurOffset;
  const xuc8* old = static_cast<const xuc8*>(mem);
  if (old < dataStart || old >= usedEnd) {
    PXSC_ERR("[Error] pxscMemRealloc block(%p) is not in the arena", mem);
    return nullptr;
  }
  size_t avail = static_cast<size_t>(usedEnd - old);
  PXSC_TRC("Realloc memory [%.*s]", static_cast<int>(strnlen(static_cast<const char*>(mem), avail)),
           static_cast<const char*>(mem));
  void* p = arenaTake(size);
  if (p == nullptr) return nullptr;
  // When the old block is the last one, the new block starts right at its
  // end, inside the range a full `size`-byte copy would read: memmove.
  memmove(p, mem, size < avail ? size : avail);
  PXSC_TRC("[End] pxscMemRealloc");
  return p;
}

char* pxscMemStrdup(const char* str) {
  PXSC_TRC("[Start] pxscMemStrdup");
  if (str == nullptr) return nullptr;
  size_t n = strlen(str) + 1;
  char* p = static_cast<char*>(arenaTake(n));
  if (p == nullptr) return nullptr;
  memcpy(p, str, n);
  PXSC_TRC("Strcpy newStr(%s) str(%s)", p, str);
  PXSC_TRC("[End] pxscMemStrdup");
  return p;
}

void pxscMemFree(void* /*ptr*/) {
  PXSC_TRC("[Start] pxscMemFree");
  PXSC_TRC("[End] pxscMemFree");
}

pxscDocPtr pxscReadXmlMemory(const char* buffer, int size) {
  // The last-error record may still name texts of an arena that has been
  // emptied or released since; forget them before this parse can fail.
  xmlResetLastError();
  xmlDocPtr doc = xmlReadMemory(buffer, size, nullptr, nullptr, XML_PARSE_PEDANTIC);
  if (doc == nullptr) {
    const xmlError* err = xmlGetLastError();
    PXSC_ERR("%s >> Libxml2 parse error [%s]", "pxscReadXmlMemory",
             (err != nullptr && err->message != nullptr) ? err->message : "no error record");
  }
  return doc;
}

pxscDocPtr pxscReadXmlFile(const char* fileName) { return xmlReadFile(fileName, nullptr, 0); }

void pxscFreeXmlDoc(pxscDocPtr doc) { xmlFreeDoc(doc); }

pxscNode* pxscGetDocRootEle(pxscDocPtr doc) { return doc == nullptr ? nullptr : xmlDocGetRootElement(doc); }
