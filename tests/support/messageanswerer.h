#pragma once
// Answers the modal message boxes of a real window as a person would (Yes,
// else the default button) and remembers their texts and default buttons.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <functional>

class MessageAnswerer : public QObject
{
public:
    QStringList texts;
    QStringList defaults;
    QTimer timer;
    // Looks at each box before it is answered.
    std::function<void(QMessageBox* box)> beforeAnswer;

    MessageAnswerer()
    {
        timer.setInterval(50);
        connect(&timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts << box->text();
            defaults << (box->defaultButton() ? box->defaultButton()->text().remove(QLatin1Char('&'))
                                              : QString());
            if (beforeAnswer)
                beforeAnswer(box);
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else if (box->defaultButton())
                box->defaultButton()->click();
            else
                box->buttons().value(0)->click();
        });
        timer.start();
    }
};
