#pragma once

// What the end-to-end tests share: the built RADLOAD and the demo files it runs with, and the
// simulated radio's report and flash held against the object file that was programmed.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <memory>
#include <string_view>

#include "image/ObjectFile.h"
#include "image/ProgramImage.h"
#include "tests/SimulatorProcess.h"
#include "tests/image/HexRecords.h"

namespace testing {

inline const QString kRadloadPath = QStringLiteral(VORLIX_BINARY_DIR "/programmer/radload");
inline const QString kDemoFolder = QStringLiteral(VORLIX_SOURCE_DIR "/programmer/demo");

// The whole file; empty when it cannot be read.
inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An Intel HEX data record of an object file, with its line end.
inline QByteArray hexRecord(int address, const QByteArray& data) {
    return QByteArray::fromStdString(
               hexrec::data(static_cast<std::uint16_t>(address), {data.cbegin(), data.cend()})) +
           "\r\n";
}

// The pages the simulated radio stored, in the order it stored them, from its report.
inline QList<int> pagesStored(const QString& report) {
    const auto m = QRegularExpression("pages written: \\d+\\n((?:  .*\\n)*)").match(report);
    QList<int> pages;
    for (const QString& n : m.captured(1).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
        pages << n.toInt();
    }
    return pages;
}

// What a radio's flash holds once the whole of an object file is written into it from erased:
// each page the file marks as the file has it, every other byte 0xFF.
struct ExpectedFlash {
    bool loaded = false;  // the file loads; otherwise nothing else is set
    QByteArray flash;
    QList<int> pages;  // the pages the file marks, in order: what one run writes

    explicit ExpectedFlash(const QByteArray& objectFile) {
        image::RecordLine line;
        auto picture = std::make_unique<image::ImageBuffer>();
        image::PageMap map{};
        if (image::loadImage(std::string_view(objectFile.constData(),
                                              static_cast<std::size_t>(objectFile.size())),
                             line, *picture, map)) {
            return;
        }
        loaded = true;
        flash = QByteArray(image::kImageSize, '\xFF');
        for (int page = 0; page < image::kPageCount; ++page) {
            if (map[page]) {
                pages << page;
                flash.replace(
                    page * image::kPageSize, image::kPageSize,
                    reinterpret_cast<const char*>(picture->data()) + page * image::kPageSize,
                    image::kPageSize);
            }
        }
    }

    // Where a radio's flash differs from it; empty when it holds exactly this.
    QString differenceFrom(const QByteArray& got) const {
        if (!loaded) {
            return QStringLiteral("the object file does not load");
        }
        if (got.size() != flash.size()) {
            return QStringLiteral("flash of %1 bytes").arg(got.size());
        }
        for (int page = 0; page < image::kPageCount; ++page) {
            const qsizetype at = qsizetype(page) * image::kPageSize;
            if (got.mid(at, image::kPageSize) != flash.mid(at, image::kPageSize)) {
                return pages.contains(page)
                           ? QStringLiteral("page %1 differs from the file").arg(page)
                           : QStringLiteral("page %1 written but not marked").arg(page);
            }
        }
        return {};
    }
};

}  // namespace testing
