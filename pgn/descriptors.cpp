/*
 * Retries reads and writes that a signal or a short count interrupts, and ties open descriptors to
 * scope. The opening functions hold a new descriptor in a Descriptor until its fate is known:
 * Release keeps it open for the process or caller, otherwise it gets closed.
 */
#include "pgn/descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

void OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is fd itself, as the lower ones are open.
        Descriptor null(::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY));
        // If opening for 0 failed, the open for 1 can land on 0: dup2 then copies it to 1 and the
        // destructor frees 0. When the number already matches, Release keeps it open.
        if (null.Get() >= 0 && null.Get() != fd)
            ::dup2(null.Get(), fd);
        else
            null.Release();
    }
}

int OpenInputFile(const char* path) {
    Descriptor fd(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) return -1;
    struct stat st;
    int error = 0;
    if (::fstat(fd.Get(), &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode))
        error = ENXIO;
    else if (int flags = ::fcntl(fd.Get(), F_GETFL); flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        error = errno;
    if (error == 0) return fd.Release();
    // Closed before errno is set, since close may overwrite it.
    fd.Close();
    errno = error;
    return -1;
}

bool WriteAll(int fd, const void* from, size_t n) {
    const char* p = static_cast<const char*>(from);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return false;
        // Zero progress would loop forever, and write sets no errno for it.
        if (w == 0) {
            errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

size_t ReadFull(int fd, void* to, size_t n, int& error) {
    char* p = static_cast<char*>(to);
    size_t got = 0;
    error = 0;
    while (got < n) {
        ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) error = errno;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

Descriptor::~Descriptor() { Close(); }

bool Descriptor::Close() {
    // Forgotten before closing, so a later Close or the destructor cannot close a reused number.
    int f = fd;
    fd = -1;
    return f < 0 || ::close(f) == 0;
}

void Descriptor::Reset(int f) {
    Close();
    fd = f;
}

int Descriptor::Release() {
    int f = fd;
    fd = -1;
    return f;
}
