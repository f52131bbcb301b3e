// Damaged sources: the programs of tests/programs/ that compile on their
// own, with lines deleted, doubled, swapped or cut off, words replaced or
// put in, and bytes changed (a fixed seed, so every run tries the same
// sources; QUO_FUZZ_ROUNDS sets how many, 150 by default), are
// compiled by quocmp. Whatever the damage, the compiler ends by itself with
// its messages (or a table); it never ends by a fault, and one that the
// damage made loop is stopped by its CPU-time limit.
#include "compiler/scratch_install.h"

#include <random>
#include <sstream>

#include "platform/env.h"

namespace quo::testing {
namespace {

using source_lines = std::vector<std::string>;

source_lines lines_of(const std::string& text)
{
    source_lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> words_of(const source_lines& lines)
{
    std::vector<std::string> words;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        for (std::string w; in >> w;)
            words.push_back(w);
    }
    return words;
}

// The source of one round: one to four changes.
std::string damaged(source_lines lines, const std::vector<std::string>& pool, int round)
{
    std::mt19937 random(20270301u + unsigned(round));
    auto any = [&](size_t n) { return n ? size_t(random() % n) : 0; };
    const int changes = 1 + int(random() % 4);
    for (int k = 0; k < changes && !lines.empty(); ++k) {
        const size_t at = any(lines.size());
        std::string& line = lines[at];
        switch (random() % 7) {
        case 0: lines.erase(lines.begin() + long(at)); break;
        case 1: lines.insert(lines.begin() + long(at), lines[at]); break;
        case 2: std::swap(line, lines[any(lines.size())]); break;
        case 3: lines.resize(at + 1); break;
        case 4: {  // a word of the line becomes another word
            const size_t start = line.empty() ? 0 : any(line.size());
            const size_t end = line.find(' ', start);
            line.replace(start, end == std::string::npos ? std::string::npos : end - start, pool[any(pool.size())]);
            break;
        }
        case 5: line.insert(any(line.size() + 1), " " + pool[any(pool.size())] + " "); break;
        default:
            if (!line.empty()) line[any(line.size())] = char(random());
            break;
        }
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

using DamagedSources = ScratchInstall;

TEST_F(DamagedSources, EndTheCompileWithoutAFault)
{
    std::vector<source_lines> sources;
    std::vector<std::string> pool = {"if", "end-if", "else", "while", "end-while", "select", "from", "end-select",
                                     "(", ")", "'", "\"", ",", "=", "@", "[", "]", "99999999999999999999999",
                                     "procedure", "screen", "end", "object", "record", "end-record", "key"};
    for (const std::string& stem : stems_in(fs::path(QUO_SOURCE_DIR) / "tests" / "programs", ".spl")) {
        const std::string text = read_all(fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / (stem + ".spl"));
        write("prog.spl", text);
        std::string out;
        if (run({"-ln", "prog.spl"}, out) != 0) continue;  // it needs a dictionary or more
        sources.push_back(lines_of(text));
        for (const std::string& w : words_of(sources.back())) pool.push_back(w);
    }
    ASSERT_GE(sources.size(), 10u);

    const std::string setting = platform::env_or_empty("QUO_FUZZ_ROUNDS");
    const int rounds = setting.empty() ? 150 : std::stoi(setting);
    std::vector<int> faults;
    for (int round = 0; round < rounds; ++round) {
        const std::string text = damaged(sources[size_t(round) % sources.size()], pool, round);
        write("prog.spl", text);
        if (faulted(run_limited("quocmp", {"-ln", "prog.spl"}, 10))) {
            faults.push_back(round);
            std::ofstream(fs::temp_directory_path() / ("quo_damaged_source_" + std::to_string(round) + ".spl")) << text;
        }
    }
    EXPECT_EQ(faults, std::vector<int>()) << "rounds ended by a fault; their sources are kept in "
                                          << fs::temp_directory_path();
}

}  // namespace
}  // namespace quo::testing
