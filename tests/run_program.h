#pragma once

// Running a program from a test and collecting what it writes: through
// QProcess on every system; on POSIX also by fork and exec, where the
// arguments must stay exact bytes (QProcess converts them as text) or the
// child needs a setting of its own before the program starts.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#ifndef _WIN32
#include <functional>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fixtures {

struct RunResult {
    // The exit status; 128 plus the signal that ended the program, as the
    // shell reports it; -1 when it did not start or end.
    int status = -1;
    int signal = 0; // the signal that ended it, else 0
    QByteArray out;
    QByteArray err;
};

// Runs program with arguments in workingDirectory (empty: the test's own),
// with environment where one is given; waits up to 30 seconds.
inline RunResult run(const QString &program, const QStringList &arguments, const QString &workingDirectory = {},
                     const QProcessEnvironment &environment = {})
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    RunResult result;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

#ifdef TALVINO_LISTE
// talvino-liste as this build made it.
inline RunResult runListe(const QStringList &arguments, const QString &workingDirectory = {})
{
    return run(QStringLiteral(TALVINO_LISTE), arguments, workingDirectory);
}
#endif

#ifndef _WIN32
// Reads a child's standard output (unless outFd is -1), then its standard
// error, each to its end, and closes both. Standard error is small: it
// waits in its pipe until standard output is closed.
inline void readOutputs(int outFd, int errFd, QByteArray &out, QByteArray &err)
{
    for (const auto &[fd, into] : {std::pair{outFd, &out}, std::pair{errFd, &err}}) {
        if (fd < 0)
            continue;
        char buffer[65536];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
            into->append(buffer, got);
        ::close(fd);
    }
}

// Runs command (the program, found on PATH, then its arguments) exactly as
// these bytes, in workingDirectory (empty: the test's own), and collects
// standard output and error. Where output is a descriptor, standard output
// goes there instead, as the shell's "> file" or "| command" gives it.
// prepare runs in the child just before the program starts; when it fails
// the child ends with 97, as it does when it cannot enter the folder; 96
// when the program cannot be started.
inline RunResult runRaw(const QByteArray &workingDirectory, const QByteArrayList &command, int output = -1,
                        const std::function<bool()> &prepare = {})
{
    RunResult result;
    int out[2] = {-1, -1};
    int err[2];
    if (command.isEmpty() || (output < 0 && ::pipe(out) != 0) || ::pipe(err) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output < 0 ? out[1] : output, 1);
        ::dup2(err[1], 2);
        if (!workingDirectory.isEmpty() && ::chdir(workingDirectory.constData()) != 0)
            ::_exit(97);
        if (prepare && !prepare())
            ::_exit(97);
        std::vector<char *> argv;
        for (const QByteArray &word : command)
            argv.push_back(const_cast<char *>(word.constData()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(96);
    }
    if (output < 0)
        ::close(out[1]);
    ::close(err[1]);
    if (child < 0) {
        if (output < 0)
            ::close(out[0]);
        ::close(err[0]);
        return result;
    }
    readOutputs(out[0], err[0], result.out, result.err);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + result.signal;
    return result;
}

#ifdef TALVINO_LISTE
// talvino-liste, its arguments exact bytes.
inline RunResult runListeRaw(const QByteArray &workingDirectory, const QByteArrayList &arguments, int output = -1)
{
    return runRaw(workingDirectory, QByteArrayList{TALVINO_LISTE} + arguments, output);
}
#endif
#endif

} // namespace fixtures
