/*
 * Opens an object file through RegularFile, which turns away what is no regular file, then reads
 * it through a QFile on the same descriptor; failures to open come back as results, failures to
 * read are thrown.
 */
#include "ObjectFileReader.h"

#include <QDir>
#include <QFile>

#include "platform/HandlerGuard.h"
#include "platform/RegularFile.h"

namespace loader {

ObjectFileReader::Result ObjectFileReader::read(const QString& folder, const QString& name,
                                                QByteArray& text, QString* whyNot) {
    platform::RegularFile opened =
        platform::RegularFile::openForReading(QDir(folder).filePath(name));
    if (!opened.isOpen()) {
        if (whyNot) {
            *whyNot = opened.reason();
        }
        return opened.kind() == platform::RegularFile::Kind::Missing ? Result::Missing
                                                                     : Result::NotOpened;
    }
    QFile file;
    // The descriptor changes hands here, and AutoCloseHandle makes the QFile close it on every way
    // out.
    if (!file.open(opened.takeDescriptor(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (whyNot) {
            *whyNot = file.errorString();
        }
        return Result::NotOpened;
    }
    // One byte past the limit tells the cases apart: 16777216 bytes pass, 16777217 mean TooLarge,
    // and no more is ever read.
    text = file.read(kMaxSize + 1);
    if (file.error() != QFileDevice::NoError) {
        throw platform::InOutError(
            QStringLiteral("Cannot read %1: %2").arg(name, file.errorString()).toStdString());
    }
    return text.size() > kMaxSize ? Result::TooLarge : Result::Ok;
}

QString ObjectFileReader::tooLargeText(const QString& name) {
    return QStringLiteral("%1: the file is larger than %2 MiB, too large for an object file")
        .arg(name, QString::number(kMaxSize / (1024 * 1024)));
}

}  // namespace loader
