// The API server's configuration file: its lines, sections and the data
// set's record.
#include "services/api/config.h"

#include "screens/scratch_dir.h"

#include <string>
#include <vector>

namespace quo {
namespace {

// Tests the configuration reader from the bottom up: a file into lines, lines into sections,
// sections into a data set's record. All but the file test build their lines in memory with
// lines_of, and texts_of turns an array back into strings to compare, giving an empty list for a
// null array. Arrays, records and lists that a call hands out belong to the test, which frees each
// with the function for its kind.
std::vector<std::string> texts_of(const item_array* lines)
{
    std::vector<std::string> out;
    for (int32_t i = 0; lines && i < lines->count; ++i) out.push_back(*static_cast<char**>(item_at(lines, i)));
    return out;
}

// An item_array of copies of the texts, as read_config_lines makes it.
item_array* lines_of(const std::vector<std::string>& texts)
{
    // The items are the pointers and not the characters: append_item is given the address of copy,
    // and texts_of reads each item back as a char**.
    item_array* lines = new_item_array(50, int32_t(sizeof(char*)), 15);
    for (const std::string& t : texts) {
        char* copy = copy_text(t.c_str());
        append_item(lines, &copy);
    }
    return lines;
}

class ConfigFile : public testing::ScratchDirTest {
protected:
    std::string write(const std::string& text)
    {
        const std::string path = (dir_ / "quoapi.conf").string();
        // Binary mode keeps "\r\n" and "\n" as the test wrote them. The temporary stream closes at
        // the end of the statement, so the file is complete when the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(ConfigFile, LinesComeWithoutLineEndsAndLongOnesInPieces)
{
    const std::string long_line(5000, 'x');
    item_array* lines = read_config_lines(write("one\r\n\ntwo\n" + long_line + "\nlast").c_str());
    // The empty line is dropped, the CR goes with the LF, and a last line without LF still counts.
    // A piece holds at most 4094 characters, so the 5000 come as 4094 and 906.
    EXPECT_EQ(texts_of(lines), (std::vector<std::string>{"one", "two", long_line.substr(0, 4094), long_line.substr(4094), "last"}));
    free_lines(lines);
    EXPECT_EQ(read_config_lines((dir_ / "none").c_str()), nullptr);
    EXPECT_EQ(read_config_lines(""), nullptr);
    EXPECT_EQ(read_config_lines(dir_.c_str()), nullptr);
}

TEST(ConfigSections, HeadersLinesAndTheirEnds)
{
    // Only the first section of a name counts: "broker=second" stands under a second dataset.sales
    // header and appears in no result. "Host=outside" comes before any header and belongs to no
    // section.
    item_array* lines = lines_of({
        "Host=outside",
        "[Dataset.other]",
        "broker=x",
        "[DATASET.Sales]",
        "  # a comment does not end the section",
        "broker=main, timeout=120",
        "services=s",
        "  [Broker.main]",
        "Host=inside",
        "[dataset.sales extra words]",
        "broker=second",
    });
    const struct {
        const char* name;
        std::vector<std::string> want;
    } table[] = {
        {"Dataset.sales", {"broker=main, timeout=120", "services=s"}},
        {"dataset.other", {"broker=x"}},
        {"Broker.main", {"Host=inside"}},
        {"Broker", {}},
        {"Dataset", {}},
    };
    for (const auto& t : table) {
        // A section that does not exist gives an empty array, not null; null is kept for an empty
        // name or null lines. "Broker" must not find [Broker.main], so the whole name is compared,
        // though without regard to case.
        item_array* section = section_lines(t.name, lines);
        ASSERT_NE(section, nullptr) << t.name;
        EXPECT_EQ(texts_of(section), t.want) << t.name;
        free_lines(section);
    }
    EXPECT_EQ(section_lines("", lines), nullptr);
    EXPECT_EQ(section_lines("x", nullptr), nullptr);
    free_lines(lines);
}

TEST(ConfigSections, LineTests)
{
    // A '[' after blanks is enough to start a section, closed or not, but a header of a given name
    // also needs the ']' and that name as its whole first word. So "[sales" starts a section
    // without being the header of sales, and further words as in "[ sales x]" do no harm.
    const struct {
        const char* line;
        int comment, start, header_sales;
    } table[] = {
        {"# x", 1, 0, 0},          {"  #x", 1, 0, 0},          {"a=1 # x", 0, 0, 0},
        {"[Sales]", 0, 1, 1},      {" \t[ sales x]", 0, 1, 1}, {"[sales", 0, 1, 0},
        {"[]", 0, 1, 0},           {"[ ]", 0, 1, 0},           {"[[sales]]", 0, 1, 0},
        {"[salesman]", 0, 1, 0},   {"x[sales]", 0, 0, 0},
    };
    for (const auto& t : table) {
        EXPECT_EQ(is_comment_line(t.line), t.comment) << t.line;
        EXPECT_EQ(is_section_start(t.line), t.start) << t.line;
        EXPECT_EQ(is_section_header(t.line, "sales"), t.header_sales) << t.line;
    }
}

TEST(ConfigDataset, TheRecordOfADataSetItsBrokerAndItsServices)
{
    // The values broker=main and services=sales lead on to [Broker.main] and [Services.sales].
    // Quotes are taken off and protect a comma, so data-dir stays one value.
    item_array* lines = lines_of({
        "[Dataset.sales]",
        "broker=main, services=sales, timeout=120, max-connections=4, data-dir=\"/srv/data, sales\"",
        "[Broker.main]",
        "Host=db1, Port=\"6801\"",
        "[Services.sales]",
        "program=sales, parameters=\"-x\", login=ann, min=1, max=4",
        "parameters=none",
        "program=$DATADIR/stock",
        "[Broker]",
        "Host=, Port=6900",
        "[Dataset]",
        "broker=",
    });
    api_dataset_cfg* cfg = api_read_dataset_config(lines, "sales");
    ASSERT_NE(cfg, nullptr);
    EXPECT_STREQ(cfg->host, "db1");
    EXPECT_STREQ(cfg->port, "6801");
    EXPECT_STREQ(cfg->timeout, "120");
    EXPECT_STREQ(cfg->max_connections, "4");
    EXPECT_STREQ(cfg->data_dir, "/srv/data, sales");
    ASSERT_EQ(cfg->services.count, 3);
    // The records lie one after another in the array, so s[1] and s[2] are the next lines. A line
    // without a program still takes its place, with a null program, and $DATADIR is left
    // unexpanded here.
    const auto* s = static_cast<const api_service_cfg*>(item_at(&cfg->services, 0));
    EXPECT_STREQ(s[0].program, "sales");
    EXPECT_STREQ(s[0].parameters, "-x");
    EXPECT_STREQ(s[0].login, "ann");
    EXPECT_STREQ(s[0].max, "4");
    EXPECT_EQ(s[1].program, nullptr);
    EXPECT_STREQ(s[2].program, "$DATADIR/stock");
    free_dataset_cfg(cfg);

    // The plain data set: its empty broker value names the plain broker,
    // whose empty Host is left out.
    cfg = api_read_dataset_config(lines, "");
    EXPECT_EQ(cfg->host, nullptr);
    EXPECT_STREQ(cfg->port, "6900");
    EXPECT_EQ(cfg->services.count, 0);
    free_dataset_cfg(cfg);

    // A data set without a section: every field null, no service.
    cfg = api_read_dataset_config(lines, "none");
    EXPECT_EQ(cfg->broker, nullptr);
    EXPECT_EQ(cfg->host, nullptr);
    EXPECT_EQ(cfg->data_dir, nullptr);
    EXPECT_EQ(cfg->services.count, 0);
    free_dataset_cfg(cfg);
    EXPECT_EQ(api_read_dataset_config(nullptr, "sales"), nullptr);
    free_lines(lines);
}

TEST(ConfigDataset, ServiceLinesEachAListOfTheirOwn)
{
    item_array* lines = lines_of({"[Services]", "program=a, min=1", "program=b"});
    item_array* lists = read_services_section(lines, nullptr);
    ASSERT_NE(lists, nullptr);
    ASSERT_EQ(lists->count, 2);
    // Keys are found whatever their case, and the value comes in a buffer that the caller frees.
    text_buf* second = kv_list_get(static_cast<kv_list*>(item_at(lists, 1)), "PROGRAM");
    EXPECT_STREQ(second->text, "b");
    text_buf_free(second);
    free_kv_list_array(lists);
    kv_list* broker = read_broker_section(lines, "");
    EXPECT_EQ(broker->pairs.count, 0);
    kv_list_free(broker);
    // This frees the three texts and returns their number but leaves the array, which needs
    // free_item_array after it.
    EXPECT_EQ(free_line_texts(lines), 3);
    free_item_array(lines);
}

}  // namespace
}  // namespace quo
