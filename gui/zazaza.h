#pragma once
// The hidden utility form shared by both programs: grid file save and load, the page
// fetcher, the site's date texts, the browser title, outside pages and the text helpers.
// It only carries state between a caller and these operations; the work is done by the
// plain functions of the core it calls.
#include "browser.h"
#include "pagefetcher.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class AuctionModel;
class UrlOpener;

class TfrmZazAza : public QWidget {
    Q_OBJECT
public:
    explicit TfrmZazAza(QWidget *parent = nullptr);

    // Grid file: the caller sets both fields before each save or load.
    QString ListFileName;
    AuctionModel *ListItems = nullptr;
    // The lines of the file after a save or a load, split when asked for: a grid of ten
    // thousand rows is a hundred thousand lines that nobody reads but a test.
    QStringList m() const;

    // Writes ListItems to ListFileName; raises FileError.
    void btnSvLstVwTFlClick();
    // Replaces the rows of ListItems by those of ListFileName; the list is emptied first,
    // so it stays empty when the file cannot be read. Raises FileError.
    void btnLdLstVwFrmFlClick();
    static int IndexOfCaption(const AuctionModel &items, const QString &caption);

    // Page fetcher: the request and its fields, kept by the core's fetcher.
    PageFetcher HttpCli1;
    QString &URLEdit = HttpCli1.URLEdit;
    QStringList &DisplayMemo = HttpCli1.DisplayMemo;    // diagnostic log of the last fetch
    QStringList &DocumentMemo = HttpCli1.DocumentMemo;  // lines of the last fetched document
    // The document text of the page (lines joined by CR LF) after the fetcher's pause, empty
    // when the request failed; given to done from the event loop.
    void FetchPage(const QString &url, const std::function<void(const QString &text)> &done);
    void GetButtonClick(const std::function<void()> &done);

    // Date texts.
    double DateTextToDateTime(const QString &text);
    QString ExtractSiteTimeText() const;  // from DocumentMemo
    QString MonthNameToNumber(const QString &name);

    // Browser helpers. The title comes later, from the event loop.
    void DocumentTitle(Browser *bro, Browser::Reply<QString> reply);
    // Where the desktop cannot open the address, the box with the address to copy tells so.
    void OpenInSystemBrowser(const QString &url, QWidget *window = nullptr);
    UrlOpener *opener;  // the desktop's, unless a test puts in its own

    // Text helpers.
    bool TextIsNumber(const QString &text);
    // The stored form is bytes: it need not be valid text in the locale's encoding.
    QByteArray ScrambleText(const QString &text);
    QString UnscrambleText(const QByteArray &stored);

private:
    QByteArray m_fileBytes;  // behind m()
};

// One hidden instance per program.
extern TfrmZazAza *frmZazAza;
