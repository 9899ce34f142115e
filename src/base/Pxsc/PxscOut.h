// Output half of the XML runtime: escaping text for XML, tab indentation,
// serialising parsed elements back into text, and console printers.
//
// Appending convention (every buffer writer here, and the codec's encoders
// and traces): the caller owns a buffer of `cap` bytes and an xi32 running
// length, the offset of the next piece. A piece is stored at buffer + running
// length, cut to the room left (at most room - 1 characters and a NUL; nothing
// when no room is left), and the running length then grows by the piece's
// FULL length. A running length at or beyond the capacity therefore means the
// text overflowed; nothing is ever stored at or beyond buffer + cap.
//
// Single-threaded; nothing allocates, nothing changes the tree. Lines go to
// the source "Pxsc" under LIBXML (DEB3 running lines, MIN errors).
#ifndef PXSCOUT_H
#define PXSCOUT_H

#include <cstdarg>

#include "Pxsc.h"

// Appends one printf-formatted piece by the appending convention. `buf` may
// be NULL only when cap is 0.
void pxscAppend(xuc8* buf, xi32 cap, xi32* len, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
void pxscAppendV(xuc8* buf, xi32 cap, xi32* len, const char* fmt, va_list ap) __attribute__((format(printf, 4, 0)));

// uTrue when the text holds one of  " & ' < >  (the empty text: uFalse).
Boolean pxscIsNeedTransStr(const xuc8* checkStr);

// Escaped copy of baseStr in transedStr (transedStrLen bytes, first cleared).
// Entity form (isUsingCdata not uTrue): the five characters become &quot;
// &amp; &apos; &lt; &gt;, every other byte (UTF-8 included) is copied.
// CDATA form: "<![CDATA[" baseStr "]]>"; a "]]>" inside the text closes the
// section and opens the next one ("]]]]><![CDATA[>"), so no text can end it
// early. uTrue on success; uFalse with MIN "[ERR] transe buffer overflow"
// when the result and its NUL do not fit (the entity form keeps the prefix
// produced so far, NUL-terminated; the CDATA form stores nothing).
Boolean pxscTransStr(xuc8* transedStr, xi32 transedStrLen, const xuc8* baseStr, Boolean isUsingCdata);

// Appends `depth` tabs (none for depth <= 0); *xmlDocSize grows by depth even
// when the buffer is full.
void pxscPrintTab(xuc8* buff, xi32 buffLen, xi32 depth, xi32* xmlDocSize);
// Writes `depth` tabs to standard output.
void pxscPrintTab(xi32 depth);

// Serialises element _node and its element descendants: start tag with its
// attributes (names without prefix, values as parsed, unescaped), then the
// element children, or, without any, its content as pxscGetContent gives it
// (unescaped), then the end tag. Text between children, comments and
// processing instructions are left out; an empty element is written as a
// start and an end tag. This form writes no prefixes and no declarations.
// Text that does not fit is cut short by the appending convention.
void pxscNodeDumpMemory2(pxscNode* _node, xuc8* _pBuf, xi32 _bufSize, xi32* _writtenLen);
// The same with namespaces: tags carry the element's prefix, and the
// element's namespace record (with the records after it in its declaring
// list) is declared unless the list at _parentNs already holds one with the
// same URI and prefix. Children are dumped against the element's own record.
void pxscNodeDumpMemory(pxscNode* _node, xuc8* _pBuf, xi32 _bufSize, xi32* _writtenLen, pxscNs* _parentNs);

// Debugging printers to standard output: name, content, namespace, attribute
// lines of an element and, indented one tab deeper, of every element child.
void pxscPrintCurEle(pxscNode* node);

#endif  // PXSCOUT_H
