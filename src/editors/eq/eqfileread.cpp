/*
 * Reads small settings files whole under one size limit and splits their text into items and
 * numbers. The path overload opens the file with openFileToRead and passes an opened file to the
 * QFile overload, which reads at most the limit plus one byte. readSettingsFileToLoad wraps this
 * for a load and shows a message for the refusals a user can act on. eqFileItems cuts the text
 * after its byte-order mark into trimmed, unquoted views, and eqItemNumber and eqItemCode turn one
 * item into a rounded number or a code in a range.
 */
#include "eqfileread.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/dialogs.h"
#include "platform/readfile.h"

namespace veltrana {

EqFileBytes readEqFile(const QString& path) {
    QFile file;
    switch (openFileToRead(file, path).result) {
        case FileOpening::Result::Opened:
            return readEqFile(file, {});
        case FileOpening::Result::NotAFile:
            return {EqFileBytes::Result::NotAFile, {}};
        case FileOpening::Result::Failed:
            break;
    }
    return {EqFileBytes::Result::CannotOpen, {}};
}

EqFileBytes readEqFile(QFile& file, QByteArray head) {
    using Result = EqFileBytes::Result;
    // A sequential device has no reliable size, so only a file with a size is refused early; a
    // sequential one is judged by the bytes actually read.
    if (!file.isSequential() && file.size() > kEqFileMaxBytes) return {Result::TooLarge, {}};
    // Whatever the file claims to be, no more than the limit and one byte is read.
    const qint64 room = kEqFileMaxBytes + 1 - head.size();
    // A head already past the limit reads nothing more and the check below refuses it; with a
    // 100-byte head, 1048576 + 1 - 100 = 1048477 more bytes may be read.
    if (room > 0) {
        const QByteArray rest = file.read(room);
        if (file.error() != QFileDevice::NoError) return {Result::ReadFailed, {}};
        head += rest;
    }
    if (head.size() > kEqFileMaxBytes) return {Result::TooLarge, {}};
    return {Result::Read, std::move(head)};
}

QString eqFileTooLargeText(const QString& kind, const QString& path) {
    return QStringLiteral("This file is too large for a %1:\n%2").arg(kind, path);
}

std::optional<QByteArray> readSettingsFileToLoad(Dialogs& dialogs, const QString& path,
                                                 const QString& kind, const QString& title) {
    EqFileBytes file = readEqFile(path);
    const auto refuse = [&](const QString& text) {
        dialogs.message({text + QStringLiteral("\nNothing was changed."), title, MsgIcon::Critical,
                         MsgButtons::Ok});
    };
    if (file.result == EqFileBytes::Result::TooLarge) refuse(eqFileTooLargeText(kind, path));
    if (file.result == EqFileBytes::Result::NotAFile) refuse(notAFileText(path));
    // CannotOpen and ReadFailed end the load silently.
    if (file.result != EqFileBytes::Result::Read) return std::nullopt;
    return std::move(file.bytes);
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Trimming comes first, so a quote behind blanks is still dropped; blanks inside the quotes stay,
// and a lone quote becomes an empty item.
QByteArrayView unquoted(QByteArrayView item) {
    item = item.trimmed();
    if (item.startsWith('"')) item = item.sliced(1);
    if (item.endsWith('"')) item.chop(1);
    return item;
}

}  // namespace

QByteArrayView withoutByteOrderMark(QByteArrayView text) {
    return text.startsWith(kUtf8ByteOrderMark) ? text.sliced(kUtf8ByteOrderMark.size()) : text;
}

QList<QByteArrayView> eqFileItems(QByteArrayView text) {
    text = withoutByteOrderMark(text);
    while (!text.isEmpty() && QByteArrayView(" \t\r\n").contains(text.back())) text.chop(1);
    QList<QByteArrayView> items;
    if (text.isEmpty()) return items;
    qsizetype start = 0;
    // The loop runs one step past the last byte so the final item, with no separator after it, is
    // appended at i == size; "1,\n2" gives "1", "", "2", while "1\r\n2" gives "1", "2".
    for (qsizetype i = 0;; ++i) {
        const bool end = i == text.size();
        if (!end && text[i] != ',' && text[i] != '\n' && text[i] != '\r') continue;
        items.append(unquoted(text.sliced(start, i - start)));
        if (end) break;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;  // CR LF
        start = i + 1;
    }
    return items;
}

std::optional<double> eqItemNumber(QByteArrayView item) {
    const qsizetype n = item.size();
    const auto digitsFrom = [&](qsizetype k) {
        while (k < n && isDigit(item[k])) ++k;
        return k;
    };
    qsizetype i = 0;
    while (i < n && QByteArrayView(" \t\v\f\r\n").contains(item[i])) ++i;
    const qsizetype start = i;
    if (i < n && (item[i] == '+' || item[i] == '-')) ++i;
    const qsizetype whole = i;
    i = digitsFrom(i);
    bool digits = i > whole;
    if (i < n && item[i] == '.') {
        const qsizetype fraction = i + 1;
        i = digitsFrom(fraction);
        digits = digits || i > fraction;
    }
    if (!digits) return std::nullopt;
    // An exponent needs a digit; in "3e+" the scan stops before the e and reads 3.
    if (i < n && (item[i] == 'e' || item[i] == 'E')) {
        qsizetype k = i + 1;
        if (k < n && (item[k] == '+' || item[k] == '-')) ++k;
        if (k < n && isDigit(item[k])) i = digitsFrom(k);  // "3e" is 3 followed by a letter
    }
    bool ok = false;
    const double value = item.sliced(start, i - start).toDouble(&ok);  // always a point
    // nearbyint in the default rounding mode takes halves to even; a conversion that fails, as for
    // "1e999", gives NaN rather than no value.
    return ok ? std::nearbyint(value) : std::numeric_limits<double>::quiet_NaN();
}

std::optional<int> eqItemCode(QByteArrayView item, int min, int max) {
    const std::optional<double> number = eqItemNumber(item);
    // NaN (a number beyond a double's range) fails the range check too.
    if (!number || !(*number >= min && *number <= max)) return std::nullopt;
    return static_cast<int>(*number);
}

QString eqItemText(QByteArrayView item) {
    return QString::fromLatin1(item.first(std::min<qsizetype>(item.size(), 20)));
}

}  // namespace veltrana
