/*
 * Keeps the process-wide state the access methods share: the current operations image with one
 * saved copy, the hook that frees a file handle, and the use counter. Links in a definition are
 * offsets into the current image, so that image must be set before they are followed. Spill files
 * are opened here too, and both open routines call the hook when descriptors run out.
 */
#include "data/access/am_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/fatal.h"
#include "base/optable/access.h"
#include "base/optable/records.h"
#include "base/paths_temp.h"

namespace quo {

namespace {

struct support_state {
    op_image_ref image;
    op_image_ref saved;
    close_lru_hook close_lru = nullptr;
    uint32_t use_counter = 0;
};

support_state& st()
{
    static support_state s;
    return s;
}

}  // namespace

op_image_ref& current_image() { return st().image; }

const uint8_t* definition_image(const uint8_t* def)
{
    const uint8_t* code = current_image().code;
    return code ? code : def;
}

// Walks the object's chain of links from its first field; offset 0 ends the chain, so 0 also
// serves as the answer for not found.
uint32_t object_field_link(const uint8_t* img, const uint8_t* object, uint32_t field)
{
    uint32_t link = u24_at(object, op_object::first_field);
    while (link && u24_at(img + link, op_obj_field::field) != field)
        link = u24_at(img + link, op_obj_field::next_of_object);
    return link;
}

// An occurrence count of 0 means a single field: size 4 gives 4 bytes with count 0 and 12 with
// count 3.
uint32_t field_bytes(const uint8_t* img, uint32_t field)
{
    return uint32_t(u16_at(img + field, op_field::element_size)) * std::max<uint32_t>(1, u16_at(img + field, op_field::occurs));
}

// A second push before the pop overwrites the saved pair, and the first image is lost.
void push_op_image(const uint8_t* code, uint8_t* data)
{
    st().saved = st().image;
    st().image = {code, data};
}

void pop_op_image() { st().image = st().saved; }

int create_spill_file(const char* prefix, char* out, int size)
{
    const std::string dir = get_temp_dir();
    bool clash = false;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name = build_temp_name(dir.c_str(), "", clash);
        size_t slash = name.rfind('/');
        name.insert(slash == std::string::npos ? 0 : slash + 1, prefix);
        // The name needs room for its terminating zero, so a length equal to size is already too
        // long.
        if (int(name.size()) >= size) {
            errno = ENAMETOOLONG;
            return -1;
        }
        int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            std::strcpy(out, name.c_str());
            return fd;
        }
        if (errno == EEXIST) {
            clash = true;
            continue;
        }
        // Closing a file doesn't use up one of the 1000 attempts; the loop ends when the hook has
        // nothing left to close.
        if ((errno == EMFILE || errno == ENFILE) && call_close_lru(0, 0)) {
            --attempt;
            continue;
        }
        return -1;
    }
    errno = EEXIST;
    return -1;
}

int reopen_spill_file(const char* name)
{
    for (;;) {
        int fd = ::open(name, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || !((errno == EMFILE || errno == ENFILE) && call_close_lru(0, 0)))
            return fd;
    }
}

close_lru_hook set_close_lru_hook(close_lru_hook hook)
{
    close_lru_hook old = st().close_lru;
    st().close_lru = hook;
    return old;
}

int call_close_lru(int level, int database) { return st().close_lru ? st().close_lru(level, database) : 0; }

uint32_t next_use_stamp() { return ++st().use_counter; }
void reset_use_counter() { st().use_counter = 0; }

}  // namespace quo
