#pragma once

// For tests in which a permission must be refused. Root is refused nothing,
// so as root such a test gives up its rights in a child process and runs as
// nobody (65534); any other user is refused by a mode that shuts out the
// folder's or file's owner, and stays who it is.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fixtures {

inline bool isRoot()
{
    return ::geteuid() == 0;
}

// Runs check in a child process; its exit code is the result, 128 when the
// child did not exit.
inline int inChild(const std::function<int()> &check)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        ::_exit(check());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// As inChild, as nobody without supplementary groups; 77 when the child
// could not become nobody.
inline int inChildAsNobody(const std::function<int()> &check)
{
    return inChild([&check]() {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 77;
        return check();
    });
}

// As inChild, without root's rights: root becomes nobody, anyone else stays.
inline int inChildWithoutRoot(const std::function<int()> &check)
{
    return isRoot() ? inChildAsNobody(check) : inChild(check);
}

// Whether nobody may search every folder on the way to path and has mode
// (R_OK, X_OK...) on path itself.
inline bool nobodyCanReach(const QString &path, int mode)
{
    const QByteArray bytes = QFile::encodeName(path);
    return inChildAsNobody([&bytes, mode]() { return ::access(bytes.constData(), mode) == 0 ? 0 : 1; }) == 0;
}

// A temporary folder for a test whose refused step runs without root's
// rights. As root it has mode 0755 and lies where nobody can reach it: the
// usual temporary folder may not be such a place (a TMPDIR under /root,
// which is closed to others), so /tmp and /var/tmp are tried after it. When
// none is, closedToNobody() says so and the folder is the usual one. For
// any other user it is the usual temporary folder.
class NobodyFolder {
public:
    static constexpr const char *closedMessage =
            "needs a temporary folder that nobody (uid 65534) can reach: neither TMPDIR, /tmp nor /var/tmp is";

    NobodyFolder()
    {
        if (isRoot()) {
            for (const QString &base : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
                auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/talvino-XXXXXX"));
                if (dir->isValid() && ::chmod(QFile::encodeName(dir->path()).constData(), 0755) == 0
                    && nobodyCanReach(dir->path(), R_OK | X_OK)) {
                    dir_ = std::move(dir);
                    return;
                }
            }
            closed_ = true;
        }
        dir_ = std::make_unique<QTemporaryDir>();
    }

    bool isValid() const { return dir_->isValid(); }
    bool closedToNobody() const { return closed_; }
    QString path() const { return dir_->path(); }
    QString filePath(const QString &name) const { return dir_->filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    bool closed_ = false;
};

// A copy of program in folder, mode 0755, for a user who cannot reach the
// build tree; empty when it cannot be made.
inline QString copyProgram(const QString &program, const QString &folder)
{
    const QString copy = folder + u'/' + QFileInfo(program).fileName();
    if (!QFile::copy(program, copy) || ::chmod(QFile::encodeName(copy).constData(), 0755) != 0)
        return {};
    return copy;
}

} // namespace fixtures
