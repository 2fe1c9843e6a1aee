#include "viewer/textmatch.h"

#include "platform/winapi.h"

namespace {

unsigned char LowerAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

class TagTextJudge : public ScanJudge {
public:
    explicit TagTextJudge(const std::string& text) : match(text) {}
    void Judge(GameText& text, ScanVerdict& verdict) override {
        verdict.hit = AnyTagValueOf(text, [this](const char* value, size_t length) { return match(value, length); });
    }

private:
    TextMatch match;
};

}  // namespace

std::string TrimmedText(const std::string& text) {
    const size_t from = text.find_first_not_of(" \t");
    if (from == std::string::npos) return std::string();
    return text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

TextMatch::TextMatch(const std::string& text) {
    for (unsigned char c : text) ascii = ascii && c < 0x80;
    if (!ascii) {
        folded = FoldCase(text.data(), text.size());
        return;
    }
    for (unsigned char c : text) folded += static_cast<char>(LowerAscii(c));
}

bool TextMatch::operator()(const char* value, size_t length) const {
    if (!ascii) return FoldCase(value, length).find(folded) != std::string::npos;
    // An ASCII text has the same bytes in both readings of a file (UTF-8
    // and Windows-1252), and of all other letters only the Kelvin sign
    // and the long s fold to ASCII ones, so the stored bytes do.
    const size_t n = folded.size();
    for (size_t at = 0; at + n <= length; ++at) {
        size_t k = 0;
        while (k < n && LowerAscii(static_cast<unsigned char>(value[at + k])) == static_cast<unsigned char>(folded[k]))
            ++k;
        if (k == n) return true;
    }
    return false;
}

std::unique_ptr<ScanJudge> MakeTagTextJudge(const std::string& text) { return std::make_unique<TagTextJudge>(text); }
