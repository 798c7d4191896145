#include "listfile/list_writer.h"

#include "listfile/list_errors.h"

#include <QSaveFile>

#include <unistd.h>

namespace talvino {

void WriteListFile(const QString &path, std::string_view bytes)
{
    const std::string shown = path.toStdString();
    // QSaveFile refuses a target that is a folder or that may not be
    // written, so a read-only file is never replaced.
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
