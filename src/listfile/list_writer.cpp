#include "listfile/list_writer.h"

#include "listfile/list_errors.h"

#include <QFile>
#include <QSaveFile>

#include <unistd.h>

namespace talvino {

void WriteListFile(const QString &path, std::string_view bytes)
{
    const QByteArray native = QFile::encodeName(path);
    const std::string shown = path.toStdString();
    // A file its owner made read-only is not replaced, as it could not be
    // opened for writing either.
    if (::access(native.constData(), F_OK) == 0 && ::access(native.constData(), W_OK) != 0)
        throw EFCreateError(shown);

    QSaveFile file(path);
    // Never fall back to writing into the target itself.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(shown);
    // The destructor of an uncommitted QSaveFile removes the temporary file.
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.flush())
        throw EWriteError();
    if (::fsync(file.handle()) != 0)
        throw EWriteError();
    if (!file.commit())
        throw EWriteError();
}

} // namespace talvino
