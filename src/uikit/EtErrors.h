#pragma once

// Error codes and flags shared by the font converter's functions. 0 is success; FreeType's own
// error codes pass through unchanged (they are all below 0x100).
constexpr int kEtErrorOutOfMemory = 0x4001;  // also a size that is zero or negative
constexpr int kEtErrorCannotOpen = 0x4002;
constexpr int kEtErrorNullArgument = 0x4004;
constexpr int kEtErrorEmptyFile = 0x4009;
constexpr int kEtErrorSeek = 0x400A;
constexpr int kEtErrorRead = 0x400B;
constexpr int kEtErrorWrite = 0x400C;
constexpr int kEtErrorMetricsCount = 0x4010;
constexpr int kEtErrorGlyphTooLarge = 0x4030;
constexpr int kEtErrorOutlinesDiffer = 0x4031;

// Flags of one conversion.
constexpr int kEtFlagCopyFromOld = 0x1;        // copy glyphs from the existing TrueType file
constexpr int kEtFlagCompactInMemory = 0x2;    // read the compact font whole into memory
constexpr int kEtFlagVerifyInMemory = 0x4;     // read the converted file into memory to verify
constexpr int kEtFlagMacRomanRecord = 0x8;     // add a Macintosh Roman character map record
constexpr int kEtFlagWriteBufferMask = 0xF0;   // write buffer size in 64 KiB units
constexpr int kEtFlagCompareOutlines = 0x100;  // compare every kept glyph at verification
