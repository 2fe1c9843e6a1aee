// Save As's copy on its own, with no window and no Qt: text mode's line
// ends and Ctrl-Z, compressed sources, and a target that is never lost,
// whether the copy fails, goes through a link, runs to the longest paths,
// lands in a folder that takes no new file or onto the source itself.
#include "viewer/textcopy.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh folder, removed with all it holds, even one left read-only.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "kavrin-copy-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(path, ec))
            if (e.is_directory(ec)) ::chmod(e.path().c_str(), 0700);
        fs::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    const std::string& Path() const { return path; }

private:
    std::string path;
};

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
    return static_cast<bool>(f.flush());
}

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return "<unreadable>";
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Hidden names too, so a temporary file left behind shows.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Repeated(const std::string& s, int times) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

using Names = std::vector<std::string>;

struct TextModeCase {
    const char* name;
    std::string input, copy;
    CopyStatus status = CopyStatus::Done;
};

// bytes as pzstd writes them: a skippable frame that holds the size of
// the frame behind it, then a zstd frame, here of stored blocks.
std::string Pzstd(const std::string& bytes) {
    auto le = [](std::string& out, unsigned v, int n) {
        for (int k = 0; k < n; ++k) out += static_cast<char>(v >> (8 * k));
    };
    std::string frame("\x28\xb5\x2f\xfd\x00\x58", 6);  // no content size, a 1 MB window
    for (size_t at = 0; at == 0 || at < bytes.size(); at += 65536) {
        const size_t n = std::min<size_t>(65536, bytes.size() - at);
        le(frame, static_cast<unsigned>(n) << 3 | (at + n >= bytes.size() ? 1 : 0), 3);
        frame += bytes.substr(at, n);
    }
    std::string out("\x50\x2a\x4d\x18\x04\x00\x00\x00", 8);
    le(out, static_cast<unsigned>(frame.size()), 4);
    return out + frame;
}

std::vector<TextModeCase> TextModeCases() {
    const std::string big = Repeated("1. e4\r\n", 40000);
    // "1. e4 e5\n2. Nf3 *\n" as gzip and as zstd write it.
    const char gz[] =
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x33\xd4\x53\x48\x35\x51\x48\x35\xe5\x32\xd2\x53\xf0\x4b"
        "\x33\x56\xd0\xe2\x02\x00\xec\x47\x8c\x58\x12\x00\x00\x00";
    const char zst[] =
        "\x28\xb5\x2f\xfd\x04\x68\x91\x00\x00\x31\x2e\x20\x65\x34\x20\x65\x35\x0a\x32\x2e\x20\x4e\x66\x33\x20"
        "\x2a\x0a\x06\x18\x68\x1b";
    return {
        {"LF", "1. e4 e5\n2. Nf3 *\n", "1. e4 e5\r\n2. Nf3 *\r\n"},
        {"CR LF", "1. e4 e5\r\n2. Nf3 *\r\n", "1. e4 e5\r\n2. Nf3 *\r\n"},
        {"Ctrl-Z ends",
         "1. e4\n\x1a"
         "2. d4\n",
         "1. e4\r\n", CopyStatus::EndsAtCtrlZ},
        {"Ctrl-Z first",
         "\x1a"
         "1. e4\n",
         "", CopyStatus::EndsAtCtrlZ},
        {"Ctrl-Z padding", "1. e4\n\x1a\x1a \n", "1. e4\r\n"},
        // Old Mac files end their lines with a CR alone.
        {"CR only", "1. e4 e5\r2. Nf3 *\r", "1. e4 e5\r\n2. Nf3 *\r\n"},
        {"lone CR, CR LF, LF", "a\rb\r\r\nc\n", "a\r\nb\r\n\r\nc\r\n"},
        {"empty", "", ""},
        // A compressed file is copied as the text it holds.
        {"gzip", std::string(gz, sizeof gz - 1), "1. e4 e5\r\n2. Nf3 *\r\n"},
        {"zstd", std::string(zst, sizeof zst - 1), "1. e4 e5\r\n2. Nf3 *\r\n"},
        {"pzstd", Pzstd("1. e4 e5\n2. Nf3 *\n"), "1. e4 e5\r\n2. Nf3 *\r\n"},
        {"NUL kept", std::string("a\0b\n", 4), std::string("a\0b\r\n", 5)},
        // Far past one read's worth, a CR LF on every boundary the reads could split.
        {"large CR LF", big, big},
        {"large CR only", Repeated("1. e4\r", 40000), big},
        {"large, Ctrl-Z late", big + "x\n\x1a" + big, big + "x\r\n", CopyStatus::EndsAtCtrlZ},
    };
}

TEST(TextCopy, FollowsTextMode) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    for (const TextModeCase& c : TextModeCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string from = dir / "in.pgn", to = dir / "out.pgn";
        ASSERT_TRUE(WriteFile(from, c.input));
        ASSERT_EQ(SaveTextCopy(from.c_str(), to.c_str()), c.status);
        EXPECT_EQ(ReadAll(to), c.copy);
        EXPECT_EQ(Entries(dir.Path()), (Names{"in.pgn", "out.pgn"}));
        // A new file gets what the umask leaves of 0666.
        struct stat st;
        ASSERT_EQ(::stat(to.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    }
}

// A copy says how far it has come; stopped, it leaves the target as it
// was and nothing beside it.
TEST(TextCopy, SaysHowFarItIsAndStops) {
    TempDir dir;
    const std::string from = dir / "in.pgn", to = dir / "out.pgn";
    std::string games;
    while (games.size() < 300000) games += "[E \"x\"]\n\n1. e4 e5 *\n\n";
    ASSERT_TRUE(WriteFile(from, games));
    ASSERT_TRUE(WriteFile(to, "old\n"));
    CopyProgress progress;
    ASSERT_EQ(SaveTextCopy(from.c_str(), to.c_str(), &progress), CopyStatus::Done);
    EXPECT_EQ(progress.total.load(), games.size());
    EXPECT_EQ(progress.done.load(), games.size());
    EXPECT_EQ(ReadAll(to).size(), games.size() + games.size() / 21 * 4);
    ASSERT_TRUE(WriteFile(to, "old\n"));
    CopyProgress stopped;
    stopped.stop = true;
    EXPECT_EQ(SaveTextCopy(from.c_str(), to.c_str(), &stopped), CopyStatus::Stopped);
    EXPECT_EQ(ReadAll(to), "old\n");
    EXPECT_EQ(Entries(dir.Path()), (Names{"in.pgn", "out.pgn"}));
}

// Each refusal leaves the folder exactly as it was.
TEST(TextCopy, FailuresLeaveNothingBehind) {
    TempDir dir;
    const std::string in = dir / "in.pgn", folder = dir / "sub";
    ASSERT_TRUE(WriteFile(in, "1. e4 *\n"));
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    struct Case {
        std::string from, to;
        CopyStatus status;
    };
    const Case cases[] = {
        {dir / "gone.pgn", dir / "out.pgn", CopyStatus::NoInput},
        {folder, dir / "out.pgn", CopyStatus::NoInput},
        {in, dir / "nowhere/out.pgn", CopyStatus::NoOutput},
        {in, folder, CopyStatus::NoOutput},
        {in, folder + "/", CopyStatus::NoOutput},
        {in, "", CopyStatus::NoOutput},
    };
    const Names before = Entries(dir.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        EXPECT_EQ(SaveTextCopy(c.from.c_str(), c.to.c_str()), c.status);
        EXPECT_EQ(Entries(dir.Path()), before);
        EXPECT_TRUE(Entries(folder).empty());
    }
    EXPECT_EQ(ReadAll(in), "1. e4 *\n");
}

// A link stays a link and the file it names gets the copy; a name at the
// length limit still finds room for the temporary file.
TEST(TextCopy, ThroughLinksAndLongNames) {
    TempDir dir;
    const std::string in = dir / "in.pgn", real = dir / "real.pgn", link = dir / "link.pgn";
    ASSERT_TRUE(WriteFile(in, "1. e4 *\n"));
    ASSERT_TRUE(WriteFile(real, "old\n"));
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    ASSERT_EQ(SaveTextCopy(in.c_str(), link.c_str()), CopyStatus::Done);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(real), "1. e4 *\r\n");

    const std::string longName = dir / (std::string(251, 'n') + ".pgn");
    ASSERT_EQ(SaveTextCopy(in.c_str(), longName.c_str()), CopyStatus::Done);
    EXPECT_EQ(ReadAll(longName), "1. e4 *\r\n");
    EXPECT_EQ(Entries(dir.Path()).size(), 4u);
}

// Target paths up to the system's limit: the temporary name beside the
// target is short and made through the folder, so it never runs past it.
TEST(TextCopy, ToTheLongestPaths) {
    TempDir dir;
    const std::string in = dir / "in.pgn";
    ASSERT_TRUE(WriteFile(in, "1. e4 *\n"));
    std::string folder = dir.Path();
    while (folder.size() < 4000) {
        size_t part = std::min<size_t>(200, 4000 - folder.size());
        folder += '/';
        folder.append(part, 'd');
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    }
    for (size_t length : {4088, 4091, 4095}) {
        SCOPED_TRACE(length);
        std::string target = folder;
        target += '/';
        target.append(length - folder.size() - 1, 'n');
        ASSERT_EQ(target.size(), length);
        ASSERT_EQ(SaveTextCopy(in.c_str(), target.c_str()), CopyStatus::Done);
        EXPECT_EQ(ReadAll(target), "1. e4 *\r\n");
        EXPECT_EQ(Entries(folder).size(), 1u);
        EXPECT_EQ(::unlink(target.c_str()), 0);
    }
}

// A folder that takes no new file: the target is written in place. Root
// may add files to any folder, so as root the copy runs in a user
// namespace of its own, where it may not.
TEST(TextCopy, InPlaceWhereNoFileCanBeMade) {
    struct Case {
        const char* source;  // "target" for the target itself
        std::string bytes;
        CopyStatus status;
        std::string after;  // the target then
    };
    const std::string spaces(200000, ' ');
    const Case cases[] = {
        {"other", "1. d4 *\n", CopyStatus::Done, "1. d4 *\r\n"},
        {"target", "1. e4\n2. d4 *\n" + spaces, CopyStatus::Done, "1. e4\r\n2. d4 *\r\n" + spaces},
        {"target", "1. e4 *\n\x1a[E \"2\"]\n", CopyStatus::CutAtCtrlZ, "1. e4 *\n\x1a[E \"2\"]\n"},
        {"unwritable", "1. d4 *\n", CopyStatus::NoOutput, "old\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + std::to_string(static_cast<int>(c.status)));
        const std::string source = c.source;
        TempDir dir;
        const std::string folder = dir / "locked", other = dir / "other.pgn", target = folder + "/t.pgn";
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_TRUE(WriteFile(other, c.bytes));
        ASSERT_TRUE(WriteFile(target, source == "target" ? c.bytes : "old\n"));
        if (source == "unwritable") {
            ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
        }
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        const std::string from = source == "target" ? target : other;
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::geteuid() == 0 && ::unshare(CLONE_NEWUSER) != 0) ::_exit(77);
            ::_exit(static_cast<int>(SaveTextCopy(from.c_str(), target.c_str())));
        }
        int wait = 0;
        ASSERT_EQ(::waitpid(child, &wait, 0), child);
        ::chmod(folder.c_str(), 0755);
        ASSERT_TRUE(WIFEXITED(wait));
        if (WEXITSTATUS(wait) == 77) GTEST_SKIP() << "no user namespace, and root may add a file to any folder";
        EXPECT_EQ(WEXITSTATUS(wait), static_cast<int>(c.status));
        EXPECT_EQ(ReadAll(target), c.after);
        EXPECT_EQ(Entries(folder), Names{"t.pgn"});
    }
}

TEST(TextCopy, OntoItselfStopsAtAnInnerCtrlZ) {
    struct Case {
        const char* name;
        std::string bytes;
        CopyStatus status;
        std::string after;  // the file after the copy onto itself
    };
    const std::string first = "[Event \"A\"]\r\n\r\n1. e4 e5 *\r\n";
    const std::string joined = first + "\x1a[Event \"B\"]\r\n\r\n1. d4 d5 *\r\n";
    const std::string late = Repeated(first, 20000) + "\x1a\x1a\r\n x";
    const Case cases[] = {
        // Two DOS files joined with cat: the second file's games would go.
        {"joined files", joined, CopyStatus::CutAtCtrlZ, joined},
        {"text far behind", late, CopyStatus::CutAtCtrlZ, late},
        // The padding old files end with may go.
        {"padding", first + "\x1a\x1a \r\n\x1a", CopyStatus::Done, first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "dos.pgn";
        ASSERT_TRUE(WriteFile(path, c.bytes));
        EXPECT_EQ(SaveTextCopy(path.c_str(), path.c_str()), c.status);
        EXPECT_EQ(ReadAll(path), c.after);
        EXPECT_EQ(Entries(dir.Path()), Names{"dos.pgn"});
        // Onto another name the copy ends at the Ctrl-Z, as text mode has it,
        // and says so when text follows.
        ASSERT_TRUE(WriteFile(path, c.bytes));
        const std::string copy = dir / "copy.pgn";
        ASSERT_EQ(SaveTextCopy(path.c_str(), copy.c_str()),
                  c.status == CopyStatus::Done ? CopyStatus::Done : CopyStatus::EndsAtCtrlZ);
        EXPECT_EQ(ReadAll(copy), c.bytes.substr(0, c.bytes.find('\x1a')));
    }
}

}  // namespace
