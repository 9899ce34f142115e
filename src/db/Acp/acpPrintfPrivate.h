// Inner records of the printf engine, shared by its parser (acpPrintfCore),
// its renderers and nothing else.
#ifndef ACP_PRINTF_PRIVATE_H
#define ACP_PRINTF_PRIVATE_H

#include "acpPrintf.h"

constexpr acp_sint32_t ACP_PRINTF_MAX_CONV = 100;
constexpr acp_sint32_t ACP_PRINTF_MAX_ARG = 100;

constexpr acp_uint8_t ACP_PRINTF_FLAG_ALTERNATE = 0x01;  // "#"
constexpr acp_uint8_t ACP_PRINTF_FLAG_LEFT = 0x02;       // "-"
constexpr acp_uint8_t ACP_PRINTF_FLAG_SPACE = 0x04;      // " "
constexpr acp_uint8_t ACP_PRINTF_FLAG_PLUS = 0x08;       // "+"

enum acpPrintfLength {
  ACP_PRINTF_LENGTH_DEFAULT = 0,
  ACP_PRINTF_LENGTH_CHAR = 1,     // "hh"
  ACP_PRINTF_LENGTH_SHORT = 2,    // "h"
  ACP_PRINTF_LENGTH_VINT = 3,     // "l"
  ACP_PRINTF_LENGTH_LONG = 4,     // "ll"
  ACP_PRINTF_LENGTH_SIZE = 5,     // "z"
  ACP_PRINTF_LENGTH_PTRDIFF = 6   // "t"
};

enum acpPrintfArgType {
  ACP_PRINTF_ARG_NONE = 0,
  ACP_PRINTF_ARG_INT = 1,
  ACP_PRINTF_ARG_LONG = 2,
  ACP_PRINTF_ARG_VINT = 3,
  ACP_PRINTF_ARG_SIZE = 4,
  ACP_PRINTF_ARG_PTRDIFF = 5,
  ACP_PRINTF_ARG_DOUBLE = 6,
  ACP_PRINTF_ARG_POINTER = 7
};

union acpPrintfArgValue {
  acp_sint64_t mInt;  // every integer type, sign-extended from int
  acp_double_t mDouble;
  void* mPointer;
};

struct acpPrintfArg {
  acpPrintfArgType mType;
  acpPrintfArgValue mValue;
};

struct acpPrintfConv;
typedef acp_rc_t (*acpPrintfRender)(acpPrintfOutput* aOutput, const acpPrintfConv* aConv);

struct acpPrintfConv {
  acp_char_t mSpecifier;  // "%p" is kept as "x"
  acp_char_t mPadder;     // " ", or "0" with the zero flag
  acp_uint8_t mFlag;
  acp_sint32_t mFieldWidth;  // negative: left-justified
  acp_sint32_t mPrecision;   // -1: none given
  acpPrintfLength mLength;
  const acp_char_t* mBegin;  // the "%"
  const acp_char_t* mEnd;    // just after the conversion character
  acpPrintfArg* mArg;
  acpPrintfArg* mArgFieldWidth;
  acpPrintfArg* mArgPrecision;
  acpPrintfRender mRender;
};

acp_rc_t acpPrintfRenderInt(acpPrintfOutput* aOutput, const acpPrintfConv* aConv);
acp_rc_t acpPrintfRenderFloat(acpPrintfOutput* aOutput, const acpPrintfConv* aConv);
acp_rc_t acpPrintfRenderString(acpPrintfOutput* aOutput, const acpPrintfConv* aConv);
acp_rc_t acpPrintfRenderChar(acpPrintfOutput* aOutput, const acpPrintfConv* aConv);
acp_rc_t acpPrintfStoreWrittenLength(acpPrintfOutput* aOutput, const acpPrintfConv* aConv);

// Writes aChar aCount times through the sink's mPutPad, in pieces that fit
// its 32-bit count.
acp_rc_t acpPrintfPad(acpPrintfOutput* aOutput, acp_char_t aChar, acp_sint64_t aCount);

#endif  // ACP_PRINTF_PRIVATE_H
