// The executor's fast forms: the common shapes of assignments and loops
// carried out directly on the stored forms of their fields, with exactly
// the results of the operations they stand for.
//
// An assignment of an arithmetic expression over numeric fields (without
// object prefix or subscript) and numeric literals into such a field is
// decoded once into a fast assignment: its operands with their places and
// stored forms, its steps in the order of the operations. It is evaluated
// in registers, as doubles, with the same operations the operations stack
// would apply in the same order, and stored by the same rules, so every
// stored byte is the one the operations give; integers are read and
// written inline, and the remainder of two whole numbers takes an integer
// division instead of fmod (the two agree exactly on whole numbers). A
// division by zero leaves the assignment to the operations, so that the
// zero-divide setting acts as it always does.
//
// string_length of a plain text field is an operand too: the field's
// length without its trailing blanks, a whole number; and the built-ins on
// numbers and dates of engine/region_builtins.h are steps, their routines
// on the values the steps before them leave.
//
// A WHILE (and a FOR) whose condition compares two numeric operands tests
// without running its chain, a step of one such assignment steps without
// one, and a body of such assignments and DO statements runs them one
// after the other (a DO as the chain would run it); when
// all of them are whole-number forms the loop is held in registers
// (fast_register_loop).
//
// The reference path: with run_state::fast_forms off no operation gets a
// fast form and every value goes through the operations stack; the tests
// run generated programs both ways and compare every stored byte.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quo {

// A numeric operand: a field's place and stored form, or a literal.
struct fast_operand {
    // scratch: a region's own storage for a unit's call decoded into it;
    // frame: a unit's storage in the frame of a call of a unit decoded
    // once into the region (fast_region::units), at the unit's place there.
    enum : uint8_t { literal, data_field, local_field, scratch, frame } where = literal;
    bool integer = false;    // stored as a big-endian integer (read inline)
    bool whole = false;      // a literal that is a whole number below 2^53 (whole_value)
    bool text_length = false;  // string_length of a text field: its length without trailing blanks
    uint8_t length = 0;      // its stored length
    uint16_t type_word = 0;
    uint32_t place = 0;      // the value offset (data area or the activation's locals)
    uint32_t extent = 0;     // the bytes checked at the place
    double value = 0;        // a literal's value
    int64_t whole_value = 0;
    int64_t scale = 0;       // an integer field: 10 to its decimals (0: too many for whole numbers)
    uint64_t scaled_limit = 0;  // with a scale: the largest magnitude that scales exactly (2^53 / scale)
    // The scale's exact division without a divide: 10^d = 2^d * 5^d, so a
    // magnitude is a multiple of the scale when its low d bits are 0 and,
    // shifted, its product with the inverse of 5^d modulo 2^64 (then the
    // quotient) is at most (2^64 - 1) / 5^d.
    uint8_t scale_shift = 0;
    uint64_t odd_inverse = 1;
    uint64_t odd_limit = ~uint64_t(0);
};

// call: a built-in on numbers alone (engine/region_builtins.h) on the
// values on top, its index in fast_assign::calls.
enum class fast_op : uint8_t { push, add, subtract, multiply, divide, remainder, negate, call };

// The common shapes of a value: A op B, A op (B op C), (A op B) op C; any
// other goes step by step.
enum class fast_shape : uint8_t { steps, pair, right_pair, left_pair };

// How far the fields of a form reach into the data area and into the
// activation's local storage: checked once for all of them.
struct fast_reach {
    uint32_t data = 0;
    uint32_t locals = 0;
};

struct fast_assign {
    static constexpr int max_steps = 16;
    fast_reach reach;
    fast_operand dest;
    uint32_t field = 0;  // the destination's op_field (for the join)
    bool linked = false; // the destination is held by other records too
    // Whole numbers: every operand an integer field or a whole literal,
    // no division, an integer destination. While every value is a whole
    // number below 2^53 the doubles of the operations are exact, so the
    // expression is worked out in 64-bit integers and stored without a
    // conversion; any other value goes the way of the doubles.
    bool whole = false;
    bool quick = false;  // whole, a pair of 8-byte integer fields or whole literals into one
    // Quick, every field of the destination's decimals, and an addition or
    // subtraction, or a multiplication of a field by a literal: while each
    // raw stored integer (and the result) is below 2^49 in magnitude, the
    // scaled doubles of the operations are less than 0.38 from the raw
    // result (three roundings of at most 2^-53 of 2^50), under the half
    // that rounding on the store takes away, so the raw integers give the
    // stored result directly, whole numbers or not.
    bool raw = false;
    int64_t raw_literal[2] = {};  // raw: a literal operand scaled (added) or as it is (a multiplier)
    // Raw: the routine made for its operation and its operands' places
    // (literal, data area, local storage), which goes on to the other forms
    // itself when a value is outside the bounds, and joins the destination
    // into the other records that hold it.
    bool (*raw_run)(const fast_assign&) = nullptr;
    fast_shape shape = fast_shape::steps;
    uint8_t count = 0;
    fast_op ops[max_steps];
    fast_operand operands[max_steps];  // the operand of each push
    uint8_t calls[max_steps] = {};     // the built-in of each call (number_builtin_at)
};

struct fast_loop {
    static constexpr int max_body = 8;
    fast_reach reach;
    fast_operand left, right;
    uint16_t compare = 0;     // the compare's cmp_* flags
    // 8-byte integer fields of one scale of at most 7 decimals, or whole
    // literals, compared on their raw stored integers while each is below
    // 2^49 in magnitude: raw integers that differ give scaled doubles at
    // least 10^-d apart less two roundings of at most 1/16 of 10^-d, more
    // than the 2e-8 within which the operations take numbers as equal for
    // d up to 7, with the sign of the raw difference; equal ones give the
    // same double.
    bool raw = false;
    int64_t raw_literal[2] = {};  // raw: a literal operand scaled
    uint32_t step_assign = 0; // index + 1 of the step's fast assignment, 0: the step is run as a chain
    // A body of fast assignments and DO statements only: the assignments'
    // forms (0: a DO) and the statements' offsets (count 0: the body is
    // run as a chain).
    uint8_t body_count = 0;
    uint8_t body_args = 0;  // bit k: the body's statement k is a DO with arguments
    uint32_t body_forms[max_body] = {};
    uint32_t body_ops[max_body] = {};
    // A counter: the step adds a whole literal to (or takes one from) an
    // 8-byte integer field in the raw form, and the condition compares
    // that field with a literal in the raw form, without a join: the step
    // and the next pass's test are done in one (run_counter_step).
    bool counter = false;
    uint16_t counter_compare = 0;  // the comparison as counter <cmp> limit
    int64_t counter_step = 0;   // the raw integer added (taken away: negative)
    int64_t counter_limit = 0;  // the literal's raw integer
    fast_operand counter_field; // the counter, with the step's reach
    fast_reach counter_reach;
    uint32_t registers = 0;   // index + 1 of its register form, 0: none
    uint32_t region = 0;      // index + 1 of its region (fast_region), 0: none
    bool simple = true;       // the condition is one comparison of two operands (else only a region)
};

// A whole divisor d (at least 1) as a multiplication: with l = ceil(log2
// d), shift = 53 + l and magic = ceil(2^shift / d), the quotient of any n
// below 2^53 is (n * magic) >> shift.
struct divisor_magic {
    uint64_t divisor = 1, magic = 1;
    uint8_t shift = 53;
};
divisor_magic magic_of(uint64_t divisor);

inline uint64_t quotient_by(uint64_t n, uint64_t magic, uint8_t shift)
{
    return uint64_t(((unsigned __int128)(n)*magic) >> shift);
}

// A loop held in registers: a FOR or WHILE whose condition, body and step
// are all whole-number forms over integer fields (and whole literals) runs
// its passes on the fields' whole numbers in 64-bit registers, loaded once
// as it starts and written back when it stops. Its code is the
// condition's comparison and each assignment's operations with their
// operands resolved to registers at decode. Every result is checked
// against the bounds within which the whole-number form gives the same as
// the operations and a store followed by a read gives the same number
// again (a temporary: below 2^53; a field: also what its length, sign and
// decimals hold exactly); a result outside them, a remainder by 0, an
// overflow or a recorded signal stops the registers before the statement
// it is part of, the fields are written back, and that statement and the
// rest of the pass are left to the fast forms and the operations, so
// whatever they do there (rounding, truncating, the zero-divide hook, a
// signal's handler) happens at the same pass with the same stored bytes.
struct fast_register_op {
    enum : uint8_t { test, move, add, subtract, multiply, remainder, remainder_by, end };
    uint8_t code = end;
    uint8_t d = 0, a = 0, b = 0;  // the registers written and read
    uint8_t statement = 0;        // 0 the condition, 1.. the body's statements, then the step
    uint8_t shift = 0;            // remainder_by: the magic number's shift
    uint16_t compare = 0;         // test: the compare's cmp_* flags
    int64_t lo = 0;               // the bounds of the result
    uint64_t span = 0;            // hi - lo
    uint64_t divisor = 0;         // remainder_by: the literal divisor (at least 1)
    uint64_t magic = 0;           // remainder_by: ceil(2^shift / divisor)
};

struct fast_register_loop {
    static constexpr int max_fields = 16, max_registers = 64, max_code = 64;
    fast_reach reach;
    uint8_t field_count = 0, register_count = 0, code_count = 0;
    uint8_t statements = 0;  // the body's statements + 2
    fast_operand fields[max_fields];  // the fields held in registers 0 .. field_count - 1
    bool assigned[max_fields] = {};   // written by the loop: written back when it stops
    int64_t initial[max_registers] = {};  // the literals' registers
    fast_register_op code[max_code];
};

// What run_register_passes did: the loop ended, a signal is recorded, the
// registers could not start (a field does not hold a whole number), or
// (0 and up) the statement the registers stopped before, nothing of it done.
enum : int { registers_ended = -1, registers_signal = -2, registers_not_started = -3 };

// Runs passes of a loop with a register form, the fields written back
// before it returns; went_round is set once a whole pass has run.
int run_register_passes(const fast_loop& loop, bool& went_round);

// ---- register regions ---------------------------------------------------------
//
// A region: a FOR, WHILE or REPEAT with everything inside it (its
// condition, body and step, IF / ELSE-IF / ELSE, SWITCH, nested loops,
// BREAK and CONTINUE, DO and any other statement) decoded into one
// threaded code over registers. Every numeric field a statement names
// without object prefix or subscript has a register holding the value a
// push of it gives (a double, as on the operations stack); a literal has
// one of its value; the operations are those of the stack on those
// doubles, in the same order, so every value is the one the operations
// give. A store sets its register to what a push of the field then
// gives. A deferred field (region_field::slot; one the region stores
// into, whose join copies nothing and whose bytes nothing else of the
// region overlaps) keeps a value its stored form gives back as it is in
// the register only, and is written at the region's end and before
// whatever may read it in storage (a DO, a statement through the
// executor, a debugger stop, a signal, an error's report, the zero-divide
// hook); any other store writes the field's bytes at once by the storage
// rules, so storage holds what the reference path leaves wherever
// anything looks. A statement the registers do not take (a record
// statement, a built-in other than those of engine/region_builtins.h)
// runs through the executor on its own (execute_ops with a resume place),
// and the registers of the fields are loaded again after it: only those
// whose bytes it can write where its operands tell them, and after a DO
// only those the call can change. Texts have registers of their own (a
// pointer and a length). An
// element of an OCCURS field is read and written in storage, its
// subscript a register, checked as field_address checks it (the same
// error). Conditions of numeric comparisons, with AND and OR, branch on
// the registers; any other runs its chain. A recorded signal is acted on
// before each test of a loop, a statement mark calls the debugger's hook
// as the executor does (storage then holds every value), and a division
// by zero calls the zero-divide hook with the left operand kept.
//
// A region is decoded the first time its loop runs; one that holds an
// operation whose chain the screens run (ACCEPT, CHECK-BOX,
// RADIO-BUTTON, CONTINUE-ENTRY), or that is too large, gets none, and a
// program that runs only some operations (rs().allowed_ops) gets none.
struct region_op {
    enum : uint8_t {
        add, subtract, multiply, divide, remainder, remainder_by, negate, move,  // d = a op b
        text_length,    // d = string_length of the text field aux
        element,        // d = element b (a subscript register) of the array aux
        store,          // field aux = a (its register set to what it now holds)
        element_at,     // the element b of the array aux found (checked) for the store_element after it
        store_element,  // the element found = a
        copy,           // field aux's bytes copied from field b's (same stored form)
        test_value,     // a != 0 ? x : y
        compare,        // a <cmp> b ? x : y, the truth in the truth register
        truth,          // the truth register ? x : y
        jump,           // x
        poll,           // a recorded signal acted on
        mark,           // statement mark aux
        generic,        // the op at aux through the executor, then x (its next)
        condition,      // the condition chain aux through the executor ? x : y
        do_unit,        // DO at aux, then x; its chain ended: y
        switch_on,      // SWITCH at aux: the case's place found in the labels
        leave,          // BREAK or CONTINUE in a body: the string work reset, then x
        text_at,        // text register d = the text aux (an element: by the subscript register b)
        compare_text,   // text registers a <cmp> b ? x : y, the truth in the truth register
        switch_number,  // SWITCH on the value a: the case aux's place
        builtin_call,   // a built-in on the registers (engine/region_builtins.h)
        store_text,     // text field aux = text register a (shift 1: a kind S field)
        copy_element,   // copy's bytes with an element at either end: to the element found by the element_at
                        // before it (shift 1) or field aux, from element a (a subscript register) of the
                        // array b (shift 2) or field b
        switch_text,    // SWITCH on the text register a: the place of the case whose text matches
        store_text_element,  // the element found by the element_at before it, of the text array aux = text
                             // register a (shift 1: a kind S field)
        // The whole-number forms (fast_region::whole_code), for operands the
        // decoder has proved whole numbers within the bounds each names:
        remainder_whole,     // d = a % b, both whole below 2^63 in magnitude
        remainder_by_whole,  // d = a % the literal divisor, a whole below 2^53
        less_whole,          // a < b ? x : y (whole numbers), the truth in the truth register
        not_greater_whole,   // a <= b
        equal_whole,         // a = b
        unequal_whole,       // a <> b
        greater_whole,       // a > b
        not_less_whole,      // a >= b
        store_kept,          // deferred field aux = a (a whole number) kept while within limit
        store_kept_within,   // the same, a proved within limit
        store_whole,         // integer field aux = a (a whole number), stored at once while within limit
        copy_kept,           // deferred integer field register d = register a, a whole within its limit
        element_whole,       // element: the subscript a whole number
        element_at_whole,    // element_at: the subscript a whole number
        store_element_whole, // store_element of a whole number into an integer array, while within its limit
        switch_number_whole, // switch_number on a whole number: its case's whole_keys compared exactly
        // A call decoded into the region (fast_region::inlined aux): its
        // entry, the callee's storage set up, else x (the call's do_unit);
        // its end, the call's effects made, else x.
        inline_enter,
        inline_leave,
        // A call of a unit decoded once into the region (fast_region::calls
        // aux): a frame taken, the callee's storage and registers set, then
        // the next op (its arguments stored, a jump to its statements); the
        // unit's end (fast_region::units aux): its returned values kept, the
        // caller's frame and registers back, on at the call's back.
        call_unit,
        unit_return,
        // Forms the last pass of the decoder gives an op for what follows
        // it or where it stands, in either code: a compare after a signal
        // poll (a loop's test) acts on a recorded signal first; the plain
        // compare takes none.
        compare_polled,
        less_whole_polled,
        not_greater_whole_polled,
        equal_whole_polled,
        unequal_whole_polled,
        greater_whole_polled,
        not_less_whole_polled,
        // An arithmetic op whose result the store after it takes (the
        // store's record left as it is, so that a jump to it, or the plain
        // code taken up there, runs it alone): the result in its register
        // as the op alone leaves it, then the store's work without a
        // dispatch of its own. _kept: the store_kept_within after a
        // whole-number op; _checked: the store_kept after it; _stored:
        // the store after add, subtract or multiply; _into: the
        // store_element_whole after one.
        add_kept,
        subtract_kept,
        multiply_kept,
        remainder_whole_kept,
        remainder_by_whole_kept,
        add_checked,
        subtract_checked,
        multiply_checked,
        remainder_whole_checked,
        remainder_by_whole_checked,
        add_stored,
        subtract_stored,
        multiply_stored,
        add_into,
        subtract_into,
        multiply_into,
        end                  // the region's loop has ended
    };
    uint8_t code = end;
    uint8_t shift = 0;        // remainder_by: the magic number's shift
    bool polls = false;       // compare: a recorded signal acted on first (a loop's test; compare_polled)
    uint16_t flags = 0;       // compare: cmp_* flags; store, copy, store_element: after_* below
    uint16_t d = 0, a = 0, b = 0;
    uint32_t x = 0, y = 0;    // targets (code indexes)
    uint32_t aux = 0;         // a field or array index, or an op's offset
    uint32_t chain = 0;       // generic, do_unit: the index of the chain it is part of
    uint64_t divisor = 0;     // remainder_by: the literal divisor (at least 1)
    uint64_t magic = 0;       // remainder_by: ceil(2^shift / divisor)
    double limit = 0;         // store_kept, store_whole: the largest magnitude taken so; after_check: the field's bound
    uint64_t bit = 0;         // store_kept, copy_kept: the deferred field's bit

    static constexpr uint16_t after_reload = 1;  // every register loaded again (an overlap, a join)
    static constexpr uint16_t after_join = 2;    // the field joined into the other records that hold it
    // Whole-number code: the field is one the code takes as a whole number
    // within limit; a store that gives it anything else goes on in the
    // plain code.
    static constexpr uint16_t after_check = 4;
    // do_unit: the fallback of a call decoded into the region, run only
    // when the decoded one cannot start or meets what needs an activation.
    static constexpr uint16_t inline_fallback = 8;
    // generic, condition: what the statement or condition may write is
    // known; after it only the fields of after_calls[a] are loaded again.
    static constexpr uint16_t after_some = 16;
};

// A field held in a register, or a text field whose length is read.
struct region_field {
    fast_operand o;
    uint32_t field = 0;  // its op_field
    uint16_t reg = 0;
    uint16_t size = 0;        // the bytes a copy into it moves (its field's element size)
    double store_limit = -1;  // an integer field: whole numbers to this magnitude store as they are
    // A deferred field: its stores keep the value in the register and write
    // the field only at the region's exits and before whatever may read it
    // in storage, while the value is one its stored form gives back as it
    // is (defer_kind below); slot: its bit among the fields not yet written.
    int8_t slot = -1;
    uint8_t defer = 0;
    double defer_limit = 0;  // defer_whole: the largest magnitude kept
    static constexpr uint8_t defer_whole = 1;   // whole numbers to defer_limit
    static constexpr uint8_t defer_double = 2;  // any number but NaN (an 8-byte float)
    static constexpr uint8_t defer_single = 3;  // any number but NaN, as a 4-byte float gives it back
};

// An OCCURS field whose elements are read or written by subscript.
struct region_array {
    uint8_t where = fast_operand::data_field;
    uint16_t type_word = 0;
    uint32_t field = 0;     // its op_field
    uint32_t place = 0;     // its first element
    uint32_t element = 0;   // element size
    uint32_t occurs = 1;
    bool linked = false;
    fast_operand o;  // an element's stored form
    double store_limit = -1;  // as region_field's
};

// A text operand of a comparison: a plain text field, an element of a
// text OCCURS field by subscript, or a literal (its bytes kept here).
struct region_text {
    enum : uint8_t { field, element, literal };
    uint8_t kind = field;
    uint8_t where = fast_operand::data_field;
    uint16_t length = 0;  // the text's length as a push gives it
    uint32_t place = 0;   // field: its place
    uint32_t array = 0;   // element: its array
    std::string bytes;    // literal
};

// A SWITCH on a number: its numeric case values in order with the code
// index of each one's statements, and the place without a match.
struct region_switch {
    std::vector<std::pair<double, uint32_t>> cases;
    uint32_t no_match = 0;
    // For a whole-number value (switch_number_whole): the one whole number
    // each case value matches (within the 2e-8 of the operations), NaN
    // where none does.
    std::vector<double> whole_keys;
    // A SWITCH on a text (switch_text): each case value's bytes, in the
    // order of cases (whose numbers are then NaN); compared by the
    // collation when the SWITCH says so and one is loaded.
    std::vector<std::string> texts;
    bool collated = false;
};

// How a chain of a region ends: its end, a BREAK, a CONTINUE (code
// indexes), and whether it is a body (run as the body's chain is: a
// result handed back resets the string work) or a step (its result is
// not looked at).
struct region_chain {
    bool body = true;
    uint32_t end = 0, leave = 0, next_pass = 0;
};

struct call_site;

// What a decoded call sets as it starts of its fields' registers, beside
// its unit's initial storage: the registers of the fields some way
// through the call may read before it sets them, with what a push of
// each gives at its initial value. A field every way sets first (a
// parameter, a returned value, a field a SET gives a value) needs none.
// storage: the unit's initial storage is copied too; a call of a unit
// decoded once copies none where no field of it is read, in storage or
// its register, before the call sets it (its bytes then are never read).
// work: either (settle_setup), the one test of an entry that sets neither.
struct region_setup {
    std::vector<uint16_t> regs;
    std::vector<double> values;
    bool storage = true;
    bool work = true;
};

// A DO of a pure unit decoded into the region: its call site, its
// storage's place in the region's scratch area, its fields' registers
// with their initial values, and the code between its inline_enter and
// inline_leave ops (begin, end), from which any event that needs the
// unit's activation goes to the call's do_unit (the ordinary call, made
// from the start: nothing the range does is seen before its end, and
// what it stored into fields of the data area is put back first). site
// null: the call is left to its do_unit (its range stores over other
// fields' bytes).
struct region_inline {
    const call_site* site = nullptr;
    uint16_t flags = 0;      // the DO's flags
    uint32_t begin = 0, end = 0;
    uint32_t scratch = 0;    // the storage's offset in the scratch area
    uint32_t size = 0;       // the unit's storage size
    uint32_t top_chain = 0;  // the unit's body (a BREAK there is no loop's)
    std::vector<uint16_t> regs;   // the registers of the unit's fields
    std::vector<double> values;   // what a push of each gives at its initial value
    uint64_t mask = 0;            // the deferred bits of those fields
    region_setup setup;           // what its entry sets of them
    bool initial_whole = true;    // every field of whole_fields among them starts within its bound
    // The fields of the data area the range stores into (numbers and
    // texts): as it starts, their registers, bytes (in the scratch area
    // from saved on) and deferred bits are kept, and put back before its
    // do_unit runs; so is the string work area's place where the range
    // takes texts from the area (work_area). kept: either.
    std::vector<uint16_t> written;
    uint32_t saved = 0;
    uint64_t written_mask = 0;
    bool work_area = false;
    bool kept = false;
    // Its statements call units decoded once into the region (call_unit):
    // those units (fast_region::units), each one's calls counted while it
    // runs and made the calls' effects at its end. A call that went deeper
    // than the frames allow takes the ordinary call from then on.
    std::vector<uint32_t> units;
    mutable bool too_deep = false;
    // The verdicts of its unit and of those units on whether each is a
    // leaf have been found (decide_unit_leaf, as the call first starts);
    // entry_work: its entry has more to do than its tests and storage (a
    // verdict to find, or those units' frames).
    mutable bool decided = false;
    mutable bool entry_work = true;
    // ended_in: the region's epoch (fast_region::epoch) in which a call of
    // it last ended; the calls after it in that epoch would make its
    // entry's tests and its end's hooks again to no effect
    // (end_inline_call): such repeats make only their counts, kept in
    // repeats (and the nested calls' in their units' ended) until anything
    // outside the region runs or the region ends (settle_calls).
    mutable uint64_t ended_in = 0;
    mutable uint32_t repeats = 0;
};

// A unit decoded once into the region's code for the calls of it made
// from the statements of a decoded call (a recursion too): its code from
// entry (its statements, then its unit_return), its storage at place in
// each frame (size bytes; its fields' places are frame places from
// there), its fields' registers with their initial values, and the units
// it calls.
struct region_unit {
    const call_site* site = nullptr;  // a site of it (its unit and plan)
    uint32_t entry = 0;
    uint32_t begin = 0, end = 0;      // its code, its unit_return at end
    uint32_t place = 0, size = 0;
    uint32_t top_chain = 0;
    std::vector<uint16_t> regs;
    std::vector<double> values;
    bool initial_whole = true;
    std::vector<uint32_t> callees;
    mutable uint32_t ended = 0;  // its calls within decoded calls ended and not yet counted
};

// A DO in a decoded call's statements of a unit of fast_region::units:
// the caller's registers the callee's code may overwrite and the caller
// reads after the call (of the caller's own fields, when it can be called
// again from the callee), kept with the frame; what the frame's entry
// sets of the callee's storage; the code index the return goes on at,
// and each returned
// field's bytes and register copied, as the callee ends, into a place of
// the scratch area with a register of its own, from which the region's
// own copies and stores set the targets (a byte copy into the caller's
// frame is made by the return itself).
struct region_call {
    uint32_t unit = 0;
    int32_t caller = -1;  // the calling unit (fast_region::units), -1: a call decoded into the region
    uint32_t back = 0;
    uint32_t passes = 0;  // the ops after the call_unit storing the arguments
    std::vector<uint16_t> saved;
    region_setup setup;
    // Of the callee, for its entry: its storage's place in the frame, its
    // initial storage (its plan's), whether its fields start within the
    // whole-number code's bounds; whether the return sets a target itself.
    uint32_t place = 0;
    const std::vector<uint8_t>* initial = nullptr;
    bool initial_whole = true;
    bool direct = false;
    struct returned {
        uint32_t from = 0;     // the returning field's frame place
        uint16_t from_reg = 0;
        uint16_t size = 0;
        uint32_t slot = 0;     // its place in the scratch area
        uint16_t slot_reg = 0;
        uint16_t slot_field = 0, from_field = 0;  // their fields (fast_region::fields)
        // A target of the returned field's stored form in the caller's
        // frame, taken straight from the callee's as it ends (the call's
        // back is past its copy): its field, place and register.
        bool direct = false;
        uint16_t to_field = 0, to_reg = 0;
        uint32_t to = 0;
        // The deferred bits of the returning field and of the place the
        // value goes (the direct target, else the slot; 0: stored at once).
        // carries: both deferred, of one stored form that is their whole
        // extent, so a value the returning field holds in its register
        // only goes on in the register (the place's bit set) unwritten.
        uint64_t from_bit = 0, to_bit = 0;
        bool carries = false;
    };
    std::vector<returned> returns;
    // One returned value that carries into a target the return sets
    // itself: its returning field's deferred bit (0: not so). While the
    // field holds it in its register only, the return is that register's
    // move.
    uint64_t single = 0;
};

struct fast_region {
    static constexpr int max_registers = 256, first_temporary = 192, max_code = 8192, max_texts = 32;
    fast_reach reach;
    uint16_t register_count = 0;     // fields and literals
    std::vector<double> initial;     // the literals' values (fields: loaded as the region starts)
    std::vector<region_field> fields;
    std::vector<region_array> arrays;
    std::vector<region_text> texts;
    std::vector<region_switch> switches;
    std::vector<region_chain> chains;
    std::vector<region_op> code;
    std::vector<uint16_t> deferred;  // the deferred fields (indexes in fields) by slot
    // For each DO (its region_op's a): the fields loaded again after it
    // when no debugger may have stopped inside the call: those of the data
    // area and the call's returning targets (a called unit names no other
    // local field of the caller). For each statement or condition run
    // through the executor whose writes are known (after_some): the
    // fields whose bytes it may write.
    std::vector<std::vector<uint16_t>> after_calls;
    // The fields loaded as the region starts: those whose register an op
    // may read before the region has set it on some way from its start.
    std::vector<uint16_t> entry_loads;
    // The code index of every statement's offset, sorted: a statement run
    // through the executor that goes on elsewhere than its next (an ON
    // ERROR block skipped) continues there.
    std::vector<std::pair<uint32_t, uint32_t>> labels;
    // Whole numbers: the code again, op for op at the same indexes, with
    // the whole-number forms where the decoder proved their operands whole
    // numbers (empty: none). It runs while each field of whole_fields holds
    // a whole number within its limit, checked as the region starts and
    // after anything that loads registers again; a store that gives one of
    // them anything else, or a check that fails, goes on at the same index
    // in the plain code. Every value of a register is the same double in
    // both, so the run can leave it at any op.
    std::vector<region_op> whole_code;
    struct whole_field {
        uint16_t reg = 0;
        double limit = 0;
    };
    std::vector<whole_field> whole_fields;
    // For each DO (after_calls' index): the fields of whole_fields it
    // loads again, the only ones the call can have changed.
    std::vector<std::vector<whole_field>> whole_after_calls;
    // The calls decoded into the region, and the storage their units run
    // on (live only between an inline_enter and its inline_leave, where
    // nothing else runs, so one area serves every run of the region).
    std::vector<region_inline> inlined;
    uint32_t scratch_size = 0;
    mutable std::vector<uint8_t> scratch;
    // The units decoded once for calls from decoded calls, and those
    // calls. Their frames: frame_size bytes each (every unit's storage at
    // its place), made as a recursion first reaches them, in blocks that
    // never move (the region's code holds the current frame's address).
    // A decoded call takes at most limit of them: as many levels as the
    // executor's guard lets its ordinary call nest from where it starts,
    // at level_stack bytes of the stack or level_guards of the guard's
    // nestings a level (more than any ordinary call of such units takes),
    // and no more than frames_memory bytes with the registers they keep;
    // a recursion deeper goes to the outermost call's ordinary call, which
    // meets the guard where the reference path does. For each frame: the
    // call that made it and the caller's registers it keeps. Live only
    // within a decoded call, where nothing else runs: depth frames are
    // taken, for the decoded call active, of room (those made, within
    // limit); counts: each unit's calls in it so far.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr size_t level_stack = size_t(64) << 10;  // the sanitizer's frames are larger
#else
    static constexpr size_t level_stack = size_t(16) << 10;
#endif
    static constexpr int level_guards = 8;
    static constexpr size_t frames_memory = size_t(64) << 20;
    std::vector<region_unit> units;
    std::vector<region_call> calls;
    uint32_t frame_size = 0;
    // Each frame's storage follows its head (frame_head: the call that
    // took it, the caller's frame and deferred bits) and, before that, up
    // to max_saved of the caller's registers, so that a return finds all
    // it puts back from the frame in use alone. A frame's fields are
    // deferred as any others, their bits, frame_bits, those of the frame
    // in use: kept as a call takes a frame, cleared for its fresh storage,
    // and back as it returns.
    struct frame_head {
        const region_call* call = nullptr;
        uint8_t* caller = nullptr;
        uint64_t bits = 0;
    };
    // The caller's kept registers lie below the head, the first of
    // region_call::saved nearest.
    static frame_head* head_of(uint8_t* frame) { return reinterpret_cast<frame_head*>(frame) - 1; }
    size_t frame_room() const { return (size_t(frame_size < 8 ? 8 : frame_size) + 7) & ~size_t(7); }
    size_t frame_stride() const { return 8 * size_t(max_saved) + sizeof(frame_head) + frame_room(); }
    uint32_t max_saved = 0;
    uint64_t frame_bits = 0;
    mutable std::vector<std::unique_ptr<uint8_t[]>> frame_blocks;
    mutable std::vector<uint8_t*> frames;  // the frame (its storage) of each depth made so far
    mutable std::vector<uint32_t> counts;
    mutable uint32_t depth = 0;
    mutable uint32_t room = 0, limit = 0;
    mutable int32_t active = -1;
    // The stretch of a run in which nothing has run outside the region's
    // own work: a new one as a run starts and ends and before anything
    // runs outside it. calls_pending: counts of repeated decoded calls
    // wait (settle_calls).
    mutable uint64_t epoch = 1;
    mutable bool calls_pending = false;
};

// Index + 1 of the region of a WHILE or REPEAT, decoded the first time it
// is asked for; 0: none.
uint32_t fast_region_at(uint32_t offset);

// Runs a region's loop to its end: false when it cannot start (a hook
// holds the fields elsewhere, a field out of reach), nothing having run;
// else its result as the loop's case would return it.
bool run_fast_region(uint32_t form, int32_t& result);

// Whether a region decodes a call into its code.
bool region_inlines_calls(uint32_t form);

// Whether a region runs all its code on its registers and storage: no
// statement, condition or SWITCH through the executor, no DO, no join into
// other records (so it reads nothing of the current activation but its
// local storage); reach: how far its fields reach.
bool region_runs_alone(uint32_t form, fast_reach& reach);

// The operands of the fast forms, for the regions: a plain numeric field,
// a push of one or of a numeric literal, string_length of a plain text
// field (off moved to the built-in); the remainder of the operations.
bool fast_field_operand(uint32_t field, fast_operand& o, fast_reach& reach);
bool fast_push_operand(const uint8_t* op, fast_operand& o, fast_reach& reach);
bool fast_text_length_operand(uint32_t& off, fast_operand& o, fast_reach& reach);
double fast_remainder(double a, double divisor);

// The remainder of two whole numbers below 2^53 (the divisor not 0) in
// integers: what the operations' fmod gives exactly, the dividend's sign
// kept (-0 for a zero remainder of a negative or -0 dividend). False for
// any other operands, left to fast_remainder.
inline bool whole_remainder(double a, double divisor, double& out)
{
    constexpr double limit = 9007199254740992.0;  // 2^53
    const double b = divisor < 0 ? -divisor : divisor;
    if (!(a < limit && a > -limit) || !(b >= 1 && b < limit)) return false;
    const int64_t n = int64_t(a), d = int64_t(b);
    if (double(n) != a || double(d) != b) return false;
    // A 32-bit division where both fit a signed 32-bit integer (a divisor of
    // 2^31 or more does not): several times quicker than a 64-bit one.
    // Either takes the dividend's sign.
    const int64_t r = ((uint64_t(n) + 0x80000000u) | (uint64_t(d) << 1)) >> 32 ? n % d : int64_t(int32_t(n) % int32_t(d));
    out = r == 0 && std::signbit(a) ? -0.0 : double(r);
    return true;
}

struct op_slot;

// Called as an operation is decoded: gives an assignment or a WHILE its
// fast form when it has one (slot.fast, slot.fast_loop), with fast forms on.
void decode_fast_form(uint32_t offset, op_slot& slot);

// A value chain of fast steps (an argument of a call): index + 1 of its
// form among the assignments (without a destination), 0: none. Its value
// in the current activation, as the operations give it; false for a
// division by zero, which is left to the operations.
uint32_t fast_value_at(uint32_t chain);
bool run_fast_value(uint32_t form, double& v);

// Carries out the fast assignment of index + 1 `form`; false when it must
// be left to the operations (a division by zero), nothing having changed.
bool run_fast_assign(uint32_t form);

// The truth of a fast loop's condition.
bool fast_condition_holds(const fast_loop& loop);

// The step of a loop with a counter form, then its condition: 1 the
// condition holds, 0 it does not, -1 neither was done (a value outside
// the raw bounds or a join to make): the step is left to its fast
// assignment, the test to fast_condition_holds.
int run_counter_step(const fast_loop& loop);

}  // namespace quo
