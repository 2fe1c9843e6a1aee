// A file as a DOS run-time library reads it in text mode, which the reader
// and Save As both follow: a Ctrl-Z byte ends the input, and a carriage
// return is a line end read as a line feed (CR LF is one line end, a CR
// on its own, as old Mac files have it, is one too).
#pragma once

#include <cstddef>
#include <vector>

class TextModeInput {
public:
    // Takes the next n bytes of the file, at p, and rewrites them in place
    // as text mode reads them; returns how many there are now. Once a
    // Ctrl-Z has ended the input, later bytes are only counted.
    size_t Take(char* p, size_t n);
    bool Ended() const { return ended; }
    // Where the Ctrl-Z that ended the input stands in the file, and how
    // many bytes taken so far follow it.
    unsigned long long CtrlZOffset() const { return ctrlZAt; }
    unsigned long long BytesAfterCtrlZ() const { return ended ? taken - ctrlZAt - 1 : 0; }
    // Whether any byte after it is other than a blank or a Ctrl-Z: old
    // files pad their end with those, but two files joined lose the second.
    bool TextAfterCtrlZ() const { return textAfter; }
    // For a reader that maps text back to the file: every byte a CR LF
    // drops is noted in drops, when set, as the offset in the text of the
    // byte after it. A text byte at offset t then stands in the file at t
    // plus the drops noted at t or before.
    void RecordDrops(std::vector<unsigned long long>* to) { drops = to; }
    // The text bytes Take has given so far.
    unsigned long long Produced() const { return produced; }
    // The file's bytes taken so far.
    unsigned long long Taken() const { return taken; }

private:
    // With kRecord, the drops go to log, which has room for n / 2 + 1.
    template <bool kRecord>
    size_t FoldLineEnds(char* p, size_t n, unsigned long long* log, size_t& logged);
    void LookAfterCtrlZ(const char* p, size_t n);

    unsigned long long taken = 0;
    unsigned long long produced = 0;
    std::vector<unsigned long long>* drops = nullptr;
    std::vector<unsigned long long> log;  // the drops of one Take, before they go to drops
    unsigned long long ctrlZAt = 0;
    bool ended = false;
    bool textAfter = false;
    bool crLast = false;  // the last byte taken was a CR: a LF next is part of its line end
};
