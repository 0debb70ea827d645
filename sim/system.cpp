// The System: boots exec and the built-in libraries, and offers the host
// side's calls, which go through exec's jump table like any caller's.
#include "sim/system.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "abi/operations.h"
#include "sim/emulation/thread_handle.h"
#include "sim/system_impl.h"

namespace sim {

namespace {
// One System at a time per process: EmulCallDirectOS records its refusals
// in the one that exists.
std::atomic<System*> currentSystem{nullptr};

[[noreturn]] void fail(const char* message) {
    std::fprintf(stderr, "simulated system: %s\n", message);
    std::abort();
}

}  // namespace

System::Impl::Impl(const BootConfig& config) : exec(config) {
    exec.addBuiltIn({abi::dos::Name, &dos, config.dos});
    exec.addBuiltIn({abi::intuition::Name, &intuition, config.intuition});
    exec.addBuiltIn({abi::utility::Name, &utility, config.utility});
    exec.addBuiltIn({abi::keymap::Name, &keymap, config.keymap});
    exec.addBuiltIn({abi::muimaster::Name, &muimaster, config.muimaster, true, config.muimasterLoadDelay});
}

System::System(BootConfig config) {
    System* none = nullptr;
    if (!currentSystem.compare_exchange_strong(none, this)) fail("only one System may exist at a time");
    // The image finds the task's handle at r2 on PowerPC; a program whose
    // first thread-local block is not the handle's cannot run it.
    if (!handleAtThreadPointer()) {
        fail("the EmulHandle is not at the thread pointer: its thread-local block must come first");
    }
    impl_ = std::make_unique<Impl>(config);
}

System::~System() {
    impl_.reset();
    currentSystem = nullptr;
}

abi::Library* System::execBase() const { return impl_->exec.base(); }

abi::Library* System::openLibrary(const char* name, uint32_t version) {
    return call<abi::op::exec::OpenLibrary>(execBase(), name, version);
}

void System::closeLibrary(abi::Library* base) { call<abi::op::exec::CloseLibrary>(execBase(), base); }

uint32_t System::removeLibrary(abi::Library* base) { return call<abi::op::exec::RemLibrary>(execBase(), base); }

abi::Library* System::findLibrary(const char* name) const { return impl_->exec.findLibrary(name); }
void System::setLibrary(const char* name, LibrarySpec spec) { impl_->exec.setLibrary(name, spec); }

Memory& System::memory() { return impl_->exec.memory(); }
Dos& System::dos() { return impl_->dos; }
Keymap& System::keymap() { return impl_->keymap; }
Muimaster& System::muimaster() { return impl_->muimaster; }
DebugLog& System::debug() { return impl_->exec.debug(); }
LibraryStats System::stats(const char* name) const { return impl_->exec.stats().of(name); }
size_t System::loadedImages() const { return impl_->exec.loader().segments().loaded(); }
std::vector<std::string> System::closedLibraries() const { return impl_->exec.stats().closeOrder(); }

void System::forgetHistory() {
    impl_->exec.memory().forgetFreed();
    impl_->exec.stats().forgetCloseOrder();
    impl_->keymap.clearLookups();
}
std::vector<std::string> System::semaphoreErrors() const { return impl_->exec.semaphores().errors(); }
std::vector<std::string> System::callErrors() const { return impl_->calls.errors(); }

void System::forbid() { call<abi::op::exec::Forbid>(execBase()); }
void System::permit() { call<abi::op::exec::Permit>(execBase()); }
bool System::forbidden() const { return impl_->exec.forbid().held(); }

}  // namespace sim
