// Any bytes, and mangled gzip, zstd, bzip2 and xz streams (the seeds), as
// a file to read: every game comes out whole and terminated, and damage is
// a read error in words, never a crash or a hang.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pgn/decompress.h"
#include "pgn/pgnreader.h"

namespace {

int MemoryFile() {
    static int fd = memfd_create("fuzz.pgn.gz", 0);
    if (fd < 0) std::abort();
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = MemoryFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
    // A small buffer meets more chunk ends.
    PgnReader reader(256);
    if (!reader.OpenFd(fd)) std::abort();
    char* game;
    size_t length;
    size_t movetext;
    size_t games = 0;
    while (reader.NextGame(game, length, movetext)) {
        if (game[length] != '\0' || movetext > length) std::abort();
        ++games;
    }
    unsigned long long offset, after;
    reader.CutAtCtrlZ(offset, after);
    int error = reader.Error();
    // Only damaged compressed data fails here; plain bytes always read.
    if (error != 0 && (error != EBADMSG || reader.Format() == Compression::None || !*reader.ErrorText())) std::abort();
    if (error == 0 && games == 0) std::abort();
    if (reader.BytesRead() > size) std::abort();
    reader.Close();
    return 0;
}
