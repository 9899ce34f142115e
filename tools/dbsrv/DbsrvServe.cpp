// The stand-in's handling of one connection's blocks, whatever carries
// them (see DbsrvServe.h).
#include "DbsrvServe.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DbsrvSession.h"
#include "DbsrvWire.h"

namespace dbsrv {

// Process-wide options read by every connection. The scripted behaviours below are picked by
// comparing mFault with fixed strings.
Options gOptions;

// A connection with its own writer gets the whole buffer in one call. Otherwise the loop keeps
// writing until every byte is out, because SSL_write and send may each take only part of it.
bool writeOut(Connection* aConn, const uint8_t* aData, size_t aLength) {
  if (aConn->mWriter != nullptr) return aConn->mWriter(aConn, aData, aLength);
  while (aLength > 0) {
    if (aConn->mSsl != nullptr) {
      const int n = SSL_write(aConn->mSsl, aData, static_cast<int>(aLength));
      // An SSL_write result of zero or below ends the write as failed, with no retry.
      if (n <= 0) return false;
      aData += n;
      aLength -= static_cast<size_t>(n);
      continue;
    }
    const ssize_t n = send(aConn->mFd, aData, aLength, MSG_NOSIGNAL);
    // A send interrupted by a signal is tried again. MSG_NOSIGNAL makes a vanished peer show up
    // here as a failed send rather than a SIGPIPE.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    aData += n;
    aLength -= static_cast<size_t>(n);
  }
  return true;
}

namespace {

// One block of the reply: header, then the payload (compressed on request
// when that fits).
void appendBlock(Connection* aConn, const uint8_t* aPayload, size_t aLength, bool aLast, bool aCompress,
                 std::vector<uint8_t>* aOut, uint8_t aVersion = 7) {
  Header h;
  h.mVersion = aVersion;
  // Only the final block carries the last-block bit. mSendSequence advances once per block,
  // whether or not it is compressed.
  h.mSequence = aConn->mSendSequence | (aLast ? kLastBlock : 0);
  aConn->mSendSequence = nextSequence(aConn->mSendSequence);
  std::vector<uint8_t> sPacked;
  // The payload is replaced only when compressPayload succeeds; otherwise the plain bytes go out
  // without the flag. sPacked lives until the copy below, so the redirected pointer stays valid.
  if (aCompress && compressPayload(std::vector<uint8_t>(aPayload, aPayload + aLength), &sPacked)) {
    aPayload = sPacked.data();
    aLength = sPacked.size();
    h.mFlag = kFlagCompressed;
  }
  h.mLength = static_cast<uint16_t>(aLength);
  const size_t sAt = aOut->size();
  aOut->resize(sAt + kHeaderSize + aLength);
  putHeader(h, aOut->data() + sAt);
  if (aLength > 0) memcpy(aOut->data() + sAt + kHeaderSize, aPayload, aLength);
}

// The answer to the connect handshake: 73, or the scripted error
// [1][op][index:2][code:4][length:2][message], or a scripted fault.
bool answerHandshake(Connection* aConn) {
  const std::string& f = gOptions.mFault;
  // silence writes nothing, yet returns true, so the connection stays open.
  if (f == "silence") return true;
  std::vector<uint8_t> sPayload{73};
  // reply=<n> replaces the single answer byte with atoi of the rest, cut to 8 bits, so reply=300
  // sends 44.
  if (f.rfind("reply=", 0) == 0) sPayload[0] = static_cast<uint8_t>(atoi(f.c_str() + 6));
  // A configured error code overrides any reply= byte. The message is mErrorLength letters cycling
  // from a to z, so a length of 28 ends in zab.
  if (gOptions.mErrorCode >= 0) {
    const uint32_t c = static_cast<uint32_t>(gOptions.mErrorCode);
    const size_t n = gOptions.mErrorLength;
    sPayload = {1, 72, 0, 0, uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c),
                uint8_t(n >> 8), uint8_t(n)};
    for (size_t i = 0; i < n; i++) sPayload.push_back(static_cast<uint8_t>('a' + i % 26));
    if (f == "short") sPayload.resize(6);  // cut inside the error code
  }
  std::vector<uint8_t> sOut;
  // badseq starts this reply at sequence 5 instead of the running value. Later blocks continue
  // from there.
  if (f == "badseq") aConn->mSendSequence = 5;
  // v6 writes header version 6; every other setting writes 7.
  appendBlock(aConn, sPayload.data(), sPayload.size(), true, false, &sOut, f == "v6" ? 6 : 7);
  return writeOut(aConn, sOut.data(), sOut.size());
}

// Echoes a whole message back in blocks of at most 32752 bytes.
bool echo(Connection* aConn) {
  const std::string& f = gOptions.mFault;
  std::vector<uint8_t> sOut;
  if (f == "inflate") {
    // A compressed block that unpacks to more than a block can hold.
    std::vector<uint8_t> sBig(40000, 0), sPacked;
    // The 40000 unpacked bytes exceed the 32752-byte block limit, so this block is well-formed on
    // the wire but oversized once unpacked.
    compressPayload(sBig, &sPacked);
    Header h;
    h.mSequence = aConn->mSendSequence | kLastBlock;
    aConn->mSendSequence = nextSequence(aConn->mSendSequence);
    h.mFlag = kFlagCompressed;
    h.mLength = static_cast<uint16_t>(sPacked.size());
    sOut.resize(kHeaderSize);
    putHeader(h, sOut.data());
    sOut.insert(sOut.end(), sPacked.begin(), sPacked.end());
    return writeOut(aConn, sOut.data(), sOut.size());
  }
  const std::vector<uint8_t>& m = aConn->mMessage;
  size_t sAt = 0;
  // do-while, so an empty message still goes out as one empty last block. For example, 70000 bytes
  // go as 32752, 32752 and 4496, and only the third is marked last.
  do {
    const size_t n = m.size() - sAt < kMaxPayload ? m.size() - sAt : kMaxPayload;
    appendBlock(aConn, m.data() + sAt, n, sAt + n == m.size(), gOptions.mCompress, &sOut);
    sAt += n;
  } while (sAt < m.size());
  if (f == "closemid") {
    // Header and half of the first block, then the connection ends.
    const size_t sHalf = kHeaderSize + (sOut.size() > 32 ? (m.size() < kMaxPayload ? m.size() : kMaxPayload) / 2 : 0);
    writeOut(aConn, sOut.data(), sHalf < sOut.size() ? sHalf : sOut.size());
    return false;
  }
  if (f == "stallmid") {
    // Header and half of the first block now, the rest on "resume".
    const size_t sHalf = kHeaderSize + (getHeader(sOut.data()).mLength) / 2;
    // mHeld keeps everything after the cut, including all later blocks, for the transport to send
    // on resume.
    aConn->mHeld.assign(sOut.begin() + static_cast<long>(sHalf), sOut.end());
    return writeOut(aConn, sOut.data(), sHalf);
  }
  if (f == "split") {
    // One and a half blocks in one write, the rest in another.
    const size_t sFirst = kHeaderSize + getHeader(sOut.data()).mLength;
    // The cut lies halfway through everything after the first block. With a single block the
    // second write gets zero bytes.
    const size_t sCut = sFirst + (sOut.size() - sFirst) / 2;
    return writeOut(aConn, sOut.data(), sCut) && writeOut(aConn, sOut.data() + sCut, sOut.size() - sCut);
  }
  return writeOut(aConn, sOut.data(), sOut.size());
}

}  // namespace

// Takes one block per pass of the loop. It returns true whenever it is paused or needs more bytes,
// so the transport calls it again after the next read.
bool consume(Connection* aConn) {
  for (;;) {
    if (aConn->mPaused || aConn->mIn.size() < kHeaderSize) return true;
    const Header h = getHeader(aConn->mIn.data());
    if (!gOptions.mQuiet) fprintf(stderr, "dbsrv conn=%d %s\n", aConn->mId, describe(h).c_str());
    // The header is checked before its payload has arrived, so a wrong version or an oversized
    // length ends the connection at once.
    if (h.mVersion != 7 || h.mLength > kMaxPayload) {
      fprintf(stderr, "dbsrv conn=%d error=header\n", aConn->mId);
      return false;
    }
    if (aConn->mIn.size() < kHeaderSize + h.mLength) return true;
    // The sequence is checked only once the whole block is buffered. mExpected advances only for
    // accepted blocks.
    if ((h.mSequence & kSequenceMask) != aConn->mExpected) {
      fprintf(stderr, "dbsrv conn=%d error=sequence expected=%u\n", aConn->mId, aConn->mExpected);
      return false;
    }
    aConn->mExpected = nextSequence(aConn->mExpected);
    const uint8_t* sPayload = aConn->mIn.data() + kHeaderSize;
    if ((h.mFlag & kFlagCompressed) != 0) {
      std::vector<uint8_t> sPlain;
      // A compressed block may unpack to at most kMaxPayload bytes; more than that ends the
      // connection.
      if (!decompressPayload(sPayload, h.mLength, kMaxPayload, &sPlain)) {
        fprintf(stderr, "dbsrv conn=%d error=decompress\n", aConn->mId);
        return false;
      }
      aConn->mMessage.insert(aConn->mMessage.end(), sPlain.begin(), sPlain.end());
    } else {
      aConn->mMessage.insert(aConn->mMessage.end(), sPayload, sPayload + h.mLength);
    }
    // The block leaves mIn only after its payload is appended. mMessage keeps growing across
    // blocks until one carries kLastBlock.
    aConn->mIn.erase(aConn->mIn.begin(), aConn->mIn.begin() + kHeaderSize + h.mLength);
    if ((h.mSequence & kLastBlock) == 0) continue;
    bool sOk;
    // The first complete message starting with byte 72 on a connection not yet handshaken gets the
    // handshake answer. Every other message goes to the session stage when it is enabled, and is
    // echoed otherwise.
    if (!aConn->mHandshaken && !aConn->mMessage.empty() && aConn->mMessage[0] == 72) {
      aConn->mHandshaken = true;
      sOk = answerHandshake(aConn);
      if (gOptions.mFault == "stopread") aConn->mPaused = true;
      // Both counters jump after the handshake answer is written, so the client's next block must
      // carry that sequence number.
      if (gOptions.mJumpSequence >= 0) {
        aConn->mExpected = static_cast<uint32_t>(gOptions.mJumpSequence);
        aConn->mSendSequence = static_cast<uint32_t>(gOptions.mJumpSequence);
      }
    } else {
      sOk = gSession.mEnabled ? sessionAnswer(aConn) : echo(aConn);
    }
    if (!gOptions.mQuiet) fprintf(stderr, "dbsrv conn=%d message=%zu\n", aConn->mId, aConn->mMessage.size());
    // Cleared even when the answer failed, so no message carries over.
    aConn->mMessage.clear();
    if (!sOk) return false;
  }
}

}  // namespace dbsrv
