// Small definitions and helpers shared by the access-method tests.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/values/storage.h"
#include "data/access/am.h"
#include "data/access/filedef.h"
#include "platform/env.h"

namespace quo::test {

// A definition built with define_file; freed with the fixture.
struct definition {
    uint8_t* buf = nullptr;
    table_obj_desc obj{};
    std::vector<table_field_desc> fields;
    definition() = default;
    definition(const definition&) = delete;
    ~definition() { std::free(buf); }
    int reclen() const { return obj.reclen; }
    int offset(int field) const { return fields[size_t(field)].offset; }
};

inline uint16_t int_type(int digits, bool is_signed = true) { return make_type_word(tw_integer, digits, 0, is_signed); }

// Builds a definition of the given fields and keys.
inline void build(definition& d, char letter, std::vector<table_field_desc> fields, std::vector<table_key_desc> keys,
                  const char* file_name = nullptr, char separator = 0)
{
    d.obj = {"testobj", letter, ' ', 0};
    d.fields = std::move(fields);
    d.buf = define_file(file_name, &d.obj, d.fields.data(), int(d.fields.size()), keys.data(), int(keys.size()));
    if (d.buf && separator)
        d.buf[39] = uint8_t(separator);
}

inline table_key_desc key_of(std::initializer_list<const char*> names, int16_t flags = 0, bool descending = false)
{
    table_key_desc k{};
    int i = 0;
    for (const char* n : names)
        k.parts[i++] = {n, int16_t(descending ? 1 : 0)};
    k.flags = flags;
    return k;
}

// A scratch directory under the build tree, set as TEMP for spill files.
inline std::string scratch_dir(const char* name)
{
    std::string dir = std::string(QUO_BINARY_DIR) + "/test-scratch/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline int32_t recno_of_pos()
{
    int32_t n;
    std::memcpy(&n, global_pos.bytes, 4);
    return n;
}

}  // namespace quo::test
