// Decoded operations. The first time an operation runs at an offset of a
// program's code area it is read from the table and checked, and what the
// executor needs of it is kept in a slot of the program's operation cache;
// later runs take it from there, neither decoding nor checking it again. A
// loaded program's code area never changes, so a slot stays right until the
// program's code is replaced, when the cache is emptied.
//
// Pushes of fields and literals and assignments, the operations that
// expressions are made of, are decoded in full; every other operation keeps
// only its opcode and next link, and its case reads the rest from its bytes.
//
// The cache has a fixed number of slots, and a slot holds the operation last
// decoded of those whose offsets end in its number's bits: an operation of a
// nested chain may take the slot of one that is running, so a case copies
// what it needs of its slot before it runs another chain (decoded_op,
// engine/code.h).
#pragma once

#include "base/values/stack.h"
#include "engine/fast_forms.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace quo {

// How the executor takes an operation.
enum class op_form : uint8_t {
    bytes,          // any operation: its case reads its bytes
    field,          // op 10 of a field without object prefix or subscript
    literal,        // ops 11, 65 to 68: the literal's value
    assign_field,   // op 14 into a field without object prefix or subscript
};

struct op_slot {
    // The operation held; never a code-area offset when the slot is empty.
    uint32_t offset = empty_offset;
    uint32_t next = 0;          // its next link
    uint8_t opcode = 0;
    op_form form = op_form::bytes;
    bool local = false;         // fields: a local field (the activation's storage)
    bool linked = false;        // fields: held by other records too (join_field)
    uint16_t kind = 0;          // kind letter of the value pushed or assigned
    uint16_t type_word = 0;     // its type word
    uint16_t element_size = 0;  // fields: the element size
    uint32_t field = 0;         // fields: the op_field
    uint32_t place = 0;         // fields: the value offset (data area or local storage)
    uint32_t extent = 0;        // fields: element size times occurrences
    uint32_t chain = 0;         // assignments: the value chain
    ops_value literal{};        // literals: the number, or the text in the code area
    uint32_t fast = 0;          // assignments and WHILE: index + 1 of the fast form (engine/fast_forms.h);
                                // IF: index + 1 of its condition's (op_cache::conditions), set as it
                                // first runs, no_condition when it has none

    static constexpr uint32_t empty_offset = 0xFFFFFFFF;
    static constexpr uint32_t no_condition = 0xFFFFFFFF;
};

// A field as a call copies it (engine/calls.cpp): where its elements lie
// and their stored form.
struct call_field {
    uint32_t field = 0;   // its op_field; 0: the argument is an expression
    uint32_t place = 0;   // the value offset (data area, or local storage when local)
    uint32_t elem = 0;    // the element size
    uint32_t occurs = 1;
    uint16_t type_word = 0;
    uint8_t letter = 0;
    bool local = false;
    bool linked = false;  // held by other records too (join_field)
};

// A unit as its calls start: its local storage with every local field's
// initial value, its parameter and returning fields in order, its BEFORE
// chain, and whether its screen entry may wait for the first use of its
// screen state (engine_hooks::entry_deferrable), with the window flags
// that entry shares the caller's window with.
struct unit_plan {
    std::vector<uint8_t> initial_locals;
    std::vector<call_field> params, returns;
    uint32_t before_chain = 0;
    uint32_t detail_chain = 0;
    // Its body begins with a statement the fast head may run (an
    // assignment, a loop or a DO): else its calls go straight to the
    // executor.
    bool fast_head = false;
    size_t use_slot = 0;  // its use count's place in the program's screen_info
    uint32_t window_flags = 0;  // 0: its calls take the whole entry
    bool deferrable() const { return window_flags != 0; }
    bool unit_modes = false;  // its allowed-mode list is not empty
    // A leaf: a body of fast assignments, copies of plain fields and loops
    // that run alone (without the executor, a call or a join), run by a
    // light call without an activation (engine/calls.cpp). Decided after
    // its first call, when its statements have been decoded by running them.
    enum : uint8_t { leaf_unknown, leaf_yes, leaf_no };
    mutable uint8_t leaf = leaf_unknown;
    mutable bool leaf_slots = false;  // its body holds a loop or a copy (run from its slot)
    // A leaf's statements in order, so that its calls run its fast
    // assignments and its copies without their slots.
    struct leaf_statement {
        uint32_t at = 0;    // its offset
        uint32_t form = 0;  // a fast assignment: index + 1 of its form; 0: a loop or a copy
        // A copy of a plain field from one of its stored form: the places
        // (the unit's storage or the data area, checked against both when
        // decided) and the length; else (size 0) the copy runs from its slot.
        bool to_local = false, from_local = false;
        uint32_t to = 0, from = 0, size = 0;
    };
    mutable std::vector<leaf_statement> leaf_body;
};

// A DO of a unit of the same program: its arguments (a field pushed alone,
// else the chain to run) and its returning fields with their subscripts;
// direct: an argument field, or a target without subscript, of the stored
// form of its parameter or returning field: copied byte for byte.
struct call_site {
    uint32_t unit = 0;
    const unit_plan* plan = nullptr;
    struct argument {
        uint32_t chain = 0;
        call_field source;
        bool direct = false;
        // A numeric literal alone into a numeric parameter: the bytes its
        // push and store give, worked out once.
        bool constant = false;
        std::vector<uint8_t> bytes;
        // Any other numeric value into a numeric parameter: its fast steps
        // (index + 1 of their form, 0: none), stored as pop_to_field stores.
        uint32_t value_form = 0;
    };
    struct target {
        call_field field;
        uint32_t subscript = 0;
        bool direct = false;
    };
    std::vector<argument> args;
    std::vector<target> returning;
    // Every argument a field, a constant or a fast value: a leaf's call
    // may take the site.
    bool leaf_args = false;
};

// A DO op as its light call takes it (engine/calls.cpp): its call site,
// null when the op takes the whole call (not a PROCEDURE of this program,
// DO NEXT, an exported unit, a mode list or INITIAL-MODE), and its flags.
struct do_form {
    const call_site* site = nullptr;
    uint16_t flags = 0;
};

// A call site is known by its unit and its argument and returning lists.
struct call_site_key {
    uint32_t unit = 0, args = 0, returning = 0;
    bool operator==(const call_site_key&) const = default;
};
struct call_site_hash {
    size_t operator()(const call_site_key& k) const
    {
        return std::hash<uint64_t>()((uint64_t(k.args) << 32 | k.returning) ^ uint64_t(k.unit) << 20);
    }
};

// A program's cache: a power of two of slots, for the code area it was made
// for (a program whose code changes gets a new one).
struct op_cache {
    const uint8_t* code = nullptr;
    uint32_t code_size = 0;
    uint32_t slot_mask = 0;  // the slot count less one (op_slot_of)
    std::vector<op_slot> slots;
    // The fast forms decoded so far, and for every offset asked about its
    // form's index + 1 (0: none), so that a slot decoded again finds it.
    std::vector<fast_assign> assigns;
    std::vector<fast_loop> loops;
    std::vector<fast_register_loop> register_loops;
    std::vector<std::shared_ptr<const fast_region>> regions;  // kept by a region while it runs
    // The conditions of IF statements that compare two numeric operands
    // (the form a loop's test takes: only its operands and compare flags).
    std::vector<fast_loop> conditions;
    std::unordered_map<uint32_t, uint32_t> fast_of;
    // The units called and the call sites run so far, by the unit's offset
    // and by the site's key (an entry stays where it is while its call runs).
    std::unordered_map<uint32_t, unit_plan> units;
    std::unordered_map<call_site_key, call_site, call_site_hash> call_sites;
    // The last unit and the last call site looked up: a unit called in a
    // loop finds them without hashing (entries of an unordered_map keep
    // their place).
    uint32_t last_unit = 0;
    const unit_plan* last_plan = nullptr;
    call_site_key last_site_key;
    const call_site* last_site = nullptr;
    // The DO ops run so far by their offset, and the last ones, by the low
    // bits of their offsets: a loop calling several units finds each
    // without hashing.
    std::unordered_map<uint32_t, do_form> do_forms;
    static constexpr size_t recent_do_count = 8;
    struct recent_do {
        uint32_t offset = 0;
        const do_form* form = nullptr;
    };
    recent_do recent_dos[recent_do_count];
    static size_t recent_do_of(uint32_t offset) { return (offset >> 2) & (recent_do_count - 1); }
    uint64_t leaf_calls = 0;  // calls begun as a leaf's
    uint64_t inline_calls = 0;  // calls decoded into a region's code, ended there
    uint64_t unit_calls = 0;    // of those, calls of units decoded once into a region (a recursion's)
};

}  // namespace quo
