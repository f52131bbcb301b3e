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
// A WHILE (and a FOR) whose condition compares two numeric operands tests
// without running its chain, a step of one such assignment steps without
// one, and a body of such assignments runs them one after the other.
//
// The reference path: with run_state::fast_forms off no operation gets a
// fast form and every value goes through the operations stack; the tests
// run generated programs both ways and compare every stored byte.
#pragma once

#include <cstdint>

namespace quo {

// A numeric operand: a field's place and stored form, or a literal.
struct fast_operand {
    enum : uint8_t { literal, data_field, local_field } where = literal;
    bool integer = false;    // stored as a big-endian integer (read inline)
    bool whole = false;      // a literal that is a whole number below 2^53 (whole_value)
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

enum class fast_op : uint8_t { push, add, subtract, multiply, divide, remainder, negate };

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
    fast_shape shape = fast_shape::steps;
    uint8_t count = 0;
    fast_op ops[max_steps];
    fast_operand operands[max_steps];  // the operand of each push
};

struct fast_loop {
    static constexpr int max_body = 8;
    fast_reach reach;
    fast_operand left, right;
    uint16_t compare = 0;     // the compare's cmp_* flags
    uint32_t step_assign = 0; // index + 1 of the step's fast assignment, 0: the step is run as a chain
    // A body of fast assignments only: their forms and offsets (count 0:
    // the body is run as a chain).
    uint8_t body_count = 0;
    uint32_t body_forms[max_body] = {};
    uint32_t body_ops[max_body] = {};
};

struct op_slot;

// Called as an operation is decoded: gives an assignment or a WHILE its
// fast form when it has one (slot.fast, slot.fast_loop), with fast forms on.
void decode_fast_form(uint32_t offset, op_slot& slot);

// Carries out the fast assignment of index + 1 `form`; false when it must
// be left to the operations (a division by zero), nothing having changed.
bool run_fast_assign(uint32_t form);

// The truth of a fast loop's condition.
bool fast_condition_holds(const fast_loop& loop);

}  // namespace quo
