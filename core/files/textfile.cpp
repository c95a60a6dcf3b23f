/*
 * Reads files whole and replaces them whole. Write creates a uniquely named temporary file beside
 * the target, writes and syncs it, renames it over the target and then syncs the folder. Before
 * each of these steps it asks BeforeStep, which lets a subclass fail that step. Each write first
 * removes temporaries that dead processes left for the same file. The rest splits and joins lines,
 * and converts between the narrow encoding and text, keeping a byte-order mark only where the text
 * itself holds one.
 */
#include "textfile.h"

#include "errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String kTemporarySuffix(".tmp");

QString systemErrorText(int error)
{
    return qt_error_string(error);
}

// A process id that no longer runs; a writer that dies mid-write leaves its temporary file.
bool processIsGone(qint64 pid)
{
    // A pid outside pid_t's range cannot be probed, so it counts as still running and its file
    // stays.
    if (pid <= 0 || pid > INT_MAX)
        return false;
    // Signal 0 sends nothing and only probes. EPERM means the process exists under another user,
    // so only ESRCH counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the temporary files of target that writers now gone left behind. Those of a
// running writer stay: it may be just about to rename its file.
void removeLeftovers(const QString &folder, const QString &target)
{
    const qint64 self = QCoreApplication::applicationPid();
    // QDir::Hidden is needed because every temporary name starts with a dot.
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        qint64 pid = 0;
        // A file of this process is never removed, whatever the probe would answer.
        if (WholeFileWriter::IsTemporaryFor(name, target, &pid) && pid != self
            && processIsGone(pid))
            ::unlink(QFile::encodeName(QDir(folder).filePath(name)).constData());
    }
}

}  // namespace

QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll stops short on an error, and checking error() tells a failed read from an empty
    // file.
    if (file.error() != QFileDevice::NoError)
        throw FileError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    return bytes;
}

bool WholeFileWriter::IsTemporaryFor(const QString &name, const QString &target, qint64 *pid)
{
    // ".<target>.<pid>-<random>.tmp"
    const qsizetype prefix = target.size() + 2;
    // "<=" rejects a name whose middle would be empty.
    if (name.size() <= prefix + kTemporarySuffix.size() || !name.startsWith(QLatin1Char('.'))
        || !name.endsWith(kTemporarySuffix) || QStringView(name).mid(1, target.size()) != target
        || name.at(prefix - 1) != QLatin1Char('.'))
        return false;
    const QStringView middle =
        QStringView(name).mid(prefix, name.size() - prefix - kTemporarySuffix.size());
    const qsizetype dash = middle.indexOf(QLatin1Char('-'));
    bool isNumber = false;
    // A missing dash (-1) or a leading one (0) gives id 0 and a rejection. The part after the dash
    // is not checked.
    const qint64 id = dash > 0 ? middle.left(dash).toLongLong(&isNumber) : 0;
    if (!isNumber || id <= 0)
        return false;
    if (pid)
        *pid = id;
    return true;
}

int WholeFileWriter::BeforeStep(Step, const QString &) const
{
    // By default no step is failed.
    return 0;
}

void WholeFileWriter::Write(const QString &path, const QByteArray &bytes, FileAccess access) const
{
    const QFileInfo given(path);
    // A symbolic link stays a link: the file it points to is the one replaced.
    const QFileInfo info = given.isSymLink() ? QFileInfo(given.symLinkTarget()) : given;
    const QString folder = info.absolutePath();
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    removeLeftovers(folder, info.fileName());

    // Owner-only from the first byte: the file is never readable by others, not even while
    // it is being written. Otherwise the mode of the file it replaces, or the umask's.
    mode_t mode = 0600;
    bool setMode = access == FileAccess::OwnerOnly;
    struct stat old;
    if (access == FileAccess::Normal) {
        setMode = ::stat(target.constData(), &old) == 0;
        mode = setMode ? (old.st_mode & 07777) : 0666;
    }

    QString temporary;
    QByteArray temporaryName;
    int fd = -1;
    int error = 0;
    // O_EXCL never opens an existing file. On EEXIST a new random name is tried, up to 100 times.
    // Any other errno, or an error from BeforeStep, ends the loop at once.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = QDir(folder).filePath(
            QStringLiteral(".%1.%2-%3%4")
                .arg(info.fileName())
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'))
                .arg(kTemporarySuffix));
        temporaryName = QFile::encodeName(temporary);
        error = BeforeStep(Step::Create, temporary);
        if (error)
            break;
        fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            error = errno;
            if (error != EEXIST)
                break;
        }
    }
    if (fd >= 0) {
        // error may still hold EEXIST from an earlier attempt that collided, even though a later
        // attempt opened the file.
        error = 0;
        // open() applies the umask: the mode is set again, exactly. Owner-only must hold.
        if (setMode && ::fchmod(fd, mode) != 0 && access == FileAccess::OwnerOnly)
            error = errno;
    }
    if (fd < 0 || error) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temporaryName.constData());
        }
        throw FileError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, systemErrorText(error)));
    }

    error = BeforeStep(Step::Write, temporary);
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    // A partial write goes on from where it stopped, and EINTR is retried. A write of zero bytes
    // becomes EIO, so the loop cannot spin.
    while (!error && left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written > 0) {
            data += written;
            left -= written;
        } else if (written == 0 || errno != EINTR) {
            error = written == 0 ? EIO : errno;
        }
    }
    if (!error)
        error = BeforeStep(Step::Sync, temporary);
    // The data is synced before the rename, so the target's name never points at bytes that are
    // not yet on disk.
    if (!error && ::fdatasync(fd) != 0)
        error = errno;
    if (!error)
        error = BeforeStep(Step::Close, temporary);
    // close runs even after an earlier error, so the descriptor is always released. An EINTR from
    // close is not counted as a failure.
    if (::close(fd) != 0 && !error && errno != EINTR)
        error = errno;
    if (!error)
        error = BeforeStep(Step::Rename, temporary);
    // The rename stays within one folder, so readers see either the old file or the new one.
    if (!error && ::rename(temporaryName.constData(), target.constData()) != 0)
        error = errno;
    // Any failure after creation removes the temporary file and leaves the target untouched.
    if (error) {
        ::unlink(temporaryName.constData());
        throw FileError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(path, systemErrorText(error)));
    }

    // The new file is in place; the folder's sync makes the rename outlast a power cut. A
    // folder that cannot be synced leaves the old or the new file after one, so no failure.
    if (BeforeStep(Step::SyncFolder, temporary) == 0) {
        // The folder's fsync result is ignored, as the comment above explains.
        const int folderFd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            ::fsync(folderFd);
            ::close(folderFd);
        }
    }
}

QString FromNarrow(QByteArrayView bytes)
{
    // ConvertInitialBom turns a leading mark into a character instead of dropping it, so the text
    // reads back as it was written.
    QStringDecoder decode(QStringConverter::System, QStringConverter::Flag::ConvertInitialBom);
    return decode(bytes);
}

namespace {
const QByteArrayView kByteOrderMark("\xEF\xBB\xBF");
}

QByteArrayView WithoutByteOrderMark(QByteArrayView bytes)
{
    return bytes.startsWith(kByteOrderMark) ? bytes.sliced(kByteOrderMark.size()) : bytes;
}

QByteArray WithoutByteOrderMark(const QByteArray &bytes)
{
    // The slice drops either 0 or 3 bytes from the front of the original array.
    return bytes.sliced(bytes.size() - WithoutByteOrderMark(QByteArrayView(bytes)).size());
}

QString TextOfFile(QByteArrayView bytes)
{
    return FromNarrow(WithoutByteOrderMark(bytes));
}

QList<QByteArray> LinesOfFile(const QByteArray &bytes)
{
    return SplitLines(WithoutByteOrderMark(bytes));
}

QByteArray KeepingLeadingMark(const QByteArray &fileBytes)
{
    // "\xEF\xBB\xBFabc" is written with two marks. TextOfFile removes one, and FromNarrow keeps
    // the other as the text's first character.
    return fileBytes.startsWith(kByteOrderMark) ? kByteOrderMark.toByteArray() + fileBytes
                                                : fileBytes;
}

void WriteWholeFile(const QString &path, const QByteArray &bytes, FileAccess access)
{
    // A plain writer, whose BeforeStep fails no step.
    WholeFileWriter().Write(path, bytes, access);
}

QList<LineWithBreak> SplitLinesWithBreaks(const QByteArray &bytes)
{
    QList<LineWithBreak> lines;
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        LineWithBreak line{bytes.mid(start, i - start), QByteArray(1, c)};
        // CR followed by LF is one break. LF followed by CR is two breaks, with an empty line
        // between them.
        if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n') {
            line.lineBreak = "\r\n";
            ++i;
        }
        lines.append(line);
        start = i + 1;
    }
    // "a\r\nb\n\nc" gives ("a","\r\n"), ("b","\n"), ("","\n") and ("c",""). A final break adds no
    // line, and empty input gives an empty list.
    if (start < n)
        lines.append(LineWithBreak{bytes.mid(start), QByteArray()});
    return lines;
}

QList<QByteArray> SplitLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    const QList<LineWithBreak> withBreaks = SplitLinesWithBreaks(bytes);
    lines.reserve(withBreaks.size());
    for (const LineWithBreak &line : withBreaks)
        lines.append(line.text);
    return lines;
}

// The same rules as the byte version, applied to characters.
QStringList SplitLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// ["a","b"] gives "a\r\nb", or "a\r\nb\r\n" with trailingBreak. An empty list gives empty bytes
// either way.
QByteArray JoinLines(const QList<QByteArray> &lines, bool trailingBreak)
{
    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += lines.at(i);
        if (trailingBreak || i + 1 < lines.size())
            out += "\r\n";
    }
    return out;
}
