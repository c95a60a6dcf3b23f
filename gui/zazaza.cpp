/*
 * A hidden form that forwards most calls to plain core functions or to its page fetcher HttpCli1,
 * and converts between QString and the narrow byte strings those functions take. The grid save and
 * load keep the file's bytes in m_fileBytes, and m() splits those bytes into lines only when it is
 * called.
 */
#include "zazaza.h"

#include "auctionmodel.h"
#include "datetext.h"
#include "gridfile.h"
#include "textfile.h"
#include "texthelpers.h"

#include <QTimer>

TfrmZazAza *frmZazAza = nullptr;

TfrmZazAza::TfrmZazAza(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmZazAza"));
    hide();
}

QStringList TfrmZazAza::m() const
{
    QStringList lines;
    // The split is redone on each call; each line goes through FromNarrow to become text.
    for (const QByteArray &line : LinesOfFile(m_fileBytes))
        lines.append(FromNarrow(line));
    return lines;
}

void TfrmZazAza::btnSvLstVwTFlClick()
{
    // The bytes are kept before the write, so m() shows what was to be written even when
    // WriteWholeFile raises.
    m_fileBytes = GridFileBytes(ListItems->gridRows());
    WriteWholeFile(ListFileName, m_fileBytes);
}

void TfrmZazAza::btnLdLstVwFrmFlClick()
{
    // Both are emptied before the read, so when ReadWholeFile raises, m() returns no lines and the
    // list has no rows.
    m_fileBytes.clear();
    ListItems->clear();
    m_fileBytes = ReadWholeFile(ListFileName);
    ListItems->setRows(GridFromBytes(m_fileBytes));
}

void TfrmZazAza::FetchPage(const QString &url, const std::function<void(const QString &)> &done)
{
    HttpCli1.FetchPage(url, done);
}

void TfrmZazAza::GetButtonClick(const std::function<void()> &done)
{
    HttpCli1.GetButtonClick(done);
}

int TfrmZazAza::IndexOfCaption(const AuctionModel &items, const QString &caption)
{
    return items.indexOfCaption(caption);
}

double TfrmZazAza::DateTextToDateTime(const QString &text)
{
    return ::DateTextToDateTime(text);
}

QString TfrmZazAza::ExtractSiteTimeText() const
{
    return ::ExtractSiteTimeText(DocumentMemo);
}

QString TfrmZazAza::MonthNameToNumber(const QString &name)
{
    return ::MonthNameToNumber(name);
}

void TfrmZazAza::DocumentTitle(Browser *bro, Browser::Reply<QString> reply)
{
    // Without a browser the empty title still comes from the event loop and never before this
    // returns, so a caller meets one timing either way.
    if (bro)
        bro->Title(std::move(reply));
    else
        QTimer::singleShot(0, this, [reply] { reply(QString()); });
}

bool TfrmZazAza::TextIsNumber(const QString &text)
{
    return ::TextIsNumber(text);
}

QByteArray TfrmZazAza::ScrambleText(const QString &text)
{
    // Scrambling works on narrow bytes: text is narrowed before it and widened after unscrambling.
    return ::ScrambleText(ToNarrow(text));
}

QString TfrmZazAza::UnscrambleText(const QByteArray &stored)
{
    return FromNarrow(::UnscrambleText(stored));
}
