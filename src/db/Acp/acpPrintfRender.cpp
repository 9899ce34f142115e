// Renderers of the printf engine: integers, floating point, strings,
// characters and the written-length store.
//
// Every field is laid out the same way:
//   [blanks][head][zeros][body][blanks]
// where head is the sign and prefix, the left blanks appear when the width
// exceeds the printed length and the padder is blank, the zeros when the
// padder is "0", and the right blanks when the width is negative
// (left-justified). The printed length counts head and body, not padding.
#include <cstring>

#include "acpCStrDouble.h"
#include "acpMem.h"
#include "acpPrintfPrivate.h"

namespace {

// A field body as a few runs: text (mText non-null, or the "(null)" mark)
// or a character repeated mLength times.
struct Run {
  // Start of a text run; null for a repeated-character run and for the null-text mark, which
  // sEmitField tells apart by mNullText.
  const acp_char_t* mText;
  acp_sint64_t mLength;
  acp_char_t mPad;
  // Set only by nullText; such a run has length 0, so it adds nothing to the printed length that
  // decides padding.
  bool mNullText;
};

// Collects the body runs in the order they are written, and keeps their total in mLength for
// sEmitField. The renderers in this file add at most five runs to one body.
struct Body {
  Run mRun[12];
  acp_sint32_t mCount = 0;
  acp_sint64_t mLength = 0;  // printed characters

  // Non-positive lengths are dropped. Callers can therefore pass a computed count that may come
  // out negative without checking it first.
  void text(const acp_char_t* aText, acp_sint64_t aLength) {
    if (aLength <= 0) return;
    mRun[mCount++] = Run{aText, aLength, 0, false};
    mLength += aLength;
  }
  // A zero or negative count adds nothing. For example, precision 2 with 5 digits calls pad('0',
  // -3), and no run is added.
  void pad(acp_char_t aChar, acp_sint64_t aCount) {
    if (aCount <= 0) return;
    mRun[mCount++] = Run{nullptr, aCount, aChar, false};
    mLength += aCount;
  }
  // "(null)" goes out, but counts as an empty text for the padding.
  void nullText() { mRun[mCount++] = Run{nullptr, 0, 0, true}; }
};

// Writes the field in this order: left blanks, head, zeros, body runs, right blanks. It stops at
// the first write that fails and returns that code. For example, head "-", body "42" and width 6
// with padder '0' give 3 zeros and "-00042". Width -6 gives "-42   ". Width 0 adds no padding.
acp_rc_t sEmitField(acpPrintfOutput* aOutput, acp_sint32_t aWidth, acp_char_t aPadder,
                    const acp_char_t* aHead, acp_sint64_t aHeadLength, const Body& aBody) {
  const acp_sint64_t sLength = aHeadLength + aBody.mLength;
  const acp_sint64_t sWidth = aWidth;
  acp_sint64_t sLeftBlanks = 0;
  acp_sint64_t sZeros = 0;
  acp_sint64_t sRightBlanks = 0;
  // Zero padding goes after the head, so a sign or a 0x prefix stays in front of the zeros.
  if (sWidth > sLength) {
    (aPadder == '0' ? sZeros : sLeftBlanks) = sWidth - sLength;
  } else if (-sWidth > sLength) {
    sRightBlanks = -sWidth - sLength;
  }
  acp_rc_t sRC = acpPrintfPad(aOutput, ' ', sLeftBlanks);
  if (sRC == ACP_RC_SUCCESS && aHeadLength > 0) {
    sRC = aOutput->mOp->mPutStr(aOutput, aHead, static_cast<acp_size_t>(aHeadLength));
  }
  if (sRC == ACP_RC_SUCCESS) {
    sRC = acpPrintfPad(aOutput, '0', sZeros);
  }
  for (acp_sint32_t i = 0; sRC == ACP_RC_SUCCESS && i < aBody.mCount; i++) {
    const Run& sRun = aBody.mRun[i];
    // A null-text run hands mPutStr a null pointer with length 0, and that call writes the mark.
    if (sRun.mNullText) {
      sRC = aOutput->mOp->mPutStr(aOutput, nullptr, 0);
    } else if (sRun.mText != nullptr) {
      sRC = aOutput->mOp->mPutStr(aOutput, sRun.mText, static_cast<acp_size_t>(sRun.mLength));
    } else {
      sRC = acpPrintfPad(aOutput, sRun.mPad, sRun.mLength);
    }
  }
  if (sRC == ACP_RC_SUCCESS) {
    sRC = acpPrintfPad(aOutput, ' ', sRightBlanks);
  }
  return sRC;
}

// Gives '-' for a negative value. Otherwise it gives '+' with the plus flag, ' ' with the space
// flag, or '\0' for no sign. Plus wins when both flags are set.
inline acp_char_t sSignOf(bool aNegative, acp_uint8_t aFlag) {
  if (aNegative) return '-';
  if ((aFlag & ACP_PRINTF_FLAG_PLUS) != 0) return '+';
  if ((aFlag & ACP_PRINTF_FLAG_SPACE) != 0) return ' ';
  return '\0';
}

}  // namespace

acp_rc_t acpPrintfRenderInt(acpPrintfOutput* aOutput, const acpPrintfConv* aConv) {
  // A pointer argument is printed as its integer address. Any other argument is read from mInt.
  const acp_sint64_t sRaw = aConv->mArg->mType == ACP_PRINTF_ARG_POINTER
                                ? static_cast<acp_sint64_t>(reinterpret_cast<intptr_t>(aConv->mArg->mValue.mPointer))
                                : aConv->mArg->mValue.mInt;
  const bool sSigned = aConv->mSpecifier == 'd' || aConv->mSpecifier == 'i';
  bool sNegative = false;
  acp_uint64_t sMagnitude = 0;
  // The value takes the width of its length; a signed conversion takes its
  // sign from that width.
  acp_sint64_t sSignedValue = 0;
  // Cuts the raw value to the width of the length modifier. With LENGTH_CHAR, raw 300 gives 44 for
  // both the signed and the unsigned reading. Raw 255 gives magnitude 255, but a signed value of
  // -1 for %d.
  switch (aConv->mLength) {
    case ACP_PRINTF_LENGTH_CHAR:
      sSignedValue = static_cast<acp_sint8_t>(sRaw);
      sMagnitude = static_cast<acp_uint8_t>(sRaw);
      break;
    case ACP_PRINTF_LENGTH_SHORT:
      sSignedValue = static_cast<acp_sint16_t>(sRaw);
      sMagnitude = static_cast<acp_uint16_t>(sRaw);
      break;
    case ACP_PRINTF_LENGTH_DEFAULT:
      sSignedValue = static_cast<acp_sint32_t>(sRaw);
      sMagnitude = static_cast<acp_uint32_t>(sRaw);
      break;
    // Every other length uses all 64 bits.
    default:
      sSignedValue = sRaw;
      sMagnitude = static_cast<acp_uint64_t>(sRaw);
      break;
  }
  if (sSigned) {
    sNegative = sSignedValue < 0;
    // The negation is done in unsigned arithmetic, so the most negative 64-bit value gives
    // magnitude 9223372036854775808 without signed overflow.
    sMagnitude = sNegative ? 0 - static_cast<acp_uint64_t>(sSignedValue)
                           : static_cast<acp_uint64_t>(sSignedValue);
  }

  // Every specifier other than o, x and X prints in base 10.
  acp_uint32_t sBase = 10;
  const acp_char_t* sDigitSet = "0123456789abcdef";
  if (aConv->mSpecifier == 'o') {
    sBase = 8;
  } else if (aConv->mSpecifier == 'x') {
    sBase = 16;
  } else if (aConv->mSpecifier == 'X') {
    sBase = 16;
    sDigitSet = "0123456789ABCDEF";
  }
  // Digits are written backwards from the end of the buffer. The do/while always writes at least
  // one digit, so zero prints "0". For 255 in hex, the first pass writes 'f' and leaves 15, the
  // second writes 'f' and leaves 0, giving "ff" with sDigitCount 2. A 64-bit value needs at most
  // 22 octal digits.
  acp_char_t sDigits[32];
  acp_sint32_t sDigitStart = static_cast<acp_sint32_t>(sizeof(sDigits));
  acp_uint64_t sRest = sMagnitude;
  do {
    sDigits[--sDigitStart] = sDigitSet[sRest % sBase];
    sRest /= sBase;
  } while (sRest != 0);
  const acp_sint64_t sDigitCount = static_cast<acp_sint64_t>(sizeof(sDigits)) - sDigitStart;

  acp_char_t sHead[4];
  acp_sint32_t sHeadLength = 0;
  // Only d and i take a sign, so the plus and space flags do nothing for o, u, x and X.
  if (sSigned) {
    const acp_char_t sSign = sSignOf(sNegative, aConv->mFlag);
    if (sSign != '\0') sHead[sHeadLength++] = sSign;
  }
  // The alternate prefix needs a nonzero value: %#x of 0 prints "0", while %#o of 8 gives "010".
  // For hex, the prefix letter is copied from the specifier, so %#X gives "0X".
  if ((aConv->mFlag & ACP_PRINTF_FLAG_ALTERNATE) != 0 && sMagnitude != 0) {
    if (aConv->mSpecifier == 'o') {
      sHead[sHeadLength++] = '0';
    } else if (sBase == 16) {
      sHead[sHeadLength++] = '0';
      sHead[sHeadLength++] = aConv->mSpecifier;
    }
  }

  acp_char_t sPadder = aConv->mPadder;
  Body sBody;
  // A precision of 1 or more switches the padder to blanks and zero-fills the digits to the
  // precision. For example, %08.3d of 5 gives "     005": body "005" and 5 blanks to reach width
  // 8.
  if (aConv->mPrecision >= 1) {
    sPadder = ' ';
    sBody.pad('0', aConv->mPrecision - sDigitCount);
  }
  sBody.text(sDigits + sDigitStart, sDigitCount);
  return sEmitField(aOutput, aConv->mFieldWidth, sPadder, sHead, sHeadLength, sBody);
}

acp_rc_t acpPrintfRenderChar(acpPrintfOutput* aOutput, const acpPrintfConv* aConv) {
  // %% consumes no argument; any other specifier prints the low byte of mInt.
  const acp_char_t sChar =
      aConv->mSpecifier == '%' ? '%' : static_cast<acp_char_t>(aConv->mArg->mValue.mInt);
  Body sBody;
  // The run points at the local sChar, which lives until sEmitField has returned.
  sBody.text(&sChar, 1);
  return sEmitField(aOutput, aConv->mFieldWidth, aConv->mPadder, nullptr, 0, sBody);
}

acp_rc_t acpPrintfRenderString(acpPrintfOutput* aOutput, const acpPrintfConv* aConv) {
  Body sBody;
  void* sPointer = aConv->mArg->mValue.mPointer;
  // A null pointer gives the null-text run for both specifiers. The field is then padded as if the
  // text were empty.
  if (sPointer == nullptr) {
    sBody.nullText();
  } else if (aConv->mSpecifier == 's') {
    const acp_char_t* sText = static_cast<const acp_char_t*>(sPointer);
    // With a precision, strnlen reads at most that many bytes. So %.3s of "hello" prints "hel",
    // and the text needs no terminator within those bytes.
    const acp_sint64_t sLength =
        aConv->mPrecision >= 0 ? static_cast<acp_sint64_t>(strnlen(sText, aConv->mPrecision))
                               : static_cast<acp_sint64_t>(strlen(sText));
    sBody.text(sText, sLength);
  } else {
    // Any specifier other than 's' reads the argument as an acp_str_t.
    acp_str_t* sStr = static_cast<acp_str_t*>(sPointer);
    // An acp_str_t with a size but no buffer gets a zeroed buffer of mSize bytes attached. If that
    // allocation fails, the string prints as empty.
    if (sStr->mSize > 0 && sStr->mString == nullptr) {
      void* sBuf = nullptr;
      if (acpMemCalloc(&sBuf, 1, static_cast<acp_size_t>(sStr->mSize)) == ACP_RC_SUCCESS) {
        sStr->mString = static_cast<acp_char_t*>(sBuf);
      }
    }
    acp_sint64_t sLength = sStr->mString == nullptr ? 0 : acpStrGetLength(sStr);
    // A negative length from acpStrGetLength counts as empty. The precision then caps the length,
    // for example 10 characters with precision 4 print 4.
    if (sLength < 0) sLength = 0;
    if (aConv->mPrecision >= 0 && sLength > aConv->mPrecision) sLength = aConv->mPrecision;
    sBody.text(sStr->mString, sLength);
  }
  return sEmitField(aOutput, aConv->mFieldWidth, aConv->mPadder, nullptr, 0, sBody);
}

acp_rc_t acpPrintfStoreWrittenLength(acpPrintfOutput* aOutput, const acpPrintfConv* aConv) {
  void* sTarget = aConv->mArg->mValue.mPointer;
  // A null target stores nothing and still succeeds.
  if (sTarget == nullptr) {
    return ACP_RC_SUCCESS;
  }
  // The count comes from the output's mWritten and is cut to the target width. For example, 300
  // characters stored through a char target give 44.
  const acp_uint64_t sWritten = aOutput->mWritten;
  switch (aConv->mLength) {
    case ACP_PRINTF_LENGTH_DEFAULT:
      *static_cast<acp_sint32_t*>(sTarget) = static_cast<acp_sint32_t>(sWritten);
      break;
    case ACP_PRINTF_LENGTH_CHAR:
      *static_cast<acp_sint8_t*>(sTarget) = static_cast<acp_sint8_t>(sWritten);
      break;
    case ACP_PRINTF_LENGTH_SHORT:
      *static_cast<acp_sint16_t*>(sTarget) = static_cast<acp_sint16_t>(sWritten);
      break;
    default:
      *static_cast<acp_sint64_t*>(sTarget) = static_cast<acp_sint64_t>(sWritten);
      break;
  }
  return ACP_RC_SUCCESS;
}

acp_rc_t acpPrintfRenderFloat(acpPrintfOutput* aOutput, const acpPrintfConv* aConv) {
  const acp_double_t sValue = aConv->mArg->mValue.mDouble;
  // OR-ing 0x20 turns an ASCII capital letter into lower case, so E, G and F map to e, g and f.
  // sUpper is then true exactly when the specifier was capital.
  const acp_char_t sStyleChar = static_cast<acp_char_t>(aConv->mSpecifier | 0x20);
  const bool sUpper = aConv->mSpecifier != sStyleChar;
  const bool sAlternate = (aConv->mFlag & ACP_PRINTF_FLAG_ALTERNATE) != 0;
  // A negative precision means none was given, and the default is 6.
  acp_sint64_t sPrecision = aConv->mPrecision < 0 ? 6 : aConv->mPrecision;

  acp_sint32_t sMode = ACP_DOUBLE_MODE_F;
  acp_sint64_t sAsk = sPrecision;
  // Mode e asks for precision+1 digits, because one digit sits before the point. Mode g treats
  // precision 0 as 1. Mode f passes the precision unchanged.
  if (sStyleChar == 'e') {
    sMode = ACP_DOUBLE_MODE_E;
    sAsk = sPrecision + 1;
  } else if (sStyleChar == 'g') {
    sMode = ACP_DOUBLE_MODE_G;
    if (sPrecision == 0) sPrecision = 1;
    sAsk = sPrecision;
  }
  // The library gives at most 17 digits whatever is asked; keep the request
  // within an int.
  if (sAsk > 1000) sAsk = 1000;

  acp_sint32_t sPoint = 0;
  acp_bool_t sNegative = ACP_FALSE;
  acp_char_t* sDigits = nullptr;
  acp_char_t* sEnd = nullptr;
  // The code below reads the digits in [sDigits, sEnd) as 0.d1d2... times 10^sPoint. For example,
  // digits "314" with sPoint 1 mean 3.14.
  const acpCStrDoubleType sType = acpCStrDoubleToString(
      sValue, sMode, static_cast<acp_sint32_t>(sAsk), &sPoint, &sNegative, &sDigits, &sEnd);

  acp_char_t sHead[1];
  acp_sint32_t sHeadLength = 0;
  acp_char_t sPadder = aConv->mPadder;
  Body sBody;
  acp_char_t sExponent[8];

  // For inf and nan the padder is forced to blanks, so zero padding never applies. NaN gets a sign
  // only from the plus and space flags, because the negative state is passed on only for infinity.
  if (sType != ACP_DOUBLE_NORMAL) {
    sPadder = ' ';
    const acp_char_t sSign = sSignOf(sType == ACP_DOUBLE_INF && sNegative, aConv->mFlag);
    if (sSign != '\0') sHead[sHeadLength++] = sSign;
    if (sType == ACP_DOUBLE_INF) {
      sBody.text(sUpper ? "INF" : "inf", 3);
    } else {
      sBody.text(sUpper ? "NAN" : "nan", 3);
    }
  } else {
    const acp_char_t sSign = sSignOf(sNegative, aConv->mFlag);
    if (sSign != '\0') sHead[sHeadLength++] = sSign;
    // The digit count may be shorter than requested; pad runs below fill in the missing zeros.
    const acp_sint64_t sCount = sEnd - sDigits;
    const acp_sint64_t sP = sPoint;
    // Mode g switches to exponent style when the point position is below -3 or above the
    // precision. With precision 6, digits "123457" and sP 7 print "1.23457e+06", while 0.0001 (sP
    // -3) stays in fixed style.
    const bool sExponentStyle =
        sStyleChar == 'e' || (sStyleChar == 'g' && (sP < -3 || sP > sPrecision));
    if (sExponentStyle) {
      sBody.text(sDigits, sCount > 0 ? 1 : 0);
      // Mode e writes the point when precision > 0 or with '#'. Mode g writes it only when a
      // second digit follows, and g never pads trailing zeros.
      const bool sPoint1 = sStyleChar == 'e' ? (sPrecision > 0 || sAlternate) : sCount > 1;
      if (sPoint1) sBody.text(".", 1);
      sBody.text(sDigits + 1, sCount - 1);
      // Zero-fills the fraction up to the precision. With %.4e, digits "25" give "2.5" plus 3
      // zeros, so "2.5000e+00".
      if (sStyleChar == 'e') sBody.pad('0', sPrecision - (sCount - 1));
      // The exponent is sP-1 and has at least two digits, and three from 100 upward. The 8-byte
      // buffer holds the letter, the sign and those digits.
      acp_sint64_t sExp = sP - 1;
      acp_sint32_t sExpLength = 0;
      sExponent[sExpLength++] = sUpper ? 'E' : 'e';
      sExponent[sExpLength++] = sExp < 0 ? '-' : '+';
      if (sExp < 0) sExp = -sExp;
      if (sExp >= 100) sExponent[sExpLength++] = static_cast<acp_char_t>('0' + sExp / 100);
      sExponent[sExpLength++] = static_cast<acp_char_t>('0' + sExp / 10 % 10);
      sExponent[sExpLength++] = static_cast<acp_char_t>('0' + sExp % 10);
      sBody.text(sExponent, sExpLength);
    } else {
      // Mode f always shows the full fraction; mode g shows it only with '#'.
      const bool sTrailing = sStyleChar == 'f' || sAlternate;
      // Digits wanted after the point minus digits already there. For %.3f, digits "25" with sP 1
      // give 1+3-2 = 2 zeros, so "2.500".
      const acp_sint64_t sTrailingZeros = sTrailing ? sP + sPrecision - sCount : 0;
      // A value below 1 prints "0", the point, -sP zeros and then the digits. With %f, digits "5"
      // and sP -1 give "0." + "0" + "5" + 4 zeros = "0.050000".
      if (sP <= 0) {
        sBody.text("0", 1);
        if (sPrecision > 0 || sAlternate) sBody.text(".", 1);
        sBody.pad('0', -sP);
        sBody.text(sDigits, sCount);
        sBody.pad('0', sTrailingZeros);
      } else if (sP < sCount) {
        sBody.text(sDigits, sP);
        sBody.text(".", 1);
        sBody.text(sDigits + sP, sCount - sP);
        sBody.pad('0', sTrailingZeros);
      } else {
        sBody.text(sDigits, sCount);
        sBody.pad('0', sP - sCount);
        if (sTrailing && sPrecision > 0) {
          sBody.text(".", 1);
          sBody.pad('0', sPrecision);
        } else if (sStyleChar == 'f' && sAlternate && sPrecision == 0) {
          sBody.text(".", 1);
        }
      }
    }
  }
  const acp_rc_t sRC = sEmitField(aOutput, aConv->mFieldWidth, sPadder, sHead, sHeadLength, sBody);
  // The body runs point into sDigits, so the digits are freed only after the field is written.
  acpCStrDoubleToStringFree(sDigits);
  return sRC;
}
