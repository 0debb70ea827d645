// The System: boots exec and the service libraries, and offers the host
// side's calls, which go through exec's jump table like any caller's.
#include "sim/system.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "abi/offsets.h"
#include "sim/exec/exec_vectors.h"
#include "sim/exec/library_list.h"
#include "sim/exec/system_impl.h"

namespace sim {

namespace {
// One System at a time per process.
std::atomic<System*> currentSystem{nullptr};

constexpr LibrarySpec kExecSpec{true, 51, 0};
constexpr uint32_t kExecPositiveSize = sizeof(abi::Library) + 4;

[[noreturn]] void fail(const char* message) {
    std::fprintf(stderr, "simulated system: %s\n", message);
    std::abort();
}

uint32_t callExec(abi::Library* execBase, int32_t offset, abi::Registers regs = {}) {
    return abi::callSlot(execBase, offset, regs);
}
}  // namespace

System::Impl::Impl(System& owner, BootConfig config)
    : owner(owner),
      config(std::move(config)),
      libraryDir(this->config.libraryDir.empty() ? defaultLibraryDir() : this->config.libraryDir),
      debug(this->config.echoDebug) {
    exec::newList(libraries);
}

System::Impl::~Impl() { segments.unloadAll(); }

void System::Impl::boot() {
    execBase = makeSystemLibrary(owner, "exec.library", kExecSpec, exec::execVectors(), kExecPositiveSize, this);
    addLibrary(execBase);

    dosService = makeDosService();
    utilityService = makeUtilityService();
    keymapService = makeKeymapService();
    intuitionService = makeIntuitionService();
    muimasterService = makeMuimasterService();
    systemLibraries.add({abi::dos::Name, dosService.get(), config.dos});
    systemLibraries.add({abi::intuition::Name, intuitionService.get(), config.intuition});
    systemLibraries.add({abi::utility::Name, utilityService.get(), config.utility});
    systemLibraries.add({abi::keymap::Name, keymapService.get(), config.keymap});
    systemLibraries.add({abi::muimaster::Name, muimasterService.get(), config.muimaster, true});

    exec::Forbidden held(forbid);
    for (exec::SystemLibrary& library : systemLibraries.all()) {
        if (!library.diskBased && library.spec.present) buildSystemLibrary(library);
    }
}

System::System(BootConfig config) {
    System* none = nullptr;
    if (!currentSystem.compare_exchange_strong(none, this)) fail("only one System may exist at a time");
    impl_ = std::make_unique<Impl>(*this, std::move(config));
    impl_->boot();
}

System::~System() {
    impl_.reset();
    currentSystem = nullptr;
}

abi::Library* System::execBase() const { return impl_->execBase; }

abi::Library* System::openLibrary(const char* name, uint32_t version) {
    abi::Registers regs{};
    regs.a[1] = abi::addressOf(name);
    regs.d[0] = version;
    return abi::pointerAt<abi::Library>(callExec(execBase(), abi::exec::OpenLibrary, regs));
}

void System::closeLibrary(abi::Library* base) {
    abi::Registers regs{};
    regs.a[1] = abi::addressOf(base);
    callExec(execBase(), abi::exec::CloseLibrary, regs);
}

uint32_t System::removeLibrary(abi::Library* base) {
    abi::Registers regs{};
    regs.a[1] = abi::addressOf(base);
    return callExec(execBase(), abi::exec::RemLibrary, regs);
}

abi::Library* System::findLibrary(const char* name) const { return impl_->findLibrary(name); }
void System::setLibrary(const char* name, LibrarySpec spec) { impl_->setLibrary(name, spec); }

Memory& System::memory() { return impl_->memory; }
Dos& System::dos() { return *impl_->dosService; }
Keymap& System::keymap() { return *impl_->keymapService; }
Muimaster& System::muimaster() { return *impl_->muimasterService; }
DebugLog& System::debug() { return impl_->debug; }
LibraryStats System::stats(const char* name) const { return impl_->stats.of(name); }
std::vector<std::string> System::semaphoreErrors() const { return impl_->semaphores.errors(); }

void System::forbid() { callExec(execBase(), abi::exec::Forbid); }
void System::permit() { callExec(execBase(), abi::exec::Permit); }
bool System::forbidden() const { return impl_->forbid.held(); }

}  // namespace sim
