// XdiString: the fixed-size text builder with which the table classes put
// their SQL texts together piece by piece before handing the finished text
// (mGet) to the statement helpers.
//
// A builder holds at most XDI_STRING_MAX (32,768) characters, always
// followed by a NUL. A text that would run past that is never cut: cutting
// either end yields another statement (the head of a DELETE without the rest
// of its condition deletes more). The builder is marked overflowed instead,
// one MAJ line (library bit LIBXDI) shows the head of the text, the text is
// dropped, every later append is ignored, and mGet() returns the empty text
// until mInit(), so the statement fails at the server and changes nothing.
//
// A builder is a plain value of one thread, kept on the caller's stack for
// one statement (it is 32 KiB large).
#ifndef XDISTRING_H
#define XDISTRING_H

#include "UType.h"

constexpr int XDI_STRING_MAX = 32768;

class XdiString {
 public:
  char mStr[XDI_STRING_MAX + 1];  // the text, always NUL-terminated
  int mLen;                       // characters held, 0 .. XDI_STRING_MAX
  Boolean mIsOverflow;            // uTrue once a text did not fit; cleared by mInit

  // Starts with a copy of `text` (NULL: the empty text); a text longer than
  // XDI_STRING_MAX leaves the builder overflowed.
  explicit XdiString(const char* text = nullptr);
  ~XdiString() {}

  // The text; the empty text while the builder is overflowed. Valid until
  // the next append or mInit.
  char* mGet();
  // Empties the builder and clears the overflow mark.
  void mInit();

  // Appends one character or the characters of a NUL-terminated text (NULL
  // appends nothing). All return the builder, so appends chain.
  XdiString& operator<<(char c);
  XdiString& operator<<(char* text);
  XdiString& operator<<(const char* text);
  XdiString& operator<<(unsigned char* text);
  XdiString& operator<<(const unsigned char* text);

  // Appends `n` characters of `text` (used by the number appends).
  void mAppend(const char* text, int n);

 private:
  // Marks the builder overflowed (logged once) and drops its text.
  void mOverflow();
};

// Numbers printed with "%d", "%ld", "%u", "%lu", "%lld", "%f" (float widened
// to double) and truth values as "TRUE" (any value but 0) or "FALSE".
XdiString& operator<<(XdiString& s, int v);
XdiString& operator<<(XdiString& s, long v);
XdiString& operator<<(XdiString& s, unsigned int v);
XdiString& operator<<(XdiString& s, unsigned long v);
XdiString& operator<<(XdiString& s, long long v);
XdiString& operator<<(XdiString& s, float v);
XdiString& operator<<(XdiString& s, double v);
XdiString& operator<<(XdiString& s, Boolean v);
XdiString& operator<<(XdiString& s, bool v);

#endif  // XDISTRING_H
