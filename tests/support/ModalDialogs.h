// Handles a modal dialog that the code under test opens with exec(): a short poll on the
// event loop finds the active modal widget of the wanted class and hands it to the test,
// which fills it and accepts or rejects it. Main thread.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>

// The next modal dialog of class Dialog goes to handle, once; handle must close it.
template <typename Dialog>
void whenModalOpens(QObject *context, std::function<void(Dialog *)> handle)
{
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, handle] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        handle(dialog);
    });
    poll->start(10);
}
