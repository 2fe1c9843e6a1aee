// Descriptors as both programs use them: the standard three made safe at
// start, whole buffers written and read, and a descriptor closed on every
// way out.
#pragma once

#include <cstddef>

// Opens /dev/null on any of descriptors 0 to 2 that is closed. A file or
// a display connection opened later would otherwise take that number, and
// output meant for the terminal ("warning: empty game", a checker's list)
// would land in it.
void OpenStandardDescriptors();

// Opens path for reading without waiting on it: a FIFO would hold the
// caller in open() until a writer came, so only a regular file or a
// character device is opened. Returns the descriptor, in blocking mode
// for the reads; -1 for anything else, errno set (ENXIO for a FIFO,
// socket or block device, EISDIR for a folder).
int OpenInputFile(const char* path);

// Writes the n bytes at p to fd, going on after a signal or a short write.
// False, errno set, when fd takes no more.
bool WriteAll(int fd, const void* p, size_t n);

// Reads into p until n bytes are in or the input ends, going on after a
// signal or a short read. Returns how many bytes came: fewer than n at the
// end, or at a read error, whose errno goes into error (0 when none).
size_t ReadFull(int fd, void* p, size_t n, int& error);

// Owns a descriptor and closes it when it goes, unless let go of.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd; }
    // Closes now, so that the caller sees whether the last data reached
    // the file; true when there was nothing to close.
    bool Close();
    // Hands the descriptor on, no longer closed here.
    int Release();
    // Closes the one held and holds fd instead.
    void Reset(int fd);

private:
    int fd = -1;
};
