// Forbid: one lock for the whole system with a nest count for the task
// that holds it. A task that has to wait while holding it (for a
// semaphore, for a library to load) breaks it: releases it fully, waits,
// then takes it again with the same count.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace sim::exec {

class Forbid {
public:
    void enter();
    void leave();  // a leave without an enter is ignored
    bool held() const;  // by any task

    // Releases the caller's hold fully and answers its nest count (0 when
    // it held none); restore() takes it again with that count.
    int breakHold();
    void restore(int nestCount);

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id owner_;
    int nestCount_ = 0;
};

// Breaks the caller's Forbid for the lifetime of the object.
class ForbidBreak {
public:
    explicit ForbidBreak(Forbid& forbid) : forbid_(forbid), nestCount_(forbid.breakHold()) {}
    ~ForbidBreak() { forbid_.restore(nestCount_); }
    ForbidBreak(const ForbidBreak&) = delete;
    ForbidBreak& operator=(const ForbidBreak&) = delete;

private:
    Forbid& forbid_;
    int nestCount_;
};

// Holds Forbid for the lifetime of the object.
class Forbidden {
public:
    explicit Forbidden(Forbid& forbid) : forbid_(forbid) { forbid_.enter(); }
    ~Forbidden() { forbid_.leave(); }
    Forbidden(const Forbidden&) = delete;
    Forbidden& operator=(const Forbidden&) = delete;

private:
    Forbid& forbid_;
};

}  // namespace sim::exec
