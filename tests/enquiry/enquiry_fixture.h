// Reading and writing enquiry files in the test process: the test
// dictionary on memory files (opened as the generator opens its global
// dictionary), a scratch directory for the files, and the diagnostics the
// reader reports collected as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/messages.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "data/access/am.h"
#include "data/access/memfile.h"
#include "data/dictionary.h"
#include "enquiry/dict_rows.h"
#include "enquiry/generator.h"
#include "enquiry/reader.h"
#include "enquiry/record.h"
#include "enquiry/writer.h"
#include "enquiry_dictionary.h"

namespace quo::testing {

// The function-local static in an inline function gives one string to the whole test program,
// whichever source includes this header. Text piles up over several reads in one test, until the
// next SetUp clears it.
inline std::string& collected_diagnostics()
{
    static std::string text;
    return text;
}

inline void collect_diagnostics(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    // The size passed bounds the write: a message of 1024 characters or more is cut to 1023 and
    // its terminator.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    collected_diagnostics() += line;
}

class EnquiryFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        dir = fs::path(QUO_BINARY_DIR) / "test-scratch" /
              ("enquiry-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that stopped before TearDown left behind; a missing directory is no
        // error here.
        fs::remove_all(dir);
        fs::create_directories(dir / "dict");
        // The closing slash is needed because make_memory_dictionary appends table file names
        // directly to this string.
        location = (dir / "dict").string() + "/";
        // A failure returns from this SetUp only: an overriding SetUp that called it goes on with
        // its next statement.
        ASSERT_TRUE(make_memory_dictionary(location));
        use_enquiry_messages();
        free_all_enquiry();
        reset_reader_state();
        reset_diag_state();
        reset_lexer_state();
        // The fresh state must come before the location is set, or it would wipe it.
        enq_dictionaries() = enq_dictionary_state{};
        enq_dictionaries().global_location = location;
        // Above the 7 that the field secret carries, so field lists in the tests can include it.
        generator().security_level = 9;
        collected_diagnostics().clear();
        diag().output = collect_diagnostics;
        // Throwing unwinds to the test framework, which reports a failed test, where ending the
        // process would lose the remaining tests.
        diag().exit_routine = [](int) { throw std::runtime_error("the diagnostics ended the run"); };
    }
    void TearDown() override
    {
        free_all_enquiry();
        reset_reader_state();
        reset_diag_state();
        reset_lexer_state();
        reset_dictionaries();
        close_mem_files(1);
        set_am_driver('I', nullptr);
        reset_generator_state();
        reset_messages();
        std::filesystem::remove_all(dir);
    }

    std::string file(const std::string& name, const std::string& text)
    {
        const std::string path = (dir / name).string();
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Reads the file into a fresh record: read_enquiry_file's result.
    int read(const std::string& path, int message_mode = 1)
    {
        reset_enquiry_record();
        enquiry_record& e = enquiry();
        e.path = path;
        e.message_mode = static_cast<int16_t>(message_mode);
        open_enquiry_dictionaries();
        // If the exit routine throws in here, the two closing calls below are skipped and cleaning
        // up is left to TearDown.
        const int result = read_enquiry_file();
        close_enquiry_input();
        close_dictionaries();
        return result;
    }

    // The text read in, written out again.
    std::string round_trip(const std::string& text)
    {
        const std::string path = file("round.enq", text);
        read(path);
        // Not fatal: the record is still composed and returned after an error, with the collected
        // messages shown in the failure.
        EXPECT_EQ(enquiry().error_line, 0) << collected_diagnostics();
        return compose_enquiry();
    }

    std::filesystem::path dir;
    std::string location;
};

// A file that can't be opened gives an empty string, the same as an empty file.
inline std::string read_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace quo::testing
