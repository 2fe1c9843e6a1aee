// Compressed input at its edges, through the reader: pzstd's skippable
// frames, zero padding behind a stream, and other data behind a complete
// stream. Each case is read from a file and through a pipe fed a byte at
// a time, so every point where the decoder must wait for more is crossed.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "pgn/dataman.h"
#include "pgn/pgnreader.h"

namespace {

const char kGame[] = "[Event \"A\"]\n\n1. e4 e5 *\n";

// kGame as each tool writes it: gzip -n -9, zstd -19 (a single-segment
// frame), pzstd (a skippable frame before the frame), bzip2, xz.
const std::string kGzip(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x8b\x76\x2d\x4b\xcd\x2b\x51\x50\x72\x54\x8a\xe5\xe2\x32\xd4\x53\x48"
    "\x35\x51\x48\x35\x55\xd0\xe2\x02\x00\x0a\x8a\xcc\xa1\x18\x00\x00\x00",
    44);
const std::string kZstd(
    "\x28\xb5\x2f\xfd\x24\x18\xc1\x00\x00\x5b\x45\x76\x65\x6e\x74\x20\x22\x41\x22\x5d\x0a\x0a\x31\x2e\x20\x65\x34"
    "\x20\x65\x35\x20\x2a\x0a\x4c\x4e\x51\x81",
    37);
const std::string kPzstd(
    "\x50\x2a\x4d\x18\x04\x00\x00\x00\x25\x00\x00\x00\x28\xb5\x2f\xfd\x04\x58\xc1\x00\x00\x5b\x45\x76\x65\x6e\x74"
    "\x20\x22\x41\x22\x5d\x0a\x0a\x31\x2e\x20\x65\x34\x20\x65\x35\x20\x2a\x0a\x4c\x4e\x51\x81",
    49);
const std::string kBzip2(
    "\x42\x5a\x68\x39\x31\x41\x59\x26\x53\x59\x01\xf5\x10\x06\x00\x00\x08\x5f\x80\x00\x10\x50\x11\x26\x00\x22\x00"
    "\x00\x0a\x02\x01\x05\x00\x20\x00\x22\x26\x9a\x69\xa6\x09\xe8\x53\x00\x04\xd2\x4f\x9f\x76\x76\x83\x8f\x59\x4d"
    "\xa6\xd4\x82\x81\x82\xee\x48\xa7\x0a\x12\x00\x3e\xa2\x00\xc0",
    69);
const std::string kXz(
    "\xfd\x37\x7a\x58\x5a\x00\x00\x04\xe6\xd6\xb4\x46\x02\x00\x21\x01\x16\x00\x00\x00\x74\x2f\xe5\xa3\x01\x00\x17"
    "\x5b\x45\x76\x65\x6e\x74\x20\x22\x41\x22\x5d\x0a\x0a\x31\x2e\x20\x65\x34\x20\x65\x35\x20\x2a\x0a\x00\x9a\x08"
    "\x5b\x9e\xe6\x40\x05\xda\x00\x01\x30\x18\x8e\x1b\xac\xec\x1f\xb6\xf3\x7d\x01\x00\x00\x00\x00\x04\x59\x5a",
    80);
// Skippable frames with four bytes in them and with none.
const std::string kSkip("\x5f\x2a\x4d\x18\x04\x00\x00\x00junk", 12);
const std::string kEmptySkip("\x50\x2a\x4d\x18\x00\x00\x00\x00", 8);

std::string Zeros(size_t n) { return std::string(n, '\0'); }

struct EdgeCase {
    std::string name;
    std::string bytes;
    size_t games;         // each of them kGame, whole
    std::string message;  // the read error behind them; empty for none
};

std::vector<EdgeCase> Cases() {
    struct Format {
        std::string name;
        const std::string& stream;
        const std::string& other;  // a stream of another format
    };
    const Format formats[] = {
        {"gzip", kGzip, kZstd},
        {"zstd", kZstd, kGzip},
        {"bzip2", kBzip2, kXz},
        {"xz", kXz, kBzip2},
    };
    std::vector<EdgeCase> cases;
    for (const Format& f : formats) {
        const std::string& s = f.stream;
        auto behind = [&](size_t at) {
            return "not " + f.name + " data at offset " + std::to_string(at) + ", after a complete " + f.name +
                   " stream";
        };
        cases.push_back({f.name + ", 512 zeros behind", s + Zeros(512), 1, ""});
        // xz's own padding comes in fours; any count is padding here.
        cases.push_back({f.name + ", 3 zeros behind", s + Zeros(3), 1, ""});
        cases.push_back({f.name + ", zeros between two", s + Zeros(600) + s, 2, ""});
        cases.push_back({f.name + ", another format behind", s + f.other, 1, behind(s.size())});
        cases.push_back({f.name + ", garbage behind", s + "garbage\n", 1, behind(s.size())});
        cases.push_back({f.name + ", zeros then garbage", s + Zeros(7) + "x", 1, behind(s.size() + 7)});
    }
    cases.push_back({"pzstd", kPzstd, 1, ""});
    cases.push_back({"skippable frames around and between frames",
                     kSkip + kZstd + kEmptySkip + kPzstd + kSkip + Zeros(5) + kEmptySkip, 2, ""});
    return cases;
}

struct Outcome {
    std::vector<std::string> games;
    int error;
    std::string message;
};

Outcome ReadFd(int fd) {
    PgnReader reader(256);
    Outcome o{{}, 0, ""};
    if (!reader.OpenFd(fd)) {
        o.error = errno;
        return o;
    }
    char* text;
    size_t length;
    while (reader.NextGame(text, length)) o.games.emplace_back(text, length);
    o.error = reader.Error();
    if (o.error != 0) o.message = reader.ErrorText();
    return o;
}

Outcome ReadFromFile(const std::string& bytes) {
    int fd = memfd_create("edge.pgn", 0);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        lseek(fd, 0, SEEK_SET) != 0)
        return {{}, errno ? errno : EIO, "cannot set up the file"};
    Outcome o = ReadFd(fd);
    close(fd);
    return o;
}

// Each byte is written once the one before it has been read, so every read
// takes one byte; the writer gives up once the reader has stopped.
Outcome ReadByteByByte(const std::string& bytes) {
    int p[2];
    if (pipe(p) != 0) return {{}, errno, "no pipe"};
    std::atomic<bool> read{false};
    std::thread writer([&] {
        for (char c : bytes) {
            if (read || write(p[1], &c, 1) != 1) break;
            int queued = 1;
            while (!read && ioctl(p[1], FIONREAD, &queued) == 0 && queued > 0) std::this_thread::yield();
        }
        close(p[1]);
    });
    Outcome o = ReadFd(p[0]);
    read = true;
    writer.join();
    close(p[0]);
    return o;
}

}  // namespace

TEST(Decompress, EdgesOfStreams) {
    for (const EdgeCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        for (bool pipe : {false, true}) {
            SCOPED_TRACE(pipe ? "through a pipe, a byte at a time" : "from a file");
            Outcome o = pipe ? ReadByteByByte(c.bytes) : ReadFromFile(c.bytes);
            EXPECT_EQ(o.games, std::vector<std::string>(c.games, kGame));
            EXPECT_EQ(o.error, c.message.empty() ? 0 : EBADMSG);
            EXPECT_EQ(o.message, c.message);
        }
    }
}

// The store reads each edge as the reader does: the same games, and a
// read error where the reader meets one. Its restart points come often,
// so that a member, frame, stream or block start after the first is one.
TEST(Decompress, TheStoreReadsEachEdgeAsTheReaderDoes) {
    int fd = memfd_create("store-edge.pgn", 0);
    ASSERT_GE(fd, 0);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    pgnDataMan store;
    store.SetRestartSpacing(1);
    for (const EdgeCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ftruncate(fd, 0), 0);
        ASSERT_EQ(pwrite(fd, c.bytes.data(), c.bytes.size(), 0), static_cast<ssize_t>(c.bytes.size()));
        EXPECT_EQ(store.LoadGames(path.c_str()), c.message.empty() ? StoreStatus::Loaded : StoreStatus::ReadError);
        ASSERT_EQ(store.GetGameCount(), static_cast<int>(c.games));
        GameText text;
        for (int i = static_cast<int>(c.games); i >= 1; --i) {
            ASSERT_EQ(store.ReadGame(i, text), ReadStatus::Done);
            EXPECT_STREQ(text.Text(), kGame);
        }
    }
    close(fd);
}
