// Formatted output engine of the database client. All texts of the client
// (error messages, traces, connection strings, queries, dumps) are formatted
// here rather than by the system library, so that they are the same on
// every platform. The engine parses a format into conversions, reads every
// argument once into a slot array (which makes positional references such
// as "%2$s" possible), and renders each conversion into an output sink: a
// byte buffer, a stream (staged through a 128-byte buffer), or a growing
// acp_str_t (that sink belongs to the string unit).
//
// Formats follow printf with these rules of their own:
// - flags " ", "#", "+", "-", "0"; width and precision as digits or "*",
//   also positional "*N$"; lengths "hh", "h", "l", "ll", "z", "t" (64-bit
//   except hh/h/none); conversions d i o u x X e E f F g G s S c % n p;
// - any other conversion letter ("L", "j", "q", "a", ...) and a "%" at the
//   end make no conversion: the text stays literal and takes no argument;
// - "%S" prints an acp_str_t*; "%s" of null prints "(null)" after padding
//   computed for an empty text; "%p" prints like "%#lx" (null gives "0");
// - "%5%" pads the "%"; the "0" flag pads "%s" and "%c" with zeros;
// - integers: a precision of 0 prints 0 as "0"; "#o" adds its "0" in front
//   of any precision zeros;
// - floating point: at most 17 significant digits come from the system
//   library (further ones print as zeros); "e" digits come from ecvt and can
//   differ from the correctly rounded digits beyond about 10 digits; a zero
//   (also -0.0) prints without "-"; NaN never gets "-"; with "#", "g" keeps
//   the trailing zeros that "f" would print;
// - at most 100 conversions and 100 argument slots per format: a format
//   needing more (or naming an argument above 100, or a width or precision
//   beyond 2^31-1) is refused with 22 and produces nothing.
// Everything lives on the caller's stack; any thread may format at any time.
#ifndef ACP_PRINTF_H
#define ACP_PRINTF_H

#include <cstdarg>

#include "acpStd.h"
#include "acpStr.h"
#include "acpTypes.h"

struct acpPrintfOutput;

// The three operations of a sink. mPutStr with a null run writes the six
// characters "(null)"; mPutPad writes aChar aCount times (nothing for a
// count of 0 or less). Each returns 0 or an error that stops formatting.
struct acpPrintfOutputOp {
  acp_rc_t (*mPutChr)(acpPrintfOutput* aOutput, acp_char_t aChar);
  acp_rc_t (*mPutStr)(acpPrintfOutput* aOutput, const acp_char_t* aStr, acp_size_t aLen);
  acp_rc_t (*mPutPad)(acpPrintfOutput* aOutput, acp_char_t aChar, acp_sint32_t aCount);
};

// One formatting run's sink.
struct acpPrintfOutput {
  acp_uint64_t mWritten;      // characters produced, also those a full buffer dropped
  acp_std_file_t mFile;       // stream sink: the stream
  acp_size_t mBufferWritten;  // stream sink: bytes staged in mBuffer
  acp_char_t* mBuffer;        // buffer sink: the target; stream sink: staging
  acp_size_t mBufferSize;
  acp_str_t* mString;         // string sink: the target
  const acpPrintfOutputOp* mOp;
};

// Buffer sink: keeps characters while mWritten < mBufferSize, counts all;
// never fails.
extern const acpPrintfOutputOp gAcpPrintfOutputOpToBuffer;
// Stream sink: stages in mBuffer and writes with acpStdWrite when full; a
// write that takes fewer bytes than given gives 40033.
extern const acpPrintfOutputOp gAcpPrintfOutputOpToFile;

// Formats into aOutput: 0 or the first sink error, or 22 for a refused
// format (nothing produced). A null format is the text "(null)". aArgs is
// consumed.
acp_rc_t acpPrintfCore(acpPrintfOutput* aOutput, const acp_char_t* aFormat, va_list aArgs);

// Standard output / a stream (128-byte staging, written once at the end):
// the engine's error (nothing written then); else 40033 when the final
// write took fewer bytes than staged; else 0.
acp_rc_t acpPrintf(const acp_char_t* aFormat, ...);
acp_rc_t acpVprintf(const acp_char_t* aFormat, va_list aArgs);
acp_rc_t acpFprintf(acp_std_file_t* aFile, const acp_char_t* aFormat, ...);
acp_rc_t acpVfprintf(acp_std_file_t* aFile, const acp_char_t* aFormat, va_list aArgs);

// Into aBuffer of aSize bytes. With aSize > 0 a NUL always ends the text at
// min(produced, aSize - 1). Result: the engine's error; else 40035 when the
// full text needs aSize bytes or more (it was cut); else 0.
acp_rc_t acpSnprintf(acp_char_t* aBuffer, acp_size_t aSize, const acp_char_t* aFormat, ...);
acp_rc_t acpVsnprintf(acp_char_t* aBuffer, acp_size_t aSize, const acp_char_t* aFormat,
                      va_list aArgs);
// As acpVsnprintf; *aWritten gets the length of the full text.
acp_rc_t acpVsnprintfSize(acp_char_t* aBuffer, acp_size_t aSize, acp_size_t* aWritten,
                          const acp_char_t* aFormat, va_list aArgs);

#endif  // ACP_PRINTF_H
