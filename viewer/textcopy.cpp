// The copy Save As writes, put in place only once it is whole.
#include "viewer/textcopy.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "pgn/decompress.h"
#include "pgn/descriptors.h"
#include "pgn/textmode.h"

namespace {

constexpr size_t kChunk = 64 * 1024;

// Text mode writes every line feed as CR LF; appended to out.
void WriteLineEnds(const char* in, size_t n, std::vector<char>& out) {
    for (size_t k = 0; k < n; ++k) {
        if (in[k] == '\n') out.push_back('\r');
        out.push_back(in[k]);
    }
}

mode_t NewFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Where the copy goes: a link is followed, so the file it names is
// replaced and the link stays. False when the target exists and is not a
// file that may be written.
bool ResolveTarget(const char* to, std::string& target, struct stat& st, bool& exists) {
    target = to;
    exists = false;
    if (target.empty() || target.back() == '/') return false;
    if (::stat(to, &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode) || ::access(to, W_OK) != 0) return false;
    exists = true;
    if (char* resolved = ::realpath(to, nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    return true;
}

// A new file with a short hidden name in the folder dir; -1, errno set,
// when none can be made there.
int CreateTemporary(int dir, std::string& name) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char bytes[6];
        if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
            unsigned long long mix = static_cast<unsigned long long>(::getpid()) * 0x9E3779B97F4A7C15ULL +
                                     static_cast<unsigned long long>(attempt) * 0xBF58476D1CE4E5B9ULL;
            for (unsigned char& b : bytes) b = static_cast<unsigned char>(mix >>= 8);
        }
        name = ".kavrin-";
        for (unsigned char b : bytes) name += kLetters[b % (sizeof kLetters - 1)];
        int fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool Stopping(const CopyProgress* progress) { return progress && progress->stop.load(std::memory_order_relaxed); }

// The copy's bytes, as text mode writes them, chunk by chunk to write, up
// to the Ctrl-Z that ends the text; the source is read on to the first
// text behind that Ctrl-Z, if any. False, failure set, when the source
// cannot be read, write fails, or the caller stops the copy.
template <typename Write>
bool CopyText(DecompressingInput& in, TextModeInput& text, CopyProgress* progress, CopyStatus& failure, Write write) {
    std::vector<char> chunk(kChunk);
    std::vector<char> translated;
    translated.reserve(2 * chunk.size());
    while (!text.Ended() || !text.TextAfterCtrlZ()) {
        if (Stopping(progress)) {
            failure = CopyStatus::Stopped;
            return false;
        }
        ssize_t n = in.Read(chunk.data(), chunk.size());
        if (n < 0) {
            failure = CopyStatus::NoInput;
            return false;
        }
        if (n == 0) break;
        translated.clear();
        WriteLineEnds(chunk.data(), text.Take(chunk.data(), static_cast<size_t>(n)), translated);
        if (!write(translated)) {
            failure = CopyStatus::WriteFailed;
            return false;
        }
        if (progress) progress->done.store(in.BytesTaken(), std::memory_order_relaxed);
    }
    return true;
}

// The copy written over the target itself, for a folder that takes no new
// file. Room for the copy is asked of the file system before a byte is
// written, so that a full disk leaves the target as it was: the source is
// read through once for the copy's size and then again as it is written.
// Onto the source itself, all of it is read first and held, as writing
// over it would overwrite what is still to be read.
CopyStatus CopyInPlace(int fd, DecompressingInput& in, const char* target, bool ontoSource, CopyProgress* progress) {
    std::vector<char> copy;
    unsigned long long size = 0;
    TextModeInput text;
    CopyStatus failure = CopyStatus::Done;
    const bool measured = CopyText(in, text, progress, failure, [&](const std::vector<char>& bytes) {
        if (!ontoSource) {
            size += bytes.size();
            return true;
        }
        try {
            copy.insert(copy.end(), bytes.begin(), bytes.end());
        } catch (const std::bad_alloc&) {
            return false;
        }
        size = copy.size();
        return true;
    });
    if (!measured) return failure;
    if (ontoSource && text.TextAfterCtrlZ()) return CopyStatus::CutAtCtrlZ;
    if (Stopping(progress)) return CopyStatus::Stopped;
    if (!ontoSource) {
        in.Stop();
        if (::lseek(fd, 0, SEEK_SET) != 0 || !in.Start(fd)) return CopyStatus::NoInput;
    }
    Descriptor out(::open(target, O_WRONLY | O_CLOEXEC));
    if (out.Get() < 0) return CopyStatus::NoOutput;
    if (size > 0 && ::fallocate(out.Get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return CopyStatus::WriteFailed;
    unsigned long long written = 0;
    if (ontoSource) {
        if (!WriteAll(out.Get(), copy.data(), copy.size())) return CopyStatus::WriteFailed;
        written = copy.size();
    } else {
        // Once the target is being written, the copy goes to its end.
        TextModeInput again;
        if (!CopyText(in, again, nullptr, failure, [&](const std::vector<char>& bytes) {
                written += bytes.size();
                return WriteAll(out.Get(), bytes.data(), bytes.size());
            }))
            return failure;
    }
    if (::ftruncate(out.Get(), static_cast<off_t>(written)) != 0 || ::fsync(out.Get()) != 0 || !out.Close())
        return CopyStatus::WriteFailed;
    return text.TextAfterCtrlZ() ? CopyStatus::EndsAtCtrlZ : CopyStatus::Done;
}

}  // namespace

CopyStatus SaveTextCopy(const char* from, const char* to, CopyProgress* progress) {
    Descriptor in(OpenInputFile(from));
    struct stat inStat;
    if (in.Get() < 0 || ::fstat(in.Get(), &inStat) != 0) return CopyStatus::NoInput;
    if (progress) progress->total.store(static_cast<unsigned long long>(inStat.st_size), std::memory_order_relaxed);

    std::string target;
    struct stat st;
    bool exists = false;
    if (!ResolveTarget(to, target, st, exists)) return CopyStatus::NoOutput;
    // A compressed file is copied as the text it holds.
    DecompressingInput source;
    if (!source.Start(in.Get())) return CopyStatus::NoInput;
    // Written over the file it copies, a copy cut at a Ctrl-Z would lose
    // whatever the file holds behind it, so that is refused; elsewhere the
    // copy ends there, as text mode has it, and says so. Either way the
    // source is read on to the first text behind the Ctrl-Z, if any.
    const bool ontoSource = exists && st.st_dev == inStat.st_dev && st.st_ino == inStat.st_ino;

    // The copy is made beside the target, so the rename stays in one file
    // system, under a short name made through the folder's descriptor, so
    // that a target name at the length limit leaves room for it.
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) return CopyStatus::NoOutput;
    std::string temp;
    Descriptor out(CreateTemporary(dir.Get(), temp));
    if (out.Get() < 0) {
        // A folder that takes no new file may still hold a file that takes writes.
        return exists ? CopyInPlace(in.Get(), source, target.c_str(), ontoSource, progress) : CopyStatus::NoOutput;
    }

    auto fail = [&](CopyStatus status) {
        out.Close();
        ::unlinkat(dir.Get(), temp.c_str(), 0);
        return status;
    };
    if (exists && ::fchown(out.Get(), st.st_uid, st.st_gid) != 0) {
        // Only root may give the file to another owner; anyone else keeps it.
    }
    if (::fchmod(out.Get(), exists ? (st.st_mode & 07777) : NewFileMode()) != 0) return fail(CopyStatus::WriteFailed);

    TextModeInput text;
    CopyStatus failure = CopyStatus::Done;
    if (!CopyText(source, text, progress, failure, [&](const std::vector<char>& bytes) {
            return WriteAll(out.Get(), bytes.data(), bytes.size());
        }))
        return fail(failure);
    if (ontoSource && text.TextAfterCtrlZ()) return fail(CopyStatus::CutAtCtrlZ);
    source.Stop();
    in.Close();
    if (::fsync(out.Get()) != 0) return fail(CopyStatus::WriteFailed);
    if (!out.Close()) {
        ::unlinkat(dir.Get(), temp.c_str(), 0);
        return CopyStatus::WriteFailed;
    }
    if (::renameat(dir.Get(), temp.c_str(), dir.Get(), name.c_str()) != 0) {
        ::unlinkat(dir.Get(), temp.c_str(), 0);
        return CopyStatus::WriteFailed;
    }
    // The new name should survive a crash as well; nothing to report if not.
    ::fsync(dir.Get());
    return text.TextAfterCtrlZ() ? CopyStatus::EndsAtCtrlZ : CopyStatus::Done;
}
