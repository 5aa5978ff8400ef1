// The contents copy of files of any size: each file's text read in chunks, and the whole
// text built into one clipboard block sized once.
#pragma once

#include "CodePage.h"
#include "CopyText.h"
#include "Handles.h"

#include <functional>
#include <string>
#include <vector>

// Hears how many more bytes were gone through; false stops the work.
using TByteTick = std::function<bool(unsigned long long bytes)>;

// Reads the open file from its start in the encoding, about `chunkBytes` at a time, and gives
// its text to `sink` as the contents mode takes it: the encoding's own byte-order mark at the
// very start is skipped, the text ends at its first NUL, each line break (CR LF, a lone CR, a
// lone LF) arrives as CR LF and a last line without one gets one. A chunk ends after a line
// break, so no character is cut; an encoding whose state runs on across lines is read whole.
// False when `tick` stopped it.
bool StreamFileText(HANDLE file, const TEncoding& encoding, TTextSink& sink,
                    const TByteTick& tick = {}, size_t chunkBytes = size_t{1} << 20);

// How far a contents copy is: bytes gone through of the total (each file is gone through three
// times: to detect its encoding, to count its text and to write it). False stops the copy.
using TCopyProgress = std::function<bool(unsigned long long done, unsigned long long total)>;

// BuildContentsText's text in one movable global block, NUL ended, as the clipboard takes it.
// The files are opened in order first, without sharing, and held open to the end so they
// cannot change meanwhile (a path listed twice is read twice through one handle); then each is
// read in chunks twice, once to count and once to write, so memory holds the block and a chunk,
// never the lines. Throws EVesmoError with the open error text for a file that cannot be opened;
// gives no block when `progress` stopped the copy.
TGlobalMem BuildContentsBlock(const std::vector<std::wstring>& sources, TInsertName insert,
                              const TCopyProgress& progress = {});
