// Whole runs of the list and report writers: quosql extracts the rows of
// the scratch installation's items (query/sql_runs.h) and starts the writer,
// or a writer runs by itself on an extraction file the test writes.
#pragma once

#include "sql_runs.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "base/type_word.h"
#include "base/values/storage.h"
#include "query/xtr_file.h"

namespace quo::testing {

// A column of a test's extraction file: text of its length, or a signed
// whole number of its digits.
struct xtr_column {
    std::string name;
    char kind = 'A';
    int length = 0;
    std::string doc = "";
};

// The text of a spool file: its header cut off, runs of a character
// (0x80 + n before it) spelled out.
inline std::string spool_text(const std::string& spool)
{
    size_t at = 0;
    for (int i = 0; i < 5 && at != std::string::npos; ++i)
        at = spool.find('\n', at) + 1;
    std::string out;
    for (size_t i = at; i < spool.size(); ++i) {
        const auto c = static_cast<unsigned char>(spool[i]);
        if (c >= 0x80 && i + 1 < spool.size()) {
            out.append(c - 0x80, spool[i + 1]);
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

class WriterRuns : public SqlRuns {
protected:
    void SetUp() override
    {
        SqlRuns::SetUp();
        if (root_.empty() || IsSkipped())
            return;
        for (const char* program : {"quolst", "quorpt"})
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

    // Writes NAME with the columns and rows (one text per column).
    void make_xtr(const std::string& name, const std::vector<xtr_column>& columns,
                  const std::vector<std::vector<std::string>>& rows)
    {
        std::vector<xtr_field_desc> descs;
        int length = 0;
        for (const xtr_column& c : columns) {
            xtr_field_desc d;
            d.column_name = c.name;
            d.type = c.kind == 'A' ? static_cast<uint16_t>(c.length) : make_type_word(tw_integer, c.length, 0, true);
            d.size = static_cast<int16_t>(type_length(d.type));
            d.letter = d.second = c.kind;
            d.doc_text = c.doc;
            d.record_offset = static_cast<int16_t>(length);
            length += d.size;
            descs.push_back(d);
        }
        const int fd = ::open((root_ / name).c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write_xtr_header(fd, descs, static_cast<uint16_t>(length)), 0);
        for (const auto& row : rows) {
            std::vector<uint8_t> record(static_cast<size_t>(length), ' ');
            for (size_t i = 0; i < descs.size() && i < row.size(); ++i) {
                uint8_t* at = record.data() + descs[i].record_offset;
                if (columns[i].kind == 'A')
                    std::memcpy(at, row[i].data(), std::min<size_t>(row[i].size(), static_cast<size_t>(descs[i].size)));
                else
                    store_field_number(std::stod(row[i]), descs[i].type, at);
            }
            ASSERT_EQ(::write(fd, record.data(), record.size()), static_cast<ssize_t>(record.size()));
        }
        ::close(fd);
    }

    // Runs the writer on rows.xtr with the section after "format is ...";
    // its exit status, its spool's text in text, its output in out.
    int writer(const std::string& program, const std::string& section, std::vector<std::string> options = {"-b"},
               std::string output = "out.spl")
    {
        write("w.enq", "select whatever\nformat is " + program.substr(3) + "\n" + section);
        options.insert(options.end(), {"w.enq", "rows.xtr"});
        if (!output.empty()) {
            fs::remove(root_ / output);
            options.push_back(output);
        }
        const int status = run_program(program, options, out);
        text = output.empty() ? "" : spool_text(read_all(root_ / output));
        return status;
    }

    // What xmllint (--html) says of a file (it exits 0 even on errors, so
    // its standard error is the verdict).
    std::string html_lint(const std::string& file) { return lint("--html ", file); }
    std::string xml_lint(const std::string& file) { return lint("", file); }
    std::string lint(const std::string& option, const std::string& file)
    {
        std::string said;
        const std::string command = "xmllint " + option + "--noout '" + (root_ / file).string() + "' 2>&1";
        if (std::FILE* p = ::popen(command.c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
                said.append(buf, n);
            ::pclose(p);
        }
        return said;
    }

    std::string text;
};

}  // namespace quo::testing
