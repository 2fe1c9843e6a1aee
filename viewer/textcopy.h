// The copy that Save As writes: the opened file in the text form a DOS
// run-time library gives it, put in place only once it is whole. And the
// way the window opens a file to read.
#pragma once

#include <atomic>

enum class CopyStatus {
    Done,
    NoInput,      // the source cannot be opened or read
    NoOutput,     // no file can be made beside the target, or the target is not a file
    WriteFailed,  // a write, the flush or the close failed; the target is as it was, unless written in place
    CutAtCtrlZ,   // the target is the source, and text follows the Ctrl-Z the copy would end at
    EndsAtCtrlZ,  // written, to its end at a Ctrl-Z that text follows: the copy holds less than the file
    Stopped,      // stopped by the caller before a byte of the target was written; the target is as it was
};

// How far a copy on another thread has come, and the caller's word to
// stop it: done of total bytes of the source file taken.
struct CopyProgress {
    std::atomic<unsigned long long> done{0};
    std::atomic<unsigned long long> total{0};
    std::atomic<bool> stop{false};
};

// Copies from to to as text mode reads and writes it: the first Ctrl-Z
// ends the input, and every line end (LF, CR LF or a lone CR) is written
// as CR LF. The copy goes to a new file in the target's folder and is
// renamed over the target once written, synced and closed, so a failure
// leaves the target as it was and to may name the source itself. In a
// folder that takes no new file, an existing target is written in place
// instead, once all of the source is read and the file system has given
// room for the copy: all of the source is read once to learn the copy's
// size, then again as it is written, so memory stays flat whatever the
// file's size, except onto the source itself, whose copy is held whole
// before a byte of it is written. An existing target keeps its
// permissions. Text behind the Ctrl-Z is looked for, so a copy that holds
// less than the file never comes back as Done. The source is opened as
// OpenInputFile opens it. With progress, it says how far the copy has
// come, and a stop set before the target is written to gives Stopped.
CopyStatus SaveTextCopy(const char* from, const char* to, CopyProgress* progress = nullptr);
