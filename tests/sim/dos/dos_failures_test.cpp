// Planned dos failures: the nth call of one kind, the nth call of any kind,
// reads that cover a byte offset, and short reads.
#include <functional>
#include <string>

#include "tests/sim/booted_system.h"
#include "tests/sim/dos/dos_calls.h"

namespace sim_test {
namespace {

using sim::DosOp;

// Plans failures through control() and observes them through the library calls made with dos.
// SetUp opens a 256-byte file before any plan exists, so that Open never counts towards one. A
// plan counts from the moment it is set, which makes the order of calls after it part of each
// test.
class DosFailuresTest : public BootedSystem {
protected:
    void SetUp() override {
        path = scratch.write("data", std::string(256, 'd'));
        file = dos.open(path);
        ASSERT_NE(file, 0u);
    }

    // Makes one call of `op` and answers whether it succeeded.
    bool succeeds(DosOp op) {
        char buffer[4];
        abi::FileInfoBlock fib{};
        switch (op) {
        case DosOp::Open: {
            const uint32_t opened = dos.open(path);
            // Kept open, because closing it here would be a Close call that a plan could count.
            if (opened != 0) spare.push_back(opened);
            return opened != 0;
        }
        case DosOp::Close: {
            // Closes a file of its own so that the fixture's stays usable; the price is an extra
            // Open, which plans count too.
            const uint32_t opened = dos.open(path);
            return dos.close(opened) == -1;
        }
        case DosOp::Read: return dos.read(file, buffer, 4) == 4;
        case DosOp::Seek64: return dos.seek(file, 0) != -1;
        case DosOp::ExamineFH64: return dos.examine(file, fib) == -1;
        }
        return false;
    }

    sim::Dos& control() { return system.dos(); }

    ScratchDirectory scratch;
    DosCalls dos{library(abi::dos::Name)};
    std::string path;
    uint32_t file = 0;
    std::vector<uint32_t> spare;
};

constexpr DosOp kOps[] = {DosOp::Open, DosOp::Close, DosOp::Read, DosOp::Seek64, DosOp::ExamineFH64};

TEST_F(DosFailuresTest, FailCallFailsOnlyTheNthCallOfThatKind) {
    for (DosOp op : kOps) {
        SCOPED_TRACE(static_cast<int>(op));
        EXPECT_TRUE(succeeds(op)) << "calls before the plan do not count";
        control().failCall(op, 2);
        for (DosOp other : kOps) {
            const bool opensAFile = other == DosOp::Open || other == DosOp::Close;
            // Opening and closing both make an Open call, so with a plan on Open either would use
            // up its count before the checks below. With a plan on Close, Open can still run,
            // since it closes nothing.
            if (other == op || (op == DosOp::Open && opensAFile)) continue;
            EXPECT_TRUE(succeeds(other)) << "other kinds do not count";
        }
        EXPECT_TRUE(succeeds(op));
        EXPECT_FALSE(succeeds(op));
        EXPECT_TRUE(succeeds(op)) << "only the nth fails";
    }
}

TEST_F(DosFailuresTest, FailedCallsAreCountedAndAFailedCloseStillClosesTheFile) {
    const uint64_t reads = control().callCount(DosOp::Read);
    control().failCall(DosOp::Read, 1);
    EXPECT_FALSE(succeeds(DosOp::Read));
    EXPECT_EQ(control().callCount(DosOp::Read), reads + 1);

    // Closes the fixture's own file, the only one open, so the count must drop to 0 although the
    // call answers failure.
    control().failCall(DosOp::Close, 1);
    EXPECT_EQ(dos.close(file), 0);
    EXPECT_EQ(control().openFiles(), 0u);
}

TEST_F(DosFailuresTest, FailAnyCallCountsEveryKindButNotOtherCalls) {
    control().failAnyCall(4);
    EXPECT_TRUE(succeeds(DosOp::Read));         // 1
    dos.filePart("a/b");                        // not counted
    EXPECT_EQ(dos.setComment(path, "c"), -1);   // not counted
    EXPECT_TRUE(succeeds(DosOp::Seek64));       // 2
    EXPECT_TRUE(succeeds(DosOp::Open));         // 3
    EXPECT_FALSE(succeeds(DosOp::ExamineFH64)); // 4
    // The plan is spent after its one failure.
    EXPECT_TRUE(succeeds(DosOp::ExamineFH64));

    // A new plan starts counting at 1 again.
    control().failAnyCall(2);
    EXPECT_FALSE(succeeds(DosOp::Close));  // its Open is 1, the Close 2
    // The two still open are the fixture's file and the one the successful Open above left in
    // spare.
    EXPECT_EQ(control().openFiles(), 2u) << "the Close failed, yet its file is gone";
}

TEST_F(DosFailuresTest, AReadCoveringTheOffsetFailsAndLeavesThePosition) {
    control().failReadAtOffset(100);
    char buffer[256];
    // Covers bytes 0 to 99. The next read would start at byte 100 and fails, leaving the position
    // there.
    EXPECT_EQ(dos.read(file, buffer, 100), 100) << "ends just before the offset";
    EXPECT_EQ(dos.read(file, buffer, 1), -1);
    EXPECT_EQ(dos.seek(file, 0, abi::OFFSET_CURRENT), 100);
    EXPECT_EQ(dos.seek(file, 50), 100);
    // Covers bytes 50 to 149. Unlike a planned nth call, the offset goes on failing each read that
    // reaches it.
    EXPECT_EQ(dos.read(file, buffer, 100), -1) << "covers it in the middle";
    EXPECT_EQ(dos.seek(file, 101), 50);
    // From 101, 155 of the 256 bytes remain. Together with the first 100 that makes the 255
    // counted below, so failed reads add nothing.
    EXPECT_EQ(dos.read(file, buffer, 256), 155);
    EXPECT_EQ(control().bytesRead(), 255u);
}

TEST_F(DosFailuresTest, ShortReadsDeliverAtMostTheLimit) {
    control().setShortReads(100);
    char buffer[256];
    EXPECT_EQ(dos.read(file, buffer, 256), 100);
    // The limit is a cap, so a smaller request is met in full. The reads add up to 100 + 50 + 100
    // + 6 = 256, after which the end of the file answers 0.
    EXPECT_EQ(dos.read(file, buffer, 50), 50);
    EXPECT_EQ(dos.read(file, buffer, 256), 100);
    EXPECT_EQ(dos.read(file, buffer, 256), 6);
    EXPECT_EQ(dos.read(file, buffer, 256), 0);
}

TEST_F(DosFailuresTest, AnOffsetOnlyFailsTheReadThatWouldDeliverIt) {
    control().setShortReads(50);
    control().failReadAtOffset(60);
    char buffer[256];
    EXPECT_EQ(dos.read(file, buffer, 256), 50) << "the short read stops before the offset";
    // Starts at 50 and would deliver bytes 50 to 99, which include 60. The first read asked for
    // that byte too, but was cut to bytes 0 to 49 and so passed.
    EXPECT_EQ(dos.read(file, buffer, 256), -1);
}

TEST_F(DosFailuresTest, ClearFailuresDropsEveryPlan) {
    // Any one of these four plans left in place would spoil the read below: three would fail it,
    // and the short-read limit would cut it to 1 byte.
    control().failCall(DosOp::Read, 1);
    control().failAnyCall(1);
    control().failReadAtOffset(0);
    control().setShortReads(1);
    control().clearFailures();
    char buffer[256];
    EXPECT_EQ(dos.read(file, buffer, 256), 256);
}

}  // namespace
}  // namespace sim_test
