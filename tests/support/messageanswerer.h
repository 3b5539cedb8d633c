#pragma once
// Answers the modal message boxes of a real window as a person would (Yes,
// else the default button) and remembers their texts and default buttons.
// A test that wants other answers sets choose: the button to press, or
// nullptr to leave the box open a while longer.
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
    std::function<QAbstractButton*(QMessageBox* box)> choose;

    // Helpers for choose: No where there is one, else the default (or only) button.
    static QAbstractButton* declining(QMessageBox* box)
    {
        if (QAbstractButton* no = box->button(QMessageBox::No))
            return no;
        return box->defaultButton() ? box->defaultButton() : box->buttons().value(0);
    }
    // Index of the first box from `from` on whose text contains part; -1 if none.
    int answered(const QString& part, int from = 0) const
    {
        for (int i = from; i < texts.size(); ++i)
            if (texts[i].contains(part))
                return i;
        return -1;
    }
    // The button with this caption.
    static QAbstractButton* captioned(QMessageBox* box, const QString& caption)
    {
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove(QLatin1Char('&')) == caption)
                return b;
        return nullptr;
    }

    MessageAnswerer()
    {
        timer.setInterval(50);
        connect(&timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            QAbstractButton* chosen = nullptr;
            if (choose) {
                chosen = choose(box);
                if (!chosen)
                    return;
            }
            texts << box->text();
            defaults << (box->defaultButton() ? box->defaultButton()->text().remove(QLatin1Char('&'))
                                              : QString());
            if (beforeAnswer)
                beforeAnswer(box);
            if (chosen)
                chosen->click();
            else if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else if (box->defaultButton())
                box->defaultButton()->click();
            else
                box->buttons().value(0)->click();
        });
        timer.start();
    }
};
