// The storage and first values of the global fields at the end of a
// program: each field's working place (its value place, or for a field
// that only records of NO-FIELD-JOINS objects hold, its place in the record
// of the first object that took it, which becomes its value place; a
// dictionary field that no record holds gets a data-area place, with
// warning 87; a program field never used gets none, with information 109)
// starts with the field's empty value, and an empty value that is not all
// zero bytes is copied into every other record place of the field. A field
// without a place that a joining record holds is the fatal "Internal error,
// no data for joined field".
#pragma once

namespace quo {

// Runs after the objects' fields are loaded, only without earlier errors.
void place_joined_fields();

}  // namespace quo
