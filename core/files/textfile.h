#pragma once
// The one way the programs read and write their files: whole, byte for byte, and written
// through a temporary file and a rename so that a crash never leaves half a file.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Every file of the programs names the user's auctions or holds the password: by default
// only its owner may read it, whatever mode an older copy had.
enum class FileAccess { Normal, OwnerOnly };

// Raises FileError when the file cannot be opened or read.
QByteArray ReadWholeFile(const QString &path);

// Writes a whole file: a new temporary file beside it (owner-only from its creation when
// asked), written and synced, renamed over the old file, and the folder synced so that the
// rename itself survives a power cut. Whatever happens, the file holds the old bytes or the
// new ones, never a mix; a failed write removes its temporary file. Temporary files left by a
// writer that was killed are removed by the next write of the same file.
class WholeFileWriter {
public:
    enum class Step { Create, Write, Sync, Close, Rename, SyncFolder };

    WholeFileWriter() = default;
    virtual ~WholeFileWriter() = default;

    // Raises FileError (naming the file and the reason) on failure, in which case the
    // previous file is left as it was.
    void Write(const QString &path, const QByteArray &bytes,
               FileAccess access = FileAccess::OwnerOnly) const;

    // Whether name (a file name without folder) is one of this writer's temporary files for
    // the file named target, and the id of the process that made it.
    static bool IsTemporaryFor(const QString &name, const QString &target, qint64 *pid = nullptr);

protected:
    // Asked before each step with the temporary file's path; an errno value other than 0 makes
    // the step fail as if the system had answered it. Lets a test fail any step of a write.
    virtual int BeforeStep(Step step, const QString &temporaryPath) const;
};

// Replaces the whole file through a WholeFileWriter; raises FileError (naming the file and
// the reason) on failure, in which case the previous file is left as it was.
void WriteWholeFile(const QString &path, const QByteArray &bytes,
                    FileAccess access = FileAccess::OwnerOnly);

// A line and the break that ended it (empty for a last line without one).
struct LineWithBreak {
    QByteArray text;
    QByteArray lineBreak;
};
// Splits at CR LF, lone LF or lone CR; a break at the very end adds no empty line.
QList<LineWithBreak> SplitLinesWithBreaks(const QByteArray &bytes);
QList<QByteArray> SplitLines(const QByteArray &bytes);
QStringList SplitLines(const QString &text);
// Joins with CR LF; trailingBreak puts one after the last line too.
QByteArray JoinLines(const QList<QByteArray> &lines, bool trailingBreak);

// Text in the locale's narrow encoding, as the files hold it (UTF-8 wherever Qt 6 runs on
// Linux). A byte-order mark is a character like any other here: a text that begins with one
// reads back as it was written, so an auction id keeps it from the grid to the job file.
inline QByteArray ToNarrow(const QString &text)
{
    return text.toLocal8Bit();
}
QString FromNarrow(QByteArrayView bytes);
// A whole file or page without the byte-order mark that an editor or a site may put in front
// of it; a mark anywhere else stays.
QByteArray WithoutByteOrderMark(const QByteArray &bytes);
QByteArrayView WithoutByteOrderMark(QByteArrayView bytes);
// The text, and the lines, of a whole file or page: its leading mark passed over.
QString TextOfFile(QByteArrayView bytes);
QList<QByteArray> LinesOfFile(const QByteArray &bytes);
// The bytes of a file whose first text may begin with a mark: such a file gets one more in
// front, so that WithoutByteOrderMark takes that one and the text keeps its own.
QByteArray KeepingLeadingMark(const QByteArray &fileBytes);
