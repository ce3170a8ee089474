// The screen-saver inhibition asks once, releases with the cookie it got, and gives up quietly
// when the desktop refuses.

#include "screen_saver.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Stands in for the desktop service: it records every call in the caller's list, which must
// outlive it, and hands out cookie 42 unless built to refuse, in which case Inhibit returns no
// cookie.
class TFakeService : public TInhibitService {
public:
    explicit TFakeService(QStringList& calls, bool refuse) : FCalls(calls), FRefuse(refuse) {}
    std::optional<uint32_t> Inhibit(const QString&) override {
        FCalls << "inhibit";
        if (FRefuse) return std::nullopt;
        return 42;
    }
    void UnInhibit(uint32_t cookie) override { FCalls << QString("release %1").arg(cookie); }

private:
    QStringList& FCalls;
    bool FRefuse;
};

// Repeated Set(true) and Set(false) each reach the service once, so the two pairs give one inhibit
// and one release. The last Set(true) inhibits again, and leaving the inner block releases it,
// which makes four calls in all.
TEST(ScreenSaver, InhibitsOnceAndReleasesWithItsCookie) {
    QStringList calls;
    {
        TScreenSaverInhibitor inhibitor(std::make_unique<TFakeService>(calls, false));
        inhibitor.Set(true);
        inhibitor.Set(true);
        EXPECT_TRUE(inhibitor.Active());
        inhibitor.Set(false);
        inhibitor.Set(false);
        EXPECT_FALSE(inhibitor.Active());
        inhibitor.Set(true); // released when it goes
    }
    EXPECT_EQ(calls, QStringList({"inhibit", "release 42", "inhibit", "release 42"}));
}

// A refused Inhibit leaves the inhibitor inactive, so the later Set(false) has no cookie and makes
// no UnInhibit call.
TEST(ScreenSaver, ARefusalLeavesNothingToRelease) {
    QStringList calls;
    TScreenSaverInhibitor inhibitor(std::make_unique<TFakeService>(calls, true));
    inhibitor.Set(true);
    EXPECT_FALSE(inhibitor.Active());
    inhibitor.Set(false);
    EXPECT_EQ(calls, QStringList{"inhibit"});
}

} // namespace
