/*
 * Drives the page in the browser through chained asynchronous Browser calls, each step starting
 * the next from its callback. The browser is checked at every step, so one that goes mid-chain
 * ends with done(false). Sign-in finds the form and both fields before typing anything, then
 * submits; the bid confirmation only finds its form and submits.
 */
#include "pageforms.h"

#include "browser.h"

#include <QPointer>

bool IsSignInTitle(const QString &title)
{
    // An exact comparison: a title that differs in case or has extra text is not the sign-in page.
    return title == kSignInTitle;
}

void SignInOnPage(Browser &bro, const QString &userId, const QString &password,
                  const std::function<void(bool)> &done)
{
    // The browser may go while the page answers (the window closes): then nothing is sent.
    QPointer<Browser> b(&bro);
    bro.HasDocument([=](bool hasDocument) {
        if (!hasDocument || !b)
            return done(false);
        b->Form(kSignInForm, [=](int form) {
            // A negative index means the page has no form of that name.
            if (form < 0 || !b)
                return done(false);
            b->TextField(form, kUserIdField, [=](int userField) {
                if (userField < 0 || !b)
                    return done(false);
                b->TextField(form, kPasswordField, [=](int passwordField) {
                    if (passwordField < 0 || !b)
                        return done(false);
                    b->SetValue(userField, userId, [=](bool) {
                        if (!b)
                            return done(false);
                        b->SetValue(passwordField, password, [=](bool) {
                            if (!b)
                                return done(false);
                            // done goes straight to Submit, so its bool is the submission's own
                            // answer.
                            b->Submit(form, done);
                        });
                    });
                });
            });
        });
    });
}

void SubmitBidFormOnPage(Browser &bro, const std::function<void(bool)> &done)
{
    QPointer<Browser> b(&bro);
    bro.HasDocument([=](bool hasDocument) {
        if (!hasDocument || !b)
            return done(false);
        b->Form(kBidForm, [=](int form) {
            if (form < 0 || !b)
                return done(false);
            b->Submit(form, done);
        });
    });
}
