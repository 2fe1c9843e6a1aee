#include "pgn/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

void OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is fd itself, as the lower ones are open.
        Descriptor null(::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY));
        if (null.Get() >= 0 && null.Get() != fd)
            ::dup2(null.Get(), fd);
        else
            null.Release();
    }
}

bool WriteAll(int fd, const void* from, size_t n) {
    const char* p = static_cast<const char*>(from);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return false;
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
