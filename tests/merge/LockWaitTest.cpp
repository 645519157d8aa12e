// A lock held by another session: the run waits a bounded time for it, then
// fails with the server's lock-wait error and leaves the target as it was.
#include "MergeFixture.h"
#include "merge/RunValues.h"
#include "support/ConnectionTestAccess.h"
#include "support/ProgramTexts.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace harvoln::mergetest {
namespace {

using namespace test::texts;

class LockWaitTest : public MergeTest {};

TEST_F(LockWaitTest, TableLockedElsewhereFailsTheRunAfterTheLockWait)
{
    AddCustomer(source_, 1, 10);
    const auto targetBefore = Checksums(target_);
    const auto locker = test::Connect();
    locker->Exec("LOCK TABLES " + Tgt("Userdb") + " READ");

    // Should the run wait on regardless, the lock goes after half a minute
    // and the run then goes through, failing the test instead of hanging it.
    std::mutex mutex;
    std::condition_variable runEnded;
    bool ended = false;
    std::thread release([&] {
        std::unique_lock lock(mutex);
        runEnded.wait_for(lock, std::chrono::seconds(30), [&] { return ended; });
        locker->Exec("UNLOCK TABLES");
    });
    std::exception_ptr failure;
    {
        test::ScopedLockWait shortWaits(2);
        failure = Run();
    }
    {
        std::lock_guard lock(mutex);
        ended = true;
    }
    runEnded.notify_one();
    release.join();

    ASSERT_TRUE(failure) << "the run went through; log:\n" << view_->LogText().toStdString();
    EXPECT_NE(MessageOf(failure).find("Błąd MySQL 1205"), std::string::npos) << MessageOf(failure);
    ASSERT_FALSE(view_->LogLines().isEmpty());
    EXPECT_EQ(view_->LogLines().last(), kRunFailed);
    EXPECT_FALSE(Dc1->InTransaction());
    EXPECT_EQ(Checksums(target_), targetBefore);
}

}  // namespace
}  // namespace harvoln::mergetest
