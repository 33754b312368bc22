/*
 * Turns band lists into the text of a .peq file and reads such a text back into records ready to
 * apply. peqFileText quotes the six fields of each line, joins them with commas and ends the line
 * with CR LF; savePeqFile passes that text to writeFileSafely. parsePeqFile takes the items that
 * eqFileItems splits out. Before it reads any item, it checks the record count and that the last
 * record is whole. It then reads each record's band and four values through eqItemCode and stops
 * at the first bad item with a refusal text.
 */
#include "peqfile.h"

#include "editors/eq/eqfileread.h"
#include "editors/eq/peqwrite.h"
#include "platform/safefile.h"

namespace veltrana {

QByteArray peqFileText(const QList<PeqFileLine>& lines) {
    QByteArray text;
    // Each field is converted to Latin-1 and put inside double quotes, so band 3 goes out as "3".
    const auto field = [](const QString& s) { return '"' + s.toLatin1() + '"'; };
    for (const PeqFileLine& l : lines) {
        // The six fields are channel letter, band number, mode, frequency, bandwidth and gain, the
        // order parsePeqFile reads back.
        const QString fields[] = {QLatin1String(l.side == Side::Left ? "L" : "R"),
                                  QString::number(l.band), l.mode, l.frequency, l.bandwidth,
                                  l.gain};
        QByteArrayList quoted;
        for (const QString& f : fields) quoted.append(field(f));
        // One line comes out as "L","3","1","340","15","24" followed by CR LF.
        text += quoted.join(',') + "\r\n";
    }
    return text;
}

QString savePeqFile(const QString& path, const QList<PeqFileLine>& lines) {
    return writeFileSafely(path, peqFileText(lines));
}

namespace {

constexpr int kRecordItems = 6;

QString refusal(const QString& why) {
    return QStringLiteral("This is no valid PEQ settings file: %1.\nNothing was changed.").arg(why);
}

}  // namespace

PeqFileContents parsePeqFile(const QByteArray& text) {
    const QList<QByteArrayView> items = eqFileItems(text);

    PeqFileContents contents;
    // Rounding up counts a cut last record too, so 121 items give (121 + 5) / 6 = 21 records and
    // are refused as too many before the cut is looked at.
    const qsizetype recordCount = (items.size() + kRecordItems - 1) / kRecordItems;
    if (recordCount > kPeqFileRecords) {
        contents.error = refusal(QStringLiteral("it holds %1 records, more than the %2 of a PEQ "
                                                "settings file")
                                     .arg(recordCount)
                                     .arg(kPeqFileRecords));
        return contents;
    }
    // After this check every record has six items, so items[at + 5] below always exists; 118 items
    // leave 118 % 6 = 4 and are refused.
    const qsizetype cut = items.size() % kRecordItems;
    if (cut != 0) {
        contents.error = refusal(QStringLiteral("its last record holds %1 of %2 items")
                                     .arg(cut)
                                     .arg(kRecordItems));
        return contents;
    }

    struct Field {
        const char* name;
        int max;
        int PeqBand::*member;
    };
    // The entries follow item positions 2..5 of a record, and the member pointer lets one loop
    // store each value into its PeqBand field.
    static constexpr Field kFields[] = {
        {"mode", kPeqMaxMode, &PeqBand::mode},
        {"frequency index", kPeqMaxFrequency, &PeqBand::frequency},
        {"bandwidth index", kPeqMaxBandwidth, &PeqBand::bandwidth},
        {"gain index", kPeqMaxGain, &PeqBand::gain},
    };
    std::vector<PeqRecord> records;
    for (qsizetype at = 0; at < items.size(); at += kRecordItems) {
        const QByteArrayView channel = items[at];
        // A skipped record's other five items are not checked at all.
        if (channel != "L" && channel != "R") {
            ++contents.skipped;
            continue;
        }
        // The 1-based number counts skipped records too, so it names the record's place in the
        // file.
        const int record = int(at / kRecordItems) + 1;
        const QString letter = QString::fromLatin1(channel);
        const std::optional<int> band = eqItemCode(items[at + 1], 1, kPeqBandCount);
        if (!band) {
            contents.error =
                refusal(QStringLiteral("record %1 (%2) names band \"%3\"; the bands are 1..%4")
                            .arg(record)
                            .arg(letter, eqItemText(items[at + 1]))
                            .arg(kPeqBandCount));
            return contents;
        }
        // The file's band number 1..10 becomes the 0..9 index the records hold.
        PeqRecord r{channel == "L" ? Side::Left : Side::Right, *band - 1, {}};
        for (int k = 0; k < 4; ++k) {
            const Field& f = kFields[k];
            const QByteArrayView item = items[at + 2 + k];
            const std::optional<int> value = eqItemCode(item, 0, f.max);
            if (!value) {
                contents.error = refusal(
                    QStringLiteral("record %1 (%2, band %3) has the %4 \"%5\"; it must lie in 0..%6")
                        .arg(record)
                        .arg(letter)
                        .arg(*band)
                        .arg(QLatin1String(f.name), eqItemText(item))
                        .arg(f.max));
                return contents;
            }
            r.values.*f.member = *value;
        }
        records.push_back(r);
    }
    if (records.empty()) {
        // Nothing to write: an empty file, or one whose records all name another channel.
        contents.error =
            contents.skipped == 0
                ? refusal(QStringLiteral("it holds no record to write"))
                : refusal(QStringLiteral("it holds no record to write; the channel of its %1 "
                                         "record(s) is neither \"L\" nor \"R\"")
                              .arg(contents.skipped));
        return contents;
    }
    // Records are set only here, so a refused file has an error and no records; callers test
    // records, not error.
    contents.records = std::move(records);
    return contents;
}

}  // namespace veltrana
