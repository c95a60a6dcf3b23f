#pragma once
// The embedded browser on Qt WebEngine. The page's document is reached through short
// scripts run in a world of their own (the page's scripts cannot see or change them); each
// operation answers when its script has, or empty-handed when the page does not answer.
#include "browser.h"

#include <QVariant>

class QWebEnginePage;
class QWebEngineView;
class QWidget;

class WebBrowser : public Browser {
    Q_OBJECT
public:
    explicit WebBrowser(QWidget *parentWidget = nullptr);
    ~WebBrowser() override;

    void Navigate(const QString &url) override;
    void Stop() override;
    void HasDocument(Reply<bool> reply) override;
    void Title(Reply<QString> reply) override;
    void Form(const QString &name, Reply<int> reply) override;
    void TextField(int form, const QString &name, Reply<int> reply) override;
    void SetValue(int field, const QString &value, Reply<bool> reply) override;
    void Submit(int form, Reply<bool> reply) override;
    QWidget *View() override;
    Load LastLoad() const override { return m_lastLoad; }

    QWebEnginePage *Page() const;
    // Shows pages through another page object (of another profile, say).
    void SetPage(QWebEnginePage *page);

private:
    // Reports the page's loads as DocumentComplete, with LastLoad.
    void watch(QWebEnginePage *page);
    // Runs the script; reply gets its value, or an invalid one when the page has not
    // answered in time (a renderer that crashed or hangs).
    void Evaluate(const QString &script, const std::function<void(const QVariant &)> &reply);
    // Before the first navigation there is no page to ask: the answer is empty at once.
    bool answerEmpty(const std::function<void()> &reply);

    QWebEngineView *m_view;
    bool m_navigated = false;
    Load m_lastLoad;
};
