/*
 * Shows a frameless splash shaped by its picture and, while it is visible, takes one step of a
 * state machine every two seconds. The steps write a time-probe job, start the agent, wait for its
 * answer file, put the offset read from it into the main window, then show the main window and
 * close. A probe that fails or times out is told as a notice and still ends at the main window, so
 * start-up never stops on it.
 */
#include "startupwindow.h"

#include "errors.h"
#include "jobfiles.h"
#include "mainwindow.h"
#include "numbertext.h"
#include "textfile.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>

TfrmCorvaneSplsh *frmCorvaneSplsh = nullptr;

static void initTrackerResources()
{
    Q_INIT_RESOURCE(tracker);
}

namespace {

const QColor kTransparentColour(128, 0,
                                0);  // maroon: see-through, so the picture shapes the window

QLabel *makeLabel(QWidget *parent, const QString &text, const QString &colour, int pixels)
{
    auto *label = new QLabel(text, parent);
    QFont font(QStringLiteral("Trebuchet MS"));
    font.setPixelSize(pixels);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    return label;
}

}  // namespace

TfrmCorvaneSplsh::TfrmCorvaneSplsh(TfrmMn *mainWindow, const Environment &environment,
                                   QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::SplashScreen), m_main(mainWindow),
      m_env(environment)
{
    setObjectName(QStringLiteral("frmCorvaneSplsh"));
    setWindowTitle(QStringLiteral("Corvane"));
    initTrackerResources();  // the picture lives in a static library
    const QPixmap picture(QStringLiteral(":/images/splash.png"));
    // Without the picture the window keeps a fixed fallback size and gets no mask, so it stays
    // rectangular.
    setFixedSize(picture.isNull() ? QSize(416, 323) : picture.size());
    auto *background = new QLabel(this);
    background->setPixmap(picture);
    background->setGeometry(rect());
    if (!picture.isNull())
        setMask(picture.createMaskFromColor(kTransparentColour, Qt::MaskInColor));

    lblTitle = makeLabel(this, QString(), QStringLiteral("white"), 27);
    lblTitle->setGeometry(24, 18, width() - 48, 40);
    lblStatus = makeLabel(this, QStringLiteral(" Obtaining eBay Time"), QStringLiteral("navy"), 16);
    lblStatus->setGeometry(24, height() - 52, width() - 48, 28);

    Timer1 = new QTimer(this);
    // One step per tick, so the first step comes two seconds after construction, not at once.
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, &TfrmCorvaneSplsh::Timer1Timer);
    Timer1->start();
}

void TfrmCorvaneSplsh::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TfrmCorvaneSplsh::FormShow()
{
    lblTitle->setText(QStringLiteral(" Corvane"));
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmCorvaneSplsh::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    FormClose();
}

void TfrmCorvaneSplsh::FormClose()
{
    Guarded(*m_env.messages, [this] { m_main->ShowMainWindow(); });
}

void TfrmCorvaneSplsh::ProbeFailed()
{
    // Told without a modal loop: the start-up goes on to the main window and the scheduler.
    m_env.messages->Notice(kSyncFailedMessage);
    m_state = StartupState::ShowMain;
}

void TfrmCorvaneSplsh::Timer1Timer()
{
    // A tick before the window is shown or after it is hidden does nothing, so the steps follow
    // the splash's visibility.
    if (!isVisible())
        return;
    Guarded(*m_env.messages, [this] {
        switch (m_state) {
        case StartupState::WriteProbeJob: {
            // An answer left over from an earlier run must not pass for this run's.
            QFile::remove(jobfiles::kAckFile);
            try {
                jobfiles::WriteJobFile(jobfiles::kJobFile, jobfiles::ComposeTimeProbeJob());
            } catch (const FileError &e) {
                // Told once, without waiting for a click; the next tick tries again.
                if (!m_writeFailureTold)
                    m_env.messages->Notice(e.message());
                // The state stays at writing the job, so each tick tries again, but only the first
                // failure is told.
                m_writeFailureTold = true;
                break;
            }
            m_state = StartupState::WaitForAck;
            // Stamped before the agent starts, so the timeout counts from here. If the start
            // fails, ProbeFailed moves straight on to ShowMain.
            m_agentStarted = m_env.clock->Now();
            if (const Result<qint64> started = m_env.agents->Start(jobfiles::kJobFile); !started) {
                // Without an agent no answer will ever come: count it as a failed measurement.
                std::fprintf(stderr, "corvane: %s\n", qPrintable(started.error()));
                ProbeFailed();
            }
            break;
        }
        case StartupState::WaitForAck:
            // The answer file wins on a tick where both hold. Otherwise the clock difference times
            // 86400000 is compared with probeTimeoutMs, so with the default 60000 the limit is
            // 1/1440 of a clock unit.
            if (QFile::exists(jobfiles::kAckFile))
                m_state = StartupState::ReadAck;
            else if ((m_env.clock->Now() - m_agentStarted) * 86400000.0 > probeTimeoutMs)
                ProbeFailed();
            break;
        case StartupState::ReadAck:
            if (QFile::exists(jobfiles::kAckFile)) {
                double offset = 0;
                bool ok = false;
                try {
                    // The answer is removed only after it has been read. A read that throws leaves
                    // the file in place, and the first step of a later run removes it.
                    const QString text = TextOfFile(ReadWholeFile(jobfiles::kAckFile));
                    QFile::remove(jobfiles::kAckFile);
                    // The file's whole text must parse as a number, which becomes the main
                    // window's clockOffset. Anything else counts as a failed probe.
                    ok = TryTextToFloat(text, &offset);
                } catch (const FileError &) {
                    ok = false;
                }
                if (ok) {
                    m_main->clockOffset = offset;
                    m_state = StartupState::ShowMain;
                } else {
                    ProbeFailed();
                }
            } else {
                // The answer is gone between the two ticks: the main window is shown with
                // clockOffset left as it was, and no notice is given.
                m_state = StartupState::ShowMain;
            }
            break;
        case StartupState::ShowMain:
            // Hidden first: the main window's first showing may open the tips window.
            hide();
            m_main->ShowMainWindow();
            close();
            break;
        }
    });
}
