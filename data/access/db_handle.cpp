/*
 * Keeps the current database handle and the identity counter in one static record that creation,
 * freeing and the change-hook test share. A new handle does not become current by being created;
 * that takes a store through the reference current_db_handle gives. Freeing empties that place
 * when it holds the handle, so no dangling pointer stays behind.
 */
#include "data/access/db_handle.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "data/access/am.h"
#include "data/access/remote.h"
#include "base/fatal.h"

namespace quo {

namespace {
struct db_state {
    db_handle* current = nullptr;
    int32_t identity = 0;
};
db_state& dbs()
{
    static db_state s;
    return s;
}
}  // namespace

db_handle*& current_db_handle() { return dbs().current; }

bool change_hooks_active() { return dbs().current && !dbs().current->temporary; }

db_handle* new_db_handle(const char* name)
{
    auto* h = new (std::nothrow) db_handle;
    if (!h)
        return nullptr;
    h->name = strdup(name ? name : "");
    if (!h->name) {
        delete h;
        return nullptr;
    }
    h->identity = ++dbs().identity;
    return h;
}

int free_db_handle(db_handle* h)
{
    if (!h)
        return 0;
    int result = 0;
    // An open transaction does not stop the release: it is reported and gives -1, but the handle
    // is gone afterwards all the same.
    if (h->in_transaction) {
        hook_message("%s: ERROR, Transaction in progress!", ".quo_db");
        if (hooks().ack_message)
            hooks().ack_message();
        result = -1;
    }
    if (h->fd >= 0)
        ::close(h->fd);
    if (h->temporary && h->name)
        ::unlink(h->name);
    std::free(h->name);
    if (dbs().current == h)
        dbs().current = nullptr;
    delete h;
    return result;
}

void close_all_databases()
{
    am_driver rdbms = find_am_driver('I');
    rdbms(am_shutdown, 0, -1, nullptr, 0, nullptr, 0, 0, 0);
    rdbms(am_close_all, 0, -1, nullptr, 0, nullptr, 0, 0, 0);
    server_close_all();
}

}  // namespace quo
