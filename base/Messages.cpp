#include "base/Messages.h"

#include "base/ActivationHandBack.h"
#include "base/InFrontOfTheProgram.h"
#include "base/WindowPlacement.h"
#include "outline/Cp1251.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

QString applicationTitle() {
    return QStringLiteral("Пересмотр");
}

namespace {

constexpr QChar kInvisibleBreak(0x200B);  // zero width space

// Qt wraps a message at spaces only, so a word wider than the box (a long
// path) would be cut at its right edge. Such a word gets invisible break
// opportunities after its folder separators and, where a part is still too
// wide, wherever the line is full.
QString breakableText(const QString& text, const QFontMetrics& fm, int width) {
    QString out;
    out.reserve(text.size());
    qsizetype begin = 0;
    while (begin < text.size()) {
        qsizetype end = begin;
        while (end < text.size() && text.at(end) != QLatin1Char(' ') && text.at(end) != QLatin1Char('\n'))
            ++end;
        const QString word = text.mid(begin, end - begin);
        if (fm.horizontalAdvance(word) <= width) {
            out += word;
        } else {
            QString run;  // what follows the last opportunity to break
            for (const QChar c : word) {
                if (!run.isEmpty() && fm.horizontalAdvance(run + c) > width) {
                    out += kInvisibleBreak;
                    run.clear();
                }
                out += c;
                run += c;
                if (c == QLatin1Char('/') || c == QLatin1Char('\\')) {
                    out += kInvisibleBreak;
                    run.clear();
                }
            }
        }
        if (end < text.size())
            out += text.at(end);
        begin = end + 1;
    }
    return out;
}

// The invisible breaks stay out of what the user copies from the box, by
// whatever road (keys, the text's menu).
class CopyWithoutBreaks : public QObject {
public:
    CopyWithoutBreaks() {
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [] {
            QClipboard* clipboard = QGuiApplication::clipboard();
            const QString copied = clipboard->text();
            if (copied.contains(kInvisibleBreak))
                clipboard->setText(QString(copied).remove(kInvisibleBreak));
        });
    }
};

// Placed as it appears, before the window manager maps it: its size for
// the text is known only then.
class ProgramBox : public QMessageBox {
public:
    ProgramBox(Icon icon, const QString& text, QWidget* owner, const QRect& area)
        : QMessageBox(icon, applicationTitle(), text, NoButton, owner), area_(area) {}

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        placeOuterAt(this, [area = area_](QSize outer) { return centredTopLeft(area, outer); });
    }

private:
    QRect area_;
};

void runBox(QMessageBox::Icon icon, const QString& text) {
    // The box belongs to the window the user works in: the window manager
    // keeps it above that window and gives the activation back to it when
    // the box goes. It is centred by its outer size on that window's monitor.
    QWidget* before = QApplication::activeWindow();
    if (!before || !before->isVisible())
        before = windowWorkedInLast();  // e.g. a file dialog has just closed
    const QScreen* screen = before ? monitorOf(before) : QGuiApplication::primaryScreen();
    // Gone with its window, should that go first.
    QPointer<ProgramBox> box = new ProgramBox(icon, text, before, screen->geometry());
    box->setTextFormat(Qt::PlainText);
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    // "OK" stands at the bottom centre.
    if (auto* buttons = box->findChild<QDialogButtonBox*>())
        buttons->setCenterButtons(true);
    // The text takes at most half the monitor's width, as the box's icon
    // and margins leave it.
    const int textWidth = std::min(screen->geometry().width() / 2, 500) - 100;
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    box->setText(breakableText(text, QFontMetrics(label ? label->font() : box->font()), std::max(textWidth, 100)));
    CopyWithoutBreaks copying;
    // openbox and xfwm4 give the keyboard to the main window, not back to
    // the entry dialog (which belongs to the whole program), when a box
    // over it goes. It is asked for as the box is answered, before it goes:
    // asked for after, openbox's own choice came later in 2 of 4 runs.
    const QPointer<QWidget> handBackTo = before && keptInFrontOfTheProgram(before) ? before : nullptr;
    if (handBackTo)
        QObject::connect(box, &QMessageBox::buttonClicked, box, [handBackTo] { giveActivationBackTo(handBackTo); });
    box->exec();
    if (handBackTo)
        giveActivationBackTo(handBackTo);
    delete box;
}

}  // namespace

QString errorMessageText(const QString& failure) {
    if (failure.isEmpty())
        return failure;
    unsigned char last = '?';
    cp1251::fromUnicode(failure.back().unicode(), last);
    return last > '.' ? failure + QLatin1Char('.') : failure;
}

void showInformation(const QString& text) {
    runBox(QMessageBox::NoIcon, text);
}

void showError(const QString& failure) {
    runBox(QMessageBox::Critical, errorMessageText(failure));
}
