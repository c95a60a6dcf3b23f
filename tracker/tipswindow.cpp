/*
 * Holds the fixed list of start-up tips and a small modal dialog that shows one of them each time
 * it opens or Next is pressed. The position in the list lives in the settings file, not in the
 * dialog. Each showing reads the stored index, wraps it into range, displays that tip and writes
 * back the next index, so successive runs walk through the list in order. The show-tips check box
 * writes its choice to the same file at once.
 */
#include "tipswindow.h"

#include "inifile.h"
#include "settings.h"

#include <QCheckBox>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

TfrmTips *frmTips = nullptr;

// The picture is compiled into the tracker's static library, where nothing else would keep
// the linker from dropping it.
static void initTipResources()
{
    Q_INIT_RESOURCE(tracker);
}

namespace {

QFont tahoma(int pixels)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

// Built once, on first use, and returned by reference, so the dialog's copy and the index helpers
// see the same list in the same order.
const QStringList &StartupTips()
{
    // Double blanks after some full stops belong to the texts.
    static const QStringList tips = {
        QStringLiteral(
            "The first time you run Corvane you will likely have to immediately restart the "
            "program because of common system firewall settings.  Be sure to allow corvane and the "
            "bid agent to contact the Internet if your system asks you to."),
        QStringLiteral("It is necessary to disable system hibernation to allow the bid agent to "
                       "bid when your auction is about to end."),
        QStringLiteral("Auctions with lots of photos have to completely load in the add auction "
                       "tab's browser  before they can be added to the grid view."),
        QStringLiteral("The default bid amount starts at $0.00.  After the auction loads, you must "
                       "click CTRL B to set the desired snipe amount."),
        QStringLiteral("On some systems the add auction process will seem slow."),
        QStringLiteral("30 seconds is the recommended bid offset."),
        QStringLiteral("The computer must be ON at the time the auction closes."),
        QStringLiteral(
            "The Internet must be connected for Corvane to place your bid, if you have a dial up "
            "connection, it is necessary to use the included connection keeper program."),
        QStringLiteral("From the Grid View, right click and a popup menu of features and commands "
                       "is available to you."),
        QStringLiteral("To set or change the bid amount of a tracked auction, hi-lite the auction "
                       "in the grid and type CTRL B."),
        QStringLiteral(
            "To view the actual auction, hi-lite the auction in the grid and type CTRL V."),
        QStringLiteral("It is possible to track an auction without bidding on it.  Checking the "
                       "items that you want to track and selecting \"Zero snipe amount checked\" "
                       "from the right click menu will accomplish this."),
        QStringLiteral(
            "It is possible to track all auctions in the grid without bidding on them.  Selecting "
            "\"Zero snipe amount all\" from the right click menu will accomplish this."),
        QStringLiteral("It is possible to delete a group of auctions.  Just check the auctions in "
                       "the grid and select \"Delete checked\" from the right click menu."),
        QStringLiteral("It is possible to delete all tracked auctions.  Just select \"Delete All\" "
                       "from the right click menu."),
        QStringLiteral(
            "You can type the F1 key at any time to refer to the help program for Corvane."),
        QStringLiteral(
            "Approximately six minutes before the auction ends, the bid agent is launched.  The "
            "bid agent will automatically place your bid in the last seconds of the auction."),
        QStringLiteral("Modular design and a frills free simple interface helps keeps Corvane "
                       "operating dependably."),
        QStringLiteral("The price column reads each auction's current price gently, to spare the "
                       "eBay web site: every 15 minutes while the auction ends within a day, and "
                       "never more than one request every 2 seconds."),
        QStringLiteral("Corvane does not contain spyware or adware."),
        QStringLiteral("When the Bid Agent launches (about 6 minutes before bidding), do not click "
                       "the browser, as it will automatically bid for you."),
    };
    return tips;
}

int TipIndexFor(int stored)
{
    // A negative stored value starts from the first tip instead of giving a negative remainder.
    if (stored < 0)
        return 0;
    // Values out of range wrap around: with the 21 tips, a stored 23 shows tip 2 and a stored 21
    // shows tip 0.
    return stored % int(StartupTips().size());
}

int TipToShow(const IniFile &ini)
{
    // A missing key reads as 0, so a first run shows the first tip.
    return TipIndexFor(ini.ReadInteger(settings::kMainSection, settings::kNxtTip, 0));
}

void StoreNextTip(IniFile &ini, int shown)
{
    // Wraps only at exactly the list's size: after tip 20, the last one, 0 is stored. A larger
    // index is left for TipIndexFor to wrap on the next reading.
    int next = shown + 1;
    if (next == int(StartupTips().size()))
        next = 0;
    ini.WriteInteger(settings::kMainSection, settings::kNxtTip, next);
}

void StoreShowTips(IniFile &ini, bool show)
{
    ini.WriteBool(settings::kMainSection, settings::kShwTip, show);
}

TfrmTips::TfrmTips(const Environment &environment, QWidget *parent)
    : QDialog(parent), mDbTips(StartupTips()), m_env(environment)
{
    initTipResources();
    setupUi(this);
    // The size is fixed here so that the centring below, which uses rect() in the constructor,
    // matches the dialog's final size.
    setFixedSize(418, 214);
    lblDdYKnw->setFont(tahoma(21));
    mTip->setFont(tahoma(13));
    // A borderless text in the window's own colour.
    QPalette tipColours = mTip->palette();
    tipColours.setColor(QPalette::Base, palette().color(QPalette::Window));
    mTip->setPalette(tipColours);

    connect(btnNext, &QPushButton::clicked, this, &TfrmTips::btnNextClick);
    connect(btnCls, &QPushButton::clicked, this, &TfrmTips::btnClsClick);
    connect(cbShwTps, &QCheckBox::clicked, this, &TfrmTips::cbShwTpsClick);

    // Centred on the desktop rather than over the main window.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmTips::ShowModal()
{
    // Modal, but shown without a local event loop: the call returns at once and does not wait for
    // the dialog's result.
    setModal(true);
    show();
}

void TfrmTips::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window restored from the taskbar is not a new opening.
    if (!event->spontaneous())
        FormShow();
}

void TfrmTips::FormShow()
{
    Guarded(*m_env.messages, [this] {
        btnCls->setFocus();
        ShowNextTip();
    });
}

void TfrmTips::btnNextClick()
{
    Guarded(*m_env.messages, [this] { ShowNextTip(); });
}

void TfrmTips::cbShwTpsClick()
{
    Guarded(*m_env.messages, [this] {
        IniFile ini(settings::kFileName);
        // Written on each click rather than on closing, so the choice holds however the dialog is
        // closed.
        StoreShowTips(ini, cbShwTps->isChecked());
    });
}

void TfrmTips::btnClsClick()
{
    // The tip position was already saved when the tip was shown, so closing has nothing more to
    // store.
    Guarded(*m_env.messages, [this] { accept(); });
}

void TfrmTips::ShowNextTip()
{
    IniFile ini(settings::kFileName);
    const int tip = TipToShow(ini);
    // Remembers the tip that is on screen, while the file already points at the next one.
    m_shownTip = tip;
    mTip->setPlainText(mDbTips.value(tip));
    // Saved right away, so a run that ends with the dialog still open moves on to the next tip the
    // next time.
    StoreNextTip(ini, tip);
}
