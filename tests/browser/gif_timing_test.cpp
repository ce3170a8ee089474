/*
 * Checks the per-file GIF interval, which is kept between 10 and 100000. The speed keys step it
 * down or up by a tenth of itself. Intervals live in giftiming.ini under a temporary home, in a
 * [Timing] section keyed by the file's full path. They are read back clamped or else as the
 * caller's default, written only when remembering is on, and removed once equal to the default.
 * Paths holding profile syntax round-trip, and a write that cannot create the profile is ignored.
 */
#include "gif_timing.h"

#include "platform_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Passed as the default to every read and write. A value equal to it is dropped from the profile
// rather than stored.
constexpr int defaultInterval = 500;

struct KeyCase {
    int Interval, Faster, Slower;
};

// The tenth is cut to a whole number. 15 gives 15-1.5=13.5, so 13, and 15+1.5=16.5, so 16. 99
// gives 89 and 108. Results stay within 10..100000: 10 cannot go faster, 9 becomes 10 either way,
// and 95000 slower would be 104500, capped at 100000.
TEST(GifTiming, SpeedKeysStepByATenthWithinTheBounds) {
    const KeyCase cases[] = {
        {500, 450, 550}, {15, 13, 16},  {11, 10, 12},           {10, 10, 11},
        {9, 10, 10},     {99, 89, 108}, {95000, 85500, 100000}, {100000, 90000, 100000},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Interval);
        EXPECT_EQ(FasterGifInterval(c.Interval), c.Faster);
        EXPECT_EQ(SlowerGifInterval(c.Interval), c.Slower);
    }
}

class GifTimingFiles : public ::testing::Test {
protected:
    QString Profile() const { return Home.Path() + "giftiming.ini"; }
    void Store(const QByteArray& text) const { WriteWholeFile(Profile(), text); }
    // Reads /pics/a.gif unless another path is given, always against the temporary home and the
    // 500 default.
    int Read(const QString& file = QStringLiteral("/pics/a.gif")) const {
        return ReadGifInterval(Home.Path(), file, defaultInterval);
    }

    TTempHome Home;
};

// The section name matches in any case, with CRLF or LF line ends. Another file or another section
// gives the default. 5, 0 and -40 rise to 10, and 250000 falls to 100000. Empty values, decimals,
// trailing units and a number past int range give the default instead of a clamped value.
TEST_F(GifTimingFiles, StoredIntervalReadClampedOrTheDefault) {
    EXPECT_EQ(Read(), defaultInterval) << "no profile";
    struct Case {
        const char* Text;
        int Expected;
    } cases[] = {
        {"[Timing]\r\n/pics/a.gif=300\r\n", 300},
        {"[timing]\n/pics/a.gif=300\n", 300},
        {"[Timing]\r\n/pics/b.gif=300\r\n", defaultInterval},
        {"[Other]\r\n/pics/a.gif=300\r\n", defaultInterval},
        {"[Timing]\r\n/pics/a.gif=5\r\n", 10},
        {"[Timing]\r\n/pics/a.gif=0\r\n", 10},
        {"[Timing]\r\n/pics/a.gif=-40\r\n", 10},
        {"[Timing]\r\n/pics/a.gif=250000\r\n", 100000},
        {"[Timing]\r\n/pics/a.gif=\r\n", defaultInterval},
        {"[Timing]\r\n/pics/a.gif=abc\r\n", defaultInterval},
        {"[Timing]\r\n/pics/a.gif=12.5\r\n", defaultInterval},
        {"[Timing]\r\n/pics/a.gif=300ms\r\n", defaultInterval},
        {"[Timing]\r\n/pics/a.gif=99999999999999999999\r\n", defaultInterval},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Store(c.Text);
        EXPECT_EQ(Read(), c.Expected);
    }
}

// The last argument of WriteGifInterval switches remembering. With it off nothing is written, and
// an old value stays. Storing the default with no profile creates no file. Writing keeps the
// existing comment and keys and appends the new key, and 4 is stored as 10.
TEST_F(GifTimingFiles, OnlyARememberedSpeedOtherThanTheDefaultIsKept) {
    const QString file = QStringLiteral("/pics/a.gif");
    WriteGifInterval(Home.Path(), file, 300, defaultInterval, false);
    EXPECT_FALSE(QFile::exists(Profile())) << "remember off";
    WriteGifInterval(Home.Path(), file, defaultInterval, defaultInterval, true);
    EXPECT_FALSE(QFile::exists(Profile())) << "nothing to store, nothing to delete";

    Store("; speeds\r\n[Timing]\r\n/pics/b.gif=70\r\n");
    WriteGifInterval(Home.Path(), file, 300, defaultInterval, true);
    EXPECT_EQ(ReadWholeFile(Profile()),
              "; speeds\r\n[Timing]\r\n/pics/b.gif=70\r\n/pics/a.gif=300\r\n");
    EXPECT_EQ(Read(file), 300);

    WriteGifInterval(Home.Path(), file, 450, defaultInterval, false);
    EXPECT_EQ(Read(file), 300) << "remember off leaves the stored speed";
    WriteGifInterval(Home.Path(), file, 4, defaultInterval, true);
    EXPECT_EQ(Read(file), 10) << "stored clamped";

    // Back at the default: the key goes, so the old speed does not come back.
    WriteGifInterval(Home.Path(), file, defaultInterval, defaultInterval, true);
    EXPECT_EQ(ReadWholeFile(Profile()), "; speeds\r\n[Timing]\r\n/pics/b.gif=70\r\n");
    EXPECT_EQ(Read(file), defaultInterval);
    EXPECT_EQ(Read(QStringLiteral("/pics/b.gif")), 70);
}

TEST_F(GifTimingFiles, PathsThatLookLikeProfileSyntaxRoundTrip) {
    const QString paths[] = {QStringLiteral("/pics/a=b.gif"), QStringLiteral("[x]/c.gif"),
                             QStringLiteral(";d.gif"), QStringLiteral("/pics/50%.gif"),
                             QStringLiteral("/pics/line\nbreak.gif")};
    int interval = 100;
    // Intervals 100 to 104 go to the five paths in order, so each read can be matched to its own
    // path.
    for (const QString& path : paths) WriteGifInterval(Home.Path(), path, interval++, 500, true);
    interval = 100;
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(Read(path), interval++);
    }
    EXPECT_EQ(Read(QStringLiteral("/pics/a")), defaultInterval) << "\"=\" does not end the key";
}

// The data folder lies inside a plain file, so the profile cannot be created. The write must not
// throw, and the read falls back to 500.
TEST_F(GifTimingFiles, AFailedWriteIsIgnored) {
    WriteWholeFile(Home.Path() + "plain", "not a folder");
    const QString data = Home.Path() + "plain/";
    EXPECT_NO_THROW(WriteGifInterval(data, QStringLiteral("/pics/a.gif"), 300, 500, true));
    EXPECT_EQ(ReadGifInterval(data, QStringLiteral("/pics/a.gif"), 500), 500);
}

} // namespace
