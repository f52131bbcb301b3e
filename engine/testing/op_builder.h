// A test-only writer of operations tables, record by record, with the
// layout of base/optable: units, fields, parameter lists and chains of
// operations, then the header and the file. It lets the engine be tested
// without the compiler; nothing but tests links it.
#pragma once

#include "base/optable/optable.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace quo::testing {

// A chain of operations being built: its first and last op.
struct chain {
    uint32_t first = 0;
    uint32_t last = 0;
};

class op_builder {
public:
    op_builder();

    std::vector<uint8_t> code;  // the code area, header first
    std::vector<uint8_t> data;  // the data area, two reserved bytes first
    uint16_t version = 7;
    uint16_t flags = op_table_header::flag_on_error_lists | op_table_header::flag_always | op_table_header::flag_release_known;

    uint8_t* at(uint32_t offset) { return code.data() + offset; }
    uint32_t alloc(uint32_t size);                 // zeroed code-area bytes
    uint32_t text(const std::string& s);           // a NUL-ended text
    uint32_t data_alloc(uint32_t size);            // zeroed data-area bytes (the compiler's alignment)
    uint32_t bytes_in_code(const void* p, uint32_t n);

    // Units: the first unit defined is the main unit unless set_main names another.
    uint32_t unit(const std::string& name, uint16_t kind = proc_header::kind_procedure);
    void set_main(uint32_t unit);
    void set_chain(uint32_t unit, int field, const chain& c) { set_u24(at(unit), field, c.first); }

    // Fields: a global field gets data-area storage; a local field gets the
    // next place of its unit's local storage (from byte 2).
    uint32_t field(const std::string& name, uint16_t tw, char letter, uint16_t occurs = 1);
    uint32_t local_field(uint32_t unit, const std::string& name, uint16_t tw, char letter, uint16_t occurs = 1);
    void add_param(uint32_t unit, uint32_t field);
    void add_returning(uint32_t unit, uint32_t field);
    uint32_t value_offset(uint32_t field) { return u24_at(at(field), op_field::value); }

    // Data objects. An object's record holds the fields in the order given,
    // and each field takes its place in the record as its value place, as
    // the compiler places a record's fields; a field already in another
    // object's record is joined to it. Keys are numbered from 1 in the
    // order they are made.
    uint32_t object(const std::string& name, char type_letter, const std::string& file,
                    std::initializer_list<uint32_t> fields, uint16_t flags = 0);
    uint32_t key(uint32_t object, std::initializer_list<uint32_t> fields, bool unique = true);
    uint32_t record_of(uint32_t object) { return u24_at(at(object), op_object::record); }

    // Operations.
    uint32_t emit(chain& c, unsigned opcode);
    uint32_t number(chain& c, double v);              // op 11 of a numeric literal
    uint32_t string(chain& c, const std::string& s);  // op 11 of a text literal
    uint32_t push(chain& c, uint32_t field, const chain& subscript = {}, uint32_t object = 0);
    uint32_t compare(chain& c, uint16_t code);
    uint32_t assign(chain& c, uint32_t field, const chain& value, const chain& subscript = {});
    uint32_t if_op(chain& c, const chain& condition);  // skip_to set later
    void else_after(uint32_t if_or_jump, uint32_t op);  // the op after which a false IF (or a jump) goes on
    uint32_t while_op(chain& c, const chain& condition, const chain& body, const chain& step = {});
    uint32_t repeat_op(chain& c, const chain& before, const chain& condition, const chain& after = {});
    uint32_t exit_op(chain& c, int status);            // status < 0: none
    uint32_t exit_expr(chain& c, const chain& status);
    uint32_t do_op(chain& c, uint32_t unit, std::initializer_list<chain> args = {},
                   std::initializer_list<uint32_t> returning = {});
    uint32_t do_op(chain& c, uint32_t unit, const std::vector<chain>& args, const std::vector<uint32_t>& returning);
    // CALL (op 63), COMMAND (62) or QUERY (64) with its run block: the
    // program's name, the values passed, the fields returned into and the
    // run flags (run_block::...). on_error_end makes the statement's error
    // block the ops after it up to and including that op.
    uint32_t run_op(chain& c, unsigned opcode, const chain& program, std::initializer_list<chain> params = {},
                    std::initializer_list<uint32_t> returning = {}, uint16_t flags = 0);
    void on_error_end(uint32_t run, uint32_t last) { set_u24(at(run), op_args::run_program::error_end, last); }
    // Record statements, as the compiler writes them. The key values of a
    // GET or POSITION are chains in key-part order; a GET or POSITION with
    // values gets the partial- or full-key flag for the index.
    uint32_t open_op(chain& c, uint32_t object, uint16_t mode, const chain& file = {});
    uint32_t close_op(chain& c, uint32_t object, uint16_t flags = 0);
    uint32_t get_op(chain& c, uint32_t object, uint16_t flags, std::initializer_list<chain> values = {},
                    int index = 0, std::initializer_list<uint32_t> fields = {});
    uint32_t position_op(chain& c, uint32_t object, uint16_t flags, std::initializer_list<chain> values = {},
                         int index = 0);
    uint32_t insert_op(chain& c, uint32_t object);
    uint32_t update_op(chain& c, uint32_t object, uint16_t flags = 0, std::initializer_list<uint32_t> fields = {});
    uint32_t delete_op(chain& c, uint32_t object);
    uint32_t unlock_op(chain& c, uint32_t object, uint16_t flags = 0);
    // BEGIN (with its object list and flags), COMMIT, ROLL-BACK.
    uint32_t work_op(chain& c, unsigned opcode, std::initializer_list<uint32_t> objects = {}, uint16_t flags = 0);
    uint32_t audit_op(chain& c, std::initializer_list<uint32_t> objects, bool off, const chain& file = {});
    // The ON ERROR clause of a statement: its error statements are the
    // chain's ops after the statement up to and including last, and it
    // takes the listed error numbers (every error without a list).
    void on_error(uint32_t op, uint32_t last, std::initializer_list<int> numbers = {});
    // op 68: a built-in's object argument.
    uint32_t object_arg(chain& c, uint32_t object);

    // A statement mark (op 81) of a table compiled with debug information,
    // with its 4-byte verb code, on the table's one chain of statement
    // marks (every mark links to the one made before it, as the compiler's do).
    uint32_t statement(chain& c, uint32_t verb_code);

    // SELECT records, as the SELECT compiler writes them. An entry's ring is
    // itself until join() splices two rings; ranges() gives an entry (and
    // every member of its ring) its alternatives, each a list of bounds
    // {value op, condition}; finish_select() makes the field lists of the
    // objects that are not all-fields ones (select_op does it for its select).
    struct bound {
        uint32_t value_op;
        uint16_t condition;
    };
    uint32_t select_def(uint16_t flags = 0);
    uint32_t from(uint32_t def, uint32_t object, uint16_t flags = sel_object::flag_in_from, int index = 0,
                  uint16_t group = 1, uint16_t parent_group = 0);
    uint32_t entry(uint32_t def, uint32_t field, uint32_t from, uint16_t flags = 0);
    void join(uint32_t a, uint32_t b);
    void ranges(uint32_t entry, std::initializer_list<std::initializer_list<bound>> alternatives);
    void order_by(uint32_t def, std::initializer_list<uint32_t> entries);
    void group_by(uint32_t def, std::initializer_list<uint32_t> entries);  // ORDER BY too when it has none
    void where(uint32_t def, const chain& condition) { set_u24(at(def), select_def::where, condition.first); }
    void having(uint32_t def, const chain& condition) { set_u24(at(def), select_def::having, condition.first); }
    // An aggregate: in the SELECT list (section 0) or in an AFTER section's
    // chain (its last_aggr is set).
    uint32_t aggregate(uint32_t def, uint16_t function, const chain& argument = {}, uint32_t section = 0,
                       bool distinct = false);
    void finish_select(uint32_t def);
    // A constant for a bound's value: an op 11 in no chain.
    uint32_t constant(double v);
    uint32_t text_constant(const std::string& s);
    uint32_t push_entry(chain& c, uint32_t entry, const chain& subscript = {});  // op 76
    uint32_t push_aggregate(chain& c, uint32_t aggregate);                    // op 24
    // The SELECT loop and its sections; a section is appended to the op's
    // BEFORE or AFTER list.
    uint32_t select_op(chain& c, uint32_t def, const chain& detail = {});
    uint32_t section(uint32_t select_op, bool after, std::initializer_list<uint32_t> break_entries, const chain& body);
    // The EXTRACT loop: GET operand as get_op makes it; groups as break
    // fields with their chain.
    struct extract_group {
        std::vector<uint32_t> fields;
        chain body;
    };
    uint32_t extract_op(chain& c, uint32_t object, uint16_t flags, std::initializer_list<chain> values, int index,
                        const chain& when, const chain& finish, const chain& detail,
                        std::initializer_list<extract_group> before = {}, std::initializer_list<extract_group> after = {});

    // Sets an op's AND/OR parent (op 1, 2, 3), marking it when the parent is OR.
    void link_parent(uint32_t op, uint32_t parent);
    // A chain of one op 11 literal: handy for conditions and values.
    chain value(double v);
    chain text_value(const std::string& s);

    // The finished table, and the table written as dir/name.op6.
    std::vector<uint8_t> bytes();
    std::string write(const std::string& dir, const std::string& name);

    // The type word the compiler gives a numeric literal.
    static uint16_t literal_type(double v, int* decimals = nullptr);

private:
    uint32_t first_unit_ = 0, last_unit_ = 0, main_ = 0;
    uint32_t last_field_ = 0, last_object_ = 0, last_statement_ = 0;
    uint16_t units_ = 0, fields_ = 0, objects_ = 0;
    uint32_t list_of(const std::vector<uint32_t>& items, uint32_t entry_size);
    // An op with a record at 4 and flags at 7 (op_args::data_statement).
    uint32_t record_statement(chain& c, unsigned opcode, uint32_t record, uint16_t flags = 0);
    uint32_t key_ref_of(uint32_t object, uint16_t flags, std::initializer_list<chain> values, int index,
                        std::initializer_list<uint32_t> fields);
};

}  // namespace quo::testing
