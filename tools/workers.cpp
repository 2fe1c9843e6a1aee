#include "tools/workers.h"

#include "pgn/pgnreader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

namespace {

constexpr int32_t kPiece = -1;
constexpr int32_t kFile = -2;
constexpr int32_t kRegionPiece = -3;

// A worker's answer, followed by payloadBytes of lines.
struct Reply {
    uint64_t id;
    uint64_t faulty;
    uint64_t lineFeeds;
    uint64_t payloadBytes;
    uint32_t games;
    uint32_t outOfMemory;
    uint32_t readAgain;
    uint32_t unused;
};

// Each line of the payload: this, then length bytes of text.
struct LineHead {
    uint64_t game;
    uint64_t lineFeeds;
    uint64_t length;
    uint64_t faulty;
};

// Each game in a slot: this, then its text and a terminator.
struct GameHead {
    uint64_t length;
    uint64_t movetext;
};

constexpr int kSlotsPerWorker = 2;
// The longest line a judge writes: a FEN, or a diagnosis.
constexpr size_t kLineSize = 256;

bool ReadAll(int fd, void* to, size_t n) {
    char* p = static_cast<char*>(to);
    while (n > 0) {
        ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool WriteAll(int fd, const void* from, size_t n) {
    const char* p = static_cast<const char*>(from);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Reads one order. A descriptor sent with it takes the place of file.
bool ReadOrder(int from, WorkOrder& order, int& file) {
    char* p = reinterpret_cast<char*>(&order);
    size_t n = sizeof order;
    while (n > 0) {
        iovec iov{p, n};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t r = ::recvmsg(from, &msg, MSG_CMSG_CLOEXEC);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            if (file >= 0) ::close(file);
            std::memcpy(&file, CMSG_DATA(c), sizeof file);
        }
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// The bytes of a piece, into piece; false when the file gives fewer, or
// more behind the last piece: it is read again by the parent's reader,
// which says what is wrong.
bool ReadPiece(int file, const WorkOrder& order, std::vector<char>& piece) {
    if (file < 0) return false;
    if (piece.size() < order.length) piece.resize(order.length);
    for (size_t got = 0; got < order.length;) {
        ssize_t r = ::pread(file, piece.data() + got, order.length - got, static_cast<off_t>(order.offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    if (!order.endsFile) return true;
    char after;
    ssize_t r;
    while ((r = ::pread(file, &after, 1, static_cast<off_t>(order.offset + order.length))) < 0 && errno == EINTR) {
    }
    return r == 0;
}

// Orders go to a worker that may have died: that is told by the answer,
// not by a SIGPIPE that would end the parent without a word.
bool SendAll(int socket, const void* from, size_t n) {
    const char* p = static_cast<const char*>(from);
    while (n > 0) {
        ssize_t w = ::send(socket, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void Append(std::vector<char>& to, const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    to.insert(to.end(), c, c + n);
}

// A worker's life: judge what the parent sends until it closes the pipe.
// It never returns and never runs the parent's exit handlers, which would
// flush the parent's buffered output a second time.
[[noreturn]] void Work(int orders, int verdicts, char* shared, size_t slotCapacity, const char* regions,
                       JudgeFunction judge, bool countLines, size_t gameLimit) {
    std::vector<char> payload;
    std::vector<char> piece;
    char line[kLineSize];
    PgnReader reader;
    reader.SetGameLimit(gameLimit);
    int file = -1;
    try {
        for (;;) {
            WorkOrder order;
            if (!ReadOrder(orders, order, file)) _exit(0);
            if (order.slot == kFile) {
                if (order.length == 0 && file >= 0) ::close(file);
                if (order.length == 0) file = -1;
                continue;
            }
            Reply reply{};
            reply.id = order.id;
            payload.clear();
            unsigned long long feeds = 0;
            // False once the engine could not hold a game: nothing after it counts.
            auto judgeOne = [&](char* text, size_t length, size_t movetext) {
                line[0] = '\0';
                Verdict v = judge(text, length, movetext, line, sizeof line);
                if (v.outOfMemory) {
                    reply.outOfMemory = 1;
                    return false;
                }
                if (v.faulty) ++reply.faulty;
                if (v.hasLine) {
                    LineHead lh{reply.games, feeds + v.lineFeeds, std::strlen(line), v.faulty ? 1u : 0u};
                    Append(payload, &lh, sizeof lh);
                    Append(payload, line, lh.length);
                }
                ++reply.games;
                if (countLines) feeds += CountLineFeeds(text, length);
                return true;
            };
            if (order.slot == kPiece || order.slot == kRegionPiece) {
                char* text = nullptr;
                size_t length = 0, movetext = 0;
                bool whole = order.slot == kRegionPiece
                                 ? reader.OpenMemory(regions + order.offset, order.length)
                                 : ReadPiece(file, order, piece) && reader.OpenMemory(piece.data(), order.length);
                while (whole && reader.NextGame(text, length, movetext) && judgeOne(text, length, movetext)) {
                }
                reply.readAgain = !whole || reader.Error() != 0 || reader.EndedAtCtrlZ() ||
                                  (!order.endsFile && reader.EndedInHeader());
                reader.Close();
            } else {
                char* p = shared + static_cast<size_t>(order.slot) * slotCapacity;
                for (uint32_t g = 0; g < order.games; ++g) {
                    GameHead head;
                    std::memcpy(&head, p, sizeof head);
                    char* text = p + sizeof head;
                    if (!judgeOne(text, head.length, head.movetext)) break;
                    p = text + head.length + 1;
                }
            }
            reply.lineFeeds = feeds;
            reply.payloadBytes = payload.size();
            if (!WriteAll(verdicts, &reply, sizeof reply) || !WriteAll(verdicts, payload.data(), payload.size()))
                _exit(1);
        }
    } catch (const std::exception&) {
        // Out of memory for the lines: the parent says the worker failed.
        _exit(3);
    }
}

}  // namespace

unsigned long long CountLineFeeds(const char* p, size_t n) {
    unsigned long long count = 0;
    for (const char* e = p + n; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(e - p)))); ++p)
        ++count;
    return count;
}

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::Start(int n, JudgeFunction judge, size_t bytes, bool countLines, size_t gameLimit) {
    Stop();
    if (n < 1) return false;
    batchBytes = std::max<size_t>(bytes, 1);
    // Room for a batch and the game that takes it past its size, unless
    // that game is itself bigger than a batch: the caller judges that one.
    slotCapacity = (2 * batchBytes + 2 * sizeof(GameHead) + 1 + 63) & ~size_t{63};
    // A region holds many pieces, so that the game a region cuts short,
    // carried to the next, is a small part of it.
    regionBytes = (std::max<size_t>(16 * batchBytes, 4096) + 63) & ~size_t{63};
    size_t slotsSize = slotCapacity * static_cast<size_t>(n) * kSlotsPerWorker;
    sharedSize = slotsSize + regionBytes * kRegions;
    void* m = ::mmap(nullptr, sharedSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return false;
    shared = static_cast<char*>(m);
    regions = shared + slotsSize;
    regionBusy.assign(kRegions, 0);
    workers.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Orders go through a socket, which can carry a file's descriptor too.
        int orders[2], verdicts[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, orders) != 0) {
            Stop();
            return false;
        }
        if (::pipe2(verdicts, O_CLOEXEC) != 0) {
            ::close(orders[0]);
            ::close(orders[1]);
            Stop();
            return false;
        }
        pid_t pid = ::fork();
        if (pid < 0) {
            for (int fd : {orders[0], orders[1], verdicts[0], verdicts[1]}) ::close(fd);
            Stop();
            return false;
        }
        if (pid == 0) {
            // The other workers' pipes stay with the parent alone, so each
            // worker sees its own close at the end.
            for (int k = 0; k < i; ++k) {
                ::close(workers[static_cast<size_t>(k)].orders);
                ::close(workers[static_cast<size_t>(k)].verdicts);
            }
            ::close(orders[1]);
            ::close(verdicts[0]);
            Work(orders[0], verdicts[1], shared, slotCapacity, regions, judge, countLines, gameLimit);
        }
        ::close(orders[0]);
        ::close(verdicts[1]);
        Worker& w = workers[static_cast<size_t>(i)];
        w.pid = pid;
        w.orders = orders[1];
        w.verdicts = verdicts[0];
    }
    for (int s = n * kSlotsPerWorker - 1; s >= 0; --s) freeSlots.push_back(s);
    return true;
}

void WorkerPool::Stop() {
    // A worker still writing its verdicts sees the pipe close and ends.
    for (Worker& w : workers) {
        if (w.orders >= 0) ::close(w.orders);
        if (w.verdicts >= 0) ::close(w.verdicts);
        w.orders = w.verdicts = -1;
    }
    for (Worker& w : workers) {
        if (w.pid <= 0) continue;
        int status;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        w.pid = -1;
    }
    workers.clear();
    if (shared) ::munmap(shared, sharedSize);
    shared = nullptr;
    regions = nullptr;
    regionBusy.clear();
    freeSlots.clear();
    sent.clear();
    filling = -1;
    filledBytes = 0;
    filledGames = 0;
    failure.clear();
}

char* WorkerPool::SlotAt(int slot) const { return shared + static_cast<size_t>(slot) * slotCapacity; }

bool WorkerPool::Holds(size_t length) const { return sizeof(GameHead) + length + 1 <= batchBytes; }

bool WorkerPool::Add(const char* text, size_t length, size_t movetext) {
    if (filling >= 0 && filledBytes >= batchBytes && !Send()) return false;
    while (filling < 0) {
        if (!failure.empty()) return false;
        if (!freeSlots.empty()) {
            filling = freeSlots.back();
            freeSlots.pop_back();
            filledBytes = 0;
            filledGames = 0;
        } else if (!Collect(true)) {
            return false;
        }
    }
    char* p = SlotAt(filling) + filledBytes;
    GameHead head{length, movetext};
    std::memcpy(p, &head, sizeof head);
    std::memcpy(p + sizeof head, text, length);
    p[sizeof head + length] = '\0';
    filledBytes += sizeof head + length + 1;
    ++filledGames;
    return true;
}

bool WorkerPool::Flush() { return filling < 0 || Send(); }

void WorkerPool::Drop() {
    if (filling >= 0) freeSlots.push_back(filling);
    filling = -1;
    while (Oldest(true)) Pop();
}

// Sends the slot being filled; there is a worker with room, as every slot
// but this one may be out at most.
bool WorkerPool::Send() {
    WorkOrder order{filling, 0, filledGames, batchesSent, 0, 0};
    if (!Dispatch(order, Sent{order.id, 0, filling, false, Batch{}, {}})) return false;
    filling = -1;
    return true;
}

bool WorkerPool::SendFile(int fd) {
    if (!failure.empty()) return false;
    WorkOrder order{kFile, 0, 0, 0, 0, fd >= 0 ? 1u : 0u};
    for (size_t i = 0; i < workers.size(); ++i) {
        iovec iov{&order, sizeof order};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        if (fd >= 0) {
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            cmsghdr* c = CMSG_FIRSTHDR(&msg);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
        }
        ssize_t w;
        while ((w = ::sendmsg(workers[i].orders, &msg, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
        }
        // The descriptor went with the first byte; the rest may follow alone.
        if (w <= 0 || !SendAll(workers[i].orders, reinterpret_cast<char*>(&order) + w, sizeof order - w)) {
            Failed(static_cast<int>(i), nullptr);
            return false;
        }
    }
    return true;
}

bool WorkerPool::SendPiece(unsigned long long offset, size_t length, bool endsFile) {
    WorkOrder order{kPiece, endsFile ? 1u : 0u, 0, batchesSent, offset, length};
    Sent entry{order.id, 0, -1, false, Batch{}, {}};
    entry.batch.piece = true;
    entry.batch.fileOffset = offset;
    return Dispatch(order, std::move(entry));
}

bool WorkerPool::SendPiece(int r, size_t offset, size_t length, unsigned long long inputOffset, bool endsFile) {
    WorkOrder order{kRegionPiece, endsFile ? 1u : 0u, 0, batchesSent, static_cast<uint64_t>(r) * regionBytes + offset,
                    length};
    Sent entry{order.id, 0, -1, false, Batch{}, {}};
    entry.batch.piece = true;
    entry.batch.fileOffset = inputOffset;
    entry.batch.region = r;
    if (!Dispatch(order, std::move(entry))) return false;
    ++regionBusy[static_cast<size_t>(r)];
    return true;
}

// Gives the order to the least busy worker.
bool WorkerPool::Dispatch(const WorkOrder& order, Sent entry) {
    if (!failure.empty()) return false;
    size_t best = 0;
    for (size_t i = 1; i < workers.size(); ++i)
        if (workers[i].busy < workers[best].busy) best = i;
    if (!SendAll(workers[best].orders, &order, sizeof order)) {
        Failed(static_cast<int>(best), nullptr);
        return false;
    }
    ++workers[best].busy;
    ++batchesSent;
    entry.worker = static_cast<int>(best);
    sent.push_back(std::move(entry));
    return true;
}

// Takes in every answer that has come (waiting for one, with wait);
// false when a worker failed.
bool WorkerPool::Collect(bool wait) {
    std::vector<pollfd> fds;
    std::vector<int> who;
    for (size_t i = 0; i < workers.size(); ++i) {
        if (workers[i].busy == 0) continue;
        fds.push_back(pollfd{workers[i].verdicts, POLLIN, 0});
        who.push_back(static_cast<int>(i));
    }
    if (fds.empty()) return failure.empty();
    int r;
    while ((r = ::poll(fds.data(), fds.size(), wait ? -1 : 0)) < 0 && errno == EINTR) {
    }
    if (r < 0) {
        failure = std::string("cannot wait for the workers: ") + std::strerror(errno);
        return false;
    }
    for (size_t k = 0; k < fds.size(); ++k)
        if (fds[k].revents && !Receive(who[k])) return false;
    return true;
}

bool WorkerPool::Receive(int i) {
    Worker& w = workers[static_cast<size_t>(i)];
    Reply reply;
    if (!ReadAll(w.verdicts, &reply, sizeof reply)) {
        Failed(i, nullptr);
        return false;
    }
    auto it = std::find_if(sent.begin(), sent.end(), [&](const Sent& s) { return !s.back && s.id == reply.id; });
    if (it == sent.end() || it->worker != i) {
        Failed(i, "answered for a batch it was not given");
        return false;
    }
    try {
        it->payload.resize(reply.payloadBytes);
    } catch (const std::exception&) {
        failure = "not enough memory for the workers' lines";
        return false;
    }
    if (!ReadAll(w.verdicts, it->payload.data(), it->payload.size())) {
        Failed(i, nullptr);
        return false;
    }
    Batch& b = it->batch;
    b.games = reply.games;
    b.faulty = reply.faulty;
    b.outOfMemory = reply.outOfMemory != 0;
    b.lineFeeds = reply.lineFeeds;
    b.readAgain = reply.readAgain != 0;
    for (size_t at = 0; at + sizeof(LineHead) <= it->payload.size();) {
        LineHead lh;
        std::memcpy(&lh, it->payload.data() + at, sizeof lh);
        at += sizeof lh;
        b.lines.push_back(BatchLine{lh.game, lh.faulty != 0, lh.lineFeeds, it->payload.data() + at, lh.length});
        at += lh.length;
    }
    it->back = true;
    --w.busy;
    if (it->slot >= 0) freeSlots.push_back(it->slot);
    return true;
}

void WorkerPool::Failed(int i, const char* what) {
    if (!failure.empty()) return;
    Worker& w = workers[static_cast<size_t>(i)];
    if (what) {
        failure = std::string("a worker ") + what;
        return;
    }
    // The pipe broke: the worker has ended, and how tells why.
    int status = 0;
    if (w.orders >= 0) ::close(w.orders);
    w.orders = -1;
    pid_t done;
    while ((done = ::waitpid(w.pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (done != w.pid) {
        failure = "a worker ended unexpectedly";
        return;
    }
    w.pid = -1;
    if (WIFSIGNALED(status))
        failure = std::string("a worker was killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                  strsignal(WTERMSIG(status)) + ")";
    else
        failure = "a worker ended unexpectedly with status " + std::to_string(WEXITSTATUS(status));
}

const WorkerPool::Batch* WorkerPool::Oldest(bool wait) {
    if (sent.empty()) return nullptr;
    while (!sent.front().back) {
        if (!failure.empty() || !Collect(wait)) return nullptr;
        if (!wait && !sent.front().back) return nullptr;
    }
    return &sent.front().batch;
}

void WorkerPool::Pop() {
    if (sent.empty() || !sent.front().back) return;
    if (sent.front().batch.region >= 0) --regionBusy[static_cast<size_t>(sent.front().batch.region)];
    sent.pop_front();
}
