#pragma once
// The tests' view of what the main window keeps to itself: its model, its desks, the tray and
// the steps its timers run. Made afresh at each use, so it never holds a part that has gone.
#include "itemdesk.h"
#include "mainwindow.h"
#include "pricereader.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <memory>

class MainWindowProbe {
public:
    MainWindowProbe(TfrmMn &window)
        : m_window(window), Auctions(window.Auctions), Items(window.Items.get()),
          Prices(window.Prices.get()), GroupSelected1(window.GroupSelected1), tray(window.tray),
          cbTray(window.cbTray), edtItem(window.edtItem), trayAvailable(window.trayAvailable)
    {
    }
    MainWindowProbe(TfrmMn *window) : MainWindowProbe(*window) {}
    MainWindowProbe(const std::unique_ptr<TfrmMn> &window) : MainWindowProbe(*window) {}

private:
    TfrmMn &m_window;

public:
    AuctionModel *const Auctions;
    ItemDesk *const Items;
    PriceReader *const Prices;
    QAction *const GroupSelected1;
    QSystemTrayIcon *const tray;
    QCheckBox *const cbTray;
    QLineEdit *const edtItem;
    bool &trayAvailable;

    void SaveGrid() { m_window.SaveGrid(); }
    void SelectPage(int index) { m_window.SelectPage(index); }
    int SelectedRow() const { return m_window.SelectedRow(); }
    void GroupSelected1Click() { m_window.GroupSelected1Click(); }
    void StartItemDesk(const QList<journal::Entry> &written) { m_window.StartItemDesk(written); }
    void ReadJournal() { m_window.ReadJournal(); }
    void CheckSnipesAtRisk() { m_window.CheckSnipesAtRisk(); }
    void KeepAwakeWhileSnipesWait() { m_window.KeepAwakeWhileSnipesWait(); }
    QString TrayText() const { return m_window.TrayText(); }
};
