// The painters' whole sessions: quopaint_scripted and quor_pnt_scripted
// over a source in a scratch installation with the fixture dictionary,
// what they showed in the transcript.
#pragma once

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "embedded_runs.h"

namespace quo::testing {

inline fs::path paint_dir() { return fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / "paint"; }

class PaintRuns : public EmbeddedRuns {
protected:
    void SetUp() override
    {
        EmbeddedRuns::SetUp();
        if (root_.empty()) return;
        fs::copy_file(fs::path(bin_) / "quopaint.hlp", root_ / "bin" / "quopaint.hlp");
        make_dictionary("dict", customer());
    }

    // customer (id 1, a text file): custno N6 key, custname A30, city A20,
    // and credit, a field of security level 9.
    static std::vector<dict_row> customer()
    {
        dict_row credit = field_row("credit", 4, 0x20E0, 'N', 4);
        credit.number("fld_sec", 9);
        return {object_row("customer", 1, 58, 'T', "dcust"),
                field_row("custno", 1, 0x20C0, 'N', 4),
                field_row("custname", 2, 30, 'A', 30),
                field_row("city", 3, 20, 'A', 20),
                credit,
                record_row(1, 1, 0),
                record_row(1, 2, 4),
                record_row(1, 3, 34),
                record_row(1, 4, 54),
                key_row(1, 1, 0, {1})};
    }

    // Runs the painter over its arguments with the steps: its status; what
    // it showed is in transcript.
    int paint(std::vector<std::string> args, const std::string& steps)
    {
        write("run.steps", steps);
        fs::remove(root_ / "transcript.txt");
        std::vector<std::string> all{"--steps", (root_ / "run.steps").string(), "--transcript",
                                     (root_ / "transcript.txt").string(), "--"};
        all.insert(all.end(), args.begin(), args.end());
        const int status = run_program("quopaint_scripted", all, out);
        transcript = read_all(root_ / "transcript.txt");
        return status;
    }
    bool shown(const std::string& text) const { return transcript.find(text) != std::string::npos; }
    // Compiles a source of the scratch directory: quocmp's status.
    int compile(const std::string& name)
    {
        write("dcust", "");
        return run({"-l", name}, out);
    }

    void copy(const std::string& name, const std::string& as = "")
    {
        fs::copy_file(paint_dir() / name, root_ / (as.empty() ? name : as), fs::copy_options::overwrite_existing);
    }
    void write_bytes(const std::string& name, const std::string& bytes)
    {
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }

    // What the run left behind: a working copy, or the private directory.
    bool leftovers()
    {
        for (const auto& e : fs::directory_iterator(root_)) {
            const std::string name = e.path().filename().string();
            if (e.path().extension() == ".pnt" || name.rfind("quo", 0) == 0 || name.rfind("P2", 0) == 0) return true;
        }
        return false;
    }

    std::string transcript;
};

class ReportPaintRuns : public EmbeddedRuns {
protected:
    void SetUp() override
    {
        EmbeddedRuns::SetUp();
        if (root_.empty()) return;
        fs::copy_file(fs::path(bin_) / "quor_pnt.hlp", root_ / "bin" / "quor_pnt.hlp");
        make_dictionary("dict", {object_row("customer", 1, 58, 'T', "dcust"), field_row("custno", 1, 0x20C0, 'N', 4),
                                 field_row("custname", 2, 30, 'A', 30), record_row(1, 1, 0), record_row(1, 2, 4)});
    }

    int paint(std::vector<std::string> args, const std::string& steps)
    {
        write("run.steps", steps);
        fs::remove(root_ / "transcript.txt");
        std::vector<std::string> all{"--snap-waits", "--snap-end", "--steps", (root_ / "run.steps").string(), "--transcript",
                                     (root_ / "transcript.txt").string(), "--"};
        all.insert(all.end(), args.begin(), args.end());
        const int status = run_program("quor_pnt_scripted", all, out);
        transcript = read_all(root_ / "transcript.txt");
        return status;
    }
    bool shown(const std::string& text) const { return transcript.find(text) != std::string::npos; }
    void write_bytes(const std::string& name, const std::string& bytes)
    {
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }
    // Work files left in the scratch root (the temporary directory).
    bool leftovers()
    {
        for (const auto& e : fs::directory_iterator(root_)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("R1", 0) == 0 || name.rfind("R2", 0) == 0 || name.rfind("quo", 0) == 0) return true;
        }
        return false;
    }
    std::string transcript;
};

// The blocks of a source as the painter lists them: the lines that begin
// with a unit word.
inline int count_blocks(const std::string& text)
{
    int blocks = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        std::string word = line.substr(start, line.find_first_of(" \t\r", start) - start);
        for (char& ch : word) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (word == "screen" || word == "menu" || word == "procedure" || word == "proc" || word == "api") ++blocks;
    }
    return blocks;
}

// The sources of the repository, and the first program of docs/usage.md.
inline std::vector<std::pair<std::string, std::string>> sample_sources()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* dir : {"tests/programs", "bench/programs"})
        for (const auto& e : fs::recursive_directory_iterator(fs::path(QUO_SOURCE_DIR) / dir))
            if (e.path().extension() == ".spl")
                out.emplace_back(fs::relative(e.path(), QUO_SOURCE_DIR).string(), read_all(e.path()));
    std::sort(out.begin(), out.end());
    const std::string usage = read_all(fs::path(QUO_SOURCE_DIR) / "docs" / "usage.md");
    const size_t from = usage.find("cat > hello.spl <<'END'\n");
    if (from != std::string::npos) {
        std::string hello;
        std::istringstream in(usage.substr(from + 24));
        for (std::string line; std::getline(in, line) && line != "    END";)
            hello += line.substr(std::min<size_t>(4, line.size())) + "\n";
        out.emplace_back("docs/usage.md", hello);
    }
    return out;
}

}  // namespace quo::testing
