// Whole runs of quosql in a scratch installation with a dictionary on the
// installation's embedded database: items, orders and regions as text
// objects, enquiries written beside them.
#pragma once

#include "programs/embedded_runs.h"

#include "data/dictionary_rows.h"

namespace quo::testing {

class SqlRuns : public EmbeddedRuns {
protected:
    void SetUp() override
    {
        EmbeddedRuns::SetUp();
        if (root_.empty() || IsSkipped())
            return;
        fs::create_symlink(fs::path(bin_) / "quosql", root_ / "bin" / "quosql");
        // items (1): id 9(3), name x(10), qty 9(3), region x(2); key id.
        // orders (2): ono 9(3), id 9(3), amt 9(4); key ono.
        // regions (3): region x(2), rname x(8); key region.
        // vault (4): region x(2), for operators of level 9 only.
        make_dictionary("dict", {object_row("items", 1, 18, 'T', "items.txt"),
                                 object_row("orders", 2, 10, 'T', "orders.txt"),
                                 object_row("regions", 3, 10, 'T', "regions.txt"),
                                 field_row("id", 1, 0x1060, 'Z', 3),
                                 field_row("name", 2, 10, 'A', 10),
                                 field_row("qty", 3, 0x1060, 'Z', 3),
                                 field_row("region", 4, 2, 'A', 2),
                                 field_row("ono", 5, 0x1060, 'Z', 3),
                                 field_row("amt", 6, 0x1080, 'Z', 4),
                                 field_row("rname", 7, 8, 'A', 8),
                                 record_row(1, 1, 0), record_row(1, 2, 3), record_row(1, 3, 13), record_row(1, 4, 16),
                                 record_row(2, 5, 0), record_row(2, 1, 3), record_row(2, 6, 6),
                                 record_row(3, 4, 0), record_row(3, 7, 2),
                                 object_row("vault", 4, 2, 'T', "vault.txt").number("obj_sec", 9),
                                 record_row(4, 4, 0),
                                 // stock (5): code x(10), levels 9(8) occurs 3.
                                 object_row("stock", 5, 34, 'T', "stock.txt"), field_row("code", 8, 10, 'A', 10),
                                 field_row("levels", 9, 0x1100, 'Z', 8, 3), record_row(5, 8, 0), record_row(5, 9, 10),
                                 // memo (6): region x(2), in memory: empty in every new run.
                                 object_row("memo", 6, 2, 'M', "memo"), record_row(6, 4, 0), key_row(6, 1, 0, {4}),
                                 // lines (7): lineno 9(3), named like the function line_no.
                                 object_row("lines", 7, 3, 'T', "lines.txt"), field_row("lineno", 10, 0x1060, 'Z', 3),
                                 record_row(7, 10, 0),
                                 dict_row(dict_doc_table)
                                     .number("doc_type", 5)
                                     .number("doc_id", 2)
                                     .number("doc_line_no", 1)
                                     .text("doc_line", "The item's name")});
        write("items.txt", "001Bolt      005N \n002Nut       012S \n003Axle      001N \n004Belt      007E \n"
                           "005Anchor    003S \n");
        write("orders.txt", "1010010020\n1020030150\n1030010005\n1040040300\n");
        write("regions.txt", "N North   \nS South   \nE East    \n");
        write("stock.txt", "Widget    000000120000003400000056\n");
        write("lines.txt", "002\n001\n003\n");
    }

    // quosql with the options and the enquiry text as q.enq; its exit
    // status, its standard output in out.
    int query(const std::string& text, std::vector<std::string> options = {"-e"}, const std::string& name = "q")
    {
        write(name + ".enq", text);
        options.push_back(name);
        return run_program("quosql", options, out);
    }
};

}  // namespace quo::testing
