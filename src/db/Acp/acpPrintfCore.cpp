// The printf engine's three passes: parse the format into conversions, read
// the arguments once into slots, then print literal runs and conversions.
#include "acpPrintfPrivate.h"

#include <cstring>

namespace {

// Everything the parse pass learns, filled by sParseConversion and read by sReadArguments and the
// print loop; mArg is indexed by slot number, so slot n (1..100) sits at mArg[n].
struct ParseState {
  acpPrintfConv mConv[ACP_PRINTF_MAX_CONV];
  acpPrintfArg mArg[ACP_PRINTF_MAX_ARG + 1];  // slot 0 unused: slots count from 1
  acp_sint32_t mConvCount;
  // Highest slot any committed conversion uses; sReadArguments reads slots 1 through this one.
  acp_sint32_t mMaxSlot;
  // Counts bare "*" and values without "N$"; e.g. "%*.*f" uses slot 1 for the width, 2 for the
  // precision and 3 for the value.
  acp_sint32_t mSequential;  // last sequentially numbered slot
};

// Result of reading one conversion.
enum ConvParse {
  CONV_OK,       // a conversion
  CONV_LITERAL,  // no conversion: the text stays literal
  CONV_REFUSED   // the format exceeds the engine's limits
};

inline bool sIsDigit(acp_char_t aChar) { return aChar >= '0' && aChar <= '9'; }
inline bool sIsNonZeroDigit(acp_char_t aChar) { return aChar >= '1' && aChar <= '9'; }

// Reads decimal digits at *aPos into *aValue; false when the number exceeds
// 2^31-1.
bool sReadNumber(const acp_char_t** aPos, acp_sint32_t* aValue) {
  acp_sint64_t sValue = 0;
  const acp_char_t* p = *aPos;
  for (; sIsDigit(*p); p++) {
    sValue = sValue * 10 + (*p - '0');
    // Checked after each digit, so the 64-bit accumulator cannot overflow; e.g. "2147483648" fails
    // on its last digit, and *aPos then stays at the first digit.
    if (sValue > ACP_SINT32_MAX) {
      return false;
    }
  }
  *aPos = p;
  *aValue = static_cast<acp_sint32_t>(sValue);
  return true;
}

// A "*" (at *aPos) with an optional "N$": the slot number it refers to, or 0
// when the format is refused. The sequential counter moves only for a bare
// "*".
acp_sint32_t sReadStarSlot(const acp_char_t** aPos, acp_sint32_t* aSequential) {
  const acp_char_t* p = *aPos + 1;
  if (sIsNonZeroDigit(*p)) {
    const acp_char_t* q = p;
    acp_sint32_t sNumber = 0;
    // Without a "$" after the digits, or when they overflow, the "*" counts as bare and the digits
    // stay in the format for the next step to meet.
    if (sReadNumber(&q, &sNumber) && *q == '$') {
      *aPos = q + 1;
      // A named slot above 100 gives 0, which refuses the whole format.
      return sNumber <= ACP_PRINTF_MAX_ARG ? sNumber : 0;
    }
  }
  *aPos = p;
  ++*aSequential;
  return *aSequential <= ACP_PRINTF_MAX_ARG ? *aSequential : 0;
}

// Only "l", "ll", "z" and "t" make a 64-bit slot; "hh", "h" and no length read an int.
acpPrintfArgType sIntArgType(acpPrintfLength aLength) {
  switch (aLength) {
    case ACP_PRINTF_LENGTH_VINT:
      return ACP_PRINTF_ARG_VINT;
    case ACP_PRINTF_LENGTH_LONG:
      return ACP_PRINTF_ARG_LONG;
    case ACP_PRINTF_LENGTH_SIZE:
      return ACP_PRINTF_ARG_SIZE;
    case ACP_PRINTF_LENGTH_PTRDIFF:
      return ACP_PRINTF_ARG_PTRDIFF;
    default:
      return ACP_PRINTF_ARG_INT;
  }
}

// Reads the conversion starting at the "%" at aPercent. On CONV_OK the
// conversion is appended and its slots typed; otherwise nothing of the state
// changes.
ConvParse sParseConversion(ParseState* aState, const acp_char_t* aPercent, const acp_char_t** aNext) {
  acpPrintfConv sConv;
  memset(&sConv, 0, sizeof(sConv));
  sConv.mBegin = aPercent;
  sConv.mPadder = ' ';
  sConv.mPrecision = -1;
  // Slot numbers are worked out on locals and written to aState only at the commit below, so a
  // conversion that turns out literal or refused leaves the state untouched.
  acp_sint32_t sSequential = aState->mSequential;
  acp_sint32_t sValueSlot = 0;
  acp_sint32_t sWidthSlot = 0;
  acp_sint32_t sPrecisionSlot = 0;
  const acp_char_t* p = aPercent + 1;
  *aNext = p;

  // "%N$" names the argument; "%N" without "$" is the width, with no flags.
  bool sWidthDone = false;
  // In "%12$d" the number names argument slot 12; in "%12d" it is the width, and no flags are
  // looked for after it.
  if (sIsNonZeroDigit(*p)) {
    acp_sint32_t sNumber = 0;
    if (!sReadNumber(&p, &sNumber)) {
      return CONV_REFUSED;
    }
    if (*p == '$') {
      p++;
      if (sNumber > ACP_PRINTF_MAX_ARG) {
        return CONV_REFUSED;
      }
      sValueSlot = sNumber;
    } else {
      sConv.mFieldWidth = sNumber;
      sWidthDone = true;
    }
  }
  if (!sWidthDone) {
    // Flags may repeat and come in any order; each sets a bit, except "0", which is kept as
    // mPadder.
    for (;; p++) {
      if (*p == ' ') {
        sConv.mFlag |= ACP_PRINTF_FLAG_SPACE;
      } else if (*p == '#') {
        sConv.mFlag |= ACP_PRINTF_FLAG_ALTERNATE;
      } else if (*p == '+') {
        sConv.mFlag |= ACP_PRINTF_FLAG_PLUS;
      } else if (*p == '-') {
        sConv.mFlag |= ACP_PRINTF_FLAG_LEFT;
      } else if (*p == '0') {
        sConv.mPadder = '0';
      } else {
        break;
      }
    }
    // Every leading "0" was taken as a flag above, so "%-05d" gets the "-" and "0" flags and a
    // width of 5.
    if (sIsDigit(*p)) {
      if (!sReadNumber(&p, &sConv.mFieldWidth)) {
        return CONV_REFUSED;
      }
    } else if (*p == '*') {
      sWidthSlot = sReadStarSlot(&p, &sSequential);
      if (sWidthSlot == 0) {
        return CONV_REFUSED;
      }
    }
  }

  if (*p == '.') {
    p++;
    if (sIsDigit(*p)) {
      if (!sReadNumber(&p, &sConv.mPrecision)) {
        return CONV_REFUSED;
      }
    } else if (*p == '*') {
      sPrecisionSlot = sReadStarSlot(&p, &sSequential);
      if (sPrecisionSlot == 0) {
        return CONV_REFUSED;
      }
    } else {
      // A "." followed by neither digits nor "*" gives precision 0.
      sConv.mPrecision = 0;
    }
  }

  // Two-letter lengths are tested before their one-letter prefixes; "l" maps to
  // ACP_PRINTF_LENGTH_VINT and "ll" to ACP_PRINTF_LENGTH_LONG.
  if (p[0] == 'h' && p[1] == 'h') {
    sConv.mLength = ACP_PRINTF_LENGTH_CHAR;
    p += 2;
  } else if (p[0] == 'h') {
    sConv.mLength = ACP_PRINTF_LENGTH_SHORT;
    p++;
  } else if (p[0] == 'l' && p[1] == 'l') {
    sConv.mLength = ACP_PRINTF_LENGTH_LONG;
    p += 2;
  } else if (p[0] == 'l') {
    sConv.mLength = ACP_PRINTF_LENGTH_VINT;
    p++;
  } else if (p[0] == 'z') {
    sConv.mLength = ACP_PRINTF_LENGTH_SIZE;
    p++;
  } else if (p[0] == 't') {
    sConv.mLength = ACP_PRINTF_LENGTH_PTRDIFF;
    p++;
  }

  acpPrintfArgType sValueType = ACP_PRINTF_ARG_NONE;
  sConv.mSpecifier = *p;
  // The conversion letter picks the renderer and the slot type; "%%" takes no slot but keeps its
  // flags and width.
  switch (*p) {
    case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
      sConv.mRender = acpPrintfRenderInt;
      sValueType = sIntArgType(sConv.mLength);
      break;
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
      sConv.mRender = acpPrintfRenderFloat;
      sValueType = ACP_PRINTF_ARG_DOUBLE;
      break;
    case 's': case 'S':
      sConv.mRender = acpPrintfRenderString;
      sValueType = ACP_PRINTF_ARG_POINTER;
      break;
    case 'c':
      sConv.mRender = acpPrintfRenderChar;
      sValueType = ACP_PRINTF_ARG_INT;
      break;
    case '%':
      sConv.mRender = acpPrintfRenderChar;
      break;
    case 'n':
      sConv.mRender = acpPrintfStoreWrittenLength;
      sValueType = ACP_PRINTF_ARG_POINTER;
      break;
    case 'p':
      // Printed as "%#lx"; the argument is read as a pointer.
      sConv.mRender = acpPrintfRenderInt;
      sConv.mSpecifier = 'x';
      sConv.mFlag |= ACP_PRINTF_FLAG_ALTERNATE;
      sConv.mLength = ACP_PRINTF_LENGTH_VINT;
      sValueType = ACP_PRINTF_ARG_POINTER;
      break;
    // Also reached at the terminating NUL when the format ends in "%" or, say, "%5": *aNext then
    // points at the NUL and the parse loop stops.
    default:
      *aNext = p;  // not consumed: the text from the "%" stays literal
      return CONV_LITERAL;
  }
  sConv.mEnd = p + 1;
  *aNext = p + 1;

  // A value without "N$" takes the next sequential slot after any "*" of the same conversion, so
  // in "%*d" the width is slot 1 and the value slot 2.
  if (sValueType != ACP_PRINTF_ARG_NONE && sValueSlot == 0) {
    sValueSlot = ++sSequential;
    if (sValueSlot > ACP_PRINTF_MAX_ARG) {
      return CONV_REFUSED;
    }
  }
  // Checked only after a full parse, so literal "%" sequences never count against the 100
  // conversions.
  if (aState->mConvCount >= ACP_PRINTF_MAX_CONV) {
    return CONV_REFUSED;
  }

  // Commit: the last reference decides a slot's type.
  aState->mSequential = sSequential;
  // Example: "%1$d %1$s" reads slot 1 only once, as a pointer, and both conversions see that
  // value.
  auto sUse = [&](acp_sint32_t aSlot, acpPrintfArgType aType) -> acpPrintfArg* {
    if (aSlot == 0) return nullptr;
    aState->mArg[aSlot].mType = aType;
    if (aSlot > aState->mMaxSlot) aState->mMaxSlot = aSlot;
    return &aState->mArg[aSlot];
  };
  sConv.mArgFieldWidth = sUse(sWidthSlot, ACP_PRINTF_ARG_INT);
  sConv.mArgPrecision = sUse(sPrecisionSlot, ACP_PRINTF_ARG_INT);
  // A "%%" gets no argument pointer even when it carries "N$", so that slot is neither typed nor
  // counted.
  sConv.mArg = sValueType == ACP_PRINTF_ARG_NONE ? nullptr : sUse(sValueSlot, sValueType);
  aState->mConv[aState->mConvCount++] = sConv;
  return CONV_OK;
}

// Reads slots strictly in order from 1 to mMaxSlot, as va_arg only steps forward; a slot that no
// conversion names, such as slot 1 in "%2$d", is read as an int so that later slots line up.
void sReadArguments(ParseState* aState, va_list aArgs) {
  for (acp_sint32_t i = 1; i <= aState->mMaxSlot; i++) {
    acpPrintfArg* sArg = &aState->mArg[i];
    switch (sArg->mType) {
      case ACP_PRINTF_ARG_LONG:
      case ACP_PRINTF_ARG_VINT:
      case ACP_PRINTF_ARG_SIZE:
      case ACP_PRINTF_ARG_PTRDIFF:
        // All 64-bit integer kinds are read as long long into the signed 64-bit mInt.
        sArg->mValue.mInt = va_arg(aArgs, long long);
        break;
      case ACP_PRINTF_ARG_DOUBLE:
        sArg->mValue.mDouble = va_arg(aArgs, double);
        break;
      case ACP_PRINTF_ARG_POINTER:
        sArg->mValue.mPointer = va_arg(aArgs, void*);
        break;
      default:  // int, and slots that no conversion refers to
        sArg->mValue.mInt = va_arg(aArgs, int);
        break;
    }
  }
}

}  // namespace

// Example: a count of 2^32 goes out as 2147483647, 2147483647 and 2; a count of 0 or less writes
// nothing.
acp_rc_t acpPrintfPad(acpPrintfOutput* aOutput, acp_char_t aChar, acp_sint64_t aCount) {
  while (aCount > 0) {
    const acp_sint32_t sPiece =
        aCount > ACP_SINT32_MAX ? ACP_SINT32_MAX : static_cast<acp_sint32_t>(aCount);
    acp_rc_t sRC = aOutput->mOp->mPutPad(aOutput, aChar, sPiece);
    if (sRC != ACP_RC_SUCCESS) return sRC;
    aCount -= sPiece;
  }
  return ACP_RC_SUCCESS;
}

acp_rc_t acpPrintfCore(acpPrintfOutput* aOutput, const acp_char_t* aFormat, va_list aArgs) {
  // A null format becomes the literal text "(null)", which has no conversions and reads no
  // argument.
  if (aFormat == nullptr) {
    aFormat = "(null)";
  }
  ParseState sState;
  sState.mConvCount = 0;
  sState.mMaxSlot = 0;
  sState.mSequential = 0;
  // Zeroing makes every slot start as ACP_PRINTF_ARG_NONE.
  memset(sState.mArg, 0, sizeof(sState.mArg));

  // Pass one: only "%" starts a parse; after a literal result the scan resumes at the character
  // that ended it, which is then skipped as ordinary text.
  for (const acp_char_t* p = aFormat; *p != '\0';) {
    if (*p != '%') {
      p++;
      continue;
    }
    const acp_char_t* sNext = nullptr;
    // A refusal returns before any argument is read or anything is written, so the sink stays
    // empty.
    if (sParseConversion(&sState, p, &sNext) == CONV_REFUSED) {
      return ACP_RC_EINVAL;
    }
    p = sNext;
  }

  // Pass two reads every argument before any output, so positional references may point backwards
  // or forwards.
  sReadArguments(&sState, aArgs);

  const acp_char_t* sLiteral = aFormat;
  for (acp_sint32_t i = 0; i < sState.mConvCount; i++) {
    // A copy, so that widths and precisions taken from arguments do not alter the parsed
    // conversion.
    acpPrintfConv sConv = sState.mConv[i];
    if (sConv.mBegin > sLiteral) {
      acp_rc_t sRC = aOutput->mOp->mPutStr(aOutput, sLiteral,
                                           static_cast<acp_size_t>(sConv.mBegin - sLiteral));
      if (sRC != ACP_RC_SUCCESS) return sRC;
    }
    if (sConv.mArgFieldWidth != nullptr) {
      // An argument width is cut to 32 bits; a negative one stays negative and so means
      // left-justified, as with "-".
      sConv.mFieldWidth = static_cast<acp_sint32_t>(sConv.mArgFieldWidth->mValue.mInt);
    }
    // The "-" flag is folded into the width's sign: "%-8s" gives -8.
    if (sConv.mFieldWidth > 0 && (sConv.mFlag & ACP_PRINTF_FLAG_LEFT) != 0) {
      sConv.mFieldWidth = -sConv.mFieldWidth;
    }
    if (sConv.mFieldWidth == -ACP_SINT32_MAX - 1) {
      sConv.mFieldWidth = -ACP_SINT32_MAX;  // keeps -width representable
    }
    if (sConv.mArgPrecision != nullptr) {
      // A negative precision counts as none given.
      const acp_sint32_t sPrecision = static_cast<acp_sint32_t>(sConv.mArgPrecision->mValue.mInt);
      sConv.mPrecision = sPrecision < 0 ? -1 : sPrecision;
    }
    acp_rc_t sRC = sConv.mRender(aOutput, &sConv);
    if (sRC != ACP_RC_SUCCESS) return sRC;
    // Literal text resumes after this conversion's letter; literal "%" sequences between
    // conversions go out with the next run.
    sLiteral = sConv.mEnd;
  }
  // Trailing literal text goes out one character at a time through mPutChr.
  for (; *sLiteral != '\0'; sLiteral++) {
    acp_rc_t sRC = aOutput->mOp->mPutChr(aOutput, *sLiteral);
    if (sRC != ACP_RC_SUCCESS) return sRC;
  }
  return ACP_RC_SUCCESS;
}
