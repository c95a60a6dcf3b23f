#pragma once
// The tracker's main window: the grid of tracked auctions, the embedded browser, the
// options and the help tab. Laid out in mainwindow.ui; the handlers only wire the core (the
// auctions' model and the registry of launches, SnipeDesk) to the grid and the desktop.
#include "closequestion.h"
#include "deleteundo.h"
#include "environment.h"
#include "journal.h"
#include "snipechanges.h"
#include "snipedesk.h"
#include "ui_mainwindow.h"

#include <QSet>
#include <QStringList>
#include <QWidget>
#include <memory>

struct AuctionChoice;
class AuctionModel;
class ItemDesk;
class PriceReader;
class TrackedAuction;
class Browser;
class FileError;
class QMenu;
class QTimer;
class QCheckBox;
class QLineEdit;
class QSystemTrayIcon;
class TfrmZazAza;

class TfrmMn : public QWidget, public Ui::TfrmMn {
    Q_OBJECT
public:
    // Without a browser the window makes its own WebBrowser on the Add Auction tab; a given
    // browser stays its caller's.
    explicit TfrmMn(Browser *browser = nullptr, const Environment &environment = Environment(),
                    QWidget *parent = nullptr);
    ~TfrmMn() override;

    // Makes the window visible and brings it to the front.
    void ShowMainWindow();

    // Steps that other handlers run too; they raise, their callers decide what that means.
    void btnSrchClick();        // opens the search page in bro
    void btnCalcTmRmngClick();  // "Calc ends"; raises ConvertError at an unreadable row

    // The grid's menu; its actions come from the form.
    QMenu *pmGd = nullptr;
    QAction *N1 = nullptr;
    QAction *N3 = nullptr;
    QAction *N2 = nullptr;
    // The window's own menu: carries F1 everywhere but in the grid.
    QMenu *pmMain = nullptr;

    Browser *bro = nullptr;
    QTimer *tmr = nullptr;  // 60000 ms, off until FormShow

    // The auction being added.
    QString pageTitle;
    QString auctionId;
    QString itemDescription;
    QString endText;
    double endMoment = 0;
    double bidMoment = 0;
    // Local time minus site time, in days; set before the window is first shown.
    double clockOffset = 0;
    // Until the Add Auction hint has been shown once in this run.
    bool addHintPending = true;

    // The snipe the scheduler would choose now from the grid; the tick itself chooses in Desk,
    // which also passes over rows it holds back.
    AuctionChoice ChooseNextAuction() const;

    // The add's steps; both raise, btnAddClick shows the error.
    void btnExtrctClick();
    void btnAdditClick();

signals:
    // The main window has closed: the program ends.
    void closed();

public slots:
    void FormShow();
    void FormClose();
    void btnSvClick();
    void pgCntrlChange(int index);

    void ChangeSnipeAmountForSelected1Click();
    void ViewSelectedInBrowser1Click();
    void ZeroChecked1Click();
    void ZeroAll1Click();
    void DeleteChecked1Click();
    void DeleteAll1Click();
    void DeleteEnded1Click();

    void LaunchKestrinNowOverride1Click();
    // Everything but the confirmation, for the selected row: the bid page with the amount,
    // the sign-in, the bid form; the status column tells how it went.
    void RehearseSnipe1Click();
    void tmrTimer();
    void btnAddClick();

    void Help1Click();
    void btnHlpClick();
    void tmiHlpClick();
    void tsHlpShow();
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The tests look at the parts below through it.
    friend class MainWindowProbe;

    // Grid file "Grid.grd" through the utility form; raises FileError.
    void SaveGrid();

    // Switches tabs from the program: raises no pgCntrlChange.
    void SelectPage(int index);
    // The tracked auctions that the grid shows.
    AuctionModel *Auctions = nullptr;
    // The selected row of the grid, -1 when none is.
    int SelectedRow() const;
    // Prices, outcomes and groups: the item pages read over HTTP, and what follows from them.
    std::unique_ptr<PriceReader> Prices;
    std::unique_ptr<ItemDesk> Items;
    QAction *GroupSelected1 = nullptr;  // "Group…", Ctrl+G
    void GroupSelected1Click();
    // At start-up: the journal read so far, the files of prices and groups, the first reads.
    void StartItemDesk(const QList<journal::Entry> &written);
    // Reads what the agents have written to the bid journal since the last time, once a
    // second, into the grid's status column; tells the user of bids sent and snipes failed.
    void ReadJournal();
    // Launched snipes that may not bid, or whose agent has ended without bidding, are told at
    // once, in the status column and on the desktop; once a second, with the journal.
    void CheckSnipesAtRisk();
    // Holds the computer awake from 10 minutes before the first waiting snipe's launch until
    // its agent has ended; lets it sleep when nothing waits.
    void KeepAwakeWhileSnipesWait();
    // Daily use: the tray, and adding by item number or address.
    // The tray's tooltip: the next snipe and its time left.
    QString TrayText() const;
    QSystemTrayIcon *tray = nullptr;
    QCheckBox *cbTray = nullptr;
    QLineEdit *edtItem = nullptr;  // an item number or an item page address to open
    bool trayAvailable = false;    // the desktop shows tray icons
    // Grid file "Grid.grd" through the utility form; raises FileError.
    void LoadGrid();
    // Saves the grid after a change, so that no crash loses it; a failure is reported once
    // per cause without waiting for a click.
    void SaveGridAfterChange();
    // The launches: every agent the tracker starts, adopts, watches and looks after.
    std::unique_ptr<SnipeDesk> Desk;
    // The grid's commands on snipes: new amounts, zeroes, deletes.
    std::unique_ptr<SnipeChanges> Changes;
    // The Options tab's line on the site's clock: the offset in use and the margin the
    // start-up measurement proved, when there is one.
    void ShowClock(const journal::Entry *measurement);
    // The rows whose snipe waits for its launch (amount set, not launched, not ended).
    int WaitingSnipes() const;
    void DeleteSelected();
    void UndoDelete();
    // Deletes the rows, asking first by name about those whose snipe waits or runs.
    void DeleteRowsAsking(const QList<int> &rows);
    // Asks without a modal loop; the rows still in the grid when the answer is Yes go.
    void DeleteRowsAfterAnswer(const QString &question, const QList<int> &rows);
    // Opens the item number or address typed beside Add.
    void OpenItem();
    // The application-wide hook: true for the events it consumes.
    bool AppMessage(QObject *watched, QEvent *event);
    void buildGridView();
    void buildAddAuction(Browser *browser);
    void buildHelp();
    void readSettings();
    TfrmZazAza *utilityForm() const;
    // Runs a handler's body; an error that escapes it goes to the error box.
    void guarded(const std::function<void()> &body);
    // Opens an address with the desktop's own program; when that fails, says so and shows
    // the address so that it can be copied.
    void OpenOutside(const QUrl &url);

    void KeepUnreadableGrid(const FileError &error);
    // Whether the desktop is still to hear this kind of news of the auction; true once.
    bool tellNewsOnce(const QString &id, const QString &kind);
    // Reports that wait for nobody: without a modal loop, each cause once per run.
    void NoticeOnce(const QString &cause, const QString &text);
    // The selected row's agent, started by hand; its row, or -1 after telling the user why not.
    int StartAgentForSelected(bool rehearse);
    // The messages of a grid command, one box each.
    void Tell(const QStringList &messages);
    void wireDesk();
    void buildDailyUse();
    // False when the close waits for an answer or goes to the tray instead.
    bool mayClose(QCloseEvent *event);
    // Before Save: the offset refused as at an add; after it, waiting snipes may follow it.
    void checkOffsetBeforeSave();
    void offerNewOffset(const QString &before);
    // The tray option kept, the snipes' news started afresh after a new password, the offset.
    void afterSave(bool newPassword, const QString &offsetBefore);
    void readTrayOption();
    void showTray(bool on);
    DeleteUndo m_undo;
    CloseQuestion m_close;
    // The price and group columns, the launch question and the "Group…" command.
    void wireItemDesk();

    // Window size and place, and the grid's column widths, kept between runs.
    void RestoreLayout();
    void SaveLayout();

    Environment m_env;
    journal::Follower m_journal;
    bool m_awakeUnavailableTold = false;
    QString m_awakeFor;  // the auction the computer is held awake for
    QTimer *m_journalTimer = nullptr;
    QSet<QString> m_noticesGiven;  // causes already told in this run
    QSet<QString> m_newsTold;      // "<auction id>\t<kind>": the desktop hears each once
    bool m_formShown = false;
    bool m_adopted = false;  // the launch record of the run before has been read
};

extern TfrmMn *frmMn;
