#include "board/connection_pool.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace pyrelle {
namespace {

// A connection that says which it is and whether it still works.
struct FakeConnection {
    int number = 0;
    bool broken = false;
};

// A pool whose first connection is number 1 and whose later ones count up from 2, or fail
// to open with `refusal` when it is set.
struct Fixture {
    int opened = 0;
    std::optional<std::string> refusal;
    ConnectionPool<FakeConnection> pool;

    explicit Fixture(ConnectionPool<FakeConnection>::Usable usable = nullptr)
        : pool([this] { return open(); }, std::make_unique<FakeConnection>(FakeConnection{1}),
               std::move(usable)) {}

    Result<std::unique_ptr<FakeConnection>> open() {
        if (refusal) return Failure{*refusal};
        opened += 1;
        return std::make_unique<FakeConnection>(FakeConnection{1 + opened});
    }

    // The number of the connection a request gets.
    int number_used() {
        auto used =
            pool.with_connection<int>([](FakeConnection& c) -> Result<int> { return c.number; });
        return used.ok() ? used.value() : -1;
    }
};

bool works(const FakeConnection& c) {
    return !c.broken;
}

TEST(ConnectionPool, AConnectionGivenBackServesTheNextRequest) {
    Fixture f;
    EXPECT_EQ(f.number_used(), 1);
    EXPECT_EQ(f.number_used(), 1);
    EXPECT_EQ(f.opened, 0);
}

TEST(ConnectionPool, ARequestWhileTheOnlyConnectionIsInUseOpensAnotherThenBothAreKept) {
    Fixture f;
    auto outer = f.pool.with_connection<int>([&](FakeConnection& c) -> Result<int> {
        EXPECT_EQ(f.number_used(), 2);  // 1 is this request's
        return c.number;
    });
    ASSERT_TRUE(outer.ok());
    EXPECT_EQ(outer.value(), 1);
    EXPECT_EQ(f.opened, 1);
    // Two requests at once again: both idle connections serve, none is opened.
    auto again = f.pool.with_connection<int>(
        [&](FakeConnection& c) -> Result<int> { return c.number * 10 + f.number_used(); });
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.value() == 12 || again.value() == 21) << again.value();
    EXPECT_EQ(f.opened, 1);
}

TEST(ConnectionPool, AConnectionFoundBrokenIsDroppedAndTheNextRequestOpensAnother) {
    Fixture f(works);
    auto used = f.pool.with_connection<int>([](FakeConnection& c) -> Result<int> {
        c.broken = true;
        return Failure{"lecture : connexion perdue"};
    });
    ASSERT_FALSE(used.ok());
    EXPECT_EQ(used.error(), "lecture : connexion perdue");  // the request's own failure
    EXPECT_EQ(f.number_used(), 2);
    EXPECT_EQ(f.number_used(), 2);  // a working one is kept
    EXPECT_EQ(f.opened, 1);
}

TEST(ConnectionPool, WithoutAUsableCheckEveryConnectionIsKept) {
    Fixture f;
    auto used = f.pool.with_connection<int>([](FakeConnection& c) -> Result<int> {
        c.broken = true;
        return c.number;
    });
    ASSERT_TRUE(used.ok());
    EXPECT_EQ(f.number_used(), 1);
    EXPECT_EQ(f.opened, 0);
}

TEST(ConnectionPool, AConnectionThatCannotBeOpenedSaysWhyAndRunsNothing) {
    Fixture f;
    bool ran_inner = false;
    auto outer = f.pool.with_connection<std::string>([&](FakeConnection&) -> Result<std::string> {
        f.refusal = "base t.sqlite : unable to open database file";
        auto inner = f.pool.with_connection<int>([&](FakeConnection&) -> Result<int> {
            ran_inner = true;
            return 0;
        });
        return inner.ok() ? std::string("ouverte") : inner.error();
    });
    ASSERT_TRUE(outer.ok());
    EXPECT_EQ(outer.value(), "base t.sqlite : unable to open database file");
    EXPECT_FALSE(ran_inner);
    // The connection in use when the other could not be opened is still kept.
    f.refusal.reset();
    EXPECT_EQ(f.number_used(), 1);
}

}  // namespace
}  // namespace pyrelle
