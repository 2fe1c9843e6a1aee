// Growing the core's work buffers: running out of memory is reported as a
// value, like every other failure, never as an escaping exception.
#pragma once

#include <cstddef>
#include <exception>
#include <vector>

// Room for size elements, exactly that many when buffer must grow, so a
// big game costs no slack; false, buffer unchanged, when memory runs out.
template <typename T>
bool ReserveBuffer(std::vector<T>& buffer, size_t size) {
    if (buffer.capacity() >= size) return true;
    try {
        buffer.reserve(size);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// The same, and buffer then holds at least size elements.
template <typename T>
bool FitBuffer(std::vector<T>& buffer, size_t size) {
    if (buffer.size() >= size) return true;
    if (!ReserveBuffer(buffer, size)) return false;
    buffer.resize(size);
    return true;
}
