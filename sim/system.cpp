// The System: boots exec and the service libraries, and offers the host
// side's calls, which go through exec's jump table like any caller's.
#include "sim/system.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "abi/operations.h"
#include "sim/emulation.h"
#include "sim/exec/exec_vectors.h"
#include "sim/exec/library_list.h"
#include "sim/exec/system_impl.h"

namespace sim {

namespace {
// One System at a time per process.
std::atomic<System*> currentSystem{nullptr};
std::atomic<System::Impl*> currentImpl{nullptr};

constexpr LibrarySpec kExecSpec{true, 51, 0};
constexpr uint32_t kExecPositiveSize = sizeof(abi::Library) + 4;

[[noreturn]] void fail(const char* message) {
    std::fprintf(stderr, "simulated system: %s\n", message);
    std::abort();
}

}  // namespace

System::Impl* runningSystem() {
    return currentImpl.load();
}

System::Impl::Impl(System& owner, BootConfig config)
    : owner(owner),
      config(std::move(config)),
      libraryDir(this->config.libraryDir.empty() ? defaultLibraryDir() : this->config.libraryDir),
      debug(this->config.echoDebug) {
    exec::newList(libraries);
}

System::Impl::~Impl() { segments.unloadAll(); }

void System::Impl::boot() {
    // The image finds the task's handle at r2 on PowerPC; a program whose
    // first thread-local block is not the handle's cannot run it.
    if (!handleAtThreadPointer()) fail("the EmulHandle is not at the thread pointer: its thread-local block must come first");
    const ServiceVectors vectors = exec::execVectors();
    execBase = makeSystemLibrary(owner, "exec.library", kExecSpec, vectors.array(), kExecPositiveSize, this,
                                 vectors.nativeOffsets());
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
    currentImpl = impl_.get();
    impl_->boot();
}

System::~System() {
    currentImpl = nullptr;
    impl_.reset();
    currentSystem = nullptr;
}

abi::Library* System::execBase() const { return impl_->execBase; }

abi::Library* System::openLibrary(const char* name, uint32_t version) {
    return call<abi::op::exec::OpenLibrary>(execBase(), name, version);
}

void System::closeLibrary(abi::Library* base) { call<abi::op::exec::CloseLibrary>(execBase(), base); }

uint32_t System::removeLibrary(abi::Library* base) { return call<abi::op::exec::RemLibrary>(execBase(), base); }

abi::Library* System::findLibrary(const char* name) const { return impl_->findLibrary(name); }
void System::setLibrary(const char* name, LibrarySpec spec) { impl_->setLibrary(name, spec); }

Memory& System::memory() { return impl_->memory; }
Dos& System::dos() { return *impl_->dosService; }
Keymap& System::keymap() { return *impl_->keymapService; }
Muimaster& System::muimaster() { return *impl_->muimasterService; }
DebugLog& System::debug() { return impl_->debug; }
LibraryStats System::stats(const char* name) const { return impl_->stats.of(name); }
size_t System::loadedImages() const { return impl_->segments.loaded(); }
std::vector<std::string> System::closedLibraries() const { return impl_->stats.closeOrder(); }

void System::forgetHistory() {
    impl_->memory.forgetFreed();
    impl_->stats.forgetCloseOrder();
    if (impl_->keymapService) impl_->keymapService->clearLookups();
}
std::vector<std::string> System::semaphoreErrors() const { return impl_->semaphores.errors(); }
std::vector<std::string> System::callErrors() const { return impl_->calls.errors(); }

void System::forbid() { call<abi::op::exec::Forbid>(execBase()); }
void System::permit() { call<abi::op::exec::Permit>(execBase()); }
bool System::forbidden() const { return impl_->forbid.held(); }

}  // namespace sim
