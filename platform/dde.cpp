/*
 * Keeps one process-wide pointer to the current DDE transport, which starts at a built-in one that
 * refuses to register, connect or transact.
 */
#include "platform/dde.h"

namespace quo::platform {

namespace {

// No program on Linux serves DDE: a client cannot register.
class null_transport final : public dde_transport {
public:
    uint32_t initialise() override { return 0; }
    void uninitialise(uint32_t) override {}
    uintptr_t connect(uint32_t, const std::string&, const std::string&) override { return 0; }
    void disconnect(uintptr_t) override {}
    bool execute(uintptr_t, const std::string&, uint32_t) override { return false; }
    bool poke(uintptr_t, const std::string&, const std::string&, uint32_t) override { return false; }
    bool request(uintptr_t, const std::string&, std::string&, uint32_t) override { return false; }
    int last_error(uint32_t) override { return 0; }
};

null_transport none;
// Never null, so dde() can dereference it unchecked.
dde_transport* installed = &none;

}  // namespace

dde_transport& dde() { return *installed; }

// The pointer is stored without ownership: a transport must outlive its installation, so install
// another or nullptr before destroying it.
void set_dde_transport(dde_transport* transport) { installed = transport ? transport : &none; }

}  // namespace quo::platform
