// Whole runs of 4GL programs: sources compiled by quocmp and run by quospl
// in batch mode in a scratch installation whose bin/ holds the engine (or,
// where a test says so, the recorder of tests/programs/tools in its place).
// A main unit hands what it saw back through its RETURNING list and the
// return-values file of option -p.
#pragma once

#include "compiler/scratch_install.h"

#include <sys/stat.h>

namespace quo::testing {

using lines = std::vector<std::string>;

inline const fs::path recorder = fs::path(QUO_SOURCE_DIR) / "tests" / "programs" / "tools" / "recorder";

// The decoded lines of a text spool file's body.
inline std::string spool_body(const std::string& bytes)
{
    size_t at = bytes.find('\f');
    std::string out;
    for (size_t i = at == std::string::npos ? 0 : at + 1; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x01 || c == 0x02 || c == 0x03) {
            if (c == 0x03 && i + 1 < bytes.size()) out += bytes[i + 1];
            ++i;
        } else if (c >= 0x80 && i + 1 < bytes.size()) {
            out.append(size_t(c - 0x80), bytes[++i]);
        } else if (c != '\f') {
            out += char(c);
        }
    }
    return out;
}

// The calls a stand-in of tests/programs/tools recorded in its file (each
// call a line, each argument ended by a NUL), argument by argument.
inline std::vector<std::vector<std::string>> recorded_calls(const fs::path& file)
{
    std::vector<std::vector<std::string>> out;
    std::istringstream in(read_all(file));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> args;
        for (size_t from = 0; from < line.size();) {
            size_t end = line.find('\0', from);
            args.push_back(line.substr(from, end - from));
            from = end + 1;
        }
        out.push_back(args);
    }
    return out;
}

class ProgramRuns : public ScratchInstall {
protected:
    void SetUp() override
    {
        ScratchInstall::SetUp();
        fs::create_symlink(fs::path(bin_) / "quospl", root_ / "bin" / "quospl");
    }

    void compile(const std::string& name, const std::string& text)
    {
        write(name + ".spl", text);
        std::string out;
        ASSERT_EQ(run({"-ln", name + ".spl"}, out), 0) << out;
    }

    // Runs a program (with more of the engine's options before its name);
    // its returned values in values, its batch output in out.
    int run_main(const std::string& name, std::vector<std::string> args = {}, std::vector<std::string> options = {})
    {
        fs::remove(root_ / "values.txt");
        args.insert(args.begin(), name);
        args.insert(args.begin(), options.begin(), options.end());
        args.insert(args.begin(), {"-b", "-p", (root_ / "values.txt").string()});
        const int status = run_program("quospl", args, out);
        values.clear();
        std::istringstream in(read_all(root_ / "values.txt"));
        for (std::string line; std::getline(in, line);)
            values.push_back(line);
        return status;
    }

    // What the recorder was given, argument by argument.
    std::vector<std::string> recorded(const fs::path& dir = {})
    {
        const std::string text = read_all((dir.empty() ? root_ : dir) / "recorded.txt");
        std::vector<std::string> args;
        for (size_t from = 0; from < text.size();) {
            const size_t end = text.find('\0', from);
            args.push_back(text.substr(from, end - from));
            from = end + 1;
        }
        return args;
    }

    // The recorder in place of a program of bin/.
    void fake(const std::string& program)
    {
        fs::remove(root_ / "bin" / program);
        fs::copy_file(recorder, root_ / "bin" / program);
    }

    // Return-values files left in the temporary directory (the scratch root).
    int values_files_left()
    {
        int n = 0;
        for (const auto& e : fs::directory_iterator(root_))
            if (e.path().filename().string().rfind("Ret", 0) == 0) ++n;
        return n;
    }

    std::string out;
    std::vector<std::string> values;
};

}  // namespace quo::testing
