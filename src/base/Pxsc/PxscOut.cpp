// Escaping, indentation, node dumps and console printers of the XML runtime.
#include <libxml/tree.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Pxsc.h"
#include "PxscLog.h"
#include "PxscOut.h"

namespace {

// NULL maps to the empty text, so an absent prefix, name or value prints nothing.
const char* cstr(const xuc8* s) { return s == nullptr ? "" : reinterpret_cast<const char*>(s); }

// Replacement of one of the five special characters, NULL for any other.
const char* entityOf(xc8 c) {
  switch (c) {
    case '"':
      return "&quot;";
    case '&':
      return "&amp;";
    case '\'':
      return "&apos;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      return nullptr;
  }
}

// Private entry of the entity table, with its complaint for a character that
// has no entity (pxscTransStr asks only for the five).
const char* pxscGetEscapeChar(xc8 inputChar) {
  const char* r = entityOf(inputChar);
  if (r == nullptr) PXSC_ERR("[ERR] %s input char is wrong (%c)", "pxscGetEscapeChar", inputChar);
  return r;
}

// The text of an attribute: its first child's content; none reads as empty.
const char* attrValue(const xmlAttr* a) {
  return (a->children != nullptr) ? cstr(a->children->content) : "";
}

// Writes n and its element subtree on one line without indentation; attribute values and leaf
// texts go out as stored, unescaped. With withNs the tags carry the prefix, and declarations (n's
// namespace record and each one chained after it) are written when parentNs is NULL or its list
// lacks n's namespace.
void dumpNode(xmlNode* n, xuc8* buf, xi32 cap, xi32* len, bool withNs, xmlNs* parentNs) {
  const xuc8* prefix = (withNs && n->ns != nullptr) ? n->ns->prefix : nullptr;
  pxscAppend(buf, cap, len, "<%s%s%s", cstr(prefix), prefix != nullptr ? ":" : "", cstr(n->name));
  if (withNs && n->ns != nullptr && (parentNs == nullptr || pxscIsContainNs(parentNs, n->ns) != uTrue)) {
    for (xmlNs* d = n->ns; d != nullptr; d = d->next) {
      pxscAppend(buf, cap, len, " xmlns%s%s=\"%s\"", d->prefix != nullptr ? ":" : "", cstr(d->prefix), cstr(d->href));
    }
  }
  for (xmlAttr* a = n->properties; a != nullptr; a = a->next) {
    pxscAppend(buf, cap, len, " %s=\"%s\"", cstr(a->name), attrValue(a));
  }
  pxscAppend(buf, cap, len, ">");
  // When element children exist only they are written; text nodes between them are not.
  xmlNode* child = pxscGetChildEle(n);
  if (child != nullptr) {
    for (; child != nullptr; child = pxscGetNextSiblingEle(child)) {
      dumpNode(child, buf, cap, len, withNs, withNs ? n->ns : nullptr);
    }
  } else {
    // Reached only without element children, so pxscGetContent never serialises here and never
    // touches pxscContentsBuf while pxscNodeDumpMemory2 may be writing into it; only a lone text
    // or CDATA child gives text.
    xuc8* content = pxscGetContent(n, uFalse);
    if (content != pxscNullString) pxscAppend(buf, cap, len, "%s", cstr(content));
  }
  pxscAppend(buf, cap, len, "</%s%s%s>", cstr(prefix), prefix != nullptr ? ":" : "", cstr(n->name));
}

void printTabs(xi32 depth) {
  for (xi32 i = 0; i < depth; ++i) fputc('\t', stdout);
}

void pxscPrintElement(xmlNode* node, xi32 depth) {
  printTabs(depth);
  printf("<%s>\n", cstr(node->name));
  printTabs(depth);
  printf("Content : %s\n", cstr(pxscGetContent(node, uFalse)));
  printTabs(depth);
  // This line has no line feed, so the node's first declared namespace prints on the same line.
  printf("- targetNamespace : %s", node->ns != nullptr ? cstr(node->ns->href) : "");
  printf("- %s : %s\n", node->nsDef != nullptr ? cstr(node->nsDef->prefix) : "",
         node->nsDef != nullptr ? cstr(node->nsDef->href) : "");
  for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    printTabs(depth);
    printf("# %s : %s\n", cstr(a->name), attrValue(a));
  }
  for (xmlNode* c = pxscGetChildEle(node); c != nullptr; c = pxscGetNextSiblingEle(c)) {
    printf("\n");
    pxscPrintElement(c, depth + 1);
  }
}

}  // namespace

void pxscAppend(xuc8* buf, xi32 cap, xi32* len, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  pxscAppendV(buf, cap, len, fmt, ap);
  va_end(ap);
}

// Output goes at offset *len; once no room is left vsnprintf only measures, so *len keeps growing
// past cap. Example: cap 10, *len 8, appending "abcd" writes "a" and NUL and leaves *len at 12.
void pxscAppendV(xuc8* buf, xi32 cap, xi32* len, const char* fmt, va_list ap) {
  xi64 at = *len;
  xi64 room = static_cast<xi64>(cap) - at;
  // A negative offset or one past cap gives no room, so nothing is written outside the buffer.
  if (at < 0 || room < 0) room = 0;
  int n = (room > 0) ? vsnprintf(reinterpret_cast<char*>(buf) + at, static_cast<size_t>(room), fmt, ap)
                     : vsnprintf(nullptr, 0, fmt, ap);
  if (n < 0) return;
  xi64 next = at + n;
  *len = next > INT32_MAX ? INT32_MAX : static_cast<xi32>(next);
}

Boolean pxscIsNeedTransStr(const xuc8* checkStr) {
  for (const xuc8* p = checkStr; *p != '\0'; ++p) {
    if (entityOf(static_cast<xc8>(*p)) != nullptr) return uTrue;
  }
  return uFalse;
}

Boolean pxscTransStr(xuc8* transedStr, xi32 transedStrLen, const xuc8* baseStr, Boolean isUsingCdata) {
  static const char kOpen[] = "<![CDATA[";
  static const char kClose[] = "]]>";
  static const char kSplit[] = "]]]]><![CDATA[>";  // "]]>" over two sections
  if (transedStrLen > 0) memset(transedStr, 0, static_cast<size_t>(transedStrLen));
  const char* in = reinterpret_cast<const char*>(baseStr);
  char* out = reinterpret_cast<char*>(transedStr);
  if (isUsingCdata == uTrue) {
    size_t len = strlen(in);
    size_t splits = 0;
    // Counting resumes 3 bytes after each hit, matching how the copy loop below steps over each
    // "]]>".
    for (const char* p = strstr(in, kClose); p != nullptr; p = strstr(p + 3, kClose)) ++splits;
    // Room: 9 bytes for the opening, 3 for the closing, 12 more per "]]>" (3 bytes become 15) and
    // the NUL. Example "a]]>b": 5 + 12 + 12 + 1 = 30 bytes, giving
    // "<![CDATA[a]]]]><![CDATA[>b]]>".
    size_t need = len + 12 + splits * 12 + 1;
    if (transedStrLen <= 0 || need > static_cast<size_t>(transedStrLen)) {
      PXSC_ERR("[ERR] transe buffer overflow");
      return uFalse;
    }
    size_t pos = 0;
    memcpy(out, kOpen, 9);
    pos = 9;
    for (const char* p = in; *p != '\0';) {
      if (strncmp(p, kClose, 3) == 0) {
        memcpy(out + pos, kSplit, 15);
        pos += 15;
        p += 3;
      } else {
        out[pos++] = *p++;
      }
    }
    memcpy(out + pos, kClose, 4);
  } else {
    xi64 pos = 0;
    for (const char* p = in; *p != '\0'; ++p) {
      PXSC_TRC("%s curChar = %c", "pxscTransStr", *p);
      const char* rep = (entityOf(*p) != nullptr) ? pxscGetEscapeChar(*p) : nullptr;
      xi64 n = (rep != nullptr) ? static_cast<xi64>(strlen(rep)) : 1;
      // Each step needs room for its replacement plus the NUL: with 8 bytes "a<b" becomes
      // "a&lt;b"; with 6 it stops before 'b' and returns uFalse with "a&lt;" already in place.
      if (pos + n + 1 > transedStrLen) {
        PXSC_ERR("[ERR] transe buffer overflow");
        return uFalse;
      }
      if (rep != nullptr) {
        memcpy(out + pos, rep, static_cast<size_t>(n));
      } else {
        out[pos] = *p;
      }
      pos += n;
      out[pos] = '\0';
    }
  }
  PXSC_TRC("%s input(%s) output(%s)", "pxscTransStr", in, out);
  return uTrue;
}

void pxscPrintTab(xuc8* buff, xi32 buffLen, xi32 depth, xi32* xmlDocSize) {
  for (xi32 i = 0; i < depth; ++i) {
    xi64 at = *xmlDocSize;
    // The tab and its NUL are written only with 2 bytes of room, but the count rises anyway,
    // following the same running-length rule as pxscAppendV.
    if (at >= 0 && static_cast<xi64>(buffLen) - at >= 2) {
      buff[at] = '\t';
      buff[at + 1] = '\0';
    }
    if (*xmlDocSize < INT32_MAX) ++*xmlDocSize;
  }
}

void pxscPrintTab(xi32 depth) { printTabs(depth); }

// Plain form: no prefixes and no namespace declarations.
void pxscNodeDumpMemory2(pxscNode* _node, xuc8* _pBuf, xi32 _bufSize, xi32* _writtenLen) {
  dumpNode(_node, _pBuf, _bufSize, _writtenLen, false, nullptr);
}

void pxscNodeDumpMemory(pxscNode* _node, xuc8* _pBuf, xi32 _bufSize, xi32* _writtenLen, pxscNs* _parentNs) {
  dumpNode(_node, _pBuf, _bufSize, _writtenLen, true, _parentNs);
}

void pxscPrintCurEle(pxscNode* node) { pxscPrintElement(node, 0); }
