// The storage and first values of the global fields at the end of a
// program: each field's working place (its value place, or for a field
// that only records hold, its place in the record of the first object that
// took it) starts with the field's empty value, and an empty value that is
// not all zero bytes is copied into every other record place of the field.
#pragma once

namespace quo {

// Runs after the objects' fields are loaded, only without earlier errors.
void place_joined_fields();

}  // namespace quo
