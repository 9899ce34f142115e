// Walking a parsed document: element navigation, text content, attribute
// values and namespace look-ups. Nothing here allocates; texts point into the
// tree (or into the content buffer).
#include <libxml/tree.h>

#include <cstring>

#include "Pxsc.h"
#include "PxscLog.h"
#include "PxscOut.h"

// Shared serialisation target: each serialising pxscGetContent overwrites it, so texts returned
// from it earlier change under their holders.
xuc8 pxscContentsBuf[PXSC_CONTENTS_BUF_SIZE];
// Running length of the last dump; it counts what would have been written, so a value of 4096 or
// more means the dump was cut short.
int pxscContentsBufSize = 0;

namespace {

bool isElement(const xmlNode* n) { return n->type == XML_ELEMENT_NODE; }

// Carriage return is not a blank here, so a content starting with CR keeps it.
bool isBlank(xuc8 c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

const xuc8* pxscGetEleName(pxscNode* node) { return node->name; }

pxscNode* pxscGetParentEle(pxscNode* node) { return node->parent; }

const xuc8* pxscGetParentEleName(pxscNode* node) { return node->parent->name; }

pxscNode* pxscGetChildEle(pxscNode* node) {
  xmlNode* c = node->children;
  while (c != nullptr && !isElement(c)) c = c->next;
  return c;
}

pxscNode* pxscGetNextSiblingEle(pxscNode* node) {
  xmlNode* c = node->next;
  while (c != nullptr && !isElement(c)) c = c->next;
  return c;
}

pxscNode* pxscGetPrevSiblingEle(pxscNode* node) {
  xmlNode* c = node->prev;
  while (c != nullptr && !isElement(c)) c = c->prev;
  return c;
}

pxscNs* pxscGetXmlNs(pxscNode* node) { return node->ns; }

pxscAttr* pxscGetXmlAttr(pxscNode* node) { return node->properties; }

xuc8* pxscGetContent(pxscNode* node, Boolean isDummy) {
  xmlNode* contentNode = node->children;
  xuc8* content = nullptr;
  if (contentNode != nullptr) {
    PXSC_TRC("contentNode = %p, contentNode->prev=%p, contentNode->next=%p", static_cast<void*>(contentNode),
             static_cast<void*>(contentNode->prev), static_cast<void*>(contentNode->next));
    PXSC_TRC("contentNode->type = %d", static_cast<int>(contentNode->type));
  }
  // A sole child has no siblings on either side; markup with blank text around an element child
  // fails this test and goes on to serialise the element.
  if (contentNode != nullptr && contentNode->prev == nullptr && contentNode->next == nullptr &&
      (contentNode->type == XML_TEXT_NODE || contentNode->type == XML_CDATA_SECTION_NODE)) {
    content = contentNode->content;
    PXSC_TRC("Content : (%s)", content != nullptr ? reinterpret_cast<const char*>(content) : "");
  } else if (isDummy == uTrue) {
    return pxscNullString;
  } else {
    xmlNode* child = pxscGetChildEle(node);
    if (child == nullptr) return pxscNullString;
    // The dump appends at the offset held in the length, so the length is reset to start at 0, and
    // the old bytes are cleared.
    if (pxscContentsBufSize != 0) {
      memset(pxscContentsBuf, 0, sizeof(pxscContentsBuf));
      pxscContentsBufSize = 0;
    }
    // Output beyond 4095 bytes is cut; the length keeps counting, so an element needing 5000 bytes
    // leaves 5000 here and 4095 bytes plus NUL in the buffer.
    pxscNodeDumpMemory2(child, pxscContentsBuf, PXSC_CONTENTS_BUF_SIZE, &pxscContentsBufSize);
    content = pxscContentsBuf;
  }
  if (content == nullptr || *content == '\0') return pxscNullString;
  // The loop ends because NUL is not a blank: "\n  abc " becomes "abc " with its trailing blank
  // kept.
  for (;;) {
    PXSC_TRC("check content(%s)", reinterpret_cast<const char*>(content));
    if (!isBlank(*content)) break;
    ++content;
  }
  return *content == '\0' ? pxscNullString : content;
}

// Nothing is released; the two logged cases are the only effect.
void pxscFreeContent(xuc8* content) {
  if (content == nullptr) {
    ULOG(L_DEB0, LIBXML, "Pxsc", "%s >> content is already NULL", "pxscFreeContent");
  } else if (content == pxscNullString) {
    ULOG(L_DEB0, LIBXML, "Pxsc", "%s >> content is pxscNullString", "pxscFreeContent");
  }
}

xuc8* pxscGetAttrVal(pxscNode* node, const char* attributeName) {
  if (node == nullptr || attributeName == nullptr) return nullptr;
  // Compares the attribute's local name only, so the first attribute with that name wins whatever
  // its namespace.
  for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    if (a->name == nullptr || strcmp(reinterpret_cast<const char*>(a->name), attributeName) != 0) continue;
    // An attribute without value node reads as the empty text.
    if (a->children == nullptr || a->children->content == nullptr) return pxscNullString;
    return a->children->content;
  }
  return nullptr;
}

const xuc8* pxscGetNodeNs(pxscNode* node) {
  if (node->ns == nullptr || node->ns->href == nullptr) return pxscNullString;
  return node->ns->href;
}

const xuc8* pxscGetNamespacePrefix(pxscNode* node) { return node->ns->prefix; }

const xuc8* pxscGetNamespacePrefix(pxscNode* node, const xuc8* namespaceUrl) {
  // Only declarations made on the node itself are searched, not those of ancestors; a NULL
  // namespaceUrl matches a declaration without URI.
  for (xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
    if (pxscStrcmp(ns->href, namespaceUrl) == uTrue) return ns->prefix;
  }
  return nullptr;
}

const xuc8* pxscGetElePrefix(pxscNs* ns) { return ns == nullptr ? nullptr : ns->prefix; }

const xuc8* pxscGetElePrefixUrl(pxscNs* ns) { return ns == nullptr ? nullptr : ns->href; }

Boolean pxscIsContainNs(pxscNs* parentNs, pxscNs* childNs) {
  // Walks parentNs and each record chained after it through next.
  for (xmlNs* ns = parentNs; ns != nullptr; ns = ns->next) {
    if (pxscStrcmp(ns->href, childNs->href) == uTrue && pxscStrcmp(ns->prefix, childNs->prefix) == uTrue) return uTrue;
  }
  return uFalse;
}

Boolean pxscStrcmp(const xuc8* str1, const xuc8* str2) {
  // NULL equals only NULL; NULL against the empty text is uFalse.
  if (str1 == nullptr || str2 == nullptr) return (str1 == str2) ? uTrue : uFalse;
  return strcmp(reinterpret_cast<const char*>(str1), reinterpret_cast<const char*>(str2)) == 0 ? uTrue : uFalse;
}
