#include "base/Messages.h"

#include "base/ActivationHandBack.h"
#include "base/TypeAhead.h"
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
    // The box belongs to the window the user works in (the window manager
    // keeps it above that window and gives the activation back to it), is
    // centred by its outer size on that window's monitor, and gives the
    // activation back to it when it goes (also where a file dialog was
    // closed just before).
    QPointer<QWidget> before = windowWorkedInLast();
    if (!before)
        before = QApplication::activeWindow();
    const QScreen* screen = before ? monitorOf(before) : QGuiApplication::primaryScreen();
    // Deleted a moment after it goes (see below), not at once.
    auto* box = new ProgramBox(icon, text, before, screen->geometry());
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
    // Asked for as the box is answered, before it goes, so that the window
    // manager has no moment without a window of the program to give the
    // keyboard to.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [before] { giveActivationBackTo(before); });
    box->exec();
    giveActivationBackTo(before);
    keepForKeysTypedAfter(box);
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
