// The transport under the DDE client (base/dde.h): registering a client,
// opening and closing conversations with a service and topic, and the
// execute, poke and request transactions. Linux has no such exchange
// between programs, so the transport installed at start is the null one:
// registering fails and nothing else is ever reached. Tests install a
// transport of their own.
#pragma once

#include <cstdint>
#include <string>

namespace quo::platform {

class dde_transport {
public:
    virtual ~dde_transport() = default;
    // Registers this process as a client only: the instance, 0 on failure.
    virtual uint32_t initialise() = 0;
    virtual void uninitialise(uint32_t instance) = 0;
    // A conversation with service and topic (no conversation context): its
    // handle, 0 when none could be had.
    virtual uintptr_t connect(uint32_t instance, const std::string& service, const std::string& topic) = 0;
    virtual void disconnect(uintptr_t conversation) = 0;
    // The transactions, each within timeout_ms: true when it succeeded. A
    // command and poked data go with their terminator; requested data comes
    // back as text in the text format.
    virtual bool execute(uintptr_t conversation, const std::string& command, uint32_t timeout_ms) = 0;
    virtual bool poke(uintptr_t conversation, const std::string& item, const std::string& data,
                      uint32_t timeout_ms) = 0;
    virtual bool request(uintptr_t conversation, const std::string& item, std::string& data, uint32_t timeout_ms) = 0;
    // The last error of the instance's transactions.
    virtual int last_error(uint32_t instance) = 0;
};

// The installed transport; the null one until another is installed.
dde_transport& dde();
// Installs a transport (nullptr: the null one again). The caller keeps it.
void set_dde_transport(dde_transport* transport);

}  // namespace quo::platform
