// Whole runs of the list and report writers: quosql extracts the rows of
// the scratch installation's items (query/sql_runs.h) and starts the writer,
// or a writer runs by itself on an extraction file kept by quosql -x.
#pragma once

#include "sql_runs.h"

namespace quo::testing {

class WriterRuns : public SqlRuns {
protected:
    void SetUp() override
    {
        SqlRuns::SetUp();
        if (root_.empty() || IsSkipped())
            return;
        for (const char* program : {"quolst", "quorpt"})
            if (fs::exists(fs::path(bin_) / program))
                fs::create_symlink(fs::path(bin_) / program, root_ / "bin" / program);
        fs::create_directories(root_ / "reports");
        extra_env_.push_back("REPORTDIR=" + (root_ / "reports").string());
        extra_env_.push_back("QUOXMLREPORTS=no");
    }

    // The one spool file of the report directory (removed), or "" when none.
    std::string spool()
    {
        std::string text;
        for (const auto& e : fs::directory_iterator(root_ / "reports")) {
            text = read_all(e.path());
            fs::remove(e.path());
        }
        return text;
    }

    // Extracts the rows of select into NAME.xtr with quosql -bcx (the
    // writer only checks its section), keeping the extraction file.
    void extract(const std::string& select, const std::string& name = "rows")
    {
        write(name + ".enq", select + "\nformat is lst\n");
        ASSERT_EQ(run_program("quosql", {"-bcx", name}, out), 0) << out;
        // the kept extraction file
        for (const auto& e : fs::directory_iterator(root_))
            if (e.path().extension() == ".xtr" || e.path().filename().string().rfind("X", 0) == 0)
                std::cerr << e.path() << "\n";
    }
};

}  // namespace quo::testing
