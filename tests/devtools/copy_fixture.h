// Whole runs of the copy utility and the table tool in a scratch
// installation on its embedded SQLite database, whose tables the test reads
// with sqlite3; a dictionary of the test's objects made by make_dictionary.
#pragma once

#include "programs/embedded_runs.h"

#include <cstdio>
#include <sys/wait.h>

namespace quo::testing {

class CopyRuns : public EmbeddedRuns {
protected:
    // quocopy in the scratch directory; its standard output in out.
    int copy(std::vector<std::string> args) { return run_program("quocopy", std::move(args), out); }

    // The database table of a data file of the scratch directory.
    std::string table(const std::string& file) const
    {
        std::string t = root_.filename().string() + "_" + file;
        for (char& c : t)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return "\"" + t + "\"";
    }

    // The same as messages name it, without quotes.
    std::string bare_table(const std::string& file) const
    {
        const std::string t = table(file);
        return t.substr(1, t.size() - 2);
    }

    // What sqlite3 answers to a statement on the embedded database.
    std::string sqlite(const std::string& sql)
    {
        const fs::path script = root_ / "query.sql";
        std::ofstream(script) << ".bail on\n" << sql << ";\n";
        const std::string command = "sqlite3 '" + (root_ / "data" / "quolan.db").string() + "' < '" + script.string() +
                                    "' 2>&1";
        std::string result;
        if (std::FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
                result.append(buffer, n);
            ::pclose(p);
        }
        return result;
    }

    // A run of a tool's scripted runner (tests/programs/runner) with the
    // steps given, a snap at every wait and one at the screen's end; its
    // status, the transcript in transcript.
    int scripted(const std::string& runner, const std::string& steps, std::vector<std::string> args)
    {
        write("steps.txt", steps);
        fs::remove(root_ / "transcript.txt");
        args.insert(args.begin(), {"--steps", (root_ / "steps.txt").string(), "--transcript",
                                   (root_ / "transcript.txt").string(), "--snap-waits", "--snap-end", "--"});
        const int status = run_program(runner, std::move(args), out);
        transcript = read_all(root_ / "transcript.txt");
        return status;
    }
    std::string transcript;
    // The snap of the transcript with that label ("" when there is none).
    std::string snap_labelled(const std::string& label) const
    {
        const std::string head = " " + label + " ---\n";
        const size_t at = transcript.find(head);
        if (at == std::string::npos)
            return "";
        const size_t from = at + head.size();
        const size_t end = transcript.find("--- ", from);
        return transcript.substr(from, end == std::string::npos ? std::string::npos : end - from);
    }

    // The operator's security level in the registration file.
    void register_level(int level)
    {
        std::string user = platform::os_user_name().value_or("unknown");
        std::ofstream(root_ / "lib" / "quouser") << user << ":" << level << ":E:tester::::::4:\n";
    }
};

}  // namespace quo::testing
