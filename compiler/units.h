// Units: the SCREEN, MENU, PROCEDURE and API headings with their clauses,
// the unit chain (units found, made when only referenced, ordered and
// numbered), the main unit, the PARAMETERS, RETURNING and LOCAL lists, the
// export list, and the sections of a unit's statements.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace quo {

struct unit_state {
    uint32_t last_defined = 0;  // the last defined unit in the chain
    uint32_t last_export = 0;
    // The chain's index, so that finding a unit, appending one and moving
    // one take no walk of the chain: the first unit made of each name (as
    // names are kept, their first 30 characters: the one a walk of the
    // chain finds first, every later one being linked after it), the last
    // unit of the chain, each unit's predecessor (0: the first), and with
    // -d the units in name order, as the chain is kept.
    std::unordered_map<std::string, uint32_t> by_name;
    std::multimap<std::string, uint32_t> in_name_order;
    std::unordered_map<uint32_t, uint32_t> previous;
    uint32_t last = 0;
};

unit_state& units();
void reset_unit_state();

void compile_unit_heading();
// The unit of a name, made when needed: defining true for a heading, false
// for a reference (which marks the unit as referenced).
uint32_t declare_unit(const char* name, bool defining);
bool unit_exists(const char* name);
// A new unit of the name, whatever units bear it already: numbered and
// linked into the unit chain (after the defined units unless defining).
uint32_t new_unit(const char* name, bool defining);
// The PRIMARY clause of a SCREEN heading (PRIMARY just read): the object,
// its index and key fields; the screen's select is made from it.
void parse_primary_clause(uint32_t unit);
// The next routine link slot number for a unit that has none yet.
void give_link_slot(uint32_t unit);

// Allowed-mode list of a unit: appended unless present; removed.
void add_allowed_mode(uint32_t unit, uint32_t mode);
void remove_allowed_mode(uint32_t unit, const char* name);

}  // namespace quo
