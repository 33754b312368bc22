// Gain texts, band captions and the .geq file, without a window.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <csignal>

#include "support/filesizelimit.h"
#include "editors/eq/geqsettings.h"
#include "localescope.h"

using namespace veltrana;

namespace {

// Tests the text helpers and the .geq file functions without a window. Gain codes 0..60 become
// signed half-decibel texts that follow the locale's decimal mark, and band indexes become
// frequency captions. A GeqCodes array of 64 codes becomes a text with one quoted code per line,
// and parseGeqFile reads it back. The parse tests check the codes, the count read or the refusal
// message; the save tests check that saveGeqFile replaces a file whole and keeps the old one when
// the write fails. pattern gives slot k the code (k*7)%61, so every code is in range.
GeqCodes pattern() {
    GeqCodes codes{};
    for (int k = 0; k < kGeqFileCodes; ++k) codes[k] = (k * 7) % 61;
    return codes;
}

// Concatenates count copies of line; a count of 0 gives an empty array.
QByteArray repeatLine(const QByteArray& line, int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i) text += line;
    return text;
}

}  // namespace

TEST(GeqText, GainTextFollowsTheLocaleDecimalMark) {
    struct Case {
        int code;
        const char* point;
        const char* comma;
    };
    // The table bears out code c meaning (30 - c) / 2 dB: code 1 gives 29 / 2 = +14.5 and code 31
    // gives -0.5. Whole values have no decimal part, and 0 dB has no sign.
    const Case cases[] = {{0, "+15", "+15"}, {1, "+14.5", "+14,5"}, {29, "+0.5", "+0,5"},
                          {30, "0", "0"},    {31, "-0.5", "-0,5"},  {59, "-14.5", "-14,5"},
                          {60, "-15", "-15"}};
    for (const Case& c : cases) {
        EXPECT_EQ(buildGEQstr(c.code), QLatin1String(c.point)) << c.code;
        // The scope lives inside the loop body, so German applies only to the second check and
        // ends with each pass; the next case's first check runs in the default locale again.
        LocaleScope german{QLocale(QLocale::German)};
        EXPECT_EQ(buildGEQstr(c.code), QLatin1String(c.comma)) << c.code;
    }
    // Code 27 is (30 - 27) / 2 = +1.5 dB. The tooltip appends " db" to the value text; the
    // last-value text puts the channel first, 0 for L and 1 for R, and " dB" after.
    EXPECT_EQ(geqValueTooltip(buildGEQstr(27)), "+1.5 db");
    EXPECT_EQ(geqLastValueText(0, buildGEQstr(36)), "L: -3 dB");
    EXPECT_EQ(geqLastValueText(1, buildGEQstr(30)), "R: 0 dB");
}

TEST(GeqText, BandCaptionsAndTooltips) {
    const QStringList& captions = geqFrequencyCaptions();
    // There is one caption per band; tooltips for bands 18 and 30 add " hz" to the caption.
    ASSERT_EQ(captions.size(), kGeqBands);
    EXPECT_EQ(captions.first(), "20");
    EXPECT_EQ(captions[2], "31.5");
    EXPECT_EQ(captions[20], "2K");  // written " 2K": blanks go
    EXPECT_EQ(captions[21], "2.5K");
    EXPECT_EQ(captions.last(), "20K");
    EXPECT_EQ(geqFrequencyTooltip(0), "20");
    EXPECT_EQ(geqFrequencyTooltip(18), "1.25K hz");
    EXPECT_EQ(geqFrequencyTooltip(30), "20K hz");
}

TEST(GeqFile, TextIsOneQuotedCodePerLineWithCrLf) {
    GeqCodes neutral;
    // All 64 slots at the neutral code give 64 identical lines, each the quoted 30 followed by CR
    // LF.
    neutral.fill(kGeqNeutralCode);
    EXPECT_EQ(geqFileText(neutral), repeatLine("\"30\"\r\n", 64));

    GeqCodes codes = neutral;
    codes[geqLeftBand(0)] = 0;
    codes[geqRightBand(30)] = 60;
    codes[geqGain(0)] = 5;
    codes[geqGain(1)] = 7;
    // Splitting on LF keeps each CR at the end of its piece, which is why the expected lines end
    // in \r.
    const QList<QByteArray> lines = geqFileText(codes).split('\n');
    ASSERT_EQ(lines.size(), 65);  // the last line end leaves an empty rest
    EXPECT_EQ(lines[0], "\"0\"\r");
    EXPECT_EQ(lines[61], "\"60\"\r");
    EXPECT_EQ(lines[62], "\"5\"\r");
    EXPECT_EQ(lines[63], "\"7\"\r");
    EXPECT_EQ(lines[64], "");
}

TEST(GeqFile, ReadsBackWhatItWrote) {
    // A round trip through the writer and the parser must give back every one of the 64 codes
    // unchanged.
    const GeqFileContents back = parseGeqFile(geqFileText(pattern()));
    ASSERT_TRUE(back.codes) << back.error.toStdString();
    EXPECT_EQ(*back.codes, pattern());
}

TEST(GeqFile, ReadsItemsTheWayTheyAreWritten) {
    struct Case {
        const char* name;
        QByteArray text;
        int first;  // expected code of item 1
        int last;   // expected code of item 64
    };
    // rest62 supplies 62 quoted 30s, so each text has 12 as item 1 and 44 as item 64. Index 30
    // checks that the middle items parse in every format.
    const QByteArray rest62 = repeatLine("\"30\"\r\n", 62);
    const Case cases[] = {
        {"bare numbers, LF only", "12\n" + repeatLine("30\n", 62) + "44\n", 12, 44},
        {"commas separate items", "12,13," + repeatLine("30,", 61) + "44", 12, 44},
        {"no line end after the last item", "\"12\"\r\n" + rest62 + "\"44\"", 12, 44},
        {"blank lines at the end", "\"12\"\r\n" + rest62 + "\"44\"\r\n\r\n\r\n", 12, 44},
        {"blanks around items", "  12 \r\n" + rest62 + "\" 44\"\r\n", 12, 44},
        {"leading zeros", "\"012\"\r\n" + rest62 + "\"0044\"\r\n", 12, 44},
        {"items after the 64th are ignored", "1\r\n" + rest62 + "2\r\n99\r\nxyz\r\n", 1, 2},
    };
    for (const Case& c : cases) {
        // In the last case, 99 and xyz follow the 64th item and parsing still succeeds: nothing
        // past item 64 is checked.
        const GeqFileContents r = parseGeqFile(c.text);
        ASSERT_TRUE(r.codes) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ((*r.codes)[0], c.first) << c.name;
        EXPECT_EQ((*r.codes)[63], c.last) << c.name;
        EXPECT_EQ((*r.codes)[30], 30) << c.name;
    }
}

// A short file gives the codes it holds, as far as it goes.
TEST(GeqFile, AShortFileGivesTheCodesItHolds) {
    // count is how many items were read. For 40 lines it is 40, with codes[0] = 12 and codes[39] =
    // 44. An empty text and blank lines alone both succeed with count 0.
    const struct {
        const char* name;
        QByteArray text;
        int count;
    } cases[] = {
        {"empty", "", 0},
        {"blank lines only", "\r\n\r\n", 0},
        {"40 lines", "\"12\"\r\n" + repeatLine("\"30\"\r\n", 38) + "\"44\"\r\n", 40},
        {"63 lines", "\"12\"\r\n" + repeatLine("\"30\"\r\n", 61) + "\"44\"\r\n", 63},
    };
    for (const auto& c : cases) {
        const GeqFileContents r = parseGeqFile(c.text);
        ASSERT_TRUE(r.codes) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(r.count, c.count) << c.name;
        if (c.count > 0) {
            EXPECT_EQ((*r.codes)[0], 12) << c.name;
            EXPECT_EQ((*r.codes)[c.count - 1], 44) << c.name;
        }
    }
}

// A file is refused whole, naming the first item at fault, when one of its first 64 items
// has no leading number or one that rounds outside 0..60.
TEST(GeqFile, RefusesItemsWithoutANumberInRange) {
    struct Case {
        const char* name;
        QByteArray text;
        const char* reason;  // part of the message
    };
    // rest63 is 63 good items, so a bad item placed before it is item 1 and one placed after it is
    // item 64. A blank line in the middle counts as an empty item, unlike blank lines at the end.
    const QByteArray rest63 = repeatLine("\"30\"\r\n", 63);
    const Case cases[] = {
        {"a word in a short file", "\"30\"\r\nhello\r\n", "value 2 (\"hello\")"},
        {"61 as the last item", rest63 + "\"61\"\r\n",
         "value 64 (\"61\") is not a number in 0..60"},
        {"60.6 rounds to 61", rest63 + "\"60.6\"\r\n", "value 64 (\"60.6\")"},
        {"negative first item", "\"-1\"\r\n" + rest63, "value 1 (\"-1\")"},
        {"-0.6 rounds to -1", "\"-0.6\"\r\n" + rest63, "value 1 (\"-0.6\")"},
        {"a word", rest63 + "\"hello\"\r\n", "value 64 (\"hello\")"},
        {"a unit before the number", "\"dB12\"\r\n" + rest63, "value 1 (\"dB12\")"},
        {"64 words", repeatLine("hello\r\n", 64), "value 1 (\"hello\")"},
        {"nan", repeatLine("\"nan\"\r\n", 64), "value 1 (\"nan\")"},
        {"inf", "\"30\"\r\n\"inf\"\r\n" + repeatLine("\"30\"\r\n", 62), "value 2 (\"inf\")"},
        {"an empty item", "\"30\"\r\n\"\"\r\n" + repeatLine("\"30\"\r\n", 62), "value 2 (\"\")"},
        {"a blank line inside", "\"30\"\r\n\r\n" + rest63, "value 2 (\"\")"},
        {"an empty item between commas", "30,,30\r\n" + rest63, "value 2 (\"\")"},
        {"a sign without digits", "\"- 5\"\r\n" + rest63, "value 1 (\"- 5\")"},
        {"a point without digits", "\".\"\r\n" + rest63, "value 1 (\".\")"},
        {"huge", rest63 + "99999999999999999999", "value 64 (\"99999999999999999999\")"},
        {"beyond a double", rest63 + "1e999", "value 64 (\"1e999\")"},
    };
    for (const Case& c : cases) {
        const GeqFileContents r = parseGeqFile(c.text);
        EXPECT_FALSE(r.codes) << c.name;
        // The message names the 1-based position and the item as written, in quotes; every refusal
        // also says "Nothing was changed".
        EXPECT_TRUE(r.error.contains(QLatin1String(c.reason)))
            << c.name << ": " << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QLatin1String("Nothing was changed"))) << c.name;
    }
}

TEST(GeqFile, SaveWritesTheFileAndReplacesAnOldOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath("eq.geq");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(1000, 'x'));  // longer than the new text: nothing of it may stay
    old.close();

    // An empty string means success; the file then holds exactly geqFileText's bytes, so none of
    // the 1000 x's remain.
    EXPECT_EQ(saveGeqFile(path, pattern()), QString());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), geqFileText(pattern()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"eq.geq"});  // no leftovers
}

TEST(GeqFile, SaveIntoAMissingFolderFailsWithAReason) {
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/eq.geq");
    // A non-empty string is the failure reason, and no file may appear at the target.
    EXPECT_FALSE(saveGeqFile(path, pattern()).isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

// A write that fails half-way (the disk fills up) must leave the old file as it was. The
// process file-size limit makes the write fail even for root.
TEST(GeqFile, FailedWriteLeavesTheOldFileAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("eq.geq");
    // The old file holds two short lines, 12 bytes, which must still be there byte for byte after
    // the failed save.
    const QByteArray before = "\"30\"\r\n\"30\"\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    QString error;
    {
        // Each line is at least a quote, a digit, a quote, CR and LF, so 64 lines take at least
        // 320 bytes and the 100-byte limit is sure to cut the write. The block ends the limit
        // before the checks reopen the file.
        test::FileSizeLimit limit(100);  // the file needs 384 bytes
        error = saveGeqFile(path, pattern());
    }

    EXPECT_FALSE(error.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // The folder still holds only eq.geq after the failed save, as it does after a successful one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"eq.geq"});
}
