// The public perft suites of the corpus: EPD positions, each followed by
// "perft D N" lines giving the leaves of its legal move tree at depth D.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace enginetest {

struct PerftPosition {
    std::string id;
    std::string fen;
    std::vector<long long> leaves;  // at depth 1, 2, ... as far as the suite goes
};

inline std::vector<PerftPosition> ReadPerftSuite(const std::string& path) {
    std::vector<PerftPosition> suite;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "id") {
            suite.emplace_back();
            words >> suite.back().id;
        } else if (key == "epd" && !suite.empty()) {
            std::getline(words >> std::ws, suite.back().fen);
        } else if (key == "perft" && !suite.empty()) {
            size_t depth = 0;
            long long leaves = 0;
            words >> depth >> leaves;
            if (depth == suite.back().leaves.size() + 1) suite.back().leaves.push_back(leaves);
        }
    }
    return suite;
}

}  // namespace enginetest
