#pragma once
// The operations that the programs perform on an embedded web browser and the page it shows.
// The Qt WebEngine implementation lives in webbrowser.h; logic tests use a double. Every
// question to the page is answered later, from the event loop, never from inside the call,
// so that no caller waits in a loop of its own.
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

class Browser : public QObject {
    Q_OBJECT
public:
    template <typename T> using Reply = std::function<void(T)>;

    // How the latest page load ended.
    struct Load {
        int httpStatus = 0;  // the site's HTTP status; 0 when no answer came
        // Why the page could not be loaded ("net::ERR_CONNECTION_REFUSED"), empty when the
        // site answered with a page of its own; the browser then shows its own error page.
        QString error;
    };

    using QObject::QObject;
    ~Browser() override = default;

    // Starts loading the address and returns at once.
    virtual void Navigate(const QString &url) = 0;
    // Stops loading the page being loaded.
    virtual void Stop() = 0;
    // Whether the browser holds an HTML document.
    virtual void HasDocument(Reply<bool> reply) = 0;
    // The document's title; empty when there is no document or no title element.
    virtual void Title(Reply<QString> reply) = 0;
    // The first form of that name (or id) in the document's forms; -1 when there is none.
    virtual void Form(const QString &name, Reply<int> reply) = 0;
    // The first element of that name in the form, taken as a text input; -1 when there is
    // none or it is not a text input.
    virtual void TextField(int form, const QString &name, Reply<int> reply) = 0;
    // Sets a text input's value as if typed.
    virtual void SetValue(int field, const QString &value, Reply<bool> reply) = 0;
    // Sends the form; the browser loads the answer page. False when it could not be sent.
    virtual void Submit(int form, Reply<bool> reply) = 0;
    // The widget that shows the page; null for a browser without one.
    virtual QWidget *View() { return nullptr; }
    // The latest load that ended, as of the latest DocumentComplete.
    virtual Load LastLoad() const = 0;

signals:
    // Each time a page has finished loading, or has failed to; not for a load that was stopped
    // or replaced by another.
    void DocumentComplete();
};
